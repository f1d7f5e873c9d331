/*
 * Pins down how the tone and colour groups of a develop record turn into JSON text and back.
 * Defaults and edited values are written with toJson and searched for exact fragments, then read
 * again with fromJson and compared. Reading is tested from two sides: misshapen groups and lists
 * fall back to defaults, while a number field of the wrong kind refuses the whole text and leaves
 * the destination as it was. The last test covers the predicates that tell when a curve changes
 * nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

// Compared in full with the reader's error text, so rewording the message in the reader breaks the
// refusal test.
constexpr const char* kToneWrongKind =
    "parametres de developpement illisibles : un champ n'a pas le type attendu";

// A plain substring search: a fragment fixes the key order and number format inside one group, but
// not where that group stands in the text.
bool toneContains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reads {"v":1,<body>} into a default record; fails the test on refusal.
DevelopParams toneRead(const std::string& body) {
    // Starting from defaults means that whatever the body leaves out shows its fallback. A refusal
    // is recorded as a failure but does not stop the caller, whose checks then run on this record.
    DevelopParams r;
    std::string err;
    EXPECT_TRUE(fromJson("{\"v\":1," + body + "}", &r, &err)) << err;
    return r;
}

// Zeros must appear as 0.0, not 0, and keys in byte order, which is why highlightSplit comes
// before highlights.
TEST(ToneGroups, DefaultRecordWritesEveryGroupWithFloatingNumbers) {
    const std::string t = toJson(DevelopParams());
    const char* parts[] = {
        R"("wb":{"temperature":0.0,"tint":0.0})",
        R"("tone":{"blacks":0.0,"contrast":0.0,"exposure":0.0,"highlights":0.0,"shadows":0.0,"whites":0.0})",
        R"("presence":{"clarity":0.0,"dehaze":0.0,"saturation":0.0,"texture":0.0,"vibrance":0.0})",
        R"("parametricCurve":{"darks":0.0,"highlightSplit":75.0,"highlights":0.0,"lights":0.0,)"
        R"("midtoneSplit":50.0,"shadowSplit":25.0,"shadows":0.0})",
        R"("curves":{"blue":[],"green":[],"master":[],"red":[]})",
        R"("splitToning":{"balance":0.0,"highlightHue":0.0,"highlightSaturation":0.0,"shadowHue":0.0,)"
        R"("shadowSaturation":0.0})",
        R"("calibration":{"blueHue":0.0,"blueSaturation":0.0,"greenHue":0.0,"greenSaturation":0.0,)"
        R"("redHue":0.0,"redSaturation":0.0,"shadowTint":0.0})",
        R"("colorGrading":{"balance":0.0,"blending":50.0,"global":{"hue":0.0,"lum":0.0,"sat":0.0},)"
        R"("highlights":{"hue":0.0,"lum":0.0,"sat":0.0},"midtones":{"hue":0.0,"lum":0.0,"sat":0.0},)"
        R"("shadows":{"hue":0.0,"lum":0.0,"sat":0.0}})",
    };
    for (const char* part : parts) {
        SCOPED_TRACE(part);
        EXPECT_TRUE(toneContains(t, part)) << t;
    }
    // The list is built with a comma before each band but the first. The closing bracket added in
    // the search pins the count at exactly eight.
    std::string hsl = R"("hsl":[)";
    for (int i = 0; i < 8; ++i) hsl += std::string(i ? "," : "") + R"({"hue":0.0,"lum":0.0,"sat":0.0})";
    EXPECT_TRUE(toneContains(t, hsl + "]")) << t;
}

// Gives the groups distinct, mostly non-default values, so that a field lost or swapped on the way
// through JSON changes the comparison.
DevelopParams toneEdited() {
    DevelopParams p;
    p.temperature = -250;
    p.tint = 12.5;
    p.exposure = 0.05;
    p.contrast = 10;
    p.highlights = -30;
    p.shadows = 40;
    p.whites = 1e-05;
    p.blacks = -100;
    p.texture = 1;
    p.clarity = 2;
    p.dehaze = 3;
    p.vibrance = 4;
    p.saturation = 5;
    // Positional: the first value is shadows and the last three are the shadow, midtone and
    // highlight splits, here 10, 40 and 90 against defaults of 25, 50 and 75.
    p.parametricCurve = {1, 2, 3, 4, 10, 40, 90};
    // Points out of order here, and coordinates such as 300 and -1 below, must survive unchanged:
    // the text form neither sorts nor clamps.
    p.master = {{255, 255}, {0, 0}, {128, 128}};
    p.red = {{0, 10}};
    p.green = {{0.5, 300}};
    p.blue = {{-1, 2}, {3, 4}};
    // Each band is hue, saturation, luminance; band 3 becomes 3, -3, 0.75.
    for (int i = 0; i < 8; ++i) p.hsl[i] = {double(i), -double(i), 0.25 * i};
    p.colorGrading = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, 70, -20};
    p.splitToning = {30, 40, 210, 50, -10};
    p.shadowTint = 1;
    p.redHue = 2;
    p.redSaturation = 3;
    p.greenHue = 4;
    p.greenSaturation = 5;
    p.blueHue = 6;
    p.blueSaturation = 7;
    return p;
}

// Comparing both the record and its second writing catches a value that reads back equal but would
// be written differently.
TEST(ToneGroups, EditedValuesRoundTripAndKeepTheirExactForms) {
    const DevelopParams p = toneEdited();
    const std::string t = toJson(p);
    EXPECT_TRUE(toneContains(t, R"("master":[[255.0,255.0],[0.0,0.0],[128.0,128.0]])")) << t;
    EXPECT_TRUE(toneContains(t, R"("exposure":0.05)")) << t;
    EXPECT_TRUE(toneContains(t, R"("whites":1e-05)")) << t;
    EXPECT_TRUE(toneContains(t, R"("blue":[[-1.0,2.0],[3.0,4.0]])")) << t;

    DevelopParams back;
    std::string err;
    ASSERT_TRUE(fromJson(t, &back, &err)) << err;
    EXPECT_EQ(back, p);
    EXPECT_EQ(toJson(back), t);
}

// JSON has no form for NaN or infinity, so each such number takes its own field's default: 25 for
// the shadow split, 50 for blending. A curve point is kept, with only its bad coordinate set to 0.
TEST(ToneGroups, NonFiniteValuesAreWrittenAsTheirDefaults) {
    DevelopParams p;
    p.exposure = std::numeric_limits<double>::quiet_NaN();
    p.parametricCurve.shadowSplit = std::numeric_limits<double>::infinity();
    p.colorGrading.blending = -std::numeric_limits<double>::infinity();
    p.master = {{std::numeric_limits<double>::quiet_NaN(), 7}};
    const std::string t = toJson(p);
    EXPECT_TRUE(toneContains(t, R"("exposure":0.0)")) << t;
    EXPECT_TRUE(toneContains(t, R"("shadowSplit":25.0)")) << t;
    EXPECT_TRUE(toneContains(t, R"("blending":50.0)")) << t;
    EXPECT_TRUE(toneContains(t, R"("master":[[0.0,7.0]])")) << t;
    DevelopParams back;
    std::string err;
    EXPECT_TRUE(fromJson(t, &back, &err)) << err;
}

TEST(ToneGroups, ReadingFallbacksAndForgivingLists) {
    struct Case {
        const char* body;
        std::function<void(const DevelopParams&)> check;
    };
    const Case cases[] = {
        {R"("parametricCurve":{})",
         [](const DevelopParams& r) { EXPECT_EQ(r.parametricCurve, ParametricCurve()); }},
        {R"("parametricCurve":{"shadows":5,"midtoneSplit":60})",
         [](const DevelopParams& r) {
             // Only the two named fields move; the outer splits stay at 25 and 75.
             EXPECT_EQ(r.parametricCurve, (ParametricCurve{5, 0, 0, 0, 25, 60, 75}));
         }},
        {R"("parametricCurve":[1,2],"tone":"x","splitToning":null,"calibration":7)",
         [](const DevelopParams& r) {
             // A whole group of the wrong kind counts as absent, unlike a wrong kind on a number
             // inside a group, which refuses the text.
             const DevelopParams d;
             EXPECT_EQ(r.parametricCurve, d.parametricCurve);
             EXPECT_EQ(r.exposure, 0);
             EXPECT_EQ(r.splitToning, d.splitToning);
             EXPECT_EQ(r.redHue, 0);
         }},
        {R"("curves":{"master":[[0,0],[128,140,1],"x",[255,255],[1,"2"],[],[3.5,-2]]})",
         [](const DevelopParams& r) {
             // Only entries that are exactly two numbers survive: of the seven, the triple, the
             // string, the pair holding "2" and the empty list are dropped without an error.
             EXPECT_EQ(r.master, (std::vector<CurvePoint>{{0, 0}, {255, 255}, {3.5, -2}}));
             EXPECT_TRUE(r.red.empty());
             EXPECT_TRUE(r.green.empty());
             EXPECT_TRUE(r.blue.empty());
         }},
        {R"("curves":{"red":[[255,255],[0,0],[255,255]]})",
         [](const DevelopParams& r) {
             // Order and duplicates are kept as read.
             EXPECT_EQ(r.red, (std::vector<CurvePoint>{{255, 255}, {0, 0}, {255, 255}}));
         }},
        {R"("curves":{"master":"x","green":{"a":[1,2]},"blue":[[1,2]]})",
         [](const DevelopParams& r) {
             EXPECT_TRUE(r.master.empty());
             EXPECT_TRUE(r.green.empty());
             EXPECT_EQ(r.blue, (std::vector<CurvePoint>{{1, 2}}));
         }},
        {R"("curves":[[[1,2]]])", [](const DevelopParams& r) { EXPECT_TRUE(r.master.empty()); }},
        {R"("hsl":[{"hue":1},{"hue":2},{"hue":3},{"hue":4},{"hue":5},{"hue":6},{"hue":7},{"hue":8},)"
         R"({"hue":9},{"hue":"ignored past the eighth"}])",
         [](const DevelopParams& r) {
             // Reading stops after eight bands, so the string hue in the tenth is not even checked
             // and cannot cause a refusal.
             for (int i = 0; i < 8; ++i) EXPECT_EQ(r.hsl[i], (HslBand{double(i + 1), 0, 0})) << i;
         }},
        {R"("hsl":[{"sat":1},{"sat":2},{"lum":3}])",
         [](const DevelopParams& r) {
             EXPECT_EQ(r.hsl[0], (HslBand{0, 1, 0}));
             EXPECT_EQ(r.hsl[2], (HslBand{0, 0, 3}));
             for (int i = 3; i < 8; ++i) EXPECT_EQ(r.hsl[i], HslBand()) << i;
         }},
        {R"("hsl":[5,{"hue":10}])",
         [](const DevelopParams& r) {
             // An entry that is not an object still uses up its slot, so hue 10 lands in band 1
             // and not in band 0.
             EXPECT_EQ(r.hsl[0], HslBand());
             EXPECT_EQ(r.hsl[1], (HslBand{10, 0, 0}));
         }},
        {R"("hsl":{"0":{"hue":10}})", [](const DevelopParams& r) { EXPECT_EQ(r.hsl, DevelopParams().hsl); }},
        {R"("colorGrading":{"shadows":3,"midtones":{"sat":20},"balance":-5})",
         [](const DevelopParams& r) {
             EXPECT_EQ(r.colorGrading.shadows, ColorGradeWheel());
             EXPECT_EQ(r.colorGrading.midtones, (ColorGradeWheel{0, 20, 0}));
             EXPECT_EQ(r.colorGrading.blending, 50);
             EXPECT_EQ(r.colorGrading.balance, -5);
         }},
        {R"("wb":{"temperature":-1e3},"tone":{"exposure":1})",
         [](const DevelopParams& r) {
             EXPECT_EQ(r.temperature, -1000);
             EXPECT_EQ(r.exposure, 1.0);
         }},
        {R"("presence":{"dehaze":18446744073709551615},"calibration":{"blueHue":-7})",
         [](const DevelopParams& r) {
             // This integer is 2^64 - 1, too large for a signed 64-bit type. It must arrive as the
             // nearest double, to which the literal here rounds as well.
             EXPECT_EQ(r.dehaze, 18446744073709551615.0);
             EXPECT_EQ(r.blueHue, -7);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        c.check(toneRead(c.body));
    }
}

TEST(ToneGroups, WrongKindsRefuseTheWholeTextAndLeaveTheDestination) {
    const char* bodies[] = {
        R"("wb":{"temperature":true})",
        R"("tone":{"exposure":"1"})",
        R"("presence":{"clarity":null})",
        R"("parametricCurve":{"shadowSplit":[25]})",
        R"("splitToning":{"balance":{}})",
        R"("calibration":{"redHue":"x"})",
        R"("hsl":[{"hue":0},{"sat":"x"}])",
        R"("colorGrading":{"midtones":{"lum":false}})",
        R"("colorGrading":{"blending":"50"})",
    };
    // Begins from an edited record, so that both a partial read and a reset to defaults would show
    // as a difference.
    const DevelopParams before = toneEdited();
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        DevelopParams p = before;
        std::string err;
        EXPECT_FALSE(fromJson(std::string("{\"v\":1,") + body + "}", &p, &err));
        EXPECT_EQ(err, kToneWrongKind);
        EXPECT_EQ(p, before);
    }
}

// The splits alone have no effect: 10, 20, 30 with zero amounts is still neutral, while a single
// amount of -1 is not.
TEST(ToneGroups, NeutralCurves) {
    EXPECT_TRUE(isNeutral(ParametricCurve()));
    EXPECT_TRUE(isNeutral(ParametricCurve{0, 0, 0, 0, 10, 20, 30}));
    EXPECT_FALSE(isNeutral(ParametricCurve{0, 0, 0, -1, 25, 50, 75}));

    struct Case {
        std::vector<CurvePoint> points;
        bool identity;
    };
    // No points, or two that run from at or below (0, 0) to at or above (255, 255), count as
    // identity. Missing a corner by one, reversing the ends, giving a single point or adding a
    // bent middle point does not.
    const Case cases[] = {
        {{}, true},
        {{{0, 0}, {255, 255}}, true},
        {{{-3, -1}, {300, 256}}, true},
        {{{0, 1}, {255, 255}}, false},
        {{{0, 0}, {255, 254}}, false},
        {{{255, 255}, {0, 0}}, false},
        {{{0, 0}}, false},
        {{{0, 0}, {128, 150}, {255, 255}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points.size());
        EXPECT_EQ(isIdentityCurve(c.points), c.identity);
    }
}

}  // namespace
}  // namespace vantorel::engine
