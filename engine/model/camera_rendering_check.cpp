#include "engine/model/camera_rendering_check.h"

namespace vantorel::engine::ops {

// PLACEHOLDER: filled by its owner.
bool validerRenduBoitier(const CameraProfile&, std::string*) { return true; }

}  // namespace vantorel::engine::ops
