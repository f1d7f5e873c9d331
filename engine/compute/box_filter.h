#pragma once
// The engine's box mean: each value becomes the mean of the 2 r + 1 values
// around it along a line, by a running sum whose cost per value does not
// depend on r. Separable: a row pass then a column pass gives the
// (2 r + 1)^2 window. Its three rules are named parameters, because the
// operations built on it were tuned with different ones and keep their bits:
// - Cumul: the sum in float (a step adds entering - leaving) or in double (a
//   step adds entering, then takes leaving off);
// - Arrondi: how a sum s becomes a mean;
// - Bord: what lies past the ends of a line.
// Each line's sum runs in line order whatever the lines' grouping, the lanes
// of a vector or the participants: how the work is split never changes a
// bit. The window cut at the ends (means over the values inside) is apart,
// from a summed-area table: moyenneReduite.

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "engine/compute/plane_pool.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::boite {

enum class Cumul {
    Float,   // float sum; s += (entering - leaving)
    Double,  // double sum; s = (s + entering) - leaving
};

// How a window sum s of n = 2 r + 1 values becomes a float mean.
enum class Arrondi {
    Produit,        // s * (1 / n) in the sum's precision, then rounded to float
    SommeArrondie,  // (1.0f / n) * float(s)
    InverseFloat,   // float(double(1.0f / n) * s)
};

enum class Bord {
    Repete,  // positions past an end take the end value
    Zero,    // positions past an end count as zero; the mean still divides by n
};

template <Cumul C, Arrondi A = Arrondi::Produit, Bord B = Bord::Repete>
struct Regle {
    static_assert(C == Cumul::Double || A == Arrondi::Produit, "a float sum has one rounding");
    static constexpr Cumul cumul = C;
    static constexpr Arrondi arrondi = A;
    static constexpr Bord bord = B;
    using Somme = std::conditional_t<C == Cumul::Float, float, double>;
};

// A window of radius r >= 0 and its two reciprocals.
struct Fenetre {
    explicit Fenetre(int rayon)
        : r(rayon), invF(1.0f / static_cast<float>(2 * rayon + 1)), invD(1.0 / static_cast<double>(2 * rayon + 1)) {}
    int r;
    float invF;
    double invD;
};

template <class R>
ARL_SIMD_INLINE float moyenne(typename R::Somme s, const Fenetre& f) {
    if constexpr (R::cumul == Cumul::Float) return s * f.invF;
    else if constexpr (R::arrondi == Arrondi::Produit) return static_cast<float>(s * f.invD);
    else if constexpr (R::arrondi == Arrondi::SommeArrondie) return f.invF * static_cast<float>(s);
    else return static_cast<float>(static_cast<double>(f.invF) * s);
}

template <class R>
ARL_SIMD_INLINE typename R::Somme etape(typename R::Somme s, float entrant, float sortant) {
    if constexpr (R::cumul == Cumul::Float) return s + (entrant - sortant);
    else return (s + static_cast<double>(entrant)) - static_cast<double>(sortant);
}

// Where the window of output i of a line of n values takes its next value
// and drops its first one; -1 where nothing enters or leaves (Bord::Zero).
// Where one value enters and one leaves, a step is etape; at the ends of
// Bord::Zero a lone value is added or taken off.
template <class R>
ARL_SIMD_INLINE int entrant(int i, int n, int r) {
    if constexpr (R::bord == Bord::Repete) return std::min(i + r + 1, n - 1);
    else return i + r + 1 < n ? i + r + 1 : -1;
}
template <class R>
ARL_SIMD_INLINE int sortant(int i, int r) {
    if constexpr (R::bord == Bord::Repete) return std::max(i - r, 0);
    else return i - r;
}

// The positions summed before output 0, in order: [-r, r] clamped to the
// line (Repete), or [0, min(n - 1, r)] (Zero).
template <class R, class F>
ARL_SIMD_INLINE void debut(int n, int r, F&& ajouter) {
    if constexpr (R::bord == Bord::Repete) {
        for (int k = -r; k <= r; ++k) ajouter(std::clamp(k, 0, n - 1));
    } else {
        for (int k = 0; k <= std::min(n - 1, r); ++k) ajouter(k);
    }
}

