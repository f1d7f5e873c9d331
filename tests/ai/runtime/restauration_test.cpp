// Restoration graphs run tile by tile, and the runner the program installs,
// on the restoration graphs the build writes.

#include "ai/runtime/restauration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ai/model_catalogue.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::DossierTemporaire;
using essai::graphe;

PlanF32 degrade(int w, int h, int c) {
    PlanF32 p{w, h, c, std::vector<float>(std::size_t(w) * h * c)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < c; ++k)
                p.data[(std::size_t(y) * w + x) * c + k] = 0.3f * float(x) / float(w) + 0.2f * float(y) / float(h) +
                                                             0.1f * float(k);
    return p;
}

// Leaves `borner`, `conserverMoyenne` and `tuiles` at their defaults; a test that needs them sets
// them on the returned value.
ParametresRestauration parametres(int cote, int facteur, int recouvrement) {
    ParametresRestauration p;
    p.cote = cote;
    p.facteur = facteur;
    p.recouvrement = recouvrement;
    p.cpuSeulement = true;
    return p;
}

TEST(Restauration, RunsTheGraphTileByTile) {
    struct Cas {
        const char* graphe;
        int cote, facteur;
        bool borner, moyenne;
        float (*attendu)(float);
    };
    // The first two rows run the same graph and differ only in `borner`: v + 1 lies between 1 and
    // 1.7, so clamping flattens every value to exactly 1.
    const Cas cas[] = {
        {"plus_un_64.onnx", 64, 1, false, false, [](float v) { return v + 1.0f; }},
        {"plus_un_64.onnx", 64, 1, true, false, [](float) { return 1.0f; }},
        {"affine_64.onnx", 64, 1, true, false, [](float v) { return 0.5f * v + 0.25f; }},
        {"plus_proche_x2_32.onnx", 32, 2, true, false, [](float v) { return v; }},
    };
    // Larger than either tile side in both directions and a multiple of neither, so the run has to
    // join several tiles and cope with the right and bottom edges.
    const PlanF32 src = degrade(150, 100, 3);
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.graphe) + (c.borner ? " borne" : ""));
        ParametresRestauration p = parametres(c.cote, c.facteur, 8);
        p.borner = c.borner;
        CompteurTuiles compteur;
        // A deliberately wrong total: the run has to replace it with the real tile count, which is
        // checked below.
        compteur.planifier(1000);
        p.tuiles = &compteur;
        RelevePhasesRestauration releve;
        PlanF32 d;
        std::string erreur;
        ASSERT_TRUE(restaurerAvecModele(graphe(c.graphe), p, src, &d, &erreur, nullptr, &releve)) << erreur;
        ASSERT_EQ(d.width, 150 * c.facteur);
        ASSERT_EQ(d.height, 100 * c.facteur);
        ASSERT_EQ(d.channels, 3);
        float ecart = 0;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                for (int k = 0; k < 3; ++k) {
                    // Integer division finds the nearest source pixel: at factor 2, output (5, 3)
                    // reads source (2, 1). At factor 1 it is the same pixel.
                    const float v = src.data[(std::size_t(y / c.facteur) * 150 + x / c.facteur) * 3 + k];
                    // Keeps the worst error over the whole image, so a single bad pixel where
                    // tiles meet fails the case.
                    ecart = std::max(ecart, std::fabs(d.data[(std::size_t(y) * d.width + x) * 3 + k] - c.attendu(v)));
                }
        EXPECT_LT(ecart, 2e-6f);
        // The side, overlap and factor must match those given to `parametres` above, or the
        // expected tile count describes another tiling.
        OptionsTuilage o{c.cote, 8, c.facteur, true};
        int faites = -1, total = -1;
        compteur.lire(&faites, &total);
        EXPECT_EQ(total, nombreDeTuiles(150, 100, o));
        EXPECT_EQ(faites, total);
        EXPECT_EQ(releve.tuiles, total);
        EXPECT_GT(releve.inference, 0.0);
        EXPECT_GT(releve.chargement, 0.0);
        // Only the sum has to be positive; either phase alone may measure as zero.
        EXPECT_GT(releve.preparationEntree + releve.conversionSortie, 0.0);
    }
}

