/*
 * Reads the look nested in a photo's Camera Raw XMP into one LookRgbExtrait, refusing by exception
 * what it does not support. extraireImbrique parses the tree, has the surrounding settings
 * checked, collects the table resources of the document, then passes the record through the
 * structure, identity and table steps. That order matters: the table step finds its resource in
 * the collected map and copies the name and amount flags read just before it.
 * extraireLookRgbImbrique turns exceptions into false and a message.
 */
#include "presets/nested_rgb_look.h"

#include <nlohmann/json.hpp>

#include <array>
#include <exception>
#include <string_view>

#include "engine/model/strict_number.h"
#include "presets/look_structure.h"
#include "presets/outer_settings.h"
#include "presets/rgb_look_table.h"
#include "presets/xmp_text.h"
#include "presets/xmp_tree.h"

namespace vantorel::presets {

namespace {

[[noreturn]] void refuserImbrique(const std::string& message) { throw RefusXmp(message); }

constexpr const char* kDescriptiveImbrique = "Structure descriptive Look non prise en charge";

constexpr std::array<std::string_view, 4> kDescriptifsImbrique = {"Name", "ShortName", "SortName", "Group"};
constexpr std::array<std::string_view, 7> kAttributsLookImbrique = {"Name",    "Amount",  "Cluster",       "UUID",
                                                                      "SupportsAmount", "Version", "ProcessVersion"};

template <std::size_t N>
bool parmiImbrique(const std::array<std::string_view, N>& noms, std::string_view nom) {
    for (const std::string_view n : noms)
        if (n == nom) return true;
    return false;
}

bool estCrsImbrique(const NoeudXmp& n, std::string_view nom) { return estElement(n, kUriCameraRaw, nom); }

bool estTableImbrique(const AttributXmp& a) { return a.uri == kUriCameraRaw && a.nom.rfind("Table_", 0) == 0; }

// Step D: the look's wrappers, descriptive children and attributes.
struct PartiesLookImbrique {
    // Both pointers lead into the tree owned by racine in extraireImbrique and must not outlive
    // it.
    const NoeudXmp* description = nullptr;
    const NoeudXmp* parametres = nullptr;  // rdf:Description inside crs:Parameters
};

PartiesLookImbrique verifierStructureLook(const NoeudXmp& look, LookRgbExtrait& r) {
    verifierEnveloppe(look);
    // The result can be dereferenced at once because a lookup given a message refuses when the
    // child is absent; extraireImbrique passes nullptr for the look instead and tests the pointer
    // itself.
    const NoeudXmp& description = *seulEnfantXmp(look, kUriRdf, "Description", "Look/Description absent");
    const NoeudXmp& parametres = *seulEnfantXmp(description, kUriCameraRaw, "Parameters", "Look/Parameters absent");
    const NoeudXmp& valeurs =
        *seulEnfantXmp(parametres, kUriRdf, "Description", "Look/Parameters/Description absent");
    verifierEnveloppe(parametres);
    if (!estBlancXmp(description.texte) || !estBlancXmp(valeurs.texte))
        refuserImbrique("Texte sémantique dans une enveloppe Look non prise en charge");
    if (look.enfants.size() != 1 || parametres.enfants.size() != 1)
        refuserImbrique("Structure Look multiple non prise en charge");

    // Works on a copy: the tree is const and its crs:Parameters is still needed by the later
    // steps, so only the copy loses it before being written as JSON.
    NoeudXmp enveloppe = description;
    std::erase_if(enveloppe.enfants, [](const NoeudXmp& e) { return estCrsImbrique(e, "Parameters"); });
    r.enveloppeJson = noeudVersJson(enveloppe).dump();

    for (const NoeudXmp& e : description.enfants) {
        if (estCrsImbrique(e, "Parameters")) continue;
        if (e.uri != kUriCameraRaw || !parmiImbrique(kDescriptifsImbrique, e.nom))
            refuserImbrique(kDescriptiveImbrique);
        verifierDescriptifLook(e, true);
    }
    // Attributes are accepted from a list, so an unknown one is refused rather than silently lost.
    // crs:Table_ attributes pass because collecterTablesRgb has already gathered them, and
    // rdf:about passes only when empty.
    for (const AttributXmp& a : description.attributs) {
        const bool accepte = (a.uri == kUriCameraRaw && parmiImbrique(kAttributsLookImbrique, a.nom)) ||
                             estTableImbrique(a) || (a.uri == kUriRdf && a.nom == "about" && a.valeur.empty());
        if (!accepte) refuserImbrique(kDescriptiveImbrique);
    }
    return {&description, &valeurs};
}

// Step E: name, UUID, amount and its switch.
void lireIdentiteLook(const NoeudXmp& description, LookRgbExtrait& r) {
    r.nom = valeurCrs(description, "Name");
    if (r.nom.empty()) {
        // The name may also be an element whose text sits two levels down, as in crs:Name >
        // rdf:Alt > rdf:li. at(0) throws on a childless element, which the entry point reports as
        // a refusal.
        for (const NoeudXmp& e : description.enfants)
            if (estCrsImbrique(e, "Name") && !e.enfants.at(0).enfants.empty())
                r.nom = e.enfants[0].enfants[0].texte;
    }
    r.uuid = valeurCrs(description, "UUID");
    if (aAttributCrs(description, "Amount")) {
        const std::string texte = valeurCrs(description, "Amount");
        double v = 0;
        // Written as a negated range so that NaN is refused too. "1.5" is kept, "2.01" is refused,
        // and a look without the attribute keeps the default of 1.
        if (!lireNombreStrict(texte.data(), texte.size(), v) || !(v >= 0.0 && v <= 2.0))
            refuserImbrique("Look/Amount invalide");
        r.quantite = v;
    }
    r.supportsAmountPresent = aAttributCrs(description, "SupportsAmount");
    if (r.supportsAmountPresent) {
        const std::string v = valeurCrs(description, "SupportsAmount");
        if (v != "True" && v != "False") refuserImbrique("Look/SupportsAmount invalide");
        r.supportsAmount = v == "True";
    }
}

// The transport JSON of the look's internal settings.
std::string transportParametres(const NoeudXmp& valeurs) {
    // Three groups: Camera Raw attributes by name, inner tone curves, and the rest, kept so that
    // qualifierParametresRgb is given it as well. crs:Contrast2012="10" goes to attributs as the
    // string "10", an rdf:about to autres.
    nlohmann::json transport = {
        {"attributs", nlohmann::json::object()}, {"courbes", nlohmann::json::object()}, {"autres", nlohmann::json::array()}};
    for (const AttributXmp& a : valeurs.attributs) {
        if (a.uri == kUriRdf && a.nom == "parseType") continue;
        if (estTableImbrique(a)) continue;
        if (a.uri == kUriCameraRaw) {
            transport["attributs"][a.nom] = a.valeur;
            continue;
        }
        transport["autres"].push_back({{"attribut", a.nom}, {"uri", a.uri}, {"valeur", a.valeur}});
    }
    for (const NoeudXmp& e : valeurs.enfants) {
        if (estCourbeInterneLook(e) && e.attributs.empty())
            ajouterCourbeInterneLook(e, transport, true);
        else
            transport["autres"].push_back(noeudVersJson(e));
    }
    return transport.dump();
}

// Step G: the RGB look's table, native parameters and verdict.
void lireLookRgb(const NoeudXmp& valeurs, const std::string& reference, LookRgbExtrait& r) {
    // The map's keys are upper case, so the reference is raised first: "ab12" finds "AB12".
    const auto ressource = r.ressourcesRgb.find(majusculesAsciiLook(reference));
    if (ressource == r.ressourcesRgb.end()) refuserImbrique("Ressource RGBTable absente");
    engine::looks::ProfilLookDonnees& p = r.profil;
    p.typeTable = 1;
    p.nom = r.nom;
    p.intensiteReglable = r.supportsAmount;
    p.supportsAmountPresent = r.supportsAmountPresent;
    // Provisional recipe, replaced below only when the settings qualify and there is no inner
    // composition.
    p.recette = "rgb-transport-v1";
    std::string message;
    if (!decoderTableRgb(ressource->second, ressource->first, &p.tableRgb, &message)) refuserImbrique(message);

    p.parametresNatifs = transportParametres(valeurs);
    r.projectionParametres = projeterXmp(valeurs, false);
    r.qualifie = engine::looks::qualifierParametresRgb(p.parametresNatifs, &r.compositionInterne, &r.motif);
    if (!r.qualifie || r.compositionInterne) {
        if (r.motif.empty()) r.motif = "Composition interne Camera Raw non qualifiée";
    } else {
        p.recette = "rgb-operator-v1";
    }
    // An inner composition is accepted at amount 1 only. With quantite 0.5 and an active inner
    // setting, the verdict becomes false and this reason replaces the earlier one; without such a
    // setting the amount does not change the verdict.
    if (r.quantite != 1.0 && r.compositionInterne) {
        r.qualifie = false;
        r.motif = "Quantité du Look complet non qualifiée hors 1";
    }
}

LookRgbExtrait extraireImbrique(const std::string& xmp) {
    const NoeudXmp racine = lireDocumentXmp(xmp);
    const NoeudXmp& rdf = elementRdfXmp(racine);
    const NoeudXmp& photo = *seulEnfantXmp(rdf, kUriRdf, "Description", "Description photo absente");
    const NoeudXmp* look = seulEnfantXmp(photo, kUriCameraRaw, "Look", nullptr);
    verifierPlacementLook(racine, look);

    const DrapeauxReglagesExterieurs drapeaux = verifierReglagesExterieurs(photo);

    LookRgbExtrait r;
    r.projectionXmp = projeterXmp(photo, true);
    r.pointColorsNeutre = drapeaux.pointColorsNeutre;
    r.colorVarianceNeutre = drapeaux.colorVarianceNeutre;
    r.presetCoherent = drapeaux.presetCoherent;
    std::string message;
    if (!validerNombresLightroomXmp(r.projectionXmp, &message)) refuserImbrique(message);
    collecterTablesRgb(racine, r.ressourcesRgb);
    r.sha256Xmp = condenseHex(xmp, AlgorithmeCondense::Sha256);
    if (look == nullptr) return r;

    r.lookTrouve = true;
    const PartiesLookImbrique parties = verifierStructureLook(*look, r);
    lireIdentiteLook(*parties.description, r);

    const std::string rgbTable = valeurCrs(*parties.parametres, "RGBTable");
    const std::string lookTable = valeurCrs(*parties.parametres, "LookTable");
    // True when both names are empty or both are set: exactly one kind of table must be
    // referenced.
    if (rgbTable.empty() == lookTable.empty())
        refuserImbrique("Look RGB absent ou combinaison HSV/RGB non qualifiée");
    if (!lookTable.empty()) {
        // An HSV look stops here as a success: profil keeps its defaults and qualifie stays false.
        r.lookHsv = true;
        r.lookTableHsv = majusculesAsciiLook(lookTable);
        r.projectionParametres = projeterXmp(*parties.parametres, false);
        return r;
    }
    lireLookRgb(*parties.parametres, rgbTable, r);
    return r;
}

}  // namespace

bool extraireLookRgbImbrique(const std::string& xmp, LookRgbExtrait* sortie, std::string* erreur) {
    if (erreur != nullptr) erreur->clear();
    try {
        // The record is built aside and moved out only once complete, so a refusal halfway leaves
        // *sortie as it was. Catching std::exception also covers failures of the JSON library,
        // whose dump throws on invalid UTF-8.
        LookRgbExtrait r = extraireImbrique(xmp);
        if (sortie != nullptr) *sortie = std::move(r);
        return true;
    } catch (const std::exception& e) {
        if (erreur != nullptr) *erreur = e.what();
        return false;
    }
}

}  // namespace vantorel::presets
