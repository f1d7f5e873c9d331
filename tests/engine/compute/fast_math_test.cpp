/*
 * Compares fast approximate float math (logarithms, exponentials, cube root, power, sRGB
 * transfers) with formulas evaluated in double, which act as the reference. Inputs are seeded
 * random draws joined with hand-picked edges, and one shared tolerance check decides how finite
 * values, NaN and infinities must match. The general test walks a table of functions and also
 * holds the 4- and 8-lane forms against the scalar one. Later tests cover pow, exact edge values,
 * quantised output and the short forms, which are read through one lane and have tighter bounds of
 * their own.
 */
#include "engine/compute/fast_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fm = vantorel::engine::fastmath;
using vantorel::engine::simd::F4;
using vantorel::engine::simd::F8;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Subnormal: the smallest normal float is about 1.18e-38. It exposes an implementation that treats
// such inputs as zero, since log2(1e-40) is about -132.9 while log2(0) is -infinity.
constexpr float kDenorm = 1.0e-40f;
constexpr float kMinDenorm = std::numeric_limits<float>::denorm_min();

// The scalar formulas in double, rounded once to float.
double refSrgbEncode(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }
// In both formulas a NaN fails the comparison and reaches pow, which keeps it NaN. Negative inputs
// stay on the linear branch: encoding -0.5 gives -6.46 and -infinity stays -infinity, so the fast
// versions must extend below zero the same way, without clamping.
double refSrgbDecode(double e) { return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4); }
// Within 1e-5 relative, or one subnormal step where the result is subnormal;
// NaN and infinities exactly where the reference has them.
::testing::AssertionResult proche(float got, double ref, const std::string& quoi) {
    // NaN has to be settled first: it would slip past the next two conditions and be reported as a
    // failure even when both sides are NaN.
    if (std::isnan(ref)) {
        if (std::isnan(got)) return ::testing::AssertionSuccess();
    } else if (std::isinf(ref) || std::fabs(ref) > std::numeric_limits<float>::max()) {
        // A finite double too large for float lands here as well. For exp2(128) the reference is
        // 2^128, just over the float maximum, and the cast turns it into infinity, so got must be
        // infinity with the same sign.
        if (got == static_cast<float>(ref)) return ::testing::AssertionSuccess();
    } else if (std::fabs(got - ref) <= 1e-5 * std::fabs(ref) + 2.0 * kMinDenorm) {
        // The relative part vanishes when ref is 0 or subnormal, so two subnormal steps, about
        // 2.8e-45, are added to it. A NaN or infinite got makes the comparison false and ends in
        // the failure below.
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << quoi << ": " << got << " against " << ref;
}

// Random floats of every magnitude from 2^lo to 2^hi, and their negatives if asked.
std::vector<float> tirage(int lo, int hi, bool negatifs, int n = 20000) {
    std::mt19937 gen(1234);
    // Drawing the exponent gives each power of two the same share. Drawing values uniformly up to
    // 2^128 would put half of them above 2^127 and practically none below 1.
    std::uniform_real_distribution<double> e(lo, hi);
    std::vector<float> v;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(std::exp2(e(gen)));
        v.push_back(negatifs && (i & 1) ? -x : x);
    }
    return v;
}

// Appended to the inputs of each function in the table. The two neighbours of 1 are hard for
// logarithms: log2(1.00000012) is about 1.7e-7, so a relative tolerance of 1e-5 leaves an error of
// only about 1.7e-12.
const std::vector<float> kBords = {0.0f, -0.0f, kDenorm, kMinDenorm, 1.0f, 1.0f - 1e-7f, 1.0f + 1e-7f, 2.0f, 0.5f,
                                   3.0e38f, std::numeric_limits<float>::max(), kInf, -kInf, kNaN, -1.0f};

// One function in its scalar, 4-lane and 8-lane forms, with its double reference and own inputs.
// The pointer types select the right overload, and the reference lambdas convert to plain pointers
// because they capture nothing.
struct Fonction {
    const char* nom;
    float (*rapide)(float);
    F4 (*rapide4)(F4);
    F8 (*rapide8)(F8);
    double (*reference)(double);
    std::vector<float> entrees;
};

