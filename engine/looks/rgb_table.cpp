// RGB 3D look tables: contract, dose, transfer curves, evaluation, canonical
// bytes and digests.
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/compute/simd.h"
#include "engine/compute/lectures_tables.h"
#include "engine/compute/engine_options.h"
#include "engine/compute/colour.h"
#include "engine/compute/mat3.h"
#include "engine/compute/row_pool.h"
#include "engine/looks/look_profile.h"
#include "engine/ops/camera/base_rendering.h"

namespace vantorel::engine::looks {

namespace {

using Mat3f = std::array<float, 9>;
using Mat3dRgb = Mat3;

// Common shape test behind valide and contrat, which add the primaries and gamma. At least two
// divisions are needed because later code divides by n - 1 and indexes up to n - 2; strict narrows
// the range to exactly 32.
bool formeRgbAcceptee(const TableRgb3D& t, bool strict) {
    const uint32_t n = t.divisions;
    if (n < 2 || n > 32 || (strict && n != 32)) return false;
    // The interpolators index samples without bounds checks, so this exact count is what keeps
    // their reads inside the vector: 32 divisions need 32 * 32 * 32 * 3 = 98304 values.
    if (t.samples.size() != std::size_t(n) * n * n * 3) return false;
    return t.gamut == 0 && t.flags == 0 && t.minAmount == 0.0 && (t.maxAmount == 1.0 || t.maxAmount == 2.0);
}

// Rescales each row so that it sums to the matching component of the white point. RGB (1, 1, 1)
// then maps to blanc up to rounding, whatever the rounding of the published coefficients: the
// first sRGB row sums to 0.9643 and is scaled to 0.96429568. As the three spaces share this white,
// conversions between them keep neutral colours neutral. No row may sum to zero.
Mat3dRgb rgbXyzD50(const double m[9]) {
    static constexpr double blanc[3] = {0.9642956764295677, 1.0, 0.8251046025104602};
    Mat3dRgb r{};
    for (int i = 0; i < 3; ++i) {
        const double s = m[3 * i] + m[3 * i + 1] + m[3 * i + 2];
        for (int j = 0; j < 3; ++j) r[3 * i + j] = m[3 * i + j] * blanc[i] / s;
    }
    return r;
}

// Computes inverse(vers) * depuis: RGB of the source to XYZ, then XYZ to RGB of the target. vers
// must be invertible, since the inverse is dereferenced directly. The sums run in double and are
// rounded to float once, at the end.
Mat3f conversionRgb(const Mat3dRgb& depuis, const Mat3dRgb& vers) {
    const Mat3dRgb inv = *mat3::inverse(vers);
    Mat3f r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += inv[3 * i + k] * depuis[3 * k + j];
            r[3 * i + j] = float(s);
        }
    return r;
}

struct EspacesRgb {
    Mat3f proVersSrgb, srgbVersPro, proVersAdobe, adobeVersPro;
};

// Built on the first call and kept for the life of the process; the language makes that
// initialisation thread-safe. CheminRgb and the public accessors hand out addresses and references
// into this object, so it must stay static.
const EspacesRgb& espacesRgb() {
    static const EspacesRgb e = [] {
        static constexpr double srgb[9] = {0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141};
        static constexpr double pro[9] = {0.7977, 0.1352, 0.0313, 0.2880, 0.7119, 0.0001, 0.0, 0.0, 0.8249};
        static constexpr double adobe[9] = {0.6097, 0.2053, 0.1492, 0.3111, 0.6257, 0.0632, 0.0195, 0.0609, 0.7446};
        const Mat3dRgb s = rgbXyzD50(srgb), p = rgbXyzD50(pro), a = rgbXyzD50(adobe);
        return EspacesRgb{conversionRgb(p, s), conversionRgb(s, p), conversionRgb(p, a), conversionRgb(a, p)};
    }();
    return e;
}

// 4096 intervals need 4097 points, so that both 0 and 1 fall exactly on an entry.
constexpr int kPointsCourbeRgb = 4096;
using CourbeRgb = std::array<float, kPointsCourbeRgb + 1>;

constexpr double kGenouAdobe = 0.0034800731;
constexpr double kYGenouAdobe = 0.0763027458;

// A pure power has an infinite slope at 0, so below the knee a cubic Hermite segment replaces it.
// It runs from (0, 0) with slope 32 to the knee with slope 9.966, where value and slope both meet
// the power curve. With t = 1 only the kYGenouAdobe term remains, which gives 0.0763.
double encoderAdobeExact(double x) {
    if (x > kGenouAdobe) return std::pow(x, 1.0 / 2.2);
    const double t = x / kGenouAdobe;
    return kGenouAdobe * (t * t * t - 2 * t * t + t) * 32.0 + (3 * t * t - 2 * t * t * t) * kYGenouAdobe +
           kGenouAdobe * (t * t * t - t * t) * 9.9661890075;
}

// The cubic toe is inverted by bisection, which works because the encoder increases over that
// interval. 56 halvings shrink a width of 0.0035 to under 1e-19, below what the float tables can
// show. The ends 0 and 1 take the power branch and come out exact; a negative x would give NaN,
// but the table builder passes only 0 to 1.
double decoderAdobeExact(double x) {
    if (x <= 0 || x >= kYGenouAdobe) return std::pow(x, 2.2);
    double lo = 0, hi = kGenouAdobe;
    for (int i = 0; i < 56; ++i) {
        const double mid = (lo + hi) / 2;
        if (encoderAdobeExact(mid) < x)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

struct CourbesRgb {
    CourbeRgb encSrgb, decSrgb, encAdobe, decAdobe;
};

// Samples the four exact curves once in double and stores floats. The scalar and lane evaluators
// both read these same entries, which their bit-for-bit agreement depends on.
const CourbesRgb& courbesRgb() {
    static const CourbesRgb c = [] {
        CourbesRgb r{};
        for (int i = 0; i <= kPointsCourbeRgb; ++i) {
            const double x = double(i) / kPointsCourbeRgb;
            r.encSrgb[i] = float(couleur::encodeSrgb(x));
            r.decSrgb[i] = float(couleur::decodeSrgb(x));  // no i / 4096 lies between 0.040449936 and 0.04045
            r.encAdobe[i] = float(encoderAdobeExact(x));
            r.decAdobe[i] = float(decoderAdobeExact(x));
        }
        return r;
    }();
    return c;
}

// Linear interpolation between neighbouring entries after clamping to 0..1; x = 0.5 gives v = 2048
// and f = 0, hence entry 2048 itself. x must not be NaN: clamp lets it through and the conversion
// to int would be undefined, so callers test for finite values first.
inline float lireCourbeRgb(const CourbeRgb& t, float x) {
    const float v = std::clamp(x, 0.0f, 1.0f) * float(kPointsCourbeRgb);
    const int i = int(v);
    // x = 1 lands on index 4096, the last entry; without this return, t[i + 1] would read past the
    // end.
    if (i >= kPointsCourbeRgb) return t[kPointsCourbeRgb];
    const float f = v - float(i);
    return t[i] * (1 - f) + t[i + 1] * f;
}

inline void produitRgb(const Mat3f& m, const float* in, float* out) {
    for (int k = 0; k < 3; ++k) out[k] = m[3 * k] * in[0] + m[3 * k + 1] * in[1] + m[3 * k + 2] * in[2];
}

inline bool finisRgb(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Tetrahedral interpolation; input finite and encoded.
inline void tetraedreRgb(const TableRgb3D& t, const float* in, float* out) {
    const int n = int(t.divisions);
    int idx[3];
    float fr[3];
    for (int k = 0; k < 3; ++k) {
        const float v = std::clamp(in[k], 0.0f, 1.0f) * float(n - 1);
        // The cap keeps the upper corner of the cell inside the grid. With 32 divisions an input
        // of 1.0 gives v = 31, so the index becomes 30 and the fraction 1.
        idx[k] = std::min(n - 2, int(v));  // v >= 0: truncation is the floor
        fr[k] = v - float(idx[k]);
    }
    // Sorts the axes by decreasing fraction in three compare-and-swap steps. Ties stay in place
    // because the comparison is strict; the lane form uses the same order and the same comparison.
    int ax[3] = {0, 1, 2};
    if (fr[ax[0]] < fr[ax[1]]) std::swap(ax[0], ax[1]);
    if (fr[ax[1]] < fr[ax[2]]) std::swap(ax[1], ax[2]);
    if (fr[ax[0]] < fr[ax[1]]) std::swap(ax[0], ax[1]);
    // Distance in samples between neighbours on each axis: the first channel varies slowest and
    // the third fastest, with three samples per node. For 32 divisions the steps are 3072, 96 and
    // 3.
    const std::size_t pas[3] = {std::size_t(n) * n * 3, std::size_t(n) * 3, 3};
    const std::size_t c0 = idx[0] * pas[0] + idx[1] * pas[1] + idx[2] * pas[2];
    // Walks from the lowest corner of the cell to the opposite one, one axis at a time, largest
    // fraction first. These four nodes are the tetrahedron that contains the input.
    const std::size_t c1 = c0 + pas[ax[0]];
    const std::size_t c2 = c1 + pas[ax[1]];
    const std::size_t c3 = c2 + pas[ax[2]];
    // The weights 1 - f1, f1 - f2, f2 - f3 and f3 are non-negative and sum to 1 thanks to the
    // sort. Fractions (0.2, 0.7, 0.5) sort to 0.7, 0.5, 0.2 and give weights 0.3, 0.2, 0.3, 0.2.
    // When the three fractions are equal only c0 and c3 count, so greys depend on the diagonal
    // nodes alone.
    const float f1 = fr[ax[0]], f2 = fr[ax[1]], f3 = fr[ax[2]];
    const uint16_t* s = t.samples.data();
    constexpr float inv = 1.0f / 65535.0f;
    for (int k = 0; k < 3; ++k)
        out[k] = ((1 - f1) * s[c0 + k] + (f1 - f2) * s[c1 + k] + (f2 - f3) * s[c2 + k] + f3 * s[c3 + k]) * inv;
}

// The matrices and curves of one table space, so that a single evaluator serves both contracts.
// The pointers own nothing and refer to the static objects of espacesRgb and courbesRgb. All four
// must belong to the same space.
struct CheminRgb {
    const Mat3f* versTable;
    const Mat3f* versPro;
    const CourbeRgb* enc;
    const CourbeRgb* dec;
};

// preparerDoseRgb already yields a dose within these limits, but a DoseRgb can also be filled by
// hand or prepared for another table, so each evaluation tests it again.
inline bool doseRgbDansBornes(const TableRgb3D& t, const DoseRgb& d) {
    return std::isfinite(d.appliquee) && d.appliquee >= t.minAmount && d.appliquee <= t.maxAmount;
}

// Steps 2 to 6 of the evaluation on a finite ProPhoto pixel.
inline bool evaluerChemin(const TableRgb3D& t, float dose, const CheminRgb& c, float* px) {
    // px is written only on the last step, after both finite checks, so a false return leaves the
    // pixel as it was.
    float s[3], e[3], tt[3], o[3];
    produitRgb(*c.versTable, px, s);
    if (!finisRgb(s)) return false;
    for (int k = 0; k < 3; ++k) e[k] = lireCourbeRgb(*c.enc, s[k]);
    tetraedreRgb(t, e, tt);
    // The dose blends in the encoded domain, before decoding: 0 keeps e, 1 gives the table's value
    // and 2 goes twice as far. With e = 0.4 and tt = 0.5, a dose of 2 gives 0.6. The clamp is
    // needed because such extrapolation can leave 0..1.
    for (int k = 0; k < 3; ++k) o[k] = lireCourbeRgb(*c.dec, std::clamp(e[k] + dose * (tt[k] - e[k]), 0.0f, 1.0f));
    float r[3];
    produitRgb(*c.versPro, o, r);
    if (!finisRgb(r)) return false;
    for (int k = 0; k < 3; ++k) px[k] = std::clamp(r[k], 0.0f, 1.0f);
    return true;
}

// The evaluation above on four or eight pixels, one per lane, with the same
// IEEE operations in the same order: the same bits. Lanes whose conversions
// fail keep their pixel. V is F4 or, in AVX2 functions, F8; M its integer
// lanes.
using simd::F4;
using simd::I4;
// The type of a lane comparison: integers as wide as the floats, all bits set where true. It
// serves both as a mask and as a vector of table indices.
template <class V>
using Voies = decltype(V{} < V{});

template <class V>
ARL_SIMD_INLINE V clampRgbV(V x, float lo, float hi) {  // std::clamp
    // The comparisons follow the order of std::clamp, so NaN and negative zero come out as in the
    // scalar form. Adding to V{} spreads a scalar over the lanes.
    return simd::select<V>(x < lo, V{} + lo, simd::select<V>(hi < x, V{} + hi, x));
}

template <class V>
ARL_SIMD_INLINE void produitRgbV(const Mat3f& m, const V* in, V* out) {
    for (int k = 0; k < 3; ++k) out[k] = m[3 * k] * in[0] + m[3 * k + 1] * in[1] + m[3 * k + 2] * in[2];
}

template <class V>
ARL_SIMD_INLINE Voies<V> finisRgbV(const V* p) {
    // x - x is 0 for a finite value and NaN for an infinity or a NaN, and NaN fails the equality.
    // This needs strict IEEE arithmetic; relaxed floating-point options would let the compiler
    // fold the test to true.
    return ((p[0] - p[0]) == V{}) & ((p[1] - p[1]) == V{}) & ((p[2] - p[2]) == V{});
}

template <class V>
ARL_SIMD_INLINE V lireCourbeRgbV(const CourbeRgb& t, V x) {
    using M = Voies<V>;
    const V v = clampRgbV(x, 0.0f, 1.0f) * float(kPointsCourbeRgb);
    const M i = __builtin_convertvector(v, M);
    const V f = v - __builtin_convertvector(i, V);
    // Every lane is read whatever its index, so lanes at 4096 are moved back to 4095 to keep the
    // pair inside the table. The last select then replaces their result with the final entry, as
    // the scalar early return does.
    const M j = simd::select<M>(i >= kPointsCourbeRgb, M{} + (kPointsCourbeRgb - 1), i);
    V a, b;
    simd::lirePaires(t.data(), j, a, b);
    return simd::select<V>(i >= kPointsCourbeRgb, V{} + t[kPointsCourbeRgb], a * (1 - f) + b * f);
}

// One exchange of the sorting network: the larger fraction first.
template <class V, class M>
ARL_SIMD_INLINE void echangerV(V& fa, V& fb, M& pa, M& pb) {
    // The strict comparison leaves ties alone, like the scalar swaps. f and p keep the old first
    // values, since fa and pa are overwritten before fb and pb need them.
    const M m = fa < fb;
    const V f = fa;
    const M p = pa;
    fa = simd::select<V>(m, fb, fa);
    fb = simd::select<V>(m, f, fb);
    pa = simd::select<M>(m, pb, pa);
    pb = simd::select<M>(m, p, pb);
}

// s: the table's samples followed by one more (each node is read with the
// one after it). GCC 12 takes the eight-lane steps for unset (they are not).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template <class V>
ARL_SIMD_INLINE void tetraedreRgbV(const TableRgb3D& t, const uint16_t* s, const V* in, V* out) {
    using M = Voies<V>;
    const int n = int(t.divisions);
    M idx[3];
    V fr[3];
    for (int k = 0; k < 3; ++k) {
        const V v = clampRgbV(in[k], 0.0f, 1.0f) * float(n - 1);
        const M iv = __builtin_convertvector(v, M);
        idx[k] = simd::select<M>(iv > n - 2, M{} + (n - 2), iv);
        fr[k] = v - __builtin_convertvector(idx[k], V);
    }
    // The sorting network of the scalar form on (fraction, step) pairs.
    V f[3] = {fr[0], fr[1], fr[2]};
    M pas[3] = {M{} + n * n * 3, M{} + n * 3, M{} + 3};
    // c0 must be computed before the exchanges, while pas is still in axis order. Afterwards the
    // steps have moved along with their fractions, which replaces the axis indices of the scalar
    // form. Offsets fit 32 bits: at most 98304 samples.
    const M c0 = idx[0] * pas[0] + idx[1] * pas[1] + idx[2] * pas[2];
    echangerV(f[0], f[1], pas[0], pas[1]);
    echangerV(f[1], f[2], pas[1], pas[2]);
    echangerV(f[0], f[1], pas[0], pas[1]);
    const M c1 = c0 + pas[0], c2 = c1 + pas[1], c3 = c2 + pas[2];
    constexpr float inv = 1.0f / 65535.0f;
    V s0[3], s1[3], s2[3], s3[3];
    simd::lireNoeuds(s, c0, s0);
    simd::lireNoeuds(s, c1, s1);
    simd::lireNoeuds(s, c2, s2);
    simd::lireNoeuds(s, c3, s3);
    for (int k = 0; k < 3; ++k)
        out[k] = ((1 - f[0]) * s0[k] + (f[0] - f[1]) * s1[k] + (f[1] - f[2]) * s2[k] + f[2] * s3[k]) * inv;
}
#pragma GCC diagnostic pop

// p: a finite ProPhoto pixel per lane (idle lanes hold any finite value).
template <class V>
ARL_SIMD_INLINE void evaluerCheminV(const TableRgb3D& t, const uint16_t* echantillons, float dose,
                                    const CheminRgb& c, V* px) {
    V s[3], e[3], tt[3], o[3], r[3];
    produitRgbV(*c.versTable, px, s);
    Voies<V> ok = finisRgbV(s);
    // Lanes that failed are set to zero before the curve lookup, because a NaN or an infinity
    // converted to an integer could index outside the table. Their result is discarded by the
    // final select.
    for (int k = 0; k < 3; ++k) s[k] = simd::select<V>(ok, s[k], V{});
    for (int k = 0; k < 3; ++k) e[k] = lireCourbeRgbV(*c.enc, s[k]);
    tetraedreRgbV(t, echantillons, e, tt);
    for (int k = 0; k < 3; ++k) o[k] = lireCourbeRgbV(*c.dec, clampRgbV(e[k] + dose * (tt[k] - e[k]), 0.0f, 1.0f));
    produitRgbV(*c.versPro, o, r);
    ok &= finisRgbV(r);
    // Failed lanes take back px, which still holds the input here since nothing has written to it
    // earlier.
    for (int k = 0; k < 3; ++k) px[k] = simd::select<V>(ok, clampRgbV(r[k], 0.0f, 1.0f), px[k]);
}

// The pixels of a row from Rec. 2020 through the table and back, `lanes`
// at a time.
template <class V>
ARL_SIMD_INLINE void ligneRgbV(float* px, std::size_t n, const TableRgb3D& t, const uint16_t* s, float d,
                               const CheminRgb& chemin) {
    const auto& versPro = ops::kRec2020VersProPhoto;
    const auto& retour = ops::kProPhotoVersRec2020;
    constexpr std::size_t lanes = sizeof(V) / sizeof(float);
    // Handles whole groups only: the last n % lanes pixels are left untouched for the caller to
    // finish.
    for (std::size_t x = 0; x + lanes <= n; x += lanes, px += 3 * lanes) {
        V c[3], p[3];
        simd::separerRgb(px, c);
        produitRgbV(versPro, c, p);
        evaluerCheminV(t, s, d, chemin, p);
        produitRgbV(retour, p, c);
        simd::entrelacerRgb(c, px);
    }
}

#if ARL_SIMD_X86
// Built for AVX2, so it may run only after the processor level has been tested. Returns the number
// of pixels done, a multiple of eight: 16 for n = 21, which is where the caller resumes.
ARL_SIMD_AVX2 std::size_t ligneRgbAvx2(float* px, std::size_t n, const TableRgb3D& t, const uint16_t* s, float d,
                                       const CheminRgb& chemin) {
    ligneRgbV<simd::F8>(px, n, t, s, d, chemin);
    return n / 8 * 8;
}
#endif

// The returned struct may outlive this call because its pointers refer to static objects, not to
// the local references.
CheminRgb cheminSrgb() {
    const auto& e = espacesRgb();
    const auto& c = courbesRgb();
    return {&e.proVersSrgb, &e.srgbVersPro, &c.encSrgb, &c.decSrgb};
}

CheminRgb cheminAdobe() {
    const auto& e = espacesRgb();
    const auto& c = courbesRgb();
    return {&e.proVersAdobe, &e.adobeVersPro, &c.encAdobe, &c.decAdobe};
}

// Two lowercase digits per byte, high half first, so 0x3a becomes "3a". Any earlier content of out
// is replaced.
void hexRgb(const unsigned char* d, unsigned n, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.resize(2 * n);
    for (unsigned i = 0; i < n; ++i) {
        out[2 * i] = kHex[d[i] >> 4];
        out[2 * i + 1] = kHex[d[i] & 15];
    }
}

// Returns an empty string if the digest fails, otherwise 32 characters for MD5 and 64 for SHA-256.
std::string digestRgb(const EVP_MD* md, const void* data, std::size_t size) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    std::string out;
    if (EVP_Digest(data, size, d, &n, md, nullptr) != 1) return out;
    hexRgb(d, n, out);
    return out;
}

// Shifts make the bytes little-endian on any host, which the digests depend on: 3 is written as 03
// 00 00 00.
void ajouterU32Rgb(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}

// Copies the bit pattern rather than converting the value, so the double is kept exactly; 1.0 ends
// in the bytes f0 3f.
void ajouterDoubleRgb(std::vector<uint8_t>& o, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) o.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

bool verrouAdobeRgbOuvert() { return engineOptions().adobeRgbTables; }

bool TableRgb3D::valide(bool strict) const { return formeRgbAcceptee(*this, strict) && primaires == 0 && gamma == 1; }

// 0 means refused, 1 selects the sRGB path and 2 the experimental one. The result describes the
// table alone; whether contract 2 may be rendered is decided by utilisable and appliquerRgbTable,
// which also consult the engine option.
int TableRgb3D::contrat(bool strict) const {
    if (!formeRgbAcceptee(*this, strict)) return 0;
    if (primaires == 0 && gamma == 1) return 1;
    if (primaires == 1 && gamma == 3) return 2;
    return 0;
}

bool TableRgb3D::utilisable(bool strict) const {
    const int c = contrat(strict);
    return c == 1 || (c == 2 && verrouAdobeRgbOuvert());
}

// An empty string means the table is accepted. The order matters: a non-zero gamut also makes
// contrat return 0, so it is tested first to give the more precise reason. A table of contract 2
// that gets this far was refused only because the option is closed.
std::string motifRefusContratRgb(const TableRgb3D& table, bool strict) {
    if (table.utilisable(strict)) return {};
    if (table.gamut != 0) return "RGBTable à gamut étendu non qualifiée";
    if (table.contrat(strict) == 2) return "RGBTable Adobe RGB : rendu expérimental fermé";
    return "Caractéristiques RGBTable non prises en charge";
}

// Passing a null dose only validates. Amounts up to 2 are accepted even for a table whose maximum
// is 1; they are then limited, not refused.
bool preparerDoseRgb(const TableRgb3D& table, double quantite, DoseRgb* dose, std::string* erreur) {
    if (!table.utilisable(false) || !std::isfinite(quantite) || quantite < 0 || quantite > 2) {
        if (erreur != nullptr) *erreur = "Quantité RGBTable invalide ou table non prise en charge";
        return false;
    }
    if (dose == nullptr) return true;
    // Rounds to hundredths, halves upward; fma rounds the product and sum once. 1.337 gives 134.2,
    // then 134, then 1.34. If the table's maximum is 1, 1.0 is applied and ajustee becomes true.
    // ajustee compares against the rounded value, so rounding alone does not set it.
    const double r = std::floor(std::fma(quantite, 100.0, 0.5)) / 100.0;
    dose->appliquee = r < table.minAmount ? table.minAmount : std::min(r, table.maxAmount);
    dose->demandee = quantite;
    dose->ajustee = dose->appliquee != r;
    return true;
}

// Raw table lookup on values already encoded, with no curve, matrix or dose. A table that is not
// contract 1, or a non-finite input, returns the input unchanged.
std::array<float, 3> interpolerRgb(const TableRgb3D& table, const float rgb[3]) {
    std::array<float, 3> out{rgb[0], rgb[1], rgb[2]};
    if (table.contrat(false) != 1 || !finisRgb(rgb)) return out;
    tetraedreRgb(table, rgb, out.data());
    return out;
}

// Non-finite values come back unchanged because the table lookup cannot index them; finite values
// outside 0..1 are clamped by it.
float encoderGammaRgb(float x) { return std::isfinite(x) ? lireCourbeRgb(courbesRgb().encSrgb, x) : x; }
float decoderGammaRgb(float x) { return std::isfinite(x) ? lireCourbeRgb(courbesRgb().decSrgb, x) : x; }
float encoderGammaAdobeRgbExperimental(float x) {
    return std::isfinite(x) ? lireCourbeRgb(courbesRgb().encAdobe, x) : x;
}
float decoderGammaAdobeRgbExperimental(float x) {
    return std::isfinite(x) ? lireCourbeRgb(courbesRgb().decAdobe, x) : x;
}
const std::array<float, 9>& proPhotoVersSrgbTable() { return espacesRgb().proVersSrgb; }
const std::array<float, 9>& srgbTableVersProPhoto() { return espacesRgb().srgbVersPro; }
const std::array<float, 9>& proPhotoVersAdobeRgbExperimental() { return espacesRgb().proVersAdobe; }
const std::array<float, 9>& adobeRgbVersProPhotoExperimental() { return espacesRgb().adobeVersPro; }

bool evaluerPixelProPhoto(const TableRgb3D& table, const DoseRgb& dose, float* pixel) {
    // The null test must come first and the finite test last, since the latter reads the pixel.
    if (pixel == nullptr || !table.valide(false) || !doseRgbDansBornes(table, dose) || !finisRgb(pixel)) return false;
    return evaluerChemin(table, float(dose.appliquee), cheminSrgb(), pixel);
}

// Accepts contract 2 without consulting the engine option, unlike appliquerRgbTable.
bool evaluerPixelAdobeRgbExperimental(const TableRgb3D& table, const DoseRgb& dose, float* pixel) {
    if (pixel == nullptr || table.contrat(false) != 2 || !doseRgbDansBornes(table, dose) || !finisRgb(pixel))
        return false;
    return evaluerChemin(table, float(dose.appliquee), cheminAdobe(), pixel);
}

// Works in place on interleaved Rec. 2020 pixels, in two passes: the first only reads and the
// second writes. Every refusal comes before the second pass, so false means the image is
// unchanged.
bool appliquerRgbTable(ImageF32& image, const TableRgb3D& table, const DoseRgb& dose) {
    const int c = table.contrat(false);
    if (c == 0 || (c == 2 && !verrouAdobeRgbOuvert())) return false;
    if (!doseRgbDansBornes(table, dose)) return false;
    if (image.width < 1 || image.height < 1 ||
        image.data.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
        return false;
    const CheminRgb chemin = c == 1 ? cheminSrgb() : cheminAdobe();
    const auto& versPro = ops::kRec2020VersProPhoto;
    const auto& retour = ops::kProPhotoVersRec2020;
    const std::size_t w = std::size_t(image.width);
    // Every pixel is checked before any is changed.
    std::atomic<bool> fautif{false};
    // The second pass must not begin until these rows are finished. Inside the loop the flag
    // merely lets other rows stop early and guards no other data, so relaxed order is enough.
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1 && !fautif.load(std::memory_order_relaxed); ++y) {
            const float* px = image.data.data() + std::size_t(y) * w * 3;
            bool ok = true;
            for (std::size_t x = 0; x < w; ++x, px += 3) {
                // Below 1e30 no product of the two matrices (entries under 3)
                // can overflow; only larger or non-finite values (NaN fails
                // the comparison) need the two conversions checked.
                if (std::fabs(px[0]) < 1e30f && std::fabs(px[1]) < 1e30f && std::fabs(px[2]) < 1e30f) continue;
                float p[3], s[3];
                produitRgb(versPro, px, p);
                produitRgb(*chemin.versTable, p, s);
                // Both conversions are tested because a large finite pixel can overflow in either
                // one. One bad pixel refuses the whole image, whereas the lane evaluator would
                // quietly leave that pixel without the look.
                ok &= finisRgb(px) && finisRgb(p) && finisRgb(s);
            }
            if (!ok) fautif.store(true, std::memory_order_relaxed);
        }
    });
    if (fautif.load()) return false;
    const float d = float(dose.appliquee);
    // The extra zero lets the last node be read together with one following value. With 32
    // divisions that node starts at 98301 and its read ends at 98304, the added element.
    std::vector<uint16_t> echantillons(table.samples.size() + 1, 0);
    std::copy(table.samples.begin(), table.samples.end(), echantillons.begin());
    const uint16_t* const s = echantillons.data();
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* px = image.data.data() + std::size_t(y) * w * 3;
            // Eight or four pixels at a time in lanes; all are finite
            // (checked above).
            std::size_t x = 0;
#if ARL_SIMD_X86
            // The widths chain together: for a row of 23 pixels AVX2 does 16, the four-lane form
            // does 4 more, and the block below does the remaining 3.
            if (simd::niveau() >= simd::Niveau::avx2) x = ligneRgbAvx2(px, w, table, s, d, chemin);
#endif
            ligneRgbV<F4>(px + 3 * x, w - x, table, s, d, chemin);
            x += (w - x) / 4 * 4;
            px += 3 * x;
            if (x < w) {
                const int n = int(w - x);
                // Unused lanes start at zero so that they hold finite values. Only n pixels are
                // copied back, which keeps the write inside this row.
                F4 c[3] = {};
                for (int l = 0; l < n; ++l)
                    for (int k = 0; k < 3; ++k) c[k][l] = px[3 * l + k];
                F4 p[3];
                produitRgbV(versPro, c, p);
                evaluerCheminV(table, s, d, chemin, p);
                produitRgbV(retour, p, c);
                for (int l = 0; l < n; ++l)
                    for (int k = 0; k < 3; ++k) px[3 * l + k] = c[k][l];
            }
        }
    });
    return true;
}

