/*
 * Checks how the noise, sharpening, defringe, render curve, demosaic and lens parts of a develop
 * record become JSON text and come back. Tests either write a record with toJson and inspect the
 * parsed result, or feed hand-written text to fromJson and inspect the record. The small helpers
 * join both directions, so a round trip ends in a comparison of whole records. Together the tests
 * separate three outcomes of bad input: a value is ignored, replaced by a fallback, or makes the
 * whole text refused with the destination left as it was.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

using nlohmann::json;

constexpr const char* kDetailWrongKind =
    "parametres de developpement illisibles : un champ n'a pas le type attendu";

// Going through a parsed tree lets tests look at members without depending on key order or number
// spelling; where the spelling matters, a test searches the toJson text itself.
json detailWritten(const DevelopParams& p) { return json::parse(toJson(p)); }

// Reads {"v":1,<body>} into a default record; fails the test on refusal.
DevelopParams detailRead(const std::string& body) {
    DevelopParams r;
    std::string err;
    // EXPECT is used because ASSERT cannot return from a function that yields a value, so after a
    // refusal the caller still gets a record. The body is spliced in raw and must be bare members
    // without outer braces: an empty one gives {"v":1}, and "demosaic":8 gives
    // {"v":1,"demosaic":8}.
    EXPECT_TRUE(fromJson("{\"v\":1" + (body.empty() ? "" : "," + body) + "}", &r, &err)) << err;
    return r;
}

DevelopParams detailRoundTrip(const DevelopParams& p) {
    DevelopParams back;
    std::string err;
    EXPECT_TRUE(fromJson(toJson(p), &back, &err)) << err;
    return back;
}

TEST(DetailGroups, DefaultRecordWritesOnlyTheAlwaysPresentMembers) {
    const json j = detailWritten(DevelopParams());
    const json& detail = j.at("detail");
    // The size and the five names together prove that no other member is present; a new member
    // written at its default would break this count.
    EXPECT_EQ(detail.size(), 5u);
    for (const char* key : {"sharpenAmount", "sharpenRadius", "sharpenDetail", "luminanceNoise", "colorNoise"})
        EXPECT_TRUE(detail.contains(key)) << key;
    EXPECT_EQ(detail.at("sharpenDetail"), 25.0);
    EXPECT_FALSE(j.contains("defringe"));
    EXPECT_FALSE(j.contains("captureSharpen"));
    EXPECT_FALSE(j.contains("renderCurve"));
    // Written even though it is the record's default, because a missing key reads back as "auto"
    // and the default would otherwise be lost.
    EXPECT_EQ(j.at("demosaic"), "menon");
    const json& lens = j.at("lens");
    EXPECT_EQ(lens.size(), 10u);
    EXPECT_FALSE(lens.contains("embarquee"));
    EXPECT_EQ(lens.at("distanceM"), 1000.0);
    EXPECT_EQ(lens.at("distortion"), true);
    EXPECT_EQ(lens.at("cameraMaker"), "");
}

TEST(DetailGroups, EachOptionalMemberIsWrittenOnlyAwayFromItsDefault) {
    struct Case {
        const char* group;  // null: a top-level key
        const char* key;
        // A plain function pointer is enough since the lambdas capture nothing. Each one must move
        // its field off the default, or the member will not be written.
        void (*set)(DevelopParams&);
    };
    // The rule is "differs from the default", not "is non-zero": setting neuralStrength to 0 has
    // to make it appear.
    const Case cases[] = {
        {"detail", "autoNoise", [](DevelopParams& p) { p.detail.autoNoise = true; }},
        {"detail", "neuralNoise", [](DevelopParams& p) { p.detail.neuralNoise = true; }},
        {"detail", "neuralStrength", [](DevelopParams& p) { p.detail.neuralStrength = 0; }},
        {"detail", "neuralDeblur", [](DevelopParams& p) { p.detail.neuralDeblur = true; }},
        {"detail", "neuralDeblurStrength", [](DevelopParams& p) { p.detail.neuralDeblurStrength = 40; }},
        {"detail", "profiledNoise", [](DevelopParams& p) { p.detail.profiledNoise = true; }},
        {"detail", "profiledStrength", [](DevelopParams& p) { p.detail.profiledStrength = 75; }},
        {"detail", "profiledMaker", [](DevelopParams& p) { p.detail.profiledMaker = "Fujifilm"; }},
        {"detail", "profiledModel", [](DevelopParams& p) { p.detail.profiledModel = "X-T5"; }},
        {"detail", "profiledIso", [](DevelopParams& p) { p.detail.profiledIso = 3200; }},
        {"detail", "profiledLongEdge", [](DevelopParams& p) { p.detail.profiledLongEdge = 7728; }},
        {"defringe", "amount", [](DevelopParams& p) { p.defringe.amount = 20; }},
        {"defringe", "hueDeg", [](DevelopParams& p) { p.defringe.hueDeg = 120; }},
        {"captureSharpen", "amount", [](DevelopParams& p) { p.captureSharpen.amount = 30; }},
        {"captureSharpen", "radius", [](DevelopParams& p) { p.captureSharpenRadius = 1.5; }},
        {"renderCurve", "mode", [](DevelopParams& p) { p.renderCurveMode = 1; }},
        {"renderCurve", "sigmoidContrast", [](DevelopParams& p) { p.sigmoidContrast = 2.0; }},
        {"renderCurve", "sigmoidSkew", [](DevelopParams& p) { p.sigmoidSkew = -0.25; }},
    };
    const json base = detailWritten(DevelopParams());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + "." + c.key);
        DevelopParams p;
        c.set(p);
        const json j = detailWritten(p);
        // Stops the test here if the group is missing, since at() below would throw.
        ASSERT_TRUE(j.contains(c.group));
        EXPECT_TRUE(j.at(c.group).contains(c.key));
        // The detail group exists in the default text, so there the member itself must be absent.
        // The other three groups are missing from the base altogether, which already proves the
        // point.
        if (base.contains(c.group)) {
            EXPECT_FALSE(base.at(c.group).contains(c.key));
        }
        // Also shows that the members left out come back at their defaults.
        EXPECT_EQ(detailRoundTrip(p), p);
    }
}

TEST(DetailGroups, GroupsWrittenWholeOnceOneMemberDiffers) {
    DevelopParams p;
    // One member per group is changed, so the other values expected below are defaults: amount 0,
    // mode "standard", contrast 1.5. The radius sits directly on the record although it is written
    // inside "captureSharpen".
    p.captureSharpenRadius = 1.5;
    p.sigmoidSkew = 0.5;
    p.defringe.hueDeg = 200;
    const json j = detailWritten(p);
    EXPECT_EQ(j.at("captureSharpen"), json::parse(R"({"amount":0.0,"radius":1.5})"));
    EXPECT_EQ(j.at("renderCurve"), json::parse(R"({"mode":"standard","sigmoidContrast":1.5,"sigmoidSkew":0.5})"));
    EXPECT_EQ(j.at("defringe"), json::parse(R"({"amount":0.0,"hueDeg":200.0})"));
    // Parsed JSON treats 0 and 0.0 as equal, so only this search in the raw text pins the ".0"
    // ending, the member order and the lack of spaces.
    EXPECT_NE(toJson(p).find("\"captureSharpen\":{\"amount\":0.0,\"radius\":1.5}"), std::string::npos);
}

TEST(DetailGroups, EveryMemberRoundTrips) {
    DevelopParams p;
    DetailSettings& d = p.detail;
    // The sixteen values are matched by position, so reordering the fields of DetailSettings
    // changes what this line sets, possibly without a compile error between neighbours of the same
    // type.
    d = {1.5, 2.25, 60, 12, 33, true, true, 80, "Canon", "EOS R5", 6400, 8192, true, 55, true, 65};
    p.defringe = {15, 280};
    p.captureSharpen.amount = 45;
    p.captureSharpenRadius = 0.75;
    p.renderCurveMode = 1;
    p.sigmoidContrast = 1.8;
    p.sigmoidSkew = -0.3;
    p.demosaic = "rcd-ca";
    LensCorrection& l = p.lens;
    l.enabled = true;
    l.distortion = false;
    l.vignetting = false;
    l.chromaticAberration = false;
    l.cameraMaker = "Sony";
    l.cameraModel = "ILCE-7RM4";
    l.lensModel = "FE 24-70mm F2.8 GM";
    l.focalLen = 35;
    l.aperture = 5.6;
    l.distanceM = 3.5;
    // By position: source, distortion flag and its four coefficients, vignetting flag and its
    // five, centre, then radius. The numbers must stay within the reader's bounds or the round
    // trip is refused.
    l.embarquee = {2, true, {0.01, -0.002, 0.0003, 1e-05}, true, {0.1, 0.2, -0.3, 0.4, 0.5}, {0.49, 0.51}, 1.2};
    EXPECT_EQ(detailRoundTrip(p), p);

    // Only one coefficient set: the other is neither written nor invented.
    l.embarquee.avecVignetage = false;
    // Cleared along with its flag, because coefficients that are not written cannot come back and
    // the final comparison expects the same record.
    l.embarquee.vignetage = {};
    const json emb = detailWritten(p).at("lens").at("embarquee");
    EXPECT_FALSE(emb.contains("vignetage"));
    EXPECT_EQ(emb.at("source"), 2);
    // Needed besides the value check, since a JSON 2.0 would also compare equal to 2.
    EXPECT_TRUE(emb.at("source").is_number_integer());
    EXPECT_EQ(detailRoundTrip(p), p);
}

TEST(DetailGroups, ReadingFallbacks) {
    const DevelopParams r = detailRead("");
    EXPECT_EQ(r.demosaic, "auto");  // not the default "menon"
    EXPECT_FALSE(r.lens.enabled);
    EXPECT_TRUE(r.lens.distortion);
    EXPECT_TRUE(r.lens.vignetting);
    EXPECT_TRUE(r.lens.chromaticAberration);
    EXPECT_EQ(r.lens.distanceM, 1000);
    EXPECT_EQ(r.detail, DetailSettings());
    EXPECT_EQ(r.captureSharpenRadius, 1);
    EXPECT_EQ(r.sigmoidContrast, 1.5);

    DevelopParams p;
    p.demosaic = "auto";
    // "auto" is the value that may be omitted, since absence already means it. For this key the
    // omitted value therefore differs from the record's default.
    EXPECT_FALSE(detailWritten(p).contains("demosaic"));
    EXPECT_EQ(detailRoundTrip(p).demosaic, "auto");

    // Unknown methods are kept as they stand.
    EXPECT_EQ(detailRead(R"("demosaic":"Menon-CA")").demosaic, "Menon-CA");
    // A group that is present but incomplete still gives its missing members their defaults, here
    // true rather than false.
    EXPECT_EQ(detailRead(R"("lens":{"enabled":true})").lens.distortion, true);
}

// Only the exact lower-case word selects mode 1. Another spelling or a missing member gives 0
// without refusing the text, whereas a number in its place is refused.
TEST(DetailGroups, RenderCurveModeIsExactText) {
    struct Case {
        const char* body;
        int mode;
    };
    const Case cases[] = {
        {R"("renderCurve":{"mode":"sigmoid"})", 1},
        {R"("renderCurve":{"mode":"Sigmoid"})", 0},
        {R"("renderCurve":{"mode":"standard"})", 0},
        {R"("renderCurve":{"sigmoidSkew":0.2})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(detailRead(c.body).renderCurveMode, c.mode);
    }
}

// A set counts only with its exact length, four or five, and numbers throughout; otherwise that
// set alone is dropped. If neither survives, source, centre and radius are discarded too, as in
// the first case. A faulty centre falls back as a pair to 0.5, 0.5, so the valid 0.4 is not kept.
// A source of 2.9 is cut to 2, and true reads as 1.
TEST(DetailGroups, EmbeddedCorrectionKeepsOnlyWholeCoefficientSets) {
    struct Case {
        const char* embarquee;
        CorrectionObjectifFichier expected;
    };
    const CorrectionObjectifFichier none;
    const Case cases[] = {
        {R"({"source":1,"centre":[0.4,0.6],"rayon":2.0,"distorsion":[1,2,3]})", none},
        {R"({"source":1,"centre":[0.4,0.6],"rayon":2.0,"distorsion":[1,2,3,4]})",
         {1, true, {1, 2, 3, 4}, false, {}, {0.4, 0.6}, 2.0}},
        {R"({"source":3,"vignetage":[1,2,3,4,5],"distorsion":[1,2,"x",4]})",
         {3, false, {}, true, {1, 2, 3, 4, 5}, {0.5, 0.5}, 1.0}},
        {R"({"source":2,"vignetage":[1,2,3,4]})", none},
        {R"({"source":2,"distorsion":{"a":1}})", none},
        {R"({"source":2,"centre":[0.4,0.6,0.7],"distorsion":[0,0,0,0]})",
         {2, true, {}, false, {}, {0.5, 0.5}, 1.0}},
        {R"({"source":2,"centre":[0.4,"0.6"],"distorsion":[0,0,0,0]})",
         {2, true, {}, false, {}, {0.5, 0.5}, 1.0}},
        {R"({"source":2.9,"distorsion":[0,0,0,0]})", {2, true, {}, false, {}, {0.5, 0.5}, 1.0}},
        {R"({"source":true,"distorsion":[0,0,0,0]})", {1, true, {}, false, {}, {0.5, 0.5}, 1.0}},
        {R"({})", none},
        {R"([1,2,3,4])", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.embarquee);
        const DevelopParams r = detailRead(std::string(R"("lens":{"enabled":true,"embarquee":)") + c.embarquee + "}");
        EXPECT_EQ(r.lens.embarquee, c.expected);
        // A rejected embedded correction must not disturb the rest of the lens group.
        EXPECT_TRUE(r.lens.enabled);
    }
}

// The file's lens tables are checked when read; the same numbers in a
// develop text refuse it (1e300 once rendered an all-white picture).
TEST(DetailGroups, EmbeddedCorrectionOutOfRangeRefusesTheWholeText) {
    // Huge values of opposite sign are included because they add up to zero, so a test of the sum
    // alone would let them through.
    const char* embarquees[] = {
        R"({"source":3,"distorsion":[1,1e300,0,0]})",
        R"({"source":3,"vignetage":[1e300,0,0,0,0]})",
        R"({"source":3,"vignetage":[-1e300,1e300,0,0,0]})",
        R"({"source":3,"vignetage":[63.5,0,0,0,0]})",    // a gain of 64.5 at the corner
        R"({"source":3,"distorsion":[1,0,0,15.5]})",      // the corner sent 16.5 radii away
        R"({"source":1,"centre":[1e300,0.5],"distorsion":[1,0,0,0]})",
        R"({"source":1,"rayon":1e-300,"vignetage":[0.5,0,0,0,0]})",
        R"({"source":1,"rayon":5,"vignetage":[0.5,0,0,0,0]})",
    };
    DevelopParams before;
    // A non-default value, so that a refusal which reset the destination would be noticed.
    before.exposure = 1.5;
    for (const char* e : embarquees) {
        SCOPED_TRACE(e);
        DevelopParams out = before;
        std::string err;
        EXPECT_FALSE(fromJson(std::string(R"({"v":1,"lens":{"enabled":true,"embarquee":)") + e + "}}", &out, &err));
        EXPECT_EQ(err, "parametres de developpement illisibles : correction d'objectif embarquee hors limites");
        EXPECT_EQ(out, before);
    }
    // At the bounds: kept.
    const DevelopParams r = detailRead(
        R"("lens":{"embarquee":{"source":3,"centre":[-1,2],"rayon":4,"distorsion":[1,0,0,15],"vignetage":[63,0,0,0,0]}})");
    // These sit exactly on the limits: 1 + 63 gives a gain of 64 and 1 + 15 gives 16 radii, just
    // under the 64.5 and 16.5 refused above. The centre may reach -1 and 2, and the radius 4.
    EXPECT_TRUE(r.lens.embarquee.avecDistorsion);
    EXPECT_TRUE(r.lens.embarquee.avecVignetage);
}

// A group that is not an object counts as absent, even null, so the text is still accepted. The
// next test shows the stricter rule for members inside a real group.
TEST(DetailGroups, GroupsOfAnotherKindAreIgnored) {
    const DevelopParams r =
        detailRead(R"("detail":5,"defringe":"x","captureSharpen":[1],"renderCurve":null,"lens":[true])");
    DevelopParams expected;
    expected.demosaic = "auto";
    EXPECT_EQ(r, expected);
}

TEST(DetailGroups, MemberOfTheWrongKindRefusesTheWholeText) {
    const char* bodies[] = {
        R"("detail":{"autoNoise":1})",
        R"("detail":{"sharpenAmount":"10"})",
        R"("detail":{"profiledMaker":7})",
        R"("detail":{"neuralStrength":null})",
        R"("defringe":{"hueDeg":[300]})",
        R"("captureSharpen":{"radius":"1.5"})",
        R"("renderCurve":{"mode":1})",
        R"("renderCurve":{"sigmoidContrast":true})",
        R"("demosaic":8)",
        R"("lens":{"enabled":1})",
        R"("lens":{"focalLen":"35"})",
        R"("lens":{"lensModel":false})",
        R"("lens":{"embarquee":{"source":"fuji","distorsion":[0,0,0,0]}})",
        R"("lens":{"embarquee":{"rayon":"1","distorsion":[0,0,0,0]}})",
    };
    // The marked fields span several groups. targetedIsolation is there because a successful read
    // resets it, and a refused one must not.
    DevelopParams before;
    before.detail.sharpenAmount = 42;
    before.demosaic = "vng";
    before.lens.cameraMaker = "kept";
    before.targetedIsolation = 3;
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        DevelopParams out = before;
        std::string err = "unchanged";
        EXPECT_FALSE(fromJson(std::string("{\"v\":1,") + body + "}", &out, &err));
        EXPECT_EQ(err, kDetailWrongKind);
        EXPECT_EQ(out, before);
    }
}

TEST(DetailGroups, TextsThatAreNotUtf8ComeBackUnchanged) {
    DevelopParams p;
    // A hex escape runs on while hex digits follow, so the character after each byte matters when
    // these strings are edited.
    p.lens.cameraMaker = "Caf\xe9";                  // Latin-1 from an old EXIF
    p.lens.lensModel = std::string("ab\xff\xfe", 4);
    p.detail.profiledModel = std::string("\x80", 1);
    p.demosaic = "m\xe9non";
    const std::string text = toJson(p);
    // The parser accepts only valid UTF-8, so the raw bytes must have been encoded by the writer
    // and not copied through.
    EXPECT_TRUE(json::accept(text));
    EXPECT_EQ(detailRoundTrip(p), p);
    // Writing the restored record gives the same text, so repeated saves do not encode the bytes
    // again.
    EXPECT_EQ(toJson(detailRoundTrip(p)), text);
}

}  // namespace
}  // namespace vantorel::engine
