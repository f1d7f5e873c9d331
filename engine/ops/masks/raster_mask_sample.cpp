/*
 * Samples byte masks at normalised positions, bilinearly and with results in 0..1. Patches
 * (`rustines`) that cover a position replace the main grid there, and `bord` selects blurred
 * planes when positive or a contrast table when negative. The free function works this out on
 * every call, while the sampler object settles it once at construction and then answers single
 * points or whole row pieces. The row form splits the interpolation: horizontal results are kept
 * per thread, and each image row only adds the vertical blend. Point and row forms follow the same
 * arithmetic order, so edits to one belong in the other.
 */
#include "engine/ops/masks/raster_mask_sample.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace {

// Numbers the samplers, keys of the row pieces each thread keeps.
std::atomic<std::uint64_t> rasterNumeros{0};

// The hardening curve for one e in [-1, 0): logit multiplied by 1 - 7e.
struct RasterContraste {
    double e = 1;  // never asked for
    std::array<float, 256> t{};
};

// Returns a pointer into a per-thread table that is refilled whenever a different e is asked for,
// so it holds only until this thread's next call with another e. With e = -1 the logit is
// multiplied by 8: byte 128 (about 0.502) becomes about 0.516, and values further from the middle
// move much faster towards 0 or 1.
const float* rasterTableContraste(double e) {
    thread_local RasterContraste table;
    if (table.e != e) {
        for (int v = 0; v < 256; ++v) {
            // The limits lie half a byte step from either end, so they only alter bytes 0 and 255
            // and keep 1 - p above zero.
            const double p = std::clamp(v / 255.0, 0.00196078431372549, 0.9980392156862745);
            const double q = p / (1 - p);
            table.t[size_t(v)] = float(1.0 / (1.0 + std::exp(std::log(q) * (7 * e - 1))));
        }
        // The clamped ends would otherwise give a small non-zero weight for byte 0 and slightly
        // less than 1 for byte 255, most visibly when e is close to 0.
        table.t[0] = 0;
        table.t[255] = 1;
        table.e = e;
    }
    return table.t.data();
}

// Cell centres sit at (i + 0.5) / w, hence the half-cell shift: with w = 4, x = 0.5 gives gx =
// 1.5, the even mix of columns 1 and 2. Positions beyond the outer centres take the edge value.
// Needs w and h of at least 1.
inline float rasterBilineaire(const uint8_t* d, int w, int h, float x, float y, const float* table) {
    // Written so that a NaN position reads the first byte.
    const float gx = x * float(w) - 0.5f, gy = y * float(h) - 0.5f;
    const float fx = gx > 0.0f ? (gx < float(w - 1) ? gx : float(w - 1)) : 0.0f;
    const float fy = gy > 0.0f ? (gy < float(h - 1) ? gy : float(h - 1)) : 0.0f;
    const int ix = int(fx), iy = int(fy);
    // On the last column or row the neighbour is the cell itself, which also makes grids one cell
    // wide or high work.
    const int ix1 = std::min(ix + 1, w - 1), iy1 = std::min(iy + 1, h - 1);
    const uint8_t* r0 = d + size_t(iy) * size_t(w);
    const uint8_t* r1 = d + size_t(iy1) * size_t(w);
    float a, b, c, e;
    if (table) {
        a = table[r0[ix]], b = table[r0[ix1]], c = table[r1[ix]], e = table[r1[ix1]];
    } else {
        a = r0[ix], b = r0[ix1], c = r1[ix], e = r1[ix1];
    }
    const float tx = fx - float(ix), ty = fy - float(iy);
    const float top = a + tx * (b - a);
    const float bottom = c + tx * (e - c);
    const float v = top + ty * (bottom - top);
    // Table entries are already in 0..1; raw bytes are scaled after the blend, as rasterMelange
    // does.
    return table ? v : v * 0.003921569f;
}

}  // namespace

