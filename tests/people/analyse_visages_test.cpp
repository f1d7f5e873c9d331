/*
 * Tests the step that finds faces in a photo and the loader that feeds it. In the analyser tests a
 * factory of doubles is installed, AnalyseurPhoto::creer takes its detector and encoder from
 * there, and a plane then goes through the detector once and through the encoder face by face. The
 * loader tests write real or broken image files, read them through charger, and turn the plane
 * back into a QImage to check which way up it came. The factory and the model reserve are
 * process-wide, so the fixture empties the reserve around the factory's installation and removal.
 */
#include "people/analyse_visages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "ai/face_models.h"
#include "ai/identite.h"
#include "ai/reserve_modeles.h"
#include "tests/people/personnes_test_support.h"
#include "tests/ui/library/vignettes_test_support.h"

namespace vantorel::people {
namespace {

using essai::Dossier;

// A detector double: the faces it was given, or its failure.
class DetecteurDouble final : public ai::DetecteurVisage {
public:
    bool detecter(const ai::PlanF32&, std::vector<ai::Visage>* visages, std::string* erreur,
                  int maxVisages) override {
        std::lock_guard<std::mutex> g(verrou);
        // Keeps the limit the analyser passed, so that a test can compare it with maxVisages; it
        // stays at -1 while no call has been made.
        maxDemande = maxVisages;
        *visages = faces;
        // The faces are already copied here, so a failure has to empty the list again before it
        // returns its message.
        if (!echec.empty()) {
            visages->clear();
            *erreur = echec;
            return false;
        }
        return true;
    }
    // Held during a detection only. The tests write faces and echec and read maxDemande without
    // it, so they must do that between calls.
    std::mutex verrou;
    std::vector<ai::Visage> faces;
    std::string echec;
    int maxDemande = -1;
};

// An encoder double: a unit vector per call (the call's number in its first
// component), failing at call `echecAu` (1-based).
class EncodeurDouble final : public ai::EncodeurIdentite {
public:
    bool encoder(const ai::PlanF32& aligne, std::vector<float>* vecteur, std::string* erreur) override {
        // Counted before the checks below, so a refused call counts as well and appels tells how
        // many faces were tried.
        ++appels;
        vecteur->clear();
        // Refuses anything but the square of an aligned face, so an analyser that handed over the
        // whole photo, or an unaligned cut, would fail its tests.
        if (aligne.width != ai::kCoteVisageAligne || aligne.height != ai::kCoteVisageAligne) {
            *erreur = "pas aligné";
            return false;
        }
        // appels starts at 1 for the first call: with echecAu at 2 the second face fails, and with
        // the default -1 none does.
        if (appels == echecAu) {
            *erreur = "vecteur d'identité nul";
            return false;
        }
        // The vector is zero but for the component whose index is the call's number: call 1 sets
        // component 1, call 2 sets component 2. The remainder keeps the index inside the vector
        // when there are more calls than components.
        vecteur->assign(ai::kTailleVecteurIdentite, 0.0f);
        (*vecteur)[std::size_t(appels % ai::kTailleVecteurIdentite)] = 1.0f;
        return true;
    }
    int appels = 0;
    int echecAu = -1;
};

// Hands the analyser the very doubles the test holds, so a test can change faces or echecAu after
// creation and read the counters afterwards. An emptied pointer plays a missing model: the message
// is written and null is returned.
class FabriqueDoubles final : public ai::FabriqueOutilsIA {
public:
    std::shared_ptr<ai::DetecteurVisage> detecteurVisage(const ai::ModelStore&, std::string* erreur,
                                                         const std::atomic<bool>*) override {
        if (!detecteur) *erreur = "modèles de visage absents (double)";
        return detecteur;
    }
    std::shared_ptr<ai::EncodeurIdentite> identite(const ai::ModelStore&, std::string* erreur,
                                                   const std::atomic<bool>*) override {
        if (!encodeur) *erreur = "modèle d'identité absent (double)";
        return encodeur;
    }
    std::shared_ptr<DetecteurDouble> detecteur = std::make_shared<DetecteurDouble>();
    std::shared_ptr<EncodeurDouble> encodeur = std::make_shared<EncodeurDouble>();
};

// A face whose five points (mesh points 468, 473, 1, 61, 291) sit in the box.
ai::Visage face(float gauche, float haut, float cote, float score = 0.9f, float maillage = 0.8f) {
    // The box is a square with its top left corner at gauche and haut. The two scores are kept
    // apart because the analyser's quality depends on both.
    ai::Visage v;
    v.gauche = gauche;
    v.haut = haut;
    v.droite = gauche + cote;
    v.bas = haut + cote;
    v.score = score;
    v.scoreMaillage = maillage;
    const struct {
        int n;
        float x, y;
    } points[] = {{468, 0.3f, 0.35f}, {473, 0.7f, 0.35f}, {1, 0.5f, 0.55f}, {61, 0.35f, 0.75f}, {291, 0.65f, 0.75f}};
    // A mesh point n has its x at 3n and its y at 3n + 1; the value at 3n + 2 is not set here. For
    // face(512, 100, 512), point 468 lands at x = 512 + 0.3 * 512 = 665.6 and y = 100 + 0.35 * 512
    // = 279.2.
    for (const auto& p : points) {
        v.points[std::size_t(3 * p.n)] = gauche + p.x * cote;
        v.points[std::size_t(3 * p.n + 1)] = haut + p.y * cote;
    }
    return v;
}

// A plane of one flat value in three interleaved channels. Its content does not matter to the
// doubles, which look at sizes at most.
ai::PlanF32 plan(int w, int h, float valeur = 0.5f) {
    ai::PlanF32 p;
    p.width = w;
    p.height = h;
    p.channels = 3;
    p.data.assign(std::size_t(w) * std::size_t(h) * 3, valeur);
    return p;
}

class AnalyseurPhotoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied before the doubles go in, so that creer() asks this test's factory and is not
        // served by tools held from an earlier test.
        ai::ReserveModeles::instance()->liberer();
        ai::installerFabriqueOutilsIA(&fabrique);
    }
    void TearDown() override {
        // The factory was installed by address and is a member of the fixture, so it must be
        // withdrawn before the fixture is destroyed.
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
    }
    // Uses EXPECT because a function that returns a value cannot hold an ASSERT. The caller
    // therefore has to check for null itself before it uses the analyser.
    std::unique_ptr<AnalyseurPhoto> creer() {
        auto a = AnalyseurPhoto::creer(magasin, &erreur);
        EXPECT_NE(a, nullptr) << erreur;
        return a;
    }

