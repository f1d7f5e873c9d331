// The face analysis through the program's tool factory on ONNX Runtime: the
// AI tests' fixed-output detector and its face mesh, and an identity graph
// that returns one fixed unit vector. No real face model runs here.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ai/empreintes.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/outil_visage.h"
#include "ai/runtime/outil_visage_identite.h"
#include "ai/runtime/restauration.h"
#include "people/analyse_visages.h"
#include "people/index_personnes.h"
#include "people/indexation.h"
#include "people/regroupement.h"
#include "tests/ai/runtime/graphes_test_support.h"
#include "tests/support/chemin_construction.h"

namespace vantorel::people {
namespace {

using ai::essai::DossierTemporaire;

// SetUp uses this one path twice, to hash the file as the reference fingerprint and to copy it
// into the store, so both always describe the same bytes.
const std::string kIdentiteFixe =
    vantorel::testsupport::cheminConstruit(ARL_GRAPHES_PERSONNES_DIR) + "/identite_fixe.onnx";

// The graph's vector: component k proportional to k + 1.
std::vector<float> vecteurFixe() {
    // The squares of 1 to 128 sum to 707264, whose root is about 841, so the components run from
    // about 0.0012 to about 0.152. The sum stays in double, and each component is rounded to float
    // once, at the end.
    std::vector<float> v(128);
    double n = 0;
    for (int k = 0; k < 128; ++k) n += double(k + 1) * double(k + 1);
    for (int k = 0; k < 128; ++k) v[std::size_t(k)] = float(double(k + 1) / std::sqrt(n));
    return v;
}

// The members' order matters: `magasin` is built from a path inside `dossier`, and destruction
// runs in reverse, so the folder is removed after the store is gone.
class AnalyseOnnx : public ::testing::Test {
protected:
    void SetUp() override {
        // The reference fingerprint is not held by the fixture, so the former value is kept here
        // for TearDown to put back. Otherwise later tests in the same program would run against
        // this graph's hash.
        ancienne_ = ai::empreinteReferenceIdentite();
        ai::poserEmpreinteReferenceIdentite(ai::sha256DuFichier(kIdentiteFixe));
        ai::essai::copierGraphe("visage_detecteur.onnx", magasin.cheminAmont(ai::kModeleDetecteurVisage));
        ai::essai::copierGraphe("visage_maillage.onnx", magasin.cheminAmont(ai::kModeleMaillageVisage));
        const std::filesystem::path identite = magasin.cheminAmont(ai::kModeleIdentite);
        // copy_file does not create missing folders and throws if the target already exists, so
        // the parent is made first and each test starts from a fresh folder.
        std::filesystem::create_directories(identite.parent_path());
        std::filesystem::copy_file(kIdentiteFixe, identite);
        ai::ReserveModeles::instance()->liberer();
        ai::installerFabriqueOutilsIA(&fabrique);
    }
    // The installed factory is a member of this fixture, so it must be uninstalled before the
    // fixture is destroyed, or the pointer would outlive it. The reserve is released again so that
    // the next test does not start with what this one loaded.
    void TearDown() override {
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
        ai::poserEmpreinteReferenceIdentite(ancienne_);
    }

