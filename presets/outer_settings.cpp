/*
 * Accepts or refuses what stands around a nested look, throwing RefusXmp at the first Camera Raw
 * element it does not support. verifierReglagesExterieurs walks the attributes, then the children,
 * checking neutral values and curves as they come and noting the preset. What depends on several
 * children waits until the walk is over: colour variance needs point colours beside it, and the
 * preset is compared with the whole description. The returned flags tell which of the tolerated
 * records stood there.
 */
#include "presets/outer_settings.h"

#include <nlohmann/json.hpp>

#include <array>

#include "engine/model/strict_number.h"
#include "presets/xmp_text.h"

namespace vantorel::presets {

namespace {

constexpr std::string_view kRefusExterieur = "Propriété Lightroom extérieure non prise en charge\u00a0: ";

// The neutral point colour, 19 times, joined by ", ".
constexpr std::string_view kPointColorsNeutre =
    "-1.000000, -1.000000, -1.000000, -1.000000, -1.000000, -1.000000, -1.000000, -1.000000, -1.000000, "
    "-1.000000, -1.000000, -1.000000, -1.000000, -1.000000, -1.000000, -1.000000, -1.000000, -1.000000, "
    "-1.000000";

// The place of a name here is also its slot in courbesVues, which catches a repeated curve.
constexpr std::array<std::string_view, 4> kCourbesExterieures = {"ToneCurvePV2012", "ToneCurvePV2012Red",
                                                                   "ToneCurvePV2012Green", "ToneCurvePV2012Blue"};
constexpr std::array<std::string_view, 5> kMetadonneesPreset = {"Name", "ShortName", "SortName", "Group",
                                                                  "Description"};

[[noreturn]] void refuserPour(std::string_view nom) {
    std::string message(kRefusExterieur);
    message += nom;
    throw RefusXmp(message);
}

[[noreturn]] void refuserExterieur(const char* message) { throw RefusXmp(message); }

template <std::size_t N>
bool parmiExterieur(const std::array<std::string_view, N>& noms, std::string_view nom) {
    for (const std::string_view n : noms)
        if (n == nom) return true;
    return false;
}

bool estCrs(const NoeudXmp& n, std::string_view nom) { return estElement(n, kUriCameraRaw, nom); }
bool estRdf(const NoeudXmp& n, std::string_view nom) { return estElement(n, kUriRdf, nom); }

bool estParseTypeResource(const AttributXmp& a) {
    return a.uri == kUriRdf && a.nom == "parseType" && a.valeur == "Resource";
}

// Whitespace-only text and no CDATA, comment or processing instruction.
bool sansContenuExterieur(const NoeudXmp& n) { return estBlancXmp(n.texte) && !n.contenuSpecial; }

// crs:X > rdf:Seq > rdf:li holding exactly li, each level bare.
bool enveloppeNeutre(const NoeudXmp& e, std::string_view li) {
    if (!e.attributs.empty() || !sansContenuExterieur(e) || e.enfants.size() != 1) return false;
    const NoeudXmp& seq = e.enfants[0];
    if (!estRdf(seq, "Seq") || !seq.attributs.empty() || !sansContenuExterieur(seq) || seq.enfants.size() != 1)
        return false;
    const NoeudXmp& item = seq.enfants[0];
    // The text is compared character by character, not as a number: "-50.0" or a blank around the
    // value does not match "-50.000000".
    return estRdf(item, "li") && item.attributs.empty() && item.enfants.empty() && !item.contenuSpecial &&
           item.texte == li;
}

void verifierCourbeExterieure(const NoeudXmp& courbe) {
    // Counted first so that two rdf:Seq are reported as a duplicate; the size test below would
    // otherwise call them an invalid structure.
    std::size_t seqs = 0;
    for (const NoeudXmp& e : courbe.enfants) seqs += estRdf(e, "Seq") ? 1 : 0;
    if (seqs > 1) refuserExterieur("Élément XML dupliqué");
    bool valide = courbe.attributs.empty() && estBlancXmp(courbe.texte) && courbe.enfants.size() == 1 &&
                  estRdf(courbe.enfants[0], "Seq");
    if (valide) {
        const NoeudXmp& seq = courbe.enfants[0];
        valide = seq.attributs.empty() && estBlancXmp(seq.texte);
        for (const NoeudXmp& li : seq.enfants)
            valide = valide && estRdf(li, "li") && li.attributs.empty() && li.enfants.empty();
    }
    if (!valide) refuserExterieur("Structure de courbe extérieure Lightroom invalide");
}

// Compared as a number, so "1" and "1.000000" both pass, unlike the restated settings, which are
// compared as text.
bool vautUnStrict(const std::string& texte) {
    double v = 0;
    return lireNombreStrict(texte.data(), texte.size(), v) && v == 1.0;
}

// The preset must restate part of the outer settings exactly; false at the
// first difference.
bool presetCoherent(const NoeudXmp& preset, const NoeudXmp& description) {
    if (!sansContenuExterieur(preset) || preset.enfants.size() != 1) return false;
    for (const AttributXmp& a : preset.attributs)
        if (!estParseTypeResource(a)) return false;
    const NoeudXmp& desc = preset.enfants[0];
    if (!estRdf(desc, "Description") || !sansContenuExterieur(desc)) return false;
    // crs:Amount is mandatory and must be 1, whereas crs:LookAmount further down may be absent but
    // must be 1 when written.
    if (!aAttributCrs(desc, "Amount") || !vautUnStrict(valeurCrs(desc, "Amount"))) return false;
    for (const AttributXmp& a : desc.attributs) {
        if (a.uri == kUriCameraRaw &&
            (a.nom == "Name" || a.nom == "UUID" || a.nom == "Cluster" || a.nom == "SupportsAmount" ||
             a.nom == "SupportsMonochrome" || a.nom == "Amount"))
            continue;
        if (a.uri == kUriCameraRaw && a.nom == "LookAmount" && vautUnStrict(a.valeur)) continue;
        if (a.uri == kUriRdf && a.nom == "about" && a.valeur.empty()) continue;
        return false;
    }
    if (desc.enfants.empty()) return false;
    const NoeudXmp* parametres = nullptr;
    for (const NoeudXmp& e : desc.enfants) {
        // Only the first crs:Parameters is taken here; a second falls through to the metadata
        // test, whose list lacks that name, and so ends in false.
        if (estCrs(e, "Parameters") && parametres == nullptr) {
            parametres = &e;
            continue;
        }
        // Metadata is checked for shape only, a bare element around one rdf:Alt; its text is not
        // compared with anything.
        if (e.uri == kUriCameraRaw && parmiExterieur(kMetadonneesPreset, e.nom) && e.attributs.empty() &&
            e.enfants.size() == 1 && estRdf(e.enfants[0], "Alt"))
            continue;
        return false;
    }
    if (parametres == nullptr || !sansContenuExterieur(*parametres) || parametres->enfants.size() != 1) return false;
    for (const AttributXmp& a : parametres->attributs)
        if (!estParseTypeResource(a)) return false;
    const NoeudXmp& valeurs = parametres->enfants[0];
    if (!estRdf(valeurs, "Description") || !sansContenuExterieur(valeurs)) return false;
    // The comparison runs one way: a setting of the preset must stand outside with the same text,
    // but outer settings the preset lacks are ignored. With an outer crs:Contrast2012 of "10", a
    // preset giving "10" agrees and "+10" does not; Version and ProcessVersion may differ.
    for (const AttributXmp& a : valeurs.attributs) {
        if (a.uri == kUriRdf && a.nom == "about" && a.valeur.empty()) continue;
        if (a.uri != kUriCameraRaw) return false;
        if (a.nom == "Version" || a.nom == "ProcessVersion") continue;
        if (!aAttributCrs(description, a.nom) || valeurCrs(description, a.nom) != a.valeur) return false;
    }
    for (const NoeudXmp& e : valeurs.enfants) {
        const NoeudXmp* pareil = nullptr;
        std::size_t nombre = 0;
        for (const NoeudXmp& d : description.enfants)
            if (d.uri == e.uri && d.nom == e.nom) {
                pareil = &d;
                ++nombre;
            }
        // nombre is tested first because pareil is null when no outer element matches; two matches
        // are refused as well.
        if (nombre != 1 || noeudVersTableauJson(*pareil) != noeudVersTableauJson(e)) return false;
    }
    return true;
}

}  // namespace

DrapeauxReglagesExterieurs verifierReglagesExterieurs(const NoeudXmp& description) {
    // Tested by local name alone, so these three are refused as attributes in any namespace; only
    // their element form is examined below.
    for (const AttributXmp& a : description.attributs)
        if (a.nom == "PointColors" || a.nom == "ColorVariance" || a.nom == "Preset") refuserPour(a.nom);

    DrapeauxReglagesExterieurs drapeaux;
    const NoeudXmp* preset = nullptr;
    std::array<bool, kCourbesExterieures.size()> courbesVues{};
    for (const NoeudXmp& e : description.enfants) {
        // Again by name first: a PointColors element of another namespace is refused, not skipped.
        // The flag doubles as the duplicate test, so a second one is refused even if neutral.
        if (e.nom == "PointColors") {
            if (!estCrs(e, "PointColors") || drapeaux.pointColorsNeutre || !enveloppeNeutre(e, kPointColorsNeutre))
                refuserPour("PointColors");
            drapeaux.pointColorsNeutre = true;
            continue;
        }
        if (e.nom == "ColorVariance") {
            if (!estCrs(e, "ColorVariance") || drapeaux.colorVarianceNeutre || !enveloppeNeutre(e, "-50.000000"))
                refuserPour("ColorVariance");
            drapeaux.colorVarianceNeutre = true;
            continue;
        }
        if (e.nom == "Preset") {
            if (!estCrs(e, "Preset") || preset != nullptr) refuserPour("Preset");
            preset = &e;
            continue;
        }
        // Elements of other namespaces are passed over; from here on a Camera Raw element must be
        // a known one.
        if (e.uri != kUriCameraRaw) continue;
        bool courbe = false;
        for (std::size_t i = 0; i < kCourbesExterieures.size(); ++i) {
            if (e.nom != kCourbesExterieures[i]) continue;
            if (courbesVues[i]) refuserExterieur("Courbe extérieure Lightroom dupliquée");
            courbesVues[i] = true;
            verifierCourbeExterieure(e);
            courbe = true;
        }
        // The look and the preset metadata are let through without looking inside;
        // extraireImbrique checks the look's structure in a later step.
        if (courbe || e.nom == "Look" || parmiExterieur(kMetadonneesPreset, e.nom)) continue;
        refuserPour(e.nom);
    }
    // Tested after the loop because either element may come first in the document.
    if (drapeaux.colorVarianceNeutre && !drapeaux.pointColorsNeutre) refuserPour("ColorVariance");
    if (preset != nullptr) {
        if (!presetCoherent(*preset, description)) refuserPour("Preset");
        drapeaux.presetCoherent = true;
    }
    return drapeaux;
}

}  // namespace vantorel::presets
