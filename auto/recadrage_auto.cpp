/*
 * Converts the crop settings to and from JSON, derives the frame's aspect ratio from them, and
 * keeps named presets and the last used settings in QSettings. The JSON form is the common
 * currency: presets are stored as compact JSON text, and a built-in preset counts as unchanged
 * when its JSON equals what versJson gives for it. Reading goes through depuisJson, which fills
 * gaps from the defaults and bounds the numbers, so damaged stored text still yields usable
 * settings. Saved presets sit in one map under a single key, and each save or removal rewrites
 * that whole map.
 */
#include "auto/recadrage_auto.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QObject>
#include <QSettings>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cmath>

namespace vantorel::recadrageauto {

namespace {

struct FormatConnu {
    Format format;
    const char* texte;
};
// Read in both directions, by versJson and by depuisJson, so a new format needs its row here to
// survive a save and reload. Changing a text makes presets already saved with it fall back to
// Original.
constexpr std::array<FormatConnu, 8> kFormats{{{Format::Original, "original"},
                                               {Format::F4x5, "4x5"},
                                               {Format::F1x1, "1x1"},
                                               {Format::F3x2, "3x2"},
                                               {Format::F2x3, "2x3"},
                                               {Format::F16x9, "16x9"},
                                               {Format::F9x16, "9x16"},
                                               {Format::Perso, "perso"}}};

// nom is at once the lookup key and the source text for translation. Settings not listed here keep
// the defaults of Reglages.
struct PresetFourni {
    const char* nom;
    Format format;
    Orientation orientation;
};
// QT_TRANSLATE_NOOP leaves the text as it is and marks it for the translation tools. Its context
// must stay the same as the one given to translate in libelleFourni, or the names would show
// untranslated.
constexpr std::array<PresetFourni, 3> kFournis{{{QT_TRANSLATE_NOOP("RecadrageAuto", "Instagram 4/5"), Format::F4x5,
                                                 Orientation::Portrait},
                                                {QT_TRANSLATE_NOOP("RecadrageAuto", "Carré 1/1"), Format::F1x1,
                                                 Orientation::Garder},
                                                {QT_TRANSLATE_NOOP("RecadrageAuto", "Story 9/16"), Format::F9x16,
                                                 Orientation::Portrait}}};

// The variable exists for its initializer, which registers the type during static initialization,
// before main runs.
const int kEnregistrementMetaType = [] {
    qRegisterMetaType<Reglages>();
    return 0;
}();

std::optional<Reglages> fourni(const QString& nom) {
    for (const PresetFourni& p : kFournis) {
        if (nom == QString::fromUtf8(p.nom)) {
            Reglages r;
            r.format = p.format;
            r.orientation = p.orientation;
            return r;
        }
    }
    return std::nullopt;
}

QVariantMap carteEnregistree() { return QSettings().value(QString::fromLatin1(preferences::kCleReglages)).toMap(); }

// Text that is not valid JSON gives an empty object here, and so the default settings rather than
// an error.
Reglages depuisTexte(const QString& texte) {
    return depuisJson(QJsonDocument::fromJson(texte.toUtf8()).object());
}

QString texteCompact(const Reglages& r) {
    return QString::fromUtf8(QJsonDocument(versJson(r)).toJson(QJsonDocument::Compact));
}

// A missing or non-numeric value falls back to courant, and the result is then bounded either way:
// a hauteurYeux of 0.95 is read as 0.9.
double borne(const QJsonObject& o, const char* cle, double courant, double bas, double haut) {
    const double v = o.value(QLatin1String(cle)).toDouble(courant);
    return std::clamp(v, bas, haut);
}

}  // namespace

Reglages reglagesParDefaut() { return {}; }

QString nomDuFormat(Format format) {
    switch (format) {
    case Format::Original: return QObject::tr("Original");
    case Format::F4x5: return QStringLiteral("4/5");
    case Format::F1x1: return QStringLiteral("1/1");
    case Format::F3x2: return QStringLiteral("3/2");
    case Format::F2x3: return QStringLiteral("2/3");
    case Format::F16x9: return QStringLiteral("16/9");
    case Format::F9x16: return QStringLiteral("9/16");
    case Format::Perso: return QObject::tr("Personnalisé");
    }
    // Reached for a value outside the enumeration. The switch has no default, so compilers that
    // check enumerations can point out a format added without a name.
    return {};
}

// Each cle matches a key written by versJson. The percentages come from a default Reglages, 1/3
// showing as "33 %", but the other default texts are written out by hand and must follow any
// change to the defaults in the header.
std::vector<ReglageDecrit> listeDesReglages() {
    const Reglages d;
    const auto pourcent = [](double v) { return QStringLiteral("%1 %").arg(std::lround(v * 100)); };
    return {
        {QStringLiteral("format"), QObject::tr("Format"),
         QObject::tr("Proportions du cadre, ou celles de la photo avec Original."), QObject::tr("Original")},
        {QStringLiteral("orientation"), QObject::tr("Orientation"),
         QObject::tr("Garder suit chaque photo, Portrait et Paysage l'imposent."), QObject::tr("Garder")},
        {QStringLiteral("modeYeux"), QObject::tr("Placement des yeux"),
         QObject::tr("Hauteur fixe ou repère de composition le plus proche\u00a0: tiers haut, centre, tiers bas."),
         QObject::tr("Hauteur fixe")},
        {QStringLiteral("hauteurYeux"), QObject::tr("Ligne des yeux"),
         QObject::tr("Hauteur des yeux depuis le haut du cadre."), pourcent(d.hauteurYeux)},
        {QStringLiteral("margeVisages"), QObject::tr("Marge autour des visages"),
         QObject::tr("Espace gardé autour de chaque visage, en part de sa hauteur."), pourcent(d.margeVisages)},
        {QStringLiteral("surfaceMinimale"), QObject::tr("Surface gardée au moins"),
         QObject::tr("Le cadre ne descend jamais sous cette part de la photo."), pourcent(d.surfaceMinimale)},
        {QStringLiteral("redresser"), QObject::tr("Redresser"), QObject::tr("Remet l'horizon de niveau avant de cadrer."),
         QObject::tr("non")},
        {QStringLiteral("garderRecadrages"), QObject::tr("Garder les recadrages faits à la main"),
         QObject::tr("Laisse telles quelles les photos déjà recadrées."), QObject::tr("non")},
    };
}

// The format gives the proportion and the orientation decides which side is longer. With 4/5 on a
// 6000 by 4000 photo and Garder, r is 0.8 but the photo is landscape, so the frame is 1 / 0.8 =
// 1.25; Portrait would keep 0.8.
double rapportCible(const Reglages& reglages, double largeur, double hauteur) {
    const double base = largeur > 0 && hauteur > 0 ? largeur / hauteur : 1.0;
    double r = base;
    switch (reglages.format) {
    case Format::F4x5: r = 0.8; break;
    case Format::F1x1: r = 1; break;
    case Format::F3x2: r = 1.5; break;
    case Format::F2x3: r = 2.0 / 3.0; break;
    case Format::F16x9: r = 16.0 / 9.0; break;
    case Format::F9x16: r = 0.5625; break;
    case Format::Perso:
        if (reglages.persoL > 0 && reglages.persoH > 0) r = reglages.persoL / reglages.persoH;
        // A quotient that overflows or vanishes is no frame: the image's own.
        if (!std::isfinite(r) || r <= 0 || !std::isfinite(1 / r)) r = base;
        break;
    default: break;
    }
    // A near-square ratio has no orientation. Returning exactly 1 keeps rounding noise from
    // deciding the r < 1 test below.
    if (std::abs(r - 1) < 1e-9) return 1;
    // A square photo counts as landscape under Garder, so 4/5 gives 1.25 there.
    bool portrait = hauteur > largeur;
    if (reglages.orientation == Orientation::Portrait) portrait = true;
    if (reglages.orientation == Orientation::Paysage) portrait = false;
    return portrait == (r < 1) ? r : 1 / r;
}

// Writes every field, defaults included. libelleFourni compares whole objects, so a key left out
// or written conditionally would change which presets are seen as unchanged.
QJsonObject versJson(const Reglages& r) {
    QJsonObject o;
    QString format;
    for (const FormatConnu& f : kFormats)
        if (f.format == r.format) format = QString::fromLatin1(f.texte);
    o.insert(QStringLiteral("format"), format);
    o.insert(QStringLiteral("persoL"), r.persoL);
    o.insert(QStringLiteral("persoH"), r.persoH);
    o.insert(QStringLiteral("orientation"), r.orientation == Orientation::Portrait  ? QStringLiteral("portrait")
                                            : r.orientation == Orientation::Paysage ? QStringLiteral("paysage")
                                                                                    : QStringLiteral("garder"));
    o.insert(QStringLiteral("modeYeux"),
             r.modeYeux == ModeYeux::Composition ? QStringLiteral("composition") : QStringLiteral("fixe"));
    o.insert(QStringLiteral("hauteurYeux"), r.hauteurYeux);
    o.insert(QStringLiteral("margeVisages"), r.margeVisages);
    o.insert(QStringLiteral("surfaceMinimale"), r.surfaceMinimale);
    o.insert(QStringLiteral("redresser"), r.redresser);
    o.insert(QStringLiteral("garderRecadrages"), r.garderRecadrages);
    return o;
}

// An unrecognized format text leaves Original, and an unrecognized orientation gives Garder, so
// the reading cannot fail.
Reglages depuisJson(const QJsonObject& o) {
    Reglages r;
    if (o.contains(QLatin1String("format"))) {
        const QString t = o.value(QLatin1String("format")).toString();
        for (const FormatConnu& f : kFormats)
            if (t == QLatin1String(f.texte)) r.format = f.format;
    }
    // The floor keeps both sides above zero, since rapportCible divides one by the other: a stored
    // 0 becomes 0.01.
    r.persoL = std::max(0.01, o.value(QLatin1String("persoL")).toDouble(r.persoL));
    r.persoH = std::max(0.01, o.value(QLatin1String("persoH")).toDouble(r.persoH));
    if (o.contains(QLatin1String("orientation"))) {
        const QString t = o.value(QLatin1String("orientation")).toString();
        r.orientation = t == QLatin1String("paysage")    ? Orientation::Paysage
                        : t == QLatin1String("portrait") ? Orientation::Portrait
                                                         : Orientation::Garder;
    }
    if (o.contains(QLatin1String("modeYeux")))
        r.modeYeux = o.value(QLatin1String("modeYeux")).toString() == QLatin1String("composition")
                         ? ModeYeux::Composition
                         : ModeYeux::Fixe;
    r.hauteurYeux = borne(o, "hauteurYeux", r.hauteurYeux, 0.1, 0.9);
    r.margeVisages = borne(o, "margeVisages", r.margeVisages, 0, 1);
    r.surfaceMinimale = borne(o, "surfaceMinimale", r.surfaceMinimale, 0.2, 1);
    r.redresser = o.value(QLatin1String("redresser")).toBool(r.redresser);
    r.garderRecadrages = o.value(QLatin1String("garderRecadrages")).toBool(r.garderRecadrages);
    return r;
}

namespace preferences {

bool estFournie(const QString& nom) { return fourni(nom).has_value(); }

// A built-in name whose saved settings were changed is shown raw, which tells it apart from the
// original preset. The byte array has to stay alive as a local because translate receives a bare
// pointer into it.
QString libelleFourni(const QString& nom, const QJsonObject& reglages) {
    const std::optional<Reglages> f = fourni(nom);
    if (f && reglages == versJson(*f)) {
        const QByteArray cle = nom.toUtf8();
        return QCoreApplication::translate("RecadrageAuto", cle.constData());
    }
    return nom;
}

QStringList noms() {
    QStringList liste;
    for (const PresetFourni& p : kFournis) liste.append(QString::fromUtf8(p.nom));
    const QVariantMap carte = carteEnregistree();
    // QVariantMap iterates in key order, so the user's presets come out sorted. A saved preset
    // that overrides a built-in one is skipped, as its name is already in the list.
    for (auto it = carte.cbegin(); it != carte.cend(); ++it)
        if (!liste.contains(it.key(), Qt::CaseSensitive)) liste.append(it.key());
    return liste;
}

std::optional<Reglages> lire(const QString& nom) {
    const QVariantMap carte = carteEnregistree();
    const auto it = carte.constFind(nom);
    // The saved map is searched first, which is how a preset saved under a built-in name takes its
    // place until it is removed.
    if (it != carte.cend()) return depuisTexte(it.value().toString());
    return fourni(nom);
}

// An existing preset of the same trimmed name is replaced without notice. lire and supprimer do
// not trim, so they must be given the name as it was stored.
void enregistrer(const QString& nom, const Reglages& reglages) {
    const QString propre = nom.trimmed();
    if (propre.isEmpty()) return;
    QVariantMap carte = carteEnregistree();
    carte.insert(propre, texteCompact(reglages));
    QSettings().setValue(QString::fromLatin1(kCleReglages), carte);
}

bool supprimer(const QString& nom) {
    QVariantMap carte = carteEnregistree();
    if (carte.remove(nom) == 0) return false;
    QSettings().setValue(QString::fromLatin1(kCleReglages), carte);
    // False does not mean that nothing was written: for a built-in name the override has just been
    // removed, and the factory settings show again.
    return !estFournie(nom);
}

Reglages derniers() {
    const QString texte = QSettings().value(QString::fromLatin1(kCleDerniers)).toString();
    // Nothing stored yet means the default settings, so a first use needs no special case in the
    // caller.
    if (texte.isEmpty()) return {};
    return depuisTexte(texte);
}

void retenirDerniers(const Reglages& reglages) {
    QSettings().setValue(QString::fromLatin1(kCleDerniers), texteCompact(reglages));
}

}  // namespace preferences

}  // namespace vantorel::recadrageauto
