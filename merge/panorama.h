#pragma once
// Panorama stitching of an ordered row of overlapping photos: joins of
// consecutive photos by homographies, chained onto the middle photo's
// plane, projected with feathering weights and blended by a Laplacian
// pyramid, then cropped to the covered rectangle or edge-filled. No Qt.

#include <cstdint>
#include <string>
#include <vector>

#include "merge/hdr.h"
#include "merge/merge_types.h"

namespace vantorel::merge {

struct PanoOptions {
    int32_t projection = 0;  // 0 planar; 1 cylindrical (not built: every panorama is planar)
    int32_t bands = 5;       // pyramid levels of the blend (at least 2)
    double ransacThreshold = 3.0;
    bool cropInscribed = true;
    bool stretchEdges = false;
};

struct PanoResult {
    bool ok = false;
    std::string error;
    MergeImage image;
    std::vector<int32_t> seamInliers;
    double seamError = 0;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
};

// Stitches the photos (consumed) in shooting order; "annule" when `cancel`
// is raised at a checkpoint. The canvas is refused beyond 4 × the photos'
// total area or 600 MP.
PanoResult mergePanorama(std::vector<MergeImage> photos, const PanoOptions& options, const MergeProgress& progress,
                         const CancelToken* cancel);

MergeOutput fusePanorama(std::vector<MergeImage> photos, const PanoOptions& options, const MergeProgress& progress,
                         const CancelToken* cancel);

// One bracketed series per camera position, each fused without
// normalisation, stitched, then normalised as one image.
MergeOutput fuseHdrPanorama(std::vector<std::vector<DecodedExposure>> positions, const HdrOptions& hdr,
                            const PanoOptions& options, const MergeProgress& progress, const CancelToken* cancel);

// Whether a canvas of (extentX + 1) × (extentY + 1) pixels may be made for
// photos of `sourcesArea` pixels in all: each extent 0..59999, the area at
// most 4 × sourcesArea and 600 MP; otherwise false with the reason.
bool panoramaCanvasFits(double extentX, double extentY, double sourcesArea, std::string* error);

// The largest rectangle of nonzero mask bytes, [x0, x1) × [y0, y1); all
// zero when none.
void largestCoveredRectangle(const std::vector<uint8_t>& mask, int width, int height, int* x0, int* y0, int* x1,
                             int* y1);

}  // namespace vantorel::merge
