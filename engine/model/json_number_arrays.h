#pragma once
// Internal to the develop record: fixed-length number arrays of the develop
// JSON text (coefficients, statistics, matrices). Include only from .cpp files.

#include <array>
#include <cmath>
#include <cstddef>

#include "engine/model/json_fields.h"

namespace vantorel::engine::jsonio {

// The member under key, or null when absent.
inline const Json* findMember(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// All or nothing: *out is replaced only when v is an array of exactly N
// numbers (all finite when requireFinite). Never an error.
template <std::size_t N>
bool takeNumberArray(const Json& v, std::array<double, N>* out, bool requireFinite = false) {
    if (!v.is_array() || v.size() != N) return false;
    std::array<double, N> vals{};
    for (std::size_t i = 0; i < N; ++i) {
        if (!v[i].is_number()) return false;
        vals[i] = v[i].get<double>();
        if (requireFinite && !std::isfinite(vals[i])) return false;
    }
    *out = vals;
    return true;
}

// Element by element: when v is an array of exactly N elements, each number
// replaces the value at its position; anything else leaves *out unchanged.
template <std::size_t N>
void takeNumbersEach(const Json& v, std::array<double, N>* out) {
    if (!v.is_array() || v.size() != N) return;
    for (std::size_t i = 0; i < N; ++i)
        if (v[i].is_number()) (*out)[i] = v[i].get<double>();
}

// An array of the N numbers; a non-finite one is written as its fallback.
template <std::size_t N>
Json numberArray(const std::array<double, N>& vals, const std::array<double, N>& fallback) {
    Json a = Json::array();
    for (std::size_t i = 0; i < N; ++i) a.push_back(doubleValue(vals[i], fallback[i]));
    return a;
}

}  // namespace vantorel::engine::jsonio
