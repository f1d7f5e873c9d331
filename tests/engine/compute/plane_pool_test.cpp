#include "engine/compute/plane_pool.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {
namespace {

TEST(PlanEmprunte, ReleasedPlanesAreReusedBySize) {
    const std::size_t n = 123457;  // a size no other test uses
    const float* first = nullptr;
    {
        PlanEmprunte a(n);
        ASSERT_EQ(a->size(), n);
        first = a.data();
        a[n - 1] = 2.0f;
    }
    {
        PlanEmprunte b(n), c(n);  // the released storage, then a new one
        EXPECT_EQ(b.data(), first);
        EXPECT_NE(c.data(), first);
        EXPECT_EQ(c->size(), n);
    }
    PlanEmprunte smaller(n - 10);  // a larger idle plane serves a smaller size
    EXPECT_EQ(smaller->size(), n - 10);
    PlanEmprunte none(0);
    EXPECT_TRUE(none->empty());
}

// A fresh large plane has its pages faulted in on the row pool first, also
// when it is borrowed from inside a row-pool body (where the faulting runs
// on the borrowing thread): full size, every value writable.
TEST(PlanEmprunte, FreshLargePlanesOnThePoolAndInsideItsBodies) {
    const std::size_t n = (std::size_t(40) << 20) / sizeof(float) + 3;  // 40 MiB and a bit
    RowPool pool(2);
    ScopedRowPool portee(pool);
    {
        PlanEmprunte a(n);
        ASSERT_EQ(a->size(), n);
        a[0] = 1.0f;
        a[n - 1] = 2.0f;
        EXPECT_EQ(a[0] + a[n - 1], 3.0f);
    }
    std::atomic<int> bons{0};
    parallelForRows(2, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            PlanEmprunte b(n + 1 + static_cast<std::size_t>(y));
            b[b->size() - 1] = 5.0f;
            if (b->size() == n + 1 + static_cast<std::size_t>(y) && b[b->size() - 1] == 5.0f) ++bons;
        }
    });
    EXPECT_EQ(bons.load(), 2);
}

}  // namespace
}  // namespace vantorel::engine::ops
