/*
 * Measures an image's colour statistics in Lab and shifts another image's pixels towards a
 * reference's mean and spread, and separately solves for the temperature, tint and exposure that
 * turn one colour into another. The matching path decodes display values through a power table,
 * goes through XYZ to Lab, moves each channel by the means and a spread ratio, then converts back
 * and clips to 0..1. The four-pixel and the scalar row code must stay in step, since one row can
 * use both. The solver inverts normalizeTarget, directly for the plain gain model and by iteration
 * for the CAT16 one.
 */
#include "engine/ops/effects/match_look.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"
#include "engine/ops/tone_color/white_balance.h"

namespace vantorel::engine::ops {

namespace match_look_detail {

// The x and z rows of the matrix in toLab add up to these two values, so white gives a ratio of 1
// on both axes; changing one without the other would tint greys.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteZ = 1.08883;
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

// NaN fails the first comparison and becomes 0. The power tables rely on this, because their index
// is not checked against the table's range.
inline float clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// x^e for x in [2^lowExp, 1], read from a table of 4096 steps per octave
// indexed by the float's bits and interpolated linearly: within a fraction
// of an ulp of the float power (the curve's second difference over a step is
// below 1e-8 relative), at a few cycles.
class PowTable {
public:
    // The extra entry past 1.0 lets a lookup at exactly 1 read its right-hand neighbour. With
    // lowExp = -5 the table holds 5 * 4096 + 2 = 20482 values.
    PowTable(double e, int lowExp) : first_(bitsOf(std::ldexp(1.0f, lowExp)) >> kShift) {
        const uint32_t last = (bitsOf(1.0f) >> kShift) + 1;
        values_.resize(last - first_ + 1);
        for (uint32_t i = first_; i <= last; ++i) {
            const uint32_t b = i << kShift;
            float x;
            std::memcpy(&x, &b, 4);
            values_[i - first_] = static_cast<float>(std::pow(static_cast<double>(x), e));
        }
    }
    // x within [2^lowExp, 1].
    float operator()(float x) const {
        const uint32_t b = bitsOf(x);
        const uint32_t i = (b >> kShift) - first_;
        // The low 11 bits give the position between two entries, 0 to just under 1: for x = 0.75
        // they are all zero and the stored value is returned unchanged.
        const float f = static_cast<float>(b & kMask) * (1.0f / (kMask + 1));
        return values_[i] + f * (values_[i + 1] - values_[i]);
    }

private:
    static constexpr int kShift = 11;  // 23 mantissa bits, 12 kept
    static constexpr uint32_t kMask = (1u << kShift) - 1;
    static uint32_t bitsOf(float x) {
        uint32_t b;
        std::memcpy(&b, &x, 4);
        return b;
    }
    uint32_t first_;
    std::vector<float> values_;
};

// Built on the first call and then only read; initialisation of a function-local static is
// thread-safe, so row workers may be the first to call it.
const PowTable& decodeTable() {
    static const PowTable t(2.4, -5);  // (v + 0.055) / 1.055 >= 0.0437 for v > 0.04045
    return t;
}

const PowTable& encodeTable() {
    static const PowTable t(0.41666666f, -9);  // v > 0.0031308
    return t;
}

// Takes v already clamped to 0..1. If the scaled sum rounds slightly above 1 at v = 1, the lookup
// still lands in the table's last interval.
inline float decode(float v, const PowTable& t) { return v <= 0.04045f ? v / 12.92f : t((v + 0.055f) * (1.0f / 1.055f)); }

inline float encode(float v, const PowTable& t) { return v <= 0.0031308f ? 12.92f * v : 1.055f * t(v) - 0.055f; }

// Cube root of t > 0.008: an exponent-third first guess (within 4 %)
// refined by two Halley steps (cubic convergence: below 1e-13 relative).
inline double cubeRoot(double t) {
    uint64_t b;
    std::memcpy(&b, &t, 8);
    b = b / 3 + 0x2A9F7893782DA1CEull;
    double y;
    std::memcpy(&y, &b, 8);
    for (int i = 0; i < 2; ++i) {
        // An exact root is a fixed point: with y3 equal to t the quotient is 3t / 3t = 1, so
        // further steps do not move it.
        const double y3 = y * y * y;
        y = y * (y3 + 2.0 * t) / (2.0 * y3 + t);
    }
    return y;
}

// The two branches meet at the threshold: kKappa * kEpsilon is 8, and (8 + 16) / 116 = 6/29, the
// cube root of 216/24389. The linear branch also keeps small values and zero away from cubeRoot.
inline double labF(double t) { return t > kEpsilon ? cubeRoot(t) : (kKappa * t + 16.0) / 116.0; }

// Switches at 6/29, the value labF has at its own threshold; both sides give 216/24389 there, so
// the round trip has no jump.
inline double labFInv(double t) { return t > 6.0 / 29.0 ? t * t * t : (116.0 * t - 16.0) * 27.0 / 24389.0; }

inline double fin(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace match_look_detail

namespace match_look_detail {

// Input outside 0..1 is clipped before decoding, so such values come back from a round trip as 0
// or 1. Y needs no division by a white value, as it is already relative to 1.
inline __attribute__((always_inline)) void toLab(const float* rgb, double* lab, const PowTable& t) {
    const double r = decode(clamp01(rgb[0]), t), g = decode(clamp01(rgb[1]), t), b = decode(clamp01(rgb[2]), t);
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = couleur::lumaXyz(r, g, b);
    const double z = 0.0193339 * r + 0.119192 * g + 0.9503041 * b;
    const double fy = labF(y);
    lab[0] = 116.0 * fy - 16.0;
    lab[1] = 500.0 * (labF(x * (1.0 / kWhiteX)) - fy);
    lab[2] = 200.0 * (fy - labF(z * (1.0 / kWhiteZ)));
}

inline __attribute__((always_inline)) void fromLab(const double* lab, float* rgb, const PowTable& t) {
    // Constant divisions as products by reciprocals: the same to an ulp, at
    // a fraction of the cost in the pixel loop.
    const double fy = (lab[0] + 16.0) * (1.0 / 116.0);
    const double fx = fy + lab[1] * (1.0 / 500.0), fz = fy - lab[2] * (1.0 / 200.0);
    const double x = kWhiteX * labFInv(fx), y = labFInv(fy), z = kWhiteZ * labFInv(fz);
    const double lin[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                           -0.969266 * x + 1.8760108 * y + 0.041556 * z,
                           0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
    // std::clamp passes NaN through; the clamp01 after it turns that into 0 before the table is
    // indexed. Colours outside the display range are clipped channel by channel.
    for (int c = 0; c < 3; ++c) rgb[c] = encode(clamp01(static_cast<float>(std::clamp(lin[c], 0.0, 1.0))), t);
}


// Four pixels at a time, lane for lane the operations of toLab, the transfer
// and fromLab (so the result is the scalar one), with the divisions of the
// cube roots shared by the lanes. Inlined into each instruction-set clone of
// the row loop.
using simd::D4;
using simd::L4;

// Vectors pass by reference: no vector crosses a call boundary.
ARL_SIMD_INLINE void labF4(const D4& t, D4& out) {
    D4 y;
    // The integer division of the bits is done lane by lane; the Halley steps below then run on
    // the four lanes together.
    for (int i = 0; i < 4; ++i) {
        uint64_t b;
        const double v = t[i];
        std::memcpy(&b, &v, 8);
        b = b / 3 + 0x2A9F7893782DA1CEull;
        double g;
        std::memcpy(&g, &b, 8);
        y[i] = g;
    }
    for (int i = 0; i < 2; ++i) {
        const D4 y3 = y * y * y;
        y = y * (y3 + 2.0 * t) / (2.0 * y3 + t);
    }
    const L4 cube = t > kEpsilon;
    // Both formulas are evaluated for each lane and the mask picks one, so the root computed for a
    // lane below the threshold is simply dropped.
    out = cube ? y : (kKappa * t + 16.0) / 116.0;
}

ARL_SIMD_INLINE void labFInv4(const D4& t, D4& out) {
    const L4 cube = t > 6.0 / 29.0;
    out = cube ? t * t * t : (116.0 * t - 16.0) * 27.0 / 24389.0;
}

// The per-channel arrays are in L, a, b order. ratio is the limited spread ratio and k the
// strength as a fraction above 0 and up to 1; the row workers share one instance and only read it.
struct Transfer {
    double srcMean[3];
    double refMean[3];
    double ratio[3];
    double k;
};

ARL_SIMD_INLINE void matchLook4(float* px, const Transfer& tr, const PowTable& dec, const PowTable& enc) {
    D4 rgb[3];
    // Table lookups are scalar, so this loop also regroups the interleaved pixels into one vector
    // per channel.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) rgb[c][i] = decode(clamp01(px[3 * i + c]), dec);
    const D4 x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const D4 y = couleur::lumaXyz(rgb[0], rgb[1], rgb[2]);
    const D4 z = 0.0193339 * rgb[0] + 0.119192 * rgb[1] + 0.9503041 * rgb[2];
    const D4 xr = x * (1.0 / kWhiteX), zr = z * (1.0 / kWhiteZ);
    D4 fx0, fy0, fz0;
    labF4(xr, fx0);
    labF4(y, fy0);
    labF4(zr, fz0);
    D4 lab[3] = {116.0 * fy0 - 16.0, 500.0 * (fx0 - fy0), 200.0 * (fy0 - fz0)};
    for (int c = 0; c < 3; ++c) {
        // For example, a value of 60 with source mean 50, reference mean 40 and ratio 1.5 has
        // target 40 + 10 * 1.5 = 55; with k = 0.5 the result is 57.5.
        const D4 target = tr.refMean[c] + (lab[c] - tr.srcMean[c]) * tr.ratio[c];
        lab[c] = lab[c] + tr.k * (target - lab[c]);
    }
    const D4 fy = (lab[0] + 16.0) * (1.0 / 116.0);
    const D4 fx = fy + lab[1] * (1.0 / 500.0), fz = fy - lab[2] * (1.0 / 200.0);
    D4 X, Y, Z;
    labFInv4(fx, X);
    labFInv4(fy, Y);
    labFInv4(fz, Z);
    X = kWhiteX * X;
    Z = kWhiteZ * Z;
    const D4 lin[3] = {3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z, -0.969266 * X + 1.8760108 * Y + 0.041556 * Z,
                         0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z};
    for (int c = 0; c < 3; ++c) {
        // The comparison is false for NaN, which therefore becomes 0, as it does in fromLab.
        const L4 pos = lin[c] > 0.0;
        const D4 v = pos ? lin[c] : D4{} + 0.0;
        const L4 below = v < 1.0;
        const D4 w = below ? v : D4{} + 1.0;
        for (int i = 0; i < 4; ++i) px[3 * i + c] = encode(clamp01(static_cast<float>(w[i])), enc);
    }
}

// Rewrites one row in place. A width of 10 takes two groups of four and leaves two pixels to the
// scalar loop, which handles the whole row when the SIMD level is below sse. A change to the
// arithmetic here must also be made in matchLook4, or the last pixels of a row would differ from
// the rest.
ARL_KERNEL_CLONES
void matchLookRow(float* row, int width, const Transfer& tr, const PowTable& dec, const PowTable& enc) {
    int x = 0;
    const bool quatre = simd::niveau() >= simd::Niveau::sse;
    for (; quatre && x + 4 <= width; x += 4) matchLook4(row + 3 * x, tr, dec, enc);
    for (; x < width; ++x) {
        double lab[3];
        toLab(row + 3 * x, lab, dec);
        for (int c = 0; c < 3; ++c) {
            const double target = tr.refMean[c] + (lab[c] - tr.srcMean[c]) * tr.ratio[c];
            lab[c] = lab[c] + tr.k * (target - lab[c]);
        }
        fromLab(lab, row + 3 * x, enc);
    }
}

}  // namespace match_look_detail

void srgbDisplayToLab(const float* rgb, double* lab) {
    match_look_detail::toLab(rgb, lab, match_look_detail::decodeTable());
}

// Inverse of srgbDisplayToLab for colours the display can show; others are clipped to 0..1 and do
// not return to the same Lab values.
void labToSrgbDisplay(const double* lab, float* rgb) {
    match_look_detail::fromLab(lab, rgb, match_look_detail::encodeTable());
}

// Samples every step-th pixel of every step-th row in two passes, the first for the means and the
// second for the squared deviations from them. A step below 2 reads all pixels, and an empty image
// returns the default LabStats.
LabStats computeLabStats(const ImageF32& image, int step) {
    LabStats st;
    const int s = step < 2 ? 1 : step;
    if (image.width < 1 || image.height < 1) return st;
    // Rounded up to match the sampling loops: width 10 with step 4 reads x = 0, 4 and 8, hence (10
    // + 3) / 4 = 3 columns.
    const int cols = (image.width + s - 1) / s, rows = (image.height + s - 1) / s;
    // Per sampled row sums, added in row order so the result does not depend
    // on how the rows were shared out.
    std::vector<double> sums(static_cast<std::size_t>(rows) * 3);
    // A null mean asks for plain sums, otherwise for squared deviations. Each pass overwrites all
    // of sums, so nothing has to be cleared in between, and each worker writes only the slots of
    // its own rows.
    const auto pass = [&](const double* mean) {
        parallelForRows(rows, [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const float* row = image.row(r * s);
                double acc[3] = {0, 0, 0};
                for (int x = 0; x < image.width; x += s) {
                    double lab[3];
                    srgbDisplayToLab(row + 3 * x, lab);
                    for (int c = 0; c < 3; ++c) {
                        const double d = mean != nullptr ? lab[c] - mean[c] : lab[c];
                        acc[c] += mean != nullptr ? d * d : d;
                    }
                }
                std::copy(acc, acc + 3, sums.begin() + 3 * r);
            }
        });
        double total[3] = {0, 0, 0};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 3; ++c) total[c] += sums[3 * r + c];
        return std::vector<double>(total, total + 3);
    };
    st.count = static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(rows);
    const double n = static_cast<double>(st.count);
    const std::vector<double> s1 = pass(nullptr);
    const double mean[3] = {s1[0] / n, s1[1] / n, s1[2] / n};
    const std::vector<double> s2 = pass(mean);
    st.meanL = mean[0];
    st.meanA = mean[1];
    st.meanB = mean[2];
    // Divides by n rather than n - 1, so a single sample gives a deviation of 0 and not a division
    // by zero.
    st.sdL = std::sqrt(s2[0] / n);
    st.sdA = std::sqrt(s2[1] / n);
    st.sdB = std::sqrt(s2[2] / n);
    return st;
}

// Works in place. A look that is disabled, has no strength or has no statistics returns before any
// pixel is touched, which keeps values exact that the trip through Lab would round or clip.
void applyMatchLook(ImageF32& image, const MatchLook& look) {
    using namespace match_look_detail;
    if (!look.enabled || image.width <= 0 || image.height <= 0) return;
    const float k = static_cast<float>(std::clamp(look.strength, 0.0, 100.0)) / 100.0f;
    // Written as a negation so that a NaN strength, which std::clamp lets through, also returns
    // here.
    if (!(k > 0.0f)) return;
    double srcMean[3], srcStd[3], refMean[3], refStd[3];
    bool any = false;
    for (int c = 0; c < 3; ++c) {
        srcMean[c] = fin(look.srcMean[c]);
        srcStd[c] = fin(look.srcStd[c]);
        refMean[c] = fin(look.refMean[c]);
        refStd[c] = fin(look.refStd[c]);
        any = any || srcMean[c] != 0 || srcStd[c] != 0 || refMean[c] != 0 || refStd[c] != 0;
    }
    if (!any) return;
    double ratio[3];
    // A nearly flat source channel keeps its spread instead of being divided by almost zero.
    // Elsewhere the limits hold back extreme stretches: deviations of 5 and 30 give 6, cut to 4.
    for (int c = 0; c < 3; ++c) ratio[c] = srcStd[c] > 1e-4 ? std::clamp(refStd[c] / srcStd[c], 0.25, 4.0) : 1.0;
    const int w = image.width;
    const PowTable& dec = decodeTable();
    const PowTable& enc = encodeTable();
    const Transfer tr{{srcMean[0], srcMean[1], srcMean[2]}, {refMean[0], refMean[1], refMean[2]},
                      {ratio[0], ratio[1], ratio[2]}, k};
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) matchLookRow(image.row(y), w, tr, dec, enc);
    });
}

