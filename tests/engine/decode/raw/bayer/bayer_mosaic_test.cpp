#include "engine/decode/raw/bayer/bayer_mosaic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <functional>
#include <string>
#include <optional>
#include <vector>
#include <array>

#include "engine/compute/colour.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/render/display_srgb.h"
#include "engine/decode/raw/raw_guard.h"
#include "engine/compute/diag_export.h"
#include "engine/compute/row_pool.h"
#include "engine/model/cancel_token.h"
#include "tests/engine/decode/decode_test_support.h"
#include "tests/engine/decode/dng_writer.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

BayerMosaic bayerFlat(int w, int h, float v) {
    BayerMosaic m;
    m.width = w;
    m.height = h;
    m.data.assign(size_t(w) * h, v);
    const uint32_t rggb[2][2] = {{0, 1}, {1, 2}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) m.cfa[i][j] = rggb[i][j];
    for (int i = 0; i < 3; ++i) m.camToRgb[i][i] = 1;
    return m;
}

const uint16_t* bayerPixel(const ImageBuffer& img, int x, int y) {
    return img.pixels.data() + (size_t(y) * img.width + x) * 3;
}

BayerRenderOptions bayerOptions(bool highlights) {
    BayerRenderOptions o;
    o.highlightRecovery = highlights;
    o.lateralCa = false;
    o.symmetricClassifier = false;
    return o;
}

DecodeOptions bayerDecodeOptions(DecodeOptions::Demosaic d, bool half = false) {
    DecodeOptions o;
    o.halfSize = half;
    o.useCameraWb = true;
    o.demosaic = d;
    o.primaries = DecodeOptions::SRGB;
    o.highlightRecovery = true;
    o.lateralCa = false;
    return o;
}

}  // namespace

TEST(BayerMosaicTest, RenderRefusals) {
    struct Case {
        const char* name;
        BayerMosaic m;
        const char* message;
    };
    BayerMosaic narrow = bayerFlat(19, 400, 0.5f);
    BayerMosaic shortData = bayerFlat(40, 40, 0.5f);
    shortData.data.pop_back();
    BayerMosaic badGain = bayerFlat(40, 40, 0.5f);
    badGain.wb[0] = 0.5f;
    badGain.wb[1] = 0.5f;
    badGain.wb[2] = 0.9f;  // largest gain below 1
    BayerMosaic nanGain = bayerFlat(40, 40, 0.5f);
    nanGain.wb[1] = std::nanf("");
    nanGain.wb[0] = nanGain.wb[2] = std::nanf("");
    BayerMosaic badCfa = bayerFlat(40, 40, 0.5f);
    badCfa.cfa[0][0] = 1;
    badCfa.cfa[0][1] = 1;
    badCfa.cfa[1][0] = 0;
    const Case cases[] = {
        {"19 x 400", narrow, "mosaïque bayer invalide ou trop petite"},
        {"short data", shortData, "mosaïque bayer invalide ou trop petite"},
        {"gain below 1", badGain, "gains de balance des blancs invalides"},
        {"gain NaN", nanGain, "gains de balance des blancs invalides"},
        {"greens on a row", badCfa, "dématriçage Menon impossible : CFA non Bayer RGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(renderBayerMosaic(c.m, bayerOptions(true), DecodeOptions::SRGB, &error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(BayerMosaicTest, GainsClipLevelsAndKnee) {
    // Gains (2, 1, 1.5): s = 32767.5, so red clips at 65535, green at 32767.5
    // and blue at 49151.25; a camera value is the sample times its gain.
    BayerMosaic m = bayerFlat(64, 48, 0.25f);
    m.wb[0] = 2.0f;
    m.wb[1] = 1.0f;
    m.wb[2] = 1.5f;
    std::string error;
    auto img = renderBayerMosaic(m, bayerOptions(true), DecodeOptions::SRGB, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->colorState, ImageBuffer::LinearSRGB);
    const uint16_t* p = bayerPixel(*img, 30, 20);
    EXPECT_EQ(p[0], 32768);  // 0.5 x 65535 + 0.5
    EXPECT_EQ(p[1], 16384);
    EXPECT_EQ(p[2], 24576);

    // A grey whose red camera value is 0.98 (above the knee's 0.95) stays
    // linear while nothing is rebuilt...
    m = bayerFlat(64, 48, 0.49f);
    m.wb[0] = 2.0f;
    m.wb[1] = 1.0f;
    m.wb[2] = 1.5f;
    img = renderBayerMosaic(m, bayerOptions(true), DecodeOptions::SRGB, &error);
    ASSERT_TRUE(img);
    EXPECT_EQ(bayerPixel(*img, 8, 24)[0], uint16_t(0.98f * 65535.0f + 0.5f));
    // ...and goes through the knee once a clipped area was rebuilt.
    for (int y = 16; y < 32; ++y)
        for (int x = 40; x < 56; ++x) m.data[size_t(y) * 64 + x] = 1.0f;
    img = renderBayerMosaic(m, bayerOptions(true), DecodeOptions::SRGB, &error);
    ASSERT_TRUE(img);
    const float k = 0.050000012f / (0.95f * 2.0f - 0.95f);
    const float v = 0.95f + (0.49f * 2.0f - 0.95f) * k;
    EXPECT_NEAR(bayerPixel(*img, 8, 24)[0], v * 65535.0f + 0.5f, 1.0f);
    // Without reconstruction the knee stays off.
    img = renderBayerMosaic(m, bayerOptions(false), DecodeOptions::SRGB, &error);
    ASSERT_TRUE(img);
    EXPECT_EQ(bayerPixel(*img, 8, 24)[0], uint16_t(0.98f * 65535.0f + 0.5f));
    // Equal gains leave no span to compress: the knee never steepens (a
    // slope of 50 would turn this 0.96 grey white).
    for (float& g : m.wb) g = 1.0f;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x) m.data[size_t(y) * 64 + x] = 0.96f;
    img = renderBayerMosaic(m, bayerOptions(true), DecodeOptions::SRGB, &error);
    ASSERT_TRUE(img);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(bayerPixel(*img, 8, 24)[c], uint16_t(0.96f * 65535.0f + 0.5f));
}

TEST(BayerMosaicTest, OrientationAndPrimaries) {
    // A ramp brightening to the right, then each of LibRaw's orientation codes.
    BayerMosaic m = bayerFlat(60, 40, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) m.data[size_t(y) * 60 + x] = 0.1f + 0.5f * x / 59.0f;
    struct Case {
        int flip, width, height;
        int brightX, brightY;  // a pixel on the bright edge
        int darkX, darkY;
    } cases[] = {
        {0, 60, 40, 59, 20, 0, 20}, {1, 60, 40, 0, 20, 59, 20}, {3, 60, 40, 0, 20, 59, 20},
        {6, 40, 60, 20, 59, 20, 0}, {5, 40, 60, 20, 0, 20, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flip);
        m.flip = c.flip;
        std::string error;
        auto img = renderBayerMosaic(m, bayerOptions(false), DecodeOptions::SRGB, &error);
        ASSERT_TRUE(img) << error;
        EXPECT_EQ(img->width, c.width);
        EXPECT_EQ(img->height, c.height);
        EXPECT_NEAR(bayerPixel(*img, c.brightX, c.brightY)[1], 0.6 * 65535, 300);
        EXPECT_NEAR(bayerPixel(*img, c.darkX, c.darkY)[1], 0.1 * 65535, 300);
    }
    // Rec.2020 output: sRGB primaries' red lands inside Rec.2020's.
    BayerMosaic rouge = bayerFlat(42, 40, 0);  // 42: a row ends off the four-pixel steps
    for (int y = 0; y < 40; y += 2)
        for (int x = 0; x < 42; x += 2) rouge.data[size_t(y) * 42 + x] = 0.5f;
    std::string error;
    auto img = renderBayerMosaic(rouge, bayerOptions(false), DecodeOptions::Rec2020, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->colorState, ImageBuffer::LinearRec2020);
    const uint16_t* p = bayerPixel(*img, 20, 20);
    EXPECT_NEAR(p[0], 0.5 * 0.6274039 * 65535, 2);
    EXPECT_NEAR(p[1], 0.5 * 0.06909729 * 65535, 2);
    EXPECT_NEAR(p[2], 0.5 * 0.01639144 * 65535, 2);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(bayerPixel(*img, 41, 20)[c], p[c]);
}

// Rows read straight from the planes (eight pixels at a time where the CPU
// allows) and rows read mirrored (pixel by pixel) give the same samples:
// random colours through a full matrix, the knee on, rows off the steps.
TEST(BayerMosaicTest, StraightAndMirroredRowsGiveTheSameSamples) {
    for (const int w : {45, 64}) {
        SCOPED_TRACE(w);
        BayerMosaic m = bayerFlat(w, 40, 0);
        uint32_t etat = 12345;
        for (float& v : m.data) {
            etat = etat * 1664525u + 1013904223u;
            v = float(etat >> 8) / float(1 << 24) * 1.1f;
        }
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 24; ++x) m.data[size_t(y) * w + x] = 1.0f;  // clipped: rebuilt, knee on
        m.wb[0] = 2.0f;
        m.wb[2] = 1.5f;
        std::string error;
        auto droit = renderBayerMosaic(m, bayerOptions(true), DecodeOptions::Rec2020, &error);
        ASSERT_TRUE(droit) << error;
        m.flip = 1;
        auto miroir = renderBayerMosaic(m, bayerOptions(true), DecodeOptions::Rec2020, &error);
        ASSERT_TRUE(miroir) << error;
        int clair = 0, noir = 0, differents = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t v = bayerPixel(*droit, x, y)[c];
                    differents += v != bayerPixel(*miroir, w - 1 - x, y)[c];
                    clair += v == 65535;
                    noir += v == 0;
                }
        EXPECT_EQ(differents, 0);
        EXPECT_GT(clair, 0);
        EXPECT_GT(noir, 0);
    }
}