// The caller guarantees width * height readable bytes; only a null pointer and empty sizes are
// handled here, giving 0.
float samplePlan8(const uint8_t* data, int width, int height, float x, float y) {
    if (!data || width <= 0 || height <= 0) return 0;
    return rasterBilineaire(data, width, height, x, y, nullptr);
}

// Among covering patches the highest value wins, and the grid is read only when none covers the
// point: patches at 0.2 and 0.6 over a grid at 0.9 give 0.6.
float sampleRasterMask(const RasterMaskData& mask, float x, float y) {
    const bool grille = rasterGrilleValide(mask.width, mask.height, mask.weights.size());
    if (mask.rustines.empty() && mask.bord == 0)
        return grille ? rasterBilineaire(mask.weights.data(), mask.width, mask.height, x, y, nullptr) : 0.0f;
    const double b = mask.bord;
    bool flous = false;
    const float* table = nullptr;
    // A non-finite `bord` acts like 0. Otherwise it is limited to -100..100 and scaled: -50 gives
    // e = -0.5, a logit factor of 4.5. For positive values only the sign matters here, and the
    // plain bytes are used unless the blurred planes are ready.
    if (std::isfinite(b)) {
        const double e = b < -100 ? -1.0 : (b > 100 ? 1.0 : b / 100);
        if (e > 0)
            flous = rasterMaskFlouPret(mask);
        else if (e < 0)
            table = rasterTableContraste(e);
    }
    const size_t count = std::min(mask.rustines.size(), size_t(kRasterMaxRustines));
    bool couvert = false;
    float best = 0;
    for (size_t i = 0; i < count; ++i) {
        const RasterRustine& r = mask.rustines[i];
        // The half-open bounds keep patches that share an edge from both claiming it, and a NaN
        // position matches none. Passing them also implies x1 > x0 and y1 > y0, so the divisions
        // below are by non-zero extents.
        if (!(r.rect.x0 <= x && x < r.rect.x1 && r.rect.y0 <= y && y < r.rect.y1) || !rasterRustineValide(r))
            continue;
        const float u = float((x - r.rect.x0) / (r.rect.x1 - r.rect.x0));
        const float v = float((y - r.rect.y0) / (r.rect.y1 - r.rect.y0));
        // Blurred patches are looked up by the index of their source patch, so both lists have to
        // stay in the same order.
        const uint8_t* d = flous ? mask.rustinesFloues[i].data() : r.weights.data();
        const float s = rasterBilineaire(d, r.width, r.height, u, v, table);
        best = couvert ? std::max(best, s) : s;
        // Tracked apart from `best` because a patch that reads 0 must still hide the grid.
        couvert = true;
    }
    if (couvert) return best;
    if (!grille) return 0;
    const uint8_t* d = flous ? mask.weightsFlous.data() : mask.weights.data();
    return rasterBilineaire(d, mask.width, mask.height, x, y, table);
}

// Keeps a pointer to the mask, which must outlive the sampler. Its contents must not change
// either: kept row pieces are recognised by the sampler's number, not by the bytes they came from.
// Numbers start at 1, leaving 0 for empty slots.
RasterEchantillonneur::RasterEchantillonneur(const RasterMaskData& mask)
    : mask_(&mask), numero_(rasterNumeros.fetch_add(1, std::memory_order_relaxed) + 1) {
    grille_ = rasterGrilleValide(mask.width, mask.height, mask.weights.size());
    const double b = mask.bord;
    if (mask.rustines.empty() && b == 0) {
        simple_ = true;
        return;
    }
    if (std::isfinite(b)) {
        const double e = b < -100 ? -1.0 : (b > 100 ? 1.0 : b / 100);
        if (e > 0) {
            flous_ = rasterMaskFlouPret(mask);
        } else if (e < 0) {
            const float* t = rasterTableContraste(e);
            // Copied because the thread's table is overwritten when another e is requested there,
            // and the sampler may be used from other threads.
            contraste_.assign(t, t + 256);
            table_ = contraste_.data();
        }
    }
    // A blurred grid without patches still counts as simple, so the short path has to choose
    // between the two planes.
    simple_ = mask.rustines.empty() && table_ == nullptr;
}

