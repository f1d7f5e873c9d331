/*
 * Blends premultiplied 32-bit pixels, alpha in the top byte, over a row in place: source plus
 * destination times (255 - source alpha) / 255. The source is one ink scaled by coverage, a row of
 * ready pixels, or a 256-entry table indexed by coverage. The vector loops do whole groups and
 * return how many pixels they covered, skipped ones included, and narrower code carries on from
 * that index. The table form is prepared once by a constructor; its row methods are const and only
 * read the result.
 */
#include "engine/compute/composition_encre.h"

#include "engine/compute/simd.h"

#include <algorithm>
#include <cstring>

namespace vantorel::engine {

namespace {

// Each 8-bit channel of x times a / 255, rounded (a in 0..255): two
// channels per 32-bit half, their products never reaching the next one.
inline std::uint32_t octetsFois(std::uint32_t x, std::uint32_t a) {
    // Divides by 255 without a division, as (t + (t >> 8) + 128) >> 8: 200 * 128 = 25600, plus
    // 100, plus 128 is 25828, which gives 100 (exactly 100.39). The largest sum, 65025 + 254 + 128
    // = 65407, still fits its 16 bits.
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    // The upper pair was moved down for the product, so its rounded bytes already lie in bits 8-15
    // and 24-31: the mask replaces the final shift.
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// Expects each channel of s to be at most its alpha, so that no sum passes 255 and carries into
// the next channel. For example 0x80400000 over 0xffffffff: the rest is 0x7f7f7f7f and the result
// 0xffbf7f7f.
inline std::uint32_t par(std::uint32_t dessous, std::uint32_t s) { return s + octetsFois(dessous, 255u - (s >> 24)); }

void encreScalaire(std::uint32_t* p, const std::uint8_t* k, int n, std::uint32_t encre) {
    // Full coverage takes the ink directly only to save work: octetsFois with 255 gives back its
    // input, so the vector forms need no such case.
    for (int i = 0; i < n; ++i)
        if (k[i] != 0) p[i] = par(p[i], k[i] == 255 ? encre : octetsFois(encre, k[i]));
}

void pixelsScalaire(std::uint32_t* p, const std::uint32_t* d, int n) {
    // Skipping a zero source changes nothing, since par would then scale the pixel by 255 / 255
    // and add 0.
    for (int i = 0; i < n; ++i)
        if (d[i] != 0) p[i] = par(p[i], d[i]);
}

#if ARL_SIMD_X86

// The 16-bit lanes form of octetsFois: x * a rounded, lane for lane (every
// sum stays under 65,536).
inline __m128i foisSse(__m128i x, __m128i a) {
    // The low 16 bits hold the whole product, and the shifts are logical so that products of 32768
    // or more are not taken as negative.
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// Two pixels' channels in 16-bit lanes over two others: the bytes of
// octetsFois(dessous, 255 - alpha of s) for each.
inline __m128i resteSse(__m128i dessous16, __m128i s16) {
    // Selector 0xff copies lane 3, the alpha, over all four lanes of a pixel; the low and high
    // shuffles do one pixel each.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xff), 0xff);
    return foisSse(dessous16, _mm_sub_epi16(_mm_set1_epi16(255), alpha));
}

// Four pixels: s (four sources in 16-bit lanes, two by two) over p.
inline __m128i parSse(__m128i p, __m128i sBas, __m128i sHaut) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rBas = resteSse(_mm_unpacklo_epi8(p, zero), sBas);
    const __m128i rHaut = resteSse(_mm_unpackhi_epi8(p, zero), sHaut);
    // Added as words, so that bytes carry as in the scalar form.
    return _mm_add_epi32(_mm_packus_epi16(sBas, sHaut), _mm_packus_epi16(rBas, rHaut));
}

int encreSse(std::uint32_t* p, const std::uint8_t* k, int n, std::uint32_t encre) {
    const __m128i zero = _mm_setzero_si128();
    // The ink's channels widened once, as two copies, for every group of the row.
    const __m128i e16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(encre)), zero);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint32_t quatre;
        std::memcpy(&quatre, k + i, 4);
        // The loop step still runs, so skipped pixels count as done in the returned index.
        if (quatre == 0) continue;
        // The coverage of each pixel in its four channel lanes.
        const __m128i k16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(quatre)), zero);
        // Coverages k0 k1 k2 k3 become k0 k0 k1 k1 k2 k2 k3 k3 here; the 32-bit unpacks below
        // double them again, giving four lanes of k0 then four of k1 in sBas, and k2, k3 in sHaut.
        const __m128i k32 = _mm_unpacklo_epi16(k16, k16);
        const __m128i sBas = foisSse(e16, _mm_unpacklo_epi32(k32, k32));
        const __m128i sHaut = foisSse(e16, _mm_unpackhi_epi32(k32, k32));
        auto* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, parSse(_mm_loadu_si128(q), sBas, sHaut));
    }
    return i;
}

