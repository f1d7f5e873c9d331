#pragma once
// The engine's SIMD lane types (GCC/Clang vector extensions) and the vector
// level the CPU kernels run at. Every lane does the same IEEE operations as
// the scalar code it stands for, so results are identical whatever the
// instruction set; selects replace branches. Scalars in vector expressions
// are broadcast (v * 2.0f, v < 0.0f).
//
// Lane types:
// - sixteen bytes: four lanes of 32 bits (F4, I4, U4), eight of 16 bits
//   (S8, W8), sixteen bytes (B16); SSE2 on every x86-64, NEON on aarch64,
//   the standard calling convention on every target, so they may cross
//   calls. W4 and B8 (eight bytes) are for loads, stores and widening;
// - 32 bytes (F8, I8, U8 of eight lanes; D4, L4 of four doubles or 64-bit
//   integers): for code compiled for AVX2 (an ARL_SIMD_AVX2 function or an
//   ARL_KERNEL_CLONES one) through always-inlined helpers, so that no such
//   vector crosses a call boundary; pass them by reference where a helper
//   cannot be inlined. The helpers below that need AVX2 instructions
//   (ARL_SIMD_AVX2_INLINE) have lane-by-lane forms on other targets.
//
// Levels (niveau()): scalaire runs the plain loops, sse the four-lane
// kernels, avx2 the eight-lane ones too. ARL_SIMD (EngineOptions::simdLevel)
// picks one for tests and measures; by default the best the processor has.
// Kernels that have no plain loop run their four-lane form at scalaire.
//
// Comparisons give integer lanes of the same width, all bits set where true.
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/compute/engine_options.h"

// 32-byte vectors in always-inlined helpers make GCC and clang note an ABI
// change; none crosses a call.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#define ARL_SIMD_INLINE inline __attribute__((always_inline))

// 1 where the x86-64 forms compile (AVX2 code generation by ARL_SIMD_AVX2,
// the intrinsics of engine/compute/), else 0: the one test of the target in
// kernel code.
#if defined(__x86_64__) && defined(__GNUC__)
#define ARL_SIMD_X86 1
#define ARL_SIMD_AVX2 __attribute__((target("avx2")))
#define ARL_SIMD_AVX2_FMA __attribute__((target("avx2,fma")))
// The AVX-512 roads of the kernels that have one (taken where octetsLarges()
// holds), on sixteen floats or eight doubles.
#define ARL_SIMD_AVX512 __attribute__((target("avx2,avx512f,avx512dq,avx512bw,avx512vl")))
#else
#define ARL_SIMD_X86 0
#define ARL_SIMD_AVX2
#define ARL_SIMD_AVX2_FMA
#define ARL_SIMD_AVX512
#endif
// An always-inlined helper of AVX2 functions taking or giving eight-lane
// values (clang wants the target on both sides of such a call).
#define ARL_SIMD_AVX2_INLINE ARL_SIMD_AVX2 ARL_SIMD_INLINE

#if ARL_SIMD_X86
#include <immintrin.h>
#endif

// Lanes of two vectors of one type picked by constant indices (0.. for the
// first, lanes.. for the second), in GCC's and clang's spelling.
#if defined(__clang__)
#define ARL_MELANGER(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define ARL_MELANGER(a, b, ...) __builtin_shuffle(a, b, decltype((a) < (a)){__VA_ARGS__})
#endif

namespace vantorel::engine::simd {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));

// Two doubles and two 64-bit integers, in sixteen bytes.
typedef double D2 __attribute__((vector_size(16)));
typedef int64_t L2 __attribute__((vector_size(16)));
typedef uint64_t Q2 __attribute__((vector_size(16)));

typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef double D4 __attribute__((vector_size(32)));
typedef int64_t L4 __attribute__((vector_size(32)));

// AVX-512 lanes, passed only between ARL_SIMD_AVX512 functions.
typedef float F16 __attribute__((vector_size(64)));
typedef int32_t I16 __attribute__((vector_size(64)));
typedef uint32_t U16 __attribute__((vector_size(64)));
typedef double D8 __attribute__((vector_size(64)));
typedef int64_t L8 __attribute__((vector_size(64)));

// 16-bit and byte lanes (rows of 8- and 16-bit samples): S signed and W
// unsigned 16 bits, B bytes; the half-width forms (eight bytes) are loaded,
// stored and widened, never passed.
typedef int16_t S8 __attribute__((vector_size(16)));
typedef uint16_t W8 __attribute__((vector_size(16)));
typedef uint16_t W4 __attribute__((vector_size(8)));
typedef uint8_t B16 __attribute__((vector_size(16)));
typedef uint8_t B8 __attribute__((vector_size(8)));

