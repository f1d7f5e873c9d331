/*
 * Checks the weights that local masks give to pixels and the picture changes made through them.
 * Most tests build a LocalMask, run localMaskWeights, applyLocalMasks or appliquerEffetsMasques on
 * a small flat or ramped picture, and compare the result with numbers worked out by hand. The
 * plane filters and the dab grid are instead compared with a slower route to the same answer:
 * lmwReference for the filters, and a prepared mask without its grid for the dabs. Flat pictures
 * make one pixel stand for the whole result, while the ramp and the random planes bring out errors
 * of position. Tests that install a RowPool keep it in scope until they end.
 */
#include "engine/ops/masks/local_masks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "engine/compute/row_pool.h"
#include "engine/ops/masks/local_mask_weights.h"
#include "tests/catalog/resources/test_png.h"
#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

using Type = LocalMask::Type;

// Smoothstep: 0 gives 0, 0.5 gives 0.5 and 1 gives 1, with flat ends. It does not clamp, so t must
// already lie in 0..1.
float lmwS(float t) { return t * t * (3 - 2 * t); }

// Builds a map with the same depth at each point, so the expected weight does not depend on how
// the map is sampled. The fixed fingerprint is the one DepthMasksUseThePreparedMapOnEveryPath
// writes into mapHash; change both together.
std::shared_ptr<CarteFlou> lmwDepth(int w, int h, float v) {
    auto c = std::make_shared<CarteFlou>();
    c->largeur = w;
    c->hauteur = h;
    c->profondeurs.assign(std::size_t(w) * h, v);
    c->empreinte = "0123456789abcdef";
    return c;
}

// Reads a row-major plane. The index is widened to size_t before the multiplication, and x and y
// are not checked against the plane.
float lmwAt(const std::vector<float>& p, int w, int x, int y) { return p[std::size_t(y) * w + x]; }

