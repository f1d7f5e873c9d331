#pragma once
// The masks stage (engine/render/stages.h lists the stages).

#include "engine/ops/stage_descriptor.h"

namespace vantorel::engine::ops {

// Portrait retouching, relief, landscape, then the local masks (portrait,
// relief, paysage, masks: every mask change counts here).
extern const DescripteurEtage kEtageMasques;

}  // namespace vantorel::engine::ops
