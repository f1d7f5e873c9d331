#pragma once
// The Camera Raw vocabulary: for every Camera Raw key the converters know,
// the develop setting it feeds, how it is reported, or why it is not carried
// over. Constant data; keys compare byte for byte, case included; the first
// row whose key matches wins (no key appears twice in a table, and no key in
// two of the attribute tables).

#include <array>
#include <string_view>
#include <vector>

#include "engine/model/develop_params.h"

namespace vantorel::presets {

enum class ListeRapport { Mapped, Approximated };

// A Camera Raw number stored unchanged (no scale, offset or bound) into one
// member of the settings, then its key added to `rapport`.
struct ReglageScalaire {
    std::string_view cle;
    double& (*champ)(engine::DevelopParams&);
    ListeRapport rapport;
};
extern const std::array<ReglageScalaire, 53> kReglagesScalaires;

// Prefix + colour name (see indiceCouleurHsl): entry i of an eight-colour
// setting. Reported as mapped.
struct PrefixeCouleur {
    std::string_view prefixe;
    double& (*champ)(engine::DevelopParams&, int indice);
};
extern const std::array<PrefixeCouleur, 4> kPrefixesCouleur;
// The colour names in index order: Red 0 ... Magenta 7.
extern const std::array<std::string_view, 8> kNomsCouleurs;

// Set aside during the scan and applied by the special settings.
extern const std::array<std::string_view, 29> kClesSpeciales;
// Settings of the older Camera Raw processes, also set aside.
extern const std::array<std::string_view, 7> kClesAncienProcessus;

// No develop equivalent: the neutral value is reported mapped as
// key + " (valeur neutre)", any other value ignored as key + " (" + raison + ")".
struct CleSansEquivalent {
    std::string_view cle;
    double neutre;
    std::string_view raison;
};
extern const std::array<CleSansEquivalent, 28> kClesSansEquivalent;

// No effect on the rendering: ignored as key + " (sans effet sur le rendu)";
// every key beginning with "Upright" too.
extern const std::array<std::string_view, 16> kClesSansEffet;
// Describe the preset, not the image: ignored as the key alone; every key
// beginning with "Supports" too.
extern const std::array<std::string_view, 17> kClesDescriptives;

// Element-form keys, read as elements, never as attributes.
extern const std::array<std::string_view, 4> kConteneursMasques;  // local corrections, in reading order
extern const std::array<std::string_view, 3> kElementsDescriptifs;
struct CourbeTonale {
    std::string_view cle;
    std::vector<engine::CurvePoint>& (*courbe)(engine::DevelopParams&);
};
extern const std::array<CourbeTonale, 4> kCourbesTonales;

// Typical values Camera Raw gives to its white-balance presets.
struct PreReglageBalance {
    std::string_view nom;
    double kelvins;
    double teinte;  // Camera Raw tint scale
};
extern const std::array<PreReglageBalance, 6> kPreReglagesBalance;

// A module switch: when off, these settings go back to their defaults (null
// reset: the switch restores nothing).
struct InterrupteurModule {
    std::string_view cle;
    void (*reinitialiser)(engine::DevelopParams&);
};
extern const std::array<InterrupteurModule, 11> kInterrupteursModules;

// Look-ups (null when the key has no row).
const ReglageScalaire* trouverReglageScalaire(std::string_view cle);
const CleSansEquivalent* trouverCleSansEquivalent(std::string_view cle);
const CourbeTonale* trouverCourbeTonale(std::string_view cle);
const PreReglageBalance* trouverPreReglageBalance(std::string_view nom);
const InterrupteurModule* trouverInterrupteurModule(std::string_view cle);
// Prefix whose colour-name suffix the key carries, with *indice set; null
// for any other key.
const PrefixeCouleur* trouverPrefixeCouleur(std::string_view cle, int* indice);
bool estCleSpeciale(std::string_view cle);
bool estCleAncienProcessus(std::string_view cle);
bool estCleSansEffet(std::string_view cle);     // the list, or "Upright..."
bool estCleDescriptive(std::string_view cle);   // the list, or "Supports..."

}  // namespace vantorel::presets
