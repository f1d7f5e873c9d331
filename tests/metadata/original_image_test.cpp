// Originals whose embedded XMP holds many properties: read in linear time,
// the packet set aside with a notice, libexiv2's lock free meanwhile.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "metadata/embedding.h"
#include "metadata/original_image.h"
#include "metadata_fixture.h"

namespace vantorel::metadata {
namespace {

using testmeta::TempDir;
using testmeta::testdata;
using testmeta::writeBytes;

std::string packetOf(int properties) {
    std::string p = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                    "xmlns:t=\"http://t.example/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/tiff\"";
    for (int i = 0; i < properties; ++i) p += " t:p" + std::to_string(i) + "=\"1\"";
    return p + "/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

void le16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
void le32(std::string& s, unsigned v) { le16(s, v & 0xFFFF), le16(s, v >> 16); }

// A 16 x 16 grey TIFF carrying `packet` in IFD0.
std::string tiffWith(const std::string& packet) {
    std::string s = "II";
    le16(s, 42);
    le32(s, 8);
    struct Entry { unsigned tag, type, count, value; };
    const unsigned entries = 10, pixels = 8 + 2 + 12 * entries + 4, xmp = pixels + 256;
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
    const std::string payload = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + packet;
    s += "\xFF\xE1";
    s += char((payload.size() + 2) >> 8), s += char((payload.size() + 2) & 0xFF);
    return s + payload + "\xFF\xD9";
}

double secondsToRead(const std::string& path, OriginalMetadata* read) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const auto original = readOriginalMetadata(path, &error);
    EXPECT_NE(original, nullptr) << error;
    if (original) {
        treeFromOriginal(*original);
        *read = *original;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(OriginalXmp, ManyPropertiesCostLinearTimeAndAreSetAsideWithANotice) {
    TempDir dir;
    // A JPEG segment holds at most 64 KB: fewer properties there.
    struct Case { const char* name; std::string (*make)(const std::string&); int small; };
    for (const Case& c : {Case{"tiff", tiffWith, 2000}, Case{"jpeg", jpegWith, 500}}) {
        SCOPED_TRACE(c.name);
        const std::string few = dir.file(std::string("few.") + c.name), small = dir.file(std::string("small.") + c.name),
                          large = dir.file(std::string("large.") + c.name);
        writeBytes(few, c.make(packetOf(3)));
        writeBytes(small, c.make(packetOf(c.small)));
        writeBytes(large, c.make(packetOf(10 * c.small)));
        OriginalMetadata read;
        secondsToRead(few, &read);
        EXPECT_NE(read.xmpPacket.find("t:p2="), std::string::npos);  // within bounds: handed over whole
        EXPECT_TRUE(read.xmpNotice.empty());
        const double tSmall = secondsToRead(small, &read);
        const double tLarge = secondsToRead(large, &read);
        EXPECT_TRUE(read.xmpPacket.empty());
        EXPECT_EQ(read.xmpNotice, kOriginalXmpBeyondBounds);
        EXPECT_EQ(read.exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket")), read.exif.end());
        // Ten times the properties, at most ten times the time (with room for timer noise).
        EXPECT_LT(tLarge, 10 * std::max(tSmall, 0.02)) << tSmall << " s, then " << tLarge << " s";
    }
    const auto fixture = testdata("hostile/orig_tiff_xmp_20k_props.tif");
    if (!std::filesystem::exists(fixture)) GTEST_SKIP() << "test material absent: " << fixture;
    OriginalMetadata read;
    EXPECT_LT(secondsToRead(fixture.string(), &read), 1.0);
    EXPECT_EQ(read.xmpNotice, kOriginalXmpBeyondBounds);
    EXPECT_EQ(read.exif.findKey(Exiv2::ExifKey("Exif.Image.ImageWidth"))->toLong(0), 16);
}

TEST(OriginalXmp, ASidecarReadDoesNotWaitForAnOriginalBeingRead) {
    TempDir dir;
    const std::string original = dir.file("large.tif"), sidecar = dir.file("small.xmp");
    writeBytes(original, tiffWith(packetOf(20000)));
    writeBytes(sidecar, packetOf(3));
    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::string error;
        EXPECT_NE(readOriginalMetadata(original, &error), nullptr) << error;
        done = true;
    });
    double longest = 0;
    do {
        const auto start = std::chrono::steady_clock::now();
        {
            Exiv2DocumentScope scope;
            bool held = false;
            const auto doc = loadSidecarMetadata(sidecar, &held);
            EXPECT_TRUE(doc && held);
        }
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } while (!done);
    reader.join();
    EXPECT_LT(longest, 0.5);
}

}  // namespace
}  // namespace vantorel::metadata
