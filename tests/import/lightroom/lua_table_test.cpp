/*
 * Checks, with GoogleTest, how Lightroom develop settings written as Lua tables are parsed and
 * then rewritten as an XMP packet. The first group drives parseLua through luaTestLire and
 * compares the resulting LuaValue tree, or the exact error text and position. The second group
 * gives whole Lua texts to luaDevelopToXmp and compares the packet with one rebuilt by
 * luaTestPaquet, along with the notes on settings left out. Mask containers are checked by a round
 * trip through NoeudCrs trees, and a last case runs on a real catalogue when one is present.
 */
#include "import/lightroom/lua_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "import/lightroom/lrcat_reader.h"
#include "import/lightroom/lua_to_xmp.h"
#include "presets/camera_raw_tree.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat {
namespace {

using Notes = std::vector<std::string>;

// A parse failure is reported but does not stop the caller, which then gets whatever v holds. This
// is why callers assert on a list's size before indexing into it.
LuaValue luaTestLire(const std::string& texte) {
    LuaValue v;
    std::string erreur;
    EXPECT_TRUE(parseLua(texte, &v, &erreur)) << texte << " : " << erreur;
    return v;
}

// n entries "1,".
std::string luaTestEntrees(std::size_t n) {
    // Gives no braces, so callers choose the tables around the entries. Each entry takes two
    // characters: in "{" + entries, entry k starts at position 1 + 2(k - 1).
    std::string t;
    t.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) t += "1,";
    return t;
}

// The outermost table counts as level 1. The prefix takes positions 0 to 3, so the brace opening
// level 33 sits at 4 + 32 = 36, the position expected for the nesting error.
std::string luaTestImbrique(int niveaux) {
    return "s = " + std::string(std::size_t(niveaux), '{') + std::string(std::size_t(niveaux), '}');
}

// Positions count from 0, and which one is reported depends on the error. An unknown word is
// reported just past its end (6 for "return"), an unterminated short string at the end of the
// text, and an unterminated long string at its opening bracket. In the last row the two inner
// tables are entries too: 2 + 500000 + 499999 = 1000001, so the limit is passed at the final inner
// "1", at 7 + 1000000 + 2 * 499998 = 2000003.
TEST(LuaTable, UnreadableTextsGiveTheirMessageAndPosition) {
    const std::string prefixe = "table Lua illisible : ";
    const struct {
        std::string texte, message;
    } cas[] = {
        {"s = {a = }", "valeur illisible (position 9)"},
        {"return {}", "identifiant inattendu (position 6)"},
        {"5", "pas de table Lua (position 1)"},
        {"s = 'x'  ", "pas de table Lua (position 9)"},
        {"{ } x", "texte en trop après la table (position 4)"},
        {"{} {}", "texte en trop après la table (position 3)"},
        {"", "valeur attendue (position 0)"},
        {"s =  ", "valeur attendue (position 5)"},
        {"{ a = 'x }", "chaîne non terminée (position 10)"},
        {"{ 'x\\", "chaîne non terminée (position 5)"},
        {"{ [=x ]] }", "chaîne longue mal formée (position 2)"},
        {"{ [==[ a ]=] }", "chaîne longue non terminée (position 2)"},
        {"{ 1, 2", "table non terminée (position 6)"},
        {"{ [1 = 2 }", "] attendu (position 5)"},
        {"{ [1] 2 }", "= attendu (position 6)"},
        {"{ [1]", "= attendu (position 5)"},
        {"{ a = maybe }", "identifiant inattendu (position 11)"},
        {"{ a = . }", "valeur illisible (position 6)"},
        {"{ , }", "valeur illisible (position 2)"},
        {"{ [ [x] ] = 1 }", "valeur illisible (position 4)"},
        {"-- seulement un commentaire", "valeur attendue (position 27)"},
        {luaTestImbrique(33), "tables trop imbriquées (position 36)"},
        // Entries of all tables count together.
        {"{" + luaTestEntrees(1000001) + "}", "plus d'un million d'entrées (position 2000001)"},
        {"{ {" + luaTestEntrees(500000) + "}, {" + luaTestEntrees(499999) + "} }",
         "plus d'un million d'entrées (position 2000003)"},
    };
    for (const auto& c : cas) {
        // Only the first 40 characters go into the trace, since the rows on the entry limit are
        // about two million characters long.
        SCOPED_TRACE(c.texte.substr(0, 40));
        LuaValue v;
        // Both outputs start with a marker: a failed parse must leave the value as it was, but
        // must replace the error text rather than append to it.
        v.text = "intact";
        std::string erreur = "avant";
        EXPECT_FALSE(parseLua(c.texte, &v, &erreur));
        EXPECT_EQ(erreur, prefixe + c.message);
        EXPECT_EQ(v.text, "intact");
    }
    // Both output pointers may be null, even when the text is wrong.
    EXPECT_FALSE(parseLua("{", nullptr, nullptr));
    LuaValue million;
    // Exactly one million entries is still accepted, and the comma after the last one does not
    // count as a further entry.
    ASSERT_TRUE(parseLua("{" + luaTestEntrees(1000000) + "}", &million, nullptr));
    EXPECT_EQ(million.items.size(), 1000000u);
}

