#pragma once
// The tone and colour stages (engine/render/stages.h lists the stages).

#include <memory>

#include "engine/ops/stage_descriptor.h"
#include "engine/ops/tone_color/dehaze.h"

namespace vantorel::engine::ops {

// Negative conversion (negative).
extern const DescripteurEtage kEtageNegatif;
// White balance: the multiplier model, CAT16 from version 2 (temperature, tint).
extern const DescripteurEtage kEtageBalanceBlancs;
// Exposure (exposure).
extern const DescripteurEtage kEtageExposition;
// Dehaze, depth light, atmosphere with the masks' atmospheres, then the
// accent's scene step (the look's id and amount, dehaze, lumiereProfondeur,
// atmosphere, accent, the masks' atmospheres).
extern const DescripteurEtage kEtageDehaze;
// The dehaze stage's run for these settings on the picture the source
// stands for, as a DehazeParTable, when that run is the global form's
// positive stretch alone; null otherwise. Measures the veil. Any thread.
std::shared_ptr<const DehazeParTable> dehazeParTable(const DevelopParams& effective, const TraitsVersion& traits,
                                                     const SourceParTable& source);
// The sigmoid tone mapper, or the display shoulder of the versions that have
// one (renderCurveMode, sigmoidContrast, sigmoidSkew).
extern const DescripteurEtage kEtageCourbeRendu;
// Contrast, highlights, shadows, whites and blacks.
extern const DescripteurEtage kEtageTons;
// The parametric and point curves.
extern const DescripteurEtage kEtageCourbes;
// Camera calibration (shadowTint and the primaries' hue and saturation).
extern const DescripteurEtage kEtageCalibration;
// The black-and-white mixer, else the HSL mixer then vibrance and
// saturation.
extern const DescripteurEtage kEtageMelangeCouleur;
// Targeted colours, then the accent's display step (targetedColors,
// targetedIsolation; the skin and sky masks while an accent is set).
extern const DescripteurEtage kEtageCouleurCiblee;
// Colour grading then split toning.
extern const DescripteurEtage kEtageGrading;

}  // namespace vantorel::engine::ops
