/*
 * Builds the bytes of a TIFF or DNG in memory, plus the opcode-list blobs that a DNG tag can hold.
 * Tag values are encoded when a tag is made and write() only lays blocks out and fills in offsets,
 * so the same byte order must serve both steps. write() places the IFDs from last to first, since
 * IFD0 has to hold the offsets of the others, and place() emits one IFD with its out-of-line
 * values. The opcode helpers stand apart from Builder: they are big-endian whatever the order of
 * the file.
 */
#pragma once
// TIFF/DNG files laid out by hand for reader tests: any tag with any type and
// count, either byte order, tile data blocks and SubIFDs of IFD0.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vantorel::testtiff {

struct Tag {
    uint16_t tag = 0;
    uint16_t type = 0;
    // Counts values of the given type, not bytes: three shorts are count 3 with six bytes of data.
    // Nothing checks it against data, so a test can write a tag whose count disagrees.
    uint32_t count = 0;
    std::vector<uint8_t> data;  // already in the file's byte order
};

struct Ifd {
    std::vector<Tag> tags;
    std::vector<std::vector<uint8_t>> tiles;  // written as TileOffsets/TileByteCounts (LONG)
};

class Builder {
public:
    explicit Builder(bool bigEndian) : be_(bigEndian) {}
    bool bigEndian() const { return be_; }

    // Takes 32 bits for the caller's ease but keeps the low 16: 0x12345 is written as 0x2345.
    void put16(std::vector<uint8_t>& v, uint32_t x) const {
        const uint8_t a = uint8_t(x), b = uint8_t(x >> 8);
        if (be_) v.insert(v.end(), {b, a});
        else v.insert(v.end(), {a, b});
    }
    void put32(std::vector<uint8_t>& v, uint32_t x) const {
        // For 0x11223344 the shifts 24, 16, 8, 0 give 11 22 33 44; the little-endian shifts 0, 8,
        // 16, 24 give 44 33 22 11.
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (be_ ? 24 - 8 * i : 8 * i)));
    }
    // Another type changes only the label: a value still takes two bytes, so it must be a 16-bit
    // type.
    Tag shorts(uint16_t tag, std::vector<uint32_t> vals, uint16_t type = 3) const {
        Tag t{tag, type, uint32_t(vals.size()), {}};
        for (uint32_t v : vals) put16(t.data, v);
        return t;
    }
    Tag longs(uint16_t tag, std::vector<uint32_t> vals) const {
        Tag t{tag, 4, uint32_t(vals.size()), {}};
        for (uint32_t v : vals) put32(t.data, v);
        return t;
    }
    // Pairs numerator, denominator; type 5 RATIONAL or 10 SRATIONAL.
    Tag rationals(uint16_t tag, std::vector<int64_t> pairs, uint16_t type = 5) const {
        // A pair counts once but fills two 32-bit words: {1, 2, 3, 4} gives count 2 and 16 bytes.
        // The cast below keeps the two's complement pattern, so -1 is stored as FF FF FF FF.
        Tag t{tag, type, uint32_t(pairs.size() / 2), {}};
        for (int64_t v : pairs) put32(t.data, uint32_t(v));
        return t;
    }
    Tag srationals(uint16_t tag, const std::vector<double>& vals) const {
        std::vector<int64_t> p;
        // Fixed denominator of a million: 0.5 becomes 500000/1000000. Further decimals are cut,
        // and the value must stay below about 2147 in size for the numerator to fit a signed
        // 32-bit word.
        for (double v : vals) p.insert(p.end(), {int64_t(v * 1000000.0), 1000000});
        return rationals(tag, p, 10);
    }
    Tag ascii(uint16_t tag, const std::string& s) const {
        // The count includes the final NUL, as TIFF requires: "abc" has count 4.
        Tag t{tag, 2, uint32_t(s.size() + 1), std::vector<uint8_t>(s.begin(), s.end())};
        t.data.push_back(0);
        return t;
    }
    static Tag bytes(uint16_t tag, std::vector<uint8_t> b, uint16_t type = 7) {
        // Braces evaluate from left to right, so the size is read before b is moved from; function
        // arguments would not promise that order.
        return Tag{tag, type, uint32_t(b.size()), std::move(b)};
    }

    // IFD0 first; the other IFDs become IFD0's SubIFDs.
    std::vector<uint8_t> write(std::vector<Ifd> ifds) const {
        std::vector<uint8_t> out;
        out.insert(out.end(), be_ ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
        put16(out, 42);
        // Placeholder for the offset of IFD0, known only at the end and patched into bytes 4 to 7.
        put32(out, 0);
        std::vector<uint32_t> positions(ifds.size());
        // Counting down means that positions 1 and up are filled by the time IFD0 needs them.
        for (std::size_t k = ifds.size(); k-- > 0;) {
            Ifd& ifd = ifds[k];
            // An IFD without tiles keeps the 324 and 325 tags the test gave it; with tiles, both
            // are overwritten.
            if (!ifd.tiles.empty()) {
                std::vector<uint32_t> offs, counts;
                for (const auto& t : ifd.tiles) {
                    offs.push_back(uint32_t(out.size()));
                    counts.push_back(uint32_t(t.size()));
                    out.insert(out.end(), t.begin(), t.end());
                    // Keeps the next block on an even offset. The pad is not part of the byte
                    // count: a tile of 3 bytes takes 4 but is recorded as 3.
                    if (out.size() & 1) out.push_back(0);
                }
                replace(ifd, longs(324, offs));
                replace(ifd, longs(325, counts));
            }
            if (k == 0 && ifds.size() > 1)
                replace(ifd, longs(330, std::vector<uint32_t>(positions.begin() + 1, positions.end())));
            positions[k] = place(out, ifd);
        }
        // Needs at least one IFD in the list.
        const uint32_t p0 = positions[0];
        std::vector<uint8_t> tmp;
        put32(tmp, p0);
        std::copy(tmp.begin(), tmp.end(), out.begin() + 4);
        return out;
    }

    static bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(f);
    }

    // Overwrites the first tag with the same number, so that generated tags do not end up beside a
    // test's own.
    static void replace(Ifd& ifd, Tag t) {
        auto it = std::find_if(ifd.tags.begin(), ifd.tags.end(), [&](const Tag& x) { return x.tag == t.tag; });
        if (it != ifd.tags.end()) *it = std::move(t);
        else ifd.tags.push_back(std::move(t));
    }

