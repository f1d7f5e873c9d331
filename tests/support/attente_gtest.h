#pragma once
// QtTest's QTRY_* macros report a wait that runs out to QtTest, which a
// GoogleTest program never reads: the test returned early and passed. These
// forms poll the same state to the same deadline and fail the GoogleTest
// test. Included after QtTest's header by every test that waits this way.
// The state is looked at again after each pass over the events, which the
// events wake (tests/support/attente_evenements.h), and at least every 5 ms.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTest>

#include "tests/support/attente_evenements.h"

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                              \
    do {                                                                                     \
        const QDeadlineTimer arlFinAttente_(timeout);                                        \
        while (!(expr) && !arlFinAttente_.hasExpired()) arl_attente::passeEvenements();      \
        ASSERT_TRUE(expr) << "état non atteint en " << (timeout) << " ms : " << #expr;       \
    } while (false)
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                 \
    do {                                                                                     \
        const QDeadlineTimer arlFinAttente_(timeout);                                        \
        while (!((actual) == (expected)) && !arlFinAttente_.hasExpired()) arl_attente::passeEvenements(); \
        ASSERT_TRUE((actual) == (expected))                                                  \
            << "état non atteint en " << (timeout) << " ms : " << #actual " == " #expected;  \
    } while (false)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
