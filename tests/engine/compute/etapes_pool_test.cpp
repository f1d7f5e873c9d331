// The chain of stages on the pool: every part once, each stage after the
// whole of the one before, on one thread or several, from a part too, and
// the first failure rethrown once all has run.

#include "engine/compute/etapes_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace vantorel::engine {
namespace {

TEST(EtapesPool, RunEveryPartOnceAndEachStageAfterTheOneBefore) {
    for (const int participants : {1, 2, 4}) {
        SCOPED_TRACE(participants);
        for (int essai = 0; essai < 50; ++essai) {
            std::vector<std::atomic<int>> vues(3 * 7);
            std::atomic<int> finiesAvant{0};
            std::atomic<bool> tropTot{false};
            // A part of stage k sees all parts of stage k - 1 ended.
            const auto partie = [&](int etape, int p, int avant) {
                if (finiesAvant.load() < avant) tropTot = true;
                ++vues[std::size_t(etape * 7 + p)];
                ++finiesAvant;
            };
            executerEtapes({{7, [&](int p) { partie(0, p, 0); }},
                            {1, [&](int p) { partie(1, p, 7); }},
                            {5, [&](int p) { partie(2, p, 8); }}},
                           participants);
            EXPECT_FALSE(tropTot);
            EXPECT_EQ(finiesAvant.load(), 13);
            for (int e = 0; e < 3; ++e)
                for (int p = 0; p < 7; ++p)
                    EXPECT_EQ(vues[std::size_t(e * 7 + p)].load(), p < (e == 0 ? 7 : e == 1 ? 1 : 5) ? 1 : 0);
        }
    }
}

TEST(EtapesPool, ACallFromAPartAndAFailingPart) {
    // A call from a part runs there, alone, without waiting for the pool.
    int interieures = 0;
    executerEtapes({{2, [&](int p) {
                         if (p == 0) executerEtapes({{3, [&](int) { ++interieures; }}, {1, [&](int) { ++interieures; }}});
                     }}});
    EXPECT_EQ(interieures, 4);
    // The stages after a failure still run; the first failure comes out.
    std::atomic<int> faites{0};
    EXPECT_THROW(executerEtapes({{2,
                                  [&](int p) {
                                      ++faites;
                                      if (p == 1) throw std::runtime_error("partie");
                                  }},
                                 {3, [&](int) { ++faites; }}}),
                 std::runtime_error);
    EXPECT_EQ(faites.load(), 5);
}

}  // namespace
}  // namespace vantorel::engine
