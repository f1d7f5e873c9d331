/*
 * Checks how the local masks of a develop record are written to JSON text and read back. The
 * helpers go through the complete record functions toJson and fromJson, so a mask travels as an
 * element of the "masks" array, and the expectations bear on the parsed output or on the mask read
 * from a hand-written text. One densely filled mask feeds the round-trip, key and refusal tests.
 * The other tests use near-default masks or small texts to show what is left out, what falls back
 * and what refuses the text.
 */
#include "engine/model/local_mask.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

using LmJson = nlohmann::json;
using LmType = LocalMask::Type;
using LmOp = LocalMask::ComponentOp;

const char* const kLocalMaskWrongKind = "parametres de developpement illisibles : un champ n'a pas le type attendu";

// The "masks" array of the written record.
LmJson lmWrittenMasks(const std::vector<LocalMask>& masks) {
    // Parsing the written text again makes the checks independent of spacing and number layout.
    // at() throws when "masks" is missing, so the key must be there even for an empty list.
    DevelopParams p;
    p.masks = masks;
    const LmJson root = LmJson::parse(toJson(p));
    return root.at("masks");
}

// Reads a text whose "masks" value is given; fails the test when refused.
std::vector<LocalMask> lmReadMasks(const std::string& masksValue) {
    DevelopParams p;
    std::string err;
    // EXPECT is used because the function returns a value; ASSERT only compiles in functions
    // returning void.
    EXPECT_TRUE(fromJson(R"({"v":1,"masks":)" + masksValue + "}", &p, &err)) << err;
    return p.masks;
}

LocalMask lmReadOne(const std::string& maskObject) {
    const std::vector<LocalMask> masks = lmReadMasks("[" + maskObject + "]");
    // When the count read is not one, a default mask is returned, so no caller indexes an empty
    // vector.
    return masks.size() == 1 ? masks[0] : LocalMask{};
}

// nlohmann::json keeps object keys sorted by default, not in insertion order, so lists compared
// with this result must be alphabetical.
std::vector<std::string> lmKeysOf(const LmJson& o) {
    std::vector<std::string> keys;
    for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
    return keys;
}

ops::RasterMaskData lmRasterOf(int w, int h, uint8_t base) {
    ops::RasterMaskData r;
    r.width = w;
    r.height = h;
    r.weights.resize(size_t(w) * h);
    // The sum is cut to eight bits: with base 200 the sample at index 8 is 200 + 56 = 256, stored
    // as 0. Neighbouring samples differ, which makes a shifted plane visible.
    for (size_t i = 0; i < r.weights.size(); ++i) r.weights[i] = uint8_t(base + 7 * i);
    return r;
}

TEST(LocalMaskJson, DefaultRecordHasAnEmptyList) {
    EXPECT_EQ(lmWrittenMasks({}), LmJson::array());
    EXPECT_TRUE(lmReadMasks("[]").empty());
    // A "masks" value that is not an array counts as an empty list and does not refuse the text.
    EXPECT_TRUE(lmReadMasks("{}").empty());
    EXPECT_TRUE(lmReadMasks("5").empty());
    DevelopParams p;
    ASSERT_TRUE(fromJson(R"({"v":1})", &p, nullptr));
    EXPECT_TRUE(p.masks.empty());
    // Elements that are not objects are skipped.
    EXPECT_EQ(lmReadMasks(R"([1, "x", null, [], {"opacity": 40}])").size(), 1u);
}

