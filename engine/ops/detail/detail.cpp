#include "engine/ops/detail/detail.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/compute/kernel_clones.h"
#include "engine/compute/colour.h"
#include "engine/compute/compute_backend.h"
#include "engine/compute/engine_options.h"
#include "engine/compute/residency.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/box_filter.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace {

constexpr NoiseProfilePoint kDetailPointsA7cr[] = {{100, 10.15625, 18.75}, {1600, 13.671875, 18.75}};
constexpr NoiseProfilePoint kDetailPointsM8[] = {{160, 10.9375, 18.75}};
constexpr NoiseProfilePoint kDetailPointsZ6[] = {{100, 9.765625, 18.75}};
constexpr NoiseProfilePoint kDetailPoints5d3[] = {{200, 10.15625, 18.75}};
constexpr NoiseProfilePoint kDetailPointsR6[] = {{100, 12.890625, 19.140625}};
constexpr NoiseProfilePoint kDetailPointsXt3[] = {{160, 10.15625, 18.75}};

constexpr NoiseProfile kDetailProfiles[] = {
    {"SONY", "ILCE-7CR", kDetailPointsA7cr, 2},
    {"LEICA", "M8 DIGITAL CAMERA", kDetailPointsM8, 1},
    {"NIKON", "NIKON Z 6", kDetailPointsZ6, 1},
    {"CANON", "CANON EOS 5D MARK III", kDetailPoints5d3, 1},
    {"CANON", "CANON EOS R6", kDetailPointsR6, 1},
    {"FUJIFILM", "X-T3", kDetailPointsXt3, 1},
};

// Upper case, runs of white space as one space, none at either end.
std::string detailNormalise(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out.push_back(' ');
        space = false;
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return out;
}

const NoiseProfile* detailFindProfile(std::string_view maker, std::string_view model) {
    std::string make = detailNormalise(maker);
    const std::size_t cut = make.find(' ');
    if (cut != std::string::npos) make.resize(cut);
    const std::string mod = detailNormalise(model);
    if (make.empty() || mod.empty()) return nullptr;
    for (const NoiseProfile& p : kDetailProfiles)
        if (make == p.maker && mod == p.model) return &p;
    return nullptr;
}

// Rounding to nearest, halves away from zero.
int detailRound(float v) { return static_cast<int>(std::lround(v)); }

// std::clamp(v, 0, 1) on lanes: v < 0 ? 0 : (1 < v ? 1 : v), NaN passing.
template <class V>
ARL_SIMD_INLINE V detailBorner(V v) {
    return simd::select<V>(v < 0.0f, V{}, simd::select<V>(1.0f < v, V{} + 1.0f, v));
}

#if ARL_SIMD_X86
// The same on eight lanes, for AVX2 functions: t = min(1, v) is 1 < v ? 1 :
// v, then max(0, t) is 0 > t ? 0 : t (v < 0 leaves t = v), the same lanes.
ARL_SIMD_AVX2_INLINE simd::F8 detailBorner(simd::F8 v) {
    using simd::F8;
    return simd::maxAvx2(F8{}, simd::minAvx2(F8{} + 1.0f, v));
}

// lumaFma on eight pixels.
ARL_SIMD_AVX2_FMA ARL_SIMD_INLINE simd::F8 detailLumaHuit(simd::F8 r, simd::F8 g, simd::F8 b) {
    using simd::F8;
    return simd::fmaAvx2(b, F8{} + couleur::kLumaB, simd::fmaAvx2(r, F8{} + couleur::kLumaR, g * couleur::kLumaG));
}

// detailRecomposer's and detailRecomposerLuma's operations on eight pixels
// at a time (the same bits); returns how many pixels were done.
ARL_SIMD_AVX2_FMA std::size_t detailRecomposerHuit(float* rgb, const float* Y, std::size_t n, bool luma) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 r, g, b;
        simd::chargerRvb(rgb + 3 * i, r, g, b);
        F8 y;
        std::memcpy(&y, Y + i, sizeof y);
        if (luma) {
            const F8 l = detailLumaHuit(r, g, b);
            r = r - l;
            g = g - l;
            b = b - l;
        }
        simd::rangerRvb(rgb + 3 * i, detailBorner(y + r), detailBorner(y + g), detailBorner(y + b));
    }
    return i;
}
#endif