float RasterEchantillonneur::operator()(float x, float y) const {
    const RasterMaskData& m = *mask_;
    if (simple_) {
        if (!grille_) return 0.0f;
        return rasterBilineaire(flous_ ? m.weightsFlous.data() : m.weights.data(), m.width, m.height, x, y, nullptr);
    }
    const size_t count = std::min(m.rustines.size(), size_t(kRasterMaxRustines));
    bool couvert = false;
    float best = 0;
    for (size_t i = 0; i < count; ++i) {
        const RasterRustine& r = m.rustines[i];
        if (!(r.rect.x0 <= x && x < r.rect.x1 && r.rect.y0 <= y && y < r.rect.y1) || !rasterRustineValide(r))
            continue;
        const float u = float((x - r.rect.x0) / (r.rect.x1 - r.rect.x0));
        const float v = float((y - r.rect.y0) / (r.rect.y1 - r.rect.y0));
        const uint8_t* d = flous_ ? m.rustinesFloues[i].data() : r.weights.data();
        const float s = rasterBilineaire(d, r.width, r.height, u, v, table_);
        best = couvert ? std::max(best, s) : s;
        couvert = true;
    }
    if (couvert) return best;
    if (!grille_) return 0;
    return rasterBilineaire(flous_ ? m.weightsFlous.data() : m.weights.data(), m.width, m.height, x, y, table_);
}

