#pragma once
// Pastes the stored generative-fill patches of the settings' "genFills"
// list back into the working image.

#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/retouch_groups.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// Composites every usable entry (genFillUtilisable) in list order: the
// square of side ws * W pixels (both ways, in image widths) at (wx * W,
// wy * H), the patch sampled bilinearly and written as byte / 255 without
// colour conversion, through the entry's mask when it has one. The cancel
// flag (may be null) is tested before every row; what is done stays.
// Calling thread only.
void applyGenFills(ImageF32& image, const std::vector<GenFillSettings>& fills, const CancelToken* cancel);

}  // namespace vantorel::engine::ops
