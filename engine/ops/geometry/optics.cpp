#include "engine/ops/geometry/optics.h"

#include <lensfun/lensfun.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "engine/compute/diag_export.h"
#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace {

inline bool optAnnule(const CancelToken* cancel) { return cancelRequested(cancel); }

// The bilinear read at (x, y) inside [0, W-1] x [0, H-1], W, H >= 2:
// x0 = min(int(x), W - 2), fx = x - x0, y0 and fy alike; per channel c,
// a = r0[c] + (r0[c + 3] - r0[c]) * fx on row y0, b the same on row y0 + 1,
// then a + (b - a) * fy.

using simd::F4;
using simd::I4;

// Lanes 0..2: r[c] + (r[c + 3] - r[c]) * f, the horizontal step of the
// bilinear read for the three channels; lane 3 unspecified. Reads r[0..5].
inline F4 optInterpole(const float* r, float f) {
    const F4 a = simd::load(r);
    const F4 c = simd::load(r + 2);
    const F4 b = ARL_MELANGER(c, c, 1, 2, 3, 3);
    return a + (b - a) * f;
}

// The bilinear read of the three channels at the pixel r0 (row y0, column
// x0), r1 the pixel below, in lanes 0..2.
inline F4 optBilineairePixel(const float* r0, const float* r1, float fx, float fy) {
    const F4 a = optInterpole(r0, fx), b = optInterpole(r1, fx);
    return a + (b - a) * fy;
}

// Writes lanes 0..2 to o[0..2]; o[3] too unless last (the next pixel, written after).
inline void optEcrire(float* o, F4 v, bool last) {
    if (last)
        std::memcpy(o, &v, 3 * sizeof(float));
    else
        simd::store(o, v);
}

// A byte per pixel whose values are unspecified until written, its block
// taken from the cache of freed blocks.
using OctetsOptique = std::vector<uint8_t, PageAlignedAllocator<uint8_t>>;

OctetsOptique octetsSansZeros(std::size_t n) {
    const image_detail::SansZeros sansZeros;
    OctetsOptique v;
    v.resize(n);
    return v;
}

struct MeilleurCadre {
    double s = -1;
    int64_t aire = 0;
    double distance = std::numeric_limits<double>::infinity();
    CadreOptique cadre;

    bool remplacer(double s2, int64_t aire2, double d2) const {
        if (s2 > s + 1e-12) return true;
        if (std::fabs(s2 - s) <= 1e-12) return aire2 > aire || (aire2 == aire && d2 < distance);
        return false;
    }
    void proposer(const MeilleurCadre& o) {
        if (remplacer(o.s, o.aire, o.distance)) *this = o;
    }
};

// The frame of the image's ratio centred in the rectangle of columns
// [f, f + z) and rows (y - g, y], kept when remplacer would take it; the
// distance to the image centre is computed only when scale and area tie.
inline void cadreEvaluer(int f, int z, int g, int y, int W, int H, MeilleurCadre& best) {
    const double s = std::min(static_cast<double>(g) / H, static_cast<double>(z) / W);
    const bool plusGrand = s > best.s + 1e-12;
    if (!plusGrand && !(std::fabs(s - best.s) <= 1e-12)) return;
    const int u = std::min(static_cast<int>(std::floor(s * W)), z), larg = std::max(u, 1);
    const int v = std::min(static_cast<int>(std::floor(s * H)), g), haut = std::max(v, 1);
    const int64_t aire = static_cast<int64_t>(larg) * haut;
    if (!plusGrand && aire < best.aire) return;
    const int x = f + (z - larg) / 2;
    const int yy = y + (g - haut) / 2 - g + 1;
    const double d = std::hypot(x + std::max(u - 1, 0) * 0.5 - (W - 1) * 0.5, yy + std::max(v - 1, 0) * 0.5 - (H - 1) * 0.5);
    if (plusGrand || aire > best.aire || d < best.distance) {
        best.s = s;
        best.aire = aire;
        best.distance = d;
        best.cadre = {x, yy, larg, haut};
    }
}

