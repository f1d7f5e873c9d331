#pragma once
// Where the develop view's focus overlay gets its sharpness map: the image
// analysis installs its heat map here once it exists. Until then no map is
// made and the focus overlay stays empty. Interface thread for installing;
// the map itself runs on a pool thread.

#include <QImage>

namespace vantorel::calques {

// ARGB overlay of local sharpness for an image (null when none can be made).
using CarteNettete = QImage (*)(const QImage& image);

// Installs the heat map (null removes it).
void installerCarteNettete(CarteNettete carte);
CarteNettete carteNettete();

}  // namespace vantorel::calques
