/*
 * Computes a box mean in two streamed passes and builds a self-guided filter on top of it. The
 * core works down the image in bands: row sums go into a ring buffer, then column tasks carry
 * running sums downwards and hand the means to a sink. The in-place blur feeds that stream from
 * the plane it overwrites. The detail filter runs the stream twice, first over the values and
 * their squares to derive its coefficients, then over those coefficients to smooth them. The
 * remaining entry points adapt it to a stored plane or to an image's luminance.
 */
#include "engine/ops/flou_boite.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "engine/compute/box_filter.h"
#include "engine/compute/colour.h"
#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/large_buffer.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace flou_boite_detail {

constexpr int kColonnes = kLargeurDetail;  // columns per column-pass task
constexpr int kBandeLignes = 64;  // output rows per step of the stream
constexpr int kGroupe = 8;       // rows whose row sums advance together

template <boite::Arrondi A>
void fluxBoiteT(int W, int H, int r, int K, const SourceBoite& source, const SortieBoite& sortie) {
    using RegleFlux = boite::Regle<boite::Cumul::Double, A>;
    const boite::Fenetre f(r);
    // Ring of row-pass results: output rows [y0, y1) need rows y0 - r ..
    // y1 + r, so a band plus 2 r + 1 rows is enough.
    const int R = int(std::min<long>(H, long(kBandeLignes) + 2L * r + 2));
    const std::size_t plan = std::size_t(R) * W;
    PlanEmprunte anneau(plan * K);
    float* const ring = anneau.data();
    // Row y sits in slot y % R, so it replaces the row R places above it. With r = 10 and a tall
    // image R is 86: for output rows 64 to 127 the ring is filled up to row 138 and still holds
    // everything from row 53 on.
    auto ligne = [&](int k, int y) { return ring + plan * k + std::size_t(y % R) * W; };
    // One running sum per column and plane, carried from band to band. A column task touches just
    // its own range of columns, so the tasks share this vector without locking.
    std::vector<double> sommes(std::size_t(W) * K, 0.0);
    const int taches = (W + kColonnes - 1) / kColonnes;

    int prets = 0;  // rows [0, prets) have their row sums in the ring
    for (int y0 = 0; y0 < H; y0 += kBandeLignes) {
        const int y1 = std::min(H, y0 + kBandeLignes);
        const int besoin = std::min(H, y1 + r + 1);
        // Rows are summed once, so a band adds just what the previous ones did not reach. With H =
        // 100 and r = 50 the first band already asks for all 100 rows and the second one skips
        // this stage.
        if (besoin > prets) {
            const int base = prets;
            const int groupes = (besoin - base + kGroupe - 1) / kGroupe;
            auto lignes = [&](int g0, int g1) {
                // Kept per thread between calls, growing when a wider image comes. Each row of a
                // group has its own slot because the pointers in src are all in use together in
                // the call to boite::lignes.
                thread_local std::vector<float> tampons;
                if (tampons.size() < std::size_t(kGroupe) * W) tampons.resize(std::size_t(kGroupe) * W);
                for (int g = g0; g < g1; ++g) {
                    const int ya = base + g * kGroupe, yb = std::min(besoin, ya + kGroupe);
                    for (int k = 0; k < K; ++k) {
                        const float* src[kGroupe];
                        float* dst[kGroupe];
                        for (int y = ya; y < yb; ++y) {
                            src[y - ya] = source(y, k, tampons.data() + std::size_t(y - ya) * W);
                            dst[y - ya] = ligne(k, y);
                        }
                        boite::lignes<RegleFlux>(src, dst, yb - ya, W, f);
                    }
                }
            };
            // The column pass below reads these ring rows, including ones written by other
            // participants, so this stage has to be complete before it starts.
            parallelForRows(groupes, lignes);
            prets = besoin;
        }
        auto colonnes = [&](int t0, int t1) {
            float sorties[4][kColonnes];
            const float* moyennes[4] = {sorties[0], sorties[1], sorties[2], sorties[3]};
            for (int t = t0; t < t1; ++t) {
                const int c0 = t * kColonnes, n = std::min(W, c0 + kColonnes) - c0;
                // The sums are primed once, at the top of the image. Later bands continue from the
                // values left in sommes; priming again would change the order of additions and so
                // the rounded result.
                if (y0 == 0)
                    for (int k = 0; k < K; ++k)
                        boite::debut<RegleFlux>(H, r, [&](int i) {
                            boite::debutColonnes<RegleFlux>(sommes.data() + std::size_t(k) * W + c0, ligne(k, i) + c0,
                                                            n);
                        });
                for (int y = y0; y < y1; ++y) {
                    // Row a joins the window and row b leaves it. Both must still be in the ring,
                    // which is what its 2 r + 2 extra rows provide.
                    const int a = boite::entrant<RegleFlux>(y, H, r), b = boite::sortant<RegleFlux>(y, r);
                    for (int k = 0; k < K; ++k)
                        boite::pasColonnes<RegleFlux>(sommes.data() + std::size_t(k) * W + c0, ligne(k, a) + c0,
                                                      ligne(k, b) + c0, sorties[k], n, f);
                    sortie(y, c0, n, moyennes);
                }
            }
        };
        parallelForRows(taches, colonnes);
    }
}

}  // namespace flou_boite_detail

