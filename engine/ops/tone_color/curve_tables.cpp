/*
 * Bakes each tone curve into a lookup table over 0..1, then sends samples through the active
 * tables in a fixed order: parametric, master, then the one of their own channel, each reading the
 * previous result. preparerCourbes builds the tables and leaves a null pointer for a curve that
 * does nothing; curvesSpan applies them on eight lanes with AVX2 and one sample at a time
 * otherwise. The row function and the whole-image pass share both, but the latter first offers the
 * work to the image's residency, if it has one.
 */
#include "engine/ops/tone_color/curve_tables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "engine/compute/simd.h"
#include "engine/ops/point_support.h"

namespace vantorel::engine {

namespace {

CurveLut curveIdentityLut() {
    CurveLut t{};
    for (int k = 0; k < kCurveLutSize; ++k) t[static_cast<std::size_t>(k)] = static_cast<float>(k) / 4095.0f;
    return t;
}

inline double curveSmoothstep(double z) {
    const double c = std::clamp(z, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}

// Keeps a split within 0.05..0.95, so buildParametricLut can divide by the first one; NaN counts
// as 0 and ends at 0.05.
inline double curveSplit(double percent) {
    if (std::isnan(percent)) percent = 0.0;
    if (percent < 5.0) return 0.05;
    if (percent > 95.0) return 0.95;
    return percent / 100.0;
}

inline double curveAmount(double percent) { return std::isfinite(percent) ? percent : 0.0; }

// Branch-free apart from the table reads; NaN indexes entry 0 and is then
// returned as it came.
inline float curveSample(const float* table, float v) {
    const bool nan = v != v;
    // NaN has to be replaced before the cast, since converting it to int is undefined. The cap on
    // i leaves room for table[i + 1]: v = 1 gives p = 4095, i = 4094, f = 1 and so reads exactly
    // the last entry.
    const float p = nan ? 0.0f : (v < 0.0f ? 0.0f : (v > 1.0f ? 4095.0f : v * 4095.0f));
    const int i = std::min(static_cast<int>(p), kCurveLutSize - 2);
    const float f = p - static_cast<float>(i);
    const float r = table[i] * (1.0f - f) + table[i + 1] * f;
    return nan ? v : r;
}

struct CurveTables {
    const float* parametric = nullptr;
    const float* master = nullptr;
    const float* channels = nullptr;  // red, green, blue tables back to back
};

void curvesSpanScalar(float* p, std::size_t n, std::size_t first, const CurveTables& t) {
    for (std::size_t i = 0; i < n; ++i) {
        float v = p[i];
        if (t.parametric != nullptr) v = curveSample(t.parametric, v);
        if (t.master != nullptr) v = curveSample(t.master, v);
        if (t.channels != nullptr) v = curveSample(t.channels + ((first + i) % 3) * kCurveLutSize, v);
        p[i] = v;
    }
}

// curveSample on eight samples, operation for operation; `base` offsets
// each lane into its own table.
ARL_SIMD_AVX2_INLINE simd::F8 curvesSample8(const float* table, simd::I8 base, simd::F8 v) {
    using simd::F8;
    using simd::I8;
    const F8 zero = F8{}, one = zero + 1.0f, top = zero + 4095.0f;
    const I8 nan = v != v;
    F8 q = simd::choixSigne(v > one, top, v * top);
    q = simd::choixSigne((v < zero) | nan, zero, q);
    const I8 i = simd::minAvx2(__builtin_convertvector(q, I8), I8{} + (kCurveLutSize - 2));
    const F8 f = q - __builtin_convertvector(i, F8);
    // The channel offset is added after the cap; capping the sum would hold the green and blue
    // lanes inside the red table.
    const I8 at = i + base;
    F8 lo, hi;
    simd::rassemblerPaires(table, at, lo, hi);
    const F8 r = lo * (one - f) + hi * f;
    return simd::choixSigne(nan, v, r);
}

// Eight samples at p through curvesSample8.
ARL_SIMD_AVX2_INLINE void curvesSample8At(float* p, const float* table, simd::I8 base) {
    simd::F8 v;
    std::memcpy(&v, p, sizeof v);
    v = curvesSample8(table, base, v);
    std::memcpy(p, &v, sizeof v);
}

ARL_SIMD_AVX2 void curvesPassAvx2(float* p, std::size_t n, const float* table) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) curvesSample8At(p + i, table, simd::I8{});
}

// The three channel tables back to back; n is a multiple of 24 and p[0] a
// red sample.
ARL_SIMD_AVX2 void curvesChannelPassAvx2(float* p, std::size_t n, const float* tables) {
    using simd::I8;
    // Offsets repeat red, green, blue, and 24 is the shortest length that divides into both threes
    // and eights. Sample 8 is blue (8 % 3 = 2), so o1 starts at 8192.
    const I8 o0 = {0, 4096, 8192, 0, 4096, 8192, 0, 4096};
    const I8 o1 = {8192, 0, 4096, 8192, 0, 4096, 8192, 0};
    const I8 o2 = {4096, 8192, 0, 4096, 8192, 0, 4096, 8192};
    for (std::size_t i = 0; i + 24 <= n; i += 24) {
        curvesSample8At(p + i, tables, o0);
        curvesSample8At(p + i + 8, tables, o1);
        curvesSample8At(p + i + 16, tables, o2);
    }
}

// One table after the other over blocks that stay in the first-level cache,
// so that the loads of successive vectors overlap.
ARL_SIMD_AVX2 void curvesSpanAvx2(float* p, std::size_t n, const CurveTables& t) {
    // A multiple of 24, so each block starts on a red sample. Samples do not depend on one
    // another, so going table by table gives what going sample by sample would.
    constexpr std::size_t kBlock = 768;  // 256 pixels
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        if (t.parametric != nullptr) curvesPassAvx2(p + i, kBlock, t.parametric);
        if (t.master != nullptr) curvesPassAvx2(p + i, kBlock, t.master);
        if (t.channels != nullptr) curvesChannelPassAvx2(p + i, kBlock, t.channels);
    }
    // The whole groups of eight pixels left (a row's end), then one by one.
    const std::size_t reste = (n - i) / 24 * 24;
    if (reste > 0) {
        if (t.parametric != nullptr) curvesPassAvx2(p + i, reste, t.parametric);
        if (t.master != nullptr) curvesPassAvx2(p + i, reste, t.master);
        if (t.channels != nullptr) curvesChannelPassAvx2(p + i, reste, t.channels);
        i += reste;
    }
    // i is a multiple of 24 here, which makes p[i] red and first = 0 right. With 99 samples left
    // after the blocks, 96 go above and 3 come here.
    curvesSpanScalar(p + i, n - i, 0, t);
}

