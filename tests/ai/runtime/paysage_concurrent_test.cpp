// One landscape segmenter and one depth estimator, each shared by two
// threads that analyse at once, while a third stops some of the runs;
// built under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ai/empreintes.h"
#include "ai/estimateur_profondeur.h"
#include "ai/model_catalogue.h"
#include "ai/segmenteur_semantique.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::graphe;

PlanF32 degradeScene(int w, int h) {
    PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float(i % 97) / 96.0f;
    return p;
}

TEST(OutilsPartages, DeuxFilsSurUnOutil) {
    ASSERT_TRUE(poserEmpreintesDeReference(
        {{"detr_resnet50_panoptic.onnx", sha256DuFichier(graphe("paysage_trois.onnx"))},
         {"depth_anything_v2_small.onnx", sha256DuFichier(graphe("profondeur_rampe.onnx"))}}));
    std::string erreur;
    std::shared_ptr<SegmenteurSemantique> paysage =
        SegmenteurSemantique::creerDepuisFichier(graphe("paysage_trois.onnx"), &erreur);
    ASSERT_TRUE(paysage) << erreur;
    std::shared_ptr<EstimateurProfondeur> profondeur =
        EstimateurProfondeur::creerDepuisFichier(graphe("profondeur_rampe.onnx"), &erreur);
    ASSERT_TRUE(profondeur) << erreur;

    const PlanF32 image = degradeScene(96, 64);
    AnalyseSemantique reference;
    ASSERT_TRUE(paysage->analyser(image, &reference, nullptr, nullptr, &erreur)) << erreur;
    CarteProfondeur carteReference;
    ASSERT_TRUE(profondeur->estimer(image, &carteReference, nullptr, nullptr, nullptr, &erreur)) << erreur;

    // Each run reaches all of a tool's shared state; three runs a thread
    // give the first thread a run stopped, one whole, then one stopped
    // again while the second thread runs.
    constexpr int kTours = 3;
    std::vector<ArretSemantique> arretsPaysage(2 * kTours);
    std::vector<ArretProfondeur> arretsProfondeur(2 * kTours);
    std::atomic<int> egaux{0}, arretes{0}, echecs{0};
    auto travail = [&](int fil) {
        for (int tour = 0; tour < kTours; ++tour) {
            const std::size_t i = std::size_t(fil * kTours + tour);
            AnalyseSemantique a;
            std::string m;
            if (paysage->analyser(image, &a, &arretsPaysage[i], nullptr, &m))
                egaux += a.segments == reference.segments && a.probabilites == reference.probabilites;
            else if (m.empty())
                ++arretes;
            else
                ++echecs;
            CarteProfondeur c;
            if (profondeur->estimer(image, &c, nullptr, &arretsProfondeur[i], nullptr, &m))
                egaux += c.valeurs == carteReference.valeurs;
            else if (m.empty())
                ++arretes;
            else
                ++echecs;
        }
    };
    std::thread a(travail, 0), b(travail, 1);
    // Every other run of the first thread is stopped, at whatever point it is.
    std::thread arreteur([&] {
        for (int tour = 0; tour < kTours; tour += 2) {
            arretsPaysage[std::size_t(tour)].demander();
            arretsProfondeur[std::size_t(tour)].demander();
        }
    });
    a.join();
    b.join();
    arreteur.join();
    EXPECT_EQ(echecs.load(), 0);
    EXPECT_EQ(egaux.load() + arretes.load(), 4 * kTours);
    EXPECT_GE(egaux.load(), 2 * kTours);  // the second thread is never stopped
}

}  // namespace
}  // namespace vantorel::ai
