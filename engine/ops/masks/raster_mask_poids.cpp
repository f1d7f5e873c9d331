#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/ops/masks/raster_mask_sample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {

namespace raster_poids_detail {

bool utilisable(const float* v, int w, int h) { return v && w >= 1 && h >= 1; }

uint8_t octet(double v) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 1) return 255;
    return uint8_t(std::lround(v * 255));
}

// Clamped to 0..1, NaN counting as 0 like the byte quantisation.
float borne01(float v) { return v > 0.f ? std::min(v, 1.f) : 0.f; }

bool grilleValide(const RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && m.weights.size() == std::size_t(m.width) * m.height;
}

}  // namespace raster_poids_detail

RasterMaskData rasterMaskFromWeights(const float* values, int W, int H, int maxSide) {
    using namespace raster_poids_detail;
    RasterMaskData m;
    if (!utilisable(values, W, H)) return m;
    int Wo = W, Ho = H;
    const int L = std::max(W, H);
    if (maxSide >= 1 && maxSide < L) {
        const double f = double(maxSide) / L;
        Wo = std::min(maxSide, std::max(1, int(std::lround(f * W))));
        Ho = std::min(maxSide, std::max(1, int(std::lround(f * H))));
    }
    m.width = Wo;
    m.height = Ho;
    m.weights.resize(std::size_t(Wo) * Ho);
    if (Wo == W && Ho == H) {
        for (std::size_t i = 0; i < m.weights.size(); ++i) m.weights[i] = octet(values[i]);
        return m;
    }
    const double sx = double(W) / Wo, sy = double(H) / Ho;
    for (int io = 0; io < Ho; ++io) {
        const double y0 = io * sy, y1 = (io + 1) * sy;
        const int ia = int(y0), ib = std::min(int(std::ceil(y1)), H);
        for (int jo = 0; jo < Wo; ++jo) {
            const double x0 = jo * sx, x1 = (jo + 1) * sx;
            const int ja = int(x0), jb = std::min(int(std::ceil(x1)), W);
            double somme = 0, aire = 0;
            for (int i = ia; i < ib; ++i) {
                const double oy = std::min(y1, double(i + 1)) - std::max(y0, double(i));
                if (oy <= 0) continue;
                for (int j = ja; j < jb; ++j) {
                    const double ox = std::min(x1, double(j + 1)) - std::max(x0, double(j));
                    if (ox <= 0) continue;
                    somme += double(values[std::size_t(i) * W + j]) * ox * oy;
                    aire += ox * oy;
                }
            }
            m.weights[std::size_t(io) * Wo + jo] = aire > 0 ? octet(somme / aire) : 0;
        }
    }
    return m;
}

RasterFidelite rasterMaskFidelite(const float* values, int W, int H, int maxSide) {
    using namespace raster_poids_detail;
    RasterFidelite r;
    if (!utilisable(values, W, H)) return r;
    const RasterMaskData m = rasterMaskFromWeights(values, W, H, maxSide);
    if (!grilleValide(m)) return r;
    const RasterEchantillonneur ech(m);
    double sd = 0, ss = 0, se = 0, dmax = 0;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            const float e = borne01(values[std::size_t(i) * W + j]);
            const float s = ech((float(j) + 0.5f) / float(W), (float(i) + 0.5f) / float(H));
            const double d = std::fabs(double(s) - double(e));
            sd += d;
            dmax = std::max(dmax, d);
            ss += s;
            se += e;
        }
    r.ecartMoyen = sd / (double(W) * H);
    r.ecartMax = dmax;
    r.biaisCouverture = se != 0 ? (ss - se) / se : 0;
    return r;
}

RasterMaskData rasterMaskFit(const float* values, int W, int H, double tolerance, int maxSide) {
    using namespace raster_poids_detail;
    if (!utilisable(values, W, H)) return {};
    const int L = std::max(W, H);
    int c = (maxSide <= 0 || L < maxSide) ? L : maxSide;
    if (c >= 256)
        for (int s : {256, 384, 512, 768, 1024, 1536, 2048}) {
            if (c < s) break;
            if (rasterMaskFidelite(values, W, H, s).ecartMoyen <= tolerance) {
                c = s;
                break;
            }
        }
    return rasterMaskFromWeights(values, W, H, c);
}

int64_t rasterMaskAireAmbigue(const float* values, int W, int H, float t) {
    using namespace raster_poids_detail;
    if (!utilisable(values, W, H)) return 0;
    int64_t n = 0;
    const std::size_t N = std::size_t(W) * H;
    for (std::size_t i = 0; i < N; ++i) {
        const float v = borne01(values[i]);
        if (v > t && v < 1.f - t) ++n;
    }
    return n;
}

double rasterMaskElargissementBande(const float* values, int W, int H, int maxSide, float t) {
    using namespace raster_poids_detail;
    constexpr double kInfini = std::numeric_limits<double>::infinity();
    if (!utilisable(values, W, H)) return kInfini;
    const RasterMaskData m = rasterMaskFromWeights(values, W, H, maxSide);
    if (!grilleValide(m)) return kInfini;
    const RasterEchantillonneur ech(m);
    // Row by row on the row pool: the sampler's row form gives the same
    // values at the pixel centres; the plane's own band is counted in the
    // same pass. Counts are integers, so the split does not change them.
    std::atomic<int64_t> nMasque{0}, nPlan{0};
    const float haut = 1.f - t;
    parallelForRows(
        H,
        [&](int debut, int fin) {
            std::vector<float> ligne(static_cast<std::size_t>(W));
            int64_t masque = 0, plan = 0;
            for (int i = debut; i < fin; ++i) {
                ech.ligne(0, W, W, (float(i) + 0.5f) / float(H), ligne.data());
                const float* v = values + std::size_t(i) * W;
                for (int j = 0; j < W; ++j) {
                    const float s = ligne[std::size_t(j)];
                    masque += s > t && s < haut;
                    const float c = borne01(v[j]);
                    plan += c > t && c < haut;
                }
            }
            nMasque += masque;
            nPlan += plan;
        },
        ParallelOptions{0, 1 << 16, W, 1});
    if (nPlan > 0) return double(nMasque) / double(nPlan);
    return nMasque > 0 ? kInfini : 1.0;
}

RasterMaskData rasterMaskPourDelimitation(const float* values, int W, int H, int maxSide, double tolerance) {
    using namespace raster_poids_detail;
    if (!utilisable(values, W, H) || maxSide < 1) return {};
    const int L = std::max(W, H);
    const double b = rasterMaskElargissementBande(values, W, H, std::min(L, maxSide), 1.0f / 255.0f);
    const int s = (tolerance >= b && L >= maxSide) ? maxSide : L;
    return rasterMaskFromWeights(values, W, H, s);
}

}  // namespace vantorel::engine::ops
