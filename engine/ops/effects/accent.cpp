#include "engine/ops/effects/accent.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/simd.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "engine/ops/tone_color/white_balance.h"

namespace vantorel::engine::ops {

namespace accent_detail {

inline float lisseAccent(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

inline float lumaAccent(const float* p) { return couleur::luma(p[0], p[1], p[2]); }

// std::fmod(d / k + 6, 6): on [0, 12) the subtraction is exact, so only
// other values need the library call.
inline float modulo6(float d, float k) {
    const float x = d / k + 6.f;
    if (x >= 0.f && x < 12.f) return x >= 6.f ? x - 6.f : x;
    return std::fmod(x, 6.f);
}

inline float poidsPeauHS(float h, float s) {
    return lisseAccent((s - 0.08f) / 0.06f) * (1.f - lisseAccent((s - 0.6f) / 0.12f)) * lisseAccent((h - 5.f) / 7.f) *
           (1.f - lisseAccent((h - 35.f) / 10.f));
}

inline float poidsCielHS(float h, float s) {
    return (1.f - lisseAccent((h - 240.f) / 15.f)) * lisseAccent((h - 185.f) / 10.f) * lisseAccent((s - 0.05f) / 0.07f);
}

// Four pixels at a time: every lane takes the scalar code's single-precision
// steps in the same order, selects standing for its branches (std::max,
// std::min and std::clamp keep their comparison order).
using simd::F4;
using simd::blend;
using simd::splat;

inline F4 maxA(F4 a, F4 b) { return blend(a < b, b, a); }
inline F4 minA(F4 a, F4 b) { return blend(b < a, b, a); }
inline F4 clampA(F4 v, F4 lo, F4 hi) { return blend(v < lo, lo, blend(hi < v, hi, v)); }
inline F4 lisseA(F4 t) {
    t = clampA(t, splat(0.f), splat(1.f));
    return t * t * (splat(3.f) - splat(2.f) * t);
}
inline F4 lumaA(const F4* p) { return couleur::luma(p[0], p[1], p[2]); }
inline F4 maxA3(const F4* p) { return maxA(maxA(p[0], p[1]), p[2]); }
inline F4 minA3(const F4* p) { return minA(minA(p[0], p[1]), p[2]); }

void teinteSaturation4(const F4* p, F4& hue, F4& sat) {
    const F4 mx = maxA3(p), mn = minA3(p);
    const F4 k = mx - mn;
    sat = blend(mx > splat(1e-6f), k / mx, splat(0.f));
    // One division: each lane divides the numerator of the branch it takes.
    const auto rouge = mx == p[0], vert = mx == p[1];
    const F4 q = blend(rouge, p[1] - p[2], blend(vert, p[2] - p[0], p[0] - p[1])) / k;
    const F4 x = q + splat(6.f);
    F4 m6 = blend(x >= splat(6.f), x - splat(6.f), x);
    for (int j = 0; j < simd::kLanes; ++j)
        if (!(x[j] >= 0.f && x[j] < 12.f)) m6[j] = std::fmod(x[j], 6.f);
    const F4 hA = splat(60.f) * m6;
    const F4 hB = splat(60.f) * (q + splat(2.f));
    const F4 hC = splat(60.f) * (q + splat(4.f));
    hue = blend(k > splat(1e-6f), blend(rouge, hA, blend(vert, hB, hC)), splat(0.f));
}

void teinteSaturation(const float* p, float& hue, float& sat) {
    const float mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
    const float k = mx - mn;
    sat = mx > 1e-6f ? k / mx : 0.f;
    if (!(k > 1e-6f)) {
        hue = 0.f;
        return;
    }
    if (mx == p[0]) hue = 60.f * modulo6(p[1] - p[2], k);
    else if (mx == p[1]) hue = 60.f * ((p[2] - p[0]) / k + 2.f);
    else hue = 60.f * ((p[0] - p[1]) / k + 4.f);
}

double fini(double v) { return std::isfinite(v) ? v : 0.0; }

bool imageValide(const ImageF32& im) {
    return im.width >= 1 && im.height >= 1 && im.data.size() == std::size_t(im.width) * im.height * 3;
}

bool masqueAccentValide(const RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && m.weights.size() == std::size_t(m.width) * m.height;
}

// Luma samples of every s-th pixel, sorted.
std::vector<float> echantillonsLuma(const ImageF32& im) {
    const std::size_t N = std::size_t(im.width) * im.height;
    const std::size_t s = std::max<std::size_t>(1, N / 250000);
    std::vector<float> v;
    v.reserve(N / s + 1);
    for (std::size_t i = 0; i < N; i += s) v.push_back(lumaAccent(im.data.data() + 3 * i));
    std::sort(v.begin(), v.end());
    return v;
}

float centile(const std::vector<float>& v, double q) {
    const std::size_t n = v.size();
    return v[std::min(n - 1, std::size_t(std::floor(double(n - 1) * q + 0.5)))];
}

}  // namespace accent_detail

float poidsTeintePeau(const float* p) {
    using namespace accent_detail;
    float h, s;
    teinteSaturation(p, h, s);
    return poidsPeauHS(h, s);
}

float poidsTeinteCiel(const float* p) {
    using namespace accent_detail;
    float h, s;
    teinteSaturation(p, h, s);
    return poidsCielHS(h, s);
}

void appliquerAccentScene(ImageF32& image, const AccentSettings& a, double temperature, double tint, bool cat16,
                          const CancelToken* cancel) {
    using namespace accent_detail;
    (void)cancel;
    if (!std::isfinite(a.intensite)) return;
    const float c = float(std::clamp(a.intensite, 0.0, 100.0) / 100.0);
    if (!(c > 0.f) || !a.analyse || !imageValide(image)) return;
    const double dT = (fini(a.temperature) - fini(temperature)) * c;
    const double dN = (fini(a.teinte) - fini(tint)) * c;
    if (!(std::fabs(dT) > 1e-9 || std::fabs(dN) > 1e-9)) return;
    ImageF32 sonde(1, 1);
    sonde.data = {1.f, 1.f, 1.f};
    if (cat16) {
        applyWhiteBalanceCat16(sonde, dT, dN);
        applyWhiteBalanceCat16(image, dT, dN);
    } else {
        applyWhiteBalance(sonde, dT, dN);
        applyWhiteBalance(image, dT, dN);
    }
    const float mx = std::max({sonde.data[0], sonde.data[1], sonde.data[2]});
    if (mx > 1.f)
        parallelForRows(image.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                float* r = image.row(y);
                for (int i = 0; i < image.width * 3; ++i) r[i] /= mx;
            }
        });
}

