/*
 * Shifts hue, saturation and lightness by eight hue bands, or turns colour to grey with eight band
 * weights. Band sliders are normalised once into an HslArrays, which the row functions then read
 * for each pixel: find the two neighbouring bands, mix their values by hue, fade the result by
 * chroma, convert back to RGB. The span functions split a row between sixteen-, eight- and
 * four-lane kernels that repeat the same arithmetic, so a change to one kernel has to be made in
 * its siblings too. The apply functions offer the work to the calling thread's residency first and
 * run the spans on the CPU when it declines. Where vibrance follows the mixer, a merged kernel
 * hands it the HSL values directly.
 */
#include "engine/ops/tone_color/hsl_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/colour.h"
#include "engine/compute/simd.h"
#include "engine/compute/kernel_clones.h"
#include "engine/ops/point_support.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/ops/tone_color/vibrance_voies.h"
#include "engine/ops/tone_color/voies_seize.h"

namespace vantorel::engine::ops {

namespace {

// Band centres in degrees, ascending and unevenly spaced; the index is also the slider index. The
// searches below count the centres passed, so they rely on the ascending order.
constexpr float kHslCentres[8] = {0.0f, 30.0f, 60.0f, 120.0f, 180.0f, 240.0f, 285.0f, 315.0f};

// Band pair and smoothstep weight of a hue already wrapped to [0, 360].
struct HslBandPos {
    // The band at or below the hue; j is the next one round the circle, so 7 is followed by 0.
    int i;
    int j;
    // Weight of band j, 0 to 1; band i gets 1 - u.
    float u;
};

// Finds the interval that holds the hue and eases the position inside it. For h = 45 the interval
// is 30..60, so i = 1, j = 2, t = 0.5 and u = 0.5. The vector kernels repeat these steps and must
// stay in line with them.
inline HslBandPos hslBandPosition(float h) {
    HslBandPos pos{0, 1, 0.0f};
    float t;
    // The last interval closes the circle and ends at 360, not at the table's first centre, which
    // is 0. At h = 360 t is 1, so band 0 has full weight, exactly as at h = 0.
    if (h >= 315.0f) {
        pos.i = 7;
        pos.j = 0;
        t = (h - 315.0f) / 45.0f;
    } else {
        int i = 0;
        // No early exit: since the centres ascend, the last match is the right one. Index 7 is
        // left out because the branch above has taken hues from 315 up.
        for (int k = 1; k < 7; ++k)
            if (h >= kHslCentres[k]) i = k;
        pos.i = i;
        pos.j = i + 1;
        t = (h - kHslCentres[i]) / (kHslCentres[i + 1] - kHslCentres[i]);
    }
    // Smoothstep has zero slope at both ends, so the adjustment passes through a band centre
    // without a crease. For t = 0.25, u is 0.0625 * 2.5 = 0.15625.
    pos.u = t * t * (3.0f - 2.0f * t);
    return pos;
}

inline float hslBandAt(const float* a, const HslBandPos& pos) { return (1.0f - pos.u) * a[pos.i] + pos.u * a[pos.j]; }

// Normalised slider values, one array per quantity, so that a kernel can look up one quantity for
// all its lanes with a single set of band indices.
struct HslArrays {
    float hue[8];
    float sat[8];
    float lum[8];
};

// A NaN fails both comparisons and comes out unchanged.
inline float hslClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The end of each band's interval: the next centre, 360 after magenta.
constexpr float kHslNextCentres[8] = {30.0f, 60.0f, 120.0f, 180.0f, 240.0f, 285.0f, 315.0f, 360.0f};

// One mixer step on four pixels, lane for lane the scalar steps: the colour,
// its HSL and the bands' deltas; `keep` marks the lanes the scalar code
// leaves alone.
struct MixerQuatre {
    // h, s and l describe the unmodified colour; dh, ds and dl are slider mixes already multiplied
    // by the chroma weight.
    simd::F4 r, g, b, h, s, l, dh, ds, dl;
    // Lane masks: all bits set to keep the pixel, 0 to change it.
    simd::I4 keep;
};

// Shared first half of the four-pixel kernels: it reads 12 floats and writes nothing back, leaving
// each caller to decide what happens to the kept lanes.
inline MixerQuatre mixerQuatre(const float* px, const HslArrays& a) {
    using simd::blend;
    using simd::F4;
    using simd::I4;
    using simd::splat;
    namespace v = couleur::simd4;
    MixerQuatre m;
    v::loadPixels(px, m.r, m.g, m.b);
    const F4 chroma = v::maxOf(m.r, v::maxOf(m.g, m.b)) - v::minOf(m.r, v::minOf(m.g, m.b));
    v::rgbToHsl(m.r, m.g, m.b, m.h, m.s, m.l);
    // The hue of a nearly grey pixel is mostly noise, so the effect fades in with chroma: none at
    // 0, half at 0.04 and full from 0.08. Without this, neutral areas would pick up blotches of
    // different bands.
    const F4 g0 = v::minOf(chroma / splat(0.08f), splat(1.0f));
    const F4 w = g0 * g0 * (splat(3.0f) - splat(2.0f) * g0);

    // Band pair and smoothstep weight (hslBandPosition on the wrapped hue).
    const F4 h = m.h;
    const F4 hw = F4{couleur::degres360(h[0]), couleur::degres360(h[1]), couleur::degres360(h[2]), couleur::degres360(h[3])};
    I4 idx = I4{0, 0, 0, 0};
    // A true comparison is -1 in its lane, so subtracting it counts the centres passed. A hue of
    // 130 passes 30, 60 and 120, which gives index 3.
    for (int k = 1; k < 7; ++k) idx -= hw >= splat(kHslCentres[k]);
    // The count stops at 6, so hues from 315 up are set to 7 here. The casts only relabel the bits
    // for the float select; no value is converted.
    idx = reinterpret_cast<I4>(blend(hw >= splat(315.0f), reinterpret_cast<F4>(I4{7, 7, 7, 7}), reinterpret_cast<F4>(idx)));
    F4 lo, hi, bh0, bh1, bs0, bs1, bl0, bl1;
    for (int j = 0; j < 4; ++j) {
        // The mask wraps the neighbour of band 7 to band 0.
        const int i = idx[j], n = (i + 1) & 7;
        lo[j] = kHslCentres[i];
        // The upper end comes from the table that finishes at 360, so hi - lo is at least 30 in
        // each interval and the division below cannot be by zero.
        hi[j] = kHslNextCentres[i];
        bh0[j] = a.hue[i], bh1[j] = a.hue[n];
        bs0[j] = a.sat[i], bs1[j] = a.sat[n];
        bl0[j] = a.lum[i], bl1[j] = a.lum[n];
    }
    const F4 t = (hw - lo) / (hi - lo);
    const F4 u = t * t * (splat(3.0f) - splat(2.0f) * t);
    const F4 ru = splat(1.0f) - u;
    m.dh = w * (ru * bh0 + u * bh1);
    m.ds = w * (ru * bs0 + u * bs1);
    m.dl = w * (ru * bl0 + u * bl1);
    const F4 zero = splat(0.0f);
    // Kept lanes are either practically grey or sit where all three deltas are exactly 0. They are
    // marked because a round trip through HSL could alter their last bits even with nothing to
    // adjust.
    m.keep = (chroma < splat(1e-4f)) | ((m.dh == zero) & (m.ds == zero) & (m.dl == zero));
    return m;
}

// Mask lanes are 0 or -1, so the bitwise AND is nonzero exactly when all four lanes are kept.
inline bool mixerLaisseTout(const MixerQuatre& m) { return m.keep[0] & m.keep[1] & m.keep[2] & m.keep[3]; }

// The mixer's HSL of the four lanes (lanes it leaves alone included).
inline void mixerNouveauHsl(const MixerQuatre& m, simd::F4& h2, simd::F4& s2, simd::F4& l2) {
    using simd::F4;
    using simd::splat;
    namespace v = couleur::simd4;
    // A full hue delta of 1 turns the colour by 30 degrees. The sum can leave the circle, as 350 +
    // 15 = 365 does, hence the second wrap.
    const F4 turned = m.h + splat(30.0f) * m.dh;
    h2 = F4{couleur::degres360(turned[0]), couleur::degres360(turned[1]), couleur::degres360(turned[2]),
            couleur::degres360(turned[3])};
    // The factor 0.9 keeps 1 + k at 0.1 or more for a delta down to -1, so the quotient below does
    // not reach 0 / 0 at l = 1.
    const F4 k = splat(0.9f) * m.dl;
    s2 = v::clamp01(m.s * (splat(1.0f) + m.ds));
    // This curve leaves black and white fixed and bends the tones between them. For l = 0.5, a
    // delta of 1 gives 0.95 / 1.45, about 0.655, and a delta of -1 gives 0.05 / 0.55, about 0.091.
    l2 = v::clamp01((splat(1.0f) + k) * m.l / (splat(1.0f) + k * m.l));
}

// Four pixels of the mixer: a pixel that the scalar code leaves alone keeps
// its lanes through the final select.
void hslMixer4(float* px, const HslArrays& a) {
    using simd::blend;
    using simd::F4;
    namespace v = couleur::simd4;
    const MixerQuatre m = mixerQuatre(px, a);
    // Returning before the store leaves the four pixels untouched in memory and saves the
    // conversion back.
    if (mixerLaisseTout(m)) return;
    F4 h2, s2, l2;
    mixerNouveauHsl(m, h2, s2, l2);
    F4 nr, ng, nb;
    v::hslToRgb(h2, s2, l2, nr, ng, nb);
    // Changed pixels are clamped to 0..1, while kept ones get their loaded values back, including
    // any above 1 or below 0.
    v::storePixels(px, blend(m.keep, m.r, v::clamp01(nr)), blend(m.keep, m.g, v::clamp01(ng)),
                   blend(m.keep, m.b, v::clamp01(nb)));
}

// The mixer then vibrance and saturation on four pixels, the mixer's HSL
// handed to the vibrance: one conversion each way instead of two. A pixel
// the mixer leaves alone gets the vibrance pass's very bits.
void hslMixerVibrance4(float* px, const HslArrays& a, float v, float f) {
    using simd::blend;
    using simd::F4;
    namespace q = couleur::simd4;
    const MixerQuatre m = mixerQuatre(px, a);
    F4 h = m.h, s = m.s, l = m.l;
    // When no lane changes, the input's own HSL goes straight on to the saturation step; there is
    // no early return, because vibrance still has to act.
    if (!mixerLaisseTout(m)) {
        F4 h2, s2, l2;
        mixerNouveauHsl(m, h2, s2, l2);
        // Kept lanes must retain the HSL as first converted. The recomputed values have been
        // through another wrap and clamp, which could change their bits.
        h = blend(m.keep, h, h2);
        s = blend(m.keep, s, s2);
        l = blend(m.keep, l, l2);
    }
    s = vibrance_voies::saturer(h, s, v, f);
    F4 nr, ng, nb;
    q::hslToRgb(h, s, l, nr, ng, nb);
    // Unlike hslMixer4, this stores and clamps all four pixels, those the mixer left alone
    // included.
    q::storePixels(px, q::clamp01(nr), q::clamp01(ng), q::clamp01(nb));
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
// Covers the sixteen-lane kernels as well as the eight-lane ones; at 0 the span functions run on
// four lanes alone.
#define ARL_HSL_AVX2 1

// couleur::degres360 on eight lanes: the usual ranges by selects (x - 360 is
// exact on [360, 720), as is fmod on (-360, 0)), the rest by the library.
__attribute__((target("avx2"), always_inline)) inline simd::F8 hslDegres8(simd::F8 x) {
    using simd::F8;
    using simd::I8;
    // Two cheap ranges cover ordinary hues: 370 becomes 10 by subtraction, and -30 passes through
    // to become 330 at the end. Infinite and NaN lanes fail these tests and go to fmod with the
    // far values.
    const I8 haut = (x >= 360.0f) & (x < 720.0f);
    const I8 proche = (x > -360.0f) & (x < 360.0f);
    F8 r = simd::select<F8>(haut, x - 360.0f, x);
    const I8 loin = ~(haut | proche);
    if (simd::bitsVoies(loin) != 0)
        for (int j = 0; j < 8; ++j)
            if (loin[j]) r[j] = std::fmod(x[j], 360.0f);
    // A tiny negative value plus 360 can round to exactly 360, which is why the band search has to
    // accept 360 as a hue.
    return simd::select<F8>(r < 0.0f, r + 360.0f, r);
}

// t[i] for each lane's i in [0, 8).
__attribute__((target("avx2"), always_inline)) inline simd::F8 hslLire8(const float* t, simd::I8 i) {
    return simd::lireHuit(t, i);
}

// The min, max and clamp of the eight-lane kernels: single instructions.
using M = couleur::simdv::ParMinMaxAvx2;

// couleur::simdv::hslToRgb on eight lanes, its turn of the hue tested by
// the lanes' sign bits (a loop over the lanes is not vectorised).
ARL_SIMD_AVX2_INLINE void hslVersRvb8(simd::F8 hue, simd::F8 sat, simd::F8 lig, simd::F8& r, simd::F8& g,
                                      simd::F8& b) {
    using simd::F8;
    using simd::I8;
    using simd::select;
    namespace q = couleur::simdv;
    // One lane outside the open range sends all eight through the scalar function, which keeps the
    // common case free of per-lane work.
    const I8 pres = (hue > -360.0f) & (hue < 360.0f);
    F8 h;
    if (simd::bitsVoies(pres) != 0xFF) {
        for (int i = 0; i < 8; ++i) h[i] = couleur::toursHsl(hue[i]);
    } else {
        // Adding 360 makes the value non-negative, then the selects bring it back below 360: -90
        // becomes 270, or 0.75 of a turn. The 720 case is reached by rounding, since the largest
        // float below 360 plus 360 rounds up to 720; it then gives 0.
        const F8 bt = hue + 360.0f;
        h = select<F8>(bt >= 360.0f, select<F8>(bt >= 720.0f, bt - 720.0f, bt - 360.0f), bt) / 360.0f;
    }
    const F8 s = M::clamp01(sat);
    const F8 l = M::clamp01(lig);
    // qq and p are the highest and lowest channel values the colour can take; the hue places each
    // channel between them. For l = 0.5 and s = 0.5 they are 0.75 and 0.25.
    const F8 qq = select<F8>(l < 0.5f, l * (1.0f + s), l + s - l * s);
    const F8 p = 2.0f * l - qq;
    constexpr float kTiers = 1.0f / 3.0f;
    // Without saturation all three channels equal the lightness, whatever the hue.
    const I8 gris = s <= 1e-6f;
    // h is in [0, 1) or NaN (toursHsl's range, and c / 360 with c in [0, 360)):
    // h + 1/3 is never below 0, h never outside [0, 1], h - 1/3 never above 1.
    r = select<F8>(gris, l, q::hueChannel<F8, false, true>(p, qq, h + kTiers));
    g = select<F8>(gris, l, q::hueChannel<F8, false, false>(p, qq, h));
    b = select<F8>(gris, l, q::hueChannel<F8, true, false>(p, qq, h - kTiers));
}

// hslMixer4 on eight pixels, lane for lane the same operations: the same bits.
ARL_SIMD_AVX2_INLINE void hslMixer8(float* px, const HslArrays& a) {
    using simd::F8;
    using simd::I8;
    using simd::select;
    namespace v = couleur::simdv;
    // Matching bits depend on the order of operations as well as the formulas, so regrouping a
    // product or sum here would make results differ between lane widths.
    F8 r, g, b;
    v::loadPixels(px, r, g, b);
    const F8 chroma = M::maxOf(r, M::maxOf(g, b)) - M::minOf(r, M::minOf(g, b));
    F8 h, s, l;
    v::rgbToHsl<F8, M>(r, g, b, h, s, l);
    const F8 g0 = M::minOf(chroma / 0.08f, v::bcv<F8>(1.0f));
    const F8 w = g0 * g0 * (3.0f - 2.0f * g0);
    const F8 hw = hslDegres8(h);
    // Same counting as in mixerQuatre. A NaN hue passes no centre and stays at index 0, so the
    // table reads below remain within their eight entries.
    I8 idx = I8{};
    for (int k = 1; k < 7; ++k) idx -= hw >= kHslCentres[k];
    idx = select<I8>(hw >= 315.0f, I8{} + 7, idx);
    const I8 suivant = (idx + 1) & 7;
    const F8 lo = hslLire8(kHslCentres, idx), hi = hslLire8(kHslNextCentres, idx);
    const F8 bh0 = hslLire8(a.hue, idx), bh1 = hslLire8(a.hue, suivant);
    const F8 bs0 = hslLire8(a.sat, idx), bs1 = hslLire8(a.sat, suivant);
    const F8 bl0 = hslLire8(a.lum, idx), bl1 = hslLire8(a.lum, suivant);
    const F8 t = (hw - lo) / (hi - lo);
    const F8 u = t * t * (3.0f - 2.0f * t);
    const F8 ru = 1.0f - u;
    const F8 dh = w * (ru * bh0 + u * bh1);
    const F8 ds = w * (ru * bs0 + u * bs1);
    const F8 dl = w * (ru * bl0 + u * bl1);
    const I8 keep = (chroma < 1e-4f) | ((dh == 0.0f) & (ds == 0.0f) & (dl == 0.0f));
    // All eight sign bits set means no pixel changes, and the row memory is not written.
    if (simd::bitsVoies(keep) == 0xFF) return;
    const F8 h2 = hslDegres8(h + 30.0f * dh);
    const F8 k = 0.9f * dl;
    const F8 s2 = M::clamp01(s * (1.0f + ds));
    const F8 l2 = M::clamp01((1.0f + k) * l / (1.0f + k * l));
    F8 nr, ng, nb;
    hslVersRvb8(h2, s2, l2, nr, ng, nb);
    v::storePixels(px, select<F8>(keep, r, M::clamp01(nr)), select<F8>(keep, g, M::clamp01(ng)),
                   select<F8>(keep, b, M::clamp01(nb)));
}

// hslMixerVibrance4 on K groups of eight pixels side by side (each step done
// for every group before the next, so that their chains overlap), lane for
// lane the same operations: the same bits whatever K.
template <int K>
ARL_SIMD_AVX2_INLINE void hslMixerVibrance8(float* px, const HslArrays& a, float v, float f) {
    using simd::F8;
    using simd::I8;
    using simd::select;
    namespace q = couleur::simdv;
    // State carried between the three passes, one entry per group of eight pixels.
    F8 h[K], s[K], l[K], dh[K], ds[K], dl[K];
    I8 keep[K];
    bool change = false;
    for (int j = 0; j < K; ++j) {
        F8 r, g, b;
        // A group is eight pixels of three floats, hence the step of 24.
        q::loadPixels(px + 24 * j, r, g, b);
        const F8 chroma = M::maxOf(r, M::maxOf(g, b)) - M::minOf(r, M::minOf(g, b));
        q::rgbToHsl<F8, M>(r, g, b, h[j], s[j], l[j]);
        const F8 g0 = M::minOf(chroma / 0.08f, q::bcv<F8>(1.0f));
        const F8 w = g0 * g0 * (3.0f - 2.0f * g0);
        // rgbToHsl's hues lie in [0, 360), where hslDegres8 gives them back.
        const F8 hw = simd::bitsVoies((h[j] >= 0.0f) & (h[j] < 360.0f)) == 0xFF ? h[j] : hslDegres8(h[j]);
        I8 idx = I8{};
        for (int k = 1; k < 7; ++k) idx -= hw >= kHslCentres[k];
        idx = select<I8>(hw >= 315.0f, I8{} + 7, idx);
        const I8 suivant = (idx + 1) & 7;
        const F8 lo = hslLire8(kHslCentres, idx), hi = hslLire8(kHslNextCentres, idx);
        const F8 t = (hw - lo) / (hi - lo);
        const F8 u = t * t * (3.0f - 2.0f * t);
        const F8 ru = 1.0f - u;
        dh[j] = w * (ru * hslLire8(a.hue, idx) + u * hslLire8(a.hue, suivant));
        ds[j] = w * (ru * hslLire8(a.sat, idx) + u * hslLire8(a.sat, suivant));
        dl[j] = w * (ru * hslLire8(a.lum, idx) + u * hslLire8(a.lum, suivant));
        keep[j] = (chroma < 1e-4f) | ((dh[j] == 0.0f) & (ds[j] == 0.0f) & (dl[j] == 0.0f));
        // One flag serves all K groups: a single changing lane runs the second pass for each
        // group, and the selects there protect the kept lanes.
        change = change || simd::bitsVoies(keep[j]) != 0xFF;
    }
    if (change) {
        for (int j = 0; j < K; ++j) {
            const F8 h2 = hslDegres8(h[j] + 30.0f * dh[j]);
            const F8 k = 0.9f * dl[j];
            const F8 s2 = M::clamp01(s[j] * (1.0f + ds[j]));
            const F8 l2 = M::clamp01((1.0f + k) * l[j] / (1.0f + k * l[j]));
            h[j] = select<F8>(keep[j], h[j], h2);
            s[j] = select<F8>(keep[j], s[j], s2);
            l[j] = select<F8>(keep[j], l[j], l2);
        }
    }
    // This pass runs even when the mixer changed nothing, because saturation applies to kept lanes
    // too.
    for (int j = 0; j < K; ++j) {
        s[j] = vibrance_voies::saturer<F8, M>(h[j], s[j], v, f);
        F8 nr, ng, nb;
        hslVersRvb8(h[j], s[j], l[j], nr, ng, nb);
        q::storePixels(px + 24 * j, M::clamp01(nr), M::clamp01(ng), M::clamp01(nb));
    }
}

// Twenty-four pixels at a time, then sixteen, then eight.
ARL_SIMD_AVX2 std::size_t hslMixerVibranceHuit(float* p, std::size_t pixels, const HslArrays& a, float v, float f) {
    // Each loop continues where the previous one stopped. For 47 pixels they take 24, then 16,
    // then none, and return 40; the caller handles the other 7.
    std::size_t i = 0;
    for (; i + 24 <= pixels; i += 24) hslMixerVibrance8<3>(p + 3 * i, a, v, f);
    for (; i + 16 <= pixels; i += 16) hslMixerVibrance8<2>(p + 3 * i, a, v, f);
    for (; i + 8 <= pixels; i += 8) hslMixerVibrance8<1>(p + 3 * i, a, v, f);
    return i;
}

// The whole groups of eight of a row in one AVX2 function: the constants
// stay in registers across groups. Gives the pixels done.
ARL_SIMD_AVX2 std::size_t hslMixerHuit(float* p, std::size_t pixels, const HslArrays& a) {
    // The result is a multiple of eight, so up to 7 pixels remain for the four-lane code.
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) hslMixer8(p + 3 * i, a);
    return i;
}

// hslDegres8 on sixteen lanes.
ARL_SIMD_AVX512 ARL_SIMD_INLINE simd::F16 hslDegres16(simd::F16 x) {
    using simd::F16;
    using simd::I16;
    const I16 haut = (x >= 360.0f) & (x < 720.0f);
    const I16 proche = (x > -360.0f) & (x < 360.0f);
    F16 r = simd::select<F16>(haut, x - 360.0f, x);
    const I16 loin = ~(haut | proche);
    if (seize::uneVoie(loin))
        for (int j = 0; j < 16; ++j)
            if (loin[j]) r[j] = std::fmod(x[j], 360.0f);
    return simd::select<F16>(r < 0.0f, r + 360.0f, r);
}

// t[i] for each lane's i in [0, 8).
ARL_SIMD_AVX512 ARL_SIMD_INLINE simd::F16 hslLire16(const float* t, simd::I16 i) { return simd::lireHuit(t, i); }

// hslMixer8 on sixteen pixels in AVX-512 registers, lane for lane the same
// operations: the same bits.
ARL_SIMD_AVX512 ARL_SIMD_INLINE void hslMixer16(float* px, const HslArrays& a) {
    using seize::F16;
    using seize::I16;
    using simd::select;
    namespace v = couleur::simdv;
    // Loading and storing go through the seize helpers because sixteen interleaved pixels span 48
    // floats.
    F16 r, g, b;
    seize::charger(px, r, g, b);
    const F16 chroma = v::maxOf(r, v::maxOf(g, b)) - v::minOf(r, v::minOf(g, b));
    F16 h, s, l;
    v::rgbToHsl(r, g, b, h, s, l);
    const F16 g0 = v::minOf(chroma / 0.08f, v::bcv<F16>(1.0f));
    const F16 w = g0 * g0 * (3.0f - 2.0f * g0);
    const F16 hw = hslDegres16(h);
    I16 idx = I16{};
    for (int k = 1; k < 7; ++k) idx -= hw >= kHslCentres[k];
    idx = select<I16>(hw >= 315.0f, I16{} + 7, idx);
    const I16 suivant = (idx + 1) & 7;
    const F16 lo = hslLire16(kHslCentres, idx), hi = hslLire16(kHslNextCentres, idx);
    const F16 bh0 = hslLire16(a.hue, idx), bh1 = hslLire16(a.hue, suivant);
    const F16 bs0 = hslLire16(a.sat, idx), bs1 = hslLire16(a.sat, suivant);
    const F16 bl0 = hslLire16(a.lum, idx), bl1 = hslLire16(a.lum, suivant);
    const F16 t = (hw - lo) / (hi - lo);
    const F16 u = t * t * (3.0f - 2.0f * t);
    const F16 ru = 1.0f - u;
    const F16 dh = w * (ru * bh0 + u * bh1);
    const F16 ds = w * (ru * bs0 + u * bs1);
    const F16 dl = w * (ru * bl0 + u * bl1);
    const I16 keep = (chroma < 1e-4f) | ((dh == 0.0f) & (ds == 0.0f) & (dl == 0.0f));
    // Inverting the mask asks whether some lane changes; if none does, the row is left unwritten.
    if (!seize::uneVoie(~keep)) return;
    const F16 h2 = hslDegres16(h + 30.0f * dh);
    const F16 k = 0.9f * dl;
    const F16 s2 = v::clamp01(s * (1.0f + ds));
    const F16 l2 = v::clamp01((1.0f + k) * l / (1.0f + k * l));
    F16 nr, ng, nb;
    seize::hslVersRvb(h2, s2, l2, nr, ng, nb);
    seize::ranger(px, select<F16>(keep, r, v::clamp01(nr)), select<F16>(keep, g, v::clamp01(ng)),
                  select<F16>(keep, b, v::clamp01(nb)));
}

// The whole groups of sixteen of a row. Gives the pixels done.
ARL_SIMD_AVX512 std::size_t hslMixerSeize(float* p, std::size_t pixels, const HslArrays& a) {
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) hslMixer16(p + 3 * i, a);
    return i;
}
#else
#define ARL_HSL_AVX2 0
#endif

// Sixteen lanes where larges, then eight at the AVX2 level, then four.
void hslMixerSpan(float* p, std::size_t n, const HslArrays& a, simd::Niveau niveau = simd::niveau(),
                  bool larges = simd::octetsLarges()) {
    // n counts floats, not pixels. The widths then share the row: 31 pixels split into 16, 8, 4
    // and a tail of 3.
    const std::size_t pixels = n / 3;
    std::size_t i = 0;
#if ARL_HSL_AVX2
    // larges and niveau are taken as given here, so a caller must not pass more than the processor
    // supports; an unsupported instruction would end the process.
    if (larges) i = hslMixerSeize(p, pixels, a);
    if (niveau >= simd::Niveau::avx2) i += hslMixerHuit(p + 3 * i, pixels - i, a);
#else
    (void)niveau, (void)larges;
#endif
    for (; i + 4 <= pixels; i += 4) hslMixer4(p + 3 * i, a);
    if (i < pixels) {
        // The last 1 to 3 pixels go through a zero-padded copy, so the kernel neither reads nor
        // writes beyond the row. The padding has chroma 0, is kept as is and is not copied back.
        float tail[12] = {};
        std::copy(p + 3 * i, p + 3 * pixels, tail);
        hslMixer4(tail, a);
        std::copy(tail, tail + 3 * (pixels - i), p + 3 * i);
    }
}

// Eight lanes at the AVX2 level (the AVX-512 road too), then four.
void hslMixerVibranceSpan(float* p, std::size_t n, const HslArrays& a, float v, float f) {
    const std::size_t pixels = n / 3;
    std::size_t i = 0;
#if ARL_HSL_AVX2
    // Starts from the count the wide kernels return, or from 0 when the processor has no AVX2.
    if (simd::niveau() >= simd::Niveau::avx2) i = hslMixerVibranceHuit(p, pixels, a, v, f);
#endif
    for (; i + 4 <= pixels; i += 4) hslMixerVibrance4(p + 3 * i, a, v, f);
    if (i < pixels) {
        // Same padded tail as in hslMixerSpan. The black padding does pass through the saturation
        // step here, but its result is dropped.
        float tail[12] = {};
        std::copy(p + 3 * i, p + 3 * pixels, tail);
        hslMixerVibrance4(tail, a, v, f);
        std::copy(tail, tail + 3 * (pixels - i), p + 3 * i);
    }
}

// Writes one grey to all three channels: the luma, moved by the band weight at the pixel's hue.
// With weight -0.5 and chroma 0.5 the shift is 0.6 * -0.5 * 0.5 = -0.15.
ARL_KERNEL_CLONES
void hslBwSpan(float* p, std::size_t n, const float* weights, bool allZero) {
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        float* px = p + i;
        float y = couleur::lumaFma(px[0], px[1], px[2]);
        // With all weights at 0 the shift would be 0 anyway, so the HSL conversion is skipped.
        if (!allZero) {
            const float mx = std::max(px[0], std::max(px[1], px[2]));
            const float mn = std::min(px[0], std::min(px[1], px[2]));
            const float chroma = mx - mn;
            if (chroma > 1e-4f) {
                float hsl[3];
                couleur::rgbToHsl(px, hsl);
                const float w = hslBandAt(weights, hslBandPosition(couleur::degres360(hsl[0])));
                // Scaling by chroma lets the shift fade to nothing towards grey, so no separate
                // smoothstep is needed as in the mixer.
                y = y + 0.6f * w * chroma;
            }
        }
        // The clamp applies even with zero weights, so values above 1 do not survive the
        // conversion to grey.
        px[0] = px[1] = px[2] = hslClamp01(y);
    }
}

}  // namespace

