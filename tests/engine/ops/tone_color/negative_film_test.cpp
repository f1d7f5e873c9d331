#include "engine/ops/tone_color/negative_film.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

NegativeConversion negConv(int mode, float r, float g, float b, const char* film = "generique") {
    NegativeConversion c;
    c.mode = mode;
    c.baseR = r, c.baseG = g, c.baseB = b;
    c.filmType = film;
    return c;
}

TEST(NegativeFilm, PresetTableAndLookup) {
    std::string ids;
    for (const NegativeFilmPreset* p = negativeFilmPresets(); p->id != nullptr; ++p) ids += std::string(p->id) + " ";
    EXPECT_EQ(ids, "generique portra gold nb ");
    EXPECT_STREQ(negativeFilmPreset("portra").label, "Doux, type Portra");
    EXPECT_EQ(negativeFilmPreset("gold").gammaB, 0.66);
    EXPECT_EQ(negativeFilmPreset("nb").scale, 0.008);
    for (const char* other : {"", "generique", "Portra", "portra "}) EXPECT_STREQ(negativeFilmPreset(other).id, "generique");
}

TEST(NegativeFilm, PixelsOfTheDocumentedCases) {
    struct Case {
        const char* what;
        NegativeConversion conv;
        float in[3];
        float out[3];
    };
    const float tenth = 0.01f * std::pow(10.0f, 1.0f / 0.6f);  // about 0.464
    NegativeConversion trimmed = negConv(1, 0.5f, 0.4f, 0.3f);
    trimmed.trimCyan = 100, trimmed.trimMagenta = -100, trimmed.trimYellow = 250;
    const float plus = std::exp2(-0.35f), minus = std::exp2(0.35f);
    const Case cases[] = {
        {"base gives the scale", negConv(1, 0.5f, 0.4f, 0.3f), {0.5f, 0.4f, 0.3f}, {0.01f, 0.01f, 0.01f}},
        {"a tenth of the base", negConv(1, 0.5f, 0.4f, 0.3f), {0.05f, 0.04f, 0.03f}, {tenth, tenth, tenth}},
        {"zero caps at 8", negConv(1, 0.5f, 0.4f, 0.3f), {0.0f, 0.0f, 0.0f}, {8, 8, 8}},
        {"unknown film is generic", negConv(1, 0.5f, 0.4f, 0.3f, "portraa"), {0.5f, 0.4f, 0.3f}, {0.01f, 0.01f, 0.01f}},
        {"portra", negConv(1, 0.5f, 0.4f, 0.3f, "portra"), {0.5f, 0.4f, 0.3f}, {0.014f, 0.014f, 0.014f}},
        {"trims, clamped", trimmed, {0.5f, 0.4f, 0.3f}, {0.01f * plus, 0.01f * minus, 0.01f * plus}},
        {"black and white: lumas only", negConv(2, 0.9f, 0.1f, 0.5f, "nb"), {0.9f, 0.1f, 0.5f},
         {0.008f, 0.008f, 0.008f}},
        {"black and white: hue ignored", negConv(2, 0.9f, 0.1f, 0.5f, "nb"),
         {0.29896f, 0.29896f, 0.29896f},  // the base's luma as a grey
         {0.008f, 0.008f, 0.008f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float out[3];
        negativePixel(c.conv, negativeFilmPreset(c.conv.filmType), c.in, out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 2e-4f * std::max(1.0f, c.out[i]));
    }
}

TEST(NegativeFilm, NeutralSettingsLeaveTheImageBitForBit) {
    for (const NegativeConversion& c : {negConv(0, 0.5f, 0.4f, 0.3f), negConv(1, 0.5f, 0.0f, 0.3f),
                                        negConv(2, -0.5f, 0.4f, 0.3f), negConv(1, 0.5f, NAN, 0.3f),
                                        negConv(1, INFINITY, 0.4f, 0.3f)}) {
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        applyNegativeFilm(img, c);
        EXPECT_TRUE(sameBytes(img, before));
    }
}

TEST(NegativeFilm, ImageMatchesThePixelFunction) {
    NegativeConversion c = negConv(1, 0.6f, 0.35f, 0.2f, "gold");
    c.trimYellow = 30;
    const ImageF32 before = noiseImage(13, 9, 0.0f, 0.7f);
    ImageF32 img = before;
    applyNegativeFilm(img, c);
    for (std::size_t p = 0; p < img.data.size(); p += 3) {
        float out[3];
        negativePixel(c, negativeFilmPreset("gold"), &before.data[p], out);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(img.data[p + i], out[i]);
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
