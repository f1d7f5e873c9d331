/*
 * Classifies 2-D points by squared distance to a centre: one entry point sums the near ones and
 * lists a middle ring, one compacts an array in place, one counts. Each first lets an AVX2 helper,
 * when the running level allows it, handle the largest multiple of four points; the helper returns
 * that count and a scalar loop resumes there. Both halves must agree bit for bit, so they share
 * the NaN rule, the comparisons and the assignment of points to four running sums. The vector part
 * has to run first, since the scalar part adds to its sums and appends after its candidates.
 */
#include "engine/compute/partage_distance.h"

#include <cmath>
#include <limits>

#include "engine/compute/simd.h"

#if ARL_SIMD_X86
#include <immintrin.h>
#endif

namespace vantorel::engine {

namespace {

// Four partial sums per axis, one for each value of index mod 4, matching the four vector lanes.
// With n = 10 the vector part covers points 0 to 7, then points 8 and 9 land on sums 0 and 1, just
// as they would in a fully scalar run.
struct Sommes {
    double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
    std::size_t dessous = 0;
};

// Handles points debut to n - 1 and accumulates into s, so it can continue a vector run. Because
// debut is a multiple of 4 or zero, i & 3 picks the same sum as the matching lane.
void partagerSimple(const std::array<float, 2>* p, std::size_t debut, std::size_t n, double cx, double cy,
                    double bas, double haut, Sommes& s, std::vector<std::pair<double, uint32_t>>& candidats,
                    uint32_t decalage) {
    for (std::size_t i = debut; i < n; ++i) {
        const double d2 = distanceCarree(p[i], cx, cy);
        const bool pris = d2 < bas;
        // A rejected point adds 0.0 instead of its coordinate, so a NaN coordinate never reaches
        // the sums.
        s.x[i & 3] += pris ? double(p[i][0]) : 0.0;
        s.y[i & 3] += pris ? double(p[i][1]) : 0.0;
        s.dessous += pris ? 1 : 0;
        if (!pris && d2 <= haut) candidats.emplace_back(d2, decalage + uint32_t(i));
    }
}

#if ARL_SIMD_X86
using simd::D4;
using simd::L4;

// For each 4-bit mask of kept points, the float lanes that bring them to the
// front in order.
struct TableCompaction {
    // The aligned load of a row needs a 32-byte boundary; a row is exactly 32 bytes, so aligning
    // the table aligns all sixteen.
    alignas(32) int32_t voies[16][8];
    constexpr TableCompaction() : voies{} {
        for (int m = 0; m < 16; ++m) {
            int k = 0;
            for (int j = 0; j < 4; ++j)
                if (m & (1 << j)) {
                    // An element here is two floats wide, either one double or one x, y pair, so
                    // both halves move together. Mask 10 (elements 1 and 3) gives 2, 3, 6, 7, then
                    // zeros.
                    voies[m][2 * k] = 2 * j;
                    voies[m][2 * k + 1] = 2 * j + 1;
                    ++k;
                }
            for (; k < 4; ++k) voies[m][2 * k] = voies[m][2 * k + 1] = 0;
        }
    }
};
constexpr TableCompaction kCompaction{};

// For each 4-bit mask, the 32-bit lanes that bring the chosen ones to the
// front in order.
struct TableCompaction32 {
    alignas(32) int32_t voies[16][8];
    constexpr TableCompaction32() : voies{} {
        for (int m = 0; m < 16; ++m) {
            int k = 0;
            // Mask 10 gives 1, 3, then zeros. No entry exceeds 3, so only the low four lanes of
            // the source are ever read.
            for (int j = 0; j < 4; ++j)
                if (m & (1 << j)) voies[m][k++] = j;
        }
    }
};
constexpr TableCompaction32 kCompaction32{};

// Four points a step: x and y split out of the eight floats, widened to
// double lanes; lane j holds point i + j, so it sums what running sum j does.
ARL_SIMD_AVX2 std::size_t partagerAvx2(const std::array<float, 2>* p, std::size_t n, double cx, double cy,
                                       double bas, double haut, Sommes& s,
                                       std::vector<std::pair<double, uint32_t>>& candidats, uint32_t decalage) {
    const std::size_t blocs = n / 4 * 4;
    // The candidates' distances and indices packed apart, four lanes always
    // stored where the next goes.
    thread_local std::vector<double> distancesDuFil;
    thread_local std::vector<uint32_t> indicesDuFil;
    // The buffers only grow and are always resized together, so testing one covers both. The index
    // buffer is longer because each store writes eight integers though at most four count: with n
    // = 4 the store at 0 touches entries 0 to 7.
    if (distancesDuFil.size() < blocs + 4) {
        distancesDuFil.resize(blocs + 4);
        indicesDuFil.resize(blocs + 8);
    }
    double* const tamponD = distancesDuFil.data();
    uint32_t* const tamponI = indicesDuFil.data();
    std::size_t nc = 0;
    __m128i indices = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i quatre = _mm_set1_epi32(4);
    D4 ax = {0, 0, 0, 0}, ay = {0, 0, 0, 0};
    const D4 vcx = {cx, cx, cx, cx}, vcy = {cy, cy, cy, cy};
    const D4 vbas = {bas, bas, bas, bas}, vhaut = {haut, haut, haut, haut};
    const D4 infini = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    const D4 zero = {0, 0, 0, 0};
    L4 compte = {0, 0, 0, 0};
    for (std::size_t i = 0; i < blocs; i += 4) {
        const simd::F4 a = simd::chargerVoies<simd::F4>(&p[i][0]), b = simd::chargerVoies<simd::F4>(&p[i + 2][0]);
        // a holds x0 y0 x1 y1 and b holds x2 y2 x3 y3, so the even positions give the four x and
        // the odd ones the four y, in point order.
        const simd::F4 xs = ARL_MELANGER(a, b, 0, 2, 4, 6), ys = ARL_MELANGER(a, b, 1, 3, 5, 7);
        const D4 x = __builtin_convertvector(xs, D4), y = __builtin_convertvector(ys, D4);
        const D4 dx = x - vcx, dy = y - vcy;
        D4 d2 = dx * dx + dy * dy;
        // Only NaN differs from itself. As infinity it fails d2 < bas and becomes a candidate only
        // when haut is infinite.
        d2 = d2 == d2 ? d2 : infini;
        const L4 pris = d2 < vbas;
        ax += pris ? x : zero;
        ay += pris ? y : zero;
        compte -= pris;  // a true lane is -1
        const L4 candidat = (d2 <= vhaut) & ~pris;
        // No branch on the points: the candidates brought to the front.
        const int masque = _mm256_movemask_pd(reinterpret_cast<__m256d>(candidat));
        const __m256i voies = _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompaction.voies[masque]));
        _mm256_storeu_ps(reinterpret_cast<float*>(tamponD + nc),
                         _mm256_permutevar8x32_ps(reinterpret_cast<__m256>(d2), voies));
        const __m256i voiesI = _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompaction32.voies[masque]));
        // The upper half of the widened index vector is undefined, which is harmless since the
        // table selects lanes 0 to 3. Lanes stored beyond the kept ones are overwritten by the
        // next store or lie past nc.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(tamponI + nc),
                            _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(indices), voiesI));
        indices = _mm_add_epi32(indices, quatre);
        nc += std::size_t(__builtin_popcount(unsigned(masque)));
    }
    const std::size_t avant = candidats.size();
    candidats.resize(avant + nc);
    // Taken after the resize, which may move the storage; entries already in the vector stay in
    // front.
    std::pair<double, uint32_t>* const suite = candidats.data() + avant;
    for (std::size_t j = 0; j < nc; ++j) suite[j] = {tamponD[j], decalage + tamponI[j]};
    for (int j = 0; j < 4; ++j) {
        // Assigns rather than adds, so s must arrive fresh and the scalar tail must come
        // afterwards.
        s.x[j] = ax[j];
        s.y[j] = ay[j];
    }
    s.dessous = std::size_t(compte[0] + compte[1] + compte[2] + compte[3]);
    return blocs;
}

