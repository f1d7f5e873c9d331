#pragma once
// The raw XMP packet an image file carries: from the APP1 segments of a JPEG
// (with extended XMP joined to it) or from the XMP tag of the first image
// directory of a classic TIFF file (TIFF, DNG and the TIFF-based RAW
// formats). Reads only what it needs, seeking from segment to segment.
// Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::metadata {

// The packet bytes, unchanged; an empty string on failure with the reason in
// `error` (emptied on success). A complete extended XMP packet named by the
// standard packet is appended after a line feed; an incomplete or
// inconsistent one is ignored. Joined packets are at most 16 MiB.
std::string readEmbeddedXmpPacket(const std::string& path, std::string* error);

// Where the standard packet lies (extended XMP is not looked at), as libexiv2
// finds it: the first APP1 segment with the XMP signature of a JPEG, the XMP
// tag of the first image directory of a classic TIFF file.
struct EmbeddedXmpPlace {
    enum class Kind { Jpeg, Tiff };
    Kind kind = Kind::Jpeg;
    std::uint64_t packetOffset = 0;  // the packet bytes in the file
    std::uint64_t packetSize = 0;    // at most 16 MiB
    // JPEG: the signature of every segment that has it (libexiv2 may read a
    // later one); TIFF: the tag's directory entry.
    std::vector<std::uint64_t> markOffsets;
};
// The place of the packet, or nothing (no packet, another format, a
// malformed file) with the reason in `error`.
std::optional<EmbeddedXmpPlace> locateEmbeddedXmpPacket(const std::string& path, std::string* error);

}  // namespace vantorel::metadata