// Y' + d, clamped, into every channel of n pixels, where each channel holds
// its (blended) difference d.
void detailRecomposer(float* rgb, const float* Y, std::size_t n) {
    std::size_t i = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) i = detailRecomposerHuit(rgb, Y, n, false);
#endif
    for (; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = std::clamp(Y[i] + rgb[3 * i + c], 0.0f, 1.0f);
}

// Y' + (channel - luma), clamped, the luma worked out again from the
// pixel as it stands.
ARL_KERNEL_CLONES void detailRecomposerLumaReste(float* rgb, const float* Y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        float* px = rgb + 3 * i;
        const float l = couleur::lumaFma(px[0], px[1], px[2]);
        const float d0 = px[0] - l, d1 = px[1] - l, d2 = px[2] - l;
        px[0] = std::clamp(Y[i] + d0, 0.0f, 1.0f);
        px[1] = std::clamp(Y[i] + d1, 0.0f, 1.0f);
        px[2] = std::clamp(Y[i] + d2, 0.0f, 1.0f);
    }
}

void detailRecomposerLuma(float* rgb, const float* Y, std::size_t n) {
    std::size_t i = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) i = detailRecomposerHuit(rgb, Y, n, true);
#endif
    detailRecomposerLumaReste(rgb + 3 * i, Y + i, n - i);
}

// The three colour differences of n pixels (channel minus luma), channel c
// at d[c][i]; the luma into Y unless null.
ARL_KERNEL_CLONES void detailDifferencesReste(const float* rgb, std::size_t n, float* const* d, float* Y) {
    for (std::size_t i = 0; i < n; ++i, rgb += 3) {
        const float l = couleur::lumaFma(rgb[0], rgb[1], rgb[2]);
        if (Y != nullptr) Y[i] = l;
        d[0][i] = rgb[0] - l;
        d[1][i] = rgb[1] - l;
        d[2][i] = rgb[2] - l;
    }
}

#if ARL_SIMD_X86
ARL_SIMD_AVX2_FMA std::size_t detailDifferencesHuit(const float* rgb, std::size_t n, float* const* d, float* Y) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 r, g, b;
        simd::chargerRvb(rgb + 3 * i, r, g, b);
        const F8 l = detailLumaHuit(r, g, b);
        if (Y != nullptr) std::memcpy(Y + i, &l, sizeof l);
        const F8 d0 = r - l, d1 = g - l, d2 = b - l;
        std::memcpy(d[0] + i, &d0, sizeof d0);
        std::memcpy(d[1] + i, &d1, sizeof d1);
        std::memcpy(d[2] + i, &d2, sizeof d2);
    }
    return i;
}
#endif

void detailDifferences(const float* rgb, std::size_t n, float* const* d, float* Y) {
    std::size_t i = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) i = detailDifferencesHuit(rgb, n, d, Y);
#endif
    float* const reste[3] = {d[0] + i, d[1] + i, d[2] + i};
    detailDifferencesReste(rgb + 3 * i, n - i, reste, Y != nullptr ? Y + i : nullptr);
}

// The chroma blend of m pixels from their blurred differences b[c]: each
// channel's difference d (channel minus the pixel's luma) becomes
// d + S (b - d); with `recomposer`, the pixel then takes luma + that,
// clamped (detailRecomposer's step), else the channel keeps the blend.
void detailMelangeChromaReste(float* px, const float* const* b, int m, float S, bool recomposer) {
    for (int j = 0; j < m; ++j, px += 3) {
        const float l = couleur::lumaFma(px[0], px[1], px[2]);
        for (int c = 0; c < 3; ++c) {
            const float d = px[c] - l;
            const float v = d + S * (b[c][j] - d);
            px[c] = recomposer ? std::clamp(l + v, 0.0f, 1.0f) : v;
        }
    }
}

#if ARL_SIMD_X86
ARL_SIMD_AVX2_FMA int detailMelangeChromaHuit(float* px, const float* const* b, int m, float S, bool recomposer) {
    using simd::F8;
    int j = 0;
    for (; j + 8 <= m; j += 8) {
        F8 c[3];
        simd::chargerRvb(px + 3 * j, c[0], c[1], c[2]);
        const F8 l = detailLumaHuit(c[0], c[1], c[2]);
        for (int k = 0; k < 3; ++k) {
            F8 bk;
            std::memcpy(&bk, b[k] + j, sizeof bk);
            const F8 d = c[k] - l;
            const F8 v = d + S * (bk - d);
            c[k] = recomposer ? detailBorner(l + v) : v;
        }
        simd::rangerRvb(px + 3 * j, c[0], c[1], c[2]);
    }
    return j;
}
#endif

