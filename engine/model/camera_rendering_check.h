#pragma once
// Check of a camera profile's camera-rendering text, run by the develop JSON
// reader, the renderer and the export before a camera-matched rendering.

#include <string>

#include "engine/model/look_groups.h"

namespace vantorel::engine::ops {

// True when the profile's camera-rendering text ("boitierTramevoile") can be
// used: a JSON object held in its compact form (no white space, object keys
// in byte order, numbers in their shortest form), nested no deeper than a
// prepared rendering can be. Otherwise false and, when error is not null, the
// French reason ("Rendu v13 sans préparation boîtier" for an empty text, the
// JSON library's message for a text that is not JSON). Reads only the text;
// never throws; any thread.
bool validerRenduBoitier(const CameraProfile& profile, std::string* error);

}  // namespace vantorel::engine::ops