namespace {

// One row piece of the main grid read at the pixel centres x0 .. x0 + n - 1
// of a width-wide image, between grid rows iy and iy1: the horizontal
// steps of rasterBilineaire (with or without the table) done once, kept as
// the piece's top and bottom values. Rows of the image between the same two
// grid rows only blend them, so each thread keeps the last pieces it read.
struct PieceGrille {
    std::uint64_t ech = 0;  // the sampler's number; 0 for an empty slot
    int x0 = 0, n = 0, width = 0, iy = 0;
    std::vector<float> haut, bas;
};

// Sets of four pieces, a piece's set from its place in the row: enough for
// two masks read along whole rows of a wide picture in short pieces.
constexpr int kEnsembles = 32;
constexpr int kVoies = 4;

// `suivante` counts the replacements in each set, so its four slots are reused in turn.
struct PiecesGardees {
    std::array<PieceGrille, kEnsembles * kVoies> pieces;
    std::array<unsigned, kEnsembles> suivante{};
};

// Writes n values to each output, in 0..255 without a table and 0..1 with one. For w = 4 and width
// = 8, pixel 2 has gx = 0.75, so neighbouring bytes 0 and 200 give 150.
void rasterHautBas(const uint8_t* r0, const uint8_t* r1, int w, int x0, int n, int width, const float* table,
                   float* haut, float* bas) {
    const float fw = float(w), fwidth = float(width), dernier = float(w - 1);
    int j = 0;
    {
        // Four lanes, each the scalar steps below (a NaN position reads the
        // first byte there too).
        using simd::F4;
        using simd::I4;
        using simd::blend;
        using simd::splat;
        const F4 zero = splat(0.0f), fin = splat(dernier);
        const I4 dernierI = {w - 1, w - 1, w - 1, w - 1}, un = {1, 1, 1, 1};
        const bool quatre = simd::niveau() >= simd::Niveau::sse;
        for (; quatre && j + 4 <= n; j += 4) {
            // Positions come from the absolute pixel index rather than a running sum, so a pixel
            // gets the same value wherever its piece starts.
            const I4 xi = I4{x0 + j, x0 + j + 1, x0 + j + 2, x0 + j + 3};
            const F4 x = (__builtin_convertvector(xi, F4) + splat(0.5f)) / splat(fwidth);
            const F4 gx = x * splat(fw) - splat(0.5f);
            const F4 fx = blend(gx > zero, blend(gx < fin, gx, fin), zero);
            const I4 ix = __builtin_convertvector(fx, I4);
            const I4 suivant = ix + un;
            const I4 ix1 = suivant < dernierI ? suivant : dernierI;
            F4 a, bb, c, e;
            if (table) {
                for (int k = 0; k < 4; ++k) {
                    a[k] = table[r0[ix[k]]], bb[k] = table[r0[ix1[k]]], c[k] = table[r1[ix[k]]],
                    e[k] = table[r1[ix1[k]]];
                }
            } else {
                for (int k = 0; k < 4; ++k) {
                    a[k] = r0[ix[k]], bb[k] = r0[ix1[k]], c[k] = r1[ix[k]], e[k] = r1[ix1[k]];
                }
            }
            const F4 tx = fx - __builtin_convertvector(ix, F4);
            simd::store(haut + j, a + tx * (bb - a));
            simd::store(bas + j, c + tx * (e - c));
        }
    }
    // Finishes the last zero to three pixels, or does the whole piece when the four-lane path is
    // unavailable.
    for (; j < n; ++j) {
        const float x = (float(x0 + j) + 0.5f) / fwidth;
        const float gx = x * fw - 0.5f;
        const float fx = gx > 0.0f ? (gx < dernier ? gx : dernier) : 0.0f;
        const int ix = int(fx);
        const int ix1 = std::min(ix + 1, w - 1);
        float a = r0[ix], b = r0[ix1], c = r1[ix], e = r1[ix1];
        if (table) a = table[r0[ix]], b = table[r0[ix1]], c = table[r1[ix]], e = table[r1[ix1]];
        const float tx = fx - float(ix);
        haut[j] = a + tx * (b - a);
        bas[j] = c + tx * (e - c);
    }
}

// top + ty (bottom - top), scaled from bytes when there is no table.
void rasterMelange(const float* haut, const float* bas, int n, float ty, bool octets, float* out) {
    using simd::F4;
    using simd::splat;
    const F4 t = splat(ty), k = splat(octets ? 0.003921569f : 1.0f);
    int j = 0;
    if (octets) {
        const bool quatre = simd::niveau() >= simd::Niveau::sse;
        for (; quatre && j + 4 <= n; j += 4) {
            const F4 h = simd::load(haut + j);
            simd::store(out + j, (h + t * (simd::load(bas + j) - h)) * k);
        }
        for (; j < n; ++j) out[j] = (haut[j] + ty * (bas[j] - haut[j])) * 0.003921569f;
    } else {
        const bool quatre = simd::niveau() >= simd::Niveau::sse;
        for (; quatre && j + 4 <= n; j += 4) {
            const F4 h = simd::load(haut + j);
            simd::store(out + j, h + t * (simd::load(bas + j) - h));
        }
        for (; j < n; ++j) out[j] = haut[j] + ty * (bas[j] - haut[j]);
    }
}

}  // namespace

