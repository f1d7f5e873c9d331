#include "engine/compute/gris_octets.h"

#include <cstring>

#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

inline std::uint8_t grisPlain(const float* p) {
    const float f = 255.0f * (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) + 0.5f;
    // Compared in float first: a NaN or huge value never reaches the conversion.
    return static_cast<std::uint8_t>(f >= 255.0f ? 255 : (f > 0.0f ? static_cast<int>(f) : 0));
}

using simd::F4;
using simd::I4;

// The levels of four pixels from twelve floats.
inline I4 grisQuatre(const float* p) {
    const F4 a = simd::load(p), b = simd::load(p + 4), c = simd::load(p + 8);
    // a = r0 g0 b0 r1, b = g1 b1 r2 g2, c = b2 r3 g3 b3
    const F4 rab = ARL_MELANGER(a, b, 0, 3, 6, 0), gab = ARL_MELANGER(a, b, 1, 4, 7, 0), bab = ARL_MELANGER(a, b, 2, 5, 0, 0);
    const F4 r = ARL_MELANGER(rab, c, 0, 1, 2, 5), g = ARL_MELANGER(gab, c, 0, 1, 2, 6);
    const F4 bl = ARL_MELANGER(bab, c, 0, 1, 4, 7);
    const F4 f = 255.0f * (0.2126f * r + 0.7152f * g + 0.0722f * bl) + 0.5f;
    const F4 borne = simd::select<F4>(f >= 255.0f, simd::splat(255.0f), simd::select<F4>(f > 0.0f, f, simd::splat(0.0f)));
    return __builtin_convertvector(borne, I4);
}

}  // namespace

void grisOctets(const float* rgb, std::size_t n, std::uint8_t* out) {
    std::size_t x = 0;
    if (simd::niveau() >= simd::Niveau::sse) {
        for (; x + 4 <= n; x += 4) {
            const I4 q = grisQuatre(rgb + 3 * x);
            for (int k = 0; k < 4; ++k) out[x + k] = static_cast<std::uint8_t>(q[k]);
        }
    }
    for (; x < n; ++x) out[x] = grisPlain(rgb + 3 * x);
}

}  // namespace vantorel::engine