void detailMelangeChroma(float* px, const float* const* b, int m, float S, bool recomposer) {
    int j = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) j = detailMelangeChromaHuit(px, b, m, S, recomposer);
#endif
    const float* const reste[3] = {b[0] + j, b[1] + j, b[2] + j};
    detailMelangeChromaReste(px + 3 * j, reste, m - j, S, recomposer);
}

#if ARL_SIMD_X86
// DetailLumaCoring's and DetailSharpen's steps on eight lanes of y against
// their blur b at a time, the same operations: the same bits. Return how
// many were done.
ARL_SIMD_AVX2 int detailCoringHuit(float* y, const float* b, int m, float strength, float t2) {
    using simd::F8;
    int j = 0;
    for (; j + 8 <= m; j += 8) {
        F8 l, bl;
        std::memcpy(&l, y + j, sizeof l);
        std::memcpy(&bl, b + j, sizeof bl);
        const F8 e = l - bl;
        const F8 e2 = e * e;
        const F8 den = e2 + t2;
        const F8 pulled = l - strength * e * (1.0f - e2 / den);
        const F8 r = simd::select<F8>(den > 0.0f, pulled, l);
        std::memcpy(y + j, &r, sizeof r);
    }
    return j;
}

ARL_SIMD_AVX2 int detailSharpenHuit(float* y, const float* b, int m, float amount, float t2) {
    using simd::F8;
    int j = 0;
    for (; j + 8 <= m; j += 8) {
        F8 l, bl;
        std::memcpy(&l, y + j, sizeof l);
        std::memcpy(&bl, b + j, sizeof bl);
        const F8 e = l - bl;
        const F8 e2 = e * e;
        const F8 wgt = t2 > 0.0f ? e2 / (e2 + t2) : F8{} + 1.0f;
        const F8 r = detailBorner(l + amount * wgt * e);
        std::memcpy(y + j, &r, sizeof r);
    }
    return j;
}
#endif

// Luminance coring, in place: small deviations are pulled to the blur.
struct DetailLumaCoring {
    float* y;
    float strength, t2;
    static float one(float l, float b, float u, float t2) {
        const float e = l - b;
        const float e2 = e * e;
        // e = 0 with T = 0 would divide 0 by 0: nothing to pull then.
        const float den = e2 + t2;
        return den > 0.0f ? l - u * e * (1.0f - e2 / den) : l;
    }
    void put(std::size_t i, simd::F4 b) {
        using simd::splat;
        const simd::F4 l = simd::load(y + i);
        const simd::F4 e = l - b;
        const simd::F4 e2 = e * e;
        const simd::F4 den = e2 + splat(t2);
        const simd::F4 pulled = l - splat(strength) * e * (splat(1.0f) - e2 / den);
        simd::store(y + i, simd::blend(den > splat(0.0f), pulled, l));
    }
    void putOne(std::size_t i, float b) { y[i] = one(y[i], b, strength, t2); }
    // The first lanes of m at i, eight at a time at the AVX2 level; how many.
    int putHuit(std::size_t i, const float* b, int m) {
#if ARL_SIMD_X86
        if (simd::niveau() >= simd::Niveau::avx2) return detailCoringHuit(y + i, b, m, strength, t2);
#endif
        (void)i, (void)b, (void)m;
        return 0;
    }
};

// Sharpening, in place, clamped to [0, 1].
struct DetailSharpen {
    float* y;
    float amount, t2;
    static float one(float l, float b, float a, float t2) {
        const float e = l - b;
        const float e2 = e * e;
        const float wgt = t2 > 0.0f ? e2 / (e2 + t2) : 1.0f;
        return std::clamp(l + a * wgt * e, 0.0f, 1.0f);
    }
    void put(std::size_t i, simd::F4 b) {
        using simd::splat;
        const simd::F4 l = simd::load(y + i);
        const simd::F4 e = l - b;
        const simd::F4 e2 = e * e;
        const simd::F4 wgt = t2 > 0.0f ? e2 / (e2 + splat(t2)) : splat(1.0f);
        simd::store(y + i, simd::clampKeepNaN(l + splat(amount) * wgt * e, 0.0f, 1.0f));
    }
    void putOne(std::size_t i, float b) { y[i] = one(y[i], b, amount, t2); }
    int putHuit(std::size_t i, const float* b, int m) {
#if ARL_SIMD_X86
        if (simd::niveau() >= simd::Niveau::avx2) return detailSharpenHuit(y + i, b, m, amount, t2);
#endif
        (void)i, (void)b, (void)m;
        return 0;
    }
};

