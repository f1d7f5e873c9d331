#include "engine/ops/effects/lens_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/compute/box_filter.h"
#include "engine/compute/fast_math.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

namespace {

inline bool lbAnnule(const CancelToken* a) { return cancelRequested(a); }

bool lbMasquePresent(const RasterMaskData& m) { return m.width >= 1 && m.height >= 1 && !m.weights.empty(); }

// The sRGB transfers of a run of n values, four at a time, in their fast
// forms (within 1e-5 relative of the formula). Decoding maps a value that
// is not finite to 0; encoding takes max(c, 0).
#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
#define ARL_FLOU_AVX2 1
// The same lane for lane, eight at a time: the same values. Return how many
// were done.
__attribute__((target("avx2"))) std::size_t lbLineairesHuit(const float* e, float* out, std::size_t n) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 v;
        std::memcpy(&v, e + i, sizeof v);
        const F8 d = simd::select((v - v) == 0.0f, fastmath::decodeSrgb(v), F8{} + 0.0f);
        std::memcpy(out + i, &d, sizeof d);
    }
    return i;
}

__attribute__((target("avx2"))) std::size_t lbEncodesHuit(const float* c, float* out, std::size_t n) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 v;
        std::memcpy(&v, c + i, sizeof v);
        const F8 d = fastmath::encodeSrgb(simd::select(v < 0.0f, F8{} + 0.0f, v));
        std::memcpy(out + i, &d, sizeof d);
    }
    return i;
}
#endif

void lbLineaires(const float* e, float* out, std::size_t n) {
    std::size_t i = 0;
#if defined(ARL_FLOU_AVX2)
    if (simd::niveau() >= simd::Niveau::avx2) i = lbLineairesHuit(e, out, n);
#endif
    const bool quatre = simd::niveau() >= simd::Niveau::sse;
    for (; quatre && i + simd::kLanes <= n; i += simd::kLanes) {
        const simd::F4 v = simd::load(e + i);
        simd::store(out + i, simd::blend(simd::finite(v), fastmath::decodeSrgb(v), simd::splat(0.0f)));
    }
    for (; i < n; ++i) out[i] = std::isfinite(e[i]) ? fastmath::decodeSrgb(e[i]) : 0.0f;
}

void lbEncodes(const float* c, float* out, std::size_t n) {
    std::size_t i = 0;
#if defined(ARL_FLOU_AVX2)
    if (simd::niveau() >= simd::Niveau::avx2) i = lbEncodesHuit(c, out, n);
#endif
    const bool quatre = simd::niveau() >= simd::Niveau::sse;
    for (; quatre && i + simd::kLanes <= n; i += simd::kLanes) {
        const simd::F4 v = simd::load(c + i);
        simd::store(out + i, fastmath::encodeSrgb(simd::blend(v < 0.0f, simd::splat(0.0f), v)));
    }
    for (; i < n; ++i) out[i] = fastmath::encodeSrgb(c[i] < 0.0f ? 0.0f : c[i]);
}

// The blur's box: double sums, outside counting as zero, over rows of w
// pixels of four channels.
using LbBoite = boite::Regle<boite::Cumul::Double, boite::Arrondi::Produit, boite::Bord::Zero>;

// The row pass in place, each row copied aside first.
void boiteH(float* plan, int w, int h, int k) {
    const boite::Fenetre f(k);
    parallelForRows(h, [&](int a, int b) {
        std::vector<float> ligne(static_cast<std::size_t>(w) * 4);
        for (int y = a; y < b; ++y) {
            float* const l = plan + static_cast<std::size_t>(y) * w * 4;
            std::copy(l, l + ligne.size(), ligne.begin());
            boite::bande<LbBoite, 4>(ligne.data(), l, w, 4, f);
        }
    });
}

