// The automatic crop's framing: frames placed from faces, eye line, sharp
// area or centre; the image analysis with a detector double; the analysis
// of a real photo file; the detector without installed models.
#include "auto/recadrage_auto_cadrage.h"

#include "ai/face_models.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/chemin_construction.h"

#ifdef ARL_GRAPHES_ONNX_DIR
#include "ai/runtime/outil_visage.h"
#include "ai/runtime/restauration.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>

namespace vantorel::recadrageauto {
namespace {

// Only the size is set here. Each test adds the faces, sharp point or zone it needs, so whatever
// it leaves out counts as not found.
Analyse analyseVide(double w, double h) {
    Analyse a;
    a.largeur = w;
    a.hauteur = h;
    return a;
}

// The eye position is optional because the framing handles its absence: a face without an eye
// height is framed on its box, as Source::Visage instead of Source::LigneDesYeux.
VisageCadrage visage(QRectF boite, std::optional<double> yx = {}, std::optional<double> yy = {}) {
    VisageCadrage v;
    v.boite = boite;
    v.yeuxX = yx;
    v.yeuxY = yy;
    return v;
}

// The frame is in fractions of the picture, not pixels. The tolerance of 1e-5 leaves room for
// expected values written with six decimals.
void attendreCadre(const QRectF& c, double x, double y, double w, double h) {
    EXPECT_NEAR(c.x(), x, 1e-5);
    EXPECT_NEAR(c.y(), y, 1e-5);
    EXPECT_NEAR(c.width(), w, 1e-5);
    EXPECT_NEAR(c.height(), h, 1e-5);
}

// On a landscape picture, 4x5 gives a 5:4 frame, at most 2500 x 2000. At that size it cannot move
// vertically and the eyes sit at 680/2000 = 0.34. At 0.995 it is 2487.5 x 1990 and can go down 10
// pixels, which puts the eyes at 670/1990 = 0.337, near enough to a third to count as placed. The
// left edge is (1500 - 1243.75)/3000 = 0.085417.
TEST(RecadrageAutoCadrage, UnVisageSurLaLigneDesYeuxReduitJusquAuPlacement) {
    Analyse a = analyseVide(3000, 2000);
    a.visages.push_back(visage(QRectF(QPointF(1400, 600), QPointF(1600, 800)), 1500, 680));
    Reglages r;
    r.format = Format::F4x5;
    const Cadrage c = calculerCadrage(a, r);
    ASSERT_TRUE(c.ok) << c.raison.toStdString();
    EXPECT_EQ(c.source, Source::LigneDesYeux);
    EXPECT_NEAR(c.echelle, 0.995, 1e-12);
    EXPECT_TRUE(c.yeuxPlaces);
    attendreCadre(c.cadre, 0.085417, 0.005, 0.829167, 0.995);
    EXPECT_TRUE(c.notes.isEmpty());
}

// A full-width 16/9 frame is 1687.5 high and leaves 312.5 pixels of vertical play. The eyes at 800
// ask for a top at 800 - 562.5 = 237.5, which is within that play, so no reduction is needed.
TEST(RecadrageAutoCadrage, AvecDeLaPlaceLaLigneDesYeuxTombeAuTiers) {
    Analyse a = analyseVide(3000, 2000);
    a.visages.push_back(visage(QRectF(QPointF(1400, 700), QPointF(1600, 900)), 1450, 800));
    Reglages r;
    r.format = Format::F16x9;
    const Cadrage c = calculerCadrage(a, r);
    ASSERT_TRUE(c.ok);
    EXPECT_DOUBLE_EQ(c.echelle, 1);
    EXPECT_TRUE(c.yeuxPlaces);
    // Brings the eye height from picture pixels to a share of the frame's height, the unit in
    // which the one-third line is expressed.
    const double yeuxDansLeCadre = (800 - c.cadre.y() * 2000) / (c.cadre.height() * 2000);
    EXPECT_NEAR(yeuxDansLeCadre, 1.0 / 3.0, 1e-9);
    attendreCadre(c.cadre, 0, (800 - 1687.5 / 3) / 2000, 1, 1687.5 / 2000);
}

// The largest square in 3000 x 2000 has a side of 2000. Centred, it starts at 500/3000 = 1/6 and
// covers 2/3 of the width.
TEST(RecadrageAutoCadrage, SansVisageNiZoneNetteLeCadreEstCentre) {
    const Analyse a = analyseVide(3000, 2000);
    Reglages r;
    r.format = Format::F1x1;
    Cadrage c = calculerCadrage(a, r);
    ASSERT_TRUE(c.ok);
    attendreCadre(c.cadre, 1.0 / 6.0, 0, 2.0 / 3.0, 1);
    EXPECT_EQ(c.source, Source::Centre);
    EXPECT_EQ(c.notes, QStringList{QStringLiteral("Aucun visage détecté")});
    EXPECT_FALSE(c.yeuxPlaces);
    // A minimum kept area of 1 forbids any reduction below the largest frame of the format, and
    // the result has to say that this limit was reached.
    r.surfaceMinimale = 1;
    c = calculerCadrage(a, r);
    EXPECT_TRUE(c.notes.contains(QStringLiteral("Limite de surface conservée atteinte")));
    // With the format left at its default, the frame is the whole picture. The limit note is still
    // given, and it comes last in the list.
    Reglages original;
    original.surfaceMinimale = 1;
    c = calculerCadrage(a, original);
    attendreCadre(c.cadre, 0, 0, 1, 1);
    EXPECT_EQ(c.notes.back(), QStringLiteral("Limite de surface conservée atteinte"));
}

// Centring the 2000-pixel square on x = 2900 would put its left edge at 1900, beyond the picture.
// The edge is held at 3000 - 2000 = 1000, hence 1/3.
TEST(RecadrageAutoCadrage, LaZoneNettePlaceLeCadreSansVisage) {
    Analyse a = analyseVide(3000, 2000);
    a.netTrouve = true;
    a.netX = 2900;
    a.netY = 1000;
    Reglages r;
    r.format = Format::F1x1;
    const Cadrage c = calculerCadrage(a, r);
    EXPECT_EQ(c.source, Source::ZoneNette);
    attendreCadre(c.cadre, 1.0 / 3.0, 0, 2.0 / 3.0, 1);
}

// Two outcomes for a group in a frame 1125 pixels wide. Faces spanning 100 to 2900 can never fit,
// so the framing fails with a reason but still returns its notes. Faces that fit without their
// margins are accepted.
TEST(RecadrageAutoCadrage, VisagesEloignesSelonQuIlsTiennentAvecOuSansMarge) {
    Reglages r;
    r.format = Format::F9x16;
    r.orientation = Orientation::Portrait;
    Analyse loin = analyseVide(3000, 2000);
    loin.visages.push_back(visage(QRectF(100, 800, 200, 200), std::nullopt, 880));
    loin.visages.push_back(visage(QRectF(2700, 800, 200, 200), std::nullopt, 880));
    Cadrage c = calculerCadrage(loin, r);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.raison, QStringLiteral("les visages ne tiennent pas ensemble dans ce format"));
    EXPECT_TRUE(c.notes.contains(QStringLiteral("Photo de groupe")));
    // 9/16 of 2000 is 1125 wide: the two boxes span 1100 alone, 1220 with margins.
    Analyse juste = analyseVide(3000, 2000);
    juste.visages.push_back(visage(QRectF(1000, 800, 200, 200)));
    juste.visages.push_back(visage(QRectF(1900, 800, 200, 200)));
    c = calculerCadrage(juste, r);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.source, Source::Visage);
    // Both boxes must be whole inside the frame: its left edge at or before 1000, its right edge
    // at or after 2100. The 1e-6 absorbs rounding in the conversion back to pixels.
    EXPECT_LE(c.cadre.x() * 3000, 1000 + 1e-6);
    EXPECT_GE((c.cadre.x() + c.cadre.width()) * 3000, 2100 - 1e-6);
    EXPECT_FALSE(c.yeuxPlaces);
}