// Every rectangle of row y's column heights whose height is at least gmin,
// closed by a stack within each run of columns at least that high and at
// least zmin long, in the order of a stack over the whole row (by right
// edge, then by falling height). The lower ones are never the answer when
// gmin comes from a scale some rectangle reaches.
void cadreLigne(const int32_t* h, int W, int H, int y, int gmin, int zmin, std::vector<std::pair<int, int>>& pile,
                MeilleurCadre& best) {
    int x = 0;
    while (x < W) {
        while (x < W && h[x] < gmin) ++x;
        const int debutRun = x;
        while (x < W && h[x] >= gmin) ++x;
        if (x - debutRun < zmin) continue;
        pile.clear();
        for (int i = debutRun; i <= x; ++i) {
            const int d = i < x ? h[i] : 0;
            int debut = i;
            while (!pile.empty() && pile.back().second > d) {
                const auto [f, g] = pile.back();
                pile.pop_back();
                cadreEvaluer(f, i - f, g, y, W, H, best);
                debut = f;
            }
            if (pile.empty() || pile.back().second < d) pile.emplace_back(debut, d);
        }
    }
}

// The least g with g / n >= seuil, at least 1.
int cadreMinimum(double seuil, int n) {
    if (!(seuil > 0)) return 1;
    int g = std::max(static_cast<int>(std::floor(seuil * n)) - 1, 1);
    while (static_cast<double>(g) / n < seuil && g <= n) ++g;
    return g;
}

// Column heights one row down: h + 1 where the row's mask byte is set, 0
// elsewhere; returns the largest (0 when n = 0).
ARL_KERNEL_CLONES int32_t hauteursSuivantes(const uint8_t* m, int32_t* h, int n) {
    using simd::I8;
    I8 plus8{};
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const I8 octets = {m[x], m[x + 1], m[x + 2], m[x + 3], m[x + 4], m[x + 5], m[x + 6], m[x + 7]};
        I8 v;
        std::memcpy(&v, h + x, sizeof v);
        v = simd::select<I8>(octets != 0, v + 1, I8{});
        std::memcpy(h + x, &v, sizeof v);
        plus8 = simd::select<I8>(v > plus8, v, plus8);
    }
    int32_t plus = 0;
    for (int l = 0; l < 8; ++l) plus = std::max(plus, plus8[l]);
    for (; x < n; ++x) {
        h[x] = m[x] ? h[x] + 1 : 0;
        plus = std::max(plus, h[x]);
    }
    return plus;
}

// Rows [first, end) from the column heights of the row before first, only
// the rectangles at least gmin high and zmin wide; false when cancelled.
bool cadreParBandes(const uint8_t* mask, int W, int H, int first, int end, int32_t* hauteurs, int gmin, int zmin,
                    MeilleurCadre& best, const CancelToken* cancel, const std::atomic<bool>* arret) {
    int32_t haut = 0;
    for (int x = 0; x < W; ++x) haut = std::max(haut, hauteurs[x]);
    // Heights grow by one a row at most: a band that cannot reach gmin closes nothing.
    if (static_cast<int64_t>(haut) + (end - first) < gmin) return !optAnnule(cancel);
    std::vector<std::pair<int, int>> pile;
    pile.reserve(static_cast<std::size_t>(W) + 1);
    for (int y = first; y < end; ++y) {
        if (optAnnule(cancel) || (arret != nullptr && arret->load(std::memory_order_relaxed))) return false;
        const uint8_t* m = mask + static_cast<std::size_t>(y) * W;
        if (hauteursSuivantes(m, hauteurs, W) >= gmin) cadreLigne(hauteurs, W, H, y, gmin, zmin, pile, best);
    }
    return true;
}