// The column pass in place, walking rows in order a block of columns at a
// time with the same running sums per column as the row pass: the means of
// row y wait in a ring of k + 1 rows until row y has left every window
// (after the means of row y + k), then overwrite it.
void boiteV(float* plan, int w, int h, int k) {
    const std::ptrdiff_t rw = static_cast<std::ptrdiff_t>(w) * 4;
    const boite::Fenetre f(k);
    const int anneau = k + 1;
    parallelForRows(int(rw), [&](int x0, int x1) {
        std::vector<float> attente(static_cast<std::size_t>(anneau) * boite::kLargeurColonnes);
        const auto rendre = [&](int y, int l0, int m) {
            const float* a = attente.data() + static_cast<std::size_t>(y % anneau) * boite::kLargeurColonnes;
            std::copy(a, a + m, plan + y * rw + x0 + l0);
        };
        boite::colonnes<LbBoite>(plan + x0, rw, h, x1 - x0, f, [&](int y, int l0, int m, const float* moy) {
            std::copy(moy, moy + m, attente.data() + static_cast<std::size_t>(y % anneau) * boite::kLargeurColonnes);
            if (y >= k) rendre(y - k, l0, m);
            if (y == h - 1)
                for (int z = std::max(h - k, 0); z < h; ++z) rendre(z, l0, m);
        });
    });
}

// Layer rows per slice: each slice is reduced, boxed and blended in turn
// through one small plane.
constexpr int kLbTranche = 256;

// Per row of the radius field: the least and greatest radius (NaN left out;
// +inf / -inf for a row of NaN).
struct LbBornes {
    std::vector<float> min, max;
};

LbBornes lbBornes(const float* r, int W, int H) {
    LbBornes b;
    b.min.assign(static_cast<std::size_t>(H), std::numeric_limits<float>::infinity());
    b.max.assign(static_cast<std::size_t>(H), -std::numeric_limits<float>::infinity());
    parallelForRows(H, [&](int a, int e) {
        for (int y = a; y < e; ++y) {
            float mn = std::numeric_limits<float>::infinity(), mx = -mn;
            const float* l = r + static_cast<std::size_t>(y) * W;
            for (int x = 0; x < W; ++x) {
                mn = l[x] < mn ? l[x] : mn;
                mx = l[x] > mx ? l[x] : mx;
            }
            b.min[static_cast<std::size_t>(y)] = mn;
            b.max[static_cast<std::size_t>(y)] = mx;
        }
    });
    return b;
}

}  // namespace

FlouResolu resoudreFlou(const DevelopParams::FlouObjectif& f, const CarteFlou& carte, int largeur, int hauteur) {
    FlouResolu r;
    r.plan = (!std::isfinite(f.plan) || f.plan < 0 || std::signbit(f.plan)) ? carte.mediane
                                                                             : static_cast<float>(std::min(f.plan, 1.0));
    r.pdc = static_cast<float>(!std::isfinite(f.pdc) ? 0.08 : (f.pdc < 0 ? 0.03 : 0.03 + 0.5 * std::min(f.pdc, 100.0) / 100));
    const double t = !std::isfinite(f.transition) ? 0.5 : (f.transition < 0 ? 0.0 : std::min(f.transition, 100.0) / 100);
    r.transition = static_cast<float>(std::max(t, 0.02));
    r.rayonMax = (!std::isfinite(f.intensite) || f.intensite < 0)
                     ? 0.0f
                     : static_cast<float>(std::min(f.intensite, 100.0) / 100 * 0.03 * std::max(largeur, hauteur));
    return r;
}

float facteurFlou(float profondeur, const FlouResolu& r) {
    float t = std::fabs(profondeur - r.plan) - r.pdc;
    if (!(t > 0)) return 0.0f;
    t = std::min(t / r.transition, 1.0f);
    return t * t * (3 - 2 * t);
}