TEST(FastMath, EachFunctionWithinToleranceOfTheFormulaOnRandomAndEdgeInputs) {
    std::vector<float> grands = tirage(-149, 128, false);
    // Half of these are negative. For log2 the reference is then NaN and the fast form must agree;
    // for cbrt the sign must carry through.
    std::vector<float> signes = tirage(-149, 128, true);
    std::vector<float> exposants;  // arguments of exp and exp2, overflow and underflow included
    {
        std::mt19937 gen(99);
        std::uniform_real_distribution<float> u(-160.0f, 135.0f);
        for (int i = 0; i < 20000; ++i) exposants.push_back(u(gen));
        // Values on either side of the limits: exp overflows float between 88.7 and 88.8, exp2 at
        // 128. Below -126 exp2 gives subnormals, and exp does so a little below -87.3; near -149.5
        // and -103.9 respectively the results are under one subnormal step.
        for (float v : {-149.5f, -126.0f, -0.0f, 1e-8f, 127.9f, 128.0f, 88.7f, 88.8f, -103.9f, -87.3f}) exposants.push_back(v);
    }
    std::vector<float> unite;  // [0, 1] and around it, transfer inputs
    for (int i = 0; i <= 65535; ++i) unite.push_back(i / 65535.0f);
    for (float v : {-0.5f, 1.5f, 0.0031308f, 0.04045f, kDenorm}) unite.push_back(v);

    const std::vector<Fonction> fonctions = {
        {"log2", fm::log2, fm::log2<F4>, fm::log2<F8>, [](double x) { return std::log2(x); }, signes},
        {"log", fm::log, fm::log<F4>, fm::log<F8>, [](double x) { return std::log(x); }, grands},
        {"exp2", fm::exp2, fm::exp2<F4>, fm::exp2<F8>, [](double x) { return std::exp2(x); }, exposants},
        {"exp", fm::exp, fm::exp<F4>, fm::exp<F8>, [](double x) { return std::exp(x); }, exposants},
        {"cbrt", fm::cbrt, fm::cbrt<F4>, fm::cbrt<F8>, [](double x) { return std::cbrt(x); }, signes},
        {"encodeSrgb", fm::encodeSrgb, fm::encodeSrgb<F4>, fm::encodeSrgb<F8>, refSrgbEncode, unite},
        {"decodeSrgb", fm::decodeSrgb, fm::decodeSrgb<F4>, fm::decodeSrgb<F8>, refSrgbDecode, unite},
    };
    for (const Fonction& f : fonctions) {
        std::vector<float> entrees = f.entrees;
        entrees.insert(entrees.end(), kBords.begin(), kBords.end());
        // Stops a function after five tolerance failures, so a broken one does not print tens of
        // thousands of messages. Lane mismatches are not counted.
        int fautes = 0;
        for (std::size_t i = 0; i < entrees.size() && fautes < 5; ++i) {
            const float x = entrees[i];
            const double ref = f.reference(x);
            const std::string quoi = std::string(f.nom) + "(" + std::to_string(x) + ")";
            const float a = f.rapide(x);
            if (!proche(a, ref, quoi)) {
                ADD_FAILURE() << proche(a, ref, quoi).message();
                ++fautes;
            }
            // The lane forms give the scalar form's bits in every lane.
            const float y = entrees[(i * 7 + 3) % entrees.size()];
            // Mixing two inputs puts, for example, a NaN or a subnormal beside an ordinary value,
            // so a lane that takes its neighbour's branch or result is noticed. Lanes 0 and 1 are
            // read from the short vector, 4 and 7 from the long one.
            const F4 v4 = f.rapide4(F4{y, x, y, x});
            const F8 v8 = f.rapide8(F8{x, y, x, y, y, y, y, x});
            const float b = f.rapide(y);
            // NaN never equals itself, hence the separate test. Zeros of opposite sign count as
            // the same here.
            auto meme = [](float p, float q) { return (std::isnan(p) && std::isnan(q)) || p == q; };
            EXPECT_TRUE(meme(v4[1], a) && meme(v4[0], b) && meme(v8[7], a) && meme(v8[4], b)) << quoi;
        }
    }
}

