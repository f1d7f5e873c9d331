#include "engine/ops/retouch/portrait.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/plane_pool.h"
#include "engine/ops/retouch/heal.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

namespace portrait_detail {

bool arret(const CancelToken* c) { return cancelRequested(c); }

inline float lumaP(const float* p) { return couleur::luma(p[0], p[1], p[2]); }

inline float lisse(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

inline void desaturer(float* p, float k) {
    const float f = 1.f - std::min(k, 1.f);
    const float Y = lumaP(p);
    for (int c = 0; c < 3; ++c) p[c] = Y + (p[c] - Y) * f;
}

inline void eclaircirPixel(float* p, float k) {
    if (k <= 0.f) return;
    const float Y = lumaP(p);
    if (Y <= 1e-5f) return;
    const float g = (1.f - std::pow(std::max(1.f - Y, 0.f), k + 1.f)) / Y;
    for (int c = 0; c < 3; ++c) p[c] *= g;
}

void lisserPeauZone(float* rgb, int width, int height, const float* weights, float amount, float preRadius,
                    float guideRadius, const CancelToken* cancel);

struct Boite {
    int left = 0, top = 0, w = 0, h = 0, W = 0, H = 0;
};

// The feathered mask weights over the box, into `out` (b.w * b.h); false
// for an invalid mask.
bool poidsMasqueZone(const RasterMaskData& m, float radius, const Boite& b, PlanEmprunte& out) {
    if (m.width < 1 || m.height < 1 || m.weights.empty() || m.weights.size() != std::size_t(m.width) * m.height)
        return false;
    const RasterEchantillonneur ech(m);
    float* o = out.data();
    parallelForRows(b.h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            ech.ligne(b.left, b.w, b.W, (float(b.top + y) + 0.5f) / float(b.H), o + std::size_t(y) * b.w);
    });
    const int r = std::max(1, int(std::lround(radius * 0.5f)));
    flouBoite(*out, b.w, b.h, r);
    flouBoite(*out, b.w, b.h, r);
    return true;
}

// f(i0, i1) over the pixel indices of whole rows of a w-wide box, on the
// row pool.
void parPixels(int w, int h, const std::function<void(std::size_t, std::size_t)>& f) {
    parallelForRows(h, [&](int y0, int y1) { f(std::size_t(y0) * w, std::size_t(y1) * w); });
}

// In place box means of `planes` planes of w x h at once (flouBoite on each).
void flouPlans(float* const* plans, int planes, int w, int h, int r) {
    fluxBoite(
        w, h, r, planes, boite::Arrondi::Produit,
        [&](int y, int k, float*) -> const float* { return plans[k] + std::size_t(y) * w; },
        [&](int y, int c0, int n, const float* const* m) {
            for (int k = 0; k < planes; ++k) std::copy(m[k], m[k] + n, plans[k] + std::size_t(y) * w + c0);
        });
}

void reporterZone(ImageF32& img, const Boite& b, const float* zone, const float* avant) {
    parallelForRows(b.h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* dst = img.row(b.top + y) + std::size_t(b.left) * 3;
            const std::size_t o = std::size_t(y) * b.w * 3;
            for (int i = 0; i < b.w * 3; ++i) {
                const float v = zone[o + i], a = avant[o + i];
                if (v == a) continue;
                dst[i] = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : a;
            }
        }
    });
}

float montant(double v) { return float(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 100.0) / 100.0); }

