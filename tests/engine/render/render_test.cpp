/*
 * Checks the render from 16-bit source to 8-bit output, and the pieces it is built from: float
 * conversion, stage runs, display encoding and quantization. Three outcomes are kept apart: a
 * finished picture, an empty output without text for an invalid source or a cancellation, and an
 * empty output with a message for a refused look or camera preparation. Fast loops are compared
 * exactly with scalar formulas, and parallel output with serial output. The last tests read the
 * timing and diagnostic lines from a child process.
 */
#include "engine/render/render.h"

#include <gtest/gtest.h>

#include "tests/engine/looks/look_test_support.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <cstdlib>
#include <string>

#include "engine/compute/row_pool.h"
#include "engine/compute/diag_export.h"
#include "engine/render/pipeline.h"
#include "tests/engine/support/stage_runs.h"
#include "engine/render/stages.h"
#include "tests/engine/support/engine_options_support.h"
#include "tests/engine/support/test_images.h"

namespace vantorel::engine {
namespace {

DevelopParams withVersion(int rv) {
    DevelopParams p;
    p.renderVersion = rv;
    return p;
}

// Puts the arguments that the tests vary first and fixes the rest, so the order differs from
// render itself: cancel comes last here but third there.
RenderOutput plainRender(const ImageBuffer& src, const DevelopParams& p,
                         PrimairesSortie prim = PrimairesSortie::Srgb,
                         const looks::LookPrepare* prepared = nullptr,
                         const looks::ContexteBancRgb* bench = nullptr, const CancelToken* cancel = nullptr) {
    return render(src, p, cancel, 0.0f, prim, false, bench, prepared);
}

class Render : public testing::Test {
protected:
    // Must stay declared before scope, which refers to it. Members are destroyed in reverse order,
    // so the scope ends while the pool still exists.
    RowPool pool{3};
    ScopedRowPool scope{pool};
};

// Pins exact bytes, so a change of rounding or transfer curve shows at once. Sample 1000 is
// 0.01526 in linear light, encodes to 1.055 * 0.01526^(1/2.4) - 0.055 = 0.1297, and 0.1297 * 255 +
// 0.5 truncates to 33. Sample 100 falls in the linear part of the curve: 0.001526 * 12.92 * 255 +
// 0.5 gives 5.
TEST_F(Render, GreyRendersToExactBytesAtEveryVersion) {
    struct Case {
        uint16_t v;
        uint8_t byte;
    };
    const Case cases[] = {{0, 0},      {100, 5},     {1000, 33},    {8000, 98},
                          {20000, 150}, {32768, 188}, {50000, 226}, {65535, 255}};
    for (int rv : {1, 2, 7}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "rv " << rv << ", sample " << c.v);
            const RenderOutput out = plainRender(testimg::uni16(1, 1, c.v, c.v, c.v), withVersion(rv));
            ASSERT_EQ(out.width, 1);
            ASSERT_EQ(out.height, 1);
            EXPECT_TRUE(out.error.empty());
            ASSERT_EQ(out.rgb.size(), 3u);
            // Versions 3 to 7 roll linear 1.0 off to about 0.9448 through the
            // display shoulder (byte 249); below its knee 0.85 nothing changes.
            const uint8_t expected = rv >= 3 && rv <= 7 && c.v == 65535 ? 249 : c.byte;
            EXPECT_EQ(out.rgb[0], expected);
            EXPECT_EQ(out.rgb[1], expected);
            EXPECT_EQ(out.rgb[2], expected);
        }
    }
}