TEST(BayerMosaicTest, WhiteBalanceGainsAndTheirRefusals) {
    const float inf = INFINITY;
    struct Case {
        const char* name;
        float camera[4], jour[4];
        bool accepted;
        float gains[3];
    } cases[] = {
        {"camera", {2, 1, 1.25f, 0}, {1.5f, 1, 1.7f, 0}, true, {2, 1, 1.25f}},
        {"missing camera: daylight", {0, 0, 0, 0}, {1.5f, 1, 1.7f, 0}, true, {1.5f, 1, 1.7f}},
        {"a zero camera entry: daylight", {2, 1, 0, 0}, {1.5f, 1, 1.7f, 0}, true, {1.5f, 1, 1.7f}},
        {"an infinite camera entry: daylight", {2, inf, 1, 0}, {1.5f, 1, 1.7f, 0}, true, {1.5f, 1, 1.7f}},
        {"second green averaged", {2.2f, 1, 1.65f, 1.2f}, {1, 1, 1, 0}, true, {2, 1, 1.5f}},
        {"daylight green missing: 1", {0, 0, 0, 0}, {2, 0, 3, 0}, true, {2, 1, 3}},
        {"zero camera entry, zero daylight red", {2, 1, 0, 0}, {0, 1, 1.5f, 0}, false, {}},
        {"nothing at all", {0, 0, 0, 0}, {0, 0, 0, 0}, false, {}},
        {"infinite daylight", {0, 0, 0, 0}, {inf, 1, 1, 0}, false, {}},
        // LibRaw's value for daylight multipliers it does not know: LibRaw's
        // road balances such a file on its own average.
        {"unknown daylight", {0, 0, 0, 0}, {1, 1, 1, 0}, false, {}},
        {"camera, unknown daylight", {2, 1, 1.25f, 0}, {1, 1, 1, 0}, true, {2, 1, 1.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float gains[3] = {7, 7, 7};
        EXPECT_EQ(gainsBalanceBayer(c.camera, c.jour, gains), c.accepted);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(gains[i], c.accepted ? c.gains[i] : 7.0f, 1e-6f);
    }
}

TEST(BayerMosaicTest, UnpackLevelsWhiteBalanceAndRefusals) {
    TempFolder dir;
    const auto texture = [](int dataMax) {
        return [dataMax](int x, int y, int) { return uint16_t(x == 3 && y == 3 ? dataMax : 2000 + (x * 7 + y * 13) % 97); };
    };
    struct Case {
        const char* name;
        std::function<void(testdng::Dng&)> change;
        std::string message;  // empty: accepted
        int dataMax;          // brightest sample written (black 512, white 16383)
        double expectWhite;   // white level that maps to 1
        float wb[3];
    } cases[] = {
        // AsShotNeutral (0.5, 1, 0.8): multipliers 2, 1, 1.25.
        {"data max at 80 %", [](testdng::Dng&) {}, "", 13106, 13106, {2, 1, 1.25f}},
        {"data max at 70 %", [](testdng::Dng&) {}, "", 11468, 16383, {2, 1, 1.25f}},
        // Without usable camera multipliers the daylight ones serve: for
        // this camera (its native RGB is sRGB) they are equal.
        {"no as-shot neutral", [](testdng::Dng& d) { d.asShotNeutral.reset(); }, "", 13106, 13106, {1, 1, 1}},
        {"a zero as-shot entry", [](testdng::Dng& d) { d.asShotNeutral = std::vector<float>{0.5f, 1, 0}; }, "",
         13106, 13106, {1, 1, 1}},
        {"cut short", [](testdng::Dng& d) { d.rowsWritten = 20; },
         "lecture des donnees RAW impossible : Input/output error", 13106, 0, {}},
        {"constant end",
         [](testdng::Dng& d) {
             d.height = 100;
             d.sample = [](int x, int y, int) { return uint16_t(y >= 94 ? 3000 : 2000 + (x * 7 + y * 13) % 97); };
         },
         detail::kMessageFinConstante, 13106, 0, {}},
        {"two reds, one green", [](testdng::Dng& d) { d.cfa[1] = 0; },
         "voie bayer indisponible : motif CFA non Bayer RGGB", 13106, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdng::Dng d;
        d.sample = texture(c.dataMax);
        c.change(d);
        const std::string path = dir.file(std::string(c.name) + ".dng");
        ASSERT_TRUE(testdng::write(path, d));
        std::string error;
        auto m = unpackBayerMosaic(path, &error);
        if (!c.message.empty()) {
            EXPECT_FALSE(m);
            EXPECT_EQ(error, c.message);
            continue;
        }
        ASSERT_TRUE(m) << error;
        EXPECT_EQ(m->width, d.width);
        EXPECT_NEAR(m->data[3 * d.width + 3], (c.dataMax - 512) / (c.expectWhite - 512), 1e-6);
        EXPECT_NEAR(m->data[0], (2000 - 512) / (c.expectWhite - 512), 1e-6);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m->wb[i], c.wb[i], 1e-3f) << i;
        EXPECT_EQ(m->cfa[0][0], 0u);
        EXPECT_EQ(m->cfa[1][1], 2u);
    }
}

// With export diagnostics on, a full-size Menon decode of a Bayer file
// times each step of the own road; a file the road declines shows its read
// and then only LibRaw's road's wait for the decode budget (that road
// renders it).
TEST(BayerMosaicDeathTest, DecodeDiagnosticLinesNameEachStepOfTheOwnRoad) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder dir;
    testdng::Dng bayer;
    bayer.sample = [](int x, int y, int) { return uint16_t(2000 + (x * 7 + y * 13) % 97 * 40); };
    testdng::Dng refuse = bayer;
    refuse.cfa[1] = 0;  // two reds: not Bayer
    ASSERT_TRUE(testdng::write(dir.file("bayer.dng"), bayer));
    ASSERT_TRUE(testdng::write(dir.file("refuse.dng"), refuse));
    struct Case {
        const char* file;
        std::vector<std::string> stages;
    } cases[] = {
        {"bayer.dng",
         {"decodage.lecture_mosaique_libraw", "decodage.attente_budget_dematricage", "decodage.bayer.gains_balance",
          "decodage.bayer.ac_laterale", "decodage.bayer.menon", "decodage.bayer.hautes_lumieres",
          "decodage.bayer.matrice_sortie_16bits", "decodage.voie_bayer_total"}},
        {"refuse.dng", {"decodage.lecture_mosaique_libraw", "decodage.attente_budget_dematricage"}},
    };
    // The child that runs the statement starts over in a folder of its own:
    // the log is named after the test process, which it finds as its parent.
    const auto nomJournal = [](const char* file, pid_t test) {
        return testing::TempDir() + "bayer-diag-" + std::to_string(test) + "-" + file + ".log";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string journal = nomJournal(c.file, ::getpid());
        std::remove(journal.c_str());
        const std::string fichier = dir.file(c.file);
        EXPECT_EXIT(
            {
                const std::string journal = nomJournal(c.file, ::getppid());
                const engine::testopt::Variables options({{"ARL_DIAG_EXPORT", "1"},
                                                          {"ARL_DIAG_EXPORT_FICHIER", journal.c_str()}});
                diag::detail::photoCourante() = c.file;
                DecodeOptions o = bayerDecodeOptions(DecodeOptions::Menon);
                o.lateralCa = true;
                std::string error;
                const int code = RawDecoder::decode(fichier, o, &error) ? 0 : 1;
                // exit() skips the destructors: the child's own folder goes here.
                std::error_code ec;
                std::filesystem::remove_all(dir.path(), ec);
                std::exit(code);
            },
            testing::ExitedWithCode(0), "");
        std::vector<std::string> etages;
        std::ifstream in(journal);
        const std::regex ligne(std::string(R"(\[diag-export\] t=[0-9.]+ fil=[0-9]+ photo=)") + c.file +
                               R"( etage=(decodage\.[a-z_.0-9]+) ms=[0-9]+\.[0-9] cpu_ms=-?[0-9]+)");
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (l.find("etage=decodage.") == std::string::npos) continue;
            ASSERT_TRUE(std::regex_match(l, m, ligne)) << l;
            etages.push_back(m[1]);
        }
        EXPECT_EQ(etages, c.stages);
        std::remove(journal.c_str());
    }
}

