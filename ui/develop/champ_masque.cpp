// Weights and tint of the mask field shown over the photo.

#include "ui/develop/champ_masque.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compute/row_pool.h"
#include "engine/ops/masks/local_mask_weights.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::champ {

namespace {

using Type = LocalMask::Type;

// Smoothstep of t clamped to [0, 1], flat at both ends so a fade joins its plateaus without a
// crease: 0.25 gives 0.0625 * 2.5 = 0.15625. A NaN fails the first comparison and counts as 0.
inline float lisse(float t) {
    t = t > 0.0f ? t : 0.0f;
    t = t < 1.0f ? t : 1.0f;
    return t * t * (3.0f - 2.0f * t);
}

// Bytes to [0, 1] and the luminance of a 0xRRGGBB sample.
struct Octets {
    float v[256];
    Octets() {
        for (int i = 0; i < 256; ++i) v[i] = float(i) / 255.0f;
    }
};
// Filled during static initialization and only read afterwards, so row workers share it without a
// lock.
const Octets kOctets;
inline float canal(std::uint32_t c, int decalage) { return kOctets.v[(c >> decalage) & 0xFF]; }
// Rec. 709 weights applied to the stored channel values, with no transfer curve undone. They sum
// to 1, so a grey keeps its own level: 0x808080 gives 128 / 255, about 0.502.
inline float luminance(std::uint32_t c) {
    return 0.2126f * canal(c, 16) + 0.7152f * canal(c, 8) + 0.0722f * canal(c, 0);
}

// Rows of a plane spread over the engine's row pool, at least ~64k pixels a participant.
template <typename F>
void parLignes(int w, int h, F&& f) {
    // f gets half-open row ranges and may run on several threads at once, so a body must write
    // only to rows debut to fin - 1. With w = 1024 the minimum share is 64 rows.
    engine::ParallelOptions o;
    o.minWorkPerThread = 65536;
    o.workPerRow = w;
    engine::parallelForRows(h, [&](int debut, int fin) { f(debut, fin); }, o);
}

// The two types whose weight comes from the sampled photo rather than from geometry; without
// samples they yield 0 everywhere.
bool estImage(Type t) { return t == Type::Luminance || t == Type::Color; }

// Projects each pixel centre onto the segment from (x1, y1) to (x2, y2), in fractions of width and
// height: 0 at the first point and before it, 1 at the second and beyond.
void lineaire(const LocalMask::Component& f, int w, int h, float* c) {
    const float dx = float(f.x2 - f.x1);
    const float dy = float(f.y2 - f.y1);
    const float d2 = dx * dx + dy * dy;
    // A segment of almost no length has no direction and would divide by about zero below, so the
    // plane is empty.
    if (d2 < 1e-12f) {
        std::fill(c, c + size_t(w) * h, 0.0f);
        return;
    }
    const float x1 = float(f.x1), y1 = float(f.y1);
    parLignes(w, h, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const float v = (float(y) + 0.5f) / float(h);
            const float base = (v - y1) * dy;
            float* ligne = c + size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                const float u = (float(x) + 0.5f) / float(w);
                ligne[x] = std::clamp(((u - x1) * dx + base) / d2, 0.0f, 1.0f);
            }
        }
    });
}

