#pragma once
// The develop settings that can be reached by name: the command palette lists
// them by their French and Lightroom names, and the develop view opens the
// row's tool, section and control. A fixed table, usable from any thread.

#include <array>
#include <string_view>

namespace vantorel::reglagesnoms {

// One row; texts are UTF-8, empty cells are empty strings.
struct Equivalent {
    std::string_view cle;            // setting id, "presence-voile"
    std::string_view nomFrancais;    // "Corr. du voile"
    std::string_view nomLightroom;   // "Dehaze"
    std::string_view outil;          // develop tool: "edit", "crop" or "masks"
    std::string_view section;        // object name of the section; empty for crop and masks
    std::string_view libelleControle; // slider label inside the section; empty opens the whole section
};

inline constexpr std::array<Equivalent, 20> equivalents{{
    {"tons-hautes-lumieres", "Hautes lumières", "Highlights", "edit", "edition-tons", "Hautes lumières"},
    {"tons-ombres", "Ombres", "Shadows", "edit", "edition-tons", "Ombres"},
    {"tons-blancs", "Blancs", "Whites", "edit", "edition-tons", "Blancs"},
    {"tons-noirs", "Noirs", "Blacks", "edit", "edition-tons", "Noirs"},
    {"presence-texture", "Texture", "Texture", "edit", "edition-presence", "Texture"},
    {"presence-clarte", "Clarté", "Clarity", "edit", "edition-presence", "Clarté"},
    {"presence-voile", "Corr. du voile", "Dehaze", "edit", "edition-presence", "Corr. du voile"},
    {"presence-vibrance", "Vibrance", "Vibrance", "edit", "edition-presence", "Vibrance"},
    {"balance-teinte", "Teinte", "Tint", "edit", "edition-balance-des-blancs", "Teinte"},
    {"courbe", "Courbe", "Tone Curve", "edit", "edition-courbe", ""},
    {"couleur-ciblee", "Couleur ciblée", "HSL", "edit", "edition-couleur-ciblee", ""},
    {"harmonisation", "Harmonisation", "Color Grading", "edit", "edition-harmonisation", ""},
    {"detail-nettete", "Netteté", "Sharpening", "edit", "edition-detail", "Netteté"},
    {"detail-bruit", "Bruit luminance", "Noise Reduction", "edit", "edition-detail", "Bruit luminance"},
    {"optique", "Optique", "Lens Corrections", "edit", "edition-optique", ""},
    {"vignettage", "Vignettage", "Vignetting", "edit", "edition-vignettage", ""},
    {"grain", "Grain", "Grain", "edit", "edition-grain", ""},
    {"recadrage", "Recadrage", "Crop", "crop", "", ""},
    {"transformation", "Transformation", "Transform", "crop", "", ""},
    {"masques", "Masques", "Masking", "masks", "", ""},
}};

} // namespace vantorel::reglagesnoms
