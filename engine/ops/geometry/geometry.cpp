/*
 * Applies the geometry settings to an image in place, in a fixed order: quarter turn, mirrors, at
 * most one resampling warp, then crop. Both warps work backwards: for each output pixel they
 * compute the position it comes from and blend the four source pixels around it, so the output has
 * no holes. Settings beyond straightening and keystone go through the double-precision matrix of
 * matriceDeformation and its inverse; straightening and keystone alone use a single-precision
 * formula computed row by row. Steps that cannot work in place fill a new buffer and move it into
 * the image at the end.
 */
#include "engine/ops/geometry/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/compute/mat3.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"
#include "engine/ops/geometry/geometry_internal.h"

namespace vantorel::engine::ops {

namespace geometrie_detail {

// A NaN fails both comparisons and comes back unchanged, so callers cannot count on the range for
// such input.
double clampD(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool inverser(const std::array<double, 9>& m, std::array<double, 9>* out) {
    // nextafter gives the smallest double above 1e-15, so a determinant of exactly 1e-15 still
    // counts as singular.
    std::optional<Mat3> r = mat3::inverse(m, std::nextafter(1e-15, 1.0));  // |det| > 1e-15
    if (!r) return false;
    // A common factor does not change the point a homogeneous matrix yields, but
    // warpTransformation compares w with the absolute limit 0.05. Dividing makes w exactly 1 at
    // the picture centre, which gives that limit a fixed meaning. A zero, tiny or negative m8 is
    // left alone: dividing by it would blow up the entries or flip the sign of w.
    if ((*r)[8] > 1e-12) {
        const double n = (*r)[8];
        for (double& v : *r) v /= n;
    }
    *out = *r;
    return true;
}

// Swapped edges are accepted: min and max put them in order before the rounding to pixels.
CadrePixels cadre(const DevelopParams::Geometry& g, int W, int H) {
    const double x0 = clampD(std::min(g.cropLeft, g.cropRight), 0, 1);
    const double x1 = clampD(std::max(g.cropLeft, g.cropRight), 0, 1);
    const double y0 = clampD(std::min(g.cropTop, g.cropBottom), 0, 1);
    const double y1 = clampD(std::max(g.cropTop, g.cropBottom), 0, 1);
    CadrePixels c;
    c.L = static_cast<long>(std::lround(x0 * W));
    c.Rt = static_cast<long>(std::lround(x1 * W));
    c.T = static_cast<long>(std::lround(y0 * H));
    c.B = static_cast<long>(std::lround(y1 * H));
    // Widens to the right or downwards first, then pushes lo back if the picture ends too early.
    // With size 4000, 100..105 becomes 100..116, while 3990..3995 becomes 3984..4000. A side
    // shorter than 16 pixels is kept whole.
    const auto minimum = [](long& lo, long& hi, long size) {
        const long m = std::min(size, 16L);
        if (std::min(size, lo + m) > hi) hi = lo + m;
        hi = std::min(hi, size);
        lo = lo < 0 ? 0 : std::min(lo, hi - m);
    };
    minimum(c.L, c.Rt, W);
    minimum(c.T, c.B, H);
    return c;
}

// Tests the fractions before any rounding, so a crop that covers the picture only once rounded to
// pixels still returns false here.
bool cadreComplet(const DevelopParams::Geometry& g) {
    const double x0 = clampD(std::min(g.cropLeft, g.cropRight), 0, 1);
    const double x1 = clampD(std::max(g.cropLeft, g.cropRight), 0, 1);
    const double y0 = clampD(std::min(g.cropTop, g.cropBottom), 0, 1);
    const double y1 = clampD(std::max(g.cropTop, g.cropBottom), 0, 1);
    return x0 <= 0 && y0 <= 0 && x1 >= 1 && y1 >= 1;
}

// The straightening angle and the keystone are left out on purpose: alone they take the
// single-precision path, and when another setting is active the matrix includes them as well. The
// neutral scale is 100, not 0.
bool deformationComplete(const DevelopParams::Geometry& g) {
    static const std::array<double, 9> identite{1, 0, 0, 0, 1, 0, 0, 0, 1};
    return g.uprightH != identite || g.rotation != 0 || g.aspect != 0 || g.echelle != 100 || g.decalageX != 0 ||
           g.decalageY != 0;
}

}  // namespace geometrie_detail

namespace {

using geometrie_detail::clampD;

constexpr double kGeometriePi = 3.14159265358979323846;

void rotateQuarter(ImageF32& image, int quarterTurns) {
    // The mask also brings negative counts into 0..3: -1 becomes 3, one turn the other way.
    const int q = quarterTurns & 3;
    if (q == 0) return;
    const int W = image.width, H = image.height;
    // Odd turns swap the sides: a 6 x 4 picture becomes 4 x 6.
    const int ow = (q == 2) ? W : H;
    const int oh = (q == 2) ? H : W;
    ImageF32 out(ow, oh);
    const float* src = image.data.data();
    float* dst = out.data.data();
    const std::size_t sw3 = std::size_t(W) * 3;
    const std::size_t ow3 = std::size_t(ow) * 3;
    if (q == 2) {
        parallelForRows(oh, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const float* s = src + std::size_t(H - 1 - y) * sw3;
                float* d = dst + std::size_t(y) * ow3;
                for (int x = 0; x < ow; ++x) std::memcpy(d + 3 * std::size_t(x), s + 3 * std::size_t(W - 1 - x), 12);
            }
        });
    } else {
        // Output rows in bands of 16: each source row segment read is then
        // 16 pixels long, and the 16 output rows written stay in cache.
        constexpr int kBande = 16;
        parallelForRows(oh, [&](int y0, int y1) {
            for (int yb = y0; yb < y1; yb += kBande) {
                const int ye = std::min(y1, yb + kBande);
                for (int x = 0; x < ow; ++x) {
                    // q = 1: out(x, y) = src(y, H - 1 - x); q = 3: out(x, y) = src(W - 1 - y, x).
                    if (q == 1) {
                        const float* s = src + std::size_t(H - 1 - x) * sw3;
                        for (int y = yb; y < ye; ++y)
                            std::memcpy(dst + std::size_t(y) * ow3 + 3 * std::size_t(x), s + 3 * std::size_t(y), 12);
                    } else {
                        const float* s = src + std::size_t(x) * sw3;
                        for (int y = yb; y < ye; ++y)
                            std::memcpy(dst + std::size_t(y) * ow3 + 3 * std::size_t(x),
                                        s + 3 * std::size_t(W - 1 - y), 12);
                    }
                }
            }
        });
    }
    // Up to here the source is only read, so a failed allocation above leaves the image as it was.
    // The src pointer is not to be used after this move.
    image = std::move(out);
}

void flipHorizontal(ImageF32& image) {
    const int W = image.width;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* r = image.row(y);
            // Stops at the middle so that no pair is swapped twice. With W = 5 the pairs are 0-4
            // and 1-3, and pixel 2 stays in place.
            for (int i = 0; i < W / 2; ++i) {
                float* a = r + 3 * std::size_t(i);
                float* b = r + 3 * std::size_t(W - 1 - i);
                std::swap(a[0], b[0]);
                std::swap(a[1], b[1]);
                std::swap(a[2], b[2]);
            }
        }
    });
}

