#pragma once
// The raw XMP packet an image file carries: from the APP1 segments of a JPEG
// (with extended XMP joined to it) or from the XMP tag of the first image
// directory of a classic TIFF file (TIFF, DNG and the TIFF-based RAW
// formats); and where the packet of those, and of PNG, WebP and ISO media
// files, lies. Reads only what it needs, seeking from segment to segment.
// Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::metadata {

// The packet bytes, unchanged; an empty string on failure with the reason in
// `error` (emptied on success). A complete extended XMP packet named by the
// standard packet is appended after a line feed; an incomplete or
// inconsistent one is ignored. Joined packets are at most 16 MiB.
std::string readEmbeddedXmpPacket(const std::string& path, std::string* error);

// Where the standard packet lies (extended XMP is not looked at), as libexiv2
// finds it: the first APP1 segment with the XMP signature of a JPEG, the XMP
// tag of the first image directory of a classic TIFF file, the first XMP
// text chunk of a PNG ("XML:com.adobe.xmp", else ImageMagick's "Raw profile
// type xmp"), the "XMP " chunk of a WebP, and in an ISO media file (HEIF,
// AVIF, CR3, JPEG XL) the item of content type "application/rdf+xml" of its
// "meta" box, else its XMP "uuid" box, else its "xml " box.
struct EmbeddedXmpPlace {
    enum class Kind { Jpeg, Tiff, Png, WebP, Bmff };
    // How the bytes at the place give the packet.
    enum class Encoding {
        Raw,            // as they stand
        Zlib,           // a zlib stream (a compressed PNG text)
        RawProfile,     // ImageMagick's hexadecimal profile text
        RawProfileZlib  // that text, zlib-compressed
    };
    Kind kind = Kind::Jpeg;
    Encoding encoding = Encoding::Raw;
    std::uint64_t packetOffset = 0;  // the packet bytes in the file
    std::uint64_t packetSize = 0;    // at most 16 MiB
    // ISO media: the item's further extents, in order, joined after the first.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> moreExtents;
    // Every place libexiv2 would take a packet from, each made unreadable to
    // it by one change in a private copy: JPEG, the signature of every
    // segment that has it (libexiv2 may read a later one), its first byte
    // flipped; TIFF, the tag's directory entry (its count zeroed); PNG, the
    // type of every XMP text chunk; WebP, the last byte of the type of every
    // "XMP " chunk (libexiv2 reads types in any case); ISO media, the item
    // type of every "mime" item (libexiv2 takes any of them for XMP) and the
    // type of every XMP "uuid" and "xml " box: the byte's case flipped. At
    // least 12 bytes from the end of the file each.
    std::vector<std::uint64_t> markOffsets;
};
// The place of the packet, or nothing (no packet, another format, a
// malformed file) with the reason in `error`. A place whose packet libexiv2
// could read but that cannot be handed over (a chunk or an extent of an
// unsupported kind) comes with an empty packet (packetSize 0), so that it is
// still hidden.
std::optional<EmbeddedXmpPlace> locateEmbeddedXmpPacket(const std::string& path, std::string* error);

// The packet at the place in the file's bytes: joined, inflated or decoded
// as the place says, within 16 MiB. Empty with the reason in `error` when it
// cannot be had (or the place holds none).
std::string embeddedXmpPacketAt(const unsigned char* file, std::uint64_t fileSize, const EmbeddedXmpPlace& place,
                                std::string* error);

}  // namespace vantorel::metadata