// Gives the plain band mix at a hue, without the chroma weighting the pixel kernels add. The hue
// is wrapped first, so angles outside the circle are accepted.
float hslBandValue(const std::array<float, 8>& bands, float hueDegrees) {
    return hslBandAt(bands.data(), hslBandPosition(couleur::degres360(hueDegrees)));
}

namespace {

// The normalised band values; false when all 24 are 0.
bool hslPreparer(const std::array<HslBand, 8>& bands, HslArrays& a) {
    a = HslArrays{};
    bool any = false;
    for (std::size_t b = 0; b < 8; ++b) {
        a.hue[b] = point::slider(bands[b].hue);
        a.sat[b] = point::slider(bands[b].sat);
        a.lum[b] = point::slider(bands[b].lum);
        // Tested on the normalised values, the ones the kernels will use, so neutrality is judged
        // on what would really be applied.
        any = any || a.hue[b] != 0.0f || a.sat[b] != 0.0f || a.lum[b] != 0.0f;
    }
    return any;
}

}  // namespace

// The returned function holds its own copy of the arrays and may outlive the bands. It is empty
// when there is nothing to do, and calling an empty std::function throws, so test it first.
std::function<void(float* p, std::size_t n)> hslMixerEnLignes(const std::array<HslBand, 8>& bands) {
    HslArrays a;
    if (!hslPreparer(bands, a)) return {};
    return [a](float* p, std::size_t n) { hslMixerSpan(p, n, a); };
}

