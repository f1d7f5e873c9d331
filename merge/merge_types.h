#pragma once
// The records every merge step passes around: linear RGB images, decoded
// sources with their capture metadata, the HDR options and a merge's
// result. Plain values, moved from step to step. No Qt.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/cancel_token.h"

namespace vantorel::merge {

// The kind of merge; its label goes into the DNG's texts.
enum class MergeMode : int32_t { Hdr = 0, Panorama = 1, HdrPanorama = 2 };

// A linear RGB image: width × height × 3 floats, R, G, B interleaved, rows
// from the top; decoded sources lie in 0..1.
struct MergeImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> pixels;
};

// True when both sizes are positive and the samples are exactly width × height × 3.
bool isValid(const MergeImage& image);

// One decoded source and its capture metadata.
struct DecodedExposure {
    MergeImage image;
    double exposure = 1.0;       // shutter × ISO / 100 / aperture²
    bool exposureKnown = false;  // exposure was computed from the file's metadata
    std::string make;
    std::string model;
    std::string lens;
    float iso = 0;
    float aperture = 0;
    float shutter = 0;  // seconds
    float focalLength = 0;
    std::string captureTime;  // "%Y-%m-%dT%H:%M:%S", local time
    int32_t orientation = 1;
};

struct HdrOptions {
    bool align = true;        // align the exposures on the reference first
    float deghost = 1.0f;     // ghost-suppression strength; 0 switches it off
    int32_t alignLevels = 6;  // most halvings of the alignment pyramid
    bool normalise = true;    // scale so that the 99.5th-percentile luminance is 1
};

struct MergeOutput {
    bool ok = false;
    std::string error;  // French, when ok is false
    MergeImage image;
    // The first source's metadata (its image is left empty: only make and
    // model are read afterwards).
    DecodedExposure reference;
    int32_t referenceIndex = 0;   // HDR: the reference exposure
    double dynamicRangeEv = 0;    // HDR: dynamic range of the result
    std::vector<int32_t> seamInliers;  // panorama: matched points kept per seam
    double seamError = 0;              // panorama: residual alignment deviation
};

// A copy of the record's metadata, its image left empty.
DecodedExposure metadataCopy(const DecodedExposure& source);

// Progress of a long step: (step label, current, total); may be empty.
using MergeProgress = std::function<void(const std::string&, int32_t, int32_t)>;

// The text a raised cancel token ends a step with.
inline constexpr const char* kAnnule = "annule";

// One decoded source: a camera RAW decoded at full or half (`preview`) size
// to linear sRGB with the camera white balance, samples scaled to 0..1, and
// the relative exposure from its metadata. Empty, with the French reason in
// *error (may be null), when the file is not a RAW or does not decode. Any
// thread, several at once.
std::optional<DecodedExposure> decodeSource(const std::string& path, bool preview, std::string* error);

// The relative exposure shutter × ISO / 100 / aperture² (ISO and aperture
// left out when unknown); 0 without a shutter time or for a non-normal result.
double exposureOf(float shutter, float iso, float aperture);

}  // namespace vantorel::merge
