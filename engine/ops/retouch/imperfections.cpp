/*
 * Finds small spots that are darker or redder than the skin around them and pairs each with a
 * nearby disc of skin to copy from. A fine and a coarse blur are compared to give a response map,
 * whose own median over clear skin sets the threshold. Strong, well separated local maxima are
 * kept, and each is then tried against sixteen source positions. Lengths in pixels derive from the
 * face size, and a cancellation noticed at any test returns an empty list, not a partial one.
 */
#include "engine/ops/retouch/imperfections.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/ops/flou_boite.h"
#include "engine/compute/colour.h"

namespace vantorel::engine::ops {

namespace imperfections_detail {

constexpr std::size_t kMaxTaches = 80;

bool stop(const CancelToken* c) { return cancelRequested(c); }

struct CandidatImp {
    float D;
    int x, y;
};

}  // namespace imperfections_detail

std::vector<PortraitSettings::Tache> detecterImperfections(const std::vector<float>& rgb, int width, int height,
                                                           const std::vector<float>& skin, float faceSize,
                                                           const CancelToken* cancel) {
    using namespace imperfections_detail;
    if (width < 8 || height < 8) return {};
    const std::size_t N = std::size_t(width) * height;
    if (rgb.size() != 3 * N || skin.size() != N) return {};
    // A NaN, infinite or tiny face size ends up as 16, which gives T = 2 and f = 1. A face of 500
    // pixels gives T = 7, f = 2 and, further down, r = 8.4.
    const float F = std::max(std::isfinite(faceSize) ? faceSize : 0.f, 16.f);
    const int T = std::max(2, int(std::lround(0.014 * F)));
    const int f = std::max(1, int(std::lround(0.004 * F)));
    std::vector<float> L(N), RG(N);
    for (std::size_t i = 0; i < N; ++i) {
        const float* p = rgb.data() + 3 * i;
        L[i] = couleur::luma(p[0], p[1], p[2]);
        RG[i] = p[0] - p[1];
    }
    std::vector<float> Lc(L), RGc(RG);
    // Taken before the blurs, so the ring and patch means below read unblurred luma.
    const std::vector<float> Lorig(L);
    for (int k = 0; k < 2; ++k) flouBoite(L, width, height, f), flouBoite(RG, width, height, f);
    if (stop(cancel)) return {};
    for (int k = 0; k < 3; ++k) flouBoite(Lc, width, height, T), flouBoite(RGc, width, height, T);
    if (stop(cancel)) return {};
    std::vector<float> D(N);
    // Both terms rise on a blemish. With luma 0.55 against 0.60 around it, and red minus green
    // 0.26 against 0.20, the response is 0.05 + 0.5 * 0.06 = 0.08.
    for (std::size_t i = 0; i < N; ++i) D[i] = (Lc[i] - L[i]) + 0.5f * (RG[i] - RGc[i]);
    // Blurring the weights lowers them near the border of the skin, so a value above 0.97 also
    // requires skin all around, and mask edges do not pass as blemishes.
    std::vector<float> S(skin);
    flouBoite(S, width, height, 2 * T);
    flouBoite(S, width, height, 2 * T);

    std::vector<float> bruit;
    for (std::size_t i = 0; i < N; i += 16)
        if (S[i] > 0.97f) bruit.push_back(std::fabs(D[i]));
    if (bruit.size() < 64) return {};
    std::nth_element(bruit.begin(), bruit.begin() + std::ptrdiff_t(bruit.size() / 2), bruit.end());
    // A few samples lying on blemishes hardly move the median. A median of 0.004 gives a threshold
    // of 0.0237; below about 0.002 the floor of 0.012 takes over, which also keeps Dmax, a divisor
    // later, above zero.
    const float theta = std::max(5.9304f * bruit[bruit.size() / 2], 0.012f);

    std::vector<CandidatImp> cands;
    for (int y = 1; y <= height - 2; ++y)
        for (int x = 1; x <= width - 2; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            const float d = D[i];
            if (!(d > theta) || !(S[i] > 0.97f)) continue;
            // Equal neighbours do not eliminate each other; the spacing test further down keeps
            // one of them.
            bool max = true;
            for (int dy = -1; dy <= 1 && max; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && D[std::size_t(y + dy) * width + x + dx] > d) {
                        max = false;
                        break;
                    }
            if (max) cands.push_back({d, x, y});
        }
    if (stop(cancel)) return {};
    // Position breaks ties, so the greedy selection gives the same spots on each run.
    std::sort(cands.begin(), cands.end(), [](const CandidatImp& a, const CandidatImp& b) {
        if (a.D != b.D) return a.D > b.D;
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    });
    const float r = 1.2f * float(T);
    std::vector<CandidatImp> gardes;
    // Strongest first, so a weak maximum never displaces a stronger one. The spacing of 2.5 r is
    // 21 pixels for T = 7, which keeps discs of radius r apart.
    for (const auto& c : cands) {
        bool loin = true;
        for (const auto& g : gardes)
            if (std::hypot(float(c.x - g.x), float(c.y - g.y)) < 2.5f * r) {
                loin = false;
                break;
            }
        if (!loin) continue;
        gardes.push_back(c);
        if (gardes.size() >= kMaxTaches) break;
    }
    if (gardes.empty()) return {};
    const float Dmax = gardes.front().D;
    auto dansImage = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
    std::vector<PortraitSettings::Tache> out;
    for (const auto& c : gardes) {
        if (stop(cancel)) return {};
        const int pasA = std::max(1, int(0.4f * r));
        double somme = 0;
        long n = 0;
        // Mean luma of the ring from r to 1.6 r, which leaves the blemish itself out of the
        // reference.
        for (int y = int(c.y - 1.6f * r); y <= int(c.y + 1.6f * r); y += pasA)
            for (int x = int(c.x - 1.6f * r); x <= int(c.x + 1.6f * r); x += pasA) {
                if (!dansImage(x, y)) continue;
                const float d = std::hypot(float(x - c.x), float(y - c.y));
                if (d < r || d > 1.6f * r) continue;
                somme += Lorig[std::size_t(y) * width + x];
                ++n;
            }
        if (n == 0) continue;
        const double autour = somme / double(n);
        if (autour < 0) continue;
        double meilleur = 1e9;
        float bsx = 0, bsy = 0;
        bool trouve = false;
        // At 2.8 r or more from the spot, a source disc of radius r cannot overlap the spot's own
        // disc.
        for (float delta : {2.8f * r, 4.0f * r})
            for (int k = 0; k < 8; ++k) {
                const float phi = float(k) * float(M_PI) / 4;
                const float sx = float(c.x) + delta * std::cos(phi), sy = float(c.y) + delta * std::sin(phi);
                const int tx = int(sx), ty = int(sy);
                if (!dansImage(tx, ty) || !(S[std::size_t(ty) * width + tx] > 0.97f)) continue;
                bool ok = true;
                for (int q = 0; q < 4 && ok; ++q) {
                    const float psi = float(q) * float(M_PI) / 2;
                    const int ux = int(sx + r * std::cos(psi)), uy = int(sy + r * std::sin(psi));
                    ok = dansImage(ux, uy) && S[std::size_t(uy) * width + ux] > 0.9f;
                }
                if (!ok) continue;
                const int pasS = std::max(1, int(0.25f * r));
                double s2 = 0;
                long m = 0;
                for (int y = int(sy - r); y <= int(sy + r); y += pasS)
                    for (int x = int(sx - r); x <= int(sx + r); x += pasS) {
                        if (!dansImage(x, y) || std::hypot(float(x) - sx, float(y) - sy) > r) continue;
                        s2 += Lorig[std::size_t(y) * width + x];
                        ++m;
                    }
                if (m == 0) continue;
                const double moy = s2 / double(m);
                if (moy < 0) continue;
                // Lower is better: a source is penalised for being blemished at its centre and for
                // differing in luma from the ring. A response of 0.01 and means of 0.58 and 0.60
                // score 0.04. On a tie the earlier, nearer position stays.
                const double score = 2.0 * std::max(D[std::size_t(ty) * width + tx], 0.f) + std::fabs(moy - autour);
                if (score < meilleur) {
                    meilleur = score;
                    bsx = sx;
                    bsy = sy;
                    trouve = true;
                }
            }
        if (!trouve) continue;
        PortraitSettings::Tache t;
        t.cx = (c.x + 0.5) / width;
        t.cy = (c.y + 0.5) / height;
        t.rayon = double(r) / width;
        t.dx = (double(bsx) - c.x) / width;
        // Divided by the width, not the height, unlike cy: offsets share one unit on both axes.
        t.dy = (double(bsy) - c.y) / width;
        // Relative to the strongest kept candidate, even if that one found no source and is absent
        // from the list.
        t.score = double(c.D) / double(Dmax);
        out.push_back(t);
    }
    return out;
}

}  // namespace vantorel::engine::ops
