#pragma once
// Internal: the byte forms of the develop payloads that the catalogue stores
// out of line, and the scanners over them. Pure text functions, no SQL.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::payloads {

// Payloads of this many bytes or more leave the develop text.
inline constexpr std::size_t kMinExternalBytes = 4096;

struct Kind {
    std::string_view inlineForm;     // compact member up to its value's first byte
    std::string_view referenceForm;  // compact reference member up to its string's quote
    bool object;                     // the payload is a JSON object, else a Base64 string
};

// In the order the catalogue applies them.
inline constexpr Kind kKinds[] = {
    {"\"px\":\"", "\"px@\":\"", false},
    {"\"boitierTramevoile\":{", "\"boitierTramevoile@\":\"", true},
};

// Index one past the "}" that closes the object opening at text[open], or
// npos when the text ends (or a "]" closes at depth 1) first. Strings are
// skipped with their backslash escapes.
std::size_t objectEnd(std::string_view text, std::size_t open);

// Index of the closing quote of a Base64 string value starting at text[begin]
// (Base64 characters, then at most two "="), or npos when anything else
// follows the run.
std::size_t base64End(std::string_view text, std::size_t begin);

// True when text[pos..] holds 64 characters of 0-9 and a-f and then a quote.
bool isReferenceKeyAt(std::string_view text, std::size_t pos);

bool hasInlineForm(std::string_view text);
bool hasReferenceForm(std::string_view text);

// Appends every valid reference key of both kinds in text to keys.
void collectReferenceKeys(std::string_view text, std::vector<std::string>* keys);

}  // namespace vantorel::payloads
