#include "engine/ops/detail/defringe.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/compute/colour.h"
#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// A 16 x 12 field of grey g with a black block on columns 0..5 (edge at
// columns 5 and 6) unless `withEdge` is false.
ImageF32 defringeField(float g, bool withEdge) {
    ImageF32 img(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) img.data[3 * (y * 16 + x) + c] = withEdge && x < 6 ? 0.0f : g;
    return img;
}

void defringeSet(ImageF32& img, int x, int y, float hue, float sat, float light) {
    const float hsl[3] = {hue, sat, light};
    hslToRgb(hsl, &img.data[3 * (y * img.width + x)]);
}

float* defringePx(ImageF32& img, int x, int y) { return &img.data[3 * (y * img.width + x)]; }

TEST(Defringe, OffSettingsAndTinyImagesStay) {
    for (double amount : {0.0, -5.0, std::nan("")}) {
        ImageF32 img = defringeField(0.8f, true);
        defringeSet(img, 6, 5, 300, 0.8f, 0.5f);
        const ImageF32 before = img;
        applyDefringe(img, {amount, 300});
        EXPECT_TRUE(sameBytes(img, before)) << amount;
    }
    const ImageF32 before = awkwardImage();  // 3 x 2
    ImageF32 img = before;
    applyDefringe(img, {100, 300});
    EXPECT_TRUE(sameBytes(img, before));
}

TEST(Defringe, HueWindowAroundAnEdge) {
    struct Case {
        float hue, sat;
        float weight;  // expected pull towards grey
    };
    const Case cases[] = {{300, 0.8f, 1}, {322.5f, 0.8f, 0.5f}, {277.5f, 0.8f, 0.5f}, {345, 0.8f, 0},
                          {120, 0.8f, 0}, {300, 0.015f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hue << " " << c.sat);
        ImageF32 img = defringeField(1.0f, true);
        defringeSet(img, 7, 5, c.hue, c.sat, 0.5f);
        const ImageF32 before = img;
        const ImageF32 out = runOneAndFour(img, [](ImageF32& im) { applyDefringe(im, {100, 300}); });
        const float* in = &before.data[3 * (5 * 16 + 7)];
        const float* o = &out.data[3 * (5 * 16 + 7)];
        const float y = 0.2126f * in[0] + 0.7152f * in[1] + 0.0722f * in[2];
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(o[k], in[k] + (y - in[k]) * c.weight, 1e-5f) << k;
    }
}

TEST(Defringe, AmountAndHueAreNormalised) {
    ImageF32 img = defringeField(1.0f, true);
    defringeSet(img, 8, 3, 310, 0.7f, 0.4f);
    defringeSet(img, 6, 0, 300, 0.9f, 0.5f);
    ImageF32 ref = img;
    applyDefringe(ref, {100, 300});
    for (Defringe d : {Defringe{150, 300}, Defringe{100, -60}, Defringe{100, 660}}) {
        ImageF32 out = img;
        applyDefringe(out, d);
        EXPECT_TRUE(sameBytes(out, ref)) << d.amount << " " << d.hueDeg;
    }
    // The border row has no edge value of its own but lies within the
    // dilation of the edge below it.
    const float* border = defringePx(ref, 6, 0);
    EXPECT_NEAR(border[0], border[1], 1e-6f);
}

TEST(Defringe, FarFromEdgesNothingMovesAndOutOfRangeSurvives) {
    // Purple on a grey of the same luminance: no edge anywhere.
    ImageF32 img = defringeField(0.0f, false);
    defringeSet(img, 8, 6, 300, 0.8f, 0.5f);
    const float* p = defringePx(img, 8, 6);
    const float lum = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            if (x != 8 || y != 6)
                for (int c = 0; c < 3; ++c) defringePx(img, x, y)[c] = lum;
    const ImageF32 before = img;
    applyDefringe(img, {100, 300});
    EXPECT_TRUE(sameBytes(img, before));
    // An edge 4 columns away from a purple pixel leaves it; one 3 away does not.
    ImageF32 far = defringeField(1.0f, true);
    defringeSet(far, 10, 5, 300, 0.8f, 0.5f);  // nearest edge value at column 6
    defringePx(far, 14, 9)[0] = 1.7f;          // headroom far from anything purple
    const ImageF32 farBefore = far;
    applyDefringe(far, {100, 300});
    EXPECT_EQ(defringePx(far, 14, 9)[0], 1.7f);
    const bool moved = !sameBytes(far, farBefore);
    EXPECT_TRUE(moved) << "the purple pixel makes its own edges";
    ImageF32 near = defringeField(1.0f, true);
    defringeSet(near, 9, 5, 300, 0.8f, 0.5f);
    applyDefringe(near, {100, 300});
    EXPECT_NEAR(defringePx(near, 9, 5)[0], defringePx(near, 9, 5)[1], 1e-6f);
}

}  // namespace
}  // namespace vantorel::engine::ops