void fluxBoite(int width, int height, int radius, int planes, boite::Arrondi arrondi, const SourceBoite& source,
               const SortieBoite& sortie) {
    using namespace flou_boite_detail;
    // The upper limit of 4 planes is the size of the sorties and moyennes arrays in the column
    // pass; raising one means raising the other.
    if (width <= 0 || height <= 0 || radius <= 0 || planes < 1 || planes > 4) return;
    // Turns the run-time rounding choice into a template argument, so the inner loops carry no
    // test for it.
    switch (arrondi) {
        case boite::Arrondi::Produit:
            return fluxBoiteT<boite::Arrondi::Produit>(width, height, radius, planes, source, sortie);
        case boite::Arrondi::SommeArrondie:
            return fluxBoiteT<boite::Arrondi::SommeArrondie>(width, height, radius, planes, source, sortie);
        case boite::Arrondi::InverseFloat:
            return fluxBoiteT<boite::Arrondi::InverseFloat>(width, height, radius, planes, source, sortie);
    }
}

namespace {

// Source and sink share the same memory. This works because the rows the sink overwrites, those
// below y1, have already been reduced into the ring, whose fill level besoin is at least y1.
void flouBoitePlan(float* p, std::size_t taille, int width, int height, int radius) {
    if (width <= 0 || height <= 0 || radius <= 0 || taille < std::size_t(width) * height) return;
    fluxBoite(
        width, height, radius, 1, boite::Arrondi::Produit,
        [&](int y, int, float*) -> const float* { return p + std::size_t(y) * width; },
        [&](int y, int c0, int n, const float* const* m) {
            std::copy(m[0], m[0] + n, p + std::size_t(y) * width + c0);
        });
}

}  // namespace

void flouBoite(std::vector<float>& plane, int width, int height, int radius) {
    flouBoitePlan(plane.data(), plane.size(), width, height, radius);
}

void flouBoite(PlanF32& plane, int width, int height, int radius) {
    flouBoitePlan(plane.data(), plane.size(), width, height, radius);
}

ARL_KERNEL_CLONES void luminanceLigne(const float* rgb, int n, float* out) {
    for (int x = 0; x < n; ++x, rgb += 3)
        out[x] = couleur::lumaFma(rgb[0], rgb[1], rgb[2]);
}

