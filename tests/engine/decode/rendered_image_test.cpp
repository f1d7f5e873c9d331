/*
 * Checks how decoded pictures become 16-bit linear RGB in a requested output space, with or
 * without an embedded ICC profile. Most tests build a tiny picture in memory, pass it to
 * interpreterImageRendue, then compare the path it reports (table, curves and matrix, grey curve,
 * or full conversion), the profile description and the samples. The later tests start from real
 * JPEG files and go through the reader and the preview function as well. Tests that need system
 * profiles skip themselves when those are absent, and expected values come from hand calculation,
 * Little CMS or the file's own bytes.
 */
#include "engine/decode/rendered_image.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

using engine::PrimairesSortie;

// A file that cannot be opened gives an empty vector and no error here, so a wrong path shows up
// only in the caller's later checks.
std::vector<uint8_t> renderedTestRead(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Samples are interleaved, so the vector must hold w * h * 3 bytes. No colour space is set: a test
// that wants a profile sets both espace and icc on the result.
ImageLue renderedTestRgb8(int w, int h, std::vector<uint8_t> samples) {
    ImageLue img;
    img.width = w;
    img.height = h;
    img.modele = ImageLue::Rvb;
    img.bits = 8;
    img.octets = std::move(samples);
    return img;
}

// The i / 7 term keeps the bytes from being a plain multiple of 37. For example, i = 7 gives 259 +
// 1 = 260, stored as 4. At 700 pixels a row is 2100 bytes, and each row is the previous one
// shifted by 176 modulo 256, so a result written one row off would not match.
ImageLue renderedTestPattern(int w, int h) {
    std::vector<uint8_t> s(size_t(w) * h * 3);
    for (size_t i = 0; i < s.size(); ++i) s[i] = uint8_t((i * 37 + i / 7) % 256);
    return renderedTestRgb8(w, h, std::move(s));
}

// Linear sRGB to linear Display P3 (both D65), from the primaries.
constexpr double kSrgbVersP3[3][3] = {{0.822462, 0.177538, 0.0}, {0.033194, 0.966806, 0.0}, {0.017083, 0.072397, 0.910520}};

// The closing slash is needed because file names are appended directly.
const std::string kColord = "/usr/share/color/icc/colord/";

TEST(RenderedImageTest, SrgbPictureTakesTheDecodingTable) {
    const ImageLue img = renderedTestRgb8(3, 1, {0, 10, 255, 255, 0, 10, 128, 128, 128});
    std::string error;
    auto r = interpreterImageRendue(img, PrimairesSortie::Srgb, {}, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->methode, MethodeInterpretation::TableSrgb);
    EXPECT_EQ(r->image.colorState, ImageBuffer::LinearSRGB);
    EXPECT_EQ(r->image.channels, 3);
    // False here means that no embedded profile was read, not that the conversion failed: the
    // picture is still interpreted, as assumed sRGB.
    EXPECT_FALSE(r->profilValide);
    EXPECT_EQ(r->descriptionProfil, "sRGB (suppose)");
    EXPECT_EQ(r->profondeurBits, 8);
    // 10 lies below the 0.04045 knee: round(10 / 255 / 12.92 x 65535) = 199.
    const std::vector<uint16_t> attendu = {0, 199, 65535, 65535, 0, 199, 14146, 14146, 14146};
    // Exact equality is possible because each sample is a table lookup. 128 / 255 = 0.50196 lies
    // above the knee: ((0.50196 + 0.055) / 1.055) ^ 2.4 is about 0.21586, which gives 14146.
    EXPECT_EQ(r->image.pixels, attendu);
}

// 16-bit samples travel in mots instead of octets, and each grey sample must come out three times,
// once per channel. The value 32768 shows that all sixteen bits count: its top byte alone is 128,
// which would decode to 14146, while the full value decodes to about 14028.
TEST(RenderedImageTest, SixteenBitPictureUsesTheFullTable) {
    ImageLue img;
    img.width = 2;
    img.height = 1;
    img.modele = ImageLue::Gris;
    img.bits = 16;
    img.mots = {32768, 65535};
    std::string error;
    auto r = interpreterImageRendue(img, PrimairesSortie::Srgb, {}, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->profondeurBits, 16);
    EXPECT_EQ(r->methode, MethodeInterpretation::TableSrgb);
    const float v = 32768.0f / 65535.0f;
    const uint16_t mid = uint16_t(std::round(std::pow((v + 0.055f) / 1.055f, 2.4f) * 65535.0f));
    EXPECT_EQ(r->image.pixels, (std::vector<uint16_t>{mid, mid, mid, 65535, 65535, 65535}));
}

// The samples are linear but not in sRGB primaries, so the state must be neither of the sRGB ones;
// code trusting such a label would show shifted colours.
TEST(RenderedImageTest, OtherPrimariesGiveLinearSamplesNotLabelledDisplaySrgb) {
    // Pure sRGB red, white and black asked in Display P3.
    const ImageLue img = renderedTestRgb8(3, 1, {255, 0, 0, 255, 255, 255, 0, 0, 0});
    std::string error;
    auto r = interpreterImageRendue(img, PrimairesSortie::DisplayP3, {}, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->methode, MethodeInterpretation::CourbesMatrice);
    EXPECT_EQ(r->primaires, PrimairesSortie::DisplayP3);
    EXPECT_NE(r->image.colorState, ImageBuffer::DisplaySRGB);
    EXPECT_NE(r->image.colorState, ImageBuffer::LinearSRGB);
    EXPECT_EQ(r->image.colorState, kEtatLineairePrimairesDemandees);
    // Pure red picks out the first column of the matrix: 0.822462, 0.033194 and 0.017083, or about
    // 53900, 2175 and 1120 of 65535. The tolerance of 0.002 is about 131 steps.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(r->image.pixels[c] / 65535.0, kSrgbVersP3[c][0], 0.002) << c;
    // Each matrix row sums to 1, so white stays white in the new primaries; 70 steps allow for
    // rounding along the way.
    for (int c = 3; c < 6; ++c) EXPECT_NEAR(r->image.pixels[c], 65535, 70) << c;
    for (int c = 6; c < 9; ++c) EXPECT_EQ(r->image.pixels[c], 0) << c;
}

// The swapped profile proves that the embedded profile is really used: if it were ignored, red
// would stay red and the bounds below would fail. The sRGB profile must be recognised and sent to
// the table, which allows an exact comparison.
TEST(RenderedImageTest, EmbeddedProfilesAreApplied) {
    if (!std::filesystem::exists(kColord + "SwappedRedAndGreen.icc")) GTEST_SKIP() << "colord-data absent";
    struct Case {
        const char* name;
        std::string profile;
        MethodeInterpretation methode;
        std::string description;
    };
    const Case cases[] = {
        {"deliberately wrong profile", kColord + "SwappedRedAndGreen.icc", MethodeInterpretation::CourbesMatrice,
         "Rouge et vert inversés"},
        {"sRGB profile counts as sRGB", kColord + "sRGB.icc", MethodeInterpretation::TableSrgb, "sRGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageLue img = renderedTestRgb8(1, 1, {255, 0, 0});
        // The bytes in icc go together with this marker, which declares that the picture carries a
        // profile.
        img.espace = ImageLue::Icc;
        img.icc = renderedTestRead(c.profile);
        std::string error;
        auto r = interpreterImageRendue(img, PrimairesSortie::Srgb, {}, &error);
        ASSERT_TRUE(r) << error;
        EXPECT_EQ(r->methode, c.methode);
        EXPECT_TRUE(r->profilValide);
        EXPECT_EQ(r->descriptionProfil, c.description);
        if (c.methode == MethodeInterpretation::CourbesMatrice) {
            // The file's red is sRGB green.
            EXPECT_LT(r->image.pixels[0], 300);
            EXPECT_GT(r->image.pixels[1], 65000);
            EXPECT_LT(r->image.pixels[2], 300);
        } else {
            EXPECT_EQ(r->image.pixels, (std::vector<uint16_t>{65535, 0, 0}));
        }
    }
}

TEST(RenderedImageTest, GreyAndCmykProfiles) {
    if (!std::filesystem::exists("/usr/share/color/icc/Gray.icc")) GTEST_SKIP() << "icc-profiles-free absent";
    ImageLue gris;
    gris.width = 2;
    gris.height = 1;
    gris.modele = ImageLue::Gris;
    gris.bits = 8;
    gris.octets = {0, 128};
    gris.espace = ImageLue::Icc;
    gris.icc = renderedTestRead("/usr/share/color/icc/Gray.icc");
    std::string error;
    auto g = interpreterImageRendue(gris, PrimairesSortie::Srgb, {}, &error);
    ASSERT_TRUE(g) << error;
    EXPECT_EQ(g->methode, MethodeInterpretation::CourbeGris);
    // Indices 3 to 5 are the second pixel, the grey 128; equal channels show that the grey curve
    // adds no tint.
    EXPECT_EQ(g->image.pixels[3], g->image.pixels[4]);
    EXPECT_EQ(g->image.pixels[4], g->image.pixels[5]);
    EXPECT_GT(g->image.pixels[3], 5000);
    EXPECT_EQ(g->image.pixels[0], 0);

    const std::string cmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    // The grey checks have already run at this point, so a skip here leaves out only the CMYK
    // half.
    if (!std::filesystem::exists(cmykProfile)) GTEST_SKIP() << "libgs-common absent";
    ImageLue cmyk;
    cmyk.width = 2;
    cmyk.height = 1;
    cmyk.modele = ImageLue::Cmjn;
    cmyk.bits = 8;
    cmyk.octets = {0, 0, 0, 0, 255, 0, 0, 0};  // paper white, full cyan
    cmyk.espace = ImageLue::Icc;
    cmyk.icc = renderedTestRead(cmykProfile);
    auto c = interpreterImageRendue(cmyk, PrimairesSortie::Srgb, {}, &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->methode, MethodeInterpretation::ConversionEspace);
    EXPECT_EQ(c->descriptionProfil, "Artifex CMYK SWOP Profile");
    EXPECT_GT(c->image.pixels[0], 40000);  // paper: light
    EXPECT_LT(c->image.pixels[3], c->image.pixels[5] / 4);  // cyan: little red, much blue
}

// Two failures are told apart. A grey profile is readable but does not fit RGB samples, so
// profilValide stays true and the description says it could not be used; unreadable bytes leave it
// false, with the same description as a picture without a profile. Both end in the sRGB table.
TEST(RenderedImageTest, UnusableProfilesFallBackToSrgb) {
    if (!std::filesystem::exists("/usr/share/color/icc/Gray.icc")) GTEST_SKIP() << "icc-profiles-free absent";
    // A grey profile on an RGB picture, and bytes that are no profile.
    ImageLue rgbAvecGris = renderedTestRgb8(1, 1, {10, 128, 255});
    rgbAvecGris.espace = ImageLue::Icc;
    rgbAvecGris.icc = renderedTestRead("/usr/share/color/icc/Gray.icc");
    std::string error;
    auto r = interpreterImageRendue(rgbAvecGris, PrimairesSortie::Srgb, {}, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->profilValide);
    EXPECT_EQ(r->descriptionProfil, "profil inexploitable, sRGB (suppose)");
    EXPECT_EQ(r->methode, MethodeInterpretation::TableSrgb);
    EXPECT_EQ(r->image.pixels[0], 199);

    ImageLue illisible = renderedTestRgb8(1, 1, {10, 128, 255});
    illisible.espace = ImageLue::Icc;
    // 300 bytes exceed the 128-byte ICC header, so the refusal comes from the content and not from
    // a header cut short.
    illisible.icc.assign(300, 0x41);
    r = interpreterImageRendue(illisible, PrimairesSortie::Srgb, {}, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_FALSE(r->profilValide);
    EXPECT_EQ(r->descriptionProfil, "sRGB (suppose)");

    // With no size and no samples there is nothing to fall back on: the result is empty and the
    // reason goes into error.
    ImageLue vide;
    EXPECT_FALSE(interpreterImageRendue(vide, PrimairesSortie::Srgb, {}, &error));
    EXPECT_EQ(error, "image vide");
}

// No side may reach zero: halving 1 x 9 or 4 x 1 with integers gives a 0, yet the expected sizes
// keep at least one pixel each way, and 1 x 9 is left whole.
TEST(RenderedImageTest, HalfSize) {
    struct Case {
        int w, h, nw, nh;
    };
    // Qt's fit of (w / 2, h / 2) with integer division: 5 x 3 gives 1 x 1.
    const Case cases[] = {{1, 9, 1, 9}, {40, 30, 20, 15}, {5, 3, 1, 1}, {4, 1, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const ImageLue img = renderedTestRgb8(c.w, c.h, std::vector<uint8_t>(size_t(c.w) * c.h * 3, 128));
        std::string error;
        OptionsImageRendue demi;
        demi.demiTaille = true;
        // The size must not depend on the output primaries, and neither must a neutral grey, so
        // both spaces share one set of expected values.
        for (PrimairesSortie p : {PrimairesSortie::Srgb, PrimairesSortie::AdobeRgb}) {
            auto r = interpreterImageRendue(img, p, demi, &error);
            ASSERT_TRUE(r) << error;
            EXPECT_EQ(r->image.width, c.nw);
            EXPECT_EQ(r->image.height, c.nh);
            EXPECT_EQ(r->image.pixels.size(), size_t(c.nw) * c.nh * 3);
            EXPECT_NEAR(r->image.pixels[0], 14146, 200);  // a flat grey stays that grey
        }
    }
}

TEST(RenderedImageTest, ThreadedRowsMatchOneRowAtATime) {
    // 700 x 600 x 3 samples: above the threshold of the threaded rows.
    const ImageLue big = renderedTestPattern(700, 600);
    std::string error;
    for (PrimairesSortie p : {PrimairesSortie::Srgb, PrimairesSortie::ProPhoto}) {
        SCOPED_TRACE(int(p));
        auto all = interpreterImageRendue(big, p, {}, &error);
        ASSERT_TRUE(all) << error;
        // Visits rows 0, 149, 298, 447 and 596. Input and output both hold 2100 samples per row,
        // so the same offset serves for the bytes and for the 16-bit results.
        for (int y = 0; y < 600; y += 149) {
            const ImageLue row = renderedTestRgb8(
                700, 1, std::vector<uint8_t>(big.octets.begin() + size_t(y) * 2100, big.octets.begin() + size_t(y + 1) * 2100));
            auto one = interpreterImageRendue(row, p, {}, &error);
            ASSERT_TRUE(one) << error;
            // The match is exact, without tolerance: splitting the work must not change a single
            // sample.
            EXPECT_TRUE(std::equal(one->image.pixels.begin(), one->image.pixels.end(),
                                   all->image.pixels.begin() + size_t(y) * 2100))
                << "row " << y;
        }
    }
}

TEST(RenderedImageTest, DisplayP3JpegOfAPhone) {
    ARL_REQUIRE_TESTDATA();
    const std::string path = (testdecode::testdata() / "jpeg/Apple_iPhone_13_Pro_IMG_8568.JPG").string();
    std::string error;
    auto lu = lireImageFichier(path, &error);
    ASSERT_TRUE(lu) << error;
    auto r = interpreterImageRendue(*lu, PrimairesSortie::Srgb, {}, &error);
    ASSERT_TRUE(r) << error;
    // 4032 x 3024 stored, turned upright by its EXIF orientation.
    EXPECT_EQ(r->image.width, 3024);
    EXPECT_EQ(r->image.height, 4032);
    EXPECT_EQ(r->methode, MethodeInterpretation::CourbesMatrice);
    EXPECT_EQ(r->descriptionProfil, "Display P3");
    EXPECT_TRUE(r->profilValide);

    // Checked pixel by pixel against Little CMS's own conversion.
    cmsHPROFILE p3 = cmsOpenProfileFromMem(lu->icc.data(), cmsUInt32Number(lu->icc.size()));
    const std::vector<uint8_t> lin = espaceDeTravailLineaire(PrimairesSortie::Srgb);
    cmsHPROFILE srgbLin = cmsOpenProfileFromMem(lin.data(), cmsUInt32Number(lin.size()));
    // The flag turns off Little CMS's precalculated shortcuts, so the reference is not itself an
    // approximation. Output is in doubles, which may fall outside 0 to 1 for P3 colours beyond
    // sRGB; hence the clamp in the comparison.
    cmsHTRANSFORM t = cmsCreateTransform(p3, TYPE_RGB_8, srgbLin, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    // Checks 122 of the 12,192,768 pixels. Each step moves 33 rows and 211 columns, so the samples
    // do not stay in one column. The same index serves lu and r, which holds only because the
    // reader has already turned the picture upright.
    for (size_t i = 0; i < size_t(r->image.width) * r->image.height; i += 100003) {
        double ref[3];
        cmsDoTransform(t, lu->octets.data() + i * 3, ref, 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(r->image.pixels[i * 3 + c] / 65535.0, std::clamp(ref[c], 0.0, 1.0), 0.002) << i;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(p3);
    cmsCloseProfile(srgbLin);
}

TEST(RenderedImageTest, FilesAndPreviews) {
    ARL_REQUIRE_TESTDATA();
    std::string error;
    const std::string nikon = (testdecode::testdata() / "jpeg/Nikon_D3100_DSC_0007.JPG").string();
    const ImageRgb apercu = apercuSRGB8(nikon, 512, &error);
    ASSERT_FALSE(apercu.isNull()) << error;
    EXPECT_EQ(apercu.width, 341);  // 4608 x 3072 fitted to 512, then turned upright
    EXPECT_EQ(apercu.height, 512);
    EXPECT_EQ(apercu.bits, 8);

    const std::string d90 = (testdecode::testdata() / "jpeg/Nikon_D90_DSC_0010.JPG").string();
    // A size of 0 asks for the full picture instead of a fitted one.
    const ImageRgb plein = apercuSRGB8(d90, 0, &error);
    ASSERT_FALSE(plein.isNull()) << error;
    EXPECT_EQ(plein.width, 3216);
    EXPECT_EQ(plein.height, 2136);
    // Decoding then encoding sRGB returns the file's own bytes (or one step off).
    auto lu = lireImageFichier(d90, &error);
    ASSERT_TRUE(lu) << error;
    // 99991 leaves 1 when divided by 3, so successive checks cycle through the three channels.
    for (size_t i = 0; i < plein.rgb8.size(); i += 99991) EXPECT_NEAR(plein.rgb8[i], lu->octets[i], 1) << i;

    auto r = decoderImageRendue(d90, PrimairesSortie::Srgb, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->image.width, 3216);

    EXPECT_FALSE(decoderImageRendue((testdecode::testdata() / "raw/SOURCE.md").string(), PrimairesSortie::Srgb, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(apercuSRGB8((testdecode::testdata() / "absent.png").string(), 256, &error).isNull());
}

// Each space is told apart by the X of its red colorant, and the gaps between the values are far
// wider than the 0.002 tolerance. The value 9 matches no named space in the table and must give
// the sRGB colorant.
TEST(RenderedImageTest, WorkingSpaces) {
    struct Case {
        PrimairesSortie p;
        double rougeX;  // D50-adapted colorant X of red
    };
    const Case cases[] = {{PrimairesSortie::Srgb, 0.4361}, {PrimairesSortie::DisplayP3, 0.5151},
                          {PrimairesSortie::AdobeRgb, 0.6097}, {PrimairesSortie::ProPhoto, 0.7977},
                          {static_cast<PrimairesSortie>(9), 0.4361}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.p));
        const std::vector<uint8_t> icc = espaceDeTravailLineaire(c.p);
        cmsHPROFILE h = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
        ASSERT_NE(h, nullptr);
        // The tag pointers belong to the profile and become invalid once it is closed, so the
        // close comes after the last check.
        const auto* rouge = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, cmsSigRedColorantTag));
        ASSERT_NE(rouge, nullptr);
        EXPECT_NEAR(rouge->X, c.rougeX, 0.002);
        const auto* trc = static_cast<const cmsToneCurve*>(cmsReadTag(h, cmsSigRedTRCTag));
        ASSERT_NE(trc, nullptr);
        // A linear curve returns its input; an sRGB curve would give about 0.051 here.
        EXPECT_NEAR(cmsEvalToneCurveFloat(trc, 0.25f), 0.25f, 1e-4);
        cmsCloseProfile(h);
    }
}

}  // namespace
}  // namespace vantorel