// Serialises the table for the digests: four 32-bit words, the 16-bit deltas, three more words and
// two doubles, 6 * n^3 + 44 bytes in all. Any change of order, width or rounding changes the
// digests and breaks the comparison with stored ones. Contract 2 is serialised even when its
// rendering is closed; a refused table gives an empty vector.
std::vector<uint8_t> octetsCanoniquesRgb(const TableRgb3D& table) {
    std::vector<uint8_t> o;
    if (table.contrat(false) == 0) return o;
    const uint32_t n = table.divisions;
    o.reserve(std::size_t(6) * n * n * n + 44);
    ajouterU32Rgb(o, 1);
    ajouterU32Rgb(o, 1);
    ajouterU32Rgb(o, 3);
    ajouterU32Rgb(o, n);
    // The identity level of each index, once; the deltas straight into place.
    std::array<uint32_t, 64> identites{};
    // Integer rounding of x * 65535 / (n - 1). For n = 32, index 1 gives 65551 / 31 = 2114 and
    // index 31 gives 65535.
    for (uint32_t x = 0; x < n; ++x) identites[x] = (x * 65535u + n / 2) / (n - 1);
    const std::size_t debut = o.size();
    o.resize(debut + std::size_t(6) * n * n * n);
    uint8_t* p = o.data() + debut;
    const uint16_t* s = table.samples.data();
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t g = 0; g < n; ++g)
            for (uint32_t b = 0; b < n; ++b) {
                const uint32_t identite[3] = {identites[r], identites[g], identites[b]};
                for (int k = 0; k < 3; ++k) {
                    // The difference is kept modulo 65536, so a negative delta is stored in two's
                    // complement: sample 2000 at level 2114 gives -114, or 0xFF8E, written as 8e
                    // ff. s advances one sample per step, which requires the loops to follow the
                    // table's own node order.
                    const uint16_t v = uint16_t(uint32_t(*s++) - identite[k]);
                    *p++ = uint8_t(v);
                    *p++ = uint8_t(v >> 8);
                }
            }
    ajouterU32Rgb(o, table.primaires);
    ajouterU32Rgb(o, table.gamma);
    ajouterU32Rgb(o, table.gamut);
    ajouterDoubleRgb(o, table.minAmount);
    ajouterDoubleRgb(o, table.maxAmount);
    return o;
}

