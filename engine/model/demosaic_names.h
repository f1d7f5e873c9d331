#pragma once
// Texts of the demosaicing methods as the develop record stores them.
// Pure functions, callable from any thread.

#include <string>

#include "engine/model/image_buffer.h"

namespace vantorel::engine {

// "linear" 1, "vng" 2, "ppg" 3, "ahd" 4, "dcb" 5, "dht" 6, "aahd" 7;
// "menon", "menon-ca", "amaze", "rcd", "amaze-ca", "rcd-ca" all Menon (8);
// any other text ("auto" included) Auto. Exact, case-sensitive comparison.
DecodeOptions::Demosaic demosaicFromString(const std::string& text);

// The text of a method; any value outside 1..8 gives "auto".
std::string demosaicToString(DecodeOptions::Demosaic method);

// True when the text asks for lateral chromatic-aberration correction during
// Menon demosaicing: at least four characters, ending in "-ca".
bool demosaicLateralCa(const std::string& text);

}  // namespace vantorel::engine