// The key list is compared exactly, so a new key written unconditionally fails here. "name",
// "visible", "raster", "components" and "effets" are absent because the mask holds their defaults.
TEST(LocalMaskJson, DefaultMaskWritesExactlyTheAlwaysPresentKeys) {
    const LmJson m = lmWrittenMasks({LocalMask{}}).at(0);
    const std::vector<std::string> expected = {
        "adjust", "cx",      "cy",     "dabs",     "feather",     "hueDeg",      "hueRange", "inverted",
        "lumFeather", "lumMax", "lumMin", "opacity", "rangeLumMax", "rangeLumMin", "rx",       "ry",
        "satMin", "type",    "x1",     "x2",       "y1",          "y2"};
    EXPECT_EQ(lmKeysOf(m), expected);
    EXPECT_EQ(m.at("type"), "linear");
    EXPECT_EQ(m.at("dabs"), LmJson::array());
    EXPECT_EQ(m.at("adjust"), (LmJson{{"clarity", 0.0}, {"contrast", 0.0}, {"exposure", 0.0}, {"highlights", 0.0},
                                    {"saturation", 0.0}, {"shadows", 0.0}, {"temperature", 0.0}}));
    EXPECT_EQ(lmReadOne(m.dump()), LocalMask{});
    EXPECT_EQ(lmReadOne("{}"), LocalMask{});
}

// The type is Depth because the "depth" object is written for that type only; with another type
// the depth members would be lost and the round trip would fail.
LocalMask lmFullMask() {
    LocalMask m;
    m.type = LmType::Depth;
    m.inverted = true;
    m.opacity = 62.5;
    m.name = "Ciel \xC3\xA9t\xC3\xA9";
    m.visible = false;
    m.x1 = 0.1;
    m.y1 = 0.2;
    m.x2 = 0.3;
    m.y2 = 0.4;
    m.cx = 0.45;
    m.cy = 0.55;
    m.rx = 0.2;
    m.ry = 0.25;
    m.feather = 0.75;
    // The order is x, y, radius, hardness, flow, density, erase. The second dab keeps flow 1,
    // density 1 and no erase, which are the defaults, so the writer drops those three keys for it.
    m.dabs = {{0.2, 0.3, 0.01, 0.8, 0.5, 0.7, true}, {0.4, 0.5, 0.05, 0.5, 1, 1, false}};
    m.lumMin = 0.2;
    m.lumMax = 0.9;
    m.lumFeather = 0.05;
    m.hueDeg = 200;
    m.hueRange = 45;
    m.satMin = 0.2;
    m.raster = lmRasterOf(16, 9, 3);
    ops::RasterRustine r;
    r.rect = {0.25, 0.5, 0.5, 0.75};
    r.width = 8;
    r.height = 4;
    r.weights = lmRasterOf(8, 4, 90).weights;
    ops::rasterMaskAjouterRustine(&m.raster, r);
    m.raster.bord = 25;
    m.rangeLumMin = 0.1;
    m.rangeLumMax = 0.8;
    // Both components set only the shape members of their own type, since the writer stores no
    // others for them and such values would not come back.
    LocalMask::Component brush;
    brush.type = LmType::Brush;
    brush.op = LmOp::Sub;
    brush.invert = true;
    brush.dabs = {{0.5, 0.5, 0.1, 0.2, 0.3, 0.4, false}};
    LocalMask::Component raster;
    raster.type = LmType::Raster;
    raster.op = LmOp::Inter;
    raster.raster = lmRasterOf(5, 5, 200);
    raster.raster.bord = -12;
    m.components = {brush, raster};
    m.featherRadius = 30;
    m.edgeAmount = -20;
    // The order is map, mapHash, min, max, feather, then x, y and radius of the volume.
    m.depth = {"/photos/.profondeur/a.png", "0123456789abcdef", 0.3, 0.6, 0.2, {0.4, 0.6, 0.5}};
    m.adjust = {1.5, -20, 10, 5, -30, 12, 40, {{0, 10}, {128, 140}, {255, 250}}, 120, 40, 50, -25, 10};
    // The order is amount, size, frequency, tonal, chroma, unlike the alphabetical order of the
    // written text.
    m.effets.grain = {20, 30, 60, 10, 5};
    m.effets.halation = {15, 25};
    m.effets.diffusion = {10, 35};
    m.effets.atmosphere = {40, 80, 200, 20, true};
    m.effets.deflou = {true, 60};
    return m;
}

