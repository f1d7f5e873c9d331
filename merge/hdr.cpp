/*
 * Aligns a bracketed series on one of its exposures, blends it and scales the result by a bright
 * percentile. mergeHdr drives the steps: toGrey gives each exposure's median, the medians pick the
 * reference, alignGreys finds whole-pixel shifts on a pyramid, shiftImage applies them, and the
 * blend runs by row ranges while ComptesLuminance counts the fused luminances. luminancesDeRang
 * uses those counts, so it must run after the blend and before the final scale changes the pixels.
 * Row ranges tally into locals and merge them at their end; the totals are read once
 * parallelForRows has returned.
 */
#include "merge/hdr.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>

#include "engine/compute/bits_mediane.h"
#include "engine/compute/fusion_hdr.h"
#include "engine/compute/gris_octets.h"
#include "engine/compute/populated_buffer.h"
#include "engine/compute/row_pool.h"

namespace vantorel::merge {

namespace {

// The Rec. 709 weights for linear RGB; they add up to 1, so a neutral pixel (v, v, v) gives v up
// to rounding.
inline float luminance(const float* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; }

// The median of a histogram of n values: the least value with more than
// n / 2 at or below it.
template <class Compte>
int medianeHisto(const Compte (&histo)[256], std::size_t n, int sinon) {
    // With the values 10, 10, 20, 30, n / 2 is 2: the count reaches 2 at 10, which is not enough,
    // and 4 at 20, so 20 is returned. An even n thus gives the upper of its two middle values.
    std::size_t cumul = 0;
    for (int v = 0; v < 256; ++v) {
        cumul += std::size_t(histo[v]);
        if (cumul > n / 2) return v;
    }
    // Reached when the counts add up to n / 2 or less, as with n = 0.
    return sinon;
}

// A histogram filled by the row ranges of a pass: each range counts in four
// tables by turns (runs of one value do not wait on each other), then adds
// them to the shared one.
struct Histogramme {
    // Relaxed additions are enough here: the order of the sums does not matter, and nobody reads a
    // total while the ranges still run.
    std::atomic<std::size_t> c[256] = {};
    struct Local {
        uint32_t t[4][256] = {};  // a range holds fewer than 2^32 pixels
        void compter(const uint8_t* v, int n) {
            int x = 0;
            for (; x + 4 <= n; x += 4) {
                ++t[0][v[x]];
                ++t[1][v[x + 1]];
                ++t[2][v[x + 2]];
                ++t[3][v[x + 3]];
            }
            // The last n % 4 pixels all go to table 0; ajouter sums the four tables, so which one
            // counted a pixel is of no consequence.
            for (; x < n; ++x) ++t[0][v[x]];
        }
    };
    void ajouter(const Local& l) {
        for (int v = 0; v < 256; ++v) {
            // The first term is widened before the additions, so four 32-bit counts cannot wrap
            // when summed.
            const std::size_t s = std::size_t(l.t[0][v]) + l.t[1][v] + l.t[2][v] + l.t[3][v];
            if (s) c[v].fetch_add(s, std::memory_order_relaxed);
        }
    }
};

// One byte per pixel with no row padding: row y starts at y * w. Whoever fills v must also set
// mediane through poserMediane, since bitmaps() thresholds on it.
struct Grey {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> v;
    int mediane = 128;  // of v, 128 when empty
};

// Copies the atomic counts into a plain table, as medianeHisto wants ones it can convert, and must
// come after the pass that filled h.
void poserMediane(Grey& g, const Histogramme& h) {
    std::size_t t[256];
    for (int v = 0; v < 256; ++v) t[v] = h.c[v].load(std::memory_order_relaxed);
    g.mediane = g.v.empty() ? 128 : medianeHisto(t, g.v.size(), 128);
}

// Converts and counts in one pass: each range writes its own rows of v, then tallies the row it
// has just written, so the median needs no second walk over the image.
Grey toGrey(const MergeImage& image) {
    Grey g{image.width, image.height, std::vector<uint8_t>(std::size_t(image.width) * image.height)};
    Histogramme histo;
    engine::parallelForRows(image.height, [&](int y0, int y1) {
        Histogramme::Local local;
        for (int y = y0; y < y1; ++y) {
            const float* src = image.pixels.data() + std::size_t(y) * image.width * 3;
            uint8_t* dst = g.v.data() + std::size_t(y) * image.width;
            engine::grisOctets(src, std::size_t(image.width), dst);
            local.compter(dst, image.width);
        }
        histo.ajouter(local);
    }, engine::ParallelOptions{0, 1 << 17, image.width, 1});
    poserMediane(g, histo);
    return g;
}

// Halves both sides by averaging 2 × 2 blocks, never going below 1. An odd last column or row is
// dropped: a width of 5 gives 2, and column 4 is not read. The average truncates, so 10, 11, 11,
// 11 gives 43 / 4 = 10.
Grey reduce(const Grey& s) {
    Grey r{std::max(1, s.w / 2), std::max(1, s.h / 2), {}};
    r.v.resize(std::size_t(r.w) * r.h);
    Histogramme histo;
    engine::parallelForRows(r.h, [&](int ya, int yb) {
        Histogramme::Local local;
        for (int y = ya; y < yb; ++y) {
            // The clamps matter for a source one row high, where l0 and l1 are then the same row.
            const uint8_t* l0 = s.v.data() + std::size_t(std::min(2 * y, s.h - 1)) * s.w;
            const uint8_t* l1 = s.v.data() + std::size_t(std::min(2 * y + 1, s.h - 1)) * s.w;
            uint8_t* dst = r.v.data() + std::size_t(y) * r.w;
            if (s.w >= 2) {
                // 2 r.w <= s.w: no column to clamp.
                for (int x = 0; x < r.w; ++x)
                    dst[x] = static_cast<uint8_t>((l0[2 * x] + l0[2 * x + 1] + l1[2 * x] + l1[2 * x + 1]) / 4);
            } else {
                // A source one column wide counts that column twice, which keeps the divisor at 4.
                dst[0] = static_cast<uint8_t>((2 * l0[0] + 2 * l1[0]) / 4);
            }
            local.compter(dst, r.w);
        }
        histo.ajouter(local);
    }, engine::ParallelOptions{0, 1 << 18, s.w * 2, 1});
    poserMediane(r, histo);
    return r;
}

// The threshold bitmap (1 above the median) and the exclusion bitmap (1 =
// kept: more than 4 levels from the median), 64 pixels a word, bit x % 64 of
// word x / 64; the bits past the width are 0 in both.
struct Bitmaps {
    int w = 0;
    int h = 0;
    int mots = 0;  // words per row
    std::vector<uint64_t> seuil, garde;
};

// Every row starts on a word of its own, so ranges working on different rows never write the same
// word.
Bitmaps bitmaps(const Grey& g) {
    const int med = g.mediane;
    // The words are rounded up: 64 pixels take 1 word, 65 take 2.
    Bitmaps b{g.w, g.h, (g.w + 63) / 64, {}, {}};
    b.seuil.assign(std::size_t(b.mots) * g.h, 0);
    b.garde.assign(b.seuil.size(), 0);
    engine::parallelForRows(g.h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = g.v.data() + std::size_t(y) * g.w;
            uint64_t* s = b.seuil.data() + std::size_t(y) * b.mots;
            uint64_t* k = b.garde.data() + std::size_t(y) * b.mots;
            engine::bitsMediane(src, g.w, med, s, k);
        }
    }, engine::ParallelOptions{0, 1 << 16, g.w, 1});
    return b;
}

