#pragma once
// The single-precision sRGB transfers of fast_math.h over runs of samples,
// each sample on its own: the same bits as fastmath::decodeSrgb and
// fastmath::encodeSrgb on one float, at every vector level. The samples of
// a run have no order or channel; interleaved RGB rows pass as 3 w floats.
// Any thread.

#include <cstddef>

namespace vantorel::engine {

// v[i] = fastmath::decodeSrgb(v[i]) for i < n.
void decoderSrgbValeurs(float* v, std::size_t n);

// v[i] = fastmath::encodeSrgb(v[i] clamped to [0, 1]) for i < n; a NaN
// passes the clamp.
void encoderSrgbBornesValeurs(float* v, std::size_t n);

}  // namespace vantorel::engine
