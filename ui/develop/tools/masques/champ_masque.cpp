// Weights and tint of the mask field shown over the photo.

#include "ui/develop/tools/masques/champ_masque.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"
#include "engine/ops/masks/local_mask_weights.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::champ {

namespace {

using Type = LocalMask::Type;

// Computes the weight of a local mask at each pixel of a w by h field and turns the weights into a
// translucent tint. When besoinEchantillons says the picture matters, echantillonner first gathers
// one colour per field pixel, plus a flag for pixels off the picture. poidsChamp then fills a
// row-major plane through the shape functions, combines the components, applies range, inversion
// and off-picture zeros, and hands it to the engine's refinement; teinter maps the result to
// pixels. Work is split by rows, and a participant writes only its own rows. empreinteMasque
// condenses the mask's parameters into one number for comparison.
inline float lisse(float t) {
    t = t > 0.0f ? t : 0.0f;
    t = t < 1.0f ? t : 1.0f;
    return t * t * (3.0f - 2.0f * t);
}

// A byte of a 0xRRGGBB sample in [0, 1], and the sample's luminance. The
// loops below have no branch, so that they run on vector lanes.
inline float canal(std::uint32_t c, int decalage) { return float(int((c >> decalage) & 0xFFu)) / 255.0f; }
// The weights add up to 1 and apply to the stored bytes as they are, without linearising them:
// pure green 0x00FF00 gives 0.7152.
inline float luminance(std::uint32_t c) {
    return 0.2126f * canal(c, 16) + 0.7152f * canal(c, 8) + 0.0722f * canal(c, 0);
}
// Written so that a NaN fails the first comparison and becomes 0, which keeps the later conversion
// to an integer defined.
inline float borne01(float t) {
    t = t > 0.0f ? t : 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// Rows of a plane spread over the engine's row pool, at least ~64k pixels a participant.
template <typename F>
void parLignes(int w, int h, F&& f) {
    engine::ParallelOptions o;
    // For a field 1024 pixels wide this makes 64 rows the smallest share, so a small field is not
    // split at all.
    o.minWorkPerThread = 65536;
    o.workPerRow = w;
    engine::parallelForRows(h, [&](int debut, int fin) { f(debut, fin); }, o);
}

// These two shapes draw their weight from the picture's colours, the others from position or
// stored data.
bool estImage(Type t) { return t == Type::Luminance || t == Type::Color; }

// Projects each pixel centre on the segment from (x1, y1) to (x2, y2): 0 at the start and before
// it, 1 at the end and beyond. With x1 = 0.2, x2 = 0.6 and equal y, a pixel at u = 0.3 gets 0.1 *
// 0.4 / 0.16 = 0.25.
void lineaire(const LocalMask::Component& f, int w, int h, float* c) {
    const float dx = float(f.x2 - f.x1);
    const float dy = float(f.y2 - f.y1);
    const float d2 = dx * dx + dy * dy;
    // Ends that coincide give no direction and would divide by zero, so the whole plane is 0.
    if (d2 < 1e-12f) {
        std::fill(c, c + size_t(w) * h, 0.0f);
        return;
    }
    const float x1 = float(f.x1), y1 = float(f.y1);
    parLignes(w, h, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const float v = (float(y) + 0.5f) / float(h);
            // The vertical part of the projection is constant along a row and is computed once for
            // it.
            const float base = (v - y1) * dy;
            float* ligne = c + size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                const float u = (float(x) + 0.5f) / float(w);
                ligne[x] = std::clamp(((u - x1) * dx + base) / d2, 0.0f, 1.0f);
            }
        }
    });
}

// Works in distances scaled by the radii, so that the ellipse's edge lies at 1. k is the share of
// the radius that keeps full weight: with feather 0.4, k is 0.6, and a pixel at distance 0.8 is
// halfway down the slope and gets 0.5.
void radial(const LocalMask::Component& f, int w, int h, float* c) {
    const float k = 1.0f - std::clamp(float(f.feather), 0.0f, 1.0f);
    // The sign of a radius is ignored, and its floor keeps the inverse finite for a flat ellipse.
    const float irx = 1.0f / std::max(std::abs(float(f.rx)), 0.0001f);
    const float iry = 1.0f / std::max(std::abs(float(f.ry)), 0.0001f);
    const float cx = float(f.cx), cy = float(f.cy);
    parLignes(w, h, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const float dv = ((float(y) + 0.5f) / float(h) - cy) * iry;
            float* ligne = c + size_t(y) * w;
            // Without feather the slope has no width and inv would divide by zero, so the edge is
            // a plain test.
            if (k >= 1.0f) {
                for (int x = 0; x < w; ++x) {
                    const float du = ((float(x) + 0.5f) / float(w) - cx) * irx;
                    ligne[x] = du * du + dv * dv < 1.0f ? 1.0f : 0.0f;
                }
            } else {
                const float inv = 1.0f / (1.0f - k);
                for (int x = 0; x < w; ++x) {
                    const float du = ((float(x) + 0.5f) / float(w) - cx) * irx;
                    ligne[x] = 1.0f - lisse((std::sqrt(du * du + dv * dv) - k) * inv);
                }
            }
        }
    });
}