// Reads the grid alone; patches are left to ligne. With 100 grid rows under 1000 image rows, about
// ten successive rows share iy and differ only in ty, so one horizontal pass serves them all.
void RasterEchantillonneur::grilleLigne(int x0, int n, int width, float y, float* out) const {
    const RasterMaskData& m = *mask_;
    if (!grille_) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    // rasterBilineaire's steps in the same order.
    const uint8_t* d = flous_ ? m.weightsFlous.data() : m.weights.data();
    const int w = m.width, h = m.height;
    const float gy = y * float(h) - 0.5f;
    const float fy = gy > 0.0f ? (gy < float(h - 1) ? gy : float(h - 1)) : 0.0f;
    const int iy = int(fy), iy1 = std::min(iy + 1, h - 1);
    const float ty = fy - float(iy);
    thread_local PiecesGardees gardees;
    // The hash only picks a set; the full comparison below decides a match, so a collision costs a
    // refill and never a wrong value. iy is left out, which puts successive grid rows of one piece
    // in the same set.
    const std::uint64_t cle = numero_ * 0x9E3779B97F4A7C15ull ^ std::uint64_t(unsigned(x0)) * 0xC2B2AE3D27D4EB4Full ^
                              std::uint64_t(unsigned(n)) * 0x165667B19E3779F9ull ^ std::uint64_t(unsigned(width));
    const unsigned ensemble = unsigned((cle >> 32) % unsigned(kEnsembles));
    PieceGrille* const voies = gardees.pieces.data() + std::size_t(ensemble) * kVoies;
    PieceGrille* piece = nullptr;
    for (int v = 0; v < kVoies; ++v) {
        PieceGrille& p = voies[v];
        if (p.ech == numero_ && p.iy == iy && p.x0 == x0 && p.n == n && p.width == width) {
            piece = &p;
            break;
        }
    }
    if (!piece) {
        // Replaces the slots in rotation, whichever was read last. iy1 needs no tag, since it
        // follows from iy for a given sampler.
        piece = &voies[gardees.suivante[ensemble]++ % unsigned(kVoies)];
        piece->ech = numero_;
        piece->x0 = x0, piece->n = n, piece->width = width, piece->iy = iy;
        piece->haut.resize(std::size_t(n));
        piece->bas.resize(std::size_t(n));
        rasterHautBas(d + std::size_t(iy) * std::size_t(w), d + std::size_t(iy1) * std::size_t(w), w, x0, n, width,
                      table_, piece->haut.data(), piece->bas.data());
    }
    rasterMelange(piece->haut.data(), piece->bas.data(), n, ty, table_ == nullptr, out);
}

// `out` must hold n values; nothing is written when n <= 0. The grid fills the whole piece first,
// then covered pixels are overwritten.
void RasterEchantillonneur::ligne(int x0, int n, int width, float y, float* out) const {
    if (n <= 0) return;
    grilleLigne(x0, n, width, y, out);
    if (simple_) return;
    // Rustines covering this row replace the grid where they cover x.
    const RasterMaskData& m = *mask_;
    const size_t count = std::min(m.rustines.size(), size_t(kRasterMaxRustines));
    // Most of the per-pixel work is avoided on rows that no valid patch crosses.
    bool surLigne = false;
    for (size_t i = 0; i < count && !surLigne; ++i) {
        const RasterRustine& r = m.rustines[i];
        surLigne = r.rect.y0 <= y && y < r.rect.y1 && rasterRustineValide(r);
    }
    if (!surLigne) return;
    for (int j = 0; j < n; ++j) {
        const float x = (float(x0 + j) + 0.5f) / float(width);
        for (size_t i = 0; i < count; ++i) {
            const RasterRustine& r = m.rustines[i];
            if (r.rect.x0 <= x && x < r.rect.x1 && r.rect.y0 <= y && y < r.rect.y1 && rasterRustineValide(r)) {
                // The point form goes through all patches again and so settles overlaps by
                // maximum; one covering patch is enough reason to call it, hence the break.
                out[j] = (*this)(x, y);
                break;
            }
        }
    }
}

// Inputs are clamped first, so out-of-range weights cannot push a product past the limits. For a =
// 0.8 and b = 0.25, union gives 0.8, subtract 0.6 and intersect 0.2.
float combineMaskWeight(float a, float b, RasterCombineOp op) {
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    // An op outside the three cases leaves the clamped a unchanged.
    float r = a;
    switch (op) {
        case RasterCombineOp::Union: r = std::max(a, b); break;
        case RasterCombineOp::Subtract: r = a * (1 - b); break;
        case RasterCombineOp::Intersect: r = a * b; break;
    }
    return std::clamp(r, 0.0f, 1.0f);
}

}  // namespace vantorel::engine::ops