// 64 bits of a row from bit p on (p may be negative), 0 outside the row.
inline uint64_t motDecale(const uint64_t* ligne, int mots, int64_t p) {
    // With p = −3, q is −1 and r is 61: word −1 reads as 0 and word 0 is shifted left by 3, so bit
    // 0 of the row lands on bit 3 of the result. Rounding toward zero instead of down would pick
    // the wrong word for negative p.
    const int64_t q = p >> 6;  // floor
    const int r = int(p & 63);
    const auto lire = [&](int64_t k) { return k >= 0 && k < mots ? ligne[k] : uint64_t(0); };
    const uint64_t bas = lire(q) >> r;
    // When r is 0 the second term would shift by 64, which is undefined for a 64-bit word, hence
    // the separate case.
    return r ? bas | (lire(q + 1) << (64 - r)) : bas;
}

// The nine errors of the shifts (cx + i, cy + j), i and j in −1..1, dy major:
// pixels kept in both bitmaps whose thresholds differ, reference(x, y)
// against moving(x − dx, y − dy) where both lie in the image.
void shiftErrors(const Bitmaps& a, const Bitmaps& b, int cx, int cy, int64_t (&erreurs)[9]) {
    // Both bitmaps must have the same size, because the height and words per row of a also index
    // b.
    std::atomic<int64_t> total[9] = {};
    const int h = a.h, mots = a.mots;
    engine::parallelForRows(h, [&](int y0, int y1) {
        int64_t local[9] = {};
        for (int y = y0; y < y1; ++y) {
            const uint64_t* at = a.seuil.data() + std::size_t(y) * mots;
            const uint64_t* ag = a.garde.data() + std::size_t(y) * mots;
            for (int j = 0; j < 3; ++j) {
                // The row of b that faces row y under this dy; rows without a partner add nothing
                // to the error.
                const int yb = y - (cy - 1 + j);
                if (yb < 0 || yb >= h) continue;
                const uint64_t* bt = b.seuil.data() + std::size_t(yb) * mots;
                const uint64_t* bg = b.garde.data() + std::size_t(yb) * mots;
                for (int i = 0; i < 3; ++i) {
                    const int dx = cx - 1 + i;
                    int64_t n = 0;
                    for (int m = 0; m < mots; ++m) {
                        // Bit x of word m faces column 64 m + x − dx of b. With dx = 3 and m = 0,
                        // p is −3, so column 3 of a meets column 0 of b. Columns outside b read as
                        // 0 in its exclusion bitmap, and the AND drops them.
                        const int64_t p = int64_t(64) * m - dx;
                        n += std::popcount((at[m] ^ motDecale(bt, mots, p)) & ag[m] & motDecale(bg, mots, p));
                    }
                    local[3 * j + i] += n;
                }
            }
        }
        for (int c = 0; c < 9; ++c) total[c].fetch_add(local[c], std::memory_order_relaxed);
    }, engine::ParallelOptions{0, 1 << 12, mots * 9, 1});
    for (int c = 0; c < 9; ++c) erreurs[c] = total[c].load(std::memory_order_relaxed);
}