// L lanes side by side along n positions: lane l of position i at
// in[i * pas + l] and out[i * pas + l] (out must not be in). Small bundles:
// the four channels of a pixel row, lane-fastest strips of lines.
template <class R, int L>
void bande(const float* in, float* out, int n, std::ptrdiff_t pas, const Fenetre& f) {
    using S = typename R::Somme;
    if (n <= 0) return;
    const int r = f.r;
    S s[L];
    for (int l = 0; l < L; ++l) s[l] = 0;
    debut<R>(n, r, [&](int k) {
        const float* e = in + k * pas;
        for (int l = 0; l < L; ++l) s[l] += e[l];
    });
    for (int i = 0; i < n; ++i) {
        float* o = out + i * pas;
        for (int l = 0; l < L; ++l) o[l] = moyenne<R>(s[l], f);
        const int a = entrant<R>(i, n, r), b = sortant<R>(i, r);
        if (R::bord == Bord::Repete || (a >= 0 && b >= 0)) {
            const float* ea = in + a * pas;
            const float* eb = in + b * pas;
            for (int l = 0; l < L; ++l) s[l] = etape<R>(s[l], ea[l], eb[l]);
        } else {
            if (a >= 0)
                for (int l = 0; l < L; ++l) s[l] += in[a * pas + l];
            if (b >= 0)
                for (int l = 0; l < L; ++l) s[l] -= in[b * pas + l];
        }
    }
}

// G rows of n contiguous values each (row j from src[j] to dst[j], dst[j]
// not src[k]); the rows' sums advance together so that their additions
// overlap. With repeated ends and eight rows, the AVX2 form takes four
// positions at a time across rows (same operations per row).
template <class R, int G>
void lignes(const float* const* src, float* const* dst, int n, const Fenetre& f);

// The same for 1 <= g <= 8 rows.
template <class R>
void lignes(const float* const* src, float* const* dst, int g, int n, const Fenetre& f);

// Column passes: `m` contiguous lanes (columns), one step per position.
// debutColonnes sums the first window of each lane; pasColonnes writes the
// means of position i and moves every sum on to position i + 1: `entre` and
// `sort` are the rows that enter and leave there, null where none does
// (Bord::Zero at the ends).
template <class R>
void debutColonnes(typename R::Somme* s, const float* ligne, int m);
template <class R>
void pasColonnes(typename R::Somme* s, const float* entre, const float* sort, float* out, int m, const Fenetre& f);

// pasColonnes at two positions in turn, i then i + 1, each with the rows
// that enter and leave there (none null): the means of i into out0, of
// i + 1 into out1, the same operations as the two calls.
template <class R>
void pasColonnesDeux(typename R::Somme* s, const float* entre0, const float* sort0, const float* entre1,
                     const float* sort1, float* out0, float* out1, int m, const Fenetre& f);

// The widest lane range colonnes hands to its sink.
inline constexpr int kLargeurColonnes = 512;

// The running box down `positions` positions of `lanes` contiguous lanes
// (lane l of position i at in[i * pas + l]), lane ranges of at most
// kLargeurColonnes in turn: the means of position i, lanes [l0, l0 + m), go to
// cible(i, l0), then livrer(i, l0, m, that pointer) runs.
template <class R, class Cible, class Livrer>
void colonnesPar(const float* in, std::ptrdiff_t pas, int positions, int lanes, const Fenetre& f, Cible&& cible,
                 Livrer&& livrer) {
    using S = typename R::Somme;
    if (positions <= 0 || lanes <= 0) return;
    const int r = f.r;
    S s[kLargeurColonnes];
    for (int l0 = 0; l0 < lanes; l0 += kLargeurColonnes) {
        const int m = std::min(kLargeurColonnes, lanes - l0);
        const float* base = in + l0;
        std::fill(s, s + m, S(0));
        debut<R>(positions, r, [&](int k) { debutColonnes<R>(s, base + k * pas, m); });
        for (int i = 0; i < positions; ++i) {
            const int a = entrant<R>(i, positions, r), b = sortant<R>(i, r);
            float* moyennes = cible(i, l0);
            pasColonnes<R>(s, a >= 0 ? base + a * pas : nullptr, b >= 0 ? base + b * pas : nullptr, moyennes, m, f);
            livrer(i, l0, m, static_cast<const float*>(moyennes));
        }
    }
}

