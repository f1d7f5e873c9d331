/*
 * Compares a look extracted from foreign settings with the shipped HSV profile, acquiring the
 * shared profile only once the look's kind and name match. The inner function gives a static
 * refusal text, or null for a match; the public one turns that into a boolean and a message, and
 * turns standard exceptions into refusals.
 */
#include "presets/hsv_look_qualification.h"

#include <exception>

#include "engine/looks/look_cache.h"
#include "engine/model/develop_json.h"
#include "presets/look_hidden_settings.h"
#include "presets/look_resolver.h"
#include "presets/look_table.h"

namespace vantorel::presets {

namespace {

constexpr const char* kLookHsvNonQualifie =
    "Look HSV non qualifié\u00a0: seul le profil livré « Ardelune profile » est reconnu";
constexpr const char* kTableHsvDifferente = "Table du Look HSV différente du profil Ardelune";

const char* qualifierHsv(const LookRgbExtrait& look) {
    if (!look.lookTrouve || !look.lookHsv) return kLookHsvNonQualifie;
    if (idProfilLookPourNom(look.nom, "") != engine::looks::kIdArdelune) return kLookHsvNonQualifie;
    const auto livre = engine::looks::acquire(engine::looks::kIdArdelune);
    // A profile that cannot be acquired, has another table type or has no table data gives the
    // same refusal as a different table.
    if (livre == nullptr || livre->typeTable != 0 || livre->table.donnees.empty()) return kTableHsvDifferente;
    if (empreinteTableLook(livre->table) != look.lookTableHsv) return kTableHsvDifferente;
    if (engine::toJson(reglagesCachesProfilLook(look.projectionParametres)) !=
        engine::toJson(restreindreAuxReglagesCaches(livre->reglages)))
        return "Réglages internes du Look HSV différents du profil Ardelune";
    // Exact comparison: 0.99 is refused, and so is NaN, which differs from 1.
    if (look.quantite != 1.0) return "Quantité du Look HSV hors 1 non qualifiée";
    return nullptr;
}

}  // namespace

bool qualifierLookHsvArdelune(const LookRgbExtrait& look, std::string* erreur) {
    const char* refus = nullptr;
    try {
        refus = qualifierHsv(look);
    } catch (const std::exception& e) {
        if (erreur != nullptr) *erreur = e.what();
        return false;
    }
    if (refus != nullptr) {
        if (erreur != nullptr) *erreur = refus;
        return false;
    }
    if (erreur != nullptr) erreur->clear();
    return true;
}

}  // namespace vantorel::presets
