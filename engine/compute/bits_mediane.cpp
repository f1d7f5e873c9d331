/*
 * Builds both bitmaps a 64-bit word at a time: vector compares fill the whole words, then a plain
 * loop continues from the same x for what remains, or does the entire row below the sse level.
 */
#include "engine/compute/bits_mediane.h"

#include <algorithm>
#include <cstring>

#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

// n must not exceed 64, as each pixel shifts by its own index; the int compares let med - 4 go
// below 0.
void motPlain(const std::uint8_t* v, int n, int med, std::uint64_t& s, std::uint64_t& k) {
    s = 0;
    k = 0;
    for (int x = 0; x < n; ++x) {
        s |= std::uint64_t(v[x] > med) << x;
        k |= std::uint64_t(v[x] < med - 4 || v[x] > med + 4) << x;
    }
}

// Bit k set where lane k of m is all ones.
inline std::uint64_t bitsOctets(simd::B16 m) {
#if ARL_SIMD_X86
    return static_cast<std::uint16_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(m)));
#else
    std::uint64_t b = 0;
    for (int i = 0; i < 16; ++i) b |= std::uint64_t(m[i] >> 7) << i;
    return b;
#endif
}

}  // namespace

void bitsMediane(const std::uint8_t* v, int n, int med, std::uint64_t* seuil, std::uint64_t* garde) {
    int x = 0;
    if (simd::niveau() >= simd::Niveau::sse) {
        using simd::B16;
        // Bounds out of the byte range keep no pixel on their side.
        const auto octets = [](int c) {
            B16 r;
            std::memset(&r, c, sizeof r);
            return r;
        };
        const B16 m = octets(med);
        // With med = 2, lo is 0 and no byte is below it; unclamped, -2 would be stored as byte
        // 254.
        const B16 lo = octets(med - 4 > 0 ? med - 4 : 0), hi = octets(med + 4 < 255 ? med + 4 : 255);
        for (; x + 64 <= n; x += 64) {
            std::uint64_t s = 0, k = 0;
            for (int q = 0; q < 4; ++q) {
                B16 o;
                std::memcpy(&o, v + x + 16 * q, sizeof o);
                // Group q fills bits 16q to 16q + 15.
                s |= bitsOctets(reinterpret_cast<B16>(o > m)) << (16 * q);
                k |= bitsOctets(reinterpret_cast<B16>((o < lo) | (o > hi))) << (16 * q);
            }
            seuil[x / 64] = s;
            garde[x / 64] = k;
        }
    }
    // For n = 150 the vector loop stops at x = 128, leaving 22 pixels for word 2, its upper 42
    // bits zero.
    for (; x < n; x += 64) motPlain(v + x, std::min(64, n - x), med, seuil[x / 64], garde[x / 64]);
}

}  // namespace vantorel::engine
