/*
 * Converts a standalone profile packet into a look record, refusing what it cannot account for.
 * convertirAutonome reads the XML tree, finds the single description, then visits its children,
 * its table and its attributes in that order. What is neither consumed nor refused is gathered in
 * a JSON object, natifs, which the engine then qualifies and which decides the recipe. Refusals
 * travel as exceptions up to the two public functions, which turn them into a false result.
 */
#include "presets/rgb_profile.h"

#include <nlohmann/json.hpp>

#include <array>
#include <exception>
#include <map>
#include <string_view>

#include "engine/model/develop_json.h"
#include "engine/model/strict_number.h"
#include "presets/look_hidden_settings.h"
#include "presets/look_structure.h"
#include "presets/rgb_look_table.h"
#include "presets/xmp_text.h"
#include "presets/xmp_tree.h"

namespace vantorel::presets {

namespace {

// Leaves by exception, so the helpers need no error returns; convertirProfilRgbCameraRaw takes the
// message from what().
[[noreturn]] void refuserAutonome(const std::string& message) { throw RefusXmp(message); }

constexpr const char* kDescriptiveAutonome = "Structure descriptive Look non prise en charge";
// This text and the next, with the attribute name appended, are matched by prefix in
// rgb_diagnostics.cpp. The space before the colon is an ordinary one there too, and changing it on
// one side would lose the translation.
constexpr std::string_view kRefusReglageAutonome = "Réglage interne du profil non pris en charge : ";
constexpr std::string_view kRefusEtalonnageAutonome = "Étalonnage interne du profil non pris en charge : ";

constexpr std::array<std::string_view, 5> kDescriptifsAutonome = {"Name", "ShortName", "SortName", "Group",
                                                                    "Description"};
// Attributes listed here are neither refused for their mere presence nor copied to the native
// parameters. Some are read elsewhere by name, and CameraModelRestriction must still be empty.
constexpr std::array<std::string_view, 17> kAttributsAcceptesAutonome = {
    "PresetType",          "Cluster",
    "UUID",                "SupportsAmount",
    "SupportsColor",       "SupportsMonochrome",
    "SupportsHighDynamicRange", "SupportsNormalDynamicRange",
    "SupportsSceneReferred",    "SupportsOutputReferred",
    "CameraModelRestriction",   "Copyright",
    "ContactInfo",         "HasSettings",
    "RequiresRGBTables",   "ToneCurveName2012",
    "Name"};
// Calibration shifts have no place in the converted record, so they pass only at zero.
constexpr std::array<std::string_view, 7> kEtalonnageAutonome = {"RedHue",          "RedSaturation", "GreenHue",
                                                                   "GreenSaturation", "BlueHue",       "BlueSaturation",
                                                                   "ShadowTint"};
struct DefautNettete {
    std::string_view nom;
    double valeur;
};
// Sharpening passes only at these values, and is then noted in reserves instead of in the native
// parameters.
constexpr std::array<DefautNettete, 4> kNetteteAutonome = {
    {{"Sharpness", 40.0}, {"SharpenRadius", 1.0}, {"SharpenDetail", 25.0}, {"SharpenEdgeMasking", 0.0}}};
constexpr std::array<std::string_view, 2> kEffetsNeutresAutonome = {"GrainAmount", "PostCropVignetteAmount"};

template <std::size_t N>
bool parmiAutonome(const std::array<std::string_view, N>& noms, std::string_view nom) {
    for (const std::string_view n : noms)
        if (n == nom) return true;
    return false;
}

// Compares numbers, not spellings, and exactly, without a tolerance. Text that does not read as a
// number counts as different, which makes the callers refuse it.
bool valeurStricteAutonome(const std::string& texte, double attendue) {
    double v = 0;
    return lireNombreStrict(texte.data(), texte.size(), v) && v == attendue;
}

// True for an empty string, so the caller tests the length as well.
bool estHexaAutonome(const std::string& s) {
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Steps A and B: the profile's one description.
const NoeudXmp& descriptionAutonome(const NoeudXmp& racine) {
    const NoeudXmp& rdf = elementRdfXmp(racine);
    // Stray text beside the description is refused like a second child, since nothing later would
    // look at it.
    if (rdf.enfants.size() != 1 || !estBlancXmp(rdf.texte))
        refuserAutonome("Structure de profil autonome non prise en charge");
    const NoeudXmp& d = rdf.enfants[0];
    if (!estElement(d, kUriRdf, "Description")) refuserAutonome("Description du profil absente");
    return d;
}

// Step C.7: descriptive elements, curves and everything else.
void visiterEnfantsAutonome(const NoeudXmp& d, ProfilRgbAutonome& r, nlohmann::json& natifs) {
    // The order of the tests matters: descriptive elements are checked and dropped except for the
    // name and group, a nested look is refused, and attribute-free curves go to "courbes". The
    // rest, including a curve that carries attributes, is kept in "autres" for the engine's
    // qualification to judge.
    for (const NoeudXmp& e : d.enfants) {
        if (e.uri == kUriCameraRaw && parmiAutonome(kDescriptifsAutonome, e.nom)) {
            const NoeudXmp& alt = verifierDescriptifLook(e, false);
            // An empty list of alternatives is accepted and leaves the field empty; reading its
            // first entry would be out of range.
            if (alt.enfants.empty()) continue;
            if (e.nom == "Name") r.nom = alt.enfants[0].texte;
            if (e.nom == "Group") r.groupe = alt.enfants[0].texte;
        } else if (estElement(e, kUriCameraRaw, "Look")) {
            refuserAutonome("Look imbriqué dans un profil autonome non pris en charge");
        } else if (estCourbeInterneLook(e) && e.attributs.empty()) {
            ajouterCourbeInterneLook(e, natifs, false);
        } else {
            natifs["autres"].push_back(noeudVersJson(e));
        }
    }
}

// Steps C.8 to C.12: the reference, the one resource and its table.
void lireTableAutonome(const NoeudXmp& d, ProfilRgbAutonome& r) {
    if (!valeurCrs(d, "LookTable").empty()) refuserAutonome("Look RGB absent ou combinaison HSV/RGB non qualifiée");
    // Both the reference and the attribute suffix are folded to upper case, so a difference of
    // case between them does not matter.
    r.referenceExterne = majusculesAsciiLook(valeurCrs(d, "RGBTable"));
    if (r.referenceExterne.size() != 32 || !estHexaAutonome(r.referenceExterne))
        refuserAutonome("Référence RGBTable invalide");

    std::size_t ressources = 0;
    const AttributXmp* table = nullptr;
    for (const AttributXmp& a : d.attributs)
        if (a.uri == kUriCameraRaw && a.nom.rfind("Table_", 0) == 0) {
            ++ressources;
            table = &a;
        }
    // Tables nested in child elements count towards the limit but are never used. A lone nested
    // table thus passes the count and is then refused as absent, because table is set only from
    // the description's own attributes.
    for (const NoeudXmp& e : d.enfants) {
        std::map<std::string, std::string> imbriquees;
        collecterTablesRgb(e, imbriquees);
        ressources += imbriquees.size();
    }
    if (ressources > 1) refuserAutonome("Profil autonome à plusieurs ressources RGBTable non pris en charge");
    // The 6 is the length of "Table_"; the remainder must be the reference itself.
    if (table == nullptr || majusculesAsciiLook(table->nom.substr(6)) != r.referenceExterne)
        refuserAutonome("Ressource RGBTable absente");
    std::string message;
    // Decoded without checking the reference against the digest: a mismatch does not refuse the
    // profile, it is only recorded in referenceConcordante.
    if (!decoderContenuTableRgb(table->valeur, &r.tableRgb, &message)) refuserAutonome(message);
    r.referenceConcordante = minusculesAsciiLook(r.referenceExterne) == r.tableRgb.adobeDigest;
}

// Step C.13: every attribute of the description.
void visiterAttributsAutonome(const NoeudXmp& d, ProfilRgbAutonome& r, nlohmann::json& natifs) {
    for (const AttributXmp& a : d.attributs) {
        if (a.uri != kUriCameraRaw) {
            // An empty rdf:about is the one attribute outside the Camera Raw namespace that
            // passes.
            if (a.uri == kUriRdf && a.nom == "about" && a.valeur.empty()) continue;
            refuserAutonome(kDescriptiveAutonome);
        }
        const std::string& n = a.nom;
        // lireTableAutonome has already dealt with these. Skipping them keeps the large table text
        // out of the native parameters.
        if (n.rfind("Table_", 0) == 0 || n == "RGBTable" || n == "LookTable") continue;
        if (parmiAutonome(kAttributsAcceptesAutonome, n)) {
            if (n == "CameraModelRestriction" && !a.valeur.empty())
                refuserAutonome("Profil réservé à un modèle d'appareil non pris en charge");
            // The attribute is only a fallback for the crs:Name element, which is why the children
            // are visited first.
            if (n == "Name" && r.nom.empty()) r.nom = a.valeur;
            continue;
        }
        if (parmiAutonome(kEtalonnageAutonome, n)) {
            if (!valeurStricteAutonome(a.valeur, 0.0)) refuserAutonome(std::string(kRefusEtalonnageAutonome) + n);
            continue;
        }
        bool nettete = false;
        for (const DefautNettete& defaut : kNetteteAutonome) {
            if (n != defaut.nom) continue;
            if (!valeurStricteAutonome(a.valeur, defaut.valeur))
                refuserAutonome(std::string(kRefusReglageAutonome) + n);
            // Keeps the value as written, for instance "Sharpness=40", while the test above used
            // its numeric value.
            r.reserves.push_back(n + "=" + a.valeur);
            nettete = true;
        }
        if (nettete) continue;
        if (parmiAutonome(kEffetsNeutresAutonome, n)) {
            if (!valeurStricteAutonome(a.valeur, 0.0)) refuserAutonome(std::string(kRefusReglageAutonome) + n);
            continue;
        }
        if (n == "OverrideLookVignette") {
            if (a.valeur != "False") refuserAutonome(std::string(kRefusReglageAutonome) + n);
            continue;
        }
        // An attribute not recognised above is not refused here; it is recorded, and the
        // qualification of the native parameters decides on it.
        natifs["attributs"][n] = a.valeur;
    }
}

void convertirAutonome(const std::string& xmp, ProfilRgbAutonome& r) {
    // Hashed before parsing, so that a record refused later still identifies its input.
    r.xmpSha256 = condenseHex(xmp, AlgorithmeCondense::Sha256);
    const NoeudXmp racine = lireDocumentXmp(xmp);
    const NoeudXmp& d = descriptionAutonome(racine);
    if (valeurCrs(d, "PresetType") != "Look") refuserAutonome("Ce fichier n'est pas un profil Look de Camera Raw");
    if (!estBlancXmp(d.texte)) refuserAutonome("Texte sémantique dans une enveloppe Look non prise en charge");
    r.uuid = valeurCrs(d, "UUID");

    nlohmann::json natifs = {
        {"attributs", nlohmann::json::object()}, {"courbes", nlohmann::json::object()}, {"autres", nlohmann::json::array()}};
    visiterEnfantsAutonome(d, r, natifs);
    lireTableAutonome(d, r);
    visiterAttributsAutonome(d, r, natifs);
    // The table's own digest is stored here, not the reference from the file, so the two differ
    // when referenceConcordante is false. It has to follow lireTableAutonome, which computes the
    // digest.
    natifs["attributs"]["RGBTable"] = majusculesAsciiLook(r.tableRgb.adobeDigest);

    r.typeTable = 1;
    // Needs the final name, so it comes after both the children and the attributes have been read.
    r.origine = "Converti du profil autonome « " + r.nom + " » de Camera Raw.";
    r.supportsAmountPresent = aAttributCrs(d, "SupportsAmount");
    const std::string supports = valeurCrs(d, "SupportsAmount");
    // Only the exact spellings pass: "true" is refused. A missing attribute is accepted and leaves
    // the intensity not adjustable.
    if (r.supportsAmountPresent && supports != "True" && supports != "False")
        refuserAutonome("Look/SupportsAmount invalide");
    r.intensiteReglable = supports == "True";
    // The JSON library sorts object keys, so the order of the attributes in the file does not
    // alter this text. Invalid UTF-8 makes dump throw, which ends as a refusal.
    r.parametresNatifs = natifs.dump();

    std::string message;
    if (!engine::looks::qualifierParametresRgb(r.parametresNatifs, &r.compositionInterne, &message))
        refuserAutonome(message);
    if (!r.compositionInterne) {
        r.recette = "rgb-operator-v1";
    } else {
        // Internal settings are not combined with a table of contract 2; without such settings
        // that table is accepted.
        if (r.tableRgb.contrat(true) == 2) refuserAutonome("Composition interne avec table Adobe RGB non qualifiée");
        r.reglages = reglagesCachesProfilLook(xmp);
        // Parsing and dumping again gives compact text with sorted keys, the same form as
        // parametresNatifs.
        r.reglagesCaches = nlohmann::json::parse(engine::toJson(r.reglages)).dump();
        r.recette = engine::looks::kRecetteRgbReglages;
    }
    // A trial serialisation whose text is discarded; it must stay last, since it judges the
    // finished record.
    if (engine::looks::ecrireJsonRgb(r).empty()) refuserAutonome("Profil immuable non publiable");
}

}  // namespace

// A light test for sorting files: it does not decode the table or look at the other attributes, so
// a true result can still be followed by a refused conversion.
bool estProfilRgbAutonome(const std::string& xmp) {
    try {
        const NoeudXmp racine = lireDocumentXmp(xmp);
        const NoeudXmp& d = descriptionAutonome(racine);
        return valeurCrs(d, "PresetType") == "Look" && aAttributCrs(d, "RGBTable");
    } catch (const std::exception&) {
        return false;
    }
}

bool convertirProfilRgbCameraRaw(const std::string& xmp, ProfilRgbAutonome* profil, std::string* erreur) {
    if (erreur != nullptr) erreur->clear();
    // Declared outside the try block so that the fields filled before a refusal can still be
    // handed over.
    ProfilRgbAutonome r;
    try {
        convertirAutonome(xmp, r);
    } catch (const std::exception& e) {
        r.diagnostic = e.what();
        // Copied before the record is moved away on the next line, which would take the diagnostic
        // with it.
        if (erreur != nullptr) *erreur = r.diagnostic;
        if (profil != nullptr) *profil = std::move(r);
        return false;
    }
    if (profil != nullptr) *profil = std::move(r);
    return true;
}

}  // namespace vantorel::presets