TEST(LocalMaskJson, EveryMemberRoundTrips) {
    LocalMask hiddenRadial = lmFullMask();
    hiddenRadial.type = LmType::Radial;
    hiddenRadial.depth = {};  // not written for other types
    LocalMask rawName;
    // The bytes FF and FE occur nowhere in valid UTF-8, and nlohmann's default dump throws on such
    // text, so the writer needs its own way to carry them. The length 13 takes in the terminating
    // zero of the 12-byte literal, so a zero byte makes the trip as well.
    rawName.name = std::string("bad \xFF\xFE bytes", 13);
    for (const LocalMask& m : {lmFullMask(), hiddenRadial, rawName}) {
        SCOPED_TRACE(localMaskTypeText(m.type));
        DevelopParams p;
        // The default mask comes second so that values carried over from the first element while
        // reading would show as a difference.
        p.masks = {m, LocalMask{}};
        const std::string text = toJson(p);
        DevelopParams back;
        std::string err;
        ASSERT_TRUE(fromJson(text, &back, &err)) << err;
        EXPECT_EQ(back.masks, p.masks);
        EXPECT_EQ(toJson(back), text);
    }
    // Rasters read back are prepared for their bord.
    DevelopParams p;
    p.masks = {lmFullMask()};
    DevelopParams back;
    ASSERT_TRUE(fromJson(toJson(p), &back, nullptr));
    // lmFullMask assigns bord directly and prepares nothing, so the 25 in bordPrepare can only
    // come from the reader. The softened plane has as many samples as the grid, and the rustine
    // gets a softened plane of its own.
    EXPECT_EQ(back.masks[0].raster.bordPrepare, 25);
    EXPECT_EQ(back.masks[0].raster.weightsFlous.size(), 16u * 9u);
    ASSERT_EQ(back.masks[0].raster.rustinesFloues.size(), 1u);
}

