/*
 * Finds matching corners in two images and estimates the projective transform between them. The
 * detector turns an image into points with patch descriptors, and the matcher pairs the points of
 * two such lists. The RANSAC estimator takes coordinate lists in which equal positions correspond,
 * so matches have to be turned into such lists first. One least-squares fit serves both its
 * four-point trials and the final refit.
 */
#include "merge/features.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

#include "engine/compute/produits_scalaires.h"
#include "engine/compute/reponse_harris.h"
#include "engine/compute/row_pool.h"

namespace vantorel::merge {

bool Homography::map(double x, double y, double* outX, double* outY) const {
    const double w = h6 * x + h7 * y + h8;
    if (!(std::fabs(w) >= 1e-12)) return false;
    *outX = (h0 * x + h1 * y + h2) / w;
    *outY = (h3 * x + h4 * y + h5) / w;
    return true;
}

// With `a` shifting x by 5 and `b` doubling it, x = 3 maps to 11. The product is not rescaled, so
// h8 may differ from 1; a common factor cancels in map's division.
Homography compose(const Homography& a, const Homography& b) {
    const double A[9] = {a.h0, a.h1, a.h2, a.h3, a.h4, a.h5, a.h6, a.h7, a.h8};
    const double B[9] = {b.h0, b.h1, b.h2, b.h3, b.h4, b.h5, b.h6, b.h7, b.h8};
    double C[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) C[3 * r + c] = A[3 * r] * B[c] + A[3 * r + 1] * B[3 + c] + A[3 * r + 2] * B[6 + c];
    return Homography{C[0], C[1], C[2], C[3], C[4], C[5], C[6], C[7], C[8]};
}

std::vector<FeaturePoint> detectHarris(const MergeImage& image, const FeatureOptions& options) {
    if (!isValid(image)) return {};
    const int w = image.width, h = image.height;
    const std::size_t n = std::size_t(w) * h;
    std::vector<float> lum(n), ix(n), iy(n), resp(n);
    engine::parallelForRows(h, [&](int y0, int y1) {
        for (std::size_t i = std::size_t(y0) * w; i < std::size_t(y1) * w; ++i) {
            const float* p = image.pixels.data() + 3 * i;
            lum[i] = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
        }
    });
    // A separate pass, because each row reads the luminance of the rows above and below, which
    // another worker may fill.
    engine::parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::size_t r = std::size_t(y) * w;
            const std::size_t up = std::size_t(std::max(y - 1, 0)) * w;
            const std::size_t dn = std::size_t(std::min(y + 1, h - 1)) * w;
            for (int x = 0; x < w; ++x) {
                // Clamped neighbours make the border a one-sided difference: at x = 0 it is lum[1]
                // - lum[0].
                ix[r + x] = lum[r + std::min(x + 1, w - 1)] - lum[r + std::max(x - 1, 0)];
                iy[r + x] = lum[dn + x] - lum[up + x];
            }
        }
    });
    const float k = options.harrisK;
    engine::parallelForRows(h, [&](int y0, int y1) {
        engine::reponsesHarris5(ix.data(), iy.data(), w, h, k, y0, y1, resp.data());
    });
    ix = {};
    iy = {};
    const int pr = std::max(0, options.patchRadius);
    const int nms = std::max(0, options.nmsRadius);
    std::vector<FeaturePoint> points;
    // The margin keeps every patch inside the image: with a patch radius of 4, a width of 9 leaves
    // only x = 4 and a width of 8 leaves none.
    for (int y = pr; y <= h - 1 - pr; ++y) {
        for (int x = pr; x <= w - 1 - pr; ++x) {
            const float v = resp[std::size_t(y) * w + x];
            // Also drops NaN responses, which would break the ordering the sort needs.
            if (!(v > options.minResponse)) continue;
            bool maximum = true;
            // The window reaches into the margin, so a stronger response there still suppresses
            // this point. Equal neighbours do not, so a plateau can yield several points.
            for (int yy = std::max(0, y - nms); maximum && yy <= std::min(h - 1, y + nms); ++yy)
                for (int xx = std::max(0, x - nms); xx <= std::min(w - 1, x + nms); ++xx)
                    if (resp[std::size_t(yy) * w + xx] > v) {
                        maximum = false;
                        break;
                    }
            if (maximum) points.push_back(FeaturePoint{float(x), float(y), v, {}});
        }
    }
    std::sort(points.begin(), points.end(),
              [](const FeaturePoint& a, const FeaturePoint& b) { return a.response > b.response; });
    if (points.size() > std::size_t(std::max(0, options.maxPoints))) points.resize(std::size_t(std::max(0, options.maxPoints)));
    const int side = 2 * pr + 1;
    for (FeaturePoint& p : points) {
        p.descriptor.resize(std::size_t(side) * side);
        double somme = 0;
        std::size_t i = 0;
        for (int dy = -pr; dy <= pr; ++dy)
            for (int dx = -pr; dx <= pr; ++dx) {
                const int sx = std::clamp(int(p.x) + dx, 0, w - 1), sy = std::clamp(int(p.y) + dy, 0, h - 1);
                p.descriptor[i] = lum[std::size_t(sy) * w + sx];
                somme += p.descriptor[i++];
            }
        // Removing the mean and dividing by the norm makes the dot product of two descriptors a
        // correlation that ignores brightness offset and contrast: 1, 2, 3 and 10, 20, 30 both
        // become about -0.707, 0, 0.707.
        const float moyenne = static_cast<float>(somme / double(p.descriptor.size()));
        double carres = 0;
        for (float& d : p.descriptor) {
            d -= moyenne;
            carres += double(d) * d;
        }
        const double norme = std::sqrt(carres);
        // A flat patch is left almost zero rather than divided by a vanishing norm; its products
        // then stay far below the matcher's 0.6.
        if (norme > 1e-8) {
            const float inv = static_cast<float>(1.0 / norme);
            for (float& d : p.descriptor) d *= inv;
        }
    }
    return points;
}

