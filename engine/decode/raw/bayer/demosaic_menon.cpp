#include "engine/decode/raw/bayer/demosaic_menon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/compute/simd.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine::demosaic {

namespace {

constexpr int kMenonPad = 2;     // border of every working plane
constexpr int kMenonApron = 8;   // context copied around each tile
// Most bytes of working planes a thread keeps between tiled calls.
constexpr std::size_t kMenonPlansGardes = std::size_t{8} << 20;
constexpr float kMenonThird = 0.33333334f;

// Reflection without repeating the edge: -1 gives 1, n gives n - 2.
int menonMirror(int k, int n) {
    while (k < 0 || k >= n) {
        if (k < 0) k = -k;
        if (k >= n) k = 2 * (n - 1) - k;
    }
    return k;
}

// Working planes of one piece, each with a border of kMenonPad samples so
// that neighbour reads need no index arithmetic. Reused between tiles.
struct MenonPlanes {
    int w = 0, h = 0, s = 0;
    std::vector<float> x, gh, gv, ch, cv, dh, dv, sh, sv, g, r, b, t1, t2;
    std::vector<uint8_t> dir;
    // One row each: passes that read a plane beside the samples they
    // change write their vectors here first (a load overlapping the last
    // store would wait for it).
    std::vector<float> rang1, rang2;

    void prepare(int width, int height) {
        w = width;
        h = height;
        s = width + 2 * kMenonPad;
        agrandir(size_t(s) * size_t(height + 2 * kMenonPad), size_t(s));
    }
    // Room for pieces up to width x height, so that the tiles of one call
    // never grow the planes again.
    void reserver(int width, int height) {
        const size_t ligne = size_t(width) + 2 * kMenonPad;
        agrandir(ligne * (size_t(height) + 2 * kMenonPad), ligne);
    }
    // A plane that grows is made anew: its old samples are never read again,
    // so they are not copied.
    void agrandir(size_t n, size_t ligne) {
        const auto neuf = [](auto& v, size_t taille) {
            if (v.size() >= taille) return;
            v.clear();
            v.resize(taille);
        };
        for (auto* v : {&x, &gh, &gv, &ch, &cv, &dh, &dv, &sh, &sv, &g, &r, &b, &t1, &t2}) neuf(*v, n);
        neuf(dir, n);
        neuf(rang1, ligne);
        neuf(rang2, ligne);
    }
    std::size_t octets() const {
        std::size_t n = dir.capacity() + (rang1.capacity() + rang2.capacity()) * sizeof(float);
        for (const auto* v : {&x, &gh, &gv, &ch, &cv, &dh, &dv, &sh, &sv, &g, &r, &b, &t1, &t2})
            n += v->capacity() * sizeof(float);
        return n;
    }
    // Pointer to sample (row, column) = (0, 0) of a plane.
    float* o(std::vector<float>& v) { return v.data() + size_t(kMenonPad) * s + kMenonPad; }
    uint8_t* o(std::vector<uint8_t>& v) { return v.data() + size_t(kMenonPad) * s + kMenonPad; }
};

// The border columns of one row.
inline void menonMirrorRow(float* row, int w) {
    static_assert(kMenonPad == 2);
    if (w >= 3) {  // menonMirror's values, without its loop
        row[-1] = row[1];
        row[-2] = row[2];
        row[w] = row[w - 2];
        row[w + 1] = row[w - 3];
        return;
    }
    for (int k = 1; k <= kMenonPad; ++k) {
        row[-k] = row[menonMirror(-k, w)];
        row[w - 1 + k] = row[menonMirror(w - 1 + k, w)];
    }
}

// The border rows above and below, from rows whose border columns are made.
void menonMirrorTop(float* p, int h, int s) {
    for (int k = 1; k <= kMenonPad; ++k)
        std::memcpy(p - size_t(k) * s - kMenonPad, p + size_t(menonMirror(-k, h)) * s - kMenonPad,
                    sizeof(float) * size_t(s));
}
void menonMirrorBottom(float* p, int h, int s) {
    for (int k = 1; k <= kMenonPad; ++k)
        std::memcpy(p + size_t(h - 1 + k) * s - kMenonPad, p + size_t(menonMirror(h - 1 + k, h)) * s - kMenonPad,
                    sizeof(float) * size_t(s));
}

void menonMirrorBorder(float* p, int w, int h, int s) {
    for (int i = 0; i < h; ++i) menonMirrorRow(p + size_t(i) * s, w);
    menonMirrorTop(p, h, s);
    menonMirrorBottom(p, h, s);
}

void menonZeroBorder(float* p, int w, int h, int s) {
    for (int k = 1; k <= kMenonPad; ++k) {
        std::memset(p - size_t(k) * s - kMenonPad, 0, sizeof(float) * size_t(s));
        std::memset(p + size_t(h - 1 + k) * s - kMenonPad, 0, sizeof(float) * size_t(s));
    }
    for (int i = 0; i < h; ++i) {
        float* row = p + size_t(i) * s;
        for (int k = 1; k <= kMenonPad; ++k) row[-k] = row[w - 1 + k] = 0.0f;
    }
}

// Output writer: planar (three planes) or interleaved.
struct MenonSortie {
    float* r = nullptr;
    float* g = nullptr;
    float* b = nullptr;
    float* rgb = nullptr;
    int width = 0;