// Applies the settings to one colour. out must not overlap colour, because the CAT16 branch reads
// all three inputs again for each output.
void normalizeTarget(const double* colour, double temperature, double tint, double exposure, bool cat16,
                     double* out) {
    using namespace match_look_detail;
    const double t0 = fin(temperature), n0 = fin(tint), e0 = fin(exposure);
    // Exposure is in stops, limited to -5..5: +2 multiplies by 4, and -5 or less by 1/32.
    const double gain = e0 < -5 ? 1.0 / 32.0 : std::exp2(std::min(e0, 5.0));
    if (cat16) {
        double m[3][3];
        cat16WbMatrix(t0, n0, m);
        for (int i = 0; i < 3; ++i)
            out[i] = gain * std::max(m[i][0] * colour[0] + m[i][1] * colour[1] + m[i][2] * colour[2], 0.0);
        return;
    }
    // At temperature 100 red is scaled by 2^0.45 and blue by 2^-0.45, a difference of 0.9 in log2;
    // normalizeSolve divides by that same 0.9.
    const double t = std::clamp(t0, -100.0, 100.0) / 100.0, n = std::clamp(n0, -100.0, 100.0) / 100.0;
    out[0] = gain * std::exp2(0.45 * t + 0.15 * n) * colour[0];
    out[1] = gain * std::exp2(-0.3 * n) * colour[1];
    out[2] = gain * std::exp2(-0.45 * t + 0.15 * n) * colour[2];
}

