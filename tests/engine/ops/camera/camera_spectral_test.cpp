/*
 * Checks a fixed table of camera matrices all the way from lookup to changed pixels. Some tests
 * read rows by index or search them, by separate make and model or by one text, where a miss comes
 * back as a null pointer. The others turn a row into a DCP profile and run that profile over a
 * small float image. Rows are handled as pointers, and one helper turns a pointer or a miss into
 * text, so expected results stay plain strings. No test leaves state for another.
 */
#include "engine/ops/camera/camera_spectral.h"

#include "engine/compute/image_f32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vantorel::engine::ops {
namespace {

// Giving null its own text lets one EXPECT_EQ cover hits and misses, and a failure then prints the
// row that was found instead of an address.
std::string nomLigne(const MatricesBoitier* r) { return r == nullptr ? "(aucune)" : r->make + " " + r->model; }

TEST(CameraSpectral, TableOrderAndPrintedRow) {
    std::size_t n = 0;
    const MatricesBoitier* t = tableSpectrale(&n);
    ASSERT_EQ(n, 52u);
    // The count pointer is optional, and both calls must return the same address.
    EXPECT_EQ(tableSpectrale(nullptr), t);
    // These two names are in byte order, not in caseless order: at the second letter R (0x52)
    // comes before r (0x72). Adding a row changes the count of 52 and shifts the indices after it.
    EXPECT_EQ(nomLigne(&t[0]), "ARRI D21");
    EXPECT_EQ(nomLigne(&t[1]), "Arashi Vision Insta360 X5");
    EXPECT_EQ(nomLigne(&t[23]), "Canon PowerShot S90");
    EXPECT_EQ(nomLigne(&t[51]), "Sony ILCE-9");

    const MatricesBoitier* a7m3 = trouverMatricesSpectrales("Sony", "ILCE-7M3");
    ASSERT_NE(a7m3, nullptr);
    EXPECT_TRUE(matricesSpectralesMesurees(*a7m3));
    EXPECT_DOUBLE_EQ(a7m3->colorMatrix1[0], 0.759047);
    EXPECT_DOUBLE_EQ(a7m3->colorMatrix2[4], 1.16667);
    EXPECT_DOUBLE_EQ(a7m3->forwardMatrix1[8], 1.1369);
    EXPECT_DOUBLE_EQ(a7m3->forwardMatrix2[5], -0.322127);
    // Forward matrices take white-balanced camera white to D50.
    const double d50[3] = {0.9643, 1.0, 0.8251};
    // White-balanced white is (1, 1, 1), and a matrix times that vector gives its row sums, so
    // these must equal X, Y and Z of D50. For r = 2, elements 6, 7 and 8 must add up to 0.8251
    // within 2e-5.
    for (const auto* f : {&a7m3->forwardMatrix1, &a7m3->forwardMatrix2})
        for (int r = 0; r < 3; ++r) EXPECT_NEAR((*f)[3 * r] + (*f)[3 * r + 1] + (*f)[3 * r + 2], d50[r], 2e-5);
    // A default-constructed row must count as unmeasured; the empty rows in the profile tests
    // depend on it.
    EXPECT_FALSE(matricesSpectralesMesurees(MatricesBoitier{}));
}

TEST(CameraSpectral, LookupByMakeAndModel) {
    struct Cas {
        const char* make;
        const char* model;
        const char* attendu;  // null: none
    };
    // EOS 5D and EOS R are prefixes of longer names in the table, so a loose prefix match could
    // return a Mark III or an R5 here. Other cases resolve to a row with a different name, such as
    // D800 to D800E.
    const Cas cas[] = {
        {"Canon", "Canon EOS 5D Mark III", "Canon EOS 5D Mark III"},
        {"", "EOS 5D Mark III", "Canon EOS 5D Mark III"},
        {"Canon", "EOS 5D Mark III Digital", "Canon EOS 5D Mark III"},
        {"Canon", "EOS Kiss X7", "Canon EOS 100D"},
        {"Canon", "EOS 400D DIGITAL", "Canon Digital Rebel XTi"},
        {"Canon", "EOS 5D", "Canon EOS 5D"},
        {"Canon", "EOS R5 C", "Canon EOS R5"},
        {"Canon", "EOS R", "Canon EOS R"},
        {"CANON  INC.", "  eos\t5d   mark iv ", "Canon EOS 5D Mark IV"},
        {"Sony", "ILCE-7RM5", "Sony ILCE-7RM4"},
        {"Sony Corporation", "ILCE-7M3", "Sony ILCE-7M3"},
        {"SONY", "ilce-7m3", "Sony ILCE-7M3"},
        {"Nikon", "D800", "Nikon D800E"},
        {"Nikon", "D800E", "Nikon D800E"},
        {"NIKON CORPORATION", "NIKON Z 6_2", "Nikon Z f"},
        {"Fujifilm", "X100V", "Fujifilm X-T3"},
        {"FUJIFILM", "X-T4", "Fujifilm X-T4"},
        {"Arashi Vision", "Insta360 X5", "Arashi Vision Insta360 X5"},
        {"Leica", "Q2", nullptr},
        {"Canon", "ILCE-7M3", nullptr},  // a known model under another make
        {"Sony", "", nullptr},
        {"Canon", "Canon", nullptr},     // nothing left once the make is dropped
        {"Canon", "EOS", nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.make) + " / " + c.model);
        const MatricesBoitier* r = trouverMatricesSpectrales(c.make, c.model);
        EXPECT_EQ(nomLigne(r), c.attendu == nullptr ? "(aucune)" : c.attendu);
    }
}

