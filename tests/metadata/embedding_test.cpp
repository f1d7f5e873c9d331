// The metadata an export embeds: an original's tree, place names left out,
// and the rewrite of a written image's metadata in memory.

#include <gtest/gtest.h>

#include <exiv2/image.hpp>

#include <cstring>

#include "metadata/embedding.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::metadata {
namespace {

using testmeta::readBytes;
using testmeta::testdata;

constexpr const char* kCanonJpeg = "jpeg/Canon_EOS_RP__MG_0633.JPG";
constexpr const char* kIphoneJpeg = "jpeg/Apple_iPhone_13_Pro_IMG_8568.JPG";  // Display P3 profile

// The bytes from the first SOS marker on: the compressed picture.
std::string scanOf(const std::string& jpeg) {
    // Offset 2 steps over the start-of-image marker onto the first segment. The loop bound keeps a
    // marker and its two length bytes readable. The walk gives an empty string if it runs out of
    // data or meets a byte other than 0xFF where a marker should begin.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xDA) return jpeg.substr(at);
        // The length is big-endian and counts its own two bytes but not the marker's, hence the
        // extra 2: length bytes 0x00 0x10 make 16, so the next marker is 18 bytes on. The casts
        // keep bytes above 0x7F from turning negative where char is signed.
        at += 2 + ((static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]));
    }
    return {};
}

// Parses the image straight from the caller's bytes and holds the Exiv2 lock until it returns. The
// key must be a full Exiv2 name, group included, because ExifKey throws on one it cannot resolve.
// The placeholder text keeps a missing tag apart from a tag that is present but empty.
std::string exifValue(const std::string& bytes, const char* key) {
    auto lock = lockExiv2();
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()), long(bytes.size()));
    image->readMetadata();
    const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
    return it == image->exifData().end() ? std::string("<absent>") : it->toString();
}

TEST(EmbeddingTree, AnOriginalGivesItsCaptureDataButNotItsStructureOrColourSpace) {
    const std::string path = testdata(kCanonJpeg).string();
    if (readBytes(path).empty()) GTEST_SKIP() << "test material absent: " << path;
    std::string error;
    const auto original = readOriginalMetadata(path, &error);
    ASSERT_TRUE(original) << error;
    const auto tree = treeFromOriginal(*original);
    const Exiv2::XmpData& x = tree->xmp;
    EXPECT_EQ(readXmpText(x, "tiff:Make"), "Canon");
    EXPECT_EQ(readXmpText(x, "tiff:Model"), "Canon EOS RP");
    EXPECT_EQ(readXmpText(x, "exif:FNumber"), "28/10");
    // The first 19 characters run from the year to the seconds, so a fraction or a zone after them
    // does not affect the comparison.
    EXPECT_EQ(readXmpText(x, "exif:DateTimeOriginal").substr(0, 19), "2020-02-18T08:55:53");
    EXPECT_EQ(readXmpText(x, "xmp:Rating"), "0");  // from the file's own XMP
    // These describe how the original's own pixels are stored and coloured, which would be untrue
    // of an exported picture with another size or colour space.
    for (const char* never : {"tiff:ImageWidth", "tiff:WhitePoint", "tiff:PrimaryChromaticities", "tiff:YCbCrPositioning",
                              "exif:ColorSpace", "exif:PixelXDimension", "exif:ComponentsConfiguration"}) {
        SCOPED_TRACE(never);
        EXPECT_FALSE(hasXmpProperty(x, never));
    }
    // The camera's empty artist and copyright are not properties.
    EXPECT_FALSE(hasXmpProperty(x, "dc:creator"));
}

TEST(EmbeddingTree, IsoMediaOriginalsAreRead) {
    const std::string path = testdata("jpeg/Apple_iPhone_XR_IMG_3578.HEIC").string();
    if (readBytes(path).empty()) GTEST_SKIP() << "test material absent: " << path;
    std::string error;
    const auto original = readOriginalMetadata(path, &error);
    ASSERT_TRUE(original) << error;
    const auto tree = treeFromOriginal(*original);
    EXPECT_EQ(readXmpText(tree->xmp, "tiff:Make"), "Apple");
    // A text file yields no metadata and a fixed message, where the HEIC file above, which is no
    // JPEG either, is read.
    EXPECT_FALSE(readOriginalMetadata(testdata("raw/SOURCE.md").string(), &error));
    EXPECT_EQ(error, "original illisible");
}