    Dossier dossier;
    // Built from dossier, which must stay declared above it, as members are initialised in the
    // order of their declaration.
    ai::ModelStore magasin{(dossier / "Models")};
    FabriqueDoubles fabrique;
    std::string erreur;
};

TEST_F(AnalyseurPhotoTest, CreationNeedsBothModels) {
    // Moving the pointer out leaves the factory without an encoder while its detector is still
    // there, so the message expected is the encoder's.
    auto sansEncodeur = std::move(fabrique.encodeur);
    EXPECT_EQ(AnalyseurPhoto::creer(magasin, &erreur), nullptr);
    EXPECT_EQ(erreur, "modèle d'identité absent (double)");
    // The first attempt may have left the detector in the reserve; without this it could answer
    // for the one taken away below.
    ai::ReserveModeles::instance()->liberer();
    fabrique.encodeur = std::move(sansEncodeur);
    fabrique.detecteur.reset();
    EXPECT_EQ(AnalyseurPhoto::creer(magasin, &erreur), nullptr);
    EXPECT_EQ(erreur, "modèles de visage absents (double)");
    // The built-in factory has no face model.
    ai::ReserveModeles::instance()->liberer();
    ai::installerFabriqueOutilsIA(nullptr);
    EXPECT_EQ(AnalyseurPhoto::creer(magasin, &erreur), nullptr);
    EXPECT_EQ(erreur, ai::messageModeleAbsent());
}

