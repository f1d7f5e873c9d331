/*
 * Scores each row in up to three stretches: two left columns through the clamped scalar routine,
 * the middle in blocks of eight, the remaining right columns through the scalar routine again.
 * Without AVX2, or in a plane narrower than 12, the scalar routine does the whole row. The
 * gradients are only read, so disjoint row ranges can fill one resp.
 */
#include "engine/compute/reponse_harris.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

void reponsePoint(const float* ix, const float* iy, int w, int h, float k, int x, int y, float* resp) {
    float sxx = 0, syy = 0, sxy = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        // Clamping repeats the border row: at y = 0, dy = -2, -1 and 0 all read row 0, which then
        // counts three times.
        const std::size_t r = std::size_t(std::clamp(y + dy, 0, h - 1)) * w;
        for (int dx = -2; dx <= 2; ++dx) {
            const std::size_t i = r + std::clamp(x + dx, 0, w - 1);
            sxx += ix[i] * ix[i];
            syy += iy[i] * iy[i];
            sxy += ix[i] * iy[i];
        }
    }
    const float tr = sxx + syy;
    resp[std::size_t(y) * w + x] = sxx * syy - sxy * sxy - k * tr * tr;
}

#if ARL_SIMD_X86
using simd::F8;

// Columns [2, fin) of row y, eight at a time (fin − 2 a multiple of eight,
// fin + 1 < w): their windows need no clamp on columns.
ARL_SIMD_AVX2 void ligneHuit(const float* ix, const float* iy, int w, int h, float k, int y, int fin, float* resp) {
    std::size_t r[5];
    for (int dy = -2; dy <= 2; ++dy) r[dy + 2] = std::size_t(std::clamp(y + dy, 0, h - 1)) * w;
    for (int x = 2; x < fin; x += 8) {
        F8 sxx = {}, syy = {}, sxy = {};
        for (int dy = 0; dy < 5; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const std::size_t i = r[dy] + std::size_t(x + dx);
                F8 a, b;
                // Copied by memcpy because ix + i need not be aligned for an F8.
                std::memcpy(&a, ix + i, sizeof a);
                std::memcpy(&b, iy + i, sizeof b);
                sxx += a * a;
                syy += b * b;
                sxy += a * b;
            }
        const F8 tr = sxx + syy;
        const F8 v = sxx * syy - sxy * sxy - k * tr * tr;
        std::memcpy(resp + std::size_t(y) * w + x, &v, sizeof v);
    }
}
#endif

}  // namespace

void reponsesHarris5(const float* ix, const float* iy, int w, int h, float k, int y0, int y1, float* resp) {
    for (int y = y0; y < y1; ++y) {
        int x = 0;
#if ARL_SIMD_X86
        if (simd::niveau() >= simd::Niveau::avx2 && w >= 12) {
            // The last block must end two columns before the edge: w = 21 gives fin = 18, so
            // blocks start at 2 and 10, read up to column 19, and columns 18 to 20 stay scalar.
            const int fin = 2 + (w - 4) / 8 * 8;
            for (; x < 2; ++x) reponsePoint(ix, iy, w, h, k, x, y, resp);
            ligneHuit(ix, iy, w, h, k, y, fin, resp);
            x = fin;
        }
#endif
        for (; x < w; ++x) reponsePoint(ix, iy, w, h, k, x, y, resp);
    }
}

}  // namespace vantorel::engine
