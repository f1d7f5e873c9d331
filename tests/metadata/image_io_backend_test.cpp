// The platform backend over libexiv2: the XMP rules of sidecars (owned
// properties, their forms, what is kept, what is refused), GPS positions,
// EXIF summaries and property listings, on real files.

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "metadata/exiv2_xmp.h"
#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::metadata {
namespace {

using testmeta::copyOf;
using testmeta::readBytes;
using testmeta::TempDir;
using testmeta::testdata;
using testmeta::writeBytes;
namespace fs = std::filesystem;

// The pointer is dereferenced unchecked, so the tests rely on the factory returning an object.
// Helpers and tests call this again at each use instead of keeping the reference.
MetadataBackend& backend() { return *detail::imageIOBackend(); }

// Compares field by field with EXPECT, so one run reports each field that differs instead of
// stopping at the first. A field added to XmpData needs a line here too, otherwise the round-trip
// tests pass without looking at it.
void expectSameXmp(const XmpData& a, const XmpData& b) {
    EXPECT_EQ(a.rating, b.rating);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.keywords, b.keywords);
    EXPECT_EQ(a.hierarchicalKeywords, b.hierarchicalKeywords);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.creator, b.creator);
    EXPECT_EQ(a.rights, b.rights);
}

// A record with each compared field set, to texts that are awkward on purpose. "type=Bag x" and a
// leading lang="fr" are syntax that libexiv2's own text parsing takes as instructions, while
// quotes, ampersands, angle brackets, accents and a line break must survive XML escaping. The
// rating stays within 0 to 5 because other values are not written.
XmpData fullRecord() {
    XmpData x;
    x.rating = 4;
    x.label = "Red";
    x.keywords = {"Paris", "type=Bag x", "lang=\"fr\" y", "é & <b>"};
    x.hierarchicalKeywords = {"Lieux|France|Paris", "Amis|Paris"};
    x.title = "lang=\"fr\" Un titre";
    x.description = "Ligne 1\nLigne 2 \"citée\" & <balisée>";
    x.creator = "Jeanne Dupont";
    x.rights = "© 2024 Jeanne Dupont";
    return x;
}

// Looks a key up in the listing and returns the first match, so for an array listed as one entry
// per item it gives the first item. The marker "<absent>" tells a missing property from one with
// an empty value. The listing's error is dropped, so a listing that fails also reads as
// "<absent>".
std::string propertyValue(const std::string& path, const std::string& key) {
    for (const auto& [k, v] : backend().listProperties(path, nullptr))
        if (k == key) return v;
    return "<absent>";
}

// Writing to a path that does not exist creates the file, even when the record has nothing to
// store. The error text starts as "untouched" to show that a successful call leaves the caller's
// string alone.
TEST(SidecarWrite, EmptyRecordIntoAMissingSidecarIsTheEmptyDocument) {
    TempDir dir;
    const std::string path = dir.file("new.xmp");
    std::string error = "untouched";
    ASSERT_TRUE(backend().writeSidecar(path, XmpData{}, &error));
    EXPECT_EQ(error, "untouched");
    const std::string bytes = readBytes(path);
    // The fixed size pins the output on its own. The comparison after it builds its expected value
    // from the same constant and wrapper, so it would follow a change in either of them without
    // failing.
    EXPECT_EQ(bytes.size(), 245u);
    EXPECT_EQ(bytes, wrapXmpPacket(std::string(kEmptyXmpDocument)));
    const auto back = backend().readSidecar(path, &error);
    ASSERT_TRUE(back) << error;
    expectSameXmp(*back, XmpData{});
    // And it stays writable.
    ASSERT_TRUE(backend().writeSidecar(path, fullRecord(), &error)) << error;
}

// Writes a full record, reads it back, then writes a sparser one over it. The second write goes to
// the same file, because the removal of old values can only be seen where there was something to
// remove.
TEST(SidecarWrite, RoundTripsEveryFieldIncludingTextsTheLibraryWouldParse) {
    TempDir dir;
    const std::string path = dir.file("a.xmp");
    std::string error;
    ASSERT_TRUE(backend().writeSidecar(path, fullRecord(), &error)) << error;
    const auto back = backend().readSidecar(path, &error);
    ASSERT_TRUE(back) << error;
    expectSameXmp(*back, fullRecord());
    // A second merge-write replaces, and empty values remove.
    XmpData second;
    // Zero is a rating in its own right, distinct from the -1 that stands for no rating, so it has
    // to reach the file as "0" and not be dropped like an empty text.
    second.rating = 0;
    second.keywords = {"seul"};
    ASSERT_TRUE(backend().writeSidecar(path, second, &error)) << error;
    const auto again = backend().readSidecar(path, &error);
    ASSERT_TRUE(again) << error;
    expectSameXmp(*again, second);
    EXPECT_EQ(propertyValue(path, "Xmp.xmp.Rating"), "0");
    // Checked through the listing as well as the record, since a title written as an empty string
    // would also read back as empty. "<absent>" shows that the property itself is gone.
    EXPECT_EQ(propertyValue(path, "Xmp.dc.title"), "<absent>");
    EXPECT_EQ(propertyValue(path, "Xmp.dc.creator"), "<absent>");
}

// An unusable rating is left out without failing the write, so the other fields still reach the
// file. Reading back gives -1, the same value as for a sidecar that never had a rating: a rating
// of 6 is neither stored nor clamped to 5.
TEST(SidecarWrite, RatingsOutsideZeroToFiveAreNotWritten) {
    TempDir dir;
    for (int rating : {-1, 6, 100, -5}) {
        // One file per rating, so that a value left by an earlier pass cannot influence the next
        // one.
        const std::string path = dir.file("r" + std::to_string(rating) + ".xmp");
        XmpData x;
        x.rating = rating;
        x.label = "Blue";
        ASSERT_TRUE(backend().writeSidecar(path, x, nullptr));
        EXPECT_EQ(propertyValue(path, "Xmp.xmp.Rating"), "<absent>") << rating;
        EXPECT_EQ(backend().readSidecar(path, nullptr)->rating, -1);
    }
}

