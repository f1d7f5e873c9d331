// Pre-curve sets: the built-in table, dosing, split tone, composition,
// equality, icons and the user store.

#include "ui/develop/precourbes.h"

#include "engine/model/file_access.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "ui/shell/widgets/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>

namespace vantorel::precourbes {

namespace {

// The context must stay the same as in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation and gives the source text back.
QString trCourbes(const char* texte) { return QCoreApplication::translate("vantorel::CurveEditor", texte); }

Courbe pts(std::initializer_list<std::pair<double, double>> liste) {
    Courbe c;
    c.reserve(liste.size());
    for (const auto& [x, y] : liste) c.push_back({x, y});
    return c;
}

// Each row gives an id, a name, a group and then the curves in the order of Jeu: master, red,
// green, blue. An empty pair of braces leaves that channel alone. Texts are translated once, here,
// so the table keeps the language in force when it was built.
std::vector<PreCourbe> construireIntegrees() {
    const QString argentique = trCourbes("Argentique");
    const QString matiere = trCourbes("Matière");
    const QString radical = trCourbes("Radical");
    const QString couleur = trCourbes("Couleur");
    auto pc = [](const char* id, const char* nom, const QString& groupe, Jeu jeu) {
        // QT_TRANSLATE_NOOP only marks the literal for extraction; the actual lookup of the name
        // happens here.
        return PreCourbe{QString::fromLatin1(id), trCourbes(nom), groupe, std::move(jeu), false};
    };
    std::vector<PreCourbe> v;
    v.reserve(14);
    v.push_back(pc("film-s", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Film en S"), argentique,
                   {pts({{0, 10}, {24, 18}, {64, 50}, {128, 132}, {192, 208}, {232, 240}, {255, 248}}), {}, {}, {}}));
    v.push_back(pc("pastel-chaud", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Pastel chaud"), argentique,
                   {pts({{0, 12}, {32, 34}, {64, 66}, {128, 134}, {192, 196}, {224, 218}, {255, 236}}),
                    pts({{0, 0}, {64, 70}, {128, 136}, {192, 198}, {255, 255}}),
                    pts({{0, 0}, {128, 126}, {255, 255}}),
                    pts({{0, 8}, {64, 60}, {128, 120}, {192, 186}, {255, 248}})}));
    v.push_back(pc("ombres-bleues", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Ombres bleues"), argentique,
                   {pts({{0, 0}, {32, 12}, {64, 40}, {128, 136}, {192, 220}, {224, 242}, {255, 255}}),
                    pts({{0, 0}, {128, 140}, {255, 255}}),
                    {},
                    pts({{0, 30}, {64, 78}, {128, 124}, {192, 176}, {255, 230}})}));
    v.push_back(pc("traitement-croise", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Traitement croisé"), argentique,
                   {pts({{0, 0}, {32, 16}, {64, 44}, {128, 132}, {192, 216}, {224, 240}, {255, 255}}),
                    pts({{0, 0}, {64, 52}, {128, 134}, {192, 208}, {255, 255}}),
                    pts({{0, 0}, {48, 30}, {128, 138}, {200, 226}, {255, 240}}),
                    pts({{0, 40}, {64, 84}, {128, 122}, {192, 160}, {255, 200}})}));
    v.push_back(pc("mat", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Mat"), matiere,
                   {pts({{0, 26}, {32, 46}, {64, 72}, {128, 130}, {192, 190}, {224, 214}, {255, 236}}),
                    pts({{0, 0}, {128, 130}, {255, 255}}),
                    pts({{0, 0}, {128, 131}, {255, 255}}),
                    pts({{0, 0}, {128, 122}, {255, 255}})}));
    // The points at inputs 0 and 28 both give 0, which flattens the deepest shadows before the
    // curve climbs back to the diagonal at 128.
    v.push_back(pc("noirs-ecrases", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Noirs écrasés"), matiere,
                   {pts({{0, 0}, {28, 0}, {56, 30}, {96, 90}, {128, 128}, {192, 196}, {255, 255}}), {}, {}, {}}));
    v.push_back(pc("cle-haute", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Clé haute"), matiere,
                   {pts({{0, 40}, {64, 120}, {128, 180}, {192, 225}, {255, 255}}), {}, {}, {}}));
    v.push_back(pc("cle-basse", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Clé basse"), matiere,
                   {pts({{0, 0}, {64, 20}, {128, 60}, {192, 130}, {255, 230}}), {}, {}, {}}));
    v.push_back(pc("solarisation", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Solarisation"), radical,
                   {pts({{0, 0}, {48, 96}, {128, 250}, {200, 96}, {255, 0}}), {}, {}, {}}));
    v.push_back(pc("negatif", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Négatif"), radical,
                   {pts({{0, 255}, {64, 191}, {128, 128}, {192, 64}, {255, 0}}), {}, {}, {}}));
    v.push_back(pc("tirage-au-sel", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Tirage au sel"), radical,
                   {pts({{0, 0}, {51, 29}, {115, 48}, {166, 81}, {204, 132}, {229, 204}, {255, 255}}), {}, {}, {}}));
    v.push_back(pc("gomme-bichromatee", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Gomme bichromatée"), radical,
                   {pts({{0, 32}, {10, 75}, {47, 90}, {101, 107}, {152, 126}, {200, 150}, {233, 188}, {255, 255}}),
                    {},
                    {},
                    {}}));
    v.push_back(pc("bleu-et-ambre", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Bleu et ambre"), couleur,
                   {pts({{0, 0}, {48, 40}, {128, 128}, {208, 216}, {255, 255}}),
                    pts({{0, 0}, {48, 36}, {128, 128}, {208, 224}, {255, 255}}),
                    pts({{0, 0}, {128, 128}, {208, 214}, {255, 255}}),
                    pts({{0, 0}, {48, 62}, {128, 128}, {208, 190}, {255, 255}})}));
    v.push_back(pc("sepia", QT_TRANSLATE_NOOP("vantorel::CurveEditor", "Sépia"), couleur,
                   {pts({{0, 8}, {64, 62}, {128, 130}, {192, 198}, {255, 250}}),
                    pts({{0, 0}, {128, 146}, {255, 255}}),
                    pts({{0, 0}, {128, 132}, {255, 255}}),
                    pts({{0, 0}, {128, 104}, {255, 255}})}));
    return v;
}

double borne255(double v) { return std::clamp(v, 0.0, 255.0); }

// Sorted by input, clusters merged, ends extended; the identity pair for an
// empty, identity or degenerate curve.
Courbe canonique(const Courbe& c) {
    // Spelling the identity out as two points lets memeCourbe() find an empty curve equal to an
    // explicit diagonal.
    const Courbe diagonale{{0, 0}, {255, 255}};
    if (c.empty() || engine::isIdentity(c)) return diagonale;
    Courbe tri = c;
    // Inputs that are not numbers sort first (a strict order even then); the
    // first point kept is then one of them and nothing after it is kept.
    std::stable_sort(tri.begin(), tri.end(), [](const auto& a, const auto& b) {
        return std::isnan(a.x) ? !std::isnan(b.x) : !std::isnan(b.x) && a.x < b.x;
    });
    Courbe gardes;
    gardes.reserve(tri.size() + 2);
    // The sort is stable, so among equal inputs the first one given wins: {64, 10} then {64, 90}
    // keeps {64, 10}. The gap of 1e-6 is measured from the last point kept, not from the last one
    // dropped.
    for (const auto& p : tri)
        if (gardes.empty() || p.x > gardes.back().x + 1e-6) gardes.push_back(p);
    if (gardes.empty()) return diagonale;
    // Ends are extended flat, with the nearest output: {40, 20}, {200, 230} becomes {0, 20}, {40,
    // 20}, {200, 230}, {255, 230}.
    if (gardes.front().x > 0) gardes.insert(gardes.begin(), {0.0, gardes.front().y});
    if (gardes.back().x < 255) gardes.push_back({255.0, gardes.back().y});
    // A single point is left only when its input is not a number, since neither end test above
    // holds for it; such a curve counts as the identity.
    if (gardes.size() < 2) return diagonale;
    return gardes;
}

// Drawing is done in a 20 x 20 logical square whatever the scale. The painter scales it up and the
// pixel ratio set at the end scales it back, so both sizes show the same picture at different
// sharpness.
QPixmap peindreMiniCourbe(const engine::CurveLut& table, int echelle, const QColor& encre, const QColor& secondaire) {
    QImage img(20 * echelle, 20 * echelle, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(echelle, echelle);
    QColor diag = secondaire;
    diag.setAlpha(70);
    p.setPen(QPen(diag, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The plot covers 2.5 to 17.5 on both axes. Painter y grows downwards, so the diagonal starts
    // at the bottom left and outputs are subtracted from 17.5.
    p.drawLine(QPointF(2.5, 17.5), QPointF(17.5, 2.5));
    QPointF trace[25];
    for (int j = 0; j <= 24; ++j) {
        const float t = float(j) / 24.0f;
        // An identity table at t = 0.5 lands on (10, 10), the centre. The clamp keeps an output
        // outside 0..1 from leaving the plot area.
        trace[j] = QPointF(2.5 + 15.0 * double(t), 17.5 - 15.0 * std::clamp(double(engine::sampleLut(table, t)), 0.0, 1.0));
    }
    p.setPen(QPen(encre, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(trace, 25);
    // The painter must let go of the image before the image is moved into the pixmap.
    p.end();
    QPixmap pix = QPixmap::fromImage(std::move(img));
    pix.setDevicePixelRatio(echelle);
    return pix;
}

// Writes [[x, y], ...]. An empty curve becomes an empty array, which courbeDepuisJson() reads back
// as an empty curve.
QJsonArray courbeJson(const Courbe& c) {
    QJsonArray a;
    for (const auto& p : c) a.append(QJsonArray{p.x, p.y});
    return a;
}

// Lenient by entry: a malformed pair is dropped and the others stay, so [[0, 0], [64], ["a", 5],
// [255, 300]] gives {0, 0}, {255, 255}. A missing key or a value that is not an array gives an
// empty curve, which changes nothing. Points keep the order of the file.
Courbe courbeDepuisJson(const QJsonValue& v) {
    Courbe c;
    for (const QJsonValue& e : v.toArray()) {
        const QJsonArray paire = e.toArray();
        if (paire.size() != 2 || !paire[0].isDouble() || !paire[1].isDouble()) continue;
        const double x = paire[0].toDouble();
        const double y = paire[1].toDouble();
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        c.push_back({borne255(x), borne255(y)});
    }
    return c;
}

}  // namespace

const std::vector<PreCourbe>& integrees() {
    // A local static is initialised once even when threads race for it. The table is const from
    // then on, so the pointers integree() hands out stay valid while it lives.
    static const std::vector<PreCourbe> table = construireIntegrees();
    return table;
}

// Groups are compared by their translated text, so two that translate to the same words would show
// as one.
QStringList groupesIntegres() {
    QStringList groupes;
    for (const PreCourbe& pc : integrees())
        if (!groupes.contains(pc.groupe, Qt::CaseSensitive)) groupes.append(pc.groupe);
    return groupes;
}

const PreCourbe* integree(const QString& id) {
    for (const PreCourbe& pc : integrees())
        if (pc.id == id) return &pc;
    return nullptr;
}

// Dose 0.5 takes the point {64, 50} to {64, 57} and dose 2 takes it to {64, 36}; dose 0 puts every
// point with an input in range on the diagonal, so the result is empty. Inputs never move.
Courbe doser(const Courbe& courbe, double dose) {
    if (courbe.empty() || engine::isIdentity(courbe)) return {};
    const double d = std::isfinite(dose) ? dose : 1.0;
    Courbe r;
    r.reserve(courbe.size());
    bool change = false;
    for (const auto& p : courbe) {
        const double y = borne255(p.x + d * (p.y - p.x));
        // The negated test makes an output that is not a number count as a change; a plain
        // "greater than" would let such a curve pass for the identity.
        if (!(std::abs(y - p.x) <= 1e-9)) change = true;
        r.push_back({p.x, y});
    }
    if (!change) return {};
    return r;
}

Jeu doser(const Jeu& jeu, double dose) {
    return {doser(jeu.maitre, dose), doser(jeu.rouge, dose), doser(jeu.vert, dose), doser(jeu.bleu, dose)};
}

// The hue is in degrees. At full saturation and half lightness the channels span 0 to 1, so the
// result lies within -0.5..0.5: pure red gives 0.5 for red and -0.5 for green and blue.
double composanteTeinte(double teinte, int canal) {
    // fromHslF() accepts a hue within 0..1 only, hence the normalisation before the division.
    const float h = float(engine::teinteNormalisee(teinte) / 360.0);
    const QColor c = QColor::fromHslF(h, 1.0f, 0.5f);
    const float v = canal == 0 ? c.redF() : canal == 1 ? c.greenF() : c.blueF();
    return double(v) - 0.5;
}

void courbesSplitTone(engine::SchemaPalette schema, double teinte, double quantite, Courbe& rouge, Courbe& vert,
                      Courbe& bleu) {
    // Emptied before the early return, so a caller that reuses its curves does not keep those of
    // an earlier scheme.
    rouge.clear();
    vert.clear();
    bleu.clear();
    if (schema == 0 || !(std::isfinite(quantite) && quantite > 0)) return;
    const engine::ReglePalette regle = engine::reglePalette(schema);
    const double hs = engine::teinteNormalisee(teinte);
    // The highlight hue is derived from the shadow hue by the scheme's offset, then normalised
    // again because the sum can pass a full turn.
    const double hh = engine::teinteNormalisee(hs + regle.highlightsHueOffset);
    // The order must match the channel numbers of composanteTeinte(): 0 red, 1 green, 2 blue.
    Courbe* sorties[3] = {&rouge, &vert, &bleu};
    for (int c = 0; c < 3; ++c) {
        // Only the points at 48 and 208 move; 0, 128 and 255 stay on the diagonal, so the ends and
        // the middle keep their colour. With amount 1 and a pure red shadow hue, red goes to 48 +
        // 40 * 0.5 = 68 and green and blue to 28. For those two the clamp at 0 takes effect above
        // amount 2.4.
        const double ys = borne255(48.0 + 40.0 * quantite * composanteTeinte(hs, c));
        const double yh = borne255(208.0 + 40.0 * quantite * regle.highlightsSatFactor * composanteTeinte(hh, c));
        Courbe courbe{{0, 0}, {48, ys}, {128, 128}, {208, yh}, {255, 255}};
        // A channel whose two points both stay on the diagonal is stored as an empty curve, like
        // any other identity.
        if (engine::isIdentity(courbe)) courbe.clear();
        *sorties[c] = std::move(courbe);
    }
}

// The same dose drives both the pre-curve and the split tone.
Jeu composer(const PreCourbe* pc, engine::SchemaPalette schema, double teinte, double dose) {
    Jeu jeu;
    if (pc != nullptr) jeu = doser(pc->jeu, dose);
    // This must come after the dosing: it overwrites the three colour curves and leaves the
    // master. With a scheme set and dose 0 the colour curves therefore end up empty, whatever the
    // pre-curve holds.
    if (schema != 0) courbesSplitTone(schema, teinte, dose, jeu.rouge, jeu.vert, jeu.bleu);
    return jeu;
}

// The number of points counts too: an extra point makes two curves differ even when it sits on the
// straight line between its neighbours.
bool memeCourbe(const Courbe& a, const Courbe& b, double tolerance) {
    const Courbe ca = canonique(a);
    const Courbe cb = canonique(b);
    if (ca.size() != cb.size()) return false;
    // Written as negated "within tolerance" tests, so a coordinate that is not a number makes the
    // curves differ.
    for (std::size_t i = 0; i < ca.size(); ++i)
        if (!(std::abs(ca[i].x - cb[i].x) <= tolerance) || !(std::abs(ca[i].y - cb[i].y) <= tolerance)) return false;
    return true;
}

QIcon iconeMiniCourbe(const Courbe& courbe) {
    // The menu is refilled on every appearance change: icons already drawn
    // with the same curve and the same two colours are reused.
    static QHash<QByteArray, QIcon> deja;
    const QColor encre = theme::detail::gJetons.txt;
    const QColor secondaire = theme::detail::gJetons.txtdim;
    // The key is the raw bytes of the points followed by the two colours, so a moved point or a
    // changed colour gives another entry. CurvePoint has to stay plain data without pointers or
    // padding for equal curves to share one.
    QByteArray cle(reinterpret_cast<const char*>(courbe.data()), qsizetype(courbe.size() * sizeof(engine::CurvePoint)));
    const QRgb couleurs[2] = {encre.rgba(), secondaire.rgba()};
    cle.append(reinterpret_cast<const char*>(couleurs), sizeof couleurs);
    if (const auto it = deja.constFind(cle); it != deja.constEnd()) return it.value();
    const engine::CurveLut table = engine::buildCurveLut(courbe);
    QIcon icone;
    icone.addPixmap(peindreMiniCourbe(table, 1, encre, secondaire), QIcon::Normal, QIcon::Off);
    // The second picture has twice the pixels for the same logical size, for displays at a ratio
    // of 2.
    icone.addPixmap(peindreMiniCourbe(table, 2, encre, secondaire), QIcon::Normal, QIcon::Off);
    // At 512 entries the whole cache is dropped rather than its oldest part. Icons already handed
    // out live on, since QIcon shares its data by reference count.
    if (deja.size() >= 512) deja.clear();
    deja.insert(cle, icone);
    return icone;
}

// ---- User store

Magasin::Magasin(QString chemin) : chemin_(std::move(chemin)) {}

QString Magasin::cheminParDefaut() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/precourbes.json");
}

// The list and the flag are reset first, so every failure below leaves an empty list, and the flag
// speaks of this load only.
bool Magasin::charger() {
    liste_.clear();
    fichierIllisible_ = false;
    // There is nothing on disk to protect, so the flag stays false and the next enregistrer()
    // creates the file.
    if (!QFileInfo::exists(chemin_)) return true;
    // A regular file within the bound only: a FIFO or a device is refused at once.
    std::string octets;
    // The bound is 4 << 20 = 4,194,304 bytes. Any result but ok raises the flag, which makes
    // enregistrer() move the file aside before it writes.
    if (engine::lireFichierRegulier(QFile::encodeName(chemin_).toStdString(), std::size_t(4) << 20, octets) !=
        engine::LectureFichier::ok) {
        fichierIllisible_ = true;
        return false;
    }
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(octets), &erreur);
    // Text that parses but has an array at its root is refused like a syntax error.
    if (erreur.error != QJsonParseError::NoError || !doc.isObject()) {
        fichierIllisible_ = true;
        return false;
    }
    // The group and the user flag are not stored in the file; they are set at load, the group in
    // the current language.
    const QString groupe = trCourbes("Mes pré-courbes");
    for (const QJsonValue& v : doc.object().value(QStringLiteral("precourbes")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString id = o.value(QStringLiteral("id")).toString();
        const QString nom = o.value(QStringLiteral("nom")).toString().trimmed();
        // parId() searches the list being filled, so of two entries with the same id the first is
        // kept. Entries without an id or with a blank name are skipped.
        if (id.isEmpty() || nom.isEmpty() || parId(id) != nullptr) continue;
        PreCourbe pc;
        pc.id = id;
        pc.nom = nom;
        pc.groupe = groupe;
        pc.utilisateur = true;
        pc.jeu.maitre = courbeDepuisJson(o.value(QStringLiteral("maitre")));
        pc.jeu.rouge = courbeDepuisJson(o.value(QStringLiteral("rouge")));
        pc.jeu.vert = courbeDepuisJson(o.value(QStringLiteral("vert")));
        pc.jeu.bleu = courbeDepuisJson(o.value(QStringLiteral("bleu")));
        liste_.push_back(std::move(pc));
    }
    return true;
}

// Const because enregistrer() is; the flag and the moved path are mutable for this reason. Once it
// returns true the flag is down, so later writes go straight through.
bool Magasin::ecarterFichierIllisible() const {
    if (!fichierIllisible_) return true;
    // The file has gone since the load, so a write can no longer replace it.
    if (!QFileInfo::exists(chemin_)) {
        fichierIllisible_ = false;
        return true;
    }
    const QFileInfo info(chemin_);
    // completeBaseName() cuts at the last dot only: "a.b.json" gives "a.b.illisible.json".
    const QString base = info.dir().filePath(info.completeBaseName() + QStringLiteral(".illisible"));
    const QString suffixe = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 1; n <= 1000; ++n) {
        const QString cible = n == 1 ? base + suffixe : base + QStringLiteral("-%1").arg(n) + suffixe;
        // A taken name is passed over. Should one appear between this test and the rename, the
        // rename fails and the next number is tried.
        if (QFileInfo::exists(cible)) continue;
        // QFile::rename never replaces an existing file.
        if (QFile::rename(chemin_, cible)) {
            misDeCote_ = cible;
            fichierIllisible_ = false;
            return true;
        }
        // A failed rename with the source gone means something else moved or deleted it, so
        // further names are pointless. While the source is still there, the loop goes on to the
        // next name.
        if (!QFileInfo::exists(chemin_)) break;
    }
    // Reached when the names run out or the source has gone; only a file still in place blocks the
    // write.
    if (QFileInfo::exists(chemin_)) return false;
    fichierIllisible_ = false;
    return true;
}

bool Magasin::enregistrer() const {
    // This has to precede the save, because commit() replaces whatever stands at chemin_.
    if (!ecarterFichierIllisible()) return false;
    const QFileInfo info(chemin_);
    if (!QDir().mkpath(info.absolutePath())) return false;
    QJsonArray tableau;
    for (const PreCourbe& pc : liste_) {
        QJsonObject o;
        // The keys must match those charger() reads.
        o.insert(QStringLiteral("id"), pc.id);
        o.insert(QStringLiteral("nom"), pc.nom);
        o.insert(QStringLiteral("maitre"), courbeJson(pc.jeu.maitre));
        o.insert(QStringLiteral("rouge"), courbeJson(pc.jeu.rouge));
        o.insert(QStringLiteral("vert"), courbeJson(pc.jeu.vert));
        o.insert(QStringLiteral("bleu"), courbeJson(pc.jeu.bleu));
        tableau.append(o);
    }
    QJsonObject racine;
    racine.insert(QStringLiteral("version"), 1);
    racine.insert(QStringLiteral("precourbes"), tableau);
    // QSaveFile writes to a temporary file, so until commit() succeeds the previous content stays
    // at chemin_.
    QSaveFile fichier(chemin_);
    // Unbuffered passes the bytes on at write(), so a full disk shows in the count checked below.
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray texte = QJsonDocument(racine).toJson(QJsonDocument::Indented);
    if (fichier.write(texte) != texte.size()) {
        fichier.cancelWriting();
        return false;
    }
    return fichier.commit();
}

const PreCourbe* Magasin::ajouter(const QString& nom, const Jeu& jeu) {
    // Trims and collapses inner spaces: "  Mon   film " becomes "Mon film".
    const QString simple = nom.simplified();
    if (simple.isEmpty()) return nullptr;
    PreCourbe pc;
    // No built-in id holds a colon, so the prefix keeps user ids apart from them.
    pc.id = QStringLiteral("u:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    pc.nom = simple;
    pc.groupe = trCourbes("Mes pré-courbes");
    pc.utilisateur = true;
    // Dose 1 keeps the shape; the call serves to clamp outputs and empty identity curves.
    pc.jeu = doser(jeu, 1.0);
    liste_.push_back(std::move(pc));
    if (!enregistrer()) {
        // Takes the entry back out so that the list does not show a set the file lacks.
        liste_.pop_back();
        return nullptr;
    }
    // Points into the vector: the next ajouter(), retirer() or charger() may invalidate it.
    return &liste_.back();
}

bool Magasin::retirer(const QString& id) {
    const auto it = std::find_if(liste_.begin(), liste_.end(), [&](const PreCourbe& pc) { return pc.id == id; });
    if (it == liste_.end()) return false;
    // The rank is kept because erase() invalidates the iterator, and a failed write must put the
    // entry back in its place: B taken from A, B, C returns between A and C.
    const std::size_t rang = std::size_t(it - liste_.begin());
    // `id` may refer to this entry's own string, so it must not be read after the move.
    PreCourbe retire = std::move(*it);
    liste_.erase(it);
    if (!enregistrer()) {
        liste_.insert(liste_.begin() + std::ptrdiff_t(rang), std::move(retire));
        return false;
    }
    return true;
}

// The pointer holds only until the list next changes.
const PreCourbe* Magasin::parId(const QString& id) const {
    for (const PreCourbe& pc : liste_)
        if (pc.id == id) return &pc;
    return nullptr;
}

}  // namespace vantorel::precourbes