CadreOptique cadreValide(const uint8_t* mask, int W, int H, const CancelToken* cancel) {
    const int B = H <= 255 ? 1 : (H < 8192 ? H / 128 : 64);
    std::vector<int> bornes(static_cast<std::size_t>(B) + 1);
    for (int k = 0; k <= B; ++k) bornes[static_cast<std::size_t>(k)] = static_cast<int>(static_cast<int64_t>(k) * H / B);
    // depart[k]: the column heights at the last row before band k; depart[B]
    // those of the last row. One downward pass per block of columns.
    std::vector<std::vector<int32_t>> depart(static_cast<std::size_t>(B) + 1,
                                             std::vector<int32_t>(static_cast<std::size_t>(W), 0));
    // Set by any worker: atomic, as several may set it at once.
    std::atomic<bool> arret{false};
    const int blocs = (W + 255) / 256;
    parallelForRows(blocs, [&](int a, int b) {
        std::vector<int32_t> h(256);
        for (int blk = a; blk < b; ++blk) {
            const int x0 = blk * 256, x1 = std::min(W, x0 + 256);
            std::fill(h.begin(), h.end(), 0);
            int k = 1;
            for (int y = 0; y < H && k <= B; ++y) {
                if ((y & 255) == 0 && (optAnnule(cancel) || arret.load(std::memory_order_relaxed))) {
                    arret.store(true, std::memory_order_relaxed);
                    return;
                }
                const uint8_t* m = mask + static_cast<std::size_t>(y) * W;
                hauteursSuivantes(m + x0, h.data(), x1 - x0);
                while (k <= B && y == bornes[static_cast<std::size_t>(k)] - 1) {
                    std::copy(h.begin(), h.begin() + (x1 - x0), depart[static_cast<std::size_t>(k)].begin() + x0);
                    ++k;
                }
            }
        }
    });
    if (arret.load() || optAnnule(cancel)) return {};
    // A scale some rectangle reaches: the best of the bands' last rows.
    std::vector<MeilleurCadre> fins(static_cast<std::size_t>(B));
    parallelForRows(B, [&](int a, int b) {
        std::vector<std::pair<int, int>> pile;
        for (int k = a; k < b; ++k)
            cadreLigne(depart[static_cast<std::size_t>(k) + 1].data(), W, H, bornes[static_cast<std::size_t>(k) + 1] - 1, 1,
                       1, pile, fins[static_cast<std::size_t>(k)]);
    });
    double atteinte = -1;
    for (const MeilleurCadre& m : fins) atteinte = std::max(atteinte, m.s);
    // Rectangles below that scale by more than the comparison's tolerance
    // lose to the answer: they are not weighed. With no valid pixel on any
    // last row, every rectangle is.
    const double seuil = atteinte - 1e-11;
    const int gmin = cadreMinimum(seuil, H), zmin = cadreMinimum(seuil, W);
    std::vector<MeilleurCadre> meilleurs(static_cast<std::size_t>(B));
    parallelForRows(B, [&](int a, int b) {
        for (int k = a; k < b; ++k) {
            if (!cadreParBandes(mask, W, H, bornes[static_cast<std::size_t>(k)], bornes[static_cast<std::size_t>(k) + 1],
                                depart[static_cast<std::size_t>(k)].data(), gmin, zmin,
                                meilleurs[static_cast<std::size_t>(k)], cancel, &arret)) {
                arret.store(true, std::memory_order_relaxed);
                return;
            }
        }
    });
    if (arret.load() || optAnnule(cancel)) return {};
    MeilleurCadre best;
    for (const MeilleurCadre& m : meilleurs) best.proposer(m);
    return best.cadre;
}

}  // namespace

CadreOptique plusGrandCadreOptiqueValide(const std::vector<uint8_t>& mask, int W, int H, const CancelToken* cancel) {
    diag::ChronoEtape chrono("moteur.optique.recherche_cadre_valide");
    if (W < 1 || H < 1 || mask.size() != static_cast<std::size_t>(W) * H) return {};
    return cadreValide(mask.data(), W, H, cancel);
}