// Builds a minimal packet around one rdf:Description whose opening tag is still open when the
// properties are added and is then closed with "/>". The argument must therefore be XML attributes
// such as xmp:Rating="3", already escaped, using the prefixes xmp, exif, exifEX, tiff or dc.
// Arrays and language alternatives need child elements and cannot be passed this way.
std::string sidecarWith(const std::string& properties) {
    return wrapXmpPacket(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
        "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:exifEX=\"http://cipa.jp/exif/1.0/\" "
        "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" " +
        properties + "/></rdf:RDF></x:xmpmeta>");
}

// A rating text counts when it is an integer with an optional sign whose value lies in 0 to 5:
// "+3" gives 3 and "-0" gives 0. A decimal point, a leading space, a lone sign or a number too
// long for an integer gives -1. None of these texts makes the read fail; the rating alone is
// treated as missing.
TEST(SidecarRead, RatingTexts) {
    TempDir dir;
    const struct {
        const char* text;
        int rating;
    } cases[] = {{"+3", 3}, {"3", 3}, {"0", 0}, {"-0", 0}, {"5", 5}, {"3.0", -1}, {"7", -1},
                 {"-1", -1}, {"", -1}, {"+", -1}, {" 3", -1}, {"99999999999999999999", -1}};
    for (const auto& c : cases) {
        const std::string path = dir.file("rating.xmp");
        writeBytes(path, sidecarWith(std::string("xmp:Rating=\"") + c.text + "\""));
        std::string error;
        const auto x = backend().readSidecar(path, &error);
        ASSERT_TRUE(x) << c.text << ": " << error;
        EXPECT_EQ(x->rating, c.rating) << c.text;
    }
}

// Checks the owned properties on sidecars written by several programs. A rating of 0 and a missing
// one (-1) both occur and must stay distinct, and a keyword holding "&-&amp;-&" shows that
// entities are decoded once and not twice.
TEST(SidecarRead, ManagedPropertiesOfRealSidecars) {
    TempDir dir;
    const struct {
        const char* file;
        int rating;
        std::vector<std::string> keywords;
        const char* title;
        const char* creator;
        const char* rights;
    } cases[] = {
        {"sidecars/IMG_5910.xmp", 3, {"Alvin the Squirrel", "Berkley", "USA"}, "Squirrel at berkely", "Patrik", ""},
        {"sidecars/exiftool_XMP.xmp", 1, {"test1", "&-&amp;-&"}, "", "", "© Copyright Phil Harvey"},
        {"sidecars/exiftool_PLUS.xmp", 0, {}, "", "Phil Harvey", "Copyright © 2016 Phil Harvey"},
        {"sidecars/exiv2_BlueSquare.xmp", -1, {"XMP", "Blue Square", "test file", "Photoshop", ".jpg"},
         "Blue Square Test File - .jpg", "", ""},
        // Refused by the parser but holding XMP markers: an empty record.
        {"sidecars/exiftool_XMP2.xmp", -1, {}, "", "", ""},
        {"sidecars/exiftool_XMP6.xmp", -1, {}, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = copyOf(dir, c.file);
        ARL_META_REQUIRE(path, c.file);
        std::string error = "untouched";
        const auto x = backend().readSidecar(path, &error);
        ASSERT_TRUE(x) << error;
        // Holds for the two refused files as well: an empty record for a file with XMP markers is
        // a successful read, so no message is set.
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(x->rating, c.rating);
        EXPECT_EQ(x->keywords, c.keywords);
        EXPECT_EQ(x->title, c.title);
        EXPECT_EQ(x->creator, c.creator);
        EXPECT_EQ(x->rights, c.rights);
    }
}

// The new record has no description and no hierarchical keywords, so those owned properties must
// disappear from the file, while the develop settings, the city and the face regions of the
// original stay.
TEST(SidecarWrite, KeepsOtherEditorsPropertiesAndReplacesOnlyTheOwnedOnes) {
    TempDir dir;
    const std::string path = copyOf(dir, "sidecars/IMG_5910.xmp");
    ARL_META_REQUIRE(path, "sidecars/IMG_5910.xmp");
    XmpData x;
    x.rating = 5;
    x.keywords = {"Écureuil"};
    ASSERT_TRUE(backend().writeSidecar(path, x, nullptr));
    const auto back = backend().readSidecar(path, nullptr);
    ASSERT_TRUE(back);
    // Owned fields are replaced, not merged: the keyword list is now the single new one, with none
    // of the three that the file came with.
    expectSameXmp(*back, x);
    EXPECT_EQ(propertyValue(path, "Xmp.crs.Exposure2012"), "+0.12");
    EXPECT_EQ(propertyValue(path, "Xmp.photoshop.City"), "Berkeley");
    // Another program's own rating stays at its old value although xmp:Rating is now 5. The writer
    // does not keep the two in step.
    EXPECT_EQ(propertyValue(path, "Xmp.MicrosoftPhoto.Rating"), "50");
    // The listing shows a structure as the fixed text "<complexe>", so this proves that the
    // property is still there, not that its content is unchanged.
    EXPECT_EQ(propertyValue(path, "Xmp.mwg-rs.Regions"), "<complexe>");
    EXPECT_EQ(propertyValue(path, "Xmp.lr.hierarchicalSubject"), "<absent>");
    EXPECT_EQ(propertyValue(path, "Xmp.dc.description"), "<absent>");
}

// Title and rights are stored as one text per language, and the record holds a single text for
// each. Writing must change the x-default item and leave the other languages as they were, which
// readSidecar cannot show; hence the direct look at the stored value.
TEST(SidecarWrite, OtherLanguagesOfTitleAndRightsSurvive) {
    TempDir dir;
    const std::string blue = copyOf(dir, "sidecars/exiv2_BlueSquare.xmp");
    const std::string xmp = copyOf(dir, "sidecars/exiftool_XMP.xmp");
    ARL_META_REQUIRE(blue, "sidecars/exiv2_BlueSquare.xmp");
    ARL_META_REQUIRE(xmp, "sidecars/exiftool_XMP.xmp");
    XmpData x;
    x.title = "Carré bleu";
    x.rights = "Tous droits réservés";
    ASSERT_TRUE(backend().writeSidecar(blue, x, nullptr));
    ASSERT_TRUE(backend().writeSidecar(xmp, x, nullptr));
    // The items by language, read with libexiv2 in a document scope (never
    // held around a backend call).
    auto itemsOf = [](const std::string& path, const char* key) {
        std::map<std::string, std::string> items;
        // Declared before the document, so that the document is destroyed while the scope is still
        // held. The strings are copied into the map, which outlives both, and the scope ends
        // before the caller reaches its next backend call.
        Exiv2DocumentScope scope;
        const auto doc = loadSidecarMetadata(path, nullptr);
        if (!doc) return items;
        const auto it = doc->xmp.findKey(Exiv2::XmpKey(key));
        if (it == doc->xmp.end()) return items;
        // A property stored in another form leaves the map empty, and the expectations on it then
        // fail with a readable message.
        if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&it->value()))
            items.insert(alt->value_.begin(), alt->value_.end());
        return items;
    };
    for (const auto& [path, key, lang, text] :
         {std::tuple{blue, "Xmp.dc.title", "de-CH", "Blaues Quadrat Test Datei - .jpg"},
          std::tuple{blue, "Xmp.dc.title", "en-US", "Blue Square Test File - .jpg"},
          std::tuple{blue, "Xmp.dc.title", "x-default", "Carré bleu"},
          std::tuple{xmp, "Xmp.dc.rights", "fr", "© Droit d'auteur Phil Harvey"},
          std::tuple{xmp, "Xmp.dc.rights", "x-default", "Tous droits réservés"}}) {
        // Indexing a language that is missing gives an empty string, so a lost translation shows
        // up as a mismatch that names the file and the language.
        EXPECT_EQ(itemsOf(path, key)[lang], text) << path << " " << lang;
    }
    // An empty title removes only the default language.
    ASSERT_TRUE(backend().writeSidecar(blue, XmpData{}, nullptr));
    const auto left = itemsOf(blue, "Xmp.dc.title");
    // The title had three languages after the first write: de-CH, en-US and x-default. Removing
    // x-default leaves two.
    EXPECT_EQ(left.size(), 2u);
    EXPECT_FALSE(left.count("x-default"));
}

