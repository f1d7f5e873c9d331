// Two threads matting through one shared tool give what each run gives
// alone. Also built alone under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ai/runtime/outil_detourage.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

// Bright blocks fall on one diagonal in three. With `graine` 0 the blocks are 16 by 12: pixel (16,
// 24) gives 1 + 2 = 3, a multiple of 3, so it is bright, while (16, 12) gives 2 and is dark.
PlanF32 taches(int w, int h, int graine) {
    PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool clair = ((x / (16 + graine)) + (y / (12 + graine))) % 3 == 0;
            for (int k = 0; k < 3; ++k) p.data[(std::size_t(y) * w + x) * 3 + k] = clair ? 0.85f : 0.2f + 0.01f * k;
        }
    return p;
}

TEST(DetourageConcurrent, TwoThreadsShareOneTool) {
    std::string erreur;
    std::shared_ptr<Detoureur> outil =
        DetoureurOnnx::chargerSansEmpreinte(essai::graphe("detourage_seuil_1024.onnx"), Backend::Cpu, &erreur);
    ASSERT_TRUE(outil) << erreur;
    // Sizes and block widths differ, so a buffer shared by mistake between the runs would show in
    // the mattes.
    const PlanF32 images[2] = {taches(300, 200, 0), taches(240, 320, 5)};
    MasqueDetourage seuls[2];
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(outil->detourer(images[k], &seuls[k], nullptr, nullptr, &erreur)) << erreur;
    // Each run reaches all the tool's shared state; the threads start
    // together and two runs each keep them overlapping to the end.
    constexpr int kTours = 2;
    std::atomic<int> partis{0};
    // Slot 2 * r + k belongs to thread k alone, and the vector is never resized while they run, so
    // no lock is needed. The parity of an index then tells which image it came from.
    std::vector<MasqueDetourage> ensemble(2 * kTours);
    std::vector<std::string> erreurs(2);
    std::vector<std::thread> fils;
    for (int k = 0; k < 2; ++k)
        fils.emplace_back([&, k] {
            partis.fetch_add(1);
            while (partis.load() < 2) std::this_thread::yield();
            std::atomic<int> progression{0};
            for (int r = 0; r < kTours; ++r)
                if (!outil->detourer(images[k], &ensemble[std::size_t(2 * r + k)], nullptr, &progression, &erreurs[k]))
                    return;
        });
    for (std::thread& t : fils) t.join();
    for (std::size_t i = 0; i < ensemble.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(erreurs[i % 2], "");
        EXPECT_EQ(ensemble[i].plan.width, seuls[i % 2].plan.width);
        // Compared bit for bit with the run made alone.
        EXPECT_EQ(ensemble[i].plan.data, seuls[i % 2].plan.data);
        EXPECT_EQ(ensemble[i].partSujet, seuls[i % 2].partSujet);
    }
    // Guards against mattes that agree only because they are empty.
    EXPECT_GT(seuls[0].partSujet, 0.2);
}

}  // namespace
}  // namespace vantorel::ai