    static MenonSortie planes(float* red, float* green, float* blue, int width) {
        MenonSortie s;
        s.r = red;
        s.g = green;
        s.b = blue;
        s.width = width;
        return s;
    }

    void ecrire(MenonPlanes& pl, int srcX, int srcY, int dstX, int dstY, int w, int h) {
        const float* R = pl.o(pl.r);
        const float* G = pl.o(pl.g);
        const float* B = pl.o(pl.b);
        for (int i = 0; i < h; ++i) {
            const size_t so = size_t(srcY + i) * pl.s + size_t(srcX);
            const size_t d = size_t(dstY + i) * size_t(width) + size_t(dstX);
            if (rgb != nullptr) {
                float* o = rgb + d * 3;
                for (int j = 0; j < w; ++j) {
                    o[3 * j] = R[so + j];
                    o[3 * j + 1] = G[so + j];
                    o[3 * j + 2] = B[so + j];
                }
            } else {
                std::memcpy(r + d, R + so, sizeof(float) * size_t(w));
                std::memcpy(g + d, G + so, sizeof(float) * size_t(w));
                std::memcpy(b + d, B + so, sizeof(float) * size_t(w));
            }
        }
    }
};

// Where a piece's rows go as soon as they are done: rows srcY.. of the
// piece (columns srcX..) to rows dstY.. of the output.
struct MenonCadre {
    MenonSortie* sortie = nullptr;
    int srcX = 0, srcY = 0, dstX = 0, dstY = 0, w = 0, h = 0;
};

// Lanes of one vector form of the piece: V holds n floats, M its comparison
// masks, O n bytes (direction flags).
template <class V>
struct MenonVoies;
template <>
struct MenonVoies<simd::F4> {
    using M = simd::I4;
    typedef uint8_t O __attribute__((vector_size(4)));
    static constexpr int n = 4;
};
#if ARL_SIMD_X86 && !defined(__clang__)
template <>
struct MenonVoies<simd::F8> {
    using M = simd::I8;
    using O = simd::B8;
    static constexpr int n = 8;
};
#endif

// The whole-image algorithm on pl.x (already filled, w x h); red site at
// parity (rr, rc). Leaves R, G, B in pl.r, pl.g, pl.b. Every pass runs n
// pixels at a time, each lane doing the operations of the one-pixel tail;
// the passes that touch one kind of site compute every lane and keep the
// others' old values.
template <class V>
ARL_SIMD_INLINE void menonPieceV(MenonPlanes& pl, int rr, int rc, bool refine, bool symmetric,
                                 const MenonCadre* cadre) {
    using M = typename MenonVoies<V>::M;
    using O = typename MenonVoies<V>::O;
    constexpr int N = MenonVoies<V>::n;
    const auto L = [](const float* p) __attribute__((always_inline)) { return simd::chargerVoies<V>(p); };
    const auto S = [](float* p, V v) __attribute__((always_inline)) { simd::rangerVoies(p, v); };
    const auto sel = [](M m, V a, V b) __attribute__((always_inline)) { return simd::select<V>(m, a, b); };
    // Lanes of the horizontal direction at dr[0..n).
    const auto horiz = [](const uint8_t* dr) __attribute__((always_inline)) {
        return M(__builtin_convertvector(simd::chargerVoies<O>(dr), M) != 0);
    };
    // Lanes at column parity p of a vector starting on an even column.
    const auto parite = [](int p) __attribute__((always_inline)) {
        M m{};
        for (int k = 0; k < N; ++k) m[k] = (k & 1) == p ? -1 : 0;
        return m;
    };
    const V zero{};

    const int w = pl.w, h = pl.h;
    const ptrdiff_t s = pl.s;
    float* x = pl.o(pl.x);
    float* gh = pl.o(pl.gh);
    float* gv = pl.o(pl.gv);
    float* ch = pl.o(pl.ch);
    float* cv = pl.o(pl.cv);
    float* dh = pl.o(pl.dh);
    float* dv = pl.o(pl.dv);
    float* sh = pl.o(pl.sh);
    float* sv = pl.o(pl.sv);
    float* G = pl.o(pl.g);
    float* R = pl.o(pl.r);
    float* B = pl.o(pl.b);
    float* t1 = pl.o(pl.t1);
    float* t2 = pl.o(pl.t2);
    uint8_t* dir = pl.o(pl.dir);
    // In row i the red or blue sites sit at column parity nonGreen(i).
    auto nonGreen = [&](int i) { return (i & 1) == rr ? rc : 1 - rc; };
    auto redRow = [&](int i) { return (i & 1) == rr; };

    menonMirrorBorder(x, w, h, int(s));

    // Directional green estimates and colour differences.
    const auto passe1 = [&](int i) __attribute__((always_inline)) {
        const float* xr = x + i * s;
        float* ghr = gh + i * s;
        float* gvr = gv + i * s;
        float* chr = ch + i * s;
        float* cvr = cv + i * s;
        const int ng = nonGreen(i);
        const M siteMask = parite(ng);
        int j = 0;
        for (; j + N <= w; j += N) {
            const V c = L(xr + j);
            const V eh = 0.5f * c + 0.5f * (L(xr + j - 1) + L(xr + j + 1)) - 0.25f * (L(xr + j - 2) + L(xr + j + 2));
            const V ev =
                0.5f * c + 0.5f * (L(xr + j - s) + L(xr + j + s)) - 0.25f * (L(xr + j - 2 * s) + L(xr + j + 2 * s));
            S(ghr + j, sel(siteMask, eh, c));
            S(gvr + j, sel(siteMask, ev, c));
            S(chr + j, sel(siteMask, c - eh, zero));
            S(cvr + j, sel(siteMask, c - ev, zero));
        }
        for (; j < w; ++j) {
            const float c = xr[j];
            const float eh = 0.5f * c + 0.5f * (xr[j - 1] + xr[j + 1]) - 0.25f * (xr[j - 2] + xr[j + 2]);
            const float ev = 0.5f * c + 0.5f * (xr[j - s] + xr[j + s]) - 0.25f * (xr[j - 2 * s] + xr[j + 2 * s]);
            const bool site = (j & 1) == ng;
            ghr[j] = site ? eh : c;
            gvr[j] = site ? ev : c;
            chr[j] = site ? c - eh : 0.0f;
            cvr[j] = site ? c - ev : 0.0f;
        }
    };

    // Gradients of the colour differences.
    const auto passe2 = [&](int i) __attribute__((always_inline)) {
        const float* chr = ch + i * s;
        const float* cvr = cv + i * s;
        float* dhr = dh + i * s;
        float* dvr = dv + i * s;
        int j = 0;
        const M sansSigne = M{} + 0x7fffffff;
        for (; j + N <= w; j += N) {
            S(dhr + j, V(M(L(chr + j) - L(chr + j + 2)) & sansSigne));
            S(dvr + j, V(M(L(cvr + j) - L(cvr + j + 2 * s)) & sansSigne));
        }
        for (; j < w; ++j) {
            dhr[j] = std::fabs(chr[j] - chr[j + 2]);
            dvr[j] = std::fabs(cvr[j] - cvr[j + 2 * s]);
        }
    };
    menonZeroBorder(dh, w, h, int(s));
    menonZeroBorder(dv, w, h, int(s));

    // Classifier sums (terms outside the image are the zero border), the
    // choice of direction (ties horizontal) and the chosen green.
    const auto passe3 = [&](int i) __attribute__((always_inline)) {
        const float* a = dh + i * s;
        const float* v = dv + i * s;
        float* shr = sh + i * s;
        float* svr = sv + i * s;
        const float* ghr = gh + i * s;
        const float* gvr = gv + i * s;
        float* Gr = G + i * s;
        uint8_t* dr = dir + i * s;
        const ptrdiff_t s2 = 2 * s;
        int j = 0;
        for (; j + N <= w; j += N) {
            const float* A = a + j;
            const float* Vv = v + j;
            V qh, qv;
            if (!symmetric) {
                qh = 3.0f * (L(A) + L(A - 2)) + L(A - s - 1) + L(A + s - 1) + L(A - s2) + L(A - s2 - 2) + L(A + s2) +
                     L(A + s2 - 2);
                qv = 3.0f * (L(Vv) + L(Vv - s2)) + L(Vv - s - 1) + L(Vv - s + 1) + L(Vv - 2) + L(Vv - s2 - 2) +
                     L(Vv + 2) + L(Vv - s2 + 2);
            } else {
                qh = 3.0f * (L(A - 2) + L(A) + L(A + 2)) + L(A - s2 - 2) + L(A + s2 - 2) + L(A - s2) + L(A + s2) +
                     L(A - s2 + 2) + L(A + s2 + 2) + L(A - s - 1) + L(A - s + 1) + L(A + s - 1) + L(A + s + 1);
                qv = 3.0f * (L(Vv - s2) + L(Vv) + L(Vv + s2)) + L(Vv - s2 - 2) + L(Vv - s2 + 2) + L(Vv - 2) +
                     L(Vv + 2) + L(Vv + s2 - 2) + L(Vv + s2 + 2) + L(Vv - s - 1) + L(Vv + s - 1) + L(Vv - s + 1) +
                     L(Vv + s + 1);
            }
            S(shr + j, qh);
            S(svr + j, qv);
            const M hz = qh <= qv;
            S(Gr + j, sel(hz, L(ghr + j), L(gvr + j)));
            simd::rangerVoies(dr + j, __builtin_convertvector(hz & 1, O));
        }
        for (; j < w; ++j) {
            float qh, qv;
            if (!symmetric) {
                qh = 3.0f * (a[j] + a[j - 2]) + a[j - s - 1] + a[j + s - 1] + a[j - s2] + a[j - s2 - 2] +
                     a[j + s2] + a[j + s2 - 2];
                qv = 3.0f * (v[j] + v[j - s2]) + v[j - s - 1] + v[j - s + 1] + v[j - 2] + v[j - s2 - 2] +
                     v[j + 2] + v[j - s2 + 2];
            } else {
                qh = 3.0f * (a[j - 2] + a[j] + a[j + 2]) + a[j - s2 - 2] + a[j + s2 - 2] + a[j - s2] +
                     a[j + s2] + a[j - s2 + 2] + a[j + s2 + 2] + a[j - s - 1] + a[j - s + 1] + a[j + s - 1] +
                     a[j + s + 1];
                qv = 3.0f * (v[j - s2] + v[j] + v[j + s2]) + v[j - s2 - 2] + v[j - s2 + 2] + v[j - 2] +
                     v[j + 2] + v[j + s2 - 2] + v[j + s2 + 2] + v[j - s - 1] + v[j + s - 1] + v[j - s + 1] +
                     v[j + s + 1];
            }
            shr[j] = qh;
            svr[j] = qv;
            const bool hz = qh <= qv;
            dr[j] = hz ? 1 : 0;
            Gr[j] = hz ? ghr[j] : gvr[j];
        }
    };

    // Red and blue at their own sites, zero elsewhere.
    const auto passe4 = [&](int i) __attribute__((always_inline)) {
        const float* xr = x + i * s;
        const int ng = nonGreen(i);
        float* own = (redRow(i) ? R : B) + i * s;
        float* other = (redRow(i) ? B : R) + i * s;
        const M site = parite(ng);
        int j = 0;
        for (; j + N <= w; j += N) {
            S(own + j, sel(site, L(xr + j), zero));
            S(other + j, zero);
        }
        for (; j < w; ++j) {
            own[j] = (j & 1) == ng ? xr[j] : 0.0f;
            other[j] = 0.0f;
        }
    };

    // Red and blue at green sites, on colour differences. The neighbours read
    // are never green sites, so the pass has no order dependence.
    const auto passe5 = [&](int i) __attribute__((always_inline)) {
        float* Rr = R + i * s;
        float* Br = B + i * s;
        const float* Gr = G + i * s;
        const int gp = 1 - nonGreen(i);
        const ptrdiff_t ro = redRow(i) ? 1 : s;  // red neighbours along the row in red rows
        const ptrdiff_t bo = redRow(i) ? s : 1;
        const M vert = parite(gp);
        float* nr = pl.rang1.data();
        float* nb = pl.rang2.data();
        int j = 0;
        for (; j + N <= w; j += N) {
            const V g = L(Gr + j);
            const V r = g + (L(Rr + j - ro) + L(Rr + j + ro)) * 0.5f - (L(Gr + j - ro) + L(Gr + j + ro)) * 0.5f;
            const V b = g + (L(Br + j - bo) + L(Br + j + bo)) * 0.5f - (L(Gr + j - bo) + L(Gr + j + bo)) * 0.5f;
            S(nr + j, sel(vert, r, L(Rr + j)));
            S(nb + j, sel(vert, b, L(Br + j)));
        }
        const int faits = j;
        for (j += (j & 1) != gp; j < w; j += 2) {
            const float g = Gr[j];
            Rr[j] = g + (Rr[j - ro] + Rr[j + ro]) * 0.5f - (Gr[j - ro] + Gr[j + ro]) * 0.5f;
            Br[j] = g + (Br[j - bo] + Br[j + bo]) * 0.5f - (Gr[j - bo] + Gr[j + bo]) * 0.5f;
        }
        std::memcpy(Rr, nr, sizeof(float) * size_t(faits));
        std::memcpy(Br, nb, sizeof(float) * size_t(faits));
    };

    // Red at blue sites and blue at red sites, along the chosen direction.
    const auto passe6 = [&](int i) __attribute__((always_inline)) {
        const bool rrow = redRow(i);
        float* out = (rrow ? B : R) + i * s;         // the colour made
        const float* own = (rrow ? R : B) + i * s;  // the site's colour
        const uint8_t* dr = dir + i * s;
        const int ng = nonGreen(i);
        const M site = parite(ng);
        float* nouveau = pl.rang1.data();
        int j = 0;
        for (; j + N <= w; j += N) {
            const V c = L(own + j);
            const V eh = c + (L(out + j - 1) + L(out + j + 1)) * 0.5f - (L(own + j - 1) + L(own + j + 1)) * 0.5f;
            const V ev = c + (L(out + j - s) + L(out + j + s)) * 0.5f - (L(own + j - s) + L(own + j + s)) * 0.5f;
            S(nouveau + j, sel(site, sel(horiz(dr + j), eh, ev), L(out + j)));
        }
        const int faits = j;
        for (j += (j & 1) != ng; j < w; j += 2) {
            const ptrdiff_t o = dr[j] ? 1 : s;
            out[j] = own[j] + (out[j - o] + out[j + o]) * 0.5f - (own[j - o] + own[j + o]) * 0.5f;
        }
        std::memcpy(out, nouveau, sizeof(float) * size_t(faits));
    };

    // Differences to green of red and blue.
    const auto differences = [&](int i) __attribute__((always_inline)) {
        const float* Rr = R + i * s;
        const float* Br = B + i * s;
        const float* Gr = G + i * s;
        float* a = t1 + i * s;
        float* c = t2 + i * s;
        int j = 0;
        for (; j + N <= w; j += N) {
            const V g = L(Gr + j);
            S(a + j, L(Rr + j) - g);
            S(c + j, L(Br + j) - g);
        }
        for (; j < w; ++j) {
            a[j] = Rr[j] - Gr[j];
            c[j] = Br[j] - Gr[j];
        }
    };
    // The mean of d[-o], d[0], d[o] along each lane's direction.
    const auto moyenne = [&](const float* d, const uint8_t* dr) __attribute__((always_inline)) {
        const V c = kMenonThird * L(d);
        const V mh = c + kMenonThird * L(d - 1) + kMenonThird * L(d + 1);
        const V mv = c + kMenonThird * L(d - s) + kMenonThird * L(d + s);
        return sel(horiz(dr), mh, mv);
    };

    // Refining: green from the smoothed colour difference at red and blue
    // sites (the differences are read from their own planes, so no mean
    // sees a changed green).
    const auto passe7 = [&](int i) __attribute__((always_inline)) {
        const float* d = (redRow(i) ? t1 : t2) + i * s;
        const uint8_t* dr = dir + i * s;
        const float* c = (redRow(i) ? R : B) + i * s;
        float* Gr = G + i * s;
        const int ng = nonGreen(i);
        const M site = parite(ng);
        int j = 0;
        for (; j + N <= w; j += N) S(Gr + j, sel(site, L(c + j) - moyenne(d + j, dr + j), L(Gr + j)));
        for (j += (j & 1) != ng; j < w; j += 2) {
            const ptrdiff_t o = dr[j] ? 1 : s;
            const float m = kMenonThird * d[j] + kMenonThird * d[j - o] + kMenonThird * d[j + o];
            Gr[j] = c[j] - m;
        }
    };

    // Red and blue at green sites from the new differences.
    const auto passe8 = [&](int i) __attribute__((always_inline)) {
        float* Rr = R + i * s;
        float* Br = B + i * s;
        const float* Gr = G + i * s;
        const float* a = t1 + i * s;
        const float* c = t2 + i * s;
        const ptrdiff_t ro = redRow(i) ? 1 : s;
        const ptrdiff_t bo = redRow(i) ? s : 1;
        const int gp = 1 - nonGreen(i);
        const M vert = parite(gp);
        int j = 0;
        for (; j + N <= w; j += N) {
            const V g = L(Gr + j);
            S(Rr + j, sel(vert, g + (L(a + j - ro) + L(a + j + ro)) * 0.5f, L(Rr + j)));
            S(Br + j, sel(vert, g + (L(c + j - bo) + L(c + j + bo)) * 0.5f, L(Br + j)));
        }
        for (j += (j & 1) != gp; j < w; j += 2) {
            Rr[j] = Gr[j] + (a[j - ro] + a[j + ro]) * 0.5f;
            Br[j] = Gr[j] + (c[j - bo] + c[j + bo]) * 0.5f;
        }
    };

    // Red at blue sites and blue at red sites from the smoothed R - B.
    const auto passe9 = [&](int i) __attribute__((always_inline)) {
        const float* Rr = R + i * s;
        const float* Br = B + i * s;
        float* d = t1 + i * s;
        int j = 0;
        for (; j + N <= w; j += N) S(d + j, L(Rr + j) - L(Br + j));
        for (; j < w; ++j) d[j] = Rr[j] - Br[j];
    };
    const auto passe10 = [&](int i) __attribute__((always_inline)) {
        float* Rr = R + i * s;
        float* Br = B + i * s;
        const float* d = t1 + i * s;
        const uint8_t* dr = dir + i * s;
        const bool rrow = redRow(i);
        const int ng = nonGreen(i);
        const M site = parite(ng);
        int j = 0;
        if (rrow)
            for (; j + N <= w; j += N) S(Br + j, sel(site, L(Rr + j) - moyenne(d + j, dr + j), L(Br + j)));
        else
            for (; j + N <= w; j += N) S(Rr + j, sel(site, L(Br + j) + moyenne(d + j, dr + j), L(Rr + j)));
        for (j += (j & 1) != ng; j < w; j += 2) {
            const ptrdiff_t o = dr[j] ? 1 : s;
            const float m = kMenonThird * d[j] + kMenonThird * d[j - o] + kMenonThird * d[j + o];
            if (rrow)
                Br[j] = Rr[j] - m;
            else
                Rr[j] = Br[j] + m;
        }
    };

    // The passes run as a wavefront over bands of rows, each two rows behind
    // the one before (the farthest any pass reads), so that the rows in use
    // stay in cache. A pass's planes are mirrored row by row as it makes
    // them, and at the top and bottom once it has made the rows copied there.
    constexpr int kBande = 4;
    const int passes = refine ? 12 : 6;
    float* const miroirs[12][2] = {{ch, cv}, {nullptr, nullptr}, {G, nullptr}, {R, B},       {R, B},
                                   {R, B},   {t1, t2},           {G, nullptr}, {t1, t2},     {nullptr, nullptr},
                                   {t1, nullptr}, {nullptr, nullptr}};
    const auto ligne = [&](int k, int i) {
        switch (k) {
            case 0: passe1(i); break;
            case 1: passe2(i); break;
            case 2: passe3(i); break;
            case 3: passe4(i); break;
            case 4: passe5(i); break;
            case 5: passe6(i); break;
            case 6: case 8: differences(i); break;
            case 7: passe7(i); break;
            case 9: passe8(i); break;
            case 10: passe9(i); break;
            default: passe10(i); break;
        }
        for (float* p : miroirs[k])
            if (p != nullptr) menonMirrorRow(p + i * s, w);
    };
    int fait[12] = {};
    const int haut = std::min(3, h);
    while (fait[passes - 1] < h) {
        for (int k = 0; k < passes; ++k) {
            const int avant = fait[k];
            const int limite = k == 0 ? std::min(h, avant + kBande)
                                      : (fait[k - 1] == h ? h : std::max(avant, fait[k - 1] - 2));
            for (int i = avant; i < limite; ++i) ligne(k, i);
            fait[k] = limite;
            if (k == passes - 1 && cadre != nullptr) {
                const int a = std::max(avant, cadre->srcY), b = std::min(limite, cadre->srcY + cadre->h);
                if (a < b)
                    cadre->sortie->ecrire(pl, cadre->srcX, a, cadre->dstX, cadre->dstY + (a - cadre->srcY), cadre->w,
                                          b - a);
            }
            for (float* p : miroirs[k]) {
                if (p == nullptr) continue;
                if (avant < haut && limite >= haut) menonMirrorTop(p, h, int(s));
                if (avant < h && limite == h) menonMirrorBottom(p, h, int(s));
            }
        }
    }
}

#if ARL_SIMD_X86 && !defined(__clang__)
ARL_SIMD_AVX2 void menonPieceAvx2(MenonPlanes& pl, int rr, int rc, bool refine, bool symmetric,
                                   const MenonCadre* cadre) {
    menonPieceV<simd::F8>(pl, rr, rc, refine, symmetric, cadre);
}
#endif

// Eight lanes where the processor runs AVX2 kernels, else four: the same
// bits. Rows are written to `cadre` (when given) as they are done.
void menonPiece(MenonPlanes& pl, int rr, int rc, bool refine, bool symmetric, const MenonCadre* cadre = nullptr) {
#if ARL_SIMD_X86 && !defined(__clang__)
    if (simd::niveau() >= simd::Niveau::avx2) return menonPieceAvx2(pl, rr, rc, refine, symmetric, cadre);
#endif
    menonPieceV<simd::F4>(pl, rr, rc, refine, symmetric, cadre);
}

void menonRedSite(BayerPattern p, int* rr, int* rc) {
    switch (p) {
        case BGGR: *rr = 1; *rc = 1; break;
        case GRBG: *rr = 0; *rc = 1; break;
        case GBRG: *rr = 1; *rc = 0; break;
        default: *rr = 0; *rc = 0; break;
    }
}

void menonCharger(MenonPlanes& pl, const float* mosaic, int width, int x0, int y0, int w, int h,
                  const float (*gains)[2] = nullptr, const detail::MenonSource* source = nullptr) {
    pl.prepare(w, h);
    float* x = pl.o(pl.x);
    for (int i = 0; i < h; ++i) {
        float* dst = x + size_t(i) * pl.s;
        if (source != nullptr) {
            source->ligne(y0 + i, x0, w, dst);
            continue;
        }
        const float* src = mosaic + size_t(y0 + i) * size_t(width) + size_t(x0);
        if (gains == nullptr) {
            std::memcpy(dst, src, sizeof(float) * size_t(w));
        } else {
            const float g[2] = {gains[(y0 + i) & 1][x0 & 1], gains[(y0 + i) & 1][(x0 + 1) & 1]};
            for (int j = 0; j < w; ++j) dst[j] = src[j] * g[j & 1];
        }
    }
}

int menonTuiles(const float* mosaic, int width, int height, BayerPattern pattern, const MenonOptions& options,
                MenonSortie sortie, const float (*gains)[2] = nullptr, const detail::MenonSource* source = nullptr) {
    int rr, rc;
    menonRedSite(pattern, &rr, &rc);
    int t = options.tileSize;
    if (t > 0 && (t & 1)) ++t;
    if (t <= 0 || (t >= width && t >= height)) {
        MenonPlanes pl;
        menonCharger(pl, mosaic, width, 0, 0, width, height, gains, source);
        const MenonCadre cadre{&sortie, 0, 0, 0, 0, width, height};
        menonPiece(pl, rr, rc, options.refiningStep, options.symmetricClassifier, &cadre);
        return 0;
    }
    const int tilesX = (width + t - 1) / t;
    const int tilesY = (height + t - 1) / t;
    const int count = tilesX * tilesY;
    parallelForRows(count, [&](int first, int last) {
        // Each thread keeps its planes from one call to the next when they
        // are small (the usual tiles): a fresh set faults in thousands of
        // pages per decode. Their contents never matter: every tile writes
        // what it reads.
        thread_local MenonPlanes gardees;
        MenonPlanes& pl = gardees;
        struct Rendre {
            MenonPlanes& pl;
            ~Rendre() {
                if (pl.octets() > kMenonPlansGardes) pl = MenonPlanes{};
            }
        } rendre{pl};
        pl.reserver(std::min(t + 2 * kMenonApron, width), std::min(t + 2 * kMenonApron, height));
        for (int k = first; k < last; ++k) {
            const int tx0 = t * (k % tilesX), ty0 = t * (k / tilesX);
            const int tx1 = std::min(tx0 + t, width), ty1 = std::min(ty0 + t, height);
            const int ax0 = std::max(tx0 - kMenonApron, 0), ay0 = std::max(ty0 - kMenonApron, 0);
            const int ax1 = std::min(tx1 + kMenonApron, width), ay1 = std::min(ty1 + kMenonApron, height);
            menonCharger(pl, mosaic, width, ax0, ay0, ax1 - ax0, ay1 - ay0, gains, source);
            const MenonCadre cadre{&sortie, tx0 - ax0, ty0 - ay0, tx0, ty0, tx1 - tx0, ty1 - ty0};
            menonPiece(pl, (rr - ay0) & 1, (rc - ax0) & 1, options.refiningStep, options.symmetricClassifier, &cadre);
        }
    }, {.maxThreads = options.threads});
    return 0;
}

}  // namespace

