#pragma once
// A smooth one-dimensional function tabulated for pixel loops: 1024 linear
// segments per octave over [2^e0, 2^e1), the exact function outside. Nodes
// hold the function's own values; between them the error is that of linear
// interpolation on a 1/1024-octave step (below 5e-7 relative for the power
// and exponential curves of the renderings). Built once, then read-only:
// any number of threads may evaluate it.

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

class TableFonction {
public:
    TableFonction(float (*f)(float), int e0, int e1) : f_(f) {
        lo_ = std::bit_cast<float>(uint32_t(127 + e0) << 23);
        hi_ = std::bit_cast<float>(uint32_t(127 + e1) << 23);
        base_ = std::bit_cast<uint32_t>(lo_);
        const uint32_t n = uint32_t(e1 - e0) << kBits;
        t_.resize(n + 1);
        for (uint32_t k = 0; k <= n; ++k) t_[k] = f(std::bit_cast<float>(base_ + (k << kDecalage)));
    }

    float operator()(float x) const {
        if (!(x >= lo_ && x < hi_)) return f_(x);
        const uint32_t d = std::bit_cast<uint32_t>(x) - base_;
        const uint32_t i = d >> kDecalage;
        const float f = float(d & kMasque) * (1.0f / float(1u << kDecalage));
        return t_[i] + (t_[i + 1] - t_[i]) * f;
    }

    // Four values at once: the same operations per lane, so the same bits.
    simd::F4 operator()(simd::F4 x) const {
        const simd::I4 dedans = (x >= lo_) & (x < hi_);
        const simd::U4 d = reinterpret_cast<simd::U4>(x) - base_;
        const simd::U4 i = reinterpret_cast<simd::U4>(dedans) & (d >> kDecalage);
        const simd::F4 f = __builtin_convertvector(reinterpret_cast<simd::I4>(d & kMasque), simd::F4) *
                           (1.0f / float(1u << kDecalage));
        const simd::F4 a{t_[i[0]], t_[i[1]], t_[i[2]], t_[i[3]]};
        const simd::F4 b{t_[i[0] + 1], t_[i[1] + 1], t_[i[2] + 1], t_[i[3] + 1]};
        simd::F4 r = a + (b - a) * f;
        if (!(dedans[0] & dedans[1] & dedans[2] & dedans[3]))
            for (int l = 0; l < 4; ++l)
                if (!dedans[l]) r[l] = f_(x[l]);
        return r;
    }

private:
    static constexpr int kBits = 10;               // segments per octave: 2^kBits
    static constexpr int kDecalage = 23 - kBits;   // mantissa bits inside one segment
    static constexpr uint32_t kMasque = (1u << kDecalage) - 1;
    float (*f_)(float);
    float lo_, hi_;
    uint32_t base_;
    std::vector<float> t_;
};

}  // namespace vantorel::engine::ops