// Lanes of F4 (and of I4, U4).
inline constexpr int kLanes = 4;

inline F4 splat(float v) { return F4{v, v, v, v}; }

inline F4 load(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

// A vector of any lane type from unaligned memory at p, and back; in the
// functions of any target.
template <class V, class T>
ARL_SIMD_INLINE V chargerVoies(const T* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V, class T>
ARL_SIMD_INLINE void rangerVoies(T* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// Lane-wise m ? a : b, m from a comparison (all bits set where true).
inline F4 blend(I4 m, F4 a, F4 b) {
    return reinterpret_cast<F4>((m & reinterpret_cast<I4>(a)) | (~m & reinterpret_cast<I4>(b)));
}

// The same for any lane type V, m from a comparison of V's lanes.
template <class V>
ARL_SIMD_INLINE V select(decltype(V{} < V{}) m, V a, V b) {
    using M = decltype(V{} < V{});
    return (V)((m & (M)a) | (~m & (M)b));
}

// The sign bit cleared, as std::fabs.
inline F4 absf(F4 v) {
    return reinterpret_cast<F4>(reinterpret_cast<I4>(v) & I4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}

// v < lo ? lo : (v > hi ? hi : v): NaN passes through, as in the scalar code.
inline F4 clampKeepNaN(F4 v, float lo, float hi) {
    const F4 l = splat(lo), h = splat(hi);
    return blend(v < l, l, blend(v > h, h, v));
}

// All bits set in the lanes holding a finite value.
inline I4 finite(F4 v) { return (v - v) == splat(0.0f); }

// Correctly rounded square roots, sixteen bytes at a time (the instruction
// on x86-64): the bits of std::sqrt, for any lane type of floats, from any
// function.
template <class V>
ARL_SIMD_INLINE V racine(V v) {
    V r;
    for (int i = 0; i < int(sizeof(V) / 16); ++i) {
        F4 q;
        std::memcpy(&q, reinterpret_cast<const float*>(&v) + 4 * i, sizeof q);
#if ARL_SIMD_X86
        q = reinterpret_cast<F4>(_mm_sqrt_ps(reinterpret_cast<__m128>(q)));
#else
        for (int k = 0; k < 4; ++k) q[k] = __builtin_sqrtf(q[k]);
#endif
        std::memcpy(reinterpret_cast<float*>(&r) + 4 * i, &q, sizeof q);
    }
    return r;
}

// Whether any lane of mask m is set, on any lane count: an OR of its 64-bit
// words.
template <class M>
ARL_SIMD_INLINE bool auMoinsUneVoie(M m) {
    std::uint64_t mots[sizeof(M) / 8];
    std::memcpy(mots, &m, sizeof mots);
    std::uint64_t une = 0;
    for (const std::uint64_t w : mots) une |= w;
    return une != 0;
}

// The sign bits of the lanes (lane k gives bit k): the true lanes of a
// comparison.
ARL_SIMD_INLINE unsigned bitsVoies(I4 m) {
#if ARL_SIMD_X86
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
    unsigned bits = 0;
    for (int k = 0; k < 4; ++k) bits |= (m[k] < 0 ? 1u : 0u) << k;
    return bits;
#endif
}

#if ARL_SIMD_X86
// chargerVoies and rangerVoies for the eight-lane types, in AVX2 functions.
template <class V, class T>
ARL_SIMD_AVX2_INLINE V chargerVoiesAvx2(const T* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V, class T>
ARL_SIMD_AVX2_INLINE void rangerVoiesAvx2(T* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// racine on eight lanes in one instruction, in AVX2 functions.
ARL_SIMD_AVX2_INLINE F8 racineAvx2(F8 v) { return reinterpret_cast<F8>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v))); }

ARL_SIMD_AVX2_INLINE unsigned bitsVoies(I8 m) {
    return static_cast<unsigned>(_mm256_movemask_ps(reinterpret_cast<__m256>(m)));
}

// Whether any lane of a comparison is set, in AVX-512 functions.
ARL_SIMD_AVX512 ARL_SIMD_INLINE bool uneVoie(I16 m) {
    return _mm512_test_epi32_mask(reinterpret_cast<__m512i>(m), reinterpret_cast<__m512i>(m)) != 0;
}
ARL_SIMD_AVX512 ARL_SIMD_INLINE bool uneVoie(L8 m) {
    return _mm512_test_epi64_mask(reinterpret_cast<__m512i>(m), reinterpret_cast<__m512i>(m)) != 0;
}

// t[i] for each of sixteen lanes' i in [0, 8), in AVX-512 functions.
ARL_SIMD_AVX512 ARL_SIMD_INLINE F16 lireHuit(const float* t, I16 i) {
    return reinterpret_cast<F16>(
        _mm512_permutexvar_ps(reinterpret_cast<__m512i>(i), _mm512_castps256_ps512(_mm256_loadu_ps(t))));
}

// t[at] and t[at + 1] for each lane's at: one eight-byte load a lane,
// unpacked (two gathers cost more).
ARL_SIMD_AVX2_INLINE void rassemblerPaires(const float* t, I8 at, F8& lo, F8& hi) {
    const auto paire = [t](int k, int l) __attribute__((always_inline)) {
        const __m128 q = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(t + k)));
        return _mm_loadh_pi(q, reinterpret_cast<const __m64*>(t + l));
    };
    // Lanes 0, 1, 4, 5 in a, 2, 3, 6, 7 in b: each 128-bit half holds two pairs.
    const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(paire(at[0], at[1])), paire(at[4], at[5]), 1);
    const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(paire(at[2], at[3])), paire(at[6], at[7]), 1);
    lo = reinterpret_cast<F8>(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    hi = reinterpret_cast<F8>(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

// t[i] for each lane's i in [0, 8): a table of eight in one register.
ARL_SIMD_AVX2_INLINE F8 lireHuit(const float* t, I8 i) {
    return reinterpret_cast<F8>(_mm256_permutevar8x32_ps(_mm256_loadu_ps(t), reinterpret_cast<__m256i>(i)));
}
ARL_SIMD_AVX2_INLINE I8 permuterHuit(I8 t, I8 i) {
    return reinterpret_cast<I8>(_mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(t), reinterpret_cast<__m256i>(i)));
}

// a * b + c rounded once (std::fma lane for lane), in AVX2 functions with FMA.
ARL_SIMD_AVX2_FMA ARL_SIMD_INLINE F8 fmaAvx2(F8 a, F8 b, F8 c) {
    return reinterpret_cast<F8>(
        _mm256_fmadd_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b), reinterpret_cast<__m256>(c)));
}