void appliquerAccentAffichage(ImageF32& image, const AccentSettings& a, double exposure, const RasterMaskData& skin,
                              const RasterMaskData& sky, const CancelToken* cancel) {
    using namespace accent_detail;
    if (!std::isfinite(a.intensite)) return;
    const float c = float(std::clamp(a.intensite, 0.0, 100.0) / 100.0);
    if (!(c > 0.f) || !imageValide(image)) return;
    const int W = image.width, H = image.height;
    if (a.analyse) {
        float e = float(std::clamp(fini(a.exposition) - fini(exposure), -2.0, 2.0)) * c;
        if (e != 0.f) {
            const std::vector<float> ech = echantillonsLuma(image);
            const float q = lisseAccent((centile(ech, 0.5) - 0.35f) / 0.2f);
            e *= e > 0.f ? 1.f - q : q;
            if (std::fabs(e) > 1e-6f) {
                std::vector<float> table(4097);
                table[0] = 1.f;
                const double m = std::pow(2.0, double(e));
                for (int i = 1; i <= 4096; ++i) {
                    const double v = i / 4096.0;
                    const double t = couleur::decodeSrgb(v);
                    const double tp = m * t / ((m - 1) * t + 1);
                    const double u = couleur::encodeSrgb(tp);
                    table[std::size_t(i)] = float(u / v);
                }
                parallelForRows(H, [&](int y0, int y1) {
                    for (int y = y0; y < y1; ++y) {
                        float* r = image.row(y);
                        int x = 0;
                        // Four pixels at a time, the loop below's steps per lane.
                        for (; x + simd::kLanes <= W; x += simd::kLanes) {
                            float* q = r + 3 * x;
                            F4 p[3];
                            for (int k = 0; k < 3; ++k) p[k] = F4{q[k], q[3 + k], q[6 + k], q[9 + k]};
                            const F4 mx = maxA3(p);
                            auto act = (mx > splat(0.f)) & ~(mx >= splat(1.f));
                            if (e > 0.f) act &= ~(mx >= splat(0.97f));
                            if (!(act[0] | act[1] | act[2] | act[3])) continue;
                            const F4 f = blend(act, mx * splat(4096.f), splat(0.f));
                            F4 g;
                            for (int j = 0; j < simd::kLanes; ++j) {
                                const int i = std::min(int(f[j]), 4095);
                                const float fr = f[j] - float(i);
                                g[j] = table[std::size_t(i)] * (1.f - fr) + table[std::size_t(i) + 1] * fr;
                            }
                            const F4 un = splat(1.f);
                            const F4 borne =
                                minA(splat(0.97f) / mx, un + (g - un) * (un - lisseA((mx - splat(0.85f)) / splat(0.12f))));
                            g = blend(g > un, borne, g);
                            for (int k = 0; k < 3; ++k) {
                                const F4 o = blend(act, p[k] * g, p[k]);
                                for (int j = 0; j < simd::kLanes; ++j) q[3 * j + k] = o[j];
                            }
                        }
                        for (; x < W; ++x) {
                            float* p = r + 3 * x;
                            const float mx = std::max({p[0], p[1], p[2]});
                            if (!(mx > 0.f) || mx >= 1.f || (mx >= 0.97f && e > 0.f)) continue;
                            const float f = mx * 4096.f;
                            const int i = std::min(int(f), 4095);
                            const float fr = f - float(i);
                            float g = table[std::size_t(i)] * (1.f - fr) + table[std::size_t(i) + 1] * fr;
                            if (g > 1.f)
                                g = std::min(0.97f / mx, 1.f + (g - 1.f) * (1.f - lisseAccent((mx - 0.85f) / 0.12f)));
                            p[0] *= g, p[1] *= g, p[2] *= g;
                        }
                    }
                });
            }
            if (cancelRequested(cancel)) return;
        }
    }
    const std::vector<float> ech = echantillonsLuma(image);
    const float p5 = centile(ech, 0.05), p98 = centile(ech, 0.98);
    const float hc = c * 0.06f * lisseAccent((p98 - 0.75f) / 0.2f);
    const float lf = c * 0.07f * lisseAccent((0.2f - p5) / 0.2f);
    const bool peauMasque = masqueAccentValide(skin), cielMasque = masqueAccentValide(sky);
    const RasterEchantillonneur echPeau(skin), echCiel(sky);
    // Four pixels; mp and mc hold their skin and sky mask weights (when the
    // masks are valid), detail (null when unused) their detail.
    auto quatre = [&](float* q, const float* mp, const float* mc, const float* detail) {
        const F4 zero = splat(0.f), un = splat(1.f);
        F4 p[3];
        for (int k = 0; k < 3; ++k) p[k] = clampA(F4{q[k], q[3 + k], q[6 + k], q[9 + k]}, zero, un);
        const F4 T = maxA(maxA3(p), splat(0.97f));
        F4 Y = lumaA(p);
        {
            const auto bas = Y < splat(0.6f);
            const F4 zs = blend(bas, Y / splat(0.6f), zero);
            const F4 ombre = blend(bas, splat(6.75f) * zs * (un - zs) * (un - zs), zero);
            const F4 zh = (Y - splat(0.5f)) * splat(2.f);
            const F4 haute = blend((Y > splat(0.5f)) & (Y < un), splat(6.75f) * zh * zh * (un - zh), zero);
            F4 g = (Y + splat(lf) * ombre - splat(hc) * haute) / Y;
            const F4 mx = maxA3(p);
            g = blend((g > un) & (mx > zero), minA(g, maxA(T / mx, un)), g);
            const auto actif = Y > splat(1e-6f);
            for (F4& c : p) c = blend(actif, c * g, c);
        }
        if (detail) {
            Y = lumaA(p);
            F4 d = simd::load(detail) * splat(c) * splat(0.45f) * lisseA(Y / splat(0.08f)) *
                   (un - lisseA((Y - splat(0.85f)) / splat(0.15f)));
            const F4 mn = minA3(p), mx = maxA3(p);
            d = clampA(d, -mn, maxA(maxA(T - mx, zero), -mn));
            for (F4& c : p) c = c + d;
        }
        F4 hue, sat;
        teinteSaturation4(p, hue, sat);
        F4 wPeau, wCiel;
        if (peauMasque) {
            wPeau = simd::load(mp);
        } else {
            wPeau = lisseA((sat - splat(0.08f)) / splat(0.06f)) * (un - lisseA((sat - splat(0.6f)) / splat(0.12f))) *
                    lisseA((hue - splat(5.f)) / splat(7.f)) * (un - lisseA((hue - splat(35.f)) / splat(10.f)));
        }
        if (cielMasque) {
            wCiel = simd::load(mc);
        } else {
            wCiel = (un - lisseA((hue - splat(240.f)) / splat(15.f))) * lisseA((hue - splat(185.f)) / splat(10.f)) *
                    lisseA((sat - splat(0.05f)) / splat(0.07f));
        }
        const F4 prot = maxA(splat(0.85f) * wPeau, splat(0.6f) * wCiel);
        const F4 mx = maxA3(p);
        const F4 sigma = blend(mx > splat(1e-6f), un - sat, un);
        const F4 A = un + sigma * splat(0.3f) * splat(c) * (un - prot);
        {
            Y = lumaA(p);
            const F4 hr = maxA(T - Y, zero);
            const F4 grand = splat(1e9f);
            F4 E = grand;
            for (const F4& ck : p) {
                const F4 d = ck - Y;
                const auto haut = d > splat(1e-6f);
                const F4 f = blend(haut | (d < splat(-1e-6f)), blend(haut, hr, Y) / blend(haut, d, -d), grand);
                E = minA(E, minA(f, grand));
            }
            const F4 fac = minA(maxA(E, un), A);
            const auto actif = A > un;
            for (F4& ck : p) ck = blend(actif, Y + fac * (ck - Y), ck);
        }
        for (int k = 0; k < 3; ++k) {
            const F4 o = clampA(p[k], zero, un);
            for (int j = 0; j < simd::kLanes; ++j) q[3 * j + k] = o[j];
        }
    };
    // Pixels [x0, x1) of row y, at most kBloc; detail (null when unused)
    // holds their detail.
    constexpr int kBloc = 256;
    auto bloc = [&](int y, int x0, int x1, const float* detail) {
        float* r = image.row(y);
        const float v = (float(y) + 0.5f) / float(H);
        float mp[kBloc], mc[kBloc];
        if (peauMasque) echPeau.ligne(x0, x1 - x0, W, v, mp);
        if (cielMasque) echCiel.ligne(x0, x1 - x0, W, v, mc);
        const int debut = x0;
        for (; x0 + simd::kLanes <= x1; x0 += simd::kLanes, detail = detail ? detail + simd::kLanes : nullptr)
            quatre(r + 3 * x0, mp + (x0 - debut), mc + (x0 - debut), detail);
        for (int x = x0; x < x1; ++x) {
            float* p = r + 3 * x;
            for (int k = 0; k < 3; ++k) p[k] = std::clamp(p[k], 0.f, 1.f);
            const float T = std::max(std::max({p[0], p[1], p[2]}), 0.97f);
            float Y = lumaAccent(p);
            if (Y > 1e-6f) {
                float zs = Y < 0.6f ? Y / 0.6f : 0.f;
                const float ombre = Y < 0.6f ? 6.75f * zs * (1.f - zs) * (1.f - zs) : 0.f;
                const float zh = (Y - 0.5f) * 2.f;
                const float haute = (Y > 0.5f && Y < 1.f) ? 6.75f * zh * zh * (1.f - zh) : 0.f;
                float g = (Y + lf * ombre - hc * haute) / Y;
                const float mx = std::max({p[0], p[1], p[2]});
                if (g > 1.f && mx > 0.f) g = std::min(g, std::max(T / mx, 1.f));
                p[0] *= g, p[1] *= g, p[2] *= g;
            }
            if (detail) {
                Y = lumaAccent(p);
                float d = detail[x - x0] * c * 0.45f * lisseAccent(Y / 0.08f) * (1.f - lisseAccent((Y - 0.85f) / 0.15f));
                const float mn = std::min({p[0], p[1], p[2]}), mx = std::max({p[0], p[1], p[2]});
                d = std::clamp(d, -mn, std::max(std::max(T - mx, 0.f), -mn));
                p[0] += d, p[1] += d, p[2] += d;
            }
            // One hue and saturation serve both colour weights and the vibrance.
            float hue = 0.f, sat;
            if (peauMasque && cielMasque) {
                const float mxs = std::max({p[0], p[1], p[2]}), mns = std::min({p[0], p[1], p[2]});
                sat = mxs > 1e-6f ? (mxs - mns) / mxs : 0.f;
            } else {
                teinteSaturation(p, hue, sat);
            }
            const float wPeau = peauMasque ? mp[x - debut] : poidsPeauHS(hue, sat);
            const float wCiel = cielMasque ? mc[x - debut] : poidsCielHS(hue, sat);
            const float prot = std::max(0.85f * wPeau, 0.6f * wCiel);
            const float mx = std::max({p[0], p[1], p[2]});
            const float sigma = mx > 1e-6f ? 1.f - sat : 1.f;
            const float A = 1.f + sigma * 0.3f * c * (1.f - prot);
            if (A > 1.f) {
                Y = lumaAccent(p);
                const float hr = std::max(T - Y, 0.f);
                float E = 1e9f;
                for (int k = 0; k < 3; ++k) {
                    const float d = p[k] - Y;
                    float f = 1e9f;
                    if (d > 1e-6f) f = hr / d;
                    else if (d < -1e-6f) f = Y / (-d);
                    E = std::min(E, std::min(f, 1e9f));
                }
                const float fac = std::min(std::max(E, 1.f), A);
                for (int k = 0; k < 3; ++k) p[k] = Y + fac * (p[k] - Y);
            }
            for (int k = 0; k < 3; ++k) p[k] = std::clamp(p[k], 0.f, 1.f);
        }
    };
    auto pixels = [&](int y, int x0, int x1, const float* detail) {
        for (; x0 < x1; x0 += kBloc, detail = detail ? detail + kBloc : nullptr)
            bloc(y, x0, std::min(x1, x0 + kBloc), detail);
    };
    if (W > 2 && H > 2) {
        // The micro-contrast detail, used as soon as the filter delivers it:
        // the luminance of a row is read again before the row changes.
        fluxDetailImage(image, 3 * rayonRelief(std::max(W, H)), cancel,
                        [&](int y, int c0, int n, const float* lum, const float* ma, const float* mb) {
                            float d[kLargeurDetail];
                            for (int j = 0; j < n; ++j) d[j] = detailDe(lum[j], ma[j], mb[j]);
                            pixels(y, c0, c0 + n, d);
                        });
        return;
    }
    parallelForRows(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) pixels(y, 0, W, nullptr);
    });
}

}  // namespace vantorel::engine::ops