TEST(Restauration, MeanPreservationLeavesBlackTilesAlone) {
    // A 64 x 64 image with 64-pixel tiles and no overlap is a single tile, so the tile's mean is
    // the image's mean.
    ParametresRestauration p = parametres(64, 1, 0);
    p.conserverMoyenne = true;
    PlanF32 gris{64, 64, 3, std::vector<float>(64 * 64 * 3, 0.4f)};
    PlanF32 noir{64, 64, 3, std::vector<float>(64 * 64 * 3, 0.0f)};
    PlanF32 d;
    std::string erreur;
    ASSERT_TRUE(restaurerAvecModele(graphe("affine_64.onnx"), p, gris, &d, &erreur, nullptr, nullptr)) << erreur;
    EXPECT_NEAR(d.data[100], 0.4f, 1e-6f);  // 0.45 brought back to the input's mean
    // The graph turns 0 into 0.25. Scaling that back to a mean of 0 would give 0 again, so 0.25
    // shows that no scaling took place. `d` still holds the grey result, which this run must
    // replace.
    ASSERT_TRUE(restaurerAvecModele(graphe("affine_64.onnx"), p, noir, &d, &erreur, nullptr, nullptr)) << erreur;
    EXPECT_FLOAT_EQ(d.data[100], 0.25f);  // mean 0: unscaled
}