// The 24 floats at t (32-byte aligned) truncated to integers and narrowed to
// 0..65535 with saturation, at o.
ARL_SIMD_AVX2_INLINE void entiers16Avx2(const float* t, uint16_t* o) {
    const __m256i a = _mm256_cvttps_epi32(_mm256_load_ps(t)), m = _mm256_cvttps_epi32(_mm256_load_ps(t + 8)),
                  c = _mm256_cvttps_epi32(_mm256_load_ps(t + 16));
    // packus interleaves the two sources by 128-bit halves; the permute puts
    // the four quarters back in order.
    const __m256i am = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, m), 0xD8);
    const __m256i cc = _mm256_permute4x64_epi64(_mm256_packus_epi32(c, c), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), am);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm256_castsi256_si128(cc));
}

// The eight integers of v (each in 0..255) as bytes at o.
ARL_SIMD_AVX2_INLINE void octetsAvx2(I8 v, uint8_t* o) {
    const __m256i e = reinterpret_cast<__m256i>(v);
    const __m128i w16 = _mm_packus_epi32(_mm256_castsi256_si128(e), _mm256_extracti128_si256(e, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(w16, w16));
}

// floor, lane for lane (one rounding instruction).
ARL_SIMD_AVX2_INLINE F8 plancherAvx2(F8 x) { return reinterpret_cast<F8>(_mm256_floor_ps(reinterpret_cast<__m256>(x))); }

// The six floats at p in lanes 0 to 5, zeros in 6 and 7; reads nothing past
// p + 6.
ARL_SIMD_AVX2_INLINE F8 chargerSixAvx2(const float* p) {
    return reinterpret_cast<F8>(_mm256_maskload_ps(p, _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0)));
}

