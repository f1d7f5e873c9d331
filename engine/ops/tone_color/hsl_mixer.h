#pragma once
// The eight-band HSL mixer and the black-and-white mixer, on display-range
// values. Bands in order: red 0, orange 30, yellow 60, green 120, aqua 180,
// blue 240, purple 285, magenta 315 degrees.

#include <array>
#include <cstddef>
#include <functional>

#include "engine/compute/image_f32.h"
#include "engine/compute/simd.h"
#include "engine/model/tone_groups.h"

namespace vantorel::engine::ops {

// The value of eight band values at a hue in degrees (any value, wrapped):
// smoothstep between the two neighbouring band centres, a band's own value
// at its centre. Pure; any thread.
float hslBandValue(const std::array<float, 8>& bands, float hueDegrees);

// Shifts hue (a full slider turns 30 degrees), saturation and lightness per
// band; values -100..100 (clamped; infinite or NaN counts as 0). Pixels of
// chroma below 1e-4 are untouched and weak colours (chroma below 0.08) get a
// share of the shifts. All 24 values 0: nothing happens (bit for bit).
// Changed pixels end in [0, 1]. Offloaded to the calling thread's residency
// when it holds the image. Any thread.
void applyHslMixer(ImageF32& image, const std::array<HslBand, 8>& bands);
// applyHslMixer's CPU operations on n samples (a multiple of 3), for a pass
// of the caller's own over the rows: the same bits. Empty when all 24
// values are 0. Any thread.
std::function<void(float* p, std::size_t n)> hslMixerEnLignes(const std::array<HslBand, 8>& bands);
// hslMixerEnLignes on a road of the caller's (tests): lanes up to niveau,
// lowered to the kernels' level, and the AVX-512 road where larges and the
// processor has it. The same bits on every road.
std::function<void(float* p, std::size_t n)> hslMixerEnLignesParVoie(const std::array<HslBand, 8>& bands,
                                                                     simd::Niveau niveau, bool larges);

// applyHslMixer then applyVibranceSaturation, the mixer's HSL handed to the
// vibrance step without the round trip through RGB between them (the same
// pixels within a few units in the seventh digit); a pixel the mixer leaves
// alone comes out as from the two passes. Either neutral, or the image held
// by a residency: the two passes. Any thread.
void applyHslMixerVibrance(ImageF32& image, const std::array<HslBand, 8>& bands, double vibrance, double saturation);
// applyHslMixerVibrance's CPU operations on n samples (a multiple of 3), for
// a pass of the caller's own: the same bits. Empty when both are neutral.
std::function<void(float* p, std::size_t n)> hslMixerVibranceEnLignes(const std::array<HslBand, 8>& bands,
                                                                     double vibrance, double saturation);

// Turns the image to grey: Rec.709 luma plus 0.6 x band weight x chroma,
// clamped to [0, 1]; weights -100..100 (clamped; infinite or NaN counts as
// 0). With all weights 0 the result is the plain luma (no early return).
// Offloaded like applyHslMixer. Any thread.
void applyBwMix(ImageF32& image, const std::array<double, 8>& weights);

}  // namespace vantorel::engine::ops
