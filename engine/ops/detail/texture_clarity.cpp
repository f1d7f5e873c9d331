/*
 * Raises or lowers local contrast at two scales by comparing each pixel's luma with blurred copies
 * of it. applyTextureClarity turns the two sliders into gains and radii, offers the work to the
 * GPU, and otherwise builds a luma plane and one blurred plane for each active slider.
 * presenceAppliquer then adds the weighted differences to the three channels, eight pixels at a
 * time where AVX2 runs and the rest through the plain loop. The luma and blur planes must be
 * complete before the first pixel changes, since the last pass writes over the image they come
 * from.
 */
#include "engine/ops/detail/texture_clarity.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/compute/box_filter.h"
#include "engine/compute/colour.h"
#include "engine/compute/compute_backend.h"
#include "engine/compute/kernel_clones.h"
#include "engine/compute/residency.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/detail/detail.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace {

// A box applied twice (a tent): each box the detail passes' row pass then
// column pass, in bands of rows.
void presenceBlur2(const float* y, float* out, int w, int h, int r) {
    using Boite = boite::Regle<boite::Cumul::Float>;
    const boite::Fenetre f(r);
    boite::flouEnBandes<Boite>(y, out, w, h, f);
    // The second box works in place on out, so y keeps the sharp luma that the pixel pass
    // subtracts from.
    boite::flouEnBandes<Boite>(out, out, w, h, f);
}

// Smooth step for a in [0, 1], which the caller clamps beforehand: 0 gives 0, 0.5 gives 0.5, 1
// gives 1, with a flat slope at both ends.
float presenceRamp(float a) { return a * a * (3.0f - 2.0f * a); }

// The per-pixel pass, compiled per instruction set so that the fused
// multiply-adds stay inline and the loop takes the wide registers.
ARL_KERNEL_CLONES void presenceAppliquerReste(float* rgb, std::size_t n, const float* Y, const float* bt,
                                              const float* bc, float tx, float cl) {
    for (std::size_t i = 0; i < n; ++i) {
        const float l = Y[i];
        // A null plane means that scale is off. With l = 0.5, bt[i] = 0.4 and tx = 1.1, texture
        // alone asks for 0.11.
        float o = bt != nullptr ? tx * (l - bt[i]) : 0.0f;
        if (bc != nullptr) o = o + cl * (l - bc[i]);
        const float a = std::clamp(l / 0.15f, 0.0f, 1.0f);
        const float b = std::clamp((l - 0.85f) / 0.15f, 0.0f, 1.0f);
        // The weight is 1 for luma between 0.15 and 0.85 and falls to 0 at black and at white; at
        // l = 0.075, a is 0.5 and half of the change is applied.
        const float f = presenceRamp(a) * (1.0f - presenceRamp(b));
        const float u = f * std::clamp(o, -0.35f, 0.35f);
        float* px = rgb + 3 * i;
        for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c] + u, 0.0f, 1.0f);
    }
}

#if ARL_SIMD_X86
// std::clamp(v, lo, hi) on lanes (lo <= hi): t = min(hi, v) is hi < v ? hi :
// v, then max(lo, t) is lo > t ? lo : t (v < lo leaves t = v), NaN passing.
ARL_SIMD_AVX2_INLINE simd::F8 presenceSerrer(simd::F8 v, float lo, float hi) {
    using simd::F8;
    return simd::maxAvx2(F8{} + lo, simd::minAvx2(F8{} + hi, v));
}

// presenceAppliquerReste on eight pixels at a time, the same operations:
// the same bits. Returns how many were done.
ARL_SIMD_AVX2 std::size_t presenceAppliquerHuit(float* rgb, std::size_t n, const float* Y, const float* bt,
                                                const float* bc, float tx, float cl) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 l, o{};
        std::memcpy(&l, Y + i, sizeof l);
        if (bt != nullptr) {
            F8 b;
            std::memcpy(&b, bt + i, sizeof b);
            o = tx * (l - b);
        }
        if (bc != nullptr) {
            F8 b;
            std::memcpy(&b, bc + i, sizeof b);
            o = o + cl * (l - b);
        }
        // Every lane at l >= 0.15 (l <= 0.85): the first (second) ramp's
        // quotient held to 1 (0 or -0), the ramp 1, without its division.
        F8 fa = F8{} + 1.0f, fb = F8{} + 1.0f;
        // The ramp is skipped only when all eight lanes pass the test. A NaN lane fails it, so the
        // ramp is computed and the NaN carries through as in the plain loop.
        if (simd::bitsVoies(l >= 0.15f) != 0xFF) {
            const F8 a = presenceSerrer(l / 0.15f, 0.0f, 1.0f);
            fa = a * a * (3.0f - 2.0f * a);
        }
        if (simd::bitsVoies(l <= 0.85f) != 0xFF) {
            const F8 b = presenceSerrer((l - 0.85f) / 0.15f, 0.0f, 1.0f);
            fb = 1.0f - b * b * (3.0f - 2.0f * b);
        }
        const F8 f = fa * fb;
        const F8 u = f * presenceSerrer(o, -0.35f, 0.35f);
        F8 r, g, bl;
        simd::chargerRvb(rgb + 3 * i, r, g, bl);
        simd::rangerRvb(rgb + 3 * i, presenceSerrer(r + u, 0.0f, 1.0f), presenceSerrer(g + u, 0.0f, 1.0f),
                        presenceSerrer(bl + u, 0.0f, 1.0f));
    }
    return i;
}
#endif