bool bayerPatternFromCfa(const uint32_t cfa[2][2], BayerPattern* out) {
    if (cfa == nullptr || out == nullptr) return false;
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            if (cfa[i][j] > 2) return false;
            ++counts[cfa[i][j]];
        }
    if (counts[0] != 1 || counts[1] != 2 || counts[2] != 1) return false;
    if (cfa[0][0] == 1 && cfa[1][1] != 1) return false;
    if (cfa[0][1] == 1 && cfa[1][0] != 1) return false;
    if (cfa[0][0] == 0)
        *out = RGGB;
    else if (cfa[0][0] == 2)
        *out = BGGR;
    else
        *out = cfa[0][1] == 2 ? GBRG : GRBG;
    return true;
}

int demosaicMenon2007Planar(const float* mosaic, int width, int height, BayerPattern pattern,
                            const MenonOptions& options, float* red, float* green, float* blue) {
    if (mosaic == nullptr || red == nullptr || green == nullptr || blue == nullptr) return 2;
    if (width < 2 || height < 2) return 1;
    MenonSortie s = MenonSortie::planes(red, green, blue, width);
    return menonTuiles(mosaic, width, height, pattern, options, s);
}

int detail::demosaicMenon2007PlanarGains(const float* mosaic, int width, int height, BayerPattern pattern,
                                         const MenonOptions& options, const float gains[2][2], float* red,
                                         float* green, float* blue) {
    if (mosaic == nullptr || red == nullptr || green == nullptr || blue == nullptr || gains == nullptr) return 2;
    if (width < 2 || height < 2) return 1;
    MenonSortie s = MenonSortie::planes(red, green, blue, width);
    return menonTuiles(mosaic, width, height, pattern, options, s, gains);
}

