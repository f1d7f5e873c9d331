/*
 * Runs the blur, denoise, detail and presence operations on the CPU, sharing rows or columns out
 * over the row pool. Work goes through scratch planes in whole passes, because a blur reads
 * neighbours that another participant may have written in the pass before. The two stages split
 * off luminance, measure how far it lies from a blurred copy, and add a scaled part of that
 * difference back. They return false, with rgb untouched, when no step is active.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/compute/box_filter.h"
#include "engine/compute/compute_internal.h"
#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"

namespace vantorel::compute {

namespace {

using CpuPlane = std::vector<float>;

bool cpuFinite(float v) { return std::isfinite(v); }

// Smoothstep, flat at both ends: t = 0.25 gives 0.0625 * 2.5 = 0.156, and t outside 0..1 gives 0
// or 1.
float cpuSmooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Up to `threads` participants (<= 0: all) of at least 128 rows or columns.
engine::ParallelOptions cpuParts(int threads) { return {.maxThreads = threads, .minWorkPerThread = 128}; }

// in -> row pass -> column pass -> out (in and out may be the same):
// single-precision sums, ends repeated.
void cpuBoxBlur(const float* in, float* out, int w, int h, int r, int threads) {
    // The row pass lands here, so out is written only from tmp and may be the input plane;
    // presenceStage relies on that to blur a base onto itself.
    CpuPlane tmp(static_cast<std::size_t>(w) * h);
    engine::boite::flou<engine::boite::Regle<engine::boite::Cumul::Float>>(in, tmp.data(), out, w, h,
                                                                           engine::boite::Fenetre(r), cpuParts(threads));
}

ARL_KERNEL_CLONES
void cpuGaussRowH(const float* s, float* out, int w, const float* wt, int r) {
    for (int x = 0; x < w; ++x) {
        float acc = wt[0] * s[x];
        // Both samples at distance k share one weight, and an index past an end is held at it: x =
        // 0, k = 2 adds s[0] + s[2]. Source and output rows must differ, since later x still read
        // s[x - k].
        for (int k = 1; k <= r; ++k) acc = std::fma(wt[k], s[std::max(x - k, 0)] + s[std::min(x + k, w - 1)], acc);
        out[x] = acc;
    }
}

// Fills columns c0 to c1 - 1 over the full height, so disjoint ranges can run at once on the same
// out. The inner loops run along a row, keeping memory access sequential. out must not overlap in,
// because rows above y are read again.
ARL_KERNEL_CLONES
void cpuGaussColumnsV(const float* in, float* out, int w, int h, const float* wt, int r, int c0, int c1) {
    const int n = c1 - c0;
    for (int y = 0; y < h; ++y) {
        float* acc = out + static_cast<std::size_t>(y) * w + c0;
        const float* centre = in + static_cast<std::size_t>(y) * w + c0;
        for (int i = 0; i < n; ++i) acc[i] = wt[0] * centre[i];
        for (int k = 1; k <= r; ++k) {
            const float* a = in + static_cast<std::size_t>(std::max(y - k, 0)) * w + c0;
            const float* b = in + static_cast<std::size_t>(std::min(y + k, h - 1)) * w + c0;
            for (int i = 0; i < n; ++i) acc[i] = std::fma(wt[k], a[i] + b[i], acc[i]);
        }
    }
}

void cpuCopyPlane(const float* src, float* dst, int w, int h) {
    if (src != dst) std::memmove(dst, src, sizeof(float) * static_cast<std::size_t>(w) * h);
}

}  // namespace

std::vector<float> gaussianWeights(float sigma) {
    // Only one side is stored, as the kernel is symmetric: sigma = 1 gives r = 3, four weights for
    // seven taps.
    const int r = std::max(1, static_cast<int>(std::ceil(3.0f * sigma)));
    std::vector<float> wt(static_cast<std::size_t>(r) + 1);
    const float twoSigma2 = 2.0f * sigma * sigma;
    double total = 0.0;
    for (int i = 0; i <= r; ++i) {
        wt[i] = std::exp(-static_cast<float>(i) * static_cast<float>(i) / twoSigma2);
        if (i > 0) total += wt[i];
    }
    // Weights other than the centre count twice, and dividing by the full sum leaves a flat plane
    // unchanged. For sigma = 1 the sum is 1 + 2 * 0.753 = 2.506, so wt[0] becomes about 0.399.
    total = wt[0] + 2.0 * total;
    const double inv = 1.0 / total;
    for (auto& v : wt) v = static_cast<float>(v * inv);
    return wt;
}

int denoiseRadius(int width, int height) {
    // Tied to the diagonal so that the blur covers a like share of the picture at larger sizes:
    // 6000 x 4000 has a diagonal of 7211, giving 10.8 and a radius of 11. Small planes get 1.
    const double diagonal = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    return std::max(1, static_cast<int>(std::lround(diagonal * 0.0015)));
}

CpuBackend::CpuBackend(int threads) : threads_(threads) {}

std::string CpuBackend::name() const { return "CPU (scalaire multithreadé)"; }

void CpuBackend::gaussianBlur(const float* src, float* dst, int width, int height, float sigma) {
    if (width < 1 || height < 1) return;
    // The negated test also catches NaN, which sigma <= 0 would let through.
    if (!(sigma > 0.0f) || !std::isfinite(sigma)) {
        cpuCopyPlane(src, dst, width, height);
        return;
    }
    const std::vector<float> wt = gaussianWeights(sigma);
    const int r = static_cast<int>(wt.size()) - 1;

    // src is fully read into tmp before dst is written, so the two may be the same plane.
    CpuPlane tmp(static_cast<std::size_t>(width) * height);
    engine::parallelForRows(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            cpuGaussRowH(src + static_cast<std::size_t>(y) * width, tmp.data() + static_cast<std::size_t>(y) * width,
                         width, wt.data(), r);
    }, cpuParts(threads_));
    // The pool is handed columns here, not rows. Each output needs tmp up to r rows away, so the
    // row pass must be complete first.
    engine::parallelForRows(width, [&](int c0, int c1) {
        cpuGaussColumnsV(tmp.data(), dst, width, height, wt.data(), r, c0, c1);
    }, cpuParts(threads_));
}

void CpuBackend::luminanceDenoise(const float* src, float* dst, int width, int height, float strength) {
    if (width < 1 || height < 1) return;
    strength = strength > 0.0f ? std::min(strength, 1.0f) : 0.0f;  // NaN counts as 0
    if (strength == 0.0f) {
        cpuCopyPlane(src, dst, width, height);
        return;
    }
    const int r = denoiseRadius(width, height);
    CpuPlane blur(static_cast<std::size_t>(width) * height);
    cpuBoxBlur(src, blur.data(), width, height, r, threads_);
    const float t = strength * 0.06f + 0.02f;
    const float t2 = t * t;
    engine::parallelForRows(height, [&](int y0, int y1) {
        const std::size_t end = static_cast<std::size_t>(y1) * width;
        for (std::size_t i = static_cast<std::size_t>(y0) * width; i < end; ++i) {
            const float y = src[i];
            const float d = y - blur[i];
            const float d2 = d * d;
            // The pull towards the blur weakens as the difference grows, which smooths noise and
            // spares edges. At strength 1, t is 0.08: d = 0.01 is cut by 98 %, d = 0.4 by only 4
            // %. t2 is above zero, so the division holds on flat areas.
            dst[i] = y - strength * (1.0f - d2 / (d2 + t2)) * d;
        }
    }, cpuParts(threads_));
}

void CpuBackend::rgbToLuminance(const float* rgb, float* luma, int width, int height) {
    if (width < 1 || height < 1) return;
    engine::parallelForRows(height, [&](int y0, int y1) {
        const std::size_t end = static_cast<std::size_t>(y1) * width;
        for (std::size_t i = static_cast<std::size_t>(y0) * width; i < end; ++i) {
            const float* p = rgb + 3 * i;
            luma[i] = engine::couleur::luma(p[0], p[1], p[2]);
        }
    }, cpuParts(threads_));
}

bool CpuBackend::detailStage(float* rgb, int width, int height, const DetailStageParams& p) {
    if (width < 1 || height < 1) return false;
    // A non-finite strength counts as 0 and so turns its own step off without stopping the others.
    const float chromaStrength = cpuFinite(p.chromaStrength) ? p.chromaStrength : 0.0f;
    const float lumaStrength = cpuFinite(p.lumaStrength) ? p.lumaStrength : 0.0f;
    const float sharpenAmount = cpuFinite(p.sharpenAmount) ? p.sharpenAmount : 0.0f;
    const bool chroma = chromaStrength > 0.0f && p.chromaRadius > 0;
    const bool luma = lumaStrength > 0.0f && p.lumaRadius >= 1;
    const bool sharpen = sharpenAmount != 0.0f && p.sharpenRadius >= 1;
    if (!chroma && !luma && !sharpen) return false;

    const std::size_t n = static_cast<std::size_t>(width) * height;
    CpuPlane y(n), cr(n), cg(n), cb(n), blur(n);
    engine::parallelForRows(height, [&](int y0, int y1) {
        for (std::size_t i = static_cast<std::size_t>(y0) * width; i < static_cast<std::size_t>(y1) * width; ++i) {
            const float* px = rgb + 3 * i;
            const float l = engine::couleur::luma(px[0], px[1], px[2]);
            y[i] = l;
            // The colour planes hold differences from luminance, so later changes to y shift
            // brightness and leave these as they are.
            cr[i] = px[0] - l;
            cg[i] = px[1] - l;
            cb[i] = px[2] - l;
        }
    }, cpuParts(threads_));
    // Rows run concurrently, so fn must write only at its own index.
    auto perValue = [&](const auto& fn) {
        engine::parallelForRows(height, [&](int y0, int y1) {
            for (std::size_t i = static_cast<std::size_t>(y0) * width; i < static_cast<std::size_t>(y1) * width; ++i)
                fn(i);
        }, cpuParts(threads_));
    };
    if (chroma) {
        for (CpuPlane* c : {&cr, &cg, &cb}) {
            cpuBoxBlur(c->data(), blur.data(), width, height, p.chromaRadius, threads_);
            CpuPlane& plane = *c;
            // Runs after the blur of the plane is finished; 0.5 moves each value half way to its
            // local mean.
            perValue([&](std::size_t i) { plane[i] = plane[i] + chromaStrength * (blur[i] - plane[i]); });
        }
    }
    if (luma) {
        cpuBoxBlur(y.data(), blur.data(), width, height, p.lumaRadius, threads_);
        perValue([&](std::size_t i) {
            const float d = y[i] - blur[i];
            const float d2 = d * d;
            // The same shrink as in luminanceDenoise, with the squared threshold taken from p.
            const float den = d2 + p.lumaT2;
            if (den > 0.0f) y[i] = y[i] - lumaStrength * (1.0f - d2 / den) * d;  // den 0 means d 0
        });
    }
    if (sharpen) {
        // Blurs y as the luma step left it, so noise already removed is not sharpened again.
        cpuBoxBlur(y.data(), blur.data(), width, height, p.sharpenRadius, threads_);
        perValue([&](std::size_t i) {
            const float d = y[i] - blur[i];
            const float d2 = d * d;
            // Holds back small differences: d2 equal to sharpenT2 adds half the detail, a ninth of
            // it only a tenth. The constant 1 avoids 0 / 0 on flat areas when there is no
            // threshold.
            const float mask = p.sharpenT2 > 0.0f ? d2 / (d2 + p.sharpenT2) : 1.0f;
            y[i] = std::clamp(y[i] + sharpenAmount * mask * d, 0.0f, 1.0f);
        });
    }
    perValue([&](std::size_t i) {
        float* px = rgb + 3 * i;
        // Every pixel is rebuilt and clamped, so input outside 0..1 is cut even where no step
        // changed it.
        px[0] = std::clamp(y[i] + cr[i], 0.0f, 1.0f);
        px[1] = std::clamp(y[i] + cg[i], 0.0f, 1.0f);
        px[2] = std::clamp(y[i] + cb[i], 0.0f, 1.0f);
    });
    return true;
}

bool CpuBackend::presenceStage(float* rgb, int width, int height, const PresenceStageParams& p) {
    if (width < 1 || height < 1) return false;
    const float textureGain = cpuFinite(p.textureGain) ? p.textureGain : 0.0f;
    const float clarityGain = cpuFinite(p.clarityGain) ? p.clarityGain : 0.0f;
    const bool texture = textureGain != 0.0f && p.textureRadius >= 1;
    const bool clarity = clarityGain != 0.0f && p.clarityRadius >= 1;
    if (!texture && !clarity) return false;

    const std::size_t n = static_cast<std::size_t>(width) * height;
    CpuPlane l(n), textureBase, clarityBase;
    rgbToLuminance(rgb, l.data(), width, height);
    if (texture) {
        textureBase.resize(n);
        cpuBoxBlur(l.data(), textureBase.data(), width, height, p.textureRadius, threads_);
        // A second box of the same radius makes the weights fall off with distance, nearly as a
        // triangle, where one box would stop abruptly.
        cpuBoxBlur(textureBase.data(), textureBase.data(), width, height, p.textureRadius, threads_);
    }
    if (clarity) {
        clarityBase.resize(n);
        cpuBoxBlur(l.data(), clarityBase.data(), width, height, p.clarityRadius, threads_);
        cpuBoxBlur(clarityBase.data(), clarityBase.data(), width, height, p.clarityRadius, threads_);
    }
    engine::parallelForRows(height, [&](int y0, int y1) {
        for (std::size_t i = static_cast<std::size_t>(y0) * width; i < static_cast<std::size_t>(y1) * width; ++i) {
            const float li = l[i];
            float delta;
            if (texture && clarity)
                delta = textureGain * (li - textureBase[i]) + clarityGain * (li - clarityBase[i]);
            else if (texture)
                delta = textureGain * (li - textureBase[i]);
            else
                delta = clarityGain * (li - clarityBase[i]);
            // The limit applies to the sum, so texture and clarity of opposite sign can cancel
            // before it acts.
            delta = std::clamp(delta, -0.35f, 0.35f);
            // Full effect from 0.15 to 0.85, none at 0 and 1, half at 0.075 and 0.925, which
            // protects deep shadows and highlights.
            const float fade = cpuSmooth(li / 0.15f) * (1.0f - cpuSmooth((li - 0.85f) / 0.15f));
            float* px = rgb + 3 * i;
            // One offset for all three channels keeps their differences, unless a clamp acts.
            for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c] + delta * fade, 0.0f, 1.0f);
        }
    }, cpuParts(threads_));
    return true;
}

}  // namespace vantorel::compute