std::vector<FeatureMatch> matchFeatures(const std::vector<FeaturePoint>& a, const std::vector<FeaturePoint>& b,
                                        float ratio) {
    if (a.empty() || b.empty()) return {};
    // The first descriptor of `a` sets the length; points with another length are skipped in both
    // lists. `ia` and `ib` lead from the compacted lists back to the original positions.
    const std::size_t len = a.front().descriptor.size();
    // The descriptors of the expected length, in order, with their indices.
    const auto valides = [len](const std::vector<FeaturePoint>& p, std::vector<const float*>& d, std::vector<int>& idx) {
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i].descriptor.size() == len) {
                d.push_back(p[i].descriptor.data());
                idx.push_back(int(i));
            }
    };
    std::vector<const float*> da, db;
    std::vector<int> ia, ib;
    valides(a, da, ia);
    valides(b, db, ib);
    std::vector<int> forward(a.size(), -1);
    std::vector<float> scores(a.size(), 0);
    engine::parallelForRows(int(da.size()), [&](int k0, int k1) {
        std::vector<double> d(db.size());
        for (int k = k0; k < k1; ++k) {
            engine::produitsScalairesDoubles(da[std::size_t(k)], len, db.data(), db.size(), d.data());
            // Correlations lie in about -1..1, so -2 means none seen yet; `second` keeps it when
            // there is a single candidate.
            double best = -2, second = -2;
            int bestJ = -1;
            for (std::size_t j = 0; j < db.size(); ++j) {
                if (d[j] > best) {
                    second = best;
                    best = d[j];
                    bestJ = ib[j];
                } else if (d[j] > second) {
                    second = d[j];
                }
            }
            // 1 - correlation acts as a distance. With ratio 0.8, best 0.9 and second 0.8 pass
            // (0.1 < 0.16), while second 0.88 fails (0.1 against 0.096). A negative second, so
            // also a lone candidate, skips the ratio test.
            if (bestJ >= 0 && best > 0.6 && (second < 0 || (1 - best) < (1 - second) * ratio)) {
                forward[std::size_t(ia[std::size_t(k)])] = bestJ;
                scores[std::size_t(ia[std::size_t(k)])] = static_cast<float>(best);
            }
        }
    });
    // Mutual: the best first-list descriptor for each matched second one
    // (a product of two floats is exact in double, so either order gives
    // the same sums).
    std::vector<char> mutuel(a.size(), 0);
    engine::parallelForRows(int(a.size()), [&](int i0, int i1) {
        std::vector<double> d(da.size());
        for (int i = i0; i < i1; ++i) {
            const int j = forward[std::size_t(i)];
            if (j < 0) continue;
            engine::produitsScalairesDoubles(b[std::size_t(j)].descriptor.data(), len, da.data(), da.size(), d.data());
            double best = 0;
            int bestI = -1;
            for (std::size_t k = 0; k < da.size(); ++k)
                if (bestI < 0 || d[k] > best) {
                    best = d[k];
                    bestI = ia[k];
                }
            // One char per entry lets workers write neighbouring entries at the same time; the
            // packed bits of vector<bool> would not.
            mutuel[std::size_t(i)] = bestI == i;
        }
    });
    std::vector<FeatureMatch> out;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (mutuel[i]) out.push_back(FeatureMatch{int32_t(i), forward[i], scores[i]});
    return out;
}

