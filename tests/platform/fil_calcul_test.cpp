#include "platform/fil_calcul.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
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

// A background thread is batch scheduled and at least kGentillesseFond nice,
// keeping a higher niceness it had; neither its caller nor a thread it marks
// twice moves further.
TEST(FilCalcul, ABackgroundWorkerIsNicerThanItsCaller) {
#if defined(__linux__)
    const auto gentillesse = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); };
    const int appelant = gentillesse();
    struct Cas {
        int avant;  // niceness set before marking (-1: the caller's kept)
        int attendue;
    };
    // Raised past the caller's, which needs no right.
    const int plusHaute = std::min(19, appelant + 7);
    const Cas cas[] = {{-1, std::max(appelant, reglages::kGentillesseFond)},
                       {plusHaute, std::max(plusHaute, reglages::kGentillesseFond)}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.avant);
        int politique = -1, apres = -100, deuxFois = -100;
        sched_param parametre{};
        std::thread fil([&] {
            if (c.avant >= 0) setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), c.avant);
            reglages::marquerFilDeFond();
            apres = gentillesse();
            reglages::marquerFilDeFond();
            deuxFois = gentillesse();
            pthread_getschedparam(pthread_self(), &politique, &parametre);
        });
        fil.join();
        EXPECT_EQ(politique, SCHED_BATCH);
        EXPECT_EQ(apres, c.attendue);
        EXPECT_EQ(deuxFois, c.attendue);
    }
    EXPECT_EQ(gentillesse(), appelant);
#else
    GTEST_SKIP() << "Linux only";
#endif
}

// A thread for work nobody waits on runs idle (or at niceness 19 where idle
// is refused) with idle disk priority; its caller keeps its own.
TEST(FilCalcul, AnIdleWorkerYieldsTheProcessorsAndTheDisk) {
#if defined(__linux__)
    int politique = -1, gentillesse = 0;
    long classeEs = -1, classeAppelant = -1;
    std::thread fil([&] {
        reglages::marquerFilInactif();
        sched_param p{};
        pthread_getschedparam(pthread_self(), &politique, &p);
        gentillesse = getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
        classeEs = ::syscall(SYS_ioprio_get, 1, 0) >> 13;
    });
    fil.join();
    classeAppelant = ::syscall(SYS_ioprio_get, 1, 0) >> 13;
    EXPECT_TRUE(politique == SCHED_IDLE || gentillesse == 19) << politique << " " << gentillesse;
    EXPECT_EQ(classeEs, 3) << "idle I/O class";
    EXPECT_NE(classeAppelant, 3);
#else
    GTEST_SKIP() << "Linux only";
#endif
}
