/*
 * Finds small, round, dark spots on smooth parts of a picture and turns them into heal spots. The
 * image overload averages pixel blocks into a smaller gamma-encoded luma plane and passes it to
 * the plane overload, which compares a light blur with a heavy one to get a dip map and an
 * activity map. Peaks of the dip are then tried deepest first: each is grown into a region, tested
 * for shape and contrast, and paired with a clean-toned source nearby. Results are fractions of
 * the plane's size, so they do not depend on the reduction. Cancellation during detection gives an
 * empty list, not a partial one.
 */
#include "engine/ops/retouch/poussieres.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/compute/colour.h"
#include "engine/compute/large_buffer.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/compute/plane_pool.h"

namespace vantorel::engine::ops {

namespace poussieres_detail {

// Upper limit on the local activity E. Pixels at or above it count as textured and are left out of
// the noise estimate, the candidates and the source centres.
constexpr double kActiviteMax = 0.012;
constexpr std::size_t kCandidatsMax = 4000;
constexpr std::size_t kTachesMax = 60;

bool annule(const CancelToken* c) { return cancelRequested(c); }

// A peak of the dip map: L is the dip at pixel (x, y).
struct Candidat {
    float L;
    int x, y;
};

// Centre and heal radius of a kept spot, in plane pixels, used to turn down later candidates that
// lie too close.
struct Acceptee {
    double mx, my, r;
};

}  // namespace poussieres_detail

namespace {

// Mean, spread and pixel count over the pixels whose distance from (cx, cy) lies in rMin..rMax,
// cut to the plane. An rMin of 0 gives a full disc. When no pixel falls inside, the result keeps
// its initial values, so callers test compte before using the mean.
StatsAnneau statsAnneau(const float* plane, int W, int H, double cx, double cy, double rMin, double rMax) {
    StatsAnneau st;
    const int x0 = std::max(int(std::floor(cx - rMax)), 0), x1 = std::min(int(std::ceil(cx + rMax)), W - 1);
    const int y0 = std::max(int(std::floor(cy - rMax)), 0), y1 = std::min(int(std::ceil(cy + rMax)), H - 1);
    double s = 0, s2 = 0;
    long n = 0;
    for (int i = y0; i <= y1; ++i)
        for (int k = x0; k <= x1; ++k) {
            const double d = std::hypot(k - cx, i - cy);
            if (d < rMin || d > rMax) continue;
            const double v = plane[std::size_t(i) * W + k];
            s += v;
            s2 += v * v;
            ++n;
        }
    if (n == 0) return st;
    st.moyenne = s / double(n);
    // Rounding can push the variance of a flat area slightly below 0, which would make the square
    // root NaN.
    st.ecart = std::sqrt(std::max(s2 / double(n) - st.moyenne * st.moyenne, 0.0));
    st.compte = n;
    return st;
}

}  // namespace

StatsAnneau statistiquesAnneau(const std::vector<float>& plane, int W, int H, double cx, double cy, double rMin,
                               double rMax) {
    return statsAnneau(plane.data(), W, H, cx, cy, rMin, rMax);
}

std::vector<Poussiere> detecterPoussieres(const ImageBuffer& image, const CancelToken* cancel) {
    using namespace poussieres_detail;
    const int W = image.width, H = image.height, C = image.channels;
    if (W <= 0 || H <= 0 || C < 3 || image.pixels.size() != std::size_t(W) * H * C) return {};
    // Block size, rounded up so the reduced long side is at most 3000: 6000 gives 2, 6001 gives 3.
    // The division below drops the last columns and rows that do not fill a block.
    const int d = (std::max(W, H) + 2999) / 3000;
    const int w = W / d, h = H / d;
    if (w < 32 || h < 32) return {};
    std::vector<float> plan;
    vantorel::detail::redimensionnerGrand(plan, std::size_t(w) * h);
    // Divides a block's sum by its pixel count and the 16-bit maximum in one step.
    const double norme = double(d) * d * 65535.0;
    bool interrompu = false;
    parallelForRows(h, [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            if (annule(cancel)) {
                interrompu = true;
                return;
            }
            float* o = plan.data() + std::size_t(i) * w;
            for (int j = 0; j < w; ++j) {
                double s = 0;
                for (int a = 0; a < d; ++a) {
                    const uint16_t* p = image.pixels.data() + (std::size_t(i * d + a) * W + std::size_t(j) * d) * C;
                    for (int b = 0; b < d; ++b, p += C) s += couleur::lumaD(p[0], p[1], p[2]);
                }
                const double v = std::min(s / norme, 1.0);
                o[j] = v > 0 ? float(std::pow(v, 1.0 / 2.2)) : 0.0f;
            }
        }
    });
    if (interrompu || annule(cancel)) return {};
    return detecterPoussieres(plan, w, h, cancel);
}

