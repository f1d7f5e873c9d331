// Documents reduced to the top-level properties of a few namespaces read the
// same values as the whole documents.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/exiv2_xmp.h"
#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"
#include "metadata/xmp_reduce.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::metadata {
namespace {

namespace fs = std::filesystem;

// The views point at string literals, which live as long as the program.
const std::vector<std::string_view> kDcXmp = {"http://purl.org/dc/elements/1.1/", "http://ns.adobe.com/xap/1.0/"};

const std::string kReduceOpen =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
const std::string kReduceClose = "</rdf:RDF></x:xmpmeta>";
// crs is declared although it is not among the kept namespaces: the cases check that its
// properties go while the declaration stays.
const std::string kReduceNs =
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
    " xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"";

TEST(XmpReduce, CutsOtherNamespacesOfTopLevelDescriptionsOnly) {
    // The expected texts are the input with pieces cut out, so quote style, comments and spacing
    // of what remains must match byte for byte. An attribute goes together with the space before
    // it, and the '>' inside crs:B does not end the tag. The top-level name decides for its whole
    // content: dc:title inside crs:S goes with its parent. The namespace URI is matched with or
    // without the final slash.
    const struct {
        const char* name;
        std::string in;
        std::optional<std::string> out;
    } cases[] = {
        {"attributes", kReduceOpen + "<rdf:Description rdf:about=\"\"" + kReduceNs + " crs:A=\"1\" xmp:Rating='3' crs:B=\"x>y\"/>" + kReduceClose,
         kReduceOpen + "<rdf:Description rdf:about=\"\"" + kReduceNs + " xmp:Rating='3'/>" + kReduceClose},
        {"child elements, empty and nested",
         kReduceOpen + "<rdf:Description" + kReduceNs + "><crs:S rdf:parseType=\"Resource\"><dc:title>in</dc:title></crs:S>"
                 "<dc:subject><rdf:Bag><rdf:li>k</rdf:li></rdf:Bag></dc:subject><crs:E/><!-- note --></rdf:Description>" +
             kReduceClose,
         kReduceOpen + "<rdf:Description" + kReduceNs + "><dc:subject><rdf:Bag><rdf:li>k</rdf:li></rdf:Bag></dc:subject><!-- note --></rdf:Description>" +
             kReduceClose},
        {"namespace without final slash, declared on the element",
         kReduceOpen + "<rdf:Description><d:title xmlns:d=\"http://purl.org/dc/elements/1.1\">t</d:title>"
                 "<c:x xmlns:c=\"http://c.example/\">1</c:x></rdf:Description>" + kReduceClose,
         kReduceOpen + "<rdf:Description><d:title xmlns:d=\"http://purl.org/dc/elements/1.1\">t</d:title></rdf:Description>" + kReduceClose},
        {"language and declarations stay",
         kReduceOpen + "<rdf:Description xml:lang=\"fr\"" + kReduceNs + " crs:A=\"1\"><dc:title><rdf:Alt><rdf:li>t</rdf:li></rdf:Alt></dc:title></rdf:Description>" + kReduceClose,
         kReduceOpen + "<rdf:Description xml:lang=\"fr\"" + kReduceNs + "><dc:title><rdf:Alt><rdf:li>t</rdf:li></rdf:Alt></dc:title></rdf:Description>" + kReduceClose},
        {"every description",
         kReduceOpen + "<rdf:Description" + kReduceNs + " crs:A=\"1\"/><rdf:Description" + kReduceNs + " xmp:Label=\"Red\" crs:B=\"2\"/>" + kReduceClose,
         kReduceOpen + "<rdf:Description" + kReduceNs + "/><rdf:Description" + kReduceNs + " xmp:Label=\"Red\"/>" + kReduceClose},
        {"not well-formed", kReduceOpen + "<rdf:Description>" + kReduceClose, std::nullopt},
        {"document type", "<!DOCTYPE x>" + kReduceOpen + kReduceClose, std::nullopt},
        {"NUL byte", kReduceOpen + std::string(1, '\0') + kReduceClose, std::nullopt},
    };
    // A refused document gives nullopt, which differs from an optional holding an empty string.
    for (const auto& c : cases) EXPECT_EQ(reduceXmpDocument(c.in, kDcXmp), c.out) << c.name;
    std::string deep = kReduceOpen + "<rdf:Description" + kReduceNs + ">";
    // The tags are balanced, so what is refused here is the depth, even though the nested elements
    // belong to a namespace that would be cut. The pre-scan of xmpWithinBounds has no such limit
    // at 2000 levels.
    for (int i = 0; i < 1100; ++i) deep += "<crs:S rdf:parseType=\"Resource\">";
    for (int i = 0; i < 1100; ++i) deep += "</crs:S>";
    EXPECT_EQ(reduceXmpDocument(deep + "</rdf:Description>" + kReduceClose, kDcXmp), std::nullopt);
}

// The owned and GPS properties as read from a document.
std::vector<std::string> ownedValues(const SidecarMetadata& doc) {
    std::vector<std::string> values;
    // One entry is pushed for each path, so the same index means the same property in both vectors
    // and a missing text shows as a difference.
    for (const char* path : {"xmp:Rating", "xmp:Label", "dc:title", "dc:description", "dc:rights", "exif:GPSLatitude",
                             "exif:GPSLongitude", "exif:GPSAltitude", "exif:GPSAltitudeRef"})
        values.push_back(readXmpText(doc.xmp, path));
    // Items carry their path, so a keyword that moved from one list to another would not compare
    // equal.
    for (const char* path : {"dc:subject", "lr:hierarchicalSubject", "dc:creator"})
        for (const std::string& item : readXmpList(doc.xmp, path)) values.push_back(std::string(path) + "=" + item);
    return values;
}

TEST(XmpReduce, RealSidecarsReadTheSameReducedAndWhole) {
    const fs::path folder = testmeta::testdata("sidecars");
    if (!fs::is_directory(folder)) GTEST_SKIP() << "test material absent: " << folder;
    // These namespaces have to cover the xmp, dc, exif and lr names that ownedValues reads. One
    // left out would be cut from the reduced document and make the comparison fail on files that
    // use it.
    const std::vector<std::string_view> owned = {kXmpNamespaces[0].uri, kXmpNamespaces[1].uri, kXmpNamespaces[2].uri,
                                                 kXmpNamespaces[3].uri};
    int compared = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".xmp") continue;
        SCOPED_TRACE(e.path().filename().string());
        const std::string bytes = testmeta::readBytes(e.path());
        const auto whole = parseSidecarBytes(bytes);
        const auto reduced = parseSidecarPropertiesIn(bytes, owned);
        // For these files both ways must agree on whether the sidecar can be read at all; the next
        // test has a file where the owned properties are read although the whole packet is
        // refused.
        ASSERT_EQ(bool(whole), bool(reduced));
        // Files that neither way can read are passed over and do not count as compared.
        if (!whole) continue;
        EXPECT_EQ(whole->heldXmp(), reduced->heldXmp());
        EXPECT_EQ(ownedValues(*whole), ownedValues(*reduced));
        ++compared;
    }
    // Without a minimum, a folder with no readable sidecar would pass without comparing anything.
    EXPECT_GE(compared, 8);
}

