#include "engine/compute/plane_pool.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantorel::engine::ops
