#pragma once
// The output picture's change of transfer function, exact at 16 bits.

class QImage;
class QColorSpace;

namespace vantorel::exporter {

// Re-encodes a 16-bit picture (RGBX64 or RGBA64, not premultiplied) from its
// colour space to `vers` when both have the same named primaries and each a
// transfer function of sRGB, ProPhoto RGB, a gamma or linear: every sample
// through one 65,536-entry table computed in double precision (the nearest
// level of the exact curves), rows in parallel, then tagged `vers`. Qt's
// own conversion goes through 4,096-entry tables and leaves about 2,700
// levels of 65,536. False, and the picture untouched, for anything else.
bool convertirTransfert16(QImage& image, const QColorSpace& vers);

}  // namespace vantorel::exporter
