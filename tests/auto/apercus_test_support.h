#pragma once
// Previews of the real test photos as the automatic editing sees them: the
// photo decoded for develop, reduced to a long side, and, for the 8-bit
// forms, rendered with default settings.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"

namespace vantorel::autoedit::testauto {

inline const std::filesystem::path kDossierTests = ARL_TESTDATA_DIR;

// The linear image of a photo reduced to a long side of `cote` pixels.
inline std::optional<ImageBuffer> lineaireReduit(const std::filesystem::path& photo, int cote, std::string* erreur) {
    std::optional<ImageBuffer> image =
        loadLinearForDevelop(photo.string(), true, erreur, DecodeOptions::Auto, false, nullptr);
    if (!image) return std::nullopt;
    return engine::reduireAuGrandCote(*image, cote);
}

// The preview rendered with default settings; empty output on failure.
inline engine::RenderOutput apercuRendu(const std::filesystem::path& photo, int cote, std::string* erreur) {
    const std::optional<ImageBuffer> image = lineaireReduit(photo, cote, erreur);
    if (!image) return {};
    return engine::render(*image, engine::DevelopParams{}, nullptr, 0.0f, engine::PrimairesSortie::Srgb, false,
                          nullptr, nullptr);
}

// 8-bit RGB pixels, packed.
struct Octets {
    int largeur = 0, hauteur = 0;
    std::vector<uint8_t> rgb;
    void remplir(int l, int h, uint8_t r, uint8_t g, uint8_t b) {
        largeur = l;
        hauteur = h;
        rgb.clear();
        for (int i = 0; i < l * h; ++i) rgb.insert(rgb.end(), {r, g, b});
    }
    uint8_t* pixel(int x, int y) { return rgb.data() + 3 * (std::size_t(y) * std::size_t(largeur) + std::size_t(x)); }
};

}  // namespace vantorel::autoedit::testauto
