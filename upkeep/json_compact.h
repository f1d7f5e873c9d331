#pragma once
// Checks on JSON texts that spare a parse: well-formed UTF-8 as the JSON
// library accepts it, and whether a text is already the library's compact
// dump of itself.

#include <string_view>

namespace vantorel::sync {

// No overlong forms, surrogates or code points past U+10FFFF.
bool isWellFormedUtf8(std::string_view s);

// True only when parsing the text and dumping it compactly gives the same
// bytes: no blank, members in strictly ascending byte order, the writer's
// escapes, numbers in their written form. False does not mean invalid.
bool isCompactJsonText(std::string_view text);

}  // namespace vantorel::sync
