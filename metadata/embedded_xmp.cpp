#include "metadata/embedded_xmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace vantorel::metadata {

namespace {

constexpr std::uint64_t kMaxEmbeddedPacket = std::uint64_t(16) << 20;
constexpr std::size_t kStandardSignatureSize = 29;
constexpr std::size_t kExtendedSignatureSize = 35;
constexpr std::size_t kExtendedHeaderSize = kExtendedSignatureSize + 40;  // signature, GUID, length, offset

// Created once, thread-safely, on first use.
const std::string& standardXmpSignature() {
    static const std::string s("http://ns.adobe.com/xap/1.0/\0", kStandardSignatureSize);
    return s;
}
const std::string& extendedXmpSignature() {
    static const std::string s("http://ns.adobe.com/xmp/extension/\0", kExtendedSignatureSize);
    return s;
}

class EmbeddedFile {
public:
    explicit EmbeddedFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~EmbeddedFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    EmbeddedFile(const EmbeddedFile&) = delete;
    EmbeddedFile& operator=(const EmbeddedFile&) = delete;

    bool opened() const { return fd_ >= 0; }
    // False when the size cannot be known.
    bool querySize() {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || st.st_size < 0) return false;
        size_ = std::uint64_t(st.st_size);
        regular_ = S_ISREG(st.st_mode);
        return true;
    }
    bool regular() const { return regular_; }
    std::uint64_t size() const { return size_; }