// The box of the detail passes: single-precision sums, ends repeated.
using DetailBoite = boite::Regle<boite::Cumul::Float>;

// The box of src (row pass, then column pass) into the sink, which may
// change src's rows as it goes: in bands of rows through a ring, column
// ranges in parallel.
template <class Sink>
void detailFlouPuis(const float* src, int width, int height, int radius, Sink sink) {
    boite::flouEnBandesPar<DetailBoite>(src, width, height, boite::Fenetre(std::max(radius, 0)),
                                        [&](int y, int x0, int m, const float* moyennes) {
                                            const std::size_t base = static_cast<std::size_t>(y) * width + x0;
                                            int j = sink.putHuit(base, moyennes, m);
                                            const bool quatre = simd::niveau() >= simd::Niveau::sse;
                                            for (; quatre && j + simd::kLanes <= m; j += simd::kLanes)
                                                sink.put(base + j, simd::load(moyennes + j));
                                            for (; j < m; ++j) sink.putOne(base + j, moyennes[j]);
                                        });
}

}  // namespace

namespace detail {

float detailSeuilLuminance(float strength) {
    if (const std::optional<float> t = engineOptions().detailLuminanceThreshold) return *t;
    return 0.02f + 0.06f * strength;
}

}  // namespace detail

DevelopParams::Detail detailALIso(const DevelopParams::Detail& detail, float iso) {
    DevelopParams::Detail d = detail;
    if (iso > 0.0f && d.autoNoise) {
        const NoiseAmounts plancher = autoNoiseParamsForIso(iso);
        d.luminanceNoise = std::max(d.luminanceNoise, plancher.luminance);
        d.colorNoise = std::max(d.colorNoise, plancher.color);
    }
    return d;
}

NoiseAmounts autoNoiseParamsForIso(float iso) {
    if (!(iso >= 400.0f)) return {0.0, 0.0};  // NaN gives no reduction either
    if (iso <= 3200.0f) {
        const float t = (iso - 400.0f) / 2800.0f;
        return {5.0 + 20.0 * t, 10.0 + 20.0 * t};
    }
    if (iso <= 12800.0f) {
        const float t = (iso - 3200.0f) / 9600.0f;
        return {25.0 + 10.0 * t, 30.0 + 10.0 * t};
    }
    return {35.0, 40.0};
}

NoiseAmounts profiledNoiseParams(std::string_view maker, std::string_view model, double iso) {
    const NoiseAmounts base = autoNoiseParamsForIso(static_cast<float>(iso));
    if (!(iso > 0.0)) return base;
    const NoiseProfile* p = detailFindProfile(maker, model);
    if (p == nullptr || p->pointCount <= 0) return base;
    auto offset = [&](int i) {
        const NoiseAmounts b = autoNoiseParamsForIso(static_cast<float>(p->points[i].iso));
        return NoiseAmounts{p->points[i].luminance - b.luminance, p->points[i].color - b.color};
    };
    NoiseAmounts off;
    const int n = p->pointCount;
    if (iso <= p->points[0].iso) {
        off = offset(0);
    } else if (iso >= p->points[n - 1].iso) {
        off = offset(n - 1);
    } else {
        int i = 0;
        while (i + 1 < n && !(iso < p->points[i + 1].iso)) ++i;
        const double t = (iso - p->points[i].iso) / (p->points[i + 1].iso - p->points[i].iso);
        const NoiseAmounts a = offset(i), b = offset(i + 1);
        off = {a.luminance + (b.luminance - a.luminance) * t, a.color + (b.color - a.color) * t};
    }
    return {std::clamp(base.luminance + off.luminance, 0.0, 100.0), std::clamp(base.color + off.color, 0.0, 100.0)};
}

bool hasNoiseProfile(std::string_view maker, std::string_view model) {
    return detailFindProfile(maker, model) != nullptr;
}

