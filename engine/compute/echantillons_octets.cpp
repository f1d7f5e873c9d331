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
ARL_SIMD_AVX2_INLINE __m256i colonnesGrille(__m256 v) {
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

// The luma of bytes r, g, b is a whole multiple of 1 / 2550000: Y = 2126 r +
// 7152 g + 722 b over 2550000, within 6e-16 relative in double. The
// thresholds 0.06, 2/255 and 250/255 are Y = 153000, 20000 and 2500000, and
// luma * 2048 is Y * 128 / 159375: away from those Y and from the multiples
// of 159375, where the plain walk decides, Y decides as the double would.
constexpr int32_t kYGarde = 153000, kYNoir = 20000, kYBlanc = 2500000, kYBin = 159375;

// The sector's signs in single precision, 5e-7 (|x| + |y|) from the lines
// and 1e-8 from the circle's square (more than the rounding of either
// precision): where they are nearer, the sample is marked, as the double
// test would mark it or more, within 1e-6 of the border.
constexpr float kMargeLignes = 5e-7f, kMargeCercle = 1e-8f;

// The eight lanes' signs of a mask.
ARL_SIMD_AVX2_INLINE unsigned masque8(__m256i m) { return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(m))); }

// Eight samples a step, up to the row's last one, whose gather would read a
// byte past it; a step holding a sample whose luma the plain walk must
// decide is taken by the plain walk.
ARL_SIMD_AVX2 std::size_t ligneAvx2(const uint8_t* ligne, std::size_t pasOctets, std::size_t colonnes,
                                    std::size_t colonneDroite, const float* rapports, const SortiesEchantillons& s,
                                    ComptesEchantillons& c, ResultatLigne& resultat) {
    const std::size_t blocs = colonnes > 0 ? (colonnes - 1) / 8 * 8 : 0;
    const Produits& t = produits();
    const int pas = int(pasOctets);
    const __m256i pas8 = _mm256_set1_epi32(8 * pas);
    __m256i decalages = _mm256_setr_epi32(0, pas, 2 * pas, 3 * pas, 4 * pas, 5 * pas, 6 * pas, 7 * pas);
    const __m256i octet = _mm256_set1_epi32(0xff), zero = _mm256_setzero_si256();
    const __m256i max95 = _mm256_set1_epi32(t.max95), min04 = _mm256_set1_epi32(t.min04 - 1);
    const __m256i cinq = _mm256_set1_epi32(5), d250 = _mm256_set1_epi32(250);
    const __m256i poidsRB = _mm256_set1_epi32(722 << 16 | 2126), poidsG = _mm256_set1_epi32(7152);
    const __m256i rougeBleu = _mm256_set1_epi32(0x00ff00ff);
    const __m256i yGarde = _mm256_set1_epi32(kYGarde - 1), yNoir = _mm256_set1_epi32(kYNoir),
                  yBlanc = _mm256_set1_epi32(kYBlanc - 1);
    const __m256i yGardeEgal = _mm256_set1_epi32(kYGarde), yBlancEgal = _mm256_set1_epi32(kYBlanc);
    const __m256i binY = _mm256_set1_epi32(kYBin), un = _mm256_set1_epi32(1), quatre = _mm256_set1_epi32(4);
    const __m256d echelle = _mm256_set1_pd(128.0 / double(kYBin)), leger = _mm256_set1_pd(1e-7);
    const __m256 r3 = _mm256_set1_ps(float(kRacine3)), centieme = _mm256_set1_ps(0.01f);
    const __m256 margeCercle = _mm256_set1_ps(kMargeCercle), margeLignes = _mm256_set1_ps(kMargeLignes);
    const __m256 signe = _mm256_set1_ps(-0.0f), nulF = _mm256_setzero_ps();
    std::size_t noirs = 0, blancs = 0, satures = 0, moyensG = 0, moyensD = 0, nReprises = 0;
    alignas(32) int32_t bins[8];
    std::size_t gardes = 0;
    uint32_t* const octetsS = s.octets;
    uint16_t* const cellulesS = s.cellules;
    std::array<float, 2>* const pointsS = s.pointsGardes;
    uint16_t* const grilleS = s.grilleGardes;
    uint32_t* const histogrammesS = s.histogrammes;
    // Every other pixel (the step of a 1024-px preview): loads and shuffles
    // instead of the gather. The block's last sample is never the row's, so
    // the 48 bytes from the block's start are within the row.
    const bool parDeux = pasOctets == 6;
    const __m128i choixBas = _mm_setr_epi8(0, 1, 2, -1, 6, 7, 8, -1, 12, 13, 14, -1, -1, -1, -1, -1);
    const __m128i choixHaut = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1);
    const auto compte = [](unsigned m) { return std::size_t(__builtin_popcount(m)); };
    for (std::size_t i = 0; i < blocs; i += 8) {
        __m256i v;
        if (parDeux) {
            const uint8_t* bloc = ligne + i * 6;
            const __m128i bas =
                _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bloc)), choixBas),
                             _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bloc + 8)), choixHaut));
            const __m128i haut =
                _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bloc + 24)), choixBas),
                             _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bloc + 32)), choixHaut));
            v = _mm256_setr_m128i(bas, haut);
        } else {
            v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(ligne), decalages, 1);
        }
        decalages = _mm256_add_epi32(decalages, pas8);
        v = _mm256_and_si256(v, _mm256_set1_epi32(0xffffff));
        const __m256i r = _mm256_and_si256(v, octet), g = _mm256_and_si256(_mm256_srli_epi32(v, 8), octet),
                      b = _mm256_srli_epi32(v, 16);
        const __m256i y = _mm256_add_epi32(_mm256_madd_epi16(_mm256_and_si256(v, rougeBleu), poidsRB),
                                           _mm256_madd_epi16(g, poidsG));
        // Y * 128 / 159375 rounded down: its double within 1e-12, lifted by
        // 1e-7, below the next whole number (at least 1 / 159375 above).
        const __m128i hbBas = _mm256_cvttpd_epi32(_mm256_add_pd(
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(y)), echelle), leger));
        const __m128i hbHaut = _mm256_cvttpd_epi32(_mm256_add_pd(
            _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(y, 1)), echelle), leger));
        const __m256i quotient = _mm256_setr_m128i(hbBas, hbHaut);
        const __m256i multiple = _mm256_andnot_si256(
            _mm256_cmpeq_epi32(y, zero),
            _mm256_cmpeq_epi32(_mm256_mullo_epi32(quotient, binY), _mm256_slli_epi32(y, 7)));
        const __m256i aDecider =
            _mm256_or_si256(_mm256_or_si256(multiple, _mm256_cmpeq_epi32(y, yGardeEgal)),
                            _mm256_or_si256(_mm256_cmpeq_epi32(y, yNoir), _mm256_cmpeq_epi32(y, yBlancEgal)));
        if (!_mm256_testz_si256(aDecider, aDecider)) {
            ResultatLigne r8;
            r8.gardes = gardes;
            ComptesEchantillons c8;
            ligneSimple(ligne, pasOctets, i, i + 8, colonneDroite, rapports, s, c8, r8);
            gardes = r8.gardes;
            nReprises += r8.reprises;
            noirs += c8.noirs;
            blancs += c8.blancs;
            satures += c8.satures;
            moyensG += c8.moyens[0];
            moyensD += c8.moyens[1];
            continue;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(octetsS + i), v);
        const __m256i mx = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
        const __m256i avecZero = _mm256_cmpeq_epi32(_mm256_min_epi32(r, _mm256_min_epi32(g, b)), zero);
        const __m256i ligneVert = _mm256_slli_epi32(g, 8);
        const __m256 rg = _mm256_i32gather_ps(rapports, _mm256_or_si256(ligneVert, r), 4);
        const __m256 bg = _mm256_i32gather_ps(rapports, _mm256_or_si256(ligneVert, b), 4);

        // Kept: luma >= 0.06, max <= max95, no zero; packed four by four
        // where the next goes: the stores never pass this block's own slots.
        const __m256i gardeM =
            _mm256_andnot_si256(_mm256_or_si256(avecZero, _mm256_cmpgt_epi32(mx, max95)), _mm256_cmpgt_epi32(y, yGarde));
        const unsigned masque = masque8(gardeM);
        const __m256 pairesBas = _mm256_unpacklo_ps(rg, bg), pairesHaut = _mm256_unpackhi_ps(rg, bg);
        const __m256 points03 = _mm256_permute2f128_ps(pairesBas, pairesHaut, 0x20);
        const __m256 points47 = _mm256_permute2f128_ps(pairesBas, pairesHaut, 0x31);
        const __m256i grille = _mm256_add_epi32(_mm256_slli_epi32(colonnesGrille(bg), 6), colonnesGrille(rg));
        const unsigned m03 = masque & 0xfu, m47 = masque >> 4;
        _mm256_storeu_ps(&pointsS[gardes][0], _mm256_permutevar8x32_ps(
                                                   points03, _mm256_load_si256(reinterpret_cast<const __m256i*>(kTassement.points[m03]))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grilleS + gardes),
                         _mm_shuffle_epi8(_mm256_castsi256_si128(grille),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(kTassement.cellules[m03]))));
        gardes += compte(m03);
        _mm256_storeu_ps(&pointsS[gardes][0], _mm256_permutevar8x32_ps(
                                                   points47, _mm256_load_si256(reinterpret_cast<const __m256i*>(kTassement.points[m47]))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grilleS + gardes),
                         _mm_shuffle_epi8(_mm256_extracti128_si256(grille, 1),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(kTassement.cellules[m47]))));
        gardes += compte(m47);

        // The sector by signs, and where the formula decides.
        const __m256 r2 = _mm256_add_ps(_mm256_mul_ps(rg, rg), _mm256_mul_ps(bg, bg));
        const __m256 a = _mm256_sub_ps(_mm256_mul_ps(r3, rg), bg), bb = _mm256_add_ps(_mm256_mul_ps(r3, rg), bg);
        const __m256 absX = _mm256_andnot_ps(signe, rg), absY = _mm256_andnot_ps(signe, bg);
        const __m256 marge = _mm256_mul_ps(margeLignes, _mm256_add_ps(absX, absY));
        const __m256 loin = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(absY, marge, _CMP_GT_OQ),
                                                        _mm256_cmp_ps(_mm256_andnot_ps(signe, a), marge, _CMP_GT_OQ)),
                                          _mm256_cmp_ps(_mm256_andnot_ps(signe, bb), marge, _CMP_GT_OQ));
        const __m256 dedans = _mm256_cmp_ps(r2, centieme, _CMP_LT_OQ);
        const __m256 cercle =
            _mm256_cmp_ps(_mm256_andnot_ps(signe, _mm256_sub_ps(r2, centieme)), margeCercle, _CMP_LE_OQ);
        const __m256i limite = _mm256_castps_si256(_mm256_or_ps(cercle, _mm256_andnot_ps(_mm256_or_ps(dedans, loin),
                                                                                         _mm256_castsi256_ps(_mm256_set1_epi32(-1)))));
        const __m256i aNeg = _mm256_castps_si256(_mm256_cmp_ps(a, nulF, _CMP_LE_OQ));
        const __m256i bNeg = _mm256_castps_si256(_mm256_cmp_ps(bb, nulF, _CMP_LE_OQ));
        const __m256i aPos = _mm256_castps_si256(_mm256_cmp_ps(a, nulF, _CMP_GE_OQ));
        const __m256i bPos = _mm256_castps_si256(_mm256_cmp_ps(bb, nulF, _CMP_GE_OQ));
        // The masks are -1 where they hold.
        const __m256i dessus = _mm256_sub_epi32(_mm256_sub_epi32(quatre, aNeg), bNeg);
        const __m256i dessous = _mm256_sub_epi32(_mm256_sub_epi32(un, aPos), bPos);
        const __m256i yPositif = _mm256_castps_si256(_mm256_cmp_ps(bg, nulF, _CMP_GT_OQ));
        const __m256i secteurSignes = _mm256_andnot_si256(_mm256_castps_si256(dedans),
                                                          _mm256_blendv_epi8(dessous, dessus, yPositif));
        const __m256i secteur = _mm256_andnot_si256(avecZero, secteurSignes);
        const __m256i aReprendre = _mm256_andnot_si256(avecZero, limite);
        nReprises += compte(masque8(aReprendre));
        const __m256i hb = _mm256_min_epi32(quotient, _mm256_set1_epi32(2047));
        const __m256i bin = _mm256_srli_epi32(hb, 4);
        const __m256i bin7 = _mm256_sub_epi32(_mm256_slli_epi32(bin, 3), bin);
        const __m256i cellule = _mm256_blendv_epi8(_mm256_add_epi32(bin7, secteur),
                                                   _mm256_or_si256(bin7, _mm256_set1_epi32(kSecteurAReprendre)), aReprendre);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cellulesS + i),
                         _mm_packus_epi32(_mm256_castsi256_si128(cellule), _mm256_extracti128_si256(cellule, 1)));

        _mm256_store_si256(reinterpret_cast<__m256i*>(bins), hb);
        // One histogram a lane of four: neighbours in one bin do not wait on each other.
        ++histogrammesS[bins[0]];
        ++histogrammesS[2048 + bins[1]];
        ++histogrammesS[4096 + bins[2]];
        ++histogrammesS[6144 + bins[3]];
        ++histogrammesS[bins[4]];
        ++histogrammesS[2048 + bins[5]];
        ++histogrammesS[4096 + bins[6]];
        ++histogrammesS[6144 + bins[7]];

        noirs += compte(masque8(_mm256_cmpgt_epi32(yNoir, y)));
        blancs += compte(masque8(_mm256_cmpgt_epi32(y, yBlanc)));
        satures += compte(masque8(_mm256_cmpgt_epi32(mx, min04)));
        const unsigned moyens = masque8(_mm256_and_si256(_mm256_cmpgt_epi32(mx, cinq), _mm256_cmpgt_epi32(d250, mx)));
        // The block's samples from colonneDroite on.
        const unsigned aDroite =
            i >= colonneDroite ? 0xffu : i + 8 <= colonneDroite ? 0u : 0xffu << (colonneDroite - i) & 0xffu;
        moyensG += compte(moyens & ~aDroite);
        moyensD += compte(moyens & aDroite);
    }
    c.noirs += noirs;
    c.blancs += blancs;
    c.satures += satures;
    c.moyens[0] += moyensG;
    c.moyens[1] += moyensD;
    resultat.reprises += nReprises;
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
