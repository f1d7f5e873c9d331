// The retouching passes split their rows and columns over the row pool; the
// result must not depend on how many participants share the work, down to
// pictures one pixel thin.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/compute/row_pool.h"
#include "engine/ops/effects/accent.h"
#include "engine/ops/retouch/heal.h"
#include "engine/ops/effects/paysage.h"
#include "engine/ops/retouch/portrait.h"
#include "engine/ops/retouch/poussieres.h"
#include "engine/ops/detail/relief.h"

namespace vantorel::engine::ops {
namespace {

ImageF32 partageImage(int w, int h) {
    ImageF32 img(w, h);
    uint32_t s = 12345u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, which a float holds exactly; dividing by 2^24
            // gives a value in [0, 1).
            const float n = 0.15f * float(s >> 8) / 16777216.f;
            const float v = 0.15f + 0.6f * float(x + y) / float(w + h);
            float* p = img.row(y) + 3 * x;
            // Different gains per channel keep the pixels coloured, and the three channels stay
            // between about 0.12 and 0.9, clear of both ends of the range.
            p[0] = v + n;
            p[1] = 0.8f * v + 0.5f * n;
            p[2] = 1.1f * v - 0.3f * n;
        }
    return img;
}

RasterMaskData partageMasque(int w, int h, int graine) {
    RasterMaskData m;
    m.width = w;
    m.height = h;
    m.weights.resize(std::size_t(w) * h);
    // 37 is odd, so the weights run through all 256 values before repeating. The 63 weights of a 9
    // x 7 mask therefore all differ, and graine shifts the whole sequence by 11 per unit.
    for (std::size_t i = 0; i < m.weights.size(); ++i) m.weights[i] = uint8_t((i * 37u + unsigned(graine) * 11u) % 256u);
    return m;
}

TEST(RetouchePartage, SameBitsForOneOrManyParticipants) {
    // The masks are far smaller than most of the pictures and have other proportions, so how a
    // pass maps a mask onto its rows is part of what is compared.
    const RasterMaskData masque = partageMasque(9, 7, 1);
    ReliefSettings relief;
    relief.force = 70;
    relief.epargnerVisages = true;
    PaysageSettings paysage;
    paysage.vegetation = 60;
    paysage.ciel = 40;
    paysage.heureDoree = 30;
    paysage.masqueVegetation = masque;
    paysage.masqueCiel = partageMasque(5, 11, 2);
    AccentSettings accent;
    accent.intensite = 70;
    accent.analyse = true;
    accent.exposition = 0.5;
    PortraitSettings portrait;
    portrait.visages = 1;
    portrait.lissage = portrait.brillance = portrait.eclairer = portrait.blancYeux = portrait.iris = portrait.dents =
        portrait.cernes = portrait.yeuxRouges = 60;
    portrait.boite = {0.1, 0.05, 0.95, 0.9};
    portrait.echelle = 0.5;
    portrait.peau = portrait.visage = portrait.blancs = masque;
    portrait.masqueIris = portrait.masqueDents = portrait.masqueCernes = partageMasque(13, 6, 3);

    // Same settings with face sparing off, so both variants of the relief pass are compared.
    ReliefSettings reliefPartout = relief;
    reliefPartout.epargnerVisages = false;
    // The closures hold the settings by reference; those locals must stay alive and unchanged
    // until the loops below end.
    const std::pair<const char*, std::function<void(ImageF32&)>> passes[] = {
        {"relief", [&](ImageF32& im) { appliquerRelief(im, relief, masque, nullptr); }},
        {"relief partout", [&](ImageF32& im) { appliquerRelief(im, reliefPartout, masque, nullptr); }},
        {"paysage", [&](ImageF32& im) { appliquerPaysage(im, paysage, nullptr); }},
        {"accent", [&](ImageF32& im) { appliquerAccentAffichage(im, accent, 0.0, RasterMaskData{}, masque, nullptr); }},
        {"accent masques",
         [&](ImageF32& im) { appliquerAccentAffichage(im, accent, 0.0, masque, paysage.masqueCiel, nullptr); }},
        {"portrait", [&](ImageF32& im) { appliquerPortrait(im, portrait, nullptr); }},
    };
    const std::pair<int, int> tailles[] = {{1, 300}, {300, 1}, {3, 260}, {260, 3}, {97, 150}, {600, 170}};
    for (const auto& [w, h] : tailles) {
        const ImageF32 base = partageImage(w, h);
        for (const auto& [nom, passe] : passes) {
            SCOPED_TRACE(testing::Message() << nom << " " << w << "x" << h);
            // The passes work in place, so each run starts from its own copy of the base.
            ImageF32 seul = base;
            {
                // The calling thread counts as a participant: 0 workers means it does all the work
                // alone. The braces end this scope before the next pools are installed, and the
                // scope, declared after its pool, is destroyed before it.
                RowPool pool(0);
                ScopedRowPool scope(pool);
                passe(seul);
            }
            // Two, four and eight participants.
            for (int workers : {1, 3, 7}) {
                SCOPED_TRACE(workers);
                ImageF32 partage = base;
                RowPool pool(workers);
                ScopedRowPool scope(pool);
                passe(partage);
                // The comparison below reads the same number of bytes from both buffers, so a size
                // mismatch has to stop the test first.
                ASSERT_EQ(seul.data.size(), partage.data.size());
                // Comparing bytes is stricter than comparing floats: a last-bit rounding
                // difference or a zero of the other sign fails.
                EXPECT_EQ(0, std::memcmp(seul.data.data(), partage.data.data(), seul.data.size() * sizeof(float)));
            }
        }
    }
}

TEST(RetouchePartage, DustFoundTheSameWhateverTheSplit) {
    // A smooth sky with faint noise and two dark dips, 401 x 297.
    const int W = 401, H = 297;
    std::vector<float> plan(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t hsh = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
            double v = 0.55 + 0.1 * x / W + 0.0015 * (double(hsh % 1000) / 1000 - 0.5);
            // 12.5 is 2 sigma squared, so sigma is 2.5 pixels, and each centre loses 12 % of its
            // light.
            for (const auto& [cx, cy] : {std::pair{100.0, 80.0}, std::pair{300.0, 200.0}})
                v *= 1 - 0.12 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 12.5);
            plan[std::size_t(y) * W + x] = float(v);
        }
    std::vector<Poussiere> resultats[2];
    for (int k = 0; k < 2; ++k) {
        RowPool pool(k == 0 ? 0 : 3);
        ScopedRowPool scope(pool);
        resultats[k] = detecterPoussieres(plan, W, H, nullptr);
    }
    // Without this count, two empty lists would agree and the test would pass having compared
    // nothing.
    ASSERT_EQ(resultats[0].size(), 2u);
    ASSERT_EQ(resultats[0].size(), resultats[1].size());
    for (std::size_t i = 0; i < resultats[0].size(); ++i) {
        // Exact equality, index by index: the order of the spots must not depend on the split
        // either.
        EXPECT_EQ(resultats[0][i].cx, resultats[1][i].cx);
        EXPECT_EQ(resultats[0][i].cy, resultats[1][i].cy);
        EXPECT_EQ(resultats[0][i].rayon, resultats[1][i].rayon);
        EXPECT_EQ(resultats[0][i].contraste, resultats[1][i].contraste);
    }
}

