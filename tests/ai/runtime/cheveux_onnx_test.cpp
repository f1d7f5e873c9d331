// Hair matting from the pool: none from the built-in factory; from the
// program's factory, a hair segmenter over the selector the pool holds, so
// the selector is loaded once for every caller.

#include <gtest/gtest.h>

#include "ai/cheveux.h"
#include "ai/face_models.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/restauration.h"
#include "tests/ai/runtime/selection_test_support.h"
#include "tests/support/visage_synthetique.h"

namespace vantorel::ai {
namespace {

TEST(CheveuxReserve, BuiltInFactoryHasNoneAndSaysTheModelIsAbsent) {
    ReserveModeles& reserve = *ReserveModeles::instance();
    reserve.liberer();
    installerFabriqueOutilsIA(nullptr);
    std::string erreur;
    EXPECT_EQ(reserve.cheveux(ModelStore("/nonexistent"), &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, messageModeleAbsent());
}

TEST(CheveuxReserve, ProgramFactorySharesThePoolsSelectorAndMatsAroundAFace) {
    essai::MagasinSelection magasin;
    FabriqueOutilsOnnx fabrique;
    ReserveModeles& reserve = *ReserveModeles::instance();
    reserve.liberer();
    installerFabriqueOutilsIA(&fabrique);
    const ModelStore store = magasin.store();
    std::string erreur;
    std::shared_ptr<SegmenteurCheveux> cheveux = reserve.cheveux(store, &erreur, nullptr);
    ASSERT_NE(cheveux, nullptr) << erreur;
    EXPECT_TRUE(reserve.pret(OutilIA::Objet, store.racine()));
    const std::shared_ptr<Segmenteur> tenu = reserve.segmenteur(store, &erreur, nullptr);
    EXPECT_EQ(tenu.use_count(), 3);  // the pool, this test and the hair segmenter
    EXPECT_NE(reserve.cheveux(store, &erreur, nullptr), nullptr);
    EXPECT_EQ(tenu.use_count(), 3);  // the second one is gone, the selector stays held

    tests::FormeVisage f;
    f.cx = 160, f.cy = 130, f.demiLargeur = 40, f.demiHauteur = 55;
    Visage v = tests::visageSynthetique(f);
    v.gauche = 120, v.droite = 200, v.haut = 75, v.bas = 185, v.score = 0.9f;
    OptionsCheveux options;
    options.recadrerTete = true;
    MasqueCheveux m;
    ASSERT_TRUE(cheveux->masqueCheveux(essai::planUni(320, 240, 0.8f, 0.7f, 0.6f), v, options, &m, &erreur))
        << erreur;
    EXPECT_EQ(m.masque.width, 320);
    EXPECT_EQ(m.masque.height, 240);
    EXPECT_EQ(m.masque.channels, 1);
    installerFabriqueOutilsIA(nullptr);
    reserve.liberer();
}

}  // namespace
}  // namespace vantorel::ai
