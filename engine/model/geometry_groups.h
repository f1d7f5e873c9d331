#pragma once
// Geometry and correction groups of the develop record: crop and transforms,
// targeted colour corrections, look match, LCC and negative conversion. Their
// JSON read and write are in geometry_groups.cpp (keys named after the members).
// The record stores any value; the ranges below are applied when rendering.

#include <array>
#include <string>
#include <vector>

namespace vantorel::engine {

// "targetedColors": one correction of a sampled colour range. The defaults
// are the values a reader gives a missing member.
struct TargetedColor {
    double refR = 0.5;  // sampled reference colour
    double refG = 0.5;
    double refB = 0.5;
    double hueRange = 30;
    double satRange = 30;
    double lumRange = 30;
    double softness = 50;  // 0 sharp selection to 100 gradual
    double variance = 50;  // tight on the exact colour or wide to neighbouring shades
    double hueShift = 0;
    double satShift = 0;
    double lumShift = 0;
    bool skin = false;  // "Tons chair (uniformiser)": even towards the sampled colour
    double uniHue = 0;
    double uniChroma = 0;
    double uniLum = 0;
    std::string name;

    bool operator==(const TargetedColor&) const = default;
};

// "matchLook": per-channel CIE L*a*b* statistics of the photo and of the
// reference photo. Neutral unless enabled, strength > 0 and a statistic != 0.
struct MatchLook {
    bool enabled = false;
    double strength = 100;  // 0..100
    std::array<double, 3> srcMean{};
    std::array<double, 3> srcStd{};
    std::array<double, 3> refMean{};
    std::array<double, 3> refStd{};
    std::string refName;

    bool operator==(const MatchLook&) const = default;
};

// "lcc": illumination field per channel measured on a diffusing plate. With
// u = x - 0.5, v = y - 0.5, r2 = u*u + v*v (x, y fractions of the image):
// c0 + c1 u + c2 v + c3 u^2 + c4 u v + c5 v^2 + c6 r2^2 + c7 u r2 + c8 v r2.
struct LccCorrection {
    bool enabled = false;
    std::array<double, 9> coefR{};
    std::array<double, 9> coefG{};
    std::array<double, 9> coefB{};
    std::string refName;  // memorised reference frame

    bool operator==(const LccCorrection&) const = default;
};

// "negative": film negative to positive. Neutral at mode 0.
struct NegativeConversion {
    int mode = 0;  // 0 positive ("off"), 1 colour negative ("couleur"), 2 black and white ("nb")
    double baseR = 0;  // unexposed film base, sampled between two frames
    double baseG = 0;
    double baseB = 0;
    // "generique", "portra", "gold", "nb"; any other text renders as "generique".
    std::string filmType = "generique";
    double trimCyan = 0;     // -100..100; + removes red from the positive
    double trimMagenta = 0;  // -100..100; + removes green
    double trimYellow = 0;   // -100..100; + removes blue

    bool operator==(const NegativeConversion&) const = default;
};

// "geometry": crop, straightening, flips, quarter turns, perspective and
// Upright. Neutral at the defaults.
struct GeometrySettings {
    // A line traced for the guided Upright mode, end points as fractions of
    // the source width and height (before any geometry).
    struct Guide {
        double x1 = 0;
        double y1 = 0;
        double x2 = 0;
        double y2 = 0;

        bool operator==(const Guide&) const = default;
    };

    // Crop edges, fractions of the width (left, right) and height (top, bottom).
    double cropLeft = 0;
    double cropTop = 0;
    double cropRight = 1;
    double cropBottom = 1;
    double angleDeg = 0;  // straightening, degrees; -45..45
    bool flipH = false;
    bool flipV = false;
    int quarterTurns = 0;  // 0..3
    double perspVert = 0;  // -100..100; positive widens the top
    double perspHorz = 0;  // -100..100
    // 0 off ("Désactivé"), 1 "Auto", 2 "Guidé" (from guides), 3 "Niveau",
    // 4 "Vertical", 5 "Complet".
    int upright = 0;
    // 3x3 projective matrix from the Upright analysis, in stored order.
    std::array<double, 9> uprightH{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<Guide> guides;  // four at most
    double rotation = 0;   // degrees; -10..10
    double aspect = 0;     // -100..100; positive widens, negative lengthens
    double echelle = 100;  // scale in the frame, percent; 50..150
    double decalageX = 0;  // -100..100
    double decalageY = 0;  // -100..100
    bool limiterCadre = false;  // "Limiter à l'image": crop kept inside the transformed image

    bool operator==(const GeometrySettings&) const = default;
};

}  // namespace vantorel::engine
