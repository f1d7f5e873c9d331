/*
 * Reads a blob column as text: the fifth byte decides between copying the bytes as they stand and
 * inflating what follows a four-byte length. The checks on size and length come before any
 * allocation, and the two-argument overload wraps the full one and drops its state.
 */
#include "import/lightroom/column_text.h"

#include <cstdint>
#include <new>

#include <zlib.h>

namespace vantorel::lrcat {

EtatTexteColonne decodeColumnBlob(const void* data, std::size_t size, std::size_t max, std::string* texte,
                                  std::size_t* longueur) {
    texte->clear();
    if (longueur != nullptr) *longueur = size;
    // This guard is also what makes reading b[0] to b[4] valid below.
    if (data == nullptr || size <= 5) return EtatTexteColonne::vide;
    const auto* b = static_cast<const unsigned char*>(data);
    try {
        if (b[4] != 0x78) {
            if (size > max) return EtatTexteColonne::tropLong;
            texte->assign(reinterpret_cast<const char*>(b), size);
            return EtatTexteColonne::ok;
        }
        // Bytes 00 00 01 00 declare 256; widening first keeps the shift by 24 out of an int's sign
        // bit.
        const std::uint32_t declaree = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                       (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
        if (longueur != nullptr) *longueur = declaree;
        if (declaree < 1) return EtatTexteColonne::illisible;
        if (declaree > max) return EtatTexteColonne::tropLong;
        // Deflate expands at most 1032 times: a longer text cannot be in the
        // stream, so a hostile length costs no allocation.
        if (std::uint64_t(declaree) > std::uint64_t(size - 4) * 1032) return EtatTexteColonne::illisible;
        std::string sortie(declaree, '\0');
        uLongf n = declaree;
        // uncompress lowers n to the bytes written, so a stream shorter than declared fails the
        // second test and a longer one the first.
        if (uncompress(reinterpret_cast<Bytef*>(sortie.data()), &n, b + 4, uLong(size - 4)) != Z_OK ||
            n != declaree)
            return EtatTexteColonne::illisible;
        *texte = std::move(sortie);
        return EtatTexteColonne::ok;
    } catch (const std::bad_alloc&) {
        texte->clear();
        return EtatTexteColonne::memoire;
    }
}

std::string decodeColumnBlob(const void* data, std::size_t size) {
    std::string texte;
    decodeColumnBlob(data, size, kTexteColonneMax, &texte);
    return texte;
}

}  // namespace vantorel::lrcat
