#pragma once
// Preparation of the camera-matched rendering of one photo: its RAW file read
// once, a colour model fitted to the camera's own JPEG (or a fall-back),
// calibration data added, and the whole checked and written as the
// camera-rendering text of a camera profile.

#include <array>
#include <string>

#include "engine/model/develop_params.h"
#include "engine/ops/camera/camera_rendering_tables.h"

namespace vantorel::engine::ops {

// Fills every field of *profile for the photo at rawPath and returns true;
// *message (when given) then holds "<model> : <origin>". On failure returns
// false with the French reason in *message; *profile is untouched. A null
// profile returns false at once. Any thread; one decoder per call.
bool preparerRenduBoitier(const std::string& rawPath, CameraProfile* profile, std::string* message);

// Moves a develop record to the camera-matched rendering of rawPath: on
// success replaces its camera-profile group and sets render version 13; on
// failure leaves it unchanged. False for a null record.
bool poserRenduBoitier(DevelopParams* params, const std::string& rawPath, std::string* message);

// Pieces of the preparation, open for tests.
namespace preparation {

// preparerRenduBoitier with the sensor data always unpacked by LibRaw, and
// nothing left for a decode to take.
bool preparerParLibRaw(const std::string& rawPath, CameraProfile* profile, std::string* message);

// The reference model whose calibration a camera shares; the model itself
// when it has none. *mappe tells whether a mapping took place.
std::string modeleDeReference(const std::string& modele, bool* mappe);

// Colour context of the white balance (R, G, B): camera values divided by the
// balance, adapted to D65 (Bradford) and expressed in Rec. 2020, scaled so
// that its nine entries average 1.
Matrice3 matriceContexteBalance(double r, double g, double b);

// Channel gains by reference model (1, 1, 1 for a camera without gains).
std::array<double, 3> gainsParModele(const std::string& reference);

// Crop fractions (left, top, right, bottom) after the decoder's orientation
// bits: 1 mirrors horizontally, 2 vertically, 4 swaps the axes.
std::array<double, 4> orienterCadre(std::array<double, 4> cadre, int flip);

}  // namespace preparation

}  // namespace vantorel::engine::ops
