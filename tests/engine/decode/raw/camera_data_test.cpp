/*
 * Checks what is read from RAW files: camera colour (matrix, white balance, baseline exposure),
 * the decoder's white compensation, and the undeveloped sensor mosaic with its levels. Most tests
 * write a small DNG into a temporary folder, change one property and compare the reading with
 * values worked out by hand; two others use real camera files. The readers return an empty result
 * on failure and put a French message in the error string, and these messages are compared to the
 * letter.
 */
#include "engine/decode/raw/camera_data.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/decode/decode_test_support.h"
#include "tests/engine/decode/dng_writer.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

// Values run from 4000 to 4210, well between black 512 and white 16383. Neighbours differ, so a
// reader that swaps rows and columns or is off by one sample gives other numbers.
uint16_t cameraTestTexture(int x, int y) { return uint16_t(4000 + (x * 37 + y * 101) % 211); }

testdng::Dng cameraTestDng() {
    testdng::Dng d;
    d.sample = [](int x, int y, int) { return cameraTestTexture(x, y); };
    return d;
}

// No-break space, which French puts before a colon. It is kept apart because it looks like an
// ordinary space in the expected messages but has other bytes.
const std::string kNbsp = "\u00a0";

TEST(CameraDataTest, CameraColourOfASyntheticDng) {
    TempFolder dir;
    testdng::Dng d = cameraTestDng();
    d.baselineExposure = 0.5;
    ASSERT_TRUE(testdng::write(dir.file("c.dng"), d));
    std::string error;
    auto c = lireCouleurBoitier(dir.file("c.dng"), &error);
    ASSERT_TRUE(c) << error;
    // ColorMatrix1 is XYZ to linear sRGB: the camera is sRGB.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(c->matrice[i][j], i == j ? 1.0 : 0.0, 2e-3) << i << j;
    // AsShotNeutral (0.5, 1, 0.8) gives multipliers (2, 1, 1.25).
    EXPECT_NEAR(c->balanceBoitier[0], 2.0, 1e-4);
    EXPECT_NEAR(c->balanceBoitier[1], 1.0, 1e-4);
    EXPECT_NEAR(c->balanceBoitier[2], 1.25, 1e-4);
    // Daylight multipliers are all 1 here because the matrix makes the camera's primaries those of
    // sRGB, whose white is D65.
    for (double j : c->balanceJour) EXPECT_NEAR(j, 1.0, 2e-3);
    EXPECT_TRUE(c->aExpositionBase);
    EXPECT_DOUBLE_EQ(c->expositionBase, 0.5);
    EXPECT_EQ(c->marque, "Ardelune");
    EXPECT_EQ(c->modele, "Banc");

    // Without the tag the value is 0 as well, so aExpositionBase is what tells a missing baseline
    // exposure from one written as 0.
    d.baselineExposure.reset();
    ASSERT_TRUE(testdng::write(dir.file("sans.dng"), d));
    c = lireCouleurBoitier(dir.file("sans.dng"), &error);
    ASSERT_TRUE(c) << error;
    EXPECT_FALSE(c->aExpositionBase);
    EXPECT_EQ(c->expositionBase, 0.0);
}

TEST(CameraDataTest, CameraColourErrorsAndRealFile) {
    ARL_REQUIRE_TESTDATA();
    std::string error;
    // A text file stands in for an unreadable RAW. The message joins a French prefix to the
    // library's own English text.
    EXPECT_FALSE(lireCouleurBoitier((testdecode::testdata() / "raw/SOURCE.md").string(), &error));
    EXPECT_EQ(error, "ouverture impossible\u00a0: Unsupported file format or not RAW file");

    auto chart = lireCouleurBoitier((testdecode::testdata() / "raw/colorchart.dng").string(), &error);
    ASSERT_TRUE(chart) << error;
    EXPECT_EQ(chart->marque, "Canon");
    // Sum of absolute values, so that entries of opposite sign cannot cancel out; an all-zero
    // matrix fails and an identity would give 3.
    double somme = 0;
    for (auto& ligne : chart->matrice)
        for (double v : ligne) somme += std::fabs(v);
    EXPECT_GT(somme, 1.0);
    // The multipliers are scaled so that the smallest is 1.
    EXPECT_DOUBLE_EQ(std::min({chart->balanceBoitier[0], chart->balanceBoitier[1], chart->balanceBoitier[2]}), 1.0);
}

