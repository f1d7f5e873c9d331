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
// coverage all the same.
template <typename T>
std::vector<T> reechantillonnerSurface(const T* src, int w, int h, int ch, int nw, int nh) {
    const auto px = detail::poidsSurface(w, nw);
    const auto py = detail::poidsSurface(h, nh);
    std::vector<float> ligne(size_t(nw) * ch);
    std::vector<float> accum(size_t(nw) * ch);
    std::vector<T> out(size_t(nw) * nh * ch);
    for (int y = 0; y < nh; ++y) {
        std::fill(accum.begin(), accum.end(), 0.0f);
        const detail::PoidsSurface& vy = py[size_t(y)];
        for (size_t k = 0; k < vy.poids.size(); ++k) {
            const T* s = src + size_t(vy.premier + int(k)) * w * ch;
            for (int x = 0; x < nw; ++x) {
                const detail::PoidsSurface& vx = px[size_t(x)];
                for (int c = 0; c < ch; ++c) {
                    float v = 0;
                    for (size_t j = 0; j < vx.poids.size(); ++j)
                        v += vx.poids[j] * float(s[size_t(vx.premier + int(j)) * ch + c]);
                    ligne[size_t(x) * ch + c] = v;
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
    return out;
}

}  // namespace vantorel
