#include "engine/compute/echantillons_octets.h"

#include <algorithm>
#include <cmath>

#include "engine/compute/simd.h"

#if ARL_SIMD_X86
#include <immintrin.h>
#endif

namespace vantorel::engine {

namespace {

constexpr int kSecteurs = 7;
constexpr double kRacine3 = 1.7320508075688772;

// The luma's three products by byte, as the sum takes them.
struct Produits {
    alignas(32) double r[256], g[256], b[256];
    // The largest byte with byte / 255.0 <= 0.95, the smallest with > 0.04.
    int max95 = 0, min04 = 256;
};

const Produits& produits() {
    static const Produits t = [] {
        Produits p;
        for (int i = 0; i < 256; ++i) {
            const double u = i / 255.0;
            p.r[i] = 0.2126 * u;
            p.g[i] = 0.7152 * u;
            p.b[i] = 0.0722 * u;
            if (u <= 0.95) p.max95 = i;
            if (u > 0.04) p.min04 = std::min(p.min04, i);
        }
        return p;
    }();
    return t;
}

// The sector by signs, or -1 near the circle of 0.1 or the three lines.
inline int secteurParSignes(double cx, double cy) {
    const double r2 = cx * cx + cy * cy;
    const double a = kRacine3 * cx - cy, b = kRacine3 * cx + cy;
    const double marge = 1e-9 * (std::fabs(cx) + std::fabs(cy));
    const bool limite = !(std::fabs(r2 - 0.01) > 1e-9) ||
                        (r2 >= 0.01 && !(std::fabs(cy) > marge && std::fabs(a) > marge && std::fabs(b) > marge));
    if (limite) return -1;
    if (r2 < 0.01) return 0;
    const int dessus = 4 + (a <= 0 ? 1 : 0) + (b <= 0 ? 1 : 0);
    const int dessous = 1 + (a >= 0 ? 1 : 0) + (b >= 0 ? 1 : 0);
    return cy > 0 ? dessus : dessous;
}

void ligneSimple(const uint8_t* ligne, std::size_t pasOctets, std::size_t debut, std::size_t colonnes,
                 std::size_t colonneDroite, const float* rapports, const SortiesEchantillons& s,
                 ComptesEchantillons& c, ResultatLigne& r) {
    const Produits& t = produits();
    for (std::size_t i = debut; i < colonnes; ++i) {
        const uint8_t* p = ligne + i * pasOctets;
        const double luma = t.r[p[0]] + t.g[p[1]] + t.b[p[2]];
        const int octetMax = std::max({p[0], p[1], p[2]});
        const bool sansZero = p[0] != 0 && p[1] != 0 && p[2] != 0;
        const float* const surVert = rapports + std::size_t(p[1]) * 256;
        const float rg = surVert[p[0]], bg = surVert[p[2]];
        s.octets[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        // Written whether kept or not: the next one goes over it.
        s.pointsGardes[r.gardes] = {rg, bg};
        s.grilleGardes[r.gardes] = uint16_t(colonneGrilleChroma(bg) * kCotesGrilleChroma + colonneGrilleChroma(rg));
        r.gardes += luma >= 0.06 && octetMax <= t.max95 && sansZero ? 1 : 0;
        const int bin = std::clamp(int(luma * 128), 0, 127);
        const int secteur = sansZero ? secteurParSignes(rg, bg) : 0;
        s.cellules[i] =
            secteur >= 0 ? uint16_t(bin * kSecteurs + secteur) : uint16_t(bin * kSecteurs | kSecteurAReprendre);
        r.reprises += secteur < 0 ? 1 : 0;
        ++s.histogrammes[(i & 3) * 2048 + std::size_t(std::clamp(int(luma * 2048), 0, 2047))];
        c.noirs += luma <= 2.0 / 255.0 ? 1 : 0;
        c.blancs += luma >= 250.0 / 255.0 ? 1 : 0;
        c.satures += octetMax >= t.min04 ? 1 : 0;
        c.moyens[i >= colonneDroite ? 1 : 0] += unsigned(octetMax) - 6u <= 243u ? 1 : 0;
    }
}

#if ARL_SIMD_X86
using simd::D4;
using simd::L4;

ARL_SIMD_AVX2_FMA ARL_SIMD_INLINE D4 absolu(D4 v) {
    return reinterpret_cast<D4>(reinterpret_cast<L4>(v) & (L4{1, 1, 1, 1} << 63 ^ L4{-1, -1, -1, -1}));
}

// byte / 255.0 of four bytes without the divider: the product by the
// rounded reciprocal, corrected once by its exact remainder, which gives the
// quotient's bits for every byte (the test of the kernel's levels checks
// all of them).
ARL_SIMD_AVX2_FMA ARL_SIMD_INLINE __m256d unite(__m128i x) {
    const __m256d v = _mm256_cvtepi32_pd(x), inverse = _mm256_set1_pd(1.0 / 255.0);
    const __m256d q = _mm256_mul_pd(v, inverse);
    const __m256d reste = _mm256_fnmadd_pd(q, _mm256_set1_pd(255.0), v);
    return _mm256_fmadd_pd(reste, inverse, q);
}

// The four 64-bit mask lanes as 32-bit ones.
ARL_SIMD_AVX2_FMA ARL_SIMD_INLINE __m128i etroit(L4 m) {
    const __m256i v = _mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(m), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    return _mm256_castsi256_si128(v);
}

// For each 4-bit mask of kept samples, the float lanes of their four
// points brought to the front in order, and the bytes of their four 32-bit
// cells brought to the front as 16-bit ones.
struct TablesTassement {
    alignas(32) int32_t points[16][8];
    alignas(16) int8_t cellules[16][16];
    constexpr TablesTassement() : points{}, cellules{} {
        for (int m = 0; m < 16; ++m) {
            int k = 0;
            for (int j = 0; j < 4; ++j)
                if (m & (1 << j)) {
                    points[m][2 * k] = 2 * j;
                    points[m][2 * k + 1] = 2 * j + 1;
                    cellules[m][2 * k] = int8_t(4 * j);
                    cellules[m][2 * k + 1] = int8_t(4 * j + 1);
                    ++k;
                }
            for (int b = 2 * k; b < 16; ++b) cellules[m][b] = -1;
        }
    }
};
constexpr TablesTassement kTassement{};

// The grid columns of eight coordinates, as colonneGrilleChroma: one
// division for both of four points' coordinates.
ARL_SIMD_AVX2_FMA ARL_SIMD_INLINE __m256i colonnesGrille(__m256 v) {
    const __m256 absolus = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
    const __m256 u = _mm256_div_ps(v, _mm256_add_ps(absolus, _mm256_set1_ps(0.125f)));
    const __m256 c =
        _mm256_mul_ps(_mm256_add_ps(u, _mm256_set1_ps(1.0f)), _mm256_set1_ps(0.5f * float(kCotesGrilleChroma)));
    // Below 0 or NaN: 0; from the last column on: the last (a truncation of
    // at most the grid's side).
    const __m256i i =
        _mm256_and_si256(_mm256_cvttps_epi32(c), _mm256_castps_si256(_mm256_cmp_ps(c, _mm256_setzero_ps(), _CMP_GE_OQ)));
    return _mm256_min_epi32(i, _mm256_set1_epi32(kCotesGrilleChroma - 1));
}

// Four samples a step, up to the row's last one, whose gather would read a
// byte past it. The products and sums of the luma are never fused.
ARL_SIMD_AVX2_FMA std::size_t ligneAvx2(const uint8_t* ligne, std::size_t pasOctets, std::size_t colonnes,
                                    std::size_t colonneDroite, const float* rapports, const SortiesEchantillons& s,
                                    ComptesEchantillons& c, ResultatLigne& resultat) {
    const std::size_t blocs = colonnes > 0 ? (colonnes - 1) / 4 * 4 : 0;
    const Produits& t = produits();
    const int pas = int(pasOctets);
    const __m128i pas4 = _mm_set1_epi32(4 * pas);
    __m128i decalages = _mm_setr_epi32(0, pas, 2 * pas, 3 * pas);
    const __m128i octet = _mm_set1_epi32(0xff), zero = _mm_setzero_si128();
    const __m128i max95 = _mm_set1_epi32(t.max95), min04 = _mm_set1_epi32(t.min04 - 1);
    const __m128i cinq = _mm_set1_epi32(5), d250 = _mm_set1_epi32(250);
    // The counts from the lanes' masks, in general registers: the vector
    // registers keep the block's values.
    std::size_t noirs = 0, blancs = 0, satures = 0, moyensG = 0, moyensD = 0, nReprises = 0;
    const D4 v006 = {0.06, 0.06, 0.06, 0.06}, vNoir = {2.0 / 255.0, 2.0 / 255.0, 2.0 / 255.0, 2.0 / 255.0},
             vBlanc = {250.0 / 255.0, 250.0 / 255.0, 250.0 / 255.0, 250.0 / 255.0};
    const D4 v2048 = {2048, 2048, 2048, 2048};
    const D4 r3 = {kRacine3, kRacine3, kRacine3, kRacine3}, centieme = {0.01, 0.01, 0.01, 0.01};
    const D4 eps = {1e-9, 1e-9, 1e-9, 1e-9}, nul = {0, 0, 0, 0};
    const L4 un = {1, 1, 1, 1};
    alignas(16) int32_t bins[4];
    std::size_t gardes = 0;
    // The outputs in locals: the stores through them cannot change them.
    uint32_t* const octetsS = s.octets;
    uint16_t* const cellulesS = s.cellules;
    std::array<float, 2>* const pointsS = s.pointsGardes;
    uint16_t* const grilleS = s.grilleGardes;
    uint32_t* const histogrammesS = s.histogrammes;
    // Every other pixel (the step of a 1024-px preview): two loads and two
    // shuffles instead of the gather. The block's last sample is never the
    // row's, so the 24 bytes from the block's start are within the row.
    const bool parDeux = pasOctets == 6;
    const __m128i choixBas = _mm_setr_epi8(0, 1, 2, -1, 6, 7, 8, -1, 12, 13, 14, -1, -1, -1, -1, -1);
    const __m128i choixHaut = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1);
    for (std::size_t i = 0; i < blocs; i += 4) {
        __m128i v;
        if (parDeux) {
            const uint8_t* bloc = ligne + i * 6;
            v = _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bloc)), choixBas),
                             _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bloc + 8)), choixHaut));
        } else {
            v = _mm_i32gather_epi32(reinterpret_cast<const int*>(ligne), decalages, 1);
        }
        decalages = _mm_add_epi32(decalages, pas4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(octetsS + i), _mm_and_si128(v, _mm_set1_epi32(0xffffff)));
        const __m128i r = _mm_and_si128(v, octet), g = _mm_and_si128(_mm_srli_epi32(v, 8), octet),
                      b = _mm_and_si128(_mm_srli_epi32(v, 16), octet);
        // The tables' products, computed as they are: byte / 255.0, then
        // times the weight, then the sums in order.
        const D4 luma = reinterpret_cast<D4>(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(0.2126), unite(r)),
                                        _mm256_mul_pd(_mm256_set1_pd(0.7152), unite(g))),
                          _mm256_mul_pd(_mm256_set1_pd(0.0722), unite(b))));
        const __m128i mx = _mm_max_epi32(r, _mm_max_epi32(g, b));
        const __m128i avecZero =
            _mm_or_si128(_mm_cmpeq_epi32(r, zero), _mm_or_si128(_mm_cmpeq_epi32(g, zero), _mm_cmpeq_epi32(b, zero)));
        const __m128i ligneVert = _mm_slli_epi32(g, 8);
        const __m128 rg = _mm_i32gather_ps(rapports, _mm_or_si128(ligneVert, r), 4);
        const __m128 bg = _mm_i32gather_ps(rapports, _mm_or_si128(ligneVert, b), 4);

        // Kept: luma >= 0.06, max <= max95, no zero.
        const __m128i lumaGarde = etroit(luma >= v006);
        const __m128i gardeM = _mm_andnot_si128(_mm_or_si128(avecZero, _mm_cmpgt_epi32(mx, max95)), lumaGarde);
        // The kept ones packed where the next goes: the stores never pass
        // this block's own slots.
        const int masque = _mm_movemask_ps(_mm_castsi128_ps(gardeM));
        const __m256 points = _mm256_setr_m128(_mm_unpacklo_ps(rg, bg), _mm_unpackhi_ps(rg, bg));
        const __m256i voies = _mm256_load_si256(reinterpret_cast<const __m256i*>(kTassement.points[masque]));
        _mm256_storeu_ps(&pointsS[gardes][0], _mm256_permutevar8x32_ps(points, voies));
        const __m256i colonnes = colonnesGrille(_mm256_setr_m128(rg, bg));
        const __m128i grille = _mm_add_epi32(_mm_slli_epi32(_mm256_extracti128_si256(colonnes, 1), 6),
                                             _mm256_castsi256_si128(colonnes));
        const __m128i choix = _mm_load_si128(reinterpret_cast<const __m128i*>(kTassement.cellules[masque]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grilleS + gardes), _mm_shuffle_epi8(grille, choix));
        gardes += std::size_t(__builtin_popcount(unsigned(masque)));

        // The sector by signs, and where the formula decides.
        const D4 cx = reinterpret_cast<D4>(_mm256_cvtps_pd(rg)), cy = reinterpret_cast<D4>(_mm256_cvtps_pd(bg));
        const D4 r2 = cx * cx + cy * cy;
        const D4 a = r3 * cx - cy, bb = r3 * cx + cy;
        const D4 marge = eps * (absolu(cx) + absolu(cy));
        const L4 loin = (absolu(cy) > marge) & (absolu(a) > marge) & (absolu(bb) > marge);
        const L4 limite = ~(absolu(r2 - centieme) > eps) | ((r2 >= centieme) & ~loin);
        const L4 dessus = un * 4 - (a <= nul) - (bb <= nul);
        const L4 dessous = un - (a >= nul) - (bb >= nul);
        const L4 signe = cy > nul ? dessus : dessous;
        const L4 secteur64 = r2 < centieme ? L4{0, 0, 0, 0} : signe;
        const __m128i secteur = _mm_andnot_si128(avecZero, etroit(secteur64));
        const __m128i aReprendre = _mm_andnot_si128(avecZero, etroit(limite));
        nReprises += std::size_t(__builtin_popcount(unsigned(_mm_movemask_ps(_mm_castsi128_ps(aReprendre)))));
        // The histogram's bin, and the cell's: luma * 2048 is luma * 128 times
        // 16, exactly, so its whole part over 16 is that of luma * 128.
        const __m128i hb = _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(reinterpret_cast<__m256d>(luma * v2048)), zero),
                                         _mm_set1_epi32(2047));
        const __m128i bin = _mm_srli_epi32(hb, 4);
        const __m128i bin7 = _mm_sub_epi32(_mm_slli_epi32(bin, 3), bin);
        const __m128i cellule = _mm_blendv_epi8(_mm_add_epi32(bin7, secteur),
                                                _mm_or_si128(bin7, _mm_set1_epi32(kSecteurAReprendre)), aReprendre);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cellulesS + i), _mm_packus_epi32(cellule, zero));

        _mm_store_si128(reinterpret_cast<__m128i*>(bins), hb);
        // One histogram a lane: neighbours in one bin do not wait on each other.
        ++histogrammesS[bins[0]];
        ++histogrammesS[2048 + bins[1]];
        ++histogrammesS[4096 + bins[2]];
        ++histogrammesS[6144 + bins[3]];

        const auto compte = [](unsigned m) { return std::size_t(__builtin_popcount(m)); };
        noirs += compte(unsigned(_mm256_movemask_pd(reinterpret_cast<__m256d>(luma <= vNoir))));
        blancs += compte(unsigned(_mm256_movemask_pd(reinterpret_cast<__m256d>(luma >= vBlanc))));
        satures += compte(unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(mx, min04)))));
        const __m128i moyen = _mm_and_si128(_mm_cmpgt_epi32(mx, cinq), _mm_cmpgt_epi32(d250, mx));
        // The block's samples from colonneDroite on.
        const unsigned aDroite = i >= colonneDroite ? 0xfu : i + 4 <= colonneDroite ? 0u : 0xfu << (colonneDroite - i) & 0xfu;
        const unsigned moyens = unsigned(_mm_movemask_ps(_mm_castsi128_ps(moyen)));
        moyensG += compte(moyens & ~aDroite);
        moyensD += compte(moyens & aDroite);
    }
    c.noirs += noirs;
    c.blancs += blancs;
    c.satures += satures;
    c.moyens[0] += moyensG;
    c.moyens[1] += moyensD;
    resultat.reprises = nReprises;
    resultat.gardes = gardes;
    return blocs;
}
#endif

}  // namespace

ResultatLigne echantillonnerLigne(const uint8_t* ligne, std::size_t pasOctets, std::size_t colonnes,
                                  std::size_t colonneDroite, const float* rapports, const SortiesEchantillons& s,
                                  ComptesEchantillons& c) {
    ResultatLigne r;
    std::size_t debut = 0;
#if ARL_SIMD_X86
    // Byte offsets of a row within 32-bit lanes.
    if (simd::niveau() >= simd::Niveau::avx2 && colonnes * pasOctets < (std::size_t(1) << 31) / 2)
        debut = ligneAvx2(ligne, pasOctets, colonnes, colonneDroite, rapports, s, c, r);
#endif
    ligneSimple(ligne, pasOctets, debut, colonnes, colonneDroite, rapports, s, c, r);
    return r;
}

}  // namespace vantorel::engine
