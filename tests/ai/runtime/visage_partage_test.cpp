// One face detector and one identity encoder shared by two threads that
// call them at once: each thread gets what one thread alone gets.

#include <gtest/gtest.h>

#include <thread>

#include "ai/empreintes.h"
#include "ai/runtime/outil_visage.h"
#include "ai/runtime/outil_visage_identite.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::graphe;

TEST(VisagePartage, TwoThreadsRunOneDetectorAndOneEncoder) {
    std::string erreur;
    auto detecteur = DetecteurVisageOnnx::depuisGraphes(graphe("visage_detecteur_deux.onnx"),
                                                        graphe("visage_maillage.onnx"), &erreur);
    ASSERT_NE(detecteur, nullptr) << erreur;
    poserEmpreinteReferenceIdentite(sha256DuFichier(graphe("identite.onnx")));
    auto encodeur = EncodeurIdentiteOnnx::creerDepuisFichier(graphe("identite.onnx"), &erreur);
    oublierEmpreinteReferenceIdentite();
    ASSERT_NE(encodeur, nullptr) << erreur;

    PlanF32 images[2] = {{400, 400, 3, std::vector<float>(400 * 400 * 3, 1.0f)},
                         {450, 500, 3, std::vector<float>(450 * 500 * 3, 0.8f)}};
    std::vector<Visage> seuls[2];
    std::vector<float> vecteursSeuls[2];
    for (int t = 0; t < 2; ++t) {
        ASSERT_TRUE(detecteur->detecter(images[t], &seuls[t], &erreur, 4)) << erreur;
        ASSERT_EQ(seuls[t].size(), 2u);
        ASSERT_TRUE(encodeur->encoder(images[t], cinqPointsDuVisage(seuls[t][0]), &vecteursSeuls[t], &erreur))
            << erreur;
    }
    // Every call reaches the same shared state (the two tools and their
    // sessions); three calls each keep the threads' calls overlapping from
    // start to end, one on each side of the other thread's.
    constexpr int kPasses = 3;
    bool accord[2] = {true, true};
    std::thread fils[2];
    for (int t = 0; t < 2; ++t)
        fils[t] = std::thread([&, t] {
            for (int k = 0; k < kPasses; ++k) {
                std::vector<Visage> v;
                std::vector<float> vecteur;
                std::string e;
                const bool ok = detecteur->detecter(images[t], &v, &e, 4) && v.size() == seuls[t].size() &&
                                encodeur->encoder(images[t], cinqPointsDuVisage(v[0]), &vecteur, &e);
                accord[t] = accord[t] && ok && vecteur == vecteursSeuls[t] && v[0].points == seuls[t][0].points &&
                            v[1].gauche == seuls[t][1].gauche;
            }
        });
    for (std::thread& f : fils) f.join();
    EXPECT_TRUE(accord[0]);
    EXPECT_TRUE(accord[1]);
}

}  // namespace
}  // namespace vantorel::ai
