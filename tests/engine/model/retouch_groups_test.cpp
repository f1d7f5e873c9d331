/*
 * Checks how heals and genFills travel between DevelopParams and JSON text, and when a fill layer
 * counts as usable. Input is built with retouchMask and pxText, read through readOk or fromJson,
 * and written output is inspected as parsed JSON. Reading has three levels of failure: a list
 * element that is not an object is skipped, a fill layer with unfit px or mask is dropped alone,
 * and a member of the wrong type refuses the whole text. A layer may also survive reading and
 * still be rejected by genFillUtilisable, so the tests check the two separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/model/base64.h"
#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

using nlohmann::json;

// Compared word for word in WrongKindsRefuseTheWholeText, so rewording the reader's message fails
// that test even when the refusal itself still works.
constexpr const char* kRetouchWrongKind =
    "parametres de developpement illisibles : un champ n'a pas le type attendu";

// Builds a mask whose weight count matches its size, which the usability and round-trip tests rely
// on. The weights differ from pixel to pixel, so a shifted or reordered mask compares unequal: 3
// by 2 gives 11, 48, 85, 122, 159, 196. Larger masks wrap at 256, so index 7 gives 270 - 256 = 14.
ops::RasterMaskData retouchMask(int w, int h) {
    ops::RasterMaskData m;
    m.width = w;
    m.height = h;
    for (int i = 0; i < w * h; ++i) m.weights.push_back(uint8_t(i * 37 + 11));
    return m;
}

// Takes a count of decoded bytes, not of characters. A layer needs side * side * 3 bytes, so 3
// fits side 1 and 12 fits side 2, while 11 is one byte short.
std::string pxText(size_t bytes) {
    std::vector<uint8_t> px(bytes);
    for (size_t i = 0; i < bytes; ++i) px[i] = uint8_t(i * 7 + 1);
    return base64Encode(px.data(), px.size());
}

// A refused text fails the calling test with the reader's message but does not stop it, because
// EXPECT_TRUE carries on. Callers therefore assert list sizes before they index into the result.
DevelopParams readOk(const std::string& text) {
    DevelopParams p;
    std::string err;
    EXPECT_TRUE(fromJson(text, &p, &err)) << err;
    return p;
}

// nlohmann::json keeps object keys sorted, so the dump() strings expected below are alphabetical
// whatever order toJson writes in.
json writtenObject(const DevelopParams& p) { return json::parse(toJson(p)); }

TEST(RetouchGroups, EmptyListsAreNotWrittenAndNonArraysReadEmpty) {
    const std::string text = toJson(DevelopParams());
    EXPECT_EQ(text.find("heals"), std::string::npos);
    EXPECT_EQ(text.find("genFills"), std::string::npos);

    // A heals or genFills value that is not an array reads as an empty list instead of refusing
    // the text. This leniency covers the list itself, not the members of its entries.
    for (const char* t : {R"({"v":1,"heals":{},"genFills":{}})", R"({"v":1,"heals":5,"genFills":"x"})",
                          R"({"v":1,"heals":[],"genFills":[]})"}) {
        SCOPED_TRACE(t);
        const DevelopParams p = readOk(t);
        EXPECT_TRUE(p.heals.empty());
        EXPECT_TRUE(p.genFills.empty());
    }
}

TEST(RetouchGroups, BareHealEntryReadsAsOldestGenerationAndWritesBackItsEightKeys) {
    // Only the empty object is an entry here; the number, string, null and array around it are
    // skipped without an error, which leaves one heal out of five elements.
    const DevelopParams p = readOk(R"({"v":1,"heals":[5,{},"x",null,[1]]})");
    ASSERT_EQ(p.heals.size(), 1u);
    const HealSpot& h = p.heals[0];
    HealSpot expected;
    // A missing render key reads as 0, while a HealSpot built in memory starts at 2. Reading it as
    // the in-memory default would turn old entries into new ones.
    expected.render = 0;
    EXPECT_EQ(h, expected);
    EXPECT_EQ(h.mode, 1);
    EXPECT_EQ(h.seed, 0u);

    const json heal = writtenObject(p)["heals"][0];
    // Render 0, seed 0 and an empty stroke are left out of the text, so an entry that never had
    // those keys does not gain them by being saved.
    EXPECT_EQ(heal.dump(),
              R"({"cx":0.5,"cy":0.5,"dx":0.08,"dy":0.0,"feather":0.5,"mode":"heal","opacity":100.0,"radius":0.05})");
}

TEST(RetouchGroups, HealEntriesRoundTrip) {
    DevelopParams p;
    HealSpot fresh;  // a new entry: generation 2
    p.heals.push_back(fresh);
    HealSpot clone;
    clone.mode = 0;
    clone.cx = 0.125;
    clone.cy = 0.75;
    clone.radius = 0.01;
    clone.dx = -0.2;
    clone.dy = 0.3;
    clone.feather = 1;
    // An opacity of 250 must come back unchanged by the final comparison, so neither the writer
    // nor the reader may clamp it.
    clone.opacity = 250;
    clone.stroke = {{0.1, 0.2}, {0.15, 0.25}, {0.3, 0.0}};
    clone.render = 1;
    p.heals.push_back(clone);
    HealSpot synth;
    synth.mode = 2;
    // Above 2147483647, the largest signed 32-bit value, so passing the seed through a signed int
    // would change it.
    synth.seed = 4000000000u;
    synth.render = 0;
    p.heals.push_back(synth);

    const std::string text = toJson(p);
    const json heals = json::parse(text)["heals"];
    ASSERT_EQ(heals.size(), 3u);
    // The generation has to be written when it is 2, although that is the in-memory default,
    // because its absence means 0 to the reader.
    EXPECT_EQ(heals[0]["render"], 2);
    EXPECT_FALSE(heals[0].contains("seed"));
    EXPECT_FALSE(heals[0].contains("stroke"));
    EXPECT_EQ(heals[1]["mode"], "clone");
    EXPECT_EQ(heals[1]["stroke"].dump(), R"([{"x":0.1,"y":0.2},{"x":0.15,"y":0.25},{"x":0.3,"y":0.0}])");
    EXPECT_EQ(heals[2]["mode"], "synth");
    EXPECT_FALSE(heals[2].contains("render"));
    // Searches the raw text because a parsed comparison would also accept the seed in exponent
    // form.
    EXPECT_NE(text.find(R"("seed":4000000000)"), std::string::npos);

    EXPECT_EQ(readOk(text).heals, p.heals);
}

// Unknown mode names, including a different case or an empty string, fall back to heal, which is
// 1. Integer members accept numbers and booleans: fractions are cut, so 2.9 gives 2, true gives 1,
// and values outside the range stop at its ends, so -5 gives 0 and 1e12 gives 4294967295.
TEST(RetouchGroups, HealModeAndIntegerMembers) {
    struct Case {
        const char* entry;
        int mode;
        uint32_t seed;
        int render;
    } cases[] = {
        {R"({"mode":"clone"})", 0, 0, 0},
        {R"({"mode":"synth","seed":2.9})", 2, 2, 0},
        {R"({"mode":"Clone","seed":true})", 1, 1, 0},
        {R"({"mode":"","render":1.7})", 1, 0, 1},
        {R"({"mode":"heal","render":true,"seed":-5})", 1, 0, 1},
        {R"({"seed":1e12,"render":2})", 1, 4294967295u, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const DevelopParams p = readOk(std::string(R"({"v":1,"heals":[)") + c.entry + "]}");
        ASSERT_EQ(p.heals.size(), 1u);
        EXPECT_EQ(p.heals[0].mode, c.mode);
        EXPECT_EQ(p.heals[0].seed, c.seed);
        EXPECT_EQ(p.heals[0].render, c.render);
    }

    DevelopParams odd;
    odd.heals.resize(1);
    // The writer has the same fallback as the reader: a mode outside the known ones is written as
    // heal, so the text stays readable.
    odd.heals[0].mode = 7;
    EXPECT_EQ(writtenObject(odd)["heals"][0]["mode"], "heal");

    // A stroke that is not an array reads as no stroke, whereas in an array each object is a point
    // and its missing coordinates become 0.
    const DevelopParams noStroke = readOk(R"({"v":1,"heals":[{"stroke":{}},{"stroke":[{},{"y":0.5}]}]})");
    ASSERT_EQ(noStroke.heals.size(), 2u);
    EXPECT_TRUE(noStroke.heals[0].stroke.empty());
    EXPECT_EQ(noStroke.heals[1].stroke, (std::vector<HealStrokePoint>{{0, 0}, {0, 0.5}}));
}

TEST(RetouchGroups, WrongKindsRefuseTheWholeText) {
    const char* cases[] = {
        R"({"v":1,"heals":[{"mode":2}]})",
        R"({"v":1,"heals":[{"cx":"0.5"}]})",
        R"({"v":1,"heals":[{"opacity":null}]})",
        R"({"v":1,"heals":[{"seed":"1"}]})",
        R"({"v":1,"heals":[{"render":null}]})",
        R"({"v":1,"heals":[{"stroke":[[0.1,0.2]]}]})",
        R"({"v":1,"heals":[{"stroke":[{"x":0.1},5]}]})",
        R"({"v":1,"heals":[{"stroke":[{"x":"0.1"}]}]})",
        R"({"v":1,"genFills":[{"model":5,"side":1,"px":"AAAA"}]})",
        R"({"v":1,"genFills":[{"side":"1","px":"AAAA"}]})",
        R"({"v":1,"genFills":[{"ws":true,"side":1,"px":"AAAA"}]})",
        // Members are checked before px decides whether the layer is kept.
        R"({"v":1,"genFills":[{"wx":null}]})",
    };
    for (const char* t : cases) {
        SCOPED_TRACE(t);
        DevelopParams p;
        // The record starts with non-default content so that a reader which cleared it, or filled
        // it in before finding the bad member, would fail the comparison with before.
        p.heals.resize(2);
        p.exposure = 1.5;
        const DevelopParams before = p;
        std::string err;
        EXPECT_FALSE(fromJson(t, &p, &err));
        EXPECT_EQ(err, kRetouchWrongKind);
        EXPECT_EQ(p, before);
    }
}

TEST(RetouchGroups, GenFillLayerReading) {
    const std::string mask = ops::encodeRasterMask(retouchMask(3, 2));
    std::string badMask = mask;
    // Changes one character while keeping the length. The conditional guarantees a real change,
    // since writing a fixed letter could leave the mask intact if that letter was already there.
    badMask[badMask.size() - 6] = badMask[badMask.size() - 6] == 'A' ? 'B' : 'A';
    // Layers that do not hold together are dropped while the text itself still reads. An absent
    // mask is accepted, but one that is present and null, empty, of another type or undecodable
    // costs the layer. A numeric px also only drops the layer, unlike a null wx, which refuses the
    // whole text.
    struct Case {
        std::string layer;
        bool kept;
    } cases[] = {
        {R"({"side":2,"px":")" + pxText(12) + R"("})", true},
        {R"({"side":2.9,"px":")" + pxText(12) + R"("})", true},
        {R"({"side":2,"px":")" + pxText(11) + R"("})", false},
        {R"({"side":2,"px":""})", false},
        {R"({"side":0,"px":""})", false},
        {R"({"px":""})", false},
        {R"({"side":2})", false},
        {R"({"side":2,"px":12})", false},
        {R"({"side":1,"px":"AAA A"})", false},
        {R"({"side":1,"px":"AA\nAA"})", false},
        {R"({"side":1,"px":"AAA="})", false},  // 2 bytes
        {R"({"side":1,"px":"A=AA"})", false},
        // 2147483650² × 3 wraps to exactly 12 in 32-bit arithmetic.
        {R"({"side":2147483650,"px":")" + pxText(12) + R"("})", false},
        // 65536² × 3 wraps to 0.
        {R"({"side":65536,"px":""})", false},
        {R"({"side":1e10,"px":")" + pxText(3) + R"("})", false},
        {R"({"side":true,"px":")" + pxText(3) + R"("})", true},
        {R"({"side":1,"px":")" + pxText(3) + R"(","mask":")" + mask + R"("})", true},
        {R"({"side":1,"px":")" + pxText(3) + R"(","mask":5})", false},
        {R"({"side":1,"px":")" + pxText(3) + R"(","mask":null})", false},
        {R"({"side":1,"px":")" + pxText(3) + R"(","mask":""})", false},
        {R"({"side":1,"px":")" + pxText(3) + R"(","mask":")" + badMask + R"("})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const DevelopParams p = readOk(R"({"v":1,"genFills":[)" + c.layer + "]}");
        ASSERT_EQ(p.genFills.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            // Widening side to size_t before multiplying keeps this check from wrapping as the
            // 32-bit cases above would.
            EXPECT_EQ(p.genFills[0].px.size(), size_t(p.genFills[0].side) * p.genFills[0].side * 3);
        }
    }

    const DevelopParams withMask = readOk(R"({"v":1,"genFills":[{"side":1,"px":")" + pxText(3) +
                                          R"(","mask":")" + mask + R"("}]})");
    ASSERT_EQ(withMask.genFills.size(), 1u);
    EXPECT_EQ(withMask.genFills[0].mask, retouchMask(3, 2));
    const DevelopParams noMask = readOk(R"({"v":1,"genFills":[{"side":1,"px":")" + pxText(3) + R"("}]})");
    ASSERT_EQ(noMask.genFills.size(), 1u);
    EXPECT_EQ(noMask.genFills[0].mask, ops::RasterMaskData());
}

TEST(RetouchGroups, BrokenLayerIsDroppedBetweenGoodOnes) {
    // The second layer has characters outside the base64 alphabet and the third element is a bare
    // number. Both vanish, and the layers around them keep their order.
    const std::string text = R"({"v":1,"genFills":[{"side":1,"px":")" + pxText(3) + R"(","model":"a"},)" +
                             R"({"side":1,"px":"@@@@","model":"b"},7,)" + R"({"side":2,"px":")" + pxText(12) +
                             R"(","model":"c"}]})";
    const DevelopParams p = readOk(text);
    ASSERT_EQ(p.genFills.size(), 2u);
    EXPECT_EQ(p.genFills[0].model, "a");
    EXPECT_EQ(p.genFills[1].model, "c");
}

TEST(RetouchGroups, GenFillLayersRoundTrip) {
    DevelopParams p;
    GenFillSettings a;
    a.side = 2;
    a.px = {0, 1, 2, 3, 4, 5, 250, 251, 252, 253, 254, 255};
    a.wx = 0.25;
    a.wy = -0.125;
    a.ws = 0.5;
    // The accented letter checks that non-ASCII text survives both directions.
    a.model = "diffusion-modèle 2";
    a.mask = retouchMask(4, 3);
    p.genFills.push_back(a);
    GenFillSettings unusable;  // kept and written though the engine skips it
    unusable.side = 1;
    unusable.px = {9, 8, 7};
    unusable.wx = 0.5;
    p.genFills.push_back(unusable);

    const std::string text = toJson(p);
    const json fills = json::parse(text)["genFills"];
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]["px"], base64Encode(a.px.data(), a.px.size()));
    EXPECT_TRUE(fills[0]["side"].is_number_unsigned());
    EXPECT_EQ(fills[0]["mask"], ops::encodeRasterMask(a.mask));
    // The bytes 9, 8, 7 encode to CQgH. An empty mask leaves no mask key, because a mask key
    // holding an empty string would make the reader drop the layer.
    EXPECT_EQ(fills[1].dump(), R"({"model":"","px":"CQgH","side":1,"ws":0.0,"wx":0.5,"wy":0.0})");
    EXPECT_NE(text.find("\"genFills\":["), std::string::npos);  // the quick presence test looks for this key

    const DevelopParams back = readOk(text);
    EXPECT_EQ(back.genFills, p.genFills);
    EXPECT_FALSE(ops::genFillUtilisable(back.genFills[1]));
}

TEST(RetouchGroups, LayerMaskIsWrittenWithoutCompanions) {
    DevelopParams p;
    GenFillSettings g;
    g.side = 1;
    g.px = {1, 2, 3};
    g.ws = 1;
    g.mask = retouchMask(2, 2);
    // The bord and rustines members exist in the in-memory mask but have no place in a layer's
    // JSON, so a layer carrying them does not round-trip in full.
    g.mask.bord = 40;
    g.mask.rustines.push_back({{0.1, 0.1, 0.5, 0.5}, 2, 1, {3, 4}});
    p.genFills.push_back(g);
    const json layer = writtenObject(p)["genFills"][0];
    EXPECT_TRUE(layer.contains("mask"));
    EXPECT_FALSE(layer.contains("rustines"));
    EXPECT_FALSE(layer.contains("bord"));
}

TEST(RetouchGroups, LayerWithAMismatchedMaskNeverBecomesUsable) {
    DevelopParams p;
    GenFillSettings g;
    g.side = 1;
    g.px = {1, 2, 3};
    g.ws = 0.5;
    g.mask = retouchMask(3, 2);
    // Leaves 5 weights for a 3 by 2 mask that needs 6.
    g.mask.weights.pop_back();
    p.genFills.push_back(g);
    ASSERT_FALSE(ops::genFillUtilisable(g));
    // Either outcome passes: the layer is dropped on reading, or kept and still unusable. What
    // must not happen is the bad mask being silently left out, since a layer without a mask is
    // usable and the fill would become active.
    for (const GenFillSettings& back : readOk(toJson(p)).genFills) EXPECT_FALSE(ops::genFillUtilisable(back));
}

// JSON has no NaN or infinity, and nlohmann::json dumps them as null, which the reader refuses for
// these members. The writer must therefore substitute values that keep the text readable and the
// entry without effect: a heal comes back with opacity 0, and a fill comes back unusable. Both
// entries stay in their lists.
TEST(RetouchGroups, NonFiniteValuesAreWrittenSoTheEntryStaysInactive) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DevelopParams p;
    p.heals.resize(1);
    p.heals[0].cx = nan;
    GenFillSettings g;
    g.side = 1;
    g.px = {1, 2, 3};
    g.ws = 0.5;
    g.wx = std::numeric_limits<double>::infinity();
    p.genFills.push_back(g);
    ASSERT_FALSE(ops::genFillUtilisable(g));

    const DevelopParams back = readOk(toJson(p));
    ASSERT_EQ(back.heals.size(), 1u);
    EXPECT_EQ(back.heals[0].opacity, 0);
    ASSERT_EQ(back.genFills.size(), 1u);
    EXPECT_FALSE(ops::genFillUtilisable(back.genFills[0]));
}

TEST(RetouchGroups, GenFillUsability) {
    GenFillSettings base;
    base.side = 2;
    base.px.assign(12, 128);
    base.wx = 0.1;
    base.wy = 0.2;
    base.ws = 0.3;
    // The window must overlap the image: with ws 0.3, a wx of -0.3 ends exactly at the left edge
    // and is refused, while -0.29 leaves 0.01 inside and passes. For the largest side, side * side
    // * 3 is about 5.5e19, beyond even 64 bits, so a plain widened product is not enough in
    // general.
    struct Case {
        const char* name;
        void (*change)(GenFillSettings&);
        bool usable;
    } cases[] = {
        {"base", [](GenFillSettings&) {}, true},
        {"side 0", [](GenFillSettings& g) { g.side = 0; g.px.clear(); }, false},
        {"px short", [](GenFillSettings& g) { g.px.pop_back(); }, false},
        {"side wrapping to the px size in 32 bits", [](GenFillSettings& g) { g.side = 2147483650u; }, false},
        {"side wrapping to 0", [](GenFillSettings& g) { g.side = 65536; g.px.clear(); }, false},
        {"largest side", [](GenFillSettings& g) { g.side = 4294967295u; }, false},
        {"ws 0", [](GenFillSettings& g) { g.ws = 0; }, false},
        {"window left of the image", [](GenFillSettings& g) { g.wx = -0.3; }, false},
        {"window partly left", [](GenFillSettings& g) { g.wx = -0.29; }, true},
        {"window above the image", [](GenFillSettings& g) { g.wy = -0.4; }, false},
        {"wx 1", [](GenFillSettings& g) { g.wx = 1; }, false},
        {"wy 1", [](GenFillSettings& g) { g.wy = 1; }, false},
        {"ws NaN", [](GenFillSettings& g) { g.ws = std::nan(""); }, false},
        {"ws infinite", [](GenFillSettings& g) { g.ws = std::numeric_limits<double>::infinity(); }, false},
        {"wx -infinite", [](GenFillSettings& g) { g.wx = -std::numeric_limits<double>::infinity(); }, false},
        {"mask matching", [](GenFillSettings& g) { g.mask = retouchMask(5, 4); }, true},
        {"mask short", [](GenFillSettings& g) { g.mask = retouchMask(5, 4); g.mask.weights.pop_back(); }, false},
        {"mask without size counts as empty", [](GenFillSettings& g) { g.mask.weights = {1, 2}; }, true},
        {"mask without weights counts as empty", [](GenFillSettings& g) { g.mask.width = g.mask.height = 9; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters a fresh copy, so changes do not add up from one case to the next.
        GenFillSettings g = base;
        c.change(g);
        EXPECT_EQ(ops::genFillUtilisable(g), c.usable);
    }
}

}  // namespace
}  // namespace vantorel::engine
