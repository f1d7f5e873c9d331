#pragma once
// Internal to the develop record: the camera-rendering text as the develop
// JSON text embeds it. Include only from .cpp files.

#include <string>

#include "engine/model/json_fields.h"

namespace vantorel::engine::jsonio {

// Copying or serialising a JSON value recurses once per nesting level, so a
// hostile text nested a hundred thousand deep would overflow the stack of a
// render thread. A prepared camera rendering is a few levels deep.
constexpr int kRenderingTextMaxDepth = 128;

// Whether no array or object in v is nested deeper than maxDepth levels
// (a scalar is depth 0). Iterative: safe on any depth.
bool depthAtMost(const Json& v, int maxDepth);

// The compact text of a camera-rendering value. False, text untouched, when
// the value is nested too deep to be serialised safely.
bool renderingTextOf(const Json& value, std::string* text);

// The JSON value a camera-rendering text stands for. False when the text is
// not JSON or is nested too deep to be embedded safely.
bool renderingValueOf(const std::string& text, Json* value);

}  // namespace vantorel::engine::jsonio