// libexiv2 adds a final slash to a namespace URI that lacks one when it registers it. Written out
// like that, the property would belong to a different namespace for other programs, so the writer
// has to restore the URI it read.
TEST(SidecarWrite, NamespacesWithoutFinalSlashAreWrittenBackAsRead) {
    TempDir dir;
    const std::string path = copyOf(dir, "sidecars/exiftool_XMP5.xmp");
    ARL_META_REQUIRE(path, "sidecars/exiftool_XMP5.xmp");
    ASSERT_TRUE(backend().writeSidecar(path, fullRecord(), nullptr));
    const std::string bytes = readBytes(path);
    // The opening equals sign and the closing quote are part of the search, so the whole attribute
    // value must match. The next search covers the same URI with a slash added.
    EXPECT_NE(bytes.find("=\"http://ns.exiftool.org/t/XMP.t\""), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("http://ns.exiftool.org/t/XMP.t/"), std::string::npos);
    // Read again, the property is still there and the file still writable.
    EXPECT_EQ(propertyValue(path, "Xmp.myXMPns.BTestTag"), "<complexe>");
    // A second pass over a file the writer produced itself, this time with an empty record: the
    // restored URI must survive repeated writes, and a property from a foreign namespace must not
    // be removed along with the owned ones.
    ASSERT_TRUE(backend().writeSidecar(path, XmpData{}, nullptr));
    EXPECT_NE(readBytes(path).find("=\"http://ns.exiftool.org/t/XMP.t\""), std::string::npos);
}

// Reading and writing follow different rules. A file with XMP markers that the parser refuses
// reads as an empty record, so it can still be shown, but the three operations that would rewrite
// it must fail, since they would replace content that was never understood. Files without usable
// markers fail on reading too.
TEST(SidecarRefusal, UnparsableOrForeignFilesAreNeverReplaced) {
    TempDir dir;
    geo::GpsCoord here;
    here.latitude = 48.8566;
    here.longitude = 2.3522;
    // The UTF-16 text is built with an explicit length, 11 characters of 2 bytes making 22,
    // because it contains NUL bytes that would otherwise end it after the first character. The
    // nested entities grow tenfold at each level, from 10 characters to 10,000, and the attribute
    // uses the last one four times: 40,000 characters if they were expanded.
    const struct {
        const char* name;
        std::string bytes;  // empty: copy the test file of that name
        bool readable;      // reads as an empty record
    } cases[] = {
        {"sidecars/exiftool_XMP2.xmp", {}, true},
        {"sidecars/exiftool_XMP6.xmp", {}, true},
        {"plain text", "this is not XMP at all\n", false},
        {"XML without XMP", "<?xml version=\"1.0\"?><note>x</note>", false},
        {"unknown type marker", sidecarWith("xmp:Label=\"type=foo\" xmp:Rating=\"3\""), true},
        {"array marker in a simple value", sidecarWith("xmp:Label=\"type=Bag Red\" xmp:Rating=\"3\""), true},
        {"UTF-16 packet", std::string("<\0x\0:\0x\0m\0p\0m\0e\0t\0a\0>\0", 22), false},
        {"billion laughs",
         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"&d;&d;&d;&d;\"/></rdf:RDF></x:xmpmeta>",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.bytes.empty()) {
            path = copyOf(dir, c.name);
            ARL_META_REQUIRE(path, c.name);
        } else {
            path = dir.file("case.xmp");
            writeBytes(path, c.bytes);
        }
        // Taken before the first call, so the comparison at the end of the pass covers the read
        // and the three refused changes together.
        const std::string before = readBytes(path);
        std::string error;
        const auto x = backend().readSidecar(path, &error);
        EXPECT_EQ(x.has_value(), c.readable) << error;
        if (!c.readable) {
            EXPECT_EQ(error, "lecture du sidecar XMP impossible (" + path + ") : paquet XMP illisible");
        }
        EXPECT_FALSE(backend().writeSidecar(path, fullRecord(), &error));
        // The reason after the colon is the same for the three refusals; the words before it name
        // the operation that failed.
        EXPECT_EQ(error, "ecriture du sidecar XMP impossible (" + path + ") : paquet XMP illisible");
        EXPECT_FALSE(backend().writeGps(path, here, &error));
        EXPECT_EQ(error, "ecriture GPS impossible (" + path + ") : paquet XMP illisible");
        EXPECT_FALSE(backend().stripGps(path, &error));
        EXPECT_EQ(error, "suppression GPS impossible (" + path + ") : paquet XMP illisible");
        EXPECT_EQ(readBytes(path), before);
    }
}

