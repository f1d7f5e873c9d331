/*
 * Finds straight edges in an image, either as a list of segments or as one near-level horizon.
 * Both detectors first shrink the image to a small luminance grid and take its gradients through
 * lignesPreparer. The segment detector then grows regions of cells whose edge directions agree and
 * fits an axis to each, while the horizon detector lets cells vote for lines within 8 degrees of
 * level and checks the strongest column by column. Images too small to judge give an empty or
 * default result. No state is kept between calls.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/ops/geometry/upright.h"

namespace vantorel::engine::ops {

namespace {

constexpr double kLignesPi = 3.14159265358979323846;

// Reduced luminance plane of an image and its Sobel gradients (divided by
// 8); border cells carry no gradient.
struct LignesPlan {
    // Grid width and height in cells, and source pixels per cell side. The gradients are row-major
    // and stay empty when the reduction leaves no cell.
    int aw = 0, ah = 0, f = 1;
    std::vector<float> gx, gy;
};

// Averages luma over f x f blocks, smooths, then differentiates. Source columns and rows that do
// not fill a block are dropped: 1001 pixels at f = 2 give 500 cells.
LignesPlan lignesPreparer(const ImageF32& image, int f) {
    LignesPlan p;
    p.f = f;
    p.aw = image.width / f;
    p.ah = image.height / f;
    const int aw = p.aw, ah = p.ah;
    if (aw < 1 || ah < 1) return p;
    std::vector<float> L(std::size_t(aw) * ah, 0.0f);
    std::vector<float> acc(static_cast<std::size_t>(aw));
    const float inv = 1.0f / float(f * f);
    for (int cy = 0; cy < ah; ++cy) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int j = 0; j < f; ++j) {
            const float* row = image.row(cy * f + j);
            for (int cx = 0; cx < aw; ++cx) {
                const float* q = row + 3 * std::size_t(cx) * f;
                float s = 0;
                for (int i = 0; i < f; ++i, q += 3) s += couleur::luma(q[0], q[1], q[2]);
                acc[std::size_t(cx)] += s;
            }
        }
        float* out = L.data() + std::size_t(cy) * aw;
        for (int cx = 0; cx < aw; ++cx) out[cx] = acc[std::size_t(cx)] * inv;
    }
    // Smoothing 1/4, 1/2, 1/4 along rows then columns, edge cells repeated.
    std::vector<float> t(L.size());
    for (int y = 0; y < ah; ++y) {
        const float* r = L.data() + std::size_t(y) * aw;
        float* o = t.data() + std::size_t(y) * aw;
        for (int x = 0; x < aw; ++x)
            o[x] = 0.25f * r[std::max(x - 1, 0)] + 0.5f * r[x] + 0.25f * r[std::min(x + 1, aw - 1)];
    }
    // The column pass reads t and writes back into L, so no row is smoothed from an already
    // updated neighbour.
    for (int y = 0; y < ah; ++y) {
        const float* up = t.data() + std::size_t(std::max(y - 1, 0)) * aw;
        const float* mid = t.data() + std::size_t(y) * aw;
        const float* dn = t.data() + std::size_t(std::min(y + 1, ah - 1)) * aw;
        float* o = L.data() + std::size_t(y) * aw;
        for (int x = 0; x < aw; ++x) o[x] = 0.25f * up[x] + 0.5f * mid[x] + 0.25f * dn[x];
    }
    p.gx.assign(L.size(), 0.0f);
    p.gy.assign(L.size(), 0.0f);
    // The Sobel weights add up to 4 on each side, two cells apart, so dividing by 8 gives the
    // change per cell: a ramp rising by 1 per cell yields exactly 1.
    for (int y = 1; y + 1 < ah; ++y) {
        const float* a = L.data() + std::size_t(y - 1) * aw;
        const float* b = L.data() + std::size_t(y) * aw;
        const float* c = L.data() + std::size_t(y + 1) * aw;
        for (int x = 1; x + 1 < aw; ++x) {
            p.gx[std::size_t(y) * aw + x] =
                ((a[x + 1] + 2 * b[x + 1] + c[x + 1]) - (a[x - 1] + 2 * b[x - 1] + c[x - 1])) / 8.0f;
            p.gy[std::size_t(y) * aw + x] = ((c[x - 1] + 2 * c[x] + c[x + 1]) - (a[x - 1] + 2 * a[x] + a[x + 1])) / 8.0f;
        }
    }
    return p;
}

// Folds an angle into [0, 90], since an axis has no sense of direction: -170 becomes 170, then 10.
double lignesEcartAxial(double degres) {
    double d = std::fmod(std::fabs(degres), 180.0);
    if (d > 90) d = 180 - d;
    return d;
}

}  // namespace

// Returns segment ends relative to the image centre, in units of half the longer side, so they do
// not depend on the resolution.
std::vector<SegmentLigne> detecterSegments(const ImageF32& image) {
    std::vector<SegmentLigne> out;
    const int W = image.width, H = image.height;
    if (W < 32 || H < 32) return out;
    // Rounds up so that the longer side has at most 1000 cells: 6000 x 4000 gives f = 6 and a grid
    // of 1000 x 666.
    const int f = (std::max(W, H) + 999) / 1000;
    if (W / f < 24 || H / f < 24) return out;
    const LignesPlan p = lignesPreparer(image, f);
    const int aw = p.aw, ah = p.ah;
    const std::size_t n = std::size_t(aw) * ah;
    std::vector<float> mag(n, 0.0f), ang(n, 0.0f);
    float mmax = 0;
    for (int y = 1; y + 1 < ah; ++y)
        for (int x = 1; x + 1 < aw; ++x) {
            const std::size_t i = std::size_t(y) * aw + x;
            mag[i] = std::sqrt(p.gx[i] * p.gx[i] + p.gy[i] * p.gy[i]);
            // The gradient turned by 90 degrees, hence the direction along the edge. It keeps the
            // contrast sign: edges bright on opposite sides differ by 180 degrees and do not
            // merge.
            ang[i] = std::atan2(p.gx[i], -p.gy[i]);
            mmax = std::max(mmax, mag[i]);
        }
    // A nearly flat image stops here, which also keeps the division by mmax below well defined.
    if (!(mmax > 0.02f)) return out;

    // Pseudo-ordering in 1024 bins by magnitude, row-major inside a bin.
    std::vector<int> counts(1025, 0);
    std::vector<int> binOf(n, -1);
    for (std::size_t i = 0; i < n; ++i)
        if (mag[i] > 0.02f) {
            // A cell at half the largest magnitude falls in bin int(511.5) = 511; the min holds
            // the strongest in the last bin.
            const int b = std::min(int(1023.0f * mag[i] / mmax), 1023);
            binOf[i] = b;
            ++counts[std::size_t(b) + 1];
        }
    // Bin b was counted at index b + 1, so after this running sum its cells occupy counts[b] to
    // counts[b + 1] - 1 in order.
    for (int b = 0; b < 1024; ++b) counts[std::size_t(b) + 1] += counts[std::size_t(b)];
    std::vector<int> order(static_cast<std::size_t>(counts[1024]));
    {
        // A separate write cursor per bin, because counts is still needed as the bin limits in the
        // main loop.
        std::vector<int> next(counts.begin(), counts.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            if (binOf[i] >= 0) order[std::size_t(next[std::size_t(binOf[i])]++)] = int(i);
    }

    // Marks stay set even when a region is rejected, so a cell belongs to at most one region and
    // is not tried again.
    std::vector<uint8_t> used(n, 0);
    std::vector<int> region;
    const float tolerance = float(kLignesPi / 8);
    // 3.5% of the longer side with a floor of 18 cells: 35 cells on a side of 1000, 18 on a side
    // of 400.
    const double minLength = std::max(0.035 * std::max(aw, ah), 18.0);
    const double R = std::max(W - 1, H - 1) / 2.0;
    const double pcx = (W - 1) / 2.0, pcy = (H - 1) / 2.0;
    // Strongest bins first, so that regions start from the clearest edges.
    for (int b = 1023; b >= 0; --b) {
        for (int k = counts[std::size_t(b)]; k < counts[std::size_t(b) + 1]; ++k) {
            const int seed = order[std::size_t(k)];
            if (used[std::size_t(seed)]) continue;
            used[std::size_t(seed)] = 1;
            region.assign(1, seed);
            float theta = ang[std::size_t(seed)];
            double ssin = std::sin(double(theta)), scos = std::cos(double(theta));
            // The region serves as its own queue: size() is read again at each turn, and access is
            // by index because push_back may move the storage.
            for (std::size_t r = 0; r < region.size(); ++r) {
                const int cx = region[r] % aw, cy = region[r] / aw;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = cx + dx, y = cy + dy;
                        if (x < 1 || x > aw - 2 || y < 1 || y > ah - 2) continue;
                        const std::size_t i = std::size_t(y) * aw + x;
                        if (used[i] || !(mag[i] > 0.02f)) continue;
                        // Takes the difference the short way round the circle: 3.1 and -3.1
                        // radians differ by 6.2, which folds to about 0.08.
                        float d = std::fabs(ang[i] - theta);
                        while (d > float(kLignesPi)) d = std::fabs(d - float(2 * kLignesPi));
                        if (d > tolerance) continue;
                        used[i] = 1;
                        region.push_back(int(i));
                        ssin += std::sin(double(ang[i]));
                        scos += std::cos(double(ang[i]));
                        // The mean direction comes from summed sines and cosines, so it holds
                        // across the jump at 180 degrees. It moves with each added cell, and the
                        // next neighbour is compared with the new value.
                        theta = float(std::atan2(ssin, scos));
                    }
            }
            if (region.size() < 12) continue;
            // Centroid weighted by magnitude; sw is positive since each cell in the region exceeds
            // 0.02.
            double sw = 0, sx = 0, sy = 0;
            for (int i : region) {
                const double w = mag[std::size_t(i)];
                sw += w;
                sx += w * (i % aw);
                sy += w * (i / aw);
            }
            const double mx = sx / sw, my = sy / sw;
            double sxx = 0, syy = 0, sxy = 0;
            for (int i : region) {
                const double w = mag[std::size_t(i)], ex = (i % aw) - mx, ey = (i / aw) - my;
                sxx += w * ex * ex;
                syy += w * ey * ey;
                sxy += w * ex * ey;
            }
            // Principal axis of the weighted scatter. For cells along a diagonal, sxx = syy and
            // sxy > 0, so atan2 gives 90 degrees and phi is 45.
            const double phi = 0.5 * std::atan2(2 * sxy, sxx - syy);
            // The shape must run along the direction its gradients suggest; a blob whose long axis
            // disagrees is dropped.
            if (lignesEcartAxial((phi - double(theta)) * 180.0 / kLignesPi) > 22) continue;
            const double c = std::cos(phi), s = std::sin(phi);
            double tmin = 1e300, tmax = -1e300, nmin = 1e300, nmax = -1e300;
            for (int i : region) {
                const double ex = (i % aw) - mx, ey = (i / aw) - my;
                const double t = ex * c + ey * s, nn = ey * c - ex * s;
                tmin = std::min(tmin, t);
                tmax = std::max(tmax, t);
                nmin = std::min(nmin, nn);
                nmax = std::max(nmax, nn);
            }
            // The added 1 counts cells rather than gaps, so a line one cell thick has width 1.
            const double lg = tmax - tmin + 1, wd = nmax - nmin + 1;
            // Long enough, thin enough and well filled. With lg = 60 and wd = 2, the width limit
            // is 6 and at least 0.5 * 60 * 2 = 60 cells are needed.
            if (lg < minLength || wd > std::max(lg / 10, 4.0) || double(region.size()) < 0.5 * lg * std::min(wd, 3.0))
                continue;
            // Cell coordinates go back to source pixel centres first: at f = 6, cell 0 covers
            // pixels 0 to 5 and maps to 2.5.
            const auto norm = [&](double cell, double centre) { return ((cell + 0.5) * f - 0.5 - centre) / R; };
            SegmentLigne sl;
            sl.x1 = norm(mx + tmin * c, pcx);
            sl.y1 = norm(my + tmin * s, pcy);
            sl.x2 = norm(mx + tmax * c, pcx);
            sl.y2 = norm(my + tmax * s, pcy);
            sl.longueur = std::hypot(sl.x2 - sl.x1, sl.y2 - sl.y1);
            out.push_back(sl);
        }
    }
    return out;
}

// A Hough vote over angle and distance, followed by a check of each retained line against the
// edges it crosses. The result keeps its default values when no line passes.
CandidatHorizon detecterHorizon(const ImageF32& image) {
    CandidatHorizon res;
    const int W = image.width, H = image.height;
    if (W < 64 || H < 64) return res;
    const int f = (std::max(W, H) + 479) / 480;
    if (W / f < 48 || H / f < 48) return res;
    const LignesPlan p = lignesPreparer(image, f);
    const int aw = p.aw, ah = p.ah;
    std::vector<float> V(std::size_t(aw) * ah, 0.0f);
    std::vector<int> cells;
    for (int y = 1; y + 1 < ah; ++y)
        for (int x = 1; x + 1 < aw; ++x) {
            const std::size_t i = std::size_t(y) * aw + x;
            const float gy = p.gy[i], gx = p.gx[i];
            // Keeps edges whose gradient is mostly vertical, that is, edges close to horizontal.
            if (std::fabs(gy) >= 0.004f && std::fabs(gy) >= 2 * std::fabs(gx)) {
                // The cap stops a few harsh edges from outvoting a long faint one. The sign is
                // kept, so opposite contrasts along a line cancel.
                V[i] = std::clamp(gy, -0.05f, 0.05f);
                cells.push_back(int(i));
            }
        }
    if (cells.empty()) return res;
    constexpr int kAngles = 161;
    std::array<double, kAngles> cs{}, sn{};
    for (int k = 0; k < kAngles; ++k) {
        const double th = (-8.0 + 0.1 * k) * kLignesPi / 180.0;
        cs[std::size_t(k)] = std::cos(th);
        sn[std::size_t(k)] = std::sin(th);
    }
    const double cx = (aw - 1) / 2.0, cy = (ah - 1) / 2.0;
    // Largest distance a cell can have from a line through the centre, plus a margin, so that bin
    // c means distance 0. For 480 x 320 cells: 33.3 + 159.5 + 2, rounded up to 195, hence 391
    // bins.
    const int c = int(std::ceil(cx * std::sin(8.0 * kLignesPi / 180.0) + cy + 2));
    const int nb = 2 * c + 1;
    std::vector<double> acc(std::size_t(kAngles) * nb, 0.0);
    for (int i : cells) {
        const double x = i % aw - cx, y = i / aw - cy;
        const double v = V[std::size_t(i)];
        for (int k = 0; k < kAngles; ++k) {
            const double rho = y * cs[std::size_t(k)] - x * sn[std::size_t(k)];
            const long j = c + std::lround(rho);
            if (j >= 0 && j <= 2 * c) acc[std::size_t(k) * nb + std::size_t(j)] += v;
        }
    }
    struct Candidat {
        int k, j;
        double force, s;
    };
    std::vector<Candidat> cand;
    const int N = std::max(int(std::floor(0.03 * ah)), 3);
    // The two extreme angles are left out, so a reported angle lies between -7.9 and 7.9 degrees.
    for (int k = 1; k <= 159; ++k) {
        const double* row = acc.data() + std::size_t(k) * nb;
        for (int j = 1; j <= 2 * c - 1; ++j) {
            // Adds the neighbouring distance bins, as rounding can spread one line over them.
            const double s = row[j - 1] + row[j] + row[j + 1];
            if (std::fabs(s) < 0.001 * aw) continue;
            // Row where the line crosses the centre column; lines too near the top or bottom are
            // skipped, as picture borders often produce them.
            const double yc = cy + (j - c) / std::max(cs[std::size_t(k)], 1e-6);
            if (yc < N || yc > ah - 1 - N) continue;
            cand.push_back({k, j, std::fabs(s), s});
        }
    }
    std::sort(cand.begin(), cand.end(), [](const Candidat& a, const Candidat& b) { return a.force > b.force; });
    std::vector<Candidat> kept;
    // Keeps up to 12 lines, strongest first, skipping one that lies within 1.5 degrees and fewer
    // than 7 bins of a line already kept.
    for (const Candidat& cd : cand) {
        if (kept.size() >= 12) break;
        bool close = false;
        for (const Candidat& o : kept)
            if (std::abs(cd.k - o.k) * 0.1 <= 1.5 && std::abs(cd.j - o.j) < 7) close = true;
        if (!close) kept.push_back(cd);
    }
    double best = -1;
    for (const Candidat& cd : kept) {
        const double cth = std::max(cs[std::size_t(cd.k)], 1e-6), sth = sn[std::size_t(cd.k)];
        int A = 0, D = 0;
        double sum = 0;
        for (int x = 1; x <= aw - 2; ++x) {
            // Solves the vote's equation for the row, y = (rho + x sin) / cos, so a positive angle
            // means the row index grows to the right. The strongest edge among three rows is
            // taken.
            const long r = std::lround(cy + ((x - cx) * sth + (cd.j - c)) / cth);
            float u = 0;
            for (long rr = r - 1; rr <= r + 1; ++rr) {
                if (rr < 1 || rr > ah - 2) continue;
                const float v = V[std::size_t(rr) * aw + x];
                if (std::fabs(v) > std::fabs(u)) u = v;
            }
            if (u == 0) continue;
            if ((u > 0) == (cd.s > 0)) {
                ++A;
                sum += std::fabs(u);
            } else {
                ++D;
            }
        }
        // Columns with the wrong contrast count against the line and empty ones count as nothing:
        // over 400 columns, 300 agreeing and 50 opposed give 0.625.
        const double coherence = std::clamp(double(A - D) / (aw - 2), 0.0, 1.0);
        if (coherence < 0.5) continue;
        const double intensite = A > 0 ? sum / A : 0.0;
        // Strength adds at most 0.1, so it mainly separates lines of similar coherence: 0.625 with
        // a mean of 0.02 scores 0.665.
        const double score = coherence + 0.1 * std::min(intensite / 0.05, 1.0);
        if (score > best) {
            best = score;
            res.angle = -8 + 0.1 * cd.k;
            res.coherence = coherence;
            res.intensite = intensite;
            res.trouve = true;
        }
    }
    return res;
}

}  // namespace vantorel::engine::ops
