/*
 * Measures how far the red and blue images of a Bayer mosaic are displaced against green and
 * resamples those sites in place. Estimation lifts one colour's sites into a half-resolution plane
 * beside interpolated green, sums least-squares equations per block, solves for a small
 * coefficient update and repeats with the channel read at its shifted positions. The final fit
 * must then pass several checks before its coefficients reach the report. Correction takes a fresh
 * copy of the plane and writes interpolated values back into the mosaic. The same context, with
 * view, options, geometry and clip levels, is handed through both paths.
 */
#include "engine/decode/raw/bayer/lateral_ca.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {

namespace {

// Reflects an index about the first and last sample without repeating them: with n = 5, -1 becomes
// 1 and 5 becomes 3. Both reflections keep the parity of k, so a mirrored mosaic neighbour still
// has the colour of the one it replaces. A single sample needs the early return, since the loop
// would swing between 1 and -1 for ever. n must be positive.
int caMirror(int k, int n) {
    if (n == 1) return 0;
    while (k < 0 || k >= n) {
        if (k < 0) k = -k;
        if (k >= n) k = 2 * (n - 1) - k;
    }
    return k;
}

// Centre and radius in mosaic pixels. Dividing a distance by the radius gives the s in which the
// polynomial is written.
struct CaGeometry {
    float cx, cy, radius;
};

// One colour's sites as a plane: sample (i, j) is mosaic site
// (row0 + 2i, col0 + 2j).
struct CaPlane {
    int row0 = 0, col0 = 0, cols = 0, rows = 0;
    std::vector<float> value;  // the channel
    std::vector<float> green;  // mean of the four green neighbours (estimation only)
    std::vector<uint8_t> usable;
    float at(const std::vector<float>& p, int i, int j) const { return p[size_t(i) * cols + j]; }
};

// Holds references to the caller's view and options, so it must not outlive the call that builds
// it. The view is const, but its data pointer is not, which is how the correction writes through
// it.
struct CaContext {
    const MosaicView& view;
    const LateralCaOptions& o;
    CaGeometry geo;
    int workers;  // most row-pool participants; <= 0: all
    // Indexed by colour: 0 red, 1 green, 2 blue. Channel numbers elsewhere are therefore 0 or 2.
    float clip[3];