namespace {

// The frame of image scaled up into out, an image of the same size whose
// every sample is written (the frame neither empty nor the whole image,
// W, H >= 2); false when cancelled, out then partly written.
bool recadrerDans(const ImageF32& image, const CadreOptique& cadre, ImageF32& out, const CancelToken* cancel) {
    const int W = image.width, H = image.height;
    const double s = std::min(std::max(cadre.hauteur - 1, 0) / static_cast<double>(std::max(H - 1, 1)),
                              std::max(cadre.largeur - 1, 0) / static_cast<double>(std::max(W - 1, 1)));
    const double ox = cadre.x + (cadre.largeur - 1) * 0.5, oy = cadre.y + (cadre.hauteur - 1) * 0.5;
    // The columns' positions (the same for every row) once: x0 and fx of
    // the bilinear read, x0 = -1 outside the image.
    std::vector<int32_t> colX(static_cast<std::size_t>(W));
    std::vector<float> colF(static_cast<std::size_t>(W));
    for (int j = 0; j < W; ++j) {
        const double sx = (j - (W - 1) * 0.5) * s + ox;
        colX[static_cast<std::size_t>(j)] = -1;
        if (sx >= 0 && sx <= W - 1) {
            const float x = static_cast<float>(sx);
            const int x0 = std::min(static_cast<int>(x), W - 2);
            colX[static_cast<std::size_t>(j)] = x0;
            colF[static_cast<std::size_t>(j)] = x - x0;
        }
    }
    std::atomic<bool> annule{false};
    parallelForRows(H, [&](int a, int b) {
        // The horizontal step of a source row, kept while the next output
        // rows read it; zero in the columns outside, so that the vertical
        // step gives the zero of an unsampled pixel there.
        const std::size_t n = static_cast<std::size_t>(W) * 3;
        std::vector<float> ligneA(n + 1), ligneB(n + 1);
        int rangA = -1, rangB = -1;
        auto horizontal = [&](int y, std::vector<float>& l) {
            const float* r = image.row(y);
            for (int j = 0; j < W; ++j) {
                const int x0 = colX[static_cast<std::size_t>(j)];
                if (x0 < 0)
                    optEcrire(l.data() + j * 3, F4{}, false);
                else
                    optEcrire(l.data() + j * 3, optInterpole(r + x0 * 3, colF[static_cast<std::size_t>(j)]), false);
            }
        };
        for (int i = a; i < b; ++i) {
            if (optAnnule(cancel)) {
                annule.store(true, std::memory_order_relaxed);
                return;
            }
            const double sy = (i - (H - 1) * 0.5) * s + oy;
            float* o = out.row(i);
            if (!(sy >= 0 && sy <= H - 1)) {
                std::fill(o, o + n, 0.0f);
                continue;
            }
            const float yf = static_cast<float>(sy);
            const int y0 = std::min(static_cast<int>(yf), H - 2);
            const float fy = yf - y0;
            if (rangA != y0) {
                if (rangB == y0) {
                    std::swap(ligneA, ligneB);
                    std::swap(rangA, rangB);
                } else {
                    horizontal(y0, ligneA);
                    rangA = y0;
                }
            }
            if (rangB != y0 + 1) {
                horizontal(y0 + 1, ligneB);
                rangB = y0 + 1;
            }
            const float* pa = ligneA.data();
            const float* pb = ligneB.data();
            std::size_t k = 0;
            const bool quatre = simd::niveau() >= simd::Niveau::sse;
            for (; quatre && k + 4 <= n; k += 4) {
                const F4 va = simd::load(pa + k), vb = simd::load(pb + k);
                simd::store(o + k, va + (vb - va) * fy);
            }
            for (; k < n; ++k) o[k] = pa[k] + (pb[k] - pa[k]) * fy;
        }
    });
    return !annule.load();
}

}  // namespace

bool recadrerAuCadreValide(ImageF32& image, const CadreOptique& cadre, const CancelToken* cancel) {
    diag::ChronoEtape chrono("moteur.optique.recadrage_pixels_valides");
    const int W = image.width, H = image.height;
    if (cadre.largeur < 1 || cadre.hauteur < 1) return true;
    if (cadre.x == 0 && cadre.y == 0 && cadre.largeur == W && cadre.hauteur == H) return true;
    if (W < 2 || H < 2) return true;
    ImageF32 out = ImageF32::sansZeros(W, H);
    if (!recadrerDans(image, cadre, out, cancel)) return false;
    image = std::move(out);
    return true;
}

int choisirSourceOptique(bool a, bool b) { return b ? 1 : (a ? 2 : 0); }

