#pragma once
// The white-balance eyedropper measured through the render: the sliders that
// make a sampled colour come out of the photo's own rendering neutral, so
// that what the camera-matched rendering does after the white balance is
// counted too.

#include "engine/compute/render_types.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/ops/tone_color/white_balance.h"

namespace vantorel::engine {

// What a search through the render found, beside the sliders.
struct BalanceParRendu {
    ops::WhiteBalanceSliders sliders;
    // The rendered colour's largest log ratio to green at the sliders
    // (0: neutral); infinite when the render never measured it.
    double ecart = 0;
    int rendus = 0;         // renders of the patch made
    bool parRendu = false;  // false: the slider model's inverse alone
};

// The sliders that make the linear colour `rgb` (0..1, in the colour state
// `etat` of the photo's base) render neutral with `params`. Starts from the
// inverse of the model of the photo's render version (exact for render
// version 1, whose multipliers are the last word on neutrals, which is then
// the answer) and corrects temperature and tint with secant steps on renders
// of a small uniform patch through every per-pixel stage of the render (the
// camera rendering, negative, exposure, tone and colour tools, the look and
// its grading, film simulation) without the stages that read a pixel's place
// or its neighbours (flat field, lens, retouches, sharpening, dehaze,
// texture, masks, geometry, grain, vignette). A colour that renders near
// white is measured at a lower level.
// Not found as the model says (black, clipped, non-finite); when a render is
// refused, the model's inverse is returned with parRendu false. Within the
// sliders' ranges, else at the nearest edge. Any thread.
BalanceParRendu whiteBalanceThroughRender(const double rgb[3], ImageBuffer::ColorState etat,
                                          const DevelopParams& params,
                                          PrimairesSortie primaries = PrimairesSortie::Srgb);

}  // namespace vantorel::engine
