#pragma once
// An original opened by libexiv2 without its embedded XMP. libexiv2 parses an
// XMP packet in time that grows with the square of its properties, and only
// under lockExiv2(); the packet of a JPEG, classic TIFF (RAW formats built on
// TIFF included), PNG, WebP or ISO media file (HEIF, AVIF, CR3, JPEG XL) is
// therefore hidden from it, in a private copy-on-write mapping of the file,
// so that it reads EXIF and IPTC alone without the lock, and the packet is
// handed over only within the bounds of xmp_bounds.h, for a bounded parse.
// Other formats are read whole by libexiv2 under the lock.

#include <exiv2/image.hpp>

#include <memory>
#include <string>

#include "metadata/exiv2_xmp.h"

namespace vantorel::metadata {

class PrivateFileMapping;

struct OriginalImage {
    OriginalImage();
    ~OriginalImage();
    OriginalImage(OriginalImage&&) noexcept;
    OriginalImage& operator=(OriginalImage&&) noexcept;

    std::unique_ptr<Exiv2DocumentScope> scope;    // held when libexiv2 read the XMP
    std::unique_ptr<PrivateFileMapping> mapping;  // outlives `image`
    std::unique_ptr<Exiv2::Image> image;          // metadata read
    // True when libexiv2 saw no XMP: `xmpPacket` then holds the file's packet
    // (empty when it has none or it was set aside) and the caller parses it.
    // False when libexiv2 read the file whole: its xmpData() holds the XMP.
    bool xmpHidden = false;
    std::string xmpPacket;
    // Why the file's packet was set aside; empty when it was not.
    std::string xmpNotice;
};

// The image at the path with its metadata read, or null when it is not a
// regular file libexiv2 can open as an image. When the XMP could not be
// hidden, the result holds an Exiv2DocumentScope for its whole life.
std::unique_ptr<OriginalImage> openOriginalImage(const std::string& path);

// "XMP de l'original ignoré : ..." for a packet beyond the bounds.
inline constexpr const char* kOriginalXmpBeyondBounds =
    "XMP de l'original ignoré : trop de propriétés ou d'éléments pour être lu sans risque";

}  // namespace vantorel::metadata