TEST_F(AnalyseurPhotoTest, FacesAreFractionsOfThePlane) {
    // The scores are crossed on purpose: the mesh score is the lower one for the first face, the
    // detection score for the second.
    fabrique.detecteur->faces = {face(512, 100, 512, 0.9f, 0.7f), face(1500, 600, 200, 0.6f, 0.95f)};
    auto a = creer();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->maxVisages, 8);
    std::vector<VisageAnalyse> v;
    ASSERT_TRUE(a->analyserImage(plan(2048, 1000), &v, &erreur)) << erreur;
    EXPECT_EQ(fabrique.detecteur->maxDemande, 8);
    ASSERT_EQ(v.size(), 2u);
    // The box runs from 512 to 1024 across a width of 2048, hence 0.25 and 0.5, and from 100 to
    // 612 down a height of 1000, hence 0.1 and 0.612. The unequal sides would show a division by
    // the wrong one.
    EXPECT_FLOAT_EQ(v[0].x0, 0.25f);
    EXPECT_FLOAT_EQ(v[0].x1, 0.5f);
    EXPECT_FLOAT_EQ(v[0].y0, 0.1f);
    EXPECT_FLOAT_EQ(v[0].y1, 0.612f);
    // The quality is the lower of the two scores: 0.7 out of 0.9 and 0.7, then 0.6 out of 0.6 and
    // 0.95.
    EXPECT_FLOAT_EQ(v[0].qualite, 0.7f);
    EXPECT_FLOAT_EQ(v[1].qualite, 0.6f);
    // The expected points come from the same helper in pixels; x is then divided by the width and
    // y by the height.
    const std::array<float, 10> pixels = ai::cinqPointsDuVisage(fabrique.detecteur->faces[0]);
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(v[0].points[std::size_t(2 * k)], pixels[std::size_t(2 * k)] / 2048.0f) << k;
        EXPECT_FLOAT_EQ(v[0].points[std::size_t(2 * k + 1)], pixels[std::size_t(2 * k + 1)] / 1000.0f) << k;
    }
    // Each face has its own vector from the encoder, in the detector's order.
    ASSERT_EQ(v[0].vecteur.size(), 128u);
    // The double marks component 1 on its first call and component 2 on its second, so a swapped
    // or shared vector would show here.
    EXPECT_EQ(v[0].vecteur[1], 1.0f);
    EXPECT_EQ(v[1].vecteur[2], 1.0f);
}

TEST_F(AnalyseurPhotoTest, OneFailingFaceFailsThePhoto) {
    fabrique.detecteur->faces = {face(100, 100, 200), face(400, 100, 200), face(700, 100, 200)};
    fabrique.encodeur->echecAu = 2;
    auto a = creer();
    ASSERT_NE(a, nullptr);
    std::vector<VisageAnalyse> v;
    EXPECT_FALSE(a->analyserImage(plan(1000, 800), &v, &erreur));
    EXPECT_EQ(erreur, "vecteur d'identité nul");
    EXPECT_TRUE(v.empty());
    // The third face was not tried after the second failed, and the vector already obtained for
    // the first is not handed out either.
    EXPECT_EQ(fabrique.encodeur->appels, 2);

    // The same analyser is used again after a failure; the detector's message must come through
    // unchanged.
    fabrique.detecteur->echec = "le detecteur de visage n'a pas rendu les tenseurs attendus (896 x 16 et 896 x 1)";
    EXPECT_FALSE(a->analyserImage(plan(1000, 800), &v, &erreur));
    EXPECT_EQ(erreur, fabrique.detecteur->echec);

    // No face: success, nothing.
    fabrique.detecteur->echec.clear();
    fabrique.detecteur->faces.clear();
    // Filled beforehand, so that success without a face has to empty the caller's list and not
    // merely leave it alone.
    v.resize(3);
    EXPECT_TRUE(a->analyserImage(plan(1000, 800), &v, &erreur));
    EXPECT_TRUE(v.empty());
}