// Every field of two mosaics, samples bit for bit unless `samples` is false.
void bayerExpectSameMosaic(const BayerMosaic& a, const BayerMosaic& b, bool samples = true) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.flip, b.flip);
    if (samples) {
        ASSERT_EQ(a.data.size(), b.data.size());
        EXPECT_EQ(std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(float)), 0);
    }
    EXPECT_EQ(std::memcmp(a.cfa, b.cfa, sizeof a.cfa), 0);
    EXPECT_EQ(std::memcmp(a.wb, b.wb, sizeof a.wb), 0);
    EXPECT_EQ(std::memcmp(a.camToRgb, b.camToRgb, sizeof a.camToRgb), 0);
}

// Uncompressed 16-bit files are read in place of LibRaw's unpack: the same
// mosaic, the same refusals; other files keep LibRaw's unpack. A mosaic
// left on the file's samples renders the same bits, lateral correction on
// or off.
TEST(BayerMosaicTest, DirectReadGivesLibRawsMosaic) {
    TempFolder dir;
    const auto texture = [](int x, int y, int) { return uint16_t(700 + (x * 37 + y * 101) % 15000); };
    struct Case {
        const char* name;
        std::function<void(testdng::Dng&)> change;
        bool direct;
        std::string message;  // empty: accepted
    } cases[] = {
        {"16 bits", [](testdng::Dng&) {}, true, ""},
        {"odd size, turned", [](testdng::Dng& d) { d.width = 67; d.height = 43; d.orientation = 6; }, true, ""},
        {"black pattern 2 x 2",
         [](testdng::Dng& d) {
             d.black = {500, 510, 520, 530};
             d.blackRows = d.blackCols = 2;
         },
         true, ""},
        {"black pattern 3 x 3, tiles across",  // tiles start off the pattern's columns
         [](testdng::Dng& d) {
             d.width = 300;
             d.height = 40;
             d.black = {500, 510, 520, 530, 540, 550, 560, 570, 580};
             d.blackRows = d.blackCols = 3;
         },
         true, ""},
        {"default crop", [](testdng::Dng& d) { d.defaultCrop = std::array<float, 4>{4, 2, 50, 30}; }, true, ""},
        {"GRBG", [](testdng::Dng& d) { d.cfa[0] = 1; d.cfa[1] = 0; d.cfa[2] = 2; d.cfa[3] = 1; }, true, ""},
        {"white clipped", [](testdng::Dng& d) { d.sample = [](int, int, int) { return uint16_t(16383); }; }, true,
         ""},
        {"12 bits packed", [](testdng::Dng& d) { d.bits = 12; d.white = 4095; d.black = {64}; }, false, ""},
        {"cut short", [](testdng::Dng& d) { d.rowsWritten = 20; }, false,
         "lecture des donnees RAW impossible : Input/output error"},
        {"constant end",
         [](testdng::Dng& d) {
             d.height = 100;
             d.sample = [](int x, int y, int) { return uint16_t(y >= 94 ? 3000 : 2000 + (x * 7 + y * 13) % 97); };
         },
         true, detail::kMessageFinConstante},
        {"two reds, one green", [](testdng::Dng& d) { d.cfa[1] = 0; }, true,
         "voie bayer indisponible : motif CFA non Bayer RGGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdng::Dng d;
        d.sample = texture;
        c.change(d);
        const std::string path = dir.file(std::string(c.name) + ".dng");
        ASSERT_TRUE(testdng::write(path, d));
        EXPECT_EQ(bayerDirectReadApplies(path), c.direct);
        std::string errDirect, errLibRaw;
        auto direct = unpackBayerMosaic(path, &errDirect, {.directRead = true});
        auto libraw = unpackBayerMosaic(path, &errLibRaw, {.directRead = false});
        EXPECT_EQ(errDirect, c.message);
        EXPECT_EQ(errLibRaw, c.message);
        ASSERT_EQ(bool(direct), c.message.empty());
        ASSERT_EQ(bool(libraw), c.message.empty());
        if (!direct) continue;
        bayerExpectSameMosaic(*direct, *libraw);
        auto enPlace = unpackBayerMosaic(path, &errDirect, {.inPlace = true});
        ASSERT_TRUE(enPlace) << errDirect;
        EXPECT_EQ(enPlace->inPlace != nullptr, c.direct);
        EXPECT_EQ(enPlace->data.empty(), c.direct);
        bayerExpectSameMosaic(*enPlace, *libraw, false);
        for (bool ca : {false, true}) {
            SCOPED_TRACE(ca ? "lateral correction" : "no lateral correction");
            BayerRenderOptions o = bayerOptions(true);
            o.lateralCa = ca;
            auto a = renderBayerMosaic(*enPlace, o, DecodeOptions::SRGB, &errDirect);
            auto b = renderBayerMosaic(*libraw, o, DecodeOptions::SRGB, &errLibRaw);
            ASSERT_TRUE(a && b) << errDirect << errLibRaw;
            EXPECT_TRUE(*a == *b);
        }
    }
}

// The storage faulted in during LibRaw's unpack changes no value: the same
// mosaic, and an output vector of the image's size whose old contents the
// render overwrites; a vector of another size is not used.
TEST(BayerMosaicTest, StoragePreparedDuringUnpackChangesNothing) {
    TempFolder dir;
    testdng::Dng d;
    d.width = 2048;  // a float plane of 8 MiB: large enough for the block cache
    d.height = 1024;
    d.bits = 12;     // packed: LibRaw unpacks it
    d.white = 4095;
    d.black = {64};
    d.sample = [](int x, int y, int) { return uint16_t(x > 1800 && y < 200 ? 4095 : 100 + (x * 13 + y * 29) % 3900); };
    const std::string path = dir.file("prepare.dng");
    ASSERT_TRUE(testdng::write(path, d));
    ASSERT_FALSE(bayerDirectReadApplies(path));
    std::string error;
    auto simple = unpackBayerMosaic(path, &error);
    ASSERT_TRUE(simple) << error;
    std::vector<uint16_t> sortie;
    auto prepare = unpackBayerMosaic(path, &error, {.planes = true, .output = &sortie});
    ASSERT_TRUE(prepare) << error;
    bayerExpectSameMosaic(*simple, *prepare);
    ASSERT_EQ(sortie.size(), size_t(d.width) * d.height * 3);

    auto attendu = renderBayerMosaic(*simple, bayerOptions(true), DecodeOptions::SRGB, &error);
    ASSERT_TRUE(attendu) << error;
    std::fill(sortie.begin(), sortie.end(), uint16_t(0xBEEF));
    const uint16_t* bloc = sortie.data();
    auto rendu = renderBayerMosaic(*prepare, bayerOptions(true), DecodeOptions::SRGB, &error, std::move(sortie));
    ASSERT_TRUE(rendu) << error;
    EXPECT_EQ(rendu->pixels.data(), bloc);  // rendered into the prepared vector
    EXPECT_TRUE(*rendu == *attendu);
    auto autreTaille = renderBayerMosaic(*prepare, bayerOptions(true), DecodeOptions::SRGB, &error,
                                         std::vector<uint16_t>(12, 0xBEEF));
    ASSERT_TRUE(autreTaille) << error;
    EXPECT_TRUE(*autreTaille == *attendu);
}

// A sink taking fresh memory gets the same rows, each once, in every
// orientation: the render turns them out in bands and hands back its planes'
// pages of the rows done (several bands and 2 MiB spans of planes here).
TEST(BayerMosaicTest, RowsForASinkTakingFreshMemoryAreTheImagesRows) {
    class Fraiche : public BayerRowSink {
    public:
        bool begin(int width, int height) override {
            w = width;
            image.assign(size_t(width) * height * 3, 0);
            vues.assign(size_t(height), 0);
            return true;
        }
        void row(int y, const uint16_t* samples) override {
            std::lock_guard<std::mutex> verrou(mutex);
            ++vues[size_t(y)];
            std::copy(samples, samples + size_t(w) * 3, image.begin() + std::ptrdiff_t(size_t(y) * w * 3));
        }
        bool memoireFraiche() const override { return true; }
        int w = 0;
        std::vector<uint16_t> image;
        std::vector<int> vues;
        std::mutex mutex;
    };
    BayerMosaic m = bayerFlat(1030, 1800, 0);  // planes of 7 MiB, rows off the four-pixel steps
    for (size_t i = 0; i < m.data.size(); ++i) m.data[i] = float((i * 7919) % 1000) / 1000.0f;
    m.wb[0] = 2.0f;
    m.wb[2] = 1.5f;
    for (int flip : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(flip);
        m.flip = flip;
        std::string error;
        auto attendu = renderBayerMosaic(m, bayerOptions(true), DecodeOptions::SRGB, &error);
        ASSERT_TRUE(attendu) << error;
        Fraiche fraiche;
        ASSERT_TRUE(renderBayerMosaicRows(m, bayerOptions(true), DecodeOptions::SRGB, &error, fraiche)) << error;
        EXPECT_EQ(fraiche.w, attendu->width);
        EXPECT_EQ(fraiche.vues, std::vector<int>(size_t(attendu->height), 1));
        EXPECT_TRUE(fraiche.image == attendu->pixels);
    }
}

// Rows handed over one by one are the image's rows, each once; a sink that
// refuses the size stops the render.
TEST(BayerMosaicTest, RowsHandedOverAreTheImagesRows) {
    class Copie : public BayerRowSink {
    public:
        bool begin(int width, int height) override {
            ++debuts;
            w = width;
            image.assign(size_t(width) * height * 3, 0);
            vues.assign(size_t(height), 0);
            return accepter;
        }
        void row(int y, const uint16_t* samples) override {
            std::lock_guard<std::mutex> verrou(mutex);
            ++vues[size_t(y)];
            std::copy(samples, samples + size_t(w) * 3, image.begin() + std::ptrdiff_t(size_t(y) * w * 3));
        }
        void abandon() override { ++abandons; }
        bool accepter = true;
        int debuts = 0, w = 0, abandons = 0;
        std::vector<uint16_t> image;
        std::vector<int> vues;
        std::mutex mutex;
    };
    BayerMosaic m = bayerFlat(130, 70, 0);  // 130: rows end off the four-pixel steps
    for (size_t i = 0; i < m.data.size(); ++i) m.data[i] = float((i * 7919) % 1000) / 1000.0f;
    m.wb[0] = 2.0f;
    m.wb[2] = 1.5f;
    for (int flip : {0, 3, 6}) {
        SCOPED_TRACE(flip);
        m.flip = flip;
        std::string error;
        auto attendu = renderBayerMosaic(m, bayerOptions(true), DecodeOptions::SRGB, &error);
        ASSERT_TRUE(attendu) << error;
        Copie copie;
        ASSERT_TRUE(renderBayerMosaicRows(m, bayerOptions(true), DecodeOptions::SRGB, &error, copie)) << error;
        EXPECT_EQ(copie.debuts, 1);
        EXPECT_EQ(copie.w, attendu->width);
        EXPECT_EQ(copie.vues, std::vector<int>(size_t(attendu->height), 1));
        EXPECT_TRUE(copie.image == attendu->pixels);
        EXPECT_EQ(copie.abandons, 0);
    }
    Copie refus;
    refus.accepter = false;
    std::string error;
    EXPECT_FALSE(renderBayerMosaicRows(m, bayerOptions(true), DecodeOptions::SRGB, &error, refus));
    EXPECT_EQ(std::count(refus.vues.begin(), refus.vues.end(), 0), std::ptrdiff_t(refus.vues.size()));
    EXPECT_EQ(refus.abandons, 0);
    // A render stopped after the sink began tells it so, once.
    CancelToken jeton;
    struct Arretee : Copie {
        bool begin(int width, int height) override {
            jeton->cancel();
            return Copie::begin(width, height);
        }
        CancelToken* jeton = nullptr;
    } arretee;
    arretee.jeton = &jeton;
    {
        const engine::ScopedRowCancel sondage(&jeton);
        EXPECT_THROW(renderBayerMosaicRows(m, bayerOptions(true), DecodeOptions::SRGB, &error, arretee),
                     engine::RowsCancelled);
    }
    EXPECT_EQ(arretee.abandons, 1);
}

TEST(BayerMosaicTest, PortraitFileComesOutTurned) {
    TempFolder dir;
    testdng::Dng d;
    d.orientation = 6;
    ASSERT_TRUE(testdng::write(dir.file("portrait.dng"), d));
    std::string error;
    auto m = unpackBayerMosaic(dir.file("portrait.dng"), &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->flip, 6);
    auto img = renderBayerMosaic(*m, bayerOptions(true), DecodeOptions::SRGB, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width, 40);
    EXPECT_EQ(img->height, 64);
}

TEST(BayerMosaicTest, MenonDecodeTakesTheOwnRoadAtFullSizeOnly) {
    ARL_REQUIRE_TESTDATA();
    const std::string path = (testdecode::testdata() / "raw" / "colorchart.dng").string();
    std::string error;
    auto m = unpackBayerMosaic(path, &error);
    ASSERT_TRUE(m) << error;
    auto own = renderBayerMosaic(*m, bayerOptions(true), DecodeOptions::SRGB, &error);
    ASSERT_TRUE(own) << error;
    auto decoded = RawDecoder::decode(path, bayerDecodeOptions(DecodeOptions::Menon), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_TRUE(*decoded == *own);
    // Half size never takes it: the same as LibRaw's half-size AHD.
    auto halfMenon = RawDecoder::decode(path, bayerDecodeOptions(DecodeOptions::Menon, true), &error);
    auto halfAhd = RawDecoder::decode(path, bayerDecodeOptions(DecodeOptions::Ahd, true), &error);
    ASSERT_TRUE(halfMenon && halfAhd);
    EXPECT_TRUE(*halfMenon == *halfAhd);
}

TEST(BayerMosaicTest, BothRoadsAgreeOnEveryRealFile) {
    ARL_REQUIRE_TESTDATA();
    namespace fs = std::filesystem;
    // The Bayer files' mid-tone colours (away from clipped highlights, which
    // LibRaw clips and this road rebuilds, and from the noise floor, where
    // demosaics part ways) close to LibRaw's. The D30 file carries no camera
    // multipliers: both roads then use the daylight ones. It is a dark 5 s
    // exposure on which LibRaw's own demosaics differ from its AHD by up to
    // 9 % in blue, hence its wider margin.
    struct Couleur {
        const char* file;
        bool cameraWb;
        double tolerance;
    } couleurs[] = {{"colorchart.dng", true, 0.01},
                    {"Canon_EOS_D30.CRW", false, 0.04},
                    {"Canon_PowerShot_G2_CRW_0305.CRW", true, 0.01},
                    {"Canon_PowerShot_S40_CRW_0113.CRW", true, 0.01},
                    {"Kodak_DC50_DC0008L.KDC", true, 0.01}};
    int compares = 0;
    // Same verdict (and message) and size whichever road a Menon decode takes.
    for (const char* folder : {"", "metadata-only", "truncated", "unsupported"}) {
        for (const auto& e : fs::directory_iterator(testdecode::testdata() / "raw" / folder)) {
            if (!e.is_regular_file() || e.path().extension() == ".md") continue;
            const std::string path = e.path().string();
            SCOPED_TRACE(path);
            const Couleur* c = nullptr;
            for (const Couleur& k : couleurs)
                if (*folder == 0 && e.path().filename() == k.file) c = &k;
            DecodeOptions menon = bayerDecodeOptions(DecodeOptions::Menon);
            DecodeOptions ahd = bayerDecodeOptions(DecodeOptions::Ahd);
            menon.useCameraWb = ahd.useCameraWb = c == nullptr || c->cameraWb;
            std::string errOwn, errLibRaw;
            auto own = RawDecoder::decode(path, menon, &errOwn);
            auto libraw = RawDecoder::decode(path, ahd, &errLibRaw);
            ASSERT_EQ(bool(own), bool(libraw)) << errOwn << " / " << errLibRaw;
            if (!own) {
                EXPECT_EQ(errOwn, errLibRaw);
                continue;
            }
            EXPECT_EQ(own->width, libraw->width);
            EXPECT_EQ(own->height, libraw->height);
            if (c == nullptr) continue;
            std::string error;
            ASSERT_TRUE(unpackBayerMosaic(path, &error)) << error;  // the own road rendered it
            ASSERT_EQ(own->pixels.size(), libraw->pixels.size());
            ++compares;
            double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
            for (size_t i = 0; i < own->pixels.size(); i += 3) {
                bool hors = false;
                for (int k = 0; k < 3; ++k)
                    hors = hors || own->pixels[i + k] > 60000 || libraw->pixels[i + k] > 60000 ||
                           libraw->pixels[i + k] < 6000;
                if (hors) continue;
                for (int k = 0; k < 3; ++k) {
                    a[k] += own->pixels[i + k];
                    b[k] += libraw->pixels[i + k];
                }
            }
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k] / b[k], 1.0, c->tolerance) << "channel " << k;
        }
    }
    EXPECT_EQ(compares, 5);
}