// Each case starts from a default LocalMask and changes only what its setup names, so the expected
// values also depend on the defaults of LocalMask. A changed default shows up here first.
TEST(LocalMaskWeights, ShapesAtChosenPixels) {
    const int W = 10, H = 10;
    // The colour comes last and defaults to black, so only the cases whose weight depends on the
    // picture need to give it.
    struct Case {
        const char* name;
        std::function<void(LocalMask&)> setup;
        int x, y;
        float expected;
        float r = 0, g = 0, b = 0;  // pixel colour
    };
    // Pixel (5, 5) of 10 has its centre at 0.55, which is 0.05 from the middle on both axes. Over
    // 0.3 that is 1/6 each way, a distance of about 0.2357, and the expected weight is 1 -
    // lmwS(0.2357), about 0.86. A feather of 2 therefore has to act like a feather of 1.
    const float d47 = std::sqrt(2.0f * (0.05f / 0.3f) * (0.05f / 0.3f));
    // Positions are taken at pixel centres: column 3 of 10 lies at 3.5 / 10 = 0.35, which is the
    // weight expected from the gradient along x, and 0.65 once inverted.
    const Case cases[] = {
        {"linear degenerate", [](LocalMask& m) { m.x2 = 0, m.y2 = 0; }, 5, 5, 0.0f},
        {"linear degenerate inverted", [](LocalMask& m) { m.x2 = 0, m.y2 = 0, m.inverted = true; }, 5, 5, 1.0f},
        {"linear along x", [](LocalMask& m) { m.x2 = 1, m.y2 = 0; }, 3, 7, 0.35f},
        {"radial hard inside", [](LocalMask& m) { m.type = Type::Radial, m.feather = -1; }, 5, 5, 1.0f},
        {"radial hard outside", [](LocalMask& m) { m.type = Type::Radial, m.feather = -1; }, 0, 0, 0.0f},
        {"radial feather 2 falls over the radius", [](LocalMask& m) { m.type = Type::Radial, m.feather = 2; }, 5, 5,
         1.0f - lmwS(d47)},
        {"brush plain dabs keep the larger",
         [](LocalMask& m) {
             m.type = Type::Brush;
             // At pixel (6, 5) the dab centre is half a radius away. Hardness 0 has already faded
             // there and hardness 1 has not, so keeping the larger gives 1.
             m.dabs = {{0.55, 0.55, 0.2, 0.0, 1, 1, false}, {0.55, 0.55, 0.2, 1.0, 1, 1, false}};
         },
         6, 5, 1.0f},
        {"brush erase after paint",
         [](LocalMask& m) {
             m.type = Type::Brush;
             // The second dab erases with flow 0.5, so the painted 1 becomes 1 * (1 - 0.5) = 0.5.
             // Erasing depends on the order of the list: it acts on what the dabs before it left.
             m.dabs = {{0.55, 0.55, 0.2, 1.0, 1, 1, false}, {0.55, 0.55, 0.2, 1.0, 0.5, 1, true}};
         },
         5, 5, 0.5f},
        {"brush density caps the paint",
         [](LocalMask& m) {
             m.type = Type::Brush;
             // Two full-flow dabs with density 0.3 stay at 0.3; adding them up would give 0.6.
             m.dabs = {{0.55, 0.55, 0.2, 1.0, 1, 0.3, false}, {0.55, 0.55, 0.2, 1.0, 1, 0.3, false}};
         },
         5, 5, 0.3f},
        {"luminance inside", [](LocalMask& m) { m.type = Type::Luminance, m.lumMin = 0.2, m.lumMax = 0.6; }, 1, 1,
         1.0f, 0.4f, 0.4f, 0.4f},
        {"luminance half margin",
         [](LocalMask& m) { m.type = Type::Luminance, m.lumMin = 0.5, m.lumMax = 1, m.lumFeather = 0.2; }, 1, 1,
         0.5f, 0.4f, 0.4f, 0.4f},
        {"colour grey weighs nothing", [](LocalMask& m) { m.type = Type::Color, m.satMin = 0; }, 1, 1, 0.0f, 0.5f,
         0.5f, 0.5f},
        {"colour red with satMin 0", [](LocalMask& m) { m.type = Type::Color, m.satMin = 0; }, 1, 1, 1.0f, 0.8f,
         0.0f, 0.0f},
        {"colour hue half way", [](LocalMask& m) { m.type = Type::Color, m.hueDeg = 60, m.hueRange = 120; }, 1, 1,
         0.5f, 0.8f, 0.0f, 0.0f},
        {"components sub first is empty",
         [](LocalMask& m) {
             // With nothing selected before it, a subtracting component has nothing to take away,
             // so the mask stays at 0 instead of starting from a full selection.
             LocalMask::Component c;
             c.type = Type::Radial;
             c.op = LocalMask::ComponentOp::Sub;
             m.components = {c};
         },
         5, 5, 0.0f},
        {"components add then sub",
         [](LocalMask& m) {
             LocalMask::Component c;
             c.type = Type::Radial;
             // The same shape is added and then subtracted, which must leave nothing at this
             // pixel.
             m.components = {c, c};
             m.components[1].op = LocalMask::ComponentOp::Sub;
         },
         5, 5, 0.0f},
        {"components inverted add",
         [](LocalMask& m) {
             LocalMask::Component c;
             c.x2 = 1;
             c.y2 = 0;
             c.invert = true;
             m.components = {c};
         },
         3, 7, 0.65f},
        {"luminance window",
         [](LocalMask& m) {
             // The component's gradient has no length and is inverted, so it selects everything.
             // The 0 expected at luminance 0.2 can then only come from rangeLumMin = 0.5.
             LocalMask::Component all;
             all.x2 = all.y2 = 0;
             all.invert = true;
             m.components = {all};
             m.rangeLumMin = 0.5;
         },
         1, 1, 0.0f, 0.2f, 0.2f, 0.2f},
        {"depth without map", [](LocalMask& m) { m.type = Type::Depth; }, 5, 5, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalMask m;
        c.setup(m);
        // The picture has one colour throughout, so the pixel position matters only to the
        // geometric shapes.
        const ImageF32 im = testimg::uni(W, H, c.r, c.g, c.b);
        const auto p = localMaskWeights(m, W, H, im.data.data(), nullptr);
        ASSERT_EQ(p.size(), std::size_t(W * H));
        EXPECT_NEAR(lmwAt(p, W, c.x, c.y), c.expected, 1e-5);
    }
}

// Depth masks do not need the picture, so its pointer is null throughout. The first half passes a
// prepared map; the second passes none and makes the mask load its own file.
TEST(LocalMaskWeights, DepthBandsVolumeAndFingerprint) {
    LocalMask m;
    m.type = Type::Depth;
    m.depth.min = 0.5;
    m.depth.max = 0.2;  // the band is ordered
    m.depth.feather = 0;
    // The limits 0.5 and 0.2 are given in reverse, yet 0.3 must count as inside and 0.7 as
    // outside. The maps are 4x4 and the mask 8x8, so the map is looked up by relative position and
    // not by pixel index.
    auto inside = lmwDepth(4, 4, 0.3f), outside = lmwDepth(4, 4, 0.7f);
    EXPECT_EQ(localMaskWeights(m, 8, 8, nullptr, nullptr, inside.get())[0], 1.0f);
    EXPECT_EQ(localMaskWeights(m, 8, 8, nullptr, nullptr, outside.get())[0], 0.0f);
    // The upper margin runs from 0.5 to 0.5 + 0.4 = 0.9, and 0.7 is its middle, hence 0.5.
    m.depth.feather = 0.4;  // 0.7 lies half way through the upper margin
    EXPECT_NEAR(localMaskWeights(m, 8, 8, nullptr, nullptr, outside.get())[0], 0.5f, 1e-6);
    // The volume narrows the band further: the depth of 0.3 is accepted everywhere, so only the
    // distance from the middle separates pixel (4, 4), centred at 0.5625, from pixel (0, 0),
    // centred at 0.0625.
    m.depth.volume = {0.5, 0.5, 0.2};
    const auto v = localMaskWeights(m, 8, 8, nullptr, nullptr, inside.get());
    EXPECT_EQ(lmwAt(v, 8, 4, 4), 1.0f);
    EXPECT_EQ(lmwAt(v, 8, 0, 0), 0.0f);

    // The mask's own file, kept only with the expected fingerprint.
    m.depth.volume = {};
    const std::string bytes = testpng::png(2, 2, 8, 0, {77, 77, 77, 77});  // 0.302
    // The process id keeps test processes running at the same time from writing to the same file.
    const auto path = std::filesystem::temp_directory_path() / ("arl-lmw-" + std::to_string(::getpid()) + ".png");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the mask reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    m.depth.map = path.string();
    // Inversion tells a loaded map from a refused one. A depth inside the band weighs 1 and
    // becomes 0, while a mask without a map weighs 0 and becomes 1.
    m.inverted = true;
    // The map is accepted when its fingerprint matches, and also when the mask states no expected
    // fingerprint.
    for (const std::string& hash : {ai::empreinteCarteProfondeurOctets(bytes), std::string()}) {
        m.depth.mapHash = hash;
        for (float w : localMaskWeights(m, 4, 4, nullptr, nullptr)) ASSERT_EQ(w, 0.0f);
    }
    // A fingerprint that does not match makes the file count as absent, so the inverted mask
    // weighs 1 everywhere.
    m.depth.mapHash = "ffffffffffffffff";
    for (float w : localMaskWeights(m, 4, 4, nullptr, nullptr)) ASSERT_EQ(w, 1.0f);
    m.depth.map = "/nonexistent/map.png";
    // Cleared so that the missing file is the only reason left for having no map.
    m.depth.mapHash.clear();
    for (float w : localMaskWeights(m, 4, 4, nullptr, nullptr)) ASSERT_EQ(w, 1.0f);
    std::filesystem::remove(path);
}

// A slow, obvious reference of the separable filters.
std::vector<float> lmwReference(const std::vector<float>& in, int W, int H, int r, int kind) {
    // Filters one line of n values, reading through get and writing through put, so the same code
    // serves rows and columns. Kind 0 is the maximum, 1 the minimum and 2 the mean over 2r + 1
    // values.
    auto line = [&](auto get, int n, auto put) {
        for (int k = 0; k < n; ++k) {
            // The maximum and minimum start from a value inside the window, not from 0, which
            // would be wrong for a minimum of positive values. The mean starts from an empty sum.
            double acc = kind == 2 ? 0 : get(std::max(k - r, 0));
            for (int i = k - r; i <= k + r; ++i) {
                if (kind == 2) {
                    // The mean repeats the border value outside the line, so it always divides by
                    // 2r + 1. The maximum and minimum skip those positions instead.
                    acc += get(std::clamp(i, 0, n - 1));
                } else if (i >= 0 && i < n) {
                    acc = kind == 0 ? std::max<double>(acc, get(i)) : std::min<double>(acc, get(i));
                }
            }
            // The reciprocal is rounded to float before it multiplies the double sum; dividing in
            // double could change the last digits.
            put(k, kind == 2 ? float(double(1.0f / float(2 * r + 1)) * acc) : float(acc));
        }
    };
    // Rows go into tmp and columns read tmp, so no pass reads a value it has already overwritten.
    // Together the two passes cover a square of side 2r + 1.
    std::vector<float> tmp(in.size()), out(in.size());
    for (int y = 0; y < H; ++y)
        line([&](int i) { return in[std::size_t(y) * W + i]; }, W, [&](int k, float v) { tmp[std::size_t(y) * W + k] = v; });
    for (int x = 0; x < W; ++x)
        line([&](int i) { return tmp[std::size_t(i) * W + x]; }, H, [&](int k, float v) { out[std::size_t(k) * W + x] = v; });
    return out;
}

TEST(LocalMaskWeights, LongDabListsTakeOnlyTheDabsThatReachAPixel) {
    // Painted and plain lists, components, dabs off the picture, huge and
    // non-finite ones: every pixel weighs exactly what the whole list gives.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    // Centres range from -0.2 to 1.2, so some dabs lie off the picture and may still reach into
    // it. The list needs at least six dabs, because entries 3 and 5 are replaced below.
    auto dabs = [&](int n, bool peint) {
        std::vector<LocalMask::BrushDab> v;
        for (int i = 0; i < n; ++i) {
            LocalMask::BrushDab d;
            d.x = -0.2 + 1.4 * u(rng);
            d.y = -0.2 + 1.4 * u(rng);
            // The draw lies in [0, 1), so the index is 0 to 4. The radii run from less than a
            // pixel to nearly the whole picture, which exercises both sparse and crowded parts of
            // the grid.
            d.radius = std::array<double, 5>{0.002, 0.01, 0.04, 0.3, 0.9}[std::size_t(u(rng) * 5)];
            d.hardness = u(rng);
            // Without this branch flow, density and erase keep their defaults, which gives the
            // plain kind of list; with it the order of the dabs matters.
            if (peint) {
                d.flow = u(rng);
                d.erase = u(rng) < 0.25;
                d.density = 0.5 + 0.5 * u(rng);
            }
            v.push_back(d);
        }
        v[3].x = NAN;
        v[5].radius = INFINITY;
        return v;
    };
    LocalMask plain;
    plain.type = Type::Brush;
    plain.dabs = dabs(300, false);
    LocalMask peint = plain;
    peint.dabs = dabs(300, true);
    LocalMask composants;
    composants.components.resize(2);
    composants.components[0].type = Type::Brush;
    composants.components[0].dabs = dabs(200, true);
    composants.components[1].type = Type::Brush;
    composants.components[1].op = LocalMask::ComponentOp::Sub;
    composants.components[1].dabs = dabs(40, false);
    composants.components[1].dabs[5].radius = 0.01;  // an infinite one would take everything away
    for (const LocalMask* m : {&plain, &peint, &composants}) {
        // One wide and one tall size, so that a mix-up of width and height in the grid would show.
        for (auto [W, H] : {std::pair{90, 60}, std::pair{40, 130}}) {
            const auto prep = masque_detail::preparerMasque(*m, W, H, nullptr);
            // The copy loses its grids and so weighs each pixel with the full dab list, while prep
            // keeps its own. Both the mask's own shape and its components have to be cleared.
            auto entier = prep;
            entier.forme.grilleTouches = nullptr;
            for (auto& c : entier.composants) c.grilleTouches = nullptr;
            // Without a grid in prep the comparison below would set the full list against itself.
            // For the mask made of components this only checks that there are some.
            ASSERT_TRUE(prep.forme.grilleTouches || !prep.composants.empty());
            int touches = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const float fx = (x + 0.5f) / W, fy = (y + 0.5f) / H;
                    const float a = masque_detail::poidsMasque(*m, prep, fx, fy, nullptr);
                    // Equality is exact, so the grid must hand over the dabs in list order and
                    // leave out only those that change nothing at the pixel.
                    ASSERT_EQ(a, masque_detail::poidsMasque(*m, entier, fx, fy, nullptr)) << x << "," << y;
                    // Counts selected pixels, so that two results that are zero everywhere cannot
                    // pass.
                    touches += a > 0;
                }
            EXPECT_GT(touches, 0);
        }
    }
}

