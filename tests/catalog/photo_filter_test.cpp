/*
 * Pins the rule text, the criterion count and the messages made from a PhotoFilter against
 * literals, character for character, so key order, spacing and number format count as well.
 * reglesDesCriteres translates the filter alone, while reglesAvecPortee also puts the source
 * collection in front, from a row that the test builds by hand. The text then goes through
 * compileSmartRules, and the last test runs the compiled conditions on four rows of a ConditionDb
 * to see which photos they select.
 */
#include "catalog/photo_filter.h"

#include <functional>

#include <gtest/gtest.h>

#include "catalog/smart_rules.h"
#include "tests/catalog/condition_db.h"

namespace vantorel::filtre_test {
namespace {

using testcond::ConditionDb;
using testcond::Ids;
using Messages = std::vector<std::string>;

// Expected word for word in untranslatable when personIds is filled; that criterion adds no rule.
const char* const kPeople = "personnes (la reconnaissance des personnes n'est pas encore livrée)";

// Takes rule objects already joined by commas. An empty string gives {"match":"all","rules":[]},
// the text expected of an untouched filter.
std::string group(const std::string& rules) { return R"({"match":"all","rules":[)" + rules + "]}"; }

// set edits a default filter and the other fields are what must come out. count is not the number
// of rules: "people" expects no rule and a count of 1, "folder prefix only" one rule and a count
// of 0.
struct FilterCase {
    const char* name;
    std::function<void(PhotoFilter&)> set;
    std::string rules;
    int count;
    Messages untranslatable;
};

TEST(ReglesDesCriteres, TranslatesEachCriterion) {
    // Rules come in a fixed order, not in that of the assignments: "rating then label" sets the
    // label first and still expects the rating first. Values the translation does not know, such
    // as flag criterion 7 or file kind "RAW", give no rule and no count. photoIds has no effect
    // without restrictToIds, and a restriction with no ids becomes [-1], which selects nothing.
    const FilterCase cases[] = {
        {"defaults", [](PhotoFilter&) {}, group(""), 0, {}},
        {"rejected only", [](PhotoFilter& f) { f.flagCriterion = 2; },
         R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}]})", 1, {}},
        {"rating then label", [](PhotoFilter& f) { f.colorLabel = "rouge"; f.minRating = 3; },
         group(R"({"field":"rating","op":">=","value":3},{"field":"colorLabel","op":"=","value":"rouge"})"), 2, {}},
        {"picked", [](PhotoFilter& f) { f.flagCriterion = 1; }, group(R"({"field":"flag","op":"=","value":1})"), 1,
         {}},
        {"not rejected", [](PhotoFilter& f) { f.flagCriterion = 3; },
         group(R"({"field":"flag","op":"!=","value":-1})"), 1, {}},
        {"unknown flag criterion", [](PhotoFilter& f) { f.flagCriterion = 7; }, group(""), 0, {}},
        {"folder prefix only", [](PhotoFilter& f) { f.folderPrefix = "/p/a"; },
         group(R"({"field":"folder","op":"startsWith","value":"/p/a"})"), 0, {}},
        {"people", [](PhotoFilter& f) { f.personIds = {4}; }, group(""), 1, {kPeople}},
        {"restricted to nothing", [](PhotoFilter& f) { f.restrictToIds = true; },
         group(R"({"field":"photoId","op":"in","value":[-1]})"), 1, {}},
        {"photo ids without restriction", [](PhotoFilter& f) { f.photoIds = {1, 2}; }, group(""), 0, {}},
        {"file kind", [](PhotoFilter& f) { f.fileKind = "raw"; },
         group(R"({"field":"fileKind","op":"=","value":"raw"})"), 1, {}},
        {"other file kind", [](PhotoFilter& f) { f.fileKind = "RAW"; }, group(""), 0, {}},
        {"search", [](PhotoFilter& f) { f.searchText = "titre:rome"; },
         group(R"({"field":"search","op":"matches","value":"titre:rome"})"), 1, {}},
        {"search without condition", [](PhotoFilter& f) { f.searchText = "titre: / |"; }, group(""), 0, {}},
        {"edited", [](PhotoFilter& f) { f.edited = 1; }, group(R"({"field":"edited","op":"=","value":true})"), 1,
         {}},
        {"not edited", [](PhotoFilter& f) { f.edited = 2; }, group(R"({"field":"edited","op":"=","value":false})"),
         1, {}},
        {"ranges", [](PhotoFilter& f) { f.isoRange.min = 100; f.focalLenRange.max = 35.5; f.shutterRange = {}; },
         group(R"({"field":"focalLen","op":"range","value":[null,35.5]},)"
               R"({"field":"iso","op":"range","value":[100.0,null]})"),
         2, {}},
        {"capture days", [](PhotoFilter& f) { f.capturedTo = "2024-01-31"; },
         group(R"({"field":"capturedAt","op":"range","value":[null,"2024-01-31"]})"), 1, {}},
        {"every criterion in order",
         [](PhotoFilter& f) {
             // Assigned in the reverse of the expected rule order. The expected text has 21 rules;
             // the folder prefix is not counted and the people criterion is counted without a
             // rule, so the count is 21 - 1 + 1 = 21.
             f.folderPrefix = "/p/";
             f.personIds = {1};
             f.capturedFrom = "2024-01-01";
             // A range bound is written as a floating-point number and the open side as null, so
             // 800 comes out as [null,800.0].
             f.isoRange.max = 800;
             f.shutterRange.min = 0.5;
             f.apertureRange.min = 2.8;
             f.focalLenRange.min = 24;
             f.edited = 1;
             f.orientations = {"portrait"};
             f.albumIds = {7, 8};
             f.folders = {"/p/a"};
             f.keywordPaths = {"Voyage/Italie"};
             f.extensions = {"nef"};
             f.lenses = {"50mm"};
             f.cameraModels = {"Z 8", "X-T5"};
             f.cameraContains = "z";
             f.searchText = "rome";
             f.fileKind = "jpeg";
             f.colorLabel = "bleu";
             f.restrictToIds = true;
             f.photoIds = {3};
             f.flagCriterion = 1;
             f.minRating = 2;
         },
         group(R"({"field":"rating","op":">=","value":2},{"field":"flag","op":"=","value":1},)"
               R"({"field":"photoId","op":"in","value":[3]},{"field":"colorLabel","op":"=","value":"bleu"},)"
               R"({"field":"fileKind","op":"=","value":"jpeg"},{"field":"search","op":"matches","value":"rome"},)"
               R"({"field":"cameraModel","op":"contains","value":"z"},)"
               R"({"field":"cameraModel","op":"in","value":["Z 8","X-T5"]},)"
               R"({"field":"lens","op":"in","value":["50mm"]},{"field":"ext","op":"in","value":["nef"]},)"
               R"({"field":"keywordPath","op":"in","value":["Voyage/Italie"]},)"
               R"({"field":"folder","op":"in","value":["/p/a"]},{"field":"album","op":"in","value":[7,8]},)"
               R"({"field":"orientation","op":"in","value":["portrait"]},{"field":"edited","op":"=","value":true},)"
               R"({"field":"focalLen","op":"range","value":[24.0,null]},)"
               R"({"field":"aperture","op":"range","value":[2.8,null]},)"
               R"({"field":"shutter","op":"range","value":[0.5,null]},)"
               R"({"field":"iso","op":"range","value":[null,800.0]},)"
               R"({"field":"capturedAt","op":"range","value":["2024-01-01",null]},)"
               R"({"field":"folder","op":"startsWith","value":"/p/"})"),
         21, {kPeople}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter f;
        c.set(f);
        const CriteriaRules r = reglesDesCriteres(f);
        EXPECT_EQ(r.rulesJson, c.rules);
        EXPECT_EQ(r.criteriaCount, c.count);
        EXPECT_EQ(r.untranslatable, c.untranslatable);
        std::string error;
        // Whatever the filter held, its text has to compile, the group without rules included.
        EXPECT_TRUE(compileSmartRules(r.rulesJson, &error).has_value()) << error;
    }
}

