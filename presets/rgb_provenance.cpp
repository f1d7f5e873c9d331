/*
 * Writes and checks the JSON record that ties a stored look profile to the file it came from.
 * ecrireProvenanceRgb builds it from a converted profile and its store identifier.
 * verifierProvenanceRgb reads it back through lireProvenance, recomputing the identifier from the
 * stored profile and comparing the table digests, and tells a malformed record from one that
 * belongs to another profile.
 */
#include "presets/rgb_provenance.h"

#include <nlohmann/json.hpp>

#include <exception>

#include "engine/looks/look_store.h"
#include "engine/model/json_bounds.h"
#include "presets/look_structure.h"

namespace vantorel::presets {

namespace {

using json = nlohmann::json;
using engine::looks::ProfilLookStore;

// Written by one function and required by the other, so changing it makes records already written
// unreadable.
constexpr const char* kFormatProvenanceRgb = "ardelune-profil-look-provenance";
constexpr const char* kProvenanceInvalide = "Fiche de provenance RGB invalide";
constexpr const char* kProvenanceDifferente = "Fiche de provenance RGB différente du profil stocké";

bool echecProvenance(std::string* erreur, const char* message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

bool estReferenceProvenance(const std::string& s) {
    if (s.size() != 32) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Steps of the reading; kProvenanceDifferente for identity mismatches, a
// thrown JSON error for a missing member or a wrong type.
const char* lireProvenance(const std::string& texte, const engine::looks::ProfilLookDonnees& stocke,
                           std::string& id) {
    // The size is tested before parsing, so an oversized text costs no parsing work.
    if (texte.size() > kTailleMaxProvenanceRgb) return kProvenanceInvalide;
    // The flags make malformed JSON throw and refuse comments; verifierProvenanceRgb turns the
    // exception into kProvenanceInvalide.
    const json j = json::parse(texte, nullptr, true, false);
    if (!engine::jsonProfondeurAuPlus(j) || !j.is_object()) return kProvenanceInvalide;
    if (j.at("format") != kFormatProvenanceRgb || j.at("version") != 1) return kProvenanceInvalide;
    const json& ident = j.at("id");
    if (!ident.is_string()) return kProvenanceInvalide;
    const std::string lu = ident.get<std::string>();
    // A malformed identifier is reported as a mismatch too, not as an invalid record; only a value
    // that is not a string is invalid.
    if (!ProfilLookStore::estId(lu) || lu != ProfilLookStore::identifiant(stocke)) return kProvenanceDifferente;
    const json& interne = j.at("identiteInterne");
    if (!interne.is_object() || !interne.contains("md5") || !interne.contains("sha256")) return kProvenanceInvalide;
    // A digest of the wrong JSON type merely compares unequal, so it also gives the mismatch
    // message.
    if (interne.at("md5") != stocke.tableRgb.adobeDigest || interne.at("sha256") != stocke.tableRgb.canonicalSha256)
        return kProvenanceDifferente;
    const json& reference = j.at("referenceExterne");
    if (!reference.is_string() || !estReferenceProvenance(reference.get<std::string>())) return kProvenanceInvalide;
    const json& concordante = j.at("referenceConcordante");
    if (!concordante.is_boolean()) return kProvenanceInvalide;
    // The flag is recomputed from the stored digest: a reference equal to the MD5 with the flag
    // false, or the reverse, contradicts itself and makes the record invalid.
    if ((minusculesAsciiLook(reference.get<std::string>()) == stocke.tableRgb.adobeDigest) != concordante.get<bool>())
        return kProvenanceInvalide;
    // Set only after the last check; a null return means accepted.
    id = lu;
    return nullptr;
}

}  // namespace

std::string ecrireProvenanceRgb(const ProfilRgbAutonome& profil, const std::string& id) {
    try {
        // The identifier must be the one the store derives from this very profile, and a profile
        // carrying a refusal gets no record. Both cases give an empty string, as does a failure
        // below.
        if (!ProfilLookStore::estId(id) || ProfilLookStore::identifiant(profil) != id || !profil.diagnostic.empty())
            return {};
        json fiche = json::object();
        // Contract 2 gets the experimental label and the other values the public one, the same
        // test that convertirAutonome uses.
        fiche["contrat"] = profil.tableRgb.contrat(true) == 2 ? "adobe-rgb-experimental" : "srgb-public";
        fiche["format"] = kFormatProvenanceRgb;
        fiche["groupe"] = profil.groupe;
        fiche["id"] = id;
        fiche["identiteInterne"] = {{"md5", profil.tableRgb.adobeDigest}, {"sha256", profil.tableRgb.canonicalSha256}};
        fiche["nom"] = profil.nom;
        fiche["referenceConcordante"] = profil.referenceConcordante;
        fiche["referenceExterne"] = profil.referenceExterne;
        fiche["reserves"] = profil.reserves;
        fiche["uuid"] = profil.uuid;
        fiche["version"] = 1;
        fiche["xmpSha256"] = profil.xmpSha256;
        // A name given by the import (a file's base name) may hold bytes that
        // are not UTF-8: they become U+FFFD rather than losing the record.
        return fiche.dump(2, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception&) {
        return {};
    }
}

bool verifierProvenanceRgb(const std::string& texte, const engine::looks::ProfilLookDonnees& stocke, std::string* id,
                           std::string* erreur) {
    std::string lu;
    // Starts as a refusal, so that only a null returned by lireProvenance can lead to success.
    const char* refus = kProvenanceInvalide;
    try {
        refus = lireProvenance(texte, stocke, lu);
    } catch (const std::exception&) {
        refus = kProvenanceInvalide;
    }
    if (refus != nullptr) return echecProvenance(erreur, refus);
    // The caller's identifier changes only on success; after a refusal it keeps its earlier value.
    if (id != nullptr) *id = std::move(lu);
    if (erreur != nullptr) erreur->clear();
    return true;
}

}  // namespace vantorel::presets