std::string sha256LookBytes(const std::string& octets) { return digestRgb(EVP_sha256(), octets.data(), octets.size()); }

std::string md5Hex(const uint8_t* octets, std::size_t taille) { return digestRgb(EVP_md5(), octets, taille); }

// Rebuilds the canonical bytes and requires both stored digests to match as lowercase hexadecimal
// text. A table with no canonical form fails too, through the empty vector.
bool verifierEmpreintesRgb(const TableRgb3D& table, std::string* erreur) {
    const std::vector<uint8_t> o = octetsCanoniquesRgb(table);
    const bool ok = !o.empty() && md5Hex(o.data(), o.size()) == table.adobeDigest &&
                    digestRgb(EVP_sha256(), o.data(), o.size()) == table.canonicalSha256;
    if (!ok && erreur != nullptr) *erreur = "Empreintes du contenu RGBTable incohérentes";
    return ok;
}

// To be called after any change to the samples or header fields, or verifierEmpreintesRgb will
// reject the table. A refused table keeps whatever digests it had.
void calculerEmpreintesRgb(TableRgb3D& table) {
    const std::vector<uint8_t> o = octetsCanoniquesRgb(table);
    if (o.empty()) return;
    table.adobeDigest = md5Hex(o.data(), o.size());
    table.canonicalSha256 = digestRgb(EVP_sha256(), o.data(), o.size());
}

}  // namespace vantorel::engine::looks
