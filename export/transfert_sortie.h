#pragma once
// The output picture's change of transfer function, exact at 16 bits, and
// the 8-bit levels of a float render quantised once in the output's curve.

#include <cstdint>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/compute/render_types.h"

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

// The 65,536-entry table of convertirTransfert16 from `depuis` to `vers`
// (table[i]: the level of sample i re-encoded), under the same conditions;
// false and `table` untouched otherwise.
bool tableTransfert16(const QColorSpace& depuis, const QColorSpace& vers, std::vector<uint16_t>& table);

// The 8-bit levels of a display-encoded float render (`depuis`' curve) in
// `vers`' curve, quantised once: a sample x, clamped to [0, 1] (NaN as 0),
// gives the level nearest 255 f(x), f the exact curves in double precision
// (decode `depuis`, encode `vers`). f rises, so each level is found among
// 255 thresholds (the least float reaching each half-level) from a
// 65,536-entry index: no per-sample curve. Same conditions as
// convertirTransfert16 (same named primaries, known curves); false and
// `out` untouched otherwise. Rows in parallel.
bool quantifierTransfert8(const engine::ImageF32& image, const QColorSpace& depuis, const QColorSpace& vers,
                          engine::OctetsRendu& out);

}  // namespace vantorel::exporter
