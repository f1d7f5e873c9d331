#pragma once
// The rendering faithful to Adobe Standard (render version 12) from a
// photo's DCP camera profile, the settings a render really uses, and the
// helpers that find a camera's Adobe Standard profile and its default
// baseline exposure.

#include <array>
#include <string>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/ops/camera/base_rendering.h"
#include "engine/ops/camera/dcp_profile.h"

namespace vantorel::engine::ops {

// The default tone curve of the DNG reference rendering: sample i is the
// output at i / 1024.
extern const std::array<float, 1025> kCourbeAdobeParDefaut;

struct ReglagesRenduAdobe {
    double exposition = 0;                        // stops
    double noir = 0;                              // black level, fraction of white
    const dcp::TableHsv* tableLook = nullptr;     // the profile's look table, or null
    RappelLook rappelLook = nullptr;              // per-pixel look callback, or null
    const void* donneesLook = nullptr;            // its data
};

// The default tone curve at x: 0 below 0, 1 above 1, linear between samples.
float courbeAdobeParDefaut(float x);
// The exposure ramp: white at 1 / 2^max(exposition, 0), black level noir
// (fraction of white, clamped to [0, 0.99 white]) with a quadratic toe.
// Non-finite arguments are not replaced.
float rampeExpositionAdobe(float x, double exposition, double noir);
// The darkening curve of a negative exposure: x unchanged when exposition >= 0;
// 2^exposition x up to 0.25, then a parabola through (1, 1).
float expositionNegativeCourbe(float x, double exposition);

// The Adobe Standard-faithful rendering in place: exposure ramp in ProPhoto,
// the look table and callback, then the default tone curve with the hue kept.
// Pixels with a non-finite channel are untouched.
void applyRenduAdobeStandard(ImageF32& image, const ReglagesRenduAdobe& reglages);

// Exposure from the profile's baseline offset and the camera's baseline and
// white compensation, black 0 when the profile says "none" else 0.0015, and
// the profile's look table when valid; no look callback.
ReglagesRenduAdobe reglagesRenduAdobe(const CameraProfile& camera, const dcp::DcpProfile& profil);

// True when version 12 can render these settings: standard tone mapper, a
// DCP path that loads with a colour matrix, and a camera matrix.
bool renduAdobeStandardUtilisable(const DevelopParams& params);

// The settings to render: source itself, or copie overwritten with source
// lowered to version 9 (sigmoid tone mapper, or version 12 without a usable
// profile; the latter reports once per DCP path on standard error). Any thread.
const DevelopParams& paramsRenduEffectifs(const DevelopParams& source, DevelopParams& copie);

// Path of the camera's Adobe Standard DCP file, empty when none is found.
// Looks in the Camera Raw folders, then in the program's data folder
// ($XDG_DATA_HOME or ~/.local/share, "Ardelune/Ardelune Studio/CameraProfiles/Adobe Standard"),
// both as the engine options hold them.
std::string cheminAdobeStandardPour(const std::string& marque, const std::string& modele);

// The baseline exposure in stops: valeur when connue and finite, else a
// default by make (Sony 0.35, or 0.1 for the ILCE-7RM3; Canon 0.25; others 0).
double expositionDeBaseAdobe(const std::string& marque, const std::string& modele, bool connue, double valeur);

}  // namespace vantorel::engine::ops
