/*
 * Builds a whole zip archive in memory from names and contents, without compression. For each
 * piece the local header, name and raw content go to one string while the matching directory entry
 * goes to a second one, which is appended after the last piece and closed by the end record.
 * Numbers go through the two helpers, low byte first, as the format wants whatever the host.
 */
#pragma once
// Stored zip archives written byte by byte for tests.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace arl_test {

inline void zipU16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void zipU32(std::string& s, uint32_t v) {
    zipU16(s, v & 0xFFFF);
    zipU16(s, v >> 16);
}

// (name, content) pairs, stored, in that order.
inline std::string zipStocke(const std::vector<std::pair<std::string, std::string>>& pieces) {
    std::string s, rep;
    for (const auto& [nom, contenu] : pieces) {
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(contenu.data()), contenu.size()));
        // Read before the header is appended: the directory entry must point at the header's first
        // byte.
        const uint32_t decalage = s.size();
        zipU32(s, 0x04034B50);
        zipU16(s, 20), zipU16(s, 0), zipU16(s, 0), zipU32(s, 0), zipU32(s, crc);
        zipU32(s, contenu.size()), zipU32(s, contenu.size()), zipU16(s, nom.size()), zipU16(s, 0);
        s += nom + contenu;
        zipU32(rep, 0x02014B50);
        zipU16(rep, 20), zipU16(rep, 20), zipU16(rep, 0), zipU16(rep, 0), zipU32(rep, 0), zipU32(rep, crc);
        zipU32(rep, contenu.size()), zipU32(rep, contenu.size()), zipU16(rep, nom.size()), zipU16(rep, 0);
        zipU16(rep, 0), zipU16(rep, 0), zipU16(rep, 0), zipU32(rep, 0), zipU32(rep, decalage);
        rep += nom;
    }
    const uint32_t debut = s.size();
    s += rep;
    zipU32(s, 0x06054B50);
    zipU16(s, 0), zipU16(s, 0), zipU16(s, pieces.size()), zipU16(s, pieces.size());
    zipU32(s, rep.size()), zipU32(s, debut), zipU16(s, 0);
    return s;
}

}  // namespace arl_test
