#include "platform/fil_calcul.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

using namespace vantorel;

TEST(FilCalcul, AMarkedWorkerIsBatchScheduledAndItsCallerIsNot) {
#if defined(__linux__)
    int politiqueFil = -1, politiqueAppelant = -1;
    sched_param parametre{};
    std::thread fil([&] {
        reglages::marquerFilDeCalcul();
        pthread_getschedparam(pthread_self(), &politiqueFil, &parametre);
    });
    fil.join();
    pthread_getschedparam(pthread_self(), &politiqueAppelant, &parametre);
    EXPECT_EQ(politiqueFil, SCHED_BATCH);
    EXPECT_EQ(politiqueAppelant, SCHED_OTHER);
    EXPECT_EQ(parametre.sched_priority, 0);
#else
    GTEST_SKIP() << "Linux only";
#endif
}
