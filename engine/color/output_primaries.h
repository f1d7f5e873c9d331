#pragma once
// The frame of the Rec.2020 working space (render version 2 on): linear sRGB
// sources enter it, and the output stage leaves it for the chosen primaries
// with a soft clip that desaturates towards the pixel's luminance.

#include <array>
#include <cstddef>

#include "engine/compute/image_f32.h"
#include "engine/compute/mat3.h"
#include "engine/compute/render_types.h"

namespace vantorel::engine {

namespace primaires_detail {

struct Xy {
    double x;
    double y;
};

constexpr std::array<double, 3> xyzOf(Xy c) { return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}; }

// RGB to XYZ from the primaries' and the white's chromaticities.
constexpr Mat3 rgbToXyz(Xy r, Xy g, Xy b, Xy white) {
    const auto xr = xyzOf(r), xg = xyzOf(g), xb = xyzOf(b), w = xyzOf(white);
    const Mat3 p{xr[0], xg[0], xb[0], xr[1], xg[1], xb[1], xr[2], xg[2], xb[2]};
    const auto [s0, s1, s2] = mat3::apply(*mat3::inverse(p), w);
    return {p[0] * s0, p[1] * s1, p[2] * s2, p[3] * s0, p[4] * s1, p[5] * s2, p[6] * s0, p[7] * s1, p[8] * s2};
}

// Bradford chromatic adaptation from one white to another.
constexpr Mat3 bradford(Xy from, Xy to) {
    const Mat3 mb{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    const auto wf = xyzOf(from), wt = xyzOf(to);
    const Vec3 cf = mat3::apply(mb, wf), ct = mat3::apply(mb, wt);
    const Mat3 d{ct[0] / cf[0], 0, 0, 0, ct[1] / cf[1], 0, 0, 0, ct[2] / cf[2]};
    return mat3::product(*mat3::inverse(mb), mat3::product(d, mb));
}

inline constexpr Xy kD65{0.3127, 0.3290};
inline constexpr Xy kD50{0.3457, 0.3585};
inline constexpr Mat3 kRec2020ToXyz = rgbToXyz({0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, kD65);
inline constexpr Mat3 kSrgbToXyz = rgbToXyz({0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, kD65);
inline constexpr Mat3 kDisplayP3ToXyz = rgbToXyz({0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, kD65);
inline constexpr Mat3 kAdobeRgbToXyz = rgbToXyz({0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, kD65);
inline constexpr Mat3 kProPhotoToXyzD50 = rgbToXyz({0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}, kD50);

}  // namespace primaires_detail

// Linear Rec.2020 to each target's linear RGB, single precision, row-major.
inline constexpr std::array<float, 9> kMatRec2020ToSrgb =
    mat3::toFloat(mat3::product(*mat3::inverse(primaires_detail::kSrgbToXyz), primaires_detail::kRec2020ToXyz));
inline constexpr std::array<float, 9> kMatRec2020ToDisplayP3 =
    mat3::toFloat(mat3::product(*mat3::inverse(primaires_detail::kDisplayP3ToXyz), primaires_detail::kRec2020ToXyz));
inline constexpr std::array<float, 9> kMatRec2020ToAdobeRgb =
    mat3::toFloat(mat3::product(*mat3::inverse(primaires_detail::kAdobeRgbToXyz), primaires_detail::kRec2020ToXyz));
inline constexpr std::array<float, 9> kMatRec2020ToProPhoto = mat3::toFloat(
    mat3::product(*mat3::inverse(primaires_detail::kProPhotoToXyzD50),
                  mat3::product(primaires_detail::bradford(primaires_detail::kD65, primaires_detail::kD50),
                                primaires_detail::kRec2020ToXyz)));
// The inverse of the sRGB matrix above, built the same way.
inline constexpr std::array<float, 9> kMatSrgbToRec2020 =
    mat3::toFloat(mat3::product(*mat3::inverse(primaires_detail::kRec2020ToXyz), primaires_detail::kSrgbToXyz));

// Luminance weights of the targets (the Y row of each RGB-to-XYZ matrix;
// ProPhoto at D50), used by the soft clip.
inline constexpr LumaCoeffs kLumaDisplayP3{0.2289746f, 0.6917385f, 0.0792869f};
inline constexpr LumaCoeffs kLumaAdobeRgb{0.2973450f, 0.6273636f, 0.0752915f};
inline constexpr LumaCoeffs kLumaProPhoto{0.2880711f, 0.7118432f, 0.0000857f};

// Linear sRGB to linear Rec.2020 in place; each result is clamped to [0, 1].
void srgbVersRec2020(ImageF32& image);
// The same on n interleaved pixels. Any thread.
void srgbVersRec2020Ligne(float* p, std::size_t n);
// Linear Rec.2020 to linear sRGB with the soft clip (no upper clamp).
void rec2020VersSrgbEcretageDoux(ImageF32& image);
// To the given output primaries with the soft clip: Srgb, DisplayP3,
// AdobeRgb, and ProPhoto for any other value.
void rec2020VersCibleEcretageDoux(ImageF32& image, PrimairesSortie primaries);
// The same on n interleaved pixels, with the image form's bits. Any thread.
void rec2020VersCibleEcretageDouxLigne(float* p, std::size_t n, PrimairesSortie primaries);

}  // namespace vantorel::engine
