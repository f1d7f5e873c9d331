#include "metadata/original_image.h"

#include <exiv2/error.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "metadata/embedded_xmp.h"
#include "metadata/sidecar.h"
#include "metadata/xmp_bounds.h"

namespace vantorel::metadata {

// A whole file mapped copy-on-write: pages written to are the process's own.
class PrivateFileMapping {
public:
    static std::unique_ptr<PrivateFileMapping> open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        void* data = MAP_FAILED;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            data = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (data == MAP_FAILED) return nullptr;
        return std::unique_ptr<PrivateFileMapping>(new PrivateFileMapping(static_cast<unsigned char*>(data),
                                                                          std::size_t(st.st_size)));
    }
    ~PrivateFileMapping() { ::munmap(data_, size_); }
    PrivateFileMapping(const PrivateFileMapping&) = delete;
    PrivateFileMapping& operator=(const PrivateFileMapping&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    PrivateFileMapping(unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    unsigned char* data_;
    std::size_t size_;
};

OriginalImage::OriginalImage() = default;
OriginalImage::~OriginalImage() = default;
OriginalImage::OriginalImage(OriginalImage&&) noexcept = default;
OriginalImage& OriginalImage::operator=(OriginalImage&&) noexcept = default;

namespace {

bool isRegularPath(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens and reads through libexiv2; null on failure.
template <typename Opener>
std::unique_ptr<Exiv2::Image> readThrough(Opener&& open) {
    try {
        Exiv2::Image::AutoPtr image = open();
        if (image.get() == nullptr) return nullptr;
        image->readMetadata();
        return std::unique_ptr<Exiv2::Image>(image.release());
    } catch (const Exiv2::AnyError&) {
        return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Hides the packet at `place` from libexiv2 in the mapping: a TIFF tag loses
// its count (libexiv2 then decodes an empty packet, which it does without
// touching the XMP toolkit); every other mark gets its byte's case flipped: a
// JPEG segment's XMP signature, a PNG chunk's type, a WebP chunk type's
// closing space (a NUL then), an ISO media item's or box's type, which
// libexiv2 then passes over.
bool hidePacket(PrivateFileMapping& mapping, const EmbeddedXmpPlace& place) {
    for (const std::uint64_t mark : place.markOffsets)
        if (mark + 12 > mapping.size()) return false;
    for (const std::uint64_t mark : place.markOffsets) {
        if (place.kind == EmbeddedXmpPlace::Kind::Tiff)
            std::memset(mapping.data() + mark + 4, 0, 4);
        else
            mapping.data()[mark] ^= 0x20;  // "http://ns.adobe..." becomes "Http://...", "iTXt" "ITXt"...
    }
    return !place.markOffsets.empty();
}

}  // namespace

std::unique_ptr<OriginalImage> openOriginalImage(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos || !isRegularPath(path)) return nullptr;
    registerXmpNamespaces();  // libexiv2 started once, its logging muted
    auto out = std::make_unique<OriginalImage>();
    std::string error;
    if (const auto place = locateEmbeddedXmpPacket(path, &error)) {
        out->mapping = PrivateFileMapping::open(path);
        if (out->mapping && place->packetOffset + place->packetSize <= out->mapping->size()) {
            std::string lecture;
            std::string packet = embeddedXmpPacketAt(out->mapping->data(), out->mapping->size(), *place, &lecture);
            if (hidePacket(*out->mapping, *place)) {
                PrivateFileMapping& m = *out->mapping;
                out->image = readThrough([&m] {
                    return Exiv2::ImageFactory::open(m.data(), long(m.size()));
                });
                if (!out->image) return nullptr;
                out->xmpHidden = true;
                // The tag's stub, now empty, is no property of the photo.
                Exiv2::ExifData& exif = out->image->exifData();
                if (const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket")); it != exif.end())
                    exif.erase(it);
                // As libexiv2 reads a TIFF packet: from its first '<'.
                const std::size_t start = packet.find('<');
                packet.erase(0, start == std::string::npos ? packet.size() : start);
                if (!lecture.empty())
                    out->xmpNotice = "XMP de l'original ignoré : " + lecture;
                else if (packet.size() <= kMaxSidecarBytes && xmpWithinBounds(packet))
                    out->xmpPacket = std::move(packet);
                else
                    out->xmpNotice = kOriginalXmpBeyondBounds;
                return out;
            }
        }
        out->mapping.reset();
    }
    // Any other format: libexiv2 reads the file whole, XMP included.
    out->scope = std::make_unique<Exiv2DocumentScope>();
    out->image = readThrough([&path] {
        return Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(path)));
    });
    if (!out->image) return nullptr;
    return out;
}

}  // namespace vantorel::metadata
