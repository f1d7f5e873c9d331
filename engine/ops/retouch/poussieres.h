#pragma once
// Sensor-dust detection: small, soft, round spots slightly darker than
// their smooth surroundings, each with a proposed clean source, and the
// heal spots that remove them.

#include <vector>

#include "engine/model/image_buffer.h"
#include "engine/model/retouch_groups.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// One detected spot. Centre as fractions of the width and height; radius
// and source offset as fractions of the width; contraste is the relative
// darkness (ring mean - core mean) / ring mean.
struct Poussiere {
    double cx = 0;
    double cy = 0;
    double rayon = 0;
    double dx = 0;
    double dy = 0;
    double contraste = 0;
};

// At most 60 spots, strongest first. The image (16-bit, at least 3
// channels, buffer of exactly width * height * channels samples) is first
// reduced by whole blocks so that its long side is at most 3000. Empty for
// an unusable or too small image (plane under 32 x 32), too few smooth
// areas to estimate the noise, or cancellation (flag may be null). Any
// thread; the blurs use the row pool.
std::vector<Poussiere> detecterPoussieres(const ImageBuffer& image, const CancelToken* cancel);

// The same on a gamma-encoded luminance plane (values 0..1) of W x H.
std::vector<Poussiere> detecterPoussieres(const std::vector<float>& plane, int W, int H,
                                          const CancelToken* cancel);

// One "heal" spot of generation 2 per dust spot, in the same order.
std::vector<HealSpot> correctifsPoussieres(const std::vector<Poussiere>& spots);

// Mean, population deviation and count of the plane's pixels (k, i) whose
// distance to (cx, cy) lies in [rMin, rMax]; mean -1 and count 0 when none.
struct StatsAnneau {
    double moyenne = -1;
    double ecart = 0;
    long compte = 0;
};
StatsAnneau statistiquesAnneau(const std::vector<float>& plane, int W, int H, double cx, double cy, double rMin,
                               double rMax);

}  // namespace vantorel::engine::ops