    float mosaic(int y, int x) const {
        const int64_t stride = view.stride != 0 ? view.stride : view.width;
        return view.data[int64_t(y) * stride + x];
    }
};

// Finds the red site within the 2x2 cell; blue sits diagonally opposite, hence the 1 - rr and 1 -
// rc. RGGB takes the default, with red at (0, 0).
void caSiteParity(demosaic::BayerPattern p, int channel, int* row, int* col) {
    int rr = 0, rc = 0;
    switch (p) {
        case demosaic::BGGR: rr = 1; rc = 1; break;
        case demosaic::GRBG: rr = 0; rc = 1; break;
        case demosaic::GBRG: rr = 1; rc = 0; break;
        default: break;
    }
    *row = channel == 0 ? rr : 1 - rr;
    *col = channel == 0 ? rc : 1 - rc;
}

// Separable 1-2-1 smoothing with weights summing to 1. The vertical pass reads neighbouring rows
// from tmp only, so the rows it rewrites in p never feed one another.
void caSmooth(std::vector<float>& p, int cols, int rows, int workers) {
    std::vector<float> tmp(p.size());
    parallelForRows(rows, [&](int r0, int r1) {
        for (int i = r0; i < r1; ++i)
            for (int j = 0; j < cols; ++j)
                tmp[size_t(i) * cols + j] = (p[size_t(i) * cols + caMirror(j - 1, cols)] + 2.0f * p[size_t(i) * cols + j] +
                                             p[size_t(i) * cols + caMirror(j + 1, cols)]) * 0.25f;
    }, {.maxThreads = workers});
    parallelForRows(rows, [&](int r0, int r1) {
        for (int i = r0; i < r1; ++i)
            for (int j = 0; j < cols; ++j)
                p[size_t(i) * cols + j] = (tmp[size_t(caMirror(i - 1, rows)) * cols + j] + 2.0f * tmp[size_t(i) * cols + j] +
                                           tmp[size_t(caMirror(i + 1, rows)) * cols + j]) * 0.25f;
    }, {.maxThreads = workers});
}

CaPlane caBuildPlane(const CaContext& ctx, int channel, bool estimation) {
    CaPlane pl;
    caSiteParity(ctx.view.pattern, channel, &pl.row0, &pl.col0);
    const int W = ctx.view.width, H = ctx.view.height;
    // Rounds up so that the last site is counted: a width of 33 gives 17 columns from column 0 and
    // 16 from column 1.
    pl.cols = (W - pl.col0 + 1) / 2;
    pl.rows = (H - pl.row0 + 1) / 2;
    const size_t n = size_t(pl.cols) * pl.rows;
    pl.value.resize(n);
    if (estimation) {
        pl.green.resize(n);
        pl.usable.resize(n);
    }
    const float clipC = ctx.clip[channel == 0 ? 0 : 2];
    // The limits scale with each colour's own clip level. Both comparisons below are strict, and a
    // NaN fails them, so such a site is marked unusable.
    const float lo = ctx.o.darkFraction * clipC, hi = ctx.o.saturationFraction * clipC;
    const float gLo = ctx.o.darkFraction * ctx.o.clipGreen, gHi = ctx.o.saturationFraction * ctx.o.clipGreen;
    parallelForRows(pl.rows, [&](int r0, int r1) {
        for (int i = r0; i < r1; ++i) {
            const int y = pl.row0 + 2 * i;
            for (int j = 0; j < pl.cols; ++j) {
                const int x = pl.col0 + 2 * j;
                const float v = ctx.mosaic(y, x);
                const size_t k = size_t(i) * pl.cols + j;
                pl.value[k] = v;
                if (!estimation) continue;
                const float g[4] = {ctx.mosaic(y, caMirror(x - 1, W)), ctx.mosaic(y, caMirror(x + 1, W)),
                                    ctx.mosaic(caMirror(y - 1, H), x), ctx.mosaic(caMirror(y + 1, H), x)};
                // The four neighbours surround the site symmetrically, so their mean is a green
                // estimate centred on the site itself and adds no shift of its own to the
                // comparison.
                pl.green[k] = (g[0] + g[1] + g[2] + g[3]) * 0.25f;
                bool ok = v > lo && v < hi;
                for (float q : g) ok = ok && q > gLo && q < gHi;
                pl.usable[k] = ok ? 1 : 0;
            }
        }
    }, {.maxThreads = ctx.workers});
    return pl;
}

// Bilinear read with mirrored indices.
float caBilinear(const std::vector<float>& p, int cols, int rows, double fx, double fy) {
    // floor, not truncation, keeps the weights in [0, 1) for negative positions: -0.25 gives index
    // -1 with weight 0.75, and the mirror then turns -1 into 1.
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float wx = float(fx - x0), wy = float(fy - y0);
    const int xa = caMirror(x0, cols), xb = caMirror(x0 + 1, cols);
    const int ya = caMirror(y0, rows), yb = caMirror(y0 + 1, rows);
    const float a = p[size_t(ya) * cols + xa], b = p[size_t(ya) * cols + xb];
    const float c = p[size_t(yb) * cols + xa], d = p[size_t(yb) * cols + xb];
    return (1 - wy) * ((1 - wx) * a + wx * b) + wy * ((1 - wx) * c + wx * d);
}

// Cubic interpolation over 4x4 samples, used for the final values. The weights sum to 1 and reduce
// to 0, 1, 0, 0 at t = 0, so an unshifted sample is returned as it is. At t = 0.5 they are
// -0.0625, 0.5625, 0.5625, -0.0625; the negative ones can overshoot near edges, which is why
// caCorrectChannel clamps.
float caCatmullRom(const std::vector<float>& p, int cols, int rows, double fx, double fy) {
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    auto poids = [](double t, double w[4]) {
        const double t2 = t * t, t3 = t2 * t;
        w[0] = 0.5 * (-t3 + 2 * t2 - t);
        w[1] = 0.5 * (3 * t3 - 5 * t2 + 2);
        w[2] = 0.5 * (-3 * t3 + 4 * t2 + t);
        w[3] = 0.5 * (t3 - t2);
    };
    double wx[4], wy[4];
    poids(tx, wx);
    poids(ty, wy);
    int xi[4];
    for (int k = 0; k < 4; ++k) xi[k] = caMirror(x0 - 1 + k, cols);
    double somme = 0;
    for (int r = 0; r < 4; ++r) {
        const float* ligne = p.data() + size_t(caMirror(y0 - 1 + r, rows)) * cols;
        const double v = wx[0] * ligne[xi[0]] + wx[1] * ligne[xi[1]] + wx[2] * ligne[xi[2]] + wx[3] * ligne[xi[3]];
        somme += wy[r] * v;
    }
    return float(somme);
}

// Sums of one block (or of a set of blocks).
struct CaSums {
    bool usable = false;
    double m[21] = {};  // upper triangle of sum w a a^T, row-major
    double b[6] = {};   // sum w a e
    // Measures of fit, summed without the robust weight: gre2 / gr2 is the squared channel
    // difference averaged with the squared radial gradient as weight, and gr2Outer is the part of
    // gr2 beyond half the radius.
    double gre2 = 0, gr2 = 0, gr2Outer = 0, e2 = 0;
    double sites = 0;

