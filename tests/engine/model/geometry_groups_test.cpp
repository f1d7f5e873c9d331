/*
 * Checks how the geometry and colour correction groups of DevelopParams are written to JSON text
 * and read back. Three helpers carry the tests: one writes and parses the result, one reads a
 * fragment wrapped in a minimal record, one does the full round trip. Writing leaves out optional
 * members and whole groups that are at their defaults. Reading has several degrees of tolerance: a
 * group of another JSON kind is ignored, some values are repaired or skipped one by one, and a
 * member of the wrong kind refuses the whole text and leaves the destination untouched.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

using nlohmann::json;

constexpr const char* kGeomWrongKind =
    "parametres de developpement illisibles : un champ n'a pas le type attendu";

// Parses the text again so that the tests compare values; spacing and member order do not count.
json geomWritten(const DevelopParams& p) { return json::parse(toJson(p)); }

// The body is one or more members without the outer braces, placed after "v":1. A failed read is
// reported but does not stop the test, since ASSERT cannot be used in a function that returns a
// value; the caller then goes on with whatever r holds.
DevelopParams geomRead(const std::string& body) {
    DevelopParams r;
    std::string err;
    EXPECT_TRUE(fromJson("{\"v\":1," + body + "}", &r, &err)) << err;
    return r;
}

DevelopParams geomRoundTrip(const DevelopParams& p) {
    DevelopParams back;
    std::string err;
    EXPECT_TRUE(fromJson(toJson(p), &back, &err)) << err;
    return back;
}

using GeomGuide = GeometrySettings::Guide;

TEST(GeometryGroups, DefaultRecordWritesSevenGeometryMembersAndNoCorrections) {
    const json j = geomWritten(DevelopParams());
    EXPECT_EQ(j.at("geometry"), json::parse(R"({"cropLeft":0.0,"cropTop":0.0,"cropRight":1.0,
        "cropBottom":1.0,"angleDeg":0.0,"flipH":false,"flipV":false})"));
    for (const char* key : {"targetedColors", "matchLook", "lcc", "negative"}) EXPECT_FALSE(j.contains(key)) << key;
}

TEST(GeometryGroups, EachOptionalGeometryMemberIsWrittenAwayFromItsDefault) {
    struct Case {
        const char* key;
        void (*set)(GeometrySettings&);
    };
    // Entry 7 of uprightH is 0 in the default identity matrix; 1e-4 there shows that a small
    // departure is enough to have the matrix written.
    const Case cases[] = {
        {"quarterTurns", [](GeometrySettings& g) { g.quarterTurns = 3; }},
        {"perspVert", [](GeometrySettings& g) { g.perspVert = -20; }},
        {"perspHorz", [](GeometrySettings& g) { g.perspHorz = 12.5; }},
        {"upright", [](GeometrySettings& g) { g.upright = 4; }},
        {"uprightH", [](GeometrySettings& g) { g.uprightH[7] = 1e-4; }},
        {"guides", [](GeometrySettings& g) { g.guides.push_back({0.1, 0.2, 0.1, 0.9}); }},
        {"rotation", [](GeometrySettings& g) { g.rotation = 1.5; }},
        {"aspect", [](GeometrySettings& g) { g.aspect = -30; }},
        {"echelle", [](GeometrySettings& g) { g.echelle = 110; }},
        {"decalageX", [](GeometrySettings& g) { g.decalageX = 5; }},
        {"decalageY", [](GeometrySettings& g) { g.decalageY = -5; }},
        {"limiterCadre", [](GeometrySettings& g) { g.limiterCadre = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        DevelopParams p;
        c.set(p.geometry);
        const json g = geomWritten(p).at("geometry");
        // One optional member is changed per case, so the object holds the seven fixed members and
        // that one: 7 + 1 = 8.
        EXPECT_EQ(g.size(), 8u);
        EXPECT_TRUE(g.contains(c.key));
        EXPECT_EQ(geomRoundTrip(p), p);
    }
}

TEST(GeometryGroups, EveryMemberRoundTrips) {
    DevelopParams p;
    GeometrySettings& g = p.geometry;
    g = {0.05, 0.1, 0.95, 0.85, -3.25, true, true, 1, 15, -8, 2,
         {1.01, 0.02, -3, 0.001, 0.99, 4, 1e-05, -2e-05, 1},
         {{0.1, 0.1, 0.12, 0.9}, {0.8, 0.1, 0.82, 0.9}},
         2.5, -10, 120, 7, -7, true};
    p.targetedColors.push_back({0.8, 0.4, 0.3, 20, 25, 35, 10, 90, 5, -10, 15, true, 30, 20, 10, "peau"});
    p.targetedColors.push_back({});
    p.matchLook = {true, 70, {50, 2, -3}, {20, 5, 6}, {55, -1, 4}, {25, 4, 7}, "Référence.jpg"};
    p.lcc.enabled = true;
    for (int i = 0; i < 9; ++i) {
        // coefR runs from 1.00 to 1.08, coefG from 0 to -4, and coefB is 1 followed by eight
        // zeros, so an exchange of two lists breaks the comparison.
        p.lcc.coefR[i] = 1 + i * 0.01;
        p.lcc.coefG[i] = -i * 0.5;
        p.lcc.coefB[i] = i == 0 ? 1.0 : 0.0;
    }
    p.lcc.refName = "plaque";
    p.negative = {1, 0.9, 0.6, 0.4, "portra", 10, -20, 30};
    EXPECT_EQ(geomRoundTrip(p), p);

    const json j = geomWritten(p);
    EXPECT_EQ(j.at("geometry").at("guides"), json::parse("[[0.1,0.1,0.12,0.9],[0.8,0.1,0.82,0.9]]"));
    EXPECT_TRUE(j.at("geometry").at("upright").is_number_integer());
    EXPECT_EQ(j.at("negative").at("mode"), "couleur");
    // The second entry holds only the eleven numbers that are always written.
    EXPECT_EQ(j.at("targetedColors").at(1).size(), 11u);
    // The filled entry adds skin, three more numbers and the name to the eleven: 11 + 5 = 16.
    EXPECT_EQ(j.at("targetedColors").at(0).size(), 16u);

    p.negative.mode = 2;
    EXPECT_EQ(geomWritten(p).at("negative").at("mode"), "nb");
    EXPECT_EQ(geomRoundTrip(p).negative.mode, 2);
}

// quarterTurns wraps modulo 4 and upright is clamped to 0..5: 6 gives 2 and -1 gives 3, while 9
// gives 5 and -2 gives 0. Fractions lose their decimals, so 2.9 counts as 2, and true counts as 1.
// In the last case 4294967296 must be clamped before it is narrowed: cut to 32 bits first, it
// would be 0 and not 5.
TEST(GeometryGroups, QuarterTurnsAndUprightAreBroughtIntoRange) {
    struct Case {
        const char* body;
        int quarterTurns;
        int upright;
    };
    const Case cases[] = {
        {R"("geometry":{"quarterTurns":6,"upright":9})", 2, 5},
        {R"("geometry":{"quarterTurns":-1,"upright":-2})", 3, 0},
        {R"("geometry":{"quarterTurns":5,"upright":3})", 1, 3},
        {R"("geometry":{"quarterTurns":2.9,"upright":1.7})", 2, 1},
        {R"("geometry":{"quarterTurns":true,"upright":false})", 1, 0},
        {R"("geometry":{"quarterTurns":-2147483648,"upright":4294967296})", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const DevelopParams r = geomRead(c.body);
        EXPECT_EQ(r.geometry.quarterTurns, c.quarterTurns);
        EXPECT_EQ(r.geometry.upright, c.upright);
    }
}

// One bad element or a wrong length drops the matrix and keeps the identity; a mix of read and
// default entries would be a different transform. The angleDeg beside it is still read, so the
// text as a whole is not refused.
TEST(GeometryGroups, UprightMatrixIsTakenWholeOrNotAtAll) {
    const std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::array<double, 9> scaled{2, 0, 0, 0, 2, 0, 0, 0, 1};
    struct Case {
        const char* h;
        bool taken;
    };
    const Case cases[] = {
        {"[2,0,0,0,2,0,0,0,1]", true},
        {"[2,0,0,0,2,0,0,0]", false},
        {"[2,0,0,0,2,0,0,0,1,1]", false},
        {"[2,0,0,0,\"2\",0,0,0,1]", false},
        {"{\"0\":2}", false},
        {"7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        const DevelopParams r = geomRead(std::string(R"("geometry":{"angleDeg":1.0,"uprightH":)") + c.h + "}");
        EXPECT_EQ(r.geometry.uprightH, c.taken ? scaled : identity);
        EXPECT_EQ(r.geometry.angleDeg, 1.0);
    }
}

// The limit of four counts accepted lines, not positions in the list. In the second case the
// entries at positions 0, 2, 3, 4 and 5 are malformed and skipped, those at 1, 6, 7 and 8 are
// kept, and the last, though well formed, is the fifth and falls away.
TEST(GeometryGroups, GuidesKeepTheFirstFourWellFormedLines) {
    struct Case {
        const char* guides;
        std::vector<GeomGuide> expected;
    };
    const Case cases[] = {
        {"[[0,0,0,1],[1,0,1,1],[0,0,1,0],[0,1,1,1],[0.5,0,0.5,1],[0,0.5,1,0.5]]",
         {{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 0, 1, 0}, {0, 1, 1, 1}}},
        {"[[0.1,0.2,0.3],[0,0,0,1],7,[1,\"0\",1,1],[1,0,1,1,0],{},[0.2,0.2,0.8,0.8],[1,1,0,0],[0,1,1,0],[0.5,0,0.5,1]]",
         {{0, 0, 0, 1}, {0.2, 0.2, 0.8, 0.8}, {1, 1, 0, 0}, {0, 1, 1, 0}}},
        {"[]", {}},
        {"{\"a\":[0,0,0,1]}", {}},
        {"\"none\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guides);
        EXPECT_EQ(geomRead(std::string(R"("geometry":{"guides":)") + c.guides + "}").geometry.guides, c.expected);
    }
}

TEST(GeometryGroups, TargetedColorsTakeObjectsWithTheirFallbacks) {
    // The number and the text in the list are skipped without an error, so the four elements give
    // two colours: {} with the defaults, then the last one.
    const DevelopParams r = geomRead(R"("targetedColors":[1,{},"x",{"hueShift":12,"skin":true,"name":"ciel"}])");
    ASSERT_EQ(r.targetedColors.size(), 2u);
    const TargetedColor& t = r.targetedColors[0];
    EXPECT_EQ(t.refR, 0.5);
    EXPECT_EQ(t.refG, 0.5);
    EXPECT_EQ(t.refB, 0.5);
    EXPECT_EQ(t.hueRange, 30);
    EXPECT_EQ(t.satRange, 30);
    EXPECT_EQ(t.lumRange, 30);
    EXPECT_EQ(t.softness, 50);
    EXPECT_EQ(t.variance, 50);
    EXPECT_EQ(t.hueShift, 0);
    EXPECT_EQ(t.satShift, 0);
    EXPECT_EQ(t.lumShift, 0);
    EXPECT_EQ(t, TargetedColor());
    EXPECT_EQ(r.targetedColors[1].hueShift, 12);
    EXPECT_TRUE(r.targetedColors[1].skin);
    EXPECT_EQ(r.targetedColors[1].name, "ciel");

    // An object in place of the list gives no colour at all; it is not read as a single entry.
    EXPECT_TRUE(geomRead(R"("targetedColors":{"refR":0.2})").targetedColors.empty());
    EXPECT_TRUE(geomRead(R"("targetedColors":[])").targetedColors.empty());
}

TEST(GeometryGroups, IsolationIsNeverCarriedByTheText) {
    DevelopParams p;
    p.targetedColors.resize(3);
    p.targetedIsolation = 1;
    EXPECT_EQ(toJson(p).find("solation"), std::string::npos);
    // back starts with isolation 1, so the -1 afterwards shows that reading resets it and does not
    // keep the old value of the destination. A successful read accepts a null error pointer.
    DevelopParams back = p;
    ASSERT_TRUE(fromJson(toJson(p), &back, nullptr));
    EXPECT_EQ(back.targetedIsolation, -1);
    EXPECT_EQ(back.targetedColors, p.targetedColors);
}

// One changed member brings the whole group with its defaults, not just the difference. refName is
// the exception: it is left out while empty, as the second matchLook case and the lcc case show.
// filmType is written even at its default "generique".
TEST(GeometryGroups, CorrectionGroupsAreWrittenOnceAnyMemberDiffers) {
    struct Case {
        const char* key;
        void (*set)(DevelopParams&);
        const char* expected;
    };
    const Case cases[] = {
        {"matchLook", [](DevelopParams& p) { p.matchLook.refName = "ref.jpg"; },
         R"({"enabled":false,"strength":100.0,"srcMean":[0.0,0.0,0.0],"srcStd":[0.0,0.0,0.0],
             "refMean":[0.0,0.0,0.0],"refStd":[0.0,0.0,0.0],"refName":"ref.jpg"})"},
        {"matchLook", [](DevelopParams& p) { p.matchLook.refStd[2] = 4; },
         R"({"enabled":false,"strength":100.0,"srcMean":[0.0,0.0,0.0],"srcStd":[0.0,0.0,0.0],
             "refMean":[0.0,0.0,0.0],"refStd":[0.0,0.0,4.0]})"},
        {"lcc", [](DevelopParams& p) { p.lcc.coefB[8] = -0.5; },
         R"({"enabled":false,"coefR":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0],
             "coefG":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0],"coefB":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,-0.5]})"},
        {"negative", [](DevelopParams& p) { p.negative.filmType = "portra"; },
         R"({"mode":"off","baseR":0.0,"baseG":0.0,"baseB":0.0,"filmType":"portra",
             "trimCyan":0.0,"trimMagenta":0.0,"trimYellow":0.0})"},
        {"negative", [](DevelopParams& p) { p.negative.trimYellow = -4; },
         R"({"mode":"off","baseR":0.0,"baseG":0.0,"baseB":0.0,"filmType":"generique",
             "trimCyan":0.0,"trimMagenta":0.0,"trimYellow":-4.0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        DevelopParams p;
        c.set(p);
        EXPECT_EQ(geomWritten(p).at(c.key), json::parse(c.expected));
        EXPECT_EQ(geomRoundTrip(p), p);
    }
}

// These arrays need their exact length, but a bad element in them costs only itself: "x" at
// position 1 becomes 0 and the other eight numbers stay. Three numbers for coefR, or two or four
// for a group of three, leave the zeros. uprightH is stricter and gives up the whole matrix.
TEST(GeometryGroups, StatisticsAndCoefficientsAreTakenByPosition) {
    DevelopParams r = geomRead(R"("lcc":{"coefR":[1,2,3]})");
    EXPECT_EQ(r.lcc.coefR, (std::array<double, 9>{}));
    r = geomRead(R"("lcc":{"enabled":true,"coefR":[1,"x",3,4,5,6,7,8,9],"coefG":"none"})");
    EXPECT_EQ(r.lcc.coefR, (std::array<double, 9>{1, 0, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(r.lcc.coefG, (std::array<double, 9>{}));
    EXPECT_TRUE(r.lcc.enabled);

    r = geomRead(R"("matchLook":{"srcMean":[50,null,3],"srcStd":[1,2],"refMean":[1,2,3,4],"refStd":[4,5,6]})");
    EXPECT_EQ(r.matchLook.srcMean, (std::array<double, 3>{50, 0, 3}));
    EXPECT_EQ(r.matchLook.srcStd, (std::array<double, 3>{}));
    EXPECT_EQ(r.matchLook.refMean, (std::array<double, 3>{}));
    EXPECT_EQ(r.matchLook.refStd, (std::array<double, 3>{4, 5, 6}));
    EXPECT_EQ(r.matchLook.strength, 100);
}

// The comparison respects case and needs the full word. Unknown text reads as 0 and is no error,
// unlike a mode that is not text at all.
TEST(GeometryGroups, NegativeModeIsExactText) {
    struct Case {
        const char* mode;
        int expected;
    };
    const Case cases[] = {{"couleur", 1}, {"nb", 2}, {"NB", 0}, {"off", 0}, {"Couleur", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(geomRead(std::string(R"("negative":{"mode":")") + c.mode + "\"}").negative.mode, c.expected);
    }
    const DevelopParams r = geomRead(R"("negative":{"baseR":0.7,"filmType":"inconnu"})");
    EXPECT_EQ(r.negative.mode, 0);
    EXPECT_EQ(r.negative.baseR, 0.7);
    EXPECT_EQ(r.negative.filmType, "inconnu");

    // A mode outside 0..2 is written as "off" and reads back as positive.
    DevelopParams p;
    p.negative.mode = 7;
    EXPECT_EQ(geomWritten(p).at("negative").at("mode"), "off");
    EXPECT_EQ(geomRoundTrip(p).negative.mode, 0);
}

TEST(GeometryGroups, GroupsOfAnotherKindAreIgnored) {
    const DevelopParams r =
        geomRead(R"("demosaic":"menon","geometry":[0,0,1,1],"matchLook":true,"lcc":"x","negative":2)");
    EXPECT_EQ(r, DevelopParams());
}

// Numbers are not taken for booleans, so 1 for flipH is refused, although true for quarterTurns is
// accepted as 1.
TEST(GeometryGroups, MemberOfTheWrongKindRefusesTheWholeText) {
    const char* bodies[] = {
        R"("geometry":{"cropLeft":"0"})",
        R"("geometry":{"flipH":1})",
        R"("geometry":{"quarterTurns":"1"})",
        R"("geometry":{"upright":[2]})",
        R"("geometry":{"echelle":null})",
        R"("geometry":{"limiterCadre":"true"})",
        R"("targetedColors":[{"refR":"0.5"}])",
        R"("targetedColors":[{},{"skin":1}])",
        R"("targetedColors":[{"name":3}])",
        R"("matchLook":{"enabled":1})",
        R"("matchLook":{"strength":"100"})",
        R"("matchLook":{"refName":false})",
        R"("lcc":{"enabled":"yes"})",
        R"("lcc":{"refName":["a"]})",
        R"("negative":{"mode":1})",
        R"("negative":{"filmType":null})",
        R"("negative":{"trimCyan":{}})",
    };
    // Holds non-default values in three groups, so a reader that filled its destination step by
    // step, or reset it before failing, would be caught by the final comparison.
    DevelopParams before;
    before.geometry.angleDeg = 2;
    before.targetedColors.resize(1);
    before.negative.mode = 1;
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        DevelopParams out = before;
        std::string err = "unchanged";
        EXPECT_FALSE(fromJson(std::string("{\"v\":1,") + body + "}", &out, &err));
        EXPECT_EQ(err, kGeomWrongKind);
        EXPECT_EQ(out, before);
    }
}

TEST(GeometryGroups, TextsThatAreNotUtf8ComeBackUnchanged) {
    DevelopParams p;
    p.targetedColors.push_back({});
    p.targetedColors[0].name = "ros\xe9";
    p.matchLook.refName = "/photos/\xff\xfe.nef";
    p.lcc.refName = "plaque-\xc3";  // cut inside a two-byte sequence
    p.negative.filmType = "\xe9pais";
    const std::string text = toJson(p);
    // The parser refuses text that is not valid UTF-8, so the stray bytes must have been written
    // in some encoded form and be restored on reading.
    EXPECT_TRUE(json::accept(text));
    EXPECT_EQ(geomRoundTrip(p), p);
}

// JSON has no infinity or NaN. Only the element concerned is replaced: entry 0 of uprightH becomes
// the identity's 1 while the 2 at entry 4 stays. echelle is still written, as its default 100.
TEST(GeometryGroups, NonFiniteNumbersAreWrittenAsTheirDefaults) {
    DevelopParams p;
    p.geometry.uprightH[0] = std::numeric_limits<double>::infinity();
    p.geometry.uprightH[4] = 2;
    p.geometry.echelle = std::numeric_limits<double>::quiet_NaN();
    p.lcc.coefG[3] = std::numeric_limits<double>::quiet_NaN();
    const json j = geomWritten(p);
    EXPECT_EQ(j.at("geometry").at("uprightH"), json::parse("[1.0,0.0,0.0,0.0,2.0,0.0,0.0,0.0,1.0]"));
    EXPECT_EQ(j.at("geometry").at("echelle"), 100.0);
    EXPECT_EQ(j.at("lcc").at("coefG").at(3), 0.0);
    // Not compared with p as a whole: NaN is unequal to itself, and the replaced values differ
    // anyway.
    const DevelopParams back = geomRoundTrip(p);
    EXPECT_EQ(back.geometry.uprightH[0], 1);
    EXPECT_EQ(back.geometry.uprightH[4], 2);
}

}  // namespace
}  // namespace vantorel::engine
