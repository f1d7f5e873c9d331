#pragma once
// Internal to decode/: reduction of an interleaved picture by area averaging
// (each output pixel the mean of the source area it covers, fractional
// edges weighted), the smooth scaling that image libraries use to shrink.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel {

namespace detail {

struct PoidsSurface {
    int premier = 0;
    std::vector<float> poids;  // weights of sources premier, premier + 1, ..., summing to 1
};

// For each of n output positions over m source positions.
inline std::vector<PoidsSurface> poidsSurface(int m, int n) {
    std::vector<PoidsSurface> out(size_t(std::max(n, 0)));
    const double pas = double(m) / double(n);
    for (int i = 0; i < n; ++i) {
        const double a = i * pas;
        const double b = std::min(double(m), (i + 1) * pas);
        const int debut = std::min(m - 1, int(std::floor(a)));
        const int fin = std::min(m, int(std::ceil(b)));
        PoidsSurface& p = out[size_t(i)];
        p.premier = debut;
        double somme = 0;
        for (int s = debut; s < std::max(fin, debut + 1); ++s) {
            const double w = std::max(0.0, std::min(b, double(s + 1)) - std::max(a, double(s)));
            p.poids.push_back(float(w));
            somme += w;
        }
        if (somme > 0)
            for (float& w : p.poids) w = float(w / somme);
        else
            p.poids.assign(1, 1.0f);
    }
    return out;
}

}  // namespace detail

// w x h pixels of ch channels to nw x nh (both at least 1). Integer samples
// are rounded to nearest; a size that does not shrink is copied by nearest
// coverage all the same. Output rows spread over the row pool; each sample
// sums its terms in the same order whatever the spread (taps left to right,
// then source rows top to bottom), so the result is the same bits.
template <typename T>
std::vector<T> reechantillonnerSurface(const T* src, int w, int h, int ch, int nw, int nh) {
    const auto px = detail::poidsSurface(w, nw);
    const auto py = detail::poidsSurface(h, nh);
    // The horizontal taps laid flat: output x reads nbX[x] samples from
    // debutX[x], weighted by poidsX[x * pasX ...].
    size_t pasX = 1;
    for (const detail::PoidsSurface& p : px) pasX = std::max(pasX, p.poids.size());
    std::vector<int> debutX(static_cast<size_t>(nw)), nbX(static_cast<size_t>(nw));
    std::vector<float> poidsX(size_t(nw) * pasX, 0.0f);
    bool deuxPrises = true;
    for (int x = 0; x < nw; ++x) {
        const detail::PoidsSurface& p = px[size_t(x)];
        debutX[size_t(x)] = p.premier * ch;
        nbX[size_t(x)] = int(p.poids.size());
        std::copy(p.poids.begin(), p.poids.end(), poidsX.begin() + std::ptrdiff_t(size_t(x) * pasX));
        deuxPrises = deuxPrises && p.poids.size() == 2;
    }
    std::vector<T> out(size_t(nw) * nh * ch);
    auto lignes = [&](int y0, int y1) {
        std::vector<float> ligne(size_t(nw) * ch);
        std::vector<float> accum(size_t(nw) * ch);
        for (int y = y0; y < y1; ++y) {
            std::fill(accum.begin(), accum.end(), 0.0f);
            const detail::PoidsSurface& vy = py[size_t(y)];
            for (size_t k = 0; k < vy.poids.size(); ++k) {
                const T* s = src + size_t(vy.premier + int(k)) * w * ch;
                if (deuxPrises && ch == 3) {
                    // Halving RGB: two taps for every output.
                    for (int x = 0; x < nw; ++x) {
                        const T* a = s + debutX[size_t(x)];
                        const float w0 = poidsX[size_t(x) * pasX];
                        const float w1 = poidsX[size_t(x) * pasX + 1];
                        float* l = ligne.data() + size_t(x) * 3;
                        for (int c = 0; c < 3; ++c) {
                            float v = 0;
                            v += w0 * float(a[c]);
                            v += w1 * float(a[3 + c]);
                            l[c] = v;
                        }
                    }
                } else if (deuxPrises) {
                    for (int x = 0; x < nw; ++x) {
                        const T* a = s + debutX[size_t(x)];
                        const float w0 = poidsX[size_t(x) * pasX];
                        const float w1 = poidsX[size_t(x) * pasX + 1];
                        for (int c = 0; c < ch; ++c) {
                            float v = 0;
                            v += w0 * float(a[c]);
                            v += w1 * float(a[ch + c]);
                            ligne[size_t(x) * ch + c] = v;
                        }
                    }
                } else {
                    for (int x = 0; x < nw; ++x) {
                        const T* a = s + debutX[size_t(x)];
                        const float* pw = poidsX.data() + size_t(x) * pasX;
                        const int n = nbX[size_t(x)];
                        for (int c = 0; c < ch; ++c) {
                            float v = 0;
                            for (int j = 0; j < n; ++j) v += pw[j] * float(a[size_t(j) * ch + c]);
                            ligne[size_t(x) * ch + c] = v;
                        }
                    }
                }
                const float wy = vy.poids[k];
                for (size_t i = 0; i < accum.size(); ++i) accum[i] += wy * ligne[i];
            }
            T* d = out.data() + size_t(y) * nw * ch;
            for (size_t i = 0; i < accum.size(); ++i) {
                if constexpr (std::is_floating_point_v<T>) {
                    d[i] = accum[i];
                } else {
                    const float v = std::floor(accum[i] + 0.5f);
                    d[i] = T(std::clamp(v, 0.0f, float(std::numeric_limits<T>::max())));
                }
            }
        }
    };
    engine::ParallelOptions options;
    options.workPerRow = std::int64_t(w) * ch * std::int64_t(std::max<size_t>(1, py.empty() ? 1 : py[0].poids.size()));
    options.minWorkPerThread = 1 << 18;
    engine::parallelForRows(nh, lignes, options);
    return out;
}

}  // namespace vantorel
