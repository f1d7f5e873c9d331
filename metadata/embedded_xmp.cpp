/*
 * Finds the XMP packet embedded in an image file and hands back either its bytes or a description
 * of where they lie. readEmbeddedXmpPacket reads JPEG and TIFF directly and returns the packet,
 * while locateEmbeddedXmpPacket picks a locator by the file's first bytes and returns an
 * EmbeddedXmpPlace, which embeddedXmpPacketAt later turns into bytes from an image of the file in
 * memory. File access goes through EmbeddedFile, whose size must be queried before a parser runs,
 * because the parsers check their offsets against it. Failure is an empty string or nullopt with a
 * message in `error`, if one was given; success clears that message.
 */
#include "metadata/embedded_xmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <zlib.h>

namespace vantorel::metadata {

namespace {

// 16 MiB, or 16777216 bytes. It bounds stored sizes as well as joined and decompressed ones, so a
// length field in the file cannot ask for an unlimited allocation.
constexpr std::uint64_t kMaxEmbeddedPacket = std::uint64_t(16) << 20;
// 28 characters and the NUL that ends them; the NUL is part of the signature, and the packet
// starts right after it.
constexpr std::size_t kStandardSignatureSize = 29;
constexpr std::size_t kExtendedSignatureSize = 35;
// 35 + 32 + 4 + 4 = 75 bytes come before the chunk's own data.
constexpr std::size_t kExtendedHeaderSize = kExtendedSignatureSize + 40;  // signature, GUID, length, offset

// Created once, thread-safely, on first use.
const std::string& standardXmpSignature() {
    // The explicit length keeps the NUL inside the string. Built from the literal alone, the
    // string would stop before it and be one byte shorter than the memcmp calls expect.
    static const std::string s("http://ns.adobe.com/xap/1.0/\0", kStandardSignatureSize);
    return s;
}
const std::string& extendedXmpSignature() {
    static const std::string s("http://ns.adobe.com/xmp/extension/\0", kExtendedSignatureSize);
    return s;
}

// Owns one read-only descriptor and closes it on destruction. The order of use is opened(), then
// querySize(), then the rest: size() is 0 and regular() is false until querySize() has succeeded.
class EmbeddedFile {
public:
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the callers
    // then turn such a file away through regular(). O_CLOEXEC keeps the descriptor out of programs
    // started by exec.
    explicit EmbeddedFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~EmbeddedFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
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

