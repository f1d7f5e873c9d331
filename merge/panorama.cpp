/*
 * Stitches overlapping photos into one canvas and offers the same for bracketed positions, each
 * fused by mergeHdr first. stitch matches each photo with the next, chains the homographies to the
 * middle photo, sizes the canvas, warps each photo onto it with an edge-distance weight, and
 * blends the layers through Laplacian pyramids. The coverage mask made by the warp later drives
 * the crop or the edge stretch. mergePanorama wraps stitch to turn a memory failure into an error,
 * and fuseHdrPanorama scales the finished panorama once.
 */
#include "merge/panorama.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/compute/populated_buffer.h"
#include "engine/compute/row_pool.h"
#include "merge/features.h"

namespace vantorel::merge {

namespace {

// Matched points a seam needs in its RANSAC consensus: non-overlapping
// photos reach 5 or so by chance, a 40 % overlap hundreds.
constexpr int32_t kMinSeamInliers = 16;

// Samples are interleaved by pixel with no row padding: channel c of (x, y) is at (y * width + x)
// * channels + c.
struct FloatImage {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<float> data;
};

// A zeroed plane, its pages populated on the pool (huge pages where granted).
FloatImage plane(int w, int h, int c) {
    FloatImage p{w, h, c, {}};
    detail::redimensionnerPeuple(p.data, std::size_t(w) * h * c);
    return p;
}

// An empty progress callback is allowed, and calling it would throw.
void signaler(const MergeProgress& progress, const char* label, int32_t current, int32_t total) {
    if (progress) progress(label, current, total);
}

PanoResult echecPano(std::string text) {
    PanoResult r;
    r.error = std::move(text);
    return r;
}

inline float luminancePano(const float* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; }

// The 5-tap binomial reduction (edges clamped), in float: each output row
// sums its five source rows column by column, then five columns of that.
template <int C>
void reduireLigne(const float* v, int wi, int wo, float* o) {
    // The weights 1, 4, 6, 4, 1 over 16 add up to 1, so flat areas and weights keep their level
    // from one size to the next.
    constexpr float k0 = 1 / 16.0f, k1 = 4 / 16.0f, k2 = 6 / 16.0f;
    // The careful version, for columns whose five sources may leave the row: each index is
    // clamped, which repeats the edge pixel.
    const auto bord = [&](int x) {
        int xs[5];
        for (int d = 0; d < 5; ++d) xs[d] = std::clamp(2 * x + d - 2, 0, wi - 1) * C;
        for (int ch = 0; ch < C; ++ch)
            o[x * C + ch] = k0 * v[xs[0] + ch] + k1 * v[xs[1] + ch] + k2 * v[xs[2] + ch] + k1 * v[xs[3] + ch] +
                            k0 * v[xs[4] + ch];
    };
    // Columns 2x − 2 .. 2x + 2 all inside for x in [1, (wi − 3) / 2].
    const int fin = std::min(wo, std::max(1, (wi - 1) / 2));
    // Column 0 reads columns −2 and −1, so it needs the clamps.
    bord(0);
    // For wi = 9 and wo = 5, fin is 4: x = 3 reads columns 4 to 8, the last ones inside, and x = 4
    // would read up to column 10, so it goes to the clamped loop below.
    for (int x = 1; x < fin; ++x) {
        const float* s = v + (2 * x - 2) * C;
        for (int ch = 0; ch < C; ++ch)
            o[x * C + ch] = k0 * s[ch] + k1 * s[C + ch] + k2 * s[2 * C + ch] + k1 * s[3 * C + ch] + k0 * s[4 * C + ch];
    }
    for (int x = std::max(fin, 1); x < wo; ++x) bord(x);
}

FloatImage reduceGauss(const FloatImage& in) {
    constexpr float k0 = 1 / 16.0f, k1 = 4 / 16.0f, k2 = 6 / 16.0f;
    // Sizes are rounded up, 5 giving 3, and output pixel x is centred on input pixel 2x.
    FloatImage out = plane((in.width + 1) / 2, (in.height + 1) / 2, in.channels);
    const int c = in.channels, wi = in.width, hi = in.height, wo = out.width;
    const std::size_t li = std::size_t(wi) * c;
    engine::parallelForRows(out.height, [&](int y0, int y1) {
        // Scratch for one vertically filtered row, owned by the range so that ranges do not share
        // it.
        std::vector<float> v(li);
        for (int y = y0; y < y1; ++y) {
            const float* r[5];
            for (int d = 0; d < 5; ++d) r[d] = in.data.data() + std::size_t(std::clamp(2 * y + d - 2, 0, hi - 1)) * li;
            for (std::size_t i = 0; i < li; ++i)
                v[i] = k0 * r[0][i] + k1 * r[1][i] + k2 * r[2][i] + k1 * r[3][i] + k0 * r[4][i];
            float* o = out.data.data() + std::size_t(y) * wo * c;
            if (c == 3) reduireLigne<3>(v.data(), wi, wo, o);
            else if (c == 1) reduireLigne<1>(v.data(), wi, wo, o);
            else
                for (int ch = 0; ch < c; ++ch)
                    for (int x = 0; x < wo; ++x) {
                        float t = 0;
                        for (int d = 0; d < 5; ++d) {
                            const float kd = d == 2 ? k2 : (d == 1 || d == 3) ? k1 : k0;
                            t += kd * v[std::size_t(std::clamp(2 * x + d - 2, 0, wi - 1)) * c + ch];
                        }
                        o[x * c + ch] = t;
                    }
        }
    }, engine::ParallelOptions{0, 1 << 16, wi * c * 3, 1});
    return out;
}

// The pyramid of `base`, taken over: level 0 is base itself.
std::vector<FloatImage> gaussianPyramid(FloatImage base, int levels) {
    // A level is reduced only while both its sides are at least 5, so fewer levels than asked may
    // come back: 40 × 20 gives 20 × 10, 10 × 5, 5 × 3 and stops. The count depends only on the
    // size and `levels`, so a photo's colours and weights get matching pyramids.
    std::vector<FloatImage> p;
    p.push_back(std::move(base));
    while (int(p.size()) < levels && p.back().width >= 5 && p.back().height >= 5) p.push_back(reduceGauss(p.back()));
    return p;
}

// Bilinear resampling of `in` to tw × th (source position x · w / tw, edges
// clamped), row by row: body(y, row) gets each resampled row, in float.
template <class Corps>
void resampleRows(const FloatImage& in, int tw, int th, Corps&& body) {
    // The body runs on several threads at once, but once per row, so it may write row y of a
    // shared image. The row pointer holds good only during the call, as the next row reuses the
    // buffer.
    const int c = in.channels;
    const std::size_t n = static_cast<std::size_t>(tw);
    std::vector<int> xa(n), xb(n);
    std::vector<float> fx(n);
    for (int x = 0; x < tw; ++x) {
        // Doubling a width of 5 to 10, x = 7 lies at 3.5: halfway between source columns 3 and 4.
        // Even x falls right on a source column, which matches the centring in reduceGauss.
        const double sx = double(x) * in.width / tw;
        const int a = std::clamp(int(std::floor(sx)), 0, in.width - 1);
        xa[std::size_t(x)] = a * c;
        xb[std::size_t(x)] = std::min(a + 1, in.width - 1) * c;
        fx[std::size_t(x)] = static_cast<float>(sx - a);
    }
    const std::size_t lo = std::size_t(tw) * c;
    engine::parallelForRows(th, [&](int y0, int y1) {
        std::vector<float> ha(lo), hb(lo), ligne(lo);
        // The source rows now held in ha and hb; −1 means none yet.
        int lueA = -1, lueB = -1;
        const auto horizontale = [&](int ys, std::vector<float>& h) {
            const float* s = in.data.data() + std::size_t(ys) * in.width * c;
            for (int x = 0; x < tw; ++x) {
                const float f = fx[std::size_t(x)];
                const float* pa = s + xa[std::size_t(x)];
                const float* pb = s + xb[std::size_t(x)];
                for (int ch = 0; ch < c; ++ch) h[std::size_t(x) * c + ch] = (1 - f) * pa[ch] + f * pb[ch];
            }
        };
        for (int y = y0; y < y1; ++y) {
            const double sy = double(y) * in.height / th;
            const int ya = std::clamp(int(std::floor(sy)), 0, in.height - 1);
            const int yb = std::min(ya + 1, in.height - 1);
            const float fy = static_cast<float>(sy - ya);
            // Going down, the lower row often becomes the upper one, so it is swapped in rather
            // than resampled again. When enlarging, most output rows then need no new horizontal
            // pass.
            if (ya == lueB) {
                std::swap(ha, hb);
                std::swap(lueA, lueB);
            }
            if (ya != lueA) {
                horizontale(ya, ha);
                lueA = ya;
            }
            if (yb != lueB) {
                horizontale(yb, hb);
                lueB = yb;
            }
            for (std::size_t i = 0; i < lo; ++i) ligne[i] = (1 - fy) * ha[i] + fy * hb[i];
            body(y, ligne.data());
        }
    }, engine::ParallelOptions{0, 1 << 16, tw * c * 2, 1});
}

// The canvas box [x0, x1) × [y0, y1) that can hold a photo's pixels: its
// corners' box, two pixels wider, when the projection keeps the whole photo
// on one side of the horizon (its image is then the hull of its corners);
// otherwise the whole canvas.
struct BoiteCanevas {
    // The far ends are exclusive, and a box with x0 == x1 or y0 == y1 covers nothing.
    int x0, y0, x1, y1;
};

BoiteCanevas boiteProjetee(const Homography& versCanevas, int w, int h, int cw, int ch) {
    // Falling back on the whole canvas costs time but changes no pixel, since the warp tests each
    // pixel against the photo anyway.
    const BoiteCanevas tout{0, 0, cw, ch};
    const double cx[4] = {0, double(w - 1), 0, double(w - 1)};
    const double cy[4] = {0, 0, double(h - 1), double(h - 1)};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    int signe = 0;
    for (int c = 0; c < 4; ++c) {
        // The projective denominator at this corner. If its sign differs between corners, the
        // horizon crosses the photo and the corners no longer bound its image.
        const double q = versCanevas.h6 * cx[c] + versCanevas.h7 * cy[c] + versCanevas.h8;
        const int s = q > 0 ? 1 : -1;
        if (signe != 0 && s != signe) return tout;
        signe = s;
        double mx = 0, my = 0;
        if (!versCanevas.map(cx[c], cy[c], &mx, &my) || !std::isfinite(mx) || !std::isfinite(my)) return tout;
        minX = std::min(minX, mx);
        maxX = std::max(maxX, mx);
        minY = std::min(minY, my);
        maxY = std::max(maxY, my);
    }
    // Clamped in double: no out-of-range conversion.
    const auto borne = [](double v, int n) { return int(std::clamp(v, 0.0, double(n))); };
    // With minX = 10.4 and maxX = 50.2 the box runs from 8 to 54, so columns 8 to 53 are visited:
    // two beyond the rounded corners on each side, the end being exclusive.
    return BoiteCanevas{borne(std::floor(minX) - 2, cw), borne(std::floor(minY) - 2, ch), borne(std::ceil(maxX) + 3, cw),
                        borne(std::ceil(maxY) + 3, ch)};
}

// Photos are numbered from 1 in messages: t = 0 names images 1 and 2.
std::string paire(const char* debut, int t) { return debut + std::to_string(t + 1) + " et " + std::to_string(t + 2); }

// Works on the caller's vector and empties each photo once it is warped. Only neighbours in the
// list are matched, so the order must follow the overlaps: a photo has to overlap the next one.
PanoResult stitch(std::vector<MergeImage>& photos, const PanoOptions& options, const MergeProgress& progress,
                  const CancelToken* cancel) {
    const int n = static_cast<int>(photos.size());
    if (n < 2) return echecPano("le panorama demande au moins deux images");
    for (const MergeImage& p : photos)
        if (!isValid(p)) return echecPano("image de panorama invalide");

    FeatureOptions fo;
    std::vector<std::vector<FeaturePoint>> points(static_cast<std::size_t>(n));
    signaler(progress, "Detection des points", 0, n);
    for (int i = 0; i < n; ++i) {
        if (cancelRequested(cancel)) return echecPano(kAnnule);
        points[std::size_t(i)] = detectHarris(photos[std::size_t(i)], fo);
        signaler(progress, "Detection des points", i + 1, n);
    }

    PanoResult result;
    std::vector<Homography> joins(static_cast<std::size_t>(n - 1));
    for (int t = 0; t < n - 1; ++t) {
        if (cancelRequested(cancel)) return echecPano(kAnnule);
        const auto& a = points[std::size_t(t)];
        const auto& b = points[std::size_t(t + 1)];
        const std::vector<FeatureMatch> m = matchFeatures(a, b, 0.85f);
        // A homography has eight degrees of freedom and each matched pair gives two equations, so
        // four pairs are the least that can fix one.
        if (m.size() < 4) return echecPano(paire("recouvrement insuffisant entre les images ", t) +
                                         " (pas assez de points communs)");
        // Points of photo t are the source and those of t + 1 the destination, so joins[t] maps
        // photo t into photo t + 1. The chaining below depends on that direction.
        PointList src, dst;
        for (const FeatureMatch& f : m) {
            src.emplace_back(a[std::size_t(f.indexA)].x, a[std::size_t(f.indexA)].y);
            dst.emplace_back(b[std::size_t(f.indexB)].x, b[std::size_t(f.indexB)].y);
        }
        const HomographyFit fit = ransacHomography(src, dst, options.ransacThreshold, 2000, 12345u + uint32_t(t));
        if (!fit.ok) return echecPano(paire("raccord introuvable entre les images ", t));
        // Four points always fit themselves and photos that share nothing
        // still get a few chance agreements: a seam needs more than that.
        if (fit.inliers < kMinSeamInliers)
            return echecPano(paire("recouvrement insuffisant entre les images ", t) + " (pas assez de points communs)");
        joins[std::size_t(t)] = fit.homography;
        result.seamInliers.push_back(fit.inliers);
        signaler(progress, "Estimation des raccords", t + 1, n - 1);
    }
    points.clear();

    // Every photo is mapped into the middle one, which keeps the chains short and the distortion
    // shared between both ends. g[r] is left at its default and serves as the identity.
    const int r = n / 2;
    std::vector<Homography> g(static_cast<std::size_t>(n));
    // From i to i + 1 by its join, then on to r. With n = 5, r is 2, and g[0] applies joins[0] and
    // then joins[1].
    for (int i = r - 1; i >= 0; --i) g[std::size_t(i)] = compose(g[std::size_t(i + 1)], joins[std::size_t(i)]);
    for (int i = r + 1; i < n; ++i) {
        Homography inv;
        if (!invertHomography(joins[std::size_t(i - 1)], &inv))
            return echecPano("raccord degenere (homographie non inversible)");
        // On this side the joins point away from r, so the inverse is used: it takes photo i back
        // to i − 1, whose own transform is already known.
        g[std::size_t(i)] = compose(g[std::size_t(i - 1)], inv);
    }

    // If no corner could be mapped, the extent would stay hugely negative, and panoramaCanvasFits
    // refuses it.
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    double aireSources = 0;
    for (int i = 0; i < n; ++i) {
        const MergeImage& p = photos[std::size_t(i)];
        aireSources += double(p.width) * double(p.height);
        const double cx[4] = {0, double(p.width - 1), 0, double(p.width - 1)};
        const double cy[4] = {0, 0, double(p.height - 1), double(p.height - 1)};
        for (int c = 0; c < 4; ++c) {
            double mx = 0, my = 0;
            if (!g[std::size_t(i)].map(cx[c], cy[c], &mx, &my)) continue;
            minX = std::min(minX, mx);
            maxX = std::max(maxX, mx);
            minY = std::min(minY, my);
            maxY = std::max(maxY, my);
        }
    }
    const double ex = std::ceil(maxX - minX), ey = std::ceil(maxY - minY);
    std::string refus;
    // Must come before the conversions to int below, which are undefined for values out of range.
    if (!panoramaCanvasFits(ex, ey, aireSources, &refus)) return echecPano(refus);
    // The extent is a distance between pixel centres, so one more pixel is needed: columns 0 to 99
    // span 99 and make 100.
    const int cw = int(ex) + 1, ch = int(ey) + 1;

    std::vector<Homography> inverses(static_cast<std::size_t>(n));
    // Moves the box's top-left corner to (0, 0). The inverses then go from canvas to photo, so
    // that each canvas pixel looks up its own source and no holes appear.
    const Homography translation{1, 0, -minX, 0, 1, -minY, 0, 0, 1};
    for (int i = 0; i < n; ++i)
        if (!invertHomography(compose(translation, g[std::size_t(i)]), &inverses[std::size_t(i)]))
            return echecPano("raccord degenere au warp");

    const std::size_t cn = std::size_t(cw) * ch;
    std::vector<FloatImage> colours, weights;
    std::vector<uint8_t> mask, count;
    std::vector<float> sum, sumsq;
    // All four planes must start at zero: mask marks covered pixels, and the others add up over
    // the photos.
    detail::redimensionnerPeuple(mask, cn);
    detail::redimensionnerPeuple(count, cn);
    detail::redimensionnerPeuple(sum, cn);
    detail::redimensionnerPeuple(sumsq, cn);
    signaler(progress, "Projection sur le canevas", 0, n);
    // Photos are handled one after another and only the rows of one photo run in parallel, so the
    // shared sums are never written by two threads at the same pixel.
    for (int j = 0; j < n; ++j) {
        if (cancelRequested(cancel)) return echecPano(kAnnule);
        const MergeImage& p = photos[std::size_t(j)];
        const Homography& inv = inverses[std::size_t(j)];
        colours.push_back(plane(cw, ch, 3));
        weights.push_back(plane(cw, ch, 1));
        FloatImage& col = colours.back();
        FloatImage& wt = weights.back();
        const int w = p.width, h = p.height;
        const BoiteCanevas b = boiteProjetee(compose(translation, g[std::size_t(j)]), w, h, cw, ch);
        engine::parallelForRows(std::max(b.y1 - b.y0, 0), [&](int y0, int y1) {
            for (int y = b.y0 + y0; y < b.y0 + y1; ++y)
                for (int x = b.x0; x < b.x1; ++x) {
                    double sx = 0, sy = 0;
                    if (!inv.map(x, y, &sx, &sy)) continue;
                    // The negated form also throws out NaN. Pixels that fall outside the photo
                    // keep weight 0 and colour 0.
                    if (!(sx >= 0 && sy >= 0 && sx <= w - 1 && sy <= h - 1)) continue;
                    const int xa = int(std::floor(sx)), ya = int(std::floor(sy));
                    // On the last column or row the second neighbour is the pixel itself, which
                    // keeps the reads inside the photo.
                    const int xb = std::min(xa + 1, w - 1), yb = std::min(ya + 1, h - 1);
                    const double fx = sx - xa, fy = sy - ya;
                    const std::size_t o = std::size_t(y) * cw + x;
                    for (int c = 0; c < 3; ++c) {
                        const auto at = [&](int xx, int yy) {
                            return double(p.pixels[(std::size_t(yy) * w + xx) * 3 + c]);
                        };
                        col.data[o * 3 + c] = static_cast<float>((1 - fy) * ((1 - fx) * at(xa, ya) + fx * at(xb, ya)) +
                                                                 fy * ((1 - fx) * at(xa, yb) + fx * at(xb, yb)));
                    }
                    // The distance to the nearest photo edge, plus 1 so that even an edge pixel
                    // has some weight. In a 100 × 80 photo, (10, 30) has distances 10, 89, 30 and
                    // 49, so it weighs 11.
                    wt.data[o] = static_cast<float>(std::max(std::min({sx, w - 1 - sx, sy, h - 1 - sy}), 0.0) + 1);
                    mask[o] = 1;
                    const float l = luminancePano(&col.data[o * 3]);
                    sum[o] += l;
                    // The sums of luminance and of its square are enough to get the spread later
                    // without keeping each photo's value.
                    sumsq[o] += l * l;
                    if (count[o] < 255) ++count[o];
                }
        });
        // The warped layer holds what is needed from here on, so the photo's memory is released
        // before the next layer is allocated.
        photos[std::size_t(j)] = MergeImage{};
        signaler(progress, "Projection sur le canevas", j + 1, n);
    }
    double ecarts = 0;
    std::size_t recouverts = 0;
    for (std::size_t i = 0; i < cn; ++i) {
        // A pixel seen by a single photo has nothing to disagree with.
        if (count[i] <= 1) continue;
        const double m = sum[i] / count[i];
        // The standard deviation of the luminances at this pixel, floored at 0 against rounding.
        // Values 0.4 and 0.6 have a mean of 0.5 and a variance of 0.26 − 0.25 = 0.01, so they add
        // 0.1.
        ecarts += std::sqrt(std::max(double(sumsq[i] / count[i]) - m * m, 0.0));
        ++recouverts;
    }
    // The mean spread over the overlaps, in luminance units and not in pixels.
    result.seamError = recouverts > 0 ? ecarts / double(recouverts) : 0.0;
    sum = {};
    sumsq = {};
    count = {};
    engine::parallelForRows(ch, [&](int y0, int y1) {
        for (std::size_t i = std::size_t(y0) * cw; i < std::size_t(y1) * cw; ++i) {
            // After this the weights of the photos add up to 1 wherever there is coverage: 11 and
            // 33 become 0.25 and 0.75. Uncovered pixels have a sum of 0 and are left alone, which
            // avoids dividing by zero.
            double s = 0;
            for (const FloatImage& w : weights) s += w.data[i];
            if (s > 1e-9)
                for (FloatImage& w : weights) w.data[i] = static_cast<float>(w.data[i] / s);
        }
    });

    // Two levels at least are asked for, one of detail and one of base.
    const int levels = std::max(options.bands, 2);
    signaler(progress, "Fusion multi-bande", 0, 0);
    // Each photo's Laplacian levels (its level minus the next one resampled
    // up), weighted by its weights' pyramid, add into the accumulated levels.
    std::vector<FloatImage> acc;
    for (int j = 0; j < n; ++j) {
        if (cancelRequested(cancel)) return echecPano(kAnnule);
        // The pyramids are built for one photo at a time and dropped at the end of its turn, so
        // only the accumulated levels stay in memory throughout.
        const std::vector<FloatImage> gp = gaussianPyramid(std::move(colours[std::size_t(j)]), levels);
        colours[std::size_t(j)] = FloatImage{};
        // Blurring the weights along with the colours is what widens the transition at each
        // coarser level: fine detail changes over quickly, broad tones slowly.
        const std::vector<FloatImage> wp = gaussianPyramid(std::move(weights[std::size_t(j)]), levels);
        weights[std::size_t(j)] = FloatImage{};
        if (acc.empty())
            for (const FloatImage& l : gp) acc.push_back(plane(l.width, l.height, 3));
        const std::size_t nl = std::min({gp.size(), wp.size(), acc.size()});
        for (std::size_t l = 0; l < nl; ++l) {
            FloatImage& a = acc[l];
            // Within this loop `g` is a pyramid level and hides the homographies of the same name.
            const FloatImage& g = gp[l];
            const FloatImage& wl = wp[l];
            const std::size_t lw = std::size_t(a.width);
            if (l + 1 < gp.size()) {
                // The detail is what resampling the next level fails to restore. The collapse uses
                // the same resampling at the same sizes, so what is subtracted here can be added
                // back there; the two must change together.
                resampleRows(gp[l + 1], a.width, a.height, [&](int y, const float* haut) {
                    const std::size_t o = std::size_t(y) * lw;
                    float* d = a.data.data() + o * 3;
                    const float* s = g.data.data() + o * 3;
                    const float* pw = wl.data.data() + o;
                    for (std::size_t x = 0; x < lw; ++x)
                        for (int c = 0; c < 3; ++c) d[x * 3 + c] += pw[x] * (s[x * 3 + c] - haut[x * 3 + c]);
                });
            } else {
                // The coarsest level has nothing below it to subtract and goes in as it is,
                // carrying the base tones.
                engine::parallelForRows(a.height, [&](int y0, int y1) {
                    for (std::size_t i = std::size_t(y0) * lw; i < std::size_t(y1) * lw; ++i)
                        for (int c = 0; c < 3; ++c) a.data[i * 3 + c] += wl.data[i] * g.data[i * 3 + c];
                });
            }
        }
    }
    // Collapsed from the coarsest level: each level plus the one above resampled.
    FloatImage run = std::move(acc.back());
    for (int l = int(acc.size()) - 2; l >= 0; --l) {
        FloatImage& a = acc[std::size_t(l)];
        const std::size_t la = std::size_t(a.width) * 3;
        resampleRows(run, a.width, a.height, [&](int y, const float* haut) {
            float* d = a.data.data() + std::size_t(y) * la;
            for (std::size_t i = 0; i < la; ++i) d[i] += haut[i];
        });
        // Replaced only after the pass, because resampleRows reads `run` while the body writes
        // into `a`.
        run = std::move(a);
    }
    acc.clear();

    int x0 = 0, y0 = 0, x1 = cw, y1 = ch;
    // Cropping and stretching each require the other to be off; with both options set, neither
    // runs and the full canvas is kept.
    if (options.cropInscribed && !options.stretchEdges) {
        largestCoveredRectangle(mask, cw, ch, &x0, &y0, &x1, &y1);
        // An empty rectangle falls back on the whole canvas, so the result has pixels.
        if (x1 <= x0 || y1 <= y0) {
            x0 = y0 = 0;
            x1 = cw;
            y1 = ch;
        }
    }
    MergeImage out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.pixels.resize(std::size_t(out.width) * out.height * 3);
    engine::parallelForRows(out.height, [&](int ya, int yb) {
        for (int y = ya; y < yb; ++y) {
            const float* s = run.data.data() + (std::size_t(y + y0) * cw + x0) * 3;
            float* d = out.pixels.data() + std::size_t(y) * out.width * 3;
            // Blending detail levels can undershoot below 0 near strong edges, so negatives are
            // cut. Bright values have no upper limit here.
            for (std::size_t i = 0; i < std::size_t(out.width) * 3; ++i) d[i] = std::max(s[i], 0.0f);
        }
    });
    if (options.stretchEdges && !options.cropInscribed) {
        // No crop took place in this branch, so the output is the canvas itself and the mask
        // shares its indices.
        for (int y = 0; y < ch; ++y) {
            const uint8_t* m = mask.data() + std::size_t(y) * cw;
            float* row = out.pixels.data() + std::size_t(y) * cw * 3;
            for (int x = 0; x < cw; ++x) {
                if (m[x]) continue;
                // Looks outward one column at a time for the nearest covered pixel in the row, the
                // left one winning a tie: for x = 5 with 2 and 8 covered, column 2 is copied.
                for (int d = 1; d < cw; ++d) {
                    int s = -1;
                    if (x - d >= 0 && m[x - d]) s = x - d;
                    else if (x + d < cw && m[x + d]) s = x + d;
                    if (s < 0) {
                        // Both sides have run off the row, so it holds no covered pixel and stays
                        // as blended.
                        if (x - d < 0 && x + d >= cw) break;
                        continue;
                    }
                    // Sources are covered pixels, so their colours are the blended ones.
                    for (int c = 0; c < 3; ++c) row[3 * x + c] = row[3 * s + c];
                    break;
                }
            }
        }
    }
    result.ok = true;
    result.image = std::move(out);
    result.canvasWidth = cw;
    result.canvasHeight = ch;
    signaler(progress, "Panorama termine", 1, 1);
    return result;
}

}  // namespace

// `error` is written through without a test on refusal, so it must not be null.
bool panoramaCanvasFits(double extentX, double extentY, double sourcesArea, std::string* error) {
    // Compared in double: an absurd extent never reaches an integer conversion.
    if (!(extentX >= 0 && extentX <= 59999 && extentY >= 0 && extentY <= 59999)) {
        *error = "canevas de panorama hors limites (raccords incoherents)";
        return false;
    }
    const double aire = (extentX + 1) * (extentY + 1);
    // Two limits apply, one relative to the photos and one absolute: two 24-megapixel photos allow
    // at most 192 megapixels, and no set of photos may go past 600.
    if (aire > 4 * sourcesArea || aire > 600e6) {
        *error = "panorama trop grand (raccords incoherents ?)";
        return false;
    }
    return true;
}

void largestCoveredRectangle(const std::vector<uint8_t>& mask, int width, int height, int* x0, int* y0, int* x1,
                             int* y1) {
    *x0 = *y0 = *x1 = *y1 = 0;
    // A mask too short for the given size leaves an empty rectangle instead of reading past its
    // end.
    if (width <= 0 || height <= 0 || mask.size() < std::size_t(width) * height) return;
    // Scans the mask row by row, holding for each column the number of covered pixels that end at
    // this row. The largest rectangle resting on the row is then the largest one in a bar chart,
    // found with a stack in time proportional to the width.
    std::vector<int> hauteur(std::size_t(width), 0);
    std::vector<int> pile;
    long long meilleure = 0;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x)
            hauteur[std::size_t(x)] = mask[std::size_t(row) * width + x] ? hauteur[std::size_t(x)] + 1 : 0;
        pile.clear();
        for (int j = 0; j <= width; ++j) {
            // The extra step at j = width has height 0, which forces all remaining columns off the
            // stack.
            const int cur = j < width ? hauteur[std::size_t(j)] : 0;
            // The stack holds columns of strictly rising height; a lower or equal one closes those
            // above it. With heights 2, 3, 1, column 2 first closes column 1 (1 × 3 = 3), then
            // column 0 (2 × 2 = 4), and 4 is kept as column 2 itself later gives 3 × 1 = 3.
            while (!pile.empty() && hauteur[std::size_t(pile.back())] >= cur) {
                const int f = hauteur[std::size_t(pile.back())];
                pile.pop_back();
                // The left end is just after the next lower column on the stack, or the row's
                // start if there is none.
                const int g = pile.empty() ? 0 : pile.back() + 1;
                const long long a = static_cast<long long>(j - g) * f;
                // The first of equal areas is kept, as only a strictly larger one replaces it.
                if (a > meilleure) {
                    meilleure = a;
                    *x0 = g;
                    *x1 = j;
                    *y1 = row + 1;
                    *y0 = row + 1 - f;
                }
            }
            pile.push_back(j);
        }
    }
}

