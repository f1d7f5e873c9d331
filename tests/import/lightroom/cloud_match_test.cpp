/*
 * Checks two text functions against tables: one turns a file name and a capture date into a
 * comparison key, the other reads XMP and says why its profile is refused. In both, an empty
 * string is an answer in itself, meaning no key or no refusal. Expected texts are compared byte
 * for byte, no-break spaces included.
 */
#include "import/lightroom/cloud_match.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/import/lightroom/lrcat_fixture.h"
#include "tests/presets/foreign_look_fixtures.h"

namespace vantorel::lrcat {
namespace {

TEST(CloudMatchKey, NamesAndDatesToOneKey) {
    // The key is the lower-cased name, a newline and the date to the second; a fraction or zone
    // must be well formed but is dropped without conversion. A prefix like 20230701_ goes only if
    // it is the capture day and leaves a name behind, so the first two rows share a key while
    // 20230702_a.jpg stays whole.
    const struct {
        const char* nom;
        const char* date;
        const char* cle;  // "" : no key
    } cas[] = {
        {"IMG_0001.CR3", "2023:07:01 12:34:56", "img_0001.cr3\n2023-07-01T12:34:56"},
        {"20230701_IMG_0001.cr3", "2023-07-01T12:34:56.250+02:00", "img_0001.cr3\n2023-07-01T12:34:56"},
        {"20230701_", "2023-07-01T12:34:56", "20230701_\n2023-07-01T12:34:56"},
        {"20230702_a.jpg", "2023-07-01T12:34:56", "20230702_a.jpg\n2023-07-01T12:34:56"},
        {"IMG_5910.CR2", "2013-12-01T22:39:09.42", "img_5910.cr2\n2013-12-01T22:39:09"},
        {"_", "2024-02-29 10:00:00Z", "_\n2024-02-29T10:00:00"},
        {"a", "2000-02-29T23:59:59-11:30", "a\n2000-02-29T23:59:59"},
        {"", "2023-07-01T12:34:56", ""},
        {"a", "2023-02-29T10:00:00", ""},
        {"a", "1900-02-29T10:00:00", ""},
        {"a", "2023-07-01T24:00:00", ""},
        {"a", "2023-07-01T12:60:00", ""},
        {"a", "2023-07-01T12:00:00+24:00", ""},
        {"a", "2023-07-01T12:00:00.", ""},
        {"a", "2023-07-01T12:00:00 UTC", ""},
        {"a", "2023-07:01T12:00:00", ""},
        {"a", "0000-07-01T12:00:00", ""},
        {"a", "2023-13-01T12:00:00", ""},
        {"a", "2023-07-01", ""},
    };
    for (const auto& c : cas) EXPECT_EQ(cloudMatchKey(c.nom, c.date), c.cle) << c.nom << " " << c.date;
}

TEST(CloudProfileRefusal, ALookIsRefusedAndABrokenOneSaysWhy) {
    using namespace presets::lookfix;
    const std::string sidecar =
        testlr::lireOctets(std::filesystem::path(ARL_TESTDATA_DIR) / "sidecars" / "IMG_5910.xmp");
    ASSERT_FALSE(sidecar.empty());
    const std::string refus = "Ressource Look RVB invalide, remplacement refusé\u00a0: ";
    // Only the row without a look escapes refusal: an intact RGB look is turned down too, with its
    // own text, while unreadable settings get the common prefix and a cause.
    const struct {
        const char* nom;
        std::string xmp;
        std::string attendu;
    } cas[] = {
        {"sans look", photoFix("", ""), ""},
        {"look RVB", photoLookRgbFix(tableRgbFix()),
         "Table RVB décodée, composition du Look non qualifiée, remplacement strict refusé"},
        {"sans RDF", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>", refus + "RDF absent"},
        {"réglages Classic", sidecar,
         refus + "Propriété Lightroom extérieure non prise en charge\u00a0: ToneCurve"},
    };
    for (const auto& c : cas) EXPECT_EQ(cloudProfileRefusal(c.xmp), c.attendu) << c.nom;
}

}  // namespace
}  // namespace vantorel::lrcat