int pixelsSse(std::uint32_t* p, const std::uint32_t* d, int n) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        // Skips only when all four words are zero. Testing alpha alone would lose pixels of alpha
        // 0 that still add colour.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) continue;
        auto* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, parSse(_mm_loadu_si128(q), _mm_unpacklo_epi8(s, zero), _mm_unpackhi_epi8(s, zero)));
    }
    return i;
}

ARL_SIMD_AVX2_INLINE __m256i foisAvx2(__m256i x, __m256i a) {
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)),
                             8);
}

ARL_SIMD_AVX2_INLINE __m256i resteAvx2(__m256i dessous16, __m256i s16) {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xff), 0xff);
    return foisAvx2(dessous16, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha));
}

// Eight pixels; the unpacks and packs work within each 128-bit half, so the
// pixels come back in their order.
ARL_SIMD_AVX2_INLINE __m256i parAvx2(__m256i p, __m256i sBas, __m256i sHaut) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rBas = resteAvx2(_mm256_unpacklo_epi8(p, zero), sBas);
    const __m256i rHaut = resteAvx2(_mm256_unpackhi_epi8(p, zero), sHaut);
    return _mm256_add_epi32(_mm256_packus_epi16(sBas, sHaut), _mm256_packus_epi16(rBas, rHaut));
}

ARL_SIMD_AVX2 int encreAvx2(std::uint32_t* p, const std::uint8_t* k, int n, std::uint32_t encre) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i e16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(encre)), zero);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t huit;
        std::memcpy(&huit, k + i, 8);
        if (huit == 0) continue;
        const __m256i k32 = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(huit)));
        // Copies the coverage to both halves of its 32-bit lane (0x80 gives 0x00800080), and the
        // unpacks double that to four lanes. They put pixels 0, 1, 4, 5 in sBas and 2, 3, 6, 7 in
        // sHaut, the same split parAvx2 makes of p.
        const __m256i kk = _mm256_or_si256(k32, _mm256_slli_epi32(k32, 16));
        const __m256i sBas = foisAvx2(e16, _mm256_unpacklo_epi32(kk, kk));
        const __m256i sHaut = foisAvx2(e16, _mm256_unpackhi_epi32(kk, kk));
        auto* q = reinterpret_cast<__m256i*>(p + i);
        _mm256_storeu_si256(q, parAvx2(_mm256_loadu_si256(q), sBas, sHaut));
    }
    return i;
}

ARL_SIMD_AVX2 int pixelsAvx2(std::uint32_t* p, const std::uint32_t* d, int n) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        // testz is true when s has no bit set, that is when all eight sources are zero.
        if (_mm256_testz_si256(s, s)) continue;
        auto* q = reinterpret_cast<__m256i*>(p + i);
        _mm256_storeu_si256(q,
                            parAvx2(_mm256_loadu_si256(q), _mm256_unpacklo_epi8(s, zero), _mm256_unpackhi_epi8(s, zero)));
    }
    return i;
}

#endif

// table[couverture[i]] over pixels[i]: four at a time, as composerPixels
// blends, the tail as its scalar form.
void tableSse(const std::uint8_t* k, int n, const std::uint32_t* table, std::uint32_t* p) {
    int x = 0;
    // Runs of zero coverage change nothing (table[0] is 0).
    const bool sauter = table[0] == 0;
#if ARL_SIMD_X86
    const __m128i zero = _mm_setzero_si128();
    const auto quatre = [&](const std::uint8_t* a, std::uint32_t* o) {
        // The lookups are made one by one; setr puts the first in the lowest lane, matching the
        // pixel order in memory.
        const __m128i s = _mm_setr_epi32(int(table[a[0]]), int(table[a[1]]), int(table[a[2]]), int(table[a[3]]));
        auto* q = reinterpret_cast<__m128i*>(o);
        _mm_storeu_si128(q, parSse(_mm_loadu_si128(q), _mm_unpacklo_epi8(s, zero), _mm_unpackhi_epi8(s, zero)));
    };
    // Sixteen a step so that one test of two 64-bit words can pass over a long empty run.
    for (; x + 16 <= n; x += 16) {
        if (sauter) {
            std::uint64_t m0, m1;
            std::memcpy(&m0, k + x, 8);
            std::memcpy(&m1, k + x + 8, 8);
            if ((m0 | m1) == 0) continue;
        }
        quatre(k + x, p + x);
        quatre(k + x + 4, p + x + 4);
        quatre(k + x + 8, p + x + 8);
        quatre(k + x + 12, p + x + 12);
    }
    // No test for zero here: a zero entry blends to the same pixel.
    for (; x + 4 <= n; x += 4) quatre(k + x, p + x);
#endif
    // Does the last 0 to 3 pixels, or the whole row where the x86 block is not compiled.
    for (; x < n; ++x) {
        const std::uint32_t v = table[k[x]];
        if (v != 0 || !sauter) p[x] = par(p[x], v);
    }
}

