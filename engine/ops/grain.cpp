/*
 * Adds pseudo-random grain to an RGB image in place, fading it out towards black and white.
 * applyGrain turns the settings and the seed into one Prepared value, then hands ranges of rows to
 * grainRow. There, hashed lattice noise from a base and a fine layer is mixed into one offset
 * shared by the three channels, with an optional extra offset per channel. The noise at a pixel is
 * a function of its coordinates and the read-only Prepared value, so the way rows are split does
 * not change the result.
 */
#include "engine/ops/grain.h"

#include <algorithm>
#include <cmath>

#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {

namespace grain_detail {

constexpr uint32_t kPrimeX = 0x9E3779B1u;
constexpr uint32_t kPrimeY = 0x85EBCA77u;
constexpr uint32_t kPrimeS = 0xC2B2AE3Du;

// The lowbias32 finaliser.
inline uint32_t mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h;
}

// A layer seed's two hashing keys.
struct Keys {
    uint32_t a;
    uint32_t b;
};

// The multiplier is odd, so multiplying modulo 2^32 loses nothing: a and b differ for every seed,
// and so do the two hashes drawn from them.
inline Keys keys(uint32_t s) { return {s * kPrimeS, (s ^ 0x9E3779B9u) * kPrimeS}; }

// V(i, j, s) from the cell's products i * kPrimeX and j * kPrimeY: four
// 16-bit halves summed, a bell-shaped value in [-1, 1].
inline float lattice(uint32_t pi, uint32_t pj, Keys k) {
    // The xor of low and high halves is the closing xorshift that mix leaves out. Each of the four
    // terms is at most 65535, so the sum reaches 262140 and the scale maps it to 2, giving [-1, 1]
    // after the subtraction.
    const uint32_t a = pi ^ pj;
    const uint32_t ha = mix(a ^ k.a), hb = mix(a ^ k.b);
    const uint32_t sum = (ha >> 16) + ((ha & 0xFFFFu) ^ (ha >> 16)) + (hb >> 16) + ((hb & 0xFFFFu) ^ (hb >> 16));
    return static_cast<float>(sum) * 7.629511e-6f - 1.0f;
}

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

inline float cells(Keys k, float fx, float fy, float wx, float wy) {
    const uint32_t i = static_cast<uint32_t>(static_cast<int32_t>(fx));
    const uint32_t j = static_cast<uint32_t>(static_cast<int32_t>(fy));
    const uint32_t pi = i * kPrimeX, pj = j * kPrimeY;
    // Adding the prime once equals (i + 1) * kPrimeX modulo 2^32, so neighbouring cells share
    // corner values and the noise has no seams.
    const uint32_t pi1 = pi + kPrimeX, pj1 = pj + kPrimeY;
    return lerp(lerp(lattice(pi, pj, k), lattice(pi1, pj, k), wx), lerp(lattice(pi, pj1, k), lattice(pi1, pj1, k), wx),
                wy);
}

// Absolute mode: cells of 1/scale pixels, linear weights.
inline float noiseAbsolute(Keys k, float scale, float x, float y) {
    const float fx = scale * x, fy = scale * y;
    const float tx = fx - std::trunc(fx), ty = fy - std::trunc(fy);
    return cells(k, fx, fy, tx, ty);
}

inline float quintic(float f) { return f * f * f * (f * (6.0f * f - 15.0f) + 10.0f); }

// Relative mode: a rotated lattice of cells, quintic weights.
struct Layer {
    Keys k;
    float cs, sn;
};

inline float noiseRelative(const Layer& l, float t, float u) {
    // Rotation can make coordinates negative, where truncation would round towards zero and fold
    // the cells around the axis. The offset keeps them positive, so trunc acts as floor here and
    // in cells.
    const float x = t * l.cs - u * l.sn + 65536.0f;
    const float y = t * l.sn + u * l.cs + 65536.0f;
    const float fx = x - std::trunc(x), fy = y - std::trunc(y);
    return cells(l.k, x, y, quintic(fx), quintic(fy));
}

struct Prepared {
    float g, h, l, m, o, norm, c, v;
    Keys base, fine, colour[3];
    // Relative mode.
    Layer rBase, rFine, rColour[3];
    float a1, a2, unit;  // unit: max(B, 1e-6), pixels per long-edge unit
};

float finiteOr(double v, double fallback) { return static_cast<float>(std::isfinite(v) ? v : fallback); }

