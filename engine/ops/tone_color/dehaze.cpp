#include "engine/ops/tone_color/dehaze.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <mutex>
#include <type_traits>

#include "engine/compute/box_filter.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/plane_pool.h"

namespace vantorel::engine::ops {

namespace {

constexpr uint64_t kDehazeSeedVeil = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kDehazeSeedVeilProxy = 0x4F82338BAED89116ull;
constexpr uint64_t kDehazeMix = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kDehazeAirXor = 0x94D049BB133111EBull;

// Eight estimates keyed by fingerprint; the use counter stamps each hit and
// store, so the smallest stamp is the least recently used (0: empty).
struct DehazeCache {
    struct Slot {
        uint64_t key = 0;
        float value = 0;
        uint64_t stamp = 0;
    };
    std::mutex mutex;
    std::array<Slot, 8> slots{};
    uint64_t uses = 0;
    std::atomic<uint64_t> computed{0};

    bool find(uint64_t key, float* value) {
        for (Slot& s : slots)
            if (s.stamp != 0 && s.key == key) {
                s.stamp = ++uses;
                *value = s.value;
                return true;
            }
        return false;
    }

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
        if (find(key, &stored)) return stored;
        Slot* oldest = &slots[0];
        for (Slot& s : slots)
            if (s.stamp < oldest->stamp) oldest = &s;
        *oldest = {key, value, ++uses};
        return value;
    }
};

DehazeCache& dehazeVeilCache() {
    static DehazeCache cache;
    return cache;
}

DehazeCache& dehazeAirCache() {
    static DehazeCache cache;
    return cache;
}

float dehazeVeilScan(const ImageF32& image) {
    const int w = image.width, h = image.height;
    std::vector<float> minima(static_cast<std::size_t>(h));
    parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* row = image.row(y);
            float m = 1.0f;
            for (int x = 0; x < w; ++x) {
                const float* px = row + 3 * x;
                m = std::min(m, std::min(px[0], std::min(px[1], px[2])));
            }
            minima[static_cast<std::size_t>(y)] = m;
        }
    });
    std::sort(minima.begin(), minima.end());
    const std::size_t idx = std::min(static_cast<std::size_t>(h - 1), static_cast<std::size_t>(std::floor(0.2 * h)));
    return std::clamp(minima[idx], 0.0f, 0.6f);
}

// The box passes of the Gaussian stand-in: double sums, ends repeated.
using DehazeBoite = boite::Regle<boite::Cumul::Double>;

// The blurred dark channel of the image, into `d` (width x height values).
void canalSombreFloute(const ImageF32& image, int size, PlanF32& d) {
    const int w = image.width, h = image.height;
    d.resize(static_cast<std::size_t>(w) * h);
    parallelForRows(h, [&](int y0, int y1) {
        for (std::size_t i = static_cast<std::size_t>(y0) * w; i < static_cast<std::size_t>(y1) * w; ++i) {
            const float* px = image.data.data() + 3 * i;
            const float m = std::min(px[0], std::min(px[1], px[2]));
            d[i] = std::isnan(px[0]) || std::isnan(px[1]) || std::isnan(px[2]) || !(m > 0.0f) ? 0.0f
                   : std::isinf(m)                                                          ? 1.0f
                                                                                            : m;
        }
    });
    detail::flouGaussienPlan(d, w, h, sigmaCanalSombre(size));
}

float airLightFromDarkPlane(const PlanF32& plane) {
    std::vector<float> samples;
    samples.reserve(plane.size() / 7 + 1);
    for (std::size_t i = 0; i < plane.size(); i += 7) samples.push_back(plane[i]);
    if (samples.empty()) return 1.0f;
    const std::size_t n = samples.size();
    const std::size_t pos = std::min(n - 1, static_cast<std::size_t>(std::floor(0.995f * static_cast<float>(n))));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(pos), samples.end());
    return std::max(samples[pos], 0.05f);
}

}  // namespace

