/*
 * Changes an image through weighted masks, taken in list order, so a later mask reads the pixels
 * an earlier one has already altered. For adjustments, the settings are first reduced to
 * constants, the weights are computed by row or as a whole plane, and rows are then blended in
 * blocks on the row pool. Stage effects take a second path: a caller's function alters a full
 * copy, which is mixed back by weight and opacity. Cancellation is tested before a mask begins to
 * write, so a cancelled call keeps the masks already applied.
 */
#include "engine/ops/masks/local_masks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/masks/local_mask_weights.h"

namespace vantorel::engine::ops {

namespace {

// NaN fails both comparisons and comes back unchanged.
inline float masquesClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// Smooth ramp with flat ends; t must already lie in [0, 1], hence the clamp around the argument at
// the call sites.
inline float masquesS(float t) { return t * t * (3.0f - 2.0f * t); }
// NaN is caught first because std::clamp would let it through; it then acts as a neutral setting.
inline double masquesCent(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -100.0, 100.0); }
inline float masquesLuma(float r, float g, float b) { return couleur::luma(r, g, b); }

// One mask's adjustments with their constants, decided once per mask.
struct MasquesReglage {
    float alpha = 1;
    // One flag per step, set from the raw setting, so that a step left at zero costs nothing per
    // pixel.
    bool temperature = false, exposition = false, tons = false, contraste = false, clarte = false;
    bool saturation = false, couleur = false;
    float chaud = 0;      // 0.2 f
    float gain = 1;       // 2^EV
    float hautes = 0, ombres = 0;  // clamp / 100 * 0.35
    float contrasteU = 0, contrasteG = 1;
    float clarteK = 0;    // clamp / 100 * 0.5
    float saturationK = 1;
    std::unique_ptr<CurveLut> courbe;
    float tcTeinte = 0, tcPlage = 30, tcDecalage = 0, tcSat = 0, tcLum = 0;
};

// Converts the settings once so that the pixel loops only multiply and add. A NaN setting does
// raise its flag, since NaN != 0, but its constant comes out neutral.
MasquesReglage masquesPreparer(const LocalMask& m) {
    const auto& a = m.adjust;
    MasquesReglage r;
    // Only the upper bound is applied here: masqueSansEffet has already dropped masks whose
    // opacity is zero, negative or NaN.
    r.alpha = float(std::min(m.opacity, 100.0) / 100.0);
    r.temperature = a.temperature != 0;
    r.chaud = float(masquesCent(a.temperature) / 100.0 * 0.2);
    r.exposition = a.exposure != 0;
    // The clamp to 4 stops either way keeps the gain between 1/16 and 16.
    r.gain = float(std::exp2(std::isnan(a.exposure) ? 0.0 : std::clamp(a.exposure, -4.0, 4.0)));
    r.tons = a.highlights != 0 || a.shadows != 0;
    r.hautes = float(masquesCent(a.highlights) / 100.0 * 0.35);
    r.ombres = float(masquesCent(a.shadows) / 100.0 * 0.35);
    r.contraste = a.contrast != 0;
    r.contrasteU = float(masquesCent(a.contrast) / 100.0);
    r.contrasteG = 1.0f + 1.5f * r.contrasteU;
    r.clarte = a.clarity != 0;
    r.clarteK = float(masquesCent(a.clarity) / 100.0 * 0.5);
    r.saturation = a.saturation != 0;
    r.saturationK = float(masquesCent(a.saturation) / 100.0 + 1.0);
    // A null table doubles as the flag for "no curve".
    if (!isIdentity(a.curve)) r.courbe = std::make_unique<CurveLut>(buildCurveLut(a.curve));
    r.couleur = a.tcHueShift != 0 || a.tcSatShift != 0 || a.tcLumShift != 0;
    r.tcTeinte = float(std::isnan(a.tcHue) ? 0.0 : std::clamp(a.tcHue, 0.0, 360.0));
    // The lower bound of 1 keeps the division by tcPlage defined.
    r.tcPlage = float(std::isnan(a.tcRange) ? 1.0 : std::clamp(a.tcRange, 1.0, 180.0));
    r.tcDecalage = float(masquesCent(a.tcHueShift));
    r.tcSat = float(masquesCent(a.tcSatShift));
    r.tcLum = float(masquesCent(a.tcLumShift));
    return r;
}

// Shifts hue, saturation and value of one pixel near the target hue, going through HSV and back.
// The input is clamped first, so c changes even when the gate is closed.
void masquesCouleurCiblee(float* c, const MasquesReglage& r) {
    for (int i = 0; i < 3; ++i) c[i] = masquesClamp01(c[i]);
    const float V = std::max(c[0], std::max(c[1], c[2]));
    const float C = V - std::min(c[0], std::min(c[1], c[2]));
    const float Sa = V > 1e-6f ? C / V : 0.0f;
    float hue = 0;
    if (C > 1e-6f) {
        // Exact equality is sound because V is a copy of one of the three channels. The red sector
        // can give a negative hue, brought back into range below.
        if (V == c[0])
            hue = std::fmod((c[1] - c[2]) / C, 6.0f);
        else if (V == c[1])
            hue = (c[2] - c[0]) / C + 2.0f;
        else
            hue = (c[0] - c[1]) / C + 4.0f;
        hue *= 60.0f;
        if (hue < 0) hue += 360.0f;
    }
    float dh = std::fabs(hue - r.tcTeinte);
    // Takes the short way round the circle: hue 10 against target 350 differs by 340, hence 20.
    if (dh > 180.0f) dh = 360.0f - dh;
    // Full effect needs saturation of at least 0.2 and a hue on target; it fades to nothing at
    // tcPlage degrees. With a range of 30, a difference of 15 gives a gate of 0.5 on a saturated
    // pixel.
    const float gate = masquesS(masquesClamp01(Sa / 0.2f)) * (1.0f - masquesS(masquesClamp01(dh / r.tcPlage)));
    // Written as a negation so that a NaN gate also leaves.
    if (!(gate > 0)) return;
    // A shift of 100 turns the hue by 60 degrees where the gate is 1.
    float h2 = std::fmod(hue + r.tcDecalage * 0.6f * gate, 360.0f);
    if (h2 < 0) h2 += 360.0f;
    const float V2 = masquesClamp01(V * (1.0f + r.tcLum / 100.0f * 0.5f * gate));
    const float S2 = masquesClamp01(Sa * (1.0f + r.tcSat / 100.0f * gate));
    const float C2 = S2 * V2;
    // C2 is the largest channel and X the middle one before m lifts all three. Hue 90 with C2 = 1
    // gives X = 0.5, so red 0.5 and green 1.
    const float X = C2 * (1.0f - std::fabs(std::fmod(h2 / 60.0f, 2.0f) - 1.0f));
    const float m = V2 - C2;
    float rr, gg, bb;
    if (h2 < 60)
        rr = C2, gg = X, bb = 0;
    else if (h2 < 120)
        rr = X, gg = C2, bb = 0;
    else if (h2 < 180)
        rr = 0, gg = C2, bb = X;
    else if (h2 < 240)
        rr = 0, gg = X, bb = C2;
    else if (h2 < 300)
        rr = X, gg = 0, bb = C2;
    else
        rr = C2, gg = 0, bb = X;
    c[0] = rr + m;
    c[1] = gg + m;
    c[2] = bb + m;
}

// Size of the stack arrays below, and so the upper limit for n.
constexpr int kMasquesBloc = 256;

// The adjustment of up to 256 pixels (interleaved RGB in px) with weights w,
// one step at a time over planar copies so that each step is a plain
// lane-wise loop: the vector clones give the very bits of the formulas.
__attribute__((target_clones("avx2", "default"))) void masquesAjusterBloc(float* px, const float* w, int n,
                                                                         const MasquesReglage& r) {
    // The steps work on these copies; px keeps the original values, which the final blend needs.
    float R[kMasquesBloc], G[kMasquesBloc], B[kMasquesBloc];
    for (int i = 0; i < n; ++i) {
        R[i] = px[3 * i];
        G[i] = px[3 * i + 1];
        B[i] = px[3 * i + 2];
    }
    if (r.temperature)
        for (int i = 0; i < n; ++i) {
            R[i] = R[i] * (1.0f + r.chaud);
            B[i] = B[i] * (1.0f - r.chaud);
        }
    if (r.exposition)
        for (int i = 0; i < n; ++i) {
            R[i] *= r.gain;
            G[i] *= r.gain;
            B[i] *= r.gain;
        }
    // Runs whatever the flags, since the gain can push values far above 1 and the tone ramps
    // expect luma in [0, 1].
    for (int i = 0; i < n; ++i) {
        R[i] = masquesClamp01(R[i]);
        G[i] = masquesClamp01(G[i]);
        B[i] = masquesClamp01(B[i]);
    }
    if (r.tons)
        for (int i = 0; i < n; ++i) {
            const float Y = masquesLuma(R[i], G[i], B[i]);
            // Highlights ramp in from luma 0.75 to 1, shadows from 0.25 down to 0, so at most one
            // of the two weights is non-zero. Both are taken from Y before any channel changes.
            // With a shadows setting of 100, a black pixel rises by 0.35 * 0.5 = 0.175.
            const float wh = masquesS(masquesClamp01((Y - 0.75f) * 4.0f)) * r.hautes;
            const float wd = masquesS(masquesClamp01((0.25f - Y) * 4.0f)) * r.ombres;
            R[i] = R[i] + wh * (R[i] - 0.5f);
            R[i] = R[i] + wd * (0.5f - R[i]);
            G[i] = G[i] + wh * (G[i] - 0.5f);
            G[i] = G[i] + wd * (0.5f - G[i]);
            B[i] = B[i] + wh * (B[i] - 0.5f);
            B[i] = B[i] + wd * (0.5f - B[i]);
        }
    if (r.contraste) {
        if (r.contrasteU > 0) {
            // An S-curve of slope g at mid-grey that leaves 0, 0.5 and 1 in place. At full
            // contrast g = 2.5 and k = 3, so 0.75 becomes 0.25 * 2.5 / 1.75 + 0.5, about 0.857.
            const float g = r.contrasteG, k = 2.0f * (g - 1.0f);
            for (int i = 0; i < n; ++i) {
                R[i] = (R[i] - 0.5f) * g / (1.0f + k * std::fabs(R[i] - 0.5f)) + 0.5f;
                G[i] = (G[i] - 0.5f) * g / (1.0f + k * std::fabs(G[i] - 0.5f)) + 0.5f;
                B[i] = (B[i] - 0.5f) * g / (1.0f + k * std::fabs(B[i] - 0.5f)) + 0.5f;
            }
        } else {
            // Negative contrast pulls towards mid-grey instead, by 60% at -100. A NaN setting also
            // lands here, with k = 0.
            const float k = 0.6f * std::fabs(r.contrasteU);
            for (int i = 0; i < n; ++i) {
                R[i] = R[i] + k * (0.5f - R[i]);
                G[i] = G[i] + k * (0.5f - G[i]);
                B[i] = B[i] + k * (0.5f - B[i]);
            }
        }
    }
    if (r.clarte)
        for (int i = 0; i < n; ++i) {
            const float Y = masquesLuma(R[i], G[i], B[i]);
            // Strongest at luma 0.5 and nil at 0 and 1; the floor at 0 stops the sign from
            // flipping when earlier steps push luma outside that range.
            const float v = r.clarteK * std::max(1.0f - 2.0f * std::fabs(Y - 0.5f), 0.0f);
            R[i] = R[i] + v * (R[i] - 0.5f);
            G[i] = G[i] + v * (G[i] - 0.5f);
            B[i] = B[i] + v * (B[i] - 0.5f);
        }
    if (r.courbe)
        for (int i = 0; i < n; ++i) {
            // Tone, contrast and clarity can leave [0, 1], so the table index is clamped again.
            R[i] = sampleLut(*r.courbe, masquesClamp01(R[i]));
            G[i] = sampleLut(*r.courbe, masquesClamp01(G[i]));
            B[i] = sampleLut(*r.courbe, masquesClamp01(B[i]));
        }
    if (r.saturation)
        for (int i = 0; i < n; ++i) {
            const float Y = masquesLuma(R[i], G[i], B[i]);
            // Scales the distance from luma: a factor of 0 gives grey, 2 doubles the colour.
            R[i] = Y + (R[i] - Y) * r.saturationK;
            G[i] = Y + (G[i] - Y) * r.saturationK;
            B[i] = Y + (B[i] - Y) * r.saturationK;
        }
    if (r.couleur)
        for (int i = 0; i < n; ++i) {
            // Pixels the blend will leave alone skip the costly hue conversion.
            if (!(w[i] * r.alpha > 0)) continue;
            float c[3] = {R[i], G[i], B[i]};
            masquesCouleurCiblee(c, r);
            R[i] = c[0];
            G[i] = c[1];
            B[i] = c[2];
        }
    for (int i = 0; i < n; ++i) {
        float a = w[i] * r.alpha;
        // False for NaN weights too. The old value is selected, not blended by 0, so unmasked
        // pixels keep their exact bits, including values outside [0, 1].
        const bool on = a > 0;
        a = std::min(a, 1.0f);
        float* p = px + 3 * i;
        const float r0 = p[0] + (masquesClamp01(R[i]) - p[0]) * a;
        const float g0 = p[1] + (masquesClamp01(G[i]) - p[1]) * a;
        const float b0 = p[2] + (masquesClamp01(B[i]) - p[2]) * a;
        p[0] = on ? r0 : p[0];
        p[1] = on ? g0 : p[1];
        p[2] = on ? b0 : p[2];
    }
}

// The adjustment of a row of W pixels with its weights.
void masquesAjusterLigne(float* row, const float* w, int W, const MasquesReglage& r) {
    // A row of 600 pixels goes through as 256, 256 and 88.
    for (int x = 0; x < W; x += kMasquesBloc)
        masquesAjusterBloc(row + 3 * std::size_t(x), w + x, std::min(kMasquesBloc, W - x), r);
}

// Tells whether the mask has a non-zero strength for this stage; deflou must also be switched on.
bool masquesParticipe(const LocalMask& m, EtageEffetMasque stage) {
    const auto& e = m.effets;
    switch (stage) {
        case EtageEffetMasque::Halation: return e.halation.amount > 0;
        case EtageEffetMasque::Diffusion: return e.diffusion.amount > 0;
        case EtageEffetMasque::Grain: return e.grain.amount > 0;
        case EtageEffetMasque::Atmosphere: return e.atmosphere.densite > 0;
        case EtageEffetMasque::Deflou: return e.deflou.actif && e.deflou.force > 0;
    }
    return false;
}

}  // namespace

