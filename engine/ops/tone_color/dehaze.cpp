/*
 * Takes haze out of interleaved RGB float pictures or adds it, in a global form and a local form.
 * The global form stretches the channels through a table built from one veil level, then widens
 * their distance from luma; negative amounts blend towards a light grey instead. The local form
 * replaces non-finite samples, settles the air light, blurs the picture's dark channel and then
 * corrects pixel by pixel, in that order. Veil and air-light estimates sit in two process-wide
 * caches keyed by a fingerprint of the pixels. Pixel kernels come as a scalar form and an
 * eight-pixel AVX2 form that mirrors its arithmetic and hands it the leftover pixels, so a change
 * to one must be made in the other.
 */
#include "engine/ops/tone_color/dehaze.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <limits>
#include <mutex>
#include <type_traits>

#include "engine/compute/box_filter.h"
#include "engine/compute/lecture_table16.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace {

// The two veil seeds keep the full-size estimate and the proxy estimate of one picture under
// different keys, since both kinds live in the same cache and can differ in value.
constexpr uint64_t kDehazeSeedVeil = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kDehazeSeedVeilProxy = 0x4F82338BAED89116ull;
constexpr uint64_t kDehazeMix = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kDehazeAirXor = 0x94D049BB133111EBull;

// Eight estimates keyed by fingerprint; the use counter stamps each hit and
// store, so the smallest stamp is the least recently used (0: empty).
struct DehazeCache {
    // An empty slot is told by its stamp and not by its key, because 0 is a possible fingerprint.
    struct Slot {
        uint64_t key = 0;
        float value = 0;
        uint64_t stamp = 0;
    };
    std::mutex mutex;
    std::array<Slot, 8> slots{};
    // Incremented before use, so the first stamp handed out is 1 and a filled slot does not look
    // empty. Guarded by the mutex.
    uint64_t uses = 0;
    // Counts finished computations, including one whose result is dropped because another thread
    // stored first. Atomic because it is raised and read without the mutex.
    std::atomic<uint64_t> computed{0};

    // The caller must hold the mutex: even a lookup writes, as a hit renews the slot's stamp. On a
    // miss *value is left as it was.
    bool find(uint64_t key, float* value) {
        for (Slot& s : slots)
            if (s.stamp != 0 && s.key == key) {
                s.stamp = ++uses;
                *value = s.value;
                return true;
            }
        return false;
    }

    // Looks the key up, computes on a miss with the mutex released, then looks again before
    // storing. A long scan in one thread therefore doesn't hold up lookups of other pictures.
    template <class Compute>
    float get(uint64_t key, const Compute& compute) {
        float value = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (find(key, &value)) return value;
        }
        value = compute();  // outside the lock: two threads may both compute
        computed.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(mutex);
        float stored = 0;
        // Another thread may have stored this key during the computation. Returning its value
        // keeps one slot per key and gives both callers the same number.
        if (find(key, &stored)) return stored;
        // Empty slots have stamp 0 and so are filled before a live one is evicted; with equal
        // stamps the lowest index wins.
        Slot* oldest = &slots[0];
        for (Slot& s : slots)
            if (s.stamp < oldest->stamp) oldest = &s;
        *oldest = {key, value, ++uses};
        return value;
    }
};

// The function-local static is built on the first call, which C++ makes safe when several threads
// arrive together.
DehazeCache& dehazeVeilCache() {
    static DehazeCache cache;
    return cache;
}

DehazeCache& dehazeAirCache() {
    static DehazeCache cache;
    return cache;
}

// The veil level of a w x h picture whose row y ligne(y, scratch) gives (3 w
// floats; scratch holds as many, for a reader that converts).
template <class Ligne>
float dehazeVeilScanLignes(int w, int h, const Ligne& ligne) {
    // One entry per row: a worker writes just the rows of its own band, so the array needs no
    // lock.
    std::vector<float> minima(static_cast<std::size_t>(h));
    parallelForRows(h, [&](int y0, int y1) {
        std::vector<float> tampon;
        for (int y = y0; y < y1; ++y) {
            const float* row = ligne(y, tampon);
            // The minimum starts at 1, so a row brighter than that throughout counts as 1. It is
            // replaced only by a smaller value, a comparison NaN fails, so no NaN reaches the sort
            // below, which needs a consistent order.
            float m = 1.0f;
            for (int x = 0; x < w; ++x) {
                const float* px = row + 3 * x;
                m = std::min(m, std::min(px[0], std::min(px[1], px[2])));
            }
            minima[static_cast<std::size_t>(y)] = m;
        }
    });
    std::sort(minima.begin(), minima.end());
    // The row minimum a fifth of the way up the sorted list: 1000 rows give index 200, a single
    // row gives index 0. The height must be at least 1, as h - 1 would wrap; the estimate
    // functions return early for empty pictures.
    const std::size_t idx = std::min(static_cast<std::size_t>(h - 1), static_cast<std::size_t>(std::floor(0.2 * h)));
    // The upper limit bounds the later stretch: at full strength the subtracted level is at most
    // 0.6 * 0.85 = 0.51.
    return std::clamp(minima[idx], 0.0f, 0.6f);
}

float dehazeVeilScan(const ImageF32& image) {
    return dehazeVeilScanLignes(image.width, image.height,
                                [&](int y, std::vector<float>&) { return static_cast<const float*>(image.row(y)); });
}

// The box passes of the Gaussian stand-in: double sums, ends repeated.
using DehazeBoite = boite::Regle<boite::Cumul::Double>;

