/*
 * Checks the JSON form of a raster mask: an encoded grid under one key, and its companions, the
 * patches in "rustines" and the softening amount in "bord". The helpers pair the writers and the
 * readers in the order they are used, grid before companions, and build the expected patch objects
 * independently of the writer. The tests cover round trips, the filtering of patches, values of a
 * wrong kind and undecodable grids. The last two show how the scope object bounds the bytes and
 * the softened samples spent on a record.
 */
#include "engine/model/raster_mask_json.h"

#include <gtest/gtest.h>

#include "engine/model/base64.h"
#include "engine/model/develop_json.h"

#include <limits>
#include <string>
#include <vector>

namespace vantorel::engine::jsonio {
namespace {

using ops::RasterMaskData;
using ops::RasterRustine;

RasterMaskData rmjMaskOf(int w, int h, uint8_t base = 10) {
    RasterMaskData m;
    m.width = w;
    m.height = h;
    m.weights.resize(size_t(w) * h);
    // Values wrap at 256: with base 10 the sample at index 82 is 10 + 246 = 256, stored as 0.
    for (size_t i = 0; i < m.weights.size(); ++i) m.weights[i] = uint8_t(base + i * 3);
    return m;
}

RasterRustine rmjRustineOf(double x0, int w, int h, uint8_t base) {
    RasterRustine r;
    r.rect = {x0, 0.1, x0 + 0.05, 0.3};
    r.width = w;
    r.height = h;
    r.weights = rmjMaskOf(w, h, base).weights;
    return r;
}

// A patch plane uses the same encoding as a grid, so it is wrapped in a bare mask, without
// rustines or bord, before encoding.
std::string rmjPlanText(const RasterRustine& r) {
    RasterMaskData p;
    p.width = r.width;
    p.height = r.height;
    p.weights = r.weights;
    return ops::encodeRasterMask(p);
}

Json rmjRustineJson(const RasterRustine& r) {
    return Json{{"rect", {r.rect.x0, r.rect.y0, r.rect.x1, r.rect.y1}}, {"plan", rmjPlanText(r)}};
}

Json rmjWritten(const RasterMaskData& m) {
    Json o = Json::object();
    writeRasterMask(o, "raster", m);
    writeRasterCompanions(o, m);
    return o;
}

RasterMaskData rmjRead(const Json& o) {
    RasterMaskData m;
    // The grid must be read first: the companions belong to it and are left unread when it did not
    // decode.
    readRasterMask(o, "raster", m);
    readRasterCompanions(o, m);
    return m;
}

TEST(RasterMaskJson, EmptyMasksWriteNothing) {
    RasterMaskData noWeights;
    // This mask has a size, a bord and a patch but no samples, and the next one has 8 samples for
    // 3 by 3. Both count as empty, and without a grid no companion is written.
    noWeights.width = 4;
    noWeights.height = 4;
    noWeights.bord = 20;
    noWeights.rustines.push_back(rmjRustineOf(0.1, 2, 2, 0));
    RasterMaskData mismatched = rmjMaskOf(3, 3);
    mismatched.weights.pop_back();
    mismatched.bord = 20;
    for (const RasterMaskData& m : {RasterMaskData{}, noWeights, mismatched}) EXPECT_EQ(rmjWritten(m), Json::object());
}

TEST(RasterMaskJson, RoundTripsWithRustinesAndBordAndPreparesTheCaches) {
    RasterMaskData m = rmjMaskOf(40, 30);
    ops::rasterMaskAjouterRustine(&m, rmjRustineOf(0.1, 16, 12, 5));
    ops::rasterMaskAjouterRustine(&m, rmjRustineOf(0.5, 7, 9, 50));
    m.bord = 35;
    const Json o = rmjWritten(m);
    EXPECT_EQ(o["raster"], ops::encodeRasterMask(m));
    EXPECT_EQ(o["bord"], 35.0);
    ASSERT_EQ(o["rustines"].size(), 2u);
    EXPECT_EQ(o["rustines"][0], rmjRustineJson(m.rustines[0]));

    const RasterMaskData back = rmjRead(Json::parse(o.dump()));
    // Equality says nothing about the caches: m got its bord by assignment and was not prepared
    // for it, yet it equals the mask read back. Hence the separate checks below, where 63 is the 7
    // by 9 samples of the second patch.
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.bordPrepare, 35);
    EXPECT_EQ(back.weightsFlous.size(), m.weights.size());
    ASSERT_EQ(back.rustinesFloues.size(), 2u);
    EXPECT_EQ(back.rustinesFloues[1].size(), 63u);
}

TEST(RasterMaskJson, WritesOnlyValidRustinesAndAtMostFour) {
    RasterMaskData five = rmjMaskOf(4, 4);
    // The patches go straight into the vector, one more than can be written; the first four are
    // kept in order.
    for (int i = 0; i < 5; ++i) five.rustines.push_back(rmjRustineOf(0.1 * i, 2, 2, uint8_t(i)));
    const Json o5 = rmjWritten(five);
    ASSERT_EQ(o5["rustines"].size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(o5["rustines"][i], rmjRustineJson(five.rustines[i]));

    RasterMaskData mixed = rmjMaskOf(4, 4);
    RasterRustine tooWide = rmjRustineOf(0.2, 2000, 1, 0);
    RasterRustine flat = rmjRustineOf(0.3, 2, 2, 0);
    // With x1 equal to x0 the rect has no width, which disqualifies the patch even though its
    // plane is fine.
    flat.rect.x1 = flat.rect.x0;
    mixed.rustines = {rmjRustineOf(0.1, 2, 2, 1), tooWide, flat, rmjRustineOf(0.4, 3, 1, 2)};
    const Json om = rmjWritten(mixed);
    // Patches that do not qualify are skipped without ending the list, so those at indices 0 and 3
    // come out next to each other.
    ASSERT_EQ(om["rustines"].size(), 2u);
    EXPECT_EQ(om["rustines"][0], rmjRustineJson(mixed.rustines[0]));
    EXPECT_EQ(om["rustines"][1], rmjRustineJson(mixed.rustines[3]));

    RasterMaskData none = rmjMaskOf(4, 4);
    none.rustines = {flat};
    // When no patch qualifies, the key is absent, not an empty array.
    EXPECT_FALSE(rmjWritten(none).contains("rustines"));
}

TEST(RasterMaskJson, ReadsOnlyQualifyingRustinesAndAtMostFour) {
    const RasterMaskData m = rmjMaskOf(4, 4);
    const RasterRustine good = rmjRustineOf(0.1, 2, 2, 1);
    RasterRustine wide = rmjRustineOf(0.2, 2000, 1, 0);  // not valid: never written, built by hand here
    Json flatRect = rmjRustineJson(good);
    flatRect["rect"][2] = flatRect["rect"][0];
    Json threeRect = rmjRustineJson(good);
    threeRect["rect"].erase(3);
    Json textRect = rmjRustineJson(good);
    textRect["rect"][1] = "0.1";
    Json numericPlan = rmjRustineJson(good);
    numericPlan["plan"] = 5;
    Json brokenPlan = rmjRustineJson(good);
    brokenPlan["plan"] = "QUJD";
    Json integerRect = rmjRustineJson(good);
    integerRect["rect"] = {0, 0, 1, 1};

    struct Case {
        const char* name;
        Json rustines;
        size_t count;
    } cases[] = {
        {"six acceptable", Json::array({rmjRustineJson(good), rmjRustineJson(good), rmjRustineJson(good), rmjRustineJson(good),
                                        rmjRustineJson(good), rmjRustineJson(good)}),
         4},
        {"plane 2000 wide", Json::array({rmjRustineJson(wide), rmjRustineJson(good)}), 1},
        {"x0 equal to x1", Json::array({flatRect}), 0},
        {"three-element rect", Json::array({threeRect}), 0},
        {"text in rect", Json::array({textRect}), 0},
        {"numeric plan", Json::array({numericPlan}), 0},
        {"plan that does not decode", Json::array({brokenPlan}), 0},
        {"not an object", Json::array({5, "x", Json::array()}), 0},
        {"given as an object", Json{{"0", rmjRustineJson(good)}}, 0},
        {"integer rect", Json::array({integerRect}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json o = rmjWritten(m);
        // Only "rustines" is replaced, so the grid must come through whatever happens to the
        // patches. A wrong kind inside a patch drops that patch and refuses nothing else.
        o["rustines"] = c.rustines;
        const RasterMaskData back = rmjRead(o);
        EXPECT_EQ(back.weights, m.weights);
        EXPECT_EQ(back.rustines.size(), c.count);
    }
}

TEST(RasterMaskJson, Bord) {
    // Numbers are held to -100..100, so 250 gives 100, while text, booleans and null give 0. The
    // infinity is possible only because the Json is built in memory; JSON text has no notation for
    // it.
    struct Case {
        Json value;
        double expected;
    } cases[] = {
        {250, 100}, {-250, -100}, {-12.5, -12.5}, {"3", 0}, {true, 0}, {Json(), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Json o = rmjWritten(rmjMaskOf(3, 3));
        o["bord"] = c.value;
        EXPECT_EQ(rmjRead(o).bord, c.expected);
    }

    RasterMaskData m = rmjMaskOf(3, 3);
    EXPECT_FALSE(rmjWritten(m).contains("bord"));
    m.bord = -12;
    EXPECT_EQ(rmjWritten(m)["bord"], -12.0);
    m.bord = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(rmjWritten(m).contains("bord"));
}

TEST(RasterMaskJson, UndecodableRasterLeavesAnEmptyMaskAndItsCompanionsUnread) {
    RasterMaskData m = rmjMaskOf(6, 2);
    m.rustines.push_back(rmjRustineOf(0.1, 2, 2, 1));
    m.bord = 20;
    Json o = rmjWritten(m);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(base64Decode(o["raster"].get<std::string>(), &bytes));
    bytes.back() ^= 0x40;  // a hash byte
    o["raster"] = base64Encode(bytes.data(), bytes.size());
    // The mask starts with samples of its own, so a failed decoding has to clear them, not just
    // store nothing.
    RasterMaskData before = rmjMaskOf(2, 2);
    readRasterMask(o, "raster", before);
    readRasterCompanions(o, before);
    EXPECT_EQ(before, RasterMaskData{});
}

TEST(RasterMaskJson, RasterOfAnotherKindLeavesTheMaskAsItWas) {
    for (const Json& value : {Json(12), Json::array(), Json(), Json::object()}) {
        SCOPED_TRACE(value.dump());
        // A value that is not a string leaves the mask untouched, unlike a string that fails to
        // decode, which empties it.
        RasterMaskData m = rmjMaskOf(2, 2);
        Json o = {{"raster", value}};
        readRasterMask(o, "raster", m);
        EXPECT_EQ(m, rmjMaskOf(2, 2));
    }
    RasterMaskData m = rmjMaskOf(2, 2);
    readRasterMask(Json::object(), "raster", m);
    EXPECT_EQ(m, rmjMaskOf(2, 2));
}

TEST(RasterMaskJson, RecordBudgetCountsGridsPatchesAndSoftenedPlanes) {
    const RasterMaskData grid = rmjMaskOf(20, 10);  // 200 bytes
    const RasterRustine patch = rmjRustineOf(0.1, 5, 4, 7);  // 20 bytes
    Json withPatch = Json::object();
    writeRasterMask(withPatch, "raster", grid);
    withPatch["rustines"] = Json::array({rmjRustineJson(patch)});
    Json softened = withPatch;
    softened["bord"] = 30.0;
    // Grid and patch cost 200 + 20 = 220 bytes. With a bord, a softened copy of both is kept
    // beside the originals, which doubles the cost to 440, so a budget of 439 fails.
    struct Case {
        const char* name;
        uint64_t budget;
        const Json* object;
        bool fits;
    } cases[] = {
        {"grid and patch exactly", 220, &withPatch, true},
        {"patch one byte over", 219, &withPatch, false},
        {"softened planes counted too", 439, &softened, false},
        {"softened within", 440, &softened, true},
        {"grid alone over", 199, &withPatch, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scope ends with the loop body, so what one case spends does not count in the next.
        const MaskBudgetScope scope(c.budget);
        if (c.fits)
            EXPECT_EQ(rmjRead(*c.object).weights, grid.weights);
        else
            EXPECT_THROW(rmjRead(*c.object), MaskBudgetExceeded);
    }
    // No scope: no bound (a mask read outside a record).
    EXPECT_FALSE(rmjRead(softened).weightsFlous.empty());
    // A text that fails to decode gives its charge back.
    const MaskBudgetScope scope(200);
    Json broken = Json::object();
    std::string text = withPatch["raster"].get<std::string>();
    text[text.size() - 6] = text[text.size() - 6] == 'A' ? 'B' : 'A';  // the hash no longer matches
    broken["raster"] = text;
    RasterMaskData none;
    EXPECT_NO_THROW(readRasterMask(broken, "raster", none));
    EXPECT_TRUE(ops::rasterMaskVide(none));
    // This grid needs all 200 bytes of the budget, so it would throw if the failed text above had
    // kept its charge.
    EXPECT_NO_THROW(readRasterMask(withPatch, "raster", none));
    EXPECT_EQ(none.weights, grid.weights);
}

TEST(RasterMaskJson, SofteningIsBoundedByTheSamplesOfTheRecord) {
    const RasterMaskData grid = rmjMaskOf(20, 10);
    const RasterRustine patch = rmjRustineOf(0.1, 5, 4, 7);
    Json softened = Json::object();
    writeRasterMask(softened, "raster", grid);
    softened["rustines"] = Json::array({rmjRustineJson(patch)});
    softened["bord"] = 30.0;
    {
        // Grid and patch: 220 samples to soften, twice.
        const MaskBudgetScope scope(kRecordMaskBytes, 440);
        // Each read softens 220 samples, so two reads use up the 440 and the third goes over. The
        // count runs for the life of the scope, not per mask.
        EXPECT_FALSE(rmjRead(softened).weightsFlous.empty());
        EXPECT_FALSE(rmjRead(softened).weightsFlous.empty());
        EXPECT_THROW(rmjRead(softened), MaskSofteningExceeded);
    }
    // The develop text reader says so; the default bound is 2^27 samples.
    RasterMaskData large;
    // 2^27 is 134,217,728 and 11585 squared is 134,212,225, so 11586 is the smallest square side
    // that passes the bound.
    large.width = large.height = 11586;  // 134,235,396 samples
    large.weights.assign(std::size_t(large.width) * large.height, 0);
    large.weights[12345] = 200;
    const std::string text = R"({"v":1,"masks":[{"type":"raster","raster":")" + ops::encodeRasterMask(large) +
                             R"(","bord":1}]})";
    // Frees about 134 MB, one byte per sample, before the reader decodes its own copy of the grid.
    large = RasterMaskData();
    DevelopParams p;
    std::string message;
    // At this level the exceeded bound comes out as a refusal with a message, not as an exception.
    EXPECT_FALSE(fromJson(text, &p, &message));
    EXPECT_EQ(message, "parametres de developpement illisibles : masques adoucis de plus de 134 millions de points");
}

}  // namespace
}  // namespace vantorel::engine::jsonio