TEST(LuaTable, Values) {
    EXPECT_EQ(luaTestLire("{}").kind, LuaKind::Table);
    // The name before the equals sign leaves no trace in the value, so named and bare tables
    // compare equal.
    EXPECT_EQ(luaTestLire("{ }"), luaTestLire("s = {}"));
    EXPECT_TRUE(luaTestLire("  s  =  { } -- fin").fields.empty());

    // A separator between entries is optional: "1 b" ends one field and starts the next.
    LuaValue t = luaTestLire("{a=1 b=2}");
    ASSERT_EQ(t.fields.size(), 2u);
    EXPECT_EQ(t.fields[1].first, "b");
    t = luaTestLire("{1, 2,}");
    EXPECT_EQ(t.items.size(), 2u);
    EXPECT_TRUE(t.fields.empty());
    // An explicit [1] makes a field whose key is the text "1". It is not merged with the
    // positional items, as Lua itself would do.
    t = luaTestLire("{ [1] = 5 }");
    EXPECT_TRUE(t.items.empty());
    ASSERT_EQ(t.fields.size(), 1u);
    EXPECT_EQ(t.fields[0].first, "1");
    EXPECT_EQ(t.fields[0].second.text, "5");
    // Positional and keyed entries go to two separate lists, each in text order. The items are 1,
    // 2, true, nil and false, so a nil keeps its place. Keys that are neither a string nor a
    // number, here true and {}, become the empty key instead of failing, and a number key keeps
    // its spelling, "0x10".
    t = luaTestLire("{ 1 2; true, nil false [\"x y\"] = 'z', [true] = 1, [{}] = 2, [0x10] = 3, a = {} }");
    ASSERT_EQ(t.items.size(), 5u);
    EXPECT_EQ(t.items[2].kind, LuaKind::Boolean);
    EXPECT_TRUE(t.items[2].boolValue);
    EXPECT_EQ(t.items[3].kind, LuaKind::Nil);
    EXPECT_FALSE(t.items[4].boolValue);
    ASSERT_EQ(t.fields.size(), 5u);
    EXPECT_EQ(t.fields[0].first, "x y");
    EXPECT_EQ(t.fields[1].first, "");
    EXPECT_EQ(t.fields[2].first, "");
    EXPECT_EQ(t.fields[3].first, "0x10");
    EXPECT_EQ(t.fields[4].second.kind, LuaKind::Table);

    // Numbers keep their literal; a non-finite one has the value 0.
    const struct {
        const char* litteral;
        double valeur;
    } nombres[] = {{"0.50", 0.5}, {"-5", -5}, {"1e3", 1000}, {"+2.5E-1", 0.25}, {"0x1p4", 16}, {".5", 0.5},
                   {"1e999", 0}, {"-inf", 0}, {"007", 7}};
    // The literal and the value are checked apart: "0x1p4" stays as text while its value is 1 *
    // 2^4 = 16, and "007" is read as decimal 7. "1e999" overflows a double, so its value is 0
    // although its text is kept.
    for (const auto& n : nombres) {
        const LuaValue v = luaTestLire(std::string("{ x = ") + n.litteral + " }");
        ASSERT_EQ(v.fields.size(), 1u) << n.litteral;
        EXPECT_EQ(v.fields[0].second.kind, LuaKind::Number);
        EXPECT_EQ(v.fields[0].second.text, n.litteral);
        EXPECT_EQ(v.fields[0].second.numberValue, n.valeur) << n.litteral;
    }

    // Strings: escapes, decimal bytes, long strings.
    const struct {
        std::string litteral, texte;
    } chaines[] = {
        {"'l\\'apostrophe'", "l'apostrophe"},
        {"\"\\65\"", "A"},
        {"\"\\0659\"", "A9"},
        {"'\\256'", std::string(1, '\0')},
        {"'a\\nb\\\nc\\r\\t\\\\\\a\\\"'", "a\nb\nc\r\t\\a\""},
        {"[==[a]]b]==]", "a]]b"},
        {"[[\nx]]", "x"},
        {"[[\n\ny]]", "\ny"},
        {"[=[]=]", ""},
        {"'é'", "é"},
    };
    // A decimal escape takes at most three digits, so \0659 is byte 65, "A", followed by "9". \256
    // wraps to byte 0. A backslash before a line break gives the line break, and \a gives the
    // letter a, not the bell of standard Lua. A long string loses one line break right after its
    // opening bracket, but not a second one, and ends only at a bracket of its own level.
    for (const auto& c : chaines) {
        const LuaValue v = luaTestLire("{ " + c.litteral + " }");
        ASSERT_EQ(v.items.size(), 1u) << c.litteral;
        EXPECT_EQ(v.items[0].kind, LuaKind::String);
        EXPECT_EQ(v.items[0].text, c.texte) << c.litteral;
    }

    // 32 levels is the deepest nesting accepted; 33 is refused above. The outer table holds one
    // item, the next table in.
    EXPECT_EQ(luaTestLire(luaTestImbrique(32)).items.size(), 1u);
}