    void add(const CaSums& o) {
        for (int i = 0; i < 21; ++i) m[i] += o.m[i];
        for (int i = 0; i < 6; ++i) b[i] += o.b[i];
        gre2 += o.gre2;
        gr2 += o.gr2;
        gr2Outer += o.gr2Outer;
        e2 += o.e2;
        sites += o.sites;
    }
};

// Position of (i, j) in the packed upper triangle, in either order: row 2 starts at 11, so (2, 4)
// and (4, 2) both give 13. The accumulation loop fills m in the same order, so the two must change
// together.
int caTri(int i, int j) {
    if (i > j) std::swap(i, j);
    return i * 6 - i * (i - 1) / 2 + (j - i);
}

// Solves (M + ridge) delta = -b; false on failure.
bool caSolve(const CaSums& s, float regularisation, double delta[6]) {
    double a[6][6];
    double trace = 0;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) a[i][j] = s.m[caTri(i, j)];
        trace += a[i][i];
    }
    if (!std::isfinite(trace) || !(trace > 0)) return false;
    // Only the higher-order terms, radial and tangential, are damped; the leading terms 0 and 3
    // stay free. The amount follows the mean diagonal, so it does not depend on how many sites
    // were summed: a trace of 600 with 0.001 adds 0.1.
    for (int i : {1, 2, 4, 5}) a[i][i] += double(regularisation) * trace / 6;
    double L[6][6] = {};
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j <= i; ++j) {
            double v = a[i][j];
            for (int k = 0; k < j; ++k) v -= L[i][k] * L[j][k];
            if (i == j) {
                // Cholesky pivots must be clearly positive relative to the trace. A block set that
                // cannot tell the terms apart ends here instead of dividing by a tiny pivot.
                if (!std::isfinite(v) || !(v > trace * 1e-12)) return false;
                L[i][i] = std::sqrt(v);
            } else {
                L[i][j] = v / L[j][j];
            }
        }
    }
    // Forward substitution through L, then backward through its transpose. The minus sign is there
    // because delta has to cancel the difference e held in b.
    double y[6];
    for (int i = 0; i < 6; ++i) {
        double v = -s.b[i];
        for (int k = 0; k < i; ++k) v -= L[i][k] * y[k];
        y[i] = v / L[i][i];
    }
    for (int i = 5; i >= 0; --i) {
        double v = y[i];
        for (int k = i + 1; k < 6; ++k) v -= L[k][i] * delta[k];
        delta[i] = v / L[i][i];
    }
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(delta[i])) return false;
    return true;
}

// Totals over the usable blocks, and over the two colours of a checkerboard of blocks. The halves
// share no block but both spread over the whole image, so each can be solved as a separate
// estimate.
struct CaAccumulation {
    CaSums all, even, odd;
    int usableBlocks = 0;
};