namespace {

// champDesRayons into champ (W x H values); the map must be usable.
void remplirRayons(const DevelopParams::FlouObjectif& f, const CarteFlou& carte, int W, int H, float* champ) {
    const FlouResolu r = resoudreFlou(f, carte, W, H);
    const bool nette = lbMasquePresent(f.nette), floue = lbMasquePresent(f.floue);
    const int w = carte.largeur, h = carte.hauteur;
    const float* p = carte.profondeurs.data();
    parallelForRows(H, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const float v = (y + 0.5f) / H;
            const float fy = std::clamp(v * h - 0.5f, 0.0f, static_cast<float>(h - 1));
            const int y0 = static_cast<int>(std::floor(fy)), y1 = std::min(y0 + 1, h - 1);
            const float ay = fy - y0;
            for (int x = 0; x < W; ++x) {
                const float u = (x + 0.5f) / W;
                const float fx = std::clamp(u * w - 0.5f, 0.0f, static_cast<float>(w - 1));
                const int x0 = static_cast<int>(std::floor(fx)), x1 = std::min(x0 + 1, w - 1);
                const float ax = fx - x0;
                const float d0 = p[y0 * w + x0] + (p[y0 * w + x1] - p[y0 * w + x0]) * ax;
                const float d1 = p[y1 * w + x0] + (p[y1 * w + x1] - p[y1 * w + x0]) * ax;
                float bf = facteurFlou(d0 + (d1 - d0) * ay, r);
                if (nette) bf *= 1 - sampleRasterMask(f.nette, u, v);
                if (floue) bf = std::max(bf, sampleRasterMask(f.floue, u, v));
                champ[static_cast<std::size_t>(y) * W + x] = bf * r.rayonMax;
            }
        }
    });
}

}  // namespace

std::vector<float> champDesRayons(const DevelopParams::FlouObjectif& f, const CarteFlou& carte, int W, int H) {
    if (W <= 0 || H <= 0) return {};
    std::vector<float> champ(static_cast<std::size_t>(W) * H, 0.0f);
    if (carteFlouValide(&carte)) remplirRayons(f, carte, W, H, champ.data());
    return champ;
}

namespace {

// The settings with which the blur and the background change nothing.
bool flouSansEffet(const DevelopParams::FlouObjectif& f) {
    return !f.actif || !(f.intensite > 0) || !std::isfinite(f.intensite);
}

bool fondSansEffet(const DevelopParams::Detourage& d) { return !(d.fond == 2 || (d.fond == 1 && d.flou > 0)); }

}  // namespace

