// Concurrent loads of one graph: one load, every caller on the same state.
// Also built alone under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ai/runtime/session.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

TEST(ChargementConcurrent, OneKeyIsLoadedOnce) {
    viderCacheSessions();
    essai::DossierTemporaire compilation("tsan");
    essai::Environnement env("ARL_CACHE_COREML", compilation.chemin().c_str());
    constexpr int kFils = 8;
    std::vector<std::unique_ptr<Session>> sessions(kFils);
    std::vector<std::string> erreurs(kFils);
    std::atomic<int> partis{0};
    std::vector<std::thread> fils;
    for (int k = 0; k < kFils; ++k)
        fils.emplace_back([&, k] {
            partis.fetch_add(1);
            while (partis.load() < kFils) std::this_thread::yield();
            sessions[k] = Session::charger(essai::graphe("chaine_matmul.onnx"), Backend::CoreMl, &erreurs[k], 1);
        });
    for (std::thread& t : fils) t.join();
    for (int k = 0; k < kFils; ++k) ASSERT_TRUE(sessions[k]) << erreurs[k];
    const StatistiquesCacheSessions s = statistiquesCacheSessions();
    EXPECT_EQ(s.chargements, 1u);  // one CPU load behind the CoreML requests
    EXPECT_EQ(s.sessions, 1u);
    EXPECT_EQ(s.reutilisations, kFils - 1u);
    // Every session runs at once on the shared state.
    std::vector<float> premiers(kFils, 0.0f);
    fils.clear();
    for (int k = 0; k < kFils; ++k)
        fils.emplace_back([&, k] {
            TensorF32 in{{256, 256}, std::vector<float>(256 * 256, 0.01f)}, out;
            std::string e;
            if (sessions[k]->executer(in, &out, &e)) premiers[k] = out.valeurs[12345];
        });
    for (std::thread& t : fils) t.join();
    for (int k = 1; k < kFils; ++k) EXPECT_EQ(premiers[k], premiers[0]);
    EXPECT_NE(premiers[0], 0.0f);
}

}  // namespace
}  // namespace vantorel::ai
