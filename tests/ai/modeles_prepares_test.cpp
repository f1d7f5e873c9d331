// The models-prepared flag: no per-machine compilation exists here, so it
// starts true; the test hook turns it off and on for every thread.

#include "ai/modeles_prepares.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantorel::ai {
namespace {

TEST(ModelesPrepares, TrueFromTheStartAndFollowsTheHookOnEveryThread) {
    EXPECT_TRUE(modelesPrepares());
    for (const bool voulu : {false, true}) {
        poserModelesPreparesPourTest(voulu);
        bool vuAilleurs = !voulu;
        std::thread([&] { vuAilleurs = modelesPrepares(); }).join();
        EXPECT_EQ(vuAilleurs, voulu);
    }
}

}  // namespace
}  // namespace vantorel::ai
