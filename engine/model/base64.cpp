/*
 * Converts bytes to Base64 text and back, in groups of three bytes and four characters. Both
 * directions rest on one alphabet: the encoder indexes it directly, the decoder uses a reverse
 * table derived from it at compile time, so the two cannot drift apart.
 */
#include "engine/model/base64.h"

#include <array>

namespace vantorel::engine {

namespace {

constexpr char kB64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reverse lookup by byte value. -1 marks a character outside the alphabet, "=" included, so
// padding has to be handled before the lookup.
constexpr std::array<int8_t, 256> makeB64Table() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(kB64Alphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr std::array<int8_t, 256> kB64Table = makeB64Table();

}  // namespace

std::string base64Encode(const uint8_t* data, size_t size) {
    std::string out;
    // Rounds up to whole groups: 4 input bytes give (4 + 2) / 3 * 4 = 8 characters, all written
    // through o below.
    out.resize((size + 2) / 3 * 4);
    char* o = out.data();
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        *o++ = kB64Alphabet[v >> 18];
        *o++ = kB64Alphabet[(v >> 12) & 63];
        *o++ = kB64Alphabet[(v >> 6) & 63];
        *o++ = kB64Alphabet[v & 63];
    }
    if (size - i == 1) {
        const uint32_t v = uint32_t(data[i]) << 16;
        *o++ = kB64Alphabet[v >> 18];
        *o++ = kB64Alphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (size - i == 2) {
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8;
        *o++ = kB64Alphabet[v >> 18];
        *o++ = kB64Alphabet[(v >> 12) & 63];
        *o++ = kB64Alphabet[(v >> 6) & 63];
        *o++ = '=';
    }
    return out;
}

bool base64Decode(std::string_view text, std::vector<uint8_t>* out) {
    out->clear();
    if (text.size() % 4 != 0) return false;
    size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    // "TQ==" has pad 2 and gives 4 / 4 * 3 - 2 = 1 byte.
    out->resize(text.size() / 4 * 3 - pad);
    uint8_t* o = out->data();
    const size_t n = text.size();
    for (size_t i = 0; i < n; i += 4) {
        const bool last = i + 4 == n;
        int32_t v[4];
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // An "=" anywhere but in the counted final places goes on to the table, finds -1 and
            // fails the whole text.
            if (c == '=' && last && k >= 4 - static_cast<int>(pad)) {
                v[k] = 0;
                continue;
            }
            v[k] = kB64Table[static_cast<uint8_t>(c)];
            if (v[k] < 0) {
                out->clear();
                return false;
            }
        }
        const uint32_t w = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        const size_t keep = last ? 3 - pad : 3;
        if (keep > 0) *o++ = uint8_t(w >> 16);
        if (keep > 1) *o++ = uint8_t(w >> 8);
        if (keep > 2) *o++ = uint8_t(w);
    }
    return true;
}

}  // namespace vantorel::engine
