/*
 * Tests the base rendering that gives camera images their tone, from single curves up to whole
 * images. The scalar curves are checked first, by spot values, by sweeps for monotony and against
 * their tabulated forms. The image operations are then held to those curves, to row-by-row runs
 * and to a one-pixel reference written out in this code, mostly without tolerance. Shared helpers
 * supply a small image with non-finite pixels at fixed places, and the tests that use it depend on
 * those positions. The last tests cover the settings taken from a camera profile, the default
 * exposure by camera and the search for a profile on disk.
 */
#include "engine/ops/camera/base_rendering.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/dcp_pixel.h"
#include "engine/compute/table_fonction.h"
#include "tests/engine/ops/camera/dcp_test_support.h"
#include "tests/engine/ops/point_test_support.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine {
namespace {

using pointtest::kInf;
using pointtest::kNaN;
namespace fs = std::filesystem;

// A tolerance of 0 demands the exact value, used where a curve must hit its end points or return a
// fixed result below zero.
TEST(BaseCurves, SpotValuesOfTheOneDimensionalCurves) {
    struct Case {
        const char* nom;
        float (*f)(float);
        float x, y, tol;
    } cases[] = {
        {"base curve 0", ops::baseCurve, 0, 0, 0},
        {"base curve 1", ops::baseCurve, 1, 1, 0},
        {"base curve 2", ops::baseCurve, 2, 1.0053025f, 1e-7f},
        {"base curve -0.5", ops::baseCurve, -0.5f, -0.5f, 0},
        {"base curve on the flat stretch", ops::baseCurve, 0.25f, 0.433816f, 1e-7f},
        {"base curve between points 30 and 31", ops::baseCurve, 0.4211835f, 0.5727695f, 1e-6f},
        {"standard tone 0.18", ops::renduBaseTon, 0.18f, 0.5025f, 5e-4f},
        {"standard tone 1", ops::renduBaseTon, 1, 0.9804f, 5e-4f},
        {"standard tone toe", ops::renduBaseTon, -0.01f, -0.005365781f, 1e-9f},
        {"standard tone 1000", ops::renduBaseTon, 1000, 1, 1e-6f},
        {"DaVinci spline at 0 stops", ops::renduBaseTonDaVinciPur, 0.18f / 6.474932f, 0.10427f, 5e-5f},
        {"DaVinci spline at 0", ops::renduBaseTonDaVinciPur, 0, 0, 0},
        {"DaVinci spline below 0", ops::renduBaseTonDaVinciPur, -1, 0, 0},
        {"DaVinci blend 0.18", ops::renduBaseTonDaVinci, 0.18f, 0.4850f, 5e-4f},
        {"DaVinci blend below 0", ops::renduBaseTonDaVinci, -0.3f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_NEAR(c.f(c.x), c.y, c.tol);
    }
    // Infinity comes back unchanged from all four curves, even from the standard tone, which is
    // already within 1e-6 of 1 at an input of 1000. NaN needs isnan because it never equals
    // itself.
    for (auto f : {ops::baseCurve, ops::renduBaseTon, ops::renduBaseTonDaVinciPur, ops::renduBaseTonDaVinci}) {
        EXPECT_TRUE(std::isnan(f(kNaN)));
        EXPECT_EQ(f(kInf), kInf);
        EXPECT_EQ(f(-kInf), -kInf);
    }
}

TEST(BaseCurves, CurvesRiseWithoutJumps) {
    // Sweep in fine steps across every join (the standard tone's toe and
    // shoulder, the spline's knots and both ends): never falling, no jump.
    struct Case {
        const char* nom;
        float (*f)(float);
        // End of the sweep, and the largest rise allowed between two neighbouring samples.
        float fin, sautMax;
    } cases[] = {
        {"base curve", ops::baseCurve, 1.5f, 2e-3f},
        {"standard tone", ops::renduBaseTon, 4, 2e-3f},
        {"DaVinci spline", ops::renduBaseTonDaVinciPur, 60, 2e-3f},
        {"DaVinci blend", ops::renduBaseTonDaVinci, 60, 2e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        float avant = c.f(1e-7f);
        // Multiplying by 1.0005 spaces the samples evenly in octaves, about 1,387 in each, so the
        // dark end is covered as densely as the bright one.
        for (float x = 1e-7f; x < c.fin; x *= 1.0005f) {
            const float y = c.f(x);
            // The small slack absorbs float rounding; a real fall of the curve is larger.
            ASSERT_GE(y, avant - 1e-6f) << x;
            ASSERT_LT(y - avant, c.sautMax) << x;
            avant = y;
        }
        // The first letter of the name picks the bound: the base curve may go on rising above 1,
        // whereas the tones must not exceed 1 however bright the input. Renaming a case can change
        // its bound.
        EXPECT_LE(c.f(1e6f), c.nom[0] == 'b' ? 1e6f : 1.0f);
    }
    // Two adjacent floats must both give 0.85, so the curve has no step between them.
    EXPECT_NEAR(ops::renduBaseTon(0.4760439f), 0.85f, 1e-5f);
    EXPECT_NEAR(ops::renduBaseTon(std::nextafter(0.4760439f, 1.0f)), 0.85f, 1e-5f);
}

// The table may stand in for its function only if it stays within one part in a million of it.
TEST(BaseCurves, TabulatedCurvesFollowTheirFunctions) {
    struct Case {
        const char* nom;
        float (*f)(float);
        int e0, e1;
        double tolRelative;
    } cases[] = {
        {"standard tone", ops::renduBaseTon, -9, 7, 1e-6},
        {"DaVinci blend", ops::renduBaseTonDaVinci, -9, 7, 1e-6},
        {"to sRGB", dcp::pixel::versSrgbExact, -8, 0, 1e-6},
        {"from sRGB", dcp::pixel::depuisSrgbExact, -4, 0, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const ops::TableFonction t(c.f, c.e0, c.e1);
        // Runs from two octaves below 2^e0 to one above 2^e1, so both ends of the table are
        // crossed: for -9 and 7, from 2^-11 up to 256.
        for (float x = std::ldexp(1.0f, c.e0 - 2); x < std::ldexp(1.0f, c.e1 + 1); x *= 1.000137f) {
            const double exact = c.f(x);
            // The fixed 1e-9 keeps the bound usable where the curve is near zero and a purely
            // relative tolerance would vanish.
            ASSERT_NEAR(t(x), exact, c.tolRelative * std::abs(exact) + 1e-9) << x;
        }
        // Outside the table: the function itself.
        for (float x : {kNaN, -0.5f, 1e3f})
            EXPECT_TRUE(pointtest::sameFloat(t(x), c.f(x)) || (std::isnan(t(x)) && std::isnan(c.f(x)))) << x;
    }
}

// The compiled-in table must equal the text file sample for sample, read with the same float
// parsing.
TEST(BaseCurves, AdobeDefaultCurveIsTheDataFile) {
    std::ifstream f(ARL_TESTDATA_DIR "/../data/default-tone-curve-1025.txt");
    // A missing data file skips the test instead of failing it.
    if (!f.good()) GTEST_SKIP() << "../shared/data/default-tone-curve-1025.txt absent";
    std::string ligne;
    int i = 0;
    while (std::getline(f, ligne)) {
        // Blank lines and # lines do not advance i, so the index counts samples, not lines.
        if (ligne.empty() || ligne[0] == '#') continue;
        // Stops the test before a file that is too long would index past the last of the 1,025
        // entries.
        ASSERT_LT(i, 1025);
        const float attendu = std::strtof(ligne.c_str(), nullptr);
        EXPECT_EQ(ops::kCourbeAdobeParDefaut[std::size_t(i)], attendu) << i;
        // Dividing by 1024 is exact in float, so each sample position is hit precisely and
        // equality can be asked for: sample 512 is at 0.5 and sample 1024 at 1.
        EXPECT_EQ(ops::courbeAdobeParDefaut(float(i) / 1024.0f), attendu) << i;
        ++i;
    }
    // Catches a file that is too short, which the loop alone would accept.
    EXPECT_EQ(i, 1025);
    // Inputs outside 0 to 1 take the end values, and NaN gives 0 instead of spreading.
    EXPECT_EQ(ops::courbeAdobeParDefaut(-1), 0.0f);
    EXPECT_EQ(ops::courbeAdobeParDefaut(kNaN), 0.0f);
    EXPECT_EQ(ops::courbeAdobeParDefaut(3), 1.0f);
    // Halfway between samples 128 and 129.
    EXPECT_NEAR(ops::courbeAdobeParDefaut(128.5f / 1024.0f),
                0.5f * (ops::kCourbeAdobeParDefaut[128] + ops::kCourbeAdobeParDefaut[129]), 1e-7f);
}

// With exposure E, white is at 2^-E, so 0.5 for E 1. Around black at 0.0015 the toe runs from
// 0.00075 to 0.00225. At its top the ramp is already the straight line, 0.00075 / 0.4985, about
// 0.0015, and at its middle a quarter of that.
TEST(BaseCurves, ExposureRampAndDarkening) {
    struct Case {
        const char* nom;
        float x;
        double e, noir;
        float y;
    } cases[] = {
        {"E 1: white at 0.5", 0.5f, 1, 0.0015, 1},
        {"E 1: above white", 0.8f, 1, 0.0015, 1},
        {"E 1: black", 0, 1, 0.0015, 0},
        {"E 1: below the toe", 0.0015f - 0.00075f, 1, 0.0015, 0},
        {"E 1: top of the toe", 0.0015f + 0.00075f, 1, 0.0015, float(0.00075 / (0.5 - 0.0015))},
        {"E 1: middle of the toe", 0.0015f, 1, 0.0015, float(0.00075 / (0.5 - 0.0015) / 4)},
        {"E 0, no black: identity", 0.37f, 0, 0, 0.37f},
        {"black clamped below white", 0.5f, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_NEAR(ops::rampeExpositionAdobe(c.x, c.e, c.noir), c.y, 2e-6f);
    }
    // At E -1 the dark part is halved, 0.2 to 0.1, up to 0.25; just above that the curve must
    // carry on from 0.125, and 1 stays at 1. A positive exposure leaves the value alone.
    EXPECT_FLOAT_EQ(ops::expositionNegativeCourbe(0.2f, -1), 0.1f);
    EXPECT_FLOAT_EQ(ops::expositionNegativeCourbe(0.25f, -1), 0.125f);
    EXPECT_NEAR(ops::expositionNegativeCourbe(0.2500001f, -1), 0.125f, 1e-6f);
    EXPECT_FLOAT_EQ(ops::expositionNegativeCourbe(1, -1), 1);
    EXPECT_EQ(ops::expositionNegativeCourbe(0.3f, 0.5), 0.3f);
}

// Nine by seven pixels of noise with special values at pixels 2, 7, 12 and 17. The first three
// each hold a NaN or an infinity; the fourth is huge but finite. Moving them breaks the checks and
// the call count that rely on these places.
ImageF32 baseImageTest() {
    ImageF32 img = pointtest::noiseImage(9, 7, 0.0f, 1.6f);
    const float special[][3] = {{kNaN, 0.2f, 0.3f}, {0.1f, kInf, 0.2f}, {-kInf, 0, 0}, {3e38f, 3e38f, 1}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) img.data[std::size_t(3 * (5 * i + 2) + c)] = special[i][c];
    return img;
}

void baseAttendreNonFinisIntacts(const ImageF32& avant, const ImageF32& apres) {
    // Compares the 12 bytes of each pixel, because a float comparison would report NaN as
    // different from itself.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(avant.data.data() + 3 * (5 * i + 2), apres.data.data() + 3 * (5 * i + 2), 12), 0) << i;
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(apres.data[std::size_t(3 * 17 + c)]));  // huge but finite
}

// Equal channels must come out equal and follow the scalar tone of the chosen curve, since neither
// the matrices nor the hue and saturation table should tint a grey.
TEST(BaseRendering, GreysStayGreyAndTakeTheTone) {
    struct Case {
        ops::CourbeRenduBase courbe;
        float (*ton)(float);
    } cases[] = {{ops::CourbeRenduStandard, ops::renduBaseTon}, {ops::CourbeRenduDaVinci, ops::renduBaseTonDaVinci}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.courbe));
        ImageF32 img = pointtest::pixels(3, 1, {0.18f, 0.18f, 0.18f, 0.02f, 0.02f, 0.02f, 2, 2, 2});
        ops::applyRenduBase(img, c.courbe, nullptr, nullptr);
        // Within the rounding of the two published matrices (rows summing to 1 +- 2e-4).
        for (int p = 0; p < 3; ++p) {
            // Both other channels are compared with green, relative to its level, so bright and
            // dark greys are judged alike.
            const float* px = img.data.data() + 3 * p;
            EXPECT_NEAR(px[0], px[1], 3e-4f * px[1]);
            EXPECT_NEAR(px[2], px[1], 3e-4f * px[1]);
        }
        // Green of the first two pixels, 0.18 and 0.02. The third pixel, at 2, is checked for
        // neutrality only.
        EXPECT_NEAR(img.data[1], c.ton(0.18f), 1e-3f);
        EXPECT_NEAR(img.data[4], c.ton(0.02f), 1e-3f);
    }
}

TEST(BaseRendering, ImagesRunAlikeOnAnyRowCountAndKeepNonFinitePixels) {
    const ImageF32 img = baseImageTest();
    struct Case {
        const char* nom;
        std::function<void(ImageF32&)> op;
    } cases[] = {
        {"base curve", [](ImageF32& i) { ops::applyBaseCurve(i); }},
        {"standard base rendering", [](ImageF32& i) { ops::applyRenduBase(i, nullptr, nullptr); }},
        {"DaVinci base rendering", [](ImageF32& i) { ops::applyRenduBase(i, ops::CourbeRenduDaVinci, nullptr, nullptr); }},
        {"Adobe rendering", [](ImageF32& i) { ops::applyRenduAdobeStandard(i, {0.35, 0.0015, nullptr, nullptr, nullptr}); }},
        {"Adobe rendering E -1", [](ImageF32& i) { ops::applyRenduAdobeStandard(i, {-1, 0, nullptr, nullptr, nullptr}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const ImageF32 out = pointtest::runOneAndFour(img, c.op);
        // The base curve, the one name starting with a small b, works on each channel by itself.
        // It therefore changes the finite channels of a pixel that also holds a NaN, and the
        // untouched-pixel check does not apply.
        if (c.nom[0] != 'b') baseAttendreNonFinisIntacts(img, out);
        // One row at a time gives the same bytes as the whole image.
        ImageF32 ligne(img.width, 1);
        // The operation works in place, so the one-row image is refilled from the source before
        // each run.
        for (int y = 0; y < img.height; ++y) {
            std::copy(img.row(y), img.row(y) + 3 * img.width, ligne.data.begin());
            c.op(ligne);
            ASSERT_EQ(std::memcmp(ligne.data.data(), out.row(y), 12 * std::size_t(img.width)), 0) << y;
        }
    }
    ImageF32 courbe = img;
    ops::applyBaseCurve(courbe);
    // Confirms that the image form is nothing more than the scalar curve on every channel,
    // non-finite ones included.
    for (std::size_t i = 0; i < img.data.size(); ++i)
        ASSERT_TRUE(pointtest::sameFloat(courbe.data[i], ops::baseCurve(img.data[i]))) << i;
    // An empty image has no result to compare; these calls only have to return.
    ImageF32 vide;
    ops::applyRenduBase(vide, nullptr, nullptr);
    ops::applyRenduAdobeStandard(vide, {});
}

// Counts its calls through the user pointer and paints a fixed grey, so the rest of the pipeline
// has a known input. The cast drops a const that the counter itself was not declared with, and the
// atomic keeps the count right if pixels are handled on several threads.
void baseRappelGris(const void* donnees, float* rgb) {
    static_cast<std::atomic<int>*>(const_cast<void*>(donnees))->fetch_add(1);
    rgb[0] = rgb[1] = rgb[2] = 0.25f;
}

TEST(BaseRendering, HueSaturationTableInLanesGivesTheScalarBits) {
    // Random colours over many octaves, then the edges: greys, black,
    // primaries and secondaries (hue divisions and sector joins), a channel
    // at zero, denormals, the largest floats.
    std::vector<std::array<float, 3>> cas;
    // A fixed seed makes a failing case come back on the next run.
    std::mt19937 gen(34);
    std::uniform_real_distribution<float> u(0.0f, 1.0f), e(-30.0f, 30.0f);
    for (int i = 0; i < 40000; ++i) {
        // One factor for all three channels changes the level over sixty octaves while leaving the
        // hue and saturation random.
        const float k = std::exp2(e(gen));
        cas.push_back({u(gen) * k, u(gen) * k, u(gen) * k});
    }
    // d is a denormal, below the smallest normal float, and M is close to the largest finite one.
    const float d = 1e-40f, M = 3e38f;
    const std::array<float, 3> bords[] = {{0, 0, 0},  {0.5f, 0.5f, 0.5f}, {1, 0, 0},   {0, 1, 0},     {0, 0, 1},
                                          {1, 1, 0},  {0, 1, 1},          {1, 0, 1},   {1, 0.5f, 0},  {0.5f, 1, 0},
                                          {d, 0, 0},  {d, d, 0},          {M, 0, 0},   {M, M, 1},     {1, 1e-7f, 0},
                                          {1, 0, 1e-7f}, {1, 1, 1 - 6e-8f}, {2, 1, 1e-30f}, {1e-30f, 2, 3}, {M, d, 1}};
    for (const auto& b : bords) cas.push_back(b);
    while (cas.size() % 4 != 0) cas.push_back({0.25f, 0.5f, 1});
    // Reading i + l stays in range because the list length is a multiple of four: 40,000 random
    // colours and 20 edge colours give 40,020.
    for (std::size_t i = 0; i < cas.size(); i += 4) {
        float r[4], g[4], b[4];
        // Turns four pixels into one array per channel, the layout of the four-lane function.
        for (int l = 0; l < 4; ++l) r[l] = cas[i + l][0], g[l] = cas[i + l][1], b[l] = cas[i + l][2];
        ops::baseTableHsvQuatre(r, g, b);
        for (int l = 0; l < 4; ++l) {
            float s[3] = {cas[i + l][0], cas[i + l][1], cas[i + l][2]};
            ops::baseTableHsvUnPixel(s);
            // Comparing bits is stricter than ==, which would let -0 pass for +0.
            ASSERT_EQ(std::bit_cast<uint32_t>(r[l]), std::bit_cast<uint32_t>(s[0])) << i + l;
            ASSERT_EQ(std::bit_cast<uint32_t>(g[l]), std::bit_cast<uint32_t>(s[1])) << i + l;
            ASSERT_EQ(std::bit_cast<uint32_t>(b[l]), std::bit_cast<uint32_t>(s[2])) << i + l;
        }
    }
}

// A look that moves the channels unevenly, so that a lane mix-up shows.
void baseRappelTourne(const void*, float* rgb) {
    // Saved because the first channel is overwritten before the last line needs it. For example
    // 0.2, 0.4, 0.6 becomes 0.21, 0.6, 0.3.
    const float r = rgb[0];
    rgb[0] = 0.5f * rgb[1] + 0.01f;
    rgb[1] = rgb[2];
    rgb[2] = 1.5f * r;
}

// One pixel of the base rendering, step by step from the public pieces.
void baseRenduUnPixel(float* q, const ops::TableFonction& ton, ops::RappelLook rappel) {
    // A pixel with any non-finite channel is left exactly as it was, the same rule the image
    // operations are held to.
    if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2])) return;
    // Row-major product. The output must be a different array from the input, since the first row
    // is written while the others still have to read all three inputs.
    const auto matrice = [](const std::array<float, 9>& m, const float* in, float* out) {
        for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * in[0] + m[3 * r + 1] * in[1] + m[3 * r + 2] * in[2];
    };
    float pp[3];
    matrice(ops::kRec2020VersProPhoto, q, pp);
    // Colours outside ProPhoto give negative channels, which are cut to zero before the table sees
    // them.
    for (float& c : pp) c = std::max(c, 0.0f);
    // Huge finite inputs can overflow in the matrix. Nothing has been written to q yet, so
    // returning here keeps the original pixel.
    if (!std::isfinite(pp[0]) || !std::isfinite(pp[1]) || !std::isfinite(pp[2])) return;
    ops::baseTableHsvUnPixel(pp);
    // The look runs after the table and before the extremes are taken, so the tone acts on what
    // the look returned.
    if (rappel != nullptr) rappel(nullptr, pp);
    const float hi = std::max(std::max(pp[0], pp[1]), pp[2]), lo = std::min(std::min(pp[0], pp[1]), pp[2]);
    const float flo = ton(lo);
    // Also keeps the division below away from zero: with all channels equal, the single toned
    // value is used for the three.
    if (hi > lo) {
        const float fhi = ton(hi);
        // The tone is applied to the largest and smallest channels only; the middle one keeps its
        // relative place between them. With 0.2, 0.5 and 0.8, it ends halfway between the toned
        // 0.2 and the toned 0.8.
        for (float& c : pp) c = flo + (fhi - flo) * (c - lo) / (hi - lo);
    } else {
        pp[0] = pp[1] = pp[2] = flo;
    }
    matrice(ops::kProPhotoVersRec2020, pp, q);
}

TEST(BaseRendering, WholeRowsInLanesGiveTheOnePixelBits) {
    // Rows of 61 pixels (eight-pixel blocks, then four, then a tail): random
    // colours over many octaves, negatives, and the edges scattered among them.
    const int w = 61, h = 23;
    ImageF32 img(w, h);
    std::mt19937 gen(3434);
    std::uniform_real_distribution<float> u(-0.05f, 1.0f), e(-24.0f, 8.0f);
    // The slightly negative lower bound makes about one value in twenty-one negative, enough to
    // exercise the clamp throughout the rows.
    for (float& v : img.data) v = u(gen) * std::exp2(e(gen));
    const float d = 1e-40f, M = 3e38f;
    const float bords[][3] = {{0, 0, 0},    {0.5f, 0.5f, 0.5f}, {1, 0, 0},     {0, 1, 0},       {0, 0, 1},
                              {d, 0, 0},    {d, d, d},          {M, 0, 0},     {M, M, 1},       {kNaN, 0.2f, 0.3f},
                              {0.1f, kInf, 0.2f}, {-kInf, 0, 0}, {-1, -1, -1}, {1e-30f, 2, 3}, {100, 90, 1e-3f},
                              {2e-3f, 1e-3f, 5e-4f}, {1, 1, 1 - 6e-8f}, {M, d, 1}};
    std::uniform_int_distribution<int> pos(0, w * h - 1);
    // Each of the 18 edge colours is dropped at six random pixels, so it tends to meet different
    // lanes and the tail. Later ones may overwrite earlier ones.
    for (const auto& b : bords)
        for (int k = 0; k < 6; ++k) std::copy(b, b + 3, img.data.begin() + 3 * pos(gen));
    // The reference uses tables and not the exact functions: those agree only to about 1e-6, while
    // the comparison below has no tolerance.
    const ops::TableFonction standard(ops::renduBaseTon, -9, 7), davinci(ops::renduBaseTonDaVinci, -9, 7);
    struct Case {
        ops::CourbeRenduBase courbe;
        const ops::TableFonction* ton;
        ops::RappelLook rappel;
    } cases[] = {{ops::CourbeRenduStandard, &standard, nullptr},
                 {ops::CourbeRenduDaVinci, &davinci, nullptr},
                 {ops::CourbeRenduStandard, &standard, baseRappelTourne}};
    for (const Case& c : cases) {
        // Tells the cases apart in a failure message: the curve number, plus 10 when a look
        // callback is set.
        SCOPED_TRACE(int(c.courbe) + 10 * (c.rappel != nullptr));
        // Rendering works in place, so img is kept as the input for the one-pixel reference.
        ImageF32 out = img;
        ops::applyRenduBase(out, c.courbe, c.rappel, nullptr);
        for (int i = 0; i < w * h; ++i) {
            float q[3] = {img.data[std::size_t(3 * i)], img.data[std::size_t(3 * i + 1)], img.data[std::size_t(3 * i + 2)]};
            baseRenduUnPixel(q, *c.ton, c.rappel);
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_TRUE(pointtest::sameFloat(out.data[std::size_t(3 * i + ch)], q[ch])) << i << " " << ch;
        }
    }
}

// Both renderings must call the look once for each finite pixel and go on from the colour it
// returns.
TEST(BaseRendering, TheLookCallbackSeesEachFinitePixel) {
    const ImageF32 img = baseImageTest();
    for (int adobe = 0; adobe < 2; ++adobe) {
        SCOPED_TRACE(adobe);
        std::atomic<int> appels{0};
        ImageF32 out = img;
        if (adobe)
            ops::applyRenduAdobeStandard(out, {0, 0, nullptr, baseRappelGris, &appels});
        else
            ops::applyRenduBase(out, baseRappelGris, &appels);
        // 63 pixels less the three non-finite ones make 60 calls; the huge finite pixel counts.
        EXPECT_EQ(appels.load(), img.width * img.height - 3);
        // With exposure and black both 0 the Adobe ramp is the identity, so each rendering applies
        // just its own curve to the 0.25 left by the callback.
        const float gris = adobe ? ops::courbeAdobeParDefaut(0.25f) : ops::renduBaseTon(0.25f);
        // Pixels chosen away from the special ones at 2, 7, 12 and 17.
        for (int p : {0, 1, 40}) {
            // Grey in ProPhoto, back in Rec. 2020 by the inverse matrix rows.
            for (int c = 0; c < 3; ++c) {
                // Multiplying a grey by a matrix scales it by the sum of each row, hence the three
                // coefficients added together.
                const float attendu = gris * (ops::kProPhotoVersRec2020[std::size_t(3 * c)] +
                                              ops::kProPhotoVersRec2020[std::size_t(3 * c + 1)] +
                                              ops::kProPhotoVersRec2020[std::size_t(3 * c + 2)]);
                EXPECT_NEAR(out.data[std::size_t(3 * p + c)], attendu, 1e-6f);
            }
        }
    }
}

TEST(AdobeRendering, LookTableAndSettingsFromTheProfile) {
    const auto profil = dcp::acquire(dcptest::kProfilDoubleLook);
    ASSERT_NE(profil, nullptr);
    CameraProfile camera;
    camera.baselineExposure = 0.5;
    camera.compensationBlanc = -0.25;
    const ops::ReglagesRenduAdobe r = ops::reglagesRenduAdobe(camera, *profil);
    // The camera's 0.5 baseline and its -0.25 white compensation add 0.25 to the offset held in
    // the profile.
    EXPECT_DOUBLE_EQ(r.exposition, profil->baselineExposureOffset + 0.25);
    EXPECT_EQ(r.noir, 0.0015);  // default black render 0: automatic
    // The settings point into the profile's own table and hold no copy, so the profile must stay
    // alive as long as they are in use.
    EXPECT_EQ(r.tableLook, &profil->lookTable);
    EXPECT_EQ(r.rappelLook, nullptr);
    const auto sansLook = dcp::acquire(dcptest::kProfilDouble);
    ASSERT_NE(sansLook, nullptr);
    const ops::ReglagesRenduAdobe r2 = ops::reglagesRenduAdobe(camera, *sansLook);
    EXPECT_EQ(r2.noir, 0.0);  // default black render 1: none
    EXPECT_EQ(r2.tableLook, nullptr);
    // The look table changes colours, not greys' neutrality.
    const ImageF32 img = pointtest::noiseImage(8, 4, 0.0f, 0.8f);
    ImageF32 avec = img, sans = img;
    ops::applyRenduAdobeStandard(avec, r);
    ops::applyRenduAdobeStandard(sans, {r.exposition, r.noir, nullptr, nullptr, nullptr});
    // Shows that the table has an effect, so that the equality with the broken table below means
    // something.
    EXPECT_FALSE(pointtest::sameBytes(avec, sans));
    // An invalid table is not used.
    dcp::TableHsv casse = profil->lookTable;
    // One value fewer makes the table's data inconsistent with its declared size. The rendering
    // must then match the one without a table.
    casse.donnees.pop_back();
    ImageF32 c = img;
    ops::applyRenduAdobeStandard(c, {r.exposition, r.noir, &casse, nullptr, nullptr});
    EXPECT_TRUE(pointtest::sameBytes(c, sans));
}

// A known, finite value wins, as 0.7 does for the X-T4. If it is unknown or not finite, the
// camera's default applies: 0.25 for the EOS R5 given NaN, and 0 for the Z 6, whose 0.7 is marked
// unknown. Names match whatever their case, and the longer "sony corporation" is accepted too.
TEST(AdobeRendering, DefaultBaselineExposure) {
    struct Case {
        const char *marque, *modele;
        bool connue;
        double valeur, attendu;
    } cases[] = {
        {"Sony", "ILCE-7RM3", false, 0, 0.1},     {"SONY", "ILCE-7M4", false, 0, 0.35},
        {"Canon", "EOS R5", true, kNaN, 0.25},    {"Fujifilm", "X-T4", true, 0.7, 0.7},
        {"Nikon", "Z 6", false, 0.7, 0},          {"sony corporation", "ilce-7rm3a", true, kInf, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marque) + " " + c.modele);
        EXPECT_EQ(ops::expositionDeBaseAdobe(c.marque, c.modele, c.connue, c.valeur), c.attendu);
    }
}

// Sets a variable of the engine options for one scope.
struct BaseEnv {
    BaseEnv(const char* n, const std::string& v) : variables{{n, v.c_str()}} {}
    testopt::Variables variables;
};

TEST(AdobeRendering, FindsTheAdobeStandardProfileOfACamera) {
    // The process number keeps test runs going on at the same time out of each other's folders.
    const fs::path home = fs::temp_directory_path() / ("arl-adobe-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same number may have left, since a stray profile
    // would spoil the first, empty result.
    fs::remove_all(home);
    const fs::path camera = home / "Library/Application Support/Adobe/CameraRaw/CameraProfiles/Adobe Standard";
    const fs::path xdg = home / "data" / "Ardelune/Ardelune Studio/CameraProfiles/Adobe Standard";
    fs::create_directories(camera);
    fs::create_directories(xdg);
    // Both variables stay set until the end of the test, so every search below looks under the
    // temporary folder.
    BaseEnv h("HOME", home.string());
    BaseEnv x("XDG_DATA_HOME", (home / "data").string());
    // One byte is enough, because the search goes by file name and does not need a valid profile
    // inside.
    auto toucher = [](const fs::path& p) { std::ofstream(p).put('x'); };
    // Nothing has been created yet, and not finding a profile gives an empty path.
    EXPECT_EQ(ops::cheminAdobeStandardPour("NIKON CORPORATION", "Z 6"), "");
    toucher(camera / "Nikon Z 6 Adobe Standard.dcp");
    EXPECT_EQ(ops::cheminAdobeStandardPour("NIKON CORPORATION", "Z 6"), (camera / "Nikon Z 6 Adobe Standard.dcp").string());
    toucher(xdg / "Nikon corporation Z 6 Adobe Standard.dcp");  // the exact name wins, in a later folder too
    EXPECT_EQ(ops::cheminAdobeStandardPour("NIKON CORPORATION", "Z 6"),
              (xdg / "Nikon corporation Z 6 Adobe Standard.dcp").string());
    toucher(xdg / "Fujifilm X-T4 Adobe Standard.dcp");
    EXPECT_EQ(ops::cheminAdobeStandardPour("FUJIFILM", "X-T4"), (xdg / "Fujifilm X-T4 Adobe Standard.dcp").string());
    toucher(xdg / "X100V Adobe Standard.dcp");
    // Without a make, the file name begins directly with the model.
    EXPECT_EQ(ops::cheminAdobeStandardPour("", "X100V"), (xdg / "X100V Adobe Standard.dcp").string());
    // An empty model finds nothing even though Nikon files exist, and a Z 7 must not be given the
    // Z 6 profile.
    EXPECT_EQ(ops::cheminAdobeStandardPour("Nikon", ""), "");
    EXPECT_EQ(ops::cheminAdobeStandardPour("Nikon", "Z 7"), "");
    // Reached even after a failed check, since this test uses only expectations that let it
    // continue.
    fs::remove_all(home);
}

}  // namespace
}  // namespace vantorel::engine
