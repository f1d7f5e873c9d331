#pragma once
// Internal to the develop record: the point-list form of a curve in the
// develop JSON text, shared by the point curves and the local masks' curve.
// Include only from .cpp files.

#include <vector>

#include "engine/model/json_fields.h"
#include "engine/model/tone_groups.h"

namespace vantorel::engine::jsonio {

// An array of [x, y] pairs in list order; a non-finite coordinate is written
// as 0.
Json curvePointsValue(const std::vector<CurvePoint>& points);

// Every element of an array that is an array of exactly two numbers becomes
// one point, in order; other elements are skipped and a value that is not an
// array gives no points. Never throws WrongKind.
std::vector<CurvePoint> readCurvePoints(const Json& value);

}  // namespace vantorel::engine::jsonio