Prepared prepare(const Grain& grain, uint32_t seed, int width, int height) {
    Prepared p{};
    p.g = static_cast<float>(std::min(grain.amount, 100.0)) / 100.0f * 0.12f;
    // finiteOr has to come before the clamp, because clamp lets a NaN through. Size 25 gives cells
    // of 1.75, size 100 cells of 4.
    p.h = std::clamp(finiteOr(grain.size, 25), 0.0f, 100.0f) / 100.0f * 3.0f + 1.0f;
    p.l = std::clamp(finiteOr(grain.frequency, 50), 0.0f, 100.0f) / 100.0f;
    p.m = 1.0f - p.l;
    p.o = std::max(0.5f * p.h, 1.0f);
    // Two independent layers add in quadrature, so dividing by this keeps the strength steady
    // across the mix. As m + l = 1, it lies between 0.707 and 1 and is never zero.
    p.norm = std::sqrt(p.m * p.m + p.l * p.l);
    p.c = p.g * std::clamp(finiteOr(grain.chroma, 0), 0.0f, 100.0f) / 100.0f * 0.5f;
    p.v = std::clamp(finiteOr(grain.tonal, 0), 0.0f, 100.0f) / 100.0f;
    p.base = keys(seed);
    p.fine = keys(seed ^ 0x51ED270Bu);
    p.colour[0] = keys(seed ^ 0xB5297A4Du);
    p.colour[1] = keys(seed ^ 0x1B56C4E9u);
    p.colour[2] = keys(seed ^ 0x68E31DA4u);
    // 23 degrees for the base and colour layers, -55 for the fine layer.
    const float c23 = 0.92050487f, s23 = 0.39073113f, c55 = 0.57357645f, s55 = -0.81915206f;
    p.rBase = {p.base, c23 / p.h, s23 / p.h};
    p.rFine = {p.fine, c55 / p.o, s55 / p.o};
    for (int ch = 0; ch < 3; ++ch) p.rColour[ch] = {p.colour[ch], c23 / p.h, s23 / p.h};
    const float b = static_cast<float>(std::max(width, height)) / 3000.0f;
    // Cells smaller than one pixel are faded instead of aliasing: with a long side of 600, b is
    // 0.2, and h = 1.75 covers 0.35 pixel, so the base layer keeps 35% of its amplitude.
    p.a1 = std::min(p.h * b, 1.0f);
    p.a2 = std::min(p.o * b, 1.0f);
    p.unit = std::max(b, 1e-6f);
    return p;
}

inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// The grain weight of a pixel's luma: faded towards black and white, then
// concentrated in the mid-tones by v.
inline float weight(float y, float v) {
    const float a = clamp01(y / 0.08f);
    const float b = clamp01((y - 0.92f) / 0.07999998f);
    float w = a * a * (3.0f - 2.0f * a) * (1.0f - b * b * (3.0f - 2.0f * b));
    if (v > 0.0f) w = (v * 4.0f * y * (1.0f - y) + (1.0f - v)) * w;
    return w;
}

template <bool Relative>
void grainRow(float* row, int width, int y, const Prepared& p) {
    const float fy = static_cast<float>(y);
    const float u = Relative ? fy / p.unit : 0.0f;
    for (int x = 0; x < width; ++x) {
        float* px = row + 3 * x;
        const float lum = std::fma(px[2], 0.0722f, std::fma(px[0], 0.2126f, px[1] * 0.7152f));
        const float w = weight(lum, p.v);
        // Written as a negation so that a NaN weight also leaves the pixel untouched.
        if (!(w > 0.0f)) continue;
        const float fx = static_cast<float>(x);
        float n, k[3] = {0, 0, 0};
        if constexpr (Relative) {
            const float t = fx / p.unit;
            n = (p.m * p.a1 * noiseRelative(p.rBase, t, u) + p.l * p.a2 * noiseRelative(p.rFine, t, u)) /
                (p.norm * 0.6785737f);
            if (p.c > 0.0f)
                for (int c = 0; c < 3; ++c)
                    k[c] = std::clamp(p.a1 * noiseRelative(p.rColour[c], t, u) * 1.4736792f, -1.0f, 1.0f);
        } else {
            n = (p.m * noiseAbsolute(p.base, 1.0f / p.h, fx, fy) + p.l * noiseAbsolute(p.fine, 1.0f / p.o, fx, fy)) /
                p.norm;
            if (p.c > 0.0f)
                for (int c = 0; c < 3; ++c) k[c] = noiseAbsolute(p.colour[c], 1.0f / p.h, fx, fy);
        }
        // With an even mix, n can reach 1 / 0.707 = 1.41, hence the clamp, which bounds the shared
        // offset by g.
        const float d = w * p.g * std::clamp(n, -1.0f, 1.0f);
        if (p.c > 0.0f) {
            const float e = w * p.c;
            for (int c = 0; c < 3; ++c) px[c] = clamp01(px[c] + d + e * k[c]);
        } else {
            for (int c = 0; c < 3; ++c) px[c] = clamp01(px[c] + d);
        }
    }
}

}  // namespace grain_detail

std::uint32_t grainSeedAbsolute(int width, int height) {
    return static_cast<uint32_t>(height) ^ (static_cast<uint32_t>(width) * 0x9E3779B1u);
}

void applyGrain(ImageF32& image, const Grain& grain, std::uint32_t seed, bool relative) {
    using namespace grain_detail;
    // The negated test also turns away a NaN amount, which prepare does not filter.
    if (!(grain.amount > 0.0) || image.width <= 0 || image.height <= 0) return;
    const Prepared p = prepare(grain, seed, image.width, image.height);
    const int w = image.width;
    parallelForRowsImpl(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            if (relative)
                grainRow<true>(image.row(y), w, y, p);
            else
                grainRow<false>(image.row(y), w, y, p);
        }
    });
}

}  // namespace vantorel::engine::ops
