/*
 * Retouches faces in an interleaved RGB float image, working on a copy of the box that holds them.
 * appliquerPortrait first heals the selected spots in the image itself, then copies the box, runs
 * each enabled correction over the copy with softened mask weights, and writes back the samples
 * that changed. A stop before that write leaves the image with at most the healing applied. Later
 * corrections work on the results of earlier ones, so changing their order changes the picture.
 */
#include "engine/ops/portrait.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/heal.h"
#include "engine/ops/raster_mask.h"

namespace vantorel::engine::ops {

namespace portrait_detail {

bool arret(const volatile bool* c) { return c && *c; }

inline float lumaP(const float* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; }

// Smoothstep: 0 up to 0, 1 from 1 on, with a flat slope at both ends, so the ramps built on it
// start and stop without a visible edge.
inline float lisse(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// Moves the channels toward the pixel's own luminance. The luminance weights add up to 1, so the
// luminance itself stays put; k >= 1 gives pure grey. Callers pass k > 0, since a negative k would
// raise the saturation.
inline void desaturer(float* p, float k) {
    const float f = 1.f - std::min(k, 1.f);
    const float Y = lumaP(p);
    for (int c = 0; c < 3; ++c) p[c] = Y + (p[c] - Y) * f;
}

// Maps luminance Y to 1 - (1 - Y)^(k + 1) and scales the three channels by the same factor, which
// keeps their proportions. With Y = 0.5 and k = 1 the target is 0.75 and the factor 1.5. Black
// stays black, and a luminance above 1 is brought down to 1.
inline void eclaircirPixel(float* p, float k) {
    if (k <= 0.f) return;
    const float Y = lumaP(p);
    if (Y <= 1e-5f) return;
    const float g = (1.f - std::pow(std::max(1.f - Y, 0.f), k + 1.f)) / Y;
    for (int c = 0; c < 3; ++c) p[c] *= g;
}

void parLignesPortrait(int h, const std::function<void(int, int)>& f) {
    if (h > 1) parallelForRowsImpl(h, f);
    else f(0, h);
}

// left, top, w and h place the box in image pixels. W and H are the size of the whole image,
// because masks are sampled at positions normalised to the image and not to the box.
struct Boite {
    int left = 0, top = 0, w = 0, h = 0, W = 0, H = 0;
};

// One weight per box pixel, or an empty vector when the mask is unusable; callers take the empty
// vector as a signal to skip that correction.
std::vector<float> poidsMasqueZone(const RasterMaskData& m, float radius, const Boite& b) {
    if (m.width < 1 || m.height < 1 || m.weights.empty() || m.weights.size() != std::size_t(m.width) * m.height)
        return {};
    std::vector<float> out(std::size_t(b.w) * b.h);
    const RasterEchantillonneur ech(m);
    parLignesPortrait(b.h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < b.w; ++x)
                out[std::size_t(y) * b.w + x] =
                    ech((float(b.left + x) + 0.5f) / float(b.W), (float(b.top + y) + 0.5f) / float(b.H));
    });
    // Two box passes give a softer falloff than one. The radius is half the requested contour, at
    // least 1 pixel: a contour of 6 gives r = 3.
    const int r = std::max(1, int(std::lround(radius * 0.5f)));
    flouBoite(out, b.w, b.h, r);
    flouBoite(out, b.w, b.h, r);
    return out;
}

void reporterZone(ImageF32& img, const Boite& b, const std::vector<float>& zone, const std::vector<float>& avant) {
    parLignesPortrait(b.h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* dst = img.row(b.top + y) + std::size_t(b.left) * 3;
            const std::size_t o = std::size_t(y) * b.w * 3;
            for (int i = 0; i < b.w * 3; ++i) {
                const float v = zone[o + i], a = avant[o + i];
                // Samples no correction touched keep their exact value, even outside [0, 1]; only
                // changed ones are clamped. A NaN never compares equal, so it reaches the next
                // line and is replaced by the original sample.
                if (v == a) continue;
                dst[i] = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : a;
            }
        }
    });
}

// The finite test has to come before the clamp, because std::clamp would let a NaN through.
float montant(double v) { return float(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 100.0) / 100.0); }