TEST(SidecarRefusal, KnownPrefixBoundToAnotherNamespaceChangesNothingAfterIt) {
    // libexiv2 would re-point "dc" to the other namespace for the whole
    // process: this file's properties are not taken as Dublin Core, the file
    // is not replaced, and later sidecars still get their Dublin Core.
    TempDir dir;
    // The title has exactly the form of a Dublin Core one, an rdf:Alt with an x-default item; the
    // namespace URI alone differs, "fc" in place of "dc". A reader that went by the prefix would
    // return this text as the title.
    const std::string odd = dir.file("odd.xmp");
    const std::string bytes = wrapXmpPacket(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/fc/elements/1.1/\" "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"2\"><dc:title><rdf:Alt>"
        "<rdf:li xml:lang=\"x-default\">not Dublin Core</rdf:li></rdf:Alt></dc:title></rdf:Description>"
        "</rdf:RDF></x:xmpmeta>");
    writeBytes(odd, bytes);
    std::string error;
    const auto x = backend().readSidecar(odd, &error);
    ASSERT_TRUE(x) << error;
    EXPECT_EQ(x->title, "");
    EXPECT_FALSE(backend().writeSidecar(odd, fullRecord(), &error));
    EXPECT_EQ(readBytes(odd), bytes);
    // The listing is empty as well, so the property is not shown under a key that would pass for
    // Dublin Core.
    EXPECT_TRUE(backend().listProperties(odd, &error).empty());

    // The order matters: this sidecar is written after the odd one, in the same process, so a
    // prefix table changed by the earlier calls would show in its output.
    const std::string normal = dir.file("normal.xmp");
    ASSERT_TRUE(backend().writeSidecar(normal, fullRecord(), &error)) << error;
    const std::string written = readBytes(normal);
    // Looks at the raw bytes, because a round trip through the same altered prefix table could
    // agree with itself and still write the wrong URI.
    EXPECT_NE(written.find("xmlns:dc=\"http://purl.org/dc/elements/1.1/\""), std::string::npos) << written;
    EXPECT_EQ(written.find("purl.org/fc"), std::string::npos) << written;
    expectSameXmp(*backend().readSidecar(normal, nullptr), fullRecord());
}

TEST(SidecarRefusal, APrefixSharedByTwoNamespacesNeverMovesAProperty) {
    // Once a sidecar wrote the XMP basic namespace with its old prefix
    // "xap", the toolkit inside libexiv2 keeps "xap" for it; a sidecar that
    // binds "xap" to another namespace then shares that prefix, and the
    // serialiser would write one namespace's properties into the other.
    TempDir dir;
    const std::string old = dir.file("old.xmp");
    writeBytes(old, wrapXmpPacket(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xap:Rating=\"1\"/>"
        "</rdf:RDF></x:xmpmeta>"));
    // The rating is found although the prefix is "xap" and not "xmp": the property is recognised
    // by its namespace.
    ASSERT_EQ(backend().readSidecar(old, nullptr)->rating, 1);
    // This write is a needed step, not a check in passing: it makes the toolkit serialise with the
    // old prefix, which sets up the clash for the second sidecar.
    ASSERT_TRUE(backend().writeSidecar(old, fullRecord(), nullptr));

    const std::string other = dir.file("other.xmp");
    const std::string bytes = wrapXmpPacket(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:xap=\"http://other.example/ns/\" xap:CreateDate=\"then\" xap:Rating=\"9\"/>"
        "</rdf:RDF></x:xmpmeta>");
    writeBytes(other, bytes);
    XmpData x;
    x.rating = 2;
    std::string error;
    // Two outcomes are accepted. Either the write succeeds and both ratings are right, 2 in the
    // XMP namespace and 9 in the foreign one, or it is refused and the file keeps its bytes. What
    // must not happen is a success that mixes the two namespaces.
    if (backend().writeSidecar(other, x, &error)) {
        EXPECT_EQ(backend().readSidecar(other, nullptr)->rating, 2);
        EXPECT_EQ(propertyValue(other, "Xmp.xap.Rating"), "9");
        EXPECT_EQ(propertyValue(other, "Xmp.xap.CreateDate"), "then");
    } else {
        // The message differs from the one for an unreadable packet, because here the file was
        // parsed and it is the output that could not be produced.
        EXPECT_EQ(error, "serialisation du paquet XMP impossible (" + other + ")");
        EXPECT_EQ(readBytes(other), bytes);
    }
}

// A document the parser would spend far too long on: `n` properties side by
// side under one description.
std::string wideSidecar(int n) {
    std::string props;
    // Each property begins with a space, so the pieces can be joined directly: for n = 2 the
    // result is xmp:P0="v" xmp:P1="v" after a leading space.
    for (int i = 0; i < n; ++i) props += " xmp:P" + std::to_string(i) + "=\"v\"";
    return sidecarWith(props);
}