// The second face is 50 pixels high against 200 for the main one. It neither makes the photo a
// group nor pulls the frame towards the left: the frame stays centred on the main face's eyes at x
// = 1500.
TEST(RecadrageAutoCadrage, UnPetitVisageDuFondNeComptePas) {
    Analyse a = analyseVide(3000, 2000);
    a.visages.push_back(visage(QRectF(1400, 900, 200, 200), 1500, 1000));
    a.visages.push_back(visage(QRectF(100, 100, 50, 50), 125, 120));
    Reglages r;
    r.format = Format::F1x1;
    const Cadrage c = calculerCadrage(a, r);
    ASSERT_TRUE(c.ok);
    EXPECT_FALSE(c.notes.contains(QStringLiteral("Photo de groupe")));
    EXPECT_NEAR((c.cadre.x() + c.cadre.width() / 2) * 3000, 1500, 1e-6);
}

TEST(RecadrageAutoCadrage, CompositionChoisitLaLigneLaPlusProche) {
    // 16/9 frame of 3000 x 1687.5 centred at top 156.25; surfaceMinimale 1
    // keeps it at full size, with room to move vertically.
    const double ch = 1687.5, t0 = (2000 - ch) / 2;
    // p is the eye height as a share of the centred frame, and attendu the line on which the eyes
    // must end up.
    struct Cas {
        double p, attendu;
    };
    // The choice changes halfway between two lines, at 5/12 = 0.4167 and 7/12 = 0.5833, so 0.41
    // goes to 1/3 and 0.43 to 1/2. The longest move is 0.58 to 0.5, or 135 pixels, which the
    // 156.25 of room on either side allows.
    const Cas cas[] = {{0.45, 0.5},  {0.40, 1.0 / 3.0}, {0.41, 1.0 / 3.0}, {0.43, 0.5},
                       {0.58, 0.5}, {0.59, 2.0 / 3.0}, {0.70, 2.0 / 3.0}};
    for (const Cas& k : cas) {
        Analyse a = analyseVide(3000, 2000);
        // Turns the share p of the centred frame into a height in the picture. The face box is
        // then built around it, from 40 pixels above to 60 below.
        const double ye = t0 + k.p * ch;
        a.visages.push_back(visage(QRectF(1450, ye - 40, 100, 100), 1500, ye));
        Reglages r;
        r.format = Format::F16x9;
        r.modeYeux = ModeYeux::Composition;
        r.surfaceMinimale = 1;
        const Cadrage c = calculerCadrage(a, r);
        ASSERT_TRUE(c.ok);
        EXPECT_DOUBLE_EQ(c.echelle, 1);
        EXPECT_TRUE(c.yeuxPlaces) << k.p;
        EXPECT_NEAR((ye - c.cadre.y() * 2000) / ch, k.attendu, 1e-9) << k.p;
    }
}

