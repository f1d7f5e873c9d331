#pragma once
// The numbers of a classic TIFF in its own byte order, and its header.
// Internal to the export library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel::exporter::detail {

struct OrdreTiff {
    bool grand = false;  // "MM": big-endian

    uint32_t u16(std::string_view s, std::size_t i) const {
        const uint32_t a = uint8_t(s[i]), b = uint8_t(s[i + 1]);
        return grand ? a << 8 | b : a | b << 8;
    }
    uint32_t u32(std::string_view s, std::size_t i) const {
        return grand ? u16(s, i) << 16 | u16(s, i + 2) : u16(s, i) | u16(s, i + 2) << 16;
    }
    // Appended to `s`.
    void poser16(std::string& s, uint32_t v) const {
        if (grand) s += {char((v >> 8) & 0xFF), char(v & 0xFF)};
        else s += {char(v & 0xFF), char((v >> 8) & 0xFF)};
    }
    void poser32(std::string& s, uint32_t v) const {
        if (grand) s += {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
        else s += {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    }
};

// The byte order, the first directory's offset and its entry count of a
// classic TIFF whose first directory lies whole inside `f`; false otherwise
// (BigTIFF included).
inline bool enteteTiff(std::string_view f, OrdreTiff& ordre, uint32_t& offset, uint32_t& nombre) {
    if (f.size() < 8) return false;
    if (f.substr(0, 2) == "II") ordre.grand = false;
    else if (f.substr(0, 2) == "MM") ordre.grand = true;
    else return false;
    if (ordre.u16(f, 2) != 42) return false;
    offset = ordre.u32(f, 4);
    if (uint64_t(offset) + 2 > f.size()) return false;
    nombre = ordre.u16(f, offset);
    return uint64_t(offset) + 2 + 12 * uint64_t(nombre) + 4 <= f.size();
}

}  // namespace vantorel::exporter::detail