TEST(BayerMosaicTest, NonSquarePixelsAreLeftToLibRaw) {
    ARL_REQUIRE_TESTDATA();
    const std::string path = (testdecode::testdata() / "raw" / "Kodak_DC120_P003908.KDC").string();
    std::string error;
    EXPECT_FALSE(unpackBayerMosaic(path, &error));
    EXPECT_EQ(error, "voie bayer indisponible : pixels non carres");
    auto img = RawDecoder::decode(path, bayerDecodeOptions(DecodeOptions::Menon), &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width, 1301);
    EXPECT_EQ(img->height, 976);
}

}  // namespace vantorel

namespace vantorel {

TEST(BayerMosaicTest, LateralCorrectionBringsRedBackOnGreen) {
    // A textured RGGB mosaic whose red image is magnified by 0.2 % about the
    // centre, against the same scene without aberration.
    const int w = 512, h = 384;
    auto texture = [](double x, double y) {
        return float(0.45 + 0.18 * std::sin(0.31 * x + 0.07 * y) * std::cos(0.23 * y - 0.05 * x) +
                     0.12 * std::sin(0.13 * (x + 2 * y) + 1.3));
    };
    auto mosaic = [&](double scale) {
        BayerMosaic m = bayerFlat(w, h, 0);
        const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool red = (y & 1) == 0 && (x & 1) == 0;
                m.data[size_t(y) * w + x] = red ? 0.7f * texture(cx + (x - cx) / scale, cy + (y - cy) / scale)
                                                : texture(x, y);
            }
        return m;
    };
    std::string error;
    auto truth = renderBayerMosaic(mosaic(1.0), bayerOptions(false), DecodeOptions::SRGB, &error);
    ASSERT_TRUE(truth) << error;
    const BayerMosaic aberrated = mosaic(1.002);
    BayerRenderOptions o = bayerOptions(false);
    auto off = renderBayerMosaic(aberrated, o, DecodeOptions::SRGB, &error);
    o.lateralCa = true;
    auto on = renderBayerMosaic(aberrated, o, DecodeOptions::SRGB, &error);
    ASSERT_TRUE(off && on) << error;
    auto redError = [&](const ImageBuffer& img) {
        double e = 0;
        for (size_t i = 0; i < img.pixels.size(); i += 3) e += std::abs(int(img.pixels[i]) - int(truth->pixels[i]));
        return e;
    };
    EXPECT_LT(redError(*on), 0.6 * redError(*off));
    // Without aberration the correction finds nothing and changes nothing.
    auto clean = renderBayerMosaic(mosaic(1.0), o, DecodeOptions::SRGB, &error);
    ASSERT_TRUE(clean);
    EXPECT_TRUE(*clean == *truth);
}

}  // namespace vantorel

