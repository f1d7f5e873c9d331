#pragma once
// Display names and filing groups of presets: the built-in classic presets
// refiled under "Couleur" and "Noir et blanc" with new names, and the
// presets of known foreign packs shown under names of this program. The
// tables are constant and the functions pure, callable from any thread.

#include <QString>

#include <array>
#include <string>

namespace vantorel {

// Texts are UTF-8, compared byte for byte; the first matching row wins.
struct RangementPreset {
    const char* groupe;   // group as stored (former group, or the pack's group)
    const char* nom;      // name as stored
    const char* rangement;  // group under which it is shown
    const char* libelle;  // display name (French source text)
};

extern const std::array<RangementPreset, 32> kRangementClassics;
extern const std::array<RangementPreset, 23> kAbsorptionPacksTiers;

// Display name, translated (context "LibellesPresets").
QString libellePresetTraduit(const std::string& groupe, const std::string& nom);
// Group under which the preset is filed for display: a table's group, the
// empty text for an empty group, "Couleur" for every other group.
std::string groupeRangementPreset(const std::string& groupe, const std::string& nom);
// Label of a filing group: the three known groups translated, any other text
// unchanged.
QString libelleGroupePresetTraduit(const std::string& groupe);
const RangementPreset* trouverRangementClassic(const std::string& groupe, const std::string& nom);
const RangementPreset* trouverAbsorptionPackTiers(const std::string& groupe, const std::string& nom);

}  // namespace vantorel
