#pragma once
// A merged linear image as a 32-bit float LinearRaw DNG (linear sRGB, D65),
// and a merge result written with the identity of its first source.

#include <string>

#include "merge/merge_types.h"

namespace vantorel::merge {

struct DngOptions {
    std::string uniqueCameraModel = "Ardelune Merge";
    std::string make = "Ardelune";
    std::string model = "Merge";
    std::string software = "Ardelune Studio";
    float scale = 1.0f;  // applied before the samples map to the white level 65535
    bool deflate = false;
    float baselineExposure = 0;  // EV
};

// Writes "<path>.arl-tmp" and renames it to `path` on success; on failure
// no file is left at either name. French reason in *error (may be null).
bool writeLinearFloatDng(const std::string& path, const MergeImage& image, const DngOptions& options,
                         std::string* error);
// The same into the file open on `fd` (emptied first, left open; emptied
// again on failure): a name the caller reserved, never reopened.
bool writeLinearFloatDng(int fd, const MergeImage& image, const DngOptions& options, std::string* error);

// A successful merge output of `mode`: UniqueCameraModel "Ardelune <label>
// (<model>)", the reference's make and model, samples × 0.9 for HDR.
bool writeMergeDng(const std::string& path, const MergeOutput& output, MergeMode mode, std::string* error);
bool writeMergeDng(int fd, const MergeOutput& output, MergeMode mode, std::string* error);

}  // namespace vantorel::merge