TEST(LuaTable, Accessors) {
    // The key n is given twice and the 4 has no key, to show which entry a lookup finds. str
    // returns strings and the literal of numbers, so "3.10" keeps its final zero; booleans, tables
    // and absent keys give the default.
    const LuaValue t = luaTestLire("{ s = '3', n = 3.10, b = true, n = 9, t = {}, 4 }");
    EXPECT_EQ(t.number("s", -1), -1);  // a string of digits is not converted
    EXPECT_EQ(t.str("n", "d"), "3.10");
    EXPECT_EQ(t.number("n", -1), 3.1);  // the first entry with the key
    EXPECT_EQ(t.str("b", "d"), "d");
    EXPECT_EQ(t.str("t", "d"), "d");
    EXPECT_EQ(t.str("absent", "d"), "d");
    EXPECT_EQ(t.str("s", "d"), "3");
    ASSERT_NE(t.field("t"), nullptr);
    EXPECT_EQ(t.field("t")->kind, LuaKind::Table);
    EXPECT_EQ(t.field("1"), nullptr);  // items are not searched
}

// Stops before the ">" of the opening Description tag, because scalar settings are added there as
// attributes. luaTestPaquet closes the tag, and RealDevelopText uses this text as a prefix.
const char* const kLuaTestEntete =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "   xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"";
const char* const kLuaTestFin = "\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";

// With both arguments empty this is the packet expected for an empty table: a packet is still
// written, not an empty string.
std::string luaTestPaquet(const std::string& attributs, const std::string& elements) {
    return kLuaTestEntete + attributs + ">" + elements + kLuaTestFin;
}