// A single zero dimension is enough for a refusal, here the width with a height of 100.
TEST(RecadrageAutoCadrage, ImageVideSansCadre) {
    const Cadrage c = calculerCadrage(analyseVide(0, 100), Reglages{});
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.raison, QStringLiteral("image vide"));
}

// Answers the faces it was given, or fails.
class DetecteurDouble final : public ai::DetecteurVisage {
public:
    std::vector<ai::Visage> visages;
    bool echoue = false;
    // Holds the number of faces the analysis asked for. It stays at -1 until the first call.
    int demandes = -1;
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* sortie, std::string* erreur,
                  int maxVisages) override {
        // Recorded and cleared before the failure test, so a failed call also leaves its request
        // readable and no faces from an earlier one in the output.
        demandes = maxVisages;
        sortie->clear();
        if (echoue || rgb.channels != 3) {
            if (erreur != nullptr) *erreur = "detecteur en panne";
            return false;
        }
        *sortie = visages;
        return true;
    }
};

// A face whose mesh spans (x0, y0)-(x1, y1) with its two iris centres.
ai::Visage visageMaille(float x0, float y0, float x1, float y1, float score) {
    // The parities of n modulo 2 and 3 combine to reach all four corners: n = 0 gives (x0, y0), 1
    // gives (x1, y1), 2 gives (x0, y1) and 3 gives (x1, y0). The mesh therefore spans the whole
    // box.
    ai::Visage v;
    v.score = score;
    v.scoreMaillage = 0.9f;
    for (int n = 0; n < ai::kPointsMaillage; ++n) {
        v.points[3 * n] = n % 2 == 0 ? x0 : x1;
        v.points[3 * n + 1] = n % 3 == 0 ? y0 : y1;
    }
    // The iris centres are written after the loop so that the corner pattern cannot replace them.
    // Their heights differ, 20 and 30 below y0, so a test can tell their mean from either one.
    v.points[3 * 468] = x0 + 10;
    v.points[3 * 468 + 1] = y0 + 20;
    v.points[3 * 473] = x1 - 10;
    v.points[3 * 473 + 1] = y0 + 30;
    return v;
}

// A flat grey has no detail, hence no sharp area unless a test draws one. The width is widened to
// size_t before the product, which keeps the multiplication out of int.
Image3 imageUnie(int w, int h) {
    Image3 im;
    im.largeur = w;
    im.hauteur = h;
    im.pixels.assign(std::size_t(w) * h * 3, 0.5f);
    return im;
}

