#pragma once
// The detail stages (engine/render/stages.h lists the stages).

#include "engine/ops/stage_descriptor.h"

namespace vantorel::engine::ops {

// Capture sharpening (captureSharpen, captureSharpenRadius).
extern const DescripteurEtage kEtageNetteteCapture;
// The AI denoise and deblur when allowed, the deblur inside masks, then
// sharpening and noise reduction with the ISO floor of the automatic mode
// (detail, the masks' deblur).
extern const DescripteurEtage kEtageDetail;
// Defringe (defringe).
extern const DescripteurEtage kEtageDefringe;
// Texture and clarity (texture, clarity).
extern const DescripteurEtage kEtageTextureClarte;

}  // namespace vantorel::engine::ops
