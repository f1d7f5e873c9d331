#pragma once
// The two clipping views of the develop view: the permanent overlay that
// paints clipped highlights and shadows in fixed colours over the photo, and
// the threshold view shown while a tone slider is dragged with Alt held.
// Free functions without state, safe on any thread.

#include <QImage>
#include <QMetaType>

namespace vantorel::ecretage {

// The side a threshold view shows.
enum Cote : int {
    Aucun = 0,           // no view
    HautesLumieres = 1,  // channels at or above the high threshold
    BassesLumieres = 2,  // channels above the low threshold
};

// ARGB32 overlay of the image's size: couleurHautes where a pixel's largest
// channel is >= seuilHaut, else couleurOmbres where its smallest is
// <= seuilBas, transparent elsewhere (highlights win; source alpha ignored).
// A null image gives a null image.
QImage masquePermanent(const QImage& image, unsigned int couleurHautes, unsigned int couleurOmbres, int seuilHaut,
                       int seuilBas);

// Opaque RGB32 view of one side, each pixel mapped by pixelGeste. A null
// image or the side Aucun gives a null image.
QImage masqueGeste(const QImage& image, Cote cote, int seuilHaut, int seuilBas);

// One pixel 0xAARRGGBB of the threshold view. Highlights: each channel 255
// where it is >= seuilHaut, else 0. Shadows: each channel 255 where it is
// > seuilBas, else 0. Alpha 255 on both; any other side returns the pixel.
unsigned int pixelGeste(unsigned int pixel, Cote cote, int seuilHaut, int seuilBas);

}  // namespace vantorel::ecretage

Q_DECLARE_METATYPE(vantorel::ecretage::Cote)