TEST(LocalMaskJson, OptionalKeysAppearOnlyWhenSet) {
    const LmJson full = lmWrittenMasks({lmFullMask()}).at(0);
    EXPECT_EQ(full.at("name"), "Ciel \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(full.at("visible"), false);
    EXPECT_EQ(full.at("featherRadius"), 30.0);
    EXPECT_EQ(full.at("edgeAmount"), -20.0);
    EXPECT_TRUE(full.at("raster").is_string());
    EXPECT_EQ(full.at("rustines").size(), 1u);
    EXPECT_EQ(full.at("bord"), 25.0);
    // A braced list whose items are all pairs starting with a string becomes a JSON object, so the
    // full "depth" object is compared and an extra key would fail.
    EXPECT_EQ(full.at("depth"), (LmJson{{"feather", 0.2},
                                      {"map", "/photos/.profondeur/a.png"},
                                      {"mapHash", "0123456789abcdef"},
                                      {"max", 0.6},
                                      {"min", 0.3},
                                      {"volume", {{"radius", 0.5}, {"x", 0.4}, {"y", 0.6}}}}));
    EXPECT_EQ(full.at("adjust").at("curve"), LmJson::parse("[[0.0,10.0],[128.0,140.0],[255.0,250.0]]"));
    EXPECT_EQ(full.at("adjust").at("tcRange"), 40.0);
    EXPECT_EQ(full.at("dabs").at(0),
              (LmJson{{"density", 0.7}, {"erase", true}, {"flow", 0.5}, {"hardness", 0.8}, {"radius", 0.01},
                    {"x", 0.2}, {"y", 0.3}}));
    EXPECT_EQ(full.at("dabs").at(1), (LmJson{{"hardness", 0.5}, {"radius", 0.05}, {"x", 0.4}, {"y", 0.5}}));
    EXPECT_EQ(full.at("effets"), LmJson::parse(R"({
        "atmosphere": {"brume": true, "densite": 40.0, "etendue": 80.0, "saturation": 20.0, "teinte": 200.0},
        "deflou": {"actif": true, "force": 60.0},
        "diffusion": {"amount": 10.0, "threshold": 35.0},
        "grain": {"amount": 20.0, "chroma": 5.0, "frequency": 60.0, "size": 30.0, "tonal": 10.0},
        "halation": {"amount": 15.0, "threshold": 25.0}})"));

    // A depth mask with volume radius 0 and no map hash; a radial mask with
    // depth members set writes no "depth".
    LocalMask depth;
    depth.type = LmType::Depth;
    depth.depth.min = 0.3;
    LocalMask radial;
    radial.type = LmType::Radial;
    radial.depth.min = 0.3;
    const LmJson two = lmWrittenMasks({depth, radial});
    // "map" is written even when empty, whereas "mapHash" and "volume" disappear. The 0.1 and 0.5
    // are the defaults of feather and max.
    EXPECT_EQ(two.at(0).at("depth"), (LmJson{{"feather", 0.1}, {"map", ""}, {"max", 0.5}, {"min", 0.3}}));
    EXPECT_FALSE(two.at(1).contains("depth"));
    EXPECT_EQ(lmReadOne(two.at(1).dump()).depth.min, 0);

    // Effects: only the members that differ, a threshold alone brings its pair.
    LocalMask effets;
    effets.effets.halation.threshold = 10;
    effets.effets.atmosphere.teinte = 100;
    effets.effets.deflou.force = 50;
    EXPECT_EQ(lmWrittenMasks({effets}).at(0).at("effets"), LmJson::parse(R"({
        "atmosphere": {"teinte": 100.0}, "deflou": {"force": 50.0},
        "halation": {"amount": 0.0, "threshold": 10.0}})"));
}

TEST(LocalMaskJson, ComponentsWriteTheShapeKeysOfTheirType) {
    // Type 9 is no named type and is written with the keys of Linear. Raster and Depth show no
    // shape key here: the raster has no weights to encode, and a component stores no depth
    // members.
    struct Case {
        LmType type;
        std::vector<std::string> keys;
    } cases[] = {
        {LmType::Linear, {"op", "type", "x1", "x2", "y1", "y2"}},
        {LmType::Radial, {"cx", "cy", "feather", "op", "rx", "ry", "type"}},
        {LmType::Brush, {"dabs", "op", "type"}},
        {LmType::Luminance, {"lumFeather", "lumMax", "lumMin", "op", "type"}},
        {LmType::Color, {"hueDeg", "hueRange", "op", "satMin", "type"}},
        {LmType::Raster, {"op", "type"}},
        {LmType::Depth, {"op", "type"}},
        {static_cast<LmType>(9), {"op", "type", "x1", "x2", "y1", "y2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        LocalMask m;
        LocalMask::Component comp;
        comp.type = c.type;
        m.components = {comp};
        const LmJson o = lmWrittenMasks({m}).at(0).at("components").at(0);
        EXPECT_EQ(lmKeysOf(o), c.keys);
        EXPECT_EQ(o.at("op"), "add");
    }
    LocalMask m;
    LocalMask::Component comp;
    comp.type = LmType::Raster;
    // "invert" appears only when true, and operation 7, which has no name, is written as "add".
    comp.invert = true;
    comp.op = static_cast<LmOp>(7);
    comp.raster = lmRasterOf(3, 3, 0);
    m.components = {comp};
    const LmJson o = lmWrittenMasks({m}).at(0).at("components").at(0);
    EXPECT_EQ(lmKeysOf(o), (std::vector<std::string>{"invert", "op", "raster", "type"}));
    EXPECT_EQ(o.at("op"), "add");
}

TEST(LocalMaskJson, NamesOfTypesAndOperations) {
    // Names are matched exactly, so "Radial" with a capital and the unknown "ellipse" both read as
    // Linear. Masks and components share the same names.
    struct Case {
        const char* text;
        LmType type;
    } types[] = {{"linear", LmType::Linear}, {"radial", LmType::Radial},       {"brush", LmType::Brush},
                 {"luminance", LmType::Luminance}, {"color", LmType::Color}, {"raster", LmType::Raster},
                 {"depth", LmType::Depth},   {"Radial", LmType::Linear},       {"ellipse", LmType::Linear},
                 {"", LmType::Linear}};
    for (const Case& c : types) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lmReadOne(std::string(R"({"type":")") + c.text + "\"}").type, c.type);
        EXPECT_EQ(lmReadOne(std::string(R"({"components":[{"type":")") + c.text + "\"}]}").components.at(0).type,
                  c.type);
    }
    LocalMask nine;
    nine.type = static_cast<LmType>(9);
    EXPECT_EQ(lmWrittenMasks({nine}).at(0).at("type"), "linear");

    // "intersect" is not taken for "inter", nor "Sub" for "sub"; both fall back to Add instead of
    // refusing the text.
    struct OpCase {
        const char* text;
        LmOp op;
    } ops[] = {{"add", LmOp::Add}, {"sub", LmOp::Sub}, {"inter", LmOp::Inter}, {"intersect", LmOp::Add}, {"Sub", LmOp::Add}};
    for (const OpCase& c : ops) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lmReadOne(std::string(R"({"components":[{"op":")") + c.text + "\"}]}").components.at(0).op, c.op);
    }
    const LocalMask noOp = lmReadOne(R"({"components":[{}]})");
    EXPECT_EQ(noOp.components.at(0), LocalMask::Component{});
}

