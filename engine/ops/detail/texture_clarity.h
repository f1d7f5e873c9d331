#pragma once
// Texture and clarity: local contrast of the luma at a fine and a mid-size
// scale, added equally to R, G and B.

#include "engine/compute/image_f32.h"
#include "engine/compute/suite_lignes.h"

namespace vantorel::engine::ops {

// texture and clarity on the slider scale (-100..100; 0 is neutral, both 0
// leave the image bit for bit). Display-range values; the change, at most
// 0.35 in size, fades out near black and white, and every sample ends in
// [0, 1]. Radii: 0.4 % (texture) and 2 % (clarity) of the diagonal, each a box
// applied twice. Offered to the thread's GPU residency or a GPU backend when
// the offload rule allows; otherwise on the CPU. A non-null suite takes
// every row once after its last change (on the CPU then, whatever the
// offload rule), the neutral settings included. Any thread.
void applyTextureClarity(ImageF32& image, double texture, double clarity, const SuiteLignes* suite = nullptr);

}  // namespace vantorel::engine::ops
