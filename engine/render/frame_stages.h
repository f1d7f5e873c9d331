#pragma once
// The render frame's own stages, between the tone mapper and the detail
// stages: they join the camera rendering with the photo's look and the
// display encoding (engine/render/stages.h lists the stages).

#include "engine/ops/stage_descriptor.h"

namespace vantorel::engine {

// The base rendering of the render version with an HSV-table look inside
// it, or the table alone after the base step when the version has none; at
// version 13 the camera tone, except under the sigmoid, then the table (the
// camera profile: a camera rendering changed only in its tone and finishing
// resumes here).
extern const ops::DescripteurEtage kEtageCourbeBase;
// The look's RGB table.
extern const ops::DescripteurEtage kEtageProfilLookRgb;
// To the output primaries, then to the display encoding; at version 13 to
// linear sRGB with the camera rendering's gamut compression, then after the
// encoding its residual finishing and its output primaries.
extern const ops::DescripteurEtage kEtageVersAffichage;

}  // namespace vantorel::engine