int noiseProfileCount() { return static_cast<int>(std::size(kDetailProfiles)); }

namespace {

template <class Plan>
void boxBlurHT(const Plan& src, Plan& dst, int width, int height, int radius) {
    if (width <= 0 || height <= 0) return;
    dst.resize(static_cast<std::size_t>(width) * height);
    boite::passeLignes<DetailBoite>(src.data(), dst.data(), width, height, boite::Fenetre(std::max(radius, 0)));
}

template <class Plan>
void boxBlurVT(const Plan& src, Plan& dst, int width, int height, int radius) {
    if (width <= 0 || height <= 0) return;
    const boite::Fenetre f(std::max(radius, 0));
    if (&src != &dst) {
        dst.resize(static_cast<std::size_t>(width) * height);
        boite::passeColonnesVers<DetailBoite>(src.data(), dst.data(), width, height, f);
        return;
    }
    float* d = dst.data();
    boite::passeColonnes<DetailBoite>(src.data(), width, height, f, [&](int y, int x0, int m, const float* moyennes) {
        std::copy(moyennes, moyennes + m, d + static_cast<std::size_t>(y) * width + x0);
    });
}

}  // namespace

void boxBlurH(const std::vector<float>& src, std::vector<float>& dst, int width, int height, int radius) {
    boxBlurHT(src, dst, width, height, radius);
}
void boxBlurV(const std::vector<float>& src, std::vector<float>& dst, int width, int height, int radius) {
    boxBlurVT(src, dst, width, height, radius);
}
void boxBlurH(const PlanF32& src, PlanF32& dst, int width, int height, int radius) {
    boxBlurHT(src, dst, width, height, radius);
}
void boxBlurV(const PlanF32& src, PlanF32& dst, int width, int height, int radius) {
    boxBlurVT(src, dst, width, height, radius);
}

std::vector<float> boxBlur(const std::vector<float>& plane, int width, int height, int radius) {
    std::vector<float> tmp, out;
    boxBlurH(plane, tmp, width, height, radius);
    boxBlurV(tmp, out, width, height, radius);
    return out;
}

