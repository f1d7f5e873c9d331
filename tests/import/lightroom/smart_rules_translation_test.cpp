/*
 * Feeds Lua smart-collection rules to translateSmartRules and compares the JSON, the
 * approximations and the refusal reasons with exact expected texts. One table covers single
 * criteria, a second covers groups and unreadable input, and the last test runs the rules read
 * from a real catalogue. A translation that is accepted is also passed to compileSmartRules, so
 * the JSON must be usable and not merely equal to the expected string. In the tables an empty JSON
 * stands for a refusal.
 */
#include "import/lightroom/smart_rules_translation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "catalog/smart_rules.h"
#include "import/lightroom/lrcat_reader.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat {
namespace {

using Liste = std::vector<std::string>;

// One criterion in a top table that takes all of them.
std::string srTestCritere(const std::string& champs) { return "s = { { " + champs + " }, combine = 'intersect' }"; }

// Written without blanks and with match before rules, because the result is compared as text and
// not as parsed JSON.
std::string srTestTout(const std::string& regle) { return "{\"match\":\"all\",\"rules\":[" + regle + "]}"; }

// Does nothing for a refused translation, whose json is empty. For an accepted one it checks that
// the catalogue's own compiler takes the rules.
void srTestCompile(const SmartRulesTranslation& t) {
    if (!t.ok) return;
    std::string erreur;
    EXPECT_TRUE(compileSmartRules(t.json, &erreur)) << t.json << " : " << erreur;
}

TEST(SmartRulesTranslation, Criteria) {
    // The note quotes the whole value once, not once for each word, so two words still give a
    // single approximation. Two cases below share it.
    const std::string approche = "mot-clé « chat chien » : nom exact de mot-clé, là où Lightroom cherche le texte contenu";
    // Numbers lose their fraction towards zero: a rating of 2.9 becomes 2, -1.7 becomes -1
    // (rounding down would give -2), and label 5.9 becomes 5, purple. A number given as a string,
    // such as '3' for a rating or '1' for a pick, is refused, and so is a rating "in" that lacks
    // its second bound. Labels also go by name, 'Rouge' giving red, while number 7 and 'rose' have
    // no colour and are refused.
    const struct {
        // Date ranges include both ends, so strict comparisons move by one day: > 2023-12-31
        // starts at 2024-01-01, and < 2024-03-01 ends at 2024-02-29, or at 02-28 in 2023. A time
        // after the date is dropped, so == 2024-02-29T10:00 covers that whole day. Bounds given in
        // reverse for "in" are put in order. Relative dates, != and dates written with slashes are
        // refused.
        std::string lua;
        // Text values are split at blanks: 'any' gives a "any" group, 'words' an "all" group, and
        // a lone word a bare rule with no group around it. ' été ' is searched for as été,
        // although its note quotes the value with its blanks. In the C++ text '\\255' reaches Lua
        // as the escape \255, the byte 0xFF, which cannot occur in UTF-8.
        std::string json;  // empty: refused
        // An approximation goes with an accepted translation here, a reason in unsupported with a
        // refused one. Reasons quote criterion and operation, so an empty criterion leaves three
        // blanks between the quotes. An empty value is reported before an unknown operator: camera
        // endsWith '' gives "valeur vide", while 'R5' gives "opérateur sans équivalent". For
        // keywords, 'empty' has no value either, yet its operator is the reason.
        Liste approximated, unsupported;
    } cas[] = {
        {srTestCritere("criteria = 'rating', operation = '>=', value = 3, value2 = 0"),
         srTestTout(R"({"field":"rating","op":">=","value":3})"), {}, {}},
        {"s = { { criteria = 'rating', operation = '<', value = 2.9 } }",
         srTestTout(R"({"field":"rating","op":"<","value":2})"), {}, {}},
        {"s = { { criteria = 'rating', operation = '!=', value = -1.7 } }",
         srTestTout(R"({"field":"rating","op":"!=","value":-1})"), {}, {}},
        {srTestCritere("criteria = 'rating', operation = 'in', value = 2, value2 = 4"),
         srTestTout(R"({"field":"rating","op":"between","value":[2,4]})"), {}, {}},
        {srTestCritere("criteria = 'rating', operation = 'in', value = 2"), "", {},
         {"critère « rating in » : opérateur sans équivalent"}},
        {srTestCritere("criteria = 'rating', operation = '==', value = '3'"), "", {},
         {"critère « rating == » : opérateur sans équivalent"}},
        {srTestCritere("criteria = 'pick', operation = '==', value = 1"),
         srTestTout(R"({"field":"flag","op":"=","value":1})"), {}, {}},
        {srTestCritere("criteria = 'pick', operation = '!=', value = -1"),
         srTestTout(R"({"field":"flag","op":"!=","value":-1})"), {}, {}},
        {srTestCritere("criteria = 'pick', operation = '==', value = '1'"), "", {},
         {"critère « pick == » : opérateur sans équivalent"}},
        {srTestCritere("criteria = 'pick', operation = '>', value = 0"), "", {},
         {"critère « pick > » : opérateur sans équivalent"}},
        {srTestCritere("criteria = 'keywords', operation = 'any', value = 'chat chien'"),
         srTestTout(R"({"match":"any","rules":[{"field":"keyword","op":"has","value":"chat"},)"
                    R"({"field":"keyword","op":"has","value":"chien"}]})"),
         {approche}, {}},
        {srTestCritere("criteria = 'keywords', operation = 'words', value = 'chat chien'"),
         srTestTout(R"({"match":"all","rules":[{"field":"keyword","op":"has","value":"chat"},)"
                    R"({"field":"keyword","op":"has","value":"chien"}]})"),
         {approche}, {}},
        {srTestCritere("criteria = 'keywords', operation = 'noneOf', value = ' été '"),
         srTestTout(R"({"field":"keyword","op":"hasNot","value":"été"})"),
         {"mot-clé «  été  » : nom exact de mot-clé, là où Lightroom cherche le texte contenu"}, {}},
        {srTestCritere("criteria = 'keywords', operation = 'all', value = '   '"), "", {},
         {"critère « keywords all » : valeur vide"}},
        {srTestCritere("criteria = 'keywords', operation = 'any'"), "", {}, {"critère « keywords any » : valeur vide"}},
        {srTestCritere("criteria = 'keywords', operation = 'empty'"), "", {},
         {"critère « keywords empty » : opérateur sans équivalent"}},
        {srTestCritere("criteria = 'keywords', operation = 'any', value = 'a\\255b'"), "", {},
         {"critère « keywords any » : valeur non UTF-8"}},
        {srTestCritere("criteria = 'labelColor', operation = '==', value = 3"),
         srTestTout(R"({"field":"colorLabel","op":"=","value":"green"})"), {}, {}},
        {srTestCritere("criteria = 'labelColor', operation = '!=', value = 5.9"),
         srTestTout(R"({"field":"colorLabel","op":"!=","value":"purple"})"), {}, {}},
        {srTestCritere("criteria = 'labelText', operation = '==', value = 'Rouge'"),
         srTestTout(R"({"field":"colorLabel","op":"=","value":"red"})"), {}, {}},
        {srTestCritere("criteria = 'labelColor', operation = '==', value = 7"), "", {},
         {"critère « labelColor == » : libellé « 7 » sans équivalent"}},
        {srTestCritere("criteria = 'labelText', operation = '==', value = 'rose'"), "", {},
         {"critère « labelText == » : libellé « rose » sans équivalent"}},
        {srTestCritere("criteria = 'labelColor', operation = '>', value = 1"), "", {},
         {"critère « labelColor > » : opérateur sans équivalent"}},
        {srTestCritere("criteria = 'labelColor', operation = '=='"), "", {},
         {"critère « labelColor == » : opérateur sans équivalent"}},
        {srTestCritere("criteria = 'captureTime', operation = '>', value = '2023-12-31'"),
         srTestTout(R"({"field":"capturedAt","op":"range","value":["2024-01-01",null]})"), {}, {}},
        {srTestCritere("criteria = 'captureTime', operation = '<', value = '2024-03-01'"),
         srTestTout(R"({"field":"capturedAt","op":"range","value":[null,"2024-02-29"]})"), {}, {}},
        {srTestCritere("criteria = 'captureTime', operation = '<', value = '2023-03-01T00:00:00'"),
         srTestTout(R"({"field":"capturedAt","op":"range","value":[null,"2023-02-28"]})"), {}, {}},
        {srTestCritere("criteria = 'captureTime', operation = '>', value = '1999-12-31'"),
         srTestTout(R"({"field":"capturedAt","op":"range","value":["2000-01-01",null]})"), {}, {}},
        {srTestCritere("criteria = 'captureTime', operation = 'in', value = '2024-05-10', value2 = '2024-05-01'"),
         srTestTout(R"({"field":"capturedAt","op":"range","value":["2024-05-01","2024-05-10"]})"), {}, {}},
        {srTestCritere("criteria = 'captureTime', operation = '==', value = '2024-02-29T10:00'"),
         srTestTout(R"({"field":"capturedAt","op":"range","value":["2024-02-29","2024-02-29"]})"), {}, {}},
        {srTestCritere("criteria = 'captureTime', operation = '>=', value = '2024-02-29'"),
         srTestTout(R"({"field":"capturedAt","op":"range","value":["2024-02-29",null]})"), {}, {}},
        {srTestCritere("criteria = 'captureTime', operation = '<=', value = '2024-02-29'"),
         srTestTout(R"({"field":"capturedAt","op":"range","value":[null,"2024-02-29"]})"), {}, {}},
        {srTestCritere("criteria = 'captureTime', operation = 'inLast', value = 7"), "", {},
         {"critère « captureTime inLast » : date relative ou exclusion sans équivalent"}},
        {srTestCritere("criteria = 'captureTime', operation = '!=', value = '2024-01-01'"), "", {},
         {"critère « captureTime != » : date relative ou exclusion sans équivalent"}},
        {srTestCritere("criteria = 'captureTime', operation = '==', value = '2024/01/01'"), "", {},
         {"critère « captureTime == » : date relative ou exclusion sans équivalent"}},
        {srTestCritere("criteria = 'camera', operation = '==', value = 'Canon EOS R5'"),
         srTestTout(R"({"field":"cameraModel","op":"=","value":"Canon EOS R5"})"), {}, {}},
        {srTestCritere("criteria = 'lens', operation = 'beginsWith', value = 'EF'"),
         srTestTout(R"({"field":"lens","op":"startsWith","value":"EF"})"), {}, {}},
        {srTestCritere("criteria = 'camera', operation = 'words', value = 'Canon R5'"),
         srTestTout(R"({"match":"all","rules":[{"field":"cameraModel","op":"contains","value":"Canon"},)"
                    R"({"field":"cameraModel","op":"contains","value":"R5"}]})"),
         {}, {}},
        {srTestCritere("criteria = 'lens', operation = 'any', value = '50mm 85mm'"),
         srTestTout(R"({"match":"any","rules":[{"field":"lens","op":"contains","value":"50mm"},)"
                    R"({"field":"lens","op":"contains","value":"85mm"}]})"),
         {}, {}},
        {srTestCritere("criteria = 'lens', operation = 'all', value = '50mm'"),
         srTestTout(R"({"field":"lens","op":"contains","value":"50mm"})"), {}, {}},
        // Blanks alone would make an empty group, which every photo matches.
        {srTestCritere("criteria = 'camera', operation = 'words', value = '  \t '"), "", {},
         {"critère « camera words » : valeur vide"}},
        {srTestCritere("criteria = 'lens', operation = 'any', value = ' '"), "", {},
         {"critère « lens any » : valeur vide"}},
        {srTestCritere("criteria = 'camera', operation = 'endsWith', value = 'R5'"), "", {},
         {"critère « camera endsWith » : opérateur sans équivalent"}},
        {srTestCritere("criteria = 'camera', operation = 'endsWith', value = ''"), "", {},
         {"critère « camera endsWith » : valeur vide"}},
        {srTestCritere("criteria = 'folder', operation = '==', value = 'x'"), "", {},
         {"critère « folder == » : critère sans équivalent chez Ardelune"}},
        {srTestCritere(""), "", {}, {"critère «   » : critère sans équivalent chez Ardelune"}},
    };
    for (const auto& c : cas) {
        // Names the Lua text in a failure, as the cases have no other label.
        SCOPED_TRACE(c.lua);
        const SmartRulesTranslation t = translateSmartRules(c.lua);
        // The ok flag has to agree with the JSON: true just when there is some.
        EXPECT_EQ(t.ok, !c.json.empty());
        EXPECT_EQ(t.json, c.json);
        EXPECT_EQ(t.approximated, c.approximated);
        EXPECT_EQ(t.unsupported, c.unsupported);
        srTestCompile(t);
    }
}

// Covers what surrounds the criteria: how tables combine and nest, the order of the reasons, and
// texts that cannot be read as a Lua table.
TEST(SmartRulesTranslation, GroupsAndTexts) {
    // An empty table is accepted and becomes a group without rules. With no combine a table means
    // "all", and 'union' means "any", even when there is nothing to combine.
    const struct {
        // In the nested case the loose values 1 and 'x' are skipped without a reason. The inner
        // table has no criteria of its own, so it becomes a group, keeps its 'union' as "any" and
        // comes before the pick rule, as in the Lua text.
        std::string lua;
        // One refused criterion empties the whole JSON: the valid pick rule beside the folder
        // criterion is not kept, since a partial collection would select other photos.
        std::string json;
        // Reasons come in the order of the Lua text. A group whose combine is unknown gives one
        // reason for itself and none for the criteria inside it, as with 'bof' and 'exclude'.
        // Positions count from 0: in "s = { combine = }" 16 is the closing brace, and in "s = 3" 5
        // is the end of the text.
        Liste unsupported;
    } cas[] = {
        {"s = {}", R"({"match":"all","rules":[]})", {}},
        {"s = { combine = 'union' }", R"({"match":"any","rules":[]})", {}},
        {"s = { { criteria = 'rating', operation = '==', value = 5 } }",
         srTestTout(R"({"field":"rating","op":"=","value":5})"), {}},
        {"s = { combine = 'exclude', { criteria = 'folder', operation = '==', value = 'x' } }", "",
         {"combinaison « exclude » (aucun des critères) sans équivalent"}},
        {"s = { 1, 'x', { { criteria = 'rating', operation = '>', value = 1 }, { criteria = 'pick', operation = '==', "
         "value = 1 }, combine = 'union' }, { criteria = 'pick', operation = '==', value = 0 }, combine = 'intersect' }",
         R"({"match":"all","rules":[{"match":"any","rules":[{"field":"rating","op":">","value":1},)"
         R"({"field":"flag","op":"=","value":1}]},{"field":"flag","op":"=","value":0}]})",
         {}},
        // Every criterion is visited; the collection is refused as a whole.
        {"s = { { criteria = 'folder', operation = '==', value = 'x' }, { criteria = 'rating', operation = '~', "
         "value = 1 }, { criteria = 'pick', operation = '==', value = 1 }, { { criteria = 'x' }, combine = 'bof' } }",
         "",
         {"critère « folder == » : critère sans équivalent chez Ardelune", "critère « rating ~ » : opérateur sans "
          "équivalent",
          "combinaison « bof » (aucun des critères) sans équivalent"}},
        {"", "", {"règles absentes du catalogue"}},
        {"s = { combine = }", "", {"règles illisibles (table Lua illisible : valeur illisible (position 16))"}},
        {"s = 3", "", {"règles illisibles (table Lua illisible : pas de table Lua (position 5))"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.lua);
        const SmartRulesTranslation t = translateSmartRules(c.lua);
        EXPECT_EQ(t.ok, !c.json.empty());
        EXPECT_EQ(t.json, c.json);
        EXPECT_EQ(t.unsupported, c.unsupported);
        // The groups without rules pass through here too, so the compiler must accept an empty
        // "all" and an empty "any".
        srTestCompile(t);
    }
    // Approximations are kept even when the collection is refused.
    const SmartRulesTranslation t = translateSmartRules(
        "s = { { criteria = 'keywords', operation = 'any', value = 'chat' }, { criteria = 'folder', operation = '==' } }");
    EXPECT_FALSE(t.ok);
    // The note comes from the keyword criterion, which is translated before the folder criterion
    // makes the collection fail.
    EXPECT_EQ(t.approximated.size(), 1u);
    // This folder criterion has no value, yet the reason is the same as with one: the name is
    // enough to refuse it.
    EXPECT_EQ(t.unsupported, Liste{"critère « folder == » : critère sans équivalent chez Ardelune"});
}

// The six smart collections of the real catalogue.
TEST(SmartRulesTranslation, RealCatalogue) {
    // The real catalogue is not on every machine, so its absence skips the test and does not fail
    // it.
    if (!std::filesystem::exists(testlr::catalogueReel())) GTEST_SKIP() << "catalogue Lightroom absent";
    std::string erreur;
    auto r = LrcatReader::openImmutableCopy(testlr::catalogueReel().string(), &erreur);
    ASSERT_TRUE(r) << erreur;
    // Each row has either json or refus and leaves the other null; the loop picks its checks by
    // which one is set. The rows must follow the order of readCollections, because they are
    // matched by position.
    const struct {
        const char* nom;
        const char* json;
        const char* refus;
    } attendues[] = {
        {"Colored Red", R"({"match":"all","rules":[{"field":"colorLabel","op":"=","value":"red"}]})", nullptr},
        {"Five Stars", R"({"match":"all","rules":[{"field":"rating","op":">=","value":5}]})", nullptr},
        {"Past Month", nullptr, "critère « captureTime inLast » : date relative ou exclusion sans équivalent"},
        {"Recently Modified", nullptr, "critère « touchTime inLast » : critère sans équivalent chez Ardelune"},
        {"Video Files", nullptr, "critère « fileFormat == » : critère sans équivalent chez Ardelune"},
        {"Without Keywords", nullptr, "critère « keywords empty » : opérateur sans équivalent"},
    };
    std::size_t i = 0;
    for (const LrCollection& c : r->readCollections()) {
        // Kind 2 marks the smart collections. The others are passed over without moving i, so the
        // rows stay in step.
        if (c.kind != 2) continue;
        // Must come before attendues[i] is read: a seventh smart collection ends the test here,
        // not with a read past the table.
        ASSERT_LT(i, std::size(attendues));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, attendues[i].nom);
        const SmartRulesTranslation t = translateSmartRules(c.smartRules);
        // front() needs at least one reason, so a refused translation has to come with a non-empty
        // unsupported list.
        std::cout << c.name << " : " << (t.ok ? t.json : t.unsupported.front()) << "\n";
        if (attendues[i].json) {
            EXPECT_TRUE(t.ok);
            EXPECT_EQ(t.json, attendues[i].json);
            EXPECT_TRUE(t.unsupported.empty());
            srTestCompile(t);
        } else {
            EXPECT_FALSE(t.ok);
            EXPECT_EQ(t.json, "");
            // Compared as a whole list: these collections must give this one reason and no second
            // one.
            EXPECT_EQ(t.unsupported, Liste{attendues[i].refus});
        }
        // Holds for the refused collections as well: "Without Keywords" fails on its operator and
        // leaves no note about keyword names.
        EXPECT_TRUE(t.approximated.empty());
        ++i;
    }
    // Catches missing collections, where the bound check inside the loop catches surplus ones.
    EXPECT_EQ(i, 6u);
}

}  // namespace
}  // namespace vantorel::lrcat
