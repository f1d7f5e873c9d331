#pragma once
// The 5 x 5 samplers every picker of the develop view uses, and the image's
// own estimate of its colour temperature. Pure; any thread.

#include <QImage>

#include <vector>

#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/ops/camera/wb_anchors.h"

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

// The temperature of the image's mean colour over the pixels whose largest
// channel lies in 656..64999, marked estimated; not valid with fewer such
// pixels than one in a hundred (or none).
engine::wb::TemperatureAnchor ancreDepuisImage(const ImageBuffer& image);

// The input (0..255) that the master curve takes to `sortie` (0..255): the
// first crossing of its table from the dark end, interpolated, or the input
// of the nearest output when the curve never reaches it; `sortie` itself for
// an identity curve.
double entreeCourbeMaitre(const std::vector<engine::CurvePoint>& maitre, double sortie);

}  // namespace vantorel
