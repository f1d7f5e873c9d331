// The cells' running sums against the plain walk they stand for, over
// lengths that cover the pairs and their remainders, runs of one cell and
// neighbours in alternate cells, and sums continued from earlier ones (run
// once per vector level with the other kernels).

#include "engine/compute/sommes_cellules.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

bool memesBitsCellules(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SimdSommesCellules, AddEachSampleInOrderAsThePlainWalk) {
    std::array<float, 256> lin{};
    for (int i = 0; i < 256; ++i) lin[std::size_t(i)] = float(std::pow(i / 255.0, 2.2));
    const double poids[3] = {0.2126, 0.7152, 0.0722};
    static TermesCellules t;
    remplirTermesCellules(poids, lin.data(), t);
    constexpr std::size_t kCellules = 11;
    std::mt19937 gen(43);
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 31u, 256u, 1001u})
        for (int sorte = 0; sorte < 3; ++sorte) {
            SCOPED_TRACE(testing::Message() << n << " samples, kind " << sorte);
            std::vector<uint32_t> octets(n);
            std::vector<uint16_t> cellules(n);
            for (std::size_t i = 0; i < n; ++i) {
                const uint32_t r = gen() & 0xff, g = gen() & 0xff, b = gen() & 0xff;
                octets[i] = r | g << 8 | b << 16 | (gen() & 0xff) << 24;  // the top byte is not read
                // Any cells; one cell throughout; two cells in turn, then runs.
                cellules[i] = uint16_t(sorte == 0 ? gen() % kCellules : sorte == 1 ? 4 : (i % 2 == 0 || i > n / 2 ? 7 : 2));
            }
            // Continued from earlier sums, as a walk over later rows.
            std::vector<SommesCellule> sommes(kCellules), attendues(kCellules);
            std::vector<uint32_t> comptes(kCellules), comptesAttendus(kCellules);
            for (std::size_t c = 0; c < kCellules; ++c) {
                sommes[c] = attendues[c] = {0.1 * double(c), 1.0 / 3.0, 2.0 / 3.0, 0.25 * double(c)};
                comptes[c] = comptesAttendus[c] = uint32_t(c);
            }
            for (std::size_t i = 0; i < n; ++i) {
                const uint32_t o = octets[i];
                const int p[3] = {int(o & 0xff), int(o >> 8 & 0xff), int(o >> 16 & 0xff)};
                SommesCellule& s = attendues[cellules[i]];
                s.luma += 0.2126 * (p[0] / 255.0) + 0.7152 * (p[1] / 255.0) + 0.0722 * (p[2] / 255.0);
                s.r += lin[std::size_t(p[0])];
                s.g += lin[std::size_t(p[1])];
                s.b += lin[std::size_t(p[2])];
                ++comptesAttendus[cellules[i]];
            }
            sommerCellules(octets.data(), cellules.data(), n, t, sommes.data(), comptes.data());
            for (std::size_t c = 0; c < kCellules; ++c) {
                SCOPED_TRACE(c);
                EXPECT_TRUE(memesBitsCellules(sommes[c].luma, attendues[c].luma)) << sommes[c].luma << " " << attendues[c].luma;
                EXPECT_TRUE(memesBitsCellules(sommes[c].r, attendues[c].r)) << sommes[c].r << " " << attendues[c].r;
                EXPECT_TRUE(memesBitsCellules(sommes[c].g, attendues[c].g)) << sommes[c].g << " " << attendues[c].g;
                EXPECT_TRUE(memesBitsCellules(sommes[c].b, attendues[c].b)) << sommes[c].b << " " << attendues[c].b;
                EXPECT_EQ(comptes[c], comptesAttendus[c]);
            }
        }
}

}  // namespace
}  // namespace vantorel::engine