TEST_F(AnalyseurPhotoTest, TheFunctionAnalysesAFileThroughTheLoader) {
    fabrique.detecteur->faces = {face(10, 10, 50)};
    auto a = creer();
    ASSERT_NE(a, nullptr);
    const std::string png = dossier / "p.png";
    // At 300 x 200 the photo is below the size limit and is not scaled, so the double's pixel box
    // divides directly: 10 / 300 for the left and (10 + 50) / 200 for the bottom.
    ASSERT_TRUE(arl_vignettes::imagePhoto(300, 200).save(QString::fromStdString(png)));
    const FonctionAnalyse f = a->fonction();
    std::vector<VisageAnalyse> v;
    ASSERT_TRUE(f(png, &v, &erreur)) << erreur;
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FLOAT_EQ(v[0].x0, 10.0f / 300.0f);
    EXPECT_FLOAT_EQ(v[0].y1, 60.0f / 200.0f);
    EXPECT_FALSE(f(dossier / "absent.png", &v, &erreur));
    EXPECT_EQ(erreur, "image illisible : " + (dossier / "absent.png"));
}

// ---- Loading

struct PlanLu {
    bool ok = false;
    ai::PlanF32 plan;
    std::string erreur;
};

// Gathers the result, the plane and the message in one value, so that a test can print the message
// when ok is false.
PlanLu charger(const std::string& chemin) {
    PlanLu r;
    r.ok = chargerImagePourVisages(chemin, &r.plan, &r.erreur);
    return r;
}

QImage versImage(const ai::PlanF32& p) {
    QImage image(p.width, p.height, QImage::Format_RGB888);
    // Goes row by row because a QImage row is padded to a multiple of 4 bytes while the plane is
    // packed: 1365 pixels take 4095 values but 4096 bytes.
    for (int y = 0; y < p.height; ++y) {
        uchar* ligne = image.scanLine(y);
        const float* source = p.data.data() + std::size_t(y) * std::size_t(p.width) * 3;
        for (int x = 0; x < 3 * p.width; ++x) {
            // std::lround's value, without its call for the values of 0 and up.
            const float v = source[x] * 255.0f;
            // Rounds to the nearest byte, 0.5 giving 127.5 and so 128. A value above 1 would wrap
            // round in the byte, so the plane is expected to stay between 0 and 1.
            ligne[x] = uchar(v >= 0.0f ? long(double(v) + 0.5) : std::lround(v));
        }
    }
    return image;
}

TEST(ChargerImagePourVisages, TheLongerSideIsBroughtTo2048) {
    Dossier dossier;
    // The shorter side is cut down, not rounded: 1000 * 2048 / 2049 is 999.5 and gives 999, 4000 *
    // 2048 / 6000 is 1365.3 and gives 1365. The 120 x 80 case shows that a small image is not
    // enlarged.
    const struct {
        const char* nom;
        int w, h;
        int attenduW, attenduH;
    } cas[] = {
        {"a.png", 2048, 1000, 2048, 1000}, {"b.png", 2049, 1000, 2048, 999}, {"c.jpg", 6000, 4000, 2048, 1365},
        {"d.jpg", 3000, 4500, 1365, 2048}, {"e.tif", 120, 80, 120, 80},       {"f.webp", 2500, 2500, 2048, 2048},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const QImage source = arl_vignettes::imagePhoto(c.w, c.h);
        ASSERT_TRUE(source.save(QString::fromStdString(dossier / c.nom)));
        const PlanLu r = charger(dossier / c.nom);
        ASSERT_TRUE(r.ok) << r.erreur;
        EXPECT_EQ(r.plan.width, c.attenduW);
        EXPECT_EQ(r.plan.height, c.attenduH);
        EXPECT_EQ(r.plan.channels, 3);
        EXPECT_EQ(r.plan.data.size(), std::size_t(c.attenduW) * std::size_t(c.attenduH) * 3);
        const QImage lue = versImage(r.plan);
        EXPECT_EQ(arl_vignettes::coinRouge(lue), 0);
        // The reduction is a smooth one: it agrees with Qt's own on the whole.
        const QImage reference = source.scaled(c.attenduW, c.attenduH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB888);
        // The largest grey difference over one pixel in 49. The bound of 24 levels leaves room for
        // the lossy formats and for a different filter, but not for a shifted or jagged reduction.
        double ecart = 0;
        for (int y = 0; y < lue.height(); y += 7)
            for (int x = 0; x < lue.width(); x += 7)
                ecart = std::max(ecart, std::abs(double(qGray(lue.pixel(x, y))) - qGray(reference.pixel(x, y))));
        EXPECT_LT(ecart, 24.0);
    }
}

