// The automatic crop's reading of a photo file: a JPEG reduced at decode
// gives the analysis the size, frames and straightening angle the develop's
// half-size image, halved, gives it; other files are read as before.
#include "auto/recadrage_auto_cadrage.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "engine/compute/image_f32.h"
#include "engine/decode/rendered_image.h"
#include "engine/ops/geometry/upright.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"

namespace vantorel::recadrageauto {
namespace recadrage_auto_lecture_test {

// A frame (and the sharp area's centre) moves by at most this fraction of
// the image's sides, 1/8 reductions moving most; an image sample by at most
// this on average (0..1).
constexpr double kEcartCadre = 0.04;
// An average of 0.01 is about 2.5 levels out of 255. It bounds the mean only, so single samples
// along sharp edges may differ more.
constexpr double kEcartPixelMoyen = 0.01;
constexpr double kEcartAngle = 0.1;  // degrees

// The analysis from the develop's half-size image, whole-decoded.
bool analyseDemiTaille(const std::string& chemin, Analyse* a, Image3* im) {
    // This reference path goes through the develop's loader, the preview base and the renderer
    // with default settings, without calling analyserPourRecadrage, so the tested function is
    // compared with a separate result.
    const auto lineaire = loadLinearForDevelop(chemin, true, nullptr, DecodeOptions::Auto, false, nullptr);
    if (!lineaire) return false;
    const ImageBuffer base = engine::makeDragPreviewBase(*lineaire, 1024);
    const engine::RenderOutput r =
        engine::render(base, engine::DevelopParams{}, nullptr, 100, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    // Checking the buffer against width * height * 3 guarantees three samples for each pixel
    // before the copy. The cast on the first factor makes the whole product std::size_t arithmetic
    // rather than int.
    if (!r.error.empty() || r.rgb.size() != std::size_t(r.width) * r.height * 3) return false;
    im->largeur = r.width;
    im->hauteur = r.height;
    im->pixels.resize(r.rgb.size());
    // Bytes become floats in 0..1, the scale on which kEcartPixelMoyen is expressed: 51 gives 0.2.
    for (std::size_t i = 0; i < r.rgb.size(); ++i) im->pixels[i] = float(r.rgb[i]) / 255.0f;
    // The zone is the whole render, in pixels, and is set before the analysis receives a.
    a->zone = QRectF(0, 0, r.width, r.height);
    return analyserImage(*im, nullptr, a, nullptr);
}

struct Cas {
    const char* fichier;
    int cote;  // the analysed long side
};
// GoogleTest finds this overload by argument-dependent lookup and shows the file name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const Cas& cas, std::ostream* os) { *os << cas.fichier; }

class LectureReduite : public ::testing::TestWithParam<Cas> {};

TEST_P(LectureReduite, LesCadresRestentCeuxDeLaDemiTaille) {
    const std::string chemin = std::string(ARL_TESTDATA_DIR) + "/jpeg/" + GetParam().fichier;
    // A missing photo skips this case only; the other files of the suite still run.
    if (!std::filesystem::exists(chemin)) GTEST_SKIP() << "photo d'essai absente : " << chemin;
    Analyse avant;
    Image3 imAvant;
    ASSERT_TRUE(analyseDemiTaille(chemin, &avant, &imAvant));
    Analyse apres;
    Image3 imApres;
    QString erreur;
    ASSERT_TRUE(analyserPourRecadrage(QString::fromStdString(chemin), engine::DevelopParams{}, 100, Reglages{},
                                      nullptr, &apres, nullptr, &erreur, &imApres))
        << erreur.toStdString();

    // The sizes must match before the samples are compared: the loop below indexes both pixel
    // arrays with the same i, bounded by imApres alone.
    ASSERT_EQ(imApres.largeur, imAvant.largeur);
    ASSERT_EQ(imApres.hauteur, imAvant.hauteur);
    // The expected sides all lie between 513 and 1024. Checking the absolute value also catches
    // both paths drifting to another size together.
    EXPECT_EQ(std::max(imApres.largeur, imApres.hauteur), GetParam().cote);
    double somme = 0;
    for (std::size_t i = 0; i < imApres.pixels.size(); ++i) somme += std::abs(imApres.pixels[i] - imAvant.pixels[i]);
    EXPECT_LE(somme / double(imApres.pixels.size()), kEcartPixelMoyen);

    // Whether a sharp area was found must agree first, since the centres compared next only mean
    // something when both analyses answer alike.
    ASSERT_EQ(apres.netTrouve, avant.netTrouve);
    // Each centre is divided by its own analysis size, which makes it a fraction of the side. On a
    // side of 1008, the tolerance of 0.04 is about 40 pixels.
    EXPECT_NEAR(apres.netX / apres.largeur, avant.netX / avant.largeur, kEcartCadre);
    EXPECT_NEAR(apres.netY / apres.hauteur, avant.netY / avant.hauteur, kEcartCadre);
    for (const Format f : {Format::F1x1, Format::F4x5, Format::F16x9}) {
        Reglages r;
        r.format = f;
        // Both analyses go through the same crop computation with the same settings, so a
        // difference in the frames can only come from the analyses.
        const Cadrage ca = calculerCadrage(avant, r), cp = calculerCadrage(apres, r);
        ASSERT_EQ(cp.ok, ca.ok) << nomDuFormat(f).toStdString();
        EXPECT_EQ(cp.source, ca.source);
        EXPECT_NEAR(cp.cadre.left(), ca.cadre.left(), kEcartCadre) << nomDuFormat(f).toStdString();
        EXPECT_NEAR(cp.cadre.top(), ca.cadre.top(), kEcartCadre) << nomDuFormat(f).toStdString();
        EXPECT_NEAR(cp.cadre.width(), ca.cadre.width(), kEcartCadre) << nomDuFormat(f).toStdString();
        EXPECT_NEAR(cp.cadre.height(), ca.cadre.height(), kEcartCadre) << nomDuFormat(f).toStdString();
    }

    // The straightening angle found on either image.
    engine::ImageF32 f(imAvant.largeur, imAvant.hauteur);
    // std::copy does not grow its destination, so this relies on the constructor having sized
    // f.data for the three channels of imAvant.
    std::copy(imAvant.pixels.begin(), imAvant.pixels.end(), f.data.begin());
    const engine::ops::RedressementAuto redresse = engine::ops::autoDeskew(f);
    Reglages droit;
    droit.redresser = true;
    engine::DevelopParams::Geometry g;
    // The analysis and image outputs are null here: this second call asks only for the geometry,
    // with straightening switched on.
    ASSERT_TRUE(analyserPourRecadrage(QString::fromStdString(chemin), engine::DevelopParams{}, 100, droit, nullptr,
                                      nullptr, &g, nullptr, nullptr));
    // When no angle is found on the reference, 0 is expected, so the other path must not invent a
    // rotation either.
    EXPECT_NEAR(g.angleDeg, redresse.trouve ? redresse.angle : 0.0, kEcartAngle);
}

// Read at 1/4 (upright by EXIF 6), 1/8, 1/4 and 1/8 (upright by EXIF 8).
INSTANTIATE_TEST_SUITE_P(JpegReels, LectureReduite,
                         ::testing::Values(Cas{"Apple_iPhone_13_Pro_IMG_8568.JPG", 1008},
                                           Cas{"Canon_EOS_RP__MG_0633.JPG", 520}, Cas{"Pentax_xist_DL_IMGP6675.JPG", 600},
                                           Cas{"Nikon_D3100_DSC_0007.JPG", 576}),
                         [](const ::testing::TestParamInfo<Cas>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameterised name. The loop stops at the first dot and drops the
                             // rest, so IMG_8568.JPG ends as IMG8568. Two files reduced to the
                             // same name would clash.
                             std::string nom;
                             for (const char* c = info.param.fichier; *c != '\0' && *c != '.'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) nom += *c;
                             return nom;
                         });

TEST(RecadrageAutoLecture, UneAutreImageEstLueCommeAvant) {
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    QImage image(1200, 800, QImage::Format_RGB888);
    // The colour changes from one pixel to the next, so a different reduction would alter the
    // samples. PNG is lossless and keeps the pattern intact.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const std::string chemin = dossier.filePath(QStringLiteral("motif.png")).toStdString();
    ASSERT_TRUE(image.save(QString::fromStdString(chemin)));
    OptionsImageRendue demi;
    demi.demiTaille = true;
    OptionsImageRendue reduite = demi;
    // The two option sets differ by this field alone, and the exact equality below shows that it
    // has no effect on a PNG.
    reduite.coteJpegMinimal = 513;
    const auto a = decoderImageRendue(chemin, engine::PrimairesSortie::Srgb, demi, nullptr);
    const auto b = decoderImageRendue(chemin, engine::PrimairesSortie::Srgb, reduite, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->image.width, 600);
    EXPECT_TRUE(a->image == b->image);
}

TEST(RecadrageAutoLecture, UnPetitJpegEstSeulementDemiTaille) {
    // Below twice the threshold no DCT reduction applies: the halving stands.
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // With a threshold of 513, reduction starts at 1026; a long side of 1000 stays below it. A
    // plain colour is enough, as only the size is checked.
    QImage image(1000, 700, QImage::Format_RGB888);
    image.fill(QColor(90, 140, 200));
    const std::string chemin = dossier.filePath(QStringLiteral("petit.jpg")).toStdString();
    ASSERT_TRUE(image.save(QString::fromStdString(chemin), "JPEG", 92));
    OptionsImageRendue reduite;
    reduite.demiTaille = true;
    reduite.coteJpegMinimal = 513;
    const auto b = decoderImageRendue(chemin, engine::PrimairesSortie::Srgb, reduite, nullptr);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->image.width, 500);
    EXPECT_EQ(b->image.height, 350);
}

}  // namespace recadrage_auto_lecture_test
}  // namespace vantorel::recadrageauto
