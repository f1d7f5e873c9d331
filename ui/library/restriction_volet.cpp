/*
 * Tests photos one at a time against a restriction: retient picks the test by genre and reads
 * values prepared beforehand, such as a bound, prefixes or a set of ids. The helpers write a time
 * bound as text, name months and recognise one particular smart collection.
 */
#include "ui/library/restriction_volet.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>

namespace vantorel {

namespace {

bool restrictionCommencePar(const std::string& texte, const QByteArray& prefixe) {
    return texte.size() >= std::size_t(prefixe.size()) &&
           texte.compare(0, std::size_t(prefixe.size()), prefixe.constData(), std::size_t(prefixe.size())) == 0;
}

} // namespace

bool RestrictionVolet::retient(const PhotoRecord& photo) const {
    switch (genre) {
    case 1:
        // Compared as text, which follows time only while both sides are written year first with
        // fixed widths. A photo exactly at the bound is kept.
        return !photo.imported_at.empty() &&
               photo.imported_at.str().compare(0, std::string::npos, borneImport.constData(),
                                         std::size_t(borneImport.size())) >= 0;
    case 2:
    case 4:
    case 6:
        // Without a set no photo is kept, whereas an unlisted genre keeps them all.
        return ids.has_value() && ids->contains(photo.id);
    case 3:
        return !prefixeDate.isEmpty() && restrictionCommencePar(photo.captured_at, prefixeDate);
    case 5:
        // One matching prefix is enough; empty ones are skipped because they would match every
        // path.
        for (const QByteArray& prefixe : prefixesChemin)
            if (!prefixe.isEmpty() && restrictionCommencePar(photo.file_path, prefixe)) return true;
        return false;
    case 7:
        return photo.flag == -1;
    default:
        return true;
    }
}

QString nomDuMois(int mois) {
    if (mois < 1 || mois > 12) return {};
    QString nom = QLocale(QLocale::French).standaloneMonthName(mois, QLocale::LongFormat);
    if (!nom.isEmpty()) nom[0] = nom[0].toUpper();
    return nom;
}

QByteArray bornePourJours(int jours) {
    return QDateTime::currentDateTimeUtc().addDays(-jours).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
}

bool estCollectionRejetees(const CollectionRecord& collection) {
    if (collection.name != "Rejected" || collection.parentId != -1 || collection.kind != kCollectionSmart) return false;
    QJsonParseError erreur;
    const QJsonDocument lue =
        QJsonDocument::fromJson(QByteArray::fromStdString(collection.rulesJson), &erreur);
    if (erreur.error != QJsonParseError::NoError || lue.isNull()) return false;
    static const QJsonDocument regle = QJsonDocument::fromJson(
        R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}]})");
    // Comparing parsed documents ignores spacing and key order, but one extra rule makes them
    // differ.
    return lue == regle;
}

} // namespace vantorel
