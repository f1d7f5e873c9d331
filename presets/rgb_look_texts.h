#pragma once
// Every source text of the "RgbLook" translation context: the diagnostics of
// the look and RGB-profile readers, of the look store, look preparation and
// RGB renders, and the templates ("...%1") of the texts with a variable
// part. The English catalogue translates each; localiserDiagnosticRgb looks
// them up. Constant data; any thread.

#include <span>

namespace vantorel::presets {

// UTF-8 French texts, each once.
std::span<const char* const> textesRgbLook();

}  // namespace vantorel::presets
