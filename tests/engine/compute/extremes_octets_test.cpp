#include "engine/compute/extremes_octets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

// Rows of every length around the vector blocks (16 and 48 bytes) and past
// the 255 blocks after which the byte lanes are widened, against a byte by
// byte count.
TEST(ExtremesOctets, CountsMatchAByteByByteCountAtEveryLengthAndPeriod) {
    std::mt19937 alea(7);
    for (int periode : {3, 4}) {
        for (int octets : {0, 1, 15, 16, 47, 48, 49, 255 * 48, 255 * 48 + 5, 256 * 48 + 17, 40000}) {
            SCOPED_TRACE(testing::Message() << "period " << periode << ", " << octets << " bytes");
            std::vector<std::uint8_t> ligne(static_cast<std::size_t>(octets));
            // Mostly ends, so that lanes would wrap if they were not widened.
            for (auto& o : ligne) {
                const unsigned t = alea() % 8;
                o = t < 3 ? 0 : t < 6 ? 255 : std::uint8_t(alea());
            }
            std::uint64_t zeros[4] = {}, pleins[4] = {};
            compterExtremesOctets(ligne.data(), octets, periode, zeros, pleins);
            std::uint64_t z[4] = {}, p[4] = {};
            for (int i = 0; i < octets; ++i) {
                z[i % periode] += ligne[std::size_t(i)] == 0;
                p[i % periode] += ligne[std::size_t(i)] == 255;
            }
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(zeros[c], z[c]) << "channel " << c;
                EXPECT_EQ(pleins[c], p[c]) << "channel " << c;
            }
        }
    }
    // A long row all at 0 (each lane counts far past 255) adds to what the
    // counts already held.
    const std::vector<std::uint8_t> noire(30000, 0);
    std::uint64_t zeros[4] = {1, 2, 3, 4}, pleins[4] = {};
    compterExtremesOctets(noire.data(), 30000, 3, zeros, pleins);
    EXPECT_EQ(zeros[0], 10001u);
    EXPECT_EQ(zeros[1], 10002u);
    EXPECT_EQ(zeros[2], 10003u);
    EXPECT_EQ(zeros[3], 4u);
    EXPECT_EQ(pleins[0] + pleins[1] + pleins[2], 0u);
}

}  // namespace
}  // namespace vantorel::engine