TEST(ChargerImagePourVisages, BytesBecomeFloatsOverTwoHundredFiftyFive) {
    Dossier dossier;
    QImage image(4, 2, QImage::Format_RGB888);
    const uchar octets[2][12] = {{0, 51, 255, 1, 2, 3, 128, 129, 130, 254, 253, 252},
                                 {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}};
    // A row of 4 RGB pixels is exactly 12 bytes, so it can be copied whole.
    for (int y = 0; y < 2; ++y) std::memcpy(image.scanLine(y), octets[y], 12);
    ASSERT_TRUE(image.save(QString::fromStdString(dossier / "o.png")));
    const PlanLu r = charger(dossier / "o.png");
    ASSERT_TRUE(r.ok) << r.erreur;
    ASSERT_EQ(r.plan.data.size(), 24u);
    // Exact equality holds because PNG loses nothing and the image is not scaled. Index 13 is row
    // 1, byte 1, hence 20 / 255; this also fixes the channel order and the absence of padding
    // between rows.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(r.plan.data[std::size_t(i)], float(octets[i / 12][i % 12]) / 255.0f) << i;
}

TEST(ChargerImagePourVisages, OrientationsAreApplied) {
    Dossier dossier;
    // JPEG files turned by their own orientation.
    const struct {
        int orientation;
        int w, h;
        // The corner where the red mark must end up, numbered clockwise: orientation 6 is a
        // quarter turn clockwise and takes it from 0 to 1, 3 is a half turn to 2, and 8 takes it
        // to 3.
        int coin;
    } jpeg[] = {{1, 300, 200, 0}, {6, 200, 300, 1}, {3, 300, 200, 2}, {8, 200, 300, 3}};
    for (const auto& c : jpeg) {
        SCOPED_TRACE(c.orientation);
        const std::string f = dossier / ("o" + std::to_string(c.orientation) + ".jpg");
        ASSERT_TRUE(arl_vignettes::ecrireJpeg(QString::fromStdString(f), 300, 200, c.orientation));
        const PlanLu r = charger(f);
        ASSERT_TRUE(r.ok) << r.erreur;
        EXPECT_EQ(r.plan.width, c.w);
        EXPECT_EQ(r.plan.height, c.h);
        EXPECT_EQ(arl_vignettes::coinRouge(versImage(r.plan)), c.coin);
    }
    // RAW files: their preview, turned by the camera unless it records its own.
    const struct {
        // The previews are 600 x 400 beside a 64 x 40 raw image, so the size tells which was read.
        // In the last case the preview's half turn alone gives 600 x 400 and corner 2; adding the
        // camera's quarter turn would give 400 x 600.
        const char* quoi;
        int orientationRaw;
        int orientationApercu;
        int w, h;
        int coin;
    } raw[] = {
        {"upright", 1, 1, 600, 400, 0},
        {"the camera's 6 turns a preview without its own", 6, 1, 400, 600, 1},
        {"the camera's 8", 8, 1, 400, 600, 3},
        {"the camera's 3", 3, 1, 600, 400, 2},
        {"the preview's own orientation is not turned again", 6, 3, 600, 400, 2},
    };
    for (const auto& c : raw) {
        SCOPED_TRACE(c.quoi);
        const std::string f = dossier / ("r" + std::to_string(c.orientationRaw) + std::to_string(c.orientationApercu) + ".dng");
        ASSERT_TRUE(arl_vignettes::ecrireDng(QString::fromStdString(f), 64, 40, 600, 400, c.orientationRaw,
                                             c.orientationApercu));
        const PlanLu r = charger(f);
        ASSERT_TRUE(r.ok) << r.erreur;
        EXPECT_EQ(r.plan.width, c.w);
        EXPECT_EQ(r.plan.height, c.h);
        EXPECT_EQ(arl_vignettes::coinRouge(versImage(r.plan)), c.coin);
    }
    // Without a preview the loader refuses the file and does not fall back on the 64 x 40 raw
    // image.
    const std::string nu = dossier / "nu.dng";
    ASSERT_TRUE(arl_vignettes::ecrireDng(QString::fromStdString(nu), 64, 40));
    const PlanLu r = charger(nu);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreur, "aperçu intégré absent : " + nu);
}