// Tones down shiny skin in two passes: the first averages the colour of well-lit skin, the second
// compresses bright, weakly saturated pixels and tints them toward that average.
void reduireBrillance(std::vector<float>& box, const std::vector<float>& w, std::size_t n, float s) {
    double sr = 0, sg = 0, sb = 0;
    long cnt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float* p = box.data() + 3 * i;
        const float Y = lumaP(p);
        // Only pixels well inside the mask and of middle luminance count, so neither the
        // highlights being reduced nor deep shadows shift the average.
        if (w[i] > 0.5f && Y > 0.15f && Y < 0.8f) sr += p[0], sg += p[1], sb += p[2], ++cnt;
    }
    float M[3] = {0, 0, 0};
    float mY = 0;
    if (cnt > 0) {
        M[0] = float(sr / cnt), M[1] = float(sg / cnt), M[2] = float(sb / cnt);
        mY = lumaP(M);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!(w[i] > 0.f)) continue;
        float* p = box.data() + 3 * i;
        const float Y = lumaP(p);
        const float mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
        const float sat = mx > 1e-4f ? (mx - mn) / mx : 0.f;
        // The strength rises between luminance 0.55 and 0.92 and fades out between saturation 0.12
        // and 0.35, so strongly coloured bright areas are left alone.
        const float k = w[i] * lisse((Y - 0.55f) / 0.37f) * (1.f - lisse((sat - 0.12f) / 0.23f)) * s;
        if (!(Y > 1e-5f && k > 0.f)) continue;
        // Luminance above 0.55 keeps 35 percent of its excess: 0.9 becomes 0.55 + 0.35 * 0.35 =
        // 0.6725.
        const float T = 0.55f + 0.35f * (Y - 0.55f);
        const float ratio = T / Y;
        for (int c = 0; c < 3; ++c) {
            // Both terms are scaled to luminance T, so the mix has it too; the average colour
            // brings back the tint a blown highlight has lost. Without a usable average the pixel
            // is only scaled.
            const float cible = mY > 1e-4f ? 0.6f * M[c] * (T / mY) + 0.4f * ratio * p[c] : ratio * p[c];
            p[c] = p[c] + k * (cible - p[c]);
        }
    }
}

}  // namespace portrait_detail

// Radii in pixels, proportional to the face size given as a fraction of the image height. A height
// of 2000 and echelle 0.5 give x = 1000 and the radii 3, 30, 30 and 6. The lower limits keep each
// radius usable on tiny images or with a non-finite echelle.
RayonsPortrait rayonsPortrait(const PortraitSettings& p, int imageHeight) {
    const float e = std::isfinite(p.echelle) ? float(p.echelle) : 0.f;
    const float x = std::max(float(imageHeight) * e, 16.f);
    return {std::max(0.003f * x, 1.f), std::max(0.03f * x, 2.f), std::max(0.03f * x, 1.f), std::max(0.006f * x, 1.f)};
}

void lisserPeau(std::vector<float>& rgb, int width, int height, const std::vector<float>& weights, float amount,
                float preRadius, float guideRadius, const volatile bool* cancel) {
    using namespace portrait_detail;
    if (width <= 0 || height <= 0 || !(amount > 0.f)) return;
    const std::size_t n = std::size_t(width) * height;
    if (rgb.size() != 3 * n || weights.size() != n) return;
    const int t = std::max(1, int(std::lround(2.f * preRadius)));
    std::vector<float> P[3];
    for (int c = 0; c < 3; ++c) {
        P[c].resize(n);
        for (std::size_t i = 0; i < n; ++i) P[c][i] = rgb[3 * i + c];
        flouBoite(P[c], width, height, t);
        flouBoite(P[c], width, height, t);
    }
    if (arret(cancel)) return;
    std::vector<float> I(n), mI, mII(n);
    for (std::size_t i = 0; i < n; ++i) I[i] = 0.2126f * P[0][i] + 0.7152f * P[1][i] + 0.0722f * P[2][i];
    const int g = std::max(2, int(std::lround(guideRadius)));
    mI = I;
    flouBoite(mI, width, height, g);
    for (std::size_t i = 0; i < n; ++i) mII[i] = I[i] * I[i];
    flouBoite(mII, width, height, g);
    std::vector<float> var(n);
    // The mean of squares minus the squared mean can come out slightly negative through rounding,
    // and the division below needs it at 0 or more.
    for (std::size_t i = 0; i < n; ++i) var[i] = std::max(mII[i] - mI[i] * mI[i], 0.f);
    std::vector<float> mP(n), mIP(n);
    for (int c = 0; c < 3; ++c) {
        // A stop here can leave rgb with some channels smoothed and others not, so the buffer must
        // be dropped after a cancellation; appliquerPortrait returns without writing it back.
        if (arret(cancel)) return;
        const std::vector<float>& Pc = P[c];
        mP = Pc;
        flouBoite(mP, width, height, g);
        for (std::size_t i = 0; i < n; ++i) mIP[i] = I[i] * Pc[i];
        flouBoite(mIP, width, height, g);
        // a into mIP, b into mP.
        for (std::size_t i = 0; i < n; ++i) {
            // The constant sets what counts as an edge. Where the variance is far below 0.0025, a
            // nears 0 and Q is close to the local mean; far above it the edge is kept. For a
            // channel equal to the guide, a variance of 0.0025 gives a = 0.5.
            const float a = (mIP[i] - mI[i] * mP[i]) / (var[i] + 0.0025f);
            mIP[i] = a;
            mP[i] = mP[i] - a * mI[i];
        }
        flouBoite(mIP, width, height, g);
        flouBoite(mP, width, height, g);
        for (std::size_t i = 0; i < n; ++i) {
            const float k = amount * 0.85f * weights[i];
            if (!(k > 0.f)) continue;
            const float Q = mIP[i] * I[i] + mP[i];
            rgb[3 * i + c] -= k * (Pc[i] - Q);
        }
    }
}