// The squared distances of points i..i+3 in double lanes, NaN as +infinity.
ARL_SIMD_AVX2_INLINE D4 distancesQuatre(const std::array<float, 2>* p, const D4& vcx, const D4& vcy) {
    const simd::F4 a = simd::chargerVoies<simd::F4>(&p[0][0]), b = simd::chargerVoies<simd::F4>(&p[2][0]);
    const simd::F4 xs = ARL_MELANGER(a, b, 0, 2, 4, 6), ys = ARL_MELANGER(a, b, 1, 3, 5, 7);
    const D4 dx = __builtin_convertvector(xs, D4) - vcx, dy = __builtin_convertvector(ys, D4) - vcy;
    const D4 d2 = dx * dx + dy * dy;
    const D4 infini = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    return d2 == d2 ? d2 : infini;
}


// Four points a step, the kept ones stored packed where the next goes: the
// store never passes points not yet read.
ARL_SIMD_AVX2 std::size_t garderAvx2(std::array<float, 2>* p, std::size_t n, double cx, double cy, double garde2,
                                     std::size_t* gardes) {
    const std::size_t blocs = n / 4 * 4;
    const D4 vcx = {cx, cx, cx, cx}, vcy = {cy, cy, cy, cy}, vg = {garde2, garde2, garde2, garde2};
    std::size_t k = 0;
    for (std::size_t i = 0; i < blocs; i += 4) {
        // The four points are loaded before the store below, which may overwrite them. Since k
        // never exceeds i, the store ends at point i + 3 at the latest, so later blocks are still
        // intact.
        const __m256 bloc = _mm256_loadu_ps(&p[i][0]);
        const L4 garde = distancesQuatre(p + i, vcx, vcy) <= vg;
        const int masque = _mm256_movemask_pd(reinterpret_cast<__m256d>(garde));
        const __m256i voies = _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompaction.voies[masque]));
        _mm256_storeu_ps(&p[k][0], _mm256_permutevar8x32_ps(bloc, voies));
        k += std::size_t(__builtin_popcount(unsigned(masque)));
    }
    *gardes = k;
    return blocs;
}

