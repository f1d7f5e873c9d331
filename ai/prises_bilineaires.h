#pragma once
// Bilinear taps of one axis at pixel centres, shared by the tools that
// stretch a plane to a graph's input or a graph's output back to a photo.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantorel::ai {

// For output index i of n over a source of m samples: the source position
// s = (i + 0.5) * m / n - 0.5 clamped to [0, m - 1], its integer part, the
// next index (clamped to the last sample) and the fraction s - floor(s),
// computed in double and stored as F.
template <class F>
struct PrisesBilineaires {
    std::vector<int32_t> bas, haut;
    std::vector<F> fraction;
};

template <class F>
PrisesBilineaires<F> prisesBilineaires(int n, int m) {
    PrisesBilineaires<F> p;
    p.bas.resize(std::size_t(n));
    p.haut.resize(std::size_t(n));
    p.fraction.resize(std::size_t(n));
    const double echelle = double(m) / double(n);
    for (int i = 0; i < n; ++i) {
        const double s = std::clamp((i + 0.5) * echelle - 0.5, 0.0, double(m - 1));
        const int r = int(s);
        p.bas[std::size_t(i)] = r;
        p.haut[std::size_t(i)] = std::min(r + 1, m - 1);
        p.fraction[std::size_t(i)] = F(s - r);
    }
    return p;
}

}  // namespace vantorel::ai
