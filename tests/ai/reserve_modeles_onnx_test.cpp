// The program's factory preparing tools into the pool, on the graphs the
// build writes installed as the upscale models.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ai/model_catalogue.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

class ReserveOnnx : public testing::Test {
protected:
    void SetUp() override {
        reserve_.liberer();
        installerFabriqueOutilsIA(&fabrique_);
    }
    void TearDown() override {
        reserve_.liberer();
        reserve_.reglerPlafond(plafondParDefaut());
        installerFabriqueOutilsIA(nullptr);
    }
    FabriqueOutilsOnnx fabrique_;
    ReserveModeles& reserve_ = *ReserveModeles::instance();
    essai::DossierTemporaire magasin_{"reserve"};
};

TEST_F(ReserveOnnx, PreparesTheUpscaleGraphsWithinTheCeiling) {
    const ModelStore store(magasin_.chemin().string());
    const std::string r = store.racine();
    std::string erreur;
    essai::copierGraphe("plus_proche_x2_512.onnx", store.cheminAmont(kModeleAgrandissement2x));
    // One of the two graphs is missing.
    EXPECT_FALSE(reserve_.preparer(OutilIA::Agrandissement, store, nullptr, &erreur, false));
    EXPECT_EQ(erreur, "modèle absent : agrandissement");
    EXPECT_FALSE(reserve_.preparer(OutilIA::Profondeur, store, nullptr, &erreur, false));
    EXPECT_EQ(erreur, "modèle absent : profondeur");
    essai::copierGraphe("plus_proche_x4_256.onnx", store.cheminAmont(kModeleAgrandissement4x));
    const int64_t poids = int64_t(std::filesystem::file_size(store.cheminAmont(kModeleAgrandissement2x)) +
                                  std::filesystem::file_size(store.cheminAmont(kModeleAgrandissement4x)));
    EXPECT_EQ(poidsDeLOutil(store, OutilIA::Agrandissement), poids);

    // Below the weight: refused, nothing loaded.
    reserve_.reglerPlafond(poids - 1);
    EXPECT_FALSE(reserve_.preparer(OutilIA::Agrandissement, store, nullptr, &erreur, false));
    EXPECT_EQ(erreur, "plafond mémoire atteint avant agrandissement");
    EXPECT_FALSE(reserve_.pret(OutilIA::Agrandissement, r));
    // At the weight: loaded, held and counted.
    reserve_.reglerPlafond(poids);
    ASSERT_TRUE(reserve_.preparer(OutilIA::Agrandissement, store, nullptr, &erreur, false)) << erreur;
    EXPECT_TRUE(reserve_.pret(OutilIA::Agrandissement, r));
    EXPECT_EQ(reserve_.octetsTenus(), poids);
    EXPECT_GE(statistiquesCacheSessions().sessions, 2u);
    // Held: prepared again at once, whatever the ceiling.
    reserve_.reglerPlafond(0);
    EXPECT_TRUE(reserve_.preparer(OutilIA::Agrandissement, store, nullptr, &erreur, false)) << erreur;
    // Cancelled before it starts: false without a message.
    reserve_.liberer(OutilIA::Agrandissement);
    std::atomic<bool> annule{true};
    erreur.clear();
    EXPECT_FALSE(reserve_.preparer(OutilIA::Agrandissement, store, &annule, &erreur, true));
    EXPECT_EQ(erreur, "");
    // A graph that does not open: its message, nothing held.
    {
        std::ofstream(store.cheminAmont(kModeleAgrandissement4x), std::ios::trunc) << "pas un graphe";
    }
    EXPECT_FALSE(reserve_.preparer(OutilIA::Agrandissement, store, nullptr, &erreur, true));
    EXPECT_FALSE(erreur.empty());
    EXPECT_FALSE(reserve_.pret(OutilIA::Agrandissement, r));
    EXPECT_EQ(reserve_.octetsTenus(), 0);
}

}  // namespace
}  // namespace vantorel::ai