std::vector<float> planLuminance(const ImageF32& image) {
    // Negative sizes become 0 before the conversion to an unsigned type, where they would turn
    // into huge counts.
    const std::size_t n = std::size_t(std::max(image.width, 0)) * std::size_t(std::max(image.height, 0));
    if (n == 0) return {};
    std::vector<float> out;
    vantorel::detail::redimensionnerGrand(out, n);
    const int w = image.width;
    auto corps = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            luminanceLigne(image.row(y), w, out.data() + std::size_t(y) * w);
        }
    };
    parallelForRows(image.height, corps);
    return out;
}

// For example a long side of 6000 gives 18, while 100 gives 0.3, rounds to 0 and is raised to 1,
// since a radius of 0 would disable the blur.
int rayonRelief(int longSide) { return std::max(1, int(std::lround(double(longSide) * 0.003))); }

namespace {

// Shared body of both fluxDetailImage overloads. When a preparer is given, modifiable must point
// to the first sample of the same pixels as image, with rows packed W * 3 floats apart; without
// one it is not used and may be null.
bool fluxDetailLignes(const ImageF32& image, float* modifiable, int radius, const CancelToken* cancel,
                      const PreparerLigne* preparer, const SortieDetailImage& sortie) {
    const int W = image.width;
    if (W <= 0 || image.height <= 0) return false;
    // Each row's luminance computed once, kept for the filter's second
    // plane and the sink.
    PlanEmprunte lumPlan(std::size_t(W) * image.height);
    float* const L = lumPlan.data();
    return fluxDetailAttenue(
        W, image.height, radius, 0.0016f, cancel,
        [&](int y, int k, float*) -> const float* {
            float* l = L + std::size_t(y) * W;
            // Plane 0 is requested before plane 1 for a given row, so preparation and luminance
            // happen once here and the second request just returns the stored row.
            if (k == 0) {
                if (preparer) (*preparer)(y, modifiable + std::size_t(y) * W * 3);
                luminanceLigne(image.row(y), W, l);
            }
            return l;
        },
        [&](int y, int c0, int n, const float* ma, const float* mb) {
            // The luminance comes from L and not from the image, so it stays valid while the sink
            // rewrites the pixels of that row.
            sortie(y, c0, n, L + std::size_t(y) * W + c0, ma, mb);
        });
}

}  // namespace

bool fluxDetailImage(const ImageF32& image, int radius, const CancelToken* cancel, const SortieDetailImage& sortie) {
    return fluxDetailLignes(image, nullptr, radius, cancel, nullptr, sortie);
}

bool fluxDetailImage(ImageF32& image, int radius, const CancelToken* cancel, const PreparerLigne& preparer,
                     const SortieDetailImage& sortie) {
    // An empty std::function becomes a null pointer here, because calling it would throw.
    return fluxDetailLignes(image, image.data.data(), radius, cancel, preparer ? &preparer : nullptr, sortie);
}