// The same, each range's means to sortie(i, l0, m, means), positions in
// order. The sink may overwrite what the pass has read (positions up to i's
// window end).
template <class R, class Sortie>
void colonnes(const float* in, std::ptrdiff_t pas, int positions, int lanes, const Fenetre& f, Sortie&& sortie) {
    float moyennes[kLargeurColonnes];
    colonnesPar<R>(in, pas, positions, lanes, f, [&](int, int) { return moyennes; }, sortie);
}

// The same with the means of position i written straight to
// out + i * pasSortie (lanes as in), not through a buffer: the same values.
// out must not overlap in.
template <class R>
void colonnesVers(const float* in, std::ptrdiff_t pas, int positions, int lanes, const Fenetre& f, float* out,
                  std::ptrdiff_t pasSortie) {
    colonnesPar<R>(
        in, pas, positions, lanes, f, [&](int i, int l0) { return out + i * pasSortie + l0; },
        [](int, int, int, const float*) {});
}

// Plane passes on the row pool: each row of a width x height plane (from in
// to out, not in place), or each column (its means to sortie(y, x0, m,
// means), column ranges in parallel). `options` bounds the participants.
template <class R>
void passeLignes(const float* in, float* out, int width, int height, const Fenetre& f,
                 const ParallelOptions& options = {});
template <class R, class Sortie>
void passeColonnes(const float* in, int width, int height, const Fenetre& f, Sortie&& sortie,
                   const ParallelOptions& options = {}) {
    parallelForRows(
        width,
        [&](int x0, int x1) {
            colonnes<R>(in + x0, width, height, x1 - x0, f, [&](int y, int l0, int m, const float* moy) {
                sortie(y, x0 + l0, m, moy);
            });
        },
        options);
}

// The column pass of a plane from in to out (out not overlapping in), column
// ranges in parallel.
template <class R>
void passeColonnesVers(const float* in, float* out, int width, int height, const Fenetre& f,
                       const ParallelOptions& options = {}) {
    parallelForRows(
        width, [&](int x0, int x1) { colonnesVers<R>(in + x0, width, height, x1 - x0, f, out + x0, width); },
        options);
}

// The (2 r + 1)^2 box of a plane: the row pass into `tmp`, then the column
// pass into out (which may be in). tmp holds width x height floats.
template <class R>
void flou(const float* in, float* tmp, float* out, int width, int height, const Fenetre& f,
          const ParallelOptions& options = {}) {
    if (width <= 0 || height <= 0) return;
    passeLignes<R>(in, tmp, width, height, f, options);
    passeColonnesVers<R>(tmp, out, width, height, f, options);
}

// flou's values without the width x height temporary: the row pass goes in
// bands of rows into a ring of the rows the column windows reach, and the
// column sums go on from band to band (each lane's sum in row order), so
// the rows pass once through memory. out may be in.
template <class R>
void flouEnBandes(const float* in, float* out, int width, int height, const Fenetre& f);
// The same, the means of row y, lanes [x0, x0 + m), handed to sortie(y, x0,
// m, means) instead (rows in order in each lane range; m at most
// kLargeurColonnes). The sink may change rows of in up to y.
template <class R, class Sortie>
void flouEnBandesPar(const float* in, int width, int height, const Fenetre& f, Sortie&& sortie);

// The window cut at the plane's edges: out (width x height) gets the mean
// over the values of [x - r, x + r] x [y - r, y + r] inside the plane, from
// a double summed-area table (pooled, built on the row pool), float(sum /
// count). Rows of the output on the row pool.
void moyenneReduite(const float* in, float* out, int width, int height, int r);

