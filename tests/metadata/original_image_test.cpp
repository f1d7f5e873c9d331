// Originals whose embedded XMP holds many properties: read in linear time,
// the packet set aside with a notice, libexiv2's lock free meanwhile.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>

#include <zlib.h>

#include "metadata/embedding.h"
#include "metadata/original_image.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::metadata {
namespace {

using testmeta::TempDir;
using testmeta::testdata;
using testmeta::writeBytes;
using testmeta::zlibOf;

// Builds small pictures around an XMP packet of any chosen number of properties, then checks what
// reading them yields and how long it takes. Each container has its own builder taking the packet
// as a string, so one test can run the same checks over all of them. Packets within the bounds
// must arrive whole; larger ones must leave an empty packet and a notice. AVIF and HEIF files come
// from external programs instead, and the last test reads sidecars while another thread reads a
// large original.
std::string packetOf(int properties) {
    std::string p = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                    "xmlns:t=\"http://t.example/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/tiff\"";
    for (int i = 0; i < properties; ++i) p += " t:p" + std::to_string(i) + "=\"1\"";
    return p + "/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// Low byte first: 0x0102 is appended as 02 01.
void le16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
void le32(std::string& s, unsigned v) { le16(s, v & 0xFFFF), le16(s, v >> 16); }

// A 16 x 16 grey TIFF carrying `packet` in IFD0.
std::string tiffWith(const std::string& packet) {
    std::string s = "II";
    le16(s, 42);
    le32(s, 8);
    struct Entry { unsigned tag, type, count, value; };
    // Offsets follow from the layout: 8 bytes of header, 2 for the entry count, 12 per entry and 4
    // for the next directory's offset. Ten entries put the pixels at 134 and, 256 bytes later, the
    // packet at 390. The count must match the array below.
    const unsigned entries = 10, pixels = 8 + 2 + 12 * entries + 4, xmp = pixels + 256;
    // Entries stay in ascending tag order, as TIFF requires. Short values can be written as 32
    // bits because little-endian order puts their two bytes first in the value field.
    const Entry e[] = {{256, 3, 1, 16}, {257, 3, 1, 16},  {258, 3, 1, 8},   {259, 3, 1, 1},  {262, 3, 1, 1},
                       {273, 4, 1, pixels}, {277, 3, 1, 1}, {278, 3, 1, 16}, {279, 4, 1, 256},
                       {700, 1, unsigned(packet.size()), xmp}};
    le16(s, entries);
    for (const Entry& x : e) le16(s, x.tag), le16(s, x.type), le32(s, x.count), le32(s, x.value);
    le32(s, 0);
    s.append(256, char(0x80));
    return s + packet;
}

// A JPEG header with the packet in APP1 (no picture: only metadata is read).
std::string jpegWith(const std::string& packet) {
    std::string s = "\xFF\xD8";
    // The explicit length of 29 keeps the closing NUL, which is part of the identifier and which a
    // plain literal would lose.
    const std::string payload = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + packet;
    s += "\xFF\xE1";
    // The segment length is 16 bits wide and counts its own two bytes, so the payload may not
    // exceed 65533 bytes.
    s += char((payload.size() + 2) >> 8), s += char((payload.size() + 2) & 0xFF);
    return s + payload + "\xFF\xD9";
}

std::string oiBe32(std::size_t v) {
    return {char(v >> 24 & 0xFF), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string td = type + data;
    // The CRC covers type and data, while the length field counts the data alone.
    return oiBe32(data.size()) + td + oiBe32(crc32(0, reinterpret_cast<const Bytef*>(td.data()), uInt(td.size())));
}

// A 4 x 4 grey PNG carrying `packet` in an iTXt chunk, compressed or not.
std::string pngWith(const std::string& packet, bool compressed) {
    std::string ihdr = oiBe32(4) + oiBe32(4) + std::string("\x08\x00\x00\x00\x00", 5);
    std::string rows;
    // Each row starts with filter byte 0, so four rows of four pixels make 20 bytes before
    // compression.
    for (int y = 0; y < 4; ++y) rows += std::string(1, '\0') + std::string(4, char(0x80));
    // After the keyword and its NUL come the compression flag, the method, and two NULs for an
    // empty language tag and an empty translated keyword. Only the text itself is compressed.
    const std::string itxt = std::string("XML:com.adobe.xmp\0", 18) + char(compressed ? 1 : 0) + '\0' +
                             std::string("\0\0", 2) + (compressed ? zlibOf(packet) : packet);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlibOf(rows)) + pngChunk("iTXt", itxt) +
           pngChunk("IEND", "");
}
// The test table stores pointers to functions of one argument, and a default argument would not
// fit that type, hence these two wrappers.
std::string pngWith(const std::string& packet) { return pngWith(packet, false); }
std::string pngCompressedWith(const std::string& packet) { return pngWith(packet, true); }

std::string oiLe32(std::size_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)}; }

