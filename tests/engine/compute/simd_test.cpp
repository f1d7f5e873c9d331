#include "engine/compute/simd.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace vantorel::engine {
namespace {

bool sameBitsSimd(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Each lane gives the bits of the scalar form it stands for, NaN, infinities
// and signed zeros included, in the four-lane and in the eight-lane types.
TEST(Simd, LanesGiveTheScalarBits) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float values[8] = {kNan, -kInf, -3.0f, -0.0f, 0.0f, 0.25f, 2.0f, kInf};
    for (int base = 0; base < 8; base += simd::kLanes) {
        const simd::F4 v = simd::load(values + base);
        float clamped[4], absolute[4], chosen[4];
        simd::store(clamped, simd::clampKeepNaN(v, 0.0f, 1.0f));
        simd::store(absolute, simd::absf(v));
        simd::store(chosen, simd::select<simd::F4>(v < 0.0f, -v, v));
        const simd::I4 finite = simd::finite(v);
        for (int k = 0; k < simd::kLanes; ++k) {
            const float x = values[base + k];
            SCOPED_TRACE(x);
            EXPECT_TRUE(sameBitsSimd(clamped[k], x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x)));
            EXPECT_TRUE(sameBitsSimd(absolute[k], std::fabs(x)));
            EXPECT_TRUE(sameBitsSimd(chosen[k], x < 0.0f ? -x : x));
            EXPECT_EQ(finite[k] != 0, std::isfinite(x));
        }
    }
    simd::F8 w;
    std::memcpy(&w, values, sizeof w);
    const simd::F8 one = simd::F8{} + 1.0f;
    const simd::F8 wide = simd::select<simd::F8>(w > one, one, w * 0.5f);
    for (int k = 0; k < 8; ++k) {
        const float x = values[k];
        SCOPED_TRACE(x);
        EXPECT_TRUE(sameBitsSimd(wide[k], x > 1.0f ? 1.0f : x * 0.5f));
    }
}

// The eight-lane helpers, compiled for AVX2 on x86.
ARL_SIMD_AVX2 void lirePairesEtSous(const float* t, const int32_t* e, const simd::I8& at, const simd::I8& ou,
                                    const simd::I8& m, float* lo, float* hi, int32_t* sous) {
    simd::F8 a, b;
    simd::rassemblerPaires(t, at, a, b);
    simd::rangerVoies(lo, a);
    simd::rangerVoies(hi, b);
    simd::rangerVoies(sous, simd::rassemblerSous(e, ou, m));
}

// Pairs of neighbouring table entries and a gather that reads only the
// lanes it is asked for (the others point far off the table), against plain
// reads; and stores past the caches.
TEST(Simd, GathersAndStoresPastTheCaches) {
    float t[17];
    int32_t e[16];
    for (int k = 0; k < 17; ++k) t[k] = 0.5f * float(k) - 3.0f;
    for (int k = 0; k < 16; ++k) e[k] = 1000 + k;
    const simd::I8 at = {0, 5, 9, 2, 15, 7, 3, 11};
    const simd::I8 m = at > 4;
    const simd::I8 loin = simd::select<simd::I8>(m, at, simd::I8{} + (1 << 28));
    float lo[8], hi[8];
    int32_t sous[8];
#if ARL_SIMD_X86
    if (simd::niveauProcesseur() < simd::Niveau::avx2) GTEST_SKIP() << "no AVX2 here";
#endif
    lirePairesEtSous(t, e, at, loin, m, lo, hi, sous);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lo[k], t[at[k]]);
        EXPECT_EQ(hi[k], t[at[k] + 1]);
        EXPECT_EQ(sous[k], m[k] ? e[at[k]] : 0);
    }
    alignas(16) int32_t sortie[8] = {};
    simd::ecrireSansCache(sortie + 4, simd::I4{1, -2, 3, -4});
    simd::finirEcrituresSansCache();
    const int32_t attendu[8] = {0, 0, 0, 0, 1, -2, 3, -4};
    EXPECT_EQ(std::memcmp(sortie, attendu, sizeof attendu), 0);
}

// A level asked for runs unless the processor lacks it; none asked for runs
// the processor's best. The process's level is the one its options ask for
// (ctest runs the vector tests once per ARL_SIMD level).
TEST(Simd, LevelAskedForLoweredToTheProcessors) {
    using simd::Niveau;
    struct Case {
        std::optional<Niveau> voulu;
        Niveau processeur, attendu;
    };
    const Case cases[] = {
        {std::nullopt, Niveau::avx2, Niveau::avx2},      {std::nullopt, Niveau::sse, Niveau::sse},
        {std::nullopt, Niveau::scalaire, Niveau::scalaire}, {Niveau::scalaire, Niveau::avx2, Niveau::scalaire},
        {Niveau::sse, Niveau::avx2, Niveau::sse},        {Niveau::avx2, Niveau::avx2, Niveau::avx2},
        {Niveau::avx2, Niveau::sse, Niveau::sse},        {Niveau::sse, Niveau::scalaire, Niveau::scalaire},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simd::niveauPour(c.voulu, c.processeur), c.attendu)
            << (c.voulu ? static_cast<int>(*c.voulu) : -1) << " on " << static_cast<int>(c.processeur);

    EXPECT_EQ(simd::niveau(), simd::niveauPour(engineOptions().simdLevel, simd::niveauProcesseur()));
#if ARL_SIMD_X86
    EXPECT_GE(simd::niveauProcesseur(), Niveau::sse);  // SSE2 is part of x86-64
#endif
}

}  // namespace
}  // namespace vantorel::engine