// The blurred dark channel of the image, into `d` (width x height values).
void canalSombreFloute(const ImageF32& image, int size, PlanF32& d) {
    // The blur width follows `size` and not the plane's own dimensions, so a caller can ask for
    // the blur that belongs to another picture size.
    const int w = image.width, h = image.height;
    d.resize(static_cast<std::size_t>(w) * h);
    parallelForRows(h, [&](int y0, int y1) {
        const std::size_t debut = static_cast<std::size_t>(y0) * w;
        // A band is handed over as one run of pixels, which relies on image.data holding the rows
        // packed without padding.
        detail::dehazeCanalSombre(image.data.data() + 3 * debut, d.data() + debut, static_cast<std::size_t>(y1 - y0) * w,
                                  true);
    });
    detail::flouGaussienPlan(d, w, h, sigmaCanalSombre(size));
}

// Takes the 99.5th percentile of every seventh value of the blurred dark channel. 700 values give
// 100 samples and position 99, the largest. An empty plane gives 1.
float airLightFromDarkPlane(const PlanF32& plane) {
    std::vector<float> samples;
    samples.reserve(plane.size() / 7 + 1);
    for (std::size_t i = 0; i < plane.size(); i += 7) samples.push_back(plane[i]);
    if (samples.empty()) return 1.0f;
    const std::size_t n = samples.size();
    const std::size_t pos = std::min(n - 1, static_cast<std::size_t>(std::floor(0.995f * static_cast<float>(n))));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(pos), samples.end());
    // The floor matters because dehazeLocalPixels divides by the air light: 0.05 keeps the
    // reciprocal at 20 or less.
    return std::max(samples[pos], 0.05f);
}

}  // namespace

