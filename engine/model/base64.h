#pragma once
// Standard Base64 (A-Z a-z 0-9 + /, "=" padding).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::engine {

std::string base64Encode(const uint8_t* data, size_t size);
inline std::string base64Encode(std::string_view bytes) {
    return base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Strict: the length must be a multiple of 4, every character from the
// alphabet, "=" only as one or two final padding characters.
bool base64Decode(std::string_view text, std::vector<uint8_t>* out);

// Upper bound of the decoded size of a text of this length.
inline size_t base64DecodedSizeBound(size_t textLength) { return textLength / 4 * 3; }

}  // namespace vantorel::engine