// Builds the equations for the update around the current k: the channel is read at its displaced
// positions, compared with green, and each difference is tied to the gradient along and across the
// radius. robust = 0 means equal weights. The result is the sum of the blocks that had enough
// sites and contrast.
CaAccumulation caAccumulate(const CaContext& ctx, const CaPlane& pl, const std::vector<float>& chan,
                            const std::vector<float>& green, const double k[3], double robust) {
    const int bs = std::clamp(ctx.o.blockSize, 8, 256);
    const int nbx = std::max(1, (pl.cols + bs - 1) / bs), nby = std::max(1, (pl.rows + bs - 1) / bs);
    const int count = nbx * nby;
    std::vector<CaSums> blocs(static_cast<size_t>(count));
    const bool deplace = k[0] != 0 || k[1] != 0 || k[2] != 0;
    const double R = ctx.geo.radius;
    // Blocks, not image rows, are shared out here. Each writes only its own slot of blocs, and the
    // slots are summed in index order afterwards, so the floating-point result does not depend on
    // how the work was split.
    parallelForRows(count, [&](int b0, int b1) {
        std::vector<float> cb, gb;
        for (int bi = b0; bi < b1; ++bi) {
            const int bx = bi % nbx, by = bi / nbx;
            // Blocks stay two samples inside the plane, and the patch has a one-sample rim, so the
            // central differences below have real neighbours on each side.
            const int j0 = std::max(bx * bs, 2), j1 = std::min(bx * bs + bs, pl.cols - 2);
            const int i0 = std::max(by * bs, 2), i1 = std::min(by * bs + bs, pl.rows - 2);
            const int bw = j1 - j0, bh = i1 - i0;
            if (bw < 4 || bh < 4) continue;
            const int sw = bw + 2;
            cb.assign(size_t(sw) * (bh + 2), 0.0f);
            gb.assign(cb.size(), 0.0f);
            for (int ii = -1; ii <= bh; ++ii)
                for (int jj = -1; jj <= bw; ++jj) {
                    const int i = caMirror(i0 + ii, pl.rows), j = caMirror(j0 + jj, pl.cols);
                    const size_t q = size_t(ii + 1) * sw + size_t(jj + 1);
                    gb[q] = green[size_t(i) * pl.cols + j];
                    if (!deplace) {
                        cb[q] = chan[size_t(i) * pl.cols + j];
                        continue;
                    }
                    const double px = pl.col0 + 2.0 * j, py = pl.row0 + 2.0 * i;
                    const double dx = px - ctx.geo.cx, dy = py - ctx.geo.cy;
                    const double r = std::sqrt(dx * dx + dy * dy);
                    if (r < 1e-6) {
                        cb[q] = chan[size_t(i) * pl.cols + j];
                    } else {
                        const double s = r / R, s2 = s * s;
                        const double d = R * s * (k[0] + k[1] * s2 + k[2] * s2 * s2);
                        // d is in mosaic pixels while the plane has one sample every two pixels,
                        // hence the division by 2: d = 3 along x moves the read by 1.5 samples.
                        cb[q] = caBilinear(chan, pl.cols, pl.rows, j + dx * d / (2 * r), i + dy * d / (2 * r));
                    }
                }
            // Block statistics over the usable interior sites.
            double n = 0, sc = 0, sg = 0, scc = 0, sgg = 0;
            for (int ii = 0; ii < bh; ++ii)
                for (int jj = 0; jj < bw; ++jj) {
                    if (!pl.usable[size_t(i0 + ii) * pl.cols + (j0 + jj)]) continue;
                    const size_t q = size_t(ii + 1) * sw + size_t(jj + 1);
                    n += 1;
                    sc += cb[q];
                    sg += gb[q];
                    scc += double(cb[q]) * cb[q];
                    sgg += double(gb[q]) * gb[q];
                }
            if (n < 16) continue;
            const double mc = sc / n, mg = sg / n;
            const double dc = std::sqrt(std::max(scc / n - mc * mc, 0.0));
            const double dg = std::sqrt(std::max(sgg / n - mg * mg, 0.0));
            // Contrast is tested on the raw spread, before normalising. A flat block would
            // otherwise have its noise stretched to unit variance and count as much as real
            // detail.
            if (dc < ctx.o.minBlockContrast || dg < ctx.o.minBlockContrast) continue;
            // Bringing both patches to zero mean and unit deviation removes the local colour and
            // gain, so what remains of their difference comes mainly from shape and position. The
            // rim is scaled too, because the gradients read it.
            for (size_t q = 0; q < cb.size(); ++q) {
                cb[q] = float((cb[q] - mc) / dc);
                gb[q] = float((gb[q] - mg) / dg);
            }
            // Local sums, stored once the block is done.
            CaSums out;
            out.usable = true;
            for (int ii = 0; ii < bh; ++ii)
                for (int jj = 0; jj < bw; ++jj) {
                    const int i = i0 + ii, j = j0 + jj;
                    if (!pl.usable[size_t(i) * pl.cols + j]) continue;
                    const double px = pl.col0 + 2.0 * j, py = pl.row0 + 2.0 * i;
                    const double dx = px - ctx.geo.cx, dy = py - ctx.geo.cy;
                    const double r = std::sqrt(dx * dx + dy * dy);
                    if (r < 1e-6) continue;
                    const double s = r / R, s2 = s * s;
                    const double ux = dx / r, uy = dy / r;
                    const size_t q = size_t(ii + 1) * sw + size_t(jj + 1);
                    // Mean of the two planes' gradients per mosaic pixel: a central difference
                    // spans two samples, or four pixels, and averaging two planes halves it again,
                    // giving 1/8.
                    const double gx = ((gb[q + 1] - gb[q - 1]) + (cb[q + 1] - cb[q - 1])) * 0.125;
                    const double gy = ((gb[q + sw] - gb[q - sw]) + (cb[q + sw] - cb[q - sw])) * 0.125;
                    // Radial and tangential parts of the gradient. A shift of d along the radius
                    // changes the channel by about gr x d.
                    const double gr = gx * ux + gy * uy, gt = gy * ux - gx * uy;
                    const double e = double(cb[q]) - double(gb[q]);
                    out.gre2 += gr * gr * e * e;
                    out.gr2 += gr * gr;
                    if (s > 0.5) out.gr2Outer += gr * gr;
                    out.e2 += e * e;
                    out.sites += 1;
                    double w = 1;
                    if (robust > 0) {
                        // Biweight falling to zero at the robust limit: a difference of half the
                        // limit gives t = 0.25 and a weight of 0.5625, and one at or beyond the
                        // limit adds nothing to the equations. The fit measures above have already
                        // counted it.
                        const double t = e * e / (robust * robust);
                        if (t >= 1) continue;
                        w = (1 - t) * (1 - t);
                    }
                    // Derivatives of the displaced channel by the six unknowns. Since R x s equals
                    // r, the radial displacement is r x (k0 + k1 s^2 + k2 s^4); the last three
                    // repeat this across the radius.
                    const double a[6] = {r * gr, r * s2 * gr, r * s2 * s2 * gr, r * gt, r * s2 * gt, r * s2 * s2 * gt};
                    int k = 0;  // the upper triangle row by row, as caTri numbers it
                    for (int u = 0; u < 6; ++u) {
                        const double wa = w * a[u];
                        out.b[u] += wa * e;
                        for (int v = u; v < 6; ++v) out.m[k++] += wa * a[v];
                    }
                }
            blocs[size_t(bi)] = out;
        }
    }, {.maxThreads = ctx.workers});
    CaAccumulation acc;
    for (int bi = 0; bi < count; ++bi) {
        const CaSums& b = blocs[size_t(bi)];
        if (!b.usable) continue;
        ++acc.usableBlocks;
        acc.all.add(b);
        ((bi % nbx + bi / nbx) % 2 == 0 ? acc.even : acc.odd).add(b);
    }
    return acc;
}