namespace detail {

namespace {

// The fingerprint of a w x h picture whose pixel (x, y) pixel(x, y) gives
// (its three floats).
template <class Pixel>
uint64_t dehazeEmpreintePixels(int w, int h, uint64_t seed, const Pixel& pixel) {
    // The dimensions go in first, so the same samples arranged as another shape get another key.
    uint64_t k = ((static_cast<uint64_t>(static_cast<uint32_t>(w)) << 32) | static_cast<uint32_t>(h)) ^ seed;
    // At most 256 x 256 pixels are hashed, spread evenly. A picture with neither side above 256 is
    // read whole.
    const int64_t rows = std::min(h, 256), cols = std::min(w, 256);
    for (int64_t i = 0; i < rows; ++i) {
        // The product is formed in 64 bits before the division. For 1000 rows, i = 1 gives row 3
        // and i = 255 gives row 996.
        const int y = static_cast<int>(static_cast<int64_t>(h) * i / rows);
        for (int64_t j = 0; j < cols; ++j) {
            // The hash takes the bit patterns, so 0 and -0 count as different. Each step feeds on
            // the previous k, which makes the result depend on pixel order and keeps this loop
            // serial.
            const std::array<float, 3> px = pixel(static_cast<int>(j * w / cols), y);
            const uint64_t a = static_cast<uint64_t>(std::bit_cast<uint32_t>(px[0])) |
                               (static_cast<uint64_t>(std::bit_cast<uint32_t>(px[1])) << 32);
            const uint64_t f = (k ^ a) * kDehazeMix;
            k = ((f >> 27) ^ static_cast<uint64_t>(std::bit_cast<uint32_t>(px[2])) ^ f) * kDehazeMix;
            k = k ^ (k >> 27);
        }
    }
    return k;
}

// proxyDyadique of a picture whose row y ligne(y, scratch) gives.
template <class Ligne>
ImageF32 proxyDyadiqueLignes(int largeur, int hauteur, int level, const Ligne& lire) {
    // Shifting drops the columns and rows that don't fill a block: at level 2 a width of 1001
    // gives 250 blocks of 4, and the last column is not read.
    const int w = largeur >> level, h = hauteur >> level;
    ImageF32 out(w, h);
    const int s = 1 << level;
    // The block holds a power of two of pixels, so this reciprocal is exact in double: 1/16 at
    // level 2.
    const double inv = 1.0 / (static_cast<double>(s) * static_cast<double>(s));
    // Each block's sums run over its rows, then its columns, as one chain
    // per channel; a row of the source feeds every block of the output row
    // in turn, so that the chains of neighbouring blocks overlap.
    parallelForRows(h, [&](int y0, int y1) {
        // The sums belong to one band and an output row is summed within one band, so the result
        // doesn't depend on how the rows are shared out among threads.
        std::vector<double> sommes(static_cast<std::size_t>(w) * 3);
        std::vector<float> tampon;
        for (int y = y0; y < y1; ++y) {
            std::fill(sommes.begin(), sommes.end(), 0.0);
            for (int dy = 0; dy < s; ++dy) {
                // The returned pointer may lead into tampon, which the next read overwrites; it is
                // used up within this pass.
                const float* ligne = lire(y * s + dy, tampon);
                for (int x = 0; x < w; ++x) {
                    double* sum = sommes.data() + 3 * static_cast<std::size_t>(x);
                    const float* src = ligne + 3 * static_cast<std::size_t>(x) * s;
                    double r = sum[0], g = sum[1], b = sum[2];
                    for (int dx = 0; dx < s; ++dx) {
                        r += static_cast<double>(src[3 * dx]);
                        g += static_cast<double>(src[3 * dx + 1]);
                        b += static_cast<double>(src[3 * dx + 2]);
                    }
                    sum[0] = r, sum[1] = g, sum[2] = b;
                }
            }
            float* o = out.row(y);
            for (std::size_t i = 0; i < sommes.size(); ++i) o[i] = static_cast<float>(sommes[i] * inv);
        }
    });
    return out;
}

}  // namespace

uint64_t dehazeEmpreinte(const ImageF32& image, uint64_t seed) {
    return dehazeEmpreintePixels(image.width, image.height, seed, [&](int x, int y) {
        const float* px = image.row(y) + 3 * static_cast<std::size_t>(x);
        return std::array<float, 3>{px[0], px[1], px[2]};
    });
}

// The smallest halving level that brings the longer side to 256 or less, stopped early where
// another halving would leave a side with no pixels. 4000 x 3000 gives level 4 (250 x 187); 1000 x
// 3 stops at level 1 (500 x 1).
int dehazeNiveauProxy(int width, int height) {
    int level = 0;
    while (!(std::max(width >> level, height >> level) <= 256 || (width >> (level + 1)) < 1 ||
             (height >> (level + 1)) < 1))
        ++level;
    return level;
}

ImageF32 proxyDyadique(const ImageF32& image, int level) {
    return proxyDyadiqueLignes(image.width, image.height, level,
                               [&](int y, std::vector<float>&) { return static_cast<const float*>(image.row(y)); });
}

namespace {

// The plane and the columns' destination swap after each pass: a borrowed
// plane of the pool when the plane is a pool plane, else one of its own type.
template <class Plan>
void flouGaussienPlanT(Plan& plane, int w, int h, float sigma) {
    // Written as a negation so that a NaN sigma also leaves the plane untouched.
    if (!(sigma > 0.3f) || w <= 0 || h <= 0 || plane.empty()) return;
    // Sigma is held to twice the longer side, which bounds the box radii for a small plane.
    const float sp = std::min(sigma, std::max(2.0f * static_cast<float>(std::max(w, h)), 1.0f));
    // Three box blurs stand in for the Gaussian. f is the rounded-down ideal width sqrt(4 sp^2 +
    // 1), g the even number at or just above it, and g - 1 and g + 1 are the two odd widths used.
    // For sigma 2: sqrt(17) gives f = 4 and g = 4, hence widths 3 and 5.
    const int f = static_cast<int>(std::floor(std::sqrt(sp * (12.0f * sp) / 3.0f + 1.0f)));
    const int g = f % 2 == 0 ? f : f + 1;
    const float wl = static_cast<float>(g - 1);
    // The number of passes that get the narrower width so that the summed variance comes close to
    // sigma squared. For sigma 2 this is 24 / 16 = 1.5, rounded to 2: widths 3, 3, 5 and radii 1,
    // 1, 2.
    const float mf = (12.0f * sp * sp - 3.0f * wl * wl - 12.0f * wl - 9.0f) / (-4.0f * wl - 4.0f);
    const int m = static_cast<int>(std::round(mf));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i) {
        const int width = i < m ? g - 1 : g + 1;
        radii[static_cast<std::size_t>(i)] = std::max(0, (width - 1) / 2);
    }
    parallelForRows(h, [&](int y0, int y1) {
        std::vector<float> a(static_cast<std::size_t>(w)), b(static_cast<std::size_t>(w));
        for (int y = y0; y < y1; ++y) {
            float* row = plane.data() + static_cast<std::size_t>(y) * w;
            std::copy(row, row + w, a.begin());
            for (int r : radii) {
                // A radius of 0 would change nothing. It does occur: sigma 1 gives the radii 0, 0,
                // 1.
                if (r == 0) continue;
                const float* src = a.data();
                float* dst = b.data();
                boite::lignes<DehazeBoite, 1>(&src, &dst, w, boite::Fenetre(r));
                // After the swap the newest result is in a whatever the number of passes run, so a
                // is what gets copied back.
                a.swap(b);
            }
            std::copy(a.begin(), a.end(), row);
        }
    });
    // A plane of the other type asks for a borrow of size 0 and uses propre instead.
    PlanEmprunte emprunte(std::is_same_v<Plan, PlanF32> ? plane.size() : 0);
    Plan propre;
    Plan* other = &propre;
    if constexpr (std::is_same_v<Plan, PlanF32>)
        other = &*emprunte;
    else
        propre.resize(plane.size());
    for (int r : radii) {
        if (r == 0) continue;
        // Fetched anew in each pass, because the swap below exchanges the two buffers.
        float* dst = other->data();
        boite::passeColonnes<DehazeBoite>(plane.data(), w, h, boite::Fenetre(r),
                                          [&](int y, int x0, int m, const float* moyennes) {
                                              std::copy(moyennes, moyennes + m,
                                                        dst + static_cast<std::size_t>(y) * w + x0);
                                          });
        // Leaves the result in `plane`, but possibly in another buffer than the caller passed in:
        // a data pointer taken before the blur must not be used after it.
        plane.swap(*other);
    }
}

}  // namespace

void flouGaussienPlan(std::vector<float>& plane, int w, int h, float sigma) { flouGaussienPlanT(plane, w, h, sigma); }
void flouGaussienPlan(PlanF32& plane, int w, int h, float sigma) { flouGaussienPlanT(plane, w, h, sigma); }

}  // namespace detail

namespace detail {

// Prepares the stretch ((c - h) k)^gamma and the luma mix factor a. With s = 0.5 and veil = 0.4, h
// is 0.17, k about 1.205, gamma 1.15 and a 1.1, so an input of 0.5 comes out near 0.35.
DehazeEtirement dehazeEtirement(float s, float veil, const LumaCoeffs& luma, bool keepHeadroom) {
    DehazeEtirement e;
    e.h = s * veil * 0.85f;
    e.k = 1.0f / std::max(1.0f - e.h, 0.05f);
    e.gamma = 1.0f + 0.3f * s;
    e.a = 1.0f + 0.2f * s;
    e.luma = luma;
    // Infinity switches the upper clamp off, and the kernels also read "ceiling above 1" as the
    // sign that headroom is kept.
    e.ceiling = keepHeadroom ? std::numeric_limits<float>::infinity() : 1.0f;
    for (int i = 0; i < 1024; ++i)
        e.table[static_cast<std::size_t>(i)] =
            std::pow(std::clamp((static_cast<float>(i) * 0x1p-10f - e.h) * e.k, 0.0f, 1.0f), e.gamma);
    // The extra entry at input 1 lets the interpolation read entry i + 1 when i is 1023.
    e.table[1024] = std::pow(std::clamp((1.0f - e.h) * e.k, 0.0f, 1.0f), e.gamma);
    return e;
}

}  // namespace detail

