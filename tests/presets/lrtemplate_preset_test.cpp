/*
 * Checks the reading of .lrtemplate presets, which are Lua tables parsed as plain data and not
 * run. A cursor walks the text, lireValeurLua builds a tree of values, noeudDepuisValeurLua turns
 * such a tree into Camera Raw nodes, and the settings are written as an XMP packet to which the
 * XMP preset rules apply. The first tests take the reading steps one by one; the later ones
 * convert whole templates, with luaTestErreur expecting a refusal and luaTestConvertir a preset.
 * One value that cannot be read refuses the whole file.
 */
#include "presets/lrtemplate_preset.h"

#include <gtest/gtest.h>

#include <chrono>

#include "presets/xmp_preset.h"
#include "tests/presets/presets_test_support.h"

namespace vantorel::presets {
namespace {

using Liste = std::vector<std::string>;
const char* const kIllisible = "Ce fichier n'est pas un preset .lrtemplate lisible.";
// Given when no settings table is found or it is empty; a table that has content but no usable key
// gets the next message.
const char* const kSansSettings = "aucune table « settings » dans le .lrtemplate";
const char* const kSansCle = "aucune cle Camera Raw (crs) trouvee dans le .lrtemplate";

std::optional<ValeurLua> luaTestLire(const std::string& texte, std::size_t* fin = nullptr) {
    CurseurLua c{texte, 0};
    ValeurLua v;
    if (!lireValeurLua(c, v, 0)) return std::nullopt;
    // Written on success only; it tells how far the reader went, since text after the value is no
    // reason to refuse it.
    if (fin) *fin = c.pos;
    return v;
}

ValeurLua luaTestScalaire(ValeurLua::Genre genre, const std::string& texte) {
    ValeurLua v;
    v.genre = genre;
    v.texte = texte;
    return v;
}

std::string luaTestErreur(const std::string& texte) {
    std::string erreur;
    EXPECT_FALSE(parseLightroomLrtemplate(texte, &erreur)) << texte.substr(0, 80);
    return erreur;
}

LightroomPreset luaTestConvertir(const std::string& texte) {
    std::string erreur;
    auto p = parseLightroomLrtemplate(texte, &erreur);
    EXPECT_TRUE(p) << erreur;
    // A default preset after a failure lets the caller's checks go on instead of reading an empty
    // optional.
    return p ? *p : LightroomPreset{};
}

TEST(LuaLiterals, Scalars) {
    using G = ValeurLua::Genre;
    // Too large a number is refused, while 1e-999 falls to 0. A backslash before an unknown letter
    // is dropped and the letter kept, and a quoted string may run over a line end. An empty
    // expected value means refusal: nil, calls and long brackets are not read.
    const struct {
        std::string texte;
        std::optional<ValeurLua> valeur;
    } cas[] = {
        {"1.50", luaTestScalaire(G::Nombre, "1.5")},
        {" -- note\n 1e3", luaTestScalaire(G::Nombre, "1000")},
        {"+.5", luaTestScalaire(G::Nombre, "0.5")},
        {"-7.", luaTestScalaire(G::Nombre, "-7")},
        {"0.123456789012345", luaTestScalaire(G::Nombre, "0.123456789")},
        {"1e-999", luaTestScalaire(G::Nombre, "0")},
        {"2e", luaTestScalaire(G::Nombre, "2")},  // the exponent needs a digit
        {"1e999", std::nullopt},
        {"-1e400", std::nullopt},
        {"\"a\\\"b\\\\c\\nd\\te\\q\"", luaTestScalaire(G::Chaine, "a\"b\\c\nd\te" "q")},
        {"'l1\nl2'", luaTestScalaire(G::Chaine, "l1\nl2")},
        {"\"sans fin", std::nullopt},
        {"\"fin\\", std::nullopt},
        {"true", luaTestScalaire(G::Booleen, "true")},
        {"false", luaTestScalaire(G::Booleen, "false")},
        {"nil", std::nullopt},
        {"os.execute('rm -rf /')", std::nullopt},
        {"[[long]]", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(luaTestLire(c.texte), c.valeur);
    }
}

TEST(LuaLiterals, Tables) {
    std::size_t fin = 0;
    // The name before the brace is skipped and the last comma allowed; fin stops just after the
    // closing brace.
    const auto t = luaTestLire("Nom { a = 1, 'x', { }, b = { c = true }, a = \"2\", } reste", &fin);
    ASSERT_TRUE(t);
    EXPECT_EQ(fin, std::string("Nom { a = 1, 'x', { }, b = { c = true }, a = \"2\", }").size());
    // Named entries keep source order and duplicates, so both values of a are there, at 0 and 2;
    // unnamed values go to elements instead.
    ASSERT_EQ(t->entrees.size(), 3u);
    EXPECT_EQ(t->entrees[0].first, "a");
    EXPECT_EQ(t->entrees[2].second.texte, "2");
    EXPECT_EQ(t->entrees[1].second.entrees[0].second.texte, "true");
    ASSERT_EQ(t->elements.size(), 2u);
    EXPECT_EQ(t->elements[0].texte, "x");
    EXPECT_EQ(t->elements[1].genre, ValeurLua::Genre::Table);

    for (const char* mauvais : {"{ a = 1; b = 2 }", "{ [\"a\"] = 1 }", "{ a = 1 b = 2 }", "{ 1, 2", "{ a = }",
                                "{ , }", "{ a = nil }", "{ a = 1,, }"})
        EXPECT_FALSE(luaTestLire(mauvais)) << mauvais;

    // Sixteen levels under the root, not seventeen.
    std::string seize, dixSept;
    // 17 braces are the root and 16 levels under it; one more pair makes 18 and is refused.
    for (int i = 0; i < 17; ++i) seize += "{";
    for (int i = 0; i < 17; ++i) seize += "}";
    EXPECT_TRUE(luaTestLire(seize));
    dixSept = "{" + seize + "}";
    EXPECT_FALSE(luaTestLire(dixSept));

    CurseurLua c{"  -- c\n  = x", 0};
    EXPECT_TRUE(attendreCaractereLua(c, '='));
    EXPECT_FALSE(attendreCaractereLua(c, '='));
    std::string id;
    EXPECT_TRUE(lireIdentifiantLua(c, id));  // the failed wait skipped the blank
    EXPECT_EQ(id, "x");
    // Position 9 is the '=' sign, which starts no identifier; a refusal leaves the cursor where it
    // was.
    c.pos = 9;
    EXPECT_FALSE(lireIdentifiantLua(c, id));
    EXPECT_EQ(c.pos, 9u);
}

TEST(LuaLiterals, NodesFromValues) {
    // Unnamed values become elements of the node and named ones its fields, in nested tables too;
    // scalars keep their text.
    const auto v = luaTestLire("{ 1, { What = 'Mask/Image', Dabs = { 'a', 'b' } }, Amount = 0.5 }");
    ASSERT_TRUE(v);
    const lrcat::NoeudCrs n = noeudDepuisValeurLua(*v);
    ASSERT_EQ(n.elements.size(), 2u);
    EXPECT_EQ(n.elements[0].texte, "1");
    EXPECT_EQ(n.elements[1].valeur("What"), "Mask/Image");
    EXPECT_EQ(n.elements[1].champ("Dabs")->elements.size(), 2u);
    EXPECT_EQ(n.valeur("Amount"), "0.5");
}

TEST(LrTemplate, Failures) {
    EXPECT_EQ(luaTestErreur(" \n\t\r\n"), "Fichier vide.");
    // Blank text counts as an empty file, but a comment is content without a value, hence the
    // other message.
    EXPECT_EQ(luaTestErreur("-- seulement un commentaire\n"), kIllisible);
    EXPECT_EQ(luaTestErreur("s = 12"), kIllisible);
    EXPECT_EQ(luaTestErreur("os.execute(\"touch /tmp/arl-lua-pwned\")"), kIllisible);
    EXPECT_EQ(luaTestErreur("return dofile('x')"), kIllisible);
    EXPECT_FALSE(std::filesystem::exists("/tmp/arl-lua-pwned"));
    EXPECT_EQ(luaTestErreur("s = { value = { settings = { Exposure2012 = 1e999 } } }"), kIllisible);
    EXPECT_EQ(luaTestErreur("s = { value = { settings = { Name = \"sans fin } } }"), kIllisible);
    // A settings key at the root wins over the one under value even when it is not a table: there
    // is no second try.
    EXPECT_EQ(luaTestErreur("s = { settings = 3, value = { settings = { Exposure2012 = 1 } } }"), kSansSettings);
    EXPECT_EQ(luaTestErreur("s = { value = 3 }"), kSansSettings);
    EXPECT_EQ(luaTestErreur("s = { value = { } }"), kSansSettings);
    EXPECT_EQ(luaTestErreur("s = { value = { settings = { } } }"), kSansSettings);
    EXPECT_EQ(luaTestErreur("s = { value = { settings = { 1, 2 } } }"), kSansCle);
    EXPECT_EQ(luaTestErreur("s = { title = 'Nom', settings = { Other = { 1, 2 } } }"), kSansCle);
}

TEST(LrTemplate, SettingsBecomeCameraRawSettings) {
    // The table may follow an assignment or return or stand alone, and settings may sit at its
    // root or under value.
    for (const char* forme : {"s = { value = { settings = { Exposure2012 = 0.50, EnableDetail = true } } }",
                              "return { settings = { Exposure2012 = 0.50, EnableDetail = true } }",
                              "  { settings = { Exposure2012 = 0.50, EnableDetail = true } }"}) {
        SCOPED_TRACE(forme);
        const LightroomPreset p = luaTestConvertir(forme);
        EXPECT_EQ(p.params.exposure, 0.5);
        EXPECT_EQ(p.report.mapped, (Liste{"Exposure2012", "EnableDetail (module actif)"}));
        EXPECT_EQ(p.name, "");
    }
    // A curve may be a list of pairs or a flat list: the red one gives the points (0, 5), (128,
    // 120) and (255, 250). The green one has an odd count and the blue one a text in place of a
    // number, so both are dropped whole and stay out of the report's mapped list.
    const LightroomPreset p = luaTestConvertir(
        "s = { displayName = '', internalName = 'Warm', settings = { ToneCurvePV2012 = { { 0, 0 }, { 255, 255 } },"
        " ToneCurvePV2012Red = { 0, 5, 128, 120, 255, 250 }, ToneCurvePV2012Green = { 0, 0, 255 },"
        " ToneCurvePV2012Blue = { { 0, 'x' } } } }");
    EXPECT_EQ(p.name, "Warm");
    EXPECT_EQ(p.params.master, (std::vector<engine::CurvePoint>{{0, 0}, {255, 255}}));
    EXPECT_EQ(p.params.red, (std::vector<engine::CurvePoint>{{0, 5}, {128, 120}, {255, 250}}));
    EXPECT_TRUE(p.params.green.empty());
    EXPECT_TRUE(p.params.blue.empty());
    EXPECT_EQ(p.report.mapped, (Liste{"ToneCurvePV2012", "ToneCurvePV2012Red"}));
}

TEST(LrTemplate, PacketText) {
    // Scalars become attributes and curves become sequences with one item a point; the empty table
    // is left out and the name comes last, as an element. Escaping applies to both attribute and
    // element text.
    EXPECT_EQ(paquetXmpLrtemplate("s = { title = 'A&B', settings = { Exposure2012 = 0.50, EnableDetail = true,"
                                  " WhiteBalance = 'As \"Shot\"', ToneCurvePV2012 = { 0, 0, 255, 255 },"
                                  " Vide = { } } }"),
              "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
              "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" crs:Exposure2012=\"0.5\" "
              "crs:EnableDetail=\"true\" crs:WhiteBalance=\"As &quot;Shot&quot;\"><crs:ToneCurvePV2012><rdf:Seq>"
              "<rdf:li>0, 0</rdf:li><rdf:li>255, 255</rdf:li></rdf:Seq></crs:ToneCurvePV2012><crs:Name><rdf:Alt>"
              "<rdf:li xml:lang=\"x-default\">A&amp;B</rdf:li></rdf:Alt></crs:Name></rdf:Description></rdf:RDF>"
              "</x:xmpmeta>");
    std::string erreur;
    EXPECT_FALSE(paquetXmpLrtemplate("", &erreur));
    EXPECT_EQ(erreur, "Fichier vide.");
}

// Names: displayName, else a title that is not a resource key, else
// internalName; a name reaches the packet escaped.
TEST(LrTemplate, Names) {
    const struct {
        std::string champs, nom;
    } cas[] = {
        {"displayName = 'Affiché', title = 'Titre', internalName = 'Interne'", "Affiché"},
        {"title = 'Ossington 2', internalName = 'Standard-2'", "Ossington 2"},
        {"title = '$$$/AgLibrary/Presets/Warm=Chaud', internalName = 'Interne'", "Interne"},
        {"title = '', internalName = 'Interne'", "Interne"},
        {"title = 3, internalName = 'Interne'", "Interne"},
        {"displayName = 'R&D <1> \"2\"'", "R&D <1> \"2\""},
        {"internalName = ''", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.champs);
        // The exposure is there because a name without a usable setting is refused.
        EXPECT_EQ(luaTestConvertir("s = { " + c.champs + ", settings = { Exposure2012 = 1 } }").name, c.nom);
    }
}

// String settings go into the packet escaped, so the XMP rules apply.
TEST(LrTemplate, StringSettingsAreCarried) {
    LightroomPreset p = luaTestConvertir(
        "s = { settings = { WhiteBalance = 'As Shot', Temperature = 4300, CameraProfile = 'Adobe \"Standard\" & <co>',"
        " ProcessVersion = '6.7', ToneCurveName2012 = 'Custom' } }");
    // As Shot wins over the 4300 given with it: no shift is applied, yet Temperature is reported
    // as mapped.
    EXPECT_EQ(p.params.temperature, 0);
    EXPECT_EQ(p.report.mapped, (Liste{"WhiteBalance", "Temperature (balance telle que prise, aucun décalage)"}));
    // The quotes, ampersand and angle brackets come back unchanged, so the escaping on the way in
    // is undone when the packet is read.
    EXPECT_EQ(p.report.approximated, Liste{"CameraProfile (profil Adobe \"Standard\" & <co> non appliqué)"});
    EXPECT_EQ(p.report.ignored,
              (Liste{"ToneCurveName2012", "ProcessVersion (un preset ne change pas la version de rendu)"}));
    p = luaTestConvertir("s = { settings = { WhiteBalance = 'Custom' } }");
    EXPECT_EQ(p.report.approximated, Liste{"WhiteBalance (Custom sans valeurs\u00A0: balance boîtier conservée)"});
}

TEST(LrTemplate, MaskContainersAreWrittenAsXmp) {
    const LightroomPreset p = luaTestConvertir(
        "s = { settings = { PaintBasedCorrections = { { What = 'Correction', CorrectionAmount = 1,"
        " CorrectionMasks = { { What = 'Mask/Paint', Dabs = { 'd 0.5 0.5' } } } } }, Exposure2012 = 0.2,"
        " RetouchAreas = { { Method = 'heal' } } } }");
    EXPECT_EQ(p.params.exposure, 0.2);
    // The brush is read; a correction without a local slider makes no mask.
    EXPECT_TRUE(p.params.masks.empty());
    EXPECT_EQ(p.report.ignored, Liste{"Masque 1 : Correction (aucun curseur local repris)"});
}

TEST(LrTemplate, HostileTemplates) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string profond = "s = ";
    // The depth limit has to stop this early: one recursive call for each of 100000 levels could
    // exhaust the stack.
    for (int i = 0; i < 100000; ++i) profond += "{ a = ";
    EXPECT_EQ(luaTestErreur(profond), kIllisible);
    std::string nombres = "s = { settings = { ";
    for (int i = 0; i < 1000000; ++i) nombres += "1.5, ";
    nombres += "} }";
    EXPECT_EQ(luaTestErreur(nombres), kSansCle);
    std::string courbe = "s = { settings = { ToneCurvePV2012 = { ";
    // 8194 is even, so the refusal comes from the limit of 8192 and not from an unpaired number.
    for (int i = 0; i < 8194; ++i) courbe += "1, ";
    EXPECT_EQ(luaTestErreur(courbe + "} } }"), kSansCle);  // a flat curve holds at most 8,192 numbers
    EXPECT_EQ(luaTestErreur("s = { settings = { Name = '" + std::string(1 << 20, 'x')), kIllisible);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
}

}  // namespace
}  // namespace vantorel::presets
