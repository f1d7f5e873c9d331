/*
 * Checks the reduced colour grid that is built twice, from the raw sensor and from a JPEG preview,
 * and the reading of one camera-maker tag. The sensor tests write a synthetic DNG, open it with
 * LibRaw and run passeCapteurBoitier, which sizes the grid in a ProxyBoitier, fills its cells and
 * clip flags and returns a white-level fraction. passeJpegBoitier then works on the grid size
 * already held in that struct, so a test must run the sensor pass, call grilleProxyBoitier or set
 * nx and ny by hand before it. Expected colours are worked out here with separate arithmetic, and
 * some tests compare results bit for bit. The tag tests feed hand-built TIFF bytes to a LibRaw
 * callback and to a standalone reader.
 */
#include "engine/ops/camera/camera_proxy.h"

#include <gtest/gtest.h>
#include <libraw/libraw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/decode/raw/sensor_read.h"
#include "tests/engine/decode/dng_writer.h"
#include "tests/engine/support/jpeg_memoire.h"

namespace vantorel::engine::ops {

namespace {

namespace fs = std::filesystem;

// ---- fixtures ----

using Pixel = std::array<uint8_t, 3>;

// A baseline JPEG at quality 100 without chroma subsampling, so that flat
// 8 × 8 blocks decode to their own values.
template <class F>
std::vector<uint8_t> jpegMemoire(int w, int h, const F& px, bool gris = false) {
    const int canaux = gris ? 1 : 3;
    std::vector<uint8_t> octets(std::size_t(w) * h * canaux);
    uint8_t* o = octets.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = px(x, y);
            // With gris only the first component of a pixel is stored, so the other two have no
            // effect on the picture.
            for (int c = 0; c < canaux; ++c) *o++ = p[std::size_t(c)];
        }
    return vantorel::testjpeg::jpegMemoire(w, h, octets, {.qualite = 100, .gris = gris, .sansSousEchantillonnage = true});
}

// Decodes an sRGB byte to linear light, with the linear segment near black and the power curve
// above it. Byte 10 gives 0.0392, under the threshold, hence 0.0392 / 12.92 = 0.0030; byte 50
// gives 0.1961, hence ((0.1961 + 0.055) / 1.055)^2.4 = 0.0319.
double lineaireSrgb(int octet) {
    const double u = octet / 255.0;
    return u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4);
}

// Linear sRGB to linear Rec. 2020, row by row. Each row sums to 1 within about 1e-8, so a grey
// keeps its value in the three channels; the fractional-bounds test below relies on that.
constexpr double kS[9] = {0.6274039149284363,   0.3292830288410187,  0.04331306740641594,
                          0.06909728795289993,  0.9195404052734375,  0.011362316086888313,
                          0.016391439363360405, 0.08801330626010895, 0.8955952525138855};

// Takes linear values: encoded bytes must go through lineaireSrgb first, otherwise the matrix
// would mix gamma-coded numbers.
Rvb versRec2020(double r, double g, double b) {
    return {kS[0] * r + kS[1] * g + kS[2] * b, kS[3] * r + kS[4] * g + kS[5] * b, kS[6] * r + kS[7] * g + kS[8] * b};
}

// Lets a unique_ptr own a decoder. The deleter is not called for a null pointer, so r needs no
// test here.
struct LibRawLibere {
    void operator()(LibRaw* r) const {
        r->recycle();
        delete r;
    }
};
using LibRawPtr = std::unique_ptr<LibRaw, LibRawLibere>;

// Gives each test its own DNG path, made of the process number and the test name, so that runs
// side by side do not overwrite one another's file.
class CameraProxyDng : public ::testing::Test {
protected:
    void SetUp() override {
        chemin_ = (fs::temp_directory_path() /
                   ("arl-proxy-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dng"))
                      .string();
    }
    void TearDown() override { fs::remove(chemin_); }

    // Writes d and returns a decoder holding its unpacked samples. The checks are EXPECT because
    // ASSERT needs a function returning void, so a failure here does not stop the test. The path
    // is the same on each call: a second call replaces the first file, and an earlier decoder can
    // then only be relied on for what it has already unpacked.
    LibRawPtr ouvrir(const testdng::Dng& d) {
        EXPECT_TRUE(testdng::write(chemin_, d));
        LibRawPtr raw(new LibRaw(0));
        EXPECT_EQ(raw->open_file(chemin_.c_str()), LIBRAW_SUCCESS);
        EXPECT_EQ(raw->unpack(), LIBRAW_SUCCESS);
        return raw;
    }
    std::string chemin_;
};

// Samples of a mosaic whose sites hold fractions of the range above black.
testdng::Dng mosaique(int w, int h, std::function<double(int x, int y, int couleur)> fraction) {
    testdng::Dng d;
    d.width = w;
    d.height = h;
    // With white at 16383 this leaves a range of 15871 steps, the number that reappears in the
    // expected values below.
    d.black = {512};
    d.white = 16383;
    // The capture copies d before its sample function is assigned, so the lambda keeps the mosaic
    // layout it needs after d has been returned, without holding a copy of itself.
    d.sample = [=, cfa = d](int x, int y, int) {
        const double f = fraction(x, y, testdng::couleurSite(cfa, x, y));
        // A fraction of 0.2 gives 512 + 3174.2, stored as 3686. Rounding moves a sample by at most
        // half a step, about 3.2e-5 of the range, which the 1e-4 tolerances below absorb even
        // after a gain of 2.
        return uint16_t(std::lround(512 + f * (16383 - 512)));
    };
    return d;
}

// Leaves the balanced sensor colours as they are, so a test can compare cells with sample
// fractions directly.
constexpr std::array<double, 9> kProxyIdentite{1, 0, 0, 0, 1, 0, 0, 0, 1};

// ---- grid ----

TEST(CameraProxy, GridSizes) {
    // The expected sizes give 96 cells to the longer side and 96 × short / long to the other,
    // rounded with halves going up and never below 1. 192 × 129 gives 64.5, so 65; 192 × 127 gives
    // 63.5, so 64; 300 × 2 gives 0.64, so 1.
    struct Cas {
        int w, h, nx, ny;
    };
    const Cas cas[] = {
        {6000, 4000, 96, 64}, {4000, 6000, 64, 96}, {100, 1, 96, 1},   {1, 100, 1, 96},
        {6048, 4024, 96, 64}, {200, 1, 96, 1},      {192, 1, 96, 1},   {1000, 1000, 96, 96},
        {64, 1, 96, 2},       {300, 2, 96, 1},      {192, 129, 96, 65}, {192, 127, 96, 64},
    };
    for (const Cas& c : cas) {
        int nx = 0, ny = 0;
        grilleProxyBoitier(c.w, c.h, nx, ny);
        EXPECT_EQ(nx, c.nx) << c.w << "x" << c.h;
        EXPECT_EQ(ny, c.ny) << c.w << "x" << c.h;
    }
}