namespace vantorel {
namespace {

// The binned picture: each 2 x 2 block's sites, white balance clipped at 1,
// the matrix, the sRGB curve; groups of blocks averaged; turned upright.
TEST(BayerMosaicTest, BinnedPictureSitesGainsGroupsAndOrientation) {
    auto octet = [](double lineaire) {
        return int(engine::couleur::encodeSrgb(std::clamp(lineaire, 0.0, 1.0)) * 255.0 + 0.5);
    };
    // 8 x 4 sites, RGGB: blocks 4 x 2; block (0, 0) marked, the rest 0.1.
    BayerMosaic m = bayerFlat(8, 4, 0.1f);
    m.data[0] = 0.2f;          // red
    m.data[1] = 0.3f;          // green
    m.data[8] = 0.5f;          // green
    m.data[9] = 0.05f;         // blue
    m.wb[0] = 2.0f;
    m.wb[2] = 3.0f;
    ImageRgb p = apercuBinneBayer(m, 100);
    ASSERT_EQ(p.width, 4);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.rgb8[0], octet(0.4));
    EXPECT_EQ(p.rgb8[1], octet(0.4));
    EXPECT_EQ(p.rgb8[2], octet(0.15));
    // Elsewhere red 0.1 x 2, blue 0.1 x 3; a red site at 0.8 clips at 1.
    EXPECT_EQ(p.rgb8[3], octet(0.2));
    EXPECT_EQ(p.rgb8[5], octet(0.3));
    m.data[2] = 0.8f;
    EXPECT_EQ(apercuBinneBayer(m, 100).rgb8[3], 255);
    m.data[2] = 0.1f;