// Distance from the centre in units of the two radii, so the ellipse's edge lies at 1. Weight is 1
// up to k and fades to 0 at the edge: feather 0.5 gives k = 0.5, and distance 0.75 gives 1 -
// lisse(0.5) = 0.5.
void radial(const LocalMask::Component& f, int w, int h, float* c) {
    const float k = 1.0f - std::clamp(float(f.feather), 0.0f, 1.0f);
    // The sign of a radius is ignored, and the floor keeps a zero radius from dividing by zero.
    const float irx = 1.0f / std::max(std::abs(float(f.rx)), 0.0001f);
    const float iry = 1.0f / std::max(std::abs(float(f.ry)), 0.0001f);
    const float cx = float(f.cx), cy = float(f.cy);
    parLignes(w, h, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const float dv = ((float(y) + 0.5f) / float(h) - cy) * iry;
            float* ligne = c + size_t(y) * w;
            // Without feather the fade has no width and 1 / (1 - k) would be infinite, hence a
            // plain inside test.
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

// Each band of rows replays the whole dab list in order, clipped to its own rows. The order
// matters once dabs erase or build up partially, and splitting by dab instead would let threads
// write the same pixels.
void pinceau(const std::vector<LocalMask::BrushDab>& dabs, int w, int h, float* c) {
    std::fill(c, c + size_t(w) * h, 0.0f);
    // With no erasing and full flow and density everywhere, a pixel just keeps its strongest dab,
    // which allows the two cheaper loops below.
    bool simple = true;
    for (const auto& d : dabs)
        if (d.erase || d.flow != 1.0 || d.density != 1.0) simple = false;
    const float aspect = float(h) / float(w);
    parLignes(w, h, [&](int a, int b) {
        for (const auto& d : dabs) {
            // The radius is a fraction of the image width, and coeur is the part of it at full
            // strength. The floor keeps a zero radius from making an empty dab.
            const double rho = std::max(std::abs(d.radius), 0.0001);
            const float r = float(rho);
            const float coeur = float(rho * std::clamp(d.hardness, 0.0, 1.0));
            // Bounding box of the dab, one pixel wider on each side against rounding, then clipped
            // to this band. rho * w / h turns the width fraction into a height fraction: at 400 x
            // 200, rho 0.1 is 40 pixels across and 0.2 of the height, again 40 pixels.
            const int y0 = std::max(a, int(std::floor(h * (d.y - rho * w / h))) - 1);
            const int y1 = std::min(b - 1, int(std::ceil(h * (d.y + rho * w / h))) + 1);
            const int x0 = std::max(0, int(std::floor(w * (d.x - rho))) - 1);
            const int x1 = std::min(w - 1, int(std::ceil(w * (d.x + rho))) + 1);
            if (y0 > y1 || x0 > x1) continue;
            const float fl = float(std::clamp(d.flow, 0.0, 1.0));
            const float g = float(std::clamp(d.density, 0.0, 1.0));
            const float dx0 = float(d.x), dy0 = float(d.y);
            const bool dur = coeur >= r;
            const float etendue = r - coeur;
            for (int y = y0; y <= y1; ++y) {
                // Brings the vertical distance to fractions of the width, the unit of r and coeur,
                // so that the dab is a circle in pixels.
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
                        // A hard dab has etendue 0, so it must take the step test and never reach
                        // the division.
                        const float k = dur ? (dist < coeur ? 1.0f : 0.0f) : 1.0f - lisse((dist - coeur) / etendue);
                        if (k <= 0.0f) continue;
                        float& v = ligne[x];
                        // Erasing scales the weight down: 0.8 with flow 0.5 at the core becomes
                        // 0.4. Painting moves it toward the density and never lowers it: from 0.2
                        // with density 0.6 and flow 0.5 it becomes 0.4, and a pixel already at 0.6
                        // or more stays.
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

// Keeps samples whose luminance lies between lumMin and lumMax. A missing or too short sample
// plane gives an empty mask instead of a read past its end.
void luminanceForme(const LocalMask::Component& f, int w, int h, const Echantillons* e, float* c) {
    const size_t n = size_t(w) * h;
    if (!e || e->px.size() < n) {
        std::fill(c, c + n, 0.0f);
        return;
    }
    const float lo = std::clamp(float(f.lumMin), 0.0f, 1.0f);
    const float hi = std::clamp(float(f.lumMax), 0.0f, 1.0f);
    const float fe = std::clamp(float(f.lumFeather), 0.0f, 0.5f);
    parLignes(w, h, [&](int a, int b) {
        for (size_t i = size_t(a) * w; i < size_t(b) * w; ++i) {
            const float l = luminance(e->px[i]);
            float A, B;
            // A zero feather would divide by zero in the fades, so the bounds become steps.
            if (fe == 0.0f) {
                A = l < lo ? 0.0f : 1.0f;
                B = l < hi ? 0.0f : 1.0f;
            } else {
                // Both fades lie outside the range, from lo - fe up to lo and from hi to hi + fe.
                // With lo = 0.4 and fe = 0.1, luminance 0.35 gives lisse(0.5) = 0.5.
                A = lisse((l - (lo - fe)) / fe);
                B = lisse((l - hi) / fe);
            }
            c[i] = A * (1.0f - B);
        }
    });
}

// Weight is closeness in hue times a ramp on saturation. A grey has saturation 0 and so weight 0,
// whatever hue it is given below.
void couleurForme(const LocalMask::Component& f, int w, int h, const Echantillons* e, float* c) {
    const size_t n = size_t(w) * h;
    if (!e || e->px.size() < n) {
        std::fill(c, c + n, 0.0f);
        return;
    }
    const float h0 = std::clamp(float(f.hueDeg), 0.0f, 360.0f);
    // The floors keep both divisors above zero: at least one degree of hue, and a small
    // saturation.
    const float hr = std::max(float(f.hueRange), 1.0f);
    const float sm = std::max(float(f.satMin), 0.001f);
    parLignes(w, h, [&](int a, int b) {
        for (size_t i = size_t(a) * w; i < size_t(b) * w; ++i) {
            const float R = canal(e->px[i], 16), G = canal(e->px[i], 8), Bl = canal(e->px[i], 0);
            const float M = std::max({R, G, Bl});
            const float m = std::min({R, G, Bl});
            const float delta = M - m;
            const float s = M > 1e-6f ? delta / M : 0.0f;
            float teinte = 0.0f;
            if (delta > 1e-6f) {
                // Usual HSV hue in sextants, by the largest channel. When red leads and blue
                // exceeds green the result is negative, and 360 is added after the scaling to
                // degrees.
                if (M == R)
                    teinte = std::fmod((G - Bl) / delta, 6.0f);
                else if (M == G)
                    teinte = (Bl - R) / delta + 2.0f;
                else
                    teinte = (R - G) / delta + 4.0f;
                teinte *= 60.0f;
                if (teinte < 0) teinte += 360.0f;
            }
            float dd = std::abs(teinte - h0);
            // Hue is a circle, so the short way round counts: 350 against 10 differs by 340, hence
            // 20. With hr = 40 that gives 1 - lisse(0.5) = 0.5.
            if (dd > 180.0f) dd = 360.0f - dd;
            c[i] = (1.0f - lisse(dd / hr)) * lisse(s / sm);
        }
    });
}

// One sampler serves all rows; each row is asked for at its centre height and written straight
// into its place in c.
void rasterForme(const engine::ops::RasterMaskData& raster, int w, int h, float* c) {
    const engine::ops::RasterEchantillonneur ech(raster);
    parLignes(w, h, [&](int a, int b) {
        for (int y = a; y < b; ++y) ech.ligne(0, w, w, (float(y) + 0.5f) / float(h), c + size_t(y) * w);
    });
}

}  // namespace

// Fills e with one photo pixel per mask pixel. versRendu maps mask fractions to photo fractions
// and is called only at the nodes of a coarse grid, on the calling thread; the positions between
// are interpolated by the row workers. Empty input leaves both planes empty, which poidsChamp
// takes as no samples.
void echantillonner(const std::uint32_t* pixels, int iw, int ih, int pas, int w, int h,
                    const std::function<bool(double u, double v, double* x, double* y)>& versRendu, Echantillons& e) {
    e.px.clear();
    e.dedans.clear();
    if (!pixels || iw < 1 || ih < 1 || w < 1 || h < 1) return;
    constexpr int kPas = 8;
    // One node every 8 pixels plus one on the last pixel: w = 20 gives 4 nodes, at 0, 8, 16 and
    // 19, and w = 1 gives a single node.
    const int gw = (w - 1 + kPas - 1) / kPas + 1;
    const int gh = (h - 1 + kPas - 1) / kPas + 1;
    const auto noeud = [](int k, int n) { return std::min(k * kPas, n - 1); };
    // Node positions; NaN where the mapping has no answer.
    std::vector<float> nx(size_t(gw) * gh), ny(size_t(gw) * gh);
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            double x = 0, y = 0;
            const bool ok = versRendu((noeud(i, w) + 0.5) / w, (noeud(j, h) + 0.5) / h, &x, &y);
            nx[size_t(j) * gw + i] = ok ? float(x) : NAN;
            ny[size_t(j) * gw + i] = ok ? float(y) : NAN;
        }
    const size_t n = size_t(w) * h;
    e.px.resize(n);
    e.dedans.resize(n);
    parLignes(w, h, [&](int debut, int fin) {
        std::vector<float> lx(static_cast<size_t>(gw));
        std::vector<float> ly(static_cast<size_t>(gw));
        for (int y = debut; y < fin; ++y) {
            // The row's node values, then straight steps between nodes.
            const int j0 = std::min(y / kPas, gh - 1);
            // On the last node row j1 equals j0 and ty stays 0, so no row past the grid is read.
            const int j1 = std::min(j0 + 1, gh - 1);
            const int ya = noeud(j0, h), yb = noeud(j1, h);
            const float ty = yb > ya ? float(y - ya) / float(yb - ya) : 0.0f;
            for (int i = 0; i < gw; ++i) {
                // A NaN node stays NaN even with factor 0, so the cells touching an unmapped node
                // count as outside.
                lx[size_t(i)] = nx[size_t(j0) * gw + i] * (1 - ty) + nx[size_t(j1) * gw + i] * ty;
                ly[size_t(i)] = ny[size_t(j0) * gw + i] * (1 - ty) + ny[size_t(j1) * gw + i] * ty;
            }
            std::uint32_t* ligne = e.px.data() + size_t(y) * w;
            std::uint8_t* dedans = e.dedans.data() + size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                float rx = lx[0];
                float ry = ly[0];
                if (gw > 1) {
                    // Stops at gw - 2 so that node i + 1 exists; the last pixel then takes t = 1
                    // in the last cell or falls on its end.
                    const int i = std::min(x / kPas, gw - 2);
                    const int xa = noeud(i, w);
                    const int xb = noeud(i + 1, w);
                    const float t = xb > xa ? float(x - xa) / float(xb - xa) : 0.0f;
                    rx = lx[size_t(i)] + (lx[size_t(i) + 1] - lx[size_t(i)]) * t;
                    ry = ly[size_t(i)] + (ly[size_t(i) + 1] - ly[size_t(i)]) * t;
                }
                // Written as a negated test so that NaN, which fails every comparison, lands here
                // too.
                if (!(rx >= 0.0f && rx < 1.0f && ry >= 0.0f && ry < 1.0f)) {
                    ligne[x] = 0;
                    dedans[x] = 0;
                    continue;
                }
                // The product can round up to iw for rx just below 1, hence the limit.
                const int px = std::min(int(rx * float(iw)), iw - 1);
                const int py = std::min(int(ry * float(ih)), ih - 1);
                // pas counts pixels, not bytes. The top byte is dropped, leaving 0xRRGGBB.
                ligne[x] = pixels[size_t(py) * pas + px] & 0xFFFFFFu;
                dedans[x] = 1;
            }
        }
    });
}

// True when poidsChamp may read photo pixels: an image type, or a luminance range narrower than
// [0, 1]. Lets a caller skip the sampling for purely geometric masks.
bool besoinEchantillons(const LocalMask& m) {
    if (estImage(m.type) || m.rangeLumMin > 0 || m.rangeLumMax < 1) return true;
    for (const auto& k : m.components)
        if (estImage(k.type)) return true;
    return false;
}

// Copies the mask's own shape into a component, so that poidsForme serves both. A shape field
// added to the two types must be added here as well.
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

// Overwrites all w * h values of c, which poidsChamp relies on as it reuses one buffer. Types
// without a case here, Depth among them, give zeros.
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

// Builds the field in a fixed order: shapes, luminance range, inversion, outside pixels,
// refinement. When the mask has components, its own shape is ignored.
bool poidsChamp(const LocalMask& m, int w, int h, const Echantillons* e, std::vector<float>& poids) {
    const size_t n = size_t(w) * h;
    poids.assign(n, 0.0f);
    if (!m.components.empty()) {
        // Kept between calls to spare an allocation for each field; old contents are harmless
        // because each shape overwrites them.
        static thread_local std::vector<float> c;
        c.resize(n);
        for (const auto& k : m.components) {
            poidsForme(k, w, h, e, c.data());
            if (k.invert)
                for (float& v : c) v = 1.0f - v;
            // Components apply in list order onto a field of zeros, so a leading Sub or Inter
            // leaves it at 0. Add takes the larger weight: 0.6 and 0.5 give 0.6, where Sub would
            // give 0.3 and Inter 0.3.
            switch (k.op) {
            case LocalMask::ComponentOp::Add:
                for (size_t i = 0; i < n; ++i) poids[i] = std::max(poids[i], c[i]);
                break;
            case LocalMask::ComponentOp::Sub:
                for (size_t i = 0; i < n; ++i) poids[i] *= 1.0f - c[i];
                break;
            case LocalMask::ComponentOp::Inter:
                for (size_t i = 0; i < n; ++i) poids[i] *= c[i];
                break;
            }
        }
    } else if (m.type != Type::Depth) {
        // The own shape, without copying its dabs or raster.
        if (m.type == Type::Brush) {
            pinceau(m.dabs, w, h, poids.data());
        } else if (m.type == Type::Raster) {
            rasterForme(m.raster, w, h, poids.data());
        } else {
            LocalMask::Component f = formePropre(m);
            poidsForme(f, w, h, e, poids.data());
        }
    } else {
        // The engine computes the depth shape alone. Inversion, range, feather and edge are
        // neutralized in the copy since they are applied below, and would otherwise count twice.
        LocalMask copie = m;
        copie.inverted = false;
        copie.rangeLumMin = 0;
        copie.rangeLumMax = 1;
        copie.featherRadius = 0;
        copie.edgeAmount = 0;
        std::vector<float> d = engine::ops::localMaskWeights(copie, w, h, nullptr, nullptr);
        if (d.size() == n) poids.swap(d);
    }
    const bool echantillons = e && e->px.size() >= n;
    if (echantillons && (m.rangeLumMin > 0 || m.rangeLumMax < 1)) {
        const float lo = std::clamp(float(m.rangeLumMin), 0.0f, 1.0f);
        const float hi = std::clamp(float(m.rangeLumMax), 0.0f, 1.0f);
        for (size_t i = 0; i < n; ++i) {
            const float l = luminance(e->px[i]);
            // Fades of 0.05 outside the range. A limit left at 0 or 1 has no effect: with lo = 0,
            // the first factor is already 1 at luminance 0.
            poids[i] *= lisse((l - (lo - 0.05f)) / 0.05f) * (1.0f - lisse((l - hi) / 0.05f));
        }
    }
    // After the range, so that the inverse covers what the range took out.
    if (m.inverted)
        for (float& v : poids) v = 1.0f - v;
    // After the inversion, which would otherwise turn pixels outside the photo fully on.
    if (echantillons && e->dedans.size() == n)
        for (size_t i = 0; i < n; ++i)
            if (!e->dedans[i]) poids[i] = 0.0f;
    return engine::ops::refineLocalMaskWeights(poids, w, h, m, nullptr);
}

// Overwrites the destination with the tint, premultiplied by alpha; nothing is blended here. pas
// is the row step in pixels.
void teinter(const std::vector<float>& poids, double opacite, std::uint32_t* pixels, int w, int h, int pas) {
    const float a = float(std::clamp(opacite, 0.0, 100.0) / 100.0);
    std::uint32_t table[81];
    // Alpha stops at 80 of 255, so the photo stays visible under a full weight. At 80 the entry is
    // 23, 38, 44; at opacity 50 a weight of 1 picks entry 40.
    for (int al = 0; al <= 80; ++al)
        table[al] = (std::uint32_t(al) << 24) | (std::uint32_t(74 * al / 255) << 16) |
                    (std::uint32_t(122 * al / 255) << 8) | std::uint32_t(143 * al / 255);
    const float echelle = a * 80.0f;
    parLignes(w, h, [&](int d, int f) {
        for (int y = d; y < f; ++y) {
            const float* src = poids.data() + size_t(y) * w;
            std::uint32_t* dst = pixels + size_t(y) * pas;
            for (int x = 0; x < w; ++x) {
                const float v = std::clamp(src[x], 0.0f, 1.0f) * echelle;
                dst[x] = table[int(v + 0.5f)];
            }
        }
    });
}

// Hash of a raster's sizes, weights and patches. Lengths are folded in before contents, so bytes
// moving from one buffer to the next change the sequence.
std::uint64_t empreinteRaster(const engine::ops::RasterMaskData& r) {
    std::uint64_t h = kGraine;
    const auto octets = [&h](const std::vector<std::uint8_t>& v) {
        h = plier(h, double(v.size()));
        // Eight bytes a step, then the tail.
        std::uint64_t acc = 0x9E3779B97F4A7C15ull;
        size_t i = 0;
        for (; i + 8 <= v.size(); i += 8) {
            std::uint64_t mot;
            // memcpy reads the word without requiring aligned data.
            std::memcpy(&mot, v.data() + i, 8);
            acc = (acc ^ mot) * 0x100000001B3ull;
            acc ^= acc >> 29;
        }
        for (; i < v.size(); ++i) acc = (acc ^ v[i]) * 0x100000001B3ull;
        // A double holds 53 bits exactly, so the 64-bit value goes in as its upper 53 bits and
        // then its lower 11.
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

// A template because LocalMask and its Component share these field names without a common type.
template <typename Forme>
std::uint64_t plierForme(std::uint64_t h, const Forme& f) {
    for (double v : {f.x1, f.y1, f.x2, f.y2, f.cx, f.cy, f.rx, f.ry, f.feather}) h = plier(h, v);
    for (double v : {f.lumMin, f.lumMax, f.lumFeather, f.hueDeg, f.hueRange, f.satMin}) h = plier(h, v);
    h = plier(h, double(f.dabs.size()));
    for (const auto& d : f.dabs)
        for (double v : {d.x, d.y, d.radius, d.hardness, d.flow, d.density, d.erase ? 1.0 : 0.0}) h = plier(h, v);
    return h;
}

}  // namespace

// Hash of what the displayed field depends on, including selection and opacity. A new setting that
// alters the field must be folded in here, or a comparison of hashes would miss its change.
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
    // The colour teinter uses, 74, 122, 143 in hexadecimal; the two must change together.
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