void appliquerPortrait(ImageF32& image, const PortraitSettings& p, const volatile bool* cancel) {
    using namespace portrait_detail;
    const double montants[9] = {p.lissage, p.brillance, p.imperfections, p.eclairer, p.blancYeux,
                                p.iris,    p.dents,     p.cernes,        p.yeuxRouges};
    // A NaN amount is not equal to 0 and passes this test; montant turns it into 0 further down.
    if (p.visages < 1 || std::all_of(std::begin(montants), std::end(montants), [](double v) { return v == 0; }))
        return;
    const int W = image.width, H = image.height;
    if (W < 1 || H < 1 || image.data.size() != std::size_t(W) * H * 3) return;

    if (p.imperfections > 0 && !p.taches.empty()) {
        // A higher slider accepts less certain spots: 30 keeps scores above 0.7, 100 keeps those
        // above 0.
        const float tau = 1.f - float(std::min(p.imperfections, 100.0) / 100.0);
        std::vector<HealSpot> spots;
        for (const auto& t : p.taches) {
            if (!(t.score > tau)) continue;
            HealSpot h;
            h.mode = 1;
            h.cx = t.cx;
            h.cy = t.cy;
            h.radius = t.rayon;
            h.dx = t.dx;
            h.dy = t.dy;
            h.feather = 0.6;
            h.opacity = 100;
            h.seed = 0;
            h.render = 2;
            spots.push_back(std::move(h));
        }
        // Healing comes before the box is copied, so the other corrections start from healed
        // pixels.
        if (!spots.empty()) applyHeal(image, spots, cancel);
    }
    if (arret(cancel)) return;
    const float sL = montant(p.lissage), sB = montant(p.brillance), sE = montant(p.eclairer),
                sBY = montant(p.blancYeux), sI = montant(p.iris), sD = montant(p.dents), sC = montant(p.cernes),
                sR = montant(p.yeuxRouges);
    if (sL + sB + sE + sBY + sI + sD + sC + sR <= 0.f) return;

    // A NaN bound would survive the clamps below, and converting it to int is undefined.
    for (double v : p.boite)
        if (!std::isfinite(v)) return;
    Boite b;
    b.W = W;
    b.H = H;
    // The near edges round down and the far edges up, so partly covered pixels belong to the box.
    // With W = 1000, bounds 0.1004 and 0.5001 give left = 100 and w = 501 - 100 = 401.
    b.top = int(std::clamp(std::floor(p.boite[1] * H), 0.0, double(H)));
    b.left = int(std::clamp(std::floor(p.boite[0] * W), 0.0, double(W)));
    b.h = int(std::clamp(std::ceil(p.boite[3] * H), 0.0, double(H))) - b.top;
    b.w = int(std::clamp(std::ceil(p.boite[2] * W), 0.0, double(W))) - b.left;
    // Bounds in reversed order give a zero or negative size and end here too.
    if (b.w < 4 || b.h < 4) return;
    const RayonsPortrait r = rayonsPortrait(p, H);
    const std::size_t n = std::size_t(b.w) * b.h;
    std::vector<float> box(3 * n);
    for (int y = 0; y < b.h; ++y) {
        const float* s = image.row(b.top + y) + std::size_t(b.left) * 3;
        std::copy(s, s + std::size_t(b.w) * 3, box.begin() + std::ptrdiff_t(std::size_t(y) * b.w * 3));
    }
    // The untouched copy that reporterZone compares against to find the changed samples.
    const std::vector<float> avant = box;

    if (sL > 0.f || sB > 0.f) {
        // Smoothing and shine reduction share these weights; the shine pass measures the skin
        // already smoothed.
        const std::vector<float> w = poidsMasqueZone(p.peau, r.contourPeau, b);
        if (!w.empty()) {
            if (sL > 0.f) lisserPeau(box, b.w, b.h, w, sL, r.preFlou, r.guide, cancel);
            if (arret(cancel)) return;
            if (sB > 0.f) reduireBrillance(box, w, n, sB);
        }
    }
    if (arret(cancel)) return;
    if (sE > 0.f) {
        const std::vector<float> w = poidsMasqueZone(p.visage, r.contourPeau * 1.5f, b);
        if (!w.empty())
            for (std::size_t i = 0; i < n; ++i) eclaircirPixel(box.data() + 3 * i, 0.6f * sE * w[i]);
    }
    if (sC > 0.f) {
        const std::vector<float> w = poidsMasqueZone(p.masqueCernes, r.contourPeau, b);
        if (!w.empty())
            for (std::size_t i = 0; i < n; ++i) {
                const float k = 0.25f * sC * w[i];
                // desaturer needs this guard, while eclaircirPixel tests its own k.
                if (k > 0.f) desaturer(box.data() + 3 * i, k);
                eclaircirPixel(box.data() + 3 * i, 0.45f * sC * w[i]);
            }
    }
    if (arret(cancel)) return;
    if (sBY > 0.f) {
        const std::vector<float> w = poidsMasqueZone(p.blancs, r.contourYeux, b);
        if (!w.empty())
            for (std::size_t i = 0; i < n; ++i) {
                const float k = 0.6f * sBY * w[i];
                if (k > 0.f) desaturer(box.data() + 3 * i, k);
                eclaircirPixel(box.data() + 3 * i, 0.5f * sBY * w[i]);
            }
    }
    if (sI > 0.f || sR > 0.f) {
        const std::vector<float> w = poidsMasqueZone(p.masqueIris, r.contourYeux, b);
        if (!w.empty()) {
            // Red removal precedes the sharpening below, so the blurred copies made there hold no
            // leftover red.
            if (sR > 0.f)
                for (std::size_t i = 0; i < n; ++i) {
                    float* q = box.data() + 3 * i;
                    // Red's lead as a share of red, turned into a ramp from 0.15 to 0.40. For
                    // (0.8, 0.3, 0.2) the share is about 0.62, so the correction is full and red
                    // moves toward (0.3 + 0.2) / 2 = 0.25.
                    const float red = ((q[0] - std::max(q[1], q[2])) / (q[0] + 1e-4f) - 0.15f) * 4.f;
                    const float k = w[i] * lisse(red) * sR;
                    if (k > 0.f) q[0] = q[0] + k * ((q[1] + q[2]) / 2.f - q[0]);
                }
            if (sI > 0.f) {
                std::vector<float> fl[3];
                const int ri = std::max(1, int(std::lround(r.contourYeux * 1.5f)));
                for (int c = 0; c < 3; ++c) {
                    fl[c].resize(n);
                    for (std::size_t i = 0; i < n; ++i) fl[c][i] = box[3 * i + c];
                    // All three blurred planes are finished before a pixel changes, so the
                    // sharpening compares each pixel with its unsharpened surroundings.
                    flouBoite(fl[c], b.w, b.h, ri);
                    flouBoite(fl[c], b.w, b.h, ri);
                }
                for (std::size_t i = 0; i < n; ++i) {
                    const float k = w[i] * sI;
                    if (!(k > 0.f)) continue;
                    float* q = box.data() + 3 * i;
                    // Up to 90 percent of the difference from the blur is added back, then
                    // saturation rises by up to 60 percent and the pixel is lightened a little.
                    for (int c = 0; c < 3; ++c) q[c] = q[c] + 0.9f * k * (q[c] - fl[c][i]);
                    const float Y = lumaP(q);
                    for (int c = 0; c < 3; ++c) q[c] = Y + (q[c] - Y) * (1.f + 0.6f * k);
                    eclaircirPixel(q, 0.15f * k);
                }
            }
        }
    }
    if (sD > 0.f) {
        const std::vector<float> w = poidsMasqueZone(p.masqueDents, r.contourYeux, b);
        if (!w.empty())
            for (std::size_t i = 0; i < n; ++i) {
                const float k = 0.8f * sD * w[i];
                if (k > 0.f) desaturer(box.data() + 3 * i, k);
                eclaircirPixel(box.data() + 3 * i, 0.35f * sD * w[i]);
            }
    }
    // The last point where a cancellation can still discard the work on the box.
    if (arret(cancel)) return;
    reporterZone(image, b, box, avant);
}

}  // namespace vantorel::engine::ops
