// The area reduction of decoded pictures against the plain one-thread form
// it replaced: the same bits for every sample type, channel count and size,
// whatever the row pool does with the rows.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/decode/image_resample.h"

namespace vantorel {
namespace {

// The reduction as it was written first: one thread, the taps read through
// the weight lists.
template <typename T>
std::vector<T> reductionReference(const T* src, int w, int h, int ch, int nw, int nh) {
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

template <typename T>
std::vector<T> bruit(size_t n, uint32_t graine) {
    std::mt19937 g(graine);
    std::vector<T> v(n);
    for (T& x : v) {
        if constexpr (std::is_floating_point_v<T>)
            x = std::uniform_real_distribution<float>(-0.25f, 4.0f)(g);
        else
            x = T(g() % (uint32_t(std::numeric_limits<T>::max()) + 1));
    }
    return v;
}

template <typename T>
void verifierCommeLaReference(int w, int h, int ch, int nw, int nh) {
    const std::vector<T> src = bruit<T>(size_t(w) * h * ch, uint32_t(w * 131 + h * 7 + ch));
    const std::vector<T> attendu = reductionReference(src.data(), w, h, ch, nw, nh);
    const std::vector<T> obtenu = reechantillonnerSurface(src.data(), w, h, ch, nw, nh);
    ASSERT_EQ(obtenu.size(), attendu.size());
    EXPECT_EQ(std::memcmp(obtenu.data(), attendu.data(), attendu.size() * sizeof(T)), 0);
}

TEST(ReductionSurface, GivesTheBitsOfTheOneThreadFormForEveryTypeAndSize) {
    struct Cas {
        int w, h, ch, nw, nh;
    };
    const Cas cas[] = {
        {8, 6, 3, 4, 3},           // exact halving: two taps everywhere
        {7, 5, 3, 4, 3},           // odd sizes: a short last tap
        {13, 9, 1, 5, 4},          // grey, a ratio that is no integer
        {5, 4, 4, 9, 7},           // four channels, enlarged
        {1, 1, 3, 1, 1},
        {2000, 1200, 3, 1000, 600},  // large enough for the row pool to split
        {1999, 1201, 3, 1000, 601},
        {3000, 17, 1, 7, 3},       // many taps across
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "x" << c.ch << " -> " << c.nw << "x" << c.nh);
        verifierCommeLaReference<uint8_t>(c.w, c.h, c.ch, c.nw, c.nh);
        verifierCommeLaReference<uint16_t>(c.w, c.h, c.ch, c.nw, c.nh);
        verifierCommeLaReference<float>(c.w, c.h, c.ch, c.nw, c.nh);
    }
}

}  // namespace
}  // namespace vantorel
