#pragma once
// Layered Photoshop document writer: full-canvas 8-bit RGBA layers become a
// PSD (version 1, RGB, 8 bits per channel) with one layer per input layer,
// a flattened composite, a 72 ppi resolution record and optional IPTC and
// XMP metadata. Self-contained: file structure, PackBits, IPTC and XMP are
// all produced here. No shared state: calls may run at once on different
// paths, from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::psd {

// One layer, listed bottom first.
struct PsdLayer {
    std::string name;           // bytes written as they are; the first 255 are kept
    bool visible = true;        // hidden layers are written but left out of the composite
    std::vector<uint8_t> rgba;  // width × height × 4 bytes, rows top down, R G B A, not premultiplied
};

// Descriptive metadata, UTF-8; an empty field is absent.
struct PsdMetadata {
    std::string creator;
    std::string copyright;
    // YYYY-MM-DD, optionally followed by "T" or a space and HH:MM:SS, read as
    // local time; anything after the seconds is ignored.
    std::string dateCreated;
    std::string title;
    std::string description;
};

// Canvas limits: 1 ... 30000 px a side, the whole file at most 2 GiB.
inline constexpr int kPsdMaxDimension = 30000;
inline constexpr uint64_t kPsdMaxFileBytes = 2147483648ull;
// The layer count is a signed 16-bit field.
inline constexpr std::size_t kPsdMaxLayers = 32767;

// Writes the document through "<path>.part", renamed over `path` (whose
// folder must exist). False on failure with a French message in `*error`
// (when not null); then nothing at `path` has changed and no ".part" is left.
bool writeRgba8Psd(const std::string& path, int width, int height, const std::vector<PsdLayer>& layers,
                   std::string* error, const PsdMetadata& metadata = {});

// Size estimate checked before any pixel buffer is allocated: 0 when a side
// is below 1, else 3e + layerCount × (4e + 520) + 4098 with
// e = height × (width + ⌈width / 128⌉ + 2), in unsigned 64-bit arithmetic.
uint64_t psdWorstCaseSizeBytes(int width, int height, unsigned long layerCount);

// Appends the PackBits packets of one row (runs from 2 equal bytes, up to
// 128 bytes per packet, never across the row end).
void packBitsRow(const uint8_t* row, std::size_t length, std::vector<uint8_t>& out);
// The same into `out`, which must hold length + length / 2 + 2 bytes (a
// 1-byte literal before each 2-byte run makes 4 bytes of 3); returns the
// bytes written.
std::size_t packBitsRow(const uint8_t* row, std::size_t length, uint8_t* out);

// Appends one "8BIM" image resource block with an empty name (nothing when
// `data` is empty); odd data gets one zero pad byte.
void appendImageResource(std::string& out, uint16_t id, std::string_view data);

// Appends one IPTC record-2 dataset (0x1C, 2, dataset, 16-bit length, value
// cut to 32767 bytes); nothing when `value` is empty.
void appendIptcDataset(std::string& out, uint8_t dataset, std::string_view value);

// Reads dateCreated: true when it starts with a valid YYYY-MM-DD date, then
// `date` holds CCYYMMDD; `time` holds HHMMSS and the local UTC offset of
// that date and time (±HHMM) when a time follows, else it is empty.
bool iptcDateTime(const std::string& dateCreated, std::string* date, std::string* time);

// XML text escaping of & " ' < >; bytes below 0x20 other than tab, line
// feed and carriage return are dropped (XML cannot hold them).
std::string xmlEscape(std::string_view text);

}  // namespace vantorel::psd
