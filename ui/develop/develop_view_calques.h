#pragma once
// The sharpness map of the develop view's focus overlay: the image analysis
// hands its heat map to the view (DevelopView::poserCarteNettete) once it
// exists. Until then no map is made and the focus overlay stays empty. The
// map itself runs on a pool thread.

#include <QImage>

namespace vantorel::calques {

// ARGB overlay of local sharpness for an image (null when none can be made).
using CarteNettete = QImage (*)(const QImage& image);

}  // namespace vantorel::calques
