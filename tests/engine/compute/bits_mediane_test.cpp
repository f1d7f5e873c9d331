// The median threshold bitmaps of grey bytes against the plain comparisons,
// bit for bit, for every median and for row lengths that end inside a word
// and inside a group of lanes (run once per vector level with the other
// kernels).

#include "engine/compute/bits_mediane.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vantorel::engine {
namespace bits_mediane_essai {

TEST(SimdBitsMediane, GivesThePlainComparisonsBits) {
    std::mt19937 gen(9);
    std::vector<std::uint8_t> v(300);
    for (std::uint8_t& o : v) o = std::uint8_t(gen());
    for (int i = 0; i < 40; ++i) v[std::size_t(i)] = std::uint8_t(i % 3 == 0 ? 0 : (i % 3 == 1 ? 255 : 128));
    for (int n : {1, 15, 16, 63, 64, 65, 130, 300}) {
        const int mots = (n + 63) / 64;
        for (int med = 0; med < 256; ++med) {
            std::vector<std::uint64_t> s(std::size_t(mots), ~0ull), k(std::size_t(mots), ~0ull);
            bitsMediane(v.data(), n, med, s.data(), k.data());
            for (int x = 0; x < 64 * mots; ++x) {
                const int o = v[std::size_t(x)];
                const bool seuil = x < n && o > med, garde = x < n && (o < med - 4 || o > med + 4);
                ASSERT_EQ(seuil, bool((s[std::size_t(x / 64)] >> (x % 64)) & 1)) << n << " " << med << " " << x;
                ASSERT_EQ(garde, bool((k[std::size_t(x / 64)] >> (x % 64)) & 1)) << n << " " << med << " " << x;
            }
        }
    }
}

}  // namespace bits_mediane_essai
}  // namespace vantorel::engine