// Goes down to the coarsest level first, then refines on the way back: each level tests the nine
// shifts around twice the one found below it. Each level adds at most 1 after doubling, so L
// halvings reach 2^(L+1) − 1 pixels: 1, 3, 7 and so on up to 127 for L = 6.
void searchLevel(const Grey& a, const Grey& b, int k, int levels, int& outDx, int& outDy) {
    int cx = 0, cy = 0;
    if (k < levels) {
        int dx = 0, dy = 0;
        searchLevel(reduce(a), reduce(b), k + 1, levels, dx, dy);
        // One pixel at the halved size is two here: a shift of (1, 0) below gives the centre (2,
        // 0), and dx from 1 to 3 is tried.
        cx = 2 * dx;
        cy = 2 * dy;
    }
    int64_t erreurs[9];
    shiftErrors(bitmaps(a), bitmaps(b), cx, cy, erreurs);
    int64_t meilleure = std::numeric_limits<int64_t>::max();
    int bestX = cx, bestY = cy;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (erreurs[3 * j + i] < meilleure) {
                meilleure = erreurs[3 * j + i];
                bestX = cx - 1 + i;
                bestY = cy - 1 + j;
            }
        }
    }
    outDx = bestX;
    outDy = bestY;
}

// The shift of alignMTB from the two images' grey levels.
int64_t alignGreys(const Grey& a, const Grey& b, int32_t maxLevels) {
    // Halvings stop once either side is 16 or less, or at maxLevels. For 100 × 40 the sizes go 50
    // × 20, then 25 × 10, so levels is 2 and the search reaches ±7. Both images must have the same
    // size, as only a is measured.
    int levels = 0;
    int w = a.w, h = a.h;
    while (levels < maxLevels && w > 16 && h > 16) {
        w /= 2;
        h /= 2;
        ++levels;
    }
    int dx = 0, dy = 0;
    searchLevel(a, b, 0, levels, dx, dy);
    return packShift(dx, dy);
}

