#pragma once
// Applying a look's hue/saturation/value table: per pixel inside the base
// renderings, or over a whole image.

#include "engine/compute/image_f32.h"
#include "engine/render/look_context.h"

namespace vantorel::engine::looks {

// What rappelTableLook receives: the look data and its intensity (1 = full).
struct ContexteTableLook {
    const ProfilLookDonnees* look = nullptr;
    float intensite = 0;
};

// Per-pixel look callback of the base renderings: applies the look's table
// to one linear ProPhoto triple in place. context points to a
// ContexteTableLook; reads shared data only, any number of threads at once.
void rappelTableLook(const void* context, float* rgb);

// Applies the look's table to a linear Rec. 2020 image at an intensity
// (<= 0 or an invalid table: no change), through linear ProPhoto. Pixels with
// a non-finite channel are untouched.
void appliquerTable(ImageF32& image, const ProfilLookDonnees& look, double intensity);

}  // namespace vantorel::engine::looks