namespace {

// A mask that applyLocalMasks passes over.
bool masqueSansEffet(const LocalMask& m) {
    // Compares with default adjustments only. A mask that carries nothing but effects counts as
    // neutral here and is handled by appliquerEffetsMasques. The negated test also drops a NaN
    // opacity.
    static const LocalMask::Adjust kNeutre{};
    return !m.visible || m.adjust == kNeutre || !(m.opacity > 0);
}

}  // namespace

// True for an empty list.
bool masquesNeutres(const std::vector<LocalMask>& masks) {
    return std::all_of(masks.begin(), masks.end(), masqueSansEffet);
}

void applyLocalMasks(ImageF32& image, const std::vector<LocalMask>& masks, const CancelToken* cancel,
                     const CarteFlou* depthMap) {
    const int W = image.width, H = image.height;
    // A buffer whose length disagrees with the dimensions leaves the image untouched, since the
    // row arithmetic relies on it.
    if (masks.empty() || W < 1 || H < 1 || image.data.size() != std::size_t(W) * std::size_t(H) * 3) return;
    for (const LocalMask& m : masks) {
        if (cancelRequested(cancel)) return;
        if (masqueSansEffet(m)) continue;
        const MasquesReglage r = masquesPreparer(m);
        const int re = masque_detail::rayonBord(m, W, H);
        const int rf = masque_detail::rayonFlou(m, W, H);
        masque_detail::PlanPoids weights;
        // Edge work needs the whole weight plane, so localMaskWeightsDans does everything, feather
        // included; rf is not used on this path.
        if (re >= 1) {
            // The prepared map serves every path.
            masque_detail::PlanPoids plane(std::size_t(W) * std::size_t(H));
            if (!masque_detail::localMaskWeightsDans(m, W, H, image.data.data(), cancel, depthMap, plane.data()))
                return;
            swap(weights, plane);
        } else {
            const auto prep = masque_detail::preparerMasque(m, W, H, depthMap);
            // Without edge or feather a pixel's weight needs no neighbouring weights, so no plane
            // is allocated. The weights must be read before the row is adjusted, as range rules
            // look at its colours. There is no cancel test inside, so a mask begun here reaches
            // all its rows.
            if (rf <= 0) {
                // One pass: each row's weights, read from the row as it is,
                // then applied to it.
                parallelForRows(H, [&](int a, int b) {
                    std::vector<float> w(static_cast<std::size_t>(W));
                    for (int y = a; y < b; ++y) {
                        float* row = image.row(y);
                        masque_detail::poidsLigne(m, prep, y, W, H, row, w.data());
                        masquesAjusterLigne(row, w.data(), W, r);
                    }
                });
                continue;
            }
            // The blur reads across rows, so all weights must exist first; the image stays
            // unwritten meanwhile.
            masque_detail::PlanPoids plane(std::size_t(W) * std::size_t(H));
            parallelForRows(H, [&](int a, int b) {
                for (int y = a; y < b; ++y) {
                    if (cancelRequested(cancel)) continue;
                    masque_detail::poidsLigne(m, prep, y, W, H, image.row(y), plane.data() + std::size_t(y) * W);
                }
            });
            // Rows skipped on cancellation hold no weights, so the plane is dropped here.
            if (cancelRequested(cancel)) return;
            masque_detail::boxBlurPlane(plane.data(), W, H, rf);
            // PlanPoids cannot be copied; swapping hands the memory to the outer object, which
            // outlives this branch.
            swap(weights, plane);
        }
        // Last chance to stop for this mask: past this point all rows are written, which avoids a
        // half-adjusted image.
        if (cancelRequested(cancel)) return;
        parallelForRows(H, [&](int a, int b) {
            for (int y = a; y < b; ++y) masquesAjusterLigne(image.row(y), weights.data() + std::size_t(y) * W, W, r);
        });
    }
}