// The score threshold lies between 0.79 and 0.81. The first face is dropped, and the third,
// running to (400, 300), is cut to the 200 x 120 picture.
TEST(RecadrageAutoAnalyse, LeDetecteurNeGardeQueLesVisagesSurs) {
    DetecteurDouble d;
    d.visages.push_back(visageMaille(10, 10, 50, 60, 0.79f));
    d.visages.push_back(visageMaille(100, 20, 160, 90, 0.81f));
    d.visages.push_back(visageMaille(150, 20, 400, 300, 0.95f));  // cut to the image
    Analyse a;
    ASSERT_TRUE(analyserImage(imageUnie(200, 120), &d, &a, nullptr));
    EXPECT_EQ(d.demandes, 8);
    ASSERT_EQ(a.visages.size(), 2u);
    EXPECT_EQ(a.visages[0].boite, QRectF(QPointF(100, 20), QPointF(160, 90)));
    // The eye point is the middle of the two irises: (110 + 150)/2 = 130 across and (40 + 50)/2 =
    // 45 down.
    EXPECT_DOUBLE_EQ(*a.visages[0].yeuxX, 130);
    EXPECT_DOUBLE_EQ(*a.visages[0].yeuxY, 45);
    EXPECT_EQ(a.visages[1].boite, QRectF(QPointF(150, 20), QPointF(200, 120)));
    // A zone left unset by the caller becomes the whole picture.
    EXPECT_EQ(a.zone, QRectF(0, 0, 200, 120));
    EXPECT_FALSE(a.netTrouve);
    d.echoue = true;
    QString erreur;
    EXPECT_FALSE(analyserImage(imageUnie(200, 120), &d, &a, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("detecteur en panne"));
}

TEST(RecadrageAutoAnalyse, DesScoresSousLeSeuilDonnentLaZoneNette) {
    DetecteurDouble d;
    d.visages.push_back(visageMaille(10, 10, 50, 60, 0.79f));
    Image3 im = imageUnie(320, 160);
    // A 32 x 32 checkerboard alternating at every pixel is the one detailed spot on the flat grey.
    // Its centre, (224 + 16, 96 + 16) = (240, 112), is the sharp point expected below.
    for (int y = 96; y < 128; ++y)
        for (int x = 224; x < 256; ++x)
            for (int c = 0; c < 3; ++c) im.pixels[(std::size_t(y) * 320 + x) * 3 + c] = (x + y) % 2 ? 1.f : 0.f;
    Analyse a;
    ASSERT_TRUE(analyserImage(im, &d, &a, nullptr));
    EXPECT_TRUE(a.visages.empty());
    ASSERT_TRUE(a.netTrouve);
    EXPECT_NEAR(a.netX, 240, 1e-6);
    EXPECT_NEAR(a.netY, 112, 1e-6);
    const Cadrage c = calculerCadrage(a, Reglages{});
    EXPECT_EQ(c.source, Source::ZoneNette);
    EXPECT_TRUE(c.notes.contains(QStringLiteral("Aucun visage détecté")));
}

// Detail is present, but a width of 31 pixels is too small for a sharp area to be reported. The
// analysis also runs without a detector.
TEST(RecadrageAutoAnalyse, UnePetiteImageNAPasDeZoneNette) {
    Image3 im = imageUnie(31, 200);
    for (std::size_t i = 0; i < im.pixels.size(); i += 7) im.pixels[i] = 1;
    Analyse a;
    a.zone = QRectF(2, 2, 20, 100);
    ASSERT_TRUE(analyserImage(im, nullptr, &a, nullptr));
    EXPECT_FALSE(a.netTrouve);
    // A zone set beforehand survives the analysis, and the framing keeps the square inside it:
    // from x = 2 and down to y = 102 at most.
    EXPECT_EQ(a.zone, QRectF(2, 2, 20, 100));
    Reglages r;
    r.format = Format::F1x1;
    const Cadrage c = calculerCadrage(a, r);
    EXPECT_EQ(c.source, Source::Centre);
    EXPECT_GE(c.cadre.x() * 31, 2 - 1e-9);
    EXPECT_LE((c.cadre.y() + c.cadre.height()) * 200, 102 + 1e-9);
}

TEST(RecadrageAutoAnalyse, SansModelesLeDetecteurEstAbsentAvecSonMessage) {
    testsupport::TempDir dossier;
    QString message;
    EXPECT_EQ(creerDetecteur(&message, dossier.path().string()), nullptr);
    // The comparison is exact, including the non-breaking spaces around the French punctuation.
    EXPECT_EQ(message, QStringLiteral("Modèle de visages absent\u00a0: le cadrage suit la zone nette. Installez "
                                      "«\u00a0Repères du visage\u00a0» dans les préférences, rubrique IA."));
}

#ifdef ARL_GRAPHES_ONNX_DIR
// The store's two face models, as the build writes them for the tests, give
// the factory's detector: one face on a uniform image, framed on its eyes.
TEST(RecadrageAutoAnalyse, LaFabriqueDuProgrammeDonneUnDetecteurSurLesGraphesDuMagasin) {
    testsupport::TempDir dossier;
    const ai::ModelStore magasin(dossier.path().string());
    for (const auto& [graphe, modele] : {std::pair{"visage_detecteur.onnx", ai::kModeleDetecteurVisage},
                                         std::pair{"visage_maillage.onnx", ai::kModeleMaillageVisage}}) {
        const std::filesystem::path cible = magasin.cheminAmont(modele);
        // copy_file does not create missing folders, so the model's folder must exist before the
        // copy.
        std::filesystem::create_directories(cible.parent_path());
        std::filesystem::copy_file(vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/" + graphe, cible);
    }
    ai::FabriqueOutilsOnnx fabrique;
    ai::installerFabriqueOutilsIA(&fabrique);
    QString message;
    const std::unique_ptr<ai::DetecteurVisage> d = creerDetecteur(&message, dossier.path().string());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    Image3 im;
    im.largeur = 400;
    im.hauteur = 400;
    im.pixels.assign(std::size_t(400) * 400 * 3, 1.0f);
    Analyse a;
    QString erreur;
    ASSERT_TRUE(analyserImage(im, d.get(), &a, &erreur)) << erreur.toStdString();
    ASSERT_EQ(a.visages.size(), 1u);
    EXPECT_TRUE(a.visages[0].yeuxY.has_value());
    EXPECT_EQ(calculerCadrage(a, Reglages{}).source, Source::LigneDesYeux);
    // The reserve gives up the face tool before the factory is uninstalled. The factory is a local
    // object registered by address, so the registration must not outlive this test.
    ai::ReserveModeles::instance()->liberer(ai::OutilIA::Visage);
    ai::installerFabriqueOutilsIA(nullptr);
}
#endif

// Runs the file path without a detector, so the framing rests on the sharp area. The test is
// skipped when the photo is absent.
TEST(RecadrageAutoAnalyse, UnePhotoReelleEstAnalyseeEnReduction) {
    const std::string chemin = std::string(ARL_TESTDATA_DIR) + "/jpeg/Canon_EOS_RP__MG_0633.JPG";
    if (!std::filesystem::exists(chemin)) GTEST_SKIP() << "photo d'essai absente : " << chemin;
    engine::DevelopParams p;
    p.geometry.cropLeft = 0.2;
    Analyse a;
    engine::DevelopParams::Geometry g;
    Image3 im;
    QString erreur;
    Reglages r;
    r.format = Format::F1x1;
    ASSERT_TRUE(analyserPourRecadrage(QString::fromStdString(chemin), p, 100, r, nullptr, &a, &g, &erreur, &im))
        << erreur.toStdString();
    // The picture analysed is a reduction with a long side of 1024 at most, yet more than 256.
    EXPECT_LE(std::max(im.largeur, im.hauteur), 1024);
    EXPECT_GT(std::max(im.largeur, im.hauteur), 256);
    EXPECT_EQ(a.largeur, im.largeur);
    EXPECT_EQ(im.pixels.size(), std::size_t(im.largeur) * im.hauteur * 3);
    // The incoming settings crop 0.2 off the left. The returned geometry has that crop removed,
    // and the zone covers the whole reduced picture, so the new frame is not confined to the old
    // one.
    EXPECT_DOUBLE_EQ(g.cropLeft, 0);
    EXPECT_EQ(a.zone, QRectF(0, 0, im.largeur, im.hauteur));
    EXPECT_TRUE(a.netTrouve);
    const Cadrage c = calculerCadrage(a, r);
    EXPECT_TRUE(c.ok);
    // The fractions are multiplied back by each side because equal fractions of unequal sides do
    // not make a square.
    EXPECT_NEAR(c.cadre.width() * im.largeur, c.cadre.height() * im.hauteur, 1.0);
    // Every output may be left out.
    EXPECT_TRUE(analyserPourRecadrage(QString::fromStdString(chemin), p, 100, r, nullptr, nullptr, nullptr, nullptr,
                                      nullptr));
    EXPECT_FALSE(analyserPourRecadrage(QStringLiteral("/nonexistent/x.jpg"), p, 100, r, nullptr, &a, &g, &erreur,
                                       nullptr));
    EXPECT_FALSE(erreur.isEmpty());
}

}  // namespace
}  // namespace vantorel::recadrageauto
