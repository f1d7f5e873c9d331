#pragma once
// Retouching entries of the develop record: healing, cloning and
// resynthesis spots and strokes ("heals") and generative-fill layers
// ("genFills"), each list applied in order.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/raster_mask.h"

namespace vantorel::engine {

// One point of a healing stroke, normalised to the image (0..1 from the
// left and top edges).
struct HealStrokePoint {
    double x = 0;
    double y = 0;

    bool operator==(const HealStrokePoint&) const = default;
};

// A healing, cloning or resynthesis spot or stroke. Positions are fractions
// of the image (x of the width, y of the height); lengths are fractions of
// the image width.
struct HealSpot {
    int32_t mode = 1;        // 0 clone, 1 heal, 2 resynthesis
    double cx = 0.5;         // spot centre
    double cy = 0.5;
    double radius = 0.05;    // fraction of the width, applied as at least half a pixel
    double dx = 0.08;        // clone and heal: source offset, fraction of the width
    double dy = 0;           // also a fraction of the width
    double feather = 0.5;    // edge softness 0..1
    double opacity = 100;    // percent; 0 or less disables, above 100 acts as 100
    uint32_t seed = 0;       // resynthesis random seed
    std::vector<HealStrokePoint> stroke;  // not empty: covers this path instead of a disc
    int32_t render = 2;      // generation: 0 oldest, 1 membrane blending, 2 improved

    bool operator==(const HealSpot&) const = default;
};

// A generative-fill layer: an AI-made square patch pasted over a square
// window of the image, optionally through a blending mask.
struct GenFillSettings {
    ops::RasterMaskData mask;  // weights over the window; empty pastes the whole patch
    OctetsPartages px;         // side * side RGB pixels, 3 bytes each, rows from the top
    uint32_t side = 0;         // patch side in pixels
    double wx = 0;             // window left edge, fraction of the image width
    double wy = 0;             // window top edge, fraction of the image height
    double ws = 0;             // window side, fraction of the image width
    std::string model;         // identifier of the model that made the patch, not rendered

    bool operator==(const GenFillSettings&) const = default;
};

}  // namespace vantorel::engine

namespace vantorel::engine::ops {

// Whether the engine can paste this layer: side > 0, px holds exactly
// side * side * 3 bytes (computed without overflow), a finite window with
// ws > 0, wx + ws > 0, wy + ws > 0, wx < 1, wy < 1, and a mask that is empty
// or holds exactly width * height weights. Any thread.
bool genFillUtilisable(const GenFillSettings& fill);

}  // namespace vantorel::engine::ops
