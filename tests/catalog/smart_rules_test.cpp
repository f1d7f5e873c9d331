/*
 * Checks how JSON smart rules become an SQL condition with bound parameters, and what that
 * condition selects. Two table-driven tests look at the compiler alone: one compares the exact SQL
 * text and parameters, the other the exact error message. The SmartRulesDb fixture then runs
 * compiled conditions against a small set of photos and compares the ids. The constants and
 * helpers at the top hold the longer SQL fragments and wrap rules in JSON groups. Since the SQL is
 * compared as text, a harmless change of spacing in the compiler fails the first table, while the
 * database cases still tell whether the meaning held.
 */
#include "catalog/smart_rules.h"

#include <gtest/gtest.h>

#include "catalog/text_search.h"
#include "tests/catalog/condition_db.h"

namespace vantorel::regles_test {
namespace {

using testcond::ConditionDb;
using testcond::Ids;
using Params = std::vector<std::string>;

// Orientations 5 to 8 swap width and height before the comparison: 6000 x 4000 with orientation 6
// is compared as 4000 x 6000 and gives 'portrait'. A zero or negative size gives '', which is no
// shape at all; the != rule has to exclude it explicitly.
const std::string kShape =
    "(CASE WHEN width <= 0 OR height <= 0 THEN '' WHEN (CASE WHEN orientation BETWEEN 5 AND 8 THEN height ELSE "
    "width END) > (CASE WHEN orientation BETWEEN 5 AND 8 THEN width ELSE height END) THEN 'landscape' WHEN (CASE "
    "WHEN orientation BETWEEN 5 AND 8 THEN height ELSE width END) < (CASE WHEN orientation BETWEEN 5 AND 8 THEN "
    "width ELSE height END) THEN 'portrait' ELSE 'square' END)";
// Builds each keyword's full path from the roots (parent_id = -1) downwards. With Italie below
// Voyage, the rows are 'Voyage' and 'Voyage/Italie'.
const std::string kTree =
    "WITH RECURSIVE arbre(id, chemin) AS (SELECT id, name FROM keywords WHERE parent_id = -1 UNION ALL SELECT k.id, "
    "a.chemin || '/' || k.name FROM keywords k JOIN arbre a ON k.parent_id = a.id) ";
// Matches the keyword itself or anything below it, and binds the same path three times. For
// 'Voyage' the second half compares seven characters with 'Voyage/': 'Voyage/Italie' passes, while
// 'Voyageur' yields 'Voyageu' and does not.
const std::string kPathTest = "(a.chemin = ? OR substr(a.chemin, 1, length(?) + 1) = ? || '/')";
// Leaves its parenthesis open: each expectation appends one or more path tests and then closes it.
// It reads kTree during initialisation, so it must stay below that definition.
const std::string kPathHead =
    "photos.id IN (" + kTree + "SELECT pk.photo_id FROM photo_keywords pk JOIN arbre a ON a.id = pk.keyword_id WHERE ";
// Contains no placeholder, which is why the edited cases expect an empty parameter list. One
// history row is enough to count as edited.
const std::string kEdited = "EXISTS(SELECT 1 FROM develop_history h WHERE h.photo_id = photos.id)";
// Compares the name of the attached keyword alone, without its ancestors or descendants, unlike
// the keywordPath fragments.
const std::string kKeyword =
    "EXISTS(SELECT 1 FROM photo_keywords pk JOIN keywords k ON k.id = pk.keyword_id WHERE pk.photo_id = photos.id "
    "AND k.name = ?)";

// Starts from the given collections and adds those below them, so a photo in a child collection
// counts for its parent. UNION, not UNION ALL, drops ids already found, which ends the recursion
// even if parent links form a loop. The placeholders appear once, in the starting SELECT, so each
// id is bound once.
std::string album(const std::string& placeholders) {
    return "photos.id IN (WITH RECURSIVE sousalbums(id) AS (SELECT id FROM collections WHERE id IN (" + placeholders +
           ") UNION SELECT c.id FROM collections c JOIN sousalbums s ON c.parent_id = s.id) SELECT cp.photo_id FROM "
           "collection_photos cp WHERE cp.collection_id IN (SELECT id FROM sousalbums))";
}

// One rule inside the outer group.
std::string group1(const std::string& rule) { return R"({"match":"all","rules":[)" + rule + "]}"; }

// Groups nested to `levels` levels (the outer group is level 1) around one rule.
std::string nested(int levels) {
    // Leaves out "match", so the groups also exercise the default of joining with AND. nested(1)
    // is one group around the rule; nested(8) is the deepest form accepted and nested(9) the first
    // refused.
    std::string s = R"({"field":"rating","op":"=","value":1})";
    for (int i = 0; i < levels; ++i) s = R"({"rules":[)" + s + "]}";
    return s;
}

// One accepted input. The sql is compared character for character, and params must follow the
// order of the placeholders in it, repeats included.
struct RuleCase {
    const char* name;
    std::string json;
    std::string sql;
    Params params;
};

TEST(CompileSmartRules, CompilesGroupsAndRules) {
    // The expected search condition comes from the text search compiler itself. The search case
    // therefore checks that the result is embedded unchanged in the group, not that the text
    // search is right.
    const SqlCondition search = compileRechercheTexte("titre:rome");
    // Several rows pin down defaults and conversions. A missing op means "=", and "ANY" in
    // capitals is not "any", so it joins with AND. Parameters are texts: true becomes "1", 3.0
    // stays "3.0", and a list, an object or a missing value becomes "". Numeric ranges are widened
    // by one millionth at each end: 100 becomes 99.9999 and 24.0 becomes 23.999976, while 200
    // becomes 200.00019999999998. A folder given to "in" gains a final slash, one given to
    // startsWith does not. An empty group is 1=1, with parentheses only when it sits inside
    // another group.
    const RuleCase cases[] = {
        {"empty object", "{}", "1=1", {}},
        {"empty any group", R"({"match":"any","rules":[]})", "1=1", {}},
        {"one rule", group1(R"({"field":"rating","op":">=","value":3})"), "(rating >= ?)", {"3"}},
        {"any joins with OR",
         R"({"match":"any","rules":[{"field":"flag","value":1},{"field":"colorLabel","op":"!=","value":"rouge"}]})",
         "(flag = ? OR color_label != ?)", {"1", "rouge"}},
        {"ANY in capitals joins with AND",
         R"({"match":"ANY","rules":[{"field":"flag","value":1},{"field":"rating","op":"<","value":2}]})",
         "(flag = ? AND rating < ?)", {"1", "2"}},
        {"non-objects skipped", group1(R"(5,"x",null,[1],{"field":"lens","op":"contains","value":"50mm"})"),
         "(lens LIKE '%' || ? || '%' ESCAPE '\\')", {"50mm"}},
        {"nested group", R"({"rules":[{"field":"rating","op":">","value":2},{"match":"any","rules":[)"
                         R"({"field":"ext","value":"nef"},{"field":"ext","value":"cr3"}]}]})",
         "(rating > ? AND (ext = ? OR ext = ?))", {"2", "nef", "cr3"}},
        {"empty nested group", R"({"rules":[{"rules":[]}]})", "(1=1)", {}},
        {"eight levels", nested(8), "((((((((rating = ?))))))))", {"1"}},
        {"key order free", R"({"rules":[{"value":"x","op":"startsWith","field":"fileName"}],"match":"all"})",
         "(file_name LIKE ? || '%' ESCAPE '\\')", {"x"}},
        {"pattern characters escaped", group1(R"({"field":"lens","op":"contains","value":"5_%\\"})"),
         "(lens LIKE '%' || ? || '%' ESCAPE '\\')", {"5\\_\\%\\\\"}},
        {"between", group1(R"({"field":"iso","op":"between","value":[100,800]})"), "(iso BETWEEN ? AND ?)",
         {"100", "800"}},
        {"column in", group1(R"({"field":"cameraModel","op":"in","value":["X-T5","Z 8"]})"),
         "(camera_model IN (?,?))", {"X-T5", "Z 8"}},
        {"every column name", R"({"rules":[{"field":"cameraMake"},{"field":"capturedAt"},{"field":"width"},)"
                              R"({"field":"height"},{"field":"title"},{"field":"caption"},{"field":"creator"},)"
                              R"({"field":"copyright"},{"field":"aperture"},{"field":"shutter"},{"field":"focalLen"}]})",
         "(camera_make = ? AND captured_at = ? AND width = ? AND height = ? AND title = ? AND caption = ? AND "
         "creator = ? AND copyright = ? AND aperture = ? AND shutter = ? AND focal_len = ?)",
         Params(11, "")},
        {"bound value texts",
         group1(R"({"field":"rating","value":true},{"field":"rating","value":2.5},{"field":"rating","value":3.0},)"
                R"({"field":"rating","value":-7},{"field":"rating","value":18446744073709551615},)"
                R"({"field":"rating","value":[1]},{"field":"rating","value":{"a":1}},{"field":"rating"})"),
         "(rating = ? AND rating = ? AND rating = ? AND rating = ? AND rating = ? AND rating = ? AND rating = ? AND "
         "rating = ?)",
         {"1", "2.5", "3.0", "-7", "18446744073709551615", "", "", ""}},
        {"album =", group1(R"({"field":"album","op":"=","value":5})"), "(" + album("?") + ")", {"5"}},
        {"album in", group1(R"({"field":"album","op":"in","value":[5,9]})"), "(" + album("?,?") + ")", {"5", "9"}},
        {"folder =", group1(R"({"field":"folder","value":"/p/a/"})"), "(dir_path = ?)", {"/p/a/"}},
        {"folder in one path", group1(R"({"field":"folder","op":"in","value":["/p/a"]})"),
         "(substr(dir_path, 1, length(?)) = ?)", {"/p/a/", "/p/a/"}},
        {"folder in two paths", group1(R"({"field":"folder","op":"in","value":["/p/a/","/q"]})"),
         "((substr(dir_path, 1, length(?)) = ? OR substr(dir_path, 1, length(?)) = ?))",
         {"/p/a/", "/p/a/", "/q/", "/q/"}},
        {"folder startsWith unchanged", group1(R"({"field":"folder","op":"startsWith","value":"/p/a"})"),
         "(substr(dir_path, 1, length(?)) = ?)", {"/p/a", "/p/a"}},
        {"keyword has", group1(R"({"field":"keyword","op":"has","value":"Rome"})"), "(" + kKeyword + ")", {"Rome"}},
        {"keyword hasNot", group1(R"({"field":"keyword","op":"hasNot","value":"Rome"})"), "(NOT " + kKeyword + ")",
         {"Rome"}},
        {"keywordPath in normalised", group1(R"({"field":"keywordPath","op":"in","value":[" Voyage | Italie ","A"]})"),
         "(" + kPathHead + kPathTest + " OR " + kPathTest + "))",
         {"Voyage/Italie", "Voyage/Italie", "Voyage/Italie", "A", "A", "A"}},
        {"keywordPath hasNot", group1(R"({"field":"keywordPath","op":"hasNot","value":"Voyage"})"),
         "(NOT (" + kPathHead + kPathTest + ")))", {"Voyage", "Voyage", "Voyage"}},
        {"photoId in", group1(R"({"field":"photoId","op":"in","value":[3,1]})"), "(photos.id IN (?,?))", {"3", "1"}},
        {"edited true text", group1(R"({"field":"edited","value":"true"})"), "(" + kEdited + ")", {}},
        {"edited integer 1", group1(R"({"field":"edited","value":1})"), "(" + kEdited + ")", {}},
        {"edited false", group1(R"({"field":"edited","value":"0"})"), "(NOT " + kEdited + ")", {}},
        {"orientation =", group1(R"({"field":"orientation","value":"portrait"})"), "(" + kShape + " IN (?))",
         {"portrait"}},
        {"orientation in", group1(R"({"field":"orientation","op":"in","value":["square","landscape"]})"),
         "(" + kShape + " IN (?,?))", {"square", "landscape"}},
        {"orientation !=", group1(R"({"field":"orientation","op":"!=","value":"square"})"),
         "((" + kShape + " <> '' AND " + kShape + " <> ?))", {"square"}},
        {"fileKind in", group1(R"({"field":"fileKind","op":"in","value":["png","raw"]})"),
         "(((ext = 'png') OR (ext NOT IN ('jpg','jpeg','png','tif','tiff','heic','heif','webp','avif'))))", {}},
        {"fileKind =", group1(R"({"field":"fileKind","value":"tiff"})"), "(((ext IN ('tif','tiff'))))", {}},
        {"search", group1(R"({"field":"search","op":"matches","value":"titre:rome"})"), "(" + search.sql + ")",
         search.params},
        {"search with nothing searchable", group1(R"({"field":"search","op":"matches","value":" "})"), "(1=1)", {}},
        {"iso range min", group1(R"({"field":"iso","op":"range","value":[100,null]})"), "((iso > 0 AND iso >= ?))",
         {"99.9999"}},
        {"focal range both", group1(R"({"field":"focalLen","op":"range","value":[24.0,200]})"),
         "((focal_len > 0 AND focal_len >= ? AND focal_len <= ?))", {"23.999976", "200.00019999999998"}},
        {"range without bounds", group1(R"({"field":"shutter","op":"range","value":[null,null]})"),
         "((shutter > 0))", {}},
        {"date range", group1(R"({"field":"capturedAt","op":"range","value":["2024-01-01","2024-01-31"]})"),
         "((captured_at IS NOT NULL AND captured_at <> '' AND captured_at >= ? AND captured_at < date(?, '+1 day')))",
         {"2024-01-01", "2024-01-31"}},
    };
    for (const RuleCase& c : cases) {
        // Names the case in failure messages, since all rows share the same assertion lines.
        SCOPED_TRACE(c.name);
        // Starts with a known text, so the last check in the loop can show that a successful
        // compilation leaves the caller's error string alone.
        std::string error = "inchangé";
        const std::optional<SqlCondition> got = compileSmartRules(c.json, &error);
        // Has to be fatal, because the next lines dereference got. A refusal here ends the whole
        // test, so the rows after it are not run.
        ASSERT_TRUE(got.has_value()) << error;
        EXPECT_EQ(got->sql, c.sql);
        EXPECT_EQ(got->params, c.params);
        EXPECT_EQ(error, "inchangé");
    }
}

// One refused input with its complete message. For wrongly typed match, field and op, the message
// includes the JSON library's own exception text, so a change of wording there shows up here.
struct FailCase {
    const char* name;
    std::string json;
    std::string message;
};

TEST(CompileSmartRules, RefusesWithTheFirstFailure) {
    // The rows fix where each refusal comes from. Text that is not a JSON object gets the same
    // message whether it is broken, a list or a number. With two bad rules the first one's message
    // is kept: "nope" is reported and the operator "~" after it is not. Integer checks look at the
    // JSON type, not the value, so album refuses "5" and 2.5, and edited refuses 1.0 although it
    // accepts 1. An absent op is read as "=", which is why keyword and photoId without one report
    // "=" as the unknown operator.
    const FailCase cases[] = {
        {"empty text", "", "règles illisibles (JSON invalide)"},
        {"array", "[]", "règles illisibles (JSON invalide)"},
        {"bare number", "3", "règles illisibles (JSON invalide)"},
        {"broken json", R"({"rules":[)", "règles illisibles (JSON invalide)"},
        {"match not text", R"({"match":5})",
         "règles illisibles : [json.exception.type_error.302] type must be string, but is number"},
        {"field not text", group1(R"({"field":3})"),
         "règles illisibles : [json.exception.type_error.302] type must be string, but is number"},
        {"op not text", group1(R"({"field":"rating","op":[]})"),
         "règles illisibles : [json.exception.type_error.302] type must be string, but is array"},
        {"nine levels", nested(9), "groupes de règles imbriqués trop profonds (8 niveaux au plus)"},
        {"rules object", R"({"rules":{}})", "rules doit être une liste"},
        {"no field", group1(R"({"op":"="})"), "champ de règle inconnu : "},
        {"field letter case", group1(R"({"field":"Rating","value":1})"), "champ de règle inconnu : Rating"},
        {"first failure stands", group1(R"({"field":"nope"},{"field":"rating","op":"~"})"),
         "champ de règle inconnu : nope"},
        {"column operator", group1(R"({"field":"rating","op":"like","value":1})"), "opérateur inconnu : like"},
        {"album operator", group1(R"({"field":"album","op":"!="})"), "opérateur inconnu pour album : !="},
        {"folder operator", group1(R"({"field":"folder","op":"contains"})"), "opérateur inconnu pour folder : contains"},
        {"keyword operator", group1(R"({"field":"keyword"})"), "opérateur inconnu pour keyword : ="},
        {"keywordPath operator", group1(R"({"field":"keywordPath","op":"="})"),
         "opérateur inconnu pour keywordPath : ="},
        {"photoId operator", group1(R"({"field":"photoId","value":1})"), "opérateur inconnu pour photoId : ="},
        {"orientation operator", group1(R"({"field":"orientation","op":"<"})"),
         "opérateur inconnu pour orientation : <"},
        {"fileKind operator", group1(R"({"field":"fileKind","op":"!="})"), "opérateur inconnu pour fileKind : !="},
        {"in empty", group1(R"({"field":"lens","op":"in","value":[]})"), "in attend une liste d'au moins une valeur"},
        {"in scalar", group1(R"({"field":"album","op":"in","value":5})"), "in attend une liste d'au moins une valeur"},
        {"photoId in empty", group1(R"({"field":"photoId","op":"in","value":[]})"),
         "in attend une liste d'au moins une valeur"},
        {"album id as text", group1(R"({"field":"album","value":"5"})"), "album attend des identifiants entiers"},
        {"album float id", group1(R"({"field":"album","op":"in","value":[1,2.5]})"),
         "album attend des identifiants entiers"},
        {"folder empty path", group1(R"({"field":"folder","op":"in","value":["/a",""]})"),
         "folder attend un dossier non vide"},
        {"folder startsWith null", group1(R"({"field":"folder","op":"startsWith"})"),
         "folder attend un dossier non vide"},
        {"keywordPath separators only", group1(R"({"field":"keywordPath","op":"has","value":" / | "})"),
         "keywordPath attend un chemin non vide"},
        {"edited other operator", group1(R"({"field":"edited","op":"!=","value":true})"),
         "edited attend = true ou = false"},
        {"edited other text", group1(R"({"field":"edited","value":"yes"})"), "edited attend = true ou = false"},
        {"edited float", group1(R"({"field":"edited","value":1.0})"), "edited attend = true ou = false"},
        {"orientation shape", group1(R"({"field":"orientation","op":"in","value":["portrait","carré"]})"),
         "orientation inconnue : carré"},
        {"fileKind family", group1(R"({"field":"fileKind","value":"gif"})"), "famille de fichier inconnue : gif"},
        {"search operator", group1(R"({"field":"search","value":"rome"})"), "search attend matches et un texte"},
        {"search value", group1(R"({"field":"search","op":"matches","value":3})"), "search attend matches et un texte"},
        {"between one value", group1(R"({"field":"rating","op":"between","value":[1]})"),
         "between attend exactement 2 valeurs"},
        {"range shape", group1(R"({"field":"iso","op":"range","value":[100]})"),
         "range attend [min, max] (null pour une borne absente)"},
        {"range number", group1(R"({"field":"focalLen","op":"range","value":["24",null]})"),
         "range de focalLen attend des nombres"},
        {"range date", group1(R"({"field":"capturedAt","op":"range","value":[null,20240101]})"),
         "range de capturedAt attend des dates AAAA-MM-JJ"},
        {"range column", group1(R"({"field":"rating","op":"range","value":[1,2]})"),
         "range ne s'applique qu'à iso, aperture, shutter, focalLen et capturedAt"},
        // Names are matched against fixed lists before anything reaches SQL.
        {"hostile field", group1(R"({"field":"rating = 1 OR 1=1 --","value":0})"),
         "champ de règle inconnu : rating = 1 OR 1=1 --"},
        {"hostile operator", group1(R"({"field":"rating","op":"= 1 OR 1=1 --","value":0})"),
         "opérateur inconnu : = 1 OR 1=1 --"},
        {"hostile family", group1(R"({"field":"fileKind","value":"raw') OR ('1"})"),
         "famille de fichier inconnue : raw') OR ('1"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each case starts empty and cannot pass on the message
        // of the one before.
        std::string error;
        // Not fatal, unlike the check in the accepting test: nothing is dereferenced afterwards,
        // so the remaining cases still run.
        EXPECT_FALSE(compileSmartRules(c.json, &error).has_value());
        EXPECT_EQ(error, c.message);
        // Compiles again without an error string, to prove that the refusal does not depend on
        // having somewhere to write the message.
        EXPECT_FALSE(compileSmartRules(c.json).has_value());  // no error text wanted
    }
}

// Fills a small catalogue and runs compiled rules on it. GoogleTest creates a new fixture object
// for each test, so rows changed by one test would not be seen by another.
class SmartRulesDb : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows sit on the edges of the conditions. Folders /p/a and /p/ab, and keywords Voyage
        // and Voyageur, share a prefix without being related. Photo 1 was taken in the last second
        // of January and photo 2 in the first of February. Photos 3 and 4 have no date, one as
        // NULL and one as ''. Photo 2 has an iso just under 100, photo 3 has 0, and photo 4 has no
        // size. Models 'A_C' and 'ABC' differ only where an unescaped "_" would match both.
        // Changing a value here can alter the expected ids of several cases.
        db.exec(R"SQL(
INSERT INTO photos(id, file_path, file_name, ext, captured_at, camera_model, iso, width, height, orientation,
                   rating, flag, color_label, title) VALUES
  (1, '/p/a/x.nef', 'x.nef', 'nef', '2024-01-31T23:59:59', 'Z 8', 100, 6000, 4000, 1, 5, 1, 'rouge', 'rome'),
  (2, '/p/a/sub/y.jpg', 'y.jpg', 'jpg', '2024-02-01T00:00:00', 'X-T5', 99.99995, 6000, 4000, 6, 3, 0, '', ''),
  (3, '/p/ab/z.png', 'z.png', 'png', NULL, 'A_C', 0, 100, 100, 1, 0, -1, '', ''),
  (4, '/p/ab/w.tif', 'w.tif', 'tif', '', 'ABC', 800, 0, 0, 1, 1, 0, '', ''),
  (5, '/q/v.cr3', 'v.cr3', 'cr3', '2024-01-01T00:00:00', 'Z 8', 6400, 3000, 4000, 1, 2, 0, 'bleu', '');
INSERT INTO collections(id, parent_id, name, kind) VALUES (1, -1, 'Parent', 2), (2, 1, 'Enfant', 0), (3, -1, 'Autre', 0);
INSERT INTO collection_photos(collection_id, photo_id) VALUES (1, 1), (2, 2), (3, 3);
INSERT INTO keywords(id, parent_id, name) VALUES (1, -1, 'Voyage'), (2, 1, 'Italie'), (3, -1, 'Voyageur');
INSERT INTO photo_keywords(photo_id, keyword_id) VALUES (1, 1), (2, 2), (3, 3);
INSERT INTO develop_history(photo_id, params_json) VALUES (4, '{}');
)SQL");
    }
    // Compiles the rules and returns the ids of the photos they select in db.
    Ids run(const std::string& json) {
        std::string error;
        const std::optional<SqlCondition> c = compileSmartRules(json, &error);
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded by hand. It also keeps a case that expects no photos from passing just because
        // its rules did not compile.
        if (!c) {
            ADD_FAILURE() << error;
            return {};
        }
        return db.ids(*c);
    }
    ConditionDb db;
};

TEST_F(SmartRulesDb, ConditionsSelectTheRightPhotos) {
    // Some results worth tracing. Folder "in" with "/p/a" compares with "/p/a/" and finds 1 and 2;
    // startsWith compares the bare text and also takes 3 and 4 from /p/ab. Orientation != square
    // leaves out 3, which is square, and 4, which has no shape. An iso range up to 800 leaves out
    // 3, because 0 counts as unknown, and so does a range with no bounds. A date range ending on
    // 2024-01-31 is compared with midnight of the following day: photo 1 at 23:59:59 is in, photo
    // 2 at 00:00:00 is out.
    const std::pair<std::string, Ids> cases[] = {
        {"{}", {1, 2, 3, 4, 5}},
        {group1(R"({"field":"rating","op":">=","value":3})"), {1, 2}},
        {group1(R"({"field":"rating","op":"between","value":[1,2]})"), {4, 5}},
        {group1(R"({"field":"flag","op":"!=","value":-1})"), {1, 2, 4, 5}},
        {group1(R"({"field":"album","value":1})"), {1, 2}},  // the set and the collection below it
        {group1(R"({"field":"album","op":"in","value":[2,3]})"), {2, 3}},
        {group1(R"({"field":"folder","op":"in","value":["/p/a"]})"), {1, 2}},
        {group1(R"({"field":"folder","op":"startsWith","value":"/p/a"})"), {1, 2, 3, 4}},
        {group1(R"({"field":"folder","value":"/p/a/"})"), {1}},
        {group1(R"({"field":"keywordPath","op":"has","value":"Voyage"})"), {1, 2}},
        {group1(R"({"field":"keywordPath","op":"hasNot","value":"Voyage"})"), {3, 4, 5}},
        {group1(R"({"field":"keyword","op":"has","value":"Italie"})"), {2}},
        {group1(R"({"field":"photoId","op":"in","value":[5,2]})"), {2, 5}},
        {group1(R"({"field":"edited","value":true})"), {4}},
        {group1(R"({"field":"edited","value":"false"})"), {1, 2, 3, 5}},
        {group1(R"({"field":"orientation","value":"portrait"})"), {2, 5}},  // orientation 6 turns 2 upright
        {group1(R"({"field":"orientation","op":"!=","value":"square"})"), {1, 2, 5}},
        {group1(R"({"field":"fileKind","op":"in","value":["raw","tiff"]})"), {1, 4, 5}},
        {group1(R"({"field":"cameraModel","op":"contains","value":"z"})"), {1, 5}},
        // "%", "_" and a backslash in a value are letters, not wildcards.
        {group1(R"({"field":"cameraModel","op":"contains","value":"_"})"), {3}},
        {group1(R"({"field":"cameraModel","op":"contains","value":"A_C"})"), {3}},
        {group1(R"({"field":"cameraModel","op":"contains","value":"a_c"})"), {3}},  // ASCII case ignored
        {group1(R"({"field":"cameraModel","op":"contains","value":"%"})"), {}},
        {group1(R"({"field":"cameraModel","op":"contains","value":"\\"})"), {}},
        {group1(R"({"field":"cameraModel","op":"startsWith","value":"A_"})"), {3}},
        {group1(R"({"field":"cameraModel","op":"startsWith","value":"A"})"), {3, 4}},
        {group1(R"({"field":"cameraModel","op":"in","value":["Z 8","X-T5"]})"), {1, 2, 5}},
        {group1(R"({"field":"iso","op":"range","value":[100,null]})"), {1, 2, 4, 5}},  // widened: 99.99995 in
        {group1(R"({"field":"iso","op":"range","value":[null,800]})"), {1, 2, 4}},
        {group1(R"({"field":"iso","op":"range","value":[null,null]})"), {1, 2, 4, 5}},
        {group1(R"({"field":"capturedAt","op":"range","value":["2024-01-01","2024-01-31"]})"), {1, 5}},
        {group1(R"({"field":"capturedAt","op":"range","value":[null,null]})"), {1, 2, 5}},
        {group1(R"({"field":"search","op":"matches","value":"titre:rome"})"), {1}},
        {R"({"match":"any","rules":[{"field":"colorLabel","value":"bleu"},{"rules":[{"field":"rating","value":5},)"
         R"({"field":"flag","value":1}]}]})",
         {1, 5}},
        {group1(R"({"field":"rating","value":"5 OR 1=1"})"), {}},  // a value is bound, never SQL
    };
    for (const auto& [json, expected] : cases) {
        // Uses the rule text itself as the label, since these cases have no name.
        SCOPED_TRACE(json);
        // Stays non-fatal so that one run reports every case that differs. Expected ids are
        // written in ascending order, even where the rule lists them otherwise, as with photoId in
        // [5,2].
        EXPECT_EQ(run(json), expected);
    }
}

}  // namespace
}  // namespace vantorel::regles_test