TEST(LocalMaskJson, ReadingFallsBackPerKey) {
    EXPECT_TRUE(lmReadOne(R"({"visible":true})").visible);
    EXPECT_FALSE(lmReadOne(R"({"visible":false})").visible);

    // Two of the four entries survive: the number and the text are skipped, while the empty object
    // is a dab made of defaults.
    const LocalMask dab = lmReadOne(R"({"dabs":[{"x":0.2,"y":0.3}, 4, "x", {}]})");
    ASSERT_EQ(dab.dabs.size(), 2u);
    EXPECT_EQ(dab.dabs[0], (LocalMask::BrushDab{0.2, 0.3, 0.05, 0.5, 1, 1, false}));
    EXPECT_EQ(dab.dabs[1], LocalMask::BrushDab{});

    const LocalMask curve = lmReadOne(R"({"adjust":{"curve":[[0,0],[128,150,3],"x",[255,255],[1,"2"]]}})");
    // A point needs exactly two numbers. [128,150,3] has three, "x" is no array and [1,"2"] holds
    // a text, so these are dropped one by one; inside a curve a wrong kind does not refuse the
    // record.
    EXPECT_EQ(curve.adjust.curve, (std::vector<CurvePoint>{{0, 0}, {255, 255}}));

    EXPECT_EQ(lmReadOne(R"({"effets":{"grain":{}}})").effets, LocalMask::Effets{});
    const LocalMask grain = lmReadOne(R"({"effets":{"grain":{"amount":10}}})");
    EXPECT_EQ(grain.effets.grain, (LocalMask::Effets::GrainMasque{10, 25, 50, 0, 0}));
    EXPECT_EQ(lmWrittenMasks({grain}).at(0).at("effets"),
              LmJson::parse(R"({"grain":{"amount":10.0,"frequency":50.0,"size":25.0}})"));

    // Containers of another kind are ignored, their members keep the defaults.
    const LocalMask lenient = lmReadOne(
        R"({"dabs":5,"components":{},"adjust":[],"depth":"x","effets":3,"opacity":40,
            "raster":12,"rustines":{},"bord":"3"})");
    // Only opacity differs from the default, which shows that an ignored container does not stop
    // other keys from being read.
    LocalMask expected;
    expected.opacity = 40;
    EXPECT_EQ(lenient, expected);
    EXPECT_EQ(lmReadOne(R"({"effets":{"grain":5,"deflou":[]},"depth":{"volume":7,"min":0.2}})").effets,
              LocalMask::Effets{});
    EXPECT_EQ(lmReadOne(R"({"depth":{"volume":{},"min":0.2}})").depth.min, 0.2);

    // Values are kept as stored, out of range included; integers read as numbers.
    const LocalMask wild = lmReadOne(R"({"opacity":250,"feather":-3,"x1":2,"featherRadius":1000})");
    EXPECT_EQ(wild.opacity, 250);
    EXPECT_EQ(wild.feather, -3);
    EXPECT_EQ(wild.x1, 2);
    EXPECT_EQ(wild.featherRadius, 1000);
}

