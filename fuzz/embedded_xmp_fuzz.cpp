// Embedded XMP reader on arbitrary files (JPEG, TIFF, PNG, WebP, ISO media):
// never crashes, never reads outside the file, fails with a message or
// returns a packet, and a joined, inflated or decoded packet stays within
// 16 MiB.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "metadata/embedded_xmp.h"

namespace {

// Builds tiny JPEG, TIFF, PNG, WebP, AVIF and CR3 files byte by byte as seeds, then checks the XMP
// reader by two routes. Each input goes to a scratch file: one call returns the packet itself,
// another only its place, which is then read from the bytes in memory. File and buffer hold the
// same bytes, so offsets are checked against size. A broken promise aborts; a refused file is a
// normal result.
std::string fuzzSegment(unsigned char code, const std::string& payload) {
    // The length counts its own two bytes but not the marker: the 41-byte payload of jpeg_standard
    // gives 43, stored as 00 2B. Payloads above 65,533 bytes would not fit.
    const std::size_t n = payload.size() + 2;
    return std::string{char(0xFF), char(code), char(n >> 8), char(n & 0xFF)} + payload;
}

std::string fuzzBigEndian(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string fuzzLittleEndian(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

std::string fuzzBox(const std::string& type, const std::string& data) {
    // The size covers the 8 header bytes too: a 12-byte packet in mdat gives 20. The sum holds
    // only for a type of four characters.
    return fuzzBigEndian(std::uint32_t(data.size() + 8)) + type + data;
}

}  // namespace

// Literals holding NUL bytes carry an explicit length, or they would end at the first one. In
// avif_item the iloc box states an offset that depends on its own size, so that size is counted
// ahead: 8 of header, 14 fixed, 8 for offset and length, 30 in all. With ftyp 24, meta 12, iinf 56
// and the mdat header 8, the packet starts at 130.
ARL_FUZZ_SEEDS({
    const std::string stdSig("http://ns.adobe.com/xap/1.0/\0", 29);
    const std::string extSig("http://ns.adobe.com/xmp/extension/\0", 35);
    const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
    const std::string soi = {char(0xFF), char(0xD8)};
    const std::string eoi = {char(0xFF), char(0xD9)};
    const std::string packet = "<x:xmpmeta><rdf:Description xmpNote:HasExtendedXMP=\"" + guid + "\"/></x:xmpmeta>";
    arl_fuzz::seed("jpeg_standard", soi + fuzzSegment(0xE1, stdSig + "<x:xmpmeta/>") + eoi);
    arl_fuzz::seed("jpeg_extended", soi + fuzzSegment(0xE1, stdSig + packet) +
                                        fuzzSegment(0xE1, extSig + guid + fuzzBigEndian(8) + fuzzBigEndian(0) + "abcd") +
                                        fuzzSegment(0xE1, extSig + guid + fuzzBigEndian(8) + fuzzBigEndian(4) + "efgh") + eoi);
    arl_fuzz::seed("tiff_inline", std::string("MM\0*\0\0\0\x08\0\x01\x02\xbc\0\x01\0\0\0\x04xmp!\0\0\0\0", 26));
    const std::string png = "\x89PNG\r\n\x1a\n";
    const std::string itxt = std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + "<x:xmpmeta/>";
    arl_fuzz::seed("png_itxt", png + fuzzBigEndian(std::uint32_t(itxt.size())) + "iTXt" + itxt + "crc!" +
                                   fuzzBigEndian(0) + "IEND" + "crc!");
    const std::string profil = std::string("Raw profile type xmp\0", 21) + "\nxmp\n      12\n3c783a786d706d6574612f3e\n";
    arl_fuzz::seed("png_profil", png + fuzzBigEndian(std::uint32_t(profil.size())) + "tEXt" + profil + "crc!");
    const std::string xmp = "<x:xmpmeta/>";
    const std::string webp = "WEBP" + std::string("XMP ") + fuzzLittleEndian(std::uint32_t(xmp.size())) + xmp;
    arl_fuzz::seed("webp", "RIFF" + fuzzLittleEndian(std::uint32_t(webp.size())) + webp);
    // An AVIF-like file: the "mime" item 2 at the packet's place in mdat.
    const std::string ftyp = fuzzBox("ftyp", "avif" + fuzzBigEndian(0) + "mif1avif");
    const std::string infe = fuzzBox("infe", std::string("\x02\0\0\0\0\x02\0\0mime\0application/rdf+xml\0", 34));
    const std::string iinf = fuzzBox("iinf", std::string("\0\0\0\0\0\x01", 6) + infe);
    const std::size_t debut = ftyp.size() + 8 + 4 + iinf.size() + 30 + 8;  // the mdat's payload
    const std::string iloc = fuzzBox("iloc", std::string("\0\0\0\0\x44\0\0\x01\0\x02\0\0\0\x01", 14) +
                                                 fuzzBigEndian(std::uint32_t(debut)) +
                                                 fuzzBigEndian(std::uint32_t(xmp.size())));
    arl_fuzz::seed("avif_item", ftyp + fuzzBox("meta", fuzzBigEndian(0) + iinf + iloc) + fuzzBox("mdat", xmp));
    const std::string uuid("\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac", 16);
    arl_fuzz::seed("cr3_uuid", fuzzBox("ftyp", "crx " + fuzzBigEndian(0)) + fuzzBox("uuid", uuid + xmp));
    arl_fuzz::seedTestdata("jpeg", {".heic"}, 4 << 20);
    arl_fuzz::seedTestdata("raw/metadata-only", {".dng", ".nef", ".cr2"}, 64 << 10);
    arl_fuzz::seedTestdata("sidecars", {".jpg"});
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = arl_fuzz::scratchDir() / "embedded.bin";
    if (!arl_fuzz::writeFile(path, data, size)) return 0;
    // Set beforehand to show whether a success clears the message: left beside a packet, it trips
    // the check below.
    std::string error = "stale";
    const std::string packet = vantorel::metadata::readEmbeddedXmpPacket(path.string(), &error);
    if (packet.empty() == error.empty()) std::abort();
    if (packet.size() > size) std::abort();  // every byte comes from the file
    // The place handed to the original's reader lies inside the file.
    const auto place = vantorel::metadata::locateEmbeddedXmpPacket(path.string(), &error);
    if (place && (place->packetOffset + place->packetSize > size || place->markOffsets.empty())) std::abort();
    // Each mark needs 12 bytes from its offset: in a 24-byte file 12 passes and 13 aborts.
    if (place) for (const std::uint64_t mark : place->markOffsets) if (mark + 12 > size) std::abort();
    if (place) {
        for (const auto& [debut, longueur] : place->moreExtents) if (debut + longueur > size) std::abort();
        const std::string lu = vantorel::metadata::embeddedXmpPacketAt(data, size, *place, &error);
        if (!lu.empty() && !error.empty()) std::abort();
        // Inflating or decoding can make this packet longer than the file, so size is no bound
        // here.
        if (lu.size() > (std::size_t(16) << 20)) std::abort();
    }
    return 0;
}
