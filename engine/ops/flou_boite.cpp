#include "engine/ops/flou_boite.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "engine/compute/row_pool.h"
#include "engine/ops/plane_pool.h"

namespace vantorel::engine::ops {

namespace flou_boite_detail {

constexpr int kBande = 64;

// Running box sum along one line of n values read with a stride; `ecrire`
// gets the index and the running sum.
template <class Ecrire>
inline void ligneBoite(const float* src, std::ptrdiff_t pas, int n, int r, Ecrire ecrire) {
    double somme = 0;
    for (int k = -r; k <= r; ++k) somme += src[std::ptrdiff_t(std::clamp(k, 0, n - 1)) * pas];
    for (int x = 0; x < n; ++x) {
        ecrire(x, somme);
        somme += src[std::ptrdiff_t(std::min(x + r + 1, n - 1)) * pas];
        somme -= src[std::ptrdiff_t(std::max(x - r, 0)) * pas];
    }
}

// Vertical pass over a strip of columns [c0, c1): the running sums of all
// its columns advance together, row by row, so each step reads contiguous
// memory. Per column the arithmetic is that of ligneBoite.
template <class Sortie>
void bandeVerticale(const float* src, int width, int height, int r, int c0, int c1, Sortie sortie) {
    double somme[kBande];
    const int n = c1 - c0;
    for (int j = 0; j < n; ++j) somme[j] = 0;
    for (int k = -r; k <= r; ++k) {
        const float* l = src + std::size_t(std::clamp(k, 0, height - 1)) * width + c0;
        for (int j = 0; j < n; ++j) somme[j] += l[j];
    }
    for (int y = 0; y < height; ++y) {
        sortie(y, c0, n, somme);
        const float* a = src + std::size_t(std::min(y + r + 1, height - 1)) * width + c0;
        const float* b = src + std::size_t(std::max(y - r, 0)) * width + c0;
        for (int j = 0; j < n; ++j) somme[j] += a[j];
        for (int j = 0; j < n; ++j) somme[j] -= b[j];
    }
}

void parBandes(int width, const std::function<void(int, int)>& corps) {
    const int bandes = (width + kBande - 1) / kBande;
    auto f = [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) corps(b * kBande, std::min(width, (b + 1) * kBande));
    };
    if (bandes > 1) parallelForRowsImpl(bandes, f);
    else f(0, bandes);
}

void parLignes(int height, const std::function<void(int, int)>& corps) {
    if (height > 1) parallelForRowsImpl(height, corps);
    else corps(0, height);
}

// The box mean with float output factor, in place (the private mean of the
// detail layer).
void moyenneBoite(std::vector<float>& plane, int width, int height, int radius) {
    if (width <= 0 || height <= 0 || radius <= 0 || plane.size() < std::size_t(width) * height) return;
    const float inv = 1.0f / float(2 * radius + 1);
    PlanTravail tmp(std::size_t(width) * height);
    float* t = tmp.data();
    float* p = plane.data();
    parLignes(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* src = p + std::size_t(y) * width;
            float* dst = t + std::size_t(y) * width;
            ligneBoite(src, 1, width, radius, [&](int x, double s) { dst[x] = inv * float(s); });
        }
    });
    parBandes(width, [&](int c0, int c1) {
        bandeVerticale(t, width, height, radius, c0, c1, [&](int y, int c, int n, const double* s) {
            float* dst = p + std::size_t(y) * width + c;
            for (int j = 0; j < n; ++j) dst[j] = inv * float(s[j]);
        });
    });
}

}  // namespace flou_boite_detail

void flouBoite(std::vector<float>& plane, int width, int height, int radius) {
    using namespace flou_boite_detail;
    if (width <= 0 || height <= 0 || radius <= 0 || plane.size() < std::size_t(width) * height) return;
    const double inv = 1.0 / double(2 * radius + 1);
    PlanTravail tmp(std::size_t(width) * height);
    float* t = tmp.data();
    float* p = plane.data();
    parLignes(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* src = p + std::size_t(y) * width;
            float* dst = t + std::size_t(y) * width;
            ligneBoite(src, 1, width, radius, [&](int x, double s) { dst[x] = float(s * inv); });
        }
    });
    parBandes(width, [&](int c0, int c1) {
        bandeVerticale(t, width, height, radius, c0, c1, [&](int y, int c, int n, const double* s) {
            float* dst = p + std::size_t(y) * width + c;
            for (int j = 0; j < n; ++j) dst[j] = float(s[j] * inv);
        });
    });
}

std::vector<float> planLuminance(const ImageF32& image) {
    const std::size_t n = std::size_t(std::max(image.width, 0)) * std::size_t(std::max(image.height, 0));
    if (n == 0) return {};
    std::vector<float> out(n);
    const int w = image.width;
    auto corps = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* p = image.row(y);
            float* o = out.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x, p += 3)
                o[x] = std::fma(0.0722f, p[2], std::fma(0.2126f, p[0], 0.7152f * p[1]));
        }
    };
    flou_boite_detail::parLignes(image.height, corps);
    return out;
}

int rayonRelief(int longSide) { return std::max(1, int(std::lround(double(longSide) * 0.003))); }

std::vector<float> detailAttenue(const std::vector<float>& plane, int width, int height, int radius, float epsilon,
                                 const volatile bool* cancel) {
    using namespace flou_boite_detail;
    if (width <= 0 || height <= 0) return {};
    const std::size_t n = std::size_t(width) * height;
    if (plane.size() != n) return {};
    // m holds the result at the end; s is a pooled scratch plane.
    std::vector<float> m(plane);
    PlanTravail sPlan(n);
    std::vector<float>& s = *sPlan;
    parLignes(height, [&](int y0, int y1) {
        for (std::size_t i = std::size_t(y0) * width; i < std::size_t(y1) * width; ++i) s[i] = plane[i] * plane[i];
    });
    moyenneBoite(m, width, height, radius);
    moyenneBoite(s, width, height, radius);
    if (cancel && *cancel) return {};
    // a into m's place, b into s's place.
    parLignes(height, [&](int y0, int y1) {
        for (std::size_t i = std::size_t(y0) * width; i < std::size_t(y1) * width; ++i) {
            const float mi = m[i];
            const float v = std::max(s[i] - mi * mi, 0.0f);
            const float den = epsilon + v;
            const float a = den > 0.0f ? v / den : 0.0f;  // flat plane with epsilon 0
            m[i] = a;
            s[i] = mi * (1.0f - a);
        }
    });
    moyenneBoite(m, width, height, radius);
    moyenneBoite(s, width, height, radius);
    if (cancel && *cancel) return {};
    parLignes(height, [&](int y0, int y1) {
        for (std::size_t i = std::size_t(y0) * width; i < std::size_t(y1) * width; ++i) {
            const float p = plane[i], a = m[i];
            m[i] = (1.0f - a) * (p - (a * p + s[i]));
        }
    });
    return m;
}

}  // namespace vantorel::engine::ops