bool fluxDetailAttenue(int width, int height, int radius, float epsilon, const CancelToken* cancel,
                       const SourceBoite& plan, const SortieDetail& sortie) {
    using namespace flou_boite_detail;
    if (width <= 0 || height <= 0) return false;
    const std::size_t n = std::size_t(width) * height;
    // The self-guided filter's a and b, from the means of the plane and of
    // its square.
    PlanEmprunte aPlan(n), bPlan(n);
    float* A = aPlan.data();
    float* B = bPlan.data();
    // A radius <= 0 leaves the means equal to the values.
    auto moyennes = [&](const SourceBoite& source, const SortieBoite& vers) {
        if (radius > 0) {
            fluxBoite(width, height, radius, 2, boite::Arrondi::SommeArrondie, source, vers);
            return;
        }
        std::vector<float> t0(width), t1(width);
        for (int y = 0; y < height; ++y) {
            // The two rows need separate buffers because both pointers are read together. A braced
            // list evaluates left to right, which keeps the k = 0 then k = 1 order that sources
            // rely on.
            const float* m[2] = {source(y, 0, t0.data()), source(y, 1, t1.data())};
            vers(y, 0, width, m);
        }
    };
    moyennes(
        [&](int y, int k, float* tampon) -> const float* {
            const float* p = plan(y, k, tampon);
            if (k == 0) return p;
            // The source may have returned tampon itself as p; squaring element by element still
            // works in that case.
            for (int x = 0; x < width; ++x) tampon[x] = p[x] * p[x];
            return tampon;
        },
        [&](int y, int c0, int m, const float* const* moy) {
            float* a = A + std::size_t(y) * width + c0;
            float* b = B + std::size_t(y) * width + c0;
            int j = 0;
            {
                // Four lanes of the same single-precision steps; the
                // division of a lane whose denominator is not positive is
                // discarded.
                using namespace simd;
                const F4 eps = splat(epsilon), zero = splat(0.0f), un = splat(1.0f);
                const bool quatre = simd::niveau() >= simd::Niveau::sse;
                for (; quatre && j + kLanes <= m; j += kLanes) {
                    const F4 mi = load(moy[0] + j);
                    // Variance as mean of squares minus squared mean. Rounding can push it
                    // slightly below zero on flat areas, hence the clamp on the next line.
                    const F4 d = load(moy[1] + j) - mi * mi;
                    const F4 v = blend(d < zero, zero, d);
                    const F4 den = eps + v;
                    const F4 aj = blend(den > zero, v / den, zero);
                    store(a + j, aj);
                    store(b + j, mi * (un - aj));
                }
            }
            // Handles the columns left over after the groups of four, or the whole range when the
            // vector path is off. With epsilon 0.0016, a variance of 0.0016 and a mean of 0.4, a
            // is 0.5 and b is 0.2.
            for (; j < m; ++j) {
                const float mi = moy[0][j];
                const float v = std::max(moy[1][j] - mi * mi, 0.0f);
                const float den = epsilon + v;
                const float aj = den > 0.0f ? v / den : 0.0f;  // flat plane with epsilon 0
                a[j] = aj;
                b[j] = mi * (1.0f - aj);
            }
        });
    // The flag is looked at between the two passes. The sink is first called in the second one, so
    // stopping here delivers nothing.
    if (cancelRequested(cancel)) return false;
    moyennes(
        [&](int y, int k, float*) -> const float* { return (k == 0 ? A : B) + std::size_t(y) * width; },
        [&](int y, int c0, int m, const float* const* moy) { sortie(y, c0, m, moy[0], moy[1]); });
    return true;
}

std::vector<float> detailAttenue(const std::vector<float>& plane, int width, int height, int radius, float epsilon,
                                 const CancelToken* cancel) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t n = std::size_t(width) * height;
    if (plane.size() != n) return {};
    std::vector<float> out;
    vantorel::detail::redimensionnerGrand(out, n);
    const float* src = plane.data();
    const bool fait = fluxDetailAttenue(
        width, height, radius, epsilon, cancel,
        [&](int y, int, float*) -> const float* { return src + std::size_t(y) * width; },
        [&](int y, int c0, int m, const float* a, const float* b) {
            const std::size_t o = std::size_t(y) * width + c0;
            int j = 0;
            {
                using namespace simd;
                const F4 un = splat(1.0f);
                const bool quatre = simd::niveau() >= simd::Niveau::sse;
                for (; quatre && j + kLanes <= m; j += kLanes) {
                    const F4 p = load(src + o + j), aj = load(a + j);
                    // Same steps in the same order as detailDe, which finishes the row below; keep
                    // the two in agreement. With p = 0.5, a = 0.5 and b = 0.2 the result is 0.5 *
                    // (0.5 - 0.45) = 0.025.
                    store(out.data() + o + j, (un - aj) * (p - (aj * p + load(b + j))));
                }
            }
            for (; j < m; ++j) out[o + j] = detailDe(src[o + j], a[j], b[j]);
        });
    // fluxDetailAttenue returns true even if the flag was raised during its second pass, so it is
    // tested again before the result is handed out.
    if (!fait || cancelRequested(cancel)) return {};
    return out;
}

}  // namespace vantorel::engine::ops
