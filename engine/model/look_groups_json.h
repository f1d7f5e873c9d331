#pragma once
// Internal to the develop record: the camera-rendering text as the develop
// JSON text embeds it. Include only from .cpp files.

#include <string>

#include "engine/model/json_bounds.h"
#include "engine/model/json_fields.h"

namespace vantorel::engine::jsonio {

// The compact text of a camera-rendering value. False, text untouched, when
// the value is nested too deep to be serialised safely (jsonProfondeurAuPlus).
bool renderingTextOf(const Json& value, std::string* text);

// The JSON value a camera-rendering text stands for. False when the text is
// not JSON or is nested too deep to be embedded safely.
bool renderingValueOf(const std::string& text, Json* value);

}  // namespace vantorel::engine::jsonio
