/*
 * Checks the two guards applied to parsed JSON: one bounds the nesting depth, the other turns a
 * number into an int64_t only if it lies in a given range.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "engine/model/json_bounds.h"

namespace vantorel::engine {
namespace {

using json = nlohmann::json;

// Builds nested arrays, the innermost one empty: 3 gives [[[]]], which counts as depth 3.
json imbrique(int niveaux) {
    return json::parse(std::string(std::size_t(niveaux), '[') + std::string(std::size_t(niveaux), ']'));
}

TEST(JsonBounds, DepthIsCountedWithoutRecursion) {
    EXPECT_TRUE(jsonProfondeurAuPlus(json(3)));
    EXPECT_TRUE(jsonProfondeurAuPlus(json::object()));
    EXPECT_TRUE(jsonProfondeurAuPlus(imbrique(kJsonProfondeurMax)));
    EXPECT_FALSE(jsonProfondeurAuPlus(imbrique(kJsonProfondeurMax + 1)));
    // Deep in one branch of an object only.
    json o = {{"a", 1}, {"b", {{"c", imbrique(kJsonProfondeurMax - 1)}}}};
    // The outer object and the one under b add two levels to the kJsonProfondeurMax - 1 below
    // them, so the depth is one over the default limit.
    EXPECT_FALSE(jsonProfondeurAuPlus(o));
    EXPECT_TRUE(jsonProfondeurAuPlus(o, kJsonProfondeurMax + 1));
    // Far deeper than any stack holds recursively.
    EXPECT_FALSE(jsonProfondeurAuPlus(imbrique(300000)));
}

// Fractions are cut toward zero and booleans are no numbers. 2^63 is the delicate bound: INT64_MAX
// rounds up to it as a double, so a plain comparison in double would let it through, while -2^63
// is exactly INT64_MIN and is accepted.
TEST(JsonBounds, WholeNumbersAreRangeCheckedBeforeConversion) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        json v;
        int64_t lo, hi;
        std::optional<int64_t> attendu;
    } cases[] = {
        {json(7), 0, 10, 7},
        {json(-3), -5, 5, -3},
        {json(2.9), 0, 10, 2},
        {json(-2.9), -5, 5, -2},
        {json(11), 0, 10, std::nullopt},
        {json(1e300), 0, INT64_MAX, std::nullopt},
        {json(-1e300), INT64_MIN, 0, std::nullopt},
        {json(inf), INT64_MIN, INT64_MAX, std::nullopt},
        {json(nan), INT64_MIN, INT64_MAX, std::nullopt},
        {json(0x1p63), INT64_MIN, INT64_MAX, std::nullopt},  // one past the largest int64_t
        {json(-0x1p63), INT64_MIN, INT64_MAX, INT64_MIN},
        {json(4294967298.0), 0, UINT32_MAX, std::nullopt},   // would wrap to 2 in 32 bits
        {json(uint64_t(1) << 63), INT64_MIN, INT64_MAX, std::nullopt},
        {json(true), 0, 1, std::nullopt},
        {json("3"), 0, 10, std::nullopt},
        {json(nullptr), 0, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.dump());
        EXPECT_EQ(jsonEntierDans(c.v, c.lo, c.hi), c.attendu);
    }
}

}  // namespace
}  // namespace vantorel::engine