// d[i] = s[i] * k, and d[i] = s[i] * k[i] (d may be s): the scalings that
// turn means over 2 r + 1 values into means over a window cut by an edge.
inline void produit(float* d, const float* s, float k, int m) {
    int i = 0;
    if (simd::niveau() >= simd::Niveau::sse) {
        const simd::F4 kk = simd::splat(k);
        for (; i + simd::kLanes <= m; i += simd::kLanes) simd::store(d + i, simd::load(s + i) * kk);
    }
    for (; i < m; ++i) d[i] = s[i] * k;
}
inline void produit(float* d, const float* s, const float* k, int m) {
    int i = 0;
    if (simd::niveau() >= simd::Niveau::sse)
        for (; i + simd::kLanes <= m; i += simd::kLanes) simd::store(d + i, simd::load(s + i) * simd::load(k + i));
    for (; i < m; ++i) d[i] = s[i] * k[i];
}

// ---- Implementation

namespace detail {
// Eight rows at once, double sums, repeated ends, on AVX2 (false: not run).
template <Arrondi A>
bool lignesHuitAvx2(const float* const* src, float* const* dst, int n, const Fenetre& f);
// pasColonnes with double sums on AVX2 over the lanes it can (returns how
// many lanes it did).
template <Arrondi A>
int pasColonnesAvx2(double* s, const float* entre, const float* sort, float* out, int m, const Fenetre& f);
// The same two with float sums.
bool lignesHuitFloatAvx2(const float* const* src, float* const* dst, int n, const Fenetre& f);
int pasColonnesFloatAvx2(float* s, const float* entre, const float* sort, float* out, int m, const Fenetre& f);
int pasColonnesDeuxFloatAvx2(float* s, const float* entre0, const float* sort0, const float* entre1,
                             const float* sort1, float* out0, float* out1, int m, const Fenetre& f);
}  // namespace detail

template <class R, int G>
void lignes(const float* const* src, float* const* dst, int n, const Fenetre& f) {
    using S = typename R::Somme;
    if (n <= 0) return;
    if constexpr (G == 8 && R::cumul == Cumul::Double && R::bord == Bord::Repete) {
        if (detail::lignesHuitAvx2<R::arrondi>(src, dst, n, f)) return;
    }
    if constexpr (G == 8 && R::cumul == Cumul::Float && R::bord == Bord::Repete) {
        if (detail::lignesHuitFloatAvx2(src, dst, n, f)) return;
    }
    const int r = f.r;
    S s[G];
    for (int j = 0; j < G; ++j) s[j] = 0;
    debut<R>(n, r, [&](int k) {
        for (int j = 0; j < G; ++j) s[j] += src[j][k];
    });
    for (int x = 0; x < n; ++x) {
        const int a = entrant<R>(x, n, r), b = sortant<R>(x, r);
        for (int j = 0; j < G; ++j) {
            dst[j][x] = moyenne<R>(s[j], f);
            if (R::bord == Bord::Repete || (a >= 0 && b >= 0)) {
                s[j] = etape<R>(s[j], src[j][a], src[j][b]);
            } else {
                if (a >= 0) s[j] += src[j][a];
                if (b >= 0) s[j] -= src[j][b];
            }
        }
    }
}

template <class R>
void lignes(const float* const* src, float* const* dst, int g, int n, const Fenetre& f) {
    switch (g) {
        case 1: return lignes<R, 1>(src, dst, n, f);
        case 2: return lignes<R, 2>(src, dst, n, f);
        case 3: return lignes<R, 3>(src, dst, n, f);
        case 4: return lignes<R, 4>(src, dst, n, f);
        case 5: return lignes<R, 5>(src, dst, n, f);
        case 6: return lignes<R, 6>(src, dst, n, f);
        case 7: return lignes<R, 7>(src, dst, n, f);
        case 8: return lignes<R, 8>(src, dst, n, f);
        default: return;
    }
}

template <class R>
void debutColonnes(typename R::Somme* s, const float* ligne, int m) {
    int j = 0;
    if constexpr (R::cumul == Cumul::Float) {
        const bool quatre = simd::niveau() >= simd::Niveau::sse;
        for (; quatre && j + simd::kLanes <= m; j += simd::kLanes)
            simd::store(s + j, simd::load(s + j) + simd::load(ligne + j));
    }
    for (; j < m; ++j) s[j] += ligne[j];
}

