#pragma once
// The seven film-grain presets of the grain section, shared by its combo,
// the preset applied from it and the preset offered for a black-and-white
// film. Values in the order of the grain rows: amount, size, roughness,
// midtones, colour. Pure; any thread.

#include <QString>

#include <array>

namespace vantorel {

struct PresetGrain {
    const char* nom;  // untranslated, context "vantorel::DevelopView"
    std::array<double, 5> valeurs;
};

const std::array<PresetGrain, 7>& presetsGrain();

// The grain rows' ids, in the order of a preset's values.
inline constexpr const char* kLignesGrain[] = {"grain.amount", "grain.size", "grain.frequency", "grain.tonal",
                                               "grain.chroma"};

// A row's name, translated.
QString nomPresetGrain(int i);

// The first row equal to `valeurs` on all five values, or -1.
int presetGrainDesValeurs(const std::array<double, 5>& valeurs);

// The row matched to a black-and-white film from its display name (any case).
int presetGrainPourFilm(const QString& nomFilm);

}  // namespace vantorel
