/*
 * Asks the catalogue once for all the counts of a date bound, then reshapes them into the panel's
 * record, sorting capture dates into years and months. A null catalogue or a failed read gives
 * zero counts, still marked as computed.
 */
#include "ui/library/decompte_volet.h"

#include "catalog/catalog.h"

#include <string>

namespace vantorel {

namespace {

// Leading decimal digits of text[debut, debut + n), 0 without any.
int decompteChiffres(const std::string& texte, std::size_t debut, std::size_t n) {
    // Stops at the first other character: "20a1" gives 20.
    int valeur = 0;
    for (std::size_t i = debut; i < debut + n && i < texte.size(); ++i) {
        const char c = texte[i];
        if (c < '0' || c > '9') break;
        valeur = valeur * 10 + (c - '0');
    }
    return valeur;
}

} // namespace

DecompteVolet calculerDecompteVolet(Catalog* catalog, const QByteArray& borne) {
    DecompteVolet volet;
    volet.borne = borne;
    volet.calcule = true;
    if (catalog == nullptr) return volet;
    SourceCounts comptes;
    if (!catalog->sourceCounts(borne.toStdString(), &comptes)) return volet;
    volet.rejetees = comptes.rejected;
    volet.imports = comptes.importedSince;
    for (const auto& [prefixe, nombre] : comptes.capturePrefixes) {
        // The length test comes first, so the dash and both month digits exist when read.
        if (prefixe.size() < 7 || prefixe[4] != '-') continue;
        const int annee = decompteChiffres(prefixe, 0, 4);
        const int mois = decompteChiffres(prefixe, 5, 2);
        if (annee < 1 || mois < 1 || mois > 12) continue;
        // Several prefixes may fall in the same month, so their counts add up.
        volet.calendrier[annee][mois] += nombre;
    }
    volet.retouches.reserve(qsizetype(comptes.editedSince.size()));
    for (const std::int64_t id : comptes.editedSince) volet.retouches.insert(id);
    return volet;
}

} // namespace vantorel