// ---- sensor pass ----

TEST_F(CameraProxyDng, SensorCellsAreBalancedMeansThroughW) {
    // Red 0.2, green 0.4, blue 0.1 of the range everywhere.
    const double part[3] = {0.2, 0.4, 0.1};
    LibRawPtr raw = ouvrir(mosaique(200, 130, [&](int, int, int c) { return part[c]; }));
    const auto& sz = raw->imgdata.sizes;
    const std::array<double, 9> W{0.9, 0.1, 0.0, 0.05, 0.9, 0.05, 0.0, 0.2, 0.8};
    ProxyBoitier p;
    // Stale preview cells, put there to show that the sensor pass empties them: they belong to an
    // earlier grid.
    p.jpeg.assign(3, Rvb{1, 1, 1});
    const double s = passeCapteurBoitier(*raw, {0, 0, sz.width, sz.height}, {2, 1, 1.5}, W, p);
    // The brightest sample is at 40 % of the range, too low to count as a white level, so the
    // fraction stays at 1.
    EXPECT_EQ(s, 1.0);
    ASSERT_EQ(p.nx, 96);
    // 130 × 96 / 200 = 62.4, rounded to 62.
    ASSERT_EQ(p.ny, 62);
    ASSERT_EQ(p.capteur.size(), 96u * 62u);
    EXPECT_TRUE(p.jpeg.empty());
    const Rvb v{0.4, 0.4, 0.15};
    // The gains apply before the matrix: 0.2 × 2, 0.4 × 1 and 0.1 × 1.5 give v. The matrix then
    // gives 0.4, 0.3875 and 0.2. Its rows are all different, so swapping rows and columns would
    // show.
    const Rvb attendu{W[0] * v[0] + W[1] * v[1] + W[2] * v[2], W[3] * v[0] + W[4] * v[1] + W[5] * v[2],
                      W[6] * v[0] + W[7] * v[1] + W[8] * v[2]};
    for (std::size_t i = 0; i < p.capteur.size(); ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(p.capteur[i][k], attendu[k], 1e-4) << i;
        ASSERT_EQ(p.sature[i], 0);
    }
}