std::function<void(float* p, std::size_t n)> hslMixerEnLignesParVoie(const std::array<HslBand, 8>& bands,
                                                                     simd::Niveau niveau, bool larges) {
    HslArrays a;
    if (!hslPreparer(bands, a)) return {};
    // Requests are capped at what the processor offers, which meets hslMixerSpan's precondition;
    // asking for less selects a narrower path.
    niveau = std::min(niveau, simd::niveau());
    larges = larges && simd::octetsLarges();
    return [a, niveau, larges](float* p, std::size_t n) { hslMixerSpan(p, n, a, niveau, larges); };
}

void applyHslMixer(ImageF32& image, const std::array<HslBand, 8>& bands) {
    HslArrays a;
    // Neutral bands return before any pixel is touched, so not even the clamp to 0..1 takes place.
    if (!hslPreparer(bands, a)) return;
    if (ComputeResidency* r = point::residencyFor(image)) {
        compute::HslMixStageParams gp;
        std::copy(a.hue, a.hue + 8, gp.hue);
        std::copy(a.sat, a.sat + 8, gp.sat);
        std::copy(a.lum, a.lum + 8, gp.lum);
        // When the stage returns false, the same arrays are used for the CPU pass below.
        if (r->hslMixStage(gp)) return;
    }
    point::forEachSpan(image, [&](float* p, std::size_t n) { hslMixerSpan(p, n, a); });
}