// A 4 x 4 WebP (cwebp's frame) carrying `packet` in its "XMP " chunk.
std::string webpWith(const std::string& packet) {
    // The length is given because the frame contains NUL bytes, where a plain literal would end.
    const std::string vp8("\x50\x01\x00\x9d\x01\x2a\x04\x00\x04\x00\x02\x00\x34\x25\xa4\x00\x04\x74\x00\x00\xe4\x40\x00\x00",
                          24);
    std::string corps = "WEBP";
    corps += "VP8X" + oiLe32(10) + std::string("\x04\0\0\0\x03\0\0\x03\0\0", 10);
    corps += "VP8 " + oiLe32(vp8.size()) + vp8;
    // RIFF chunks start at even offsets: a packet of 401 bytes records 401 as its size and is
    // followed by one zero byte that the size leaves out.
    corps += "XMP " + oiLe32(packet.size()) + packet + (packet.size() % 2 ? std::string(1, '\0') : std::string());
    return "RIFF" + oiLe32(corps.size()) + corps;
}

double secondsToRead(const std::string& path, OriginalMetadata* read) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const auto original = readOriginalMetadata(path, &error);
    // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed read,
    // *read keeps its former content.
    EXPECT_NE(original, nullptr) << error;
    if (original) {
        // The tree is discarded: it is built so that its cost counts in the measured time along
        // with the read.
        treeFromOriginal(*original);
        *read = *original;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(OriginalXmp, ManyPropertiesCostLinearTimeAndAreSetAsideWithANotice) {
    TempDir dir;
    // A JPEG segment holds at most 64 KB: fewer properties there.
    struct Case { const char* name; std::string (*make)(const std::string&); int small; };
    // The JPEG numbers keep the larger file within one segment: 5000 properties take about 59 KB,
    // whereas 20000 would need about 249 KB.
    for (const Case& c : {Case{"tiff", tiffWith, 2000}, Case{"jpeg", jpegWith, 500}, Case{"png", pngWith, 2000},
                          Case{"z.png", pngCompressedWith, 2000}, Case{"webp", webpWith, 2000}}) {
        SCOPED_TRACE(c.name);
        const std::string few = dir.file(std::string("few.") + c.name), small = dir.file(std::string("small.") + c.name),
                          large = dir.file(std::string("large.") + c.name);
        writeBytes(few, c.make(packetOf(3)));
        writeBytes(small, c.make(packetOf(c.small)));
        writeBytes(large, c.make(packetOf(10 * c.small)));
        OriginalMetadata read;
        secondsToRead(few, &read);
        // Three properties are numbered p0 to p2, so finding the last one shows that the packet
        // was not cut short.
        EXPECT_NE(read.xmpPacket.find("t:p2="), std::string::npos);  // within bounds: handed over whole
        EXPECT_TRUE(read.xmpNotice.empty());
        // Small times count as at least 0.02 s, so the limit is never below 0.2 s. If the small
        // file takes 0.05 s, the large one may take 0.5 s; quadratic work would need about 5 s.
        const double tSmall = secondsToRead(small, &read);
        const double tLarge = secondsToRead(large, &read);
        // From here on, read holds the large file's result; the small file serves for timing
        // alone.
        EXPECT_TRUE(read.xmpPacket.empty());
        EXPECT_EQ(read.xmpNotice, kOriginalXmpBeyondBounds);
        // In a TIFF the packet is itself a tag of IFD0, so it must be gone from the EXIF data too.
        EXPECT_EQ(read.exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket")), read.exif.end());
        // Ten times the properties, at most ten times the time (with room for timer noise).
        EXPECT_LT(tLarge, 10 * std::max(tSmall, 0.02)) << tSmall << " s, then " << tLarge << " s";
    }
    // A hundred thousand properties (1.3 MB) in a PNG: set aside at once.
    const std::string cent = dir.file("cent-mille.png");
    writeBytes(cent, pngWith(packetOf(100000)));
    OriginalMetadata lu;
    EXPECT_LT(secondsToRead(cent, &lu), 1.0);
    EXPECT_EQ(lu.xmpNotice, kOriginalXmpBeyondBounds);

    const auto fixture = testdata("hostile/orig_tiff_xmp_20k_props.tif");
    // The skip ends the test here, so this part comes last, after the checks that need no test
    // material.
    if (!std::filesystem::exists(fixture)) GTEST_SKIP() << "test material absent: " << fixture;
    OriginalMetadata read;
    EXPECT_LT(secondsToRead(fixture.string(), &read), 1.0);
    EXPECT_EQ(read.xmpNotice, kOriginalXmpBeyondBounds);
    // The width is still readable, so setting the packet aside did not cost the other tags.
    EXPECT_EQ(read.exif.findKey(Exiv2::ExifKey("Exif.Image.ImageWidth"))->toLong(0), 16);
}

// The packets of AVIF and HEIF files (an item of their "meta" box), made
// by the programs that write them: handed over within the bounds, hidden
// from libexiv2 otherwise, and the EXIF still read.
TEST(OriginalXmp, IsoMediaPacketsAreHandedOverWithinTheBounds) {
    TempDir dir;
    const std::string avifenc = "/usr/bin/avifenc", exiftool = "/usr/bin/exiftool";
    const auto heic = testdata("jpeg/Apple_iPhone_XR_IMG_3578.HEIC");
    if (!std::filesystem::exists(avifenc) || !std::filesystem::exists(exiftool) || !std::filesystem::exists(heic))
        GTEST_SKIP() << "avifenc, exiftool or the HEIC test file absent";
    const std::string png = dir.file("source.png");
    writeBytes(png, pngWith(packetOf(0)));
    for (const int properties : {3, 20000}) {
        SCOPED_TRACE(properties);
        // Both passes reuse these names. The packet is truncated and rewritten and the HEIC copied
        // afresh, so nothing of the 3-property pass remains in the second.
        const std::string xmp = dir.file("paquet.xmp"), avif = dir.file("photo.avif"), copie = dir.file("photo.heic");
        writeBytes(xmp, packetOf(properties));
        ASSERT_EQ(std::system(("'" + avifenc + "' --xmp '" + xmp + "' '" + png + "' '" + avif + "' >/dev/null 2>&1").c_str()), 0);
        std::filesystem::copy_file(heic, copie, std::filesystem::copy_options::overwrite_existing);
        // The quotes around -xmp<= keep the shell from taking < as a redirection.
        ASSERT_EQ(std::system(("'" + exiftool + "' -q -overwrite_original '-xmp<=" + xmp + "' '" + copie + "'").c_str()), 0);
        for (const std::string& f : {avif, copie}) {
            SCOPED_TRACE(f);
            const auto original = openOriginalImage(f);
            ASSERT_NE(original, nullptr);
            // Hidden for both sizes: even a packet within the bounds arrives through xmpPacket,
            // and libexiv2's own XMP data stays empty.
            EXPECT_TRUE(original->xmpHidden);
            EXPECT_TRUE(original->image->xmpData().empty());
            if (properties == 3) {
                EXPECT_NE(original->xmpPacket.find("t:p2="), std::string::npos);
                EXPECT_TRUE(original->xmpNotice.empty());
            } else {
                EXPECT_TRUE(original->xmpPacket.empty());
                EXPECT_EQ(original->xmpNotice, kOriginalXmpBeyondBounds);
            }
        }
        OriginalMetadata lu;
        EXPECT_LT(secondsToRead(copie, &lu), 1.0);
        EXPECT_NE(lu.exif.findKey(Exiv2::ExifKey("Exif.Image.Model")), lu.exif.end()) << "the EXIF is read still";
    }
}

TEST(OriginalXmp, ASidecarReadDoesNotWaitForAnOriginalBeingRead) {
    TempDir dir;
    for (const char* nom : {"large.tif", "large.png", "large.webp"}) {
    SCOPED_TRACE(nom);
    const std::string original = dir.file(nom), sidecar = dir.file("small.xmp");
    const std::string paquet = packetOf(20000);
    writeBytes(original, std::string(nom).find("tif") != std::string::npos ? tiffWith(paquet)
                         : std::string(nom).find("png") != std::string::npos ? pngWith(paquet)
                                                                              : webpWith(paquet));
    writeBytes(sidecar, packetOf(3));
    // Set by the reader thread and polled by this one, hence atomic.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::string error;
        EXPECT_NE(readOriginalMetadata(original, &error), nullptr) << error;
        done = true;
    });
    double longest = 0;
    // The body runs before the flag is tested, so at least one sidecar is read even if the
    // original is finished first.
    do {
        const auto start = std::chrono::steady_clock::now();
        {
            // The clock starts before the scope is entered, so any wait to get in is counted, and
            // the inner block closes it again before the time is taken.
            Exiv2DocumentScope scope;
            bool held = false;
            const auto doc = loadSidecarMetadata(sidecar, &held);
            EXPECT_TRUE(doc && held);
        }
        // The longest single read is kept, because an average over many quick ones would hide one
        // long wait.
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } while (!done);
    // The thread uses this pass's local variables by reference, and destroying a thread that was
    // not joined ends the program.
    reader.join();
    EXPECT_LT(longest, 0.5);
    }
}

}  // namespace
}  // namespace vantorel::metadata
