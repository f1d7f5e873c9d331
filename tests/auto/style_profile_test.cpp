// The style profile's JSON text: its exact form against a file written
// apart, the floors and clamps, the three messages, and values that JSON
// cannot hold.
#include "auto/style_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "auto/style_learning.h"
#include "tests/auto/profil_style_attendu.h"

namespace vantorel::autoedit {
namespace {

// Compared as whole strings below, so a change of wording in the reader fails these tests. The
// first stands for text that does not parse, the second for text that parses but holds a value of
// the wrong kind.
const std::string kJsonInvalide = "Profil de style illisible (JSON invalide).";
const std::string kStructure = "Profil de style illisible (structure inattendue).";

// A profile text with one key of the factory profile's text replaced.
std::string avec(const std::string& cle, const std::string& valeur) {
    StyleProfile p = factoryProfile();
    std::string t = toJson(p);
    // The closing quote and the colon are part of the search, so "cibleV5" does not stop on
    // "cibleV50". The space after the colon ties this helper to the exact layout that toJson
    // writes.
    const std::string debut = "\"" + cle + "\": ";
    const std::size_t i = t.find(debut);
    // A key that is not found gives back the factory text unchanged, which the reader accepts.
    if (i == std::string::npos) return t;
    std::size_t fin = i + debut.size();
    // Counts open brackets so that commas inside an array or object do not end the value. For
    // medianes the first '[' raises it to 1, the inner commas are passed over, ']' brings it back
    // to 0 and the next comma ends the scan.
    int profondeur = 0;
    for (; fin < t.size(); ++fin) {
        const char c = t[fin];
        if (c == '[' || c == '{') ++profondeur;
        if (c == ']' || c == '}') {
            // A closing bracket at depth 0 belongs to the enclosing object: the key was its last
            // one and has no comma after it.
            if (profondeur == 0) break;
            --profondeur;
        }
        if (c == ',' && profondeur == 0) break;
    }
    return t.substr(0, i + debut.size()) + valeur + t.substr(fin);
}

TEST(StyleProfileJson, TheTextIsSortedAndIndentedByTwoSpaces) {
    StyleProfile p = factoryProfile();
    p.apprisLe = "2024-05-01T10:00:00";
    p.simulationFilm = "Kodachrome « 64 »";
    p.refsRendues = 3;
    p.fidelite = 80;
    p.coefficients[2][5] = 0.125;
    p.medianes[1] = -12.5;
    p.reglagesBase.prereglageNom = "Été doux";
    p.reglagesBase.prereglageParams = R"({"v":1})";
    const std::string attendu = kProfilStyleAttendu;
    EXPECT_EQ(toJson(p), attendu);
    EXPECT_EQ(toJson(p).find("refsRetouchees"), std::string::npos);  // 0: not written

    StyleProfile relu;
    std::string erreur;
    // Reads the expected text and not the output of toJson, so an error shared by writer and
    // reader cannot cancel out. 0.125 and -12.5 are exact in binary, which lets the records be
    // compared with ==.
    ASSERT_TRUE(profileFromJson(attendu, &relu, &erreur)) << erreur;
    EXPECT_EQ(relu, p);
}

TEST(StyleProfileJson, FloorsClampsAndMessages) {
    struct Cas {
        std::string texte;
        bool lu;
        std::string message;
        // A plain function pointer, so the lambdas in the table capture nothing. It stays null
        // where lu is false, since the loop calls it for accepted texts alone.
        void (*verifier)(const StyleProfile&);
    };
    const Cas cas[] = {
        {avec("palier", "7"), true, "", [](const StyleProfile& p) { EXPECT_EQ(p.palier, 2); }},
        {avec("palier", "-3"), true, "", [](const StyleProfile& p) { EXPECT_EQ(p.palier, 0); }},
        {avec("fidelite", "130"), true, "", [](const StyleProfile& p) { EXPECT_EQ(p.fidelite, 100); }},
        {avec("photosDistinctes", "-4"), true, "", [](const StyleProfile& p) { EXPECT_EQ(p.photosDistinctes, 0); }},
        {avec("reglagesBase", R"({"cibleV50": 0, "cibleV95": 3, "cibleV5": 0.7})"), true, "",
         [](const StyleProfile& p) {
             // Three targets, three ranges: 0 is raised to 0.005, 3 is cut to 1 and 0.7 is cut to
             // 0.5.
             EXPECT_EQ(p.reglagesBase.cibleV50, 0.005);
             EXPECT_EQ(p.reglagesBase.cibleV95, 1.0);
             EXPECT_EQ(p.reglagesBase.cibleV5, 0.5);
         }},
        {avec("reglagesBase", R"("ailleurs")"), true, "",
         [](const StyleProfile& p) {
             // A string where the object belongs is read as if the object were absent and gives
             // the defaults, whereas a wrong type inside the object, as with ciblesManuelles
             // below, refuses the whole text.
             EXPECT_EQ(p.reglagesBase.cibleV50, 0.33);
             EXPECT_EQ(p.reglagesBase.cibleV95, 0.85);
             EXPECT_EQ(p.reglagesBase.cibleV5, 0.05);
         }},
        {avec("medianes", "[1,2,3,4,5,6,7,8,9,10,11]"), false, kStructure, nullptr},
        {avec("medianes", "[1,2,3,4,5,6,7,8,9,10,11,12,13]"), true, "",
         [](const StyleProfile& p) { EXPECT_EQ(p.medianes[11], 12); }},
        {avec("medianes", R"([1,2,3,4,5,6,7,8,9,10,11,"12"])"), false, kStructure, nullptr},
        {avec("coefficients", "[[0,0,0,0,0,0,0,0,0,0,0,0]]"), false, kStructure, nullptr},
        {avec("usine", "1"), false, kStructure, nullptr},
        {avec("apprisLe", "12"), false, kStructure, nullptr},
        {avec("photos", "2.5"), false, kStructure, nullptr},
        {avec("photos", "4e12"), true, "",
         [](const StyleProfile& p) { EXPECT_EQ(p.photos, std::numeric_limits<int>::max()); }},
        {avec("reglagesBase", R"({"ciblesManuelles": "oui"})"), false, kStructure, nullptr},
        {"[]", false, kJsonInvalide, nullptr},
        {"{\"v\": 1", false, kJsonInvalide, nullptr},
        {"", false, kJsonInvalide, nullptr},
        {"{}", false, "Version de profil de style inconnue (-1)\u00a0: profil non chargé.", nullptr},
        {R"({"v": 2})", false, "Version de profil de style inconnue (2)\u00a0: profil non chargé.", nullptr},
        {R"({"v": "1"})", false, kStructure, nullptr},
        {R"({"v": 1})", true, "", [](const StyleProfile& p) { EXPECT_EQ(p, StyleProfile{}); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte.substr(0, 200));
        StyleProfile p = factoryProfile();
        // A mark that shows what happened to the record: a refused text must leave it, while {"v":
        // 1} must yield a default record, so reading replaces the whole record and does not merge
        // into it.
        p.apprisLe = "avant";
        std::string erreur;
        EXPECT_EQ(profileFromJson(c.texte, &p, &erreur), c.lu);
        if (c.lu) {
            EXPECT_TRUE(erreur.empty());
            c.verifier(p);
        } else {
            EXPECT_EQ(erreur, c.message);
            EXPECT_EQ(p.apprisLe, "avant");  // untouched
        }
    }
    std::string erreur;
    // The text itself is valid here. A null destination gives false without a message.
    EXPECT_FALSE(profileFromJson(R"({"v": 1})", nullptr, &erreur));
    EXPECT_TRUE(erreur.empty());
}

TEST(StyleProfileJson, ValuesJsonCannotHoldReadBackAsTheirDefaults) {
    // A non-finite value would be written as null and never read back: the
    // learned profile lost at the next start. It is written as its default,
    // and a null reads as the default.
    StyleProfile p = factoryProfile();
    p.cibleP50Log = std::numeric_limits<double>::infinity();
    p.featEcarts[10] = std::nan("");
    p.coefficients[3][10] = -std::numeric_limits<double>::infinity();
    p.reglagesBase.cibleV50 = std::nan("");
    const std::string texte = toJson(p);
    EXPECT_EQ(texte.find("null"), std::string::npos);
    StyleProfile relu;
    std::string erreur;
    ASSERT_TRUE(profileFromJson(texte, &relu, &erreur)) << erreur;
    // The default is a rounded log2(0.33), which is about -1.599.
    EXPECT_EQ(relu.cibleP50Log, -1.6);
    EXPECT_EQ(relu.featEcarts[10], 0.0);
    EXPECT_EQ(relu.coefficients[3][10], 0.0);
    EXPECT_EQ(relu.reglagesBase.cibleV50, 0.33);
    // The neighbour of the replaced entry keeps its value: the default is put in element by
    // element, not for the whole table.
    EXPECT_EQ(relu.featEcarts[9], p.featEcarts[9]);

    ASSERT_TRUE(profileFromJson(avec("grainTaille", "null"), &relu, &erreur)) << erreur;
    EXPECT_EQ(relu.grainTaille, 25);
    // A null still takes up its place in the array. Were it dropped, 1 would land at index 0 and
    // the length would be 11, which is refused.
    ASSERT_TRUE(profileFromJson(avec("medianes", "[null,1,2,3,4,5,6,7,8,9,10,11]"), &relu, &erreur)) << erreur;
    EXPECT_EQ(relu.medianes[0], 0);
    EXPECT_EQ(relu.medianes[1], 1);
    // A number beyond double's range never reaches the record.
    EXPECT_FALSE(profileFromJson(avec("cibleV5", "1e400"), &relu, &erreur));
    // Reported as a syntax failure and not as a structure one, as the number is already refused
    // while parsing.
    EXPECT_EQ(erreur, kJsonInvalide);
}

}  // namespace
}  // namespace vantorel::autoedit
