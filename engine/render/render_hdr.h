#pragma once
// The HDR render: the ordinary 8-bit picture and, in the same pass, a gain
// per pixel telling how far above display white it may be shown on a
// display with extra headroom.

#include <string>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/compute/render_types.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine {

struct RenderOutputHdr {
    int32_t width = 0;         // 0 when nothing was rendered
    int32_t height = 0;
    OctetsRendu rgb;  // exactly the bytes of render(); empty with garderFlottante
    ImageF32 flottante;  // with garderFlottante: the display-encoded floats, unquantised
    std::vector<float> gain;   // one per pixel, row by row, in 1 .. 2^headroom
    float gainMax = 1;         // largest gain; 1 without pixels
    std::string error;         // French message when the look is refused
};

// Renders like render() (the look prepared from the default store, no
// bench) and takes the gain plane from the scene-linear luminance after the
// dehaze stage, clamped to 1 .. 2^min(headroom, 8) (1 for a negative
// headroom). A cancellation, a failing stage, or settings whose geometry
// is not neutral (the gain plane cannot follow it yet) give the empty result
// without a message. garderFlottante hands out the floats in place of the
// bytes, for a caller that quantises them in another curve. Any thread.
RenderOutputHdr renderHdr(const ImageBuffer& source, const DevelopParams& params, float headroom,
                          const CancelToken* cancel, float iso, PrimairesSortie primaries, bool neural,
                          bool garderFlottante = false);

}  // namespace vantorel::engine