TEST(ChargerImagePourVisages, WhatIsNoReadableImageIsRefusedAtOnce) {
    Dossier dossier;
    const std::string texte = dossier / "texte.jpg";
    essai::ecrireOctets(texte, "ceci n'est pas une image");
    const std::string tronque = dossier / "tronque.png";
    {
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        arl_vignettes::imagePhoto(64, 64).save(&b, "PNG");
        // The first 40 bytes hold the whole PNG signature and header, 33 bytes together, so the
        // size is readable but the pixels are not.
        essai::ecrireOctets(tronque, png.left(40).toStdString());
    }
    const std::string fifo = dossier / "tube.png";
    // Opening a pipe that has no writer normally blocks, so a loader that simply opened the path
    // would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dossierImage = dossier / "dossier.jpg";
    std::filesystem::create_directory(dossierImage);
    // 60000 x 60000 declared in the header: refused before any pixel buffer.
    const std::string geant = std::string(ARL_TESTDATA_DIR) + "/hostile/image_png_60000x60000_header.png";
    std::vector<std::string> chemins = {texte, tronque, fifo, dossierImage, dossier / "absent.tif"};
    if (std::filesystem::exists(geant)) chemins.push_back(geant);
    for (const std::string& c : chemins) {
        SCOPED_TRACE(c);
        const auto debut = std::chrono::steady_clock::now();
        const PlanLu r = charger(c);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.erreur, "image illisible : " + c);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count(), 5.0);
    }
}

// Each hostile file in a child process: refused or read, never a crash, in
// bounded time and memory.
TEST(ChargerImagePourVisages, HostileFilesStayBounded) {
    const std::filesystem::path dossier = std::filesystem::path(ARL_TESTDATA_DIR) / "hostile";
    if (!std::filesystem::is_directory(dossier)) GTEST_SKIP() << "no hostile files in " << dossier;
    int vus = 0;
    for (const auto& e : std::filesystem::directory_iterator(dossier)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".jpg" && ext != ".png" && ext != ".tif" && ext != ".dng") continue;
        SCOPED_TRACE(e.path().string());
        ++vus;
        const auto debut = std::chrono::steady_clock::now();
        // The child hands back a line of text, and its exit status shows a crash that would
        // otherwise take the whole test program down.
        const essai::Enfant enfant = essai::dansUnEnfant([&] {
            const PlanLu r = charger(e.path().string());
            return r.ok ? "ok " + std::to_string(r.plan.width) + "x" + std::to_string(r.plan.height) : r.erreur;
        });
        const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        const std::string& rapport = enfant.rapport;
        EXPECT_TRUE(essai::finiSansErreur(enfant)) << "status " << enfant.statut;
        EXPECT_LT(secondes, 30.0);
        EXPECT_LT(enfant.usage.ru_maxrss, 1024L * 1024L);  // KiB: under 1 GiB
        // A report that does not begin with "ok " has to be one of the loader's two refusals with
        // the full path; other text fails the test.
        if (rapport.rfind("ok ", 0) != 0) {
            const bool refuse = rapport == "image illisible : " + e.path().string() ||
                                rapport == "aperçu intégré absent : " + e.path().string();
            EXPECT_TRUE(refuse) << rapport;
        }
        std::cout << e.path().filename().string() << ": " << rapport << "\n";
    }
    // A folder that exists but holds no file of these types is a failure, not a quiet pass.
    EXPECT_GT(vus, 0);
}