TEST(EmbeddingTree, TheFilesXmpWinsOverItsExifAndIptc) {
    OriginalMetadata original;
    // The packet carries a description that competes with the EXIF one set below, and a gain-map
    // version that must not reach the tree. It has no title, creator or lens, so those can only
    // come from EXIF or IPTC.
    original.xmpPacket =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmlns:hdrgm='http://ns.adobe.com/hdr-gain-map/1.0/' hdrgm:Version='1.0'>"
        "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>Edited caption</rdf:li></rdf:Alt></dc:description>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    {
        // The lock covers filling the Exiv2 containers and is released at the closing brace,
        // before treeFromOriginal runs.
        auto lock = lockExiv2();
        original.exif["Exif.Image.ImageDescription"] = "Camera caption";
        original.exif["Exif.Image.Artist"] = "Ann";
        original.exif["Exif.Photo.LensModel"] = "RF35mm F1.8";
        // EXIF keeps the local time and its offset in two tags. The tree must join them into one
        // ISO 8601 text, 2021-06-07T08:09:10-05:00, with the hour unchanged.
        original.exif["Exif.Photo.DateTimeOriginal"] = "2021:06:07 08:09:10";
        original.exif["Exif.Photo.OffsetTimeOriginal"] = "-05:00";
        original.exif["Exif.Thumbnail.Compression"] = uint16_t(6);
        original.iptc["Iptc.Application2.ObjectName"] = "IIM title";
    }
    const auto tree = treeFromOriginal(original);
    const Exiv2::XmpData& x = tree->xmp;
    EXPECT_EQ(readXmpText(x, "dc:description"), "Edited caption");
    // The creator is an ordered list in Dublin Core, so even a single EXIF artist has to arrive as
    // a list of one.
    EXPECT_EQ(readXmpList(x, "dc:creator"), std::vector<std::string>{"Ann"});
    EXPECT_EQ(readXmpText(x, "dc:title"), "IIM title");
    EXPECT_EQ(readXmpText(x, "exif:DateTimeOriginal"), "2021-06-07T08:09:10-05:00");
    bool lens = false, gainMap = false;
    for (const Exiv2::Xmpdatum& d : x) {
        // The scan compares the full key, so the lens counts only under the exifEX prefix and with
        // its text unaltered.
        lens = lens || (d.key() == "Xmp.exifEX.LensModel" && d.toString() == "RF35mm F1.8");
        // This matches any key containing Version, so it is stricter than the gain map alone: an
        // EXIF version property in the tree would fail it too.
        gainMap = gainMap || d.key().find("Version") != std::string::npos;
    }
    EXPECT_TRUE(lens);
    EXPECT_FALSE(gainMap) << "a gain-map description is never copied";
}

TEST(EmbeddingTree, NoLocationLeavesNoPositionAndNoPlaceName) {
    OriginalMetadata original;
    original.xmpPacket =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' "
        "xmlns:Iptc4xmpCore='http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/' "
        "xmlns:Iptc4xmpExt='http://iptc.org/std/Iptc4xmpExt/2008-02-29/' "
        "xmlns:exifEX='http://cipa.jp/exif/1.0/' xmlns:exif='http://ns.adobe.com/exif/1.0/' "
        "photoshop:City='Lyon' photoshop:State='Rhone' photoshop:Country='France' photoshop:Headline='Kept' "
        "Iptc4xmpCore:Location='Fourviere' Iptc4xmpCore:CountryCode='FR' exif:GPSLatitude='45,45.0N' "
        "exifEX:GPSHPositioningError='5/1'>"
        "<Iptc4xmpExt:LocationCreated><rdf:Bag><rdf:li rdf:parseType='Resource'><Iptc4xmpExt:City>Lyon</Iptc4xmpExt:City>"
        "</rdf:li></rdf:Bag></Iptc4xmpExt:LocationCreated>"
        "<Iptc4xmpExt:LocationShown><rdf:Bag><rdf:li rdf:parseType='Resource'><Iptc4xmpExt:Sublocation>Place</Iptc4xmpExt:Sublocation>"
        "</rdf:li></rdf:Bag></Iptc4xmpExt:LocationShown>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    {
        auto lock = lockExiv2();
        original.exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        // Degrees, minutes and seconds as rationals: 45 degrees 45 minutes, the same latitude as
        // the packet's 45,45.0N. Position and place names thus arrive through XMP, EXIF and IPTC
        // at once, and removal has to cope with all three.
        original.exif["Exif.GPSInfo.GPSLatitude"] = "45/1 45/1 0/1";
        original.exif["Exif.Image.Make"] = "Maker";
        original.iptc["Iptc.Application2.City"] = "Lyon";
        original.iptc["Iptc.Application2.SubLocation"] = "Fourviere";
        original.iptc["Iptc.Application2.ProvinceState"] = "Rhone";
    }
    auto tree = treeFromOriginal(original);
    // Without a position in the tree beforehand, the checks after the removal would pass on
    // nothing.
    ASSERT_TRUE(hasXmpProperty(tree->xmp, "exif:GPSLatitude"));
    removeLocationTags(tree->xmp);
    for (const Exiv2::Xmpdatum& d : tree->xmp) {
        SCOPED_TRACE(d.key());
        // The test is on the name without its prefix, so it also catches the positioning error,
        // which sits in exifEX and not beside the latitude in exif.
        EXPECT_EQ(d.tagName().find("GPS"), std::string::npos);
        // Searching the whole key also reaches fields nested inside a structure, such as a City
        // within LocationCreated. Country covers CountryCode as well, while Sublocation needs its
        // own entry because its l is lower case and the search is case-sensitive.
        for (const char* place : {"City", "State", "Country", "Location", "Sublocation"})
            EXPECT_EQ(d.key().find(place), std::string::npos);
    }
    EXPECT_EQ(readXmpText(tree->xmp, "tiff:Make"), "Maker");
    // Headline shares the photoshop namespace with City, State and Country, so its survival shows
    // that the removal picks properties and does not drop the namespace.
    bool headline = false;
    for (const Exiv2::Xmpdatum& d : tree->xmp) headline = headline || d.key() == "Xmp.photoshop.Headline";
    EXPECT_TRUE(headline);
}