TEST(Restauration, FailuresLeaveTheDestination) {
    const PlanF32 src = degrade(40, 30, 3);
    const CancelToken leve(true);
    struct Cas {
        const char* quoi;
        std::string graphe;
        ParametresRestauration p;
        PlanF32 source;
        const CancelToken* annulation;
        std::string message;  // empty: the loader's, which names the failure
    };
    // The graph keeps the tile size, so asking for factor 2 makes the counts disagree: 64 * 64 * 3
    // = 12288 values come back where 128 * 128 * 3 = 49152 are expected.
    ParametresRestauration mauvaisFacteur = parametres(64, 2, 8);
    const Cas cas[] = {
        {"canaux", graphe("plus_un_64.onnx"), parametres(64, 1, 8), degrade(40, 30, 1), nullptr,
         "le modele attend 3 canaux, l'image en a 1"},
        {"incoherente", graphe("plus_un_64.onnx"), parametres(64, 1, 8), PlanF32{4, 4, 3, {}}, nullptr,
         "image source incoherente"},
        {"annulee", graphe("plus_un_64.onnx"), parametres(64, 1, 8), src, &leve, "traitement annule"},
        {"taille rendue", graphe("plus_un_64.onnx"), mauvaisFacteur, src, nullptr,
         "le modele a rendu 12288 valeurs, 49152 etaient attendues"},
        {"cote du graphe", graphe("plus_un_64.onnx"), parametres(32, 1, 8), src, nullptr, ""},
        {"graphe absent", "/absent.onnx", parametres(64, 1, 8), src, nullptr, "chargement du modele impossible"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // A one-pixel marker: if a failing run wrote to or emptied the destination, the 5 would be
        // gone.
        PlanF32 d{1, 1, 1, {5.0f}};
        std::string erreur;
        EXPECT_FALSE(restaurerAvecModele(c.graphe, c.p, c.source, &d, &erreur, c.annulation, nullptr));
        // A given message is compared as a prefix, so the loader may add its own details after it.
        if (c.message.empty())
            EXPECT_FALSE(erreur.empty());
        else
            EXPECT_EQ(erreur.substr(0, c.message.size()), c.message);
        EXPECT_EQ(d.data, std::vector<float>{5.0f});
    }
    std::string erreur;
    EXPECT_FALSE(restaurerAvecModele(graphe("plus_un_64.onnx"), parametres(64, 1, 8), src, nullptr, &erreur, nullptr,
                                     nullptr));
    EXPECT_EQ(erreur, "destination nulle");
}

// The runner over a store where the x2 model is the nearest-x2 graph.
class RestaurationInstallee : public testing::Test {
protected:
    // The runner is installed for the whole process by address, and `restaurer` finds it without
    // being handed it. TearDown has to remove it before the fixture, which owns it, is destroyed.
    void SetUp() override { installerExecuteurModeles(&executeur_); }
    void TearDown() override { installerExecuteurModeles(nullptr); }
    ExecuteurOnnx executeur_;
    DossierTemporaire magasin_{"magasin"};
};

TEST_F(RestaurationInstallee, TheStoreSaysWhatIsPresentAndTheRunnerRunsIt) {
    const ModelStore store(magasin_.chemin().string());
    EXPECT_FALSE(store.present(kModeleAgrandissement2x));
    // 600 is wider than the 512-pixel tile and 300 is shorter, so this covers both a join across
    // the width and a tile the image doesn't fill.
    PlanF32 src = degrade(600, 300, 3), d;
    std::string erreur;
    EXPECT_FALSE(restaurer(store, kModeleAgrandissement2x, src, &d, &erreur, nullptr));
    EXPECT_EQ(erreur, "le modele « Agrandissement 2x » n'est pas installe. Il se telecharge une fois, depuis les "
                      "preferences.");
    // An empty file is not a model.
    std::filesystem::create_directories(magasin_.chemin() / "upscale-realplksr");
    // Opening and closing the stream leaves a file of zero bytes. The folder has to exist first,
    // because ofstream doesn't create it.
    std::ofstream(store.cheminAmont(kModeleAgrandissement2x)).close();
    EXPECT_FALSE(store.present(kModeleAgrandissement2x));
    essai::copierGraphe("plus_proche_x2_512.onnx", store.cheminAmont(kModeleAgrandissement2x));
    // The same store object answered no a moment ago, so presence follows the disk and isn't
    // remembered from an earlier call.
    EXPECT_TRUE(store.present(kModeleAgrandissement2x));
    EXPECT_FALSE(store.present(kModeleAgrandissement4x));
    EXPECT_FALSE(store.present(kModeleClipImage));  // not a restoration model
    ASSERT_TRUE(restaurer(store, kModeleAgrandissement2x, src, &d, &erreur, nullptr)) << erreur;
    ASSERT_EQ(d.width, 1200);
    ASSERT_EQ(d.height, 600);
    // Samples the corners, the edges and an inner point on the green channel; output (517, 299) is
    // compared with source (258, 149).
    for (int y : {0, 299, 599})
        for (int x : {0, 517, 1199})
            EXPECT_NEAR(d.data[(std::size_t(y) * 1200 + x) * 3 + 1], src.data[(std::size_t(y / 2) * 600 + x / 2) * 3 + 1],
                        1e-6f);
    const CancelToken leve(true);
    // The model is installed and has just run, so only the raised token can make this call fail.
    EXPECT_FALSE(restaurer(store, kModeleAgrandissement2x, src, &d, &erreur, &leve));
    EXPECT_EQ(erreur, "traitement annule");
    EXPECT_FALSE(restaurer(store, 19, src, &d, &erreur, nullptr));
    EXPECT_EQ(erreur, "modele inconnu du catalogue");

    // The program's factory prepares what the runner runs; it does not answer presence.
    FabriqueOutilsOnnx fabrique;
    EXPECT_FALSE(fabrique.present(store, kModeleAgrandissement2x));  // presence is the store's alone
    // The 2x model alone is enough for this tool, as the 4x one is still absent from the store.
    EXPECT_TRUE(fabrique.preparer(OutilIA::Agrandissement, store, nullptr, &erreur, false)) << erreur;
    EXPECT_FALSE(fabrique.preparer(OutilIA::Debruitage, store, nullptr, &erreur, false));
    EXPECT_EQ(erreur, messageModeleAbsent());
    EXPECT_FALSE(fabrique.preparer(OutilIA::Profondeur, store, nullptr, &erreur, false));
    EXPECT_EQ(erreur, messageModeleAbsent());
    EXPECT_EQ(fabrique.profondeur(store, &erreur, nullptr), nullptr);
}

}  // namespace
}  // namespace vantorel::ai
