#pragma once
// Accent: a one-slider enhancement toward the white balance and exposure
// an analysis stored in the settings, with its own tone, micro-contrast and
// protected vibrance.

#include "engine/compute/image_f32.h"
#include "engine/model/ai_groups.h"
#include "engine/model/raster_mask.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// Skin-tone weight of one RGB pixel from its hue (5..45 degrees) and
// saturation (0.08..0.72), 0..1.
float poidsTeintePeau(const float* rgb);
// Sky-tone weight of one RGB pixel from its hue (185..255 degrees) and
// saturation (above 0.05), 0..1; 0 for grey or black.
float poidsTeinteCiel(const float* rgb);

// Scene-referred (linear) step: moves the white balance by intensite/100 of
// the way from (temperature, tint) toward the analysed target, never
// raising a channel's gain above 1. Nothing unless analysed and intensite
// > 0. Render thread.
void appliquerAccentScene(ImageF32& image, const AccentSettings& a, double temperature, double tint, bool cat16,
                          const CancelToken* cancel);

// Display-encoded step: exposure part of the way toward the analysed target
// (not brightening bright images nor darkening dark ones), shadow lift and
// highlight compression from the percentiles, micro-contrast, and vibrance
// protecting skin and sky (the masks when valid, else colour weights).
// Results end in 0..1. Render thread; row pool.
void appliquerAccentAffichage(ImageF32& image, const AccentSettings& a, double exposure, const RasterMaskData& skin,
                              const RasterMaskData& sky, const CancelToken* cancel);

}  // namespace vantorel::engine::ops