    // The matrix mixes after the gains: red out = red - 0.5 green, clipped at 0.
    BayerMosaic mix = m;
    mix.camToRgb[0][1] = -0.5f;
    EXPECT_EQ(apercuBinneBayer(mix, 100).rgb8[0], octet(0.4 - 0.5 * 0.4));
    EXPECT_EQ(apercuBinneBayer(mix, 100).rgb8[3], octet(0.2 - 0.5 * 0.1));

    // The marked block's place in the upright picture, per orientation code.
    struct Cas {
        int flip, largeur, hauteur, x, y;
    };
    for (const Cas& c : {Cas{0, 4, 2, 0, 0}, Cas{3, 4, 2, 3, 1}, Cas{5, 2, 4, 0, 3}, Cas{6, 2, 4, 1, 0}}) {
        m.flip = c.flip;
        const ImageRgb q = apercuBinneBayer(m, 100);
        ASSERT_EQ(q.width, c.largeur) << c.flip;
        ASSERT_EQ(q.height, c.hauteur) << c.flip;
        for (int y = 0; y < q.height; ++y)
            for (int x = 0; x < q.width; ++x)
                EXPECT_EQ(q.rgb8[(size_t(y) * q.width + x) * 3 + 2] == octet(0.15), x == c.x && y == c.y)
                    << "flip " << c.flip << " at " << x << "," << y;
    }