// Documents that are well formed but very wide, very deep or very large. They must be turned down
// quickly and stay as they are on disk.
TEST(SidecarRefusal, HostileSizesAreRefusedBeforeTheParser) {
    TempDir dir;
    const std::string deep = [] {
        std::string d = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                        "<rdf:Description xmlns:t=\"http://t.example/\">";
        // As many elements are closed as opened, so the XML is well formed and the depth of 5,000
        // is what sets it apart.
        for (int i = 0; i < 5000; ++i) d += "<t:s rdf:parseType=\"Resource\">";
        for (int i = 0; i < 5000; ++i) d += "</t:s>";
        return d + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    }();
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"20,000 properties side by side", wideSidecar(20000)},
        {"deep nesting", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("hostile.xmp");
        writeBytes(path, c.bytes);
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        const auto x = backend().readSidecar(path, &error);
        // Both a failed read and an empty record pass here. A read that returned any part of the
        // content would not.
        if (x) expectSameXmp(*x, XmpData{});  // the deep one holds markers: an empty record
        EXPECT_FALSE(backend().writeSidecar(path, fullRecord(), &error));
        EXPECT_EQ(error, "ecriture du sidecar XMP impossible (" + path + ") : paquet XMP illisible");
        EXPECT_EQ(readBytes(path), c.bytes);
        // A loose bound that also covers the file accesses since the clock was started. It is
        // meant to tell a prompt refusal from a parse whose time explodes, not to measure speed.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    }
    // Over 16 MiB: refused unread (a sparse file costs nothing to make).
    const std::string big = dir.file("big.xmp");
    writeBytes(big, sidecarWith("xmp:Rating=\"3\""));
    // The file becomes 16 × 1,048,576 + 1 = 16,777,217 bytes, one more than the limit. Its
    // beginning is still a packet with a rating, and the added part reads as zeros.
    fs::resize_file(big, (std::uintmax_t(16) << 20) + 1);
    std::string error;
    EXPECT_FALSE(backend().readSidecar(big, &error));
    EXPECT_EQ(error, "lecture du sidecar XMP impossible (" + big + ") : paquet XMP illisible");
    EXPECT_FALSE(backend().writeSidecar(big, XmpData{}, &error));
    // The size is compared instead of the content: a rewrite with an empty record would have left
    // a file of a few hundred bytes.
    EXPECT_EQ(fs::file_size(big), (std::uintmax_t(16) << 20) + 1);
}

