/*
 * Checks the conversion of film negatives at three levels: the preset lookup, the single-pixel
 * function and the whole-image pass, plus the estimate of the film base from 16-bit scans.
 * Expected pixels come from scale * (base / in)^(1 / gamma), with scale and gamma taken from the
 * preset that the conversion's film id selects. The image pass is then compared with the pixel
 * function, so the numeric cases hold for both. The base estimate is tested on synthetic images
 * whose bright pixels are placed to show which samples are read and which rank is picked.
 */
#include "engine/ops/tone_color/negative_film.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// Leaves the three trims at their defaults, so a test that needs them sets them on the result. The
// film id is passed on unchecked, which lets a case use an unknown one.
NegativeConversion negConv(int mode, float r, float g, float b, const char* film = "generique") {
    NegativeConversion c;
    c.mode = mode;
    c.baseR = r, c.baseG = g, c.baseB = b;
    c.filmType = film;
    return c;
}

TEST(NegativeFilm, PresetTableAndLookup) {
    std::string ids;
    // The table ends at an entry whose id is null, and the joined string pins the order of the
    // entries as well as their ids.
    for (const NegativeFilmPreset* p = negativeFilmPresets(); p->id != nullptr; ++p) ids += std::string(p->id) + " ";
    EXPECT_EQ(ids, "generique portra gold nb ");
    EXPECT_STREQ(negativeFilmPreset("portra").label, "Doux, type Portra");
    EXPECT_EQ(negativeFilmPreset("gold").gammaB, 0.66);
    EXPECT_EQ(negativeFilmPreset("nb").scale, 0.008);
    // The match is exact: an empty id, a capital letter or a trailing space all land on the
    // generic entry instead of failing.
    for (const char* other : {"", "generique", "Portra", "portra "}) EXPECT_STREQ(negativeFilmPreset(other).id, "generique");
}

TEST(NegativeFilm, PixelsOfTheDocumentedCases) {
    struct Case {
        const char* what;
        NegativeConversion conv;
        float in[3];
        float out[3];
    };
    // A pixel at a tenth of the base has base / in = 10, so with scale 0.01 and gamma 0.6 it gives
    // 0.01 * 10^(1 / 0.6) = 0.01 * 46.4.
    const float tenth = 0.01f * std::pow(10.0f, 1.0f / 0.6f);  // about 0.464
    NegativeConversion trimmed = negConv(1, 0.5f, 0.4f, 0.3f);
    trimmed.trimCyan = 100, trimmed.trimMagenta = -100, trimmed.trimYellow = 250;
    // A trim of 100 multiplies its channel by 2^-0.35, about 0.785, and -100 by 2^0.35, about
    // 1.275. The yellow trim of 250 is expected to act as 100, hence the same factor as cyan.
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
        // The tolerance is absolute up to 1 and relative above it, so the capped value 8 is
        // allowed 1.6e-3.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 2e-4f * std::max(1.0f, c.out[i]));
    }
}

TEST(NegativeFilm, NeutralSettingsLeaveTheImageBitForBit) {
    // Mode 0 switches the conversion off. In the other modes one base channel that is zero,
    // negative, NaN or infinite is enough to leave the whole image alone, since the base is a
    // divisor.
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
    // Samples are interleaved RGB, so a step of 3 visits pixels. The comparison is exact and reads
    // from the untouched copy, because the pass works in place.
    for (std::size_t p = 0; p < img.data.size(); p += 3) {
        float out[3];
        negativePixel(c, negativeFilmPreset("gold"), &before.data[p], out);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(img.data[p + i], out[i]);
    }
}

// A 16-bit RGB image filled by f(x, y, channel).
template <class F>
std::vector<std::uint16_t> image16(int w, int h, F f) {
    // Rows follow one another without padding, three samples per pixel. The products are taken in
    // std::size_t before they index the buffer.
    std::vector<std::uint16_t> px(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3 + std::size_t(c)] = f(x, y, c);
    return px;
}