// A float's bits as an unsigned key in the floats' order (−0 just below +0).
inline uint32_t cleOrdonnee(float v) {
    // Positive floats already sort like their bits, so setting the top bit puts them above the
    // negatives; negatives sort backwards, so all their bits are flipped. 1.0 (0x3F800000) becomes
    // 0xBF800000 and −1.0 (0xBF800000) becomes 0x407FFFFF, which is lower, as it should be.
    const uint32_t b = std::bit_cast<uint32_t>(v);
    return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

// The pixels counted by the top 16 bits of their luminances' keys, each
// pixel's bin kept: filled by row ranges as the fused rows come.
struct ComptesLuminance {
    // One bin per value of a key's top 16 bits: sign, exponent and 7 mantissa bits. Bins follow
    // the order of the floats, so a walk over them in index order goes through the luminances from
    // low to high.
    static constexpr std::size_t kCases = 65536;
    // Sized when built, since atomics can be neither copied nor moved and the vector could not
    // grow later.
    std::vector<std::atomic<std::size_t>> histo = std::vector<std::atomic<std::size_t>>(kCases);
    std::vector<uint16_t> cases;  // per pixel

    // Needs `cases` already sized to the pixel count and rows y0 to y1 − 1 final. Ranges write
    // separate parts of `cases` and share only histo, which gets one addition per bin in use.
    void compterLignes(const MergeImage& image, int y0, int y1) {
        std::vector<uint32_t> local(kCases);
        const float* px = image.pixels.data();
        for (std::size_t i = std::size_t(y0) * image.width; i < std::size_t(y1) * image.width; ++i) {
            const uint16_t c = uint16_t(cleOrdonnee(luminance(px + 3 * i)) >> 16);
            cases[i] = c;
            ++local[c];
        }
        for (std::size_t c = 0; c < kCases; ++c)
            if (local[c]) histo[c].fetch_add(local[c], std::memory_order_relaxed);
    }
};

// The luminances of the given ranks (0 the least) among the image's pixels,
// the values nth_element would give: the bins that hold the ranks found
// from the counts, their pixels gathered and selected alone.
std::array<float, 2> luminancesDeRang(const MergeImage& image, const ComptesLuminance& comptes,
                                      const std::array<std::size_t, 2>& rangs) {
    // Each rank must be below the pixel count, and the pixels must be those that were counted. A
    // full sort or a selection over the whole image is avoided: just the values of at most two
    // bins are collected.
    const int w = image.width, h = image.height;
    uint32_t cases[2] = {0, 0};
    std::size_t avant[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        std::size_t cumul = 0;
        for (std::size_t c = 0; c < ComptesLuminance::kCases; ++c) {
            const std::size_t n = comptes.histo[c].load(std::memory_order_relaxed);
            // With bins of 3 and 5 pixels, rank 4 is not below 3 but is below 8: bin 1 is chosen,
            // avant is 3, and the wanted value is number 4 − 3 = 1 within that bin.
            if (rangs[k] < cumul + n) {
                cases[k] = uint32_t(c);
                avant[k] = cumul;
                break;
            }
            cumul += n;
        }
    }
    std::vector<float> valeurs[2];
    std::mutex verrou;
    const float* px = image.pixels.data();
    engine::parallelForRows(h, [&](int y0, int y1) {
        std::vector<float> local[2];
        for (std::size_t i = std::size_t(y0) * w; i < std::size_t(y1) * w; ++i) {
            const uint32_t c = comptes.cases[i];
            if (c == cases[0]) local[0].push_back(luminance(px + 3 * i));
            else if (c == cases[1]) local[1].push_back(luminance(px + 3 * i));
        }
        // Ranges append in whatever order they finish; the selection below depends on the values
        // alone, so the result stays the same from run to run.
        const std::lock_guard<std::mutex> garde(verrou);
        for (int k = 0; k < 2; ++k) valeurs[k].insert(valeurs[k].end(), local[k].begin(), local[k].end());
    }, engine::ParallelOptions{0, 1 << 20, w, 1});
    std::array<float, 2> r{};
    for (int k = 0; k < 2; ++k) {
        // When both ranks fall in one bin, the test above put all its pixels in the first list and
        // left the second empty, so both selections use the first. The reordering by the first
        // selection does not disturb the second.
        std::vector<float>& v = valeurs[k == 1 && cases[1] == cases[0] ? 0 : k];
        const std::size_t j = rangs[k] - avant[k];
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(j), v.end());
        r[std::size_t(k)] = v[j];
    }
    return r;
}

// An empty std::function throws when called, so it is tested first.
void report(const MergeProgress& progress, const char* label, int32_t current, int32_t total) {
    if (progress) progress(label, current, total);
}

HdrMergeResult failure(std::string text) {
    HdrMergeResult r;
    r.error = std::move(text);
    return r;
}

}  // namespace

// Both halves pass through uint32_t first; a negative dx would otherwise extend its sign over dy.
// (−1, 2) packs to 0x00000002FFFFFFFF.
int64_t packShift(int32_t dx, int32_t dy) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(dy)) << 32) |
                                static_cast<uint64_t>(static_cast<uint32_t>(dx)));
}

int32_t shiftX(int64_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(packed))); }

