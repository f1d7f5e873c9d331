#pragma once
// The engine's 3 x 3 matrices: colour conversions, chromatic adaptation,
// projective warps. Row-major doubles, applied to column vectors. Every
// function is constexpr and reentrant; results are the same bits at compile
// time and at run time (the engine builds without floating-point
// contraction).

#include <array>
#include <optional>

namespace vantorel::engine {

// Element (i, j) at [3 i + j].
using Mat3 = std::array<double, 9>;
using Vec3 = std::array<double, 3>;

namespace mat3 {

inline constexpr Mat3 kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

constexpr Mat3 diagonal(double a, double b, double c) { return {a, 0, 0, 0, b, 0, 0, 0, c}; }

// a b: entry (i, j) is (a(i,0) b(0,j) + a(i,1) b(1,j)) + a(i,2) b(2,j).
constexpr Mat3 product(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    return r;
}

// m v, each row summed left to right.
[[gnu::always_inline]] constexpr Vec3 apply(const Mat3& m, const Vec3& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// The same on three doubles; `in` and `out` may not overlap.
constexpr void apply(const Mat3& m, const double* in, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = m[i * 3] * in[0] + m[i * 3 + 1] * in[1] + m[i * 3 + 2] * in[2];
}

// Expansion along the first row: m0 c00 + m1 c01 + m2 c02 with the
// cofactors c00 = m4 m8 - m5 m7, c01 = m5 m6 - m3 m8, c02 = m3 m7 - m4 m6.
constexpr double determinant(const Mat3& m) {
    const double c00 = m[4] * m[8] - m[5] * m[7];
    const double c01 = m[5] * m[6] - m[3] * m[8];
    const double c02 = m[3] * m[7] - m[4] * m[6];
    return m[0] * c00 + m[1] * c01 + m[2] * c02;
}

// The inverse by cofactors, each entry its cofactor divided by the
// determinant; nothing when the determinant is zero, not finite, or smaller
// in magnitude than minAbsDet (>= 0).
constexpr std::optional<Mat3> inverse(const Mat3& m, double minAbsDet = 0.0) {
    const double det = determinant(m);
    const double size = det < 0 ? -det : det;
    if (!(det - det == 0.0) || !(size > 0.0) || size < minAbsDet) return std::nullopt;
    return Mat3{(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                (m[0] * m[4] - m[1] * m[3]) / det};
}

// Each entry rounded to single precision.
constexpr std::array<float, 9> toFloat(const Mat3& m) {
    std::array<float, 9> f{};
    for (int i = 0; i < 9; ++i) f[i] = static_cast<float>(m[i]);
    return f;
}

}  // namespace mat3

}  // namespace vantorel::engine