TEST(ChargerImagePourVisages, RealPhotosComeUprightAtTheirSize) {
    const std::string dossier = std::string(ARL_TESTDATA_DIR) + "/jpeg/";
    // The sizes expected are those after turning and reducing: 4032 x 3024 becomes 3024 x 4032,
    // then 3024 * 2048 / 4032 = 1536 across. For 4160 x 2768 the height is 1362.7, cut to 1362.
    const struct {
        const char* nom;
        int w, h;
    } cas[] = {
        {"Apple_iPhone_13_Pro_IMG_8568.JPG", 1536, 2048},  // 4032 x 3024, turned 90 degrees
        {"Canon_EOS5D-MIII__K6A7944.JPG", 1365, 2048},     // 2880 x 1920, turned 90 degrees
        {"Nikon_D3100_DSC_0007.JPG", 1365, 2048},          // 4608 x 3072, turned 270 degrees
        {"Canon_EOS_RP__MG_0633.JPG", 2048, 1362},         // 4160 x 2768
        {"Nikon_D90_DSC_0010.JPG", 2048, 1360},            // 3216 x 2136
        {"Pentax_xist_DL_IMGP6675.JPG", 2048, 1365},       // 2400 x 1600
        {"Olympus_C-5050_PB180005.JPG", 2048, 1536},       // 2560 x 1920
    };
    int lus = 0;
    for (const auto& c : cas) {
        const std::string f = dossier + c.nom;
        if (!std::filesystem::exists(f)) continue;
        SCOPED_TRACE(c.nom);
        ++lus;
        const PlanLu r = charger(f);
        ASSERT_TRUE(r.ok) << r.erreur;
        EXPECT_EQ(r.plan.width, c.w);
        EXPECT_EQ(r.plan.height, c.h);
        // The mean only rules out a plane that came out nearly black or nearly white.
        double somme = 0;
        for (float v : r.plan.data) somme += v;
        const double moyenne = somme / double(r.plan.data.size());
        EXPECT_GT(moyenne, 0.05);
        EXPECT_LT(moyenne, 0.95);
    }
    if (lus == 0) GTEST_SKIP() << "no test photos in " << dossier;
}

TEST(ChargerImagePourVisages, ARealRawGivesItsEmbeddedPreview) {
    const std::string f = std::string(ARL_TESTDATA_DIR) + "/raw/Canon_EOS_D30.CRW";
    if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is missing";
    const PlanLu r = charger(f);
    ASSERT_TRUE(r.ok) << r.erreur;
    // The 1440 x 960 JPEG inside the file, not the 2176 x 1448 sensor image.
    EXPECT_EQ(r.plan.width, 1440);
    EXPECT_EQ(r.plan.height, 960);
    // colorchart.dng has no preview: refused, its sensor data never decoded.
    const std::string sansApercu = std::string(ARL_TESTDATA_DIR) + "/raw/colorchart.dng";
    // Returns without marking a skip, since the first half of the test has already run.
    if (!std::filesystem::exists(sansApercu)) return;
    const PlanLu s = charger(sansApercu);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.erreur, "aperçu intégré absent : " + sansApercu);
}

}  // namespace
}  // namespace vantorel::people