int32_t shiftY(int64_t packed) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(packed) >> 32));
}

// Equal sizes are a precondition of shiftErrors, so they are checked here. The 0 returned for a
// refusal cannot be told from a true zero shift.
int64_t alignMTB(const MergeImage& reference, const MergeImage& moving, int32_t maxLevels) {
    if (!isValid(reference) || !isValid(moving) || reference.width != moving.width ||
        reference.height != moving.height)
        return 0;
    return alignGreys(toGrey(reference), toGrey(moving), maxLevels);
}

// Gives an empty image for an invalid input. The source is left as it is, and the copy is what
// mergeHdr puts in its place.
MergeImage shiftImage(const MergeImage& image, int32_t dx, int32_t dy) {
    MergeImage out;
    if (!isValid(image)) return out;
    out.width = image.width;
    out.height = image.height;
    detail::redimensionnerPeuple(out.pixels, image.pixels.size());
    const int w = image.width, h = image.height;
    engine::parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // The subtraction is done in 64 bits, so no dy can overflow it. With dx = 3, output
            // columns 0 to 3 all take source column 0 and column 5 takes column 2.
            const int64_t sy64 = std::clamp<int64_t>(int64_t(y) - dy, 0, h - 1);
            const float* src = image.pixels.data() + std::size_t(sy64) * w * 3;
            float* dst = out.pixels.data() + std::size_t(y) * w * 3;
            for (int x = 0; x < w; ++x) {
                const std::size_t sx = static_cast<std::size_t>(std::clamp<int64_t>(int64_t(x) - dx, 0, w - 1));
                dst[3 * x] = src[3 * sx];
                dst[3 * x + 1] = src[3 * sx + 1];
                dst[3 * x + 2] = src[3 * sx + 2];
            }
        }
    });
    return out;
}

