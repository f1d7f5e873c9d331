#pragma once
// Tone, curve and colour setting groups of the develop record. Values are
// slider units as the develop panel shows them; the record never clamps them.
// Plain values: any thread may read a copy.

#include <vector>

namespace vantorel::engine {

// Four zone amounts (the panel's "Ombres", "Sombres", "Clairs", "Hautes
// lumières") and the three zone boundaries, on a 0..100 scale. Neutral when
// the four amounts are 0, whatever the boundaries.
struct ParametricCurve {
    double shadows = 0;
    double darks = 0;
    double lights = 0;
    double highlights = 0;
    double shadowSplit = 25;
    double midtoneSplit = 50;
    double highlightSplit = 75;
    bool operator==(const ParametricCurve&) const = default;
};

// One point of a point curve, both on a 0..255 scale.
struct CurvePoint {
    double x = 0;  // input
    double y = 0;  // output
    bool operator==(const CurvePoint&) const = default;
};

// One band of the HSL mixer (0 = no change). Band indices: 0 red, 1 orange,
// 2 yellow, 3 green, 4 aqua, 5 blue, 6 purple, 7 magenta.
struct HslBand {
    double hue = 0;
    double sat = 0;
    double lum = 0;
    bool operator==(const HslBand&) const = default;
};

// One colour-grading wheel: hue in degrees (the panel wraps it into 0..360),
// saturation (the panel shows 0..100) and luminance shift.
struct ColorGradeWheel {
    double hue = 0;
    double sat = 0;
    double lum = 0;
    bool operator==(const ColorGradeWheel&) const = default;
};

// Three tonal wheels and a global one. blending (the panel's "Fusion") is the
// overlap of the tonal ranges; balance ("Équilibre") weighs the shadows wheel
// against the highlights wheel.
struct ColorGrading {
    ColorGradeWheel shadows;
    ColorGradeWheel midtones;
    ColorGradeWheel highlights;
    ColorGradeWheel global;
    double blending = 50;
    double balance = 0;
    bool operator==(const ColorGrading&) const = default;
};

// Split toning: a hue and saturation for the highlights and for the shadows,
// and the balance between them; all 0 by default.
struct SplitToning {
    double highlightHue = 0;
    double highlightSaturation = 0;
    double shadowHue = 0;
    double shadowSaturation = 0;
    double balance = 0;
    bool operator==(const SplitToning&) const = default;
};

// True when the parametric curve changes nothing: its four zone amounts are 0.
bool isNeutral(const ParametricCurve& curve);

// True when a point curve changes nothing: no points, or exactly two points,
// the first at or below (0, 0) and the second at or above (255, 255).
bool isIdentityCurve(const std::vector<CurvePoint>& points);

}  // namespace vantorel::engine
