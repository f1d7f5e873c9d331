/*
 * Rebuilds clipped highlights of an RGB image in place, using nearby pixels that are not clipped.
 * A first pass leaves early when no channel comes near its clip level; otherwise each pixel gets a
 * three-bit clip code, computed before any sample changes, and the later passes go by those codes.
 * Per-tile linear fits between channels predict the channels of partly clipped pixels. Fully
 * clipped pixels then take a colour from a pyramid of block averages, which reads the values the
 * first repair has just written, so the two repairs must run in this order. Samples are only ever
 * raised.
 */
#include "engine/decode/raw/bayer/highlight_recovery.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {

namespace {

// Placement of a coordinate between the centres of a grid of n cells of
// `size` pixels: the two cells and the weight of the second.
struct HlPlace {
    // Both name the same cell, with w 0, when the position lies outside the outermost centres.
    int a, b;
    float w;
};

// `pos` is in cell units with the centre of cell i at i, so callers pass (x + 0.5) / size - 0.5.
// With size 256, x = 300 gives 0.674: cells 0 and 1, the second weighing 0.674. Clamping at both
// ends keeps the indices valid, also for a grid of one cell.
HlPlace hlPlace(double pos, int n) {
    const int i = int(std::floor(pos));
    if (i < 0) return {0, 0, 0.0f};
    if (i >= n - 1) return {n - 1, n - 1, 0.0f};
    return {i, i + 1, float(pos - i)};
}

// Tallies of one band of T rows, written by the one participant that handles the band and merged
// afterwards, so no locking is needed. `codes` is the OR of the clip codes seen.
struct HlBand {
    int64_t full = 0, partial = 0;
    int codes = 0;
};

constexpr int kHlSums = 10;   // w, wR, wG, wB, wRR, wGG, wBB, wRG, wRB, wGB
// The position in this list is also the index of the pair's slope and intercept within a tile, so
// both tables below must keep the same order.
constexpr int kHlPairs = 6;   // R<-G, R<-B, G<-R, G<-B, B<-R, B<-G
constexpr int kHlPairTarget[kHlPairs] = {0, 0, 1, 1, 2, 2};
constexpr int kHlPairSource[kHlPairs] = {1, 2, 0, 2, 0, 1};

// Index of the product sum of channels j and k in a tile's ten sums.
int hlProduct(int j, int k) {
    // Squares sit at 4 to 6 and mixed products at 7 to 9, in either argument order: (2, 0) and (0,
    // 2) both give 8, the wRB sum.
    if (j == k) return 4 + j;
    const int lo = std::min(j, k), hi = std::max(j, k);
    if (lo == 0) return hi == 1 ? 7 : 8;
    return 9;
}

// A colour cell of the fill pyramid: three shares and a weight (or count).
struct HlCell {
    // In the raw pyramid these are sums of per-pixel shares and w is the number of pixels; after
    // hlNormalise they add up to 1 and w is 1 or 0.
    float s[3] = {0, 0, 0};
    float w = 0;
};

// Divides by the sum of the shares, which turns accumulated sums into a mean colour. Without
// usable data the cell becomes neutral grey with weight 0, so callers test w before relying on the
// colour.
HlCell hlNormalise(const HlCell& c, bool usable) {
    HlCell out;
    const float sum = c.s[0] + c.s[1] + c.s[2];
    if (usable && std::isfinite(sum) && sum > 0) {
        for (int i = 0; i < 3; ++i) out.s[i] = c.s[i] / sum;
        out.w = 1;
    } else {
        out.s[0] = out.s[1] = out.s[2] = 1.0f / 3.0f;
        out.w = 0;
    }
    return out;
}

// The weight is blended along with the shares, so a result of 0 means that no contributing cell
// held a known colour.
HlCell hlBilinear(const std::vector<HlCell>& grid, int nx, int ny, double px, double py) {
    const HlPlace u = hlPlace(px, nx), v = hlPlace(py, ny);
    const float w00 = (1 - v.w) * (1 - u.w), w01 = (1 - v.w) * u.w, w10 = v.w * (1 - u.w), w11 = v.w * u.w;
    const HlCell& a = grid[size_t(v.a) * nx + u.a];
    const HlCell& b = grid[size_t(v.a) * nx + u.b];
    const HlCell& c = grid[size_t(v.b) * nx + u.a];
    const HlCell& d = grid[size_t(v.b) * nx + u.b];
    HlCell r;
    for (int i = 0; i < 3; ++i) r.s[i] = w00 * a.s[i] + w01 * b.s[i] + w10 * c.s[i] + w11 * d.s[i];
    r.w = w00 * a.w + w01 * b.w + w10 * c.w + w11 * d.w;
    return r;
}

}  // namespace