void appliquerFlouObjectifAvecCarte(ImageF32& image, const DevelopParams::FlouObjectif& f, const CarteFlou& carte,
                                    const CancelToken* annuler) {
    const int W = image.width, H = image.height;
    if (flouSansEffet(f) || !carteFlouValide(&carte) || W < 1 || H < 1) return;
    const double R = std::min(f.intensite, 100.0) / 100 * 0.03 * std::max(W, H);
    if (!(R >= 0.5)) return;
    // Working planes from the pool, their values unspecified: the radius
    // field is written whole, the others only where read.
    PlanEmprunte champ(static_cast<std::size_t>(W) * H);
    float* const r = champ.data();
    remplirRayons(f, carte, W, H, r);
    const LbBornes bornes = lbBornes(r, W, H);
    if (!std::any_of(bornes.max.begin(), bornes.max.end(), [](float v) { return v > 0; })) return;
    if (lbAnnule(annuler)) return;

    const std::size_t n3 = static_cast<std::size_t>(W) * H * 3;
    // Only blurred pixels are written and read.
    PlanEmprunte linPlan(n3), accPlan(n3);
    float* const lin = linPlan.data();
    float* const acc = accPlan.data();
    const int N = std::min(std::max(static_cast<int>(std::ceil(R * 0.25)), 2), 10);
    const float s = static_cast<float>(R / N);
    parallelForRows(H, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            // A row none of whose pixels blurs is never read; in the others
            // only the blurred pixels' values are.
            if (!(bornes.max[static_cast<std::size_t>(y)] > 0)) continue;
            const std::size_t i0 = static_cast<std::size_t>(y) * W;
            lbLineaires(image.data.data() + i0 * 3, lin + i0 * 3, static_cast<std::size_t>(W) * 3);
            for (std::size_t i = i0; i < i0 + W; ++i) {
                const float t0 = std::max(1 - r[i] / s, 0.0f);
                for (int c = 0; c < 3; ++c) acc[i * 3 + c] = lin[i * 3 + c] * t0;
            }
        }
    });

    // Each layer: its reduction C, the full-size rows it blends into
    // (some radius within s of v, with a margin over the rounding of t:
    // none outside them) and its three box radii. Those rows are blended a
    // slice at a time, each slice working on a band of layer rows: the rows
    // it reads, widened by the boxes' radii so that each window of the rows
    // read sums the same values as on the whole layer (the running sums,
    // started at the band's top, may round their last bit differently on
    // extreme value ranges).
    struct Couche {
        int C = 1, Wr = 0, Hr = 0;
        int premiere = -1, derniere = -1;  // full-size rows blended
        int rayons[3] = {0, 0, 0};
        int marge = 0;  // the boxes' radii added up
    };
    std::vector<Couche> couches(static_cast<std::size_t>(N) + 1);
    std::size_t capacite = 0;
    for (int u = 1; u <= N; ++u) {
        Couche& k = couches[static_cast<std::size_t>(u)];
        const float v = u * s;
        k.C = static_cast<int>(std::floor(v * 0.5f / 3));
        if (k.C < 2) k.C = 1;
        k.Wr = (W + k.C - 1) / k.C;
        k.Hr = (H + k.C - 1) / k.C;
        const float bas = v - 1.01f * s, haut = v + 1.01f * s;
        for (int y = 0; y < H; ++y)
            if (bornes.max[static_cast<std::size_t>(y)] > bas && bornes.min[static_cast<std::size_t>(y)] < haut) {
                if (k.premiere < 0) k.premiere = y;
                k.derniere = y;
            }
        if (k.premiere < 0) continue;
        const double sigma = v * 0.5 / k.C;
        int marge = 0;
        if (sigma > 0) {
            const double s2 = 12 * sigma * sigma;
            int wl = static_cast<int>(std::floor(std::sqrt(s2 / 3 + 1)));
            if (wl % 2 == 0) --wl;
            wl = std::max(wl, 1);
            const int wu = wl + 2;
            const int m = static_cast<int>(std::round((s2 - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4)));
            for (int i = 0; i < 3; ++i) {
                k.rayons[i] = ((i < m ? wl : wu) - 1) / 2;
                if (k.rayons[i] >= 1) marge += k.rayons[i];
            }
        }
        k.marge = marge;
        capacite = std::max(capacite, static_cast<std::size_t>(k.Wr) * std::min(k.Hr, kLbTranche + 3 + 2 * marge) * 4);
    }
    PlanEmprunte couchePlan(capacite);
    struct LbColonne {
        int x0, x1;  // offsets of the two layer cells
        float ax;
    };
    std::vector<LbColonne> colonnes(static_cast<std::size_t>(W));
    for (int u = 1; u <= N; ++u) {
        if (lbAnnule(annuler)) return;
        const Couche& k = couches[static_cast<std::size_t>(u)];
        if (k.premiere < 0) continue;
        const float v = u * s;
        const float bas = v - 1.01f * s, haut = v + 1.01f * s;
        const int C = k.C, Wr = k.Wr, Hr = k.Hr;
        const float demi = v / 2;
        const auto ligneCouche = [&](int y) {
            return static_cast<int>(std::clamp((y + 0.5f) / C - 0.5f, 0.0f, static_cast<float>(Hr - 1)));
        };
        // Each column's place on the layer, worked out once.
        for (int x = 0; x < W; ++x) {
            const float fx = std::clamp((x + 0.5f) / C - 0.5f, 0.0f, static_cast<float>(Wr - 1));
            const int x0 = static_cast<int>(fx);
            colonnes[static_cast<std::size_t>(x)] = {x0 * 4, std::min(x0 + 1, Wr - 1) * 4, fx - x0};
        }
        // The full-size rows blended, by slices of kLbTranche layer rows.
        for (int p0 = k.premiere; p0 <= k.derniere; p0 += kLbTranche * C) {
            if (lbAnnule(annuler)) return;
            const int p1 = std::min(p0 + kLbTranche * C - 1, k.derniere);
            // couche holds layer rows A..B from its first row.
            const int A = std::max(ligneCouche(p0) - k.marge, 0);
            const int B = std::min(ligneCouche(p1) + 1 + k.marge, Hr - 1);
            float* const couche = couchePlan.data();
            const int lignes = B - A + 1;
            parallelForRows(lignes, [&](int a, int b) {
                std::vector<double> somme(static_cast<std::size_t>(Wr) * 4);
                for (int j = a; j < b; ++j) {
                    const int cy = A + j;
                    std::fill(somme.begin(), somme.end(), 0.0);
                    const int y0 = cy * C, y1 = std::min((cy + 1) * C, H);
                    for (int y = y0; y < y1; ++y) {
                        if (!(bornes.max[static_cast<std::size_t>(y)] > demi)) continue;  // nothing covers this row
                        for (int cx = 0; cx < Wr; ++cx) {
                            double* sc = somme.data() + static_cast<std::size_t>(cx) * 4;
                            const int xb = std::min((cx + 1) * C, W);
                            for (int x = cx * C; x < xb; ++x) {
                                const std::size_t i = static_cast<std::size_t>(y) * W + x;
                                if (!(r[i] > demi)) continue;  // no coverage
                                const float al = std::min((r[i] - demi) / demi, 1.0f);
                                sc[0] += al * lin[i * 3];
                                sc[1] += al * lin[i * 3 + 1];
                                sc[2] += al * lin[i * 3 + 2];
                                sc[3] += al;
                            }
                        }
                    }
                    float* o = couche + static_cast<std::size_t>(j) * Wr * 4;
                    for (int cx = 0; cx < Wr; ++cx) {
                        const double nb = static_cast<double>(std::min((cx + 1) * C, W) - cx * C) * (y1 - y0);
                        for (int c = 0; c < 4; ++c) o[cx * 4 + c] = static_cast<float>(somme[static_cast<std::size_t>(cx) * 4 + c] / nb);
                    }
                }
            });
            // Past the band's ends the boxes see zeros: the rows within the
            // radii of an end that is not the layer's own come out short, and
            // the margins keep them out of the rows read.
            for (int i = 0; i < 3; ++i) {
                if (k.rayons[i] < 1) continue;
                boiteH(couche, Wr, lignes, k.rayons[i]);
                boiteV(couche, Wr, lignes, k.rayons[i]);
            }
            if (lbAnnule(annuler)) return;
            parallelForRows(p1 - p0 + 1, [&](int a, int b) {
                for (int y = p0 + a; y < p0 + b; ++y) {
                    if (!(bornes.max[static_cast<std::size_t>(y)] > bas && bornes.min[static_cast<std::size_t>(y)] < haut))
                        continue;
                    const float fy = std::clamp((y + 0.5f) / C - 0.5f, 0.0f, static_cast<float>(Hr - 1));
                    const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, Hr - 1);
                    const float ay = fy - y0;
                    const float* const c0 = couche + static_cast<std::size_t>(y0 - A) * Wr * 4;
                    const float* const c1 = couche + static_cast<std::size_t>(y1 - A) * Wr * 4;
                    for (int x = 0; x < W; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y) * W + x;
                        const float t = 1 - std::fabs(r[i] - v) / s;
                        if (!(t > 0)) continue;
                        const LbColonne& cx = colonnes[static_cast<std::size_t>(x)];
                        const int x0 = cx.x0, x1 = cx.x1;
                        const float ax = cx.ax;
                        float q[4];
                        for (int c = 0; c < 4; ++c) {
                            const float e0 = c0[x0 + c] + (c0[x1 + c] - c0[x0 + c]) * ax;
                            const float e1 = c1[x0 + c] + (c1[x1 + c] - c1[x0 + c]) * ax;
                            q[c] = e0 + (e1 - e0) * ay;
                        }
                        for (int c = 0; c < 3; ++c)
                            acc[i * 3 + c] += t * (q[3] > 1e-6f ? q[c] / q[3] : lin[i * 3 + c]);
                    }
                }
            });
        }
    }
    if (lbAnnule(annuler)) return;
    parallelForRows(H, [&](int a, int b) {
        std::vector<float> ligne(static_cast<std::size_t>(W) * 3);
        for (int y = a; y < b; ++y) {
            if (!(bornes.max[static_cast<std::size_t>(y)] > 0)) continue;
            const std::size_t i0 = static_cast<std::size_t>(y) * W;
            lbEncodes(acc + i0 * 3, ligne.data(), ligne.size());
            for (std::size_t i = i0; i < i0 + W; ++i) {
                if (!(r[i] > 0)) continue;
                for (int c = 0; c < 3; ++c) {
                    const float e = ligne[(i - i0) * 3 + c];
                    if (std::isfinite(e)) image.data[i * 3 + c] = e;
                }
            }
        }
    });
}