template <class R>
void pasColonnes(typename R::Somme* s, const float* entre, const float* sort, float* out, int m, const Fenetre& f) {
    int j = 0;
    if (entre != nullptr && sort != nullptr) {
        if constexpr (R::cumul == Cumul::Float) {
            j = detail::pasColonnesFloatAvx2(s, entre, sort, out, m, f);
            const simd::F4 inv = simd::splat(f.invF);
            const bool quatre = simd::niveau() >= simd::Niveau::sse;
            for (; quatre && j + simd::kLanes <= m; j += simd::kLanes) {
                const simd::F4 v = simd::load(s + j);
                simd::store(out + j, v * inv);
                simd::store(s + j, v + (simd::load(entre + j) - simd::load(sort + j)));
            }
        } else {
            j = detail::pasColonnesAvx2<R::arrondi>(s, entre, sort, out, m, f);
        }
        for (; j < m; ++j) {
            out[j] = moyenne<R>(s[j], f);
            s[j] = etape<R>(s[j], entre[j], sort[j]);
        }
        return;
    }
    for (; j < m; ++j) {
        out[j] = moyenne<R>(s[j], f);
        if (entre != nullptr) s[j] += entre[j];
        if (sort != nullptr) s[j] -= sort[j];
    }
}

template <class R>
void pasColonnesDeux(typename R::Somme* s, const float* entre0, const float* sort0, const float* entre1,
                     const float* sort1, float* out0, float* out1, int m, const Fenetre& f) {
    if constexpr (R::cumul == Cumul::Float) {
        int j = detail::pasColonnesDeuxFloatAvx2(s, entre0, sort0, entre1, sort1, out0, out1, m, f);
        const simd::F4 inv = simd::splat(f.invF);
        const bool quatre = simd::niveau() >= simd::Niveau::sse;
        for (; quatre && j + simd::kLanes <= m; j += simd::kLanes) {
            simd::F4 v = simd::load(s + j);
            simd::store(out0 + j, v * inv);
            v = v + (simd::load(entre0 + j) - simd::load(sort0 + j));
            simd::store(out1 + j, v * inv);
            simd::store(s + j, v + (simd::load(entre1 + j) - simd::load(sort1 + j)));
        }
        for (; j < m; ++j) {
            out0[j] = moyenne<R>(s[j], f);
            const float v = etape<R>(s[j], entre0[j], sort0[j]);
            out1[j] = moyenne<R>(v, f);
            s[j] = etape<R>(v, entre1[j], sort1[j]);
        }
    } else {
        pasColonnes<R>(s, entre0, sort0, out0, m, f);
        pasColonnes<R>(s, entre1, sort1, out1, m, f);
    }
}

// Rows [y0, y1) of in through the row pass, eight at a time, row y into
// cible(y).
template <class R, class Cible>
void lignesParGroupes(const float* in, int y0, int y1, int width, const Fenetre& f, const Cible& cible) {
    constexpr int G = 8;
    const float* src[G];
    float* dst[G];
    for (int y = y0; y < y1; y += G) {
        const int g = std::min(G, y1 - y);
        for (int j = 0; j < g; ++j) {
            src[j] = in + static_cast<std::size_t>(y + j) * width;
            dst[j] = cible(y + j);
        }
        lignes<R>(src, dst, g, width, f);
    }
}

template <class R>
void passeLignes(const float* in, float* out, int width, int height, const Fenetre& f,
                 const ParallelOptions& options) {
    if (width <= 0 || height <= 0) return;
    parallelForRows(
        height,
        [&](int y0, int y1) {
            lignesParGroupes<R>(in, y0, y1, width, f,
                                [&](int y) { return out + static_cast<std::size_t>(y) * width; });
        },
        options);
}

