#pragma once
// Relief: micro-contrast from the attenuated luminance detail, optionally
// sparing faces.

#include "engine/compute/image_f32.h"
#include "engine/model/ai_groups.h"
#include "engine/model/raster_mask.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// In place. force -100..100 (clamped; 0 or not finite: nothing happens);
// positive forces add up to 1.5 x the detail, negative ones remove up to
// 1 x. With epargnerVisages and a valid face mask, faces keep their detail
// in proportion to the mask. Results never go below 0. Images of 2 pixels
// or less on a side are left alone; cancellation (flag may be null) before
// the pixel pass leaves the image unchanged. Render thread; row pool.
void appliquerRelief(ImageF32& image, const ReliefSettings& r, const RasterMaskData& faces,
                     const CancelToken* cancel);
// True when appliquerRelief leaves every image as it is with these settings.
bool reliefNeutre(const ReliefSettings& r);

}  // namespace vantorel::engine::ops
