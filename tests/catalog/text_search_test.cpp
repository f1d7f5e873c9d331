/*
 * Checks how typed search text becomes an SQL condition with bound values, first as exact SQL and
 * parameters, then by the photos it selects in a test database. Terms are separated by spaces and
 * joined with AND. A known prefix such as titre: limits a term to one column or to the keyword
 * tree; without one the term is looked for in five columns and the tree. The later tests cover
 * very long searches and text shaped like SQL.
 */
#include "catalog/text_search.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "catalog/smart_rules.h"

#include "tests/catalog/condition_db.h"

namespace vantorel::recherche_test {
namespace {

using testcond::ConditionDb;
using testcond::Ids;
using Params = std::vector<std::string>;

// The value is bound between the two wildcards, and the backslash is declared as escape character
// so that \% or \_ inside the value matches literally.
const std::string kLike = " LIKE '%' || ? || '%' ESCAPE '\\'";
// Walks the keyword tree down from the roots (parent_id = -1), building paths such as
// Voyage/Italie. A match is handed down through correspond, so a photo tagged below a matching
// keyword is found too. The term is bound twice, once for the roots and once for the deeper
// levels.
const std::string kKeyword =
    "photos.id IN (WITH RECURSIVE arbre(id, chemin, correspond) AS (SELECT id, name, name LIKE '%' || ? || '%' "
    "ESCAPE '\\' FROM keywords WHERE parent_id = -1 UNION ALL SELECT k.id, a.chemin || '/' || k.name, "
    "a.correspond OR (a.chemin || '/' || k.name) LIKE '%' || ? || '%' ESCAPE '\\' FROM keywords k JOIN arbre a "
    "ON k.parent_id = a.id) SELECT pk.photo_id FROM photo_keywords pk JOIN arbre a ON a.id = pk.keyword_id WHERE "
    "a.correspond)";
// Must stay below kLike and kKeyword, which have to be initialised first. The order of the columns
// here fixes the order of the expected parameters.
const std::string kAllFields = "(file_name" + kLike + " OR title" + kLike + " OR caption" + kLike + " OR creator" +
                               kLike + " OR copyright" + kLike + " OR " + kKeyword + ")";

// Seven values for one term: e for the five columns, k twice for the keyword tree. They differ
// when the term holds a bar: a|b is bound as a|b for the columns and as a/b for the keywords.
Params allFieldsParams(const std::string& e, const std::string& k) { return {e, e, e, e, e, k, k}; }

Params join(Params a, const Params& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SearchCase {
    const char* name;
    std::string text;
    std::string sql;
    Params params;
};

TEST(CompileRechercheTexte, CompilesTermsToBoundConditions) {
    // A prefix ends at the first colon and counts only if it is known and the token does not open
    // with a quote. Terms left with nothing but separators or spaces add no condition, and a
    // search without conditions becomes 1=1. The literal "CR\xC3\x89" "DIT:x" is cut in two
    // because the hex escape would otherwise take in the D.
    const SearchCase cases[] = {
        {"empty", "", "1=1", {}},
        {"spaces only", "    ", "1=1", {}},
        {"two words", "rome paris", "(" + kAllFields + " AND " + kAllFields + ")",
         join(allFieldsParams("rome", "rome"), allFieldsParams("paris", "paris"))},
        {"title prefix", "titre:rome", "(title" + kLike + ")", {"rome"}},
        {"each column prefix", "nom:IMG auteur:ann credit:agence legende:quai",
         "(file_name" + kLike + " AND creator" + kLike + " AND copyright" + kLike + " AND caption" + kLike + ")",
         {"IMG", "ann", "agence", "quai"}},
        {"accented capital prefix, quoted phrase", "L\xC3\xA9gende:\"un deux  trois\"", "(caption" + kLike + ")",
         {"un deux  trois"}},
        {"capital accented credit", "CR\xC3\x89" "DIT:x", "(copyright" + kLike + ")", {"x"}},
        {"accent outside the fold list keeps the prefix unknown", "t\xC3\x8Ftre:x", "(" + kAllFields + ")",
         allFieldsParams("t\xC3\x8Ftre:x", "t\xC3\x8Ftre:x")},
        {"quoted from the first byte searches everything", "\"titre:rome\"", "(" + kAllFields + ")",
         allFieldsParams("titre:rome", "titre:rome")},
        {"unknown prefix keeps the whole token", "lieu:rome", "(" + kAllFields + ")",
         allFieldsParams("lieu:rome", "lieu:rome")},
        {"empty prefix", ":x", "(" + kAllFields + ")", allFieldsParams(":x", ":x")},
        {"text after the first colon only", "nom:a:b", "(file_name" + kLike + ")", {"a:b"}},
        {"prefix alone", "titre:", "1=1", {}},
        {"empty quotes", "\"\"", "1=1", {}},
        {"lone slash", "/", "1=1", {}},
        {"lone bar", "|", "1=1", {}},
        {"quoted separators", "\" / | \"", "1=1", {}},
        {"keyword prefix of separators", "mot:/|", "1=1", {}},
        {"like wildcards escaped", "50%", "(" + kAllFields + ")", allFieldsParams("50\\%", "50\\%")},
        {"underscore escaped", "a_b", "(" + kAllFields + ")", allFieldsParams("a\\_b", "a\\_b")},
        {"backslash doubled", "a\\b", "(" + kAllFields + ")", allFieldsParams("a\\\\b", "a\\\\b")},
        {"bar kept in columns, slash in keywords", "a|b", "(" + kAllFields + ")", allFieldsParams("a|b", "a/b")},
        {"keyword path", "mot:Voyage|Italie", "(" + kKeyword + ")", {"Voyage/Italie", "Voyage/Italie"}},
        {"keyword prefix folded", "Mot-Cl\xC3\xA9:Rome", "(" + kKeyword + ")", {"Rome", "Rome"}},
        {"unclosed quote runs to the end", "titre:\"vieux port  ", "(title" + kLike + ")", {"vieux port  "}},
        {"quoted phrase then word", "titre:\"un deux\" rome", "(title" + kLike + " AND " + kAllFields + ")",
         join({"un deux"}, allFieldsParams("rome", "rome"))},
        {"tab is no separator", "a\tb", "(" + kAllFields + ")", allFieldsParams("a\tb", "a\tb")},
        {"quote inside a token", "ab\"c d\"e", "(" + kAllFields + ")", allFieldsParams("abc de", "abc de")},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SqlCondition got = compileRechercheTexte(c.text);
        // Compared as exact text: a change in column order, spacing or parentheses of the compiled
        // SQL must be carried into the constants above.
        EXPECT_EQ(got.sql, c.sql);
        EXPECT_EQ(got.params, c.params);
    }
}

TEST(CompileRechercheTexte, KeywordPathNormalisationAndEscaping) {
    // Bars and slashes both separate levels. Parts are trimmed and empty ones dropped, so "/a/
    // /b/" gives a/b, while spaces inside a part stay as typed.
    const std::pair<std::string, std::string> paths[] = {
        {" Voyage | Italie  // Rome ", "Voyage/Italie/Rome"},
        {"Voyage  Italie", "Voyage  Italie"},
        {"/a/ /b/", "a/b"},
        {"///", ""},
        {"  ", ""},
        {"a |", "a"},
    };
    for (const auto& [in, out] : paths) {
        SCOPED_TRACE(in);
        EXPECT_EQ(normaliserCheminMotCle(in), out);
    }
    // The backslash is doubled as well: left single, it would be read as the escape character of
    // the pattern.
    EXPECT_EQ(echapperMotifLike("50%_\\x"), "50\\%\\_\\\\x");
    EXPECT_EQ(echapperMotifLike(""), "");
}

TEST(CompileRechercheTexte, RunsAgainstPhotosAndKeywordTree) {
    ConditionDb db;
    // The keyword tree holds Voyage/Italie/Rome, Voyage/France, Europe/Voyage/Italie and a root
    // Italie. Photos 6, 7, 8, 9 and 5 carry Voyage/Italie, its child Rome, the Italie under
    // Europe, the root Italie and France.
    db.exec(R"SQL(
INSERT INTO photos(id, file_path, file_name, ext, title, caption, creator) VALUES
  (1, '/p/rome1.jpg', 'rome1.jpg', 'jpg', '', '', ''),
  (2, '/p/b.jpg', 'b.jpg', 'jpg', 'Vieux port', 'ROME la nuit', ''),
  (3, '/p/c.jpg', 'c.jpg', 'jpg', '50% off', '', 'Ann'),
  (4, '/p/d.jpg', 'd.jpg', 'jpg', '500 off', 'a_b', ''),
  (5, '/p/e.jpg', 'e.jpg', 'jpg', '', 'axb', ''),
  (6, '/p/f.jpg', 'f.jpg', 'jpg', '', '', ''),
  (7, '/p/g.jpg', 'g.jpg', 'jpg', '', '', ''),
  (8, '/p/h.jpg', 'h.jpg', 'jpg', '', '', ''),
  (9, '/p/i.jpg', 'i.jpg', 'jpg', '', '', '');
INSERT INTO keywords(id, parent_id, name) VALUES
  (1, -1, 'Voyage'), (2, 1, 'Italie'), (3, 2, 'Rome'),
  (4, -1, 'Europe'), (5, 4, 'Voyage'), (6, 5, 'Italie'),
  (7, -1, 'Italie'), (8, 1, 'France');
INSERT INTO photo_keywords(photo_id, keyword_id) VALUES (6, 2), (7, 3), (8, 6), (9, 7), (5, 8);
)SQL");
    // Photos 4 and 5 are the near misses: without escaping, 50% would also take "500 off" and a_b
    // would also take "axb". Photo 9 stays out of mot:Voyage|Italie because its path is just
    // Italie.
    const std::pair<std::string, Ids> cases[] = {
        {"rome", {1, 2, 7}},              // file name, caption ignoring case, keyword path
        {"titre:rome", {}},
        {"legende:rome", {2}},
        {"50%", {3}},                     // % matches literally
        {"a_b", {4}},                     // _ matches literally
        {"mot:Voyage|Italie", {6, 7, 8}}, // the path, below it, and under Europe/Voyage
        {"mot:ital", {6, 7, 8, 9}},
        {"mot:voyage", {5, 6, 7, 8}},
        {"off auteur:ann", {3}},
        {"", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(db.ids(compileRechercheTexte(text)), expected);
    }
}

// SQLite nests "a AND b AND ..." as deep as the chain is long and refuses
// more than 1000 levels: a long search must still give its photos, never
// an error taken for an empty library.
TEST(CompileRechercheTexte, AnyNumberOfTermsGivesAConditionSqliteAccepts) {
    ConditionDb db;
    std::string titre, texte, tropLong;
    for (int i = 0; i < 3000; ++i) titre += "w" + std::to_string(i) + " ";
    db.exec("INSERT INTO photos(id, file_path, file_name, ext, title) VALUES (1, '/p/IMG_1.jpg', 'IMG_1.jpg', 'jpg', '" +
            titre + "'), (2, '/p/b.jpg', 'b.jpg', 'jpg', 'w1 w2'), (3, '/p/IMG_3.jpg', 'IMG_3.jpg', 'jpg', '');");
    // 2000 distinct terms bind 2000 × 7 = 14000 values, under the limit of 16384. Photo 1 alone
    // has them all in its title; photo 2 already lacks w0.
    for (int i = 0; i < 2000; ++i) texte += "w" + std::to_string(i) + " ";
    EXPECT_EQ(db.ids(compileRechercheTexte(texte)), Ids{1});
    // The same term a thousand times counts once.
    std::ifstream f(std::string(ARL_TESTDATA_DIR) + "/hostile/search_1000_terms.txt");
    // The extra parentheses around the first argument keep this line from being parsed as a
    // function declaration.
    std::string mille((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!mille.empty() && (mille.back() == '\n' || mille.back() == '\r')) mille.pop_back();  // one line typed
    // An empty text would compile to 1=1 with no parameter, so the counts below apply only to a
    // text that was read.
    if (!mille.empty()) {
        const SqlCondition c = compileRechercheTexte(mille);
        // A single value shows that the repeats were merged; a term without prefix would bind
        // seven by itself.
        EXPECT_EQ(c.params.size(), 1u);
        EXPECT_EQ(db.ids(c), (Ids{1, 3}));
    }
    // Beyond SQLite's bound values: refused with a message, here and in the rules.
    for (int i = 0; i < 2400; ++i) tropLong += "w" + std::to_string(i) + " ";
    std::string erreur;
    // 2400 terms × 7 values = 16800. At seven values a term, 2340 distinct terms (16380 values)
    // are the most that fit.
    EXPECT_FALSE(compileRechercheTexteBornee(tropLong, &erreur).has_value());
    EXPECT_EQ(erreur, "recherche trop longue : 16800 valeurs à comparer, 16384 au plus");
    EXPECT_TRUE(compileRechercheTexteBornee(texte, &erreur).has_value());
    // Cleared so that the message found below can only come from compileSmartRules.
    erreur.clear();
    // The extra pair of braces around the rule makes "rules" an array holding one object.
    const nlohmann::json regles = {{"match", "all"},
                                   {"rules", {{{"field", "search"}, {"op", "matches"}, {"value", tropLong}}}}};
    EXPECT_FALSE(compileSmartRules(regles.dump(), &erreur).has_value());
    EXPECT_NE(erreur.find("recherche trop longue"), std::string::npos) << erreur;
}

TEST(CompileRechercheTexte, HostileTextIsBoundNeverSpliced) {
    ConditionDb db;
    db.exec("INSERT INTO photos(id, file_path, file_name, ext) VALUES (1, '/p/a.jpg', 'a.jpg', 'jpg');");
    for (const std::string text : {"') OR 1=1 --", "titre:x' OR '1'='1", "mot:a'/b); DROP TABLE photos; --",
                                   "\"; DELETE FROM photos; --\""}) {
        SCOPED_TRACE(text);
        // The hostile words may appear in the parameters but not in the SQL text. Spliced in, OR
        // 1=1 would select photo 1; bound, the terms match nothing.
        const SqlCondition c = compileRechercheTexte(text);
        EXPECT_EQ(c.sql.find("DROP"), std::string::npos);
        EXPECT_EQ(c.sql.find("DELETE"), std::string::npos);
        EXPECT_EQ(c.sql.find("'1'"), std::string::npos);
        EXPECT_EQ(db.ids(c), Ids{});
    }
    EXPECT_EQ(db.count("photos"), 1);
}

}  // namespace
}  // namespace vantorel::recherche_test
