#pragma once
// UTF-8 repair for texts that come from foreign bytes (preset names, groups,
// report entries) before they are written as JSON.

#include <string>
#include <string_view>

namespace vantorel::presets {

// The text with every ill-formed sequence replaced by U+FFFD, one per
// maximal ill-formed subpart (overlong forms, surrogates, code points above
// U+10FFFF and truncated sequences are ill-formed). A valid text is returned
// unchanged. Never throws but for memory.
std::string texteUtf8Valide(std::string_view texte);

}  // namespace vantorel::presets