void flipVertical(ImageF32& image) {
    const std::size_t w3 = std::size_t(image.width) * 3;
    std::vector<float> tmp(w3);
    // Runs on the calling thread, since all swaps share the single row buffer tmp. The middle row
    // of an odd height is not touched.
    for (int j = 0; j < image.height / 2; ++j) {
        float* a = image.row(j);
        float* b = image.row(image.height - 1 - j);
        std::memcpy(tmp.data(), a, w3 * sizeof(float));
        std::memcpy(a, b, w3 * sizeof(float));
        std::memcpy(b, tmp.data(), w3 * sizeof(float));
    }
}

// Bilinear sample of src at (sx, sy) into d; black outside [0, W-1] x [0, H-1].
// `voies`: the three channels in the lanes of one vector (the same
// operations per channel, so the same bits).
inline void geometrieEchantillon(const float* src, int W, int H, std::size_t w3, float sx, float sy, float* d,
                                 bool voies) {
    // Written as a negated "inside" test so that a NaN coordinate also ends up black instead of
    // reaching the integer conversion below.
    if (!(sx >= 0.0f && sy >= 0.0f && sx <= float(W - 1) && sy <= float(H - 1))) {
        d[0] = d[1] = d[2] = 0.0f;
        return;
    }
    // The cap keeps the right and lower neighbours inside the image. With W = 100 and sx = 99, x0
    // is 98 and fx is 1, so the last pixel is read as the right neighbour. This needs both sides
    // to be at least 2, which applyGeometry checks.
    const int x0 = std::min(static_cast<int>(sx), W - 2);  // floor: sx >= 0
    const int y0 = std::min(static_cast<int>(sy), H - 2);
    const float fx = sx - float(x0), fy = sy - float(y0);
    const float gx = 1.0f - fx, gy = 1.0f - fy;
    const float* p = src + std::size_t(y0) * w3 + 3 * std::size_t(x0);
    const float* q = p + w3;
    if (voies) {
        // Lanes c of the left and right pixels: p[c] and p[c + 3] (loads
        // within the two pixels of each row).
        using simd::F4;
        const F4 pg = simd::load(p), qg = simd::load(q);
        // Loading at p + 2 and shifting the lanes gives p[3], p[4], p[5]. A four-float load at p +
        // 3 would touch p[6], which is past the end of the buffer at the bottom right pixel.
        const F4 p2 = simd::load(p + 2), q2 = simd::load(q + 2);
        const F4 pd = ARL_MELANGER(p2, p2, 1, 2, 3, 3), qd = ARL_MELANGER(q2, q2, 1, 2, 3, 3);
        const F4 r = (pg * gx + pd * fx) * gy + (qg * gx + qd * fx) * fy;
        d[0] = r[0];
        d[1] = r[1];
        d[2] = r[2];
        return;
    }
    d[0] = (p[0] * gx + p[3] * fx) * gy + (q[0] * gx + q[3] * fx) * fy;
    d[1] = (p[1] * gx + p[4] * fx) * gy + (q[1] * gx + q[4] * fx) * fy;
    d[2] = (p[2] * gx + p[5] * fx) * gy + (q[2] * gx + q[5] * fx) * fy;
}