// Takes the exposures by value because it consumes them: aligned copies replace the images and the
// blend overwrites the first one's buffer, even when the merge is cancelled halfway.
HdrMergeResult mergeHdr(std::vector<DecodedExposure> exposures, const HdrOptions& options,
                        const MergeProgress& progress, const CancelToken* cancel) {
    const std::size_t n = exposures.size();
    if (n < 2) return failure("la fusion HDR demande au moins deux poses");
    const MergeImage& premiere = exposures.front().image;
    for (const DecodedExposure& e : exposures) {
        if (!isValid(e.image) || e.image.width != premiere.width || e.image.height != premiere.height)
            return failure("les poses n'ont pas toutes les memes dimensions (bracketing incoherent)");
    }
    // Copied out now, as `premiere` refers to an image that may be replaced and is emptied further
    // down.
    const int w = premiere.width, h = premiere.height;

    // The grey levels give each exposure's median and, kept, the alignment.
    std::vector<Grey> gris(n);
    std::vector<float> medians(n);
    bool toutesConnues = true;
    for (std::size_t i = 0; i < n; ++i) {
        gris[i] = toGrey(exposures[i].image);
        medians[i] = static_cast<float>(gris[i].mediane) / 255.0f;
        toutesConnues = toutesConnues && exposures[i].exposureKnown;
    }
    if (!options.align) gris = {};
    // Exposure values are used only if every source has one; otherwise all fall back on their
    // medians, as the two are not on a common scale. The floor keeps a black exposure from giving
    // a zero divisor below.
    std::vector<double> scale(n);
    for (std::size_t i = 0; i < n; ++i)
        scale[i] = toutesConnues ? exposures[i].exposure : std::max(double(medians[i]), 0.0001);
    std::size_t r = 0;
    // The reference is the exposure whose median is nearest 0.45; the earlier wins a tie. Medians
    // of 0.2, 0.5 and 0.8 are 0.25, 0.05 and 0.35 away, so r is 1.
    for (std::size_t i = 1; i < n; ++i)
        if (std::fabs(medians[i] - 0.45f) < std::fabs(medians[r] - 0.45f)) r = i;
    // Held in a copy because the loop overwrites scale[r] itself. Exposures 0.01, 0.04, 0.16 with
    // r = 1 become 0.25, 1 and 4.
    const double er = scale[r];
    for (double& e : scale) e /= er;

    HdrMergeResult result;
    result.offsets.assign(n, 0);
    const int32_t total = static_cast<int32_t>(n);
    report(progress, "Alignement des poses", 0, total);
    if (options.align) {
        for (std::size_t i = 0; i < n; ++i) {
            if (cancelRequested(cancel)) return failure(kAnnule);
            if (i == r) continue;
            const int64_t s = alignGreys(gris[r], gris[i], options.alignLevels);
            result.offsets[i] = s;
            if (s != 0) exposures[i].image = shiftImage(exposures[i].image, shiftX(s), shiftY(s));
            report(progress, "Alignement des poses", static_cast<int32_t>(i + 1), total);
        }
        gris = {};
    }

    report(progress, "Fusion des expositions", 0, h);
    std::vector<const float*> src(n);
    // Taken after the alignment, which swaps in new pixel buffers, and before the move below.
    // Moving a vector keeps its buffer, so src[0] then points at out's own pixels.
    for (std::size_t i = 0; i < n; ++i) src[i] = exposures[i].image.pixels.data();
    // The blend is written over the first exposure (each sample is read
    // before it is written): no second picture-sized buffer to fill.
    MergeImage out;
    out.width = w;
    out.height = h;
    out.pixels = std::move(exposures.front().image.pixels);
    engine::PosesHdr poses;
    poses.echantillons = src.data();
    poses.echelles = scale.data();
    poses.n = static_cast<int>(n);
    poses.deghost = options.deghost;
    // The normalisation's counts are taken from each range of fused rows.
    ComptesLuminance comptes;
    detail::redimensionnerPeuple(comptes.cases, std::size_t(w) * h);
    try {
        engine::ScopedRowCancel arret(cancel);
        engine::parallelForRows(h, [&](int y0, int y1) {
            engine::fusionnerHdr(poses, std::size_t(y0) * w * 3, std::size_t(y1) * w * 3, out.pixels.data());
            // Counted in the same range right after the blend, when these rows are final; no other
            // range writes them.
            comptes.compterLignes(out, y0, y1);
        });
    } catch (const engine::RowsCancelled&) {
        return failure(kAnnule);
    }
    // Catches a cancel raised too late to interrupt the rows.
    if (cancelRequested(cancel)) return failure(kAnnule);

    report(progress, "Normalisation", 0, 0);
    const std::size_t count = std::size_t(w) * h;
    const auto position = [&](float q) {
        // For 1001 pixels the ranks are 995 and 1. A float cannot hold every count above 2^24, so
        // the callers clamp the index to the last pixel.
        return static_cast<std::size_t>(std::floor(static_cast<float>(count - 1) * q));
    };
    const std::size_t iHi = std::min(position(0.995f), count - 1);
    const std::size_t iLo = std::min(position(0.001f), iHi);
    const std::array<float, 2> p = luminancesDeRang(out, comptes, {iLo, iHi});
    comptes.cases = {};
    const float pLo = p[0], pHi = p[1];
    // A nearly black result keeps its scale rather than being divided by almost nothing. Samples
    // brighter than the percentile end up above 1 and are not clipped.
    const float s = (options.normalise && pHi > 0.000001f) ? 1.0f / pHi : 1.0f;
    if (s != 1.0f) {
        engine::parallelForRows(h, [&](int y0, int y1) {
            for (std::size_t i = std::size_t(y0) * w * 3; i < std::size_t(y1) * w * 3; ++i) out.pixels[i] *= s;
        });
    }
    // Uses the values from before the scaling, which leaves their ratio unchanged: 0.01 and 0.64
    // give log2(64) = 6. A dark end near 0 gives 0 instead of a huge or infinite range.
    result.dynamicRangeEv = (pLo > 0.000000001f && pHi > pLo) ? std::log2(pHi / pLo) : 0.0f;
    result.ok = true;
    result.image = std::move(out);
    result.referenceIndex = static_cast<int32_t>(r);
    report(progress, "Fusion HDR terminee", 1, 1);
    return result;
}

MergeOutput fuseHdr(std::vector<DecodedExposure> exposures, const HdrOptions& options,
                    const MergeProgress& progress, const CancelToken* cancel) {
    MergeOutput out;
    if (!exposures.empty()) {
        // Copied before the move below empties the vector. An empty list is left for mergeHdr to
        // refuse.
        out.reference = metadataCopy(exposures.front());
    }
    HdrMergeResult r = mergeHdr(std::move(exposures), options, progress, cancel);
    if (!r.ok) {
        out.error = std::move(r.error);
        return out;
    }
    out.ok = true;
    out.image = std::move(r.image);
    out.referenceIndex = r.referenceIndex;
    out.dynamicRangeEv = r.dynamicRangeEv;
    return out;
}

}  // namespace vantorel::merge