TEST(NegativeFilm, FilmBaseIsTheNinetyNinthPercentileOfEachChannel) {
    // A red ramp across the columns, green at mid scale, blue black.
    std::vector<std::uint16_t> rampe(6000);  // the red of each column
    for (int x = 0; x < 6000; ++x) rampe[std::size_t(x)] = std::uint16_t(std::lround(x * 65535.0 / 5999.0));
    const auto px = image16(6000, 4000, [&](int x, int, int c) -> std::uint16_t {
        return c == 0 ? rampe[std::size_t(x)] : c == 1 ? 32768 : 0;
    });
    // With a step of 23 the grid reads 261 columns, and with 15 it reads 267 rows, 69687 samples
    // in total. Rank 68989 falls in sampled column 258, x = 5934, and 5934 / 5999 gives 0.98917.
    // The green value is 32768 / 65535.
    const auto base = estimerBaseFilm(6000, 4000, px.data());
    ASSERT_TRUE(base.has_value());
    EXPECT_NEAR((*base)[0], 0.98917, 5e-6);
    EXPECT_NEAR((*base)[1], 0.50001, 5e-6);
    EXPECT_EQ((*base)[2], 0.0001);  // the floor, never 0
}

TEST(NegativeFilm, FilmBaseSamplesAGridOfAboutTwoHundredFiftySixSteps) {
    // 6000 x 4000 is read every 23 columns and 15 rows: only the grid counts.
    const auto grille = [](int x, int y, int) -> std::uint16_t { return x % 23 == 0 && y % 15 == 0 ? 65535 : 0; };
    EXPECT_EQ(estimerBaseFilm(6000, 4000, image16(6000, 4000, grille).data())->at(1), 1.0);
    // The inverse image: bright everywhere except on the grid. One sample read off the grid would
    // not show, but a different step would raise the result above the floor.
    const auto horsGrille = [&](int x, int y, int c) -> std::uint16_t { return 65535 - grille(x, y, c); };
    EXPECT_EQ(estimerBaseFilm(6000, 4000, image16(6000, 4000, horsGrille).data())->at(1), 0.0001);

    // Under 512 pixels every pixel counts: of 10000, the sample at rank 9899
    // is bright only once 101 of them are.
    struct Cas {
        int clairs;
        double attendu;
    };
    // With 100 bright pixels the sorted ranks 9900 to 9999 are bright and rank 9899 is still dark.
    // The 101st moves the boundary down by one, onto the rank that is read.
    for (const Cas cas : {Cas{100, 0.0001}, Cas{101, 1.0}}) {
        SCOPED_TRACE(cas.clairs);
        const auto px = image16(100, 100, [&](int x, int y, int) -> std::uint16_t { return y * 100 + x < cas.clairs ? 65535 : 0; });
        EXPECT_EQ(estimerBaseFilm(100, 100, px.data())->at(0), cas.attendu);
    }
}

TEST(NegativeFilm, FilmBaseRefusesImagesUnderEightPixels) {
    // The buffer holds 800 pixels, enough for the largest size tried below, so one image can be
    // read under four different shapes.
    const auto px = image16(8, 100, [](int, int, int) -> std::uint16_t { return 40000; });
    struct Cas {
        int w, h;
        bool estime;
    };
    for (const Cas cas : {Cas{7, 100, false}, Cas{100, 7, false}, Cas{8, 8, true}, Cas{8, 100, true}}) {
        SCOPED_TRACE(std::to_string(cas.w) + "x" + std::to_string(cas.h));
        EXPECT_EQ(estimerBaseFilm(cas.w, cas.h, px.data()).has_value(), cas.estime);
    }
    // The size is acceptable here, so the null pointer alone has to cause the empty result.
    EXPECT_FALSE(estimerBaseFilm(100, 100, nullptr).has_value());
}

}  // namespace
}  // namespace vantorel::engine::ops