TEST(ReglesDesCriteres, TextThatIsNotUtf8StillGivesRuleText) {
    PhotoFilter f;
    // The byte 0xFF cannot occur in UTF-8. It must come out as U+FFFD, the bytes EF BF BD, so that
    // the rules remain valid JSON text.
    f.cameraModels = {"Canon\xff"};
    const CriteriaRules r = reglesDesCriteres(f);
    // The literal is in three pieces because escapes are not interpreted inside a raw string.
    EXPECT_EQ(r.rulesJson, group(R"({"field":"cameraModel","op":"in","value":["Canon)"
                                 "\xEF\xBF\xBD"
                                 R"("]})"));
    EXPECT_TRUE(compileSmartRules(r.rulesJson).has_value());
}

// source is written as a found flag, a kind and the stored rules. The cases expect kinds 0 and 2
// to become an album rule, kind 1 to nest its stored group, and kind 4 to be reported like a
// deleted collection.
struct ScopeCase {
    const char* name;
    std::int64_t collectionId;
    SourceCollectionRow source;
    std::string rules;
    Messages untranslatable;
};

TEST(ReglesAvecPortee, PutsTheSourceCollectionFirst) {
    const std::string rating = R"({"field":"rating","op":">=","value":3})";
    // Eight groups are the most the compiler's message allows. Nested in the outer "all" group
    // they make nine, so the text is still produced but comes with that message.
    const std::string deep = R"({"rules":[{"rules":[{"rules":[{"rules":[{"rules":[{"rules":[{"rules":[{"rules":[)"
                             R"({"field":"flag","op":"=","value":1}]}]}]}]}]}]}]}]})";  // eight levels
    // Stored smart rules are written out anew, not pasted: spaces go and keys are put in order,
    // while a missing "match" stays missing, so "{}" becomes {"rules":[]}. When the scope cannot
    // be expressed, the rating rule stands alone beside a message.
    const ScopeCase cases[] = {
        {"no source", -1, {}, group(rating), {}},
        {"source ignored without collection id", -1, {true, 0, ""}, group(rating), {}},
        {"hand-made collection", 5, {true, 0, ""},
         group(R"({"field":"album","op":"=","value":5},)" + rating), {}},
        {"collection set", 9, {true, 2, ""}, group(R"({"field":"album","op":"=","value":9},)" + rating), {}},
        {"deleted collection", 5, {false, 0, ""}, group(rating), {"portée : l'album courant n'existe plus"}},
        {"unknown kind", 5, {true, 4, ""}, group(rating), {"portée : l'album courant n'existe plus"}},
        {"smart collection nests its group", 6,
         {true, 1, R"({ "rules" : [ {"value":-1, "field":"flag", "op":"="} ], "match":"any" })"},
         group(R"({"match":"any","rules":[{"field":"flag","op":"=","value":-1}]},)" + rating), {}},
        {"empty stored group stays a group", 6, {true, 1, "{}"}, group(R"({"rules":[]},)" + rating), {}},
        {"unreadable smart rules", 6, {true, 1, "[1]"}, group(rating),
         {"portée : les règles de l'album intelligent courant sont illisibles"}},
        {"smart rules that do not compile", 6, {true, 1, group(R"({"field":"nope"})")}, group(rating),
         {"portée : les règles de l'album intelligent courant sont illisibles"}},
        {"scope one level too deep once nested", 6, {true, 1, deep}, group(deep + "," + rating),
         {"règles : groupes de règles imbriqués trop profonds (8 niveaux au plus)"}},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter f;
        // The rating is the sole criterion in these cases, so a count of 1 throughout shows that
        // the scope is not counted.
        f.minRating = 3;
        f.collectionId = c.collectionId;
        const CriteriaRules r = reglesAvecPortee(f, c.source);
        EXPECT_EQ(r.rulesJson, c.rules);
        EXPECT_EQ(r.criteriaCount, 1);
        EXPECT_EQ(r.untranslatable, c.untranslatable);
    }
}