TEST(FastMath, PowWithinToleranceAndExactAtItsFixedPoints) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> e(-40, 40);
    // With x between 2^-40 and 2^40 and y within 3 of zero, results stay between 2^-120 and 2^120,
    // so this loop meets neither overflow nor subnormals; the table below does.
    std::uniform_real_distribution<double> yy(-3.0, 3.0);
    for (int i = 0; i < 50000; ++i) {
        const float x = static_cast<float>(std::exp2(e(gen)));
        const float y = static_cast<float>(yy(gen));
        ASSERT_TRUE(proche(fm::pow(x, y), std::pow(double(x), double(y)), "pow " + std::to_string(x) + " " + std::to_string(y)));
    }
    // The exponents the renderings use, over the whole unit interval.
    for (float y : {2.4f, 1.0f / 2.4f, 1.4f, -1.0f / 3.0f, 0.45f, 2.2f, 1.0f / 2.2f})
        for (int i = 1; i <= 4096; ++i) {
            const float x = i / 4096.0f;
            ASSERT_TRUE(proche(fm::pow(x, y), std::pow(double(x), double(y)), "pow " + std::to_string(x)));
        }
    struct Cas {
        float x, y, attendu;
    };
    // An exponent of 0 gives 1 even for a NaN base, and a base of 1 gives 1 even for a huge
    // exponent. Both must win over the general rules for NaN and for large products.
    for (const Cas& c : std::vector<Cas>{{1.0f, 2.4f, 1.0f},       {1.0f, -1e9f, 1.0f},   {5.0f, 0.0f, 1.0f},
                                         {0.0f, 0.0f, 1.0f},       {kInf, 0.0f, 1.0f},    {kNaN, 0.0f, 1.0f},
                                         {0.0f, 2.4f, 0.0f},       {0.0f, -1.0f, kInf},   {kInf, 0.5f, kInf},
                                         {kInf, -0.5f, 0.0f},      {2.0f, 200.0f, kInf},  {2.0f, -200.0f, 0.0f},
                                         {kDenorm, 0.5f, std::sqrt(kDenorm)}, {4.0f, 0.5f, 2.0f}}) {
        const float r = fm::pow(c.x, c.y);
        EXPECT_TRUE(proche(r, c.attendu, "pow(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")"));
    }
    // The reference is not used here because std::pow(-2, 2) is 4: the fast version returns NaN
    // for a negative base even when the exponent is a whole number.
    EXPECT_TRUE(std::isnan(fm::pow(-2.0f, 2.0f)));
    EXPECT_TRUE(std::isnan(fm::pow(kNaN, 2.0f)));
    EXPECT_TRUE(std::isnan(fm::pow(2.0f, kNaN)));
}

TEST(FastMath, ExactValuesAtTheEdges) {
    EXPECT_EQ(fm::log2(1.0f), 0.0f);
    EXPECT_EQ(fm::log2(8.0f), 3.0f);
    EXPECT_EQ(fm::log2(0.0f), -kInf);
    EXPECT_EQ(fm::log2(kInf), kInf);
    EXPECT_TRUE(std::isnan(fm::log2(-1.0f)) && std::isnan(fm::log2(-kInf)) && std::isnan(fm::log2(kNaN)));
    EXPECT_EQ(fm::exp2(0.0f), 1.0f);
    EXPECT_EQ(fm::exp2(10.0f), 1024.0f);
    // The smallest subnormal must come out exactly, which fails if small results are flushed to
    // zero.
    EXPECT_EQ(fm::exp2(-149.0f), kMinDenorm);
    EXPECT_EQ(fm::exp2(kInf), kInf);
    EXPECT_EQ(fm::exp2(-kInf), 0.0f);
    EXPECT_EQ(fm::exp(0.0f), 1.0f);
    EXPECT_EQ(fm::exp(-kInf), 0.0f);
    EXPECT_EQ(fm::exp(kInf), kInf);
    EXPECT_TRUE(std::isnan(fm::exp(kNaN)) && std::isnan(fm::exp2(kNaN)));
    for (float v : {0.0f, -0.0f, kInf, -kInf}) {
        EXPECT_EQ(fm::cbrt(v), v);
        // EXPECT_EQ treats -0 and +0 as equal, so the sign of a zero needs its own check.
        EXPECT_EQ(std::signbit(fm::cbrt(v)), std::signbit(v));
    }
    EXPECT_EQ(fm::cbrt(27.0f), 3.0f);
    EXPECT_EQ(fm::cbrt(-8.0f), -2.0f);
    EXPECT_TRUE(std::isnan(fm::cbrt(kNaN)));
    EXPECT_EQ(fm::encodeSrgb(0.0f), 0.0f);
    EXPECT_TRUE(proche(fm::encodeSrgb(1.0f), 1.0, "encodeSrgb(1)"));
    EXPECT_TRUE(std::isnan(fm::encodeSrgb(kNaN)) && std::isnan(fm::decodeSrgb(kNaN)));
}