namespace {

// One channel through the stretch: the table between 0 and 1, the exact
// power above 1 when the headroom is kept.
inline float dehazeEtirerCanal(float c, const DehazeEtirement& e) {
    // The power meets the table at 1, since the last entry is the same formula there. +inf fails
    // the finite test and takes the table's end; NaN and negative samples take position 0.
    if (e.ceiling > 1.0f && std::isfinite(c) && c > 1.0f) return std::pow(std::max((c - e.h) * e.k, 0.0f), e.gamma);
    const float x = c >= 0.0f && c <= 1.0f ? 1024.0f * c : (c > 1.0f ? 1024.0f : 0.0f);
    // Holding i to 1023 keeps i + 1 inside the table. A sample of 0.3 sits at 307.2, so entries
    // 307 and 308 are mixed 0.8 to 0.2; a sample of 1 gives i = 1023 and f = 1, the last entry
    // exactly.
    const int i = std::min(static_cast<int>(x), 1023);
    const float f = x - static_cast<float>(i);
    return e.table[static_cast<std::size_t>(i)] * (1.0f - f) + e.table[static_cast<std::size_t>(i) + 1] * f;
}

void dehazeEtirerScalaire(float* px, std::size_t n, const DehazeEtirement& e) {
    for (std::size_t p = 0; p < n; ++p, px += 3) {
        const float r = dehazeEtirerCanal(px[0], e), g = dehazeEtirerCanal(px[1], e), b = dehazeEtirerCanal(px[2], e);
        // Luma is taken from the stretched channels, so all three must be stretched before the
        // first is written back. As a is above 1 for a positive s, the mix moves channels away
        // from luma and leaves greys nearly unchanged.
        const float yl = e.luma.r * r + e.luma.g * g + e.luma.b * b;
        px[0] = std::clamp(yl + (r - yl) * e.a, 0.0f, e.ceiling);
        px[1] = std::clamp(yl + (g - yl) * e.a, 0.0f, e.ceiling);
        px[2] = std::clamp(yl + (b - yl) * e.a, 0.0f, e.ceiling);
    }
}

// One dark-channel sample: the smallest channel, 0 for NaN or a value not
// above 0, 1 for +inf.
inline float canalSombrePixel(const float* px) {
    const float m = std::min(px[0], std::min(px[1], px[2]));
    // NaN is tested per channel because std::min can drop it: the minimum of 0.2 and NaN, in that
    // order, is 0.2.
    return std::isnan(px[0]) || std::isnan(px[1]) || std::isnan(px[2]) || !(m > 0.0f) ? 0.0f
           : std::isinf(m)                                                          ? 1.0f
                                                                                    : m;
}

void canalSombreScalaire(const float* px, float* d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, px += 3) d[i] = canalSombrePixel(px);
}

void nettoyerScalaire(float* p, std::size_t n) {
    // +inf becomes 1; -inf and NaN become 0, as both fail the comparison with 0.
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) p[i] = p[i] > 0.0f ? 1.0f : 0.0f;
}

// The local form's settings of one render.
struct DehazeLocalPasse {
    // invA must be the reciprocal of A; dehazeLocalPixels fills it once so that the pixel loops
    // needn't divide by A.
    float s, A, invA, ceiling;
};

void dehazeLocalScalaire(float* px, const float* dark, std::size_t n, const DehazeLocalPasse& r) {
    const float s = r.s, A = r.A, invA = r.invA, ceiling = r.ceiling;
    for (std::size_t x = 0; x < n; ++x, px += 3) {
        const float m = std::max(std::min(px[0], std::min(px[1], px[2])), 0.0f);
        // The smaller of the pixel's own dark value and the blurred one decides, so a dark pixel
        // in a bright neighbourhood is corrected by its own value and not by its surroundings.
        const float t = std::clamp(std::min(invA * m, invA * dark[x]), 0.0f, 1.0f);
        if (s > 0.0f) {
            // Solves pixel = clear * T + A * (1 - T) for clear. With s = 1, A = 0.8, m = 0.4 and
            // dark = 0.6, t is 0.5, T is 0.525 and u is 0.38: a channel at 0.4 drops to about
            // 0.04, while one at 0.8, the air light, stays. The floor of 0.12 limits the gain to
            // about 8.3.
            const float T = std::max(1.0f - 0.95f * s * t, 0.12f);
            const float u = (1.0f - T) * A;
            const float invT = 1.0f / T;
            for (int c = 0; c < 3; ++c) px[c] = std::clamp(invT * (px[c] - u), 0.0f, ceiling);
        } else {
            // s is zero or negative here, so q is not negative: at s = -1 it runs from 0.245 where
            // t is 0 to 0.7 where t is 1, and the pixel moves that share of the way to 0.9 A.
            const float q = -0.7f * s * (0.35f + 0.65f * t);
            for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c] + (0.9f * A - px[c]) * q, 0.0f, ceiling);
        }
    }
}

// Eight interleaved RGB pixels into R, G and B lanes, and back.
ARL_SIMD_AVX2_INLINE void dehazeSeparer8(const float* px, simd::F8& R, simd::F8& G, simd::F8& B) {
    simd::chargerRvb(px, R, G, B);
}