namespace {

// The embedded tables' model: centre, radius and polynomials.
struct ModeleEmbarque {
    double cx, cy, R, invR, eps;
    std::array<double, 4> k;
    std::array<double, 5> g;
};

// Vignetting gains of row y: 1 + r2 (g0 + r2 (g1 + ...)) at each column.
ARL_KERNEL_CLONES void gainsEmbarques(const ModeleEmbarque& p, int y, int W, float* gains) {
    const double ey = (y - p.cy) * p.invR, ey2 = ey * ey;
    const double g0 = p.g[0], g1 = p.g[1], g2 = p.g[2], g3 = p.g[3], g4 = p.g[4];
    int x = 0;
    const bool quatre = simd::niveau() >= simd::Niveau::sse;
    for (; quatre && x + 4 <= W; x += 4) {
        const simd::D4 xs = {double(x), double(x + 1), double(x + 2), double(x + 3)};
        const simd::D4 ex = (xs - p.cx) * p.invR;
        const simd::D4 r2 = ex * ex + ey2;
        const simd::D4 v = 1.0 + r2 * (g0 + r2 * (g1 + r2 * (g2 + r2 * (g3 + r2 * g4))));
        const F4 f = __builtin_convertvector(v, F4);
        simd::store(gains + x, f);
    }
    for (; x < W; ++x) {
        const double ex = (x - p.cx) * p.invR;
        const double r2 = ex * ex + ey2;
        gains[x] = static_cast<float>(1 + r2 * (g0 + r2 * (g1 + r2 * (g2 + r2 * (g3 + r2 * g4)))));
    }
}

// Where row y's pixels read the source through the distortion polynomial:
// x0, y0, fx, fy of the bilinear read and the valid flag (inside the image by
// at most eps); x0 = y0 = 0 where not valid.
ARL_KERNEL_CLONES void positionsEmbarquees(const ModeleEmbarque& p, int y, int W, int H, int32_t* x0, int32_t* y0,
                                           float* fx, float* fy, uint8_t* m) {
    const double ey = (y - p.cy) * p.invR;
    const double k0 = p.k[0], k1 = p.k[1], k2 = p.k[2], k3 = p.k[3], R = p.R, eps = p.eps;
    const double hautX = W - 1 + eps, hautY = H - 1 + eps;
    const float xmax = static_cast<float>(W - 1), ymax = static_cast<float>(H - 1);
    int x = 0;
    const bool quatre = simd::niveau() >= simd::Niveau::sse;
    for (; quatre && x + 4 <= W; x += 4) {
        const simd::D4 xs = {double(x), double(x + 1), double(x + 2), double(x + 3)};
        const simd::D4 ex = (xs - p.cx) * p.invR;
        const simd::D4 f = ex * ex + ey * ey;
        const simd::D4 poly = k0 + k1 * f + k2 * f * f + k3 * f * f * f;
        const simd::D4 facteur = simd::select<simd::D4>(f > 0.0, poly, simd::D4{} + k0);
        F4 sx = __builtin_convertvector(ex * facteur * R + p.cx, F4);
        F4 sy = __builtin_convertvector(ey * facteur * R + p.cy, F4);
        const simd::D4 dx = __builtin_convertvector(sx, simd::D4), dy = __builtin_convertvector(sy, simd::D4);
        const simd::L4 ok4 = (dx >= -eps) & (dx <= hautX) & (dy >= -eps) & (dy <= hautY);
        const I4 ok = __builtin_convertvector(ok4, I4);
        // std::clamp to the image where valid, 0 elsewhere.
        sx = simd::select<F4>(sx < 0.0f, F4{}, simd::select<F4>(xmax < sx, F4{} + xmax, sx));
        sy = simd::select<F4>(sy < 0.0f, F4{}, simd::select<F4>(ymax < sy, F4{} + ymax, sy));
        sx = simd::select<F4>(ok, sx, F4{});
        sy = simd::select<F4>(ok, sy, F4{});
        I4 ix = __builtin_convertvector(sx, I4), iy = __builtin_convertvector(sy, I4);
        ix = simd::select<I4>(ix > W - 2, I4{} + (W - 2), ix);
        iy = simd::select<I4>(iy > H - 2, I4{} + (H - 2), iy);
        std::memcpy(x0 + x, &ix, sizeof ix);
        std::memcpy(y0 + x, &iy, sizeof iy);
        simd::store(fx + x, sx - __builtin_convertvector(ix, F4));
        simd::store(fy + x, sy - __builtin_convertvector(iy, F4));
        for (int l = 0; l < 4; ++l) m[x + l] = ok[l] != 0;
    }
    for (; x < W; ++x) {
        const double ex = (x - p.cx) * p.invR;
        const double f = ex * ex + ey * ey;
        const double facteur = f > 0 ? k0 + k1 * f + k2 * f * f + k3 * f * f * f : k0;
        float sx = static_cast<float>(ex * facteur * R + p.cx);
        float sy = static_cast<float>(ey * facteur * R + p.cy);
        const bool valide = sx >= -eps && sx <= hautX && sy >= -eps && sy <= hautY;
        sx = valide ? std::clamp(sx, 0.0f, xmax) : 0.0f;
        sy = valide ? std::clamp(sy, 0.0f, ymax) : 0.0f;
        x0[x] = std::min(static_cast<int>(sx), W - 2);
        y0[x] = std::min(static_cast<int>(sy), H - 2);
        fx[x] = sx - x0[x];
        fy[x] = sy - y0[x];
        m[x] = valide;
    }
}

// A row read at the lens database's positions (x, y of red, green, blue
// per pixel): the bilinear read of each channel at its own position, the
// three in one lane set; 0 outside the image. m: all three inside.
void echantillonnerLigne(const ImageF32& image, const float* coords, float* o, uint8_t* m) {
    const int W = image.width, H = image.height;
    const float xmax = static_cast<float>(W - 1), ymax = static_cast<float>(H - 1);
    const float* px = image.data.data();
    const std::size_t ligne = static_cast<std::size_t>(W) * 3;
    for (int x = 0; x < W; ++x) {
        const float* p = coords + static_cast<std::size_t>(x) * 6;
        const F4 a = simd::load(p), b = simd::load(p + 2);
        F4 sx = ARL_MELANGER(a, b, 0, 2, 6, 6);
        F4 sy = ARL_MELANGER(a, b, 1, 3, 7, 7);
        const I4 dedans = (sx >= 0.0f) & (sx <= xmax) & (sy >= 0.0f) & (sy <= ymax);
        sx = simd::select<F4>(dedans, sx, F4{});
        sy = simd::select<F4>(dedans, sy, F4{});
        I4 x0 = __builtin_convertvector(sx, I4), y0 = __builtin_convertvector(sy, I4);
        x0 = simd::select<I4>(x0 > W - 2, I4{} + (W - 2), x0);
        y0 = simd::select<I4>(y0 > H - 2, I4{} + (H - 2), y0);
        const F4 fx = sx - __builtin_convertvector(x0, F4), fy = sy - __builtin_convertvector(y0, F4);
        const float* r0 = px + (static_cast<std::size_t>(y0[0]) * W + x0[0]) * 3;
        const float* r1 = px + (static_cast<std::size_t>(y0[1]) * W + x0[1]) * 3 + 1;
        const float* r2 = px + (static_cast<std::size_t>(y0[2]) * W + x0[2]) * 3 + 2;
        const F4 p00 = {r0[0], r1[0], r2[0], 0.0f};
        const F4 p01 = {r0[3], r1[3], r2[3], 0.0f};
        const F4 p10 = {r0[ligne], r1[ligne], r2[ligne], 0.0f};
        const F4 p11 = {r0[ligne + 3], r1[ligne + 3], r2[ligne + 3], 0.0f};
        const F4 haut = p00 + (p01 - p00) * fx, bas = p10 + (p11 - p10) * fx;
        optEcrire(o + x * 3, simd::select<F4>(dedans, haut + (bas - haut) * fy, F4{}), x == W - 1);
        m[x] = (dedans[0] & dedans[1] & dedans[2]) != 0;
    }
}

// Drops the corrected copy unless its valid frame can fill the image.
void optiqueAdopter(ImageF32& image, ImageF32& sortie, const OctetsOptique& masque, bool corrige,
                    const CancelToken* cancel, BilanCorrectionOptique& bilan) {
    if (optAnnule(cancel)) return;
    CadreOptique cadre;
    {
        diag::ChronoEtape chrono("moteur.optique.recherche_cadre_valide");
        cadre = cadreValide(masque.data(), image.width, image.height, cancel);
    }
    if (optAnnule(cancel)) return;
    if (cadre.largeur < 1 || cadre.hauteur < 1) {
        bilan.sansCadreValide = 1;
        return;
    }
    if (cadre == CadreOptique{0, 0, image.width, image.height}) {
        image = std::move(sortie);
        bilan.geometrie = corrige;
        return;
    }
    // The frame scaled up into the source's block, which the correction no
    // longer reads: no third picture.
    diag::ChronoEtape chrono("moteur.optique.recadrage_pixels_valides");
    if (recadrerDans(sortie, cadre, image, cancel)) {
        bilan.recadre = 1;
        bilan.geometrie = corrige;
    }
}

bool optiqueEmbarqueePresente(const LensCorrection& lens) {
    return lens.embarquee.avecDistorsion || lens.embarquee.avecVignetage;
}

struct BaseObjectifs {
    lfDatabase* db = nullptr;
    std::mutex recherche;
};

BaseObjectifs& baseObjectifs() {
    static BaseObjectifs base;
    static std::once_flag une;
    std::call_once(une, [] {
        lfDatabase* db = lf_db_new();
        if (db == nullptr) return;
        db->Load();
        const lfCamera* const* cams = db->GetCameras();
        if (cams == nullptr || cams[0] == nullptr) {
            delete db;
            return;
        }
        base.db = db;
    });
    return base;
}

}  // namespace

