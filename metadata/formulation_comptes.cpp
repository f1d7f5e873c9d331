/*
 * Words counts by choosing a French or English branch at each call. Every function asks
 * formulationEnAnglais afresh, so a changed application property shows in the next text built. All
 * plural forms come from accorderPluriel; the other functions only decide word order, spacing and
 * whether an adjective goes through it.
 */
#include "metadata/formulation_comptes.h"

#include <QCoreApplication>
#include <QVariant>

namespace vantorel {

namespace {

bool formulationEnAnglais() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && app->property("arlLangueInterface").toString() == QLatin1String("en");
}

}  // namespace

QString accorderPluriel(int n, const QString& mot) {
    const bool en = formulationEnAnglais();
    // French keeps the singular for 0 and negative counts as well; English keeps it for 1 alone.
    if (en ? n == 1 : n <= 1) return mot;
    if (!en) {
        // Matched on the whole text. The rule below adds one final s, which would give "photo
        // ajoutées".
        static const struct {
            const char* singulier;
            const char* pluriel;
        } irreguliers[] = {{"photo ajoutée", "photos ajoutées"}, {"photo retirée", "photos retirées"},
                           {"mot-clé", "mots-clés"}};
        for (const auto& i : irreguliers)
            if (mot == QString::fromUtf8(i.singulier)) return QString::fromUtf8(i.pluriel);
        return mot + QLatin1Char('s');
    }
    if (mot == QLatin1String("series")) return mot;
    if (mot == QLatin1String("person")) return QStringLiteral("people");
    if (mot == QLatin1String("Person")) return QStringLiteral("People");
    // A consonant before the y gives "ies" ("category", "categories"); after a vowel the word
    // falls through to a plain s ("day", "days").
    if (mot.size() >= 2 && mot.endsWith(QLatin1Char('y')) &&
        !QStringLiteral("aeiou").contains(mot.at(mot.size() - 2).toLower()))
        return mot.left(mot.size() - 1) + QStringLiteral("ies");
    for (const char* fin : {"ch", "sh", "s", "x", "z"})
        if (mot.endsWith(QLatin1String(fin))) return mot + QStringLiteral("es");
    return mot + QLatin1Char('s');
}

QString compteEtNom(int n, const QString& nom) { return QString::number(n) + QLatin1Char(' ') + accorderPluriel(n, nom); }

QString accorderAdjectif(int n, const QString& adjectif) {
    return formulationEnAnglais() ? adjectif : accorderPluriel(n, adjectif);
}

QString compteNomEtAdjectif(int n, const QString& nom, const QString& adjectif) {
    // English puts the adjective first and inflects the noun alone.
    if (formulationEnAnglais())
        return QString::number(n) + QLatin1Char(' ') + adjectif + QLatin1Char(' ') + accorderPluriel(n, nom);
    return compteEtNom(n, nom) + QLatin1Char(' ') + accorderAdjectif(n, adjectif);
}

QString suffixePourcentage() {
    return formulationEnAnglais() ? QStringLiteral("%") : QStringLiteral("\u00a0%");
}

QString textePourcentage(int n) {
    return QString::number(n) + suffixePourcentage();
}

}  // namespace vantorel