std::vector<Poussiere> detecterPoussieres(const std::vector<float>& plane, int W, int H,
                                          const CancelToken* cancel) {
    using namespace poussieres_detail;
    if (W < 32 || H < 32 || plane.size() != std::size_t(W) * H) return {};
    const std::size_t N = plane.size();
    const double v = std::max(W, H);
    // The blur radii follow the long side: 2000 pixels give rs = 3 and rl = 40.
    const int rs = std::max(1, int(std::lround(0.0015 * v)));
    const int rl = std::max(4, int(std::lround(0.02 * v)));
    PlanEmprunte Ap(N), Bp(N), Dp(N), Ep(N);
    PlanF32& A = *Ap;
    PlanF32& B = *Bp;
    PlanF32& D = *Dp;
    PlanF32& E = *Ep;
    parallelForRows(H, [&](int y0, int y1) {
        const std::size_t i0 = std::size_t(y0) * W, i1 = std::size_t(y1) * W;
        std::copy(plane.begin() + std::ptrdiff_t(i0), plane.begin() + std::ptrdiff_t(i1), A.begin() + std::ptrdiff_t(i0));
        std::copy(plane.begin() + std::ptrdiff_t(i0), plane.begin() + std::ptrdiff_t(i1), B.begin() + std::ptrdiff_t(i0));
    });
    flouBoite(A, W, H, rs);
    flouBoite(A, W, H, rs);
    if (annule(cancel)) return {};
    for (int k = 0; k < 3; ++k) flouBoite(B, W, H, rl);
    if (annule(cancel)) return {};
    parallelForRows(H, [&](int y0, int y1) {
        const std::size_t i0 = std::size_t(y0) * W, i1 = std::size_t(y1) * W;
        for (std::size_t i = i0; i < i1; ++i) {
            // D is positive where a pixel is darker than its wide surroundings. E starts as the
            // size of that difference and is then blurred widely, so a lone spot barely raises it
            // while texture keeps it high.
            D[i] = B[i] - A[i];
            E[i] = std::fabs(A[i] - B[i]);
        }
    });
    flouBoite(E, W, H, 2 * rl);
    flouBoite(E, W, H, 2 * rl);
    if (annule(cancel)) return {};

    std::vector<float> bruit;
    bruit.reserve(N / 7 + 1);
    for (std::size_t i = 0; i < N; i += 7)
        if (E[i] < kActiviteMax) bruit.push_back(std::fabs(D[i]));
    // Too few smooth samples to judge the noise. One pixel in seven is sampled, so a 32 x 32 plane
    // yields at most 147 and always ends here.
    if (bruit.size() < 256) return {};
    std::nth_element(bruit.begin(), bruit.begin() + std::ptrdiff_t(bruit.size() / 2), bruit.end());
    const double m = bruit[bruit.size() / 2];
    // The threshold follows the median dip of the smooth areas: m = 0.001 gives 0.0074, and the
    // floor of 0.004 takes over below about 0.00054.
    const double T = std::max(7.413 * m, 0.004);
    const double Rmax = std::max(0.015 * v, 6.0);

    // Local maxima of the dip, found by row bands; the sort below fixes
    // their order.
    std::vector<Candidat> cands;
    std::mutex candsMutex;
    parallelForRows(H, [&](int y0, int y1) {
        std::vector<Candidat> locaux;
        for (int y = std::max(y0, 2); y < std::min(y1, H - 2); ++y)
            for (int x = 2; x <= W - 3; ++x) {
                const std::size_t i = std::size_t(y) * W + x;
                const float L = D[i];
                if (!(L > T) || !(E[i] < kActiviteMax)) continue;
                bool max = true;
                // Only a strictly larger neighbour rules a pixel out, so equal pixels on a flat
                // peak all become candidates; once one is accepted, the distance test drops the
                // others.
                for (int dy = -1; dy <= 1 && max; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && D[std::size_t(y + dy) * W + x + dx] > L) {
                            max = false;
                            break;
                        }
                if (max) locaux.push_back({L, x, y});
            }
        std::lock_guard<std::mutex> lock(candsMutex);
        cands.insert(cands.end(), locaux.begin(), locaux.end());
    });
    if (annule(cancel)) return {};
    // Bands finish in any order, so ties are broken by position to give the same list on every
    // run. Sorting before the cut also keeps the deepest candidates.
    std::sort(cands.begin(), cands.end(), [](const Candidat& a, const Candidat& b) {
        if (a.L != b.L) return a.L > b.L;
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    });
    if (cands.size() > kCandidatsMax) cands.resize(kCandidatsMax);

    // Half-side of the square window the region may fill around its peak; for a long side of 2000,
    // Rmax is 30 and the window 91 pixels wide.
    const int hw = int(std::ceil(1.5 * Rmax));
    const int cote = 2 * hw + 1;
    std::vector<uint8_t> vu(std::size_t(cote) * cote);
    std::vector<std::pair<int, int>> pile;
    std::vector<Acceptee> acceptees;
    std::vector<Poussiere> out;
    for (const Candidat& c : cands) {
        if (out.size() >= kTachesMax) break;
        if (annule(cancel)) return {};
        bool proche = false;
        for (const auto& a : acceptees)
            if (std::hypot(c.x - a.mx, c.y - a.my) < 2 * a.r + 2) {
                proche = true;
                break;
            }
        if (proche) continue;
        // Region of the dip: 4-connected pixels with D >= L / 2.
        std::fill(vu.begin(), vu.end(), 0);
        const float seuil = 0.5f * c.L;
        double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        bool touche = false;
        pile.clear();
        pile.emplace_back(c.x, c.y);
        // Pixels are marked when pushed, not when popped, so none is counted twice in the sums.
        vu[std::size_t(hw) * cote + hw] = 1;
        while (!pile.empty() && !touche) {
            const auto [px, py] = pile.back();
            pile.pop_back();
            n += 1;
            sx += px;
            sy += py;
            sxx += double(px) * px;
            syy += double(py) * py;
            sxy += double(px) * py;
            const int voisins[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
            for (const auto& nb : voisins) {
                const int qx = nb[0], qy = nb[1];
                const int lx = qx - c.x + hw, ly = qy - c.y + hw;
                const bool dansFenetre = lx >= 0 && ly >= 0 && lx < cote && ly < cote;
                if (dansFenetre && vu[std::size_t(ly) * cote + lx]) continue;
                // A region that reaches the plane's border is refused, since its true shape and
                // surroundings are unknown.
                if (qx < 0 || qy < 0 || qx >= W || qy >= H) {
                    touche = true;
                    break;
                }
                if (!(D[std::size_t(qy) * W + qx] >= seuil)) continue;
                // Tested after the threshold, so only a region that really continues past the
                // window is refused as too large.
                if (!dansFenetre) {
                    touche = true;
                    break;
                }
                vu[std::size_t(ly) * cote + lx] = 1;
                pile.emplace_back(qx, qy);
            }
        }
        if (touche || n < 3) continue;
        const double mx = sx / n, my = sy / n;
        // The 1/12 is the variance of a pixel's own width. It keeps a one-pixel-wide line from
        // having zero thickness.
        const double vx = sxx / n - mx * mx + 1.0 / 12, vy = syy / n - my * my + 1.0 / 12;
        const double cxy = sxy / n - mx * my;
        const double demi = (vx + vy) / 2;
        const double rac = std::sqrt(std::max(demi * demi - (vx * vy - cxy * cxy), 0.0));
        // Variances along the long and short axes of the region. Their ratio measures roundness: a
        // 2 x 3 block gives 0.44 and passes the 0.4 limit below, a 2 x 4 block gives 0.25 and
        // fails.
        const double l1 = demi + rac, l2 = demi - rac;
        if (l1 <= 0) continue;
        // Radius of the disc with the same area: 3 pixels give 0.98 and are refused, 4 give 1.13.
        const double t = std::sqrt(n / M_PI);
        if (t < 1 || l2 / l1 < 0.4 || t > Rmax) continue;
        const double rIn = 2 * t + 1, rOut = 2 * t + 1 + std::max(t, 3.0);
        const StatsAnneau ring = statistiquesAnneau(plane, W, H, mx, my, rIn, rOut);
        if (ring.compte < 8) continue;
        const StatsAnneau core = statsAnneau(A.data(), W, H, mx, my, 0, std::max(0.5 * t, 1.0));
        // The minimum ring brightness also keeps the division for contraste away from 0.
        if (core.compte < 1 || ring.moyenne < 0.08) continue;
        const StatsAnneau ringA = statsAnneau(A.data(), W, H, mx, my, rIn, rOut);
        const double depth = ring.moyenne - core.moyenne;
        const double contraste = depth / ring.moyenne;
        // With a ring at 0.50 and a core at 0.45, depth is 0.05, contraste 0.10, and the ring may
        // spread by at most 0.0215. A more uneven ring means the dip is part of the surrounding
        // detail.
        if (contraste < 0.015 || contraste > 0.45 || ringA.ecart > 0.35 * depth + 0.004) continue;
        const double r = 2 * t + 1.5;
        double meilleur = 0, bx = 0, by = 0;
        bool trouve = false;
        // Tries eight directions at two distances for a source disc lying inside the plane. At 2.6
        // r or more the source cannot overlap the healed disc, which needs 2 r. The lowest sum of
        // tone difference and spread wins, the first one on a tie.
        for (double facteur : {2.6, 3.6})
            for (int k = 0; k < 8; ++k) {
                const double ang = k * M_PI / 4, dist = facteur * r;
                const double px = mx + dist * std::cos(ang), py = my + dist * std::sin(ang);
                if (px < r || px > W - 1 - r || py < r || py > H - 1 - r) continue;
                if (!(E[std::size_t(std::floor(py)) * W + std::size_t(std::floor(px))] < kActiviteMax)) continue;
                const StatsAnneau s = statsAnneau(A.data(), W, H, px, py, 0, r);
                if (s.compte <= 3) continue;
                const double score = std::fabs(s.moyenne - ring.moyenne) + s.ecart;
                if (!trouve || score < meilleur) {
                    meilleur = score;
                    bx = px;
                    by = py;
                    trouve = true;
                }
            }
        if (!trouve) continue;
        // The half pixel moves from pixel index to pixel centre. Only cy is divided by the height;
        // the radius and both offsets, the vertical one included, are fractions of the width.
        out.push_back({(mx + 0.5) / W, (my + 0.5) / H, r / W, (bx - mx) / W, (by - my) / W, contraste});
        acceptees.push_back({mx, my, r});
    }
    return out;
}

// Gives one heal spot per detected spot, in the same order. Position, radius and source offset
// pass through unchanged, the remaining settings are the same for all, and contraste is not
// carried over.
std::vector<HealSpot> correctifsPoussieres(const std::vector<Poussiere>& spots) {
    std::vector<HealSpot> out;
    out.reserve(spots.size());
    for (const Poussiere& p : spots) {
        HealSpot h;
        h.mode = 1;
        h.cx = p.cx;
        h.cy = p.cy;
        h.radius = p.rayon;
        h.dx = p.dx;
        h.dy = p.dy;
        h.feather = 0.5;
        h.opacity = 100;
        h.seed = 0;
        h.stroke.clear();
        h.render = 2;
        out.push_back(std::move(h));
    }
    return out;
}

}  // namespace vantorel::engine::ops
