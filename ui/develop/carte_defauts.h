#pragma once
// The defects map of the heal page: every small local deviation of
// brightness (dust, hot pixels, blemishes) bright on black. Pure; any thread.

#include <QImage>

#include <cstdint>
#include <vector>

namespace vantorel {

// The blur radius the map uses on an image `largeur` pixels wide.
int rayonCarteDefauts(int largeur);

// |L - blurred L| amplified by the threshold (0 most sensitive, 100 least),
// opaque grey RGB32 of the source's size; null below 4 x 4 pixels.
QImage carteDefauts(const QImage& source, double seuil);

// One group of touching map pixels (left, right, above, below) brighter than
// the threshold: sums of x r, y r and r (r the red value, x and y in pixels)
// and the pixel count.
struct ComposanteDefaut {
    double sommeXR = 0;
    double sommeYR = 0;
    double sommeR = 0;
    int64_t pixels = 0;
};

// The components of the map whose red exceeds `seuil`, those of one pixel
// left out, largest sum of r first. Iterative: a map bright everywhere is
// one component.
std::vector<ComposanteDefaut> composantesDefauts(const QImage& carte, int seuil = 152);

}  // namespace vantorel