namespace {

// The row pass of the colour differences of image rows [k0, k1): row k's
// difference of channel c, blurred along the row, into ring row k % R
// (3 w floats: channel c at c w); the luma of the pixels into Y unless null.
// Eight image rows at a time through a scratch of their differences.
void detailChromaLignes(const float* rgb, int w, int k0, int k1, int R, const boite::Fenetre& f, float* anneau,
                        float* Y) {
    constexpr int G = 8;
    const std::size_t wl = static_cast<std::size_t>(w);
    ParallelOptions options;
    options.grain = G;
    parallelForRows(
        k1 - k0,
        [&](int j0, int j1) {
            // Uninitialised: every float is written before it is read.
            const std::unique_ptr<float[]> brouillon(new float[3 * G * wl]);
            float* const groupe = brouillon.get();
            const float* src[G];
            float* dst[G];
            for (int y = k0 + j0; y < k0 + j1; y += G) {
                const int g = std::min(G, k0 + j1 - y);
                for (int j = 0; j < g; ++j) {
                    float* const d[3] = {groupe + (3 * j) * wl, groupe + (3 * j + 1) * wl, groupe + (3 * j + 2) * wl};
                    const std::size_t ligne = static_cast<std::size_t>(y + j) * wl;
                    detailDifferences(rgb + 3 * ligne, wl, d, Y != nullptr ? Y + ligne : nullptr);
                }
                for (int c = 0; c < 3; ++c) {
                    for (int j = 0; j < g; ++j) {
                        src[j] = groupe + (3 * j + c) * wl;
                        dst[j] = anneau + (3 * static_cast<std::size_t>((y + j) % R) + c) * wl;
                    }
                    boite::lignes<DetailBoite>(src, dst, g, w, f);
                }
            }
        },
        options);
}

// The chroma step in bands of rows: the row-blurred differences of the rows
// a band's column windows reach are kept in a ring of R rows, and the column
// sums (each lane's sum down its column as boite::colonnes runs it) go on
// from band to band, so every output is the one full planes would give.
// Each output row's blurred differences go into its chroma blend
// (detailMelangeChroma); column ranges in parallel.
void detailChromaBandes(float* rgb, int w, int h, int r, float S, bool recomposer, float* Y) {
    using Somme = DetailBoite::Somme;
    const boite::Fenetre f(std::max(r, 0));
    constexpr int B = 64;
    const int R = std::min(h, B + 2 * f.r + 2);
    const std::size_t pas = 3 * static_cast<std::size_t>(w);
    std::vector<float> anneau(static_cast<std::size_t>(R) * pas);
    std::vector<Somme> sommes(pas, Somme(0));
    auto ligne = [&](int k, int c) { return anneau.data() + static_cast<std::size_t>(k % R) * pas + c * w; };
    constexpr int L = boite::kLargeurColonnes;
    int faites = 0;
    for (int y0 = 0; y0 < h; y0 += B) {
        const int y1 = std::min(h, y0 + B);
        // Rows [y0, y1) step with rows up to y1 + r entering.
        const int besoin = std::min(h, y1 + f.r + 1);
        detailChromaLignes(rgb, w, faites, besoin, R, f, anneau.data(), Y);
        faites = besoin;
        parallelForRows(w, [&](int x0, int x1) {
            float moyennes[3][L], suivantes[3][L];
            for (int l0 = x0; l0 < x1; l0 += L) {
                const int m = std::min(L, x1 - l0);
                Somme* s[3];
                for (int c = 0; c < 3; ++c) {
                    s[c] = sommes.data() + static_cast<std::size_t>(c) * w + l0;
                    if (y0 == 0)
                        boite::debut<DetailBoite>(h, f.r,
                                                  [&](int k) { boite::debutColonnes<DetailBoite>(s[c], ligne(k, c) + l0, m); });
                }
                const auto melanger = [&](int y, float (*moy)[L]) {
                    const float* const b3[3] = {moy[0], moy[1], moy[2]};
                    detailMelangeChroma(rgb + 3 * (static_cast<std::size_t>(y) * w + l0), b3, m, S, recomposer);
                };
                // Two rows a step, the last one alone.
                int y = y0;
                for (; y + 1 < y1; y += 2) {
                    const int a = boite::entrant<DetailBoite>(y, h, f.r), b = boite::sortant<DetailBoite>(y, f.r);
                    const int a1 = boite::entrant<DetailBoite>(y + 1, h, f.r);
                    const int b1 = boite::sortant<DetailBoite>(y + 1, f.r);
                    for (int c = 0; c < 3; ++c)
                        boite::pasColonnesDeux<DetailBoite>(s[c], ligne(a, c) + l0, ligne(b, c) + l0, ligne(a1, c) + l0,
                                                            ligne(b1, c) + l0, moyennes[c], suivantes[c], m, f);
                    melanger(y, moyennes);
                    melanger(y + 1, suivantes);
                }
                if (y < y1) {
                    const int a = boite::entrant<DetailBoite>(y, h, f.r), b = boite::sortant<DetailBoite>(y, f.r);
                    for (int c = 0; c < 3; ++c)
                        boite::pasColonnes<DetailBoite>(s[c], ligne(a, c) + l0, ligne(b, c) + l0, moyennes[c], m, f);
                    melanger(y, moyennes);
                }
            }
        });
    }
}

// The settings applyDetail works with: non-finite amounts as 0, the noise
// profile's floor applied.
DevelopParams::Detail detailEffectif(const DevelopParams::Detail& settings) {
    DevelopParams::Detail d = settings;
    // An infinite or NaN setting counts as 0.
    for (double* v : {&d.sharpenAmount, &d.sharpenRadius, &d.sharpenDetail, &d.luminanceNoise, &d.colorNoise})
        if (!std::isfinite(*v)) *v = 0.0;
    if (d.profiledNoise && d.profiledIso > 0.0) {
        const NoiseAmounts p = profiledNoiseParams(d.profiledMaker, d.profiledModel, d.profiledIso);
        d.luminanceNoise = std::max(d.luminanceNoise, p.luminance);
        d.colorNoise = std::max(d.colorNoise, p.color);
    }
    return d;
}

bool detailSansEffet(const DevelopParams::Detail& d) {
    return d.sharpenAmount == 0.0 && d.luminanceNoise == 0.0 && d.colorNoise == 0.0;
}

}  // namespace

bool detailNeutre(const DevelopParams::Detail& detail) { return detailSansEffet(detailEffectif(detail)); }