// k counts only when modelled is set: an early return can leave partly iterated values in it.
// negligible means that the shift was measured but is too small to correct.
struct CaChannelResult {
    bool modelled = false, negligible = false;
    int flags = 0;
    int blocks = 0;
    double k[3] = {0, 0, 0};
    float shift = 0, tangential = 0, improvement = 0, half = 0;
};

// Gauss-Newton refinement from zero coefficients: each round adds the solved update to k, and the
// next one measures what is left. The first round also sets the starting error, the robust limit
// and the data checks, so it must run with k still zero.
CaChannelResult caEstimateChannel(const CaContext& ctx, int channel) {
    CaChannelResult res;
    const CaPlane pl = caBuildPlane(ctx, channel, true);
    if (pl.cols < 16 || pl.rows < 16) {
        res.flags |= kCaTooLittleData;
        return res;
    }
    std::vector<float> chan = pl.value, green = pl.green;
    if (ctx.o.prefilter) {
        caSmooth(chan, pl.cols, pl.rows, ctx.workers);
        caSmooth(green, pl.cols, pl.rows, ctx.workers);
    }
    const double R = ctx.geo.radius;
    double robust = 0, before = 0;
    const int iterations = std::clamp(ctx.o.iterations, 1, 16);
    for (int it = 0; it < iterations; ++it) {
        const CaAccumulation acc = caAccumulate(ctx, pl, chan, green, res.k, robust);
        if (it == 0) {
            res.blocks = acc.usableBlocks;
            if (acc.usableBlocks < ctx.o.minBlocks || acc.all.sites < 1024) {
                res.flags |= kCaTooLittleData;
                return res;
            }
            // The corner shift rests on the polynomial's value at s = 1. With little radial
            // gradient in the outer half of the field it would be mere extrapolation.
            if (!(acc.all.gr2 > 0) || acc.all.gr2Outer < ctx.o.minOuterGradientFraction * acc.all.gr2) {
                res.flags |= kCaTooLittleStructure;
                return res;
            }
            before = std::sqrt(acc.all.gre2 / acc.all.gr2);
            robust = std::max(std::sqrt(acc.all.e2 / acc.all.sites) * ctx.o.robustScale, 1e-6);
        }
        double delta[6];
        if (!caSolve(acc.all, ctx.o.regularisation, delta)) {
            res.flags |= kCaSolveFailed;
            return res;
        }
        for (int i = 0; i < 3; ++i) res.k[i] += delta[i];
        const double coin = std::fabs(R * (res.k[0] + res.k[1] + res.k[2]));
        res.shift = float(R * (res.k[0] + res.k[1] + res.k[2]));
        // A wide bound inside the loop, 96 pixels for a maxShift of 12, stops a diverging fit
        // while still letting an overshoot settle. The strict limit is applied after the last
        // round.
        if (!std::isfinite(coin) || coin > 8.0 * ctx.o.maxShift) {
            res.flags |= kCaShiftOutOfRange;
            return res;
        }
        // The tangential terms are never added to k, so each round measures them in full again.
        // Lateral colour of a centred lens is radial, so a large value here means that something
        // else is driving the fit.
        res.tangential = float(std::fabs(R * (delta[3] + delta[4] + delta[5])));
        if (!std::isfinite(res.k[0]) || !std::isfinite(res.k[1]) || !std::isfinite(res.k[2])) {
            res.flags |= kCaSolveFailed;
            return res;
        }
    }
    // One more pass at the final k, with the same robust limit. It gives the remaining error, and
    // its halves show what update each would still ask for: corner updates of 0.2 and -0.1 pixels
    // disagree by 0.3.
    const CaAccumulation fin = caAccumulate(ctx, pl, chan, green, res.k, robust);
    const double after = fin.all.gr2 > 0 ? std::sqrt(fin.all.gre2 / fin.all.gr2) : 0.0;
    res.improvement = before > 0 ? float(1 - after / before) : 0.0f;
    double de[6], dodd[6];
    double half = std::numeric_limits<double>::infinity();
    if (caSolve(fin.even, ctx.o.regularisation, de) && caSolve(fin.odd, ctx.o.regularisation, dodd))
        half = std::fabs(R * ((de[0] + de[1] + de[2]) - (dodd[0] + dodd[1] + dodd[2])));
    res.half = std::isfinite(half) ? float(half) : -1.0f;

    const double shift = R * (res.k[0] + res.k[1] + res.k[2]);
    res.shift = float(shift);
    if (!std::isfinite(shift) || std::fabs(shift) > ctx.o.maxShift) {
        res.flags |= kCaShiftOutOfRange;
    } else {
        // minShift puts a floor under the reference, so a tiny shift does not make the ratio
        // meaningless: with a ratio of 0.5, a shift of 2 allows 1 pixel and a shift of 0.05 allows
        // 0.05.
        if (res.tangential > ctx.o.maxTangentialRatio * std::max(std::fabs(float(shift)), ctx.o.minShift))
            res.flags |= kCaTangential;
        if (std::fabs(shift) < ctx.o.minShift) {
            res.negligible = true;
            res.k[0] = res.k[1] = res.k[2] = 0;
        } else {
            if (res.improvement < ctx.o.minImprovement) res.flags |= kCaNoImprovement;
            // Written as a negated comparison so that infinity, left when either half could not be
            // solved, and NaN both raise the flag.
            if (!(half <= ctx.o.maxHalfDisagreement)) res.flags |= kCaHalvesDisagree;
        }
    }
    res.modelled = !res.negligible && res.flags == 0;
    return res;
}