bool baseObjectifsChargee() { return baseObjectifs().db != nullptr; }

BilanCorrectionOptique appliquerCorrectionEmbarquee(ImageF32& image, const LensCorrection& lens,
                                                    const CancelToken* cancel) {
    BilanCorrectionOptique bilan;
    bilan.embarqueeUtilisee = 1;
    const int W = image.width, H = image.height;
    if (W < 2 || H < 2) return bilan;
    const CorrectionObjectifFichier& t = lens.embarquee;
    if (!correctionObjectifPlausible(t)) return bilan;  // never an all-white or folded picture
    const double cx = t.centre[0] * (W - 1), cy = t.centre[1] * (H - 1);
    const double R = t.rayon * std::hypot(W - 1.0, H - 1.0) * 0.5;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !(R > 0)) return bilan;
    const double invR = 1.0 / R, eps = 0.001 * R;
    const ModeleEmbarque modele{cx, cy, R, invR, eps, t.distorsion, t.vignetage};

    if (lens.vignetting && t.avecVignetage) {
        if (optAnnule(cancel)) return bilan;
        {
            diag::ChronoEtape chrono("moteur.optique.vignettage_embarque");
            parallelForRows(H, [&](int a, int b) {
                std::vector<float> gains(static_cast<std::size_t>(W));
                for (int y = a; y < b; ++y) {
                    if (optAnnule(cancel)) return;
                    gainsEmbarques(modele, y, W, gains.data());
                    float* row = image.row(y);
                    for (int x = 0; x < W; ++x) {
                        const float gain = gains[static_cast<std::size_t>(x)];
                        row[x * 3] *= gain;
                        row[x * 3 + 1] *= gain;
                        row[x * 3 + 2] *= gain;
                    }
                }
            });
        }
        if (optAnnule(cancel)) return bilan;
        bilan.vignetage = 1;
    }

    if (lens.distortion && t.avecDistorsion && !optAnnule(cancel)) {
        ImageF32 sortie = ImageF32::sansZeros(W, H);
        OctetsOptique masque = octetsSansZeros(static_cast<std::size_t>(W) * H);
        {
            diag::ChronoEtape chrono("moteur.optique.distorsion_embarquee");
            parallelForRows(H, [&](int a, int b) {
                std::vector<int32_t> x0(static_cast<std::size_t>(W)), y0(static_cast<std::size_t>(W));
                std::vector<float> fx(static_cast<std::size_t>(W)), fy(static_cast<std::size_t>(W));
                const std::size_t ligne = static_cast<std::size_t>(W) * 3;
                for (int y = a; y < b; ++y) {
                    if (optAnnule(cancel)) return;
                    uint8_t* m = masque.data() + static_cast<std::size_t>(y) * W;
                    positionsEmbarquees(modele, y, W, H, x0.data(), y0.data(), fx.data(), fy.data(), m);
                    float* o = sortie.row(y);
                    for (int x = 0; x < W; ++x) {
                        const std::size_t i = static_cast<std::size_t>(x);
                        if (!m[x]) {
                            optEcrire(o + x * 3, F4{}, x == W - 1);
                            continue;
                        }
                        const float* r0 = image.row(y0[i]) + x0[i] * 3;
                        optEcrire(o + x * 3, optBilineairePixel(r0, r0 + ligne, fx[i], fy[i]), x == W - 1);
                    }
                }
            });
        }
        optiqueAdopter(image, sortie, masque, true, cancel, bilan);
    }
    return bilan;
}