// The matrix maps source offsets to output offsets from the centre, so its inverse is what each
// output pixel needs. The output keeps the input size; what moves outside is lost.
void warpTransformation(ImageF32& image, const DevelopParams::Geometry& g) {
    const int W = image.width, H = image.height;
    const auto m = matriceDeformation(g, W, H);
    std::array<double, 9> inv{};
    if (!geometrie_detail::inverser(m, &inv)) {
        image = ImageF32(W, H);  // singular: black
        return;
    }
    ImageF32 out = ImageF32::sansZeros(W, H);  // every pixel is written below
    const bool voies = simd::niveau() >= simd::Niveau::sse;
    const float cxf = float(W - 1) / 2.0f, cyf = float(H - 1) / 2.0f;
    const double cx = cxf, cy = cyf;
    const float* src = image.data.data();
    const std::size_t w3 = std::size_t(W) * 3;
    parallelForRows(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* d = out.row(y);
            const double dy = double(y) - cy;
            // These terms depend on the row alone and are computed once for it.
            const double wy = inv[7] * dy, ay = inv[1] * dy, by = inv[4] * dy;
            for (int x = 0; x < W; ++x) {
                const double dx = double(x) - cx;
                const double w = inv[6] * dx + wy + inv[8];
                float* o = d + 3 * std::size_t(x);
                // Pixels close to or beyond the vanishing line are painted black before the
                // division, where w would be near zero or negative.
                if (w <= 0.05) {
                    o[0] = o[1] = o[2] = 0.0f;
                    continue;
                }
                const float sx = float((inv[0] * dx + ay + inv[2]) / w + cx);
                const float sy = float((inv[3] * dx + by + inv[5]) / w + cy);
                geometrieEchantillon(src, W, H, w3, sx, sy, o, voies);
            }
        }
    });
    image = std::move(out);
}

// Source positions of one output row for the single-precision warps, written
// into sx, sy; ok[x] is 0 where the pixel lies beyond the keystone's
// vanishing line. Plain lane-wise loops, so that the vector clones give the
// very bits of the scalar formulas.
struct GeometrieLigneRp {
    // Cosine and sine of the angle, vertical and horizontal keystone strength, the picture centre,
    // and the half sides by which offsets are normalised.
    float c, s, pv, ph, cx, cy, rx, ry;
};

