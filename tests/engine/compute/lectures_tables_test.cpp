// The four-lane table and pixel reads against the plain reads they stand
// for, at random places and at both ends of their tables.

#include "engine/compute/lectures_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace vantorel::engine::simd {
namespace {

TEST(SimdLecturesTables, PairsAndNodesAreThePlainReads) {
    std::mt19937 gen(41);
    std::vector<float> t(4097);
    for (float& v : t) v = std::uniform_real_distribution<float>(-2, 2)(gen);
    std::vector<uint16_t> s(32 * 32 * 32 * 3 + 1);
    for (uint16_t& v : s) v = uint16_t(gen());
    for (int essai = 0; essai < 2000; ++essai) {
        I4 j, c;
        for (int l = 0; l < 4; ++l) {
            // The first and last places come up often.
            const int u = int(gen() % 8);
            j[l] = u == 0 ? 0 : u == 1 ? 4095 : int(gen() % 4096);
            c[l] = 3 * (u == 0 ? 0 : u == 1 ? 32 * 32 * 32 - 1 : int(gen() % (32 * 32 * 32)));
        }
        F4 a, b, noeud[3];
        lirePaires(t.data(), j, a, b);
        lireNoeuds(s.data(), c, noeud);
        for (int l = 0; l < 4; ++l) {
            EXPECT_EQ(a[l], t[std::size_t(j[l])]) << l;
            EXPECT_EQ(b[l], t[std::size_t(j[l]) + 1]) << l;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(noeud[k][l], float(s[std::size_t(c[l] + k)])) << l << " " << k;
        }
    }
}

TEST(SimdLecturesTables, RgbPixelsSplitIntoChannelsAndBack) {
    float p[12], retour[12];
    for (int i = 0; i < 12; ++i) p[i] = float(i) + 0.25f * float(i % 5) - 7.0f;
    F4 c[3];
    separerRgb(p, c);
    for (int l = 0; l < 4; ++l)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c[k][l], p[3 * l + k]) << l << " " << k;
    // Distinct channels going back, so that a lane taken from the wrong one shows.
    for (int k = 0; k < 3; ++k) c[k] = c[k] * float(k + 2);
    entrelacerRgb(c, retour);
    for (int l = 0; l < 4; ++l)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(retour[3 * l + k], p[3 * l + k] * float(k + 2)) << l << " " << k;
}

}  // namespace
}  // namespace vantorel::engine::simd