TEST(CameraDataTest, WhiteCompensationFollowsTheDataMaximum) {
    TempFolder dir;
    struct Case {
        const char* name;
        uint16_t peak;  // the largest raw value, black 512, white 16383
        double expected;
    };
    const double range = 16383 - 512;
    // 512 + 0.9 x 15871 = 14795.9, rounded to 14796. The expected value is computed from this
    // rounded peak, since using 0.9 itself would miss the 1e-12 tolerance.
    const uint16_t at90 = uint16_t(std::lround(512 + 0.9 * range));
    // The last peak, 11468, is (11468 - 512) / 15871 = 0.69 of the range and would call for about
    // -0.53 EV. The expected 0 says that a maximum this low is taken for a dark picture, not for a
    // lower white level.
    const Case cases[] = {
        {"peak at the white level", 16383, 0.0},
        {"peak at 90 %", at90, std::log2((at90 - 512) / range)},
        {"peak at 70 % of the maximum", uint16_t(0.7 * 16383), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdng::Dng d = cameraTestDng();
        // One pixel carries the peak and the rest stay at 4210 or less, so the result depends on
        // the true maximum and not on an average.
        d.sample = [&](int x, int y, int) { return x == 10 && y == 10 ? c.peak : cameraTestTexture(x, y); };
        const std::string path = dir.file(std::string(c.name) + ".dng");
        ASSERT_TRUE(testdng::write(path, d));
        auto ev = compensationBlancDecodeur(path);
        ASSERT_TRUE(ev);
        EXPECT_NEAR(*ev, c.expected, 1e-12);
    }
    // Makes sure the 90 % case expects a real compensation, log2(0.9) = -0.152, and could not pass
    // with a function that returns 0.
    EXPECT_LT(std::log2((at90 - 512) / range), -0.15);
    EXPECT_FALSE(compensationBlancDecodeur(dir.file("absent.dng")));
}

TEST(CameraDataTest, SensorDataOfASyntheticMosaic) {
    TempFolder dir;
    testdng::Dng d = cameraTestDng();
    // Codes are 0 red, 1 green, 2 blue, in reading order of the 2 x 2 cell.
    d.cfa[0] = 1;  // GRBG
    d.cfa[1] = 0;
    d.cfa[2] = 2;
    d.cfa[3] = 1;
    d.orientation = 6;
    ASSERT_TRUE(testdng::write(dir.file("grbg.dng"), d));
    std::string error;
    auto s = lireDonneesCapteur(dir.file("grbg.dng"), &error);
    ASSERT_TRUE(s) << error;
    // Still 64 x 40 with orientation 6, a quarter turn: samples stay in sensor order and the turn
    // is reported in flip.
    EXPECT_EQ(s->largeur, 64);
    EXPECT_EQ(s->hauteur, 40);
    EXPECT_EQ(s->cfa[0][0], 1u);
    EXPECT_EQ(s->cfa[0][1], 0u);
    EXPECT_EQ(s->cfa[1][0], 2u);
    EXPECT_EQ(s->cfa[1][1], 1u);
    ASSERT_EQ(s->echantillons.size(), 64u * 40u);
    // Steps of 13 and 7 are odd, so the sampled sites fall on all four filter positions, and they
    // reach the last row (39) and last column (63).
    for (int y = 0; y < 40; y += 13)
        for (int x = 0; x < 64; x += 7) EXPECT_EQ(s->echantillons[size_t(y) * 64 + x], cameraTestTexture(x, y));
    EXPECT_EQ(s->lignesMotifNoir, 2);
    EXPECT_EQ(s->colonnesMotifNoir, 2);
    for (float b : s->niveauxNoir) EXPECT_EQ(b, 512.0f);
    EXPECT_EQ(s->niveauBlanc, 16383u);
    EXPECT_TRUE(s->balanceDuFichier);
    EXPECT_NEAR(s->balanceTelleQuelle[0], 2.0f, 1e-4);
    EXPECT_NEAR(s->balanceTelleQuelle[1], 1.0f, 1e-4);
    EXPECT_NEAR(s->balanceTelleQuelle[2], 1.25f, 1e-4);
    EXPECT_EQ(s->flip, 6);
    EXPECT_EQ(s->marque, "Ardelune");
    // A DNG's own ColorMatrix1 (D65) is the XYZ-to-camera matrix.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(s->camXyz[i][j], testdng::kXyzVersSrgb[size_t(3 * i + j)], 1e-4) << i << j;

    // Without AsShotNeutral the daylight multipliers stand in.
    d.asShotNeutral.reset();
    ASSERT_TRUE(testdng::write(dir.file("jour.dng"), d));
    s = lireDonneesCapteur(dir.file("jour.dng"), &error);
    ASSERT_TRUE(s) << error;
    // The flag tells the caller that the multipliers come from the matrix and not from the file.
    EXPECT_FALSE(s->balanceDuFichier);
    for (float m : s->balanceTelleQuelle) EXPECT_NEAR(m, 1.0f, 2e-3);
}

TEST(CameraDataTest, BlackLevelPatternTables) {
    TempFolder dir;
    struct Case {
        uint16_t rows, cols;
        int tableRows, tableCols;  // 0: refused
    };
    // A 3 x 3 pattern becomes 6 x 6, the smallest size that repeats both it and the 2 x 2 filter
    // cell; 4 x 2 already fits and stays. Nine rows are refused.
    const Case cases[] = {{4, 2, 4, 2}, {3, 3, 6, 6}, {2, 2, 2, 2}, {9, 2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
        testdng::Dng d = cameraTestDng();
        d.blackRows = c.rows;
        d.blackCols = c.cols;
        d.black.clear();
        // Numbering the levels from 500 gives each cell its own value, so a transposed or shifted
        // table is noticed.
        for (int i = 0; i < c.rows * c.cols; ++i) d.black.push_back(float(500 + i));
        const std::string path = dir.file("b" + std::to_string(c.rows) + std::to_string(c.cols) + ".dng");
        ASSERT_TRUE(testdng::write(path, d));
        std::string error;
        auto s = lireDonneesCapteur(path, &error);
        if (c.tableRows == 0) {
            EXPECT_FALSE(s);
            EXPECT_EQ(error, "motif de niveaux de noir trop grand pour ce capteur (Ardelune Banc)");
            continue;
        }
        ASSERT_TRUE(s) << error;
        ASSERT_EQ(s->lignesMotifNoir, c.tableRows);
        ASSERT_EQ(s->colonnesMotifNoir, c.tableCols);
        ASSERT_EQ(s->niveauxNoir.size(), size_t(c.tableRows * c.tableCols));
        // The written pattern repeats over the larger table. For 3 x 3, cell (4, 5) comes from (1,
        // 2): 500 + 1 x 3 + 2 = 505.
        for (int r = 0; r < c.tableRows; ++r)
            for (int k = 0; k < c.tableCols; ++k)
                EXPECT_EQ(s->niveauxNoir[size_t(r) * c.tableCols + k], 500.0f + (r % c.rows) * c.cols + k % c.cols);
    }
}

TEST(CameraDataTest, SensorDataRefusals) {
    TempFolder dir;
    struct Case {
        const char* name;
        std::function<void(testdng::Dng&)> change;
        std::string message;
    };
    // Each change touches a fresh copy of a readable file, so the message can be traced to that
    // change alone. The messages name the camera where the sensor type is at fault, and not where
    // the data are damaged.
    const Case cases[] = {
        {"linear raw", [](testdng::Dng& d) { d.linearRaw = true; },
         "Ce fichier (Ardelune Banc) ne porte pas de mosaïque Bayer (capteur Foveon, monochrome ou données "
         "déjà dématricées)" + kNbsp + ": le DNG mosaïque ne s'applique pas."},
        {"red, green, green, red", [](testdng::Dng& d) { d.cfa[3] = 0; },
         "Les filtres de ce capteur (Ardelune Banc) ne sont pas rouge, vert et bleu" + kNbsp +
             ": le DNG mosaïque ne s'applique pas."},
        {"constant end",
         [](testdng::Dng& d) {
             d.height = 100;
             // The last six of 100 rows hold one value, as when the end of a file was filled in;
             // the texture above them varies.
             d.sample = [](int x, int y, int) { return y >= 94 ? uint16_t(3000) : cameraTestTexture(x, y); };
         },
         "fichier RAW tronqué ou endommagé (fin des données capteur constante)"},
        {"cut short", [](testdng::Dng& d) { d.rowsWritten = 20; },
         "lecture des données RAW impossible" + kNbsp + ": Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdng::Dng d = cameraTestDng();
        c.change(d);
        const std::string path = dir.file(std::string(c.name) + ".dng");
        // Writing has to succeed even for the damaged files: the refusal under test belongs to the
        // reader.
        ASSERT_TRUE(testdng::write(path, d));
        std::string error;
        EXPECT_FALSE(lireDonneesCapteur(path, &error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(CameraDataTest, SensorDataOfRealFiles) {
    ARL_REQUIRE_TESTDATA();
    std::string error;
    auto chart = lireDonneesCapteur((testdecode::testdata() / "raw/colorchart.dng").string(), &error);
    ASSERT_TRUE(chart) << error;
    EXPECT_EQ(chart->largeur, 1734);
    EXPECT_EQ(chart->hauteur, 1156);
    EXPECT_EQ(chart->cfa[0][0], 0u);
    EXPECT_EQ(chart->cfa[0][1], 1u);
    EXPECT_EQ(chart->cfa[1][0], 1u);
    EXPECT_EQ(chart->cfa[1][1], 2u);
    EXPECT_EQ(chart->niveauBlanc, 15000u);
    EXPECT_EQ(chart->echantillons.size(), size_t(1734) * 1156);

    auto kodak = lireDonneesCapteur((testdecode::testdata() / "raw/Kodak_DC120_P003908.KDC").string(), &error);
    ASSERT_TRUE(kodak) << error;
    EXPECT_EQ(kodak->cfa[0][0], 1u);  // GRBG
    EXPECT_EQ(kodak->cfa[0][1], 0u);

    auto d30 = lireDonneesCapteur((testdecode::testdata() / "raw/Canon_EOS_D30.CRW").string(), &error);
    ASSERT_TRUE(d30) << error;
    EXPECT_NEAR(d30->camXyz[0][0], 0.99, 0.005);  // LibRaw's table for this camera

    EXPECT_FALSE(lireDonneesCapteur((testdecode::testdata() / "raw/SOURCE.md").string(), &error));
    EXPECT_EQ(error, "ouverture impossible" + kNbsp + ": Unsupported file format or not RAW file");
    // This file opens, unlike the text file above, but has no complete sensor data, hence the
    // other message.
    EXPECT_FALSE(
        lireDonneesCapteur((testdecode::testdata() / "raw/metadata-only/exiftool_DNG.dng").string(), &error));
    EXPECT_EQ(error, "fichier RAW tronqué ou endommagé (données capteur incomplètes)");
}

}  // namespace
}  // namespace vantorel
