#include "engine/ops/detail/detail.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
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

// Luma and (unless d is null) the first colour difference of n pixels;
// compiled per instruction set so that the fused multiply-adds stay inline.
ARL_KERNEL_CLONES void detailLumas(const float* rgb, std::size_t n, float* Y, float* d) {
    if (d == nullptr) {
        for (std::size_t i = 0; i < n; ++i) Y[i] = couleur::lumaFma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const float l = couleur::lumaFma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        Y[i] = l;
        d[i] = rgb[3 * i] - l;
    }
}

// Y' + d, clamped, into every channel of n pixels, where each channel holds
// its (blended) difference d.
void detailRecomposer(float* rgb, const float* Y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = std::clamp(Y[i] + rgb[3 * i + c], 0.0f, 1.0f);
}

// Y' + (channel - luma), clamped, the luma worked out again from the
// pixel as it stands.
ARL_KERNEL_CLONES void detailRecomposerLuma(float* rgb, const float* Y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        float* px = rgb + 3 * i;
        const float l = couleur::lumaFma(px[0], px[1], px[2]);
        const float d0 = px[0] - l, d1 = px[1] - l, d2 = px[2] - l;
        px[0] = std::clamp(Y[i] + d0, 0.0f, 1.0f);
        px[1] = std::clamp(Y[i] + d1, 0.0f, 1.0f);
        px[2] = std::clamp(Y[i] + d2, 0.0f, 1.0f);
    }
}

// d + S (blurred - d), into channel c of the pixels; d then takes the next
// channel's difference (channel c + 1 minus the luma Y), if any.
struct DetailChromaBlend {
    float* d;
    const float* Y;
    float* rgb;
    int c;
    float strength;
    static float one(float p, float b, float s) { return p + s * (b - p); }
    void put(std::size_t i, simd::F4 b) {
        const simd::F4 p = simd::load(d + i);
        alignas(16) float r[simd::kLanes];
        simd::store(r, p + simd::splat(strength) * (b - p));
        for (int j = 0; j < simd::kLanes; ++j) rgb[3 * (i + j) + c] = r[j];
        if (c < 2)
            for (int j = 0; j < simd::kLanes; ++j) d[i + j] = rgb[3 * (i + j) + c + 1] - Y[i + j];
    }
    void putOne(std::size_t i, float b) {
        rgb[3 * i + c] = one(d[i], b, strength);
        if (c < 2) d[i] = rgb[3 * i + c + 1] - Y[i];
    }
};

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
};

// The box of the detail passes: single-precision sums, ends repeated.
using DetailBoite = boite::Regle<boite::Cumul::Float>;

// The vertical box pass of src into the sink (sink.put for four columns,
// sink.putOne for one), columns in parallel.
template <class Sink>
void detailPasseV(const float* src, int width, int height, int radius, Sink sink) {
    boite::passeColonnes<DetailBoite>(src, width, height, boite::Fenetre(std::max(radius, 0)),
                                      [&](int y, int x0, int m, const float* moyennes) {
                                          const std::size_t base = static_cast<std::size_t>(y) * width + x0;
                                          int j = 0;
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
    dst.resize(static_cast<std::size_t>(width) * height);
    float* d = dst.data();
    boite::passeColonnes<DetailBoite>(src.data(), width, height, boite::Fenetre(std::max(radius, 0)),
                                      [&](int y, int x0, int m, const float* moyennes) {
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

void applyDetail(ImageF32& image, const DevelopParams::Detail& settings) {
    const DevelopParams::Detail d = detailEffectif(settings);
    if (detailSansEffet(d) || image.width <= 0 || image.height <= 0) return;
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

    if (computeShouldOffload(w, h, std::max({rs, rl, rc}))) {
        const compute::DetailStageParams gp{S, rc, U, rl, T2, A, rs, Ts2};
        ComputeResidency* res = currentResidency();
        if (res != nullptr && res->holds(image)) {
            if (res->detailStage(gp)) return;
        } else {
            compute::Backend* backend = computeBackend();
            if (backend->kind() == 1 && backend->detailStage(image.data.data(), w, h, gp)) return;
        }
    }

    // One colour difference at a time: the blended difference of a channel
    // goes back into that channel (the luma already taken from the pixel),
    // then the luma steps, then luma + difference.
    const std::size_t n = static_cast<std::size_t>(w) * h;
    float* const rgb = image.data.data();
    PlanEmprunte Yp(n), dp(chroma ? n : 0);
    float* const Y = Yp.data();
    float* const dif = dp.data();
    parallelForRows(h, [&](int y0, int y1) {
        const std::size_t i = static_cast<std::size_t>(y0) * w;
        const std::size_t m = static_cast<std::size_t>(y1 - y0) * w;
        if (chroma)
            detailLumas(rgb + 3 * i, m, Y + i, dif + i);
        else
            detailLumas(rgb + 3 * i, m, Y + i, nullptr);
    });
    // Each step follows its vertical pass in the same sweep over the plane.
    PlanEmprunte tmp(n);
    if (chroma) {
        for (int c = 0; c < 3; ++c) {
            boxBlurH(*dp, *tmp, w, h, rc);
            detailPasseV(tmp.data(), w, h, rc, DetailChromaBlend{dif, Y, rgb, c, S});
        }
    }
    if (luma) {
        boxBlurH(*Yp, *tmp, w, h, rl);
        detailPasseV(tmp.data(), w, h, rl, DetailLumaCoring{Y, U, T2});
    }
    if (sharpen) {
        boxBlurH(*Yp, *tmp, w, h, rs);
        detailPasseV(tmp.data(), w, h, rs, DetailSharpen{Y, A, Ts2});
    }
    parallelForRows(h, [&](int y0, int y1) {
        const std::size_t i = static_cast<std::size_t>(y0) * w;
        const std::size_t m = static_cast<std::size_t>(y1 - y0) * w;
        if (chroma)
            detailRecomposer(rgb + 3 * i, Y + i, m);
        else
            detailRecomposerLuma(rgb + 3 * i, Y + i, m);
    });
}

}  // namespace vantorel::engine::ops