    DossierTemporaire dossier{"personnes"};
    ai::ModelStore magasin{dossier / "Models"};
    ai::FabriqueOutilsOnnx fabrique;
    ai::essai::Environnement sansAutreModele{"ARL_PERSONNES_MODELE", nullptr};
    std::string erreur;

private:
    std::string ancienne_;
};

TEST_F(AnalyseOnnx, TheFactorysModelsGiveFacesAsFractionsWithTheirVectors) {
    auto analyseur = AnalyseurPhoto::creer(magasin, &erreur);
    ASSERT_NE(analyseur, nullptr) << erreur;
    // The sides differ on purpose: a coordinate divided by the wrong one would give another
    // fraction. The buffer holds three floats per pixel, 360000 in all.
    ai::PlanF32 blanc;
    blanc.width = 400;
    blanc.height = 300;
    blanc.channels = 3;
    blanc.data.assign(400 * 300 * 3, 1.0f);
    std::vector<VisageAnalyse> visages;
    ASSERT_TRUE(analyseur->analyserImage(blanc, &visages, &erreur)) << erreur;
    ASSERT_EQ(visages.size(), 1u);

    // The same detector run directly: the analysis divides its pixels.
    auto detecteur = ai::DetecteurVisageOnnx::depuisGraphes(ai::essai::graphe("visage_detecteur.onnx"),
                                                            ai::essai::graphe("visage_maillage.onnx"), &erreur);
    // This detector is built from the same two graphs that SetUp copied into the store, so its
    // pixel boxes are the reference for the fractions checked below.
    ASSERT_NE(detecteur, nullptr) << erreur;
    std::vector<ai::Visage> bruts;
    ASSERT_TRUE(detecteur->detecter(blanc, &bruts, &erreur, 8)) << erreur;
    ASSERT_EQ(bruts.size(), 1u);
    const VisageAnalyse& v = visages[0];
    EXPECT_FLOAT_EQ(v.x0, bruts[0].gauche / 400.0f);
    EXPECT_FLOAT_EQ(v.y0, bruts[0].haut / 300.0f);
    EXPECT_FLOAT_EQ(v.x1, bruts[0].droite / 400.0f);
    EXPECT_FLOAT_EQ(v.y1, bruts[0].bas / 300.0f);
    EXPECT_GT(v.x1, v.x0);
    // The quality is the lower of the detector's score and the mesh's score, so a face is rated by
    // its weaker stage.
    EXPECT_FLOAT_EQ(v.qualite, std::min(bruts[0].score, bruts[0].scoreMaillage));
    EXPECT_GE(v.qualite, 0.5f);
    // The ten values alternate x and y: an even k is divided by the width, an odd one by the
    // height. For example k = 3, the second point's y, is divided by 300.
    const auto points = ai::cinqPointsDuVisage(bruts[0]);
    for (int k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ(v.points[std::size_t(k)], points[std::size_t(k)] / (k % 2 ? 300.0f : 400.0f)) << k;
    const std::vector<float> attendu = vecteurFixe();
    ASSERT_EQ(v.vecteur.size(), 128u);
    for (std::size_t k = 0; k < 128; ++k) EXPECT_NEAR(v.vecteur[k], attendu[k], 1e-6f) << k;
}

// Photo files indexed and grouped on the runtime; the index stays in the
// build folder for `sqlite3 ... .schema`.
TEST_F(AnalyseOnnx, PhotoFilesAreIndexedAndGrouped) {
    auto analyseur = AnalyseurPhoto::creer(magasin, &erreur);
    ASSERT_NE(analyseur, nullptr) << erreur;
    std::vector<EntreeIndexation> entrees;
    // The side also serves as the photo id, which is why the lookups below ask for 640 and 800.
    // The pictures are 640 x 480 and 800 x 600.
    for (const int cote : {640, 800}) {
        QImage image(cote, cote * 3 / 4, QImage::Format_RGB888);
        image.fill(Qt::white);
        const std::string f = dossier / ("blanc" + std::to_string(cote) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(f)));
        entrees.push_back({f, int64_t(cote)});
    }
    const std::string photo = std::string(ARL_TESTDATA_DIR) + "/jpeg/Nikon_D90_DSC_0010.JPG";
    // This photo is added when the file is there, so the checks below compare with entrees.size()
    // or use lower bounds instead of fixed totals.
    if (std::filesystem::exists(photo)) entrees.push_back({photo, 3});

    const std::string chemin = IndexPersonnes::cheminPourCatalogue(
        vantorel::testsupport::cheminConstruit(ARL_PERSONNES_EXEMPLE_DIR) + "/exemple.vtcat");
    // The index outlives the run, so the one left by the previous run is deleted first. Its old
    // records would otherwise distort the counts.
    ASSERT_TRUE(IndexPersonnes::supprimerIndex(chemin, &erreur)) << erreur;
    IndexPersonnes index;
    ASSERT_TRUE(index.ouvrir(chemin, &erreur)) << erreur;
    Indexeur indexeur(index, analyseur->fonction());
    const BilanIndexation b = indexeur.indexer(entrees, nullptr);
    EXPECT_EQ(b.enregistrees, int(entrees.size())) << (b.erreurs.empty() ? "" : b.erreurs.front());
    EXPECT_GE(b.visages, 2);
    EXPECT_GT(b.secondesAnalyse, 0.0);
    const auto faces = index.visagesDePhoto(640);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].vecteur.size(), 128u);

    // Both white photos hold the same face: one proposed person.
    const BilanRegroupement g = proposerGroupes(index, OptionsRegroupement{});
    // The identity graph gives the same vector whatever the picture, so faces found in the
    // optional photo join the same group and the count stays at one.
    EXPECT_EQ(g.nouvellesPersonnes, 1);
    const auto personnes = index.listerPersonnes(false);
    ASSERT_EQ(personnes.size(), 1u);
    EXPECT_GE(personnes[0].nbVisages, 2);
    const auto ids = index.photosDePersonne(personnes[0].id, false);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 640), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 800), ids.end());
}

}  // namespace
}  // namespace vantorel::people
