#pragma once
// Portrait retouching from the stored face analysis: blemish healing, skin
// smoothing, shine reduction, face brightening, dark circles, eye whites,
// red eyes, iris detail and teeth whitening. No model runs here.

#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/ai_groups.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// Radii in pixels derived from the face size (echelle * image height).
struct RayonsPortrait {
    float preFlou = 1;      // pre-smoothing of the skin smoothing
    float guide = 2;        // guided-filter window of the skin smoothing
    float contourPeau = 1;  // feather of the skin, face and under-eye masks
    float contourYeux = 1;  // feather of the eye masks, radius of the iris detail
};

RayonsPortrait rayonsPortrait(const PortraitSettings& p, int imageHeight);

// In place on the display-encoded image. Nothing happens unless visages >= 1
// and an amount is not 0. Blemishes heal over the whole image; everything
// else works on the face box and is written back only where it changed,
// clamped to 0..1 (non-finite results never reach the image). A cancelled
// run (flag may be null) keeps only the heal. Render thread; uses the row
// pool.
void appliquerPortrait(ImageF32& image, const PortraitSettings& p, const CancelToken* cancel);
// True when appliquerPortrait leaves every image as it is with these settings.
bool portraitNeutre(const PortraitSettings& p);

// Skin smoothing of an interleaved RGB box in place: frequency separation
// whose middle layer is replaced by a guided-filter version, in proportion
// amount * 0.85 * weight; fine texture stays. Nothing for bad sizes or
// amount <= 0.
void lisserPeau(std::vector<float>& rgb, int width, int height, const std::vector<float>& weights, float amount,
                float preRadius, float guideRadius, const CancelToken* cancel);

}  // namespace vantorel::engine::ops
