#pragma once
// The depth-light pad's preview maths, without widgets: the light's weight
// over a preview row (the engine's poidsSource, four pixels at a time with
// its settings read once; the same bytes as the plain loop) and the preview
// colour of a pixel. Any thread; no state.

#include <cstdint>

#include "engine/model/develop_params.h"

namespace vantorel::aperculumiere {

using Lumiere = engine::DevelopParams::LumiereProfondeur;

// poids[j] = poidsSource((j + 0.5) / n, v, z[j], l, aspect) for j in [0, n),
// in vector lanes.
void poidsLigne(const float* z, int n, float v, const Lumiere& l, float aspect, float* poids);
// The same, one poidsSource call per pixel: the reference of poidsLigne.
void poidsLigneSimple(const float* z, int n, float v, const Lumiere& l, float aspect, float* poids);

// The preview pixel of depth d (0 near .. 1 far) under weight w with the
// warmth `chaleur` (-100..100, clamped) as 0xffRRGGBB: grey
// (0.18 + 0.62 (1 - d)) (0.32 + 0.78 w), red and blue pushed apart by
// chaleur / 100 x 0.35 x w, each clamped to 0..1 (NaN as 0) and rounded to
// the nearest of 0..255, halves up.
std::uint32_t couleur(float d, float w, double chaleur);

// The whole preview: `profondeurs` holds largeur x hauteur depths, row by
// row; pixel (j, i) of `pixels` (rows `pas` pixels apart) becomes
// couleur(d, poidsSource(u, v, d, l, aspect), l.chaleurSource) with
// u = (j + 0.5) / largeur, v = (i + 0.5) / hauteur. `simple` takes the plain
// loops (the reference the tests and benchmarks compare with).
void calculer(const float* profondeurs, int largeur, int hauteur, const Lumiere& l, float aspect,
              std::uint32_t* pixels, int pas, bool simple = false);

} // namespace vantorel::aperculumiere
