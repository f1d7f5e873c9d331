#pragma once
// DNG camera profiles (".dcp" files, read by decode/dcp_file.h): the
// hue/saturation/value maps and the application of a profile to the working
// image.

#include "engine/compute/image_f32.h"
#include "engine/decode/dcp_file.h"
#include "engine/model/look_groups.h"

namespace vantorel::engine::dcp {

// Correlated colour temperature in kelvin of a chromaticity (McCamy).
double cctFromXy(double x, double y);

// Weight of the second calibration (0: first matrices only, 1: second only)
// for the camera values of a neutral surface.
double interpolationWeight(const DcpProfile& profil, const double neutre[3]);

// Applies a valid map to one linear triple in place at an intensity
// (1 = full, <= 0 or an invalid map: no change). Non-finite triples are
// left as they are.
void appliquerTableHsv(const TableHsv& table, float intensite, float* rgb);

}  // namespace vantorel::engine::dcp

namespace vantorel::engine::ops {

// Applies the profile to the linear Rec. 2020 image in place: camera values
// through the profile's matrices (interpolated for the white balance) into
// ProPhoto, its hue/saturation maps and, when appliquerLook, its look table,
// then back to Rec. 2020. The image is unchanged when the camera profile has
// no DCP path, the profile no colour matrix, or the camera matrices are empty
// or singular. Pixels with a non-finite channel are left as they are.
void applyCameraProfileDcp(ImageF32& image, const CameraProfile& camera, const dcp::DcpProfile& profil,
                           bool appliquerLook);

}  // namespace vantorel::engine::ops