// Weights come from the image before the effect runs. The effect then sees a complete, unmasked
// copy, so one that reads neighbouring pixels finds no seam at the mask's border.
void appliquerEffetsMasques(ImageF32& image, const std::vector<LocalMask>& masks, EtageEffetMasque stage,
                            const std::function<void(ImageF32&, const LocalMask::Effets&)>& effect,
                            const CancelToken* cancel, const CarteFlou* depthMap) {
    const int W = image.width, H = image.height;
    if (W < 1 || H < 1 || image.data.size() != std::size_t(W) * std::size_t(H) * 3 || !effect) return;
    for (const LocalMask& m : masks) {
        if (cancelRequested(cancel)) return;
        // Adjustments play no part in this choice; a mask with neutral ones still takes part if
        // its stage effect is on.
        if (!m.visible || !(m.opacity > 0) || !masquesParticipe(m, stage)) continue;
        masque_detail::PlanPoids weights(std::size_t(W) * std::size_t(H));
        if (!masque_detail::localMaskWeightsDans(m, W, H, image.data.data(), cancel, depthMap, weights.data()))
            return;
        ImageF32 copy = image;
        effect(copy, m.effets);
        if (copy.width != W || copy.height != H) continue;  // an effect may not resize
        const float alpha = float(std::clamp(m.opacity, 0.0, 100.0) / 100.0);
        parallelForRows(H, [&](int a, int b) {
            for (int y = a; y < b; ++y) {
                float* d = image.row(y);
                const float* s = copy.row(y);
                const float* w = weights.data() + std::size_t(y) * W;
                for (int x = 0; x < W; ++x) {
                    // A weight of 0.5 at opacity 40 gives k = 0.2, moving the pixel a fifth of the
                    // way to the effect's result.
                    const float k = masquesClamp01(w[x] * alpha);
                    if (k > 0)
                        for (int c = 0; c < 3; ++c) d[3 * x + c] = d[3 * x + c] + (s[3 * x + c] - d[3 * x + c]) * k;
                }
            }
        });
    }
}

}  // namespace vantorel::engine::ops