// Scalars become attributes and translated tables become child elements. Nil values, positional
// entries and empty tables vanish without a note; unreadable keys and filled tables that are not
// translated are each noted, in text order. Curve numbers are taken in pairs, so the lone 255
// after 0, 0, 64, 60 is dropped. Within Look, the parameters RGBTable, LookTable, Table_ABC and _x
// are left out silently.
TEST(LuaToXmp, Packets) {
    const struct {
        std::string lua, attributs, elements;
        Notes notes;
    } cas[] = {
        {"s = { Exposure2012 = 0.50, ConvertToGrayscale = false }",
         "\n   crs:Exposure2012=\"0.50\"\n   crs:ConvertToGrayscale=\"False\"", "", {}},
        {"s = {}", "", "", {}},
        {"s = { WhiteBalance = 'As \"Shot\" & <x>', Nothing = nil, 5, Empty = { } }",
         "\n   crs:WhiteBalance=\"As &quot;Shot&quot; &amp; &lt;x&gt;\"", "", {}},
        {"{ ToneCurvePV2012 = { 0, 0, 64, 60, 255 } }", "",
         "\n   <crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>64, 60</rdf:li></rdf:Seq>"
         "</crs:ToneCurvePV2012>",
         {}},
        // Curve items are escaped like every other text.
        {"{ ToneCurvePV2012Red = { '<a>', '&\"', 255, 255 } }", "",
         "\n   <crs:ToneCurvePV2012Red><rdf:Seq><rdf:li>&lt;a&gt;, &amp;&quot;</rdf:li><rdf:li>255, 255</rdf:li>"
         "</rdf:Seq></crs:ToneCurvePV2012Red>",
         {}},
        {"{ Look = { Name = '\"&<', Amount = 0.5, Parameters = { Version = 1, ConvertToGrayscale = true, "
         "RGBTable = 'x', LookTable = 'y', Table_ABC = 'z', Nested = {}, _x = 1, Rien = nil } } }",
         "",
         "\n   <crs:Look><rdf:Description crs:Name=\"&quot;&amp;&lt;\" crs:Amount=\"0.5\"><crs:Parameters>"
         "<rdf:Description crs:Version=\"1\" crs:ConvertToGrayscale=\"True\"/></crs:Parameters></rdf:Description>"
         "</crs:Look>",
         {}},
        {"{ Look = { Name = 'Adobe Color' } }", "",
         "\n   <crs:Look><rdf:Description crs:Name=\"Adobe Color\"/></crs:Look>", {}},
        {"{ [1] = 2, _a = 1, ['a b'] = 3, [''] = 4, ToneCurve = { 0, 0, 255, 255 }, GradientCorrections = { 1 },"
         " RetouchAreas = { 1 }, RedEyeInfo = { 1 }, Preset = { 1 }, PointColors = { 1 }, LensBlur = { a = 1 },"
         " FilterList = { 1 }, Foo = { 1 }, Bar = { } }",
         "",
         "",
         {"1 (clé illisible)", "_a (clé illisible)", "a b (clé illisible)", " (clé illisible)",
          "ToneCurve (courbe de l'ancien processus de rendu non reprise)",
          "GradientCorrections (corrections locales ou retouches non reprises)",
          "RetouchAreas (corrections locales ou retouches non reprises)",
          "RedEyeInfo (corrections locales ou retouches non reprises)",
          "Preset (preset appliqué dans Lightroom\u00A0: ses réglages sont déjà dans la photo)",
          "PointColors (couleurs ciblées de Lightroom non reprises)",
          "LensBlur (flou d'objectif de Lightroom non repris)", "FilterList (filtres de Lightroom non repris)",
          "Foo (table non traduite)"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.lua);
        Notes notes;
        std::string erreur;
        EXPECT_EQ(luaDevelopToXmp(c.lua, &notes, &erreur), luaTestPaquet(c.attributs, c.elements));
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(erreur, "");
        // The notes and the error are optional, and leaving them out must not change the packet.
        EXPECT_EQ(luaDevelopToXmp(c.lua, nullptr, nullptr), luaTestPaquet(c.attributs, c.elements));
    }
    // An unreadable text gives an empty packet and sets the error, while notes collected earlier
    // by the caller stay untouched.
    Notes notes{"avant"};
    std::string erreur;
    EXPECT_EQ(luaDevelopToXmp("s = {", &notes, &erreur), "");
    EXPECT_EQ(erreur, "table Lua illisible : table non terminée (position 5)");
    EXPECT_EQ(notes, Notes{"avant"});
}

// The tree read back from the packet must equal the one built straight from the Lua value, so
// writing and reading XMP loses nothing. Booleans are "true" here, not the "True" of plain
// attributes. A nil field and a numeric key are dropped, but a nil among the positional items
// stays as an empty leaf, which keeps the count of CorrectionMasks at 2.
TEST(LuaToXmp, MaskContainersAreHandedOnAsTrees) {
    const std::string lua =
        "{ PaintBasedCorrections = { { What = 'Correction', CorrectionActive = true, CorrectionAmount = 1, "
        "LocalExposure2012 = 0.25, Rien = nil, [2] = 'x', CorrectionMasks = { { What = 'Mask/Paint', "
        "Dabs = { 'd 0.5 0.5', 'd 0.6 0.6' } }, nil } } } }";
    const std::string xmp = luaDevelopToXmp(lua, nullptr, nullptr);
    const std::size_t debut = xmp.find("<crs:PaintBasedCorrections>");
    ASSERT_NE(debut, std::string::npos);
    NoeudCrs arbre;
    std::string erreur;
    // The text passed still ends with the closing tags of the packet, so the reader has to stop at
    // the end of the first element.
    ASSERT_TRUE(noeudDepuisXmp(xmp.substr(debut), &arbre, &erreur)) << erreur;
    LuaValue table;
    ASSERT_TRUE(parseLua(lua, &table, nullptr));
    EXPECT_EQ(arbre, noeudDepuisLua(table.fields[0].second));
    ASSERT_EQ(arbre.elements.size(), 1u);
    const NoeudCrs& correction = arbre.elements[0];
    EXPECT_EQ(correction.valeur("CorrectionActive"), "true");
    EXPECT_EQ(correction.champ("Rien"), nullptr);
    EXPECT_EQ(correction.champ("2"), nullptr);
    const NoeudCrs* masques = correction.champ("CorrectionMasks");
    ASSERT_NE(masques, nullptr);
    ASSERT_EQ(masques->elements.size(), 2u);
    EXPECT_EQ(masques->elements[0].champ("Dabs")->elements.size(), 2u);
    EXPECT_TRUE(masques->elements[1].estFeuille());
}

// The real catalogue's first develop text, as Lightroom 5 wrote it.
TEST(LuaToXmp, RealDevelopText) {
    if (!std::filesystem::exists(testlr::catalogueReel())) GTEST_SKIP() << "catalogue Lightroom absent";
    std::string erreur;
    auto r = LrcatReader::openImmutableCopy(testlr::catalogueReel().string(), &erreur);
    ASSERT_TRUE(r) << erreur;
    // at throws if entry 21 is absent, which fails the test rather than translating an empty text.
    const std::string texte = r->readDevelopSettings().at(21);
    Notes notes;
    const std::string xmp = luaDevelopToXmp(texte, &notes, &erreur);
    std::cout << xmp;
    EXPECT_EQ(notes, (Notes{"ToneCurve (courbe de l'ancien processus de rendu non reprise)",
                            "ToneCurveBlue (courbe de l'ancien processus de rendu non reprise)",
                            "ToneCurveGreen (courbe de l'ancien processus de rendu non reprise)",
                            "ToneCurveRed (courbe de l'ancien processus de rendu non reprise)"}));
    // rfind with position 0 can match only at the start, so this is a prefix check.
    ASSERT_EQ(xmp.rfind(kLuaTestEntete, 0), 0u);
    // Several of these pieces span neighbouring lines, so they also fix the order of the
    // attributes and show that Whites2012 is the last one before the tag closes.
    for (const char* attendu :
         {"\n   crs:AutoGrayscaleMix=\"True\"\n   crs:AutoLateralCA=\"0\"\n   crs:AutoWhiteVersion=\"134348800\"",
          "\n   crs:CameraProfile=\"Adobe Standard\"", "\n   crs:ConvertToGrayscale=\"False\"",
          "\n   crs:Temperature=\"2900\"\n   crs:Tint=\"4\"", "\n   crs:UprightCenterNormX=\"0.5\"",
          "\n   crs:Version=\"8.2\"\n   crs:WhiteBalance=\"As Shot\"\n   crs:Whites2012=\"0\">",
          "\n   <crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>255, 255</rdf:li></rdf:Seq>"
          "</crs:ToneCurvePV2012>\n   <crs:ToneCurvePV2012Blue>",
          "</crs:ToneCurvePV2012Red>\n  </rdf:Description>"})
        EXPECT_NE(xmp.find(attendu), std::string::npos) << attendu;
    EXPECT_EQ(xmp.find("RedEyeInfo"), std::string::npos);  // an empty table: nothing, no note
    EXPECT_EQ(xmp.find("crs:ToneCurve="), std::string::npos);
    // 62 settings in the text: 52 attributes, the four point lists, four old curves noted, two empty tables.
    std::size_t attributs = 0;
    // Elements start with "<crs:" after the same indent, so this pattern counts attributes only.
    // The sum is 52 + 4 + 4 + 2 = 62.
    for (std::size_t p = xmp.find("\n   crs:"); p != std::string::npos; p = xmp.find("\n   crs:", p + 1)) ++attributs;
    EXPECT_EQ(attributs, 52u);
}

}  // namespace
}  // namespace vantorel::lrcat
