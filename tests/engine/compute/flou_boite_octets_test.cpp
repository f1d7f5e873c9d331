#include "engine/compute/flou_boite_octets.h"

#include "engine/compute/simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

// The blur the plain way: each pass sums the 2 r + 1 clamped samples of
// every channel along the rows, then along the columns, and truncates.
std::vector<std::uint8_t> flouSimple(std::vector<std::uint8_t> px, int w, int h, std::ptrdiff_t pas, int r,
                                     int passes) {
    const std::int64_t n = 2 * std::int64_t(r) + 1;
    auto octet = [&](const std::vector<std::uint8_t>& v, int x, int y, int c) -> std::int64_t {
        return v[std::size_t(std::clamp(y, 0, h - 1) * pas + std::clamp(x, 0, w - 1) * 4 + c)];
    };
    for (int p = 0; p < passes; ++p) {
        std::vector<std::uint8_t> lignes = px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    std::int64_t s = 0;
                    for (int k = -r; k <= r; ++k) s += octet(px, x + k, y, c);
                    lignes[std::size_t(y * pas + x * 4 + c)] = std::uint8_t(s / n);
                }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    std::int64_t s = 0;
                    for (int k = -r; k <= r; ++k) s += octet(lignes, x, y + k, c);
                    px[std::size_t(y * pas + x * 4 + c)] = std::uint8_t(s / n);
                }
    }
    return px;
}

const simd::Niveau kNiveauxFlou[] = {simd::Niveau::scalaire, simd::Niveau::sse, simd::Niveau::avx2};

// Sizes around the 4-pixel blocks and 16- and 32-byte vectors, radii of the
// short windows (up to 128), of the long ones and past the image, one and
// three passes, rows with padding after them: every level gives the plain
// blur's bytes and leaves the padding as it was.
TEST(FlouBoiteOctets, EveryLevelGivesThePlainBlursBytes) {
    struct Taille {
        int w, h;
    };
    std::mt19937 alea(77);
    for (Taille t : {Taille{1, 1}, Taille{1, 6}, Taille{5, 1}, Taille{3, 4}, Taille{7, 9}, Taille{17, 13},
                     Taille{33, 8}, Taille{61, 37}}) {
        for (int r : {1, 2, 7, 15, 128, 129, 300}) {
            for (int passes : {1, 3}) {
                for (int marge : {0, 12}) {
                    if (r > 128 && t.w * t.h > 700) continue;  // the plain form is slow there
                    SCOPED_TRACE(testing::Message() << t.w << " x " << t.h << ", radius " << r << ", " << passes
                                                    << " passes, padding " << marge);
                    const std::ptrdiff_t pas = std::ptrdiff_t(t.w) * 4 + marge;
                    std::vector<std::uint8_t> source(std::size_t(pas * t.h));
                    for (auto& o : source) o = std::uint8_t(alea());
                    const std::vector<std::uint8_t> attendu = flouSimple(source, t.w, t.h, pas, r, passes);
                    for (simd::Niveau niveau : kNiveauxFlou) {
                        SCOPED_TRACE(testing::Message() << "level " << int(niveau));
                        std::vector<std::uint8_t> px = source;
                        flouBoiteOctets(px.data(), t.w, t.h, pas, r, passes, niveau);
                        ASSERT_EQ(px, attendu);
                    }
                }
            }
        }
    }
}

// Extremes: all 255 (the largest 16-bit sums of the short windows) stays 255,
// a channel that holds one value keeps it among random others, and stripes
// of 0 and 255 give the plain blur's bytes at every level.
TEST(FlouBoiteOctets, ExtremeValuesAndAConstantChannel) {
    const int w = 45, h = 29;
    const std::ptrdiff_t pas = w * 4;
    for (simd::Niveau niveau : kNiveauxFlou) {
        SCOPED_TRACE(testing::Message() << "level " << int(niveau));
        std::vector<std::uint8_t> blanc(std::size_t(pas * h), 255);
        flouBoiteOctets(blanc.data(), w, h, pas, 128, 3, niveau);
        EXPECT_TRUE(std::all_of(blanc.begin(), blanc.end(), [](std::uint8_t o) { return o == 255; }));

        std::mt19937 alea(5);
        std::vector<std::uint8_t> px(std::size_t(pas * h));
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 200 : std::uint8_t(alea());
        flouBoiteOctets(px.data(), w, h, pas, 15, 3, niveau);
        for (std::size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 200) << "byte " << i;

        std::vector<std::uint8_t> rayures(std::size_t(pas * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 4; ++x) rayures[std::size_t(y * pas + x)] = ((x / 4 + y) / 3) % 2 ? 255 : 0;
        std::vector<std::uint8_t> flou = rayures;
        flouBoiteOctets(flou.data(), w, h, pas, 9, 2, niveau);
        EXPECT_EQ(flou, flouSimple(rayures, w, h, pas, 9, 2));
    }
}

TEST(FlouBoiteOctets, NothingToDoLeavesThePixels) {
    std::vector<std::uint8_t> px{1, 2, 3, 4, 200, 100, 50, 25};
    const auto avant = px;
    flouBoiteOctets(px.data(), 2, 1, 8, 0, 3);
    flouBoiteOctets(px.data(), 2, 1, 8, 4, 0);
    flouBoiteOctets(px.data(), 0, 1, 8, 4, 3);
    flouBoiteOctets(nullptr, 2, 1, 8, 4, 3);
    EXPECT_EQ(px, avant);
}

}  // namespace
}  // namespace vantorel::engine