// t[i] for each lane's i, from memory (a gather).
ARL_SIMD_AVX2_INLINE F8 rassembler(const float* t, I8 i) {
    return reinterpret_cast<F8>(_mm256_i32gather_ps(t, reinterpret_cast<__m256i>(i), 4));
}
ARL_SIMD_AVX2_INLINE D4 rassembler(const double* t, I4 i) {
    return reinterpret_cast<D4>(_mm256_i32gather_pd(t, reinterpret_cast<__m128i>(i), 8));
}
ARL_SIMD_AVX2_INLINE I4 rassembler(const int32_t* t, I4 i) {
    return reinterpret_cast<I4>(_mm_i32gather_epi32(t, reinterpret_cast<__m128i>(i), 4));
}
// t[i] for each lane's i where m is set (a comparison), 0 elsewhere: the
// lanes left out read nothing.
ARL_SIMD_AVX2_INLINE I8 rassemblerSous(const int32_t* t, I8 i, I8 m) {
    return reinterpret_cast<I8>(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), t, reinterpret_cast<__m256i>(i),
                                                            reinterpret_cast<__m256i>(m), 4));
}

#if !defined(__clang__)
// rassembler for eight-lane templates of default target that are only ever
// inlined into AVX2 functions: GCC checks a builtin where it lands, not where
// it is written.
template <class V, class I>
ARL_SIMD_INLINE V rassemblerEnGabarit(const float* t, I i) {
    return __builtin_ia32_gathersiv8sf(V{}, t, i, (V)(I{} - 1), 4);
}
#endif

// Lane-wise: a where the sign bit of m is set, else b (one blend; a
// comparison's lanes have all bits alike).
ARL_SIMD_AVX2_INLINE F8 choixSigne(I8 m, F8 a, F8 b) {
    return reinterpret_cast<F8>(
        _mm256_blendv_ps(reinterpret_cast<__m256>(b), reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(m)));
}
ARL_SIMD_AVX2_INLINE I8 choixSigne(I8 m, I8 a, I8 b) {
    return reinterpret_cast<I8>(choixSigne(m, reinterpret_cast<F8>(a), reinterpret_cast<F8>(b)));
}