__attribute__((target_clones("avx2", "default"))) void geometrieCoordsKeystone(const GeometrieLigneRp& k, int W, float y,
                                                                             float* sx, float* sy, uint8_t* ok) {
    const float ny = (y - k.cy) / k.ry;
    for (int x = 0; x < W; ++x) {
        const float nx = (float(x) - k.cx) / k.rx;
        // Inverting x' = x / (1 + ph * x) gives x = x' / (1 - ph * x'), hence the minus signs.
        // With ph = 0.5 and pv = 0, the right edge (nx = 1) has w = 0.5 and reads from twice its
        // distance to the centre.
        const float w = 1.0f - k.ph * nx - k.pv * ny;
        const float px = k.rx * nx / w, py = k.ry * ny / w;
        // The rotation is undone after the keystone, the reverse of the forward order, using the
        // transposed rotation matrix.
        sx[x] = k.cx + k.c * px + k.s * py;
        sy[x] = k.cy - k.s * px + k.c * py;
        // The division above has already run for every pixel, even where w is 0; this flag makes
        // the caller discard those positions. Leaving out a branch keeps the loop vectorisable.
        ok[x] = w > 0.05f;
    }
}

__attribute__((target_clones("avx2", "default"))) void geometrieCoordsRotation(const GeometrieLigneRp& k, int W, float y,
                                                                             float* sx, float* sy) {
    const float ey = y - k.cy;
    for (int x = 0; x < W; ++x) {
        const float px = float(x) - k.cx;
        sx[x] = k.cx + k.c * px + k.s * ey;
        sy[x] = k.cy - k.s * px + k.c * ey;
    }
}

// The inverse of keystone then straightening, in single precision; without
// keystone (ph = pv = 0) the plain rotation.
void warpRotatePerspective(ImageF32& image, double angleDeg, double perspVert, double perspHorz) {
    const int W = image.width, H = image.height;
    const float th = static_cast<float>(clampD(angleDeg, -45, 45) * kGeometriePi / 180.0);
    GeometrieLigneRp k{};
    k.c = std::cos(th);
    k.s = std::sin(th);
    // Full strength 100 gives 0.5. Clamps and factor have to match those in matriceDeformation, or
    // the picture would disagree with anything placed through the matrix.
    k.pv = static_cast<float>(clampD(perspVert, -100, 100) * 0.005);
    k.ph = static_cast<float>(clampD(perspHorz, -100, 100) * 0.005);
    const bool keystone = perspVert != 0 || perspHorz != 0;
    k.cx = float(W - 1) / 2.0f;
    k.cy = float(H - 1) / 2.0f;
    // Same floor of 1 as in matriceDeformation: a side of 2 pixels has cx = 0.5 but rx = 1.
    k.rx = std::max(k.cx, 1.0f);
    k.ry = std::max(k.cy, 1.0f);
    ImageF32 out = ImageF32::sansZeros(W, H);  // every pixel is written below
    const bool voies = simd::niveau() >= simd::Niveau::sse;
    const float* src = image.data.data();
    const std::size_t w3 = std::size_t(W) * 3;
    parallelForRows(H, [&](int y0, int y1) {
        std::vector<float> sx(static_cast<std::size_t>(W)), sy(static_cast<std::size_t>(W));
        // Starts at 1 because the rotation path never writes it; only the keystone path refreshes
        // it for each row.
        std::vector<uint8_t> ok(std::size_t(W), 1);
        for (int y = y0; y < y1; ++y) {
            float* d = out.row(y);
            if (keystone)
                geometrieCoordsKeystone(k, W, float(y), sx.data(), sy.data(), ok.data());
            else
                geometrieCoordsRotation(k, W, float(y), sx.data(), sy.data());
            for (int x = 0; x < W; ++x) {
                float* o = d + 3 * std::size_t(x);
                if (ok[std::size_t(x)])
                    geometrieEchantillon(src, W, H, w3, sx[std::size_t(x)], sy[std::size_t(x)], o, voies);
                else
                    o[0] = o[1] = o[2] = 0.0f;
            }
        }
    });
    image = std::move(out);
}

void rotate(ImageF32& image, double angleDeg) { warpRotatePerspective(image, angleDeg, 0, 0); }

