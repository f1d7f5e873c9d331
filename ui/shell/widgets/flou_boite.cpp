#include "ui/shell/widgets/flou_boite.h"

#include "engine/compute/flou_boite_octets.h"

#include <QImage>

#include <new>

namespace vantorel::detail {

void flouBoite8(QImage& image, int rayon, int passes) {
    if (image.isNull() || rayon < 1 || passes < 1 || image.depth() != 32) return;
    uchar* pixels = image.bits();
    if (pixels == nullptr) return;
    try {
        engine::flouBoiteOctets(pixels, image.width(), image.height(), image.bytesPerLine(), rayon, passes);
    } catch (const std::bad_alloc&) {
        // No room for the working copies: the image stays as it was.
    }
}

} // namespace vantorel::detail