#if ARL_SIMD_X86
// The rounding of foisSse on 32 lanes; demi is the 0x80 constant, made once by the caller.
__attribute__((target("avx512f,avx512bw"))) inline __m512i foisLarge(__m512i d16, __m512i ia16, __m512i demi) {
    __m512i t = _mm512_mullo_epi16(d16, ia16);
    t = _mm512_add_epi16(t, _mm512_add_epi16(_mm512_srli_epi16(t, 8), demi));
    return _mm512_srli_epi16(t, 8);
}

// Byte j of a block takes the coverage of pixel j / 4.
alignas(64) constexpr std::uint8_t kMotifRepete[64] = {
    0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,  4,  4,  4,  4,  5,  5,
    5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10,
    11, 11, 11, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};

// Sixteen pixels a step: the bytes of s and 255 - alpha(s) looked up from
// tables of 128 entries (two registers each), the blend on 16-bit lanes.
// Returns the pixels done: blocks holding coverage of 128 or more stop it.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int tableLarge(const std::uint8_t* alphas, int n,
                                                                      const std::uint8_t (*octets)[128],
                                                                      std::uint32_t* dst, bool sauter) {
    // One pair of registers per byte table: the four channels, then 255 - alpha. The aligned loads
    // need octets to start on a 64-byte boundary; rows of 128 bytes keep the others aligned too.
    __m512i bas[5], haut[5];
    for (int c = 0; c < 5; ++c) {
        bas[c] = _mm512_load_si512(octets[c]);
        haut[c] = _mm512_load_si512(octets[c] + 64);
    }
    const __m512i repete = _mm512_load_si512(kMotifRepete);
    // One mask bit per byte, every fourth one set: g picks byte 1 of each pixel, r byte 2 and a
    // byte 3.
    const __mmask64 g = 0x2222222222222222ull, r = 0x4444444444444444ull, a = 0x8888888888888888ull;
    const __m512i demi = _mm512_set1_epi16(0x80);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i al = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alphas + x));
        if (sauter && _mm_testz_si128(al, al)) continue;
        // The lookup uses only the low 7 bits of an index, so coverage 200 would read entry 72.
        // The block is left undone and x stays at its start for the caller.
        if (_mm_movemask_epi8(al) != 0) break;
        const __m512i i = _mm512_permutexvar_epi8(repete, _mm512_zextsi128_si512(al));
        // Bit 6 of the index chooses the register: coverage 70 reads byte 6 of haut. Byte 0 of the
        // entry first fills every position, then the masked blends put bytes 1, 2 and 3 in their
        // places.
        __m512i s = _mm512_permutex2var_epi8(bas[0], i, haut[0]);
        s = _mm512_mask_blend_epi8(g, s, _mm512_permutex2var_epi8(bas[1], i, haut[1]));
        s = _mm512_mask_blend_epi8(r, s, _mm512_permutex2var_epi8(bas[2], i, haut[2]));
        s = _mm512_mask_blend_epi8(a, s, _mm512_permutex2var_epi8(bas[3], i, haut[3]));
        const __m512i ia = _mm512_permutex2var_epi8(bas[4], i, haut[4]);
        const __m512i d = _mm512_loadu_si512(dst + x);
        const __m512i lo = foisLarge(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(d)),
                                     _mm512_cvtepu8_epi16(_mm512_castsi512_si256(ia)), demi);
        const __m512i hi = foisLarge(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(d, 1)),
                                     _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(ia, 1)), demi);
        const __m512i m =
            _mm512_inserti64x4(_mm512_zextsi256_si512(_mm512_cvtepi16_epi8(lo)), _mm512_cvtepi16_epi8(hi), 1);
        // Bytes are added separately, with no carry between them; this equals the word addition of
        // par while no channel sum passes 255.
        _mm512_storeu_si512(dst + x, _mm512_add_epi8(m, s));
    }
    return x;
}
#endif

}  // namespace

