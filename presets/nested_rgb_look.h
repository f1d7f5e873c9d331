#pragma once
// The look (creative profile) nested in the photo description of a Camera
// Raw XMP document, as the Lightroom cloud library writes a photo's
// settings: the settings around it checked, its structure validated, its RGB
// table decoded and its internal settings judged. Pure function of its
// arguments; any thread.

#include <map>
#include <string>

#include "engine/looks/look_profile.h"

namespace vantorel::presets {

struct LookRgbExtrait {
    // The photo description holds a crs:Look (set before its structure is
    // checked).
    bool lookTrouve = false;
    // The photo description projected without its look, preset record,
    // colour variance and RGB resources.
    std::string projectionXmp;
    // The look's parameters description projected, without RGB resources.
    std::string projectionParametres;
    std::string nom;   // look name
    std::string uuid;  // crs:UUID as written
    std::string sha256Xmp;  // of the whole input, lower-case hexadecimal
    // Compact JSON of the look description without its crs:Parameters.
    std::string enveloppeJson;
    double quantite = 1.0;  // crs:Amount, 0..2
    bool supportsAmountPresent = false;
    bool supportsAmount = false;
    // Every crs:Table_ resource of the document: upper-case digest to text.
    std::map<std::string, std::string> ressourcesRgb;
    // An RGB look: type 1, name, amount flags, decoded table, native
    // parameters (transport JSON of the internal settings) and recipe.
    engine::looks::ProfilLookDonnees profil;
    bool compositionInterne = false;  // an internal setting is active
    bool qualifie = false;            // usable at its amount
    std::string motif;                // why not a plain RGB operator; empty when it is
    bool pointColorsNeutre = false;
    bool colorVarianceNeutre = false;
    bool presetCoherent = false;
    bool lookHsv = false;         // an HSV look (crs:LookTable)
    std::string lookTableHsv;     // its LookTable value, upper case
};

// Reads xmp (UTF-8). *erreur (when given) is emptied first. True with the
// whole record moved into *sortie (when given); a document without a look
// succeeds with lookTrouve false, and an RGB look that is not a plain
// operator succeeds with qualifie and motif telling why. On refusal false,
// *sortie untouched and the French diagnostic in *erreur: the bounded-tree
// refusals, "RDF absent", "Description photo absente", "Élément XML
// dupliqué", the look-placement and outer-settings refusals, the number
// validation's message, the resource refusals, "Look/Description absent",
// "Look/Parameters absent", "Look/Parameters/Description absent",
// "Structure Look multiple non prise en charge", "Structure descriptive Look
// non prise en charge", "Look/Amount invalide", "Look/SupportsAmount
// invalide", "Look RGB absent ou combinaison HSV/RGB non qualifiée",
// "Ressource RGBTable absente", the table decoder's message, "Courbe interne
// dupliquée"... Never throws.
bool extraireLookRgbImbrique(const std::string& xmp, LookRgbExtrait* sortie, std::string* erreur);

}  // namespace vantorel::presets
