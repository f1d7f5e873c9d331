/*
 * Checks how eight optional groups of a DevelopParams record pass through toJson and fromJson. The
 * write side is pinned to exact text: a group left at its defaults is absent, and a changed one
 * writes a known set of keys. The read side is fed hand-written fragments with three possible
 * outcomes: older keys are converted to newer ones, odd shapes are skipped in favour of defaults,
 * and values of the wrong kind refuse the whole text. Round trips tie both sides together by
 * comparing the record read back with the one written. The tests share helpers and constants but
 * no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

using nlohmann::json;

// One message serves every wrong-kind refusal below; it names neither the group nor the field, so
// the traces have to identify the failing case.
constexpr const char* kAiWrongKind = "parametres de developpement illisibles : un champ n'a pas le type attendu";
// The presence checks walk this list, so a group missing from it would be written or omitted
// without these tests noticing.
constexpr const char* kAiGroupKeys[] = {"flouObjectif", "portrait", "lumiereProfondeur", "atmosphere",
                                        "detourage",    "paysage",  "relief",            "accent"};

// Weights follow a ramp that wraps at 256: with salt 11, index 18 gives 245 and index 19 gives
// 258, stored as 2. The salt makes masks of equal size differ, which is what exposes two mask
// fields swapped by the reader or the writer.
ops::RasterMaskData aiMask(int w, int h, int salt) {
    ops::RasterMaskData m;
    m.width = w;
    m.height = h;
    for (int i = 0; i < w * h; ++i) m.weights.push_back(uint8_t(i * 13 + salt));
    return m;
}

// Takes the inside of the root object, such as "relief":{"force":3}, and adds the version key and
// the braces. The fragment must not be empty, because the comma after the version would then make
// the text invalid. A refused text is reported without stopping the caller, which still receives a
// record.
DevelopParams aiRead(const std::string& groups) {
    DevelopParams p;
    std::string err;
    EXPECT_TRUE(fromJson(R"({"v":1,)" + groups + "}", &p, &err)) << err;
    return p;
}

// Absence is the rule that keeps an untouched record free of these keys; the next test covers the
// opposite side, where one change brings in exactly one group.
TEST(AiGroups, DefaultRecordWritesNoneOfTheGroups) {
    const json root = json::parse(toJson(DevelopParams()));
    for (const char* key : kAiGroupKeys) EXPECT_FALSE(root.contains(key)) << key;
}

// The smallest change of each group and the exact object it writes.
TEST(AiGroups, WrittenKeysAndOmissions) {
    // The expected text is compared character by character. Keys stand in alphabetical order
    // because nlohmann::json sorts object keys by default, and the decimal point separates doubles
    // (50.0) from integers ("visages":1).
    struct Case {
        const char* key;
        // Starts from a default record, so whatever the group writes beyond the changed field is a
        // key that accompanies it even at its default, such as "pdc":10.0 next to "actif":true.
        std::function<void(DevelopParams&)> change;
        const char* written;
    } cases[] = {
        {"flouObjectif", [](DevelopParams& p) { p.flouObjectif.carte = "/c.vtcat.profondeur/3-ab.png"; },
         R"({"actif":false,"carte":"/c.vtcat.profondeur/3-ab.png","intensite":50.0,"pdc":10.0,"plan":-1.0,"transition":50.0})"},
        {"flouObjectif", [](DevelopParams& p) { p.flouObjectif.actif = true; },
         R"({"actif":true,"intensite":50.0,"pdc":10.0,"plan":-1.0,"transition":50.0})"},
        {"portrait", [](DevelopParams& p) { p.portrait.visages = 1; p.portrait.boite[2] = 0.5; },
         R"({"boite":[0.0,0.0,0.5,0.0],"visages":1})"},
        {"portrait", [](DevelopParams& p) { p.portrait.iris = -20; p.portrait.boucheOuverte = true; },
         R"({"boucheOuverte":true,"iris":-20.0})"},
        {"portrait", [](DevelopParams& p) { p.portrait.taches.push_back({0.1, 0.2, 0.01, 0.03, 0, 0.9}); },
         R"({"taches":[[0.1,0.2,0.01,0.03,0.0,0.9]]})"},
        {"lumiereProfondeur", [](DevelopParams& p) { p.lumiereProfondeur.avant = 1; },
         R"({"arriere":0.0,"avant":1.0,"chaleurAvant":0.0,"fondu":30.0,"transition":50.0})"},
        {"lumiereProfondeur", [](DevelopParams& p) { p.lumiereProfondeur.sourceY = 0.25; p.lumiereProfondeur.porteeImage = 0; },
         R"({"arriere":0.0,"avant":0.0,"chaleurAvant":0.0,"fondu":30.0,"porteeImage":0.0,"sourceY":0.25,"transition":50.0})"},
        {"atmosphere", [](DevelopParams& p) { p.atmosphere.densite = 10; },
         R"({"brume":false,"densite":10.0,"etendue":86.0,"saturation":16.0,"teinte":210.0})"},
        {"atmosphere", [](DevelopParams& p) { p.atmosphere.empreinteCarte = "0123456789abcdef"; },
         R"({"brume":false,"densite":0.0,"empreinteCarte":"0123456789abcdef","etendue":86.0,"saturation":16.0,"teinte":210.0})"},
        {"detourage", [](DevelopParams& p) { p.detourage.fond = 2; }, R"({"fond":2})"},
        {"detourage", [](DevelopParams& p) { p.detourage.couleur[1] = 0.5; }, R"({"couleur":[1.0,0.5,1.0]})"},
        {"detourage", [](DevelopParams& p) { p.detourage.flou = 0; }, R"({"flou":0.0})"},
        {"paysage", [](DevelopParams& p) { p.paysage.heureDoree = 5; }, R"({"heureDoree":5.0})"},
        {"paysage", [](DevelopParams& p) { p.paysage.analyse = true; }, R"({"analyse":true})"},
        {"relief", [](DevelopParams& p) { p.relief.epargnerVisages = true; }, R"({"epargnerVisages":true})"},
        {"relief", [](DevelopParams& p) { p.relief.force = 30; }, R"({"force":30.0})"},
        {"accent", [](DevelopParams& p) { p.accent.analyse = true; }, R"({"analyse":true})"},
        {"accent", [](DevelopParams& p) { p.accent.teinte = -3; }, R"({"teinte":-3.0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        DevelopParams p;
        c.change(p);
        const json root = json::parse(toJson(p));
        // Wrapping the key in std::string compares the characters; comparing the two const char*
        // directly would compare addresses.
        for (const char* key : kAiGroupKeys) EXPECT_EQ(root.contains(key), std::string(key) == c.key) << key;
        // Stops here when the group is absent, since the lookup with [] on a const json object
        // requires the key to exist.
        ASSERT_TRUE(root.contains(c.key));
        EXPECT_EQ(root[c.key].dump(), c.written);
        std::string err;
        DevelopParams back;
        ASSERT_TRUE(fromJson(toJson(p), &back, &err)) << err;
        // Keys omitted from the text must come back as the defaults that caused their omission,
        // otherwise this equality fails.
        EXPECT_EQ(back, p);
    }
}

// Fills the groups with values away from their defaults so that a field dropped on either side
// cannot be hidden by a default taking its place.
TEST(AiGroups, NonDefaultValuesRoundTripWithMasksAndRawDepthPaths) {
    // Linux file names are bytes: this one is not valid UTF-8.
    const std::string rawPath = "/home/moi/Photos.vtcat.profondeur/42-\xff\xfe\x80.png";
    DevelopParams p;
    auto& f = p.flouObjectif;
    f.actif = true;
    f.plan = 35;
    f.pdc = 4.5;
    f.intensite = 80;
    f.transition = 0;
    f.carte = rawPath;
    f.empreinteCarte = "fedcba9876543210";
    // The salts run from 1 to 13 across this test, one per mask, and many sizes differ too, so a
    // mask restored into the wrong field breaks the comparison.
    f.nette = aiMask(4, 3, 1);
    f.floue = aiMask(2, 5, 2);

    auto& pt = p.portrait;
    pt.lissage = 40;
    pt.brillance = 10;
    pt.imperfections = 100;
    pt.eclairer = 5;
    pt.blancYeux = 12;
    pt.iris = 30;
    pt.dents = 25;
    pt.cernes = 15;
    pt.yeuxRouges = 100;
    pt.visages = 2;
    pt.boucheOuverte = true;
    pt.boite = {0.25, 0.125, 0.75, 0.875};
    pt.echelle = 0.4;
    pt.peau = aiMask(3, 3, 3);
    pt.visage = aiMask(3, 3, 4);
    pt.blancs = aiMask(1, 1, 5);
    pt.masqueIris = aiMask(2, 1, 6);
    pt.masqueDents = aiMask(1, 2, 7);
    pt.masqueCernes = aiMask(6, 1, 8);
    // The negative fourth number and the non-zero fifth one check that spots keep their signs and
    // the order of their six values.
    pt.taches = {{0.1, 0.2, 0.01, 0.03, 0, 0.9}, {0.5, 0.5, 0.02, -0.01, 0.02, 0.4}};

    auto& l = p.lumiereProfondeur;
    l.intensite = 60;
    l.sourceX = 0.2;
    l.sourceY = 0.8;
    l.sourceProfondeur = 0.1;
    l.douceurSource = 20;
    l.chaleurSource = -15;
    l.porteeImage = 60;
    l.porteeProfondeur = 10;
    l.zoneIncluse = aiMask(5, 5, 9);
    l.zoneExclue = aiMask(2, 2, 10);
    l.avant = 0.5;
    l.arriere = -1.25;
    l.transition = 40;
    l.fondu = 12;
    l.chaleurAvant = 8;
    l.carte = "/d/1-x.png";
    l.empreinteCarte = "0000000000000001";

    auto& a = p.atmosphere;
    a.densite = 45;
    a.etendue = 62.996;
    a.teinte = 30;
    a.saturation = 0;
    a.brume = true;
    a.carte = rawPath;

    auto& d = p.detourage;
    d.sujet = aiMask(8, 6, 11);
    // Six weights fill a 3 by 2 patch and one fills the 1 by 1 patch below; 0 and 255 cover both
    // ends of the byte range.
    d.sujet.rustines.push_back({{0.1, 0.2, 0.4, 0.6}, 3, 2, {0, 10, 20, 30, 40, 255}});
    d.sujet.rustines.push_back({{0.5, 0.5, 1.0, 1.0}, 1, 1, {128}});
    d.sujet.bord = -12;
    d.fond = 1;
    d.flou = 75;
    d.couleur = {0.2, 0.3, 0.4};

    // These three groups are filled by position, so reordering the fields of their structs changes
    // what is tested or stops the build.
    p.paysage = {20, 35, 10, true, aiMask(4, 4, 12), aiMask(4, 4, 13)};
    p.relief = {55, true};
    p.accent = {70, true, 0.3, -400, 6};

    const std::string text = toJson(p);
    const json root = json::parse(text);
    // The patches and the edge value sit beside the encoded mask as keys of the group, not inside
    // the mask string, which is why the string alone can be compared with encodeRasterMask.
    EXPECT_TRUE(root["detourage"].contains("rustines"));
    EXPECT_EQ(root["detourage"]["bord"], -12.0);
    EXPECT_EQ(root["detourage"]["sujet"], ops::encodeRasterMask(d.sujet));
    EXPECT_EQ(root["portrait"]["masqueCernes"], ops::encodeRasterMask(pt.masqueCernes));

    DevelopParams back;
    std::string err;
    ASSERT_TRUE(fromJson(text, &back, &err)) << err;
    // The paths are compared first, then the groups, then the record, so a failure points to the
    // smallest part that differs.
    EXPECT_EQ(back.flouObjectif.carte, rawPath);
    EXPECT_EQ(back.atmosphere.carte, rawPath);
    EXPECT_EQ(back.flouObjectif, p.flouObjectif);
    EXPECT_EQ(back.portrait, p.portrait);
    EXPECT_EQ(back.lumiereProfondeur, p.lumiereProfondeur);
    EXPECT_EQ(back.atmosphere, p.atmosphere);
    EXPECT_EQ(back.detourage, p.detourage);
    EXPECT_EQ(back, p);
    // Writing the restored record must give the same text again, so repeated saving does not
    // drift.
    EXPECT_EQ(toJson(back), text);
}

// The same mask, with an edge value and a patch attached, is placed in three groups. Equality
// after a round trip is not expected here: those two extras are dropped outside detourage.
TEST(AiGroups, OnlyTheSubjectMaskWritesCompanionKeys) {
    DevelopParams p;
    p.paysage.masqueCiel = aiMask(3, 2, 1);
    p.paysage.masqueCiel.bord = 30;
    p.paysage.masqueCiel.rustines.push_back({{0, 0, 1, 1}, 1, 1, {9}});
    p.portrait.peau = p.paysage.masqueCiel;
    p.flouObjectif.nette = p.paysage.masqueCiel;
    const json root = json::parse(toJson(p));
    for (const char* key : {"paysage", "portrait", "flouObjectif"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(root[key].contains("rustines"));
        EXPECT_FALSE(root[key].contains("bord"));
    }
}

// Each row lists five resulting values, including the untouched defaults 30, 0, 86, 210 and 16, so
// a conversion that leaks into another field is caught.
TEST(AiGroups, OlderKeysAreConverted) {
    struct Case {
        // The rows encode the precedence: a newer key wins over its older counterpart. For
        // couleur, either teinte or saturation is enough to disable the conversion; with couleur
        // 20 and saturation 40, the hue stays 210 instead of becoming 30.
        const char* groups;
        // portee is held to 0..100 and inverted: 0 gives 100, 50 gives about 62.996, and both 100
        // and 250 give 0. The sign of couleur picks the hue, 210 below zero and 30 otherwise,
        // while its size gives the saturation: 50 leads to 0.25 / 1.125 * 100 / 0.6, about 37.04.
        double fondu, chaleurAvant, etendue, teinte, saturation;
    } cases[] = {
        {R"("lumiereProfondeur":{"douceur":12,"chaleur":-5})", 12, -5, 86, 210, 16},
        {R"("lumiereProfondeur":{"fondu":40,"douceur":12,"chaleurAvant":1,"chaleur":-5})", 40, 1, 86, 210, 16},
        // The older key is not even read once the newer one is present.
        {R"("lumiereProfondeur":{"fondu":40,"douceur":"x"})", 40, 0, 86, 210, 16},
        {R"("atmosphere":{"portee":0})", 30, 0, 100, 210, 16},
        {R"("atmosphere":{"portee":100})", 30, 0, 0, 210, 16},
        {R"("atmosphere":{"portee":250})", 30, 0, 0, 210, 16},
        {R"("atmosphere":{"portee":-3})", 30, 0, 100, 210, 16},
        {R"("atmosphere":{"portee":50})", 30, 0, 100 * std::pow(0.5, 2.0 / 3.0), 210, 16},
        {R"("atmosphere":{"portee":50,"etendue":12})", 30, 0, 12, 210, 16},
        {R"("atmosphere":{"couleur":0})", 30, 0, 86, 30, 0},
        {R"("atmosphere":{"couleur":-100})", 30, 0, 86, 210, 0.5 / 1.25 * 100 / 0.6},
        {R"("atmosphere":{"couleur":-500})", 30, 0, 86, 210, 0.5 / 1.25 * 100 / 0.6},
        {R"("atmosphere":{"couleur":50})", 30, 0, 86, 30, 0.5 * 0.5 / (0.5 * 0.25 + 1) * 100 / 0.6},
        {R"("atmosphere":{"couleur":20,"saturation":40})", 30, 0, 86, 210, 40},
        {R"("atmosphere":{"couleur":20,"teinte":100})", 30, 0, 86, 100, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        const DevelopParams p = aiRead(c.groups);
        EXPECT_EQ(p.lumiereProfondeur.fondu, c.fondu);
        EXPECT_EQ(p.lumiereProfondeur.chaleurAvant, c.chaleurAvant);
        // Extent and saturation come out of floating-point formulas, so they get a tiny tolerance;
        // the other three must match exactly.
        EXPECT_NEAR(p.atmosphere.etendue, c.etendue, 1e-12);
        EXPECT_EQ(p.atmosphere.teinte, c.teinte);
        EXPECT_NEAR(p.atmosphere.saturation, c.saturation, 1e-12);
    }
    // Plain numbers back up the table, whose expected values are written as the same kind of
    // formula and could share a mistake with the conversion.
    EXPECT_NEAR(aiRead(R"("atmosphere":{"portee":50})").atmosphere.etendue, 62.996, 1e-3);
    EXPECT_NEAR(aiRead(R"("atmosphere":{"couleur":-100})").atmosphere.saturation, 66.667, 1e-3);
}

// Shapes that cannot be used fall back to defaults without an error, and neighbouring data is
// still read. This leniency covers groups that are not objects, arrays of the wrong length and
// masks that do not decode.
TEST(AiGroups, ToleratedShapesAreIgnored) {
    const std::string validMask = ops::encodeRasterMask(aiMask(2, 2, 0));
    std::string corrupt = validMask;
    // Swaps one character near the end for a different one, whatever it was, so the length stays
    // the same and only the content is damaged.
    corrupt[corrupt.size() - 6] = corrupt[corrupt.size() - 6] == 'A' ? 'B' : 'A';

    // Of the four taches entries, only the one with six numbers survives; the short array, the
    // string and the object are skipped one by one rather than discarding the list.
    DevelopParams p = aiRead(R"("detourage":{"fond":3,"couleur":[0,0]},"portrait":{"boite":[0,0,1],)"
                             R"("taches":[[0.1,0.2,0.01,0.03,0,0.9],[1,2],"x",{}]},"flouObjectif":{"nette":5,)"
                             R"("floue":"pas un masque"},"paysage":{"masqueCiel":")" + corrupt + R"("},)"
                             R"("lumiereProfondeur":[1],"atmosphere":"x","relief":null,"accent":7)");
    EXPECT_EQ(p.detourage.fond, 0);
    EXPECT_EQ(p.detourage.couleur, (std::array<double, 3>{1, 1, 1}));
    EXPECT_EQ(p.portrait.boite, (std::array<double, 4>{}));
    // The size must hold before element 0 is read below.
    ASSERT_EQ(p.portrait.taches.size(), 1u);
    EXPECT_EQ(p.portrait.taches[0], (PortraitSettings::Tache{0.1, 0.2, 0.01, 0.03, 0, 0.9}));
    EXPECT_EQ(p.flouObjectif, FlouObjectifSettings());
    EXPECT_EQ(p.paysage, PaysageSettings());
    EXPECT_EQ(p.lumiereProfondeur, LumiereProfondeurSettings());
    EXPECT_EQ(p.atmosphere, AtmosphereSettings());
    EXPECT_EQ(p.relief, ReliefSettings());
    EXPECT_EQ(p.accent, AccentSettings());

    // Fractions are cut toward zero (2.7 becomes 2) and true counts as 1. Values outside the known
    // choices, including one just above the int range, become 0.
    struct FondCase {
        const char* value;
        int fond;
    } fonds[] = {{"2.7", 2}, {"1", 1}, {"true", 1}, {"0", 0}, {"-1", 0}, {"2147483648", 0}};
    for (const FondCase& c : fonds) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(aiRead(std::string(R"("detourage":{"fond":)") + c.value + "}").detourage.fond, c.fond);
    }

    // A subject mask that does not decode: its companions are not read either.
    const DevelopParams cut = aiRead(R"("detourage":{"sujet":")" + corrupt +
                                     R"(","bord":20,"rustines":[{"rect":[0,0,1,1],"plan":")" + validMask + R"("}]})");
    // The patch in this text carries a valid mask, so an empty result shows that the failed
    // subject mask is what stops the reading.
    EXPECT_EQ(cut.detourage.sujet, ops::RasterMaskData());
    const DevelopParams good = aiRead(R"("detourage":{"sujet":")" + validMask + R"(","bord":250})");
    EXPECT_EQ(good.detourage.sujet.weights, aiMask(2, 2, 0).weights);
    // The edge value is limited on reading: 250 becomes 100.
    EXPECT_EQ(good.detourage.sujet.bord, 100);
}

// The counterpart of the tolerated shapes: a key that is present with a value of the wrong JSON
// kind fails the read. Booleans and numbers do not replace each other here, null does not count as
// absent, and one bad element in an array of the right length is enough. An older key such as
// douceur is checked too when its newer key is absent.
TEST(AiGroups, WrongKindsRefuseTheWholeText) {
    const char* cases[] = {
        R"("flouObjectif":{"actif":1})",
        R"("flouObjectif":{"carte":5})",
        R"("flouObjectif":{"plan":"-1"})",
        R"("portrait":{"visages":"2"})",
        R"("portrait":{"boucheOuverte":null})",
        R"("portrait":{"boite":[0,0,"1",0]})",
        R"("portrait":{"taches":[[0,0,0,0,0,"x"]]})",
        R"("lumiereProfondeur":{"douceur":"x"})",
        R"("lumiereProfondeur":{"empreinteCarte":[]})",
        R"("atmosphere":{"portee":"x"})",
        R"("atmosphere":{"couleur":null})",
        R"("atmosphere":{"saturation":true})",
        R"("atmosphere":{"brume":0})",
        R"("detourage":{"fond":"1"})",
        R"("detourage":{"couleur":[1,null,1]})",
        R"("paysage":{"analyse":"oui"})",
        R"("relief":{"epargnerVisages":0})",
        R"("accent":{"exposition":{}})",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        DevelopParams p;
        // Two non-default values act as markers: a reader that reset or partly filled the output
        // before failing would change them.
        p.relief.force = 12;
        p.flouObjectif.carte = "/garde.png";
        const DevelopParams before = p;
        std::string err;
        EXPECT_FALSE(fromJson(std::string(R"({"v":1,)") + c + "}", &p, &err));
        EXPECT_EQ(err, kAiWrongKind);
        EXPECT_EQ(p, before);
    }
}

// JSON has no notation for NaN or infinity, yet the written text must still be readable. The
// strength comes back as 0, not as its default of 50, while the focus plane comes back as its
// default of -1.
TEST(AiGroups, NonFiniteBlurStrengthStaysUnrendered) {
    DevelopParams p;
    p.flouObjectif.actif = true;
    p.flouObjectif.carte = "/c.png";
    p.flouObjectif.intensite = std::numeric_limits<double>::quiet_NaN();
    p.flouObjectif.plan = std::numeric_limits<double>::infinity();
    DevelopParams back;
    std::string err;
    ASSERT_TRUE(fromJson(toJson(p), &back, &err)) << err;
    EXPECT_EQ(back.flouObjectif.intensite, 0);
    EXPECT_EQ(back.flouObjectif.plan, -1);
}

}  // namespace
}  // namespace vantorel::engine
