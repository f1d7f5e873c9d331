#pragma once
// Detail: colour noise, luminance noise and sharpening on a luma plane and
// three colour-difference planes, with separable box blurs whose radii follow
// the image diagonal; the ISO curve and the camera noise profiles that raise
// the noise-reduction amounts to a floor.

#include <string_view>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/suite_lignes.h"
#include "engine/model/develop_params.h"

namespace vantorel::engine::ops {

// Noise-reduction amounts on the slider scale (0..100).
struct NoiseAmounts {
    double luminance = 0;
    double color = 0;
};

// One measured point of a camera noise profile.
struct NoiseProfilePoint {
    double iso;
    double luminance;
    double color;
};

// A built-in camera noise profile: make and model in upper case, points in
// ascending ISO order.
struct NoiseProfile {
    const char* maker;
    const char* model;
    const NoiseProfilePoint* points;
    int pointCount;
};

// The ISO curve: (0, 0) below ISO 400, rising to (25, 30) at 3200 and
// (35, 40) from 12800 on. Any thread.
NoiseAmounts autoNoiseParamsForIso(float iso);
// The settings the detail stage applies at the photo's ISO: in the ISO mode
// (autoNoise, iso > 0) the noise amounts raised to that ISO's floor.
DevelopParams::Detail detailALIso(const DevelopParams::Detail& detail, float iso);

// The ISO curve of `iso` moved by the camera's measured profile (exactly the
// profile's pair at its own ISO, interpolated between points, each amount
// clamped to 0..100). Without a profile, or for iso <= 0, the ISO curve of
// iso itself. Make and model as stored in the photo (case and white space do
// not matter; the make counts up to its first space). Any thread.
NoiseAmounts profiledNoiseParams(std::string_view maker, std::string_view model, double iso);
bool hasNoiseProfile(std::string_view maker, std::string_view model);
int noiseProfileCount();

// Box passes over a plane of width x height floats (row-major): each value
// becomes the mean of the 2 radius + 1 values around it along the row
// (boxBlurH) or the column (boxBlurV), positions past the ends taking the end
// value. A running sum in single precision: the cost per value does not
// depend on the radius. dst is resized to the plane; it must not be src.
// radius < 0 counts as 0. Row- (H) and column-parallel (V). Any thread.
void boxBlurH(const std::vector<float>& src, std::vector<float>& dst, int width, int height, int radius);
void boxBlurV(const std::vector<float>& src, std::vector<float>& dst, int width, int height, int radius);
void boxBlurH(const PlanF32& src, PlanF32& dst, int width, int height, int radius);
void boxBlurV(const PlanF32& src, PlanF32& dst, int width, int height, int radius);
// boxBlurH into a temporary, then boxBlurV into the returned plane.
std::vector<float> boxBlur(const std::vector<float>& plane, int width, int height, int radius);

// Sharpening (sharpenAmount 0..150, sharpenRadius 0.5..3 px, sharpenDetail
// 0..100), luminance and colour noise (0..100) of display-range values; the
// profile mode (profiledNoise with profiledIso > 0) raises the noise amounts
// to the camera's profile first. All amounts 0: the image stays bit for bit;
// otherwise every sample ends in [0, 1]. The ISO mode (autoNoise) belongs to
// the caller. Offered to the thread's GPU residency or a GPU backend when the
// offload rule allows; otherwise on the CPU. A non-null suite takes every
// row of the result once, after its last write (on the CPU, never offered to
// a GPU). Any thread.
void applyDetail(ImageF32& image, const DevelopParams::Detail& detail, const SuiteLignes* suite = nullptr);
// True when applyDetail leaves every image as it is with these settings.
bool detailNeutre(const DevelopParams::Detail& detail);

namespace detail {
// The luminance-noise threshold T for strength U (0..1): the engine options'
// detailLuminanceThreshold (ARL_DETAIL_T_LUM) when set, else 0.02 + 0.06 U.
float detailSeuilLuminance(float strength);
}  // namespace detail

}  // namespace vantorel::engine::ops