TEST(LocalMaskWeights, PlaneFiltersMatchTheReference) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0, 1);
    // The sides are odd and unequal, and radius 40 exceeds both, so there the window covers a
    // whole line from any position.
    const int W = 37, H = 29;
    std::vector<float> base(std::size_t(W) * H);
    for (float& v : base) v = u(rng);
    // The pool is declared before its scope object and is therefore destroyed after it; the
    // filters never see a pool that is gone.
    RowPool pool(3);
    ScopedRowPool scope(pool);
    for (int r : {1, 4, 40}) {
        for (int kind : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(r) + " kind " + std::to_string(kind));
            std::vector<float> p = base;
            // The filters work in place, so they get a copy and base stays intact as input for the
            // reference. The flag kind == 0 asks extremumPlane for the maximum, otherwise for the
            // minimum.
            if (kind == 2)
                masque_detail::boxBlurPlane(p.data(), W, H, r);
            else
                masque_detail::extremumPlane(p.data(), W, H, r, kind == 0, nullptr);
            const auto ref = lmwReference(base, W, H, r, kind);
            // A maximum or minimum is one of the input values and must match exactly. The mean may
            // round differently depending on how the sum is built, hence 2e-6.
            for (std::size_t i = 0; i < p.size(); ++i) ASSERT_NEAR(p[i], ref[i], kind == 2 ? 2e-6 : 0) << i;
        }
    }
}