TEST_F(CameraProxyDng, ClippedBitsAndWhiteLevelFraction) {
    // One bright red site among flat samples drives two separate results: the clip flag of its
    // cell and the white-level fraction of the whole frame.
    struct Cas {
        const char* quoi;
        double crete;      // fraction of one red site of cell (10, 5)
        bool sature;
        double s;          // expected white-level fraction; < 0: computed from the peak
    };
    const Cas cas[] = {
        {"99.5 % is clipped, s = 1 above 99 % of max", 0.995, true, -1},
        {"98.9 % is not clipped", 0.989, false, -1},
        {"80 %: s is the peak's fraction", 0.8, false, -1},
        {"at the white level: s = 1", 1.0, true, 1.0},
        {"at 70 %: below 0.75 max, s = 1", 0.7, false, 1.0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // 192 × 128: cells of 2 × 2 sites; cell (10, 5) starts at (20, 10).
        LibRawPtr raw = ouvrir(mosaique(192, 128, [&](int x, int y, int k) {
            // Tested before the colour, so this single site departs from the 0.2 of the other red
            // ones.
            if (x == 20 && y == 10) return c.crete;
            return k == 1 ? 0.3 : 0.2;
        }));
        ProxyBoitier p;
        const double s = passeCapteurBoitier(*raw, {0, 0, 192, 128}, {1, 1, 1}, kProxyIdentite, p);
        ASSERT_EQ(p.nx * p.ny, 96 * 64);
        const double o = std::lround(512 + c.crete * (16383 - 512));
        // The peak sets the fraction only when it lies strictly between 0.75 × 16383 = 12287.25
        // and 16383. At 80 % the sample is 13209 and gives 12697 / 15871 = 0.80001; at 70 % it is
        // 11622, so the fraction is 1. The rounded sample is used, not the nominal fraction,
        // because the comparison is nearly exact.
        const double attenduS = c.s >= 0 ? c.s : (o > 0.75 * 16383 && o < 16383 ? (o - 512) / (16383 - 512) : 1.0);
        EXPECT_DOUBLE_EQ(s, attenduS);
        for (int cy = 0; cy < p.ny; ++cy)
            for (int cx = 0; cx < p.nx; ++cx)
                ASSERT_EQ(p.sature[cx + p.nx * cy], (cx == 10 && cy == 5 && c.sature) ? 1 : 0) << cx << "," << cy;
        // The peak is averaged with the cell's other red... there is one red site per cell.
        EXPECT_NEAR(p.capteur[10 + 96 * 5][0], std::min(c.crete, 1.0), 1e-4);
    }
}

TEST_F(CameraProxyDng, CropLimitsTheSamples) {
    // Inside the crop (10, 6, 192 × 128) every site sits at 30 % but one at
    // 80 %; outside, 90 %: neither clips nor lifts the white-level fraction.
    LibRawPtr raw = ouvrir(mosaique(212, 140, [](int x, int y, int) {
        // The right and bottom bounds are exclusive: 10 + 192 = 202 and 6 + 128 = 134. A crop read
        // one column or row too far would meet a 0.9 sample.
        const bool dedans = x >= 10 && x < 202 && y >= 6 && y < 134;
        if (!dedans) return 0.9;
        return (x == 100 && y == 60) ? 0.8 : 0.3;
    }));
    ProxyBoitier p;
    // Both crop offsets are even, so the 2 × 2 cells still begin on a red site, as they do without
    // a crop.
    const double s = passeCapteurBoitier(*raw, {10, 6, 192, 128}, {1, 1, 1}, kProxyIdentite, p);
    EXPECT_EQ(p.nx, 96);
    EXPECT_EQ(p.ny, 64);
    // If the border were read, its 90 % samples would be the peak and the fraction would come out
    // near 0.9 instead of 0.8.
    EXPECT_NEAR(s, (std::lround(512 + 0.8 * 15871) - 512) / 15871.0, 1e-12);
    // The peak, a red site at crop (90, 54), is the red of cell (45, 27) alone.
    for (int i = 0; i < p.nx * p.ny; ++i) {
        ASSERT_EQ(p.sature[i], 0);
        ASSERT_NEAR(p.capteur[i][0], i == 45 + 96 * 27 ? 0.8 : 0.3, 1e-4) << i;
        ASSERT_NEAR(p.capteur[i][1], 0.3, 1e-4);
    }
}

TEST_F(CameraProxyDng, DecoderMarginsOffsetTheSamples) {
    // LibRaw applies a DNG's default crop as margins when asked: visible
    // (0, 0) is raw (8, 4). The peak at raw (100, 60) is visible (92, 56),
    // the red site of cell (46, 28); the border outside the margins is not read.
    testdng::Dng d = mosaique(212, 140, [](int x, int y, int) {
        if (x < 8 || x >= 200 || y < 4 || y >= 132) return 0.9;
        return (x == 100 && y == 60) ? 0.8 : 0.3;
    });
    // Left, top, width and height. The 0.9 border drawn above lies just outside this rectangle.
    d.defaultCrop = std::array<float, 4>{8, 4, 192, 128};
    ASSERT_TRUE(testdng::write(chemin_, d));
    LibRawPtr raw(new LibRaw(0));
    // The option must be set before open_file, which is when the margins asserted below are
    // established; ouvrir leaves no place for it, so its steps are repeated here.
    raw->imgdata.params.raw_processing_options |= LIBRAW_PROCESSING_USE_DNG_DEFAULT_CROP;
    ASSERT_EQ(raw->open_file(chemin_.c_str()), LIBRAW_SUCCESS);
    ASSERT_EQ(raw->unpack(), LIBRAW_SUCCESS);
    const auto& sz = raw->imgdata.sizes;
    // Without these margins the frame would start at raw (0, 0) and the cell checks below would no
    // longer test the offset, so the test stops here.
    ASSERT_EQ(sz.left_margin, 8);
    ASSERT_EQ(sz.top_margin, 4);
    ASSERT_EQ(sz.width, 192);
    ASSERT_EQ(sz.height, 128);
    ProxyBoitier p;
    // The frame is given in visible coordinates, with no margin added: the pass has to add the
    // margins itself.
    const double s = passeCapteurBoitier(*raw, {0, 0, 192, 128}, {1, 1, 1}, kProxyIdentite, p);
    EXPECT_NEAR(s, (std::lround(512 + 0.8 * 15871) - 512) / 15871.0, 1e-12);
    for (int i = 0; i < p.nx * p.ny; ++i) {
        ASSERT_EQ(p.sature[i], 0);
        ASSERT_NEAR(p.capteur[i][0], i == 46 + 96 * 28 ? 0.8 : 0.3, 1e-4) << i;
    }
}

TEST_F(CameraProxyDng, BlackLevelPattern) {
    // A 2 × 2 BlackLevel pattern stays a pattern in LibRaw (black 0): each
    // site loses its own pattern entry; the range is max − black.
    testdng::Dng d;
    d.width = 192;
    d.height = 128;
    d.black = {500, 510, 520, 530};
    d.blackRows = 2;
    d.blackCols = 2;
    const double part[3] = {0.2, 0.4, 0.1};
    d.sample = [&](int x, int y, int) {
        // The pattern is stored row by row: an even row and odd column take entry 1, 510. A green
        // site there holds 510 + 0.4 × 16000 = 6910.
        const double motif = d.black[(y % 2) * 2 + x % 2];
        // The lambda refers to d and part in this test's scope, so it must not be called once the
        // test body has ended.
        return uint16_t(std::lround(motif + part[testdng::couleurSite(d, x, y)] * 16000));
    };
    LibRawPtr raw = ouvrir(d);
    // The range comes from the decoder's own levels, so the expected cells follow what LibRaw
    // reports and not the nominal 16000 steps.
    const double plage = double(raw->imgdata.color.maximum) - raw->imgdata.color.black;
    // cblack[4] and cblack[5] are the pattern's rows and columns. A product of 4 shows that the
    // pattern was kept, which is the case under test.
    ASSERT_EQ(raw->imgdata.color.cblack[4] * raw->imgdata.color.cblack[5], 4u);
    ProxyBoitier p;
    passeCapteurBoitier(*raw, {0, 0, 192, 128}, {1, 1, 1}, kProxyIdentite, p);
    for (const Rvb& c : p.capteur)
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(c[k], part[k] * 16000 / plage, 1e-4);
}

TEST_F(CameraProxyDng, CellsWithoutEveryColourFail) {
    LibRawPtr raw = ouvrir(mosaique(200, 130, [](int, int, int) { return 0.3; }));
    // Two kinds of refusal, told apart by their text: a frame inside the image whose cells lack a
    // colour, and a frame that leaves the 200 × 130 image, by one column or by a negative origin.
    struct Cas {
        CadreCapteur cadre;
        const char* message;
    };
    const Cas cas[] = {
        {{0, 0, 100, 1}, "Proxy Bayer incomplet"},   // one row: no blue
        {{0, 0, 20, 20}, "Proxy Bayer incomplet"},   // 96 × 96 cells over 20 × 20 sites
        {{0, 0, 201, 130}, "Données capteur non prises en charge par la préparation v13"},
        {{-1, 0, 50, 50}, "Données capteur non prises en charge par la préparation v13"},
    };
    for (const Cas& c : cas) {
        ProxyBoitier p;
        try {
            passeCapteurBoitier(*raw, c.cadre, {1, 1, 1}, kProxyIdentite, p);
            // Reached only when the pass did not throw, which is itself a failure.
            ADD_FAILURE() << c.cadre.largeur << "x" << c.cadre.hauteur << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    ProxyBoitier p;
    // The same decoder, after the refused calls, still serves a valid frame: 192 × 128 gives cells
    // of 2 × 2 sites, each with the three colours.
    EXPECT_NO_THROW(passeCapteurBoitier(*raw, {0, 0, 192, 128}, {1, 1, 1}, kProxyIdentite, p));
}

// The cases of the bit-for-bit tests below: noisy samples on both roads of
// the sensor pass (whole black levels, and a black pattern summed as
// doubles), whole or cropped.
struct CasCapteurBruite {
    // The frame is given in whole so that cropped cases can use the same picture; motif selects
    // the 2 × 2 black pattern instead of a single level.
    const char* quoi;
    bool motif;
    CadreCapteur cadre;
};

// A noisy mosaic of w × h with the case's black levels and the given peaks.
testdng::Dng capteurBruite(int w, int h, bool motif, std::vector<std::array<int, 3>> pics) {
    testdng::Dng d;
    d.width = w;
    d.height = h;
    d.white = 16383;
    if (motif) {
        d.black = {500, 510, 520, 530};
        d.blackRows = 2;
        d.blackCols = 2;
    } else {
        d.black = {512};
    }
    // Each peak is x, y and a raw sample value, not a fraction. Peaks come before the noise, and
    // the first match wins.
    d.sample = [pics = std::move(pics)](int x, int y, int) {
        for (const auto& p : pics)
            if (x == p[0] && y == p[1]) return uint16_t(p[2]);
        // A fixed hash in place of a random generator, so that repeated reads of a site agree.
        // Unsigned arithmetic wraps, which is well defined. Samples run from 300 to 13299: those
        // under the black level exercise the clamp at zero.
        const uint32_t hache = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
        return uint16_t(300 + (hache >> 7) % 13000);
    };
    return d;
}

TEST_F(CameraProxyDng, SpreadOverThreadsGivesTheSameBits) {
    // Noisy samples on both roads (whole black levels, and a black pattern
    // summed as doubles), a peak in the last rows of cells and a crop: four
    // participants give exactly the cells, clip bits and fraction of one.
    const CasCapteurBruite cas[] = {
        {"whole black levels", false, {0, 0, 768, 512}},
        {"black pattern", true, {0, 0, 768, 512}},
        {"black pattern, cropped", true, {6, 10, 750, 490}},
    };
    for (const CasCapteurBruite& c : cas) {
        SCOPED_TRACE(c.quoi);
        // The peak in row 470 of 512 belongs to one of the last cell rows, so the part of the work
        // that handles the end of the frame has to report it for the fractions to agree. It also
        // lies inside the crop, which ends at row 500.
        const testdng::Dng d = capteurBruite(768, 512, c.motif, {{400, 470, 14000}});
        LibRawPtr raw = ouvrir(d);
        ProxyBoitier un, quatre;
        double sUn = 0, sQuatre = 0;
        {
            // No worker threads, so the calling thread does the work alone. The block ends the
            // scope of this pool before the next one is installed, and the ScopedRowPool, declared
            // last, goes before the pool it refers to.
            RowPool seul(0);
            const ScopedRowPool portee(seul);
            sUn = passeCapteurBoitier(*raw, c.cadre, {2, 1, 1.5}, kProxyIdentite, un);
        }
        {
            // Three workers and the calling thread make the four participants.
            RowPool plusieurs(3);
            const ScopedRowPool portee(plusieurs);
            sQuatre = passeCapteurBoitier(*raw, c.cadre, {2, 1, 1.5}, kProxyIdentite, quatre);
        }
        // Shows that the peak was found; otherwise the comparison below could pass with both
        // fractions at the default of 1.
        EXPECT_LT(sUn, 1.0);
        EXPECT_EQ(std::memcmp(&sUn, &sQuatre, sizeof sUn), 0);
        ASSERT_EQ(un.capteur.size(), quatre.capteur.size());
        ASSERT_GT(un.capteur.size(), 0u);
        // Compared as bytes, so a difference in the last bit of a sum, as another order of
        // addition can give, makes the test fail.
        EXPECT_EQ(std::memcmp(un.capteur.data(), quatre.capteur.data(), un.capteur.size() * sizeof(Rvb)), 0);
        EXPECT_EQ(un.sature, quatre.sature);
    }
}

TEST_F(CameraProxyDng, SamplesReadWithoutUnpackGiveTheSameBits) {
    // The file's rows read straight, on a decoder that only opened it, give
    // the cells, clip bits and white fraction of LibRaw's unpacked samples.
    const CasCapteurBruite cas[] = {
        {"whole black levels", false, {0, 0, 240, 160}},
        {"black pattern", true, {0, 0, 240, 160}},
        {"black pattern, cropped", true, {6, 10, 226, 140}},
    };
    for (const CasCapteurBruite& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Two peaks with separate uses: 14000 is a plain bright sample, while 16300 is about 99.5
        // % of the range above 512 and close enough to the maximum to raise a clip flag. Both lie
        // inside the crop.
        const testdng::Dng d = capteurBruite(240, 160, c.motif, {{100, 120, 14000}, {30, 20, 16300}});
        LibRawPtr deballe = ouvrir(d);
        LibRawPtr ouvert(new LibRaw(0));
        // Opens the file that ouvrir has just written and stops before unpack, so this decoder has
        // no samples of its own to fall back on.
        ASSERT_EQ(ouvert->open_file(chemin_.c_str()), LIBRAW_SUCCESS);
        const auto lue = lireCapteurDirect(*ouvert, chemin_, false);
        ASSERT_NE(lue, nullptr);
        ProxyBoitier a, b;
        const double sa = passeCapteurBoitier(*deballe, c.cadre, {2, 1, 1.5}, kProxyIdentite, a);
        // The rows read directly are handed over as the last argument. lue owns them and must stay
        // alive during the call.
        const double sb = passeCapteurBoitier(*ouvert, c.cadre, {2, 1, 1.5}, kProxyIdentite, b, lue->image());
        EXPECT_LT(sa, 1.0);
        EXPECT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0);
        ASSERT_EQ(a.capteur.size(), b.capteur.size());
        EXPECT_EQ(std::memcmp(a.capteur.data(), b.capteur.data(), a.capteur.size() * sizeof(Rvb)), 0);
        EXPECT_EQ(a.sature, b.sature);
        if (!c.motif) {
            // At least one flag must be set, so that the equality above does not merely compare
            // two sets of zeros.
            EXPECT_NE(std::count(a.sature.begin(), a.sature.end(), 1), 0);
        }
    }
}

TEST_F(CameraProxyDng, BlackPatternCellsAreColumnOrderSums) {
    // On the black-pattern road each cell's colour is the sum of its
    // normalised samples taken one after another in column order: the pass
    // gives those bits, with crops that start anywhere in the colour and
    // pattern periods.
    struct Cas {
        // The patterns and crop origins are chosen so that the crop does not always start on a red
        // site or on the first pattern entry; a 3-column pattern also falls out of step with the
        // 2-column mosaic.
        const char* quoi;
        int lignesMotif, colonnesMotif;
        CadreCapteur cadre;
    };
    const Cas cas[] = {
        {"2 x 2 pattern", 2, 2, {0, 0, 300, 200}},
        {"2 x 2 pattern, odd crop", 2, 2, {7, 3, 281, 190}},
        {"1 x 3 pattern, crop", 1, 3, {5, 2, 290, 193}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        testdng::Dng d = capteurBruite(300, 200, true, {{120, 90, 16200}});
        d.blackRows = c.lignesMotif;
        d.blackCols = c.colonnesMotif;
        d.black.resize(std::size_t(c.lignesMotif) * c.colonnesMotif);
        // Distinct entries, 500, 507, 514 and so on, so that a wrong pattern index changes the
        // result.
        for (std::size_t i = 0; i < d.black.size(); ++i) d.black[i] = 500 + 7 * int(i);
        LibRawPtr raw = ouvrir(d);
        const libraw_data_t& donnees = raw->imgdata;
        const unsigned* cb = donnees.color.cblack;
        ASSERT_EQ(cb[4] * cb[5], unsigned(c.lignesMotif * c.colonnesMotif));
        const double mul[3] = {2, 1, 1.5};
        ProxyBoitier p;
        passeCapteurBoitier(*raw, c.cadre, {mul[0], mul[1], mul[2]}, kProxyIdentite, p);

        int nx = 0, ny = 0;
        grilleProxyBoitier(c.cadre.largeur, c.cadre.hauteur, nx, ny);
        ASSERT_EQ(p.capteur.size(), std::size_t(nx) * ny);
        // Cell bounds are rounded down, and one cell's end is the next one's start, so the cells
        // cover the frame without gap or overlap. For 281 columns in 96 cells, cell 1 runs from
        // 281 / 96 = 2 up to 562 / 96 = 5, that is columns 2 to 4.
        const auto borne = [](int n, int k, int cellules) { return int(static_cast<long long>(n) * k / cellules); };
        const double noir = donnees.color.black;
        // Samples are multiplied by this inverse and not divided by the range: the two can round
        // differently, and the test compares bits.
        const double inverse = 1.0 / (double(donnees.color.maximum) - noir);
        // raw_pitch counts bytes and a sample takes two.
        const std::size_t pas = donnees.sizes.raw_pitch / 2;
        int differentes = 0;
        for (int cy = 0; cy < ny; ++cy)
            for (int cx = 0; cx < nx; ++cx) {
                double somme[3] = {0, 0, 0};
                long long compte[3] = {0, 0, 0};
                // Rows outside, columns inside: floating-point sums depend on their order, so
                // exchanging these two loops could change the last bits.
                for (int ry = borne(c.cadre.hauteur, cy, ny); ry < borne(c.cadre.hauteur, cy + 1, ny); ++ry)
                    for (int rx = borne(c.cadre.largeur, cx, nx); rx < borne(c.cadre.largeur, cx + 1, nx); ++rx) {
                        const int y = c.cadre.y0 + ry, x = c.cadre.x0 + rx;
                        // Only the index into the raw buffer includes the margins; the colour and
                        // the black pattern below are looked up at visible coordinates.
                        const unsigned v = donnees.rawdata.raw_image[std::size_t(y + donnees.sizes.top_margin) * pas +
                                                                     std::size_t(x + donnees.sizes.left_margin)];
                        const int site = raw->fcol(y, x);
                        double n = noir + cb[std::clamp(site, 0, 3)];
                        // Pattern entries start at cblack[6] and are stored row by row; the
                        // expression reads (y % rows) × columns + x % columns. With the 1 × 3
                        // pattern, x = 5 takes entry 2, so cblack[8].
                        n += cb[6 + unsigned(y) % cb[4] * cb[5] + unsigned(x) % cb[5]];
                        // LibRaw may number the second green of a mosaic 3. It keeps its own
                        // cblack entry above but is added to the same green sum.
                        const int k = site == 3 ? 1 : std::clamp(site, 0, 2);
                        // Each sample is clamped before it is added. Clamping the mean instead
                        // would let samples under black pull the others down.
                        somme[k] += std::clamp((double(v) - n) * inverse, 0.0, 1.0);
                        ++compte[k];
                    }
                const Rvb& cellule = p.capteur[std::size_t(cy) * nx + cx];
                for (int k = 0; k < 3; ++k) {
                    // The mean is taken first and the gain applied after it; the other order can
                    // round differently.
                    const double attendu = somme[k] / double(compte[k]) * mul[k];
                    // Differences are counted and checked once per case, so a failure gives one
                    // number instead of thousands of messages.
                    if (std::memcmp(&attendu, &cellule[k], sizeof attendu) != 0) ++differentes;
                }
            }
        EXPECT_EQ(differentes, 0);
    }
}

TEST_F(CameraProxyDng, ThreeSampleImage) {
    testdng::Dng d;
    d.linearRaw = true;
    d.width = 120;
    d.height = 80;
    d.black = {512};
    const double part[3] = {0.2, 0.4, 0.1};
    // Here c is the channel of a three-sample pixel, not the colour of a mosaic site.
    d.sample = [&](int, int, int c) { return uint16_t(std::lround(512 + part[c] * (16383 - 512))); };
    LibRawPtr raw = ouvrir(d);
    // LibRaw reports a linear DNG's white level less its black level.
    const double noir = raw->imgdata.color.black, plage = raw->imgdata.color.maximum - noir;
    ProxyBoitier p;
    const double s = passeCapteurBoitier(*raw, {0, 0, 120, 80}, {2, 1, 1.5}, kProxyIdentite, p);
    EXPECT_EQ(s, 1.0);
    ASSERT_EQ(p.nx * p.ny, 96 * 64);
    // Built from the rounded samples and the decoder's own levels, which removes the rounding
    // error and allows a tolerance of 1e-12 instead of 1e-4.
    const Rvb attendu{2 * (d.sample(0, 0, 0) - noir) / plage, (d.sample(0, 0, 1) - noir) / plage,
                      1.5 * (d.sample(0, 0, 2) - noir) / plage};
    for (const Rvb& c : p.capteur)
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(c[k], attendu[k], 1e-12);
}

// ---- JPEG pass ----

TEST(CameraProxy, JpegCellsAreLinearRec2020Means) {
    const std::vector<uint8_t> j = jpegMemoire(192, 128, [](int, int) { return Pixel{200, 100, 50}; });
    ProxyBoitier p;
    // No sensor pass runs here, so the grid is set by hand.
    p.nx = 96;
    p.ny = 64;
    // The crop size is used for its proportions: 6000 × 4000 and the 192 × 128 preview are both
    // 3:2.
    ASSERT_TRUE(passeJpegBoitier(j.data(), j.size(), 6000, 4000, p));
    ASSERT_EQ(p.jpeg.size(), 96u * 64u);
    EXPECT_EQ(p.monochromes, 0);
    EXPECT_FALSE(apercuMonochrome(p));
    // Each byte is made linear first and the matrix applied afterwards. The 2e-3 tolerance leaves
    // room for the small errors of JPEG coding.
    const Rvb attendu = versRec2020(lineaireSrgb(200), lineaireSrgb(100), lineaireSrgb(50));
    for (const Rvb& c : p.jpeg)
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(c[k], attendu[k], 2e-3);
}

TEST(CameraProxy, JpegCellWeightsFollowFractionalBounds) {
    // Three flat 8-pixel blocks: white, black, white; 7 cells over 24 columns.
    const std::vector<uint8_t> j =
        jpegMemoire(24, 8, [](int x, int) { return (x >= 8 && x < 16) ? Pixel{0, 0, 0} : Pixel{255, 255, 255}; }, true);
    ProxyBoitier p;
    p.nx = 7;
    p.ny = 1;
    ASSERT_TRUE(passeJpegBoitier(j.data(), j.size(), 24, 8, p));
    // Cell k spans [24k/7, 24(k+1)/7); white pixels 0..7 and 16..23.
    for (int k = 0; k < 7; ++k) {
        // The bounds are not whole pixels, so a pixel counts for the part of it inside the cell.
        // Cell 2 spans 6.857 to 10.286: white covers 8 − 6.857 = 1.143 of its 3.429 columns, so
        // its value is 1/3.
        const double a = 24.0 * k / 7, b = 24.0 * (k + 1) / 7;
        double blanc = 0;
        for (int x = 0; x < 24; ++x)
            if (x < 8 || x >= 16) blanc += std::max(0.0, std::min<double>(x + 1, b) - std::max<double>(x, a));
        // Black and white are 0 and 1 in both encoded and linear light, so the white share is
        // already the linear mean. Averaging the encoded bytes and decoding afterwards would give
        // a much lower value.
        const Rvb attendu = versRec2020(blanc / (b - a), blanc / (b - a), blanc / (b - a));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.jpeg[k][c], attendu[c], 2e-3) << k;
    }
    EXPECT_EQ(p.monochromes, 7);
}

TEST(CameraProxy, JpegProportionsAndRefusals) {
    // The preview must have the crop's proportions within a small margin: 152 × 100 against 3:2 is
    // 1.52 / 1.5, 1.3 % off and accepted, while 154 × 100 is 2.7 % off and refused. A preview
    // turned the other way is refused, not rotated.
    struct Cas {
        const char* quoi;
        int jw, jh;        // preview size
        int cw, ch;        // crop size
        bool accepte;
    };
    const Cas cas[] = {
        {"1616 × 1080 for 6048 × 4024", 1616, 1080, 6048, 4024, true},
        {"4:3 preview of a 3:2 crop", 160, 120, 6000, 4000, false},
        {"1.3 % wider", 152, 100, 3000, 2000, true},
        {"2.7 % wider", 154, 100, 3000, 2000, false},
        {"portrait crop", 100, 150, 4000, 6000, true},
        {"landscape preview of a portrait crop", 150, 100, 4000, 6000, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const std::vector<uint8_t> j = jpegMemoire(c.jw, c.jh, [](int, int) { return Pixel{90, 90, 90}; });
        ProxyBoitier p;
        grilleProxyBoitier(c.cw, c.ch, p.nx, p.ny);
        EXPECT_EQ(passeJpegBoitier(j.data(), j.size(), c.cw, c.ch, p), c.accepte);
        EXPECT_EQ(p.jpeg.empty(), !c.accepte);
    }
    // Bytes that are not a JPEG, or a cut-off one.
    ProxyBoitier p;
    p.nx = 96;
    p.ny = 64;
    const std::string png = "\x89PNG\r\n\x1a\n0000";
    EXPECT_FALSE(passeJpegBoitier(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 6000, 4000, p));
    EXPECT_FALSE(passeJpegBoitier(nullptr, 0, 6000, 4000, p));
    std::vector<uint8_t> j = jpegMemoire(192, 128, [](int, int) { return Pixel{90, 90, 90}; });
    // Forty bytes begin like a JPEG but cannot even hold one 64-entry quantisation table, so there
    // is nothing to decode.
    j.resize(40);
    EXPECT_FALSE(passeJpegBoitier(j.data(), j.size(), 6000, 4000, p));
    EXPECT_TRUE(p.jpeg.empty());
}

TEST(CameraProxy, JpegAboveQtsDefaultAllocationLimit) {
    // 6000 × 6000 decodes to 144 MB of 32-bit pixels, over Qt's default
    // 128 MB reader limit and well under the 128 Mpx the pass allows.
    const std::vector<uint8_t> j = jpegMemoire(6000, 6000, [](int, int) { return Pixel{90, 140, 60}; });
    ProxyBoitier p;
    p.nx = 96;
    p.ny = 96;
    ASSERT_TRUE(passeJpegBoitier(j.data(), j.size(), 6000, 6000, p));
    const Rvb attendu = versRec2020(lineaireSrgb(90), lineaireSrgb(140), lineaireSrgb(60));
    // The picture is flat, so one cell well inside the grid is enough: 4000 is row 41, column 64.
    EXPECT_NEAR(p.jpeg[4000][1], attendu[1], 2e-3);
}

TEST(CameraProxy, MonochromePreview) {
    // 1536 × 1024 on 96 × 64 cells of 16 × 16 pixels; n cells coloured.
    struct Cas {
        // The limit for a monochrome preview lies between 6 and 7 coloured cells out of 6144, that
        // is between 0.098 % and 0.114 %.
        int colorees;
        bool monochrome;
    };
    for (const Cas& c : {Cas{0, true}, Cas{2, true}, Cas{6, true}, Cas{7, false}}) {
        const std::vector<uint8_t> j = jpegMemoire(1536, 1024, [&](int x, int y) {
            const int cellule = (x / 16) + 96 * (y / 16);
            // A step of 97 on rows of 96 cells goes down one row and right one column, so the
            // coloured cells are (0, 0), (1, 1) and so on. Each is 16 × 16 pixels, whole JPEG
            // blocks, which keeps the colour out of the neighbouring cells.
            return cellule % 97 == 0 && cellule / 97 < c.colorees ? Pixel{200, 60, 60} : Pixel{120, 120, 120};
        });
        ProxyBoitier p;
        p.nx = 96;
        p.ny = 64;
        ASSERT_TRUE(passeJpegBoitier(j.data(), j.size(), 1536, 1024, p));
        EXPECT_EQ(p.monochromes, 6144 - c.colorees);
        EXPECT_EQ(apercuMonochrome(p), c.monochrome) << c.colorees;
    }
    // A one-component JPEG is grey everywhere.
    const std::vector<uint8_t> g = jpegMemoire(96, 64, [](int x, int) { return Pixel{uint8_t(x * 2), 0, 0}; }, true);
    ProxyBoitier p;
    p.nx = 96;
    p.ny = 64;
    ASSERT_TRUE(passeJpegBoitier(g.data(), g.size(), 96, 64, p));
    EXPECT_TRUE(apercuMonochrome(p));
}

TEST_F(CameraProxyDng, EmbeddedPreview) {
    testdng::Dng d = mosaique(240, 160, [](int, int, int) { return 0.3; });
    d.previewJpeg = jpegMemoire(120, 80, [](int, int) { return Pixel{200, 100, 50}; });
    d.previewWidth = 120;
    d.previewHeight = 80;
    LibRawPtr raw = ouvrir(d);
    ProxyBoitier p;
    // Runs first because it sets the grid that the preview pass fills.
    passeCapteurBoitier(*raw, {0, 0, 240, 160}, {1, 1, 1}, kProxyIdentite, p);
    // This overload takes the preview from the decoder itself instead of from bytes given by the
    // caller.
    ASSERT_TRUE(passeJpegBoitier(*raw, 240, 160, p));
    ASSERT_EQ(p.jpeg.size(), p.capteur.size());
    const Rvb attendu = versRec2020(lineaireSrgb(200), lineaireSrgb(100), lineaireSrgb(50));
    EXPECT_NEAR(p.jpeg[100][0], attendu[0], 2e-3);

    LibRawPtr sans = ouvrir(mosaique(240, 160, [](int, int, int) { return 0.3; }));
    // p still holds the cells of the first file. A file without a preview must empty them, or they
    // would pass for its own.
    EXPECT_FALSE(passeJpegBoitier(*sans, 240, 160, p));
    EXPECT_TRUE(p.jpeg.empty());
}

// ---- Sony dynamic-range optimiser ----

TEST(CameraProxy, DroActiveModes) {
    // Goes past both ends of the table, from −1, the value for no mode, to 25, and covers the gaps
    // 4 to 7 and 13 to 15.
    for (int m = -1; m < 26; ++m) {
        const bool actif = (m >= 1 && m <= 3) || (m >= 8 && m <= 12) || (m >= 16 && m <= 23);
        EXPECT_EQ(droSonyActif(m), actif) << m;
    }
}

TEST(CameraProxy, DroCallback) {
    struct Cas {
        const char* quoi;
        // Type 3 is a 16-bit and type 4 a 32-bit unsigned value in TIFF, and the byte order is
        // 0x4949 for little-endian, 0x4D4D for big-endian. In avant and apres, −1 stands for a
        // mode not yet known; a refused tag leaves it there.
        int tag, type, count;
        unsigned ordre;
        std::vector<uint8_t> octets;
        int avant, apres;
    };
    const Cas cas[] = {
        {"short, little-endian", 0xB025, 3, 1, 0x4949, {8, 0, 0, 0}, -1, 8},
        {"short, big-endian", 0xB025, 3, 1, 0x4D4D, {0, 17, 0, 0}, -1, 17},
        {"long, little-endian", 0xB025, 4, 1, 0x4949, {23, 0, 0, 0}, -1, 23},
        {"long, big-endian", 0xB025, 4, 1, 0x4D4D, {0, 0, 0, 2}, -1, 2},
        {"maker-note tag number with LibRaw's high bits", 0x2B025, 3, 1, 0x4949, {3, 0}, -1, 3},
        {"24 is out of range", 0xB025, 3, 1, 0x4949, {24, 0}, -1, -1},
        {"count 2", 0xB025, 3, 2, 0x4949, {8, 0, 8, 0}, -1, -1},
        {"type 1", 0xB025, 1, 1, 0x4949, {8, 0, 0, 0}, -1, -1},
        {"another tag", 0xB026, 3, 1, 0x4949, {8, 0}, -1, -1},
        {"first value kept", 0xB025, 3, 1, 0x4949, {8, 0}, 2, 2},
        {"short read", 0xB025, 4, 1, 0x4949, {8, 0}, -1, -1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Two filler bytes come before the value, so a callback that read from the start of the
        // stream, not from its current position, would get a wrong mode.
        std::vector<uint8_t> tampon = {0xAA, 0xBB};
        tampon.insert(tampon.end(), c.octets.begin(), c.octets.end());
        LibRaw_buffer_datastream flux(tampon.data(), tampon.size());
        flux.seek(2, SEEK_SET);
        int mode = c.avant;
        rappelDroSony(&mode, c.tag, c.type, c.count, c.ordre, &flux, 0);
        EXPECT_EQ(mode, c.apres);
        // The position must be back where it was, for refused tags and short reads too, since the
        // decoder goes on reading from the same stream.
        EXPECT_EQ(flux.tell(), 2);
    }
    rappelDroSony(nullptr, 0xB025, 3, 1, 0x4949, nullptr, 0);  // no context: nothing happens
}

// A TIFF file: IFD0 -> Exif IFD -> maker note -> tag 0xB025.
struct SonyTiff {
    // The defaults describe a valid little-endian file with mode 8; a case changes the one or two
    // fields it is about.
    bool grosBout = false;
    bool enteteSony = true;
    bool avecDro = true;
    uint16_t typeDro = 3;
    uint32_t valeurDro = 8;
    uint16_t typeExif = 4;
    uint32_t tailleNoteEnPlus = 0;  // added to the maker note's declared size
};

std::string sonyTiff(const SonyTiff& s) {
    std::string o;
    auto u16 = [&](uint32_t v) {
        if (s.grosBout) {
            o += char(v >> 8);
            o += char(v & 0xFF);
        } else {
            o += char(v & 0xFF);
            o += char(v >> 8);
        }
    };
    // Built from two 16-bit halves, the high one first in big-endian order: 0x01020304 becomes 01
    // 02 03 04, or 04 03 02 01 in little-endian order.
    auto u32 = [&](uint32_t v) {
        if (s.grosBout) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    auto entree = [&](uint16_t tag, uint16_t type, uint32_t n, uint32_t valeur) {
        u16(tag);
        u16(type);
        u32(n);
        // A single 16-bit value occupies the first two bytes of the four-byte field, in both byte
        // orders. Written as 32 bits in a big-endian file, an 8 would be read back as 0.
        if (type == 3 && n == 1) {
            u16(valeur);
            u16(0);
        } else {
            u32(valeur);
        }
    };
    o += s.grosBout ? "MM" : "II";
    u16(42);
    u32(8);
    // IFD0 at 8: two entries (Make, Exif IFD), next 0 -> 8 + 2 + 24 + 4 = 38.
    u16(2);
    entree(0x010F, 2, 4, 0x594E4F53);
    // The pointer to the Exif IFD, normally of type 4. With typeExif at 3 the offset 38 is written
    // as a 16-bit value, which the reader is expected to refuse.
    entree(34665, s.typeExif, 1, 38);
    u32(0);
    // Exif IFD at 38: one entry, maker note at 38 + 2 + 12 + 4 = 56.
    const std::string entete = s.enteteSony ? std::string("SONY DSC \0\0\0", 12) : std::string();
    // Header, entry count, two 12-byte entries and the next-IFD offset: 42 bytes with the header,
    // 30 without. The whole file is then 98 or 86 bytes long.
    const uint32_t tailleNote = uint32_t(entete.size()) + 2 + 2 * 12 + 4;
    u16(1);
    // tailleNoteEnPlus changes the declared size alone: one byte more makes the note end at 56 +
    // 43 = 99 in a file of 98.
    entree(37500, 7, tailleNote + s.tailleNoteEnPlus, 56);
    u32(0);
    o += entete;
    u16(2);
    // An unrelated entry comes first, so the reader has to walk the list to find the tag.
    entree(0x2000, 3, 1, 5);
    if (s.avecDro) {
        entree(0xB025, s.typeDro, 1, s.valeurDro);
    } else {
        // A neighbouring tag takes the place, so the entry count and the sizes stay right and only
        // the searched tag is absent.
        entree(0xB026, 3, 1, 8);
    }
    u32(0);
    return o;
}

TEST(CameraProxy, DroFromTheFile) {
    struct Cas {
        const char* quoi;
        std::function<void(SonyTiff&)> changer;
        int attendu;
    };
    const Cas cas[] = {
        {"little-endian with SONY header", [](SonyTiff&) {}, 8},
        {"big-endian", [](SonyTiff& s) { s.grosBout = true; }, 8},
        {"no SONY header", [](SonyTiff& s) { s.enteteSony = false; }, 8},
        {"long value", [](SonyTiff& s) { s.typeDro = 4, s.valeurDro = 21; }, 21},
        {"no 0xB025 in the maker note", [](SonyTiff& s) { s.avecDro = false; }, -1},
        {"value 24", [](SonyTiff& s) { s.valeurDro = 24; }, -1},
        {"rational type", [](SonyTiff& s) { s.typeDro = 5; }, -1},
        {"Exif pointer of type SHORT", [](SonyTiff& s) { s.typeExif = 3; }, -1},
        {"maker note past the end", [](SonyTiff& s) { s.tailleNoteEnPlus = 1; }, -1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        SonyTiff s;
        c.changer(s);
        const std::string octets = sonyTiff(s);
        std::istringstream flux(octets);
        EXPECT_EQ(lireDroSony(flux, octets.size()), c.attendu);
    }
    // Damaged headers and cut-off files.
    const std::string bon = sonyTiff(SonyTiff{});
    // The cuts fall before the header, inside it, just after it, among the IFD0 entries (30), in
    // the maker note (60) and one byte before the end, where the note's declared size no longer
    // fits.
    for (std::size_t n : {std::size_t(0), std::size_t(7), std::size_t(8), std::size_t(30), std::size_t(60), bon.size() - 1}) {
        std::istringstream flux(bon.substr(0, n));
        EXPECT_EQ(lireDroSony(flux, n), -1) << n;
    }
    std::string faux = bon;
    // Byte 2 is the low byte of the TIFF number 42 in this little-endian file, so the header no
    // longer matches.
    faux[2] = 43;
    std::istringstream flux(faux);
    EXPECT_EQ(lireDroSony(flux, faux.size()), -1);
    EXPECT_EQ(lireDroSony(std::string("/nonexistent/arl.arw")), -1);
    // By name: the file is read, a FIFO is refused at once.
    const fs::path dossier = fs::path(::testing::TempDir()) / ("arl-dro-" + std::to_string(::getpid()));
    fs::create_directories(dossier);
    const fs::path fichier = dossier / "bon.arw", fifo = dossier / "fifo.arw";
    // The stream is a temporary: it is closed at the end of the statement, so the bytes are in the
    // file before it is read by name.
    std::ofstream(fichier, std::ios::binary) << bon;
    // Nothing writes to this FIFO, so an ordinary blocking open for reading would wait for ever
    // and hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(lireDroSony(fichier.string()), 8);
    EXPECT_EQ(lireDroSony(fifo.string()), -1);
    fs::remove_all(dossier);
}

TEST(CameraProxy, DroOfARealSonyFile) {
    // The head of a ZV-E10 ARW (LibRaw 0.20 does not open it): a maker note
    // without the "SONY" header whose 0xB025 is a LONG, 3.
    const std::string chemin = std::string(ARL_TESTDATA_DIR) + "/raw/truncated/filetype_Sony-ZV-E10_first100000.arw";
    // The sample file is optional: without it the test is reported as skipped, not failed.
    if (!fs::exists(chemin)) GTEST_SKIP() << chemin;
    EXPECT_EQ(lireDroSony(chemin), 3);
}

}  // namespace
}  // namespace vantorel::engine::ops