bool flouEtFondNeutres(const DevelopParams::FlouObjectif& f, const DevelopParams::Detourage& d) {
    return flouSansEffet(f) && fondSansEffet(d);
}

void appliquerFlouObjectif(ImageF32& image, const DevelopParams::FlouObjectif& f, const CancelToken* annuler) {
    if (flouSansEffet(f) || f.carte.empty()) return;
    const auto carte = chargerCarteFlou(f.carte);
    if (!carte) return;
    if (!f.empreinteCarte.empty() && f.empreinteCarte != carte->empreinte) return;
    appliquerFlouObjectifAvecCarte(image, f, *carte, annuler);
}

void appliquerFond(ImageF32& image, const DevelopParams::Detourage& d, const CancelToken* annuler) {
    const RasterMaskData& m = d.sujet;
    if (m.width < 1 || m.height < 1 || m.weights.size() != static_cast<std::size_t>(m.width) * m.height) return;
    if (fondSansEffet(d)) return;
    const int W = image.width, H = image.height;
    if (W < 1 || H < 1 || lbAnnule(annuler)) return;
    if (d.fond == 1) {
        CarteFlou carte;
        carte.largeur = m.width;
        carte.hauteur = m.height;
        carte.profondeurs.resize(m.weights.size());
        for (std::size_t i = 0; i < m.weights.size(); ++i) carte.profondeurs[i] = 1.0f - m.weights[i] / 255.0f;
        carte.mediane = 0.0f;
        DevelopParams::FlouObjectif f;
        f.actif = true;
        f.plan = 0;
        f.pdc = 0;
        f.intensite = std::isfinite(d.flou) ? std::min(d.flou, 100.0) : 0.0;
        f.transition = 100;
        appliquerFlouObjectifAvecCarte(image, f, carte, annuler);
        return;
    }
    float c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = std::isfinite(d.couleur[k]) ? static_cast<float>(std::clamp(d.couleur[k], 0.0, 1.0)) : 0.0f;
    const RasterEchantillonneur echantillon(m);
    parallelForRows(H, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            float* row = image.row(y);
            const float v = (y + 0.5f) / H;
            for (int x = 0; x < W; ++x) {
                const float w = echantillon((x + 0.5f) / W, v);
                if (w >= 1.0f) continue;
                for (int k = 0; k < 3; ++k) row[x * 3 + k] = w * row[x * 3 + k] + (1 - w) * c[k];
            }
        }
    });
}

}  // namespace vantorel::engine::ops
