#pragma once
// Presets combined with develop settings while editing: laid over the
// current settings, dosed by a strength, taken back out. The three work on
// the develop JSON trees of the records against the tree of the default
// settings, which stands for what a preset does not set. Stateless, never
// throw: on an internal failure they return a copy of the input named below.
// Any thread.
//
// Outside the JSON form: the shown targeted-colour index comes from
// `current` (retirerPreset) or is -1 (superposerPreset, a blended
// doserPreset); the binding to a catalogue's restored resources is that of
// the photo's record (`current` or `base`).

#include "engine/model/develop_params.h"

namespace vantorel::presets {

// Takes the last applied preset back out of current: a value returns to its
// state in `before` when the preset changed it (before != after) and current
// still holds the preset's value, allowing for the controls' rounding (whole
// numbers, two decimals). Fallback: current.
engine::DevelopParams retirerPreset(const engine::DevelopParams& current, const engine::DevelopParams& before,
                                    const engine::DevelopParams& after);

// The preset at a strength 0 (base) to 1 (full), clamped: floating-point
// settings move linearly; integers, booleans and lists of another length
// switch at 0.5; texts take full's above 0. Fallback: full.
engine::DevelopParams doserPreset(const engine::DevelopParams& base, const engine::DevelopParams& full,
                                  double strength);

// Lays preset over base: every value of preset that differs from the default
// settings replaces base's; lists of objects of another length than the
// default's (masks) and curves replace base's whole. Fallback: preset.
engine::DevelopParams superposerPreset(const engine::DevelopParams& base, const engine::DevelopParams& preset);

}  // namespace vantorel::presets