// Resamples one colour's sites. All-zero coefficients return before anything is written, which
// leaves a refused or negligible channel exactly as it was.
void caCorrectChannel(const CaContext& ctx, int channel, const float k[3]) {
    if (k[0] == 0 && k[1] == 0 && k[2] == 0) return;
    // The plane is a copy taken before the first write, so interpolation never reads a corrected
    // sample.
    const CaPlane pl = caBuildPlane(ctx, channel, false);
    const float clipC = ctx.clip[channel == 0 ? 0 : 2];
    const double R = ctx.geo.radius;
    const int64_t stride = ctx.view.stride != 0 ? ctx.view.stride : ctx.view.width;
    parallelForRows(pl.rows, [&](int r0, int r1) {
        for (int i = r0; i < r1; ++i)
            for (int j = 0; j < pl.cols; ++j) {
                const int y = pl.row0 + 2 * i, x = pl.col0 + 2 * j;
                const double dx = x - ctx.geo.cx, dy = y - ctx.geo.cy;
                const double r = std::sqrt(dx * dx + dy * dy);
                if (r < 1e-6) continue;
                const double s = r / R, s2 = s * s;
                const double d = R * s * (k[0] + s2 * (k[1] + s2 * double(k[2])));
                const float v = caCatmullRom(pl.value, pl.cols, pl.rows, j + dx * d / (2 * r), i + dy * d / (2 * r));
                if (!std::isfinite(v)) continue;
                // Interpolation overshoot is held between zero and the channel's clip level. A
                // non-finite result has been skipped above and keeps the old sample.
                ctx.view.data[int64_t(y) * stride + x] = std::clamp(v, 0.0f, clipC);
            }
    }, {.maxThreads = ctx.workers});
}

