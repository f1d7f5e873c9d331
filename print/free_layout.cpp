/*
 * Builds, converts, stores and reloads the cell arrangements that free-layout pages start from. A
 * template comes from the built-in list, from an existing page or from a JSON file, and
 * applyTemplate projects its cells onto the paper of the current settings. Saving goes through
 * templateToJson and loading through templateFromJson, so the two must agree on keys and on the
 * version number. Saving and removing both find the file through templateFileName, which makes
 * that mapping part of the storage format. Photos are not part of a template; assignInOrder gives
 * them to the cells of a layout afterwards.
 */
#include "print/free_layout.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/model/file_access.h"

namespace vantorel::print {

namespace {

const QString kInsecableGabarit = QStringLiteral("\u00a0");

// The other fields keep their defaults: no photo, Fill, no caption.
FreeCell celluleGabarit(double x, double y, double w, double h) {
    FreeCell c;
    c.rect = QRectF(x, y, w, h);
    return c;
}

FreeTemplate gabaritA4Integre(const QString& nom, QList<FreeCell> cellules) {
    FreeTemplate t;
    t.nom = nom;
    t.page_largeur_mm = 210;
    t.page_hauteur_mm = 297;
    t.marge_mm = 10;
    t.cellules = std::move(cellules);
    t.builtIn = true;
    return t;
}

}  // namespace

bool presqueEgaux(double a, double b) {
    if (a == 0 || b == 0) return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

QList<FreeTemplate> builtInTemplates() {
    // Three bands and two 4 mm gaps share 277 mm: (277 - 8) / 3 = 89.67 mm each. The last one
    // starts at 197.33 and ends at 287, the bottom margin of the A4 page. The other templates add
    // up likewise: 170 + 4 + 103 = 277 high and 93 + 4 + 93 = 190 wide.
    const double bande = (277.0 - 2 * 4) / 3;
    return {
        gabaritA4Integre(QStringLiteral("Une grande et deux petites"),
                  {celluleGabarit(10, 10, 190, 170), celluleGabarit(10, 184, 93, 103), celluleGabarit(107, 184, 93, 103)}),
        gabaritA4Integre(QStringLiteral("Trois bandes"),
                  {celluleGabarit(10, 10, 190, bande), celluleGabarit(10, 10 + bande + 4, 190, bande),
                   celluleGabarit(10, 10 + 2 * (bande + 4), 190, bande)}),
        gabaritA4Integre(QStringLiteral("Mosaïque de cinq"),
                  {celluleGabarit(10, 10, 93, 80), celluleGabarit(107, 10, 93, 80), celluleGabarit(10, 94, 190, 109),
                   celluleGabarit(10, 207, 93, 80), celluleGabarit(107, 207, 93, 80)}),
    };
}

FreePage applyTemplate(const FreeTemplate& tpl, const PrintSettings& settings) {
    const QSizeF page = pageSizeMm(settings);
    const QRectF t = contentRectMm(settings);
    // The margin goes through clampedMarginMm here as it does in templateFromPage, so a value read
    // from a file is limited in the same way before the content area is derived from it.
    const double e = clampedMarginMm(tpl.marge_mm);
    const QRectF s(e, e, tpl.page_largeur_mm - 2 * e, tpl.page_hauteur_mm - 2 * e);
    // When paper and content area both agree, the cells are copied instead of multiplied by
    // factors close to 1, which keeps their coordinates exact.
    const bool natif = presqueEgaux(s.x(), t.x()) && presqueEgaux(s.y(), t.y()) &&
                       presqueEgaux(s.width(), t.width()) && presqueEgaux(s.height(), t.height()) &&
                       presqueEgaux(tpl.page_largeur_mm, page.width()) &&
                       presqueEgaux(tpl.page_hauteur_mm, page.height());
    // A margin that leaves the template no content area would make the factors below divide by
    // zero or turn negative; the cells are then copied without scaling.
    const bool projeter = !natif && s.width() > 0.000001 && s.height() > 0.000001;
    const double fx = projeter ? t.width() / s.width() : 1;
    const double fy = projeter ? t.height() / s.height() : 1;
    FreePage resultat;
    resultat.cells.reserve(tpl.cellules.size());
    // Taken by value so that the template stays untouched; fit mode and caption come along with
    // the copy.
    for (FreeCell c : tpl.cellules) {
        c.photo = -1;
        if (projeter) {
            // Offset from the template's content corner, scaled, then added to the target's
            // corner. From 190 x 277 to 277 x 190, both at (10, 10), the cell (107, 184, 93, 103)
            // becomes about (151.42, 129.35, 135.58, 70.65) and still ends at 287 and 200.
            const QRectF r = c.rect;
            c.rect = QRectF(t.x() + (r.x() - s.x()) * fx, t.y() + (r.y() - s.y()) * fy, r.width() * fx,
                            r.height() * fy);
        }
        resultat.cells.append(c);
    }
    return resultat;
}

FreeTemplate templateFromPage(const FreePage& page, const QString& name, const PrintSettings& settings) {
    FreeTemplate t;
    t.nom = name.trimmed();
    const QSizeF taille = pageSizeMm(settings);
    t.page_largeur_mm = taille.width();
    t.page_hauteur_mm = taille.height();
    t.marge_mm = clampedMarginMm(settings.margin);
    t.cellules.reserve(page.cells.size());
    for (FreeCell c : page.cells) {
        c.photo = -1;
        c.caption.clear();
        t.cellules.append(c);
    }
    return t;
}

// Photo index, caption and the builtIn flag are left out, so a reloaded template has their
// defaults.
QJsonObject templateToJson(const FreeTemplate& tpl) {
    QJsonArray cellules;
    for (const FreeCell& c : tpl.cellules) {
        QJsonObject o;
        o.insert(QStringLiteral("x"), c.rect.x());
        o.insert(QStringLiteral("y"), c.rect.y());
        o.insert(QStringLiteral("largeur"), c.rect.width());
        o.insert(QStringLiteral("hauteur"), c.rect.height());
        o.insert(QStringLiteral("ajustement"), c.ajustement == Fit ? QStringLiteral("adapter") : QStringLiteral("remplir"));
        cellules.append(o);
    }
    QJsonObject obj;
    obj.insert(QStringLiteral("version"), 1);
    obj.insert(QStringLiteral("nom"), tpl.nom);
    obj.insert(QStringLiteral("page_largeur_mm"), tpl.page_largeur_mm);
    obj.insert(QStringLiteral("page_hauteur_mm"), tpl.page_hauteur_mm);
    obj.insert(QStringLiteral("marge_mm"), tpl.marge_mm);
    obj.insert(QStringLiteral("cellules"), cellules);
    return obj;
}

// Everything is read into a local template and moved to *out at the end, so a refusal halfway
// leaves the caller's object as it was. Both out and error may be null.
bool templateFromJson(const QJsonObject& obj, FreeTemplate* out, QString* error) {
    const auto refuser = [error](const char* message) {
        if (error != nullptr) *error = QString::fromUtf8(message);
        return false;
    };
    // A missing or non-numeric version reads as 0 and is refused like an unknown one.
    if (obj.value(QStringLiteral("version")).toInt(0) != 1) return refuser("Version de gabarit inconnue.");
    FreeTemplate t;
    t.nom = obj.value(QStringLiteral("nom")).toString().trimmed();
    if (t.nom.isEmpty()) return refuser("Gabarit sans nom.");
    t.page_largeur_mm = obj.value(QStringLiteral("page_largeur_mm")).toDouble(0);
    t.page_hauteur_mm = obj.value(QStringLiteral("page_hauteur_mm")).toDouble(0);
    // Written as a negated comparison so that NaN would be refused along with zero and negative
    // sizes. A missing field reads as 0 and fails here, whereas a missing margin falls back to 10
    // mm.
    if (!(t.page_largeur_mm > 0) || !(t.page_hauteur_mm > 0)) return refuser("Format de page du gabarit invalide.");
    t.marge_mm = obj.value(QStringLiteral("marge_mm")).toDouble(10);
    const QJsonArray cellules = obj.value(QStringLiteral("cellules")).toArray();
    t.cellules.reserve(cellules.size());
    for (const QJsonValue& v : cellules) {
        const QJsonObject o = v.toObject();
        const double w = o.value(QStringLiteral("largeur")).toDouble(0);
        const double h = o.value(QStringLiteral("hauteur")).toDouble(0);
        // One cell without surface refuses the whole template. Missing x or y counts as 0, and
        // positions are not compared with the page.
        if (!(w > 0) || !(h > 0)) return refuser("Cellule de gabarit sans surface.");
        FreeCell c = celluleGabarit(o.value(QStringLiteral("x")).toDouble(0), o.value(QStringLiteral("y")).toDouble(0), w, h);
        const QJsonValue ajustement = o.value(QStringLiteral("ajustement"));
        // Any value other than "adapter", including a missing one, means Fill.
        c.ajustement = ajustement.isString() && ajustement.toString() == QStringLiteral("adapter") ? Fit : Fill;
        t.cellules.append(c);
    }
    if (t.cellules.isEmpty()) return refuser("Gabarit sans cellule.");
    if (out != nullptr) *out = std::move(t);
    return true;
}

QString templateFileName(const QString& name) {
    QString base;
    // Walks whole code points rather than UTF-16 units, so a letter outside the basic plane is
    // kept in one piece. Slashes and dots become "-", which leaves a single path component.
    // Distinct names can meet in one file: "a/b" and "a:b" both give "a-b.json".
    for (const char32_t u : name.trimmed().toUcs4()) {
        const bool ascii = (u >= U'A' && u <= U'Z') || (u >= U'a' && u <= U'z') || (u >= U'0' && u <= U'9') ||
                           u == U' ' || u == U'-' || u == U'_';
        const bool unicode = u >= 0x80 && (QChar::isLetter(u) || QChar::isNumber(u));
        if (ascii || unicode)
            base += QString::fromUcs4(&u, 1);
        else
            base += QLatin1Char('-');
    }
    if (base.isEmpty()) base = QStringLiteral("gabarit");
    return base + QStringLiteral(".json");
}

QString defaultTemplatesDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/gabarits-impression");
}

bool saveUserTemplate(const FreeTemplate& tpl, const QString& dir, QString* error) {
    if (tpl.nom.trimmed().isEmpty() || tpl.cellules.isEmpty()) {
        if (error != nullptr) *error = QStringLiteral("Gabarit vide ou sans nom.");
        return false;
    }
    if (!QDir().mkpath(dir)) {
        if (error != nullptr) *error = QStringLiteral("Dossier des gabarits impossible à créer%1: %2").arg(kInsecableGabarit, dir);
        return false;
    }
    const QString cible = QDir(dir).filePath(templateFileName(tpl.nom));
    QSaveFile fichier(cible);
    const QByteArray octets = QJsonDocument(templateToJson(tpl)).toJson(QJsonDocument::Indented);
    // Evaluated in order: open, full write, commit. QSaveFile puts the new content in place of the
    // target at commit, so an earlier file of that name survives a failure before it.
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size() || !fichier.commit()) {
        fichier.cancelWriting();
        if (error != nullptr)
            *error = QStringLiteral("Écriture du gabarit impossible (disque plein ou dossier protégé\u00a0?)%1: %2")
                         .arg(kInsecableGabarit, cible);
        return false;
    }
    return true;
}

