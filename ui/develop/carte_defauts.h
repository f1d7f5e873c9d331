#pragma once
// The defects map of the heal page: every small local deviation of
// brightness (dust, hot pixels, blemishes) bright on black. Pure; any thread.

#include <QImage>

namespace vantorel {

// The blur radius the map uses on an image `largeur` pixels wide.
int rayonCarteDefauts(int largeur);

// |L - blurred L| amplified by the threshold (0 most sensitive, 100 least),
// opaque grey RGB32 of the source's size; null below 4 x 4 pixels.
QImage carteDefauts(const QImage& source, double seuil);

}  // namespace vantorel
