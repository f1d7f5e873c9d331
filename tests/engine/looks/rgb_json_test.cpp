/*
 * Exercises the JSON form of RGB looks and of the native parameters inside them.
 * qualifierParametresRgb decides whether a parameter text is supported and whether it changes
 * anything, and traduireInterieursRgb turns it into develop settings. ecrireJsonRgb and
 * lireJsonRgb write and read the whole look in one canonical text, which has to be stable because
 * the content id is its hash. The refusal tests start from accepted text and alter one thing at a
 * time, so each message can be tied to its cause.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/looks/look_profile.h"
#include "engine/looks/look_store.h"
#include "engine/model/develop_json.h"
#include "tests/engine/looks/look_test_support.h"

namespace vantorel::engine::looks {
namespace {

using json = nlohmann::json;
using testlook::lookRgb;

// Builds a text with the three keys the parser requires. Cases about a missing or extra key, or a
// wrong container type, therefore have to be written out by hand in the table.
std::string natifs(const json& attributs, const json& courbes = json::object(), const json& autres = json::array()) {
    return json{{"attributs", attributs}, {"courbes", courbes}, {"autres", autres}}.dump();
}

TEST(RgbNativeParameters, Qualification) {
    struct Case {
        std::string texte;
        // ok and actif are separate results: a text can be refused and still be reported as
        // active, as "ParametricDarks" without its splits is.
        bool ok, actif;
        const char* message;
    };
    const json splits = {{"ParametricShadowSplit", "25"}, {"ParametricMidtoneSplit", "50"}, {"ParametricHighlightSplit", "75"}};
    json darks = splits;
    darks["ParametricDarks"] = "10";
    json desordre = darks;
    // Shadow and midtone splits are now both 50. Equal values count as out of order, so the three
    // must increase strictly.
    desordre["ParametricShadowSplit"] = "50";
    // Neutral values matter as much as active ones. "HueAdjustmentRed" passes at 0 because it is
    // known, while "Exposure2012" is refused even at 0. A curve from 0, 0 to 250, 250 lies on the
    // diagonal yet counts as active, since it stops short of 255. Two points with the same
    // abscissa, 128, are out of limits.
    const Case cases[] = {
        {natifs(json::object()), true, false, ""},
        {natifs({{"Contrast2012", "0"}}), true, false, ""},
        {natifs({{"Contrast2012", "+15"}}), true, true, ""},
        {natifs({{"Contrast2012", "150"}}), false, false, "Look/Parameters/Contrast2012 hors limites"},
        {natifs({{"Contrast2012", "15%"}}), false, false, "Look/Parameters/Contrast2012 n'est pas un nombre fini"},
        {natifs({{"Exposure2012", "0"}}), false, false, "Look/Parameters/Exposure2012 actif ou inconnu, non pris en charge"},
        {natifs({{"HueAdjustmentRed", "0"}}), true, false, ""},
        {natifs({{"HueAdjustmentRed", "3"}}), false, false, "Look/Parameters/HueAdjustmentRed actif ou inconnu, non pris en charge"},
        {natifs({{"HueAdjustmentPink", "0"}}), false, false, "Look/Parameters/HueAdjustmentPink actif ou inconnu, non pris en charge"},
        {natifs({{"ColorGradeBlending", "50"}, {"ConvertToGrayscale", "False"}, {"Version", "15.4"}}), true, false, ""},
        {natifs({{"ColorGradeBlending", "40"}}), false, false, "Look/Parameters/ColorGradeBlending actif ou inconnu, non pris en charge"},
        {natifs({{"ConvertToGrayscale", "True"}}), false, false, "Look/Parameters/ConvertToGrayscale actif non pris en charge"},
        {natifs({{"Version", "0.0"}}), false, false, "Version interne invalide"},
        {natifs({{"ProcessVersion", "1..2"}}), false, false, "Version interne invalide"},
        {natifs({{"RGBTable", std::string(31, 'a')}}), false, false, "Look/Parameters/RGBTable invalide"},
        {natifs({{"RGBTable", 5}}), false, false, "Valeur native interne non textuelle"},
        {natifs({{"ParametricDarks", "10"}}), false, true, "Séparations paramétriques internes incomplètes"},
        {natifs(darks), true, true, ""},
        {natifs(desordre), false, true, "Séparations paramétriques internes non ordonnées"},
        {natifs({{"ParametricShadowSplit", "0"}}), false, false, "Séparation paramétrique interne invalide"},
        {natifs(json::object(), {{"ToneCurvePV2012", {"0, 0", "255, 255"}}}), true, false, ""},
        {natifs(json::object(), {{"ToneCurvePV2012", {"0, 10", "255, 255"}}}), true, true, ""},
        {natifs(json::object(), {{"ToneCurvePV2012", {"0, 0", "250, 250"}}}), true, true, ""},
        {natifs(json::object(), {{"ToneCurvePV2012", {"0, 0"}}}), false, false, "Courbe interne invalide"},
        {natifs(json::object(), {{"ToneCurveOther", {"0, 0", "255, 255"}}}), false, false, "Courbe interne invalide"},
        {natifs(json::object(), {{"ToneCurvePV2012", {"0, 0", 3}}}), false, false, "Point de courbe interne invalide"},
        {natifs(json::object(), {{"ToneCurvePV2012", {"128, 0", "128, 255"}}}), false, true, "Point de courbe interne hors limites"},
        {natifs(json::object(), {{"ToneCurvePV2012", {"0 0", "255, 255"}}}), false, false, "Point de courbe interne hors limites"},
        {natifs(json::object(), json::object(), json::array({json::object()})), false, false, "Look/Parameters contient une structure non prise en charge"},
        {R"({"attributs":{},"courbes":{},"autres":{}})", false, false, "Structure des paramètres internes invalide"},
        {R"({"attributs":{},"courbes":{},"autres":[],"x":1})", false, false, "Structure des paramètres internes invalide"},
        {R"({"attributs":{},"courbes":{},"x":[]})", false, false, "Paramètres internes illisibles"},
        {"{", false, false, "Paramètres internes illisibles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texte);
        // Both outputs start with wrong values, the opposite flag and a leftover message. The
        // function must therefore write them in every outcome, clearing the message on success.
        bool actif = !c.actif;
        std::string e = "avant";
        EXPECT_EQ(qualifierParametresRgb(c.texte, &actif, &e), c.ok);
        EXPECT_EQ(actif, c.actif);
        EXPECT_EQ(e, c.message);
    }
}

TEST(RgbNativeParameters, Translation) {
    // The middle point has a space before its comma as well as after it, which the parser accepts.
    const std::string t = natifs({{"Contrast2012", "12"}, {"Saturation", "-8"}},
                                 {{"ToneCurvePV2012", {"0, 0", "128 , 140", "255, 255"}}});
    DevelopParams p;
    ASSERT_TRUE(traduireInterieursRgb(t, &p, nullptr));
    EXPECT_EQ(p.contrast, 12);
    EXPECT_EQ(p.saturation, -8);
    ASSERT_EQ(p.master.size(), 3u);
    EXPECT_EQ(p.master[1], (CurvePoint{128, 140}));
    std::string e;
    // 99 is a marker: a failed translation must leave the caller's settings as they were, not half
    // filled. A null error pointer, as in the successful call above, is also accepted.
    p.contrast = 99;
    EXPECT_FALSE(traduireInterieursRgb(natifs({{"Exposure2012", "1"}}), &p, &e));
    EXPECT_EQ(p.contrast, 99);
    EXPECT_EQ(e, "Look/Parameters/Exposure2012 actif ou inconnu, non pris en charge");
}

TEST(RgbLookJson, CanonicalRoundTrip) {
    const ProfilLookDonnees d = lookRgb();
    const std::string texte = ecrireJsonRgb(d);
    ASSERT_FALSE(texte.empty());
    EXPECT_EQ(texte.rfind("{\"format\":\"ardelune-profil-look\",\"parametresNatifs\":", 0), 0u);
    // The samples written by hand: byte for byte the library's compact text
    // (the content id hashes it).
    EXPECT_EQ(json::parse(texte).dump(), texte);
    // The general writer must give the same text as the RGB one, or a look would get a different
    // id depending on which was called.
    EXPECT_EQ(ecrireJson(d), texte);
    ProfilLookDonnees r;
    std::string e;
    ASSERT_TRUE(lireJson(texte, &r, &e)) << e;
    EXPECT_EQ(r.typeTable, 1u);
    EXPECT_EQ(r.tableRgb.samples, d.tableRgb.samples);
    // Writing the look that was read back gives the same bytes, so loading and publishing again
    // keeps the id.
    EXPECT_EQ(ecrireJsonRgb(r), texte);
}

TEST(RgbLookJson, RefusalsWithTheirMessages) {
    const ProfilLookDonnees base = lookRgb();
    const std::string texte = ecrireJsonRgb(base);
    const json j = json::parse(texte);
    // Edits a copy of the parsed look and dumps it compactly. Since an unedited dump equals the
    // canonical text, a refusal can only stem from the edit.
    auto modifie = [&](auto f) { json c = j; f(c); return c.dump(); };
    // A second base text, with hidden settings, for the case where they disagree with the native
    // parameters. It is first shown to be accepted as it stands, with a null output that asks for
    // validation only.
    ProfilLookDonnees reglees = lookRgb(testlook::tableChaude(), kRecetteRgbReglages);
    reglees.parametresNatifs = natifs({{"Contrast2012", "12"}});
    DevelopParams traduits;
    ASSERT_TRUE(traduireInterieursRgb(reglees.parametresNatifs, &traduits, nullptr));
    reglees.reglagesCaches = toJson(traduits);
    const std::string texteReglees = ecrireJsonRgb(reglees);
    ASSERT_FALSE(texteReglees.empty());
    std::string e;
    ASSERT_TRUE(lireJsonRgb(texteReglees, nullptr, &e)) << e;
    // The table's own digest in upper case. The native reference to the table may be written
    // either way, unlike the stored digest, which must be lower case.
    std::string upper = base.tableRgb.adobeDigest;
    for (char& c : upper) c = char(std::toupper(c));
    const std::string avecRef = modifie([&](json& c) { c["parametresNatifs"]["attributs"]["RGBTable"] = upper; });

    struct Case {
        std::string what, texte, message;
    };
    // The space goes in at index 10, just after the 10 characters of {"format":. Removing one
    // sample from 32 x 32 x 32 x 3 = 98,304 leaves 98,303. Sample 7 is the green of the third grid
    // point, 0 in this table; 1 is in range, so only the digests can object. The hidden settings
    // case replaces the 15 characters of "contrast":12.0, which relies on the writer printing
    // whole numbers with a decimal part.
    const Case cases[] = {
        {"space after colon", std::string(texte).insert(10, " "), "JSON RGB v2 non canonique"},
        {"version 2.0", modifie([](json& c) { c["version"] = 2.0; }), "JSON RGB v2 non canonique"},
        {"amount without presence", modifie([](json& c) { c["supportsAmount"] = true; }), "JSON RGB v2 non canonique"},
        {"extra key", modifie([](json& c) { c["x"] = 1; }), "Format RGB v2 invalide"},
        {"type", modifie([](json& c) { c["type"] = "hsv"; }), "Format RGB v2 invalide"},
        {"recipe", modifie([](json& c) { c["recette"] = "autre"; }), "Recette RGB inconnue"},
        {"settings outside their recipe", modifie([](json& c) { c["reglages"] = json::object(); }),
         "Réglages cachés RGB hors de leur recette"},
        {"missing table key", modifie([](json& c) { c["table"].erase("flags"); }), "Définition RGB v2 incomplète"},
        {"divisions 32.0", modifie([](json& c) { c["table"]["divisions"] = 32.0; }), "Caractéristique RGB non entière"},
        {"98,303 samples", modifie([](json& c) { c["table"]["samples"].erase(0); }), "Taille des échantillons RGB invalide"},
        {"sample 65536", modifie([](json& c) { c["table"]["samples"][5] = 65536; }), "Échantillon RGB hors limites"},
        {"sample -1", modifie([](json& c) { c["table"]["samples"][5] = -1; }), "Échantillon RGB hors limites"},
        {"gamut", modifie([](json& c) { c["table"]["gamut"] = 1; }), "Caractéristiques RGB v2 non prises en charge"},
        {"Adobe RGB, lock closed", modifie([](json& c) { c["table"]["primaires"] = 1; c["table"]["gamma"] = 3; }),
         "RGBTable Adobe RGB : rendu expérimental fermé"},
        {"digest", modifie([](json& c) { c["table"]["samples"][7] = 1; }), "Empreintes du contenu RGBTable incohérentes"},
        {"native reference", modifie([](json& c) { c["parametresNatifs"]["attributs"]["RGBTable"] = std::string(32, 'a'); }),
         "Référence RGBTable native différente de la ressource"},
        {"active operator", modifie([](json& c) { c["parametresNatifs"]["attributs"]["Contrast2012"] = "5"; }),
         "Recette opérateur seule avec paramètres internes actifs"},
        {"hidden settings differ", std::string(texteReglees).replace(texteReglees.find("\"contrast\":12.0"), 15, "\"contrast\":13.0"),
         "Réglages cachés RGB différents des paramètres natifs"},
        {"not JSON", "{", "JSON RGB v2 illisible"},
        {"too large", std::string(2097153, ' '), "Profil RGB trop grand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfilLookDonnees d;
        // A marker in the output record: a refused text must not alter it, even when the fault is
        // found late, as with the digests.
        d.nom = "intact";
        e.clear();
        // The message is cleared before the call, so a text left by the previous case cannot pass
        // for this one's.
        EXPECT_FALSE(lireJsonRgb(c.texte, &d, &e));
        EXPECT_EQ(e, c.message);
        EXPECT_EQ(d.nom, "intact");
    }
    ASSERT_TRUE(lireJsonRgb(avecRef, nullptr, &e)) << e;  // upper-case reference accepted
}

TEST(RgbLookJson, WriterRefusesWhatNoReaderAccepts) {
    ProfilLookDonnees hsv;
    EXPECT_EQ(ecrireJsonRgb(hsv), "");
    // The recipe that uses hidden settings is chosen but none are stored. The writer returns an
    // empty string instead of a text that its own reader would reject.
    ProfilLookDonnees sansCaches = lookRgb(testlook::tableChaude(), kRecetteRgbReglages);
    EXPECT_EQ(ecrireJsonRgb(sansCaches), "");
    // A table of fewer than 32 divisions is a valid table but no look text
    // can carry it: neither written nor given an id.
    for (uint32_t n : {2u, 17u, 31u}) {
        const ProfilLookDonnees petit = lookRgb(testlook::tableChaude(n));
        // Not strict, the contract accepts these sizes; the look format needs 32 divisions.
        // Callers must therefore handle an empty id even for a table that can be used.
        ASSERT_TRUE(petit.tableRgb.utilisable(false));
        EXPECT_EQ(ecrireJsonRgb(petit), "") << n;
        EXPECT_EQ(ProfilLookStore::identifiant(petit), "") << n;
    }
    // The default 32 divisions do give a well-formed id, so the empty ones above are due to size.
    EXPECT_TRUE(ProfilLookStore::estId(ProfilLookStore::identifiant(lookRgb())));
}

}  // namespace
}  // namespace vantorel::engine::looks
