#pragma once
// Dehaze: removes atmospheric haze (positive amounts) or adds it (negative).
// A global form subtracts one veil level and re-stretches the tones; a local
// form follows a dark-channel haze model with a transmission that varies over
// the picture. The veil level and the air light are cached by image content
// (8 entries each, least recently used replaced), so repeated renders of one
// picture pay only the pixel pass.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/render_types.h"
#include "engine/compute/suite_lignes.h"

namespace vantorel::engine::ops {

// Global form. amount -100..100 (0, infinite or NaN: the image stays bit for
// bit); luma: the working space's weights; keepHeadroom keeps values above 1
// (exact power there) instead of capping at 1; veilFromProxy estimates the
// veil on a reduced copy; densityHaze gives dense (bright dark-channel)
// pixels more of the added haze. A non-null suite takes every row once after
// its last change, a neutral amount included. Row-parallel; any thread.
void applyDehaze(ImageF32& image, double amount, const LumaCoeffs& luma, bool keepHeadroom, bool veilFromProxy,
                 bool densityHaze, const SuiteLignes* suite = nullptr);

// Local form. Non-finite samples become 1 (+inf) or 0 (-inf, NaN) first.
// airLight: a positive finite value, else estimated; size < 1: the longer
// image side (the dark channel is blurred at 2 % of it). suite: as for the
// global form. Row-parallel; any thread.
void applyDehazeLocal(ImageF32& image, double amount, bool keepHeadroom, float airLight, int size,
                      const SuiteLignes* suite = nullptr);

// The veil level, 0..0.6: the 20th percentile of the row minima of
// min(R, G, B), on a reduced copy of at most 256 pixels a side when
// veilFromProxy. 0 for an empty image. Cached; any thread.
float estimateDehazeVeil(const ImageF32& image, bool veilFromProxy);
// The air light, 0.05..1: the 99.5th percentile of the blurred dark channel
// of a reduced copy. 1 for an empty image. Cached; any thread.
float estimateDehazeAirLight(const ImageF32& image);
// Blur radius of the dark channel for an image side: max(0.02 size, 1).
float sigmaCanalSombre(int size);
// Estimates computed (cache misses) since start.
uint64_t dehazeVeilComputeCount();
uint64_t dehazeAirComputeCount();

// The settings of the global removal's stretch: veil offset h, gain k,
// power gamma, saturation a, the stretch tabulated over 0..1 in 1024 steps
// (one more entry for 1), the ceiling (infinite when the headroom is kept).
struct DehazeEtirement {
    float h = 0, k = 1, gamma = 1, a = 1;
    LumaCoeffs luma{};
    float ceiling = 1;
    std::array<float, 1025> table{};
};

// A picture read through a table: width x height interleaved RGB pixels of
// 16-bit samples, each standing for table[sample] (65536 entries).
struct SourceParTable {
    const uint16_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    const float* table = nullptr;
};
inline constexpr std::size_t kDehazeValeursTable = 65536;

// estimateDehazeVeil of the picture the source stands for, without making
// it: the same value, from the same cache entry. Any thread.
float estimateDehazeVeil(const SourceParTable& source, bool veilFromProxy);

// applyDehaze of a positive finite amount on the picture the source stands
// for, in two steps with its bits: each sample v becomes canal()[v] (the
// stretched channel of table[v]), then melanger mixes each pixel's stretched
// channels. Measures the veil (cached) when made. Any thread once made.
class DehazeParTable {
public:
    DehazeParTable(const SourceParTable& source, double amount, const LumaCoeffs& luma, bool keepHeadroom,
                   bool veilFromProxy);
    const float* canal() const { return canal_.data(); }
    // n interleaved RGB pixels of stretched channels, in place.
    void melanger(float* px, std::size_t n) const;

private:
    DehazeEtirement e_;
    std::vector<float> canal_;
};

namespace detail {
// The stretch of a removal amount s (0..1] over a veil level.
DehazeEtirement dehazeEtirement(float s, float veil, const LumaCoeffs& luma, bool keepHeadroom);
// The stretch and saturation of n interleaved RGB pixels in place; with
// `vectorise`, eight at a time where the processor allows, with the same
// bits as one at a time.
void dehazeEtirerPixels(float* px, std::size_t n, const DehazeEtirement& e, bool vectorise);
// Non-finite samples of the local form replaced: +inf by 1, -inf and NaN
// by 0.
void dehazeNettoyer(float* samples, std::size_t n, bool vectorise);
// The dark channel of n interleaved RGB pixels: the smallest channel, 0 for
// NaN or a value not above 0, 1 for +inf.
void dehazeCanalSombre(const float* px, float* dark, std::size_t n, bool vectorise);
// The local form on n pixels in place with their blurred dark channel, for
// an amount s in -1..1 and an air light > 0.
void dehazeLocalPixels(float* px, const float* dark, std::size_t n, float s, float airLight, float ceiling,
                       bool vectorise);
// (Each with `vectorise`: eight pixels at a time where the processor
// allows, with the bits of the one-pixel form.)
// The content fingerprint of the caches: the size and at most 256 x 256
// sampled pixels, mixed from `seed`.
uint64_t dehazeEmpreinte(const ImageF32& image, uint64_t seed);
// The level of the reduced copy: the smallest L with both sides shifted by L
// at most 256, or a side that would vanish at L + 1.
int dehazeNiveauProxy(int width, int height);
ImageF32 proxyDyadique(const ImageF32& image, int level);
// The three-box Gaussian approximation of a plane, in place.
void flouGaussienPlan(std::vector<float>& plane, int width, int height, float sigma);
void flouGaussienPlan(PlanF32& plane, int width, int height, float sigma);
}  // namespace detail

}  // namespace vantorel::engine::ops