TEST(XmpReduce, OwnedPropertiesReadBesideOnesTheLibraryRefuses) {
    // A value of another namespace that libexiv2 cannot read makes it refuse
    // the whole packet; the owned properties are still read, and no writer
    // replaces the file.
    testmeta::TempDir dir;
    const std::string path = dir.file("a.xmp");
    // The refused tiff:Make stands in the same description as the rating and label, so they can be
    // reached only by cutting inside that element.
    const std::string bytes = wrapXmpPacket(kReduceOpen + "<rdf:Description" + kReduceNs +
                                            " xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\"type=Canon\""
                                            " xmp:Rating=\"4\" xmp:Label=\"Blue\"/>" + kReduceClose);
    testmeta::writeBytes(path, bytes);
    std::string error;
    const auto x = readSidecar(path, &error);
    ASSERT_TRUE(x) << error;
    EXPECT_EQ(x->rating, 4);
    EXPECT_EQ(x->label, "Blue");
    // The reduced properties are enough for reading but not for writing: a file rebuilt from them
    // would lose tiff:Make. Even an empty record is therefore refused, with the packet reported as
    // unreadable.
    EXPECT_FALSE(writeSidecar(path, XmpData{}, &error));
    EXPECT_EQ(error, "ecriture du sidecar XMP impossible (" + path + ") : paquet XMP illisible");
    EXPECT_EQ(testmeta::readBytes(path), bytes);
}

}  // namespace
}  // namespace vantorel::metadata