BilanCorrectionOptique applyOpticalCorrection(ImageF32& image, const LensCorrection& lens,
                                              const CancelToken* cancel) {
    BilanCorrectionOptique bilan;
    const int W = image.width, H = image.height;
    if (!lens.enabled || W < 2 || H < 2) return bilan;
    BaseObjectifs& base = baseObjectifs();
    if (base.db == nullptr)
        return optiqueEmbarqueePresente(lens) ? appliquerCorrectionEmbarquee(image, lens, cancel) : bilan;

    const lfCamera* camera = nullptr;
    const lfLens* objectif = nullptr;
    {
        std::lock_guard<std::mutex> verrou(base.recherche);
        const lfCamera** cams =
            base.db->FindCamerasExt(lens.cameraMaker.empty() ? nullptr : lens.cameraMaker.c_str(),
                                    lens.cameraModel.empty() ? nullptr : lens.cameraModel.c_str(), 0);
        if (cams != nullptr) {
            camera = cams[0];
            lf_free(cams);
        }
        if (!lens.lensModel.empty()) {
            const lfLens** ls = base.db->FindLenses(camera, nullptr, lens.lensModel.c_str(), 0);
            if (ls != nullptr) {
                objectif = ls[0];
                lf_free(ls);
            }
        }
    }
    bilan.base = 1;
    bilan.boitierLensfun = camera != nullptr;
    if (objectif == nullptr) {
        if (!optiqueEmbarqueePresente(lens)) return bilan;
        BilanCorrectionOptique e = appliquerCorrectionEmbarquee(image, lens, cancel);
        e.base = bilan.base;
        e.boitierLensfun = bilan.boitierLensfun;
        return e;
    }
    bilan.objectifLensfun = 1;
    if (optAnnule(cancel)) return bilan;

    int flags = 0;
    if (lens.distortion) flags |= LF_MODIFY_DISTORTION;
    if (lens.vignetting) flags |= LF_MODIFY_VIGNETTING;
    if (lens.chromaticAberration) flags |= LF_MODIFY_TCA;
    if (lens.distortion || lens.chromaticAberration) flags |= LF_MODIFY_SCALE;
    if (flags == 0) return bilan;

    const float focale = lens.focalLen > 0 ? static_cast<float>(lens.focalLen) : objectif->MinFocal;
    const float ouverture = lens.aperture > 0 ? static_cast<float>(lens.aperture) : objectif->MinAperture;
    const float distance = static_cast<float>(std::max(lens.distanceM, 0.01));
    float crop = 0;
    if (camera != nullptr && camera->CropFactor > 0) {
        crop = camera->CropFactor;
    } else {
        crop = objectif->CropFactor;
        bilan.facteurDeLObjectif = 1;
    }
    bilan.facteurRecadrage = crop;

    lfModifier mod(objectif, crop, W, H);
    const int actifs = mod.Initialize(objectif, LF_PF_F32, focale, ouverture, distance, 0.0f, objectif->Type, flags, false);
    if (actifs == 0) return bilan;

    if (optAnnule(cancel)) return bilan;
    const bool vignettage = (actifs & LF_MODIFY_VIGNETTING) != 0;
    const bool geometrie = (actifs & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA)) != 0;
    // The vignetting is one call of the database over the whole picture (the
    // rows' positions are its running sums: strips would change the last
    // bits), so one thread; the output planes are mapped meanwhile.
    ImageF32 sortie;
    OctetsOptique masque;
    bool vignette = false;
    {
        diag::ChronoEtape chrono("moteur.optique.vignettage_lensfun");
        parallelForRows(2, [&](int a, int b) {
            for (int t = a; t < b; ++t) {
                if (t == 0 && vignettage) {
                    vignette = mod.ApplyColorModification(image.data.data(), 0.0f, 0.0f, W, H,
                                                          LF_CR_3(RED, GREEN, BLUE), 12 * W);
                } else if (t == 1 && geometrie) {
                    sortie = ImageF32::sansZeros(W, H);
                    masque = octetsSansZeros(static_cast<std::size_t>(W) * H);
                }
            }
        });
    }
    bilan.vignetage = vignette;

    if (geometrie && !optAnnule(cancel)) {
        // Rows set it from several threads at once.
        std::atomic<bool> corrige{false};
        {
            diag::ChronoEtape chrono("moteur.optique.distorsion_lensfun");
            parallelForRows(H, [&](int a, int b) {
                std::vector<float> coords(static_cast<std::size_t>(W) * 6);
                for (int y = a; y < b; ++y) {
                    if (optAnnule(cancel)) return;
                    float* o = sortie.row(y);
                    uint8_t* m = masque.data() + static_cast<std::size_t>(y) * W;
                    if (!mod.ApplySubpixelGeometryDistortion(0.0f, static_cast<float>(y), W, 1, coords.data())) {
                        std::copy(image.row(y), image.row(y) + static_cast<std::size_t>(W) * 3, o);
                        std::fill(m, m + W, uint8_t{1});
                        continue;
                    }
                    corrige.store(true, std::memory_order_relaxed);
                    echantillonnerLigne(image, coords.data(), o, m);
                }
            });
        }
        optiqueAdopter(image, sortie, masque, corrige.load(), cancel, bilan);
    }
    return bilan;
}

}  // namespace vantorel::engine::ops