TEST(LocalMaskWeights, EdgeAndFeatherRadiiAndCancel) {
    LocalMask m;
    m.edgeAmount = 50;
    m.featherRadius = 100;
    EXPECT_EQ(masque_detail::rayonBord(m, 1000, 800), 16);
    EXPECT_EQ(masque_detail::rayonFlou(m, 1000, 800), 32);
    // Radii are whole pixels: on 3000x2000 an amount of 1 still gives one pixel, while 0.5 rounds
    // down to none. NaN must also give 0, not an arbitrary integer.
    m.edgeAmount = 1;
    EXPECT_EQ(masque_detail::rayonBord(m, 3000, 2000), 1);
    m.edgeAmount = 0.5;
    EXPECT_EQ(masque_detail::rayonBord(m, 3000, 2000), 0);
    m.edgeAmount = NAN;
    EXPECT_EQ(masque_detail::rayonBord(m, 3000, 2000), 0);

    // One selected pixel grows by the edge radius into a square.
    LocalMask dot;
    dot.type = Type::Brush;
    // 0.505 of 100 pixels is 50.5, the centre of pixel 50, and the radius is 0.4 pixel, so the dab
    // reaches that one pixel only.
    dot.dabs = {{0.505, 0.505, 0.004, 1.0, 1, 1, false}};
    dot.edgeAmount = 50;
    const auto g = localMaskWeights(dot, 100, 100, nullptr, nullptr);  // re = 2
    // With radius 2 the square covers 48 to 52. Its corner (52, 48) is about 2.83 away and would
    // be missing from a disc; (53, 50) is just outside the square.
    EXPECT_EQ(lmwAt(g, 100, 50 + 2, 50 - 2), 1.0f);
    EXPECT_EQ(lmwAt(g, 100, 50 + 3, 50), 0.0f);
    // A negative amount shrinks the selection. The single pixel has unselected neighbours within
    // the radius, so nothing is left.
    dot.edgeAmount = -50;
    for (float v : localMaskWeights(dot, 100, 100, nullptr, nullptr)) ASSERT_EQ(v, 0.0f);

    // Cancellation and an empty size both give an empty vector, so a caller must check the size
    // before indexing.
    const CancelToken set(true);
    EXPECT_TRUE(localMaskWeights(LocalMask{}, 10, 10, nullptr, &set).empty());
    EXPECT_TRUE(localMaskWeights(LocalMask{}, 0, 10, nullptr, nullptr).empty());
    // Five values cannot fill a 2x3 plane; the refinement reports false for the mismatch.
    std::vector<float> wrong(5);
    EXPECT_FALSE(refineLocalMaskWeights(wrong, 2, 3, LocalMask{}, nullptr));
}

