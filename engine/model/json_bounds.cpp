/*
 * Walks a JSON value with an explicit stack to limit its depth, and narrows JSON numbers to a
 * whole-number range without overflow.
 */
#include "engine/model/json_bounds.h"

#include <cmath>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantorel::engine {

bool jsonProfondeurAuPlus(const nlohmann::json& v, int maxDepth) {
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&v, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        // Only arrays and objects reach this test: [[1]] passes with maxDepth 2 and fails with 1,
        // since the inner array sits at depth 1.
        if (depth >= maxDepth) return false;
        for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return true;
}

std::optional<int64_t> jsonEntierDans(const nlohmann::json& v, int64_t lo, int64_t hi) {
    int64_t i = 0;
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) return std::nullopt;
        i = int64_t(u);
    } else if (v.is_number_integer()) {
        i = v.get<int64_t>();
    } else if (v.is_number_float()) {
        // Truncation comes before the range test, so 3.9 is accepted as 3 when hi is 3.
        const double d = std::trunc(v.get<double>());
        // [-2^63, 2^63): exactly the doubles that convert to int64_t.
        if (!(d >= -0x1p63 && d < 0x1p63)) return std::nullopt;
        i = int64_t(d);
    } else {
        return std::nullopt;
    }
    if (i < lo || i > hi) return std::nullopt;
    return i;
}

}  // namespace vantorel::engine