// A scalar of the wrong kind refuses the text, unlike the ignored containers of the previous test.
// Nothing is converted: 1 is not a boolean, "50" is not a number, and null counts as a wrong kind,
// not as a missing key.
TEST(LocalMaskJson, WrongKindsRefuseTheWholeText) {
    const char* const cases[] = {
        R"({"opacity":"50"})",
        R"({"inverted":1})",
        R"({"visible":null})",
        R"({"name":5})",
        R"({"type":3})",
        R"({"x1":true})",
        R"({"dabs":[{"erase":"yes"}]})",
        R"({"dabs":[{"radius":null}]})",
        R"({"adjust":{"exposure":"1"}})",
        R"({"adjust":{"tcRange":false}})",
        R"({"depth":{"map":3}})",
        R"({"depth":{"volume":{"radius":"0.2"}}})",
        R"({"effets":{"deflou":{"actif":1}}})",
        R"({"effets":{"atmosphere":{"brume":"true"}}})",
        R"({"components":[{"op":2}]})",
        R"({"components":[{"invert":0}]})",
        R"({"components":[{"cx":"0.5"}]})",
        R"({"featherRadius":[1]})",
    };
    for (const char* mask : cases) {
        SCOPED_TRACE(mask);
        DevelopParams p;
        // Starting from a filled mask makes a destination that was cleared or partly overwritten
        // before the refusal differ from its copy.
        p.masks = {lmFullMask()};
        const DevelopParams before = p;
        std::string err;
        EXPECT_FALSE(fromJson(std::string(R"({"v":1,"masks":[)") + mask + "]}", &p, &err));
        EXPECT_EQ(err, kLocalMaskWrongKind);
        EXPECT_EQ(p, before);
    }
}

TEST(LocalMaskJson, UndecodableRasterKeepsTheMask) {
    // The value is a string, so its kind is right and only the decoding fails. The other members
    // are still read, and the raster is left at its default.
    const LocalMask m = lmReadOne(R"({"type":"raster","raster":"QUJD","bord":20,"opacity":30})");
    EXPECT_EQ(m.type, LmType::Raster);
    EXPECT_EQ(m.opacity, 30);
    EXPECT_EQ(m.raster, ops::RasterMaskData{});
}

// JSON has no notation for NaN or infinity, and nlohmann writes them as null, which the reader
// would refuse as a wrong kind. The writer therefore puts the default for an always-present key
// such as opacity and leaves optional keys out.
TEST(LocalMaskJson, NonFiniteValuesWriteTheDefault) {
    LocalMask m;
    m.opacity = NAN;
    m.featherRadius = INFINITY;
    m.adjust.tcRange = NAN;
    m.effets.grain.size = -INFINITY;
    const LmJson o = lmWrittenMasks({m}).at(0);
    EXPECT_EQ(o.at("opacity"), 100.0);
    EXPECT_FALSE(o.contains("featherRadius"));
    EXPECT_FALSE(o.at("adjust").contains("tcRange"));
    EXPECT_FALSE(o.contains("effets"));
    EXPECT_EQ(lmReadOne(o.dump()), LocalMask{});
}

}  // namespace
}  // namespace vantorel::engine
