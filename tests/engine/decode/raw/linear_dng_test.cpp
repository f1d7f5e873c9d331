// LinearRaw DNGs read through libtiff: files laid out by hand (tiles of
// 16-bit samples in either byte order, a white and black level, a turned
// picture) and refusals of what the reader does not take.

#include "engine/decode/raw/linear_dng.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/decode/tiff_builder.h"

namespace vantorel {
namespace dng_lineaire_essai {

using testtiff::Builder;
using testtiff::Ifd;

// Two tiles across and one down cover the picture, and neither side is a multiple of 16: the
// second tile has 4 useful columns of 16, and both have 12 useful rows.
constexpr int kW = 20, kH = 12, kTuile = 16;

// Within a channel a step down (300) exceeds a whole row of steps across (190), so no two pixels
// share a value and a misplaced one shows.
uint16_t echantillon(int x, int y, int c) { return uint16_t(100 + 10 * x + 300 * y + 1000 * c); }

// Camera RGB already is linear sRGB here: the matrix is the usual XYZ to linear sRGB one and the
// neutral is 1, 1, 1. The expected output thus needs only the scaling from black (100) to white
// (10100).
std::vector<uint8_t> fichier(bool be, uint32_t orientation, uint32_t echantillons = 3) {
    Builder b(be);
    Ifd ifd;
    ifd.tags = {b.longs(256, {kW}), b.longs(257, {kH}), b.shorts(258, std::vector<uint32_t>(echantillons, 16)),
                b.shorts(259, {1}), b.shorts(262, {34892}), b.shorts(274, {orientation}),
                b.shorts(277, {echantillons}), b.shorts(284, {1}), b.longs(322, {kTuile}), b.longs(323, {kTuile}),
                b.srationals(50721, {3.2404542, -1.5371385, -0.4985314, -0.969266, 1.8760108, 0.041556, 0.0556434,
                                     -0.2040259, 1.0572252}),
                b.rationals(50728, {1, 1, 1, 1, 1, 1}), b.longs(50717, {10100}), b.rationals(50714, {100, 1})};
    for (int ty = 0; ty < kH; ty += kTuile)
        for (int tx = 0; tx < kW; tx += kTuile) {
            // Tiles are written whole, so the formula runs on past the picture's edge, up to x =
            // 31 and y = 15.
            std::vector<uint8_t> t;
            for (int y = 0; y < kTuile; ++y)
                for (int x = 0; x < kTuile; ++x)
                    for (uint32_t c = 0; c < echantillons; ++c) b.put16(t, echantillon(tx + x, ty + y, int(c)));
            ifd.tiles.push_back(t);
        }
    return b.write({ifd});
}

TEST(DngLineaire, TilesInEitherByteOrderAndEveryTurn) {
    struct Cas {
        bool be;
        uint32_t orientation;
    };
    for (const Cas k : {Cas{false, 1}, Cas{true, 1}, Cas{false, 6}, Cas{true, 3}}) {
        const std::vector<uint8_t> octets = fichier(k.be, k.orientation);
        std::string error;
        const std::optional<ImageBuffer> im = lireDngLineaireMemoire(octets.data(), octets.size(), {}, &error);
        ASSERT_TRUE(im.has_value()) << error;
        const bool tourne = k.orientation == 6;
        ASSERT_EQ(im->width, tourne ? kH : kW);
        ASSERT_EQ(im->height, tourne ? kW : kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Where the stored pixel (x, y) must land. Orientation 6 is a quarter turn
                // clockwise and takes (0, 0) to (11, 0), the top right; orientation 3 is a half
                // turn and takes it to (19, 11).
                int dx = x, dy = y;
                if (k.orientation == 6) {
                    dx = kH - 1 - y;
                    dy = x;
                } else if (k.orientation == 3) {
                    dx = kW - 1 - x;
                    dy = kH - 1 - y;
                }
                for (int c = 0; c < 3; ++c) {
                    // The picture's largest sample, 5590, gives 0.549 x 65535, about 35979.
                    const double attendu = (echantillon(x, y, c) - 100.0) / 10000.0 * 65535.0;
                    EXPECT_NEAR(im->pixels[(std::size_t(dy) * im->width + dx) * 3 + c], attendu, 2.0)
                        << x << " " << y << " " << c;
                }
            }
    }
}

TEST(DngLineaire, HalfSizeAveragesBlocks) {
    const std::vector<uint8_t> octets = fichier(false, 1);
    DecodeOptions o;
    o.halfSize = true;
    const std::optional<ImageBuffer> im = lireDngLineaireMemoire(octets.data(), octets.size(), o, nullptr);
    ASSERT_TRUE(im.has_value());
    EXPECT_EQ(im->width, kW / 2);
    EXPECT_EQ(im->height, kH / 2);
    // The samples 100, 110, 400 and 410 average 255, which gives 155 / 10000 x 65535, about 1016.
    const double moyenne = (echantillon(0, 0, 0) + echantillon(1, 0, 0) + echantillon(0, 1, 0) +
                            echantillon(1, 1, 0)) / 4.0;
    EXPECT_NEAR(im->pixels[0], (moyenne - 100) / 10000 * 65535, 2.0);
}

TEST(DngLineaire, RefusesWhatItDoesNotRead) {
    const std::vector<uint8_t> un = fichier(false, 1, 1);
    std::string error;
    EXPECT_FALSE(lireDngLineaireMemoire(un.data(), un.size(), {}, &error).has_value());
    EXPECT_EQ(error, "DNG lineaire non pris en charge (3 echantillons de 16 bits ou flottants attendus)");
    std::vector<uint8_t> coupe = fichier(false, 1);
    coupe.resize(coupe.size() / 3);
    EXPECT_FALSE(lireDngLineaireMemoire(coupe.data(), coupe.size(), {}, nullptr).has_value());
    // Reading this device to its end would never finish, so it has to be refused at the opening.
    EXPECT_FALSE(lireDngLineaire("/dev/zero", {}, &error).has_value());
    EXPECT_EQ(error, "ouverture impossible : /dev/zero");
}

}  // namespace dng_lineaire_essai
}  // namespace vantorel