// The operations treat a missing path differently. readSidecar reports it as not found, readGps
// returns no position and no message because a photo without a sidecar simply has none, and
// stripGps fails with a message of its own.
TEST(SidecarRead, MissingEmptyAndFolderPaths) {
    TempDir dir;
    std::string error;
    const std::string missing = dir.file("missing.xmp");
    EXPECT_FALSE(backend().readSidecar(missing, &error));
    EXPECT_EQ(error, "lecture du sidecar XMP impossible (" + missing + ") : fichier introuvable");
    error = "untouched";
    EXPECT_FALSE(backend().readGps(missing, &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(backend().stripGps(missing, &error));
    EXPECT_EQ(error, "sidecar introuvable : " + missing);

    const std::string empty = dir.file("empty.xmp");
    writeBytes(empty, "");
    // An empty file exists but has no packet, so the two readers and stripGps call it unreadable,
    // not missing.
    EXPECT_FALSE(backend().readSidecar(empty, &error));
    EXPECT_EQ(error, "lecture du sidecar XMP impossible (" + empty + ") : paquet XMP illisible");
    EXPECT_FALSE(backend().stripGps(empty, &error));
    EXPECT_EQ(error, "suppression GPS impossible (" + empty + ") : paquet XMP illisible");
    EXPECT_FALSE(backend().readGps(empty, &error));
    EXPECT_EQ(error, "lecture GPS impossible (" + empty + ") : paquet XMP illisible");
    // An empty file starts an empty document for the writers.
    ASSERT_TRUE(backend().writeSidecar(empty, fullRecord(), &error)) << error;
    expectSameXmp(*backend().readSidecar(empty, nullptr), fullRecord());

    const std::string folder = dir.file("folder.xmp");
    fs::create_directory(folder);
    // A folder is reported like a file with an unreadable packet, for reading and for writing,
    // even though its name ends in .xmp.
    EXPECT_FALSE(backend().readSidecar(folder, &error));
    EXPECT_EQ(error, "lecture du sidecar XMP impossible (" + folder + ") : paquet XMP illisible");
    EXPECT_FALSE(backend().writeSidecar(folder, fullRecord(), &error));
    EXPECT_EQ(error, "ecriture du sidecar XMP impossible (" + folder + ") : paquet XMP illisible");
}

// Follows one sidecar through a position with altitude, a position without one and a removal,
// checking after the first and the last step that the rating from the original file is still
// there.
TEST(SidecarGps, WritesReadsAndStripsPositions) {
    TempDir dir;
    const std::string path = copyOf(dir, "sidecars/IMG_5910.xmp");
    ARL_META_REQUIRE(path, "sidecars/IMG_5910.xmp");
    geo::GpsCoord p;
    p.latitude = -33.8688;
    p.longitude = 151.2093;
    p.altitude = -12.3456;
    std::string error;
    ASSERT_TRUE(backend().writeGps(path, p, &error)) << error;
    // The altitude is stored as an unsigned fraction in thousandths: 12.3456 m is 12345.6
    // thousandths, rounded to 12346. The sign goes into the separate reference property, where 1
    // means below sea level.
    EXPECT_EQ(propertyValue(path, "Xmp.exif.GPSAltitude"), "12346/1000");
    EXPECT_EQ(propertyValue(path, "Xmp.exif.GPSAltitudeRef"), "1");
    EXPECT_EQ(propertyValue(path, "Xmp.exif.GPSMapDatum"), "WGS-84");
    // Degrees, then decimal minutes with six digits, then the hemisphere letter: 0.8688 × 60 =
    // 52.128, and the negative sign becomes S.
    EXPECT_EQ(propertyValue(path, "Xmp.exif.GPSLatitude"), "33,52.128000S");
    auto back = backend().readGps(path, &error);
    ASSERT_TRUE(back) << error;
    // The narrow tolerance suits these inputs because their minutes, 52.128 and 12.558, fit
    // exactly in six decimals. A position with more digits can differ by almost 1e-8 of a degree.
    EXPECT_NEAR(back->latitude, -33.8688, 1e-9);
    EXPECT_NEAR(back->longitude, 151.2093, 1e-9);
    ASSERT_TRUE(back->altitude);
    // The value read back is the rounded one, -12.346 and not -12.3456, with its sign restored
    // from the reference property.
    EXPECT_NEAR(*back->altitude, -12.346, 1e-12);
    // The library metadata and the develop settings are untouched.
    EXPECT_EQ(backend().readSidecar(path, nullptr)->rating, 3);
    EXPECT_EQ(propertyValue(path, "Xmp.crs.Exposure2012"), "+0.12");

    // A new position without altitude replaces the whole GPS set.
    p.altitude.reset();
    ASSERT_TRUE(backend().writeGps(path, p, &error));
    // An altitude left over from the earlier position would be combined with the new coordinates
    // on the next read, so it has to be removed when the new position has none.
    EXPECT_EQ(propertyValue(path, "Xmp.exif.GPSAltitude"), "<absent>");
    back = backend().readGps(path, &error);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->altitude);

    ASSERT_TRUE(backend().stripGps(path, &error)) << error;
    EXPECT_FALSE(backend().readGps(path, &error));
    // The map datum was written along with the coordinates, so removing the position has to take
    // it away too.
    EXPECT_EQ(propertyValue(path, "Xmp.exif.GPSMapDatum"), "<absent>");
    EXPECT_EQ(backend().readSidecar(path, nullptr)->rating, 3);

    // A missing sidecar is created with the position alone.
    const std::string fresh = dir.file("fresh.xmp");
    ASSERT_TRUE(backend().writeGps(fresh, p, &error));
    EXPECT_TRUE(backend().readGps(fresh, nullptr));
    // A sidecar holding a position and nothing else reads as an empty record and not as a failure.
    expectSameXmp(*backend().readSidecar(fresh, nullptr), XmpData{});

    // Positions that cannot be written are refused.
    for (double bad : {std::nan(""), 91.0, -1e300}) {
        geo::GpsCoord q;
        q.latitude = bad;
        // The three values test different limits. NaN compares false with everything, so a check
        // written as "below -90 or above 90" would let it through; 91 is just out of range; -1e300
        // is finite but far beyond what an integer conversion can hold.
        EXPECT_FALSE(backend().writeGps(fresh, q, &error));
        EXPECT_EQ(error, "ecriture GPS impossible (" + fresh + ") : position invalide");
    }
}

// A position needs both coordinates in readable form; if one is missing or unreadable there is no
// position, and that is not an error. An unreadable altitude costs only the altitude. "10,30N" is
// 10 + 30/60 = 10.5, a plain "10" without a letter is accepted, and "35/2" gives 17.5.
TEST(SidecarGps, ReadingRules) {
    TempDir dir;
    const struct {
        const char* name;
        std::string properties;
        std::optional<double> latitude;
        std::optional<double> altitude;
    } cases[] = {
        {"signed altitude is not a rational", "exif:GPSLatitude=\"10,30N\" exif:GPSLongitude=\"2E\" exif:GPSAltitude=\"-5/1\"",
         10.5, std::nullopt},
        {"altitude above sea level", "exif:GPSLatitude=\"10\" exif:GPSLongitude=\"2\" exif:GPSAltitude=\"35/2\" exif:GPSAltitudeRef=\"0\"",
         10, 17.5},
        {"longitude missing", "exif:GPSLatitude=\"10,30N\"", std::nullopt, std::nullopt},
        {"latitude unreadable", "exif:GPSLatitude=\"ten\" exif:GPSLongitude=\"2E\"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("gps.xmp");
        writeBytes(path, sidecarWith(c.properties));
        std::string error = "untouched";
        const auto p = backend().readGps(path, &error);
        EXPECT_EQ(error, "untouched");
        // Asserted before either value is used, so that past the continue both the position and
        // the expected latitude are known to exist.
        ASSERT_EQ(p.has_value(), c.latitude.has_value());
        if (!p) continue;
        EXPECT_NEAR(p->latitude, *c.latitude, 1e-12);
        ASSERT_EQ(p->altitude.has_value(), c.altitude.has_value());
        if (c.altitude) {
            EXPECT_NEAR(*p->altitude, *c.altitude, 1e-12);
        }
    }
}

// Two conditions decide what is removed: the namespace and the GPS name. The positioning error
// goes although it is in exifEX and not exif, the capture date stays because it is not a GPS
// property, and tiff:GPSInfo stays because its namespace is not an EXIF one.
TEST(SidecarGps, RemovesOnlyTopLevelGpsPropertiesOfExifNamespaces) {
    TempDir dir;
    const std::string path = dir.file("gps.xmp");
    writeBytes(path, sidecarWith("exif:GPSLatitude=\"10N\" exif:GPSLongitude=\"2E\" exifEX:GPSHPositioningError=\"5\" "
                                 "exif:DateTimeOriginal=\"2024-05-06T12:34:56\" tiff:GPSInfo=\"kept\""));
    ASSERT_TRUE(backend().stripGps(path, nullptr));
    const PropertyList list = backend().listProperties(path, nullptr);
    std::vector<std::string> keys;
    for (const auto& e : list) keys.push_back(e.first);
    // The complete list is compared, so a GPS property that was left behind fails the test as
    // surely as a kept one that was lost.
    EXPECT_EQ(keys, (std::vector<std::string>{"Xmp.exif.DateTimeOriginal", "Xmp.tiff.GPSInfo"}));
}

// Expected summaries for files from several cameras. A file without a lens name gives an empty
// lens, not a failure. The first file has orientation 6, a quarter turn, and still reports 2880 ×
// 1920: width and height are not swapped to match the orientation.
TEST(ExifSummary, CameraFiles) {
    const struct {
        const char* file;
        const char* make;
        const char* model;
        const char* lens;
        float iso, fNumber, exposure, focal;
        const char* date;
        int width, height, orientation;
    } cases[] = {
        {"jpeg/Canon_EOS5D-MIII__K6A7944.JPG", "Canon", "Canon EOS 5D Mark III", "EF28-135mm f/3.5-5.6 IS USM", 320, 5.6f,
         0.008f, 135, "2023-09-01T17:20:25", 2880, 1920, 6},
        {"jpeg/Apple_iPhone_XR_IMG_3578.HEIC", "Apple", "iPhone XR", "iPhone XR back camera 4.25mm f/1.8", 320, 1.8f,
         1.0f / 60, 4.25f, "2020-04-17T10:03:40", 4032, 3024, 1},
        {"jpeg/Olympus_C-5050_PB180005.JPG", "OLYMPUS OPTICAL CO.,LTD", "C5050Z", "", 100, 5.6f, 1.0f / 30, 7.1f,
         "2020-11-18T17:55:48", 2560, 1920, 1},
        {"raw/metadata-only/exiftool_DNG.dng", "Canon", "Canon EOS 350D DIGITAL", "", 400, 8, 1.0f / 15, 55,
         "2005-08-03T18:59:18", 3516, 2328, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = testdata(c.file);
        // GTEST_SKIP returns from the whole test, so the first absent file also ends the checks
        // for those listed after it.
        if (!fs::exists(path)) GTEST_SKIP() << "test material absent: " << path;
        std::string error = "untouched";
        // Goes through MetadataReader and not through backend(), so the public entry point is
        // covered as well.
        const auto e = MetadataReader::read(path.string(), &error);
        ASSERT_TRUE(e) << error;
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(e->make, c.make);
        EXPECT_EQ(e->model, c.model);
        EXPECT_EQ(e->lens, c.lens);
        EXPECT_FLOAT_EQ(e->iso, c.iso);
        EXPECT_FLOAT_EQ(e->fNumber, c.fNumber);
        // Exposure times such as 1/60 have no exact binary form, and the expected values are
        // themselves rounded floats, hence an absolute tolerance.
        EXPECT_NEAR(e->exposureTime, c.exposure, 1e-7);
        EXPECT_FLOAT_EQ(e->focalLength, c.focal);
        EXPECT_EQ(e->dateTimeOriginal, c.date);
        EXPECT_EQ(e->width, c.width);
        EXPECT_EQ(e->height, c.height);
        EXPECT_EQ(e->orientation, c.orientation);
    }
}

// A copy of a camera JPEG with its orientation and date rewritten.
std::string rewrittenJpeg(const TempDir& dir, long orientation, const std::string& date) {
    // The orientation is part of the file name, so the copies made by one test (o0.jpg, o9.jpg,
    // o8.jpg) do not overwrite each other.
    const std::string path = copyOf(dir, "jpeg/Nikon_D90_DSC_0010.JPG", "o" + std::to_string(orientation) + ".jpg");
    if (path.empty()) return path;
    // Needed because the code below uses libexiv2 directly. It is released on return, before the
    // caller asks the backend to read the file.
    auto lock = lockExiv2();
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // The type of the assigned value selects the type of the tag, and orientation is a 16-bit one
    // in EXIF. Assigning the long directly would not give that.
    image->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
    image->exifData()["Exif.Photo.DateTimeOriginal"] = date;
    image->writeMetadata();
    return path;
}

// Orientations outside 1 to 8 are read as 1, tried on both sides with 0 and 9. A date followed by
// a time is turned into the ISO form and keeps its fraction of a second, while a date without a
// time stays exactly as the file has it.
TEST(ExifSummary, OrientationOutOfRangeAndShortDates) {
    TempDir dir;
    for (const auto& [orientation, expected, date, expectedDate] :
         {std::tuple{0L, 1, std::string("2024:05:06 12:34:56"), std::string("2024-05-06T12:34:56")},
          std::tuple{9L, 1, std::string("2024:05:06"), std::string("2024:05:06")},
          std::tuple{8L, 8, std::string("2024:05:06 12:34:56.25"), std::string("2024-05-06T12:34:56.25")}}) {
        const std::string path = rewrittenJpeg(dir, orientation, date);
        ARL_META_REQUIRE(path, "jpeg/Nikon_D90_DSC_0010.JPG");
        const auto e = backend().readExif(path, nullptr);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->orientation, expected) << orientation;
        EXPECT_EQ(e->dateTimeOriginal, expectedDate);
    }
}

// Each failure returns no summary and sets a message. An empty path has its own text, whereas a
// missing file, a file that is not an image and a folder share one. Unlike the sidecar messages,
// these do not contain the path.
TEST(ExifSummary, FailuresAreClean) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(backend().readExif("", &error));
    EXPECT_EQ(error, "lecture EXIF impossible : chemin invalide");
    EXPECT_FALSE(backend().readExif(dir.file("missing.jpg"), &error));
    EXPECT_EQ(error, "lecture EXIF impossible : fichier illisible");
    writeBytes(dir.file("text.jpg"), "not an image");
    EXPECT_FALSE(backend().readExif(dir.file("text.jpg"), &error));
    EXPECT_EQ(error, "lecture EXIF impossible : fichier illisible");
    EXPECT_FALSE(backend().readExif(dir.path().string(), &error));
    EXPECT_EQ(error, "lecture EXIF impossible : fichier illisible");
    // A URL is a file name here, never fetched.
    EXPECT_FALSE(backend().readExif("http://127.0.0.1:9/photo.jpg", &error));
    EXPECT_EQ(error, "lecture EXIF impossible : fichier illisible");
    const auto cr3 = testdata("raw/metadata-only/exiftool_CanonRaw.cr3");
    // This sample is optional: without it the part is left out and the rest of the test still
    // counts. Its message says that no property was found, which is distinct from a file that
    // could not be read.
    if (fs::exists(cr3)) {
        EXPECT_FALSE(backend().readExif(cr3.string(), &error));
        EXPECT_EQ(error, "lecture EXIF impossible : aucune propriete");
    }
}

TEST(PropertyListing, ImagesListExifAndXmpSorted) {
    const auto path = testdata("sidecars/IMG_5910.jpg");
    if (!fs::exists(path)) GTEST_SKIP() << "test material absent: " << path;
    std::string error;
    const PropertyList list = backend().listProperties(path.string(), &error);
    ASSERT_FALSE(list.empty()) << error;
    // Sorted by key with equal neighbours allowed, since an array property appears as several
    // entries with the same key.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; }));
    // emplace keeps the first value of a repeated key, so the keyword expected below is the first
    // of the three entries counted after it.
    std::map<std::string, std::string> first;
    for (const auto& [k, v] : list) first.emplace(k, v);
    EXPECT_EQ(first["Exif.TIFF.Make"], "Canon");
    EXPECT_EQ(first["Exif.PixelWidth"], "1394");
    EXPECT_EQ(first["Exif.PixelHeight"], "930");
    // Presence is tested with count and not with brackets, because indexing a std::map inserts the
    // key. The keys counted in this test are never indexed before it.
    EXPECT_TRUE(first.count("Exif.Exif.FNumber"));
    EXPECT_TRUE(first.count("Exif.GPS.GPSLatitude"));
    EXPECT_EQ(first["Xmp.xmp.Rating"], "3");
    EXPECT_EQ(first["Xmp.dc.subject"], "Alvin the Squirrel");
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& e) { return e.first == "Xmp.dc.subject"; }), 3);
    // Internal entries, such as the offset that leads to the EXIF block, must not show up among
    // the properties.
    EXPECT_FALSE(first.count("Exif.TIFF.ExifTag"));
    EXPECT_FALSE(first.count("Xmp.iio.hasXMP"));
}