std::function<void(float* p, std::size_t n)> hslMixerVibranceEnLignes(const std::array<HslBand, 8>& bands,
                                                                     double vibrance, double saturation) {
    HslArrays a;
    const bool melange = hslPreparer(bands, a);
    // This test comes first so that two neutral settings end in hslMixerEnLignes, which then
    // returns an empty function.
    if (vibSaturationNeutre(vibrance, saturation)) return hslMixerEnLignes(bands);
    if (!melange)
        return [vibrance, saturation](float* p, std::size_t n) { vibranceSaturationLigne(p, n, vibrance, saturation); };
    // Saturation becomes a multiplier here: a slider value of 0 gives f = 1.
    const float v = point::slider(vibrance), f = point::slider(saturation) + 1.0f;
    return [a, v, f](float* p, std::size_t n) { hslMixerVibranceSpan(p, n, a, v, f); };
}

void applyHslMixerVibrance(ImageF32& image, const std::array<HslBand, 8>& bands, double vibrance, double saturation) {
    HslArrays a;
    // The merged pass is used when both adjustments act and no residency exists for the image.
    // Otherwise the two steps run in turn, mixer first, and each handles its own neutral case and
    // offload.
    if (!hslPreparer(bands, a) || vibSaturationNeutre(vibrance, saturation) || point::residencyFor(image) != nullptr) {
        applyHslMixer(image, bands);
        applyVibranceSaturation(image, vibrance, saturation);
        return;
    }
    const float v = point::slider(vibrance), f = point::slider(saturation) + 1.0f;
    point::forEachSpan(image, [&](float* p, std::size_t n) { hslMixerVibranceSpan(p, n, a, v, f); });
}

void applyBwMix(ImageF32& image, const std::array<double, 8>& weights) {
    // An image without rows returns before the residency is consulted.
    if (image.height <= 0) return;
    float w[8];
    bool allZero = true;
    for (std::size_t b = 0; b < 8; ++b) {
        w[b] = point::slider(weights[b]);
        // All-zero weights are not a neutral setting here: the image still becomes grey, by its
        // luma alone.
        allZero = allZero && w[b] == 0.0f;
    }
    if (ComputeResidency* r = point::residencyFor(image)) {
        compute::BwMixStageParams gp;
        std::copy(w, w + 8, gp.adj);
        gp.flat = allZero;
        if (r->bwMixStage(gp)) return;
    }
    point::forEachSpan(image, [&](float* p, std::size_t n) { hslBwSpan(p, n, w, allZero); });
}

}  // namespace vantorel::engine::ops