// Lane-wise a < b ? a : b and a > b ? a : b, one instruction each: b where
// either is NaN, and b of two zeros.
ARL_SIMD_AVX2_INLINE F8 minAvx2(F8 a, F8 b) {
    return reinterpret_cast<F8>(_mm256_min_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
}
ARL_SIMD_AVX2_INLINE F8 maxAvx2(F8 a, F8 b) {
    return reinterpret_cast<F8>(_mm256_max_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
}
ARL_SIMD_AVX2_INLINE I8 minAvx2(I8 a, I8 b) {
    return reinterpret_cast<I8>(_mm256_min_epi32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}
#else
// The same forms lane by lane elsewhere (the same values), so that the
// eight-lane kernels compile on every target.
inline F8 racineAvx2(F8 v) {
    for (int k = 0; k < 8; ++k) v[k] = __builtin_sqrtf(v[k]);
    return v;
}
inline unsigned bitsVoies(I8 m) {
    unsigned bits = 0;
    for (int k = 0; k < 8; ++k) bits |= (m[k] < 0 ? 1u : 0u) << k;
    return bits;
}
inline F8 lireHuit(const float* t, I8 i) {
    F8 r;
    for (int k = 0; k < 8; ++k) r[k] = t[i[k] & 7];
    return r;
}
inline I8 permuterHuit(I8 t, I8 i) {
    I8 r;
    for (int k = 0; k < 8; ++k) r[k] = t[i[k] & 7];
    return r;
}
inline F8 fmaAvx2(F8 a, F8 b, F8 c) {
    for (int k = 0; k < 8; ++k) a[k] = __builtin_fmaf(a[k], b[k], c[k]);
    return a;
}
inline void entiers16Avx2(const float* t, uint16_t* o) {
    for (int k = 0; k < 24; ++k) {
        const int32_t v = static_cast<int32_t>(t[k]);
        o[k] = static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
    }
}
inline void octetsAvx2(I8 v, uint8_t* o) {
    for (int k = 0; k < 8; ++k) o[k] = static_cast<uint8_t>(v[k] < 0 ? 0 : (v[k] > 255 ? 255 : v[k]));
}
inline F8 plancherAvx2(F8 x) {
    for (int k = 0; k < 8; ++k) x[k] = __builtin_floorf(x[k]);
    return x;
}
inline F8 chargerSixAvx2(const float* p) {
    F8 r{};
    for (int k = 0; k < 6; ++k) r[k] = p[k];
    return r;
}
inline F8 rassembler(const float* t, I8 i) {
    F8 r;
    for (int k = 0; k < 8; ++k) r[k] = t[i[k]];
    return r;
}
inline I8 rassemblerSous(const int32_t* t, I8 i, I8 m) {
    I8 r;
    for (int k = 0; k < 8; ++k) r[k] = m[k] != 0 ? t[i[k]] : 0;
    return r;
}
inline void rassemblerPaires(const float* t, I8 at, F8& lo, F8& hi) {
    for (int k = 0; k < 8; ++k) {
        lo[k] = t[at[k]];
        hi[k] = t[at[k] + 1];
    }
}
inline D4 rassembler(const double* t, I4 i) {
    D4 r;
    for (int k = 0; k < 4; ++k) r[k] = t[i[k]];
    return r;
}
inline I4 rassembler(const int32_t* t, I4 i) {
    I4 r;
    for (int k = 0; k < 4; ++k) r[k] = t[i[k]];
    return r;
}
inline F8 choixSigne(I8 m, F8 a, F8 b) { return select<F8>(m >> 31, a, b); }
inline I8 choixSigne(I8 m, I8 a, I8 b) { return select<I8>(m >> 31, a, b); }
inline F8 minAvx2(F8 a, F8 b) { return select<F8>(a < b, a, b); }
inline F8 maxAvx2(F8 a, F8 b) { return select<F8>(a > b, a, b); }
inline I8 minAvx2(I8 a, I8 b) { return select<I8>(a < b, a, b); }
#endif

// Sixteen bytes at p, and the lanes of a comparison of two of them as bits
// (lane k gives bit k).
inline B16 chargerOctets(const uint8_t* p) {
    B16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
using MasqueOctets = decltype(std::declval<B16>() == std::declval<B16>());
inline unsigned bitsOctets(MasqueOctets m) {
#if ARL_SIMD_X86
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(m)));
#else
    unsigned bits = 0;
    for (int k = 0; k < 16; ++k) bits |= (m[k] != 0 ? 1u : 0u) << k;
    return bits;
#endif
}

// Sixteen bytes written at p (16-byte aligned) past the caches where the
// processor can (a non-temporal store), for output that is not read back
// soon; finirEcrituresSansCache() orders them before what follows.
inline void ecrireSansCache(void* p, I4 v) {
#if ARL_SIMD_X86
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), reinterpret_cast<__m128i>(v));
#else
    std::memcpy(p, &v, sizeof v);
#endif
}
inline void finirEcrituresSansCache() {
#if ARL_SIMD_X86
    _mm_sfence();
#endif
}

// The vector levels of the CPU kernels, each running the kernels of the one
// before it too.
enum class Niveau : int { scalaire = 0, sse = 1, avx2 = 2 };

// The best level this processor runs: avx2 with AVX2 and FMA, sse (four
// lanes) on every other x86-64 and on aarch64, scalaire elsewhere.
inline Niveau niveauProcesseur() {
#if ARL_SIMD_X86
    static const Niveau n = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
                                ? Niveau::avx2
                                : Niveau::sse;
    return n;
#elif defined(__aarch64__)
    return Niveau::sse;
#else
    return Niveau::scalaire;
#endif
}

// The level asked for, lowered to the processor's; the processor's when none
// is asked for. Pure.
inline Niveau niveauPour(std::optional<Niveau> voulu, Niveau processeur) {
    return voulu && *voulu < processeur ? *voulu : processeur;
}

// The level the kernels run at: niveauPour(EngineOptions::simdLevel, the
// processor's), read once per process.
inline Niveau niveau() {
    static const Niveau n = niveauPour(engineOptions().simdLevel, niveauProcesseur());
    return n;
}

// AVX-512 with byte permutes (BW and VBMI), for the kernels that have a
// wider road than avx2; only where the kernels run at the avx2 level.
inline bool octetsLarges() {
#if ARL_SIMD_X86
    static const bool oui = niveau() >= Niveau::avx2 && (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw") &&
                                                                                 __builtin_cpu_supports("avx512vbmi"));
    return oui;
#else
    return false;
#endif
}

// Clears the upper halves of the vector registers on a processor with AVX
// (vzeroupper), whatever the level: library code outside the engine may
// leave them set, and every SSE instruction after that pays a merge.
inline void registresPropres() {
#if ARL_SIMD_X86
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    if (avx) __asm__ volatile("vzeroupper");
#endif
}

}  // namespace vantorel::engine::simd
