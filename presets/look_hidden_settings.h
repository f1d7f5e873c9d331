#pragma once
// The develop settings a Camera Raw look carries besides its table (its
// hidden settings), and the part of any settings that a look may carry.
// Pure functions of their arguments; any thread, but not from inside a
// look-profile name resolver (the XMP conversion may call it).

#include <string>

#include "engine/model/develop_params.h"

namespace vantorel::presets {

// The settings of the look XMP, converted as a Camera Raw preset (no photo)
// and restricted with restreindreAuxReglagesCaches; the default settings
// when the text does not convert. Never fails.
engine::DevelopParams reglagesCachesProfilLook(const std::string& xmp);

// Default settings but for tone (contrast, highlights, shadows, whites,
// blacks), presence, the parametric and point curves, HSL, colour grading,
// split toning, calibration and the render curve's sigmoid contrast and
// skew, which come from reglages. Exposure, render-curve mode, negative
// conversion, camera profile, look profile, targeted colours and look
// matching stay at their defaults, like everything else.
engine::DevelopParams restreindreAuxReglagesCaches(const engine::DevelopParams& reglages);

}  // namespace vantorel::presets
