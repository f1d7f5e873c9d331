#pragma once
// The 5 x 5 samplers every picker of the develop view uses, and the image's
// own estimate of its colour temperature. Pure; any thread.

#include <QImage>

#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/ops/camera/wb_anchors.h"
#include "engine/ops/tone_color/white_balance.h"

namespace vantorel {

// Mean red, green and blue bytes (0..255) of the 5 x 5 box around the pixel
// under the normalised point (x, y), edges repeated; false for an empty image.
bool echantillonnerImageAffichee(const QImage& image, double x, double y, double* r, double* g, double* b);

// Mean linear red, green and blue (0..1) of the same box in a three-channel
// 16-bit image, with the settings' flat-field gain and, when `negatif`, their
// negative conversion applied; false for an empty image.
bool echantillonnerSource(const ImageBuffer& image, const engine::DevelopParams& params, double x, double y,
                          bool negatif, double* rgb);

// The box mean without any correction (linear 0..1); false for an empty image.
bool moyenneBoite(const ImageBuffer& image, double x, double y, double* rgb);

// The white-balance sliders that make a base colour neutral where the white
// balance acts: `rgb` is a box mean of the base (linear 0..1, in its colour
// state `etat`), `params` the settings the photo renders with. Render
// version 1: the multipliers' inverse of the means. From version 2 the
// colour first goes through the camera colour stage that the render runs
// before the white balance (when the version has one), then the CAT16
// inverse. Nothing after the white balance (tone, looks, grading, film
// simulation) is compensated. Not found for a black or clipped mean, as the
// multipliers' estimator says. UI thread or any other.
engine::ops::WhiteBalanceSliders balancePourNeutre(const double rgb[3], ImageBuffer::ColorState etat,
                                                    const engine::DevelopParams& params);

// The temperature of the image's mean colour over the pixels whose largest
// channel lies in 656..64999, marked estimated; not valid with fewer such
// pixels than one in a hundred (or none).
engine::wb::TemperatureAnchor ancreDepuisImage(const ImageBuffer& image);

// The image as floats (each 16-bit sample times 1/65535, three channels;
// a one-channel image repeats its sample); empty for an image of no size.
engine::ImageF32 versImageF32(const ImageBuffer& image);

// The automatic white balance of the base image (the background part of the
// white balance's Auto); not found for an empty image.
engine::ops::WhiteBalanceSliders balanceAutomatique(const ImageBuffer& base);

// The input (0..255) that the master curve takes to `sortie` (0..255): the
// first crossing of its table from the dark end, interpolated, or the input
// of the nearest output when the curve never reaches it; `sortie` itself for
// an identity curve.
double entreeCourbeMaitre(const std::vector<engine::CurvePoint>& maitre, double sortie);

}  // namespace vantorel