void presenceAppliquer(float* rgb, std::size_t n, const float* Y, const float* bt, const float* bc, float tx,
                       float cl) {
    std::size_t i = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) i = presenceAppliquerHuit(rgb, n, Y, bt, bc, tx, cl);
#endif
    // The plain loop takes up at pixel i: for 1003 pixels after the AVX2 kernel, i is 1000 and
    // three remain. Null planes are passed on as null rather than offset, because the callee takes
    // a non-null pointer as an active scale.
    presenceAppliquerReste(rgb + 3 * i, n - i, Y + i, bt != nullptr ? bt + i : nullptr, bc != nullptr ? bc + i : nullptr,
                           tx, cl);
}

}  // namespace

void applyTextureClarity(ImageF32& image, double texture, double clarity, const SuiteLignes* suite) {
    if (!std::isfinite(texture)) texture = 0.0;  // counts as 0
    if (!std::isfinite(clarity)) clarity = 0.0;
    if (image.width <= 0 || image.height <= 0) return;
    if (texture == 0.0 && clarity == 0.0) {
        // The suite still has to receive every row when there is nothing to change, so this exit
        // hands them on first.
        if (suite != nullptr) suivreLignes(image, *suite);
        return;
    }
    const int w = image.width, h = image.height;
    const bool hasTexture = texture != 0.0, hasClarity = clarity != 0.0;
    // Texture 50 gives 0.55 and 100 gives 1.1, while -100 would give -1.1 and is held at -1. At -1
    // the luma lands on its blurred value; going further would invert the detail.
    const float tx = std::max(static_cast<float>(std::clamp(texture, -100.0, 100.0)) / 100.0f * 1.1f, -1.0f);
    const float cl = std::max(static_cast<float>(std::clamp(clarity, -100.0, 100.0)) / 100.0f * 0.8f, -1.0f);
    const float diag = std::sqrt(static_cast<float>(w) * static_cast<float>(w) +
                                 static_cast<float>(h) * static_cast<float>(h));
    // The radii follow the diagonal, so the look holds across image sizes: 6000 x 4000 has a
    // diagonal near 7211, giving 29 for texture and 144 for clarity. The minimum of 1 keeps a real
    // blur on tiny images.
    const int rt = std::max(1, static_cast<int>(std::lround(diag * 0.004f)));
    const int rc = std::max(1, static_cast<int>(std::lround(diag * 0.02f)));
    const int largest = std::max(hasTexture ? rt : 0, hasClarity ? rc : 0);

    // Only the radii of active sliders weigh in the offload decision. A GPU stage that returns
    // false falls through to the CPU passes below.
    if (suite == nullptr && computeShouldOffload(w, h, largest)) {
        const compute::PresenceStageParams gp{tx, rt, cl, rc};
        ComputeResidency* res = currentResidency();
        if (res != nullptr && res->holds(image)) {
            if (res->presenceStage(gp)) return;
        } else {
            compute::Backend* backend = computeBackend();
            if (backend->kind() == 1 && backend->presenceStage(image.data.data(), w, h, gp)) return;
        }
    }

    const std::size_t n = static_cast<std::size_t>(w) * h;
    // An inactive scale borrows an empty plane. Whether it is used is decided by hasTexture and
    // hasClarity further down, not by its pointer.
    PlanEmprunte Yp(n), btp(hasTexture ? n : 0), bcp(hasClarity ? n : 0);
    float* const Y = Yp.data();
    const float* const bt = btp.data();
    const float* const bc = bcp.data();
    // The whole luma plane is finished before the blurs start, as each blurred value draws on
    // neighbouring rows.
    parallelForRows(h, [&](int y0, int y1) {
        const std::size_t i = static_cast<std::size_t>(y0) * w;
        lumasFma(image.data.data() + 3 * i, static_cast<std::size_t>(y1 - y0) * w, Y + i);
    });
    if (hasTexture) presenceBlur2(Y, btp.data(), w, h, rt);
    if (hasClarity) presenceBlur2(Y, bcp.data(), w, h, rc);
    if (suite != nullptr) {
        // Row by row, each row handed on while it is in cache.
        const std::size_t wl = static_cast<std::size_t>(w);
        parallelForRows(h, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const std::size_t i = static_cast<std::size_t>(y) * wl;
                presenceAppliquer(image.data.data() + 3 * i, wl, Y + i, hasTexture ? bt + i : nullptr,
                                  hasClarity ? bc + i : nullptr, tx, cl);
                (*suite)(image.row(y), y, wl);
            }
        });
        return;
    }
    // Rows are contiguous, so a band of rows is treated as one long run of pixels and the plain
    // loop serves only the end of each band.
    parallelForRows(h, [&](int y0, int y1) {
        const std::size_t i = static_cast<std::size_t>(y0) * w;
        presenceAppliquer(image.data.data() + 3 * i, static_cast<std::size_t>(y1 - y0) * w, Y + i,
                          hasTexture ? bt + i : nullptr, hasClarity ? bc + i : nullptr, tx, cl);
    });
}

}  // namespace vantorel::engine::ops