    // All or nothing: true only once n bytes have arrived. pread may return fewer than asked, so
    // the loop goes on from where it stopped. It takes its own offset and leaves the file position
    // alone, so reads can come in any order.
    bool readAt(std::uint64_t offset, void* out, std::size_t n) const {
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got = ::pread(fd_, p, n, off_t(offset));
            // Interrupted by a signal before any byte was read: the same read is tried again.
            if (got < 0 && errno == EINTR) continue;
            // Zero means the end of the file came before n bytes were read, which counts as a
            // failure just like an error.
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

// Lets a function that returns a string report and leave in one statement. The locators, which
// return an optional, call it for the message and ignore the empty string.
std::string embeddedFail(std::string* error, const char* message) {
    if (error) *error = message;
    return {};
}

// The bytes are widened before the shift, since a plain promoted int would overflow its sign bit
// for a first byte of 0x80 or more. 00 00 01 02 gives 258.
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
    // Past the two-byte start-of-image marker, which the callers' format check has already
    // matched.
    std::uint64_t pos = 2;
    if (size < 6) return nullptr;
    while (pos + 4 <= size) {
        unsigned char m[4];
        if (!file.readAt(pos, m, 4)) return nullptr;
        if (m[0] != 0xFF) return "structure JPEG illisible";
        const unsigned code = m[1];
        if (code == 0xFF) {  // fill byte
            // A marker may be preceded by extra 0xFF bytes. Moving by one makes the second 0xFF
            // the start of the next try, so FF FF E1 is read as FF E1.
            pos += 1;
            continue;
        }
        if (code == 0xD9 || code == 0xDA) return nullptr;
        // These markers stand alone, with no length field; reading the next two bytes as a length
        // would lose the segment chain.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            pos += 2;
            continue;
        }
        const std::uint32_t length = std::uint32_t(m[2]) << 8 | m[3];
        // The length counts its own two bytes but not the marker. A length of 16 at pos 2 gives a
        // 14-byte payload at 6 and the next marker at 20. Below 2 it could not even cover itself.
        if (length < 2 || pos + 2 + length > size) return "segment JPEG tronqué";
        // Being strictly longer than the signature means a callback can read all 29 signature
        // bytes, and that a match leaves at least one byte of packet.
        if (code == 0xE1 && length - 2 > kStandardSignatureSize) {
            // A non-null result from the callback stops the walk and becomes its result; null
            // means go on, whether or not the segment was used.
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
        // The subtraction cannot wrap, because a marker that was found lies wholly inside the
        // packet. When fewer than 32 characters follow the attribute form, the element form is
        // still tried.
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

// Two walks are needed because an extended chunk may come before the standard packet that names
// its GUID. The first walk takes the first standard packet and notes whether extended chunks
// exist; the second gathers those with the right GUID. If they do not add up to a complete packet,
// the standard one is returned alone, without an error.
std::string readJpegPacket(const EmbeddedFile& file, std::string* error) {
    std::optional<std::string> standard;
    bool sawExtended = false;
    const std::string& stdSig = standardXmpSignature();
    const std::string& extSig = extendedXmpSignature();
    const char* failure = walkJpegSegments(file, [&](std::uint64_t at, std::uint32_t length) -> const char* {
        char head[kExtendedSignatureSize];
        // A standard segment may be shorter than the extended signature. The walker only passes
        // lengths of 30 or more, so the 29 bytes compared next have been read in any case.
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
        // This callback returns null for a chunk it rejects, so a bad chunk is skipped and the
        // walk goes on. The walk's own result is not needed, since only a complete buffer is used.
        walkJpegSegments(file, [&](std::uint64_t at, std::uint32_t length) -> const char* {
            if (length <= kExtendedHeaderSize) return nullptr;
            unsigned char head[kExtendedHeaderSize];
            if (!file.readAt(at, head, kExtendedHeaderSize)) return nullptr;
            if (std::memcmp(head, extSig.data(), kExtendedSignatureSize) != 0 ||
                std::memcmp(head + kExtendedSignatureSize, guid->data(), 32) != 0)
                return nullptr;
            // After the signature and the 32 GUID characters come the full length of the extended
            // packet and this chunk's offset in it, both big-endian.
            const std::uint32_t full = bigEndian32(head + kExtendedSignatureSize + 32);
            const std::uint32_t offset = bigEndian32(head + kExtendedSignatureSize + 36);
            const std::uint32_t count = length - std::uint32_t(kExtendedHeaderSize);
            // The sum is made in 64 bits, because an offset near 4 GiB plus the count would wrap
            // in 32 bits and pass the test.
            if (full < 1 || full > kMaxEmbeddedPacket || std::uint64_t(offset) + count > full) return nullptr;
            // The first acceptable chunk fixes the full length; later chunks that state another
            // one are dropped. A length beyond the room left does not fix it, so a fitting chunk
            // can still do so.
            if (ext.fullLength == 0) {
                if (full > room) return nullptr;
                ext.fullLength = full;
            }
            if (ext.fullLength != full) return nullptr;
            const std::size_t end = std::size_t(offset) + count;
            // Grows only to the end of the data seen so far, so a large declared length costs
            // nothing by itself. Gaps are filled with zeros and stay flagged as not received.
            if (ext.bytes.size() < end) {
                ext.bytes.resize(end, '\0');
                ext.received.resize(end, false);
            }
            // The read comes before the flags are set: bytes that could not be read are not
            // counted by this chunk, so it cannot make the packet look complete.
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
    // The dereferenced optional is not moved by a plain return; without std::move the packet would
    // be copied.
    return std::move(*standard);
}

// The XMP tag of IFD0: the packet's place, or nothing with the reason.
std::optional<EmbeddedXmpPlace> locateTiffPacket(const EmbeddedFile& file, std::string* error) {
    auto fail = [error](const char* message) -> std::optional<EmbeddedXmpPlace> {
        embeddedFail(error, message);
        return std::nullopt;
    };
    // The eight header bytes are the byte order, the number 42 and the offset of the first
    // directory. The last two can only be read once the byte order is known, which is why the
    // readers below are made after it.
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
    // An offset below 8 would put the directory inside the header. The two bytes of its entry
    // count must fit as well.
    if (ifd < 8 || ifd + 2 > file.size()) return fail("IFD0 hors du fichier");
    unsigned char c[2];
    if (!file.readAt(ifd, c, 2)) return fail("IFD0 illisible");
    const std::uint32_t entries = u16(c);
    // The whole table is checked before any entry is read. With the directory at 8 and 3 entries,
    // 8 + 2 + 36 = 46 bytes are needed and the last entry starts at 34.
    if (ifd + 2 + 12 * std::uint64_t(entries) > file.size()) return fail("IFD0 tronqué");
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = ifd + 2 + 12 * std::uint64_t(i);
        unsigned char e[12];
        if (!file.readAt(entry, e, 12)) return fail("IFD0 illisible");
        // Only the first entry with this tag counts: from here on, each check either fails the
        // whole search or leads to the returned place.
        if (u16(e) != 700) continue;
        const std::uint32_t type = u16(e + 2);
        // BYTE and UNDEFINED both have one-byte elements, so the count below is also the size in
        // bytes.
        if (type != 1 && type != 7) return fail("balise XMP d'un type inattendu");
        const std::uint32_t count = u32(e + 4);
        if (count < 1 || count > kMaxEmbeddedPacket) return fail("paquet XMP de taille aberrante");
        EmbeddedXmpPlace place;
        place.kind = EmbeddedXmpPlace::Kind::Tiff;
        place.markOffsets = {entry};
        place.packetSize = count;
        // A value of up to four bytes is stored in the entry itself, at its byte 8; a longer one
        // is stored elsewhere and those four bytes hold its offset.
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
    // The locator has already limited the size to between 1 byte and 16 MiB and checked that the
    // range is inside the file; the read can still fail.
    std::string packet(place->packetSize, '\0');
    if (!file.readAt(place->packetOffset, packet.data(), packet.size()))
        return embeddedFail(error, "paquet XMP illisible");
    return packet;
}

// Finds the standard packet only; extended chunks are not part of the place. The first matching
// segment gives the packet, while the signature position of each matching one goes into
// markOffsets.
std::optional<EmbeddedXmpPlace> locateJpegPacket(const EmbeddedFile& file, std::string* error) {
    std::optional<EmbeddedXmpPlace> place;
    const std::string& stdSig = standardXmpSignature();
    const char* failure = walkJpegSegments(file, [&](std::uint64_t at, std::uint32_t length) -> const char* {
        char head[kStandardSignatureSize];
        if (!file.readAt(at, head, kStandardSignatureSize)) return "segment APP1 illisible";
        if (std::memcmp(head, stdSig.data(), kStandardSignatureSize) != 0) return nullptr;
        if (!place)
            place = EmbeddedXmpPlace{EmbeddedXmpPlace::Kind::Jpeg, EmbeddedXmpPlace::Encoding::Raw,
                                     at + kStandardSignatureSize, length - kStandardSignatureSize, {}, {}};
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

std::uint32_t littleEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::optional<EmbeddedXmpPlace> placeFailed(std::string* error, const char* message) {
    embeddedFail(error, message);
    return std::nullopt;
}

// The bytes [at, at + n) of the file, n cut to what the file holds.
std::string readUpTo(const EmbeddedFile& file, std::uint64_t at, std::size_t n) {
    if (at >= file.size()) return {};
    n = std::size_t(std::min<std::uint64_t>(n, file.size() - at));
    std::string b(n, '\0');
    if (!file.readAt(at, b.data(), n)) return {};
    return b;
}

// PNG text chunks: an iTXt "XML:com.adobe.xmp" first, else a text of
// ImageMagick's "Raw profile type xmp"; every one of them is marked.
std::optional<EmbeddedXmpPlace> locatePngPacket(const EmbeddedFile& file, std::string* error) {
    EmbeddedXmpPlace place;
    place.kind = EmbeddedXmpPlace::Kind::Png;
    int rang = 0;  // 2: the XMP chunk chosen, 1: a raw profile chosen
    // Past the eight-byte PNG signature. Each chunk is a length, a type, its data and a checksum,
    // so 12 bytes is the smallest one.
    std::uint64_t pos = 8;
    while (pos + 12 <= file.size()) {
        unsigned char h[8];
        if (!file.readAt(pos, h, 8)) break;
        const std::uint32_t length = bigEndian32(h);
        const std::uint64_t data = pos + 8;
        // PNG limits lengths to 31 bits. A chunk that does not fit ends the scan without an error,
        // and what was found before it is kept.
        if (length > 0x7FFFFFFFu || data + length + 4 > file.size()) break;
        const std::string type(reinterpret_cast<const char*>(h + 4), 4);
        if (type == "IEND") break;
        if (type == "iTXt" || type == "tEXt" || type == "zTXt") {
            // Keyword, then (iTXt) flag, method, language and translated keyword.
            const std::string tete = readUpTo(file, data, std::min<std::uint32_t>(length, 4096));
            const std::size_t nul = tete.find('\0');
            const std::string motCle = tete.substr(0, nul);
            const bool xmp = type == "iTXt" && motCle == "XML:com.adobe.xmp";
            const bool profil = motCle == "Raw profile type xmp";
            if ((xmp || profil) && length >= 4) {
                place.markOffsets.push_back(pos + 4);
                // The strict comparison keeps the first chunk of a given rank, and lets an XMP
                // chunk replace a raw profile found earlier but not the reverse.
                if (rang < (xmp ? 2 : 1)) {
                    rang = xmp ? 2 : 1;
                    std::size_t debut = nul == std::string::npos ? 0 : nul + 1;
                    bool comprime = type == "zTXt";
                    if (type == "zTXt") {
                        debut += 1;  // the method
                    } else if (type == "iTXt" && debut > 0) {
                        comprime = debut < tete.size() && tete[debut] != 0;
                        // From debut come one flag byte and one method byte, then the language and
                        // the translated keyword, each ended by a NUL. For the 17-character XMP
                        // keyword debut is 18; with both strings empty their NULs are at 20 and
                        // 21, and the text starts at 22.
                        const std::size_t langue = tete.find('\0', debut + 2);
                        const std::size_t traduit =
                            langue == std::string::npos ? std::string::npos : tete.find('\0', langue + 1);
                        // Zero marks a header that could not be followed to its end; the test for
                        // `lisible` turns it into an empty packet.
                        debut = traduit == std::string::npos ? 0 : traduit + 1;
                    }
                    using E = EmbeddedXmpPlace::Encoding;
                    place.encoding = profil ? (comprime ? E::RawProfileZlib : E::RawProfile) : (comprime ? E::Zlib : E::Raw);
                    // No packet to hand over when the header does not read.
                    const bool lisible = debut > 0 && debut <= length && length - debut <= kMaxEmbeddedPacket;
                    // A packetSize of 0 makes embeddedXmpPacketAt report an unreadable packet. The
                    // place itself is still returned, since its marks hold.
                    place.packetOffset = lisible ? data + debut : 0;
                    place.packetSize = lisible ? length - debut : 0;
                }
            }
        }
        // The 4 is the checksum after the data, which is stepped over and not verified.
        pos = data + length + 4;
    }
    if (place.markOffsets.empty()) return placeFailed(error, "aucun paquet XMP dans le PNG");
    if (error) error->clear();
    return place;
}

// WebP: every "XMP " chunk; the first one's bytes.
std::optional<EmbeddedXmpPlace> locateWebPPacket(const EmbeddedFile& file, std::string* error) {
    EmbeddedXmpPlace place;
    place.kind = EmbeddedXmpPlace::Kind::WebP;
    bool choisi = false;
    // Chunks start after the 12 bytes of RIFF, size and WEBP. The scan is bounded by the real file
    // size, not by the size written in that header.
    for (std::uint64_t pos = 12; pos + 8 <= file.size();) {
        unsigned char h[8];
        if (!file.readAt(pos, h, 8)) break;
        const std::uint32_t length = littleEndian32(h + 4);
        const std::uint64_t data = pos + 8;
        if (data + length > file.size()) break;
        if (std::memcmp(h, "XMP ", 4) == 0 && length >= 8) {
            // libexiv2 takes the type in any case: its space becomes a NUL.
            place.markOffsets.push_back(pos + 3);
            if (!choisi && length <= kMaxEmbeddedPacket) {
                place.packetOffset = data;
                place.packetSize = length;
            }
            // Set for an oversized first chunk too, so a later chunk does not take its place.
            choisi = true;
        }
        // Chunk data is padded to an even length and the length field leaves the padding out: 5
        // bytes of data put the next chunk 6 bytes on.
        pos = data + length + (length & 1);
    }
    if (place.markOffsets.empty()) return placeFailed(error, "aucun paquet XMP dans le WebP");
    if (error) error->clear();
    return place;
}

// One box of an ISO media file: its type, payload and end.
struct BoiteIso {
    std::string type;
    std::uint64_t debut = 0;    // the box
    std::uint64_t donnees = 0;  // its payload
    std::uint64_t fin = 0;
};

// Reads one box header at pos, inside a parent or file that ends at limite. On success fin is at
// least 8 beyond pos and at most limite, so loops that continue from fin always advance and stay
// inside the parent.
std::optional<BoiteIso> lireBoite(const EmbeddedFile& file, std::uint64_t pos, std::uint64_t limite) {
    unsigned char h[16];
    if (pos + 8 > limite || !file.readAt(pos, h, 8)) return std::nullopt;
    BoiteIso b;
    b.type.assign(reinterpret_cast<const char*>(h + 4), 4);
    b.debut = pos;
    std::uint64_t taille = bigEndian32(h);
    b.donnees = pos + 8;
    // A size of 1 means the real size is a 64-bit number after the type. At pos 100 with a 64-bit
    // size of 40, the payload starts at 116 and the box ends at 140.
    if (taille == 1) {
        if (pos + 16 > limite || !file.readAt(pos + 8, h + 8, 8)) return std::nullopt;
        taille = std::uint64_t(bigEndian32(h + 8)) << 32 | bigEndian32(h + 12);
        b.donnees = pos + 16;
    } else if (taille == 0) {
        // A size of 0 means the box runs to the end of what contains it.
        taille = limite - pos;
    }
    // The size includes the header, so it cannot be smaller. Comparing with limite - pos avoids
    // adding an unchecked 64-bit size to pos, which could wrap.
    if (taille < b.donnees - pos || taille > limite - pos) return std::nullopt;
    b.fin = pos + taille;
    return b;
}

// A big-endian field of 0, 2, 4 or 8 bytes at *pos, moved past.
bool champIso(const EmbeddedFile& file, std::uint64_t* pos, std::uint64_t fin, unsigned octets, std::uint64_t* v) {
    *v = 0;
    // A width of 0 means the field is absent: the value is 0 and the position does not move. This
    // lets etenduesIloc read its optional fields without special cases.
    if (octets == 0) return true;
    unsigned char b[8];
    if ((octets != 2 && octets != 4 && octets != 8) || *pos + octets > fin || !file.readAt(*pos, b, octets))
        return false;
    for (unsigned i = 0; i < octets; ++i) *v = *v << 8 | b[i];
    *pos += octets;
    return true;
}

// The extents of one item in an "iloc" box; false when they cannot be had
// (another construction method, an extent to the end of the file...).
bool etenduesIloc(const EmbeddedFile& file, const BoiteIso& iloc, std::uint64_t item,
                  std::vector<std::pair<std::uint64_t, std::uint64_t>>* etendues) {
    std::uint64_t pos = iloc.donnees, v = 0, tailles = 0, nombre = 0;
    if (!champIso(file, &pos, iloc.fin, 4, &v)) return false;
    // The first four bytes hold the version in the top byte and the flags in the other three.
    const unsigned version = unsigned(v >> 24);
    if (version > 2 || !champIso(file, &pos, iloc.fin, 2, &tailles)) return false;
    // Four field widths packed in half-bytes: 0x4480 means 4-byte offsets, 4-byte lengths, 8-byte
    // bases and no index. Version 0 has no index width, so its lowest half-byte is ignored.
    const unsigned tailleDecalage = unsigned(tailles >> 12), tailleLongueur = unsigned(tailles >> 8) & 15,
                   tailleBase = unsigned(tailles >> 4) & 15, tailleIndex = version >= 1 ? unsigned(tailles) & 15 : 0;
    if (!champIso(file, &pos, iloc.fin, version < 2 ? 2 : 4, &nombre)) return false;
    for (std::uint64_t i = 0; i < nombre; ++i) {
        std::uint64_t id = 0, methode = 0, reference = 0, base = 0, n = 0;
        if (!champIso(file, &pos, iloc.fin, version < 2 ? 2 : 4, &id)) return false;
        if (version >= 1 && !champIso(file, &pos, iloc.fin, 2, &methode)) return false;
        if (!champIso(file, &pos, iloc.fin, 2, &reference) || !champIso(file, &pos, iloc.fin, tailleBase, &base) ||
            !champIso(file, &pos, iloc.fin, 2, &n))
            return false;
        for (std::uint64_t e = 0; e < n; ++e) {
            std::uint64_t index = 0, decalage = 0, longueur = 0;
            if (!champIso(file, &pos, iloc.fin, tailleIndex, &index) ||
                !champIso(file, &pos, iloc.fin, tailleDecalage, &decalage) ||
                !champIso(file, &pos, iloc.fin, tailleLongueur, &longueur))
                return false;
            // Entries vary in length, so those of other items must still be read field by field to
            // reach the next one.
            if (id != item) continue;
            // Only plain offsets into this same file are accepted. The range test subtracts step
            // by step, so that base + decalage + longueur cannot wrap before it is compared.
            if ((methode & 15) != 0 || reference != 0 || longueur == 0 || base > file.size() ||
                decalage > file.size() - base || longueur > file.size() - base - decalage)
                return false;
            etendues->emplace_back(base + decalage, longueur);
        }
        if (id == item) return !etendues->empty();
    }
    return false;
}

// ISO media: the "meta" box's item of content type "application/rdf+xml",
// else an XMP "uuid" box, else an "xml " box.
std::optional<EmbeddedXmpPlace> locateBmffPacket(const EmbeddedFile& file, std::string* error) {
    static const unsigned char kUuidXmp[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                               0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};
    EmbeddedXmpPlace place;
    place.kind = EmbeddedXmpPlace::Kind::Bmff;
    int rang = 0;  // 3: an item chosen, 2: a uuid box, 1: an xml box
    bool ilocLu = false;
    BoiteIso iloc;
    std::optional<std::uint64_t> itemXmp;
    // Takes a candidate only if it outranks the current one, so the first of equal rank stays. A
    // range above the bound is recorded as empty, yet still blocks lower ranks.
    const auto choisir = [&](int r, std::uint64_t debut, std::uint64_t fin) {
        if (rang >= r) return;
        rang = r;
        place.moreExtents.clear();
        const bool borne = fin - debut <= kMaxEmbeddedPacket;
        place.packetOffset = borne ? debut : 0;
        place.packetSize = borne ? fin - debut : 0;
    };
    for (std::uint64_t pos = 0; pos < file.size();) {
        const std::optional<BoiteIso> b = lireBoite(file, pos, file.size());
        if (!b) break;
        if (pos == 0 && b->type != "ftyp") return placeFailed(error, "pas un fichier ISO");
        if (b->type == "uuid" && b->fin - b->donnees >= 16 + 4) {
            unsigned char u[16];
            if (file.readAt(b->donnees, u, 16) && std::memcmp(u, kUuidXmp, 16) == 0) {
                place.markOffsets.push_back(b->donnees);
                choisir(2, b->donnees + 16, b->fin);
            }
        } else if (b->type == "xml " && b->fin - b->donnees >= 4) {
            place.markOffsets.push_back(b->debut + 4);
            choisir(1, b->donnees, b->fin);
        } else if (b->type == "meta") {
            // "meta" starts with four bytes of version and flags before its child boxes.
            for (std::uint64_t q = b->donnees + 4; q < b->fin;) {
                const std::optional<BoiteIso> c = lireBoite(file, q, b->fin);
                if (!c) break;
                if (c->type == "iloc") {
                    // Kept for after the scan: the item list may come later than this box, so the
                    // XMP item's id may not be known yet.
                    iloc = *c;
                    ilocLu = true;
                } else if (c->type == "iinf") {
                    std::uint64_t r = c->donnees, v = 0, n = 0;
                    // Version 0 has a 16-bit entry count, later ones 32 bits. The count is read
                    // only to move past it; the loop below stops at the end of the box.
                    if (!champIso(file, &r, c->fin, 4, &v) || !champIso(file, &r, c->fin, (v >> 24) == 0 ? 2 : 4, &n))
                        break;
                    for (; r < c->fin;) {
                        const std::optional<BoiteIso> e = lireBoite(file, r, c->fin);
                        if (!e) break;
                        std::uint64_t x = e->donnees, ve = 0, id = 0, protection = 0;
                        // Entries below version 2 are skipped. Version 2 has a 16-bit item id,
                        // later ones a 32-bit one. After the protection index, x stands on the
                        // four-character item type.
                        if (e->type == "infe" && champIso(file, &x, e->fin, 4, &ve) && (ve >> 24) >= 2 &&
                            champIso(file, &x, e->fin, (ve >> 24) == 2 ? 2 : 4, &id) &&
                            champIso(file, &x, e->fin, 2, &protection) && x + 4 <= e->fin) {
                            const std::string type = readUpTo(file, x, 4);
                            if (type == "mime") {
                                // Done before the content type is known, so "mime" items that are
                                // not XMP are marked too.
                                place.markOffsets.push_back(x);
                                // Its name, then its content type.
                                const std::string textes = readUpTo(file, x + 4, std::size_t(std::min<std::uint64_t>(e->fin - x - 4, 512)));
                                const std::size_t nom = textes.find('\0');
                                // For a name "XMP" the first NUL is at 3 and the type runs from 4
                                // to the NUL at 23, which are the 19 characters compared below.
                                const std::size_t genre = nom == std::string::npos ? nom : textes.find('\0', nom + 1);
                                if (genre != std::string::npos && !itemXmp &&
                                    textes.compare(nom + 1, genre - nom - 1, "application/rdf+xml") == 0)
                                    itemXmp = id;
                            }
                        }
                        r = e->fin;
                    }
                }
                q = c->fin;
            }
        }
        pos = b->fin;
    }
    // An XMP item wins over a uuid or xml box even when its extents cannot be used; the packet is
    // then left empty instead of falling back to the other box.
    if (itemXmp) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> etendues;
        rang = 3;
        place.moreExtents.clear();
        place.packetOffset = place.packetSize = 0;
        std::uint64_t total = 0;
        if (ilocLu && etenduesIloc(file, iloc, *itemXmp, &etendues)) {
            for (const auto& [debut, longueur] : etendues) total += longueur;
            if (total <= kMaxEmbeddedPacket) {
                place.packetOffset = etendues[0].first;
                place.packetSize = etendues[0].second;
                // The first extent is the packet's main range and the rest follow in order;
                // embeddedXmpPacketAt joins them in that order.
                place.moreExtents.assign(etendues.begin() + 1, etendues.end());
            }
        }
    }
    if (place.markOffsets.empty()) return placeFailed(error, "aucun paquet XMP dans le fichier ISO");
    // Guarantees at least 12 bytes from each returned mark to the end of the file.
    for (const std::uint64_t m : place.markOffsets)
        if (m + 12 > file.size()) return placeFailed(error, "fichier ISO tronqué");
    if (error) error->clear();
    return place;
}

// zlib data inflated within the packet bound.
bool inflerBorne(const std::string& z, std::string* out) {
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return false;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
    s.avail_in = uInt(z.size());
    out->clear();
    int rc = Z_OK;
    char tampon[65536];
    while (rc == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(tampon);
        s.avail_out = sizeof tampon;
        rc = inflate(&s, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out->append(tampon, sizeof tampon - s.avail_out);
        if (out->size() > kMaxEmbeddedPacket) rc = Z_MEM_ERROR;
        // With the input used up and room left in the buffer, nothing more can come. A full buffer
        // is different: zlib may still hold output, so the loop goes round again.
        if (rc == Z_OK && s.avail_in == 0 && s.avail_out != 0) rc = Z_DATA_ERROR;  // the stream ended early
    }
    // Reached on every way out of the loop, which is why errors set rc and do not return from
    // inside it.
    inflateEnd(&s);
    return rc == Z_STREAM_END;
}

// ImageMagick's profile text: a line feed, the profile's name, its length in
// decimal, then its bytes in hexadecimal over lines.
bool decoderProfilBrut(const std::string& texte, std::string* out) {
    std::size_t i = 0;
    while (i < texte.size() && texte[i] == '\n') ++i;
    i = texte.find('\n', i);  // past the name
    if (i == std::string::npos) return false;
    while (i < texte.size() && (texte[i] == '\n' || texte[i] == ' ')) ++i;
    std::uint64_t longueur = 0;
    bool chiffre = false;
    for (; i < texte.size() && texte[i] >= '0' && texte[i] <= '9'; ++i, chiffre = true) {
        longueur = longueur * 10 + std::uint64_t(texte[i] - '0');
        // Tested after each digit, so the number stays far too small to overflow and the reserve
        // below stays within the bound.
        if (longueur > kMaxEmbeddedPacket) return false;
    }
    if (!chiffre) return false;
    out->clear();
    out->reserve(std::size_t(longueur));
    // The high half of the byte being built, or -1 when none is waiting. It lives across loop
    // turns, so a pair may be split by a line feed.
    int moitie = -1;
    for (; i < texte.size() && out->size() < longueur; ++i) {
        const char c = texte[i];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // Characters that are not hex digits, such as line feeds, are passed over.
        if (v < 0) continue;
        if (moitie < 0) {
            moitie = v;
        } else {
            out->push_back(char(moitie << 4 | v));
            moitie = -1;
        }
    }
    return out->size() == longueur;
}

}  // namespace

// `file` must point to at least fileSize readable bytes. The ranges in `place` are checked again
// here against that size, then joined and decoded according to place.encoding.
std::string embeddedXmpPacketAt(const unsigned char* file, std::uint64_t fileSize, const EmbeddedXmpPlace& place,
                                std::string* error) {
    // The locators use a size of 0 for a packet that is present but cannot be read.
    if (place.packetSize == 0) return embeddedFail(error, "paquet XMP illisible");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> morceaux{{place.packetOffset, place.packetSize}};
    morceaux.insert(morceaux.end(), place.moreExtents.begin(), place.moreExtents.end());
    std::uint64_t total = 0;
    for (const auto& [debut, longueur] : morceaux) {
        // Written as a subtraction so that a huge start or length cannot wrap and pass.
        if (debut > fileSize || longueur > fileSize - debut) return embeddedFail(error, "paquet XMP hors du fichier");
        total += longueur;
    }
    // Bounds the stored bytes before they are copied; the decoders apply the same bound to what
    // they produce.
    if (total > kMaxEmbeddedPacket) return embeddedFail(error, "paquet XMP trop grand");
    std::string octets;
    octets.reserve(std::size_t(total));
    for (const auto& [debut, longueur] : morceaux)
        octets.append(reinterpret_cast<const char*>(file + debut), std::size_t(longueur));
    using E = EmbeddedXmpPlace::Encoding;
    std::string paquet;
    switch (place.encoding) {
    case E::Raw: paquet = std::move(octets); break;
    case E::Zlib:
        if (!inflerBorne(octets, &paquet)) return embeddedFail(error, "paquet XMP compressé illisible ou trop grand");
        break;
    case E::RawProfile:
        if (!decoderProfilBrut(octets, &paquet)) return embeddedFail(error, "profil XMP illisible");
        break;
    case E::RawProfileZlib: {
        std::string texte;
        // Two steps: inflate to the profile text, then decode its hex digits. The bound also
        // covers the text, and a byte takes two digits, so such a packet stays under 8 MiB.
        if (!inflerBorne(octets, &texte) || !decoderProfilBrut(texte, &paquet))
            return embeddedFail(error, "profil XMP illisible");
        break;
    }
    }
    if (error) error->clear();
    return paquet;
}

// Unlike the locating function, this one adds a JPEG's extended packet. Anything that does not
// start as a JPEG goes to the TIFF reader, which refuses it with its own message if it is not one.
std::string readEmbeddedXmpPacket(const std::string& path, std::string* error) {
    EmbeddedFile file(path);
    if (!file.opened()) return embeddedFail(error, "fichier illisible");
    // Must come before regular() and size(), which only have meaning after it.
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
    // The short-circuit order matters: the size is queried on an open descriptor, and regular() is
    // asked only after that.
    if (!file.opened() || !file.querySize() || !file.regular()) {
        embeddedFail(error, "fichier illisible");
        return std::nullopt;
    }
    unsigned char magic[12] = {};
    // False for files under 12 bytes, which skips the tests that need the longer signature.
    const bool lu = file.size() >= 12 && file.readAt(0, magic, 12);
    // Reads its two bytes again so that a file of 4 to 11 bytes can still be recognised as a JPEG.
    if (file.size() >= 4 && file.readAt(0, magic, 2) && magic[0] == 0xFF && magic[1] == 0xD8)
        return locateJpegPacket(file, error);
    if (lu && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) return locatePngPacket(file, error);
    if (lu && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WEBP", 4) == 0)
        return locateWebPPacket(file, error);
    // In an ISO file the first four bytes are the size of the first box, so its type is at 4.
    if (lu && std::memcmp(magic + 4, "ftyp", 4) == 0) return locateBmffPacket(file, error);
    // The fallback for everything not recognised above; it checks the byte order mark itself and
    // reports a file that is not TIFF.
    return locateTiffPacket(file, error);
}

}  // namespace vantorel::metadata
