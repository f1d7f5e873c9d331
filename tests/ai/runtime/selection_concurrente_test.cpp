// Two threads sharing one selector: each encodes its own plane and decodes
// its prompts on both encodings; the results equal a one-thread run.

#include <gtest/gtest.h>

#include <thread>

#include "ai/runtime/session.h"
#include "tests/ai/runtime/selection_test_support.h"

namespace vantorel::ai {
namespace {

TEST(SelectionConcurrente, TwoThreadsShareOneSelector) {
    essai::MagasinSelection magasin;
    std::shared_ptr<SegmenteurOnnx> s = essai::outil(magasin);
    ASSERT_TRUE(s);
    const PlanF32 plans[2] = {essai::planUni(64, 48, 0.2f, 0.3f, 0.4f), essai::planUni(50, 70, 0.9f, 0.8f, 0.7f)};
    const std::vector<PointDeSelection> prompts[2] = {{{10, 10, true, 0}},
                                                      {{2, 3, true, 2}, {40, 40, true, 3}, {20, 20, false, 0}}};
    std::string erreur;
    std::unique_ptr<ImageEncodee> partagee = s->encoder(plans[0], &erreur);
    ASSERT_TRUE(partagee) << erreur;
    // Each round reaches all the shared state (the selector, its sessions,
    // the shared encoding); two rounds a thread keep the threads' calls
    // overlapping. The one-thread run is one round: every round gives it.
    constexpr int kTours = 2;
    auto executer = [&](int t, int tours, std::vector<MasqueSelection>* r, std::string* e) {
        for (int tour = 0; tour < tours; ++tour) {
            std::unique_ptr<ImageEncodee> propre = s->encoder(plans[t], e);
            if (!propre) return;
            for (const ImageEncodee* enc : {propre.get(), partagee.get()})
                for (const auto& p : prompts) {
                    MasqueSelection m;
                    if (!s->segmenter(*enc, p, &m, e)) return;
                    r->push_back(std::move(m));
                }
        }
    };
    std::vector<MasqueSelection> attendus[2], obtenus[2];
    std::string erreurs[2];
    for (int t = 0; t < 2; ++t) executer(t, 1, &attendus[t], &erreurs[t]);
    ASSERT_EQ(erreurs[0] + erreurs[1], "");
    ASSERT_EQ(attendus[0].size(), 4u);
    std::thread a(executer, 0, kTours, &obtenus[0], &erreurs[0]), b(executer, 1, kTours, &obtenus[1], &erreurs[1]);
    a.join();
    b.join();
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(erreurs[t], "");
        ASSERT_EQ(obtenus[t].size(), kTours * attendus[t].size());
        for (std::size_t i = 0; i < obtenus[t].size(); ++i) {
            const MasqueSelection& attendu = attendus[t][i % attendus[t].size()];
            EXPECT_EQ(obtenus[t][i].score, attendu.score);
            EXPECT_EQ(obtenus[t][i].masque.data, attendu.masque.data);
        }
    }
    // The sessions go before the runtime's own exit.
    partagee.reset();
    s.reset();
    viderCacheSessions();
}

}  // namespace
}  // namespace vantorel::ai