TEST(EmbeddingTree, ARawSummaryGivesItsCaptureData) {
    ExifInfo info;
    info.make = "Kodak";
    info.model = "DC120";
    info.lens = "Zoom";
    info.iso = 100;
    // The summary holds plain floats but the tree wants rationals: 5.6 becomes 56/10 and 12.5
    // becomes 125/10, while an exposure of 0.004 s has to come back as the fraction 1/250.
    info.fNumber = 5.6f;
    info.exposureTime = 1.0f / 250;
    info.focalLength = 12.5f;
    info.dateTimeOriginal = "1998-03-04T05:06:07";
    const auto tree = treeFromOriginal(*originalMetadataFromSummary(info));
    EXPECT_EQ(readXmpText(tree->xmp, "tiff:Make"), "Kodak");
    EXPECT_EQ(readXmpText(tree->xmp, "exif:ExposureTime"), "1/250");
    EXPECT_EQ(readXmpText(tree->xmp, "exif:FNumber"), "56/10");
    EXPECT_EQ(readXmpText(tree->xmp, "exif:FocalLength"), "125/10");
    EXPECT_EQ(readXmpText(tree->xmp, "exif:DateTimeOriginal"), "1998-03-04T05:06:07");
    // ISO speed is a sequence in the XMP EXIF schema, so the single number 100 is read back as a
    // list.
    EXPECT_EQ(readXmpList(tree->xmp, "exif:ISOSpeedRatings"), std::vector<std::string>{"100"});
}

TEST(EmbeddingRewrite, KeepsThePictureAndProfileAndWritesDatesAsLocalTime) {
    const std::string path = testdata(kIphoneJpeg).string();
    const std::string before = readBytes(path);
    if (before.empty()) GTEST_SKIP() << "test material absent: " << path;
    std::string bytes = before;
    std::string reason;
    {
        MetadataTree tree;
        ASSERT_TRUE(setXmpLangAlt(tree.xmp, "dc:title", "Nouveau titre"));
        ASSERT_TRUE(setXmpText(tree.xmp, "tiff:Orientation", "1"));
        // Assigned directly under the Exiv2 key, not through a setter. The rewrite has to split it
        // into an EXIF local time and an offset: 03:04:05 stays as it is and is not shifted to
        // 01:04:05 UTC.
        tree.xmp["Xmp.photoshop.DateCreated"] = "2020-01-02T03:04:05+02:00";
        ASSERT_EQ(rewriteImageMetadata(bytes, tree.xmp, &reason), ImageRewrite::Done) << reason;
    }
    EXPECT_EQ(scanOf(bytes), scanOf(before));
    EXPECT_EQ(exifValue(bytes, "Exif.Photo.DateTimeOriginal"), "2020:01:02 03:04:05");
    EXPECT_EQ(exifValue(bytes, "Exif.Photo.OffsetTimeOriginal"), "+02:00");
    EXPECT_EQ(exifValue(bytes, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exifValue(bytes, "Exif.Image.Make"), "Apple");  // the file's own EXIF stays
    // Taken only now because the exifValue calls above take the same lock themselves.
    auto lock = lockExiv2();
    auto a = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(before.data()), long(before.size()));
    auto b = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()), long(bytes.size()));
    a->readMetadata();
    b->readMetadata();
    // Two images without a profile would compare equal, so the original must be shown to have one.
    // The sizes must then match before memcmp, which would otherwise read past the shorter buffer.
    ASSERT_GT(a->iccProfile()->size_, 0);
    ASSERT_EQ(a->iccProfile()->size_, b->iccProfile()->size_);
    EXPECT_EQ(0, std::memcmp(a->iccProfile()->pData_, b->iccProfile()->pData_, std::size_t(a->iccProfile()->size_)));
    EXPECT_EQ(readXmpText(b->xmpData(), "dc:title"), "Nouveau titre");
}