namespace match_look_detail {

// log2 residual of the CAT16 model against the target.
void residual(const double* p, const double* q, double t, double n, double e, double* r) {
    double model[3];
    normalizeTarget(p, t, n, e, true, model);
    // Positive where the model is too bright: twice the target gives 1. The floor keeps the
    // logarithm finite when normalizeTarget has cut a channel to 0.
    for (int c = 0; c < 3; ++c) r[c] = std::log2(std::max(model[c], 1e-9)) - std::log2(std::max(q[c], 1e-9));
}

// Solves a x = b by Gauss-Jordan elimination with partial pivoting; false
// when a pivot is below 1e-12 in magnitude.
bool solve3(double a[3][3], double* b) {
    // Works in place: a is reduced to the identity and b ends up holding the solution, so callers
    // must not reuse either as input. On failure both are left partly reduced.
    for (int col = 0; col < 3; ++col) {
        int piv = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
        if (std::fabs(a[piv][col]) < 1e-12) return false;
        if (piv != col) {
            std::swap(a[piv], a[col]);
            std::swap(b[piv], b[col]);
        }
        // Copied first because the next loop overwrites the pivot itself; f below is copied for
        // the same reason.
        const double d = a[col][col];
        for (int k = 0; k < 3; ++k) a[col][k] /= d;
        b[col] /= d;
        for (int r = 0; r < 3; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            for (int k = 0; k < 3; ++k) a[r][k] -= f * a[col][k];
            b[r] -= f * b[col];
        }
    }
    return true;
}

}  // namespace match_look_detail