// The extension decides how a file is listed, and "PLUS.XMP" must be taken as a sidecar just like
// a lower-case name.
TEST(PropertyListing, SidecarsByExtensionInAnyCase) {
    TempDir dir;
    const std::string upper = copyOf(dir, "sidecars/exiftool_PLUS.xmp", "PLUS.XMP");
    ARL_META_REQUIRE(upper, "sidecars/exiftool_PLUS.xmp");
    std::string error;
    const PropertyList list = backend().listProperties(upper, &error);
    ASSERT_FALSE(list.empty()) << error;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
    // sidecar lists XMP keys and no EXIF ones.
    for (const auto& [k, v] : list) EXPECT_EQ(k.rfind("Xmp.", 0), 0u) << k;
    EXPECT_EQ(propertyValue(upper, "Xmp.Iptc4xmpExt.DigitalSourceType"), "https://exiftool.org");
    // A sidecar the parser refuses lists nothing, without error; plain text fails.
    const std::string foreign = copyOf(dir, "sidecars/exiftool_XMP2.xmp");
    ARL_META_REQUIRE(foreign, "sidecars/exiftool_XMP2.xmp");
    error = "untouched";
    EXPECT_TRUE(backend().listProperties(foreign, &error).empty());
    EXPECT_EQ(error, "untouched");
    writeBytes(dir.file("text.xmp"), "text");
    EXPECT_TRUE(backend().listProperties(dir.file("text.xmp"), &error).empty());
    EXPECT_EQ(error, "inventaire des metadonnees impossible (" + dir.file("text.xmp") + ") : paquet XMP illisible");
    // No file of this name was created here, so this is a missing image. The message ends
    // differently from the sidecar above because the extension sends it down the image path.
    EXPECT_TRUE(backend().listProperties(dir.file("text.jpg"), &error).empty());
    EXPECT_EQ(error, "inventaire des metadonnees impossible (" + dir.file("text.jpg") + ") : fichier illisible");
}

