#include "import/lightroom/column_text.h"

#include <cstdint>

#include <zlib.h>

namespace vantorel::lrcat {

std::string decodeColumnBlob(const void* data, std::size_t size) {
    if (data == nullptr || size <= 5) return {};
    const auto* b = static_cast<const unsigned char*>(data);
    if (b[4] != 0x78) return std::string(reinterpret_cast<const char*>(b), size);
    const std::uint32_t longueur =
        (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
    constexpr std::uint32_t kLongueurMax = 64u << 20;
    if (longueur < 1 || longueur > kLongueurMax) return {};
    // Deflate expands at most 1032 times: a longer text cannot be in the
    // stream, so a hostile length costs no allocation.
    if (std::uint64_t(longueur) > std::uint64_t(size - 4) * 1032) return {};
    std::string texte(longueur, '\0');
    uLongf sortie = longueur;
    if (uncompress(reinterpret_cast<Bytef*>(texte.data()), &sortie, b + 4, uLong(size - 4)) != Z_OK ||
        sortie != longueur)
        return {};
    return texte;
}

}  // namespace vantorel::lrcat