// Finds the settings that take p to q. A component that is zero, negative or not finite has no
// usable logarithm, so the default result is returned.
NormalizeSolution normalizeSolve(const double* p, const double* q, bool cat16) {
    using namespace match_look_detail;
    NormalizeSolution sol;
    for (int c = 0; c < 3; ++c)
        if (!(p[c] > 0) || !(q[c] > 0) || !std::isfinite(p[c]) || !std::isfinite(q[c])) return sol;
    double r[3];
    for (int c = 0; c < 3; ++c) r[c] = std::log2(q[c] / p[c]);
    // Exact inverse of the plain gain model before limiting. In log2 the red-blue difference is
    // 0.9 t, red plus blue minus twice green is 0.9 n, and the tint terms cancel in the sum,
    // leaving 3 e. For CAT16 it is only the starting point.
    double t = (r[0] - r[2]) * 100.0 / 0.9;
    double n = (r[0] + r[2] - 2.0 * r[1]) * 100.0 / 0.9;
    double e = (r[0] + r[1] + r[2]) / 3.0;
    if (cat16) {
        // Newton's method on the three log2 residuals, at most 15 steps, ending early once their
        // length is below 1e-8.
        for (int it = 0; it < 15; ++it) {
            double res[3];
            residual(p, q, t, n, e, res);
            if (res[0] * res[0] + res[1] * res[1] + res[2] * res[2] < 1e-16) break;
            double dt[3], dn[3], de[3];
            // Forward differences stand in for derivatives. The steps of 0.5, 0.5 and 0.01 must
            // match the factors 2, 2 and 1 / 0.01 in the Jacobian below.
            residual(p, q, t + 0.5, n, e, dt);
            residual(p, q, t, n + 0.5, e, dn);
            residual(p, q, t, n, e + 0.01, de);
            double jac[3][3], rhs[3];
            for (int c = 0; c < 3; ++c) {
                jac[c][0] = (dt[c] - res[c]) * 2.0;
                jac[c][1] = (dn[c] - res[c]) * 2.0;
                jac[c][2] = (de[c] - res[c]) / 0.01;
                rhs[c] = -res[c];
            }
            // A singular system ends the search and keeps the last estimate.
            if (!solve3(jac, rhs)) break;
            t = std::clamp(t + rhs[0], -100.0, 100.0);
            n = std::clamp(n + rhs[1], -100.0, 100.0);
            e = std::clamp(e + rhs[2], -5.0, 5.0);
        }
    }
    // Means that the inputs were usable; it does not say that the iteration reached its tolerance.
    sol.ok = true;
    sol.temperature = std::clamp(t, -100.0, 100.0);
    sol.tint = std::clamp(n, -100.0, 100.0);
    sol.exposure = std::clamp(e, -5.0, 5.0);
    // Tells the caller that a setting sits at its limit, so the match may be incomplete. With the
    // plain model, log2 ratios of 1, 0, 0 ask for a temperature of 111.1, which is cut to 100 and
    // flagged.
    sol.clamped = std::fabs(sol.temperature) >= 99.999999999 || std::fabs(sol.tint) >= 99.999999999 ||
                  std::fabs(sol.exposure) >= 4.999999999;
    return sol;
}

}  // namespace vantorel::engine::ops