int detail::demosaicMenon2007PlanarSource(const MenonSource& source, int width, int height, BayerPattern pattern,
                                          const MenonOptions& options, float* red, float* green, float* blue) {
    if (red == nullptr || green == nullptr || blue == nullptr) return 2;
    if (width < 2 || height < 2) return 1;
    MenonSortie s = MenonSortie::planes(red, green, blue, width);
    return menonTuiles(nullptr, width, height, pattern, options, s, nullptr, &source);
}

int demosaicMenon2007(const float* mosaic, int width, int height, BayerPattern pattern,
                      const MenonOptions& options, float* rgb) {
    if (mosaic == nullptr || rgb == nullptr) return 2;
    if (width < 2 || height < 2) return 1;
    MenonSortie s;
    s.rgb = rgb;
    s.width = width;
    return menonTuiles(mosaic, width, height, pattern, options, s);
}

int demosaicMenon2007Whole(const float* mosaic, int width, int height, BayerPattern pattern,
                           const MenonOptions& options, float* rgb, MenonTrace* trace) {
    if (mosaic == nullptr || rgb == nullptr) return 2;
    if (width < 2 || height < 2) return 1;
    int rr, rc;
    menonRedSite(pattern, &rr, &rc);
    MenonPlanes pl;
    menonCharger(pl, mosaic, width, 0, 0, width, height);
    if (trace != nullptr) {
        // The classifier planes are reused by the refining step: run without
        // it first to read them, then with it for the output.
        menonPiece(pl, rr, rc, false, options.symmetricClassifier);
        const size_t n = size_t(width) * size_t(height);
        auto lire = [&](std::vector<float>& src, std::vector<float>& dst) {
            dst.resize(n);
            const float* p = pl.o(src);
            for (int i = 0; i < height; ++i)
                std::memcpy(dst.data() + size_t(i) * width, p + size_t(i) * pl.s, sizeof(float) * size_t(width));
        };
        lire(pl.gh, trace->greenH);
        lire(pl.gv, trace->greenV);
        lire(pl.ch, trace->diffH);
        lire(pl.cv, trace->diffV);
        lire(pl.dh, trace->gradientH);
        lire(pl.dv, trace->gradientV);
        lire(pl.sh, trace->classifierH);
        lire(pl.sv, trace->classifierV);
        trace->horizontal.resize(n);
        const uint8_t* d = pl.o(pl.dir);
        for (int i = 0; i < height; ++i)
            std::memcpy(trace->horizontal.data() + size_t(i) * width, d + size_t(i) * pl.s, size_t(width));
    }
    if (trace == nullptr || options.refiningStep) {
        menonCharger(pl, mosaic, width, 0, 0, width, height);
        menonPiece(pl, rr, rc, options.refiningStep, options.symmetricClassifier);
    }
    MenonSortie s;
    s.rgb = rgb;
    s.width = width;
    s.ecrire(pl, 0, 0, 0, 0, width, height);
    return 0;
}

}  // namespace vantorel::engine::demosaic
