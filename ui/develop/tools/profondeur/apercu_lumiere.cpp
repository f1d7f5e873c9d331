/*
 * Computes the depth-light preview one row at a time: first the light's weight at each pixel, then
 * a grey tinted by warmth. Each step has a plain scalar form and a four-lane form that must give
 * the same bytes. calculer chooses between them, and the vector path falls back to the scalar
 * functions for leftover pixels and for depths that are not finite. Any change to a formula, or to
 * the order of its operations, must therefore be made in both forms.
 */
#include "ui/develop/tools/profondeur/apercu_lumiere.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/compute/simd.h"
#include "engine/ops/effects/depth_light.h"

// Built with -ffp-contract=off, outside the unity batch (ui/develop/CMakeLists.txt):
// the lanes must round like poidsSource, one operation at a time.

namespace vantorel::aperculumiere {

namespace {

using engine::simd::F4;
using engine::simd::I4;
// Two doubles per vector: the square of a 24-bit float mantissa needs at most 48 bits, so it fits
// a double exactly.
typedef double D2Apercu __attribute__((vector_size(16)));

// poidsSource's settings, read as it reads them.
struct ReglageSource {
    // ri and rz are the reach in the image and in depth, and interieur and exterieur bound the
    // fade. hA is the image diagonal with the height taken as 1.
    float A, sx, sy, sz, ri, rz, interieur, exterieur, hA;
};

// A setting that is not finite takes its default and the others are clamped, both in double before
// the conversion to float. The defaults and ranges must stay those of poidsSource.
ReglageSource lireReglageSource(const Lumiere& l, float aspect) {
    ReglageSource p;
    p.A = (aspect > 0 && std::isfinite(aspect)) ? aspect : 1.0f;
    p.sx = static_cast<float>(std::isfinite(l.sourceX) ? std::clamp(l.sourceX, 0.0, 1.0) : 0.5);
    p.sy = static_cast<float>(std::isfinite(l.sourceY) ? std::clamp(l.sourceY, 0.0, 1.0) : 0.5);
    p.sz = static_cast<float>(std::isfinite(l.sourceProfondeur) ? std::clamp(l.sourceProfondeur, 0.0, 1.0) : 0.5);
    // The floor of 0.02 keeps the later division by the reach away from zero, even with a slider
    // at 0.
    p.ri = static_cast<float>(
        std::max(std::isfinite(l.porteeImage) ? std::clamp(l.porteeImage, 0.0, 100.0) / 100 : 0.45, 0.02));
    p.rz = static_cast<float>(
        std::max(std::isfinite(l.porteeProfondeur) ? std::clamp(l.porteeProfondeur, 0.0, 100.0) / 100 : 0.3, 0.02));
    // Softness 0 to 100 gives s from 0.05 to 0.95. At 50, s is 0.5 and the weight fades between
    // radius 0.5 and 1.5; the width 2s is at least 0.1, so it can be divided by.
    const float s = static_cast<float>(
        0.05 + 0.9 * (std::isfinite(l.douceurSource) ? std::clamp(l.douceurSource, 0.0, 100.0) / 100 : 0.5));
    p.interieur = 1 - s;
    p.exterieur = 1 + s;
    p.hA = std::hypot(p.A, 1.0f);
    return p;
}

// std::hypot of finite floats: the square root of the exact sum of squares
// in double, rounded to float (what the C library computes).
ARL_SIMD_INLINE F4 hypotVoies(F4 a, F4 b) {
    const D2Apercu a0{a[0], a[1]}, a1{a[2], a[3]}, b0{b[0], b[1]}, b1{b[2], b[3]};
    const D2Apercu s0 = a0 * a0 + b0 * b0, s1 = a1 * a1 + b1 * b1;
    return F4{static_cast<float>(std::sqrt(s0[0])), static_cast<float>(std::sqrt(s0[1])),
              static_cast<float>(std::sqrt(s1[0])), static_cast<float>(std::sqrt(s1[1]))};
}

ARL_SIMD_INLINE F4 clamp01Voies(F4 v) {
    using engine::simd::blend;
    using engine::simd::splat;
    // The comparison v > 0 fails for NaN, which gives 0 as in clamp01Apercu.
    return blend(v > 0.0f, blend(v < 1.0f, v, splat(1.0f)), splat(0.0f));
}

inline float clamp01Apercu(float v) { return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f; }

// v in 0..1 to 0..255, halves up: x - trunc(x) is exact below 2^23.
ARL_SIMD_INLINE I4 octetVoies(F4 v) {
    const F4 x = v * 255.0f;
    const I4 t = __builtin_convertvector(x, I4);
    // A true lane comparison is -1, so subtracting it adds one. For v = 0.5, x is 127.5, t is 127
    // and the result is 128.
    return t - ((x - __builtin_convertvector(t, F4)) >= 0.5f);
}

inline std::uint32_t octetApercu(float v) {
    const float x = v * 255.0f;
    const int t = static_cast<int>(x);
    return static_cast<std::uint32_t>(x - static_cast<float>(t) >= 0.5f ? t + 1 : t);
}

float facteurChaleur(double chaleur) {
    // Gives -0.35 to 0.35: a warmth of 50 gives 0.175, and one that is not finite counts as
    // neutral.
    return static_cast<float>((std::isfinite(chaleur) ? std::clamp(chaleur, -100.0, 100.0) : 0.0) / 100.0 * 0.35);
}

}  // namespace

void poidsLigneSimple(const float* z, int n, float v, const Lumiere& l, float aspect, float* poids) {
    for (int j = 0; j < n; ++j)
        poids[j] = engine::ops::poidsSource((static_cast<float>(j) + 0.5f) / static_cast<float>(n), v, z[j], l, aspect);
}

void poidsLigne(const float* z, int n, float v, const Lumiere& l, float aspect, float* poids) {
    using engine::simd::blend;
    using engine::simd::splat;
    // The settings are read once for the row. Only the column and the depth change from lane to
    // lane.
    const ReglageSource p = lireReglageSource(l, aspect);
    const float nf = static_cast<float>(n);
    const F4 dy = splat(v - p.sy);
    const F4 etendue = splat(p.exterieur - p.interieur);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        // One depth that is not finite sends its whole group of four through poidsSource, then the
        // loop goes on with the next group.
        const F4 zz = engine::simd::load(z + j);
        // A depth that is not finite takes the library's own special cases.
        if (engine::simd::bitsVoies(engine::simd::finite(zz)) != 0xFu) {
            for (int k = j; k < j + 4; ++k)
                poids[k] = engine::ops::poidsSource((static_cast<float>(k) + 0.5f) / nf, v, z[k], l, aspect);
            continue;
        }
        const float jf = static_cast<float>(j);
        const F4 x = (F4{jf, jf + 1, jf + 2, jf + 3} + 0.5f) / nf;
        // Horizontal distance is scaled by the aspect so that the light is round on screen, then
        // divided by the diagonal: 1 is a full diagonal away.
        const F4 dist = hypotVoies(p.A * (x - p.sx), dy) / p.hA;
        const F4 r = hypotVoies(dist / p.ri, (zz - p.sz) / p.rz);
        const F4 t = (r - p.interieur) / etendue;
        // A smooth step falling from 1 to 0 across the fade: t = 0.5 gives 1 - 0.25 x 2 = 0.5.
        // Outside the fade t leaves 0..1 and the cubic is meaningless, so the two blends below
        // replace it with 0 or 1.
        F4 w = 1.0f - t * t * (3.0f - 2.0f * t);
        w = blend(r >= p.exterieur, splat(0.0f), w);
        w = blend(r <= p.interieur, splat(1.0f), w);
        engine::simd::store(poids + j, w);
    }
    // The last one to three pixels, when n is not a multiple of four.
    for (; j < n; ++j)
        poids[j] = engine::ops::poidsSource((static_cast<float>(j) + 0.5f) / nf, v, z[j], l, aspect);
}