// Paints the dabs in list order over a plane set to 0. Radii are fractions of the field's width,
// and vertical distances are scaled by the aspect so that a dab stays round in pixels: on a 200 by
// 100 field, radius 0.1 reaches 20 pixels both ways.
void pinceau(const std::vector<LocalMask::BrushDab>& dabs, int w, int h, float* c) {
    std::fill(c, c + size_t(w) * h, 0.0f);
    // One dab that erases, or whose flow or density is not 1, sends the whole list through the
    // general path; otherwise overlapping dabs simply keep the larger weight.
    bool simple = true;
    for (const auto& d : dabs)
        if (d.erase || d.flow != 1.0 || d.density != 1.0) simple = false;
    const float aspect = float(h) / float(w);
    parLignes(w, h, [&](int a, int b) {
        // The dabs are the outer loop inside each share of rows, so every row receives them in
        // list order. An erasing dab must come after what it erases.
        for (const auto& d : dabs) {
            const double rho = std::max(std::abs(d.radius), 0.0001);
            const float r = float(rho);
            const float coeur = float(rho * std::clamp(d.hardness, 0.0, 1.0));
            // Bounds of the dab in pixels, cut to this participant's rows and to the field. The
            // extra pixel on each side absorbs rounding, since the distance test below decides the
            // actual weight.
            const int y0 = std::max(a, int(std::floor(h * (d.y - rho * w / h))) - 1);
            const int y1 = std::min(b - 1, int(std::ceil(h * (d.y + rho * w / h))) + 1);
            const int x0 = std::max(0, int(std::floor(w * (d.x - rho))) - 1);
            const int x1 = std::min(w - 1, int(std::ceil(w * (d.x + rho))) + 1);
            if (y0 > y1 || x0 > x1) continue;
            const float fl = float(std::clamp(d.flow, 0.0, 1.0));
            const float g = float(std::clamp(d.density, 0.0, 1.0));
            const float dx0 = float(d.x), dy0 = float(d.y);
            // At hardness 1 the core fills the disc and etendue is 0. The hard cases are tested
            // apart, so the divisions by etendue are not reached then.
            const bool dur = coeur >= r;
            const float etendue = r - coeur;
            for (int y = y0; y <= y1; ++y) {
                const float dv = ((float(y) + 0.5f) / float(h) - dy0) * aspect;
                float* ligne = c + size_t(y) * w;
                const float dv2 = dv * dv;
                if (simple && dur) {
                    const float c2 = coeur * coeur;
                    for (int x = x0; x <= x1; ++x) {
                        const float du = (float(x) + 0.5f) / float(w) - dx0;
                        ligne[x] = du * du + dv2 < c2 ? 1.0f : ligne[x];
                    }
                } else if (simple) {
                    // Branch-free: outside the disc the smoothstep gives 0, inside the core 1.
                    const float inv = 1.0f / etendue;
                    for (int x = x0; x <= x1; ++x) {
                        const float du = (float(x) + 0.5f) / float(w) - dx0;
                        const float k = 1.0f - lisse((std::sqrt(du * du + dv2) - coeur) * inv);
                        ligne[x] = std::max(ligne[x], k);
                    }
                } else {
                    for (int x = x0; x <= x1; ++x) {
                        const float du = (float(x) + 0.5f) / float(w) - dx0;
                        const float dist = std::sqrt(du * du + dv2);
                        const float k = dur ? (dist < coeur ? 1.0f : 0.0f) : 1.0f - lisse((dist - coeur) / etendue);
                        if (k <= 0.0f) continue;
                        float& v = ligne[x];
                        // Erasing scales the weight down, by half at the core for a flow of 0.5.
                        // Painting moves it towards the density, which acts as a ceiling: with
                        // flow 0.5 and density 0.8, two passes over an empty pixel give 0.4, then
                        // 0.6. A weight already above the density is left as it is.
                        if (d.erase)
                            v = v * (1.0f - fl * k);
                        else if (g > v)
                            v = v + fl * k * (g - v);
                    }
                }
            }
        }
    });
}

