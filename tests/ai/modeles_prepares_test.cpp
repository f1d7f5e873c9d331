// The models-prepared flag: no per-machine compilation exists here, so it
// starts true; marking it turns it off and on for every thread.

#include "ai/modeles_prepares.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantorel::ai {
namespace {

TEST(ModelesPrepares, TrueFromTheStartAndFollowsTheMarkOnEveryThread) {
    EXPECT_TRUE(modelesPrepares());
    for (const bool voulu : {false, true}) {
        marquerModelesPrepares(voulu);
        bool vuAilleurs = !voulu;
        std::thread([&] { vuAilleurs = modelesPrepares(); }).join();
        EXPECT_EQ(vuAilleurs, voulu);
    }
}

}  // namespace
}  // namespace vantorel::ai
