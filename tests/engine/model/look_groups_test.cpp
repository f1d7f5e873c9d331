/*
 * Checks the look-related groups of a develop record: camera profile, look profile, black and
 * white, grain, vignette, film simulation, halation and diffusion. Writing tests change a default
 * record and search the text from toJson for fragments; reading tests put a body inside a minimal
 * record and inspect what fromJson stored. One edited record serves the round trip and also stands
 * as the destination that a refused text must leave alone. The last tests cover the embedded
 * camera-rendering text, which has its own check and a limit on nesting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

using nlohmann::json;

constexpr const char* kLookWrongKind =
    "parametres de developpement illisibles : un champ n'a pas le type attendu";

// This is a plain substring search, so the fragments in the tests also pin the compact layout, the
// alphabetical key order and the number form, 0.0 and not 0.
bool lookContains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A camera-rendering text that prepares, in its compact form, with the
// members of extra (a JSON object) added.
std::string lookRenderingText(const json& extra = json::object()) {
    json knots = json::array();
    // The knots run from (0.03125, 0.028125) to (1, 0.9), with both coordinates rising at each
    // step.
    for (int i = 1; i <= 32; ++i) knots.push_back({i / 32.0, 0.9 * i / 32.0});
    json j = {{"version", 13},
              {"model", "ILCE-7CR"},
              {"matrix", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
              {"entree", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
              {"tone", {{"knots", knots}}}};
    // update replaces a top-level key that is already there and adds the others. The dump is
    // compact with sorted keys, the same form the reader stores, so tests can compare the strings
    // directly.
    j.update(extra);
    return j.dump();
}

// Reads {"v":1,<body>} into a default record; fails the test on refusal.
DevelopParams lookRead(const std::string& body) {
    DevelopParams r;
    std::string err;
    EXPECT_TRUE(fromJson("{\"v\":1," + body + "}", &r, &err)) << err;
    return r;
}

TEST(LookGroups, DefaultRecordWritesOnlyTheAlwaysPresentGroups) {
    const std::string t = toJson(DevelopParams());
    EXPECT_TRUE(lookContains(t, R"("bw":{"enabled":false,"mix":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0]})")) << t;
    // The fragment also proves absence: "chroma" would sort between "amount" and "frequency", and
    // "tonal" would stand between "size" and the closing brace.
    EXPECT_TRUE(lookContains(t, R"("grain":{"amount":0.0,"frequency":50.0,"size":25.0})")) << t;
    EXPECT_TRUE(lookContains(
        t, R"("vignette":{"amount":0.0,"feather":50.0,"highlightContrast":0.0,"midpoint":50.0,"roundness":0.0})"))
        << t;
    for (const char* key : {"cameraProfile", "profilLook", "filmSim", "halation", "diffusion"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(lookContains(t, std::string("\"") + key + "\"")) << t;
    }
}

TEST(LookGroups, OptionalGroupsAndMembersAreWrittenOnlyAwayFromTheirDefaults) {
    struct Case {
        const char* label;
        std::function<void(DevelopParams&)> set;
        const char* written;  // expected fragment, or null when nothing is added
        const char* absent;   // key that must not appear, or null
    };
    const Case cases[] = {
        {"dcp only", [](DevelopParams& p) { p.cameraProfile.dcp = "/p/a.dcp"; },
         R"("cameraProfile":{"camToSrgb":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0],"dcp":"/p/a.dcp",)"
         R"("wbMul":[1.0,1.0,1.0]})",
         "boitierTramevoile"},
        {"matrix without texts",
         [](DevelopParams& p) {
             // Neither a matrix nor an exposure brings the group into the text; in these cases it
             // appears once dcp or boitierTramevoile is set.
             p.cameraProfile.camToSrgb[0] = 1;
             p.cameraProfile.baselineExposure = 1;
         },
         nullptr, "cameraProfile"},
        {"rendering text is embedded as JSON",
         [](DevelopParams& p) {
             // The text goes in as a JSON object, not as a quoted string. Its keys are already
             // sorted and compact, so it shows up unchanged in the fragment. Nothing reads it back
             // here, so it need not pass the reader's check.
             p.cameraProfile.boitierTramevoile = R"({"model":"X","version":13})";
             p.cameraProfile.baselineExposure = -0.5;
         },
         R"("baselineExposure":-0.5,"boitierTramevoile":{"model":"X","version":13},"camToSrgb")", nullptr},
        {"white compensation", [](DevelopParams& p) {
             // The dcp is there only to have the group written; without it the -1 would not
             // appear.
             p.cameraProfile.dcp = "d";
             p.cameraProfile.compensationBlanc = -1;
         },
         R"("compensationBlanc":-1.0)", "baselineExposure"},
        {"look", [](DevelopParams& p) { p.profilLookId = "ardelune"; },
         R"("profilLook":{"id":"ardelune","intensite":100.0})", nullptr},
        {"look strength without id", [](DevelopParams& p) { p.profilLookIntensite = 50; }, nullptr,
         "profilLook"},
        {"grain tonal", [](DevelopParams& p) { p.grain.tonal = 10; }, R"("size":25.0,"tonal":10.0})",
         "chroma"},
        {"grain chroma", [](DevelopParams& p) { p.grain.chroma = 5; },
         R"("grain":{"amount":0.0,"chroma":5.0,"frequency":50.0,"size":25.0})", "tonal"},
        {"film strength", [](DevelopParams& p) { p.filmSim.strength = 80; },
         R"("filmSim":{"clut":"","strength":80.0})", nullptr},
        {"film table", [](DevelopParams& p) { p.filmSim.clut = "portra"; },
         R"("filmSim":{"clut":"portra","strength":100.0})", nullptr},
        {"halation threshold", [](DevelopParams& p) { p.halation.threshold = 21; },
         R"("halation":{"amount":0.0,"threshold":21.0})", nullptr},
        {"diffusion amount", [](DevelopParams& p) { p.diffusion.amount = 3; },
         R"("diffusion":{"amount":3.0,"threshold":30.0})", nullptr},
        {"black and white", [](DevelopParams& p) {
             p.bwEnabled = true;
             p.bwMix[7] = -12.5;
         },
         R"("bw":{"enabled":true,"mix":[0.0,0.0,0.0,0.0,0.0,0.0,0.0,-12.5]})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DevelopParams p;
        // A fresh default record per case keeps one case's change from showing up in the text of
        // the next.
        c.set(p);
        const std::string t = toJson(p);
        if (c.written) {
            EXPECT_TRUE(lookContains(t, c.written)) << t;
        }
        if (c.absent) {
            EXPECT_FALSE(lookContains(t, std::string("\"") + c.absent + "\"")) << t;
        }
    }
}

// Values stay within the reader's limits so that clamping cannot alter them on the way back:
// intensite 200 and compensationBlanc -2 sit exactly on a bound.
DevelopParams lookEdited() {
    DevelopParams p;
    // The record is read back, and the reader checks the rendering text, so it has to be one that
    // check accepts.
    p.cameraProfile.boitierTramevoile = lookRenderingText();
    p.cameraProfile.dcp = "/profils/\xff\xfe appareil.dcp";  // a Linux path that is not UTF-8
    p.cameraProfile.camToSrgb = {1.5, -0.25, 0, 0, 1, 0, 0.125, 0, 1};
    p.cameraProfile.wbMul = {2.1, 1, 1.4};
    p.cameraProfile.baselineExposure = 0.35;
    p.cameraProfile.compensationBlanc = -2;
    p.profilLookId = "look-sha256:0123abcd";
    p.profilLookIntensite = 200;
    p.bwEnabled = true;
    p.bwMix = {1, 2, 3, 4, 5, 6, 7, 8};
    p.grain = {10, 20, 30, 40, 50};
    p.vignette = {-30, 10, 20, 30, 40};
    // Strength 0 differs from the default 100 and must come back as 0, not be taken for a missing
    // value. The zero halation threshold below, whose default is 20, tests the same thing.
    p.filmSim = {"Velvia ☀", 0};
    p.halation = {5, 0};
    p.diffusion = {7, 99};
    return p;
}

TEST(LookGroups, EditedValuesRoundTrip) {
    const DevelopParams p = lookEdited();
    const std::string t = toJson(p);
    DevelopParams back;
    std::string err;
    ASSERT_TRUE(fromJson(t, &back, &err)) << err;
    EXPECT_EQ(back, p);
    EXPECT_EQ(toJson(back), t);
    EXPECT_TRUE(lookContains(t, "\"clut\":\"Velvia ☀\"")) << "UTF-8 is kept, not escaped";
}

TEST(LookGroups, LenientMembersAndReadingFallbacks) {
    struct Case {
        std::string body;
        std::function<void(const DevelopParams&)> check;
    };
    const Case cases[] = {
        {R"("cameraProfile":{"baselineExposure":9,"compensationBlanc":0.5})",
         [](const DevelopParams& r) {
             // baselineExposure is held to -4..4 and compensationBlanc to -2..0, so 9 gives 4 and
             // 0.5 gives 0.
             EXPECT_EQ(r.cameraProfile.baselineExposure, 4);
             EXPECT_EQ(r.cameraProfile.compensationBlanc, 0);
         }},
        {R"("cameraProfile":{"baselineExposure":-9.5,"compensationBlanc":-3})",
         [](const DevelopParams& r) {
             EXPECT_EQ(r.cameraProfile.baselineExposure, -4);
             EXPECT_EQ(r.cameraProfile.compensationBlanc, -2);
         }},
        {R"("cameraProfile":{"baselineExposure":"x","compensationBlanc":null,"camToSrgb":"x","wbMul":{}})",
         [](const DevelopParams& r) { EXPECT_EQ(r.cameraProfile, CameraProfile()); }},
        {R"("cameraProfile":{"camToSrgb":[1,0,0,0,1,0,0,0]})",
         [](const DevelopParams& r) { EXPECT_EQ(r.cameraProfile.camToSrgb, CameraProfile().camToSrgb); }},
        {R"("cameraProfile":{"camToSrgb":[1,2,3,4,"x",6,7,8,9.5],"wbMul":[2,true,3]})",
         [](const DevelopParams& r) {
             // With the right count, a bad element takes only its own default: 0 in the matrix, 1
             // in wbMul. With a wrong count, as with the eight numbers above, the whole array
             // keeps its defaults.
             EXPECT_EQ(r.cameraProfile.camToSrgb, (std::array<double, 9>{1, 2, 3, 4, 0, 6, 7, 8, 9.5}));
             EXPECT_EQ(r.cameraProfile.wbMul, (std::array<double, 3>{2, 1, 3}));
         }},
        {R"("cameraProfile":{"wbMul":[2,2]})",
         [](const DevelopParams& r) { EXPECT_EQ(r.cameraProfile.wbMul, (std::array<double, 3>{1, 1, 1})); }},
        {R"("cameraProfile":{"boitierTramevoile":)" + json::parse(lookRenderingText({{"crop", {0, 0, 0.5, 1}}})).dump(1) + "}",
         [](const DevelopParams& r) {
             // The body holds the rendering indented over several lines, but the record stores it
             // compact, so layout does not make two equal renderings differ.
             EXPECT_EQ(r.cameraProfile.boitierTramevoile, lookRenderingText({{"crop", {0, 0, 0.5, 1}}}));
         }},
        {R"("cameraProfile":5,"profilLook":"ardelune")",
         [](const DevelopParams& r) {
             EXPECT_EQ(r.cameraProfile, CameraProfile());
             EXPECT_EQ(r.profilLookId, "");
             EXPECT_EQ(r.profilLookIntensite, 100);
         }},
        {R"("profilLook":{"id":"ardelune","intensite":250})",
         [](const DevelopParams& r) {
             // The strength is held to 0..200: 250 gives 200 here, and -3 in the next case gives
             // 0.
             EXPECT_EQ(r.profilLookId, "ardelune");
             EXPECT_EQ(r.profilLookIntensite, 200);
         }},
        {R"("profilLook":{"id":5,"intensite":-3})",
         [](const DevelopParams& r) {
             // A numeric id reads as empty, whereas a numeric dcp refuses the whole text in the
             // test of wrong kinds.
             EXPECT_EQ(r.profilLookId, "");
             EXPECT_EQ(r.profilLookIntensite, 0);
         }},
        {R"("profilLook":{"id":"ardelune-rgb","intensite":"fort"})",
         [](const DevelopParams& r) {
             EXPECT_EQ(r.profilLookId, "ardelune-rgb");
             EXPECT_EQ(r.profilLookIntensite, 100);
         }},
        {R"("bw":{"mix":[1,2,3]})", [](const DevelopParams& r) { EXPECT_EQ(r.bwMix, DevelopParams().bwMix); }},
        {R"("bw":{"enabled":true,"mix":[1,2,3,4,null,6,7,"8"]})",
         [](const DevelopParams& r) {
             EXPECT_TRUE(r.bwEnabled);
             // The null and the text "8" become 0 while their neighbours are kept; the
             // three-element mix above is ignored as a whole.
             EXPECT_EQ(r.bwMix, (std::array<double, 8>{1, 2, 3, 4, 0, 6, 7, 0}));
         }},
        {R"("grain":{},"vignette":{},"filmSim":{},"halation":{},"diffusion":{})",
         [](const DevelopParams& r) {
             const DevelopParams d;
             EXPECT_EQ(r.grain, (Grain{0, 25, 50, 0, 0}));
             EXPECT_EQ(r.vignette, (PostCropVignette{0, 50, 50, 0, 0}));
             EXPECT_EQ(r.filmSim, d.filmSim);
             EXPECT_EQ(r.halation, (Halation{0, 20}));
             EXPECT_EQ(r.diffusion, (Diffusion{0, 30}));
         }},
        {R"("grain":{"tonal":10},"vignette":{"roundness":-40},"filmSim":{"strength":80})",
         [](const DevelopParams& r) {
             EXPECT_EQ(r.grain, (Grain{0, 25, 50, 10, 0}));
             EXPECT_EQ(r.vignette, (PostCropVignette{0, 50, 50, -40, 0}));
             EXPECT_EQ(r.filmSim, (FilmSimulation{"", 80}));
         }},
        {R"("grain":[],"vignette":"x","bw":true,"halation":1,"diffusion":null,"filmSim":[1])",
         [](const DevelopParams& r) {
             // A group of another kind, null included, is skipped and its defaults remain. The
             // refusals tested further down come from members inside a real object.
             const DevelopParams d;
             EXPECT_EQ(r.grain, d.grain);
             EXPECT_EQ(r.vignette, d.vignette);
             EXPECT_EQ(r.bwEnabled, d.bwEnabled);
             EXPECT_EQ(r.halation, d.halation);
             EXPECT_EQ(r.diffusion, d.diffusion);
             EXPECT_EQ(r.filmSim, d.filmSim);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        c.check(lookRead(c.body));
    }
}

TEST(LookGroups, GroupsReadAtTheirDefaultsAreNotWrittenBack) {
    const DevelopParams r = lookRead(
        R"("halation":{"amount":0,"threshold":20},"diffusion":{"amount":0,"threshold":30},)"
        R"("filmSim":{"clut":"","strength":100},"profilLook":{"id":"","intensite":50})");
    const std::string t = toJson(r);
    for (const char* key : {"halation", "diffusion", "filmSim", "profilLook"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(lookContains(t, std::string("\"") + key + "\"")) << t;
    }
    DevelopParams back;
    ASSERT_TRUE(fromJson(t, &back, nullptr));
    // The 50 had no id beside it, so it was not written, and the second read gives the default
    // 100.
    EXPECT_EQ(back.profilLookIntensite, 100);
}

TEST(LookGroups, WrongKindsRefuseTheWholeTextAndLeaveTheDestination) {
    const char* bodies[] = {
        R"("cameraProfile":{"dcp":3})",
        R"("bw":{"enabled":1})",
        R"("grain":{"amount":"x"})",
        R"("grain":{"chroma":null})",
        R"("vignette":{"feather":true})",
        R"("filmSim":{"clut":5})",
        R"("filmSim":{"strength":"100"})",
        R"("halation":{"threshold":[20]})",
        R"("diffusion":{"amount":{}})",
    };
    // The destination starts from edited values, so a reader that reset or partly filled it before
    // refusing would be caught. The bodies hold no number of cameraProfile, because those fall
    // back to their defaults instead of refusing.
    const DevelopParams before = lookEdited();
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        DevelopParams p = before;
        std::string err;
        EXPECT_FALSE(fromJson(std::string("{\"v\":1,") + body + "}", &p, &err));
        EXPECT_EQ(err, kLookWrongKind);
        EXPECT_EQ(p, before);
    }
}

TEST(LookGroups, RenderingValuesThatAreNotObjectsAreRefusedByTheCheck) {
    const DevelopParams before = lookEdited();
    // These values reach the rendering's own check, so the message is not the wrong-kind one, and
    // null is not treated as an absent key.
    for (const char* value : {"null", "5", R"("texte")", "[1,2]"}) {
        SCOPED_TRACE(value);
        DevelopParams p = before;
        std::string err;
        EXPECT_FALSE(fromJson(std::string(R"({"v":1,"cameraProfile":{"boitierTramevoile":)") + value + "}}", &p, &err));
        EXPECT_EQ(err, "Version boîtier inconnue");
        EXPECT_EQ(p, before);
    }
}

// lookNested(2) gives "[[]]". The brackets balance, so the text is valid JSON at any positive
// depth, and a refusal is due to the depth alone.
std::string lookNested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Serialising or copying a JSON value recurses per level: a hostile text must be
// refused, not crash the reader.
TEST(LookGroups, DeeplyNestedRenderingValueIsRefusedWithoutCrashing) {
    const DevelopParams before = lookEdited();
    DevelopParams p = before;
    std::string err;
    // The three closing braces end the rendering, the cameraProfile and the record, so the text is
    // well formed. The expected message names the nesting and not the rendering.
    const std::string text =
        R"({"v":1,"cameraProfile":{"boitierTramevoile":{"version":13,"x":)" + lookNested(200000) + "}}}";
    EXPECT_FALSE(fromJson(text, &p, &err));
    EXPECT_EQ(err, "parametres de developpement illisibles : JSON trop imbrique");
    EXPECT_EQ(p, before);

    // A moderately nested value is an ordinary value.
    const std::string moderate = lookRenderingText({{"x", json::parse(lookNested(20))}});
    // Twenty levels inside "x" pass and come back unchanged; together with the 200,000 above they
    // bracket the limit without fixing its exact value.
    const DevelopParams r = lookRead(R"("cameraProfile":{"boitierTramevoile":)" + moderate + "}");
    EXPECT_EQ(r.cameraProfile.boitierTramevoile, moderate);
}

TEST(LookGroups, WriterLeavesOutARenderingTextItCannotEmbed) {
    // The first text is not JSON at all; the second is well formed but 200,001 levels deep, which
    // the writer has to notice before it copies or dumps the value.
    for (const std::string& bad : {std::string("{pas du json"), "[" + lookNested(200000) + "]"}) {
        // Only twelve characters go into the trace, since the second text is more than 400,000
        // long.
        SCOPED_TRACE(bad.substr(0, 12));
        DevelopParams p;
        p.cameraProfile.boitierTramevoile = bad;
        // An unrelated value shows that the rest of the record is still saved and can be read
        // back.
        p.exposure = 1.5;
        const std::string t = toJson(p);
        // With exceptions turned off, text that does not parse gives a discarded value, for which
        // is_object() is false, so the ASSERT reports it.
        const json j = json::parse(t, nullptr, false);
        ASSERT_TRUE(j.is_object());
        // The group itself is still written, as the rendering text is not empty; only the member
        // is missing.
        EXPECT_FALSE(j.at("cameraProfile").contains("boitierTramevoile"));
        DevelopParams back;
        std::string err;
        ASSERT_TRUE(fromJson(t, &back, &err)) << err;
        EXPECT_EQ(back.exposure, 1.5);
    }
}

}  // namespace
}  // namespace vantorel::engine