ARL_SIMD_AVX2_INLINE void dehazeEntrelacer8(float* px, simd::F8 x, simd::F8 y, simd::F8 z) { simd::rangerRvb(px, x, y, z); }

// std::min(a, b), std::max(a, b) and std::clamp(v, lo, hi) lane by lane,
// bit for bit (signed zeros and NaN included): minAvx2 and maxAvx2 return
// their second operand when the comparison fails.
ARL_SIMD_AVX2_INLINE simd::F8 dehazeMin8(simd::F8 a, simd::F8 b) { return simd::minAvx2(b, a); }
ARL_SIMD_AVX2_INLINE simd::F8 dehazeMax8(simd::F8 a, simd::F8 b) { return simd::maxAvx2(b, a); }
ARL_SIMD_AVX2_INLINE simd::F8 dehazeClamp8(simd::F8 v, simd::F8 lo, simd::F8 hi) {
    return simd::maxAvx2(lo, simd::minAvx2(hi, v));
}

// dehazeEtirerCanal's table branch on eight samples, operation for
// operation. The position 1024 c held to [0, 1024] by max and min, which
// give 0 for NaN (max returns its second operand) and +0 for -0: the
// interpolation then gives the same bits, its table entries being >= +0.
ARL_SIMD_AVX2_INLINE simd::F8 dehazeCanal8(simd::F8 c, const float* table) {
    using simd::F8;
    using simd::I8;
    const F8 zero = F8{}, one = zero + 1.0f, n = zero + 1024.0f;
    const F8 x = simd::minAvx2(simd::maxAvx2(n * c, zero), n);
    // The index is capped in integers after truncation, so the pair read at k and k + 1 stays
    // within the 1025 entries.
    const I8 i = simd::minAvx2(__builtin_convertvector(x, I8), I8{} + 1023);
    const F8 f = x - __builtin_convertvector(i, F8);
    // Each lane's two neighbours in one eight-byte read (faster here than
    // gathers); lanes 0, 1, 4, 5 in one vector and 2, 3, 6, 7 in the other,
    // so that one shuffle parts them into the lower and the upper entries.
    int32_t at[8];
    std::memcpy(at, &i, sizeof at);
    // (memcpy: the pair is only four-byte aligned.)
    const auto paire = [table](int32_t k) {
        double d;
        std::memcpy(&d, table + k, sizeof d);
        return d;
    };
    // The doubles merely carry two floats each as raw bits; no arithmetic is done on them.
    const simd::D4 a = {paire(at[0]), paire(at[1]), paire(at[4]), paire(at[5])};
    const simd::D4 b = {paire(at[2]), paire(at[3]), paire(at[6]), paire(at[7])};
    const F8 af = reinterpret_cast<F8>(a), bf = reinterpret_cast<F8>(b);
    // Even positions pick entry k and odd ones entry k + 1. The lane order 0, 1, 4, 5 and 2, 3, 6,
    // 7 above is what makes the result come out as lanes 0 to 7, so the two must change together.
    const F8 t0 = ARL_MELANGER(af, bf, 0, 2, 8, 10, 4, 6, 12, 14);
    const F8 t1 = ARL_MELANGER(af, bf, 1, 3, 9, 11, 5, 7, 13, 15);
    return t0 * (one - f) + t1 * f;
}

// yl + (v - yl) a held to [0, ceiling].
ARL_SIMD_AVX2_INLINE simd::F8 dehazeSortie8(simd::F8 v, simd::F8 yl, simd::F8 a, simd::F8 ceiling) {
    return dehazeClamp8(yl + (v - yl) * a, simd::F8{}, ceiling);
}

// Lanes whose sample is finite and above 1 (bit patterns 0x3F800001 to
// 0x7F7FFFFF): one offset and one signed comparison.
ARL_SIMD_AVX2_INLINE simd::I8 dehazePuissance8(simd::F8 c) {
    // The offset moves the wanted range to the bottom of the signed integers: 0x3F800001 becomes
    // 0x80000000 and 0x7F7FFFFF becomes 0xBFFFFFFE. 1.0 lands on 0x7FFFFFFF and +inf on
    // 0xBFFFFFFF, both just outside. Unsigned addition lets the sum wrap.
    const simd::I8 decale = reinterpret_cast<simd::I8>(reinterpret_cast<simd::U8>(c) + 0x407FFFFFu);
    return decale < static_cast<int32_t>(0xBFFFFFFFu);
}

// Eight interleaved pixels at a time: split into R, G and B lanes, stretched,
// mixed and interleaved back; a block with a sample for the exact power goes
// through the one-pixel form.
ARL_SIMD_AVX2 void dehazeEtirerAvx2(float* px, std::size_t n, const DehazeEtirement& e) {
    using simd::F8;
    const F8 lr = F8{} + e.luma.r, lg = F8{} + e.luma.g, lb = F8{} + e.luma.b;
    const F8 a = F8{} + e.a, ceiling = F8{} + e.ceiling;
    const bool headroom = e.ceiling > 1.0f;
    std::size_t p = 0;
    for (; p + 8 <= n; p += 8, px += 24) {
        F8 R, G, B;
        dehazeSeparer8(px, R, G, B);
        // The table ends at 1, so a single brighter sample sends its whole block to the scalar
        // form. Nothing of the block has been written yet, so it is still the original input.
        if (headroom && simd::bitsVoies(dehazePuissance8(R) | dehazePuissance8(G) | dehazePuissance8(B)) != 0) {
            dehazeEtirerScalaire(px, 8, e);
            continue;
        }
        const F8 r = dehazeCanal8(R, e.table.data()), g = dehazeCanal8(G, e.table.data()),
                 b = dehazeCanal8(B, e.table.data());
        const F8 yl = lr * r + lg * g + lb * b;
        dehazeEntrelacer8(px, dehazeSortie8(r, yl, a, ceiling), dehazeSortie8(g, yl, a, ceiling),
                          dehazeSortie8(b, yl, a, ceiling));
    }
    // px has moved along with p, so it already points at the fewer than eight pixels left.
    dehazeEtirerScalaire(px, n - p, e);
}

