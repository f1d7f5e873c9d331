#pragma once
// Geometry of the picture: quarter turns, mirrors, one projective warp
// (straightening, keystone, upright, fine rotation, scale, shift) and the
// crop; the mappings of single points and circles between its frames; and
// the fitting of the crop inside the warped picture.
//
// Frames of the point mappings (W x H is the photo entering the geometry,
// W' x H' the size after the quarter turns):
//   trame  the photo before turns and mirrors, edge-normalised (0 is the
//          outer edge of the first pixel, 1 that of the last);
//   source the turned and mirrored picture, centre-normalised (0 is the
//          centre of the first pixel, 1 that of the last);
//   sortie the warped picture before the crop, centre-normalised;
//   rendu  the crop rectangle of sortie, edge-normalised.
// Every function here is pure (no shared state) and may run on any thread.

#include <array>
#include <utility>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"

namespace vantorel::engine::ops {

// Turns, mirrors, warps and crops `image` in place. A default geometry or an
// image below 2 x 2 leaves it untouched. Uncovered parts of the warped
// picture are black. The crop keeps at least 16 pixels (or the whole side
// when smaller). Throws std::bad_alloc when a buffer is refused; the image
// is then as it was before the failing step. Rows run on the row pool.
void applyGeometry(ImageF32& image, const DevelopParams::Geometry& geometry);

// The forward 3x3 matrix (row-major) of the straighten / keystone / upright /
// rotation / scale / shift chain for a picture of width x height pixels
// (after quarter turns), acting on pixel offsets from the picture centre.
std::array<double, 9> matriceDeformation(const DevelopParams::Geometry& geometry, double width, double height);

// Source to sortie (width, height are W', H'). False behind the projection
// plane (w <= 0 or |w| <= 1e-12) or for a non-finite result.
bool pointSortieDepuisSource(const DevelopParams::Geometry& geometry, double width, double height, double u,
                             double v, double* outU, double* outV);
// Sortie to source, through the inverse matrix; false also when the matrix
// is singular (|det| <= 1e-15).
bool pointSourceDepuisSortie(const DevelopParams::Geometry& geometry, double width, double height, double u,
                             double v, double* outU, double* outV);
// Rendu to trame (width, height are W, H). Outputs are written whenever the
// mapping succeeds; true only when both lie within [0, 1].
bool pointTrameDepuisRendu(const DevelopParams::Geometry& geometry, int width, int height, double x, double y,
                           double* outX, double* outY);
// Trame to rendu; results outside [0, 1] allowed (true when finite).
bool pointRenduDepuisTrameLibre(const DevelopParams::Geometry& geometry, int width, int height, double x,
                                double y, double* outX, double* outY);
// Trame to rendu for points of [0, 1] that land within [0, 1].
bool pointRenduDepuisTrame(const DevelopParams::Geometry& geometry, int width, int height, double x, double y,
                           double* outX, double* outY);
// Centre and radius of a trame circle (radius in trame widths) on a rendered
// picture of renduWidth x renduHeight pixels; the radius comes out in
// rendered pixels.
bool cercleRenduDepuisTrame(const DevelopParams::Geometry& geometry, int width, int height, double x, double y,
                            double radius, int renduWidth, int renduHeight, double* outX, double* outY,
                            double* outRadius);

// The trame-to-rendu mappings above with the warp matrix and the crop
// prepared once, for many points under one geometry: the same results, for
// hit tests and overlays that map hundreds of points per event.
class TrameVersRendu {
public:
    TrameVersRendu() = default;  // maps nothing
    TrameVersRendu(const DevelopParams::Geometry& geometry, int width, int height);
    // pointRenduDepuisTrameLibre, pointRenduDepuisTrame, cercleRenduDepuisTrame.
    bool libre(double x, double y, double* outX, double* outY) const;
    bool dansUnite(double x, double y, double* outX, double* outY) const;
    bool cercle(double x, double y, double radius, int renduWidth, int renduHeight, double* outX, double* outY,
                double* outRadius) const;

private:
    int width_ = 0, height_ = 0;
    int quarts_ = 0, wp_ = 0, hp_ = 0;
    bool flipH_ = false, flipV_ = false;
    std::array<double, 9> matrice_{};
    long gauche_ = 0, droite_ = 0, haut_ = 0, bas_ = 0;
};

// Outline of the covered area in the sortie frame: the source border in 64
// samples mapped forward, clockwise; empty when fewer than 3 map.
std::vector<std::pair<double, double>> contourValide(const DevelopParams::Geometry& geometry, double width,
                                                     double height);
// Shrinks the crop about its centre (moving the centre towards the picture
// first when needed) until it lies inside the outline; keeps its aspect.
// True when it changed the crop.
bool limiterCadreALImage(DevelopParams::Geometry* geometry, double width, double height);
// Slides the crop inside the outline at its size when it can, else at the
// largest scale that fits; falls back to limiterCadreALImage. True when it
// changed the crop.
bool ajusterCadreALImage(DevelopParams::Geometry* geometry, double width, double height);

}  // namespace vantorel::engine::ops
