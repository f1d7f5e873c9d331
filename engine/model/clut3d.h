#pragma once
// Three-dimensional colour look-up table shared by the film simulation, the
// LUT file codecs and the restored resources of a catalogue.

#include <cstdint>
#include <vector>

namespace vantorel::engine {

// A cube of output RGB triples on a regular grid over [0, 1] per input axis.
// Grid point (r, g, b) starts at float index ((b * size + g) * size + r) * 3:
// red fastest, then green, then blue (the .cube and Hald order). Usable only
// when size >= 2 and values holds exactly size^3 * 3 floats; the empty record
// (size 0) means no table. Built once, then shared read-only.
struct Clut3D {
    uint32_t size = 0;
    std::vector<float> values;

    bool operator==(const Clut3D&) const = default;
};

}  // namespace vantorel::engine