// dehazeEtirerScalaire's mix on pixels whose channels are stretched already.
void dehazeMelangerScalaire(float* px, std::size_t n, const DehazeEtirement& e) {
    // Kept in step with the second half of dehazeEtirerScalaire; DehazeParTable::melanger relies
    // on this for samples already looked up in canal_.
    for (std::size_t p = 0; p < n; ++p, px += 3) {
        const float r = px[0], g = px[1], b = px[2];
        const float yl = e.luma.r * r + e.luma.g * g + e.luma.b * b;
        px[0] = std::clamp(yl + (r - yl) * e.a, 0.0f, e.ceiling);
        px[1] = std::clamp(yl + (g - yl) * e.a, 0.0f, e.ceiling);
        px[2] = std::clamp(yl + (b - yl) * e.a, 0.0f, e.ceiling);
    }
}

// dehazeEtirerAvx2's mix alone, eight pixels at a time: the same bits.
ARL_SIMD_AVX2 void dehazeMelangerAvx2(float* px, std::size_t n, const DehazeEtirement& e) {
    using simd::F8;
    const F8 lr = F8{} + e.luma.r, lg = F8{} + e.luma.g, lb = F8{} + e.luma.b;
    const F8 a = F8{} + e.a, ceiling = F8{} + e.ceiling;
    std::size_t p = 0;
    for (; p + 8 <= n; p += 8, px += 24) {
        F8 r, g, b;
        dehazeSeparer8(px, r, g, b);
        const F8 yl = lr * r + lg * g + lb * b;
        dehazeEntrelacer8(px, dehazeSortie8(r, yl, a, ceiling), dehazeSortie8(g, yl, a, ceiling),
                          dehazeSortie8(b, yl, a, ceiling));
    }
    dehazeMelangerScalaire(px, n - p, e);
}

// canalSombrePixel on eight pixels.
ARL_SIMD_AVX2 void canalSombreAvx2(const float* px, float* d, std::size_t n) {
    using simd::F8;
    using simd::I8;
    const F8 zero = F8{}, one = zero + 1.0f, inf = zero + std::numeric_limits<float>::infinity();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8, px += 24) {
        F8 R, G, B;
        dehazeSeparer8(px, R, G, B);
        const F8 m = dehazeMin8(R, dehazeMin8(G, B));
        // A value differs from itself only when it is NaN. Compiler options that assume there are
        // no NaNs would remove this test.
        const I8 nan = (R != R) | (G != G) | (B != B);
        const I8 nul = nan | ~(m > zero);
        const F8 v = simd::choixSigne(m == inf, one, m);
        // The zero choice comes last so that it overrides the value picked for the other cases, as
        // in the scalar form.
        const F8 r = simd::choixSigne(nul, zero, v);
        std::memcpy(d + i, &r, sizeof r);
    }
    canalSombreScalaire(px, d + i, n - i);
}

// nettoyerScalaire eight samples at a time: blocks of finite samples are
// only read.
ARL_SIMD_AVX2 void nettoyerAvx2(float* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        simd::F8 v;
        std::memcpy(&v, p + i, sizeof v);
        const simd::F8 d = v - v;  // NaN where v is not finite
        if (simd::bitsVoies(d != d) != 0) nettoyerScalaire(p + i, 8);
    }
    nettoyerScalaire(p + i, n - i);
}

// dehazeLocalScalaire on eight pixels, operation for operation.
ARL_SIMD_AVX2 void dehazeLocalAvx2(float* px, const float* dark, std::size_t n, const DehazeLocalPasse& r) {
    using simd::F8;
    const F8 zero = F8{}, one = zero + 1.0f;
    const F8 invA = zero + r.invA, A = zero + r.A, ceiling = zero + r.ceiling;
    const bool retrait = r.s > 0.0f;
    // These products are the leading factors of the scalar expressions, which C++ multiplies from
    // left to right, so computing them ahead keeps the same rounding.
    const F8 k = zero + 0.95f * r.s, plancher = zero + 0.12f;
    const F8 kq = zero + -0.7f * r.s, q0 = zero + 0.35f, q1 = zero + 0.65f;
    const F8 voile = zero + 0.9f * r.A;
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8, px += 24) {
        F8 R, G, B;
        dehazeSeparer8(px, R, G, B);
        F8 sombre;
        std::memcpy(&sombre, dark + x, sizeof sombre);
        const F8 m = dehazeMax8(dehazeMin8(R, dehazeMin8(G, B)), zero);
        const F8 t = dehazeClamp8(dehazeMin8(invA * m, invA * sombre), zero, one);
        if (retrait) {
            const F8 T = dehazeMax8(one - k * t, plancher);
            const F8 u = (one - T) * A;
            const F8 invT = one / T;
            R = dehazeClamp8(invT * (R - u), zero, ceiling);
            G = dehazeClamp8(invT * (G - u), zero, ceiling);
            B = dehazeClamp8(invT * (B - u), zero, ceiling);
        } else {
            const F8 q = kq * (q0 + q1 * t);
            R = dehazeClamp8(R + (voile - R) * q, zero, ceiling);
            G = dehazeClamp8(G + (voile - G) * q, zero, ceiling);
            B = dehazeClamp8(B + (voile - B) * q, zero, ceiling);
        }
        dehazeEntrelacer8(px, R, G, B);
    }
    // px has been advanced by the loop while dark has not, hence the offset on dark alone.
    dehazeLocalScalaire(px, dark + x, n - x, r);
}

}  // namespace

