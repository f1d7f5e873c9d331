#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/ops/masks/raster_mask_sample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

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

// The input pixels each output cell of an area shrink overlaps, and by how
// much (only those with a positive part): cell o's are liste[debut[o]] to
// liste[debut[o + 1] - 1].
struct Recouvrements {
    struct Part {
        int indice = 0;
        double part = 0;
    };
    std::vector<Part> liste;
    std::vector<std::size_t> debut;
};

Recouvrements recouvrements(int n, int no, double pas) {
    Recouvrements r;
    r.liste.reserve(std::size_t(n) + std::size_t(no));
    r.debut.reserve(std::size_t(no) + 1);
    for (int o = 0; o < no; ++o) {
        r.debut.push_back(r.liste.size());
        const double a = o * pas, b = (o + 1) * pas;
        const int ia = int(a), ib = std::min(int(std::ceil(b)), n);
        for (int i = ia; i < ib; ++i) {
            const double part = std::min(b, double(i + 1)) - std::max(a, double(i));
            if (part <= 0) continue;
            r.liste.push_back({i, part});
        }
    }
    r.debut.push_back(r.liste.size());
    return r;
}

// Values of a row whose clamped value lies in the band (t, haut), four
// lanes at a time with the scalar steps (NaN counting as 0).
int64_t bandeDuPlan(const float* v, int n, float t, float haut) {
    using simd::F4;
    using simd::I4;
    using simd::blend;
    using simd::splat;
    const F4 zero = splat(0.f), un = splat(1.f), bas = splat(t), fin = splat(haut);
    I4 somme = {0, 0, 0, 0};
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const F4 x = simd::load(v + j);
        const F4 c = blend(x > zero, blend(un < x, un, x), zero);
        somme -= (c > bas) & (c < fin);
    }
    int64_t total = int64_t(somme[0]) + somme[1] + somme[2] + somme[3];
    for (; j < n; ++j) {
        const float c = borne01(v[j]);
        total += c > t && c < haut;
    }
    return total;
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
    // Each output byte averages the input pixels its cell overlaps, in
    // the order rows then columns; the overlaps depend only on the column
    // (or row) and are listed once, without the empty ones.
    const double sx = double(W) / Wo, sy = double(H) / Ho;
    const Recouvrements colonnes = recouvrements(W, Wo, sx);
    const Recouvrements lignes = recouvrements(H, Ho, sy);
    parallelForRows(
        Ho,
        [&](int debut, int fin) {
            for (int io = debut; io < fin; ++io) {
                uint8_t* sortie = m.weights.data() + std::size_t(io) * Wo;
                for (int jo = 0; jo < Wo; ++jo) {
                    double somme = 0, aire = 0;
                    for (std::size_t a = lignes.debut[io]; a < lignes.debut[io + 1]; ++a) {
                        const double oy = lignes.liste[a].part;
                        const float* ligne = values + std::size_t(lignes.liste[a].indice) * W;
                        for (std::size_t b = colonnes.debut[jo]; b < colonnes.debut[jo + 1]; ++b) {
                            const double ox = colonnes.liste[b].part;
                            somme += double(ligne[colonnes.liste[b].indice]) * ox * oy;
                            aire += ox * oy;
                        }
                    }
                    sortie[jo] = aire > 0 ? octet(somme / aire) : 0;
                }
            }
        },
        ParallelOptions{0, 1 << 16, std::int64_t(W) * (std::int64_t(std::ceil(sy)) + 1), 1});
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
    const float haut = 1.f - t;
    const auto bande = [t, haut](float s) { return s > t && s < haut; };
    // A pixel whose four grid bytes are all 0 samples exactly 0, all 255
    // exactly 255 times the sampler's byte scale: when those values lie
    // outside the band, the runs of such cells are not sampled at all.
    const bool sauterVides = !bande(0.0f);
    const bool sauterPleins = !bande(255.0f * 0.003921569f);
    // The grid column each pixel centre reads (as the sampler computes it),
    // as runs of pixels per grid column.
    const int w = m.width, h = m.height;
    struct Colonne {
        int cx, j0, j1;
    };
    std::vector<Colonne> colonnes;
    {
        const float fw = float(w), fwidth = float(W), dernier = float(w - 1);
        for (int j = 0; j < W; ++j) {
            const float x = (float(j) + 0.5f) / fwidth;
            const float gx = x * fw - 0.5f;
            const float fx = gx > 0.0f ? (gx < dernier ? gx : dernier) : 0.0f;
            const int ix = int(fx);
            if (colonnes.empty() || colonnes.back().cx != ix)
                colonnes.push_back({ix, j, j + 1});
            else
                colonnes.back().j1 = j + 1;
        }
    }
    // Row by row on the row pool: the sampler's row form gives the same
    // values at the pixel centres whatever the piece of the row; the plane's
    // own band is counted in the same pass. Counts are integers, so the
    // split does not change them.
    std::atomic<int64_t> nMasque{0}, nPlan{0};
    parallelForRows(
        H,
        [&](int debut, int fin) {
            std::vector<float> ligne(static_cast<std::size_t>(W));
            int64_t masque = 0, plan = 0;
            for (int i = debut; i < fin; ++i) {
                const float y = (float(i) + 0.5f) / float(H);
                const float gy = y * float(h) - 0.5f;
                const float fy = gy > 0.0f ? (gy < float(h - 1) ? gy : float(h - 1)) : 0.0f;
                const int iy = int(fy), iy1 = std::min(iy + 1, h - 1);
                const uint8_t* r0 = m.weights.data() + std::size_t(iy) * std::size_t(w);
                const uint8_t* r1 = m.weights.data() + std::size_t(iy1) * std::size_t(w);
                int morceau = -1;  // first pixel of the piece still to sample
                const auto echantillonner = [&](int jusqua) {
                    if (morceau < 0) return;
                    ech.ligne(morceau, jusqua - morceau, W, y, ligne.data() + morceau);
                    for (int j = morceau; j < jusqua; ++j) masque += bande(ligne[std::size_t(j)]);
                    morceau = -1;
                };
                for (const Colonne& c : colonnes) {
                    const int cx1 = std::min(c.cx + 1, w - 1);
                    const uint8_t a = r0[c.cx], b = r0[cx1], d = r1[c.cx], e = r1[cx1];
                    const bool vide = (a | b | d | e) == 0, plein = (a & b & d & e) == 255;
                    if ((vide && sauterVides) || (plein && sauterPleins))
                        echantillonner(c.j0);
                    else if (morceau < 0)
                        morceau = c.j0;
                }
                echantillonner(W);
                plan += bandeDuPlan(values + std::size_t(i) * W, W, t, haut);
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
