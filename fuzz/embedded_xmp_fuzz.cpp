// Embedded XMP reader on arbitrary files: never crashes, never reads outside
// the file, fails with a message or returns a packet, and a joined extended
// packet stays within 16 MiB.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "metadata/embedded_xmp.h"

namespace {

std::string fuzzSegment(unsigned char code, const std::string& payload) {
    const std::size_t n = payload.size() + 2;
    return std::string{char(0xFF), char(code), char(n >> 8), char(n & 0xFF)} + payload;
}

std::string fuzzBigEndian(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

}  // namespace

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
    arl_fuzz::seedTestdata("raw/metadata-only", {".dng", ".nef", ".cr2"}, 64 << 10);
    arl_fuzz::seedTestdata("sidecars", {".jpg"});
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = arl_fuzz::scratchDir() / "embedded.bin";
    if (!arl_fuzz::writeFile(path, data, size)) return 0;
    std::string error = "stale";
    const std::string packet = vantorel::metadata::readEmbeddedXmpPacket(path.string(), &error);
    if (packet.empty() == error.empty()) std::abort();
    if (packet.size() > size) std::abort();  // every byte comes from the file
    // The place handed to the original's reader lies inside the file.
    const auto place = vantorel::metadata::locateEmbeddedXmpPacket(path.string(), &error);
    if (place && (place->packetOffset + place->packetSize > size || place->markOffsets.empty())) std::abort();
    if (place) for (const std::uint64_t mark : place->markOffsets) if (mark + 12 > size) std::abort();
    return 0;
}
