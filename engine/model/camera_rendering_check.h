#pragma once
// Check of a camera profile's camera-rendering text, run by the develop JSON
// reader. PLACEHOLDER: filled by its owner.

#include <string>

#include "engine/model/look_groups.h"

namespace vantorel::engine::ops {

bool validerRenduBoitier(const CameraProfile& profile, std::string* error);

}  // namespace vantorel::engine::ops