namespace detail {
// flouEnBandes into out, or to sortie where out is null.
template <class R, class Sortie>
void flouEnBandes(const float* in, float* out, int width, int height, const Fenetre& f, Sortie&& sortie) {
    using S = typename R::Somme;
    if (width <= 0 || height <= 0) return;
    constexpr int B = 64;  // rows a band gives out
    constexpr int G = 8;   // rows of the row pass at once
    const int r = f.r;
    // The rows a band's windows reach and the next band's rows, which the
    // row pass fills while the column pass reads the band's.
    const int anneau = std::min(height, 2 * B + 2 * r + 2);
    const std::size_t w = static_cast<std::size_t>(width);
    ops::PlanEmprunte lignesFloues(static_cast<std::size_t>(anneau) * w);
    std::vector<S> sommes(w, S(0));
    float* const ring = lignesFloues.data();
    const auto ligne = [&](int k) -> const float* {
        return k >= 0 ? ring + static_cast<std::size_t>(k % anneau) * w : nullptr;
    };
    // Rows [k0, k1) through the row pass into the ring.
    const auto passeLignes = [&](int k0, int k1) {
        lignesParGroupes<R>(in, k0, k1, width, f,
                            [&](int y) { return ring + static_cast<std::size_t>(y % anneau) * w; });
    };
    // Rows [y0, y1) of lanes [l0, l0 + m) through the column pass, two
    // rows a step where rows enter and leave at both.
    const auto passeColonnes = [&](int y0, int y1, int l0, int m) {
        float moyennes[2][kLargeurColonnes];
        S* s = sommes.data() + l0;
        if (y0 == 0) debut<R>(height, r, [&](int k) { debutColonnes<R>(s, ligne(k) + l0, m); });
        const auto cible = [&](int y, int k) {
            return out != nullptr ? out + static_cast<std::size_t>(y) * w + l0 : moyennes[k];
        };
        for (int y = y0; y < y1;) {
            const float* a = ligne(entrant<R>(y, height, r));
            const float* b = ligne(sortant<R>(y, r));
            if (y + 1 < y1 && a != nullptr && b != nullptr) {
                const float* a1 = ligne(entrant<R>(y + 1, height, r));
                const float* b1 = ligne(sortant<R>(y + 1, r));
                if (a1 != nullptr && b1 != nullptr) {
                    pasColonnesDeux<R>(s, a + l0, b + l0, a1 + l0, b1 + l0, cible(y, 0), cible(y + 1, 1), m, f);
                    if (out == nullptr) {
                        sortie(y, l0, m, static_cast<const float*>(moyennes[0]));
                        sortie(y + 1, l0, m, static_cast<const float*>(moyennes[1]));
                    }
                    y += 2;
                    continue;
                }
            }
            pasColonnes<R>(s, a != nullptr ? a + l0 : nullptr, b != nullptr ? b + l0 : nullptr, cible(y, 0), m, f);
            if (out == nullptr) sortie(y, l0, m, static_cast<const float*>(moyennes[0]));
            ++y;
        }
    };
    // The rows that enter the windows of the band ending at y1: up to y1 + r.
    const auto besoin = [&](int y1) { return std::min(height, y1 + r + 1); };
    int faites = besoin(std::min(height, B));
    {
        ParallelOptions options;
        options.grain = G;
        parallelForRows(faites, [&](int k0, int k1) { passeLignes(k0, k1); }, options);
    }
    const int tranches = (width + kLargeurColonnes - 1) / kLargeurColonnes;
    for (int y0 = 0; y0 < height; y0 += B) {
        const int y1 = std::min(height, y0 + B);
        const int suivantes = y1 < height ? besoin(std::min(height, y1 + B)) : faites;
        const int groupes = (suivantes - faites + G - 1) / G;
        // One call: the band's lane ranges, then the next band's row groups.
        parallelForRows(tranches + groupes, [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i) {
                if (i < tranches) {
                    const int l0 = i * kLargeurColonnes;
                    passeColonnes(y0, y1, l0, std::min(kLargeurColonnes, width - l0));
                } else {
                    const int k0 = faites + (i - tranches) * G;
                    passeLignes(k0, std::min(suivantes, k0 + G));
                }
            }
        });
        faites = suivantes;
    }
}
}  // namespace detail

template <class R>
void flouEnBandes(const float* in, float* out, int width, int height, const Fenetre& f) {
    detail::flouEnBandes<R>(in, out, width, height, f, [](int, int, int, const float*) {});
}

template <class R, class Sortie>
void flouEnBandesPar(const float* in, int width, int height, const Fenetre& f, Sortie&& sortie) {
    detail::flouEnBandes<R>(in, nullptr, width, height, f, sortie);
}

}  // namespace vantorel::engine::boite
