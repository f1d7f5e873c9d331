#pragma once
// The tones' running sums of a statistics walk over packed 8-bit RGB
// samples, each sum taken in sample order: the same bits at every vector
// level (a vector lane is one running sum, never a piece of one). Any thread.

#include <cstddef>
#include <cstdint>

namespace vantorel::engine {

// Added to, one sample after the other.
struct SommesTons {
    double saturation = 0;  // every sample's saturation term
    double r = 0, g = 0, b = 0;  // byte / 255.0 of the mid-tone samples (max byte 6..249)
    double quartR = 0, quartB = 0;  // the same r and b, for the quadrant of the run
};

// Sample i is octets[i] = r | g << 8 | b << 16 (the top byte ignored), i < n.
// unites[v] = v / 255.0; saturations[max * (max + 1) / 2 + min] the term of
// a sample's max and min bytes. Each sum adds, in order, its term of every
// sample: +0.0 for the samples it leaves out, so with sums that start at
// +0.0 and terms >= 0 its bits are those of adding only the ones it takes.
void sommerTons(const uint32_t* octets, std::size_t n, const double* unites, const double* saturations,
                SommesTons& s);

}  // namespace vantorel::engine
