#pragma once
// Landscape enhancement: deeper, richer sky and vegetation inside their
// stored masks, and golden-hour warmth over the whole picture.

#include "engine/compute/image_f32.h"
#include "engine/model/ai_groups.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// Vegetation hue weight of one RGB pixel: 1 from 60 to 150 degrees of hue,
// smooth ramps over 40..60 and 150..170, 0 without hue.
float poidsVertJaune(const float* rgb);

// In place on the display-encoded image. ciel and vegetation (0..100) act
// only through valid masks; heureDoree (0..100) needs none. Cancellation
// (flag may be null) during the detail computation leaves the image
// unchanged. Render thread; row pool.
void appliquerPaysage(ImageF32& image, const PaysageSettings& p, const CancelToken* cancel);
// True when appliquerPaysage leaves every image as it is with these settings.
bool paysageNeutre(const PaysageSettings& p);

}  // namespace vantorel::engine::ops
