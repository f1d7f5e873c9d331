/*
 * Fills the hole pixels of an image with colours taken from outside the hole, by searching for
 * each hole pixel the 7 x 7 patch that best resembles its surroundings. The search runs on a
 * pyramid from the coarsest level to the finest, each level starting from the offsets of the one
 * before and refining them by neighbour propagation and random tries. One entry point copies the
 * centre of each match, the other averages the votes of overlapping matches. The caller's image is
 * written only after the whole search has succeeded, and the same image, hole and seed give the
 * same result.
 */
#include "engine/ops/retouch/patch_match.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vantorel::engine::ops {

namespace patch_match_detail {

constexpr int kRayonPatch = 3;  // 7 x 7 patches
constexpr int kIterations = 5;
constexpr int kNiveauxMax = 8;

// Small deterministic generator; each draw advances the state, so adding or removing a call to
// next() changes the fills that follow for a given seed.
struct Xorshift {
    uint32_t x;
    explicit Xorshift(uint32_t seed) {
        x = seed * 0x9E3779B1u + 0x01234567u;
        // Zero is a fixed point of the shifts and exclusive ors, so a zero state would return 0
        // forever.
        if (x == 0) x = 0x9E3779B9u;
    }
    uint32_t next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

// One pyramid level. ox and oy are indexed by pixel over the whole level and stay 0 outside the
// hole; the match of pixel (x, y) is (x + ox, y + oy) and must be a valid centre. That keeps its
// whole patch inside the level and free of hole pixels, so the colours read as sources never
// change during the fill.
struct NiveauSynthese {
    int w = 0;
    int h = 0;
    std::vector<float> img;        // w * h * 3
    std::vector<uint8_t> trou;     // w * h, 1 for a hole pixel
    std::vector<uint8_t> valide;   // w * h, 1 for a valid source centre
    std::vector<int32_t> centres;  // x, y pairs, row-major
    std::vector<int32_t> ox, oy;   // offset to the match of each hole pixel
    std::vector<int32_t> trous;    // x, y pairs of the hole pixels, row-major
};

bool rapide(const CancelToken* cancel) { return cancelRequested(cancel); }

// Halves a level by averaging 2 x 2 blocks. An odd last column or row is dropped: a width of 7
// becomes 3, built from columns 0 to 5. Only img and trou are set; preparerNiveau must run before
// the level is searched.
NiveauSynthese reduireNiveau(const NiveauSynthese& f) {
    NiveauSynthese c;
    c.w = std::max(f.w / 2, 1);
    c.h = std::max(f.h / 2, 1);
    c.img.assign(std::size_t(c.w) * c.h * 3, 0.f);
    c.trou.assign(std::size_t(c.w) * c.h, 0);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            float s[3] = {0, 0, 0};
            uint8_t t = 0;
            for (int k = 0; k < 4; ++k) {
                // The clamp matters only when a side is 1 pixel long, where the same pixel is read
                // twice so the divisor of four still holds.
                const int fx = std::min(2 * x + (k & 1), f.w - 1);
                const int fy = std::min(2 * y + (k >> 1), f.h - 1);
                const std::size_t i = std::size_t(fy) * f.w + fx;
                for (int ch = 0; ch < 3; ++ch) s[ch] += f.img[i * 3 + ch];
                // One hole pixel among the four makes the coarse pixel a hole, so the old content
                // of the hole never leaks into a colour used as a source.
                t |= f.trou[i];
            }
            const std::size_t o = std::size_t(y) * c.w + x;
            for (int ch = 0; ch < 3; ++ch) c.img[o * 3 + ch] = s[ch] * 0.25f;
            c.trou[o] = t;
        }
    return c;
}

// Valid centres through a summed-area table of the hole mask.
void preparerNiveau(NiveauSynthese& n) {
    const int w = n.w, h = n.h;
    // The extra zero row and column let the four-corner difference work at the borders without
    // special cases. For x = 3 the corners are columns 0 and 7, covering pixels 0 to 6.
    std::vector<int32_t> sat(std::size_t(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
        int32_t ligne = 0;
        for (int x = 0; x < w; ++x) {
            ligne += n.trou[std::size_t(y) * w + x] ? 1 : 0;
            sat[std::size_t(y + 1) * (w + 1) + x + 1] = sat[std::size_t(y) * (w + 1) + x + 1] + ligne;
        }
    }
    n.valide.assign(std::size_t(w) * h, 0);
    n.centres.clear();
    const int r = kRayonPatch;
    for (int y = r; y <= h - 1 - r; ++y)
        for (int x = r; x <= w - 1 - r; ++x) {
            const int xa = x - r, xb = x + r + 1, ya = y - r, yb = y + r + 1;
            const int32_t s = sat[std::size_t(yb) * (w + 1) + xb] - sat[std::size_t(ya) * (w + 1) + xb] -
                              sat[std::size_t(yb) * (w + 1) + xa] + sat[std::size_t(ya) * (w + 1) + xa];
            if (s == 0) {
                n.valide[std::size_t(y) * w + x] = 1;
                n.centres.push_back(x);
                n.centres.push_back(y);
            }
        }
    n.trous.clear();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (n.trou[std::size_t(y) * w + x]) {
                n.trous.push_back(x);
                n.trous.push_back(y);
            }
}

// Sum of squared differences over the 7 x 7 patches, target coordinates
// clamped; stops after a row once the partial sum reaches `borne`.
float distancePatch(const NiveauSynthese& n, int px, int py, int cx, int cy, float borne) {
    float somme = 0.f;
    const int r = kRayonPatch;
    for (int i = -r; i <= r; ++i) {
        const int ty = std::clamp(py + i, 0, n.h - 1);
        const float* lt = n.img.data() + std::size_t(ty) * n.w * 3;
        const float* ls = n.img.data() + (std::size_t(cy + i) * n.w + cx) * 3;
        for (int j = -r; j <= r; ++j) {
            const int tx = std::clamp(px + j, 0, n.w - 1);
            const float* a = lt + std::size_t(tx) * 3;
            const float* b = ls + std::ptrdiff_t(j) * 3;
            const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
            somme += d0 * d0;
            somme += d1 * d1;
            somme += d2 * d2;
        }
        // The sum can only grow, so this candidate has already lost. The value returned is then
        // partial, good only for a comparison with the bound; callers needing the real distance
        // pass infinity.
        if (somme >= borne) return somme;
    }
    return somme;
}

// The bounds are tested first, so any computed position may be passed in, including negative ones.
inline bool estValide(const NiveauSynthese& n, int x, int y) {
    return x >= 0 && y >= 0 && x < n.w && y < n.h && n.valide[std::size_t(y) * n.w + x];
}

inline void copierPixel(NiveauSynthese& n, int dx, int dy, int sx, int sy) {
    const float* s = n.img.data() + (std::size_t(sy) * n.w + sx) * 3;
    float* d = n.img.data() + (std::size_t(dy) * n.w + dx) * 3;
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Recolours each hole pixel as the weighted mean of what the overlapping patches propose for it.
// Distances are all measured on the current colours before any is replaced, and the offsets are
// left as they are. When votes is given, it receives one entry per hole pixel, in the order of
// trous.
void voterNiveau(NiveauSynthese& n, std::vector<SynthVote>* votes) {
    const std::size_t nb = n.trous.size() / 2;
    std::vector<float> dist(std::size_t(n.w) * n.h, 0.f);
    std::vector<float> tri;
    tri.reserve(nb);
    for (std::size_t k = 0; k < nb; ++k) {
        const int x = n.trous[2 * k], y = n.trous[2 * k + 1];
        const std::size_t i = std::size_t(y) * n.w + x;
        float d = distancePatch(n, x, y, x + n.ox[i], y + n.oy[i], std::numeric_limits<float>::infinity());
        if (!std::isfinite(d)) d = FLT_MAX;
        dist[i] = d;
        tri.push_back(d);
    }
    std::sort(tri.begin(), tri.end());
    // Weights adapt to the level's median distance: an exact match weighs 1, a patch at the median
    // exp(-4), about 0.018. The floor on the next line avoids a division by zero when at least
    // half the matches are exact, and nb may be 0 at a coarse level whose hole fell in a dropped
    // column.
    const float sigma = nb ? 0.25f * tri[nb / 2] : 0.f;
    const float denom = std::max(sigma, 1e-12f);
    std::vector<float> nouveau(nb * 3);
    if (votes) {
        votes->clear();
        votes->reserve(nb);
    }
    const int r = kRayonPatch;
    for (std::size_t k = 0; k < nb; ++k) {
        const int x = n.trous[2 * k], y = n.trous[2 * k + 1];
        double sw = 0, s0 = 0, s1 = 0, s2 = 0;
        SynthVote v;
        v.dx = x;
        v.dy = y;
        for (int i = -r; i <= r; ++i) {
            const int qy = y + i;
            if (qy < 0 || qy >= n.h) continue;
            for (int j = -r; j <= r; ++j) {
                const int qx = x + j;
                if (qx < 0 || qx >= n.w) continue;
                const std::size_t q = std::size_t(qy) * n.w + qx;
                if (!n.trou[q]) continue;
                const float w = std::exp(-dist[q] / denom);
                // The patch centred on q is shifted by q's offset, so this is the pixel which that
                // match places over (x, y). It lies within three pixels of a valid centre, hence
                // inside the level and outside the hole.
                const int sx = x + n.ox[q], sy = y + n.oy[q];
                const float* s = n.img.data() + (std::size_t(sy) * n.w + sx) * 3;
                sw += w;
                s0 += double(w) * s[0];
                s1 += double(w) * s[1];
                s2 += double(w) * s[2];
                if (votes) v.contributions.push_back({sx, sy, w});
            }
        }
        // Normalised so that the recorded weights sum to 1, up to rounding.
        if (sw > 0) {
            nouveau[3 * k] = float(s0 / sw);
            nouveau[3 * k + 1] = float(s1 / sw);
            nouveau[3 * k + 2] = float(s2 / sw);
            for (auto& c : v.contributions) c.poids = float(c.poids / sw);
        } else {
            // The exponentials can all underflow to 0 when the distances are far above the median;
            // the pixel's own match then counts alone, with weight 1.
            const std::size_t i = std::size_t(y) * n.w + x;
            const int sx = x + n.ox[i], sy = y + n.oy[i];
            const float* s = n.img.data() + (std::size_t(sy) * n.w + sx) * 3;
            nouveau[3 * k] = s[0];
            nouveau[3 * k + 1] = s[1];
            nouveau[3 * k + 2] = s[2];
            v.contributions.assign(1, SynthContribution{sx, sy, 1.f});
        }
        if (votes) votes->push_back(std::move(v));
    }
    for (std::size_t k = 0; k < nb; ++k) {
        const int x = n.trous[2 * k], y = n.trous[2 * k + 1];
        float* d = n.img.data() + (std::size_t(y) * n.w + x) * 3;
        d[0] = nouveau[3 * k];
        d[1] = nouveau[3 * k + 1];
        d[2] = nouveau[3 * k + 2];
    }
}

// Builds the pyramid and runs the search; on success `niveaux[0]` holds the
// final offsets (and, when voting, the voted colours).
bool synthetiser(const ImageF32& image, const std::vector<uint8_t>& hole, uint32_t seed, bool vote,
                 std::vector<SynthVote>* votes, const CancelToken* cancel,
                 std::vector<NiveauSynthese>& niveaux, bool* vide) {
    *vide = false;
    // Requires exactly three interleaved channels and one mask entry per pixel. An empty hole is
    // reported through vide as a success, with niveaux left untouched, so callers must test vide
    // before reading niveaux[0].
    const int W = image.width, H = image.height;
    if (W <= 0 || H <= 0 || hole.size() != std::size_t(W) * H ||
        image.data.size() != std::size_t(W) * H * 3)
        return false;
    int bx0 = W, by0 = H, bx1 = -1, by1 = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (hole[std::size_t(y) * W + x]) {
                bx0 = std::min(bx0, x);
                bx1 = std::max(bx1, x);
                by0 = std::min(by0, y);
                by1 = std::max(by1, y);
            }
    if (bx1 < 0) {
        *vide = true;
        return true;
    }
    niveaux.clear();
    {
        NiveauSynthese n0;
        n0.w = W;
        n0.h = H;
        n0.img.assign(image.data.begin(), image.data.end());
        n0.trou.resize(hole.size());
        for (std::size_t i = 0; i < hole.size(); ++i) n0.trou[i] = hole[i] ? 1 : 0;
        niveaux.push_back(std::move(n0));
    }
    // Coarser levels are added only for holes at least 25 pixels across, halving until the hole is
    // down to about 24. An extent of 100 gives four levels with holes of roughly 100, 50, 25 and
    // 13 pixels. The image size and kNiveauxMax can end this earlier.
    int e = std::max(bx1 - bx0 + 1, by1 - by0 + 1) - 1;
    if (e >= 24) {
        e = e + 1;
        while (niveaux.back().w >= 13 && niveaux.back().h >= 13) {
            niveaux.push_back(reduireNiveau(niveaux.back()));
            if (int(niveaux.size()) == kNiveauxMax || e <= 48) break;
            e = (e + 1) / 2;
        }
    }
    for (auto& n : niveaux) {
        preparerNiveau(n);
        // Without a valid centre there is nothing to copy from, and the random start below would
        // take a remainder by zero.
        if (n.centres.empty()) return false;
    }
    Xorshift rng(seed);
    const int nbNiveaux = int(niveaux.size());
    for (int l = nbNiveaux - 1; l >= 0; --l) {
        if (rapide(cancel)) return false;
        NiveauSynthese& n = niveaux[l];
        const NiveauSynthese* g = l + 1 < nbNiveaux ? &niveaux[l + 1] : nullptr;
        n.ox.assign(std::size_t(n.w) * n.h, 0);
        n.oy.assign(std::size_t(n.w) * n.h, 0);
        const std::size_t nb = n.trous.size() / 2;
        const uint32_t nbCentres = uint32_t(n.centres.size() / 2);
        for (std::size_t k = 0; k < nb; ++k) {
            const int x = n.trous[2 * k], y = n.trous[2 * k + 1];
            const std::size_t i = std::size_t(y) * n.w + x;
            bool place = false;
            if (g) {
                // Clamped because of the dropped odd column or row: in a level 7 wide, x = 6 maps
                // to 3, but the coarse level ends at 2.
                const std::size_t gi = std::size_t(std::min(y / 2, g->h - 1)) * g->w + std::min(x / 2, g->w - 1);
                // Offsets double with the resolution. Fine pixel (21, 10) reads coarse pixel (10,
                // 5); its offset (-4, 3) becomes (-8, 6), giving the match (13, 16). Doubling can
                // land on a patch touching the hole, so the result is checked again, and a random
                // centre replaces it if needed.
                const int cx = x + 2 * g->ox[gi], cy = y + 2 * g->oy[gi];
                if (estValide(n, cx, cy)) {
                    n.ox[i] = cx - x;
                    n.oy[i] = cy - y;
                    place = true;
                }
            }
            if (!place) {
                const uint32_t c = rng.next() % nbCentres;
                n.ox[i] = n.centres[2 * c] - x;
                n.oy[i] = n.centres[2 * c + 1] - y;
            }
        }
        // Every hole pixel gets a colour before the first distance is measured, so the old content
        // of the hole has no influence on the matching. When voting, the averaged colours of the
        // coarser level are carried over; otherwise the starting match is copied.
        for (std::size_t k = 0; k < nb; ++k) {
            const int x = n.trous[2 * k], y = n.trous[2 * k + 1];
            const std::size_t i = std::size_t(y) * n.w + x;
            if (vote && g) {
                const std::size_t gi = std::size_t(std::min(y / 2, g->h - 1)) * g->w + std::min(x / 2, g->w - 1);
                float* d = n.img.data() + i * 3;
                d[0] = g->img[gi * 3];
                d[1] = g->img[gi * 3 + 1];
                d[2] = g->img[gi * 3 + 2];
            } else {
                copierPixel(n, x, y, x + n.ox[i], y + n.oy[i]);
            }
        }
        for (int it = 0; it < kIterations; ++it) {
            if (rapide(cancel)) return false;
            // Even passes run in row-major order and look left and up, odd passes run backwards
            // and look right and down. Either way the neighbours consulted have already been
            // updated in this pass, so a good offset can spread across the hole in one sweep.
            const int delta = (it % 2 == 0) ? -1 : 1;
            for (std::size_t kk = 0; kk < nb; ++kk) {
                const std::size_t k = delta < 0 ? kk : nb - 1 - kk;
                const int x = n.trous[2 * k], y = n.trous[2 * k + 1];
                const std::size_t i = std::size_t(y) * n.w + x;
                int bx = x + n.ox[i], by = y + n.oy[i];
                // Measured afresh, since the colours around the pixel have changed since its match
                // was chosen.
                float best = distancePatch(n, x, y, bx, by, std::numeric_limits<float>::infinity());
                const int voisins[2][2] = {{x + delta, y}, {x, y + delta}};
                for (const auto& v : voisins) {
                    if (v[0] < 0 || v[1] < 0 || v[0] >= n.w || v[1] >= n.h) continue;
                    const std::size_t vi = std::size_t(v[1]) * n.w + v[0];
                    // The neighbour's offset is applied to this pixel, not its match reused. A
                    // neighbour outside the hole has offset 0, which proposes the pixel itself;
                    // that is a hole pixel, so the validity test rejects it.
                    const int cx = x + n.ox[vi], cy = y + n.oy[vi];
                    if (!estValide(n, cx, cy)) continue;
                    const float d = distancePatch(n, x, y, cx, cy, best);
                    if (d < best) {
                        best = d;
                        bx = cx;
                        by = cy;
                    }
                }
                // Random tries in a window that halves around the best match so far. In a level
                // 100 pixels wide and no taller, R runs through 100, 50, 25, 12, 6, 3 and 1. Each
                // coordinate is drawn from -R to R inclusive, and both draws are made even if the
                // position is then rejected.
                for (int R = std::max(n.w, n.h); R > 0; R /= 2) {
                    const uint32_t r1 = rng.next();
                    const uint32_t r2 = rng.next();
                    const uint32_t m = uint32_t(2 * R + 1);
                    const int cx = bx + int(r1 % m) - R;
                    const int cy = by + int(r2 % m) - R;
                    if (!estValide(n, cx, cy)) continue;
                    const float d = distancePatch(n, x, y, cx, cy, best);
                    if (d < best) {
                        best = d;
                        bx = cx;
                        by = cy;
                    }
                }
                n.ox[i] = bx - x;
                n.oy[i] = by - y;
                // Written at once, so the pixels visited next compare against the updated colour.
                copierPixel(n, x, y, bx, by);
            }
        }
        // Only the finest level records its votes, since their coordinates refer to the full
        // image.
        if (vote) voterNiveau(n, l == 0 ? votes : nullptr);
    }
    return true;
}

}  // namespace patch_match_detail

// Fills each hole pixel with the centre pixel of its match, so every written colour already exists
// in the image. On failure or cancellation both the image and provenance keep their former
// content; with an empty hole provenance is cleared.
bool patchMatchFill(ImageF32& image, const std::vector<uint8_t>& hole, uint32_t seed,
                    std::vector<SynthProvenance>* provenance, const CancelToken* cancel) {
    using namespace patch_match_detail;
    std::vector<NiveauSynthese> niveaux;
    bool vide = false;
    if (!synthetiser(image, hole, seed, false, nullptr, cancel, niveaux, &vide)) return false;
    if (provenance) provenance->clear();
    if (vide) return true;
    const NiveauSynthese& n = niveaux[0];
    const std::size_t nb = n.trous.size() / 2;
    if (provenance) provenance->reserve(nb);
    for (std::size_t k = 0; k < nb; ++k) {
        const int x = n.trous[2 * k], y = n.trous[2 * k + 1];
        const std::size_t i = std::size_t(y) * n.w + x;
        const int sx = x + n.ox[i], sy = y + n.oy[i];
        if (provenance) provenance->push_back({x, y, sx, sy});
        // Sources lie outside the hole, so reading and writing the same image in one loop never
        // picks up a pixel just filled.
        const float* s = image.data.data() + (std::size_t(sy) * n.w + sx) * 3;
        float* d = image.data.data() + i * 3;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
    return true;
}

// Same search with voting, so the written colours are weighted means, not copies. The votes are
// gathered in a local list and swapped in only on success, which leaves the caller's list intact
// after a failure; an empty hole empties it.
bool patchMatchFillVote(ImageF32& image, const std::vector<uint8_t>& hole, uint32_t seed,
                        std::vector<SynthVote>* votes, const CancelToken* cancel) {
    using namespace patch_match_detail;
    std::vector<NiveauSynthese> niveaux;
    std::vector<SynthVote> recus;
    bool vide = false;
    if (!synthetiser(image, hole, seed, true, votes ? &recus : nullptr, cancel, niveaux, &vide)) return false;
    if (votes) votes->swap(recus);
    if (vide) return true;
    const NiveauSynthese& n = niveaux[0];
    const std::size_t nb = n.trous.size() / 2;
    for (std::size_t k = 0; k < nb; ++k) {
        const std::size_t i = std::size_t(n.trous[2 * k + 1]) * n.w + n.trous[2 * k];
        for (int c = 0; c < 3; ++c) image.data[i * 3 + c] = n.img[i * 3 + c];
    }
    return true;
}

}  // namespace vantorel::engine::ops
