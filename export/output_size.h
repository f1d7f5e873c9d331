#pragma once
// The size an export reduces its picture to.

#include "export/export_settings.h"

namespace vantorel::exporter::detail {

// Whether a w x h picture must be resized under the settings' resize mode,
// and to what size. Mode 0 with longEdge > 0 acts as mode 1 with that edge;
// modes 1 and 2 take resizeEdge, 3 resizeWidth, 4 resizeHeight, 5 both, 6
// maxMegaPixels (> 0); a mode whose values are below 1, an unknown mode or
// a size below 1 never resizes. A scale of 1 or more never resizes either:
// an export only reduces. The new sides are rounded halves away from zero,
// at least 1; true when one differs from the source's, the sides then in
// newWidth and newHeight (left as they were otherwise).
bool tailleCibleExport(int width, int height, const ExportSettings& settings, int& newWidth, int& newHeight);

}  // namespace vantorel::exporter::detail
