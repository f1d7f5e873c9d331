#pragma once
// Small PNG writer for tests: builds chunk streams byte by byte so that a
// test can damage exactly the part it wants to.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

namespace vantorel::testpng {

inline void putBe32(std::string* out, uint32_t v) {
    out->push_back(char(v >> 24));
    out->push_back(char(v >> 16));
    out->push_back(char(v >> 8));
    out->push_back(char(v));
}

// length, type, data, CRC over type and data (crcDelta corrupts the CRC).
inline std::string chunk(const std::string& type, const std::string& data, uint32_t crcDelta = 0) {
    std::string out;
    putBe32(&out, uint32_t(data.size()));
    out += type;
    out += data;
    const std::string typed = type + data;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
    putBe32(&out, uint32_t(crc) + crcDelta);
    return out;
}

inline std::string signature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

inline std::string ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, uint8_t interlace = 0) {
    std::string d;
    putBe32(&d, w);
    putBe32(&d, h);
    d.push_back(char(depth));
    d.push_back(char(colorType));
    d.push_back(0);
    d.push_back(0);
    d.push_back(char(interlace));
    return chunk("IHDR", d);
}

inline std::string zlibCompress(const std::string& raw) {
    uLongf len = compressBound(uLong(raw.size()));
    std::string out(len, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 6);
    out.resize(len);
    return out;
}

inline int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Filters raw scanlines (rowBytes each) with filter filters[y % size] and
// bytes-per-pixel bpp, as a PNG encoder would.
inline std::string filterRows(const std::vector<uint8_t>& raw, std::size_t rowBytes, std::size_t bpp,
                              const std::vector<int>& filters) {
    std::string out;
    const std::size_t rows = raw.size() / rowBytes;
    for (std::size_t y = 0; y < rows; ++y) {
        const int f = filters[y % filters.size()];
        out.push_back(char(f));
        const uint8_t* cur = raw.data() + y * rowBytes;
        const uint8_t* up = y ? cur - rowBytes : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? cur[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= bpp) ? up[i - bpp] : 0;
            int pred = 0;
            switch (f) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = (a + b) / 2; break;
            case 4: pred = paeth(a, b, c); break;
            default: pred = 0; break;
            }
            out.push_back(char(uint8_t(cur[i] - pred)));
        }
    }
    return out;
}

// A complete PNG of raw samples (big-endian for 16-bit), one IDAT.
inline std::string png(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, const std::vector<uint8_t>& raw,
                       const std::vector<int>& filters = {0}) {
    const std::size_t channels = colorType == 2 ? 3 : 1;
    const std::size_t bpp = channels * (depth / 8);
    const std::string idat = zlibCompress(filterRows(raw, std::size_t(w) * bpp, bpp, filters));
    return signature() + ihdr(w, h, depth, colorType) + chunk("IDAT", idat) + chunk("IEND", "");
}

// 16-bit grey depth map from values in 0..65535.
inline std::string greyPng16(uint32_t w, uint32_t h, const std::vector<uint16_t>& samples,
                             const std::vector<int>& filters = {0}) {
    std::vector<uint8_t> raw;
    for (uint16_t s : samples) {
        raw.push_back(uint8_t(s >> 8));
        raw.push_back(uint8_t(s));
    }
    return png(w, h, 16, 0, raw, filters);
}

// Identity Hald image of the given level: width level^3, RGB, entry i at
// pixel i with components (i % n, i / n % n, i / n^2) scaled to 0..255.
inline std::string identityHald(int level, uint8_t colorType = 2) {
    const int n = level * level;
    const int w = level * level * level;
    std::vector<uint8_t> raw;
    for (int i = 0; i < w * w; ++i) {
        const int r = i % n, g = (i / n) % n, b = i / (n * n);
        if (colorType == 2) {
            raw.push_back(uint8_t(r * 255 / (n - 1)));
            raw.push_back(uint8_t(g * 255 / (n - 1)));
            raw.push_back(uint8_t(b * 255 / (n - 1)));
        } else {
            raw.push_back(uint8_t(r * 255 / (n - 1)));
        }
    }
    return png(uint32_t(w), uint32_t(w), 8, colorType, raw, {0, 1, 2, 3, 4});
}

}  // namespace vantorel::testpng
