#pragma once
// Targeted colour corrections: each selects the colours near a picked
// reference by soft windows in hue, saturation and lightness, then shifts
// them or pulls them towards the reference (skin uniformising).

#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/geometry_groups.h"

namespace vantorel::engine::ops {

// One correction compiled for the pixel loop (single precision).
struct TargetedColorPrepared {
    float refH = 0, refS = 0, refL = 0;  // HSL of the reference, degrees and 0..1
    float hueWidth = 0;                  // half-widths of the windows (degrees, 0..1, 0..1)
    float satWidth = 0;
    float lumWidth = 0;
    float softness = 0;       // share of each window that fades, 0..1
    bool hueSelective = false;  // reference saturation >= 0.1
    float hueShiftDeg = 0;    // -60..60
    float satFactor = 1;      // 0..2
    float lumAmount = 0;      // -0.9..0.9
    bool uniform = false;     // uniformising mode
    float uniHue = 0, uniChroma = 0, uniLum = 0;  // 0..1
    bool inactive = true;     // changes nothing
};

// Settings clamped to their ranges (not finite counts as 0). Pure.
TargetedColorPrepared prepareTargetedColor(const TargetedColor& tc);

// The selection weight, 0..1, of `tc` for the display colour (r, g, b). Pure.
float targetedColorWeight(const TargetedColor& tc, float r, float g, float b);

// Applies the corrections in list order, each seeing the colour as the
// earlier ones left it; touched pixels end in [0, 1]. With 0 <= previewIndex
// < list size, the pixels are then turned grey in proportion to how far they
// lie outside that correction's selection (measured on the original colour).
// An empty list, or only inactive corrections without a preview: nothing
// happens (bit for bit). Any thread.
void applyTargetedColor(ImageF32& image, const std::vector<TargetedColor>& list, int previewIndex);

}  // namespace vantorel::engine::ops