// A folder that does not exist lists no files and gives an empty result with zero rejected.
QList<FreeTemplate> loadUserTemplates(const QString& dir, int* rejected) {
    QList<FreeTemplate> gabarits;
    int refuses = 0;
    const QFileInfoList fichiers =
        QDir(dir).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : fichiers) {
        std::string contenu;
        if (engine::lireFichierRegulier(QFile::encodeName(info.filePath()).toStdString(), kTailleMaxGabarit,
                                        contenu) != engine::LectureFichier::ok) {
            ++refuses;
            continue;
        }
        QJsonParseError erreur{};
        // fromRawData does not copy the bytes, so contenu must stay alive and unchanged while the
        // parser reads them.
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromRawData(contenu.data(), qsizetype(contenu.size())), &erreur);
        FreeTemplate t;
        if (erreur.error != QJsonParseError::NoError || !doc.isObject() || !templateFromJson(doc.object(), &t, nullptr)) {
            ++refuses;
            continue;
        }
        gabarits.append(std::move(t));
    }
    // Sorted on the name stored in the template, which can differ from the file name that ordered
    // the listing.
    std::sort(gabarits.begin(), gabarits.end(),
              [](const FreeTemplate& a, const FreeTemplate& b) { return a.nom.localeAwareCompare(b.nom) < 0; });
    if (rejected != nullptr) *rejected = refuses;
    return gabarits;
}

bool removeUserTemplate(const QString& name, const QString& dir) {
    return QFile::remove(QDir(dir).filePath(templateFileName(name)));
}

void assignInOrder(FreeLayout& layout, int photoCount) {
    // i advances only when a photo is given out: 2 photos on 5 cells give 0, 1, -1, -1, -1.
    // Earlier assignments are overwritten, and photos beyond the last cell are not placed.
    int i = 0;
    for (FreePage& page : layout.pages)
        for (FreeCell& c : page.cells) c.photo = i < photoCount ? i++ : -1;
}

}  // namespace vantorel::print