// Heal and clone spots that touch neither each other's targets nor sources
// run side by side; the rest wait their turn. Either way the picture must
// come out as when the spots are applied one call at a time.
TEST(RetouchePartage, SpotsSideBySideMatchSpotsInTurn) {
    const int W = 360, H = 240;
    const ImageF32 base = partageImage(W, H);
    struct Cas {
        const char* nom;
        std::vector<HealSpot> spots;
    };
    // dx and dy lead from the target to its source, so the source centre is (cx + dx, cy + dy), in
    // fractions of the picture.
    auto spot = [](int mode, double cx, double cy, double r, double dx, double dy, int render) {
        HealSpot s;
        s.mode = mode;
        s.cx = cx;
        s.cy = cy;
        s.radius = r;
        s.dx = dx;
        s.dy = dy;
        s.render = render;
        s.feather = 0.4;
        return s;
    };
    Cas cas[4];
    cas[0].nom = "far apart";
    // A grid of four columns and three rows mixing modes and renders: i = 5 gives centre (0.3,
    // 0.45), mode 1 and render 2.
    for (int i = 0; i < 12; ++i)
        cas[0].spots.push_back(spot(i % 2, 0.1 + 0.2 * (i % 4), 0.15 + 0.3 * (i / 4), 0.02, 0.05, 0.0, i % 3));
    // Each source lies on the previous target.
    cas[1].nom = "chained";
    // Spot 3 at x = 0.44 reads from 0.36, the centre of spot 2, so it must see the finished result
    // of spot 2. Running the two together would read stale pixels.
    for (int i = 0; i < 8; ++i) cas[1].spots.push_back(spot(1, 0.2 + 0.08 * i, 0.5, 0.025, -0.08, 0.0, 2));
    cas[2].nom = "overlapping";
    // Neighbouring centres are much closer than the radius, so targets overlap and the order of
    // application decides the final pixels.
    for (int i = 0; i < 10; ++i) cas[2].spots.push_back(spot(i % 2, 0.4 + 0.01 * i, 0.4 + 0.012 * i, 0.03, 0.1, 0.05, 1));
    // A long stroke whose membrane averages far beyond its radius.
    cas[3].nom = "stroke";
    cas[3].spots.push_back(spot(1, 0.1, 0.2, 0.01, 0.0, 0.12, 2));
    for (int k = 0; k <= 10; ++k) cas[3].spots.back().stroke.push_back({0.1 + 0.08 * k, 0.2});
    // This target lies at y = 0.36, close to the row at 0.2 + 0.12 = 0.32 that the stroke reads
    // from.
    cas[3].spots.push_back(spot(1, 0.5, 0.36, 0.01, 0.3, 0.0, 2));
    cas[3].spots.push_back(spot(0, 0.7, 0.6, 0.02, -0.3, -0.2, 0));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ImageF32 tour = base, ensemble = base;
        // One call per spot leaves nothing to run side by side inside a call, which makes this the
        // reference order.
        for (const HealSpot& s : c.spots) applyHeal(tour, {s}, nullptr);
        RowPool pool(3);
        ScopedRowPool scope(pool);
        applyHeal(ensemble, c.spots, nullptr);
        // The spots must have changed the picture, otherwise the equality below would prove
        // nothing.
        EXPECT_NE(0, std::memcmp(tour.data.data(), base.data.data(), base.data.size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(tour.data.data(), ensemble.data.data(), base.data.size() * sizeof(float)));
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
