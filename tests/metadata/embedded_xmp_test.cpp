// The embedded XMP reader on JPEG and TIFF files built segment by segment,
// and on camera files.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/embedded_xmp.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::metadata {
namespace {

using testmeta::TempDir;
using testmeta::writeBytes;

// Builds each input as a byte string, writes it to a temporary file and compares the packet and
// the reason that come back. The builders nest: segment adds a marker and length, the APP1 helpers
// put a signature before the packet, and jpeg wraps the segments; tiff, exPngChunk and exBox do
// the like for the other formats. JPEG and TIFF go through readEmbeddedXmpPacket in one call. PNG,
// WebP and ISO media take two: locateEmbeddedXmpPacket finds the place, then embeddedXmpPacketAt
// reads it from the bytes. An empty error stands for success.
const std::string kStdSig("http://ns.adobe.com/xap/1.0/\0", 29);
// The explicit length keeps the closing NUL, which belongs to the signature: 34 characters and the
// NUL make 35. Built from the literal alone, the string would stop before it.
const std::string kExtSig("http://ns.adobe.com/xmp/extension/\0", 35);
const std::string kGuid = "0123456789ABCDEF0123456789ABCDEF";
const std::string kOtherGuid = "FEDCBA9876543210FEDCBA9876543210";

// Most significant byte first: 0x01020304 becomes 01 02 03 04, since each cast keeps the low eight
// bits.
std::string be32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The length counts its own two bytes but not the marker, so a 10-byte payload is announced as 12.
// The field has 16 bits: a payload must not exceed 65533 bytes, or the length wraps.
std::string segment(unsigned char code, const std::string& payload) {
    const std::size_t n = payload.size() + 2;
    return std::string{char(0xFF), char(code), char(n >> 8), char(n & 0xFF)} + payload;
}

std::string standardApp1(const std::string& packet) { return segment(0xE1, kStdSig + packet); }

// Each chunk repeats the GUID and the full length and gives its own offset in the extended packet,
// so chunks can be placed in whatever order they come. Signature, GUID and the two numbers take 35
// + 32 + 4 + 4 = 75 bytes of the payload.
std::string extendedApp1(const std::string& guid, std::uint32_t full, std::uint32_t offset, const std::string& chunk) {
    return segment(0xE1, kExtSig + guid + be32(full) + be32(offset) + chunk);
}

// The start-of-scan segment ends the part where metadata is looked for. Bytes appended to the
// returned string therefore lie after the scan, which the "scan before any XMP" case relies on.
std::string jpeg(const std::string& segments) {
    return std::string{char(0xFF), char(0xD8)} + segments + segment(0xDA, std::string(10, 'S')) + "scan data" +
           std::string{char(0xFF), char(0xD9)};
}

std::string packetNaming(const std::string& guid) {
    return "<x:xmpmeta><rdf:Description xmpNote:HasExtendedXMP=\"" + guid + "\"/></x:xmpmeta>";
}

struct Outcome {
    std::string packet;
    std::string error;
};

// The error starts as "stale", so an expected empty string proves that the reader cleared it.
// Calls with the same dir reuse one path.
Outcome readBuilt(const TempDir& dir, const std::string& bytes) {
    const std::string path = dir.file("built.bin");
    writeBytes(path, bytes);
    Outcome out;
    out.error = "stale";
    out.packet = readEmbeddedXmpPacket(path, &out.error);
    return out;
}

TEST(EmbeddedXmpJpeg, StandardPacketCases) {
    TempDir dir;
    // EXIF uses the same APP1 marker as XMP, so only the signature tells them apart and the search
    // must go on past this segment.
    const std::string exif = segment(0xE1, std::string("Exif\0\0", 6) + std::string(40, 'e'));
    const std::string app0 = segment(0xE0, "JFIF");
    // An extra 0xFF before a marker is fill, and a restart marker has no length field: reading one
    // there would lose the segment boundaries. A length of 1 cannot cover its own two bytes, and
    // 0x1000 announces 4096 bytes in a file of 8. The 5-byte file ends inside the length field and
    // counts as having no packet, not as a truncated segment.
    const struct {
        const char* name;
        std::string bytes;
        std::string packet;
        std::string error;
    } cases[] = {
        {"EXIF first, XMP second", jpeg(app0 + exif + standardApp1("<x:xmpmeta/>")), "<x:xmpmeta/>", ""},
        {"first of two packets", jpeg(standardApp1("<first/>") + standardApp1("<second/>")), "<first/>", ""},
        {"fill bytes and RST markers", jpeg(std::string{char(0xFF)} + std::string{char(0xFF), char(0xD3)} + standardApp1("<p/>")),
         "<p/>", ""},
        {"scan before any XMP", jpeg(exif) + standardApp1("<late/>"), "", "aucun paquet XMP dans le JPEG"},
        {"5-byte file", std::string{char(0xFF), char(0xD8), char(0xFF), char(0xE1), 0}, "", "aucun paquet XMP dans le JPEG"},
        {"APP1 no longer than the signature", jpeg(segment(0xE1, kStdSig)), "", "aucun paquet XMP dans le JPEG"},
        {"segment length 1", std::string{char(0xFF), char(0xD8), char(0xFF), char(0xE1), 0, 1, 'x', 'x'}, "",
         "segment JPEG tronqué"},
        {"segment past the end", std::string{char(0xFF), char(0xD8), char(0xFF), char(0xE1), 0x10, 0, 'x', 'x'}, "",
         "segment JPEG tronqué"},
        {"no marker prefix", std::string{char(0xFF), char(0xD8), 0x12, char(0xE1), 0, 4, 'x', 'x'}, "",
         "structure JPEG illisible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = readBuilt(dir, c.bytes);
        EXPECT_EQ(out.packet, c.packet);
        EXPECT_EQ(out.error, c.error);
    }
}

TEST(EmbeddedXmpJpeg, ExtendedPacketJoinedOnlyWhenComplete) {
    TempDir dir;
    const std::string head = std::string(300, 'a');
    const std::string tail = std::string(200, 'b');
    const auto full = std::uint32_t(head.size() + tail.size());
    const std::string standard = packetNaming(kGuid);
    const std::string first = extendedApp1(kGuid, full, 0, head);
    const std::string second = extendedApp1(kGuid, full, std::uint32_t(head.size()), tail);
    // With head 300 and tail 200 the full length is 500; this chunk starts at 490 and would end at
    // 510.
    const std::string overflowing = extendedApp1(kGuid, full, full - 10, std::string(20, 'z'));
    // RDF lets a property be written as an attribute or as an element, so the GUID must be found
    // in both forms.
    const std::string elementForm = "<x:xmpmeta><xmpNote:HasExtendedXMP>" + kGuid + "</xmpNote:HasExtendedXMP></x:xmpmeta>";
    // A complete set is appended to the standard packet after a newline, whatever the order of the
    // segments. If the set has a gap, disagrees on the length (501 against 500) or belongs to
    // another GUID, the standard packet comes back alone.
    const struct {
        const char* name;
        std::string segments;
        std::string packet;
    } cases[] = {
        {"both chunks", standardApp1(standard) + first + second, standard + "\n" + head + tail},
        {"chunks in reverse order", standardApp1(standard) + second + first, standard + "\n" + head + tail},
        {"chunks before the standard packet", first + second + standardApp1(standard), standard + "\n" + head + tail},
        {"element form of the GUID", standardApp1(elementForm) + first + second, elementForm + "\n" + head + tail},
        {"one chunk missing", standardApp1(standard) + first, standard},
        {"chunk running past its full length is ignored", standardApp1(standard) + first + overflowing, standard},
        {"the same, beside a complete set", standardApp1(standard) + first + overflowing + second,
         standard + "\n" + head + tail},
        {"chunk disagreeing on the full length", standardApp1(standard) + first + extendedApp1(kGuid, full + 1, 300, tail),
         standard},
        {"chunks of a GUID the packet does not name", standardApp1(standard) +
                                                           extendedApp1(kOtherGuid, full, 0, head) +
                                                           extendedApp1(kOtherGuid, full, 300, tail),
         standard},
        {"no GUID named", standardApp1("<x:xmpmeta/>") + first + second, "<x:xmpmeta/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = readBuilt(dir, jpeg(c.segments));
        EXPECT_EQ(out.packet, c.packet);
        // An incomplete extension is not an error: the standard packet is still a valid answer.
        EXPECT_EQ(out.error, "");
    }
}

TEST(EmbeddedXmpJpeg, ForeignExtendedRecordsCostNothing) {
    // Thousands of chunks announcing 16 MiB packets under GUIDs nobody names:
    // none is kept, so this takes no memory and little time.
    TempDir dir;
    std::string segments = standardApp1(packetNaming(kGuid));
    for (int i = 0; i < 4000; ++i) {
        // Six digits padded to 32 characters give 4000 distinct GUIDs, none equal to the one
        // named. Reserving each announced size would take 4000 x 16 MiB, about 62 GiB.
        std::string guid = std::to_string(100000 + i);
        guid.resize(32, 'g');
        segments += extendedApp1(guid, 16u << 20, 0, "x");
    }
    const auto start = std::chrono::steady_clock::now();
    const Outcome out = readBuilt(dir, jpeg(segments));
    EXPECT_EQ(out.packet, packetNaming(kGuid));
    // The time includes writing the file, so the limit is loose; it is there to catch a cost that
    // grows steeply with the number of records.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

TEST(EmbeddedXmpJpeg, JoinedPacketCappedAt16MiB) {
    TempDir dir;
    const std::string standard = packetNaming(kGuid);
    auto withExtended = [&](std::uint32_t full) {
        std::string segments = standardApp1(standard);
        // 65000 bytes and the 75 of the chunk header stay below the 65533 a segment can hold.
        const std::uint32_t step = 65000;
        for (std::uint32_t at = 0; at < full; at += step)
            segments += extendedApp1(kGuid, full, at, std::string(std::min(step, full - at), 'q'));
        return jpeg(segments);
    };
    // The joined size is the standard packet, one newline and the extension. The standard packet
    // has 99 bytes, so fits is 16777216 - 99 - 1 = 16777116, sent as 258 full chunks and a last
    // one of 7116.
    const std::uint32_t fits = (16u << 20) - std::uint32_t(standard.size()) - 1;
    Outcome out = readBuilt(dir, withExtended(fits));
    EXPECT_EQ(out.packet.size(), std::size_t(16) << 20);
    // One byte more drops the extension as a whole; it is not cut to size.
    out = readBuilt(dir, withExtended(fits + 1));
    EXPECT_EQ(out.packet, standard);
    EXPECT_EQ(out.error, "");
}

// The directory is written right after the 8-byte header whatever ifdOffset says, so a wrong
// offset changes only what the header claims. The tail begins at 8 + 2 + 12 per entry + 4. A
// countOverride of 0 or more replaces the true entry count.
std::string tiff(bool little, std::uint16_t magic, std::uint32_t ifdOffset, const std::vector<std::string>& entries,
                 const std::string& tail = {}, int countOverride = -1) {
    auto u16 = [little](std::uint32_t v) {
        return little ? std::string{char(v), char(v >> 8)} : std::string{char(v >> 8), char(v)};
    };
    auto u32 = [little](std::uint32_t v) {
        return little ? std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}
                      : std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string out = std::string(little ? "II" : "MM") + u16(magic) + u32(ifdOffset);
    out += u16(countOverride >= 0 ? std::uint32_t(countOverride) : std::uint32_t(entries.size()));
    for (const std::string& e : entries) out += e;
    out += u32(0) + tail;
    return out;
}

// An entry takes 12 bytes: tag, type, count and a four-byte field. TIFF keeps a value of up to
// four bytes in that field and otherwise stores its offset there. The resize pads a short value
// and would cut a longer one.
std::string ifdEntry(bool little, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::string value) {
    auto u16 = [little](std::uint32_t v) {
        return little ? std::string{char(v), char(v >> 8)} : std::string{char(v >> 8), char(v)};
    };
    auto u32 = [little](std::uint32_t v) {
        return little ? std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}
                      : std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    value.resize(4, '\0');  // inline bytes, or an offset from offsetField
    return u16(tag) + u16(type) + u32(count) + value;
}

// The offset must use the byte order of the file it goes into: 38 is 26 00 00 00 in a
// little-endian one.
std::string offsetField(bool little, std::uint32_t v) {
    return little ? std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}
                  : std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

TEST(EmbeddedXmpTiff, HeaderDirectoryAndTagCases) {
    TempDir dir;
    const std::string packet = "<x:xmpmeta>tiff packet</x:xmpmeta>";
    // This is 38, and it holds only for files with exactly two entries; another entry would move
    // the packet by 12.
    const std::uint32_t packetAt = 8 + 2 + 2 * 12 + 4;  // after an IFD of two entries
    const std::string make = ifdEntry(true, 271, 2, 4, "Can");
    // Tag 700 is accepted as BYTE (1) or UNDEFINED (7) and refused as SHORT (3). Four bytes are
    // read from the entry itself. A count of 0 or above 16 MiB is refused for its size, before its
    // position matters. Offset 4 points inside the header, 4000 beyond the file, and the truncated
    // directory announces 9 entries but holds one.
    const struct {
        const char* name;
        std::string bytes;
        std::string packet;
        std::string error;
    } cases[] = {
        {"3-byte file", "II*", "", "en-tête TIFF absent"},
        {"neither II nor MM", std::string("XX*\0\x08\0\0\0", 8), "", "pas un fichier TIFF"},
        {"BigTIFF", tiff(true, 43, 8, {}), "", "TIFF non classique (BigTIFF non lu)"},
        {"IFD before the header end", tiff(true, 42, 4, {}), "", "IFD0 hors du fichier"},
        {"IFD past the end", tiff(true, 42, 4000, {}), "", "IFD0 hors du fichier"},
        {"truncated directory", tiff(true, 42, 8, {make}, "", 9), "", "IFD0 tronqué"},
        {"no XMP tag", tiff(true, 42, 8, {make}), "", "aucun paquet XMP dans l'IFD0"},
        {"big-endian, inline count 4", tiff(false, 42, 8, {ifdEntry(false, 700, 1, 4, "abcd")}), "abcd", ""},
        {"count 0", tiff(false, 42, 8, {ifdEntry(false, 700, 7, 0, "")}), "", "paquet XMP de taille aberrante"},
        {"count over 16 MiB", tiff(true, 42, 8, {ifdEntry(true, 700, 7, (16u << 20) + 1, "")}), "",
         "paquet XMP de taille aberrante"},
        {"SHORT type", tiff(true, 42, 8, {ifdEntry(true, 700, 3, 4, "abcd")}), "", "balise XMP d'un type inattendu"},
        {"little-endian packet at an offset",
         tiff(true, 42, 8, {make, ifdEntry(true, 700, 7, std::uint32_t(packet.size()), offsetField(true, packetAt))}, packet),
         packet, ""},
        {"packet past the end",
         tiff(true, 42, 8, {make, ifdEntry(true, 700, 1, 100000, offsetField(true, packetAt))}, packet), "",
         "paquet XMP hors du fichier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = readBuilt(dir, c.bytes);
        EXPECT_EQ(out.packet, c.packet);
        EXPECT_EQ(out.error, c.error);
    }
}

// An ISO box size includes its own 8-byte header, so one byte of data is announced as 9. The type
// must have exactly four characters.
std::string exBox(const std::string& type, const std::string& data) { return be32(std::uint32_t(data.size() + 8)) + type + data; }
std::string exLe32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Unlike a box, a PNG chunk announces only its data, leaving out the length, type and CRC.
std::string exPngChunk(const std::string& type, const std::string& data) {
    return be32(std::uint32_t(data.size())) + type + data + "crc!";  // libexiv2 and the locator never check it
}

// An ISO media file whose "mime" item 2 (of that content type) lies in the
// extents of `morceaux` (offsets counted from the mdat's payload).
std::string isoAvecItem(const std::string& contenu, const std::string& genre,
                        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& morceaux) {
    const std::string ftyp = exBox("ftyp", "avif" + be32(0) + "mif1avif");
    // The 13 bytes are version 2 with its flags, item number 2, a zero protection index, the type
    // "mime" and an empty name; the content type follows with its own NUL.
    const std::string infe = exBox("infe", std::string("\x02\0\0\0\0\x02\0\0mime\0", 13) + genre + std::string(1, '\0'));
    const std::string iinf = exBox("iinf", std::string("\0\0\0\0\0\x01", 6) + infe);
    // The iloc size is needed before the box is built, because its extents hold file offsets that
    // depend on it: 8 of header, 14 of fixed fields and 8 per extent, so 30 for one extent and 38
    // for two.
    const std::uint32_t ilocTaille = std::uint32_t(8 + 14 + 8 * morceaux.size());
    // File position of the mdat payload: ftyp, the meta header and its version field, iinf, iloc,
    // then the mdat header. For one extent of type application/rdf+xml that is 24 + 8 + 4 + 55 +
    // 30 + 8 = 129. A box added or resized without changing this sum would make the extents point
    // at the wrong bytes.
    const std::uint32_t debut = std::uint32_t(ftyp.size() + 8 + 4 + iinf.size() + ilocTaille + 8);
    // 0x44 declares four-byte offsets and lengths, matching the be32 pairs written for each
    // extent; the last two bytes give the number of extents.
    std::string iloc = std::string("\0\0\0\0\x44\0\0\x01\0\x02\0\0", 12) +
                       std::string{char(morceaux.size() >> 8), char(morceaux.size() & 0xFF)};
    for (const auto& [d, n] : morceaux) iloc += be32(debut + d) + be32(n);
    return ftyp + exBox("meta", be32(0) + iinf + exBox("iloc", iloc)) + exBox("mdat", contenu);
}

// PNG, WebP and ISO media packets: where each lies, how it reads, what is
// marked for hiding; damaged or absent ones give their reason.
TEST(EmbeddedXmpOtherFormats, PlacesAndPackets) {
    TempDir dir;
    const std::string x = "<x:xmpmeta/>";
    const std::string png = "\x89PNG\r\n\x1a\n" + exPngChunk("IHDR", std::string(13, '\0'));
    // Keyword and NUL only. Each case adds the compression flag and method, then the language and
    // translated keyword, each ended by a NUL; the reader has to step over these even when they
    // are not empty.
    const std::string itxt = std::string("XML:com.adobe.xmp\0", 18);
    // The 12 counts decoded bytes, spelled as 24 hex digits over two lines, so the line break has
    // to be skipped.
    const std::string profil = "\nxmp\n      12\n3c783a786d70\n6d6574612f3e\n";
    // RIFF sizes are little-endian and leave out the 8-byte chunk header. The 12-byte packet has
    // an even length, so no padding byte follows it.
    const std::string webp = "WEBPVP8 " + exLe32(4) + "abcd" + "XMP " + exLe32(std::uint32_t(x.size())) + x;
    const std::string uuid("\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac", 16);
    // marques counts the places to hide, which can exceed what is read: two XMP chunks give two
    // marks but only the first packet. An XMP chunk wins over a raw profile even when it comes
    // later. A broken stream, a mime item of another type or an extent past the end is still
    // located and marked; only the reading fails. With 0 marks nothing is located at all.
    const struct {
        const char* quoi;
        std::string octets;
        std::size_t marques;
        std::string paquet, erreur;
    } cas[] = {
        {"png iTXt", png + exPngChunk("iTXt", itxt + std::string("\0\0fr\0titre\0", 11) + x) + exPngChunk("IEND", ""), 1, x, ""},
        {"png iTXt compressed", png + exPngChunk("iTXt", itxt + std::string("\x01\0\0\0", 4) + testmeta::zlibOf(x)), 1, x, ""},
        {"png two chunks, the first handed over",
         png + exPngChunk("iTXt", itxt + std::string("\0\0\0\0", 4) + x) +
             exPngChunk("iTXt", itxt + std::string("\0\0\0\0", 4) + "<autre/>"),
         2, x, ""},
        {"png raw profile", png + exPngChunk("tEXt", std::string("Raw profile type xmp\0", 21) + profil), 1, x, ""},
        {"png compressed raw profile",
         png + exPngChunk("zTXt", std::string("Raw profile type xmp\0\0", 22) + testmeta::zlibOf(profil)), 1, x, ""},
        {"png XMP chunk before a raw profile",
         png + exPngChunk("tEXt", std::string("Raw profile type xmp\0", 21) + "\nxmp\n 2\nffff\n") +
             exPngChunk("iTXt", itxt + std::string("\0\0\0\0", 4) + x),
         2, x, ""},
        {"png broken stream", png + exPngChunk("iTXt", itxt + std::string("\x01\0\0\0", 4) + "pas du zlib"), 1, "",
         "paquet XMP compressé illisible ou trop grand"},
        {"png without packet", png + exPngChunk("tEXt", std::string("Title\0x", 7)), 0, "", "aucun paquet XMP dans le PNG"},
        {"webp", "RIFF" + exLe32(std::uint32_t(webp.size())) + webp, 1, x, ""},
        {"avif item", isoAvecItem(x, "application/rdf+xml", {{0, std::uint32_t(x.size())}}), 1, x, ""},
        {"avif item in two extents", isoAvecItem("<x:xmpmeta/>", "application/rdf+xml", {{0, 5}, {5, 7}}), 1, x, ""},
        {"avif mime item of another type: hidden, not handed over", isoAvecItem(x, "text/plain", {{0, 12}}), 1, "",
         "paquet XMP illisible"},
        {"avif extent past the file", isoAvecItem(x, "application/rdf+xml", {{0, 4000}}), 1, "", "paquet XMP illisible"},
        {"cr3 uuid box", exBox("ftyp", "crx " + be32(0)) + exBox("uuid", uuid + x), 1, x, ""},
        {"iso without packet", exBox("ftyp", "heic" + be32(0)) + exBox("mdat", "x"), 0, "",
         "aucun paquet XMP dans le fichier ISO"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        const std::string path = dir.file("f.bin");
        writeBytes(path, c.octets);
        // A starting text the calls must replace, so that an empty error at the end is a real
        // result.
        std::string erreur = "avant";
        const auto place = locateEmbeddedXmpPacket(path, &erreur);
        ASSERT_EQ(place.has_value(), c.marques > 0) << erreur;
        if (!place) {
            EXPECT_EQ(erreur, c.erreur);
            continue;
        }
        EXPECT_EQ(place->markOffsets.size(), c.marques);
        for (const std::uint64_t m : place->markOffsets) EXPECT_LE(m + 12, c.octets.size());
        // Reads from the bytes in memory, which are those of the file just located, so the offsets
        // in place apply to them unchanged.
        const std::string lu = embeddedXmpPacketAt(reinterpret_cast<const unsigned char*>(c.octets.data()),
                                                   c.octets.size(), *place, &erreur);
        EXPECT_EQ(lu, c.paquet);
        EXPECT_EQ(erreur, c.erreur);
    }
}

TEST(EmbeddedXmpFiles, MissingFileAndFolder) {
    TempDir dir;
    std::string error;
    EXPECT_EQ(readEmbeddedXmpPacket(dir.file("none.jpg"), &error), "");
    EXPECT_EQ(error, "fichier illisible");
    // A folder exists but cannot be read as a file; it gets the same reason as an absent path.
    EXPECT_EQ(readEmbeddedXmpPacket(dir.path().string(), &error), "");
    EXPECT_EQ(error, "fichier illisible");
    // The error pointer is optional, even when the read fails.
    EXPECT_EQ(readEmbeddedXmpPacket(dir.file("none.jpg"), nullptr), "");
}

TEST(EmbeddedXmpFiles, CameraFiles) {
    // The DNG files take the TIFF road, as the reason naming IFD0 shows.
    const struct {
        const char* file;
        const char* contains;  // null: no packet
        const char* error;
    } cases[] = {
        {"sidecars/IMG_5910.jpg", "<x:xmpmeta", ""},
        {"jpeg/Canon_EOS_RP__MG_0633.JPG", "<x:xmpmeta", ""},
        {"jpeg/Nikon_D90_DSC_0010.JPG", nullptr, "aucun paquet XMP dans le JPEG"},
        {"raw/metadata-only/exiftool_DNG.dng", "<x:xmpmeta", ""},
        {"raw/colorchart.dng", nullptr, "aucun paquet XMP dans l'IFD0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = testmeta::testdata(c.file);
        // GTEST_SKIP returns from the test body, so the rows after the first absent file are not
        // run.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "test material absent: " << path;
        std::string error = "stale";
        const std::string packet = readEmbeddedXmpPacket(path.string(), &error);
        EXPECT_EQ(error, c.error);
        if (c.contains) {
            EXPECT_NE(packet.find(c.contains), std::string::npos);
        } else {
            EXPECT_EQ(packet, "");
        }
    }
}

}  // namespace
}  // namespace vantorel::metadata
