#pragma once
// Straight structures of a photo and the corrections drawn from them: line
// segments and the horizon, the level angle, automatic straightening and
// keystone, and the upright matrices from vanishing points or guides.
//
// Normalised centred coordinates: for a W x H picture with pixel centres at
// integer positions, x = (px - (W - 1) / 2) / R and y = (py - (H - 1) / 2) / R
// with R = max(W - 1, H - 1) / 2: the centre is (0, 0), the longer side
// spans [-1, 1], y grows downwards. Angles are atan2(dy, dx), in degrees.
// Every function is pure (reads the image, keeps no state) and may run on
// any thread; none uses the row pool.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"

namespace vantorel::engine::ops {

struct SegmentLigne {
    double x1 = 0, y1 = 0;  // first end point
    double x2 = 0, y2 = 0;  // second end point
    double longueur = 0;    // distance between them
};

struct CandidatHorizon {
    double angle = 0;      // degrees, -8..8 in steps of 0.1; 0 when not found
    double coherence = 0;  // share of the width where the contrast has the horizon's sign, net
    double intensite = 0;  // mean |vertical gradient| of the agreeing hits, at most 0.05
    bool trouve = false;
};

// Straight segments found by region growing on the level-line field of a
// luminance image reduced to about 1000 cells on its long side; empty for
// images below 32 pixels or without structure. In discovery order.
std::vector<SegmentLigne> detecterSegments(const ImageF32& image);

// The dominant nearly horizontal brightness boundary within +-8 degrees
// (signed Hough transform on a reduction to about 480 cells).
CandidatHorizon detecterHorizon(const ImageF32& image);

// Level measured from segments and an optional horizon (null allowed).
struct MesureNiveau {
    double angle = 0;      // correction in degrees (angleDeg convention); 0 when not reliable
    double confiance = 0;  // share of the vote weight supporting it, 0..1
    int32_t votes = 0;
    bool fiable = false;
};
MesureNiveau mesurerNiveau(const std::vector<SegmentLigne>& segments, const CandidatHorizon* horizon);

struct RedressementAuto {
    double angle = 0;  // degrees, clamped to +-45; 0 unless found
    double confiance = 0;
    bool trouve = false;
};
// A straightening angle for the photo (images below 32 pixels: not found).
RedressementAuto autoDeskew(const ImageF32& image);

struct PerspectiveAuto {
    double verticale = 0;    // perspVert units, -100..100; 0 when not found
    double horizontale = 0;  // perspHorz units
    double lignes = 0;       // line-pair estimates used by both families
    bool trouve = false;
};
// Keystone estimate from a Hough transform of gradient directions on a
// sampling of at most about 720 pixels on the long side.
PerspectiveAuto autoPerspective(const ImageF32& image);

// A homogeneous point (x, y, w); w = 0 is a direction.
using PointHomogene = std::array<double, 3>;

// Eigenvector of the smallest eigenvalue of a symmetric 3x3 matrix
// (row-major), by cyclic Jacobi rotations.
PointHomogene vecteurPropreMinimal(const std::array<double, 9>& m);

// The homogeneous point nearest to the lines through each segment's end
// points, in the weighted least-squares sense.
PointHomogene pointMoindresCarres(const std::vector<SegmentLigne>& lignes, const std::vector<double>& poids);

// The upright matrix (row-major, acting on normalised centred source points)
// from a vertical and/or a horizontal vanishing point; hx, hy are the
// picture's half extents. False, out untouched, when it cannot be built.
bool homographieUpright(const std::optional<PointHomogene>& vertical, const std::optional<PointHomogene>& horizontal,
                        double hx, double hy, std::array<double, 9>* out);

// The guided upright matrix from up to four guides (source frame of the
// point mappings, centre-normalised) on a width x height picture; out is
// written only on success.
bool uprightDepuisGuides(const std::vector<DevelopParams::Geometry::Guide>& guides, double width, double height,
                         std::array<double, 9>* out);

// One matrix per upright mode (0 none, 1 auto, 2 guided, 3 level, 4
// verticals, 5 full) with its validity.
struct UprightResult {
    std::array<std::array<double, 9>, 6> matrices{{{1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                   {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                   {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                   {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                   {1, 0, 0, 0, 1, 0, 0, 0, 1},
                                                   {1, 0, 0, 0, 1, 0, 0, 0, 1}}};
    std::array<bool, 6> valides{{true, false, false, false, false, false}};
    double angleNiveau = 0;    // level correction in degrees, 0 when not reliable
    int32_t verticales = 0;    // lines supporting the vertical vanishing point
    int32_t horizontales = 0;  // lines supporting the horizontal one
};

// Vanishing point of the nearly vertical (or horizontal) segments.
struct PointFuite {
    double x = 0, y = 1, w = 0;
    int32_t segments = 0;
    double longueurTotale = 0;
    double etendue = 0;  // spread of the supporting midpoints across the family
    bool valide = false;
};
PointFuite pointFuiteDesSegments(const std::vector<SegmentLigne>& segments, bool vertical);

// The mode matrices from segments of a picture of aspect width / height.
UprightResult uprightDepuisSegments(const std::vector<SegmentLigne>& segments, double aspect,
                                    const CandidatHorizon* horizon);

// Segments, horizon and mode matrices of a photo; images below 32 pixels
// give the default result.
UprightResult analyserUpright(const ImageF32& image);

}  // namespace vantorel::engine::ops