// The minimum of 32 gives a plane of at least 16 samples each way for either parity, the least
// that caEstimateChannel accepts.
bool caValid(const MosaicView& v, const LateralCaOptions& o) {
    if (v.data == nullptr || v.width < 32 || v.height < 32) return false;
    if (v.stride != 0 && v.stride < v.width) return false;
    if (v.pattern < 0 || v.pattern > 3) return false;
    for (float c : {o.clipRed, o.clipGreen, o.clipBlue})
        if (!std::isfinite(c) || !(c > 0)) return false;
    return true;
}

// A negative coordinate selects the image centre, separately for x and y. The radius reaches the
// farthest corner, so s stays within [0, 1] over the image: 4001 x 3001 gives centre (2000, 1500)
// and radius 2500.
CaGeometry caGeometry(const MosaicView& v, float cx, float cy) {
    CaGeometry g;
    g.cx = cx < 0 ? (v.width - 1) / 2.0f : cx;
    g.cy = cy < 0 ? (v.height - 1) / 2.0f : cy;
    float r = 0;
    for (float x : {0.0f, float(v.width - 1)})
        for (float y : {0.0f, float(v.height - 1)}) r = std::max(r, std::hypot(x - g.cx, y - g.cy));
    g.radius = std::max(r, 1.0f);
    return g;
}

}  // namespace

// Only fills in the fields; estimateLateralCa and applyLateralCaModel do the checking.
MosaicView mosaicView(float* data, int width, int height, demosaic::BayerPattern pattern, int64_t stride) {
    MosaicView v;
    v.data = data;
    v.width = width;
    v.height = height;
    v.stride = stride;
    v.pattern = pattern;
    return v;
}

