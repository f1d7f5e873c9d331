// The tools' graph references come from the catalogue, which a demonstration
// build fills from ARL_EMPREINTES_MODELES by graph file name.

#include <gtest/gtest.h>

#include <string>

#include "ai/model_catalogue.h"
#include "ai/runtime/outil_selection.h"
#include "ai/runtime/outil_visage_identite.h"

namespace vantorel::ai {
namespace {

TEST(EmpreintesOutils, TheCatalogueGivesTheSelectionAndIdentityReferences) {
    const ModelInfo* encodeur = infoDuModele(3);
    const ModelInfo* decodeur = infoDuModele(4);
    const ModelInfo* identite = infoDuModele(kModeleIdentite);
    ASSERT_TRUE(encodeur && decodeur && identite);
    EXPECT_TRUE(empreintesSelection().encodeur.empty());
    EXPECT_TRUE(empreinteReferenceIdentite().empty());

    const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
    ASSERT_TRUE(poserEmpreintesDeReference({{encodeur->fichier, a}, {decodeur->fichier, b}, {identite->fichier, c}}));
    EXPECT_EQ(empreintesSelection().encodeur, a);
    EXPECT_EQ(empreintesSelection().decodeur, b);
    EXPECT_EQ(empreinteReferenceIdentite(), c);

    ASSERT_TRUE(poserEmpreintesDeReference({}));
    EXPECT_TRUE(empreintesSelection().decodeur.empty());
}

}  // namespace
}  // namespace vantorel::ai