ARL_KERNEL_CLONES void luminanceLigne(const std::uint32_t* __restrict px, std::size_t n, float lo, float hi, float fe,
                                      float* __restrict c) {
    // Without feather the weight is 1 for lo <= l < hi and 0 elsewhere; the other branch would
    // divide by zero.
    if (fe == 0.0f) {
        for (std::size_t i = 0; i < n; ++i) {
            const float l = luminance(px[i]);
            const float A = l < lo ? 0.0f : 1.0f;
            const float B = l < hi ? 0.0f : 1.0f;
            c[i] = A * (1.0f - B);
        }
    } else {
        // The slopes lie outside the range, so luminances from lo to hi keep full weight. With lo
        // = 0.4 and fe = 0.2, the rise starts at 0.2 and a luminance of 0.3 gets 0.5.
        const float bas = lo - fe;
        for (std::size_t i = 0; i < n; ++i) {
            const float l = luminance(px[i]);
            c[i] = lisse((l - bas) / fe) * (1.0f - lisse((l - hi) / fe));
        }
    }
}

void luminanceForme(const LocalMask::Component& f, int w, int h, const Echantillons* e, float* c) {
    const size_t n = size_t(w) * h;
    // Without a sample for each pixel the shape selects nothing, rather than reading past the end.
    if (!e || e->px.size() < n) {
        std::fill(c, c + n, 0.0f);
        return;
    }
    const float lo = std::clamp(float(f.lumMin), 0.0f, 1.0f);
    const float hi = std::clamp(float(f.lumMax), 0.0f, 1.0f);
    const float fe = std::clamp(float(f.lumFeather), 0.0f, 0.5f);
    parLignes(w, h, [&](int a, int b) {
        luminanceLigne(e->px.data() + size_t(a) * w, size_t(b - a) * w, lo, hi, fe, c + size_t(a) * w);
    });
}

// Hue in degrees [0, 360) and saturation of HSV, lane by lane: every branch
// is computed and the right one selected. Where the red channel is the
// largest, (G - B) / delta lies in [-1, 1], where fmod(x, 6) is x.
ARL_KERNEL_CLONES void couleurLigne(const std::uint32_t* __restrict px, std::size_t n, float h0, float hr, float sm,
                                    float* __restrict c) {
    for (std::size_t i = 0; i < n; ++i) {
        const float R = canal(px[i], 16), G = canal(px[i], 8), Bl = canal(px[i], 0);
        const float M0 = R > G ? R : G;
        const float M = M0 > Bl ? M0 : Bl;
        const float m0 = G < R ? G : R;
        const float m = Bl < m0 ? Bl : m0;
        const float delta = M - m;
        // Near black the ratio means nothing, so the saturation is set to 0 there.
        const float s = M > 1e-6f ? delta / M : 0.0f;
        // For a grey pixel delta is 0 and these divisions give NaN or infinity. They are still
        // computed to keep the loop free of branches, and teinte drops them below.
        const float tR = (G - Bl) / delta;
        const float tG = (Bl - R) / delta + 2.0f;
        const float tB = (R - G) / delta + 4.0f;
        float t = (M == R ? tR : M == G ? tG : tB) * 60.0f;
        t = t < 0.0f ? t + 360.0f : t;
        const float teinte = delta > 1e-6f ? t : 0.0f;
        float dd = std::abs(teinte - h0);
        // Hue is a circle, so the shorter way round counts: 350 and 10 differ by 20, not 340.
        dd = dd > 180.0f ? 360.0f - dd : dd;
        // The weight falls from the chosen hue itself, with no flat part, and reaches 0 at hr; the
        // saturation factor is full from sm up. A hue 15 degrees away with a range of 30, at half
        // of sm, gets 0.5 * 0.5 = 0.25.
        c[i] = (1.0f - lisse(dd / hr)) * lisse(s / sm);
    }
}

void couleurForme(const LocalMask::Component& f, int w, int h, const Echantillons* e, float* c) {
    const size_t n = size_t(w) * h;
    if (!e || e->px.size() < n) {
        std::fill(c, c + n, 0.0f);
        return;
    }
    const float h0 = std::clamp(float(f.hueDeg), 0.0f, 360.0f);
    // The floors keep both divisions of couleurLigne finite. Even with a minimum saturation of 0,
    // a pure grey has saturation 0 and so weight 0.
    const float hr = std::max(float(f.hueRange), 1.0f);
    const float sm = std::max(float(f.satMin), 0.001f);
    parLignes(w, h, [&](int a, int b) {
        couleurLigne(e->px.data() + size_t(a) * w, size_t(b - a) * w, h0, hr, sm, c + size_t(a) * w);
    });
}

void rasterForme(const engine::ops::RasterMaskData& raster, int w, int h, float* c) {
    // One sampler is built before the split and shared by all the rows.
    const engine::ops::RasterEchantillonneur ech(raster);
    parLignes(w, h, [&](int a, int b) {
        for (int y = a; y < b; ++y) ech.ligne(0, w, w, (float(y) + 0.5f) / float(h), c + size_t(y) * w);
    });
}