void geometrieRecadrer(ImageF32& image, const DevelopParams::Geometry& g) {
    if (geometrie_detail::cadreComplet(g)) return;
    const auto c = geometrie_detail::cadre(g, image.width, image.height);
    // Catches crops that are not full as fractions but round to the whole picture, and saves a
    // copy.
    if (c.L == 0 && c.T == 0 && c.Rt >= image.width && c.B >= image.height) return;
    const int nw = int(c.Rt - c.L), nh = int(c.B - c.T);
    ImageF32 out(nw, nh);
    // The row and column offsets stay inside the image because cadre caps the edges at its size.
    for (int y = 0; y < nh; ++y)
        std::memcpy(out.row(y), image.row(int(c.T) + y) + 3 * std::size_t(c.L), std::size_t(nw) * 3 * sizeof(float));
    image = std::move(out);
}

}  // namespace

// Built for offsets from the centre, so rotations and scaling need no extra translation. A 4001 x
// 3001 picture gives rx = 2000, ry = 1500 and R = 2000.
std::array<double, 9> matriceDeformation(const DevelopParams::Geometry& g, double W, double H) {
    const double rx = std::max((W - 1) / 2, 1.0), ry = std::max((H - 1) / 2, 1.0), R = std::max(rx, ry);
    const auto& u = g.uprightH;
    // uprightH works on offsets divided by R. Multiplying its translation terms by R and dividing
    // its perspective terms by R converts it to pixels, so the same setting fits any resolution of
    // the picture.
    const std::array<double, 9> U{u[0], u[1], u[2] * R, u[3], u[4], u[5] * R, u[6] / R, u[7] / R, u[8]};
    const double th = clampD(g.angleDeg, -45, 45) * kGeometriePi / 180.0;
    const std::array<double, 9> Rz{std::cos(th), -std::sin(th), 0, std::sin(th), std::cos(th), 0, 0, 0, 1};
    const double ph = clampD(g.perspHorz, -100, 100) * 0.005, pv = clampD(g.perspVert, -100, 100) * 0.005;
    const std::array<double, 9> P{1, 0, 0, 0, 1, 0, ph / rx, pv / ry, 1};
    const double rho = clampD(g.rotation, -10, 10) * kGeometriePi / 180.0;
    const std::array<double, 9> Rr{std::cos(rho), -std::sin(rho), 0, std::sin(rho), std::cos(rho), 0, 0, 0, 1};
    const double S = clampD(g.echelle, 50, 150) / 100;
    const double a = clampD(g.aspect, -100, 100);
    // The stretch only enlarges, and the sign picks the axis: +100 widens by 1.5, -100 heightens
    // by 1.5, and +50 widens by about 1.22.
    const double k = std::pow(1.5, std::fabs(a) / 100);
    const double ax = a > 0 ? k : 1, ay = a < 0 ? k : 1;
    const std::array<double, 9> A{S * ax, 0, 0, 0, S * ay, 0, 0, 0, 1};
    // A shift of 100 moves the picture by half of R, 1000 pixels when R = 2000.
    const double tx = clampD(g.decalageX, -100, 100) * R / 200;
    // Negated because rows count downwards: a positive decalageY moves the picture up.
    const double ty = -clampD(g.decalageY, -100, 100) * R / 200;
    const std::array<double, 9> T{1, 0, tx, 0, 1, ty, 0, 0, 1};
    using mat3::product;
    // Read from right to left: upright, straightening, keystone, fine rotation, scale with aspect,
    // then shift. The factors do not commute, so changing their order changes the result.
    return product(product(product(product(product(T, A), Rr), P), Rz), U);
}

void applyGeometry(ImageF32& image, const DevelopParams::Geometry& g) {
    if (g == DevelopParams::Geometry{} || image.width < 2 || image.height < 2) return;
    // Turning comes before mirroring, so the flips act along the axes of the turned picture. The
    // warps then read the swapped width and height from the image itself.
    rotateQuarter(image, g.quarterTurns);
    if (g.flipH) flipHorizontal(image);
    if (g.flipV) flipVertical(image);
    if (geometrie_detail::deformationComplete(g))
        warpTransformation(image, g);
    else if (g.perspVert != 0 || g.perspHorz != 0)
        warpRotatePerspective(image, g.angleDeg, g.perspVert, g.perspHorz);
    else if (g.angleDeg != 0)
        rotate(image, g.angleDeg);
    // Comes last because the crop fractions refer to the warped picture, which has the same size
    // as the turned one.
    geometrieRecadrer(image, g);
}

}  // namespace vantorel::engine::ops
