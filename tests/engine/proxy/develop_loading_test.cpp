/*
 * Checks how photo files become pictures for developing and for display. The linear loader is run
 * on raw and rendered files and on bad input, then the raw-to-8-bit decode, the embedded preview,
 * its rotation and the conversion of a render's output. Decoded sizes are compared with fixed
 * numbers from the sample photos. The last two tests build their pictures in memory and read no
 * files.
 */
#include "engine/proxy/develop_loading.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

TEST(DevelopLoadingTest, RawAndRenderedRoads) {
    ARL_REQUIRE_TESTDATA();
    const auto d = testdecode::testdata();
    struct Case {
        std::string path;
        bool half;
        int width, height;
    };
    // Half size halves both sides exactly for these samples: 1734 x 1156 gives 867 x 578, and 2400
    // x 1600 gives 1200 x 800.
    const Case cases[] = {
        {(d / "raw/colorchart.dng").string(), true, 867, 578},
        {(d / "raw/colorchart.dng").string(), false, 1734, 1156},
        // A rendered file: the demosaic choice and the CA flag play no part.
        {(d / "jpeg/Pentax_xist_DL_IMGP6675.JPG").string(), false, 2400, 1600},
        {(d / "jpeg/Pentax_xist_DL_IMGP6675.JPG").string(), true, 1200, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.half ? " half" : " full"));
        OrigineDeveloppement origine;
        // The result struct starts with leftovers from an imagined earlier proxy load. A direct
        // decode must clear them, or a caller that reuses the struct would take the photo for a
        // proxy.
        origine.depuisProxy = true;
        origine.fichierProxy = "stale";
        origine.largeurOrigine = 9;
        std::string error;
        auto img = loadLinearForDevelop(c.path, c.half, &error, DecodeOptions::Menon, true, &origine);
        ASSERT_TRUE(img) << error;
        EXPECT_EQ(img->width, c.width);
        EXPECT_EQ(img->height, c.height);
        EXPECT_EQ(img->colorState, ImageBuffer::LinearSRGB);
        EXPECT_FALSE(origine.depuisProxy);
        EXPECT_EQ(origine.fichierProxy, "");
        EXPECT_EQ(origine.largeurOrigine, 0);
        EXPECT_EQ(origine.hauteurOrigine, 0);
    }
}

TEST(DevelopLoadingTest, FailuresCarryTheRoadsMessage) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    // Plain text under a raw extension: the name sends it to the raw decoder, and the content
    // makes that decoder refuse it.
    std::filesystem::copy_file(testdecode::testdata() / "raw/SOURCE.md", dir.file("texte.nef"));
    std::string error;
    EXPECT_FALSE(loadLinearForDevelop(dir.file("texte.nef"), false, &error, DecodeOptions::Auto, false, nullptr));
    // The comparison is exact, down to the no-break space before the colon; the message for the
    // missing file below has an ordinary space there.
    EXPECT_EQ(error, "ouverture impossible\u00a0: Unsupported file format or not RAW file");
    EXPECT_FALSE(loadLinearForDevelop(dir.file("absent.jpg"), false, &error, DecodeOptions::Auto, false, nullptr));
    EXPECT_EQ(error, "fichier introuvable ou illisible : " + dir.file("absent.jpg"));
    // A caller may pass no error string, even when loading fails.
    EXPECT_FALSE(loadLinearForDevelop(dir.file("absent.jpg"), false, nullptr, DecodeOptions::Auto, false, nullptr));

    // The display decode must give the same text as the linear loader. The string still holds the
    // missing-file message here, so a match shows that it was written again.
    EXPECT_TRUE(decodeRawToImageRgb(dir.file("texte.nef"), true, &error).isNull());
    EXPECT_EQ(error, "ouverture impossible\u00a0: Unsupported file format or not RAW file");
}

TEST(DevelopLoadingTest, RawToDisplayPicture) {
    ARL_REQUIRE_TESTDATA();
    std::string error;
    const ImageRgb img = decodeRawToImageRgb((testdecode::testdata() / "raw/colorchart.dng").string(), true, &error);
    ASSERT_FALSE(img.isNull()) << error;
    EXPECT_EQ(img.width, 867);
    EXPECT_EQ(img.height, 578);
    EXPECT_EQ(img.bits, 8);
    double mean = 0;
    for (uint8_t v : img.rgb8) mean += v;
    mean /= double(img.rgb8.size());
    EXPECT_GT(mean, 30.0);  // display-encoded: a chart, not a dark linear frame
    EXPECT_LT(mean, 200.0);
}

TEST(DevelopLoadingTest, EmbeddedPreview) {
    ARL_REQUIRE_TESTDATA();
    const auto d = testdecode::testdata();
    const ImageRgb d30 = embeddedPreviewToImageRgb((d / "raw/Canon_EOS_D30.CRW").string());
    ASSERT_FALSE(d30.isNull());
    EXPECT_EQ(d30.width, 1440);
    EXPECT_EQ(d30.height, 960);
    EXPECT_TRUE(embeddedPreviewToImageRgb((d / "raw/colorchart.dng").string()).isNull());  // none
    EXPECT_TRUE(embeddedPreviewToImageRgb((d / "raw/Kodak_DC50_DC0008L.KDC").string()).isNull());  // not JPEG
}

TEST(DevelopLoadingTest, PreviewTurnsOnlyForPlainRotations) {
    struct Case {
        int orientation;
        int width, height;
        uint8_t topLeft;
    };
    // A 3 x 2 grey picture, 10 at (0, 0), 60 at (2, 1).
    const Case cases[] = {{1, 3, 2, 10}, {3, 3, 2, 60}, {6, 2, 3, 0}, {8, 2, 3, 0}, {5, 3, 2, 10},
                          {2, 3, 2, 10}, {7, 3, 2, 10}};
    // Orientation 3 is a half turn, so the last byte, 60, comes first. Orientations 6 and 8 are
    // quarter turns: the sides swap to 2 x 3 and a zero corner lands at the top left. The mirrored
    // orientations 2, 5 and 7 leave the picture as it was, even 5 and 7, which would otherwise
    // swap the sides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        ImageLue img;
        img.width = 3;
        img.height = 2;
        img.modele = ImageLue::Gris;
        // One byte per pixel, row after row: index 0 is (0, 0) and index 5 is (2, 1).
        img.octets = {10, 0, 0, 0, 0, 60};
        detail::tournerApercuSelonBoitier(img, c.orientation);
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
        EXPECT_EQ(img.octets[0], c.topLeft);
    }
}

TEST(DevelopLoadingTest, RenderOutputPicture) {
    engine::RenderOutput ok;
    ok.width = 2;
    ok.height = 1;
    ok.rgb = {1, 2, 3, 4, 5, 6};
    const ImageRgb img = renderOutputToImageRgb(ok);
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(std::equal(img.rgb8.begin(), img.rgb8.end(), ok.rgb.begin(), ok.rgb.end()));

    // The pixels are complete here, so the error text alone must make the result null.
    engine::RenderOutput erreur = ok;
    erreur.error = "rendu refusé";
    EXPECT_TRUE(renderOutputToImageRgb(erreur).isNull());
    // Five bytes where 2 x 1 x 3 = 6 are needed: a short buffer gives a null picture instead of
    // being read past its end.
    engine::RenderOutput court = ok;
    court.rgb.pop_back();
    EXPECT_TRUE(renderOutputToImageRgb(court).isNull());
    EXPECT_TRUE(renderOutputToImageRgb(engine::RenderOutput{}).isNull());
}

}  // namespace
}  // namespace vantorel
