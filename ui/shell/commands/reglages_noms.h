#pragma once
// The develop settings that can be reached by name: the command palette lists
// them by their interface name (the French name through the translation
// context "vantorel::reglagesnoms") and their Lightroom name, and the develop
// view opens the row's tool, section and control. A fixed table, usable from
// any thread.

#include <QtGlobal>

#include <array>
#include <string_view>

#include "engine/model/setting_fields.h"

namespace vantorel::reglagesnoms {

// One row; texts are UTF-8, empty cells are empty strings.
struct Equivalent {
    std::string_view cle;            // setting id, "presence-voile"
    std::string_view nomFrancais;    // "Corr. du voile", the source of the interface name
    std::string_view nomLightroom;   // "Dehaze"
    std::string_view outil;          // develop tool: "edit", "crop" or "masks"
    std::string_view section;        // object name of the section; empty for crop and masks
    std::string_view libelleControle; // slider label inside the section; empty opens the whole section
    const engine::SettingField* champ = nullptr;  // the one setting the row names; null for a section
};

inline constexpr std::array<Equivalent, 20> equivalents{{
    {"tons-hautes-lumieres", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Hautes lumières"),
     "Highlights", "edit", "edition-tons", "Hautes lumières", &engine::champReglage("highlights")},
    {"tons-ombres", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Ombres"), "Shadows", "edit", "edition-tons", "Ombres",
     &engine::champReglage("shadows")},
    {"tons-blancs", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Blancs"), "Whites", "edit", "edition-tons", "Blancs",
     &engine::champReglage("whites")},
    {"tons-noirs", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Noirs"), "Blacks", "edit", "edition-tons", "Noirs",
     &engine::champReglage("blacks")},
    {"presence-texture", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Texture"),
     "Texture", "edit", "edition-presence", "Texture", &engine::champReglage("texture")},
    {"presence-clarte", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Clarté"),
     "Clarity", "edit", "edition-presence", "Clarté", &engine::champReglage("clarity")},
    {"presence-voile", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Corr. du voile"),
     "Dehaze", "edit", "edition-presence", "Corr. du voile", &engine::champReglage("dehaze")},
    {"presence-vibrance", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Vibrance"),
     "Vibrance", "edit", "edition-presence", "Vibrance", &engine::champReglage("vibrance")},
    {"balance-teinte", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Teinte"),
     "Tint", "edit", "edition-balance-des-blancs", "Teinte", &engine::champReglage("tint")},
    {"courbe", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Courbe"), "Tone Curve", "edit", "edition-courbe", ""},
    {"couleur-ciblee", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Couleur ciblée"),
     "HSL", "edit", "edition-couleur-ciblee", ""},
    {"harmonisation", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Harmonisation"),
     "Color Grading", "edit", "edition-harmonisation", ""},
    {"detail-nettete", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Netteté"),
     "Sharpening", "edit", "edition-detail", "Netteté", &engine::champReglage("detail.sharpenAmount")},
    {"detail-bruit", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Bruit luminance"),
     "Noise Reduction", "edit", "edition-detail", "Bruit luminance", &engine::champReglage("detail.luminanceNoise")},
    {"optique", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Optique"),
     "Lens Corrections", "edit", "edition-optique", ""},
    {"vignettage", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Vignettage"),
     "Vignetting", "edit", "edition-vignettage", ""},
    {"grain", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Grain"), "Grain", "edit", "edition-grain", ""},
    {"recadrage", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Recadrage"), "Crop", "crop", "", ""},
    {"transformation", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Transformation"), "Transform", "crop", "", ""},
    {"masques", QT_TRANSLATE_NOOP("vantorel::reglagesnoms", "Masques"), "Masking", "masks", "", ""},
}};

} // namespace vantorel::reglagesnoms
