#include "engine/ops/effects/paysage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

RasterMaskData paysagePlein() {
    RasterMaskData m;
    m.width = m.height = 2;
    m.weights.assign(4, 255);
    return m;
}

TEST(PaysageEffet, VegetationHueWeights) {
    struct Case {
        float rgb[3];
        float poids;
    };
    const Case cases[] = {{{0, 1, 0}, 1.f},     {{0, 0, 1}, 0.f},     {{0.5f, 0.5f, 0.5f}, 0.f},
                          {{1, 1, 0}, 1.f},     {{1, 0.5f, 0}, 0.f},  {{1, 0.833333f, 0}, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2]);
        EXPECT_NEAR(poidsVertJaune(c.rgb), c.poids, 1e-4);
    }
}

TEST(PaysageEffet, GoldenHourSkyAndVegetation) {
    // Golden hour 100 at Y = 0.85: R x 1.14, G x 1.03, B x 0.8; black stays black.
    PaysageSettings d;
    d.heureDoree = 100;
    ImageF32 img = testimg::uni(8, 8, 0.85f, 0.85f, 0.85f);
    std::fill_n(img.data.begin(), 3, 0.f);
    appliquerPaysage(img, d, nullptr);
    EXPECT_EQ(img.data[0], 0.f);
    EXPECT_NEAR(img.data[30], 0.85f * 1.14f, 1e-5);
    EXPECT_NEAR(img.data[31], 0.85f * 1.03f, 1e-5);
    EXPECT_NEAR(img.data[32], 0.85f * 0.8f, 1e-5);

    // A grey sky pixel only changes luma: Y' = Y - 0.3 Y (1 - Y) at ciel 100.
    PaysageSettings s;
    s.ciel = 100;
    s.masqueCiel = paysagePlein();
    ImageF32 gris = testimg::uni(8, 8, 0.5f, 0.5f, 0.5f);
    appliquerPaysage(gris, s, nullptr);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(gris.data[3 * 9 + c], 0.5f - 0.3f * 0.5f * 0.5f, 1e-5);
    // An empty sky mask with nothing else set changes nothing.
    s.masqueCiel = RasterMaskData{};
    ImageF32 ref = testimg::uni(8, 8, 0.2f, 0.3f, 0.9f), bleu = ref;
    appliquerPaysage(bleu, s, nullptr);
    EXPECT_EQ(bleu.data, ref.data);

    // Green gets the full saturation gain, blue none; flat images carry no detail.
    PaysageSettings v;
    v.vegetation = 100;
    v.masqueVegetation = paysagePlein();
    ImageF32 vert = testimg::uni(8, 8, 0.2f, 0.6f, 0.2f);
    appliquerPaysage(vert, v, nullptr);
    const float Y = 0.2126f * 0.2f + 0.7152f * 0.6f + 0.0722f * 0.2f;
    EXPECT_NEAR(vert.data[3 * 9 + 1], Y + (0.6f - Y) * 1.6f, 1e-5);
    EXPECT_NEAR(vert.data[3 * 9], std::max(Y + (0.2f - Y) * 1.6f, 0.f), 1e-5);
    ImageF32 bleu2 = testimg::uni(8, 8, 0.1f, 0.1f, 0.7f);
    const ImageF32 bleuRef = bleu2;
    appliquerPaysage(bleu2, v, nullptr);
    for (std::size_t i = 0; i < bleu2.data.size(); ++i) ASSERT_NEAR(bleu2.data[i], bleuRef.data[i], 1e-6);
    // A textured blue area still receives the detail, clamped at 0.
    ImageF32 texture = testimg::uni(40, 40, 0.f, 0.f, 0.5f);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) texture.row(y)[3 * x + 2] = (x + y) % 2 ? 0.6f : 0.4f;
    const ImageF32 texRef = texture;
    appliquerPaysage(texture, v, nullptr);
    EXPECT_NE(texture.data, texRef.data);
    for (float c : texture.data) ASSERT_GE(c, 0.f);
}

}  // namespace
}  // namespace vantorel::engine::ops
