#pragma once
// HDR from a bracketed series: whole-pixel alignment by median threshold
// bitmaps, a per-channel mid-tone weighted blend with ghost suppression,
// and a scale that puts the bright end at 1. No Qt.

#include <cstdint>
#include <string>
#include <vector>

#include "merge/merge_types.h"

namespace vantorel::merge {

struct HdrMergeResult {
    bool ok = false;
    std::string error;  // French, when ok is false
    MergeImage image;   // same size as the exposures
    // Per exposure, in input order: its shift, dy in the high 32 bits and dx
    // in the low 32 bits (both signed); 0 for the reference or no shift.
    std::vector<int64_t> offsets;
    int32_t referenceIndex = 0;
    float dynamicRangeEv = 0;  // log2 of the 99.5th over the 0.1th percentile luminance
};

// Packs and unpacks a shift as the offsets hold it.
int64_t packShift(int32_t dx, int32_t dy);
int32_t shiftX(int64_t packed);
int32_t shiftY(int64_t packed);

// The shift (dx, dy), packed, such that reference(x, y) ≈ moving(x − dx,
// y − dy), searched on a pyramid of at most maxLevels halvings (±127 px
// with 6). 0 when the sizes differ or an image is invalid.
int64_t alignMTB(const MergeImage& reference, const MergeImage& moving, int32_t maxLevels);

// out(x, y) = image(clamp(x − dx), clamp(y − dy)): the edges repeated.
MergeImage shiftImage(const MergeImage& image, int32_t dx, int32_t dy);

// Fuses two or more exposures of equal size (moved in; the non-reference
// images may be replaced by their aligned copies). Reports its steps to
// `progress` and polls `cancel` on the calling thread; the per-pixel work
// runs on the engine's row pool. A raised cancel gives "annule".
HdrMergeResult mergeHdr(std::vector<DecodedExposure> exposures, const HdrOptions& options,
                        const MergeProgress& progress, const CancelToken* cancel);

// mergeHdr as a merge result, with the first exposure's metadata as reference.
MergeOutput fuseHdr(std::vector<DecodedExposure> exposures, const HdrOptions& options,
                    const MergeProgress& progress, const CancelToken* cancel);

}  // namespace vantorel::merge
