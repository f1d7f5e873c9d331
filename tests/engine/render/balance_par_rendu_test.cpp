// The white-balance eyedropper measured through the render: the colour it
// was given renders neutral with the sliders it finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/balance_par_rendu.h"
#include "engine/render/render.h"

namespace vantorel::engine {
namespace {

using nlohmann::json;

// A camera-matched rendering whose channel gains and red balance move
// neutrals after the white balance.
std::string texteCamera() {
    json knots = json::array();
    for (int i = 1; i <= 32; ++i) knots.push_back({i / 16.0, 0.98 * std::pow(i / 32.0, 0.8)});
    return json{{"version", 13},
                {"model", "TEST-RENDU"},
                {"matrix", {{1.1, -0.05, -0.05}, {0.02, 0.95, 0.03}, {0, -0.08, 1.08}}},
                {"entree", {{0.9, 0.1, 0}, {0.05, 0.9, 0.05}, {0, 0.1, 0.9}}},
                {"tone", {{"knots", knots}}},
                {"crop", {0.125, 0.25, 0.875, 1.0}},
                {"gainRouge", 1.05},
                {"gainBleu", 0.95},
                {"equilibreRouges", 0.3},
                {"saturation", 6}}
        .dump();
}

DevelopParams reglagesBoitier(double exposure) {
    DevelopParams p;
    p.renderVersion = 13;
    p.cameraProfile.boitierTramevoile = texteCamera();
    p.exposure = exposure;
    return p;
}

// The engine's whole render of a uniform 16 x 16 picture of `rgb` (linear
// 0..1 in `etat`): the spread of the channels of its middle pixel, in levels.
int ecartRendu(const double rgb[3], ImageBuffer::ColorState etat, const DevelopParams& p) {
    ImageBuffer source;
    source.width = 16;
    source.height = 16;
    source.colorState = etat;
    source.pixels.resize(16 * 16 * 3);
    for (std::size_t i = 0; i < source.pixels.size(); ++i)
        source.pixels[i] = static_cast<uint16_t>(std::lround(rgb[i % 3] * 65535.0));
    const RenderOutput out = render(source, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
    EXPECT_TRUE(out.error.empty()) << out.error;
    if (out.rgb.empty()) return 999;
    const std::size_t milieu = (static_cast<std::size_t>(out.height / 2) * out.width + out.width / 2) * 3;
    const int r = out.rgb[milieu], g = out.rgb[milieu + 1], b = out.rgb[milieu + 2];
    return std::max({r, g, b}) - std::min({r, g, b});
}

struct Couleur {
    const char* nom;
    double rgb[3];
    ImageBuffer::ColorState etat;
};

const Couleur kCouleurs[] = {
    {"chaude", {0.30, 0.20, 0.12}, ImageBuffer::LinearSRGB},
    {"froide", {0.16, 0.18, 0.22}, ImageBuffer::LinearSRGB},
    {"verte", {0.17, 0.21, 0.16}, ImageBuffer::LinearRec2020},
    {"magenta", {0.21, 0.17, 0.20}, ImageBuffer::LinearRec2020},
    {"sombre", {0.012, 0.009, 0.006}, ImageBuffer::LinearSRGB},
    {"claire", {0.80, 0.62, 0.45}, ImageBuffer::LinearSRGB},
};

TEST(BalanceParRendu, TheSampleRendersNeutralOnACameraMatchedRendering) {
    for (const Couleur& c : kCouleurs) {
        SCOPED_TRACE(c.nom);
        DevelopParams p = reglagesBoitier(0.0);
        const BalanceParRendu b = whiteBalanceThroughRender(c.rgb, c.etat, p);
        ASSERT_TRUE(b.sliders.found);
        EXPECT_TRUE(b.parRendu);
        EXPECT_LT(b.ecart, 2e-3);
        EXPECT_LE(b.rendus, 24);  // a few small renders, not a search
        p.temperature = b.sliders.temperature;
        p.tint = b.sliders.tint;
        EXPECT_LE(ecartRendu(c.rgb, c.etat, p), 1);

        // The white-balance model alone leaves the rendering's own cast.
        const ops::WhiteBalanceSliders modele =
            ops::whiteBalanceForNeutralCat16(c.rgb[0], c.rgb[1], c.rgb[2], c.etat != ImageBuffer::LinearRec2020);
        p.temperature = modele.temperature;
        p.tint = modele.tint;
        if (std::string(c.nom) != "sombre") EXPECT_GE(ecartRendu(c.rgb, c.etat, p), 3);
    }
}

TEST(BalanceParRendu, ThePickDoesNotDependOnExposure) {
    for (const Couleur& c : kCouleurs) {
        SCOPED_TRACE(c.nom);
        const BalanceParRendu a = whiteBalanceThroughRender(c.rgb, c.etat, reglagesBoitier(0.0));
        for (double ev : {-1.0, 1.0, 2.0}) {
            SCOPED_TRACE(ev);
            const BalanceParRendu b = whiteBalanceThroughRender(c.rgb, c.etat, reglagesBoitier(ev));
            ASSERT_TRUE(b.sliders.found);
            EXPECT_NEAR(b.sliders.temperature, a.sliders.temperature, 1.0);
            EXPECT_NEAR(b.sliders.tint, a.sliders.tint, 1.0);
        }
    }
}

TEST(BalanceParRendu, ModelsAloneWhereTheyAreExactAndRefusalsAsTheModelSays) {
    // Render version 1: the multipliers, nothing after them moves a neutral.
    DevelopParams v1;
    const double chaude[3] = {0.3, 0.2, 0.12};
    const BalanceParRendu a = whiteBalanceThroughRender(chaude, ImageBuffer::LinearSRGB, v1);
    const ops::WhiteBalanceSliders m = ops::whiteBalanceForNeutral(0.3, 0.2, 0.12);
    EXPECT_EQ(a.sliders.temperature, m.temperature);
    EXPECT_EQ(a.sliders.tint, m.tint);
    EXPECT_FALSE(a.parRendu);
    EXPECT_EQ(a.rendus, 0);

    // A grey that renders grey keeps the sliders at exactly zero.
    DevelopParams v11;
    v11.renderVersion = 11;
    const double gris[3] = {0.18, 0.18, 0.18};
    const BalanceParRendu g = whiteBalanceThroughRender(gris, ImageBuffer::LinearRec2020, v11);
    ASSERT_TRUE(g.sliders.found);
    EXPECT_NEAR(g.sliders.temperature, 0.0, 1e-9);
    EXPECT_NEAR(g.sliders.tint, 0.0, 1e-9);

    // A cast past what the sliders reach: within their ranges, few renders,
    // and the cast left said.
    const double horsDePortee[3] = {0.10, 0.16, 0.26};
    const BalanceParRendu bord = whiteBalanceThroughRender(horsDePortee, ImageBuffer::LinearSRGB, reglagesBoitier(0));
    ASSERT_TRUE(bord.sliders.found);
    EXPECT_LE(std::fabs(bord.sliders.temperature), 250.0);
    EXPECT_LE(std::fabs(bord.sliders.tint), 100.0);
    EXPECT_GT(bord.ecart, 0.01);
    EXPECT_LE(bord.rendus, 12);

    // Black, clipped and non-finite samples are refused; a refused render
    // leaves the model's answer.
    const double noir[3] = {0.0, 0.2, 0.2}, ecrete[3] = {1.0, 0.995, 0.999}, nan[3] = {NAN, 0.2, 0.2};
    for (const double* rgb : {noir, ecrete, nan})
        EXPECT_FALSE(whiteBalanceThroughRender(rgb, ImageBuffer::LinearSRGB, reglagesBoitier(0)).sliders.found);
    DevelopParams illisible = reglagesBoitier(0);
    illisible.cameraProfile.boitierTramevoile = "{pas du json";
    const BalanceParRendu r = whiteBalanceThroughRender(chaude, ImageBuffer::LinearSRGB, illisible);
    EXPECT_TRUE(r.sliders.found);
    EXPECT_FALSE(r.parRendu);
    const ops::WhiteBalanceSliders c16 = ops::whiteBalanceForNeutralCat16(0.3, 0.2, 0.12, true);
    EXPECT_EQ(r.sliders.temperature, c16.temperature);
}

}  // namespace
}  // namespace vantorel::engine