ARL_SIMD_AVX2 std::size_t compterAvx2(const std::array<float, 2>* p, std::size_t n, double cx, double cy,
                                      double rayon2, std::size_t* compte) {
    const std::size_t blocs = n / 4 * 4;
    const D4 vcx = {cx, cx, cx, cx}, vcy = {cy, cy, cy, cy}, vr = {rayon2, rayon2, rayon2, rayon2};
    L4 c = {0, 0, 0, 0};
    // A true lane is -1, so subtracting the comparison adds one per point inside the radius.
    for (std::size_t i = 0; i < blocs; i += 4) c -= distancesQuatre(p + i, vcx, vcy) <= vr;
    *compte = std::size_t(c[0] + c[1] + c[2] + c[3]);
    return blocs;
}
#endif

}  // namespace

std::size_t garderDansRayon(std::array<float, 2>* points, std::size_t n, double cx, double cy, double garde2) {
    // These zeros are the starting state when the vector helper does not run: the scalar loop then
    // takes the whole array.
    std::size_t debut = 0, gardes = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) debut = garderAvx2(points, n, cx, cy, garde2, &gardes);
#endif
    for (std::size_t i = debut; i < n; ++i) {
        // Copied first because points[gardes] may be an earlier slot or this very one; gardes
        // never passes i, so no unread point is overwritten.
        const std::array<float, 2> q = points[i];
        points[gardes] = q;  // written whether kept or not: no branch to mispredict
        gardes += distanceCarree(q, cx, cy) <= garde2 ? 1 : 0;
    }
    return gardes;
}

std::size_t compterDansRayon(const std::array<float, 2>* points, std::size_t n, double cx, double cy,
                             double rayon2) {
    std::size_t debut = 0, compte = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) debut = compterAvx2(points, n, cx, cy, rayon2, &compte);
#endif
    for (std::size_t i = debut; i < n; ++i) compte += distanceCarree(points[i], cx, cy) <= rayon2 ? 1 : 0;
    return compte;
}

PartageDistance partagerParDistance(const std::array<float, 2>* points, std::size_t n, double cx, double cy,
                                    double bas, double haut, std::vector<std::pair<double, uint32_t>>& candidats,
                                    uint32_t decalage) {
    Sommes s;
    std::size_t debut = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2)
        debut = partagerAvx2(points, n, cx, cy, bas, haut, s, candidats, decalage);
#endif
    partagerSimple(points, debut, n, cx, cy, bas, haut, s, candidats, decalage);
    PartageDistance r;
    r.dessous = s.dessous;
    // Floating-point addition is not associative, so this fixed pairing is part of the result:
    // regrouping it could change the last bits.
    r.sx = (s.x[0] + s.x[1]) + (s.x[2] + s.x[3]);
    r.sy = (s.y[0] + s.y[1]) + (s.y[2] + s.y[3]);
    return r;
}

}  // namespace vantorel::engine