// Adjustments of a fully selected plain mask on a flat colour.
TEST(LocalMasks, AdjustmentsOnAFullySelectedPixel) {
    struct Case {
        const char* name;
        std::function<void(LocalMask&)> setup;
        float in, out;
    };
    // Worked values: exposure is capped at 4 stops, so 0.01 * 16 = 0.16. Contrast -100 gives 0.1 +
    // 0.6 * (0.5 - 0.1) = 0.34. Opacity 50 lies half way between 0.2 and the exposed 0.4. The
    // reversed curve maps 0.25 to 0.75.
    const Case cases[] = {
        {"exposure 10 acts as 4", [](LocalMask& m) { m.adjust.exposure = 10; }, 0.01f, 0.16f},
        {"white stays white", [](LocalMask& m) { m.adjust.exposure = 2; }, 1.0f, 1.0f},
        {"contrast -100 pulls 60 % to grey", [](LocalMask& m) { m.adjust.contrast = -100; }, 0.1f, 0.34f},
        {"opacity 150 acts as 100", [](LocalMask& m) { m.adjust.exposure = 1, m.opacity = 150; }, 0.2f, 0.4f},
        {"opacity 50 blends half", [](LocalMask& m) { m.adjust.exposure = 1, m.opacity = 50; }, 0.2f, 0.3f},
        {"opacity 0 skips", [](LocalMask& m) { m.adjust.exposure = 1, m.opacity = 0; }, 0.2f, 0.2f},
        {"hidden skips", [](LocalMask& m) { m.adjust.exposure = 1, m.visible = false; }, 0.2f, 0.2f},
        {"default adjust with effects skips",
         [](LocalMask& m) { m.effets.grain.amount = 50, m.featherRadius = 10; }, 0.2f, 0.2f},
        {"curve", [](LocalMask& m) { m.adjust.curve = {{0, 255}, {255, 0}}; }, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalMask m;
        m.x2 = 0;
        m.y2 = 0;
        m.inverted = true;  // weight 1 everywhere
        // The setup runs after the full selection is made, so a case can still override any part
        // of the mask.
        c.setup(m);
        ImageF32 im = testimg::uni(6, 4, c.in, c.in, c.in);
        applyLocalMasks(im, {m}, nullptr, nullptr);
        for (float v : im.data) ASSERT_NEAR(v, c.out, 1e-5);
    }
}

TEST(LocalMasks, ColourAdjustmentsOnAFullySelectedPixel) {
    struct Case {
        const char* name;
        std::function<void(LocalMask::Adjust&)> setup;
        std::array<float, 3> in, out;
    };
    // Saturation 100 doubles the distance from luminance: Y = 0.2126 * 0.6 + 0.7874 * 0.4 =
    // 0.44252, so 0.6 becomes 0.75748 and 0.4 becomes 0.35748. Contrast 100 divides the distance
    // from grey by 0.7: 0.5 + 0.25 / 0.7 = 0.85714. The targeted shift turns red into yellow, and
    // leaves it alone when tcHue points elsewhere.
    const Case cases[] = {
        {"temperature", [](LocalMask::Adjust& a) { a.temperature = 50; }, {0.5f, 0.5f, 0.5f}, {0.55f, 0.5f, 0.45f}},
        {"highlights", [](LocalMask::Adjust& a) { a.highlights = 100; }, {0.9f, 0.9f, 0.9f}, {0.99072f, 0.99072f, 0.99072f}},
        {"shadows", [](LocalMask::Adjust& a) { a.shadows = 100; }, {0.1f, 0.1f, 0.1f}, {0.19072f, 0.19072f, 0.19072f}},
        {"clarity", [](LocalMask::Adjust& a) { a.clarity = 100; }, {0.6f, 0.6f, 0.6f}, {0.64f, 0.64f, 0.64f}},
        {"contrast", [](LocalMask::Adjust& a) { a.contrast = 100; }, {0.75f, 0.75f, 0.75f},
         {0.8571429f, 0.8571429f, 0.8571429f}},
        {"saturation", [](LocalMask::Adjust& a) { a.saturation = 100; }, {0.6f, 0.4f, 0.4f},
         {0.75748f, 0.35748f, 0.35748f}},
        {"targeted hue", [](LocalMask::Adjust& a) { a.tcHueShift = 100; }, {0.8f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.2f}},
        {"targeted elsewhere", [](LocalMask::Adjust& a) { a.tcHue = 200, a.tcHueShift = 100; }, {0.8f, 0.2f, 0.2f},
         {0.8f, 0.2f, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalMask m;
        m.x2 = m.y2 = 0;
        m.inverted = true;
        c.setup(m.adjust);
        ImageF32 im = testimg::uni(300, 2, c.in[0], c.in[1], c.in[2]);  // more than one block per row
        applyLocalMasks(im, {m}, nullptr, nullptr);
        for (std::size_t i = 0; i < im.data.size(); ++i) ASSERT_NEAR(im.data[i], c.out[i % 3], 2e-6) << i;
    }
}

// The second mask selects luminance from 0.5 up. It can match only if it reads the 0.6 left by the
// first one, and then halves it back to 0.3; reading the original picture would leave 0.6.
TEST(LocalMasks, LaterMasksReadWhatEarlierOnesLeft) {
    LocalMask brighten;
    brighten.x2 = brighten.y2 = 0;
    brighten.inverted = true;
    brighten.adjust.exposure = 1;  // 0.3 -> 0.6
    LocalMask onBright;
    onBright.type = Type::Luminance;
    onBright.lumMin = 0.5;
    onBright.lumMax = 1;
    onBright.lumFeather = 0;
    onBright.adjust.exposure = -1;
    ImageF32 im = testimg::uni(4, 4, 0.3f, 0.3f, 0.3f);
    applyLocalMasks(im, {brighten, onBright}, nullptr, nullptr);
    EXPECT_NEAR(im.data[0], 0.3f, 1e-6);
    // The counterpart: on the untouched 0.3 the second mask selects nothing, and the value must
    // stay exactly the same.
    ImageF32 alone = testimg::uni(4, 4, 0.3f, 0.3f, 0.3f);
    applyLocalMasks(alone, {onBright}, nullptr, nullptr);
    EXPECT_EQ(alone.data[0], 0.3f);
}

// The single pass, the feathered plane and the full weights path agree
// with applying the weights of localMaskWeights by hand.
TEST(LocalMasks, EveryPathAppliesTheMaskWeights) {
    RowPool pool(2);
    ScopedRowPool scope(pool);
    const int W = 64, H = 48;
    ImageF32 base(W, H);
    // The ramp stays between 0.2 and about 0.89, so the input needs no clipping, and the channels
    // differ by 0.1 so that saturation has something to act on.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) base.row(y)[3 * x + c] = 0.2f + 0.5f * float(x) / W + 0.1f * c;
    for (auto [edge, feather] : {std::pair{0.0, 0.0}, std::pair{0.0, 40.0}, std::pair{60.0, 30.0}}) {
        SCOPED_TRACE(std::to_string(edge) + " " + std::to_string(feather));
        LocalMask m;
        m.type = Type::Radial;
        m.rx = 0.25;
        m.adjust.exposure = -1;
        m.adjust.saturation = 40;
        m.edgeAmount = edge;
        m.featherRadius = feather;
        // The weights come from the unchanged base, which applyLocalMasks leaves alone because it
        // works on the copy im.
        const auto w = localMaskWeights(m, W, H, base.data.data(), nullptr);
        ImageF32 im = base;
        applyLocalMasks(im, {m}, nullptr, nullptr);
        int changed = 0;
        for (int i = 0; i < W * H; ++i) {
            const float* in = base.data.data() + 3 * i;
            const float* out = im.data.data() + 3 * i;
            // Exposure -1 then saturation: the blend of the adjusted value.
            const float e[3] = {in[0] * 0.5f, in[1] * 0.5f, in[2] * 0.5f};
            const float Y = 0.2126f * e[0] + 0.7152f * e[1] + 0.0722f * e[2];
            for (int c = 0; c < 3; ++c) {
                // Saturation 40 scales the distance from luminance by 1 + 40 / 100 = 1.4. The
                // order matters: exposure comes first, then luminance is taken from the exposed
                // colour.
                const float adj = std::clamp(Y + (e[c] - Y) * 1.4f, 0.0f, 1.0f);
                ASSERT_NEAR(out[c], in[c] + (adj - in[c]) * std::min(w[std::size_t(i)], 1.0f), 1e-6) << i;
            }
            changed += out[0] != in[0];
        }
        // Guards against a mask that selects nothing, for which the comparison above would hold
        // trivially.
        EXPECT_GT(changed, 100);
    }
}

// Depth masks use the map the render prepared on every path, also when the
// mask's own "map" file is not there (restored catalogue resources).
TEST(LocalMasks, DepthMasksUseThePreparedMapOnEveryPath) {
    const auto prepared = lmwDepth(8, 8, 0.2f);
    LocalMask m;
    m.type = Type::Depth;
    m.depth.map = "/nonexistent/restored-map.png";
    m.depth.mapHash = "0123456789abcdef";
    m.adjust.exposure = 1;
    // Edge 0 and edge 100 send the mask through different paths. On a map of uniform depth the
    // edge step changes nothing, so both must turn 0.2 into 0.4.
    for (double edge : {0.0, 100.0}) {
        SCOPED_TRACE(edge);
        m.edgeAmount = edge;
        ImageF32 im = testimg::uni(40, 30, 0.2f, 0.2f, 0.2f);
        applyLocalMasks(im, {m}, nullptr, prepared.get());
        // The index is the red value of pixel (20, 15), the middle of the 40x30 picture.
        EXPECT_NEAR(im.data[3 * (15 * 40 + 20)], 0.4f, 1e-6);
    }
    m.effets.halation.amount = 10;
    m.edgeAmount = 0;
    ImageF32 im = testimg::uni(40, 30, 0.2f, 0.2f, 0.2f);
    // The callback paints 0.9 whatever the effect settings, so 0.9 in the result means that the
    // mask found the prepared map and weighs 1.
    appliquerEffetsMasques(
        im, {m}, EtageEffetMasque::Halation, [](ImageF32& c, const LocalMask::Effets&) {
            for (float& v : c.data) v = 0.9f;
        },
        nullptr, prepared.get());
    EXPECT_NEAR(im.data[0], 0.9f, 1e-6);
}

TEST(LocalMasks, EffectsRunOnlyForTheirStageAndBlendThroughTheWeights) {
    LocalMask grain;
    grain.effets.grain.amount = 20;
    grain.x2 = 1;  // weight x across the width
    grain.y2 = 0;
    LocalMask halation;
    halation.effets.halation.amount = 20;
    LocalMask outside;
    outside.effets.grain.amount = 20;
    outside.type = Type::Radial;
    outside.cx = 5;  // far outside the picture
    outside.feather = -1;
    int calls = 0;
    // The picture is black and the effect paints white, so each blended pixel equals its weight:
    // column 3 must read 0.35.
    const auto effect = [&](ImageF32& c, const LocalMask::Effets& e) {
        ++calls;
        EXPECT_EQ(e.grain.amount, 20);
        for (float& v : c.data) v = 1.0f;
    };
    ImageF32 im = testimg::uni(10, 2, 0, 0, 0);
    appliquerEffetsMasques(im, {grain, halation, outside}, EtageEffetMasque::Grain, effect, nullptr);
    // Two of the three masks carry grain, and the halation mask is passed over at this stage. The
    // mask placed off the picture must leave the pixels as they are.
    EXPECT_EQ(calls, 2);
    for (int x = 0; x < 10; ++x) EXPECT_NEAR(im.row(1)[3 * x], (x + 0.5f) / 10.0f, 1e-6);

    const CancelToken set(true);
    ImageF32 untouched = testimg::uni(10, 2, 0, 0, 0);
    appliquerEffetsMasques(untouched, {grain}, EtageEffetMasque::Grain, effect, &set);
    // Entry 27 is the red value of the last pixel in the first row, where the weight is 0.95 and a
    // blend would show most clearly.
    EXPECT_EQ(untouched.data[27], 0.0f);
    // Stage 9 matches no effect of this mask. The count still being 2 covers both this call and
    // the cancelled one.
    appliquerEffetsMasques(untouched, {grain}, EtageEffetMasque(9), effect, nullptr);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace vantorel::engine::ops
