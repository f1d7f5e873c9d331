#pragma once
// Skin-blemish detection for portrait retouching: small dark or reddish
// dips inside the skin, each with a clean skin patch nearby to heal from.

#include <vector>

#include "engine/model/ai_groups.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// rgb: interleaved display-encoded R, G, B (0..1) of width x height; skin:
// one weight 0..1 per pixel; faceSize: face size in pixels. At most 80
// spots, strongest first, with positions and radius in image fractions
// (offsets in widths, like heal spots) and score = response / strongest
// response in (0, 1]. Empty for unusable input (under 8 x 8, wrong plane
// sizes), too little clear skin, or cancellation (flag may be null). Any
// thread; the blurs use the row pool.
std::vector<PortraitSettings::Tache> detecterImperfections(const std::vector<float>& rgb, int width, int height,
                                                           const std::vector<float>& skin, float faceSize,
                                                           const CancelToken* cancel);

}  // namespace vantorel::engine::ops