TEST(CameraSpectral, LookupByOneText) {
    struct Cas {
        const char* texte;
        const char* attendu;
    };
    // The make may be part of the text or left out: ILCE-7M3 alone still finds the Sony row. Blank
    // text must miss rather than match some row.
    const Cas cas[] = {
        {"Sony ILCE-7M3", "Sony ILCE-7M3"},
        {"ILCE-7M3", "Sony ILCE-7M3"},
        {"Canon EOS 5D Mark III", "Canon EOS 5D Mark III"},
        {"Arashi Vision Insta360 X5", "Arashi Vision Insta360 X5"},
        {"EOS 5D Mark II", "Canon EOS 5D Mark II"},
        {"Nikon Z 6_2", "Nikon Z f"},
        {"   ", nullptr},
        {"", nullptr},
        {"Leica Q2", nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(nomLigne(trouverMatricesSpectralesBoitier(c.texte)), c.attendu == nullptr ? "(aucune)" : c.attendu);
    }
}

TEST(CameraSpectral, ProfileFromRow) {
    const MatricesBoitier* r = trouverMatricesSpectrales("Sony", "ILCE-7M3");
    ASSERT_NE(r, nullptr);
    const dcp::DcpProfile p = profilDcpSpectral(*r);
    EXPECT_EQ(p.profileName, "Matrices spectrales (rawtoaces)");
    EXPECT_EQ(p.uniqueCameraModel, "Sony ILCE-7M3");
    EXPECT_EQ(p.colorMatrix1, r->colorMatrix1);
    EXPECT_EQ(p.colorMatrix2, r->colorMatrix2);
    EXPECT_EQ(p.forwardMatrix1, r->forwardMatrix1);
    EXPECT_EQ(p.forwardMatrix2, r->forwardMatrix2);
    EXPECT_TRUE(p.hasColorMatrix1 && p.hasColorMatrix2 && p.hasForwardMatrix1 && p.hasForwardMatrix2);
    EXPECT_EQ(p.calibrationIlluminant1, 17u);
    EXPECT_EQ(p.calibrationIlluminant2, 21u);
    // With the tables and the curve empty and the offset zero, the profile acts through its
    // matrices alone.
    EXPECT_TRUE(p.hueSatMap1.donnees.empty() && p.hueSatMap2.donnees.empty() && p.lookTable.donnees.empty());
    EXPECT_TRUE(p.toneCurve.empty());
    EXPECT_EQ(p.baselineExposureOffset, 0.0);

    // A row known by name only gives a profile without matrices.
    MatricesBoitier vide;
    vide.make = "Canon";
    vide.model = "EOS R";
    const dcp::DcpProfile q = profilDcpSpectral(vide);
    EXPECT_FALSE(q.hasColorMatrix1 || q.hasColorMatrix2 || q.hasForwardMatrix1 || q.hasForwardMatrix2);
}

TEST(CameraSpectral, ProfileDrivesTheDcpTransform) {
    // As the spectral fall-back uses it: the three sRGB primaries in Rec. 2020
    // through the profile with white-balance multipliers, camera-to-sRGB the identity.
    const MatricesBoitier* r = trouverMatricesSpectrales("SONY", "ILCE-7M3");
    ASSERT_NE(r, nullptr);
    const dcp::DcpProfile profil = profilDcpSpectral(*r);
    const double S[9] = {0.6274039149284363,   0.3292830288410187,  0.04331306740641594,
                         0.06909728795289993,  0.9195404052734375,  0.011362316086888313,
                         0.016391439363360405, 0.08801330626010895, 0.8955952525138855};
    ImageF32 image(3, 1);
    // S is stored by rows, so pixel k takes column k: pixel 0 gets elements 0, 3 and 6, about
    // (0.627, 0.069, 0.016).
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) image.data[std::size_t(k) * 3 + c] = float(S[3 * c + k]);
    const ImageF32 avant = image;
    CameraProfile camera;
    camera.dcp = "spectral";
    camera.camToSrgb = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    camera.wbMul = {2.1, 1, 1.6};
    applyCameraProfileDcp(image, camera, profil, true);
    // The sum over all nine channels proves that the transform did something, not that the colours
    // are right. The finite check inside the loop names the failure before a NaN could spoil the
    // sum.
    double ecart = 0;
    for (std::size_t i = 0; i < image.data.size(); ++i) {
        ASSERT_TRUE(std::isfinite(image.data[i]));
        ecart += std::fabs(image.data[i] - avant.data[i]);
    }
    EXPECT_GT(ecart, 1e-3);

    // A row without measured matrices leaves the image as it was.
    MatricesBoitier vide;
    vide.make = "Canon";
    vide.model = "EOS R";
    // Starts from the saved copy because the first call rewrote image in place.
    ImageF32 inchangee = avant;
    applyCameraProfileDcp(inchangee, camera, profilDcpSpectral(vide), true);
    EXPECT_EQ(inchangee.data, avant.data);
}

}  // namespace
}  // namespace vantorel::engine::ops
