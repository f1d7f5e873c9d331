#pragma once
// The glow engine behind halation and diffusion: bright areas above a linear
// luminance threshold, spread by two Gaussians sized on the image diagonal,
// tinted and screen-blended in linear light onto display-encoded values.

#include <array>

#include "engine/compute/image_f32.h"
#include "engine/model/look_groups.h"

namespace vantorel::engine::ops {

struct Lueur {
    float force = 0;                      // acts only when > 0 and finite
    float seuil = 0.2f;                   // NaN -> 0.2, clamped to [0, 1]; 1 does nothing
    std::array<float, 2> rayon{0, 0};     // deviations, fractions of the diagonal
    std::array<float, 2> poids{0, 0};     // a component with weight or radius <= 0 is off
    bool teinte = false;                  // true: one luminance channel tinted by couleur
    std::array<float, 3> couleur{1, 1, 1};
    float saturation = 1;                 // share of chroma kept; NaN -> 1, clamped to [0, 1]
    double diagonale = 0;                 // <= 0: the image's own diagonal
};

// Adds the glow in place; never darkens a value. Rows in parallel.
void appliquerLueur(ImageF32& image, const Lueur& lueur);

// The bright pass of m <= 32 pixels (px: m RGB triples, display-encoded):
// per pixel the weight P, the linear luminance above seuil scaled by invUn,
// clamped to [0, 1], times e; and what it adds, P alone (lum) or its linear
// colour scaled to luminance P (v[0..2]).
struct PassageClair {
    float P[32];
    float v[3][32];
};
// Several pixels at a time where the processor allows; passageClairUnParUn
// takes them one by one: the same bits.
void passageClair(const float* px, int m, float seuil, float invUn, float e, bool lum, PassageClair& out);
void passageClairUnParUn(const float* px, int m, float seuil, float invUn, float e, bool lum, PassageClair& out);

// The screen blend of one display-encoded value u under the linear glow g
// (nothing unless g > 0); the one-sample form of the rows' pass.
float lueurComposee(float u, float g);
// row[i] = lueurComposee(row[i], g0[i] + (g1[i] - g0[i]) * fv) for i < n,
// several samples at a time where the processor allows: the same bits.
void composerLigneLueur(float* row, const float* g0, const float* g1, float fv, int n);

Lueur lueurHalation(const Halation& h);
Lueur lueurDiffusion(const Diffusion& d);
// Nothing unless amount is positive and finite.
void applyHalation(ImageF32& image, const Halation& h);
void applyDiffusion(ImageF32& image, const Diffusion& d);
// True when applyHalation, applyDiffusion leave every image as it is.
bool halationNeutre(const Halation& h);
bool diffusionNeutre(const Diffusion& d);

}  // namespace vantorel::engine::ops