// One row of samples: the picture place of each field pixel from its node
// span (a + d t), then the nearest picture pixel, or 0 and outside off the
// picture. Pixels [debut, n); the picture holds fewer than 2^31 pixels.
void echantillonnerLigneSimple(const std::uint32_t* __restrict pixels, int iw, int ih, int pas,
                               const float* __restrict ax, const float* __restrict dx, const float* __restrict ay,
                               const float* __restrict dy, const float* __restrict t, size_t debut, size_t n,
                               std::uint32_t* __restrict ligne, std::uint8_t* __restrict dedans) {
    const float fw = float(iw), fh = float(ih);
    for (size_t x = debut; x < n; ++x) {
        const float rx = ax[x] + dx[x] * t[x];
        const float ry = ay[x] + dy[x] * t[x];
        // Joined with & so that no branch is needed. A NaN place, left by a node without an
        // answer, fails the comparisons and counts as off the picture.
        const bool sur = (rx >= 0.0f) & (rx < 1.0f) & (ry >= 0.0f) & (ry < 1.0f);
        // Off-picture places are replaced by 0 before the conversion, as turning NaN or a huge
        // float into an int is undefined. The upper bound catches a place just under 1 whose
        // product rounds up to the width.
        const int px = std::min(int((sur ? rx : 0.0f) * fw), iw - 1);
        const int py = std::min(int((sur ? ry : 0.0f) * fh), ih - 1);
        // Pixel 0 is read for an off-picture place, then discarded on the next line. The mask
        // drops the top byte and leaves 0xRRGGBB.
        const std::uint32_t v = pixels[py * pas + px] & 0xFFFFFFu;
        ligne[x] = sur ? v : 0u;
        dedans[x] = sur ? 1 : 0;
    }
}

// The same eight pixels at a time: the same float steps, the same
// truncation, and a masked gather that reads nothing off the picture.
ARL_SIMD_AVX2 void echantillonnerLigneAvx2(const std::uint32_t* __restrict pixels, int iw, int ih, int pas,
                                           const float* __restrict ax, const float* __restrict dx,
                                           const float* __restrict ay, const float* __restrict dy,
                                           const float* __restrict t, size_t n, std::uint32_t* __restrict ligne,
                                           std::uint8_t* __restrict dedans) {
    namespace simd = engine::simd;
    using simd::F8;
    using simd::I8;
    // Eight 0/1 bytes from the eight bits of a lane mask.
    static constexpr auto kOctetsMasque = [] {
        std::array<std::uint64_t, 256> v{};
        // Bit k of the index becomes byte k of the entry: 5, with bits 0 and 2 set, gives
        // 0x010001, so that the flags of eight pixels are stored in one copy.
        for (unsigned b = 0; b < 256; ++b)
            for (unsigned k = 0; k < 8; ++k) v[b] |= std::uint64_t((b >> k) & 1u) << (8 * k);
        return v;
    }();
    const F8 fw = F8{} + float(iw), fh = F8{} + float(ih);
    const I8 maxX = I8{} + (iw - 1), maxY = I8{} + (ih - 1);
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        const F8 tt = simd::chargerVoiesAvx2<F8>(t + x);
        const F8 rx = simd::chargerVoiesAvx2<F8>(ax + x) + simd::chargerVoiesAvx2<F8>(dx + x) * tt;
        const F8 ry = simd::chargerVoiesAvx2<F8>(ay + x) + simd::chargerVoiesAvx2<F8>(dy + x) * tt;
        const I8 sur = (rx >= 0.0f) & (rx < 1.0f) & (ry >= 0.0f) & (ry < 1.0f);
        // The lane mask is applied to the bits of the float, which turns an off-picture or NaN
        // lane into 0 before the conversion.
        const I8 px = simd::minAvx2(__builtin_convertvector(F8(I8(rx) & sur) * fw, I8), maxX);
        const I8 py = simd::minAvx2(__builtin_convertvector(F8(I8(ry) & sur) * fh, I8), maxY);
        const I8 v = simd::rassemblerSous(reinterpret_cast<const std::int32_t*>(pixels), py * pas + px, sur);
        simd::rangerVoiesAvx2(ligne + x, I8(v & 0xFFFFFF));
        const std::uint64_t octets = kOctetsMasque[simd::bitsVoies(sur)];
        std::memcpy(dedans + x, &octets, 8);
    }
    // The remaining pixels, fewer than eight, go through the scalar version: with n = 21 the loop
    // above stops at 16 and five are left.
    echantillonnerLigneSimple(pixels, iw, ih, pas, ax, dx, ay, dy, t, x, n, ligne, dedans);
}

