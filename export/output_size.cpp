/*
 * Turns the resize settings into one scale factor and applies it to both sides, so the proportions
 * hold up to rounding; newWidth and newHeight are written only on the path that returns true.
 */
#include "export/output_size.h"

#include <algorithm>
#include <cmath>

namespace vantorel::exporter::detail {

bool tailleCibleExport(int width, int height, const ExportSettings& s, int& newWidth, int& newHeight) {
    if (width < 1 || height < 1) return false;
    int mode = s.resizeMode;
    int bord = s.resizeEdge;
    if (mode == 0 && s.longEdge > 0) {
        mode = 1;
        bord = s.longEdge;
    }
    const double w = width, h = height;
    double echelle = 0;
    switch (mode) {
        case 1:
            if (bord < 1) return false;
            // 6000 x 4000 with an edge of 2048 gives 0.3413, hence 2048 x 1365.
            echelle = bord / std::max(w, h);
            break;
        case 2:
            if (bord < 1) return false;
            echelle = bord / std::min(w, h);
            break;
        case 3:
            if (s.resizeWidth < 1) return false;
            echelle = s.resizeWidth / w;
            break;
        case 4:
            if (s.resizeHeight < 1) return false;
            echelle = s.resizeHeight / h;
            break;
        case 5:
            if (s.resizeWidth < 1 || s.resizeHeight < 1) return false;
            echelle = std::min(s.resizeWidth / w, s.resizeHeight / h);
            break;
        case 6:
            if (!(s.maxMegaPixels > 0)) return false;
            echelle = std::sqrt(s.maxMegaPixels * 1e6 / (w * h));
            break;
        default:
            return false;
    }
    // Written as a negation so that a NaN scale is refused too.
    if (!(echelle < 1)) return false;
    const int nw = std::max(1, static_cast<int>(std::lround(echelle * w)));
    const int nh = std::max(1, static_cast<int>(std::lround(echelle * h)));
    // A scale just under 1 can round back to the source: 4000 x 3000 at 11.999 megapixels still
    // gives 4000 x 3000.
    if (nw == width && nh == height) return false;
    newWidth = nw;
    newHeight = nh;
    return true;
}

}  // namespace vantorel::exporter::detail
