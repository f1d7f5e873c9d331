#pragma once
// Hole filling by texture resynthesis: every hole pixel gets its colour from
// the best-matching 7 x 7 patch elsewhere in the same image, found by a
// randomised nearest-neighbour search over an image pyramid. Deterministic
// for a given seed.

#include <cstdint>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// A filled pixel (dx, dy) and the pixel (sx, sy) its colour was copied from.
struct SynthProvenance {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t sx = 0;
    int32_t sy = 0;
};

struct SynthContribution {
    int32_t sx = 0;
    int32_t sy = 0;
    float poids = 0;  // normalised: the weights of one pixel sum to 1
};

// A filled pixel (dx, dy) and the source pixels that voted for it.
struct SynthVote {
    int32_t dx = 0;
    int32_t dy = 0;
    std::vector<SynthContribution> contributions;
};

// Fills the pixels whose byte in `hole` (width * height, rows from the top)
// is not zero; every other pixel is left as it is. Each hole pixel takes the
// colour of the centre of its best match. True when the hole was filled or
// was empty; false, image unchanged, for a wrong mask size, an empty image,
// no usable source area at some pyramid level, or cancellation. The
// provenance list (may be null) is cleared and filled only on success, one
// record per hole pixel in row-major order. Calling thread only.
bool patchMatchFill(ImageF32& image, const std::vector<uint8_t>& hole, uint32_t seed,
                    std::vector<SynthProvenance>* provenance, const CancelToken* cancel);

// As patchMatchFill, but each hole pixel becomes a weighted vote of every
// overlapping match (weights falling with each match's patch distance),
// which gives smoother fills. Votes (may be null) get one entry per hole
// pixel in row-major order, filled only on success.
bool patchMatchFillVote(ImageF32& image, const std::vector<uint8_t>& hole, uint32_t seed,
                        std::vector<SynthVote>* votes, const CancelToken* cancel);

}  // namespace vantorel::engine::ops
