#include "engine/compute/effets_rgb8.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantorel::engine::simd {
namespace {

#if defined(ARL_EFFETS_RGB8)
__attribute__((target("avx2"))) void separerPuisJoindre(const float* px, float* canaux, float* retour) {
    F8 c[3];
    separerRgb8(px, c);
    std::memcpy(canaux, c, sizeof c);
    joindreRgb8(c, retour);
}
#endif

// Eight pixels' channels come out in pixel order, and back as they were,
// bit for bit (negative zero and NaN payloads included).
TEST(EffetsRgb8, SeparatesAndJoinsEightPixels) {
#if defined(ARL_EFFETS_RGB8)
    if (!avx2()) GTEST_SKIP() << "no AVX2";
    float px[24], canaux[24], retour[24];
    for (int i = 0; i < 24; ++i) px[i] = float(i) + 0.25f;
    px[7] = -0.0f;
    const uint32_t nan = 0x7fc01234u;
    std::memcpy(&px[13], &nan, 4);
    separerPuisJoindre(px, canaux, retour);
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::memcmp(&canaux[k * 8 + j], &px[3 * j + k], 4), 0) << "pixel " << j << " channel " << k;
    EXPECT_EQ(std::memcmp(retour, px, sizeof px), 0);
#else
    GTEST_SKIP() << "x86-64 GCC only";
#endif
}

}  // namespace
}  // namespace vantorel::engine::simd