    // A long side of 2 asked of 4 blocks: 2 x 2 blocks to a pixel, means kept.
    m.flip = 0;
    const ImageRgb g = apercuBinneBayer(m, 2);
    ASSERT_EQ(g.width, 2);
    ASSERT_EQ(g.height, 1);
    EXPECT_EQ(g.rgb8[2], octet((0.15 + 0.3 * 3) / 4));
    EXPECT_TRUE(apercuBinneBayer(bayerFlat(1, 4, 0.5f), 100).isNull());
    // However small the side asked, the short side keeps a pixel.
    const ImageRgb u = apercuBinneBayer(m, 1);
    EXPECT_EQ(u.width, 2);
    EXPECT_EQ(u.height, 1);
}

// The binned linear master: each site white-balanced and clipped at 1
// before its block's means, the matrix, 16 bits; groups averaged; upright.
TEST(BayerMosaicTest, BinnedMasterClipsEachSiteBeforeTheMeans) {
    auto niveau = [](double v) { return int(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5); };
    BayerMosaic m = bayerFlat(8, 4, 0.1f);
    m.data[0] = 0.2f;   // red
    m.data[1] = 0.3f;   // green
    m.data[8] = 0.8f;   // green
    m.data[9] = 0.05f;  // blue
    m.wb[0] = 2.0f;
    m.wb[1] = 1.5f;
    m.wb[2] = 3.0f;
    ImageBuffer p = maitreBinneBayer(m, 100);
    ASSERT_EQ(p.width, 4);
    ASSERT_EQ(p.height, 2);
    ASSERT_EQ(p.channels, 3);
    EXPECT_EQ(p.colorState, ImageBuffer::LinearSRGB);
    ASSERT_EQ(p.pixels.size(), size_t(4 * 2 * 3));
    // Green 0.8 x 1.5 clips at 1 on its own site: the mean is (0.45 + 1) / 2.
    EXPECT_NEAR(p.pixels[0], niveau(0.4), 1);
    EXPECT_NEAR(p.pixels[1], niveau((0.3 * 1.5 + 1.0) / 2), 1);
    EXPECT_NEAR(p.pixels[2], niveau(0.15), 1);
    EXPECT_NEAR(p.pixels[3], niveau(0.2), 1);
    EXPECT_NEAR(p.pixels[4], niveau(0.15), 1);

    // The matrix mixes after the means, clipped at 0 and 1.
    BayerMosaic mix = m;
    mix.camToRgb[0][1] = -0.5f;
    mix.camToRgb[1][2] = -10.0f;
    mix.camToRgb[2][0] = 4.0f;
    const ImageBuffer q = maitreBinneBayer(mix, 100);
    EXPECT_NEAR(q.pixels[0], niveau(0.4 - 0.5 * 0.725), 1);
    EXPECT_NEAR(q.pixels[3], niveau(0.2 - 0.5 * 0.15), 1);
    EXPECT_EQ(q.pixels[1], 0);      // 0.725 - 10 x 0.15
    EXPECT_EQ(q.pixels[2], 65535);  // 4 x 0.4 + 0.15

    // A 2 x 2 group of blocks to a pixel for a long side of 2: the means of
    // the clipped sites, not the clip of the means.
    BayerMosaic haut = bayerFlat(8, 4, 0.1f);
    haut.data[0] = 0.9f;
    haut.wb[0] = 2.0f;
    const ImageBuffer g = maitreBinneBayer(haut, 2);
    ASSERT_EQ(g.width, 2);
    ASSERT_EQ(g.height, 1);
    EXPECT_NEAR(g.pixels[0], niveau((1.0 + 3 * 0.2) / 4), 1);

    // The marked block's place in the upright picture, per orientation code.
    struct Cas {
        int flip, largeur, hauteur, x, y;
    };
    for (const Cas& c : {Cas{0, 4, 2, 0, 0}, Cas{3, 4, 2, 3, 1}, Cas{5, 2, 4, 0, 3}, Cas{6, 2, 4, 1, 0}}) {
        m.flip = c.flip;
        const ImageBuffer r = maitreBinneBayer(m, 100);
        ASSERT_EQ(r.width, c.largeur) << c.flip;
        ASSERT_EQ(r.height, c.hauteur) << c.flip;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                EXPECT_EQ(std::abs(int(r.pixels[(size_t(y) * r.width + x) * 3 + 2]) - niveau(0.15)) <= 1,
                          x == c.x && y == c.y)
                    << "flip " << c.flip << " at " << x << "," << y;
    }
    EXPECT_TRUE(maitreBinneBayer(bayerFlat(1, 4, 0.5f), 100).pixels.empty());
}

// A stop asked while LibRaw unpacks declines the mosaic; never asked, the
// same file gives it.
TEST(BayerMosaicTest, UnpackStopsWhenAsked) {
    TempFolder dir;
    testdng::Dng d;
    d.width = 512;
    d.height = 256;
    d.bits = 12;  // packed: LibRaw unpacks it
    d.sample = [](int x, int y, int) { return uint16_t(300 + (5 * x + 3 * y) % 3000); };
    ASSERT_TRUE(testdng::write(dir.file("p.dng"), d));
    int demandes = 0;
    const std::function<bool()> arreter = [&] { return ++demandes > 0; };
    const std::function<bool()> jamais = [] { return false; };
    EXPECT_FALSE(unpackBayerMosaic(dir.file("p.dng"), nullptr, {.directRead = false, .annulation = &arreter}));
    EXPECT_GT(demandes, 0);
    EXPECT_TRUE(unpackBayerMosaic(dir.file("p.dng"), nullptr, {.directRead = false, .annulation = &jamais}));
    EXPECT_TRUE(unpackBayerMosaic(dir.file("p.dng"), nullptr, {.directRead = false}));
}

// On files: the samples read in place give the copied mosaic's picture, a
// real photo's picture has the colours of its demosaiced display picture,
// and what the road declines gives none.
TEST(BayerMosaicTest, QuickDisplayOfFiles) {
    TempFolder dir;
    testdng::Dng d;
    d.orientation = 6;
    d.sample = [](int x, int y, int) { return uint16_t(600 + 97 * x + 211 * y); };
    ASSERT_TRUE(testdng::write(dir.file("rampe.dng"), d));
    std::string error;
    auto copie = unpackBayerMosaic(dir.file("rampe.dng"), &error, {.directRead = false});
    ASSERT_TRUE(copie) << error;
    const auto rapide = RawDecoder::quickDisplay(dir.file("rampe.dng"), 100);
    ASSERT_TRUE(rapide);
    const ImageRgb attendu = apercuBinneBayer(*copie, 100);
    EXPECT_EQ(rapide->width, 20);
    EXPECT_EQ(rapide->height, 32);
    EXPECT_TRUE(rapide->rgb8 == attendu.rgb8);

    EXPECT_FALSE(RawDecoder::quickDisplay(dir.file("absent.dng"), 8));
    testdng::Dng lineaire;
    lineaire.linearRaw = true;
    ASSERT_TRUE(testdng::write(dir.file("lineaire.dng"), lineaire));
    EXPECT_FALSE(RawDecoder::quickDisplay(dir.file("lineaire.dng"), 8));

    ARL_REQUIRE_TESTDATA();
    const std::string chart = (testdecode::testdata() / "raw" / "colorchart.dng").string();
    const auto complet = RawDecoder::decode(chart, bayerDecodeOptions(DecodeOptions::Menon), &error);
    ASSERT_TRUE(complet) << error;
    // One pixel per 2 x 2 block for a long side of half the file's; three
    // blocks a side each for a third of it.
    const auto vite = RawDecoder::quickDisplay(chart, complet->width / 2);
    ASSERT_TRUE(vite);
    EXPECT_EQ(vite->width, complet->width / 2);
    EXPECT_EQ(vite->height, complet->height / 2);
    const auto tiers = RawDecoder::quickDisplay(chart, complet->width / 6);
    ASSERT_TRUE(tiers);
    EXPECT_EQ(tiers->width, complet->width / 6);
    // Mean display colour of each channel within 3 levels of the full decode.
    const std::vector<uint8_t> affichage = engine::linearSrgbToDisplay8(*complet);
    for (int c = 0; c < 3; ++c) {
        double a = 0, b = 0;
        for (size_t i = size_t(c); i < vite->rgb8.size(); i += 3) a += vite->rgb8[i];
        for (size_t i = size_t(c); i < affichage.size(); i += 3) b += affichage[i];
        a /= double(vite->rgb8.size() / 3);
        b /= double(affichage.size() / 3);
        EXPECT_NEAR(a, b, 3.0) << "channel " << c;
    }
}

}  // namespace
}  // namespace vantorel
