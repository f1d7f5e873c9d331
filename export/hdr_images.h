#pragma once
// The two pictures of one HDR render: a half-float extended-range image for
// screens with headroom (EDR) and an 8-bit sRGB image for ordinary screens.
// Reentrant; rows run on the engine's row pool, which the call waits for.

#include <QImage>

#include "engine/render/render_hdr.h"

namespace vantorel::exporter {

// RGBX 16-bit float, linear sRGB: each channel is gain × the linear value of
// the SDR byte, values above 1 kept; the fourth channel 1. Null when the
// render failed, is empty or its buffers do not match its size.
QImage imageEdrDepuisHdr(const engine::RenderOutputHdr& hdr);

// RGB 8-bit sRGB: a pixel without gain (exactly 1) is the SDR bytes; any
// other is gain × the linear value, clipped to 1 and encoded to sRGB. Null
// under the same conditions.
QImage imageAffichageDepuisHdr(const engine::RenderOutputHdr& hdr);

namespace detail {
// sRGB byte to linear (256 entries), built once.
const float* tableSrgbVersLineaire();
// The sRGB byte of a linear value in [0, 1]: round-to-nearest of the
// encoded value × 255, found among the 255 linear thresholds between bytes
// (exact up to single-precision rounding at a threshold).
uint8_t octetSrgb(float lineaire);
}  // namespace detail

}  // namespace vantorel::exporter