bool fitHomography(const PointList& src, const PointList& dst, const std::vector<int32_t>& indices, Homography* out) {
    if (indices.size() < 4) return false;
    double m[8][9] = {};
    for (int32_t k : indices) {
        if (k < 0 || std::size_t(k) >= src.size() || std::size_t(k) >= dst.size()) return false;
        const double x = src[std::size_t(k)].first, y = src[std::size_t(k)].second;
        const double u = dst[std::size_t(k)].first, v = dst[std::size_t(k)].second;
        // Comes from u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1), multiplied out to be linear in
        // the eight unknowns; the ninth entry is the right-hand side.
        const double r1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double r2[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        // Accumulates the normal equations, so the system stays 8 x 9 for any number of points.
        // More than four points minimise the linearised error, not the distance in pixels.
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 9; ++j) m[i][j] += r1[i] * r1[j] + r2[i] * r2[j];
    }
    for (int c = 0; c < 8; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
        // Repeated or aligned points can leave too small a pivot; a NaN pivot also stops here.
        // `out` is still untouched.
        if (!(std::fabs(m[pivot][c]) >= 1e-12)) return false;
        if (pivot != c)
            for (int j = 0; j < 9; ++j) std::swap(m[c][j], m[pivot][j]);
        const double p = m[c][c];
        for (int j = c; j < 9; ++j) m[c][j] /= p;
        // Clearing the column above as well as below the pivot avoids back substitution: column 8
        // ends up holding the solution.
        for (int r = 0; r < 8; ++r) {
            if (r == c || m[r][c] == 0) continue;
            const double f = m[r][c];
            for (int j = c; j < 9; ++j) m[r][j] -= f * m[c][j];
        }
    }
    *out = Homography{m[0][8], m[1][8], m[2][8], m[3][8], m[4][8], m[5][8], m[6][8], m[7][8], 1.0};
    return true;
}

HomographyFit ransacHomography(const PointList& src, const PointList& dst, double threshold, int32_t iterations,
                               uint32_t seed) {
    HomographyFit fit;
    if (src.size() < 4 || src.size() != dst.size()) return fit;
    const uint32_t n = static_cast<uint32_t>(src.size());
    std::mt19937 gen(seed);
    // For 100 points, 99 needs 7 bits and the mask is 127; draws of 100 to 127 are thrown away,
    // which keeps the choice uniform. It also avoids a standard library distribution, whose
    // results may vary between implementations.
    const int bits = std::bit_width(n - 1);
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
    const auto draw = [&]() {
        for (;;) {
            const uint32_t v = static_cast<uint32_t>(gen()) & mask;
            if (v < n) return int32_t(v);
        }
    };
    const double t2 = threshold * threshold;
    std::vector<int32_t> best, current;
    for (int32_t it = 0; it < iterations; ++it) {
        int32_t idx[4];
        bool distincts = true;
        for (int k = 0; k < 4 && distincts; ++k) {
            idx[k] = draw();
            for (int j = 0; j < k; ++j)
                if (idx[j] == idx[k]) distincts = false;
        }
        // A repeated index uses up the iteration. With only 4 points, 24 of the 256 possible draws
        // are distinct, so short lists get far fewer trials than `iterations`.
        if (!distincts) continue;
        Homography hm;
        if (!fitHomography(src, dst, {idx[0], idx[1], idx[2], idx[3]}, &hm)) continue;
        current.clear();
        for (uint32_t k = 0; k < n; ++k) {
            double mx = 0, my = 0;
            if (!hm.map(src[k].first, src[k].second, &mx, &my)) continue;
            const double ex = mx - dst[k].first, ey = my - dst[k].second;
            if (ex * ex + ey * ey < t2) current.push_back(int32_t(k));
        }
        // On equal size the earlier consensus stays.
        if (current.size() > best.size()) best = current;
    }
    if (best.size() < 4) return fit;
    Homography hm;
    if (!fitHomography(src, dst, best, &hm)) {
        // Indices in `best` rise, so the fallback fits the four lowest inliers, not necessarily
        // the sample that found them.
        hm = Homography{};
        // Neither fit succeeding leaves no join: not ok rather than the identity.
        if (!fitHomography(src, dst, {best[0], best[1], best[2], best[3]}, &hm)) return fit;
    }
    fit.homography = hm;
    // Counts the agreement with the four-point trial; it is not measured again after the refit.
    fit.inliers = static_cast<int32_t>(best.size());
    fit.ok = true;
    return fit;
}

// Divides the adjugate by the determinant. All inputs are copied first, so `out` may point to `h`.
// The result is not rescaled to h8 = 1.
bool invertHomography(const Homography& h, Homography* out) {
    const double a = h.h0, b = h.h1, c = h.h2, d = h.h3, e = h.h4, f = h.h5, g = h.h6, k = h.h7, l = h.h8;
    const double c00 = e * l - f * k, c01 = -(d * l - f * g), c02 = d * k - e * g;
    const double det = a * c00 + b * c01 + c * c02;
    if (!(std::fabs(det) >= 1e-15)) return false;
    const double inv = 1.0 / det;
    *out = Homography{c00 * inv,
                      -(b * l - c * k) * inv,
                      (b * f - c * e) * inv,
                      c01 * inv,
                      (a * l - c * g) * inv,
                      -(a * f - c * d) * inv,
                      c02 * inv,
                      -(a * k - b * g) * inv,
                      (a * e - b * d) * inv};
    return true;
}

}  // namespace vantorel::merge
