#pragma once
// e^x for x <= 0 in double precision, on two lanes (D2) or on one double,
// the same operations in both, so the same bits: within 1e-13 relative of
// std::exp, 0 below -708 and exactly 1 at 0. x = (64 e + j) ln 2 / 64 + r
// with |r| <= ln 2 / 128, so e^x = 2^e 2^(j/64) e^r, e^r by its Taylor series
// to r^4. For softmax weights, where x is a logit less its maximum.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/compute/simd.h"

namespace vantorel::engine::fastmath {

namespace expneg_detail {

// 2^(j/64) for j = 0..63.
inline const double* puissancesDeDeux() {
    static const std::array<double, 64> t = [] {
        std::array<double, 64> v{};
        for (int j = 0; j < 64; ++j) v[std::size_t(j)] = std::exp2(j / 64.0);
        return v;
    }();
    return t.data();
}

constexpr double kBorne = -708.0;
constexpr double kDecalage = 6755399441055744.0;  // 1.5 x 2^52: rounds to an integer
constexpr double k64SurLn2 = 92.332482616893656768;
constexpr double kLn2Haut = 6.93147180369123816490e-01 / 64, kLn2Bas = 1.90821492927058770002e-10 / 64;

inline std::uint64_t bitsDe(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double deBits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The degree-4 Taylor polynomial of e^r on the reduced range, for one
// double or two lanes.
template <class T>
inline T polynome(T r) {
    T p = r * (1.0 / 24) + 1.0 / 6;
    p = p * r + 0.5;
    p = p * r + 1.0;
    return p * r + 1.0;
}

}  // namespace expneg_detail

// One double.
inline double expNegatif(double x) {
    using namespace expneg_detail;
    const bool dessous = x < kBorne;
    x = x > kBorne ? x : kBorne;
    const double t = x * k64SurLn2 + kDecalage;
    const double n = t - kDecalage;
    const double r = (x - n * kLn2Haut) - n * kLn2Bas;
    const double p = polynome(r);
    // n is at least -65371: biased by 2048 x 64 it is positive, so the
    // shift gives e + 2048.
    const std::uint64_t biais = (bitsDe(t) - bitsDe(kDecalage)) + 131072u;
    const std::uint64_t j = biais & 63u;
    const double deux = deBits(((biais >> 6) - 1025u) << 52);
    return dessous ? 0.0 : (p * puissancesDeDeux()[j]) * deux;
}

// Two lanes.
inline simd::D2 expNegatif(simd::D2 x) {
    using namespace expneg_detail;
    using simd::D2;
    using simd::Q2;
    const D2 borne = D2{} + kBorne, decalage = D2{} + kDecalage;
    const simd::L2 dessous = x < borne;
    x = simd::select<D2>(x > borne, x, borne);
    const D2 t = x * k64SurLn2 + decalage;
    const D2 n = t - decalage;
    const D2 r = (x - n * kLn2Haut) - n * kLn2Bas;
    const D2 p = polynome(r);
    const Q2 biais = (reinterpret_cast<Q2>(t) - reinterpret_cast<Q2>(decalage)) + 131072u;
    const Q2 j = biais & 63u;
    const D2 deux = reinterpret_cast<D2>(((biais >> 6) - 1025u) << 52);
    const double* table = puissancesDeDeux();
    const D2 fraction = {table[j[0]], table[j[1]]};
    return reinterpret_cast<D2>(~dessous & reinterpret_cast<simd::L2>((p * fraction) * deux));
}

}  // namespace vantorel::engine::fastmath