void curvesSpan(float* p, std::size_t n, const CurveTables& t) {
    if (simd::niveau() >= simd::Niveau::avx2) {
        curvesSpanAvx2(p, n, t);
        return;
    }
    curvesSpanScalar(p, n, 0, t);
}

}  // namespace

CurveLut buildCurveLut(const std::vector<CurvePoint>& points) {
    if (points.empty() || isIdentity(points)) return curveIdentityLut();

    std::vector<CurvePoint> sorted;
    sorted.reserve(points.size());
    // NaN has to go before the sort, whose comparison would no longer be a valid ordering;
    // infinities stay and are clamped to the ends below.
    for (const CurvePoint& pt : points)
        if (!std::isnan(pt.x) && !std::isnan(pt.y)) sorted.push_back(pt);
    // Stable: of points with one input, the first in list order survives
    // whatever the standard library.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });

    std::vector<double> x, y;
    x.reserve(sorted.size());
    y.reserve(sorted.size());
    for (const CurvePoint& pt : sorted) {
        const double xs = std::clamp(pt.x, 0.0, 255.0) / 255.0;
        const double ys = std::clamp(pt.y, 0.0, 255.0) / 255.0;
        // Clamping can make inputs coincide: points at -10 and 0 both land on 0 and the first is
        // kept. x therefore grows strictly, as the secants and the segment search need.
        if (x.empty() || xs > x.back() + 1e-9) {
            x.push_back(xs);
            y.push_back(ys);
        }
    }
    const std::size_t n = x.size();
    if (n < 2) return curveIdentityLut();

    std::vector<double> d(n - 1), m(n);
    for (std::size_t i = 0; i + 1 < n; ++i) d[i] = (y[i + 1] - y[i]) / std::max(x[i + 1] - x[i], 1e-9);
    // Monotone cubic Hermite slopes: weighted harmonic mean of the secants
    // (Fritsch-Butland), 0 at a local extremum.
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (d[i - 1] * d[i] <= 0.0) {
            m[i] = 0.0;
            continue;
        }
        const double h0 = x[i] - x[i - 1];
        const double h1 = x[i + 1] - x[i];
        const double w1 = 2.0 * h1 + h0;
        const double w2 = 2.0 * h0 + h1;
        // With equal spacing and secants 1 and 3 the slope is 6 / (3/1 + 3/3) = 1.5, below their
        // mean of 2; leaning to the flatter side keeps the curve from overshooting its points.
        m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
    }

    CurveLut table{};
    std::size_t j = 0;  // u only grows, so the scan resumes where it stopped
    for (int k = 0; k < kCurveLutSize; ++k) {
        const double u = static_cast<double>(k) / 4095.0;
        double v;
        if (u <= x[0]) {
            v = y[0];
        } else if (u >= x[n - 1]) {
            v = y[n - 1];
        } else {
            while (u > x[j + 1] && j < n - 2) ++j;
            // x[j] and x[j + 1] now enclose u. t is the position within the segment, and the
            // slopes are multiplied by h because they were measured per unit of x, not of t.
            const double h = x[j + 1] - x[j];
            const double t = (u - x[j]) / std::max(h, 1e-9);
            const double t2 = t * t;
            const double t3 = t2 * t;
            v = (2.0 * t3 - 3.0 * t2 + 1.0) * y[j] + (t3 - 2.0 * t2 + t) * h * m[j] + (-2.0 * t3 + 3.0 * t2) * y[j + 1] +
                (t3 - t2) * h * m[j + 1];
        }
        table[static_cast<std::size_t>(k)] = static_cast<float>(std::clamp(v, 0.0, 1.0));
    }
    return table;
}

