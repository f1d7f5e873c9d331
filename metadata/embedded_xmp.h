#pragma once
// The raw XMP packet an image file carries: from the APP1 segments of a JPEG
// (with extended XMP joined to it) or from the XMP tag of the first image
// directory of a classic TIFF file (TIFF, DNG and the TIFF-based RAW
// formats). Reads only what it needs, seeking from segment to segment.
// Stateless; any thread.

#include <string>

namespace vantorel::metadata {

// The packet bytes, unchanged; an empty string on failure with the reason in
// `error` (emptied on success). A complete extended XMP packet named by the
// standard packet is appended after a line feed; an incomplete or
// inconsistent one is ignored. Joined packets are at most 16 MiB.
std::string readEmbeddedXmpPacket(const std::string& path, std::string* error);

}  // namespace vantorel::metadata