void echantillonnerLigne(const std::uint32_t* pixels, int iw, int ih, int pas, const float* ax, const float* dx,
                         const float* ay, const float* dy, const float* t, size_t n, std::uint32_t* ligne,
                         std::uint8_t* dedans) {
    // Both versions must give the same pixels, so that the field does not depend on the processor.
    if (engine::simd::niveau() == engine::simd::Niveau::avx2) {
        echantillonnerLigneAvx2(pixels, iw, ih, pas, ax, dx, ay, dy, t, n, ligne, dedans);
        return;
    }
    echantillonnerLigneSimple(pixels, iw, ih, pas, ax, dx, ay, dy, t, 0, n, ligne, dedans);
}

}  // namespace

// Takes the nearest picture pixel for each field pixel. versRendu is asked only at nodes eight
// pixels apart, and the places between them are interpolated. It is called from the row pool, so
// it must stand concurrent calls. Invalid sizes leave both vectors empty, which the users of the
// samples treat as having none.
void echantillonner(const std::uint32_t* pixels, int iw, int ih, int pas, int w, int h,
                    const std::function<bool(double u, double v, double* x, double* y)>& versRendu, Echantillons& e) {
    e.px.clear();
    e.dedans.clear();
    // The bound on pas * ih lets the row functions compute pixel indices as int without overflow.
    if (!pixels || iw < 1 || ih < 1 || w < 1 || h < 1 || pas < iw || std::int64_t(pas) * ih > INT_MAX) return;
    constexpr int kPas = 8;
    // The last node sits on the last pixel instead of past it: 20 columns give four nodes, at 0,
    // 8, 16 and 19.
    const int gw = (w - 1 + kPas - 1) / kPas + 1;
    const int gh = (h - 1 + kPas - 1) / kPas + 1;
    const auto noeud = [](int k, int n) { return std::min(k * kPas, n - 1); };
    // Node positions; NaN where the mapping has no answer.
    std::vector<float> nx(size_t(gw) * gh), ny(size_t(gw) * gh);
    engine::ParallelOptions po;
    po.minWorkPerThread = 4096;
    po.workPerRow = gw;
    engine::parallelForRows(gh, [&](int debut, int fin) {
        for (int j = debut; j < fin; ++j)
            for (int i = 0; i < gw; ++i) {
                double x = 0, y = 0;
                const bool ok = versRendu((noeud(i, w) + 0.5) / w, (noeud(j, h) + 0.5) / h, &x, &y);
                // NaN spreads through the interpolation, so every pixel of a cell that touches
                // such a node ends up off the picture.
                nx[size_t(j) * gw + i] = ok ? float(x) : NAN;
                ny[size_t(j) * gw + i] = ok ? float(y) : NAN;
            }
    }, po);
    // Per column: the node span it lies in and its place along it, the same
    // for every row. With a single column of nodes the step is 0 x 0 (which
    // may only turn a -0 place into +0, the same pixel).
    std::vector<int> colonneNoeud(static_cast<size_t>(w));
    std::vector<float> colonneT(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        // The last column belongs to the span before it, at its far end: with 17 columns and nodes
        // at 0, 8 and 16, pixel 16 uses the span from 8 with a place of 1.
        const int i = gw > 1 ? std::min(x / kPas, gw - 2) : 0;
        const int xa = noeud(i, w);
        const int xb = gw > 1 ? noeud(i + 1, w) : xa;
        colonneNoeud[size_t(x)] = i;
        colonneT[size_t(x)] = xb > xa ? float(x - xa) / float(xb - xa) : 0.0f;
    }
    const size_t n = size_t(w) * h;
    e.px.resize(n);
    e.dedans.resize(n);
    parLignes(w, h, [&](int debut, int fin) {
        // Scratch rows local to this share, so the participants do not write over each other's.
        std::vector<float> lx(static_cast<size_t>(gw) + 1), ly(static_cast<size_t>(gw) + 1);
        std::vector<float> ax(static_cast<size_t>(w)), dx(static_cast<size_t>(w));
        std::vector<float> ay(static_cast<size_t>(w)), dy(static_cast<size_t>(w));
        for (int y = debut; y < fin; ++y) {
            // The row's node values, then straight steps between nodes.
            const int j0 = std::min(y / kPas, gh - 1);
            // On the last node row both indices are equal, yb is ya and ty stays 0.
            const int j1 = std::min(j0 + 1, gh - 1);
            const int ya = noeud(j0, h), yb = noeud(j1, h);
            const float ty = yb > ya ? float(y - ya) / float(yb - ya) : 0.0f;
            for (int i = 0; i < gw; ++i) {
                lx[size_t(i)] = nx[size_t(j0) * gw + i] * (1 - ty) + nx[size_t(j1) * gw + i] * ty;
                ly[size_t(i)] = ny[size_t(j0) * gw + i] * (1 - ty) + ny[size_t(j1) * gw + i] * ty;
            }
            // One more entry repeats the last node, so that lx[i + 1] exists even with a single
            // column, with a step of 0.
            lx[size_t(gw)] = lx[size_t(gw) - 1];
            ly[size_t(gw)] = ly[size_t(gw) - 1];
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(colonneNoeud[size_t(x)]);
                ax[size_t(x)] = lx[i];
                dx[size_t(x)] = lx[i + 1] - lx[i];
                ay[size_t(x)] = ly[i];
                dy[size_t(x)] = ly[i + 1] - ly[i];
            }
            echantillonnerLigne(pixels, iw, ih, pas, ax.data(), dx.data(), ay.data(), dy.data(), colonneT.data(),
                                size_t(w), e.px.data() + size_t(y) * w, e.dedans.data() + size_t(y) * w);
        }
    });
}