namespace detail {

uint64_t dehazeEmpreinte(const ImageF32& image, uint64_t seed) {
    const int w = image.width, h = image.height;
    uint64_t k = ((static_cast<uint64_t>(static_cast<uint32_t>(w)) << 32) | static_cast<uint32_t>(h)) ^ seed;
    const int64_t rows = std::min(h, 256), cols = std::min(w, 256);
    for (int64_t i = 0; i < rows; ++i) {
        const float* row = image.row(static_cast<int>(static_cast<int64_t>(h) * i / rows));
        for (int64_t j = 0; j < cols; ++j) {
            const float* px = row + 3 * (j * w / cols);
            const uint64_t a = static_cast<uint64_t>(std::bit_cast<uint32_t>(px[0])) |
                               (static_cast<uint64_t>(std::bit_cast<uint32_t>(px[1])) << 32);
            const uint64_t f = (k ^ a) * kDehazeMix;
            k = ((f >> 27) ^ static_cast<uint64_t>(std::bit_cast<uint32_t>(px[2])) ^ f) * kDehazeMix;
            k = k ^ (k >> 27);
        }
    }
    return k;
}

int dehazeNiveauProxy(int width, int height) {
    int level = 0;
    while (!(std::max(width >> level, height >> level) <= 256 || (width >> (level + 1)) < 1 ||
             (height >> (level + 1)) < 1))
        ++level;
    return level;
}

ImageF32 proxyDyadique(const ImageF32& image, int level) {
    const int w = image.width >> level, h = image.height >> level;
    ImageF32 out(w, h);
    const int s = 1 << level;
    const double inv = 1.0 / (static_cast<double>(s) * static_cast<double>(s));
    parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                double sum[3] = {0, 0, 0};
                for (int dy = 0; dy < s; ++dy) {
                    const float* src = image.row(y * s + dy) + 3 * static_cast<std::size_t>(x) * s;
                    for (int dx = 0; dx < s; ++dx)
                        for (int c = 0; c < 3; ++c) sum[c] += static_cast<double>(src[3 * dx + c]);
                }
                float* o = out.row(y) + 3 * x;
                for (int c = 0; c < 3; ++c) o[c] = static_cast<float>(sum[c] * inv);
            }
    });
    return out;
}

namespace {

// The plane and the columns' destination swap after each pass: a borrowed
// plane of the pool when the plane is a pool plane, else one of its own type.
template <class Plan>
void flouGaussienPlanT(Plan& plane, int w, int h, float sigma) {
    if (!(sigma > 0.3f) || w <= 0 || h <= 0 || plane.empty()) return;
    const float sp = std::min(sigma, std::max(2.0f * static_cast<float>(std::max(w, h)), 1.0f));
    const int f = static_cast<int>(std::floor(std::sqrt(sp * (12.0f * sp) / 3.0f + 1.0f)));
    const int g = f % 2 == 0 ? f : f + 1;
    const float wl = static_cast<float>(g - 1);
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
                if (r == 0) continue;
                const float* src = a.data();
                float* dst = b.data();
                boite::lignes<DehazeBoite, 1>(&src, &dst, w, boite::Fenetre(r));
                a.swap(b);
            }
            std::copy(a.begin(), a.end(), row);
        }
    });
    PlanEmprunte emprunte(std::is_same_v<Plan, PlanF32> ? plane.size() : 0);
    Plan propre;
    Plan* other = &propre;
    if constexpr (std::is_same_v<Plan, PlanF32>)
        other = &*emprunte;
    else
        propre.resize(plane.size());
    for (int r : radii) {
        if (r == 0) continue;
        float* dst = other->data();
        boite::passeColonnes<DehazeBoite>(plane.data(), w, h, boite::Fenetre(r),
                                          [&](int y, int x0, int m, const float* moyennes) {
                                              std::copy(moyennes, moyennes + m,
                                                        dst + static_cast<std::size_t>(y) * w + x0);
                                          });
        plane.swap(*other);
    }
}

}  // namespace

void flouGaussienPlan(std::vector<float>& plane, int w, int h, float sigma) { flouGaussienPlanT(plane, w, h, sigma); }
void flouGaussienPlan(PlanF32& plane, int w, int h, float sigma) { flouGaussienPlanT(plane, w, h, sigma); }

}  // namespace detail

float sigmaCanalSombre(int size) { return std::max(0.02f * static_cast<float>(std::max(size, 0)), 1.0f); }

uint64_t dehazeVeilComputeCount() { return dehazeVeilCache().computed.load(); }
uint64_t dehazeAirComputeCount() { return dehazeAirCache().computed.load(); }

float estimateDehazeVeil(const ImageF32& image, bool veilFromProxy) {
    if (image.width <= 0 || image.height <= 0) return 0.0f;
    const uint64_t key = detail::dehazeEmpreinte(image, veilFromProxy ? kDehazeSeedVeilProxy : kDehazeSeedVeil);
    return dehazeVeilCache().get(key, [&] {
        const int level = detail::dehazeNiveauProxy(image.width, image.height);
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
            canalSombreFloute(p, std::max(p.width, p.height), dark);
        } else {
            canalSombreFloute(image, std::max(image.width, image.height), dark);
        }
        return airLightFromDarkPlane(dark);
    });
}

