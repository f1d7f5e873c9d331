/*
 * Checks the general contract of the develop record's JSON form: compact, repeatable text with
 * sorted keys, exact numbers and strings, and a version gate on reading. Most tests write with
 * toJson, read with fromJson and compare records, while tables of hand-written texts cover
 * refusals and their messages. A successful read replaces the whole destination, including state
 * that belongs to the session and not to the text; a refused one changes nothing but the message.
 * The catalog reader adds its own handling of empty content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

constexpr const char* kWrongKind =
    "parametres de developpement illisibles : un champ n'a pas le type attendu";

TEST(DevelopJson, DefaultRecordTextIsStableAndReadsBack) {
    const DevelopParams d;
    const std::string text = toJson(d);
    EXPECT_EQ(text, toJson(d));
    EXPECT_NE(text.find("\"v\":1"), std::string::npos);
    // The render version is left out at its default; the reader takes absence as 1.
    EXPECT_EQ(text.find("renderVersion"), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    EXPECT_EQ(text.find(", "), std::string::npos);

    DevelopParams back;
    // The destination starts dirty to prove that reading replaces the record and does not merge
    // into it.
    back.exposure = 3;
    back.targetedIsolation = 2;
    std::string err;
    ASSERT_TRUE(fromJson(text, &back, &err)) << err;
    EXPECT_EQ(back, d);
}

TEST(DevelopJson, KeysAreInByteOrder) {
    DevelopParams p;
    // Any version other than 1 will do; at the default the key would not be written and could not
    // be located.
    p.renderVersion = 13;
    const std::string t = toJson(p);
    // The quotes and colon are part of the search so that "v" cannot match the start of
    // "vignette".
    const auto pos = [&](const char* k) { return t.find(std::string("\"") + k + "\":"); };
    EXPECT_LT(pos("bw"), pos("calibration"));
    EXPECT_LT(pos("renderVersion"), pos("splitToning"));
    EXPECT_LT(pos("v"), pos("vignette"));
    EXPECT_LT(pos("vignette"), pos("wb"));
}

// Values below 1 are raised to 1 and fractions are cut, so 2.9 gives 2. The format version "v" may
// be written as 1.0.
TEST(DevelopJson, RenderVersionReading) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {R"({"v":1,"renderVersion":13})", 13}, {R"({"v":1,"renderVersion":0})", 1},
        {R"({"v":1,"renderVersion":-3})", 1},  {R"({"v":1,"renderVersion":1})", 1},
        {R"({"v":1,"renderVersion":2.9})", 2}, {R"({"v":1})", 1},
        {R"({"v":1.0})", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DevelopParams p;
        std::string err;
        ASSERT_TRUE(fromJson(c.text, &p, &err)) << err;
        EXPECT_EQ(p.renderVersion, c.expected);
    }
    DevelopParams v13;
    v13.renderVersion = 13;
    EXPECT_NE(toJson(v13).find("\"renderVersion\":13"), std::string::npos);
}

// Valid JSON that is not an object gets the same message as broken JSON. A missing "v" counts as
// version 0, which is why {} is reported as an unknown version, while a "v" of the wrong type gets
// the type message.
TEST(DevelopJson, RefusalsLeaveTheDestinationUntouched) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"[]", "JSON de developpement illisible"},
        {"", "JSON de developpement illisible"},
        {"{", "JSON de developpement illisible"},
        {"\"v\"", "JSON de developpement illisible"},
        {"null", "JSON de developpement illisible"},
        {"{\"v\":1} // comment", "JSON de developpement illisible"},
        {"{}", "version de parametres inconnue : 0"},
        {R"({"v":2})", "version de parametres inconnue : 2"},
        {R"({"v":"1"})", kWrongKind},
        {R"({"v":1,"tone":{"exposure":"x"}})", kWrongKind},
        {R"({"v":1,"renderVersion":"13"})", kWrongKind},
        {R"({"v":1,"wb":{"temperature":null}})", kWrongKind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DevelopParams p;
        p.exposure = 1.25;
        p.renderVersion = 4;
        const DevelopParams before = p;
        std::string err = "unchanged";
        EXPECT_FALSE(fromJson(c.text, &p, &err));
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(p, before);
    }
    // A null destination gives false even for a good text, and the message pointer may be null as
    // well.
    EXPECT_FALSE(fromJson(R"({"v":1})", nullptr, nullptr));
}

TEST(DevelopJson, GroupsOfAnotherKindAndUnknownKeysAreIgnored) {
    DevelopParams p;
    std::string err;
    ASSERT_TRUE(fromJson(R"({"v":1,"tone":5,"wb":[1,2],"inconnu":{"x":[null]}})", &p, &err)) << err;
    DevelopParams expected;
    expected.demosaic = "auto";  // an absent "demosaic" reads as "auto"
    EXPECT_EQ(p, expected);
}

TEST(DevelopJson, CatalogReaderSpecialCases) {
    DevelopParams p;
    p.exposure = 2;
    EXPECT_TRUE(fromCatalogJson("{}", &p, nullptr));
    // The result is the plain default record, so demosaic keeps its default here instead of the
    // "auto" that fromJson gives when the key is missing.
    EXPECT_EQ(p, DevelopParams());
    // Dirtied again, otherwise the second check could pass on the result of the first.
    p.exposure = 2;
    EXPECT_TRUE(fromCatalogJson("", &p, nullptr));
    EXPECT_EQ(p, DevelopParams());

    // The shortcut compares the exact text. One extra space or newline sends the content to the
    // normal reader, which finds no "v" and refuses version 0.
    for (const char* t : {"{ }", "{}\n"}) {
        SCOPED_TRACE(t);
        std::string err;
        EXPECT_FALSE(fromCatalogJson(t, &p, &err));
        EXPECT_EQ(err, "version de parametres inconnue : 0");
    }
    EXPECT_FALSE(fromCatalogJson("{}", nullptr, nullptr));
}

TEST(DevelopJson, ReadingUnbindsResourcesAndResetsIsolation) {
    DevelopParams p;
    // Binding a null resource pointer leaves the record unbound, even though a photo id and a path
    // are passed with it.
    lierRessourcesCatalogue(&p, std::shared_ptr<const resources::CatalogResources>(), 5, "/x");
    EXPECT_FALSE(p.hasCatalogResources);
    EXPECT_EQ(p.resourcesPhotoId, -1);
    EXPECT_EQ(p.resourcesOriginalPath, "");

    // Set by hand, because the null binding above leaves nothing to clear.
    p.resourcesPhotoId = 42;
    p.hasCatalogResources = true;
    p.resourcesOriginalPath = "/photos/a.cr2";
    p.targetedIsolation = 3;
    // Reading into the record being written works because toJson finishes its text before fromJson
    // starts to fill p.
    ASSERT_TRUE(fromJson(toJson(p), &p, nullptr));
    EXPECT_EQ(p.resourcesPhotoId, -1);
    EXPECT_FALSE(p.hasCatalogResources);
    EXPECT_TRUE(p.resourcesOriginalPath.empty());
    EXPECT_EQ(p.targetedIsolation, -1);
}

TEST(DevelopJson, NonFiniteNumbersAreWrittenAsTheFieldDefault) {
    DevelopParams p;
    p.exposure = std::numeric_limits<double>::quiet_NaN();
    p.contrast = std::numeric_limits<double>::infinity();
    // This field's default is 100, so the case tells "field default" apart from "zero".
    p.profilLookIntensite = -std::numeric_limits<double>::infinity();
    p.saturation = 12.5;
    const std::string text = toJson(p);
    // JSON has no NaN or infinity. A null in their place would make the reader refuse the whole
    // text as a wrong type.
    EXPECT_EQ(text.find("null"), std::string::npos);
    DevelopParams back;
    std::string err;
    ASSERT_TRUE(fromJson(text, &back, &err)) << err;
    EXPECT_EQ(back.exposure, 0.0);
    EXPECT_EQ(back.contrast, 0.0);
    EXPECT_EQ(back.profilLookIntensite, 100.0);
    EXPECT_EQ(back.saturation, 12.5);
}

TEST(DevelopJson, TextsThatAreNotUtf8ComeBackUnchanged) {
    // The length 4 is needed because the text begins with a zero byte and would otherwise be taken
    // as empty. The third string is valid UTF-8 and serves as the control; the last is an overlong
    // form that UTF-8 forbids.
    const std::string cases[] = {std::string("/photos/\xE9t\xE9.dcp"), std::string("\0b64", 4),
                                 std::string("caf\xC3\xA9"), std::string("\xC0\x80")};
    for (const auto& s : cases) {
        SCOPED_TRACE(s);
        DevelopParams p;
        p.profilLookId = s;
        DevelopParams back;
        std::string err;
        ASSERT_TRUE(fromJson(toJson(p), &back, &err)) << err;
        EXPECT_EQ(back.profilLookId, s);
    }
}

TEST(DevelopJson, NumbersUseTheShortestRoundTripForm) {
    DevelopParams p;
    p.exposure = 0.05;
    p.contrast = 25;
    p.highlights = 1e-05;
    p.shadows = 1.0 / 3.0;
    const std::string t = toJson(p);
    EXPECT_NE(t.find("\"exposure\":0.05"), std::string::npos) << t;
    EXPECT_NE(t.find("\"contrast\":25.0"), std::string::npos);
    EXPECT_NE(t.find("\"highlights\":1e-05"), std::string::npos);
    DevelopParams back;
    ASSERT_TRUE(fromJson(t, &back, nullptr));
    // Compared without tolerance: one third needs sixteen digits in text, and losing one would
    // change the double.
    EXPECT_EQ(back.shadows, p.shadows);
}

}  // namespace
}  // namespace vantorel::engine