private:
    uint32_t place(std::vector<uint8_t>& out, Ifd& ifd) const {
        // TIFF wants entries in ascending tag order, so tests may add them in any order. The
        // stable sort keeps duplicates as given.
        std::stable_sort(ifd.tags.begin(), ifd.tags.end(), [](const Tag& a, const Tag& b) { return a.tag < b.tag; });
        if (out.size() & 1) out.push_back(0);
        const uint32_t pos = uint32_t(out.size());
        // Out-of-line values start right after the table: 2 bytes of entry count, 12 per entry, 4
        // for the next-IFD offset. Three tags at position 8 give 8 + 2 + 36 + 4 = 50.
        uint32_t ext = pos + 2 + 12 * uint32_t(ifd.tags.size()) + 4;
        std::vector<uint8_t> table, extra;
        put16(table, uint32_t(ifd.tags.size()));
        for (const Tag& t : ifd.tags) {
            put16(table, t.tag);
            put16(table, t.type);
            put32(table, t.count);
            // Up to four bytes sit in the entry itself, left-aligned: a big-endian short 5 becomes
            // 00 05 00 00. Longer data is replaced by its offset.
            if (t.data.size() <= 4) {
                std::vector<uint8_t> v = t.data;
                v.resize(4, 0);
                table.insert(table.end(), v.begin(), v.end());
            } else {
                put32(table, ext + uint32_t(extra.size()));
                extra.insert(extra.end(), t.data.begin(), t.data.end());
                if (extra.size() & 1) extra.push_back(0);
            }
        }
        // No next IFD: the others are reached through tag 330 alone, not by a chain.
        put32(table, 0);
        out.insert(out.end(), table.begin(), table.end());
        out.insert(out.end(), extra.begin(), extra.end());
        return pos;
    }

    bool be_;
};

// Big-endian writers of DNG opcode lists.
inline void opPut32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (24 - 8 * i)));
}
inline void opPutDouble(std::vector<uint8_t>& v, double d) {
    uint64_t b;
    // Shifting the copied bits makes the output independent of the host's byte order: 1.0 starts
    // with 3F F0.
    std::memcpy(&b, &d, 8);
    for (int i = 0; i < 8; ++i) v.push_back(uint8_t(b >> (56 - 8 * i)));
}
struct Opcode {
    uint32_t id;
    std::vector<uint8_t> params;
};
inline std::vector<uint8_t> opcodeList(const std::vector<Opcode>& ops) {
    std::vector<uint8_t> v;
    opPut32(v, uint32_t(ops.size()));
    for (const Opcode& o : ops) {
        opPut32(v, o.id);
        opPut32(v, 0x01030000);
        opPut32(v, 0);
        opPut32(v, uint32_t(o.params.size()));
        v.insert(v.end(), o.params.begin(), o.params.end());
    }
    return v;
}
// Needs at least one coefficient, since the degree written is the size less one: three
// coefficients make degree 2. The single pitch serves both rows and columns.
inline Opcode mapPolynomial(uint32_t top, uint32_t left, uint32_t bottom, uint32_t right, uint32_t plane,
                            uint32_t planes, const std::vector<double>& c, uint32_t pitch = 1) {
    Opcode o{8, {}};
    for (uint32_t v : {top, left, bottom, right, plane, planes, pitch, pitch, uint32_t(c.size() - 1)})
        opPut32(o.params, v);
    for (double x : c) opPutDouble(o.params, x);
    return o;
}
// Planes of kr0..kr3, kt0, kt1; then the centre.
inline Opcode warpRectilinear(const std::vector<std::array<double, 6>>& planes, double cx, double cy) {
    Opcode o{1, {}};
    opPut32(o.params, uint32_t(planes.size()));
    for (const auto& p : planes)
        for (double x : p) opPutDouble(o.params, x);
    opPutDouble(o.params, cx);
    opPutDouble(o.params, cy);
    return o;
}
inline Opcode fixVignetteRadial(const std::array<double, 5>& k, double cx, double cy) {
    Opcode o{3, {}};
    for (double x : k) opPutDouble(o.params, x);
    opPutDouble(o.params, cx);
    opPutDouble(o.params, cy);
    return o;
}

}  // namespace vantorel::testtiff