// Tells whether poidsChamp will need picture samples for this mask. The mask's own type counts
// even when it has components, so samples may be gathered and then not used.
bool besoinEchantillons(const LocalMask& m) {
    if (estImage(m.type) || m.rangeLumMin > 0 || m.rangeLumMax < 1) return true;
    for (const auto& k : m.components)
        if (estImage(k.type)) return true;
    return false;
}

// The mask's own geometry as a component, so that poidsForme handles both. Range, inversion and
// refinement are left out because poidsChamp applies them to the whole mask. The dabs and raster
// are copied, and a new shape field must be added here to take effect.
LocalMask::Component formePropre(const LocalMask& m) {
    LocalMask::Component f;
    f.type = m.type;
    f.x1 = m.x1;
    f.y1 = m.y1;
    f.x2 = m.x2;
    f.y2 = m.y2;
    f.cx = m.cx;
    f.cy = m.cy;
    f.rx = m.rx;
    f.ry = m.ry;
    f.feather = m.feather;
    f.dabs = m.dabs;
    f.lumMin = m.lumMin;
    f.lumMax = m.lumMax;
    f.lumFeather = m.lumFeather;
    f.hueDeg = m.hueDeg;
    f.hueRange = m.hueRange;
    f.satMin = m.satMin;
    f.raster = m.raster;
    return f;
}

// Writes all w * h weights of c whatever the type, as the caller's scratch plane still holds the
// previous component. A type without a case here gives 0.
void poidsForme(const LocalMask::Component& forme, int w, int h, const Echantillons* e, float* c) {
    switch (forme.type) {
    case Type::Linear: lineaire(forme, w, h, c); return;
    case Type::Radial: radial(forme, w, h, c); return;
    case Type::Brush: pinceau(forme.dabs, w, h, c); return;
    case Type::Luminance: luminanceForme(forme, w, h, e, c); return;
    case Type::Color: couleurForme(forme, w, h, e, c); return;
    case Type::Raster: rasterForme(forme.raster, w, h, c); return;
    default: std::fill(c, c + size_t(w) * h, 0.0f); return;
    }
}

namespace {

ARL_KERNEL_CLONES void plageLuminanceLigne(const std::uint32_t* __restrict px, size_t n, float lo, float hi,
                                           float* __restrict p) {
    // Same form as luminanceLigne but with fixed slopes of 0.05, multiplied into the weights
    // already there. With lo = 0.3, a luminance of 0.275 halves the weight.
    const float bas = lo - 0.05f;
    for (size_t i = 0; i < n; ++i) {
        const float l = luminance(px[i]);
        p[i] *= lisse((l - bas) / 0.05f) * (1.0f - lisse((l - hi) / 0.05f));
    }
}

ARL_KERNEL_CLONES void finirLigne(const std::uint8_t* __restrict dedans, size_t n, bool inverse,
                                  float* __restrict p) {
    // The inversion comes first: done after the zeros, it would bring the area off the picture to
    // full weight.
    if (inverse)
        for (size_t i = 0; i < n; ++i) p[i] = 1.0f - p[i];
    if (dedans)
        for (size_t i = 0; i < n; ++i) p[i] = dedans[i] ? p[i] : 0.0f;
}

// Merges one component into the running plane. From p = 0.8 and c = 0.25, Add keeps the larger,
// 0.8; Sub gives 0.8 * 0.75 = 0.6; Inter gives 0.2. The plane starts at 0, so a Sub or Inter
// placed before any Add leaves it at 0.
ARL_KERNEL_CLONES void combinerLigne(const float* __restrict c, size_t n, bool inverse, LocalMask::ComponentOp op,
                                     float* __restrict p) {
    switch (op) {
    case LocalMask::ComponentOp::Add:
        for (size_t i = 0; i < n; ++i) p[i] = std::max(p[i], inverse ? 1.0f - c[i] : c[i]);
        break;
    case LocalMask::ComponentOp::Sub:
        for (size_t i = 0; i < n; ++i) p[i] *= 1.0f - (inverse ? 1.0f - c[i] : c[i]);
        break;
    case LocalMask::ComponentOp::Inter:
        for (size_t i = 0; i < n; ++i) p[i] *= inverse ? 1.0f - c[i] : c[i];
        break;
    }
}

}  // namespace

