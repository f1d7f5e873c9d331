#pragma once
// The geometry of panorama joins: Harris corners with normalised luminance
// patches, a mutual nearest-neighbour matcher with a ratio test, a seeded
// RANSAC homography estimator and its least-squares fit. Free functions,
// no state, the caller's thread (the response plane uses the row pool).

#include <cstdint>
#include <utility>
#include <vector>

#include "merge/merge_types.h"

namespace vantorel::merge {

// A 3×3 projective transform, row-major; new values are the identity.
struct Homography {
    double h0 = 1, h1 = 0, h2 = 0, h3 = 0, h4 = 1, h5 = 0, h6 = 0, h7 = 0, h8 = 1;
    // ((h0 x + h1 y + h2) / w, (h3 x + h4 y + h5) / w), w = h6 x + h7 y + h8;
    // false, outputs untouched, when |w| < 1e-12.
    bool map(double x, double y, double* outX, double* outY) const;
};

// a · b: the transform that applies b first.
Homography compose(const Homography& a, const Homography& b);

struct FeatureOptions {
    int32_t maxPoints = 800;
    int32_t nmsRadius = 6;
    int32_t patchRadius = 4;  // border margin and descriptor radius
    float harrisK = 0.04f;
    float minResponse = 0.000001f;
};

struct FeaturePoint {
    float x = 0;
    float y = 0;
    float response = 0;
    std::vector<float> descriptor;  // (2 patchRadius + 1)² values, zero mean, unit norm (or all zero)
};

struct FeatureMatch {
    int32_t indexA = 0;
    int32_t indexB = 0;
    float score = 0;  // descriptor correlation
};

struct HomographyFit {
    Homography homography;
    int32_t inliers = 0;
    bool ok = false;
};

using PointList = std::vector<std::pair<float, float>>;

// Corners, strongest first; empty for an invalid image.
std::vector<FeaturePoint> detectHarris(const MergeImage& image, const FeatureOptions& options);
// Mutual best matches passing the ratio test, in increasing indexA.
std::vector<FeatureMatch> matchFeatures(const std::vector<FeaturePoint>& a, const std::vector<FeaturePoint>& b,
                                        float ratio);
// The homography mapping src onto dst from the largest consensus found in
// `iterations` draws of an MT19937 seeded with `seed`. Not ok when no
// consensus of four was found or when no final fit succeeds.
HomographyFit ransacHomography(const PointList& src, const PointList& dst, double threshold, int32_t iterations,
                               uint32_t seed);
// false, output untouched, when |det| < 1e-15.
bool invertHomography(const Homography& h, Homography* out);
// Least squares through the listed correspondences (h8 = 1); false when
// fewer than four or singular.
bool fitHomography(const PointList& src, const PointList& dst, const std::vector<int32_t>& indices, Homography* out);

}  // namespace vantorel::merge
