#pragma once
// Standalone Camera Raw RGB-table profiles: an XMP packet whose one
// rdf:Description is a look (crs:PresetType "Look") naming its 3D RGB table
// in crs:RGBTable and carrying it in crs:Table_<reference>. Recognised, then
// converted into a look-profile record the immutable look store can publish,
// with the facts its provenance record keeps. Everything in the file must be
// understood, neutral or recorded; anything else refuses the whole file.
// Pure functions of their arguments; any thread.

#include <string>
#include <vector>

#include "engine/looks/look_profile.h"

namespace vantorel::presets {

// A converted profile: its look-profile part is what the store publishes
// (nom, the base's, is not published content: the import may still give it
// the file's base name); the rest is its provenance.
struct ProfilRgbAutonome : engine::looks::ProfilLookDonnees {
    std::string groupe;     // first rdf:li of crs:Group; empty when absent
    std::string uuid;       // crs:UUID as written
    std::string xmpSha256;  // of the whole input, lower-case hexadecimal
    std::string referenceExterne;  // crs:RGBTable, 32 upper-case hexadecimal digits
    bool referenceConcordante = false;  // that reference is the table's MD5
    bool compositionInterne = false;    // the native parameters are active
    // Sharpening attributes accepted at their Camera Raw default, in
    // attribute order: "Sharpness=40"... (the value as written).
    std::vector<std::string> reserves;
    std::string diagnostic;  // empty after success; the refusal after failure
};

// True when the text reads as one rdf:Description under rdf:RDF whose
// crs:PresetType is "Look" and which has a crs:RGBTable attribute (even
// empty). Never throws, never reports why.
bool estProfilRgbAutonome(const std::string& xmp);

// Converts the file's bytes. *erreur (when given) is cleared first. True
// with the record moved into *profil (when given): type 1, nom, origine
// "Converti du profil autonome « nom » de Camera Raw.", the amount flags,
// the decoded table, the native parameters ({"attributs", "autres",
// "courbes"}), recipe "rgb-operator-v1", or "rgb-operator-reglages-v1" with
// the hidden settings when the internal settings are active. On refusal
// false, the diagnostic in *erreur and the partly filled record (its
// diagnostic set) in *profil: the bounded-tree refusals, "RDF absent",
// "Élément XML dupliqué", "Structure de profil autonome non prise en
// charge", "Description du profil absente", "Ce fichier n'est pas un profil
// Look de Camera Raw", "Texte sémantique dans une enveloppe Look non prise
// en charge", "Structure descriptive Look non prise en charge", "Look
// imbriqué dans un profil autonome non pris en charge", "Courbe interne
// dupliquée", "Look RGB absent ou combinaison HSV/RGB non qualifiée",
// "Référence RGBTable invalide", "Profil autonome à plusieurs ressources
// RGBTable non pris en charge", "Ressource RGBTable absente", the table
// decoder's message, "Profil réservé à un modèle d'appareil non pris en
// charge", "Étalonnage interne du profil non pris en charge : " or "Réglage
// interne du profil non pris en charge : " (ordinary spaces) followed by the
// attribute, "Look/SupportsAmount invalide", the native parameters'
// refusal, "Composition interne avec table Adobe RGB non qualifiée",
// "Profil immuable non publiable". Never throws.
bool convertirProfilRgbCameraRaw(const std::string& xmp, ProfilRgbAutonome* profil, std::string* erreur);

}  // namespace vantorel::presets