TEST(ReglesAvecPortee, ReportsInOrderCriteriaScopeThenCompile) {
    PhotoFilter f;
    // One cause per stage: people fail in translation, collection 3 has no row, and the empty
    // folder name is refused on compiling. The folder rule stays in the text although it does not
    // compile.
    f.personIds = {1};
    f.folders = {""};
    f.collectionId = 3;
    const CriteriaRules r = reglesAvecPortee(f, SourceCollectionRow{});
    EXPECT_EQ(r.rulesJson, group(R"({"field":"folder","op":"in","value":[""]})"));
    EXPECT_EQ(r.criteriaCount, 2);
    EXPECT_EQ(r.untranslatable, (Messages{kPeople, "portée : l'album courant n'existe plus",
                                          "règles : folder attend un dossier non vide"}));
}

TEST(ReglesDesCriteres, CompiledFiltersSelectTheRightPhotos) {
    // The rows hold near misses: '/p/ab/' begins like '/p/a' but is another folder, photo 1 dates
    // from the last second of 31 January, photo 2 from the next morning, and photo 3 has no date.
    ConditionDb db;
    db.exec(R"SQL(
INSERT INTO photos(id, file_path, file_name, ext, captured_at, iso, rating, flag, color_label) VALUES
  (1, '/p/a/x.nef', 'x.nef', 'nef', '2024-01-31T23:59:59', 100, 5, 1, 'rouge'),
  (2, '/p/a/y.jpg', 'y.jpg', 'jpg', '2024-02-01T08:00:00', 0, 3, -1, 'rouge'),
  (3, '/p/ab/z.jpg', 'z.jpg', 'jpg', NULL, 400, 4, 0, ''),
  (4, '/q/w.nef', 'w.nef', 'nef', '2024-01-15T12:00:00', 3200, 1, 0, 'rouge');
)SQL");
    // folderPrefix compares plain text, so "/p/a" also takes photo 3 in /p/ab, while folders names
    // a folder and leaves it out. The last capture day counts whole: photo 1 at 23:59:59 is in.
    // Expected ids ascend, as ConditionDb returns them, whatever the order in photoIds.
    const std::pair<std::function<void(PhotoFilter&)>, Ids> cases[] = {
        {[](PhotoFilter&) {}, {1, 2, 3, 4}},
        {[](PhotoFilter& f) { f.minRating = 3; f.colorLabel = "rouge"; }, {1, 2}},
        {[](PhotoFilter& f) { f.flagCriterion = 3; }, {1, 3, 4}},
        {[](PhotoFilter& f) { f.restrictToIds = true; }, {}},
        {[](PhotoFilter& f) { f.restrictToIds = true; f.photoIds = {4, 2}; }, {2, 4}},
        {[](PhotoFilter& f) { f.fileKind = "raw"; f.isoRange.min = 200; }, {4}},
        {[](PhotoFilter& f) { f.capturedFrom = "2024-01-15"; f.capturedTo = "2024-01-31"; }, {1, 4}},
        {[](PhotoFilter& f) { f.folderPrefix = "/p/a"; }, {1, 2, 3}},
        {[](PhotoFilter& f) { f.folders = {"/p/a"}; }, {1, 2}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        PhotoFilter f;
        cases[i].first(f);
        const std::optional<SqlCondition> c = compileSmartRules(reglesDesCriteres(f).rulesJson);
        // ASSERT, because the condition is dereferenced on the next line.
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(db.ids(*c), cases[i].second);
    }
}

}  // namespace
}  // namespace vantorel::filtre_test