CurveLut buildParametricLut(const ParametricCurve& curve) {
    const double shadows = curveAmount(curve.shadows);
    const double darks = curveAmount(curve.darks);
    const double lights = curveAmount(curve.lights);
    const double highlights = curveAmount(curve.highlights);
    if (shadows == 0.0 && darks == 0.0 && lights == 0.0 && highlights == 0.0) return curveIdentityLut();

    const double s1 = curveSplit(curve.shadowSplit);
    // Splits given out of order are pushed up to the one before: 60 then 40 gives s1 = s2 = 0.6,
    // and the width floor turns that empty zone's ramp into a near step instead of a division by
    // 0.
    const double s2 = std::max(curveSplit(curve.midtoneSplit), s1);
    const double s3 = std::max(curveSplit(curve.highlightSplit), s2);
    const double w12 = std::max(s2 - s1, 1e-6);
    const double w23 = std::max(s3 - s2, 1e-6);

    CurveLut table{};
    for (int k = 0; k < kCurveLutSize; ++k) {
        const double u = static_cast<double>(k) / 4095.0;
        const double a = curveSmoothstep(u / s1);
        const double b = curveSmoothstep((u - s1) / w12);
        const double c = curveSmoothstep((u - s2) / w23);
        // The four weights add up to 1 at every u. With shadows at 100, the rest at 0 and s1 =
        // 0.25, u = 0.125 gives a = 0.5, lift 50 and v = 0.125 + 0.06 = 0.185.
        const double lift = shadows * (1.0 - a) + darks * (a - b) + lights * (b - c) + highlights * c;
        const double v = u + 0.12 * lift / 100.0;
        table[static_cast<std::size_t>(k)] = static_cast<float>(std::clamp(v, 0.0, 1.0));
    }
    // Strong settings can make the raw curve fall: shadows 100 with s1 = 0.05 goes from 0.12 at u
    // = 0 to 0.05 at u = 0.05. The running maximum holds 0.12 there, so a brighter input never
    // comes out darker.
    for (std::size_t k = 1; k < table.size(); ++k) table[k] = std::max(table[k], table[k - 1]);
    return table;
}

float sampleLut(const CurveLut& table, float v) { return curveSample(table.data(), v); }

namespace {

// The tables of the active curves: the parametric and master tables, the
// red, green and blue ones end to end; t points at the active ones.
struct TablesCourbes {
    // t points into this same object, so copying it would leave the copy's pointers on the
    // original; it is built in place and shared by pointer.
    CurveLut parametric, master;
    std::vector<float> channels;
    CurveTables t;
};

// Null when every curve is the identity.
std::shared_ptr<const TablesCourbes> preparerCourbes(const DevelopParams& settings) {
    const bool parametric = !isIdentity(settings.parametricCurve);
    const bool master = !isIdentity(settings.master);
    // One active channel brings in all three tables, since the lookup steps through them by
    // channel; the neutral ones get the identity.
    const bool channels = !isIdentity(settings.red) || !isIdentity(settings.green) || !isIdentity(settings.blue);
    if (!parametric && !master && !channels) return nullptr;
    auto tables = std::make_shared<TablesCourbes>();
    tables->parametric = buildParametricLut(settings.parametricCurve);
    tables->master = buildCurveLut(settings.master);
    if (parametric) tables->t.parametric = tables->parametric.data();
    if (master) tables->t.master = tables->master.data();
    if (channels) {
        tables->channels.reserve(3 * kCurveLutSize);
        for (const std::vector<CurvePoint>* c : {&settings.red, &settings.green, &settings.blue}) {
            const CurveLut lut = buildCurveLut(*c);
            tables->channels.insert(tables->channels.end(), lut.begin(), lut.end());
        }
        tables->t.channels = tables->channels.data();
    }
    return tables;
}

}  // namespace

std::function<void(float* p, std::size_t n)> curvesEnLignes(const DevelopParams& settings) {
    std::shared_ptr<const TablesCourbes> tables = preparerCourbes(settings);
    if (!tables) return {};
    // The captured shared_ptr keeps the tables alive as long as a copy of the function exists.
    return [tables](float* p, std::size_t n) { curvesSpan(p, n, tables->t); };
}

void applyCurves(ImageF32& image, const DevelopParams& settings) {
    const std::shared_ptr<const TablesCourbes> tables = preparerCourbes(settings);
    if (!tables) return;
    const CurveTables& t = tables->t;
    if (ComputeResidency* r = ops::point::residencyFor(image)) {
        const float* c = t.channels;
        const compute::CurvesStageParams gp{kCurveLutSize, t.parametric, t.master, c,
                                            c != nullptr ? c + kCurveLutSize : nullptr,
                                            c != nullptr ? c + 2 * kCurveLutSize : nullptr};
        // If the stage is not taken, the CPU pass below runs over the same tables.
        if (r->curvesStage(gp)) return;
    }
    ops::point::forEachSpan(image, [&](float* p, std::size_t n) { curvesSpan(p, n, t); });
}

}  // namespace vantorel::engine