// Runs both channels and merges them. Invalid input returns the default report with status 3.
// Shifts and check values are reported for a refused channel too, but its model coefficients stay
// zero.
LateralCaReport estimateLateralCa(const MosaicView& view, const LateralCaOptions& o) {
    LateralCaReport rep;
    if (!caValid(view, o)) return rep;
    CaContext ctx{view, o, caGeometry(view, o.centreX, o.centreY), o.threads,
                  {o.clipRed, o.clipGreen, o.clipBlue}};
    rep.model.centreX = ctx.geo.cx;
    rep.model.centreY = ctx.geo.cy;
    rep.model.radius = ctx.geo.radius;
    bool modelled = false, failed = false;
    for (int c = 0; c < 2; ++c) {
        const CaChannelResult r = caEstimateChannel(ctx, c == 0 ? 0 : 2);
        rep.flags |= r.flags;
        rep.blocks[c] = r.blocks;
        rep.cornerShift[c] = r.shift;
        rep.tangential[c] = r.tangential;
        rep.improvement[c] = r.improvement;
        rep.halfDisagreement[c] = r.half;
        float* k = c == 0 ? rep.model.red : rep.model.blue;
        if (r.modelled)
            for (int i = 0; i < 3; ++i) k[i] = float(r.k[i]);
        modelled = modelled || r.modelled;
        failed = failed || (!r.modelled && !r.negligible);
    }
    rep.maxBlocks = std::max(rep.blocks[0], rep.blocks[1]);
    // One good channel is enough: red modelled and blue refused gives status 0, with blue's flags
    // still set. Status 1 needs both channels to be negligible, and the model then counts as valid
    // with zero coefficients.
    rep.status = modelled ? 0 : (failed ? 2 : 1);
    rep.model.valid = !failed || modelled;
    return rep;
}

// Uses the centre and radius stored in the model, not those in the options. Both limits are tested
// before any sample is written, so a refused model leaves the mosaic untouched.
LateralCaReport applyLateralCaModel(const MosaicView& view, const LateralCaModel& model, const LateralCaOptions& o) {
    LateralCaReport rep;
    rep.model = model;
    if (!caValid(view, o) || !model.valid || !(model.radius > 0)) return rep;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(model.red[i]) || !std::isfinite(model.blue[i])) return rep;
    const float R = model.radius;
    rep.cornerShift[0] = R * (model.red[0] + model.red[1] + model.red[2]);
    rep.cornerShift[1] = R * (model.blue[0] + model.blue[1] + model.blue[2]);
    // The larger of the two shifts decides for both channels: with minShift 0.1, red at 0.05 and
    // blue at 0.4 are both corrected.
    const float plus = std::max(std::fabs(rep.cornerShift[0]), std::fabs(rep.cornerShift[1]));
    if (plus > o.maxShift) {
        rep.flags |= kCaShiftOutOfRange;
        rep.status = 2;
        return rep;
    }
    if (plus < o.minShift) {
        rep.status = 1;
        return rep;
    }
    CaContext ctx{view, o, CaGeometry{model.centreX, model.centreY, model.radius}, o.threads,
                  {o.clipRed, o.clipGreen, o.clipBlue}};
    caCorrectChannel(ctx, 0, model.red);
    caCorrectChannel(ctx, 2, model.blue);
    rep.status = 0;
    rep.applied = true;
    return rep;
}

// The estimate has already been checked, so its coefficients go straight to the resampling without
// the limits of applyLateralCaModel. Any status other than 0 returns with applied still false.
LateralCaReport correctLateralCa(const MosaicView& view, const LateralCaOptions& o) {
    LateralCaReport rep = estimateLateralCa(view, o);
    if (rep.status != 0) return rep;
    CaContext ctx{view, o, CaGeometry{rep.model.centreX, rep.model.centreY, rep.model.radius},
                  o.threads, {o.clipRed, o.clipGreen, o.clipBlue}};
    caCorrectChannel(ctx, 0, rep.model.red);
    caCorrectChannel(ctx, 2, rep.model.blue);
    rep.applied = true;
    return rep;
}

}  // namespace vantorel::engine::ops