namespace detail {

// The AVX2 form may run only after the processor level is checked, since its instructions would
// fault on an older processor. Passing false for vectorise forces the scalar form.
void dehazeEtirerPixels(float* px, std::size_t n, const DehazeEtirement& e, bool vectorise) {
    if (vectorise && simd::niveau() >= simd::Niveau::avx2) {
        dehazeEtirerAvx2(px, n, e);
        return;
    }
    (void)vectorise;
    dehazeEtirerScalaire(px, n, e);
}

void dehazeNettoyer(float* samples, std::size_t n, bool vectorise) {
    if (vectorise && simd::niveau() >= simd::Niveau::avx2) {
        nettoyerAvx2(samples, n);
        return;
    }
    (void)vectorise;
    nettoyerScalaire(samples, n);
}

void dehazeCanalSombre(const float* px, float* dark, std::size_t n, bool vectorise) {
    if (vectorise && simd::niveau() >= simd::Niveau::avx2) {
        canalSombreAvx2(px, dark, n);
        return;
    }
    (void)vectorise;
    canalSombreScalaire(px, dark, n);
}

// airLight must not be 0, as its reciprocal is taken here. applyDehazeLocal passes a positive
// finite value.
void dehazeLocalPixels(float* px, const float* dark, std::size_t n, float s, float airLight, float ceiling,
                       bool vectorise) {
    const DehazeLocalPasse r{s, airLight, 1.0f / airLight, ceiling};
    if (vectorise && simd::niveau() >= simd::Niveau::avx2) {
        dehazeLocalAvx2(px, dark, n, r);
        return;
    }
    (void)vectorise;
    dehazeLocalScalaire(px, dark, n, r);
}

}  // namespace detail

// Two percent of the size, but at least 1: size 1000 gives 20, while 50 or less, negative sizes
// included, gives 1.
float sigmaCanalSombre(int size) { return std::max(0.02f * static_cast<float>(std::max(size, 0)), 1.0f); }

uint64_t dehazeVeilComputeCount() { return dehazeVeilCache().computed.load(); }
uint64_t dehazeAirComputeCount() { return dehazeAirCache().computed.load(); }

// An empty picture has veil 0, which makes the stretch subtract nothing. Otherwise the fingerprint
// is computed on each call, even when the value is then found in the cache.
float estimateDehazeVeil(const ImageF32& image, bool veilFromProxy) {
    if (image.width <= 0 || image.height <= 0) return 0.0f;
    const uint64_t key = detail::dehazeEmpreinte(image, veilFromProxy ? kDehazeSeedVeilProxy : kDehazeSeedVeil);
    return dehazeVeilCache().get(key, [&] {
        const int level = detail::dehazeNiveauProxy(image.width, image.height);
        // Block averages smooth out isolated dark pixels, so the proxy can give another veil than
        // the full picture. At level 0 there is nothing to shrink and both settings scan the
        // picture itself.
        if (veilFromProxy && level > 0) return dehazeVeilScan(detail::proxyDyadique(image, level));
        return dehazeVeilScan(image);
    });
}

float estimateDehazeAirLight(const ImageF32& image) {
    if (image.width <= 0 || image.height <= 0) return 1.0f;
    const uint64_t key = detail::dehazeEmpreinte(image, kDehazeSeedVeil) ^ kDehazeAirXor;
    return dehazeAirCache().get(key, [&] {
        const int level = detail::dehazeNiveauProxy(image.width, image.height);
        PlanF32 dark;
        if (level > 0) {
            const ImageF32 p = detail::proxyDyadique(image, level);
            // The blur follows the proxy's size: a 4000 x 3000 picture becomes 250 x 187 and is
            // blurred with sigma 5, where the full picture would need 80.
            canalSombreFloute(p, std::max(p.width, p.height), dark);
        } else {
            canalSombreFloute(image, std::max(image.width, image.height), dark);
        }
        return airLightFromDarkPlane(dark);
    });
}

// Reads 16-bit codes through source.table without building a float picture. The fingerprint covers
// the looked-up floats in the same order and with the same seeds, so an ImageF32 holding those
// floats shares the cache entry.
float estimateDehazeVeil(const SourceParTable& source, bool veilFromProxy) {
    const int w = source.width, h = source.height;
    if (w <= 0 || h <= 0) return 0.0f;
    const std::size_t w3 = 3 * static_cast<std::size_t>(w);
    const auto pixel = [&](int x, int y) {
        const uint16_t* p = source.pixels + static_cast<std::size_t>(y) * w3 + 3 * static_cast<std::size_t>(x);
        return std::array<float, 3>{source.table[p[0]], source.table[p[1]], source.table[p[2]]};
    };
    // Converts into the scratch passed in, which belongs to the calling band, so several threads
    // can call it at once. The pointer holds until the next call with that scratch.
    const auto ligne = [&](int y, std::vector<float>& tampon) -> const float* {
        tampon.resize(w3);
        lireParTable16(source.pixels + static_cast<std::size_t>(y) * w3, tampon.data(), w3, source.table);
        return tampon.data();
    };
    const uint64_t key =
        detail::dehazeEmpreintePixels(w, h, veilFromProxy ? kDehazeSeedVeilProxy : kDehazeSeedVeil, pixel);
    return dehazeVeilCache().get(key, [&] {
        const int level = detail::dehazeNiveauProxy(w, h);
        if (veilFromProxy && level > 0) return dehazeVeilScan(detail::proxyDyadiqueLignes(w, h, level, ligne));
        return dehazeVeilScanLignes(w, h, ligne);
    });
}