void applyDehaze(ImageF32& image, double amount, const LumaCoeffs& luma, bool keepHeadroom, bool veilFromProxy,
                 bool densityHaze) {
    if (amount == 0.0 || !std::isfinite(amount) || image.width <= 0 || image.height <= 0) return;
    const float s = static_cast<float>(std::clamp(amount, -100.0, 100.0)) / 100.0f;
    const float ceiling = keepHeadroom ? std::numeric_limits<float>::infinity() : 1.0f;
    const std::size_t w3 = static_cast<std::size_t>(image.width) * 3;

    if (s < 0.0f) {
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
                        const float t = nan ? 0.0f : std::clamp(m, 0.0f, 1.0f);
                        const float wgt = d * std::pow(t, power);
                        for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c] + wgt * (0.65f - px[c]), 0.0f, ceiling);
                    } else {
                        for (int c = 0; c < 3; ++c)
                            px[c] = std::clamp(px[c] * (1.0f - d) + 0.65f * d, 0.0f, ceiling);
                    }
                }
            }
        });
        return;
    }

    const float veil = estimateDehazeVeil(image, veilFromProxy);
    const float h = s * veil * 0.85f;
    const float k = 1.0f / std::max(1.0f - h, 0.05f);
    const float gamma = 1.0f + 0.3f * s;
    const float a = 1.0f + 0.2f * s;
    std::array<float, 1025> table{};
    for (int i = 0; i < 1024; ++i)
        table[static_cast<std::size_t>(i)] =
            std::pow(std::clamp((static_cast<float>(i) * 0x1p-10f - h) * k, 0.0f, 1.0f), gamma);
    table[1024] = std::pow(std::clamp((1.0f - h) * k, 0.0f, 1.0f), gamma);
    const bool headroom = ceiling > 1.0f;
    auto map = [&](float c) {
        if (headroom && std::isfinite(c) && c > 1.0f) return std::pow(std::max((c - h) * k, 0.0f), gamma);
        const float x = c >= 0.0f && c <= 1.0f ? 1024.0f * c : (c > 1.0f ? 1024.0f : 0.0f);
        const int i = std::min(static_cast<int>(x), 1023);
        const float f = x - static_cast<float>(i);
        return table[static_cast<std::size_t>(i)] * (1.0f - f) + table[static_cast<std::size_t>(i) + 1] * f;
    };
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* row = image.row(y);
            for (std::size_t i = 0; i < w3; i += 3) {
                float* px = row + i;
                const float r = map(px[0]), g = map(px[1]), b = map(px[2]);
                const float yl = luma.r * r + luma.g * g + luma.b * b;
                px[0] = std::clamp(yl + (r - yl) * a, 0.0f, ceiling);
                px[1] = std::clamp(yl + (g - yl) * a, 0.0f, ceiling);
                px[2] = std::clamp(yl + (b - yl) * a, 0.0f, ceiling);
            }
        }
    });
}

void applyDehazeLocal(ImageF32& image, double amount, bool keepHeadroom, float airLight, int size) {
    if (amount == 0.0 || !std::isfinite(amount) || image.width <= 0 || image.height <= 0) return;
    const float s = static_cast<float>(std::clamp(amount, -100.0, 100.0)) / 100.0f;
    const float ceiling = keepHeadroom ? std::numeric_limits<float>::infinity() : 1.0f;
    const std::size_t w3 = static_cast<std::size_t>(image.width) * 3;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* row = image.row(y);
            for (std::size_t i = 0; i < w3; ++i)
                if (!std::isfinite(row[i])) row[i] = row[i] > 0.0f ? 1.0f : 0.0f;
        }
    });
    const float A = airLight > 0.0f && std::isfinite(airLight) ? airLight : estimateDehazeAirLight(image);
    PlanEmprunte Dp(static_cast<std::size_t>(image.width) * image.height);
    canalSombreFloute(image, size < 1 ? std::max(image.width, image.height) : size, *Dp);
    const float* const D = Dp.data();
    const float invA = 1.0f / A;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* row = image.row(y);
            const float* dark = D + static_cast<std::size_t>(y) * image.width;
            for (int x = 0; x < image.width; ++x) {
                float* px = row + 3 * x;
                const float m = std::max(std::min(px[0], std::min(px[1], px[2])), 0.0f);
                const float t = std::clamp(std::min(invA * m, invA * dark[x]), 0.0f, 1.0f);
                if (s > 0.0f) {
                    const float T = std::max(1.0f - 0.95f * s * t, 0.12f);
                    const float u = (1.0f - T) * A;
                    const float invT = 1.0f / T;
                    for (int c = 0; c < 3; ++c) px[c] = std::clamp(invT * (px[c] - u), 0.0f, ceiling);
                } else {
                    const float q = -0.7f * s * (0.35f + 0.65f * t);
                    for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c] + (0.9f * A - px[c]) * q, 0.0f, ceiling);
                }
            }
        }
    });
}

}  // namespace vantorel::engine::ops