// Strides count floats, not bytes. A rowStride of 0 is read by recoverHighlights as tightly packed
// rows.
RgbView planarView(float* r, float* g, float* b, int width, int height, long rowStride) {
    RgbView v;
    v.r = r;
    v.g = g;
    v.b = b;
    v.width = width;
    v.height = height;
    v.pixelStride = 1;
    v.rowStride = rowStride;
    return v;
}

// The view points into the image's own storage, so it is valid only while that storage is neither
// freed nor reallocated. An empty image leaves the plane pointers null, which recoverHighlights
// answers with status 2.
RgbView interleavedView(ImageF32& image) {
    RgbView v;
    if (!image.data.empty()) {
        v.r = image.data.data();
        v.g = v.r + 1;
        v.b = v.r + 2;
    }
    v.width = image.width;
    v.height = image.height;
    v.pixelStride = 3;
    v.rowStride = int64_t(image.width) * 3;
    return v;
}

// Status 2 means unusable arguments, 1 that no highlight was found, 0 that the repair ran. In the
// first two cases the samples are untouched. Status 0 alone does not mean that a sample was
// altered; `changed` tells that.
HighlightRecoveryResult recoverHighlights(const RgbView& view, const HighlightRecoveryOptions& o) {
    HighlightRecoveryResult res;
    res.status = 2;
    if (view.r == nullptr || view.g == nullptr || view.b == nullptr || view.width <= 0 || view.height <= 0 ||
        view.pixelStride <= 0)
        return res;
    // The clip levels are divisors further down, so zero, negative, infinite and NaN values are
    // all refused here.
    for (float c : o.clip)
        if (!std::isfinite(c) || !(c > 0)) return res;

    const int W = view.width, H = view.height;
    const int64_t ps = view.pixelStride;
    const int64_t rs = view.rowStride != 0 ? view.rowStride : int64_t(W) * ps;
    float* const ch[3] = {view.r, view.g, view.b};
    const int T = std::clamp(o.tileSize, 4, 4096);
    const int F = std::clamp(o.fillBlockSize, 2, 4096);
    const int workers = o.threads;  // most row-pool participants; <= 0: all
    const float* clip = o.clip;
    // `seuil` is the level from which a sample counts as clipped, `apprentissage` the one below
    // which it may feed the fits. The minimum keeps the second from exceeding the first.
    float seuil[3], apprentissage[3];
    for (int c = 0; c < 3; ++c) {
        seuil[c] = clip[c] * o.maskFraction;
        apprentissage[c] = clip[c] * std::min(o.maskFraction, o.statsFraction);
    }
    // The offset is formed in 64 bits because row times stride can exceed an int on large images.
    auto at = [&](int c, int x, int y) -> float& { return ch[c][int64_t(y) * rs + int64_t(x) * ps]; };

    // Band maxima first (read only): an image without highlights leaves here.
    const int bands = (H + T - 1) / T;
    {
        // Each band writes its own entry, so the maxima need no synchronisation. They start at 0,
        // so negative samples have no effect.
        std::vector<std::array<float, 3>> maxBandes(static_cast<size_t>(bands), std::array<float, 3>{0, 0, 0});
        parallelForRows(bands, [&](int b0, int b1) {
            for (int bi = b0; bi < b1; ++bi) {
                std::array<float, 3>& mx = maxBandes[size_t(bi)];
                for (int y = bi * T; y < std::min(H, bi * T + T); ++y)
                    for (int c = 0; c < 3; ++c) {
                        const float* p = ch[c] + int64_t(y) * rs;
                        float m = mx[size_t(c)];
                        if (ps == 1) {
                            for (int x = 0; x < W; ++x) m = p[x] > m ? p[x] : m;  // NaN never wins
                        } else {
                            for (int x = 0; x < W; ++x) m = p[int64_t(x) * ps] > m ? p[int64_t(x) * ps] : m;
                        }
                        mx[size_t(c)] = m;
                    }
            }
        }, {.maxThreads = workers});
        bool atteint = false;
        for (int c = 0; c < 3; ++c) {
            float m = 0;
            for (const auto& mx : maxBandes) m = std::max(m, mx[size_t(c)]);
            // This test uses detectFraction while the codes use maskFraction: an image whose
            // maxima stay below the former is left alone even if some samples reach the latter.
            atteint = atteint || m >= o.detectFraction * clip[c];
        }
        res.status = 1;
        if (!atteint) return res;
    }

    // Clip codes and their counts per band.
    std::vector<HlBand> bandes(static_cast<size_t>(bands));
    // Bit c is set when channel c is clipped: 5 means red and blue, 7 all three. Later passes must
    // use these codes rather than compare again, since repaired samples no longer show what was
    // clipped. A NaN sample fails the comparison and sets no bit.
    std::vector<uint8_t> codes(size_t(W) * size_t(H));
    parallelForRows(bands, [&](int b0, int b1) {
        for (int bi = b0; bi < b1; ++bi) {
            HlBand& band = bandes[size_t(bi)];
            for (int y = bi * T; y < std::min(H, bi * T + T); ++y) {
                uint8_t* cr = codes.data() + size_t(y) * W;
                for (int x = 0; x < W; ++x) {
                    int code = 0;
                    for (int c = 0; c < 3; ++c)
                        if (at(c, x, y) >= seuil[c]) code |= 1 << c;
                    cr[x] = uint8_t(code);
                    band.full += code == 7;
                    band.partial += code != 0 && code != 7;
                    band.codes |= code;
                }
            }
        }
    }, {.maxThreads = workers});
    HighlightRecoveryResult counts;
    for (const HlBand& b : bandes) {
        counts.full += b.full;
        counts.partial += b.partial;
        counts.channels |= b.codes;
    }
    // Status is still 1 here: the maxima came close to clipping, but no sample reached its mask
    // level.
    if (counts.full + counts.partial == 0) return res;
    res.full = counts.full;
    res.partial = counts.partial;
    res.flagged = counts.full + counts.partial;
    res.channels = counts.channels;

    // Tile sums of the unclipped pixels, brighter ones weighing more.
    const int tx = (W + T - 1) / T, ty = (H + T - 1) / T;
    // Ten sums per tile, held as doubles because the window sums are later taken as differences of
    // large totals. Work is split by rows of tiles, so no two participants add to the same tile.
    std::vector<double> sommes(size_t(tx) * ty * kHlSums, 0.0);
    parallelForRows(ty, [&](int r0, int r1) {
        for (int tr = r0; tr < r1; ++tr)
            for (int y = tr * T; y < std::min(H, tr * T + T); ++y) {
                const uint8_t* cr = codes.data() + size_t(y) * W;
                for (int x = 0; x < W; ++x) {
                    if (cr[x] != 0) continue;
                    const float v[3] = {at(0, x, y), at(1, x, y), at(2, x, y)};
                    bool ok = true;
                    for (int c = 0; c < 3; ++c) ok = ok && std::isfinite(v[c]) && v[c] < apprentissage[c];
                    if (!ok) continue;
                    // The brightest channel relative to its clip level sets the weight, squared
                    // below. With clip levels of 1, the pixel (0.5, 0.2, 0.1) weighs 0.25. Black
                    // or negative pixels have no positive weight and are skipped.
                    const float e = std::min(std::max({v[0] / clip[0], v[1] / clip[1], v[2] / clip[2]}), 1.0f);
                    if (!(e > 0)) continue;
                    const double w = double(e) * double(e);
                    const double R = v[0], G = v[1], B = v[2];
                    double* s = &sommes[(size_t(tr) * tx + size_t(x / T)) * kHlSums];
                    s[0] += w;
                    s[1] += w * R;
                    s[2] += w * G;
                    s[3] += w * B;
                    s[4] += w * R * R;
                    s[5] += w * G * G;
                    s[6] += w * B * B;
                    s[7] += w * R * G;
                    s[8] += w * R * B;
                    s[9] += w * G * B;
                }
            }
    }, {.maxThreads = workers});

    // Summed-area table over the tiles.
    const int sx = tx + 1;
    // The extra first row and column stay zero, so windows touching the top or left edge need no
    // special case. The fill runs serially since each entry needs those above and to the left.
    std::vector<double> sat(size_t(sx) * (ty + 1) * kHlSums, 0.0);
    for (int r = 0; r < ty; ++r)
        for (int c = 0; c < tx; ++c)
            for (int k = 0; k < kHlSums; ++k)
                sat[(size_t(r + 1) * sx + c + 1) * kHlSums + k] = sommes[(size_t(r) * tx + c) * kHlSums + k] +
                                                                   sat[(size_t(r) * sx + c + 1) * kHlSums + k] +
                                                                   sat[(size_t(r + 1) * sx + c) * kHlSums + k] -
                                                                   sat[(size_t(r) * sx + c) * kHlSums + k];
    std::vector<double>().swap(sommes);

    // Per tile: slope and intercept of each channel from each other one.
    std::vector<float> pentes(size_t(tx) * ty * kHlPairs), origines(size_t(tx) * ty * kHlPairs);
    parallelForRows(ty, [&](int r0, int r1) {
        for (int tr = r0; tr < r1; ++tr)
            for (int tc = 0; tc < tx; ++tc) {
                double s[kHlSums];
                // Sums the tiles within h of the current one from four corners of the table, at
                // the same cost for any h. The window is cut at the grid edge: with tc = 0 and h =
                // 1 it spans columns 0 and 1 only.
                auto fenetre = [&](int h) {
                    const int c0 = std::max(tc - h, 0), c1 = std::min(tc + h, tx - 1) + 1;
                    const int q0 = std::max(tr - h, 0), q1 = std::min(tr + h, ty - 1) + 1;
                    for (int k = 0; k < kHlSums; ++k)
                        s[k] = sat[(size_t(q1) * sx + c1) * kHlSums + k] - sat[(size_t(q0) * sx + c1) * kHlSums + k] -
                               sat[(size_t(q1) * sx + c0) * kHlSums + k] + sat[(size_t(q0) * sx + c0) * kHlSums + k];
                };
                int h = 1;
                fenetre(h);
                // Starts at 3 x 3 tiles and doubles the reach until enough weight is gathered.
                // Once h reaches the larger grid dimension the window covers the whole image, so
                // the loop ends even if minWeight is never met.
                while (s[0] < o.minWeight && h < std::max(tx, ty)) {
                    h *= 2;
                    fenetre(h);
                }
                float* p = &pentes[(size_t(tr) * tx + tc) * kHlPairs];
                float* q = &origines[(size_t(tr) * tx + tc) * kHlPairs];
                // No unclipped pixel to learn from: slope 1 and intercept 0 make the prediction a
                // copy of the source channel.
                if (!(s[0] > 0)) {
                    for (int i = 0; i < kHlPairs; ++i) {
                        p[i] = 1.0f;
                        q[i] = 0.0f;
                    }
                    continue;
                }
                const double mu[3] = {s[1] / s[0], s[2] / s[0], s[3] / s[0]};
                for (int i = 0; i < kHlPairs; ++i) {
                    const int j = kHlPairTarget[i], k = kHlPairSource[i];
                    // Scaled by the squared clip level so that the ridge is comparable with the
                    // variance of the source channel, whatever the scale of the samples.
                    const double lambda = double(o.ridge) * double(clip[k]) * double(clip[k]);
                    double rho = mu[k] > 0 ? mu[j] / mu[k] : 1.0;
                    if (!std::isfinite(rho)) rho = 1.0;
                    rho = std::clamp(rho, 0.0, double(o.maxSlope));
                    const double ejk = s[hlProduct(j, k)] / s[0];
                    const double ekk = s[hlProduct(k, k)] / s[0];
                    // Regression slope pulled towards the ratio of the means, `rho`. With means
                    // 0.4 and 0.2, rho is 2: a flat area with zero variance and covariance gets
                    // slope 2, while a variance equal to lambda with zero covariance gives 1. A
                    // zero ridge on a flat area divides by zero, and the next line falls back to
                    // rho.
                    double pente = (lambda * rho + ejk - mu[j] * mu[k]) / (std::max(ekk - mu[k] * mu[k], 0.0) + lambda);
                    if (!std::isfinite(pente)) pente = rho;
                    pente = std::clamp(pente, 0.0, double(o.maxSlope));
                    p[i] = float(pente);
                    // Taken after the clamp so that the line still passes through the two means.
                    q[i] = float(mu[j] - pente * mu[k]);
                }
            }
    }, {.maxThreads = workers});

    // Channels clipped in part: the mean of the predictions from the others.
    std::atomic<bool> change{false};
    parallelForRows(bands, [&](int b0, int b1) {
        bool local = false;
        for (int y = b0 * T; y < std::min(H, b1 * T); ++y) {
            const HlPlace v = hlPlace((y + 0.5) / T - 0.5, ty);
            const uint8_t* cr = codes.data() + size_t(y) * W;
            for (int x = 0; x < W; ++x) {
                const int code = cr[x];
                if (code == 0 || code == 7) continue;
                // Coefficients are interpolated between the four nearest tile centres, since
                // taking those of the pixel's own tile would show steps at tile borders.
                const HlPlace u = hlPlace((x + 0.5) / T - 0.5, tx);
                const float w00 = (1 - v.w) * (1 - u.w), w01 = (1 - v.w) * u.w, w10 = v.w * (1 - u.w),
                            w11 = v.w * u.w;
                const size_t t00 = (size_t(v.a) * tx + u.a) * kHlPairs, t01 = (size_t(v.a) * tx + u.b) * kHlPairs;
                const size_t t10 = (size_t(v.b) * tx + u.a) * kHlPairs, t11 = (size_t(v.b) * tx + u.b) * kHlPairs;
                const float val[3] = {at(0, x, y), at(1, x, y), at(2, x, y)};
                for (int j = 0; j < 3; ++j) {
                    if (!(code & (1 << j))) continue;
                    double somme = 0;
                    int n = 0;
                    for (int i = 0; i < kHlPairs; ++i) {
                        // Only channels that are not clipped may predict. For code 1, red is the
                        // mean of pairs 0 and 1; for code 3, red uses pair 1 and green pair 3,
                        // both from blue.
                        if (kHlPairTarget[i] != j || (code & (1 << kHlPairSource[i]))) continue;
                        const float pente = w00 * pentes[t00 + i] + w01 * pentes[t01 + i] + w10 * pentes[t10 + i] +
                                            w11 * pentes[t11 + i];
                        const float origine = w00 * origines[t00 + i] + w01 * origines[t01 + i] +
                                              w10 * origines[t10 + i] + w11 * origines[t11 + i];
                        somme += double(pente) * double(val[kHlPairSource[i]]) + double(origine);
                        ++n;
                    }
                    if (n == 0) continue;
                    float P = float(somme / n);
                    if (!std::isfinite(P)) continue;
                    P = std::min(P, o.capFactor * clip[j]);
                    // A clipped sample is a lower bound of the true value, so a prediction at or
                    // below it is dropped.
                    if (P > val[j]) {
                        at(j, x, y) = P;
                        local = true;
                    }
                }
            }
        }
        if (local) change.store(true, std::memory_order_relaxed);
    }, {.maxThreads = workers});

    if (o.fillFullyClipped && res.full > 0) {
        // Colour shares of the pixels that kept some channel, per block.
        const int bx = (W + F - 1) / F, by = (H + F - 1) / F;
        // Level 0 has one cell per block of F pixels and each further level halves both sizes,
        // rounding up; `tailles` holds the matching dimensions.
        std::vector<std::vector<HlCell>> niveaux;
        std::vector<std::pair<int, int>> tailles;
        niveaux.emplace_back(size_t(bx) * by);
        tailles.emplace_back(bx, by);
        parallelForRows(by, [&](int r0, int r1) {
            std::vector<double> acc(size_t(bx) * 4);
            for (int br = r0; br < r1; ++br) {
                std::fill(acc.begin(), acc.end(), 0.0);
                for (int y = br * F; y < std::min(H, br * F + F); ++y) {
                    const uint8_t* cr = codes.data() + size_t(y) * W;
                    for (int x = 0; x < W; ++x) {
                        if (cr[x] == 7) continue;
                        const float R = at(0, x, y), G = at(1, x, y), B = at(2, x, y);
                        const float s = R + G + B;
                        if (!std::isfinite(s) || !(s > 0)) continue;
                        double* a = &acc[size_t(x / F) * 4];
                        // Shares rather than samples are added, so each pixel counts equally and a
                        // few very bright ones cannot dominate the block's colour.
                        a[0] += R / s;
                        a[1] += G / s;
                        a[2] += B / s;
                        a[3] += 1;
                    }
                }
                for (int c = 0; c < bx; ++c) {
                    HlCell& cell = niveaux[0][size_t(br) * bx + c];
                    for (int i = 0; i < 3; ++i) cell.s[i] = float(acc[size_t(c) * 4 + i]);
                    cell.w = float(acc[size_t(c) * 4 + 3]);
                }
            }
        }, {.maxThreads = workers});
        // Pyramid of sums up to one cell.
        while (tailles.back().first > 1 || tailles.back().second > 1) {
            const int nx = tailles.back().first, ny = tailles.back().second;
            // Rounding up keeps an odd last row or column: 5 cells become 3, then 2, then 1. The
            // missing neighbours are skipped in the loop below.
            const int mx = (nx + 1) / 2, my = (ny + 1) / 2;
            std::vector<HlCell> grossier(size_t(mx) * my);
            // This reference is valid only until the push_back below, which may move the levels,
            // so the new level is appended after the pass is finished.
            const std::vector<HlCell>& fin = niveaux.back();
            parallelForRows(my, [&](int r0, int r1) {
                for (int r = r0; r < r1; ++r)
                    for (int c = 0; c < mx; ++c) {
                        HlCell& g = grossier[size_t(r) * mx + c];
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx) {
                                const int yy = 2 * r + dy, xx = 2 * c + dx;
                                if (yy >= ny || xx >= nx) continue;
                                const HlCell& f = fin[size_t(yy) * nx + xx];
                                // Sums and counts are added without normalising, so a coarse cell
                                // is the mean over its pixels and not over its child cells.
                                for (int i = 0; i < 3; ++i) g.s[i] += f.s[i];
                                g.w += f.w;
                            }
                    }
            }, {.maxThreads = workers});
            niveaux.push_back(std::move(grossier));
            tailles.emplace_back(mx, my);
        }
        // Down the pyramid: counted cells normalised, empty ones from the
        // coarser level.
        std::vector<HlCell> dessus(1, hlNormalise(niveaux.back()[0], niveaux.back()[0].w > 0));
        for (int l = int(niveaux.size()) - 2; l >= 0; --l) {
            const int nx = tailles[size_t(l)].first, ny = tailles[size_t(l)].second;
            const int mx = tailles[size_t(l) + 1].first, my = tailles[size_t(l) + 1].second;
            std::vector<HlCell> norm(size_t(nx) * ny);
            const std::vector<HlCell>& brut = niveaux[size_t(l)];
            parallelForRows(ny, [&](int r0, int r1) {
                for (int r = r0; r < r1; ++r)
                    for (int c = 0; c < nx; ++c) {
                        const HlCell& b = brut[size_t(r) * nx + c];
                        if (b.w > 0) {
                            norm[size_t(r) * nx + c] = hlNormalise(b, true);
                        } else {
                            // Centre of the fine cell in coarse units: c = 3 gives 1.25, so coarse
                            // cells 1 and 2 with weights 0.75 and 0.25.
                            const HlCell i = hlBilinear(dessus, mx, my, (c + 0.5) * 0.5 - 0.5, (r + 0.5) * 0.5 - 0.5);
                            norm[size_t(r) * nx + c] = hlNormalise(i, i.w > 0);
                        }
                    }
            }, {.maxThreads = workers});
            // The finished level becomes the source for the next finer one. After the last round
            // `dessus` has bx x by cells, the size the fill below relies on.
            dessus = std::move(norm);
        }
        // Fully clipped pixels: the neighbourhood's colour, bright enough
        // that every channel reaches its clip level.
        parallelForRows(bands, [&](int b0, int b1) {
            bool local = false;
            for (int y = b0 * T; y < std::min(H, b1 * T); ++y) {
                const uint8_t* cr = codes.data() + size_t(y) * W;
                for (int x = 0; x < W; ++x) {
                    if (cr[x] != 7) continue;
                    const HlCell c = hlBilinear(dessus, bx, by, (x + 0.5) / F - 0.5, (y + 0.5) / F - 0.5);
                    if (!(c.w > 0)) continue;
                    float part[3];
                    // The limits keep one channel from taking nearly all the colour and bound the
                    // division by the share below. The shares may no longer add up to 1
                    // afterwards, hence the division by K.
                    for (int i = 0; i < 3; ++i) part[i] = std::clamp(std::isfinite(c.s[i]) ? c.s[i] : 1.0f / 3.0f, 0.1f, 0.8f);
                    const float K = part[0] + part[1] + part[2];
                    float cc[3], val[3];
                    float Hb = 0;
                    for (int i = 0; i < 3; ++i) {
                        cc[i] = part[i] / K;
                        val[i] = at(i, x, y);
                        // Total brightness at which this channel reaches its clip level, or its
                        // present value if higher; the largest of the three is kept. With clip
                        // levels of 1 and shares 0.5, 0.3 and 0.2 the totals are 2, 3.33 and 5, so
                        // Hb is 5 and the pixel becomes (2.5, 1.5, 1).
                        const float q = std::max(clip[i], val[i]) / cc[i];
                        if (q > Hb) Hb = q;
                    }
                    if (std::isnan(Hb)) Hb = 0;
                    // An infinite sample makes the total infinite, and the pixel is then left
                    // unchanged.
                    if (!std::isfinite(Hb)) continue;
                    for (int i = 0; i < 3; ++i) {
                        // The cap applies per channel, so it can shift the colour: in the example
                        // above a capFactor of 2 stops red at 2. The outer maximum keeps a sample
                        // already above the cap from being lowered.
                        const float nv = std::max(std::min(o.capFactor * clip[i], cc[i] * Hb), val[i]);
                        if (std::isfinite(nv) && nv > val[i]) {
                            at(i, x, y) = nv;
                            local = true;
                        }
                    }
                }
            }
            if (local) change.store(true, std::memory_order_relaxed);
        }, {.maxThreads = workers});
    }
    res.status = 0;
    res.changed = change.load();
    return res;
}

}  // namespace vantorel::engine::ops
