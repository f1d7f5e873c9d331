#pragma once
// Spot removal: clone, heal (clone with a colour-matching membrane) and
// resynthesis of the settings' "heals" list, and the source proposal of the
// develop view.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/image_buffer.h"
#include "engine/model/retouch_groups.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// Applies the spots in list order, each seeing the result of the previous
// ones. Spots with opacity or radius <= 0, any non-finite field, a centre,
// radius or stroke point beyond a million picture widths, or nothing to
// write inside the picture are skipped. A pixel measures only the stroke
// segments within reach of it. The cancel flag (may be null) is tested
// before each spot and inside each resynthesis; spots already applied stay.
// Clone and heal spots of generation 2 keep the grain across their soft
// edge: the local means mix by the edge weight, the details keep their
// strength. Channel values are expected non-negative (the heal membrane
// works on logarithms). Engine options: membraneLinear
// (ARL_MEMBRANE_LINEAR=1) makes the membrane additive, healTrace
// (ARL_HEAL_TRACE=1) writes one trace file per resynthesised spot in the
// temporary folder (healTracePath). Calling thread only; allocates per spot.
void applyHeal(ImageF32& image, const std::vector<HealSpot>& spots, const CancelToken* cancel);

// Proposes a source offset (fractions of the width) for `spot` on `source`,
// ranked by how well the ring around the spot matches the shifted ring;
// `pick` 0 is the best, larger values step through the next ones (wrapping,
// negatives act as 0). False, outputs unchanged, when the image is smaller
// than 3 x 3 or has fewer than 3 channels, the ring holds fewer than 8
// samples, no candidate fits in the image, or an output is null. Any thread.
bool autoPickHealSource(const ImageBuffer& source, const HealSpot& spot, int pick, double* dx, double* dy);

// The distances in radii from pixel positions to the shape of `spot` on a
// W x H picture: first as the spots measure them within a reach of `portee`
// radii (at most two: exact up to it, only larger beyond), then with every
// stroke segment measured. Any thread.
std::vector<std::pair<float, float>> healDistances(const HealSpot& spot, int W, int H,
                                                           const std::vector<std::pair<float, float>>& positions,
                                                           float portee = 2.f);

// The trace file of the resynthesised spot number `index` of one call.
std::string healTracePath(int index);

// Opens `path` for writing, truncated, without ever following a link:
// creates it when absent, replaces only a regular file of the current user
// with a single link, and refuses anything else (link, directory, device,
// pipe, another user's file). Returns a descriptor or -1.
int openTraceFileNoFollow(const std::string& path);

}  // namespace vantorel::engine::ops