// Fills poids with the finished weights of the mask. Components, when there are some, replace the
// mask's own shape; a depth mask without components goes through the engine. Samples may be null:
// shapes based on colour are then 0, and neither the range nor the off-picture zeros apply. The
// result returned is that of the refinement.
bool poidsChamp(const LocalMask& m, int w, int h, const Echantillons* e, std::vector<float>& poids) {
    const size_t n = size_t(w) * h;
    if (!m.components.empty()) {
        poids.assign(n, 0.0f);
        // The caller's scratch plane, named before the row pool reads it (a
        // thread_local named inside the rows would be each worker's own).
        static thread_local std::vector<float> plan;
        plan.resize(n);
        float* const c = plan.data();
        for (const auto& k : m.components) {
            poidsForme(k, w, h, e, c);
            parLignes(w, h, [&](int a, int b) {
                combinerLigne(c + size_t(a) * w, size_t(b - a) * w, k.invert, k.op, poids.data() + size_t(a) * w);
            });
        }
    } else if (m.type != Type::Depth) {
        // The own shape, written in full, without copying its dabs or raster.
        poids.resize(n);
        if (m.type == Type::Brush) {
            pinceau(m.dabs, w, h, poids.data());
        } else if (m.type == Type::Raster) {
            rasterForme(m.raster, w, h, poids.data());
        } else {
            LocalMask::Component f = formePropre(m);
            poidsForme(f, w, h, e, poids.data());
        }
    } else {
        // These settings are neutralised in the copy because they are applied below to every kind
        // of mask. Left in, an inversion would be done twice and cancel itself.
        LocalMask copie = m;
        copie.inverted = false;
        copie.rangeLumMin = 0;
        copie.rangeLumMax = 1;
        copie.featherRadius = 0;
        copie.edgeAmount = 0;
        std::vector<float> d = engine::ops::localMaskWeights(copie, w, h, nullptr, nullptr);
        // A result of another size is not usable as this field and counts as no selection.
        if (d.size() == n)
            poids.swap(d);
        else
            poids.assign(n, 0.0f);
    }
    // Luminance range, inversion, off-picture zeros, in that order.
    const bool echantillons = e && e->px.size() >= n;
    const bool plage = echantillons && (m.rangeLumMin > 0 || m.rangeLumMax < 1);
    const std::uint8_t* dedans = echantillons && e->dedans.size() == n ? e->dedans.data() : nullptr;
    if (plage || m.inverted || dedans) {
        const float lo = std::clamp(float(m.rangeLumMin), 0.0f, 1.0f);
        const float hi = std::clamp(float(m.rangeLumMax), 0.0f, 1.0f);
        parLignes(w, h, [&](int a, int b) {
            const size_t i0 = size_t(a) * w, k = size_t(b - a) * w;
            if (plage) plageLuminanceLigne(e->px.data() + i0, k, lo, hi, poids.data() + i0);
            finirLigne(dedans ? dedans + i0 : nullptr, k, m.inverted, poids.data() + i0);
        });
    }
    // The refinement runs last, on weights that already hold the range, the inversion and the
    // off-picture zeros.
    return engine::ops::refineLocalMaskWeights(poids, w, h, m, nullptr);
}

// The tint's alpha and premultiplied channels computed per pixel
// (v / 255 of an integer below 2^16 is exact in integer division).
ARL_KERNEL_CLONES void teinterLigne(const float* __restrict src, int n, float echelle, std::uint32_t* __restrict dst) {
    for (int x = 0; x < n; ++x) {
        const float v = borne01(src[x]) * echelle;
        // Rounds to the nearest integer: a weight of 0.5 at full opacity gives an alpha of 40.
        const std::uint32_t al = std::uint32_t(int(v + 0.5f));
        dst[x] = pixelTeinte(al);
    }
}