// Quantised to 8 and 16 bits, the fast transfers land within one level of
// the formula at every 16-bit input, and sRGB round-trips within one level.
TEST(FastMath, TransfersWithinOneLevelOfEightAndSixteenBitOutput) {
    for (int i = 0; i <= 65535; ++i) {
        const float x = i / 65535.0f;
        const std::function<double(double)> refs[2] = {refSrgbEncode, refSrgbDecode};
        const float rapides[2] = {fm::encodeSrgb(x), fm::decodeSrgb(x)};
        for (int k = 0; k < 2; ++k) {
            const double r = refs[k](x);
            // One level is 1/255, then 1/65535. Both sides are rounded before the comparison, so a
            // tiny error across a rounding boundary costs one level and is accepted.
            for (double niveaux : {255.0, 65535.0})
                ASSERT_LE(std::fabs(std::lround(rapides[k] * niveaux) - std::lround(r * niveaux)), 1)
                    << k << " at " << i << " for " << niveaux;
        }
        ASSERT_LE(std::abs(std::lround(fm::encodeSrgb(fm::decodeSrgb(x)) * 65535.0) - i), 1) << i;
    }
}

// ---- Short forms

float log2Lane(float x) { return fm::log2Positif(F4{x, 1.0f, 2.0f, 0.5f})[0]; }
// The input sits in lane 0, the other lanes hold fixed ordinary values, and lane 0 alone is read
// back.
float exp2Lane(float y) { return fm::exp2Court(F4{y, 0.0f, 1.0f, -1.0f})[0]; }

// log2 over normal positive floats against the double formula: within 2e-7
// absolute (the logarithm of a value near 1 is near 0) or 1e-6 relative.
TEST(FastMathShortForms, Log2AgainstTheFormulaOnRandomAndEdgeInputs) {
    std::vector<float> x = {1.17549435e-38f, 1e-30f, 1e-7f, 0.0031308f, 0.04045f, 0.0906f, 0.5f,
                            0.70710677f,     0.7071068f, 0.99999994f, 1.0f, 1.0000001f, 1.4142135f, 1.4142137f,
                            2.0f,            3.0f, 1e10f, 3.4e38f};
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> exposant(-125.0f, 127.0f), unite(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) x.push_back(std::exp2(exposant(gen)));
    // The offset keeps the input above zero, since the draw can return 0 and this form is tested
    // here on positive normal floats and NaN.
    for (int i = 0; i < 20000; ++i) x.push_back(0.0001f + unite(gen));
    for (float v : x) {
        const double attendu = std::log2(static_cast<double>(v));
        // The absolute bound rules while the logarithm is below 0.2 in size. For 3, log2 is about
        // 1.585 and the relative bound of about 1.6e-6 takes over.
        EXPECT_LE(std::fabs(log2Lane(v) - attendu), std::max(2e-7, 1e-6 * std::fabs(attendu))) << v;
    }
    EXPECT_TRUE(std::isnan(log2Lane(std::nanf(""))));
}

// 2^y against the double formula within 1e-6 relative, subnormal results
// within one of their steps, and the clamped ends: 0 far below, inf above.
TEST(FastMathShortForms, Exp2AgainstTheFormulaOnRandomAndEdgeInputs) {
    std::vector<float> y = {0.0f, -0.0f, 1e-40f, 1.0f, -1.0f, 0.5f, -0.5f, 0.49999997f, 10.0f, -10.0f,
                            -126.0f, -130.5f, -140.0f, -149.0f, 127.0f, 127.9f};
    std::mt19937 gen(12);
    // The second range adds density where results run from 1/512 to 1; the first spreads its draws
    // over nearly 277 powers of two.
    std::uniform_real_distribution<float> d(-149.0f, 127.9f), court(-9.0f, 0.0f);
    for (int i = 0; i < 20000; ++i) y.push_back(d(gen));
    for (int i = 0; i < 20000; ++i) y.push_back(court(gen));
    for (float v : y) {
        const double attendu = std::exp2(static_cast<double>(v));
        const double pas = 1.4012984643e-45;  // the subnormal step
        // The step takes over below about 1.4e-39. At y = -149 the result is itself one step, so a
        // purely relative bound would demand an exact answer.
        EXPECT_LE(std::fabs(exp2Lane(v) - attendu), std::max(1e-6 * attendu, pas)) << v;
    }
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(exp2Lane(-200.0f), 0.0f);
    EXPECT_EQ(exp2Lane(-inf), 0.0f);
    EXPECT_EQ(exp2Lane(200.0f), inf);
    EXPECT_EQ(exp2Lane(inf), inf);
    EXPECT_TRUE(std::isnan(exp2Lane(std::nanf(""))));
}

}  // namespace