void reduireBrillance(float* box, const float* w, int bw, int bh, float s) {
    const std::size_t n = std::size_t(bw) * bh;
    double sr = 0, sg = 0, sb = 0;
    long cnt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float* p = box + 3 * i;
        const float Y = lumaP(p);
        if (w[i] > 0.5f && Y > 0.15f && Y < 0.8f) sr += p[0], sg += p[1], sb += p[2], ++cnt;
    }
    float M[3] = {0, 0, 0};
    float mY = 0;
    if (cnt > 0) {
        M[0] = float(sr / cnt), M[1] = float(sg / cnt), M[2] = float(sb / cnt);
        mY = lumaP(M);
    }
    parPixels(bw, bh, [&](std::size_t i0, std::size_t i1) {
        for (std::size_t i = i0; i < i1; ++i) {
            if (!(w[i] > 0.f)) continue;
            float* p = box + 3 * i;
            const float Y = lumaP(p);
            const float mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
            const float sat = mx > 1e-4f ? (mx - mn) / mx : 0.f;
            const float k = w[i] * lisse((Y - 0.55f) / 0.37f) * (1.f - lisse((sat - 0.12f) / 0.23f)) * s;
            if (!(Y > 1e-5f && k > 0.f)) continue;
            const float T = 0.55f + 0.35f * (Y - 0.55f);
            const float ratio = T / Y;
            for (int c = 0; c < 3; ++c) {
                const float cible = mY > 1e-4f ? 0.6f * M[c] * (T / mY) + 0.4f * ratio * p[c] : ratio * p[c];
                p[c] = p[c] + k * (cible - p[c]);
            }
        }
    });
}

}  // namespace portrait_detail

RayonsPortrait rayonsPortrait(const PortraitSettings& p, int imageHeight) {
    const float e = std::isfinite(p.echelle) ? float(p.echelle) : 0.f;
    const float x = std::max(float(imageHeight) * e, 16.f);
    return {std::max(0.003f * x, 1.f), std::max(0.03f * x, 2.f), std::max(0.03f * x, 1.f), std::max(0.006f * x, 1.f)};
}

void lisserPeau(std::vector<float>& rgb, int width, int height, const std::vector<float>& weights, float amount,
                float preRadius, float guideRadius, const CancelToken* cancel) {
    using namespace portrait_detail;
    if (width <= 0 || height <= 0 || !(amount > 0.f)) return;
    const std::size_t n = std::size_t(width) * height;
    if (rgb.size() != 3 * n || weights.size() != n) return;
    lisserPeauZone(rgb.data(), width, height, weights.data(), amount, preRadius, guideRadius, cancel);
}

namespace portrait_detail {

void lisserPeauZone(float* rgb, int width, int height, const float* weights, float amount, float preRadius,
                    float guideRadius, const CancelToken* cancel) {
    const std::size_t n = std::size_t(width) * height;
    const int t = std::max(1, int(std::lround(2.f * preRadius)));
    PlanEmprunte P0(n), P1(n), P2(n);
    float* P[3] = {P0.data(), P1.data(), P2.data()};
    parPixels(width, height, [&](std::size_t i0, std::size_t i1) {
        for (std::size_t i = i0; i < i1; ++i)
            for (int c = 0; c < 3; ++c) P[c][i] = rgb[3 * i + c];
    });
    flouPlans(P, 3, width, height, t);
    flouPlans(P, 3, width, height, t);
    if (arret(cancel)) return;
    PlanEmprunte Ip(n), mIp(n), varp(n);
    float* I = Ip.data();
    float* mI = mIp.data();
    float* var = varp.data();
    parPixels(width, height, [&](std::size_t i0, std::size_t i1) {
        for (std::size_t i = i0; i < i1; ++i) I[i] = couleur::luma(P[0][i], P[1][i], P[2][i]);
    });
    const int g = std::max(2, int(std::lround(guideRadius)));
    // Means of I and I * I; the variance straight from them.
    fluxBoite(
        width, height, g, 2, boite::Arrondi::Produit,
        [&](int y, int k, float* tampon) -> const float* {
            const float* l = I + std::size_t(y) * width;
            if (k == 0) return l;
            for (int x = 0; x < width; ++x) tampon[x] = l[x] * l[x];
            return tampon;
        },
        [&](int y, int c0, int m, const float* const* moy) {
            const std::size_t o = std::size_t(y) * width + c0;
            for (int j = 0; j < m; ++j) {
                mI[o + j] = moy[0][j];
                var[o + j] = std::max(moy[1][j] - moy[0][j] * moy[0][j], 0.f);
            }
        });
    PlanEmprunte Ap(n), Bp(n);
    float* A = Ap.data();
    float* B = Bp.data();
    for (int c = 0; c < 3; ++c) {
        if (arret(cancel)) return;
        const float* Pc = P[c];
        // The guided filter's a and b from the means of Pc and I * Pc.
        fluxBoite(
            width, height, g, 2, boite::Arrondi::Produit,
            [&](int y, int k, float* tampon) -> const float* {
                const float* l = Pc + std::size_t(y) * width;
                if (k == 0) return l;
                const float* li = I + std::size_t(y) * width;
                for (int x = 0; x < width; ++x) tampon[x] = li[x] * l[x];
                return tampon;
            },
            [&](int y, int c0, int m, const float* const* moy) {
                const std::size_t o = std::size_t(y) * width + c0;
                for (int j = 0; j < m; ++j) {
                    const float mP = moy[0][j], mIP = moy[1][j];
                    const float a = (mIP - mI[o + j] * mP) / (var[o + j] + 0.0025f);
                    A[o + j] = a;
                    B[o + j] = mP - a * mI[o + j];
                }
            });
        fluxBoite(
            width, height, g, 2, boite::Arrondi::Produit,
            [&](int y, int k, float*) -> const float* { return (k == 0 ? A : B) + std::size_t(y) * width; },
            [&](int y, int c0, int m, const float* const* moy) {
                const std::size_t o = std::size_t(y) * width + c0;
                for (int j = 0; j < m; ++j) {
                    const float k = amount * 0.85f * weights[o + j];
                    if (!(k > 0.f)) continue;
                    const float Q = moy[0][j] * I[o + j] + moy[1][j];
                    rgb[3 * (o + j) + c] -= k * (Pc[o + j] - Q);
                }
            });
    }
}

}  // namespace portrait_detail