void teinter(const std::vector<float>& poids, double opacite, std::uint32_t* pixels, int w, int h, int pas) {
    const float a = float(std::clamp(opacite, 0.0, 100.0) / 100.0);
    // A full weight at 100 percent opacity stops at alpha 80 of 255, which keeps the photo visible
    // under the tint; at 50 percent it stops at 40. pas counts pixels, not bytes.
    const float echelle = a * 80.0f;
    parLignes(w, h, [&](int d, int f) {
        for (int y = d; y < f; ++y) teinterLigne(poids.data() + size_t(y) * w, w, echelle, pixels + size_t(y) * pas);
    });
}

// Covers the raster's sizes, border, weights and patches, in order. The counts are folded in
// before the contents, so that bytes moving from one list to the next change the result.
std::uint64_t empreinteRaster(const engine::ops::RasterMaskData& r) {
    std::uint64_t h = kGraine;
    const auto octets = [&h](const std::vector<std::uint8_t>& v) {
        h = plier(h, double(v.size()));
        // Eight bytes a step, then the tail.
        std::uint64_t acc = 0x9E3779B97F4A7C15ull;
        size_t i = 0;
        for (; i + 8 <= v.size(); i += 8) {
            std::uint64_t mot;
            // Copied rather than cast, since the bytes need not be aligned for a 64-bit read.
            std::memcpy(&mot, v.data() + i, 8);
            acc = (acc ^ mot) * 0x100000001B3ull;
            acc ^= acc >> 29;
        }
        for (; i < v.size(); ++i) acc = (acc ^ v[i]) * 0x100000001B3ull;
        // plier is given doubles, which hold 53 bits exactly, so the 64-bit value is folded in two
        // parts: its upper 53 bits, then its lower 11.
        h = plier(h, double(acc >> 11));
        h = plier(h, double(acc & 0x7FF));
    };
    h = plier(h, r.width);
    h = plier(h, r.height);
    h = plier(h, r.bord);
    octets(r.weights);
    h = plier(h, double(r.rustines.size()));
    for (const auto& p : r.rustines) {
        h = plier(h, p.rect.x0);
        h = plier(h, p.rect.y0);
        h = plier(h, p.rect.x1);
        h = plier(h, p.rect.y1);
        h = plier(h, p.width);
        h = plier(h, p.height);
        octets(p.weights);
    }
    return h;
}

namespace {

template <typename Forme>
std::uint64_t plierForme(std::uint64_t h, const Forme& f) {
    // The mask and its components share these field names, so one template serves both. A field
    // that changes the shape must be listed here, or editing it would leave the fingerprint as it
    // was.
    for (double v : {f.x1, f.y1, f.x2, f.y2, f.cx, f.cy, f.rx, f.ry, f.feather}) h = plier(h, v);
    for (double v : {f.lumMin, f.lumMax, f.lumFeather, f.hueDeg, f.hueRange, f.satMin}) h = plier(h, v);
    h = plier(h, double(f.dabs.size()));
    for (const auto& d : f.dabs)
        for (double v : {d.x, d.y, d.radius, d.hardness, d.flow, d.density, d.erase ? 1.0 : 0.0}) h = plier(h, v);
    return h;
}

}  // namespace

// Two masks that differ in a value folded here should give different numbers, apart from a chance
// collision. The opacity and the selection are included although the weights do not depend on
// them. Order counts, so swapping two components changes the result.
std::uint64_t empreinteMasque(const LocalMask& m, int selection) {
    std::uint64_t h = kGraine;
    h = plier(h, double(int(m.type)));
    h = plierForme(h, m);
    for (double v : {m.depth.min, m.depth.max, m.depth.feather, m.depth.volume.x, m.depth.volume.y,
                     m.depth.volume.radius})
        h = plier(h, v);
    h = plier(h, double(m.depth.map.size()));
    h = plier(h, double(m.components.size()));
    for (const auto& k : m.components) {
        h = plier(h, double(int(k.type)));
        h = plierForme(h, k);
        h = plier(h, double(int(k.op)));
        h = plier(h, k.invert ? 1.0 : 0.0);
    }
    h = plier(h, m.inverted ? 1.0 : 0.0);
    h = plier(h, m.opacity);
    h = plier(h, double(0xFF4A7A8Fu));
    h = plier(h, m.rangeLumMin);
    h = plier(h, m.rangeLumMax);
    h = plier(h, m.edgeAmount);
    h = plier(h, m.featherRadius);
    h = plier(h, double(selection));
    // Raster contents: a refined selection shows its new field.
    if (m.type == LocalMask::Type::Raster || !engine::ops::rasterMaskVide(m.raster))
        h = plier(h, double(empreinteRaster(m.raster) >> 11));
    for (const auto& k : m.components)
        if (k.type == LocalMask::Type::Raster || !engine::ops::rasterMaskVide(k.raster))
            h = plier(h, double(empreinteRaster(k.raster) >> 11));
    return h;
}

}  // namespace vantorel::champ