    bool readAt(std::uint64_t offset, void* out, std::size_t n) const {
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got = ::pread(fd_, p, n, off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            n -= std::size_t(got);
            offset += std::uint64_t(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_ = 0;
    bool regular_ = false;
};

std::string embeddedFail(std::string* error, const char* message) {
    if (error) *error = message;
    return {};
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Walks the JPEG segments from the start of the file up to the start of scan
// or the end of the image, handing each APP1 segment longer than the
// standard signature (payload position and length) to `app1`. Null on a
// normal end, else the failure message.
const char* walkJpegSegments(const EmbeddedFile& file,
                             const std::function<const char*(std::uint64_t, std::uint32_t)>& app1) {
    const std::uint64_t size = file.size();
    std::uint64_t pos = 2;
    if (size < 6) return nullptr;
    while (pos + 4 <= size) {
        unsigned char m[4];
        if (!file.readAt(pos, m, 4)) return nullptr;
        if (m[0] != 0xFF) return "structure JPEG illisible";
        const unsigned code = m[1];
        if (code == 0xFF) {  // fill byte
            pos += 1;
            continue;
        }
        if (code == 0xD9 || code == 0xDA) return nullptr;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            pos += 2;
            continue;
        }
        const std::uint32_t length = std::uint32_t(m[2]) << 8 | m[3];
        if (length < 2 || pos + 2 + length > size) return "segment JPEG tronqué";
        if (code == 0xE1 && length - 2 > kStandardSignatureSize) {
            if (const char* failure = app1(pos + 4, length - 2)) return failure;
        }
        pos += 2 + length;
    }
    return nullptr;
}

// The 32 characters after "xmpNote:HasExtendedXMP=" and a double quote, or
// else after "<xmpNote:HasExtendedXMP>".
std::optional<std::string> extendedGuidNamedBy(const std::string& packet) {
    static constexpr std::string_view kAttribute = "xmpNote:HasExtendedXMP=\"";
    static constexpr std::string_view kElement = "<xmpNote:HasExtendedXMP>";
    for (std::string_view marker : {kAttribute, kElement}) {
        const std::size_t at = packet.find(marker);
        if (at != std::string::npos && packet.size() - at - marker.size() >= 32)
            return packet.substr(at + marker.size(), 32);
    }
    return std::nullopt;
}

// The extended packet of one GUID, joined from its chunks. The buffer grows
// as chunks arrive; only the GUID the standard packet names is kept.
struct ExtendedXmpBuffer {
    std::uint32_t fullLength = 0;  // 0 until the first accepted chunk
    std::string bytes;
    std::vector<bool> received;
    std::uint64_t receivedCount = 0;

    bool complete() const { return fullLength != 0 && receivedCount == fullLength; }
};

std::string readJpegPacket(const EmbeddedFile& file, std::string* error) {
    std::optional<std::string> standard;
    bool sawExtended = false;
    const std::string& stdSig = standardXmpSignature();
    const std::string& extSig = extendedXmpSignature();
    const char* failure = walkJpegSegments(file, [&](std::uint64_t at, std::uint32_t length) -> const char* {
        char head[kExtendedSignatureSize];
        const std::size_t headSize = std::min<std::size_t>(length, kExtendedSignatureSize);
        if (!file.readAt(at, head, headSize)) return "segment APP1 illisible";
        if (!standard && std::memcmp(head, stdSig.data(), kStandardSignatureSize) == 0) {
            std::string packet(length - kStandardSignatureSize, '\0');
            if (!file.readAt(at + kStandardSignatureSize, packet.data(), packet.size())) return "segment APP1 illisible";
            standard = std::move(packet);
        } else if (length > kExtendedHeaderSize && std::memcmp(head, extSig.data(), kExtendedSignatureSize) == 0) {
            sawExtended = true;
        }
        return nullptr;
    });
    if (failure) return embeddedFail(error, failure);
    if (!standard) return embeddedFail(error, "aucun paquet XMP dans le JPEG");

    const std::optional<std::string> guid = extendedGuidNamedBy(*standard);
    if (guid && sawExtended) {
        // Second walk, now that the GUID is known: only its chunks are read,
        // and the joined packet stays within the bound.
        const std::uint64_t room = kMaxEmbeddedPacket - std::min<std::uint64_t>(kMaxEmbeddedPacket, standard->size() + 1);
        ExtendedXmpBuffer ext;
        walkJpegSegments(file, [&](std::uint64_t at, std::uint32_t length) -> const char* {
            if (length <= kExtendedHeaderSize) return nullptr;
            unsigned char head[kExtendedHeaderSize];
            if (!file.readAt(at, head, kExtendedHeaderSize)) return nullptr;
            if (std::memcmp(head, extSig.data(), kExtendedSignatureSize) != 0 ||
                std::memcmp(head + kExtendedSignatureSize, guid->data(), 32) != 0)
                return nullptr;
            const std::uint32_t full = bigEndian32(head + kExtendedSignatureSize + 32);
            const std::uint32_t offset = bigEndian32(head + kExtendedSignatureSize + 36);
            const std::uint32_t count = length - std::uint32_t(kExtendedHeaderSize);
            if (full < 1 || full > kMaxEmbeddedPacket || std::uint64_t(offset) + count > full) return nullptr;
            if (ext.fullLength == 0) {
                if (full > room) return nullptr;
                ext.fullLength = full;
            }
            if (ext.fullLength != full) return nullptr;
            const std::size_t end = std::size_t(offset) + count;
            if (ext.bytes.size() < end) {
                ext.bytes.resize(end, '\0');
                ext.received.resize(end, false);
            }
            if (!file.readAt(at + kExtendedHeaderSize, ext.bytes.data() + offset, count)) return nullptr;
            for (std::size_t i = offset; i < end; ++i) {
                if (!ext.received[i]) {
                    ext.received[i] = true;
                    ++ext.receivedCount;
                }
            }
            return nullptr;
        });
        if (ext.complete()) {
            standard->push_back('\n');
            standard->append(ext.bytes);
        }
    }
    if (error) error->clear();
    return std::move(*standard);
}

// The XMP tag of IFD0: the packet's place, or nothing with the reason.
std::optional<EmbeddedXmpPlace> locateTiffPacket(const EmbeddedFile& file, std::string* error) {
    auto fail = [error](const char* message) -> std::optional<EmbeddedXmpPlace> {
        embeddedFail(error, message);
        return std::nullopt;
    };
    unsigned char h[8];
    if (file.size() < 8 || !file.readAt(0, h, 8)) return fail("en-tête TIFF absent");
    bool little;
    if (h[0] == 'I' && h[1] == 'I')
        little = true;
    else if (h[0] == 'M' && h[1] == 'M')
        little = false;
    else
        return fail("pas un fichier TIFF");
    auto u16 = [little](const unsigned char* p) -> std::uint32_t {
        return little ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 : std::uint32_t(p[0]) << 8 | p[1];
    };
    auto u32 = [little](const unsigned char* p) -> std::uint32_t {
        return little ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
                      : bigEndian32(p);
    };
    if (u16(h + 2) != 42) return fail("TIFF non classique (BigTIFF non lu)");
    const std::uint64_t ifd = u32(h + 4);
    if (ifd < 8 || ifd + 2 > file.size()) return fail("IFD0 hors du fichier");
    unsigned char c[2];
    if (!file.readAt(ifd, c, 2)) return fail("IFD0 illisible");
    const std::uint32_t entries = u16(c);
    if (ifd + 2 + 12 * std::uint64_t(entries) > file.size()) return fail("IFD0 tronqué");
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = ifd + 2 + 12 * std::uint64_t(i);
        unsigned char e[12];
        if (!file.readAt(entry, e, 12)) return fail("IFD0 illisible");
        if (u16(e) != 700) continue;
        const std::uint32_t type = u16(e + 2);
        if (type != 1 && type != 7) return fail("balise XMP d'un type inattendu");
        const std::uint32_t count = u32(e + 4);
        if (count < 1 || count > kMaxEmbeddedPacket) return fail("paquet XMP de taille aberrante");
        EmbeddedXmpPlace place;
        place.kind = EmbeddedXmpPlace::Kind::Tiff;
        place.markOffsets = {entry};
        place.packetSize = count;
        place.packetOffset = count <= 4 ? entry + 8 : u32(e + 8);
        if (place.packetOffset + count > file.size()) return fail("paquet XMP hors du fichier");
        if (error) error->clear();
        return place;
    }
    return fail("aucun paquet XMP dans l'IFD0");
}

std::string readTiffPacket(const EmbeddedFile& file, std::string* error) {
    const auto place = locateTiffPacket(file, error);
    if (!place) return {};
    std::string packet(place->packetSize, '\0');
    if (!file.readAt(place->packetOffset, packet.data(), packet.size()))
        return embeddedFail(error, "paquet XMP illisible");
    return packet;
}

std::optional<EmbeddedXmpPlace> locateJpegPacket(const EmbeddedFile& file, std::string* error) {
    std::optional<EmbeddedXmpPlace> place;
    const std::string& stdSig = standardXmpSignature();
    const char* failure = walkJpegSegments(file, [&](std::uint64_t at, std::uint32_t length) -> const char* {
        char head[kStandardSignatureSize];
        if (!file.readAt(at, head, kStandardSignatureSize)) return "segment APP1 illisible";
        if (std::memcmp(head, stdSig.data(), kStandardSignatureSize) != 0) return nullptr;
        if (!place)
            place = EmbeddedXmpPlace{EmbeddedXmpPlace::Kind::Jpeg, at + kStandardSignatureSize,
                                     length - kStandardSignatureSize, {}};
        place->markOffsets.push_back(at);
        return nullptr;
    });
    if (failure) {
        embeddedFail(error, failure);
        return std::nullopt;
    }
    if (!place) {
        embeddedFail(error, "aucun paquet XMP dans le JPEG");
        return std::nullopt;
    }
    if (error) error->clear();
    return place;
}

}  // namespace

std::string readEmbeddedXmpPacket(const std::string& path, std::string* error) {
    EmbeddedFile file(path);
    if (!file.opened()) return embeddedFail(error, "fichier illisible");
    if (!file.querySize()) return embeddedFail(error, "taille du fichier illisible");
    if (!file.regular()) return embeddedFail(error, "fichier illisible");  // a folder, a FIFO, a device
    unsigned char magic[2];
    if (file.size() >= 4 && file.readAt(0, magic, 2) && magic[0] == 0xFF && magic[1] == 0xD8)
        return readJpegPacket(file, error);
    return readTiffPacket(file, error);
}

}  // namespace vantorel::metadata

namespace vantorel::metadata {

std::optional<EmbeddedXmpPlace> locateEmbeddedXmpPacket(const std::string& path, std::string* error) {
    EmbeddedFile file(path);
    if (!file.opened() || !file.querySize() || !file.regular()) {
        embeddedFail(error, "fichier illisible");
        return std::nullopt;
    }
    unsigned char magic[2];
    if (file.size() >= 4 && file.readAt(0, magic, 2) && magic[0] == 0xFF && magic[1] == 0xD8)
        return locateJpegPacket(file, error);
    return locateTiffPacket(file, error);
}

}  // namespace vantorel::metadata