std::uint32_t couleur(float d, float w, double chaleur) {
    // Near and fully lit (d = 0, w = 1) gives 0.8 x 1.1 = 0.88. With warmth 100, k is 0.35: red is
    // clamped to 255, green is 224 and blue is 146.
    const float g = (0.18f + 0.62f * (1.0f - d)) * (0.32f + 0.78f * w);
    const float k = facteurChaleur(chaleur) * w;
    return 0xff000000u | (octetApercu(clamp01Apercu(g * (1 + k))) << 16) | (octetApercu(clamp01Apercu(g)) << 8) |
           octetApercu(clamp01Apercu(g * (1 - k)));
}

void calculer(const float* profondeurs, int largeur, int hauteur, const Lumiere& l, float aspect,
              std::uint32_t* pixels, int pas, bool simple) {
    if (largeur <= 0 || hauteur <= 0) return;
    // One row of weights, reused for each row of the preview.
    std::vector<float> poids(static_cast<std::size_t>(largeur));
    const float kc = facteurChaleur(l.chaleurSource);
    for (int i = 0; i < hauteur; ++i) {
        const float* z = profondeurs + static_cast<std::size_t>(i) * largeur;
        // pas counts pixels, not bytes, and may be larger than largeur; the pixels beyond the
        // width are left alone.
        std::uint32_t* sortie = pixels + static_cast<std::size_t>(i) * pas;
        const float v = (static_cast<float>(i) + 0.5f) / static_cast<float>(hauteur);
        if (simple) {
            poidsLigneSimple(z, largeur, v, l, aspect, poids.data());
            for (int j = 0; j < largeur; ++j) sortie[j] = couleur(z[j], poids[j], l.chaleurSource);
            continue;
        }
        poidsLigne(z, largeur, v, l, aspect, poids.data());
        int j = 0;
        for (; j + 4 <= largeur; j += 4) {
            const F4 d = engine::simd::load(z + j), w = engine::simd::load(poids.data() + j);
            const F4 g = (0.18f + 0.62f * (1.0f - d)) * (0.32f + 0.78f * w);
            const F4 k = kc * w;
            // -16777216 is 0xff000000 as a signed lane, the opaque alpha. Each channel is already
            // within 0..255, so the shifted parts do not overlap.
            const I4 px = I4{-16777216, -16777216, -16777216, -16777216} | (octetVoies(clamp01Voies(g * (1 + k))) << 16) |
                          (octetVoies(clamp01Voies(g)) << 8) | octetVoies(clamp01Voies(g * (1 - k)));
            // memcpy puts no alignment demand on the destination row.
            std::memcpy(sortie + j, &px, sizeof px);
        }
        for (; j < largeur; ++j) sortie[j] = couleur(z[j], poids[j], l.chaleurSource);
    }
}

} // namespace vantorel::aperculumiere