void appliquerPortrait(ImageF32& image, const PortraitSettings& p, const CancelToken* cancel) {
    using namespace portrait_detail;
    const double montants[9] = {p.lissage, p.brillance, p.imperfections, p.eclairer, p.blancYeux,
                                p.iris,    p.dents,     p.cernes,        p.yeuxRouges};
    if (p.visages < 1 || std::all_of(std::begin(montants), std::end(montants), [](double v) { return v == 0; }))
        return;
    const int W = image.width, H = image.height;
    if (W < 1 || H < 1 || image.data.size() != std::size_t(W) * H * 3) return;

    if (p.imperfections > 0 && !p.taches.empty()) {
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
        if (!spots.empty()) applyHeal(image, spots, cancel);
    }
    if (arret(cancel)) return;
    const float sL = montant(p.lissage), sB = montant(p.brillance), sE = montant(p.eclairer),
                sBY = montant(p.blancYeux), sI = montant(p.iris), sD = montant(p.dents), sC = montant(p.cernes),
                sR = montant(p.yeuxRouges);
    if (sL + sB + sE + sBY + sI + sD + sC + sR <= 0.f) return;

    for (double v : p.boite)
        if (!std::isfinite(v)) return;
    Boite b;
    b.W = W;
    b.H = H;
    b.top = int(std::clamp(std::floor(p.boite[1] * H), 0.0, double(H)));
    b.left = int(std::clamp(std::floor(p.boite[0] * W), 0.0, double(W)));
    b.h = int(std::clamp(std::ceil(p.boite[3] * H), 0.0, double(H))) - b.top;
    b.w = int(std::clamp(std::ceil(p.boite[2] * W), 0.0, double(W))) - b.left;
    if (b.w < 4 || b.h < 4) return;
    const RayonsPortrait r = rayonsPortrait(p, H);
    const std::size_t n = std::size_t(b.w) * b.h;
    PlanEmprunte boxPlan(3 * n), avantPlan(3 * n);
    float* const box = boxPlan.data();
    float* const avant = avantPlan.data();
    parallelForRows(b.h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* s = image.row(b.top + y) + std::size_t(b.left) * 3;
            std::copy(s, s + std::size_t(b.w) * 3, box + std::size_t(y) * b.w * 3);
            std::copy(s, s + std::size_t(b.w) * 3, avant + std::size_t(y) * b.w * 3);
        }
    });
    PlanEmprunte wPlan(n);
    const float* const w = wPlan.data();
    // f(i) for every pixel of the box, on the row pool.
    auto chaquePixel = [&](auto f) {
        parPixels(b.w, b.h, [&](std::size_t i0, std::size_t i1) {
            for (std::size_t i = i0; i < i1; ++i) f(i);
        });
    };

    if (sL > 0.f || sB > 0.f) {
        if (poidsMasqueZone(p.peau, r.contourPeau, b, wPlan)) {
            if (sL > 0.f) lisserPeauZone(box, b.w, b.h, w, sL, r.preFlou, r.guide, cancel);
            if (arret(cancel)) return;
            if (sB > 0.f) reduireBrillance(box, w, b.w, b.h, sB);
        }
    }
    if (arret(cancel)) return;
    if (sE > 0.f && poidsMasqueZone(p.visage, r.contourPeau * 1.5f, b, wPlan))
        chaquePixel([&](std::size_t i) { eclaircirPixel(box + 3 * i, 0.6f * sE * w[i]); });
    if (sC > 0.f && poidsMasqueZone(p.masqueCernes, r.contourPeau, b, wPlan))
        chaquePixel([&](std::size_t i) {
            const float k = 0.25f * sC * w[i];
            if (k > 0.f) desaturer(box + 3 * i, k);
            eclaircirPixel(box + 3 * i, 0.45f * sC * w[i]);
        });
    if (arret(cancel)) return;
    if (sBY > 0.f && poidsMasqueZone(p.blancs, r.contourYeux, b, wPlan))
        chaquePixel([&](std::size_t i) {
            const float k = 0.6f * sBY * w[i];
            if (k > 0.f) desaturer(box + 3 * i, k);
            eclaircirPixel(box + 3 * i, 0.5f * sBY * w[i]);
        });
    if ((sI > 0.f || sR > 0.f) && poidsMasqueZone(p.masqueIris, r.contourYeux, b, wPlan)) {
        if (sR > 0.f)
            chaquePixel([&](std::size_t i) {
                float* q = box + 3 * i;
                const float red = ((q[0] - std::max(q[1], q[2])) / (q[0] + 1e-4f) - 0.15f) * 4.f;
                const float k = w[i] * lisse(red) * sR;
                if (k > 0.f) q[0] = q[0] + k * ((q[1] + q[2]) / 2.f - q[0]);
            });
        if (sI > 0.f) {
            PlanEmprunte f0(n), f1(n), f2(n);
            float* fl[3] = {f0.data(), f1.data(), f2.data()};
            const int ri = std::max(1, int(std::lround(r.contourYeux * 1.5f)));
            chaquePixel([&](std::size_t i) {
                for (int c = 0; c < 3; ++c) fl[c][i] = box[3 * i + c];
            });
            flouPlans(fl, 3, b.w, b.h, ri);
            flouPlans(fl, 3, b.w, b.h, ri);
            chaquePixel([&](std::size_t i) {
                const float k = w[i] * sI;
                if (!(k > 0.f)) return;
                float* q = box + 3 * i;
                for (int c = 0; c < 3; ++c) q[c] = q[c] + 0.9f * k * (q[c] - fl[c][i]);
                const float Y = lumaP(q);
                for (int c = 0; c < 3; ++c) q[c] = Y + (q[c] - Y) * (1.f + 0.6f * k);
                eclaircirPixel(q, 0.15f * k);
            });
        }
    }
    if (sD > 0.f && poidsMasqueZone(p.masqueDents, r.contourYeux, b, wPlan))
        chaquePixel([&](std::size_t i) {
            const float k = 0.8f * sD * w[i];
            if (k > 0.f) desaturer(box + 3 * i, k);
            eclaircirPixel(box + 3 * i, 0.35f * sD * w[i]);
        });
    if (arret(cancel)) return;
    reporterZone(image, b, box, avant);
}

}  // namespace vantorel::engine::ops
