#pragma once
// Local adjustment masks of the develop record ("masks" in its JSON text).
// A mask selects part of the image by its own shape or by an ordered list of
// components, and carries its own adjustments and effects. Coordinates are
// normalised to the image: x from 0 (left) to 1 (right), y from 0 (top) to 1
// (bottom). Values are stored as given: the engine clamps where it uses them.
// Plain values; copy them to hand them to another thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/tone_groups.h"
#include "engine/model/raster_mask.h"

namespace vantorel::engine {

struct LocalMask {
    // Stored as its name ("linear", "radial"...); a value outside 1..6 is
    // written "linear".
    enum class Type : int32_t {
        Linear = 0,     // gradient from (x1, y1), weight 0, to (x2, y2), weight 1
        Radial = 1,     // ellipse cx, cy, rx, ry with feather
        Brush = 2,      // dabs
        Luminance = 3,  // band lumMin..lumMax softened by lumFeather
        Color = 4,      // hues around hueDeg within hueRange, from saturation satMin
        Raster = 5,     // raster weights
        Depth = 6,      // depth band of a depth map
    };
    // How a component combines with the running weight: Add keeps the larger,
    // Sub multiplies by 1 - t, Inter multiplies by t.
    enum class ComponentOp : int32_t { Add = 0, Sub = 1, Inter = 2 };

    struct BrushDab {
        double x = 0;
        double y = 0;
        double radius = 0.05;   // fraction of the image width (at least 0.0001)
        double hardness = 0.5;  // 0..1, share of the radius at full weight
        double flow = 1;        // 0..1, how much one dab adds
        double density = 1;     // 0..1, the weight a dab can build up to
        bool erase = false;     // removes weight instead of adding it

        bool operator==(const BrushDab&) const = default;
    };

    // One shape of a combined mask; its members mean what the mask's
    // like-named members mean.
    struct Component {
        Type type = Type::Linear;
        ComponentOp op = ComponentOp::Add;
        bool invert = false;  // the component's weight t becomes 1 - t
        double x1 = 0;
        double y1 = 0;
        double x2 = 0;
        double y2 = 1;
        double cx = 0.5;
        double cy = 0.5;
        double rx = 0.3;
        double ry = 0.3;
        double feather = 0.5;
        std::vector<BrushDab> dabs;
        double lumMin = 0;
        double lumMax = 1;
        double lumFeather = 0.1;
        double hueDeg = 0;
        double hueRange = 30;
        double satMin = 0.1;
        ops::RasterMaskData raster;

        bool operator==(const Component&) const = default;
    };

    // Optional limit of a depth band to a sphere around (x, y); radius 0..2,
    // 0 for none.
    struct Volume {
        double x = 0.5;
        double y = 0.5;
        double radius = 0;

        bool operator==(const Volume&) const = default;
    };

    struct Depth {
        std::string map;      // depth-map path loaded when the engine is handed none
        std::string mapHash;  // fingerprint that map must carry; empty accepts any
        double min = 0;       // band edges 0..1, the smaller is the lower edge
        double max = 0.5;
        double feather = 0.1;  // softness of the band edges, 0..0.5
        Volume volume;

        bool operator==(const Depth&) const = default;
    };

    struct Adjust {
        double exposure = 0;  // EV, -4..4
        double contrast = 0;  // the others -100..100
        double highlights = 0;
        double shadows = 0;
        double saturation = 0;
        double temperature = 0;  // warm positive
        double clarity = 0;
        // Points (input, output) on 0..255; empty, or exactly (0, 0) and
        // (255, 255), changes nothing.
        std::vector<CurvePoint> curve;
        double tcHue = 0;    // targeted colour: centre hue, degrees 0..360
        double tcRange = 30;  // hue distance at which the shifts fade, 1..180
        double tcHueShift = 0;  // -100..100; 100 turns the hue by 60 degrees
        double tcSatShift = 0;
        double tcLumShift = 0;

        bool operator==(const Adjust&) const = default;
    };

    // Local forms of the grain, halation, diffusion, depth fog and neural
    // deblurring; each acts only when switched on (amount or densite above 0,
    // deflou actif with force above 0).
    struct Effets {
        struct GrainMasque {
            double amount = 0;
            double size = 25;
            double frequency = 50;
            double tonal = 0;
            double chroma = 0;
            bool operator==(const GrainMasque&) const = default;
        };
        struct HalationMasque {
            double amount = 0;
            double threshold = 20;
            bool operator==(const HalationMasque&) const = default;
        };
        struct DiffusionMasque {
            double amount = 0;
            double threshold = 30;
            bool operator==(const DiffusionMasque&) const = default;
        };
        struct AtmosphereMasque {
            double densite = 0;
            double etendue = 86;
            double teinte = 210;
            double saturation = 16;
            bool brume = false;
            bool operator==(const AtmosphereMasque&) const = default;
        };
        struct DeflouMasque {
            bool actif = false;
            double force = 100;
            bool operator==(const DeflouMasque&) const = default;
        };

        GrainMasque grain;
        HalationMasque halation;
        DiffusionMasque diffusion;
        AtmosphereMasque atmosphere;
        DeflouMasque deflou;

        bool operator==(const Effets&) const = default;
    };

    Type type = Type::Linear;  // shape used when there are no components
    bool inverted = false;     // w becomes 1 - w before edgeAmount and featherRadius
    double opacity = 100;      // percent; 0 or less disables, above 100 acts as 100
    std::string name;          // UTF-8, shown in the mask list
    bool visible = true;
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 1;
    double cx = 0.5;
    double cy = 0.5;
    double rx = 0.3;       // fraction of the width
    double ry = 0.3;       // fraction of the height
    double feather = 0.5;  // 0..1: full weight inside the ellipse shrunk by 1 - feather
    std::vector<BrushDab> dabs;  // in painting order
    double lumMin = 0;
    double lumMax = 1;
    double lumFeather = 0.1;  // 0..0.5
    double hueDeg = 0;        // 0..360
    double hueRange = 30;     // degrees at which the weight reaches 0 (at least 1)
    double satMin = 0.1;      // saturation from which the weight is full (at least 0.001)
    ops::RasterMaskData raster;
    // Luminance limit of the finished weight, 0..1.
    double rangeLumMin = 0;
    double rangeLumMax = 1;
    // When not empty, the weight comes from these instead of the own shape.
    std::vector<Component> components;
    double featherRadius = 0;  // blur of the weights, 0..100; 100 is 4 % of the shorter side
    double edgeAmount = 0;     // -100..100: grows or shrinks by up to 4 % of the shorter side
    Depth depth;
    Adjust adjust;
    Effets effets;

    bool operator==(const LocalMask&) const = default;
};

// Text of a type or an operation as the develop text stores it, and back:
// an exact, case-sensitive name; anything else reads as Linear or Add.
const char* localMaskTypeText(LocalMask::Type type);
LocalMask::Type localMaskTypeFromText(const std::string& text);
const char* localMaskOpText(LocalMask::ComponentOp op);
LocalMask::ComponentOp localMaskOpFromText(const std::string& text);

}  // namespace vantorel::engine