// A bad source is reported by an empty output alone; the error text stays empty, just as for a
// cancellation, so a caller cannot tell the two apart from the output.
TEST_F(Render, InvalidSourcesGiveTheEmptyOutputWithoutMessage) {
    struct Case {
        const char* what;
        ImageBuffer src;
        int rv;
    };
    // The sample count has to match exactly. A 4 by 3 image needs 36 samples, so both 35 and 37
    // are refused.
    ImageBuffer shortBuffer = testimg::uni16(4, 3, 1, 2, 3);
    shortBuffer.pixels.pop_back();
    ImageBuffer longBuffer = testimg::uni16(4, 3, 1, 2, 3);
    longBuffer.pixels.push_back(0);
    ImageBuffer fourChannels = testimg::uni16(2, 2, 1, 2, 3);
    fourChannels.channels = 4;
    // Sixteen samples is the right count for 2 * 2 * 4, which leaves the channel count as the only
    // reason to refuse.
    fourChannels.pixels.resize(16);
    // The source state counts as well: display-encoded input is refused even at version 2, and
    // Rec.2020 is refused at version 1, while the working-space test shows that version 2 takes
    // it.
    const Case cases[] = {
        {"zero width", testimg::uni16(0, 3, 1, 1, 1), 1},
        {"zero height", testimg::uni16(3, 0, 1, 1, 1), 1},
        {"one sample short", shortBuffer, 1},
        {"one sample over", longBuffer, 1},
        {"four channels", fourChannels, 1},
        {"display-encoded", testimg::uni16(2, 2, 1, 1, 1, ImageBuffer::DisplaySRGB), 2},
        {"Rec.2020 at version 1", testimg::uni16(2, 2, 1, 1, 1, ImageBuffer::LinearRec2020), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenderOutput out = plainRender(c.src, withVersion(c.rv));
        EXPECT_EQ(out.width, 0);
        EXPECT_EQ(out.height, 0);
        EXPECT_TRUE(out.rgb.empty());
        EXPECT_TRUE(out.error.empty());
    }
}

TEST_F(Render, CancelRaisedBeforeTheCallGivesNothing) {
    const CancelToken cancel(true);
    const RenderOutput out =
        plainRender(testimg::uni16(16, 9, 500, 600, 700), withVersion(2), PrimairesSortie::Srgb, nullptr, nullptr, &cancel);
    EXPECT_EQ(out.width, 0);
    EXPECT_TRUE(out.rgb.empty());
    EXPECT_TRUE(out.error.empty());

    ImageF32 img = toFloat(testimg::uni16(4, 4, 1000, 1000, 1000), withVersion(1));
    const ImageF32 before = img;
    // A preset text, so that the check below can tell an untouched message from one that was
    // cleared.
    std::string error = "inchangé";
    EXPECT_FALSE(testrun::etagesSeuls(img, withVersion(1), 0, &cancel, PrimairesSortie::Srgb, kNombreEtages, nullptr, &error));
    EXPECT_EQ(error, "inchangé") << "a cancellation carries no message";
    EXPECT_EQ(img.data, before.data) << "stage 0 only, which leaves the image, ran before the flag was seen";
}

TEST_F(Render, WorkingSpaceByVersionAndSourceState) {
    struct Case {
        const char* what;
        ImageBuffer src;
        int rv;
        uint8_t rgb[3];
    };
    const Case cases[] = {
        // sRGB red through Rec.2020 and back.
        {"sRGB red, version 2", testimg::uni16(3, 2, 65535, 0, 0), 2, {255, 0, 0}},
        {"sRGB red, version 1", testimg::uni16(3, 2, 65535, 0, 0), 1, {255, 0, 0}},
        // Rec.2020 red is outside sRGB: soft-clipped towards its luminance,
        // not taken through the entry conversion a second time.
        {"Rec.2020 red, version 2", testimg::uni16(3, 2, 65535, 0, 0, ImageBuffer::LinearRec2020), 2, {255, 0, 76}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenderOutput out = plainRender(c.src, withVersion(c.rv));
        // Six pixels of three bytes. The size is asserted first because the loop reads three bytes
        // at a time.
        ASSERT_EQ(out.rgb.size(), 18u);
        for (std::size_t i = 0; i < out.rgb.size(); i += 3) {
            EXPECT_EQ(out.rgb[i], c.rgb[0]);
            EXPECT_EQ(out.rgb[i + 1], c.rgb[1]);
            EXPECT_EQ(out.rgb[i + 2], c.rgb[2]);
        }
    }
}

TEST_F(Render, ParallelRenderEqualsSerialRender) {
    ImageBuffer src = testimg::uni16(61, 47, 0, 0, 0);
    // Multiplying by a large odd constant and keeping bits 16 to 31 gives scattered but repeatable
    // samples: index 1 gives 40503. Rows therefore differ, and a row written to the wrong place or
    // twice would show.
    for (std::size_t i = 0; i < src.pixels.size(); ++i) src.pixels[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
    RowPool serial(0);
    RenderOutput one;
    {
        // Replaces the fixture's pool for this block only, so the second render below runs on the
        // fixture's pool of 3. The bytes must be equal, which means that no stage may depend on
        // how the rows are shared out.
        ScopedRowPool s(serial);
        one = plainRender(src, withVersion(2), PrimairesSortie::DisplayP3);
    }
    const RenderOutput many = plainRender(src, withVersion(2), PrimairesSortie::DisplayP3);
    EXPECT_EQ(one.rgb, many.rgb);
    EXPECT_EQ(many.width, 61);
    EXPECT_EQ(many.height, 47);
}

// Gives the same answer to every look and writes no message, so the refusal text expected from the
// render has to come from the render itself.
struct FixedBench final : looks::ContexteBancRgb {
    bool answer;
    explicit FixedBench(bool a) : answer(a) {}
    bool verifierLook(const std::string&, const std::shared_ptr<const resources::CatalogResources>&,
                      std::string*) const override {
        return answer;
    }
};

// Each prepared look differs from a working one in as few fields as possible, so the expected
// message points to one check. The table also fixes the order of the checks, because some inputs
// would fail more than one.
TEST_F(Render, LookChecksRefuseWithTheirMessages) {
    const ImageBuffer src = testimg::uni16(2, 2, 30000, 30000, 30000);
    const DevelopParams base = withVersion(9);
    DevelopParams other = base;
    other.exposure = 0.5;
    DevelopParams content = base;
    content.profilLookId = "look-sha256:0123456789abcdef";
    DevelopParams unbound = base;
    unbound.hasCatalogResources = true;
    const DevelopParams cameraMatched = withVersion(13);  // no prepared camera rendering

    // The base settings ask for no look, so the preparation succeeds although the store path does
    // not exist; the "no look" case renders with it.
    looks::LookPrepare forBase = looks::preparerLook(base, looks::ProfilLookStore("/nonexistent"), nullptr, {});
    looks::LookPrepare contentNoData;
    // Both copies of the settings equal those passed to render, so a settings mismatch cannot be
    // the cause: the missing look data is what gets refused.
    contentNoData.reglagesSource = content;
    contentNoData.reglagesComposes = content;
    looks::LookPrepare rgbLook = forBase;
    rgbLook.profil = std::make_shared<looks::ProfilLookDonnees>(looks::testlook::lookRgb());
    // The table has to be applied for the wide-gamut check to matter: with the same look, Display
    // P3 is refused and sRGB renders.
    rgbLook.dose.appliquee = 1;
    looks::LookPrepare failed = forBase;
    failed.erreur = "Profil illisible";
    looks::LookPrepare dataMissing = forBase;  // look data required, absent, and no text
    dataMissing.identiteImmuable = true;
    looks::LookPrepare experimental = forBase;
    experimental.interieursActifs = true;
    looks::LookPrepare withClut = forBase;
    // Only a non-null pointer is needed, as the case expects a refusal before the table is read.
    // The deleter does nothing because the address is that of a local variable.
    withClut.clut = std::shared_ptr<const Clut3D>(reinterpret_cast<const Clut3D*>(&withClut), [](const Clut3D*) {});

    const FixedBench refusing(false), accepting(true);
    struct Case {
        const char* what;
        const DevelopParams* params;
        const looks::LookPrepare* prepared;
        const looks::ContexteBancRgb* bench;
        PrimairesSortie prim;
        const char* error;  // null: renders
    };
    const Case cases[] = {
        {"prepared for other settings", &other, &forBase, nullptr, PrimairesSortie::Srgb,
         "Contexte Look préparé pour d'autres réglages"},
        {"content look without data", &content, &contentNoData, nullptr, PrimairesSortie::Srgb,
         "Contexte Look préparé pour d'autres réglages"},
        {"content look prepared here", &content, nullptr, nullptr, PrimairesSortie::Srgb,
         "Identifiant ou racine de profil immuable invalide"},
        // The reuse check comes before the preparation's own error.
        {"resources required but unbound", &unbound, nullptr, nullptr, PrimairesSortie::Srgb,
         "Contexte Look préparé pour d'autres réglages"},
        {"colour table without resources", &base, &withClut, nullptr, PrimairesSortie::Srgb,
         "Contexte Look préparé pour d'autres réglages"},
        {"preparation failed", &base, &failed, nullptr, PrimairesSortie::Srgb, "Profil illisible"},
        // A refusal with an empty text would read as a cancellation.
        {"required look data missing without text", &base, &dataMissing, nullptr, PrimairesSortie::Srgb,
         "Ressource Look immuable invalide"},
        {"experimental without bench", &base, &experimental, nullptr, PrimairesSortie::Srgb,
         "Composition expérimentale réservée à une copie de banc vérifiée"},
        {"experimental, bench refuses", &base, &experimental, &refusing, PrimairesSortie::Srgb,
         "Composition expérimentale réservée à une copie de banc vérifiée"},
        {"experimental, verified bench", &base, &experimental, &accepting, PrimairesSortie::Srgb, nullptr},
        {"RGB table to Display P3", &base, &rgbLook, nullptr, PrimairesSortie::DisplayP3,
         "Sortie RGB large gamut non qualifiée"},
        {"RGB table to sRGB", &base, &rgbLook, nullptr, PrimairesSortie::Srgb, nullptr},
        {"no look", &base, &forBase, nullptr, PrimairesSortie::ProPhoto, nullptr},
        {"camera-matched rendering without preparation", &cameraMatched, nullptr, nullptr, PrimairesSortie::Srgb,
         "Rendu v13 sans préparation boîtier"},
    };
    // A refusal must come with its exact text and no pixels, not a partial picture. A null error
    // means that the render has to succeed, with 2 * 2 * 3 = 12 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenderOutput out = plainRender(src, *c.params, c.prim, c.prepared, c.bench);
        if (c.error == nullptr) {
            EXPECT_TRUE(out.error.empty()) << out.error;
            EXPECT_EQ(out.rgb.size(), 12u);
        } else {
            EXPECT_EQ(out.error, c.error);
            EXPECT_EQ(out.width, 0);
            EXPECT_TRUE(out.rgb.empty());
        }
    }
}

// The range is half open: 12 to 12 runs nothing, 0 to 12 stops in front of the display encoding,
// and 12 to 13 runs that stage alone.
TEST_F(Render, RunStagesRangesAndRefusals) {
    const ImageF32 linear = toFloat(testimg::uni16(5, 4, 20000, 20000, 20000), withVersion(2));
    ImageF32 img = linear;
    std::string error;
    EXPECT_TRUE(testrun::etagesSeuls(img, withVersion(2), 12, nullptr, PrimairesSortie::Srgb, 12, nullptr, &error));
    EXPECT_EQ(img.data, linear.data) << "first >= end runs nothing";
    EXPECT_TRUE(testrun::etagesSeuls(img, withVersion(2), 0, nullptr, PrimairesSortie::Srgb, 12, nullptr, &error));
    EXPECT_EQ(img.data, linear.data) << "the stages before the display one leave a neutral image";
    EXPECT_TRUE(testrun::etagesSeuls(img, withVersion(2), 12, nullptr, PrimairesSortie::Srgb, 13, nullptr, &error));
    // 20000 / 65535 = 0.3052, and 1.055 * 0.3052^(1/2.4) - 0.055 = 0.5884.
    EXPECT_NEAR(img.data[0], 0.5884, 2e-4) << "display-encoded by stage 12";

    looks::LookPrepare rgbLook = looks::preparerLook(withVersion(2), looks::ProfilLookStore(""), nullptr, {});
    auto donneesRgb = std::make_shared<looks::ProfilLookDonnees>();
    donneesRgb->typeTable = 1;  // an RGB 3D table look
    rgbLook.profil = donneesRgb;
    // The runs above left img display-encoded, so it is reset before the checks that a refusal
    // leaves the pixels alone.
    img = linear;
    EXPECT_FALSE(testrun::etagesSeuls(img, withVersion(2), 0, nullptr, PrimairesSortie::AdobeRgb, kNombreEtages, &rgbLook, &error));
    EXPECT_EQ(error, "Sortie RGB large gamut non qualifiée");
    EXPECT_EQ(img.data, linear.data) << "refused before any pixel work";
    looks::LookPrepare dataMissing = rgbLook;
    dataMissing.profil = nullptr;
    // With the profile gone, the wide-gamut check no longer applies; the identity flag still
    // demands look data, and that gives the other message.
    dataMissing.identiteImmuable = true;
    EXPECT_FALSE(testrun::etagesSeuls(img, withVersion(2), 0, nullptr, PrimairesSortie::Srgb, kNombreEtages, &dataMissing, &error));
    EXPECT_EQ(error, "Ressource Look immuable invalide");
    // Stage numbers just outside 0 to 30 count as success and do nothing; the comparison after
    // them confirms that the image is unchanged.
    EXPECT_TRUE(applyStage(-1, img, withVersion(2), nullptr, 0, PrimairesSortie::Srgb, false, nullptr));
    EXPECT_TRUE(applyStage(31, img, withVersion(2), nullptr, 0, PrimairesSortie::Srgb, false, nullptr));
    EXPECT_EQ(img.data, linear.data);
}

// Quantization clamps, multiplies by 255, adds 0.5 and truncates: 0.5 gives 128, and 0.998 gives
// 254.99, so 254. NaN becomes 0 rather than an arbitrary byte.
TEST(RenderPieces, QuantizeAndDisplayEncoding) {
    ImageF32 img(7, 1);
    const float values[7] = {0.5f, 1.2f, -0.1f, NAN, 0.0f, 1.0f, 0.998f};
    for (int i = 0; i < 7; ++i) img.data[3 * i] = img.data[3 * i + 1] = img.data[3 * i + 2] = values[i];
    const RenderOutput out = quantize(img);
    const uint8_t expected[7] = {128, 255, 0, 0, 0, 255, 254};
    ASSERT_EQ(out.rgb.size(), 21u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(out.rgb[3 * i], expected[i]);
    }

    ImageF32 enc(5, 1);
    const float lin[5] = {NAN, -0.5f, 2.0f, 0.0031308f, 0.18f};
    // Only the red samples are set, so the checks below read indexes 0, 3, 6, 9 and 12.
    for (int i = 0; i < 5; ++i) enc.data[3 * i] = lin[i];
    linearToDisplay(enc);
    EXPECT_TRUE(std::isnan(enc.data[0]));
    EXPECT_EQ(enc.data[3], 0.0f);
    EXPECT_NEAR(enc.data[6], 1.0f, 1e-6f);
    // This is where the two parts of the curve meet: 12.92 * 0.0031308 = 0.04045.
    EXPECT_NEAR(enc.data[9], 0.04045f, 1e-5f);
    EXPECT_NEAR(enc.data[12], 1.055 * std::pow(0.18, 1 / 2.4) - 0.055, 2e-6);
    EXPECT_EQ(quantize(enc).rgb[0], 0) << "NaN reaching the display encoding becomes byte 0";

    const float* table = tableAffichage();
    // Entry i stands for i / 4095, so the last of the 4096 entries is exactly 1.0. A step of 5
    // still reaches it, since 4095 = 5 * 819, and tests both parts of the curve: entry 10 is on
    // the linear one, entry 15 on the power one.
    for (int i = 0; i < 4096; i += 5) {
        const double v = i / 4095.0;
        const double ref = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        ASSERT_NEAR(table[i], ref, 2e-6) << i;
    }
    EXPECT_TRUE(quantize(ImageF32()).rgb.empty());

    ImageBuffer shortSource = testimg::uni16(3, 3, 1, 1, 1);
    // 26 samples where 27 are needed. Called directly, toFloat throws, whereas render answers the
    // same kind of source with an empty output.
    shortSource.pixels.pop_back();
    EXPECT_THROW(toFloat(shortSource, DevelopParams{}), std::invalid_argument) << "never reads past the samples";
}

// The vector loops against the formulas sample by sample, over every table
// segment, the clamps, NaN and a length that is not a multiple of 8.
TEST(RenderPieces, FastLoopsMatchTheFormulasBitForBit) {
    // 120003 samples leave 3 over after groups of 8, so the tail of a vector loop is exercised
    // too. The ramp runs from -0.1 to just under 1.1 and passes both clamps.
    ImageF32 img(40001, 1);
    for (int i = 0; i < img.width * 3; ++i) img.data[i] = -0.1f + 1.2f * static_cast<float>(i) / (img.width * 3.0f);
    const float specials[] = {NAN, -NAN, INFINITY, -INFINITY, -0.0f, 0.0f, 1.0f, 0.5f, 1.0f / 4095.0f, 4094.5f / 4095.0f};
    // A spacing of 7 moves each special value to another position within a group of 8, so the ten
    // of them reach all eight positions.
    for (std::size_t i = 0; i < std::size(specials); ++i) img.data[7 * i + 3] = specials[i];
    // linearToDisplay works in place, so the input is kept for the scalar formula and for the
    // quantization check further down.
    const ImageF32 linear = img;

    const float* table = tableAffichage();
    linearToDisplay(img);
    for (std::size_t i = 0; i < img.data.size(); ++i) {
        const float x = linear.data[i];
        if (std::isnan(x)) {
            ASSERT_TRUE(std::isnan(img.data[i])) << i;
            continue;
        }
        const float h = x < 0.0f ? 0.0f : (x > 1.0f ? 4095.0f : 4095.0f * x);
        // The cap at 4094 keeps table[j + 1] inside the table. For x = 1 it gives j = 4094 and f =
        // 1, which yields the last entry exactly; for x = 0.5, h is 2047.5, halfway between
        // entries 2047 and 2048.
        const int j = std::min(static_cast<int>(std::floor(h)), 4094);
        const float f = h - static_cast<float>(j);
        const float expected = table[j] * (1.0f - f) + table[j + 1] * f;
        // Exact equality, so the form of the interpolation matters: table[j] + f * (table[j + 1] -
        // table[j]) is the same in algebra but can round differently.
        ASSERT_EQ(img.data[i], expected) << "sample " << i << " = " << x;
    }

    const RenderOutput bytes = quantize(linear);
    for (std::size_t i = 0; i < linear.data.size(); ++i) {
        const float x = linear.data[i];
        // NaN has to be handled before the clamp: std::clamp would let it through, and converting
        // NaN to an integer is undefined.
        const float c = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
        // std::fma rounds once, whereas a separate multiply and add round twice and can land on
        // the other side of a byte boundary.
        ASSERT_EQ(bytes.rgb[i], static_cast<uint8_t>(static_cast<int>(std::fma(c, 255.0f, 0.5f)))) << x;
    }
}

// A name's position in this list is its stage number, so moving or inserting a stage fails here.
// The count is asserted before the loop so that names is not read past its end.
TEST(RenderStages, TableNamesEveryStageInOrder) {
    const char* names[] = {"profil_appareil", "lcc_flatfield",  "negatif",         "balance_blancs",
                           "optique",         "correcteur",     "nettete_capture", "exposition",
                           "dehaze",          "courbe_rendu",   "courbe_base",     "profil_look_rgb",
                           "vers_affichage",  "detail",         "defringe",        "tons",
                           "courbes",         "calibration",    "melange_couleur", "couleur_ciblee",
                           "grading",         "accord_modele",  "simulation_film", "texture_clarte",
                           "masques",         "remplissage_generatif", "geometrie", "halation",
                           "diffusion",       "grain",          "vignette"};
    ASSERT_EQ(kNombreEtages, 31);
    for (int s = 0; s < kNombreEtages; ++s) EXPECT_STREQ(nomEtage(s), names[s]) << s;
    EXPECT_STREQ(nomEtage(31), "?");
    EXPECT_STREQ(nomEtage(-1), "?");
}

TEST(RenderDeathTest, TimingLinesWhenArlTimingIsOne) {
    // The threadsafe style starts the test binary again for the child instead of only forking,
    // which matters in a program that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The option is set inside the child, so it does not reach the other tests. Exit code 0
    // requires a complete picture of 512 * 512 * 3 bytes, and the pattern is matched against the
    // child's standard error.
    EXPECT_EXIT(
        {
            const testopt::Variables timing({{"ARL_TIMING", "1"}});
            RowPool p(1);
            ScopedRowPool s(p);
            const RenderOutput out = plainRender(testimg::uni16(512, 512, 9000, 9000, 9000), withVersion(2));
            std::exit(out.rgb.size() == 512u * 512u * 3u ? 0 : 1);
        },
        testing::ExitedWithCode(0), "\\[ARL_TIMING\\] vers_affichage +[0-9]+\\.[0-9] ms \\(512x512\\)");
}

// The pattern requires three steps in order: conversion to float, display encoding, then 8-bit
// quantization. The (.|\n)* parts let lines of other stages come between them, so a new stage does
// not break the test, but a renamed step or a changed field order does.
TEST(RenderDeathTest, ExportDiagnosticLinesForTheCurrentPhoto) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const testopt::Variables options({{"ARL_DIAG_EXPORT", "1"}, {"ARL_DIAG_EXPORT_FICHIER", nullptr}});
            diag::detail::photoCourante() = "essai.raf";
            RowPool p(1);
            ScopedRowPool s(p);
            plainRender(testimg::uni16(512, 512, 9000, 9000, 9000), withVersion(2));
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[diag-export\\] t=[0-9.]+ fil=1 photo=essai.raf etage=moteur.vers_flottant ms=[0-9.]+ cpu_ms=[0-9]+\n"
        "(.|\n)*etage=moteur.vers_affichage ms=[0-9.]+ cpu_ms=[0-9]+ taille=512x512\n"
        "(.|\n)*etage=moteur.quantification_8bits ms=");
}

}  // namespace
}  // namespace vantorel::engine
