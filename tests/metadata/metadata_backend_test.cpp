// Backend selection, the empty backend, the facade and the digital source
// type lookup.

#include <string>

#include <gtest/gtest.h>

#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::metadata {
namespace {

// Checks how a metadata backend is chosen, what callers get when none can be used, and how one
// property is picked out of an inventory. The selection tests compare pointers, because the
// platform backend and its replacement report the same kind. A backend that records a test failure
// whenever it is asked to work shows that requests never reach an unavailable one. The last two
// tests take the source type lookup first on lists built in place, then through real files, where
// error text separates "no value" from "not readable".
constexpr const char* kEmptyBackendMessage =
    "aucune dorsale de metadonnees dans ce binaire : lecture et ecriture des metadonnees indisponibles";

// The casts reach kinds without a backend of their own: 3 is named "?" and 1 yields a null
// pointer. Equal addresses show that lookup by kind, the detail accessor and the default choice
// all give one shared object.
TEST(MetadataBackendSelection, NamesKindsAndThePlatformBackend) {
    EXPECT_STREQ(backendName(BackendKind::ImageIO), "ImageIO");
    EXPECT_STREQ(backendName(static_cast<BackendKind>(3)), "?");
    EXPECT_EQ(metadataBackendFor(static_cast<BackendKind>(1)), nullptr);
    ASSERT_NE(metadataBackendFor(BackendKind::ImageIO), nullptr);
    EXPECT_EQ(metadataBackendFor(BackendKind::ImageIO), detail::imageIOBackend());
    EXPECT_TRUE(detail::imageIOBackend()->available());
    EXPECT_EQ(metadataBackend(), detail::imageIOBackend());
    EXPECT_EQ(metadataBackend()->kind(), BackendKind::ImageIO);
    EXPECT_TRUE(MetadataReader::available());
}

// A platform backend that reports itself unavailable; never asked to work.
class UnavailableBackend final : public MetadataBackend {
public:
    BackendKind kind() const override { return BackendKind::ImageIO; }
    // This answer alone must make chooseBackend pass the object over, since its kind is the
    // expected one.
    bool available() const override { return false; }
    std::optional<XmpData> readSidecar(const std::string&, std::string*) const override { return called(), std::nullopt; }
    // The comma runs called() first and then yields the value. Writers answer true, the opposite
    // of the refusal expected below, so a forwarded call would show up twice.
    bool writeSidecar(const std::string&, const XmpData&, std::string*) const override { return called(), true; }
    std::optional<geo::GpsCoord> readGps(const std::string&, std::string*) const override { return called(), std::nullopt; }
    bool writeGps(const std::string&, const geo::GpsCoord&, std::string*) const override { return called(), true; }
    bool stripGps(const std::string&, std::string*) const override { return called(), true; }
    std::optional<ExifInfo> readExif(const std::string&, std::string*) const override { return called(), std::nullopt; }
    PropertyList listProperties(const std::string&, std::string*) const override { return called(), PropertyList{}; }

private:
    // Static, so the const overrides can call it. ADD_FAILURE marks the test as failed but lets
    // the call return, so the remaining requests are still tried.
    static void called() { ADD_FAILURE() << "an unavailable backend was used"; }
};

TEST(MetadataBackendSelection, EmptyBackendStandsInAndFailsEveryRequest) {
    UnavailableBackend platform;
    // An unavailable platform backend and no backend at all must end in the same replacement, so
    // both go through identical checks.
    for (MetadataBackend* chosen : {detail::chooseBackend(&platform), detail::chooseBackend(nullptr)}) {
        ASSERT_NE(chosen, nullptr);
        EXPECT_NE(chosen, &platform);
        EXPECT_EQ(chosen->kind(), BackendKind::ImageIO);
        EXPECT_FALSE(chosen->available());
        std::string error;
        // Clearing the text after each check forces the next request to write its own message;
        // otherwise one that left error alone would pass on the previous text.
        auto expectMessage = [&error](const char* what) {
            EXPECT_EQ(error, kEmptyBackendMessage) << what;
            error.clear();
        };
        EXPECT_FALSE(chosen->readSidecar("/a.xmp", &error));
        expectMessage("readSidecar");
        EXPECT_FALSE(chosen->writeSidecar("/a.xmp", XmpData{}, &error));
        expectMessage("writeSidecar");
        EXPECT_FALSE(chosen->readGps("/a.xmp", &error));
        expectMessage("readGps");
        EXPECT_FALSE(chosen->writeGps("/a.xmp", geo::GpsCoord{}, &error));
        expectMessage("writeGps");
        EXPECT_FALSE(chosen->stripGps("/a.xmp", &error));
        expectMessage("stripGps");
        EXPECT_FALSE(chosen->readExif("/a.jpg", &error));
        expectMessage("readExif");
        // An empty list is also what a file without properties could give, so the message checked
        // next is what marks this as a failure.
        EXPECT_TRUE(chosen->listProperties("/a.jpg", &error).empty());
        expectMessage("listProperties");
        // Callers may pass no error string; the refusal must then come back without writing
        // through the null pointer.
        EXPECT_FALSE(chosen->readSidecar("/a.xmp", nullptr));
    }
    // The platform backend is taken whenever it is available.
    EXPECT_EQ(detail::chooseBackend(detail::imageIOBackend()), detail::imageIOBackend());
}

// Pins the values a record has before anything is read: rating starts at -1, not 0, and
// orientation at 1, which EXIF defines as upright.
TEST(MetadataRecords, Defaults) {
    const XmpData x;
    EXPECT_EQ(x.rating, -1);
    EXPECT_TRUE(x.label.empty() && x.keywords.empty() && x.hierarchicalKeywords.empty() && x.title.empty() &&
                x.description.empty() && x.creator.empty() && x.rights.empty());
    const ExifInfo e;
    EXPECT_EQ(e.orientation, 1);
    EXPECT_EQ(e.width, 0);
    EXPECT_FALSE(geo::GpsCoord{}.altitude.has_value());
}

// A key must start with "Xmp." and end in ".DigitalSourceType". In "Xmp.DigitalSourceType" one dot
// serves both parts, making it the shortest match, while a trailing "s" is enough to refuse a key.
// With two matches, list order decides.
TEST(DigitalSourceType, MatchesOnlyXmpKeys) {
    const struct {
        const char* name;
        PropertyList list;
        const char* value;
    } cases[] = {
        {"IPTC extension key", {{"Exif.TIFF.Make", "Canon"}, {"Xmp.Iptc4xmpExt.DigitalSourceType", "camera"}}, "camera"},
        {"first of two", {{"Xmp.a.DigitalSourceType", "one"}, {"Xmp.b.DigitalSourceType", "two"}}, "one"},
        {"Exif key", {{"Exif.Exif.DigitalSourceType", "x"}}, ""},
        {"no prefix", {{"DigitalSourceType", "x"}}, ""},
        {"shortest matching key", {{"Xmp.DigitalSourceType", "short"}}, "short"},
        {"other name", {{"Xmp.iptcExt.DigitalSourceTypes", "x"}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::digitalSourceTypeIn(c.list), c.value) << c.name;
}

TEST(DigitalSourceType, FromFiles) {
    const auto plus = testmeta::testdata("sidecars/exiftool_PLUS.xmp");
    const auto nikon = testmeta::testdata("jpeg/Nikon_D90_DSC_0010.JPG");
    if (!std::filesystem::exists(plus) || !std::filesystem::exists(nikon)) GTEST_SKIP() << "test material absent";
    // A marker rather than an empty string, so the check after both reads proves that success
    // leaves the caller's text alone, even when no value is found.
    std::string error = "untouched";
    EXPECT_EQ(lireDigitalSourceType(plus.string(), &error), "https://exiftool.org");
    EXPECT_EQ(lireDigitalSourceType(nikon.string(), &error), "");
    EXPECT_EQ(error, "untouched");
    // A folder made for this test guarantees that absent.xmp does not exist. The result is empty
    // as for the photo above, but this time the error is filled in.
    testmeta::TempDir dir;
    EXPECT_EQ(lireDigitalSourceType(dir.file("absent.xmp"), &error), "");
    EXPECT_EQ(error, "inventaire des metadonnees impossible (" + dir.file("absent.xmp") + ") : paquet XMP illisible");
}

}  // namespace
}  // namespace vantorel::metadata
