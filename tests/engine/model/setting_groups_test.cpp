/*
 * Checks how develop settings are split into groups, each one bit of a mask, and how that mask
 * steers copying between records. modifiedGroups reports which groups differ from the defaults,
 * mergeDevelopParams copies the chosen groups, and synchroniserReglages adds a reference record
 * that decides which white balance members move. Some members belong to no group, so they are
 * neither reported nor copied.
 */
#include <gtest/gtest.h>

#include "engine/model/setting_groups.h"

namespace vantorel::engine {
namespace {

TEST(SettingGroups, ModifiedGroupsNamesTheChangedGroup) {
    struct Case {
        const char* what;
        void (*change)(DevelopParams&);
        // Spelled out as numbers so that renumbering a group fails here. Several changed groups
        // are combined with OR: tint and dehaze give 1 | 4 = 5. A result of 0 means the change
        // belongs to no group or, for demosaic "auto", counts as the default.
        unsigned expected;
    } cases[] = {
        {"default", [](DevelopParams&) {}, 0},
        {"exposure", [](DevelopParams& p) { p.exposure = 0.5; }, 2},
        {"render curve", [](DevelopParams& p) { p.renderCurveMode = 1; }, 2},
        {"calibration", [](DevelopParams& p) { p.blueHue = 4; }, 16},
        {"hsl band 3", [](DevelopParams& p) { p.hsl[3].sat = 10; }, 16},
        {"crop", [](DevelopParams& p) { p.geometry.cropLeft = 0.1; }, 128},
        {"lens blur", [](DevelopParams& p) { p.flouObjectif.actif = true; }, 0},
        {"look id", [](DevelopParams& p) { p.profilLookId = "portrait-doux"; }, 16},
        {"bw", [](DevelopParams& p) { p.bwMix[2] = -10; }, 32},
        {"demosaic auto", [](DevelopParams& p) { p.demosaic = "auto"; }, 0},
        {"demosaic menon-ca", [](DevelopParams& p) { p.demosaic = "menon-ca"; }, 256},
        {"capture radius", [](DevelopParams& p) { p.captureSharpenRadius = 0.8; }, 256},
        {"one mask", [](DevelopParams& p) { p.masks.emplace_back(); }, 512},
        {"one heal", [](DevelopParams& p) { p.heals.emplace_back(); }, 2048},
        {"one fill", [](DevelopParams& p) { p.genFills.emplace_back(); }, 0},
        {"render version", [](DevelopParams& p) { p.renderVersion = 13; }, 0},
        {"isolation", [](DevelopParams& p) { p.targetedIsolation = 0; }, 0},
        {"wb and presence", [](DevelopParams& p) { p.tint = 3; p.dehaze = 10; }, 1 | 4},
        {"curve", [](DevelopParams& p) { p.blue.push_back({0, 10}); }, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams p;
        c.change(p);
        EXPECT_EQ(modifiedGroups(p), c.expected);
    }
}

TEST(SettingGroups, DefaultTestIgnoresBindingAndAutoDemosaic) {
    DevelopParams p;
    // The photo binding is not a setting, so a record tied to a photo but otherwise untouched
    // still counts as default.
    p.resourcesPhotoId = 7;
    p.hasCatalogResources = true;
    p.demosaic = "auto";
    EXPECT_TRUE(isDefaultParams(p));
    p.demosaic = "amaze";
    EXPECT_FALSE(isDefaultParams(p));
}

TEST(SettingGroups, MergeCopiesOnlyTheMaskedGroups) {
    DevelopParams s;
    s.master = {{0, 0}, {128, 140}, {255, 255}};
    s.red = {{0, 5}};
    s.exposure = 1;
    s.renderVersion = 13;
    s.masks.emplace_back();
    s.genFills.emplace_back();
    s.geometry.flipH = true;
    s.hsl[7].lum = -20;
    s.lens.enabled = true;
    s.flouObjectif.actif = true;

    DevelopParams t;
    t.renderVersion = 4;
    t.resourcesPhotoId = 9;
    // With the curves bit alone, exposure and masks must stay at t's own values although s changes
    // both.
    mergeDevelopParams(&t, s, GroupeCourbes);
    EXPECT_EQ(t.master, s.master);
    EXPECT_EQ(t.red, s.red);
    EXPECT_EQ(t.exposure, 0);
    EXPECT_TRUE(t.masks.empty());

    mergeDevelopParams(&t, s, kTousLesGroupes);
    EXPECT_EQ(t.exposure, 1);
    EXPECT_EQ(t.masks.size(), 1u);
    // Even the full mask leaves renderVersion, genFills and resourcesPhotoId to the target.
    EXPECT_EQ(t.renderVersion, 4);
    EXPECT_TRUE(t.genFills.empty());
    EXPECT_EQ(t.resourcesPhotoId, 9);

    // Every covered member now equals the source: giving t the uncovered
    // members of s must make the two records equal.
    t.renderVersion = s.renderVersion;
    t.genFills = s.genFills;
    t.flouObjectif = s.flouObjectif;
    t.resourcesPhotoId = s.resourcesPhotoId;
    EXPECT_EQ(t, s);

    const DevelopParams before = t;
    // Bit 20 names no group, so nothing may be copied; the default source would visibly reset t
    // otherwise.
    mergeDevelopParams(&t, DevelopParams(), 1u << 20);
    EXPECT_EQ(t, before);
    // Source and target may be the same record, and a null target is accepted as a no-op.
    mergeDevelopParams(&t, t, kTousLesGroupes);
    EXPECT_EQ(t, before);
    mergeDevelopParams(nullptr, s, kTousLesGroupes);
}

TEST(SettingGroups, SynchronisationTreatsWhiteBalanceApart) {
    DevelopParams reference;
    reference.temperature = 10;
    reference.tint = 5;
    DevelopParams source = reference;
    source.temperature = 20;
    source.exposure = 0.3;

    DevelopParams t;
    t.tint = -7;
    // Only white balance members that differ from the reference are copied, as values and not as
    // offsets: temperature becomes 20, not 0 + (20 - 10), and tint keeps -7 because source and
    // reference both hold 5.
    synchroniserReglages(&t, source, reference, GroupeBalanceBlancs | GroupeTons, false);
    EXPECT_EQ(t.temperature, 20);
    EXPECT_EQ(t.tint, -7);
    EXPECT_EQ(t.exposure, 0.3);

    DevelopParams measured;
    // With the last argument true, white balance stays untouched even though its bit is in the
    // mask.
    synchroniserReglages(&measured, source, reference, kTousLesGroupes, true);
    EXPECT_EQ(measured.temperature, 0);
    EXPECT_EQ(measured.tint, 0);
    EXPECT_EQ(measured.exposure, 0.3);
    DevelopParams g;
    source.geometry.angleDeg = 3;
    // The default paste mask leaves geometry out, so the 3 degree angle stays behind while
    // exposure goes through.
    synchroniserReglages(&g, source, reference, kGroupesCollerParDefaut, false);
    EXPECT_EQ(g.geometry, DevelopParams::Geometry{});
    EXPECT_EQ(g.exposure, 0.3);
}

}  // namespace
}  // namespace vantorel::engine
