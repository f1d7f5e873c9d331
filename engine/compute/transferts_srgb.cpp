#include "engine/compute/transferts_srgb.h"

#include <cstring>

#include "engine/compute/fast_math.h"
#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

template <class V>
ARL_SIMD_INLINE V transfertsSrgbBorne(V v) {
    return simd::select<V>(v < 0.0f, V{} + 0.0f, simd::select<V>(v > 1.0f, V{} + 1.0f, v));
}

// One vector of samples, each lane the one-float steps.
template <class V, bool encoder>
ARL_SIMD_INLINE void transfertsSrgbVecteur(float* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    v = encoder ? fastmath::encodeSrgb(transfertsSrgbBorne(v)) : fastmath::decodeSrgb(v);
    std::memcpy(p, &v, sizeof v);
}

#if ARL_SIMD_X86
// Four independent vectors a step, their instructions interleaved by GCC's
// scheduler before register allocation (off by default on x86; this file
// compiles with it, engine/CMakeLists.txt): the transfers' chains of
// dependent steps are long, and laid out one after another only about one
// and a half of them fit the processor's window, so that it idles on their
// latency (150 instead of 210 ms for the primaries conversion of 24 MP on 2
// cores). Scheduling moves no rounding.
template <bool encoder>
ARL_SIMD_AVX2 std::size_t transfertsSrgbHuit(float* v, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        transfertsSrgbVecteur<simd::F8, encoder>(v + i);
        transfertsSrgbVecteur<simd::F8, encoder>(v + i + 8);
        transfertsSrgbVecteur<simd::F8, encoder>(v + i + 16);
        transfertsSrgbVecteur<simd::F8, encoder>(v + i + 24);
    }
    for (; i + 8 <= n; i += 8) transfertsSrgbVecteur<simd::F8, encoder>(v + i);
    return i;
}
#endif

template <bool encoder>
void transfertsSrgb(float* v, std::size_t n) {
    std::size_t i = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) i = transfertsSrgbHuit<encoder>(v, n);
#endif
    for (; i + 4 <= n; i += 4) transfertsSrgbVecteur<simd::F4, encoder>(v + i);
    for (; i < n; ++i) {
        const float x = v[i];
        v[i] = encoder ? fastmath::encodeSrgb(x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x)) : fastmath::decodeSrgb(x);
    }
}

}  // namespace

void decoderSrgbValeurs(float* v, std::size_t n) { transfertsSrgb<false>(v, n); }

void encoderSrgbBornesValeurs(float* v, std::size_t n) { transfertsSrgb<true>(v, n); }

}  // namespace vantorel::engine
