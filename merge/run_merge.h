#pragma once
// The merge engine's entry point: decodes a request's sources in order and
// hands them to the HDR fusion, the panorama stitcher or the HDR panorama.

#include <string>
#include <vector>

#include "merge/hdr.h"
#include "merge/merge_types.h"
#include "merge/panorama.h"

namespace vantorel::merge {

struct MergeRequest {
    MergeMode mode = MergeMode::Hdr;
    std::vector<std::string> paths;                // HDR or panorama sources, in order
    std::vector<std::vector<std::string>> groups;  // HDR panorama: one series per position
    HdrOptions hdr;
    PanoOptions pano;
    bool preview = false;  // decode at half size
};

// Runs one merge on the calling thread; progress on that thread; `cancel`
// polled before each source and inside the fusion steps ("annule").
MergeOutput runMerge(const MergeRequest& request, const MergeProgress& progress, const CancelToken* cancel);

}  // namespace vantorel::merge