// A large canvas can exhaust memory at many points of stitch, so that failure is caught once here
// and reported like the others. Other exceptions pass through.
PanoResult mergePanorama(std::vector<MergeImage> photos, const PanoOptions& options, const MergeProgress& progress,
                         const CancelToken* cancel) {
    try {
        return stitch(photos, options, progress, cancel);
    } catch (const std::bad_alloc&) {
        return echecPano("memoire insuffisante pour le panorama");
    }
}

// The input has no capture metadata, so `reference` keeps its default values.
MergeOutput fusePanorama(std::vector<MergeImage> photos, const PanoOptions& options, const MergeProgress& progress,
                         const CancelToken* cancel) {
    MergeOutput out;
    PanoResult r = mergePanorama(std::move(photos), options, progress, cancel);
    if (!r.ok) {
        out.error = std::move(r.error);
        return out;
    }
    out.ok = true;
    out.image = std::move(r.image);
    out.seamInliers = std::move(r.seamInliers);
    out.seamError = r.seamError;
    return out;
}

MergeOutput fuseHdrPanorama(std::vector<std::vector<DecodedExposure>> positions, const HdrOptions& hdr,
                            const PanoOptions& options, const MergeProgress& progress, const CancelToken* cancel) {
    MergeOutput out;
    if (positions.size() < 2) {
        out.error = "l'HDR-panorama demande au moins deux positions (groupes)";
        return out;
    }
    if (!positions.front().empty()) {
        out.reference = metadataCopy(positions.front().front());
    }
    const int np = static_cast<int>(positions.size());
    std::vector<MergeImage> images;
    float plagePositions = 0;
    HdrOptions sansNormaliser = hdr;
    // Each position would otherwise get its own scale and the photos would no longer agree in
    // brightness where they overlap; one scale is applied to the whole panorama at the end.
    sansNormaliser.normalise = false;
    for (int c = 0; c < np; ++c) {
        if (cancelRequested(cancel)) {
            out.error = kAnnule;
            return out;
        }
        signaler(progress, "Fusion HDR par position", c, np);
        std::vector<DecodedExposure>& serie = positions[std::size_t(c)];
        // Tested before front() is called on it, which is undefined for an empty vector.
        if (serie.empty()) {
            out.error = "position de panorama sans pose";
            return out;
        }
        // A lone exposure has nothing to be fused with and goes on as decoded; mergeHdr would
        // refuse it.
        if (serie.size() == 1) {
            images.push_back(std::move(serie.front().image));
            continue;
        }
        // An empty progress silences the inner steps, so the caller sees one count per position.
        // The first position that fails ends the whole merge.
        HdrMergeResult r = mergeHdr(std::move(serie), sansNormaliser, {}, cancel);
        if (!r.ok) {
            out.error = std::move(r.error);
            return out;
        }
        images.push_back(std::move(r.image));
        plagePositions = std::max(plagePositions, r.dynamicRangeEv);
    }
    PanoResult pano = mergePanorama(std::move(images), options, progress, cancel);
    if (!pano.ok) {
        out.error = std::move(pano.error);
        return out;
    }
    MergeImage& img = pano.image;
    const std::size_t count = std::size_t(img.width) * img.height;
    std::vector<float> lum(count);
    for (std::size_t i = 0; i < count; ++i) lum[i] = luminancePano(img.pixels.data() + 3 * i);
    // For 1001 pixels iHi is 995 and iLo is 1. Uncovered canvas pixels are counted too, as black.
    const std::size_t iHi = std::min(std::size_t(std::floor(float(count - 1) * 0.995f)), count - 1);
    const std::size_t iLo = std::min(std::size_t(std::floor(float(count - 1) * 0.001f)), iHi);
    std::nth_element(lum.begin(), lum.begin() + std::ptrdiff_t(iHi), lum.end());
    const float hi = lum[iHi];
    // After the first selection nothing before iHi exceeds it, so the low rank can be sought in
    // that part alone. If both ranks are equal the range ends at iLo, nothing moves, and lo equals
    // hi.
    std::nth_element(lum.begin(), lum.begin() + std::ptrdiff_t(iLo), lum.begin() + std::ptrdiff_t(iHi));
    const float lo = lum[iLo];
    if (hi > 1e-6f) {
        const float s = 1.0f / hi;
        for (float& v : img.pixels) v *= s;
    }
    const float plage = (lo > 1e-9f && hi > lo) ? std::log2(hi / lo) : 0.0f;
    out.ok = true;
    out.image = std::move(pano.image);
    out.seamInliers = std::move(pano.seamInliers);
    out.seamError = pano.seamError;
    // Black areas around the photos can bring lo to 0 and the panorama's own range with it; the
    // widest range found at a single position then stands in.
    out.dynamicRangeEv = std::max(plage, plagePositions);
    signaler(progress, "HDR-panorama termine", 1, 1);
    return out;
}

}  // namespace vantorel::merge