void composerEncre(std::uint32_t* pixels, const std::uint8_t* couverture, int n, std::uint32_t encre,
                   simd::Niveau niveau) {
    // An ink of 0 would leave every pixel as it is, whatever the coverage.
    if (n <= 0 || (encre == 0)) return;
    niveau = simd::niveauPour(niveau, simd::niveauProcesseur());
    int fait = 0;
#if ARL_SIMD_X86
    if (niveau >= simd::Niveau::avx2)
        fait = encreAvx2(pixels, couverture, n, encre);
    else if (niveau >= simd::Niveau::sse)
        fait = encreSse(pixels, couverture, n, encre);
#endif
    // The whole row if no vector loop ran, otherwise the tail: at most seven pixels after avx2,
    // three after sse.
    encreScalaire(pixels + fait, couverture + fait, n - fait, encre);
}

void composerPixels(std::uint32_t* pixels, const std::uint32_t* dessus, int n, simd::Niveau niveau) {
    if (n <= 0) return;
    niveau = simd::niveauPour(niveau, simd::niveauProcesseur());
    int fait = 0;
#if ARL_SIMD_X86
    if (niveau >= simd::Niveau::avx2)
        fait = pixelsAvx2(pixels, dessus, n);
    else if (niveau >= simd::Niveau::sse)
        fait = pixelsSse(pixels, dessus, n);
#endif
    pixelsScalaire(pixels + fait, dessus + fait, n - fait);
}

void composerEncre(std::uint32_t* pixels, const std::uint8_t* couverture, int n, std::uint32_t encre) {
    composerEncre(pixels, couverture, n, encre, simd::niveau());
}

void composerPixels(std::uint32_t* pixels, const std::uint32_t* dessus, int n) {
    composerPixels(pixels, dessus, n, simd::niveau());
}

NoyauCouverture::NoyauCouverture(const std::array<std::uint32_t, 256>& table, int opacite256) {
    pixels_ = table;
    // Opacity counts in 256ths; 256 or more keeps the table as given. 128 gives ca = 32640 >> 8 =
    // 127, and a negative value gives 0, which clears every entry. Alpha is scaled along with the
    // colours, so entries stay premultiplied.
    if (opacite256 < 256) {
        const std::uint32_t ca = std::uint32_t(std::max(0, opacite256) * 255) >> 8;
        for (std::uint32_t& v : pixels_) v = octetsFois(v, ca);
    }
    // Splits the entries into byte tables for tableLarge, which looks up coverage below 128 only.
    // This must follow the opacity scaling, or the two roads of ligne would blend different
    // colours.
    for (int i = 0; i < 128; ++i) {
        const std::uint32_t v = pixels_[size_t(i)];
        octets_[0][i] = std::uint8_t(v);
        octets_[1][i] = std::uint8_t(v >> 8);
        octets_[2][i] = std::uint8_t(v >> 16);
        octets_[3][i] = std::uint8_t(v >> 24);
        octets_[4][i] = std::uint8_t(255 - (v >> 24));
    }
    // The processor is asked once here, so that ligne only reads a flag.
    large_ = simd::octetsLarges();
}

void NoyauCouverture::ligne(const std::uint8_t* couverture, int n, std::uint32_t* pixels) const {
    int x = 0;
#if ARL_SIMD_X86
    if (large_) {
        const bool sauter = pixels_[0] == 0;
        while (x + 16 <= n) {
            // Can add 0, when the very first block holds coverage of 128 or more.
            x += tableLarge(couverture + x, n - x, octets_, pixels + x, sauter);
            // With sixteen pixels still left, the stop can only come from high coverage, so the
            // next block goes to tableSse and the loop always advances. For n = 40 with coverage
            // 200 at pixel 20, tableLarge does 0-15, tableSse 16-31, and the final call below the
            // last 8.
            if (x + 16 > n) break;
            // A block with coverage of 128 or more: the portable road.
            tableSse(couverture + x, 16, pixels_.data(), pixels + x);
            x += 16;
        }
    }
#endif
    tableSse(couverture + x, n - x, pixels_.data(), pixels + x);
}

// The road ligne takes when large_ is false, here whatever the flag says.
void NoyauCouverture::lignePortable(const std::uint8_t* couverture, int n, std::uint32_t* pixels) const {
    tableSse(couverture, n, pixels_.data(), pixels);
}

}  // namespace vantorel::engine