// Calls the text conversion on values built by hand, so forms that are rare in real files can be
// checked without a file.
TEST(ValueText, NumbersBytesArraysAndStructures) {
    // Held for the whole test because the libexiv2 values are used directly; no backend call is
    // made while it is held.
    auto lock = lockExiv2();
    // Whole numbers are printed in full up to 15 digits, so 999999999999999 keeps its digits while
    // 1e15 switches to exponent form. Ten significant digits would have rounded the former to
    // 1e+15 as well.
    const struct {
        double number;
        const char* text;
    } numbers[] = {{3, "3"}, {0.5, "0.5"}, {1e15, "1e+15"}, {2.5e-7, "2.5e-07"}, {-42, "-42"}, {999999999999999, "999999999999999"}};
    for (const auto& n : numbers) {
        Exiv2::ValueType<double> v(n.number, Exiv2::tiffDouble);
        EXPECT_EQ(cfValueToString(&v), n.text) << n.number;
    }
    Exiv2::URationalValue r;
    r.read("1/60");
    // The fraction is divided out and shown with ten significant digits; leading zeros do not
    // count towards them.
    EXPECT_EQ(cfValueToString(&r), "0.01666666667");
    Exiv2::UShortValue shorts;
    shorts.read("1 2 3");
    EXPECT_EQ(cfValueToString(&shorts), "1, 2, 3");
    Exiv2::DataValue bytes(Exiv2::undefined);
    bytes.read("48 50 51 48");
    // Raw bytes are shown by their number and not by their content, which keeps large binary tags
    // out of the listing.
    EXPECT_EQ(cfValueToString(&bytes), "<4 octets>");
    // The length 7 is given explicitly, five letters and two NULs, because a plain literal would
    // stop at the first NUL. Both conversions must cut the padding, or it would end up in names
    // and comparisons.
    Exiv2::AsciiValue ascii(std::string("Canon\0\0", 7));
    EXPECT_EQ(cfValueToString(&ascii), "Canon");
    EXPECT_EQ(stdStringFromCF(&ascii), "Canon");
    Exiv2::XmpArrayValue bag(Exiv2::xmpBag);
    // For an array value each read call appends an item and does not replace the previous one, so
    // two calls give a bag of two.
    bag.read("a");
    bag.read("b");
    EXPECT_EQ(cfValueToString(&bag), "a, b");
    Exiv2::XmpTextValue structure;
    structure.setXmpStruct();
    EXPECT_EQ(cfValueToString(&structure), "<complexe>");
    // A null value gives an empty text in both conversions, so callers may pass on the result of a
    // failed lookup without checking it.
    EXPECT_EQ(cfValueToString(nullptr), "");
    EXPECT_EQ(stdStringFromCF(nullptr), "");
}

}  // namespace
}  // namespace vantorel::metadata
