/*
 * Checks that the relief stage adds one scaled luminance detail value to all three channels of a
 * pixel and stops at zero. The expected result is built from the same luminance plane, radius and
 * attenuated detail helpers, so only the gain and the clamp are tested independently. A second
 * test covers inputs that must stay as they are, a cancelled call and the sparing of faces through
 * a mask.
 */
#include "engine/ops/detail/relief.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ops/flou_boite.h"

namespace vantorel::engine::ops {
namespace {

ImageF32 reliefMotif(int w, int h) {
    ImageF32 img(w, h);
    // Red runs from 0.40 to 0.48, with green 0.1 and blue 0.2 lower. At x = 1, y = 0 the step is 7
    // % 5 = 2, giving 0.44, 0.34 and 0.24.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) img.row(y)[3 * x + c] = 0.4f + 0.02f * float((x * 7 + y * 3) % 5) - 0.1f * c;
    return img;
}

TEST(ReliefOp, AddsTheScaledDetailClampedAtZero) {
    const int W = 60, H = 40;
    const ImageF32 ref = reliefMotif(W, H);
    const std::vector<float> detail =
        detailAttenue(planLuminance(ref), W, H, rayonRelief(W), 0.0016f, nullptr);
    struct Case {
        double force;
        float k;
    };
    // The gain is force / 100 * 1.5, so 40 gives 0.6. Force 250 acts as 100, and -100 would give
    // -1.5 but is limited to -1.
    const Case cases[] = {{100, 1.5f}, {250, 1.5f}, {-100, -1.f}, {40, 0.6f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.force);
        ImageF32 img = ref;
        ReliefSettings r;
        r.force = c.force;
        appliquerRelief(img, r, RasterMaskData{}, nullptr);
        for (int i = 0; i < W * H; ++i)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(img.data[3 * i + ch], std::max(ref.data[3 * i + ch] + c.k * detail[i], 0.f), 1e-6);
    }
    // Blue sits near 0.2: a strong negative force would push some below 0.
    ImageF32 sombre = ref;
    // With blue at zero, any negative offset would go below the floor.
    for (std::size_t i = 2; i < sombre.data.size(); i += 3) sombre.data[i] = 0.0f;
    ReliefSettings r;
    r.force = -100;
    appliquerRelief(sombre, r, RasterMaskData{}, nullptr);
    for (std::size_t i = 2; i < sombre.data.size(); i += 3) ASSERT_GE(sombre.data[i], 0.f);
}

TEST(ReliefOp, NeutralCasesAndSparedFaces) {
    ReliefSettings r;
    r.force = 100;
    struct Case {
        const char* nom;
        ImageF32 img;
    };
    ImageF32 plat(30, 30);
    std::fill(plat.data.begin(), plat.data.end(), 0.5f);
    // A side of two pixels is too small for relief, and a flat image has no detail to add.
    const Case cases[] = {{"2 x n", reliefMotif(2, 30)}, {"n x 2", reliefMotif(30, 2)}, {"flat", plat}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nom);
        ImageF32 img = c.img;
        appliquerRelief(img, r, RasterMaskData{}, nullptr);
        for (std::size_t i = 0; i < img.data.size(); ++i) ASSERT_NEAR(img.data[i], c.img.data[i], 1e-7);
    }
    const ImageF32 ref = reliefMotif(60, 40);
    ImageF32 img = ref;
    // Already cancelled on entry, so the image stays intact and can be reused for the face check
    // below.
    const CancelToken stop(true);
    appliquerRelief(img, r, RasterMaskData{}, &stop);
    EXPECT_EQ(img.data, ref.data);

    // Left half a face: spared; right half gains contrast.
    RasterMaskData visage;
    // Two weights stretch over 60 columns. Only the outer ten columns on each side are compared,
    // because the weight changes across the middle.
    visage.width = 2;
    visage.height = 1;
    visage.weights = {255, 0};
    r.epargnerVisages = true;
    appliquerRelief(img, r, visage, nullptr);
    double gauche = 0, droite = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 10; ++x) gauche += std::fabs(img.row(y)[3 * x] - ref.row(y)[3 * x]);
        for (int x = 50; x < 60; ++x) droite += std::fabs(img.row(y)[3 * x] - ref.row(y)[3 * x]);
    }
    EXPECT_LT(gauche, 1e-6);
    EXPECT_GT(droite, 0.1);
}

}  // namespace
}  // namespace vantorel::engine::ops
