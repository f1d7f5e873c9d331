#include <gtest/gtest.h>

#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

TEST(DevelopJson, DefaultRecordRoundTrips) {
    const DevelopParams d;
    const std::string text = toJson(d);
    EXPECT_EQ(text, toJson(d));
    DevelopParams back;
    back.renderVersion = 7;
    std::string err;
    ASSERT_TRUE(fromJson(text, &back, &err)) << err;
    EXPECT_EQ(back, d);
}

}  // namespace
}  // namespace vantorel::engine