// The new file lands in the room the caller's buffer already has (an export
// reserves it), the same bytes as in a buffer that has to grow.
TEST(EmbeddingRewrite, WritesIntoTheRoomTheBufferHas) {
    const std::string path = testdata(kIphoneJpeg).string();
    const std::string before = readBytes(path);
    if (before.empty()) GTEST_SKIP() << "test material absent: " << path;
    MetadataTree tree;
    ASSERT_TRUE(setXmpLangAlt(tree.xmp, "dc:title", "Titre"));
    std::string serre = before;
    serre.shrink_to_fit();
    std::string large;
    // Assigning a string that fits keeps the reserved capacity, so this buffer has twice the
    // file's size to grow into. The address is taken after the assignment, and finding it
    // unchanged after the rewrite shows that the string was not reallocated.
    large.reserve(2 * before.size());
    large = before;
    const char* place = large.data();
    ASSERT_EQ(rewriteImageMetadata(serre, tree.xmp, nullptr), ImageRewrite::Done);
    ASSERT_EQ(rewriteImageMetadata(large, tree.xmp, nullptr), ImageRewrite::Done);
    EXPECT_EQ(large.data(), place);
    EXPECT_EQ(large, serre);
    // Guards against a rewrite that reports Done and leaves both buffers untouched, which the
    // equality above would accept.
    EXPECT_NE(large, before);
    EXPECT_EQ(scanOf(large), scanOf(before));
}

TEST(EmbeddingRewrite, RefusesWhatIsNotAnImage) {
    MetadataTree tree;
    std::string bytes = "not an image at all";
    EXPECT_EQ(rewriteImageMetadata(bytes, tree.xmp, nullptr), ImageRewrite::UnknownType);
    EXPECT_EQ(bytes, "not an image at all");
    // A JPEG start followed by a segment whose length field claims 65535 bytes, with nothing
    // behind it. The exact failure code is left open; what matters is that it is not Done and that
    // the caller's buffer is unchanged.
    std::string truncated = "\xFF\xD8\xFF\xE1\xFF\xFF";
    const std::string kept = truncated;
    const ImageRewrite r = rewriteImageMetadata(truncated, tree.xmp, nullptr);
    EXPECT_NE(r, ImageRewrite::Done);
    EXPECT_EQ(truncated, kept);
}

TEST(EmbeddingPacket, ATreeRoundTripsThroughItsPacket) {
    // The packet is copied out and the first tree destroyed before parsing, so what is read back
    // can come only from the text.
    std::string packet;
    {
        MetadataTree tree;
        setXmpLangAlt(tree.xmp, "dc:title", "Été");
        setXmpText(tree.xmp, "Iptc4xmpExt:DigitalSourceType", "http://cv.iptc.org/newscodes/digitalsourcetype/x");
        const auto p = serialiseXmpPacket(tree.xmp, nullptr);
        ASSERT_TRUE(p);
        packet = *p;
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(packet.rfind("<?xpacket begin=", 0), 0u);
    MetadataTree back;
    ASSERT_TRUE(parseXmpPacket(packet, back.xmp));
    EXPECT_EQ(readXmpText(back.xmp, "dc:title"), "Été");
    EXPECT_TRUE(hasXmpProperty(back.xmp, "Iptc4xmpExt:DigitalSourceType"));
    EXPECT_FALSE(hasXmpProperty(back.xmp, "dc:creator"));
    MetadataTree none;
    EXPECT_FALSE(parseXmpPacket("<x:xmpmeta", none.xmp));
}

}  // namespace
}  // namespace vantorel::metadata