DehazeParTable::DehazeParTable(const SourceParTable& source, double amount, const LumaCoeffs& luma, bool keepHeadroom,
                               bool veilFromProxy)
    : canal_(kDehazeValeursTable) {
    const float s = static_cast<float>(std::clamp(amount, -100.0, 100.0)) / 100.0f;
    // e_ must be ready before the loop below, which reads it. Each possible code is stretched once
    // into canal_; a lookup there followed by melanger does the work of dehazeEtirerPixels.
    e_ = detail::dehazeEtirement(s, estimateDehazeVeil(source, veilFromProxy), luma, keepHeadroom);
    for (std::size_t v = 0; v < canal_.size(); ++v) canal_[v] = dehazeEtirerCanal(source.table[v], e_);
}

// Expects samples already taken from canal_, and applies just the luma mix.
void DehazeParTable::melanger(float* px, std::size_t n) const {
    if (simd::niveau() >= simd::Niveau::avx2) return dehazeMelangerAvx2(px, n, e_);
    dehazeMelangerScalaire(px, n, e_);
}

void applyDehaze(ImageF32& image, double amount, const LumaCoeffs& luma, bool keepHeadroom, bool veilFromProxy,
                 bool densityHaze, const SuiteLignes* suite) {
    if (image.width <= 0 || image.height <= 0) return;
    if (amount == 0.0 || !std::isfinite(amount)) {
        // The follow-up is still run over the rows when there is nothing to dehaze, so a caller's
        // later steps aren't lost with a zero or non-finite amount.
        if (suite != nullptr) suivreLignes(image, *suite);
        return;
    }
    const float s = static_cast<float>(std::clamp(amount, -100.0, 100.0)) / 100.0f;
    const float ceiling = keepHeadroom ? std::numeric_limits<float>::infinity() : 1.0f;
    const std::size_t w3 = static_cast<std::size_t>(image.width) * 3;

    if (s < 0.0f) {
        // With s = -0.5, d is 0.175 and power 0.5: a pixel whose smallest channel is 0.25 gets
        // weight 0.0875. At s = -1 the power is 0, so pow gives 1 and even black takes the full
        // weight of 0.35.
        const float d = -0.35f * s;
        const float power = 1.0f + s;
        parallelForRows(image.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                float* row = image.row(y);
                for (std::size_t i = 0; i < w3; i += 3) {
                    float* px = row + i;
                    if (densityHaze) {
                        const float m = std::min(px[0], std::min(px[1], px[2]));
                        const bool nan = std::isnan(px[0]) || std::isnan(px[1]) || std::isnan(px[2]);
                        // Without this a NaN channel could make the weight NaN and spread to the
                        // pixel's other channels.
                        const float t = nan ? 0.0f : std::clamp(m, 0.0f, 1.0f);
                        const float wgt = d * std::pow(t, power);
                        for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c] + wgt * (0.65f - px[c]), 0.0f, ceiling);
                    } else {
                        // The same blend with one weight for the whole picture: at s = -1, 0
                        // becomes 0.2275 and 1 becomes 0.8775.
                        for (int c = 0; c < 3; ++c)
                            px[c] = std::clamp(px[c] * (1.0f - d) + 0.65f * d, 0.0f, ceiling);
                    }
                }
                // Runs in the worker's thread as soon as the row is done, so it must allow for
                // several rows being handled at once and in no fixed order.
                if (suite != nullptr) (*suite)(row, y, static_cast<std::size_t>(image.width));
            }
        });
        return;
    }

    // The veil must be estimated before the loop, which overwrites the pixels it is measured on.
    const DehazeEtirement e = detail::dehazeEtirement(s, estimateDehazeVeil(image, veilFromProxy), luma, keepHeadroom);
    const std::size_t w = static_cast<std::size_t>(image.width);
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            detail::dehazeEtirerPixels(image.row(y), w, e, true);
            if (suite != nullptr) (*suite)(image.row(y), y, w);
        }
    });
}

void applyDehazeLocal(ImageF32& image, double amount, bool keepHeadroom, float airLight, int size,
                      const SuiteLignes* suite) {
    if (image.width <= 0 || image.height <= 0) return;
    if (amount == 0.0 || !std::isfinite(amount)) {
        if (suite != nullptr) suivreLignes(image, *suite);
        return;
    }
    const float s = static_cast<float>(std::clamp(amount, -100.0, 100.0)) / 100.0f;
    const float ceiling = keepHeadroom ? std::numeric_limits<float>::infinity() : 1.0f;
    const std::size_t w3 = static_cast<std::size_t>(image.width) * 3;
    // Comes before the estimate and the blur, so that the fingerprint, the air light, the dark
    // channel and the correction work on the same finite samples.
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) detail::dehazeNettoyer(image.row(y), w3, true);
    });
    // Zero, a negative value, NaN or infinity asks for the estimate, which is at least 0.05, so
    // the division by A holds either way.
    const float A = airLight > 0.0f && std::isfinite(airLight) ? airLight : estimateDehazeAirLight(image);
    PlanEmprunte Dp(static_cast<std::size_t>(image.width) * image.height);
    // The whole dark plane is finished before a pixel is changed; otherwise the blur would mix
    // corrected rows with untouched ones.
    canalSombreFloute(image, size < 1 ? std::max(image.width, image.height) : size, *Dp);
    // Taken after the blur, whose swaps may have given the plane another buffer.
    const float* const D = Dp.data();
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            detail::dehazeLocalPixels(image.row(y), D + static_cast<std::size_t>(y) * image.width,
                                      static_cast<std::size_t>(image.width), s, A, ceiling, true);
            if (suite != nullptr) (*suite)(image.row(y), y, static_cast<std::size_t>(image.width));
        }
    });
}

}  // namespace vantorel::engine::ops