void applyDetail(ImageF32& image, const DevelopParams::Detail& settings, const SuiteLignes* suite) {
    const DevelopParams::Detail d = detailEffectif(settings);
    if (image.width <= 0 || image.height <= 0) return;
    if (detailSansEffet(d)) {
        if (suite != nullptr) suivreLignes(image, *suite);
        return;
    }
    const int w = image.width, h = image.height;
    const float diag = std::sqrt(static_cast<float>(w) * static_cast<float>(w) +
                                 static_cast<float>(h) * static_cast<float>(h));
    const bool chroma = d.colorNoise != 0.0, luma = d.luminanceNoise != 0.0, sharpen = d.sharpenAmount != 0.0;
    const int rc = chroma ? std::max(2, detailRound(diag * 0.005f)) : 0;
    const float S = chroma ? static_cast<float>(std::clamp(d.colorNoise, 0.0, 100.0)) / 100.0f : 0.0f;
    const int rl = luma ? std::max(1, detailRound(diag * 0.0015f)) : 0;
    const float U = luma ? static_cast<float>(std::clamp(d.luminanceNoise, 0.0, 100.0)) / 100.0f : 0.0f;
    const float T = detail::detailSeuilLuminance(U);
    const float T2 = T * T;
    const int rs =
        sharpen ? std::max(1, detailRound(static_cast<float>(std::clamp(d.sharpenRadius, 0.5, 3.0)))) : 0;
    const float A = sharpen ? static_cast<float>(std::clamp(d.sharpenAmount, 0.0, 150.0)) / 100.0f : 0.0f;
    const float X = sharpen ? static_cast<float>(std::clamp(d.sharpenDetail, 0.0, 100.0)) / 100.0f : 0.0f;
    const float Ts = (1.0f - X) * 0.05f;
    const float Ts2 = Ts * Ts;

    if (suite == nullptr && computeShouldOffload(w, h, std::max({rs, rl, rc}))) {
        const compute::DetailStageParams gp{S, rc, U, rl, T2, A, rs, Ts2};
        ComputeResidency* res = currentResidency();
        if (res != nullptr && res->holds(image)) {
            if (res->detailStage(gp)) return;
        } else {
            compute::Backend* backend = computeBackend();
            if (backend->kind() == 1 && backend->detailStage(image.data.data(), w, h, gp)) return;
        }
    }

    // The three colour differences are blurred side by side, in bands of
    // rows (every line's sum in line order, as a plane of its own would have
    // it); the blended differences go into the pixels, which take luma +
    // difference at once when no luma step follows.
    const std::size_t n = static_cast<std::size_t>(w) * h;
    float* const rgb = image.data.data();
    const bool lumaSuit = luma || sharpen;
    PlanEmprunte Yp(lumaSuit ? n : 0);
    float* const Y = Yp.data();
    if (chroma) {
        detailChromaBandes(rgb, w, h, rc, S, !lumaSuit, Y);
        if (!lumaSuit) {
            // Rows end in column ranges of their bands: the suite after.
            if (suite != nullptr) suivreLignes(image, *suite);
            return;
        }
    } else {
        parallelForRows(h, [&](int y0, int y1) {
            const std::size_t i = static_cast<std::size_t>(y0) * w;
            lumasFma(rgb + 3 * i, static_cast<std::size_t>(y1 - y0) * w, Y + i);
        });
    }
    // Each step follows its box in the same sweep over the plane, in bands
    // of rows.
    if (luma) detailFlouPuis(Y, w, h, rl, DetailLumaCoring{Y, U, T2});
    if (sharpen) detailFlouPuis(Y, w, h, rs, DetailSharpen{Y, A, Ts2});
    const auto recomposer = [&](int y0, int y1) {
        const std::size_t i = static_cast<std::size_t>(y0) * w;
        const std::size_t m = static_cast<std::size_t>(y1 - y0) * w;
        if (chroma)
            detailRecomposer(rgb + 3 * i, Y + i, m);
        else
            detailRecomposerLuma(rgb + 3 * i, Y + i, m);
    };
    if (suite != nullptr) {
        // Row by row, each row handed on while it is in cache.
        const std::size_t wl = static_cast<std::size_t>(w);
        parallelForRows(h, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                recomposer(y, y + 1);
                (*suite)(image.row(y), y, wl);
            }
        });
        return;
    }
    parallelForRows(h, recomposer);
}

}  // namespace vantorel::engine::ops
