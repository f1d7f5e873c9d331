/*
 * Compiles a JSON rule tree into one SQL condition and the list of texts bound to it.
 * compileSmartRules() parses the text, checks its depth and starts RulesCompiler::group() at level
 * 1; group() calls itself for nested groups and rule() for single rules, and rule() picks a method
 * by field name. Each method writes its SQL to out and appends its values to the shared params.
 * Placeholders are matched by position, so values must be appended in the order their "?" appear
 * in the final text. The first failure stops the whole compilation.
 */
#include "catalog/smart_rules.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/text_search.h"
#include "engine/model/json_bounds.h"

namespace vantorel {
namespace {

using RulesJson = nlohmann::json;

// The outermost group counts as level 1, so eight nested groups pass and a ninth fails.
constexpr int kRulesMaxLevel = 8;

// Maps a field name as written in a rule to the column name spliced into the SQL. Only the column
// side ever reaches the statement.
struct RulesColumn {
    std::string_view field;
    std::string_view column;
};

// Rule fields that name a plain column of photos; exact, case-sensitive.
constexpr RulesColumn kRulesColumns[] = {
    {"rating", "rating"},
    {"flag", "flag"},
    {"colorLabel", "color_label"},
    {"ext", "ext"},
    {"fileName", "file_name"},
    {"cameraMake", "camera_make"},
    {"cameraModel", "camera_model"},
    {"lens", "lens"},
    {"iso", "iso"},
    {"aperture", "aperture"},
    {"shutter", "shutter"},
    {"focalLen", "focal_len"},
    {"capturedAt", "captured_at"},
    {"width", "width"},
    {"height", "height"},
    {"title", "title"},
    {"caption", "caption"},
    {"creator", "creator"},
    {"copyright", "copyright"},
};

// An operator found here is copied as it is between the column and its "?", so each entry must be
// a valid SQL comparison.
constexpr std::string_view kRulesComparisons[] = {"=", "!=", ">", ">=", "<", "<="};

// Displayed shape of a photo: width and height swap for EXIF orientations
// 5 to 8; '' when the dimensions are unknown.
constexpr const char* kRulesShape =
    "(CASE WHEN width <= 0 OR height <= 0 THEN '' "
    "WHEN (CASE WHEN orientation BETWEEN 5 AND 8 THEN height ELSE width END) > "
    "(CASE WHEN orientation BETWEEN 5 AND 8 THEN width ELSE height END) THEN 'landscape' "
    "WHEN (CASE WHEN orientation BETWEEN 5 AND 8 THEN height ELSE width END) < "
    "(CASE WHEN orientation BETWEEN 5 AND 8 THEN width ELSE height END) THEN 'portrait' "
    "ELSE 'square' END)";

// Must match the texts that kRulesShape yields. The '' of unknown dimensions is left out, so a
// rule cannot ask for it.
constexpr std::string_view kRulesShapes[] = {"portrait", "landscape", "square"};

// The condition is fixed SQL without placeholders, so choosing a family adds nothing to params.
struct RulesFamily {
    std::string_view name;
    std::string_view condition;
};

// "raw" is defined by exclusion: an extension that is not in its list counts as raw. "webp" and
// "avif" are in that list but in no other family, so no file kind selects them. A new non-raw
// format has to be added to the exclusion list too.
constexpr RulesFamily kRulesFamilies[] = {
    {"raw", "ext NOT IN ('jpg','jpeg','png','tif','tiff','heic','heif','webp','avif')"},
    {"jpeg", "ext IN ('jpg','jpeg','heic','heif')"},
    {"png", "ext = 'png'"},
    {"tiff", "ext IN ('tif','tiff')"},
};

// Builds the full path of each keyword from the top level down, where parent_id is -1: "Birds"
// under "Animals" gets "Animals/Birds". The text ends with a space so that a SELECT can follow
// directly.
constexpr const char* kRulesKeywordTree =
    "WITH RECURSIVE arbre(id, chemin) AS (SELECT id, name FROM keywords WHERE parent_id = -1 "
    "UNION ALL SELECT k.id, a.chemin || '/' || k.name FROM keywords k JOIN arbre a ON k.parent_id = a.id) ";

// A photo counts as edited as soon as it has one row in develop_history, whatever the step holds.
constexpr const char* kRulesEdited = "EXISTS(SELECT 1 FROM develop_history h WHERE h.photo_id = photos.id)";

template <std::size_t N>
bool rulesIsOneOf(std::string_view s, const std::string_view (&list)[N]) {
    for (const std::string_view& x : list) {
        if (s == x) return true;
    }
    return false;
}

// Text bound for a JSON value: texts unchanged, integers in decimal, truth
// values as 1/0, floating-point numbers as the library writes them; null,
// arrays and objects as empty text.
std::string rulesBoundText(const RulesJson& v) {
    switch (v.type()) {
    case RulesJson::value_t::string: return v.get_ref<const std::string&>();
    case RulesJson::value_t::number_integer: return std::to_string(v.get<std::int64_t>());
    case RulesJson::value_t::number_unsigned: return std::to_string(v.get<std::uint64_t>());
    case RulesJson::value_t::boolean: return v.get<bool>() ? "1" : "0";
    case RulesJson::value_t::number_float: return v.dump();
    default: return {};
    }
}

// For n = 3 gives "?,?,?". For 0 it would still give one "?", so callers pass at least 1 and then
// append exactly n values.
std::string rulesPlaceholders(std::size_t n) {
    std::string s = "?";
    for (std::size_t i = 1; i < n; ++i) s += ",?";
    return s;
}

// Any non-zero integer is true, but among texts only "1", "true", "0" and "false" are read.
// Everything else, such as 1.0, null or "yes", gives nothing, which edited() reports as a failure.
std::optional<bool> rulesTruth(const RulesJson& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) {
        return v.is_number_unsigned() ? v.get<std::uint64_t>() != 0 : v.get<std::int64_t>() != 0;
    }
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s == "1" || s == "true") return true;
        if (s == "0" || s == "false") return false;
    }
    return std::nullopt;
}

bool rulesIsNonEmptyArray(const RulesJson& v) { return v.is_array() && !v.empty(); }

// State of one compilation: params grows as rules are visited and message holds the reason of a
// failure. A failed compilation may leave values of earlier rules in params, so an object is not
// reused after it.
class RulesCompiler {
public:
    std::vector<std::string> params;
    std::string message;

    bool group(const RulesJson& g, int level, std::string& out);

private:
    // Returns false so that a method can record its message and stop in a single return statement.
    bool fail(std::string m) {
        message = std::move(m);
        return false;
    }
    bool rule(const RulesJson& r, std::string& out);
    bool album(const std::string& op, const RulesJson& value, std::string& out);
    bool folder(const std::string& op, const RulesJson& value, std::string& out);
    bool keyword(const std::string& op, const RulesJson& value, std::string& out);
    bool keywordPath(const std::string& op, const RulesJson& value, std::string& out);
    bool photoId(const std::string& op, const RulesJson& value, std::string& out);
    bool edited(const std::string& op, const RulesJson& value, std::string& out);
    bool orientation(const std::string& op, const RulesJson& value, std::string& out);
    bool fileKind(const std::string& op, const RulesJson& value, std::string& out);
    bool search(const std::string& op, const RulesJson& value, std::string& out);
    bool column(const std::string& field, std::string_view col, const std::string& op, const RulesJson& value,
                std::string& out);
    bool range(const std::string& field, std::string_view col, const RulesJson& value, std::string& out);
};

// Writes one condition for the group, in parentheses when it has any rules. With "any", the rules
// rating >= 4 and flag = 1 give "(rating >= ? OR flag = ?)" and append "4" then "1".
bool RulesCompiler::group(const RulesJson& g, int level, std::string& out) {
    if (level > kRulesMaxLevel) {
        return fail("groupes de règles imbriqués trop profonds (" + std::to_string(kRulesMaxLevel) +
                    " niveaux au plus)");
    }
    // Any text other than "any" means all. A value that is not a text makes the library throw,
    // which compileSmartRules() catches and turns into an error.
    const std::string match = g.value("match", std::string("all"));
    const char* joiner = match == "any" ? " OR " : " AND ";
    const auto rulesIt = g.find("rules");
    // A missing "rules" is an empty list, while one that is present but is not an array, null
    // included, is a failure.
    static const RulesJson kNoRules = RulesJson::array();
    const RulesJson& rules = rulesIt == g.end() ? kNoRules : *rulesIt;
    if (!rules.is_array()) return fail("rules doit être une liste");

    std::vector<std::string> conditions;
    for (const RulesJson& element : rules) {
        // Elements that are not objects are skipped without an error and add no condition.
        if (!element.is_object()) continue;
        std::string condition;
        // "field" takes precedence: an element with both keys is read as a rule. One with neither
        // also goes to rule(), where the empty field name fails as unknown.
        const bool nested = !element.contains("field") && element.contains("rules");
        if (!(nested ? group(element, level + 1, condition) : rule(element, condition))) return false;
        conditions.push_back(std::move(condition));
    }
    if (conditions.empty()) {
        // True for every photo, so an empty group inside an "any" group makes that whole group
        // true, and inside an "all" group it changes nothing.
        out = "1=1";
        return true;
    }
    // The parentheses keep a nested OR together when the parent joins its conditions with AND,
    // which binds tighter in SQL.
    out = "(";
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        if (i > 0) out += joiner;
        out += conditions[i];
    }
    out += ")";
    return true;
}

// Reads the three parts of a rule and passes them to the method for its field. A missing op means
// "=" and a missing value is null, which is bound as empty text: {"field":"title"} alone becomes
// "title = ?" with "".
bool RulesCompiler::rule(const RulesJson& r, std::string& out) {
    const std::string field = r.value("field", std::string());
    const std::string op = r.value("op", std::string("="));
    const auto valueIt = r.find("value");
    static const RulesJson kNoValue;
    const RulesJson& value = valueIt == r.end() ? kNoValue : *valueIt;

    if (field == "album") return album(op, value, out);
    if (field == "folder") return folder(op, value, out);
    if (field == "keyword") return keyword(op, value, out);
    if (field == "keywordPath") return keywordPath(op, value, out);
    if (field == "photoId") return photoId(op, value, out);
    if (field == "edited") return edited(op, value, out);
    if (field == "orientation") return orientation(op, value, out);
    if (field == "fileKind") return fileKind(op, value, out);
    if (field == "search") return search(op, value, out);
    // Plain columns come after the special fields. A name found in neither place fails here, so
    // the rule's own field text goes into the message and not into the SQL.
    for (const RulesColumn& c : kRulesColumns) {
        if (field == c.field) return column(field, c.column, op, value, out);
    }
    return fail("champ de règle inconnu : " + field);
}

// Selects the photos of the given albums and of all albums below them. Both operators end up as a
// list of ids, with "=" giving a list of one.
bool RulesCompiler::album(const std::string& op, const RulesJson& value, std::string& out) {
    if (op != "=" && op != "in") return fail("opérateur inconnu pour album : " + op);
    if (op == "in" && !rulesIsNonEmptyArray(value)) return fail("in attend une liste d'au moins une valeur");
    std::vector<RulesJson> ids;
    if (op == "in") {
        ids.assign(value.begin(), value.end());
    } else {
        ids.push_back(value);
    }
    for (const RulesJson& id : ids) {
        // Only JSON integers pass; "12", 12.0 and true are refused.
        if (!id.is_number_integer()) return fail("album attend des identifiants entiers");
    }
    // Starts from the given ids and keeps adding child albums: with 9 under 5, asking for 5 reads
    // the photos of both. UNION drops ids already found, so overlapping choices add nothing and a
    // loop of parents still ends.
    out = "photos.id IN (WITH RECURSIVE sousalbums(id) AS (SELECT id FROM collections WHERE id IN (" +
          rulesPlaceholders(ids.size()) +
          ") UNION SELECT c.id FROM collections c JOIN sousalbums s ON c.parent_id = s.id) "
          "SELECT cp.photo_id FROM collection_photos cp WHERE cp.collection_id IN (SELECT id FROM sousalbums))";
    for (const RulesJson& id : ids) params.push_back(rulesBoundText(id));
    return true;
}

// "=" wants the exact directory, while "startsWith" takes the text as a bare prefix: "/p/2024"
// also selects "/p/2024-old/". With "in" the same text first becomes "/p/2024/", which does not.
bool RulesCompiler::folder(const std::string& op, const RulesJson& value, std::string& out) {
    if (op == "=") {
        out = "dir_path = ?";
        params.push_back(rulesBoundText(value));
        return true;
    }
    if (op != "in" && op != "startsWith") return fail("opérateur inconnu pour folder : " + op);
    std::vector<std::string> paths;
    if (op == "in") {
        if (!rulesIsNonEmptyArray(value)) return fail("in attend une liste d'au moins une valeur");
        for (const RulesJson& v : value) paths.push_back(rulesBoundText(v));
    } else {
        paths.push_back(rulesBoundText(value));
    }
    for (std::string& p : paths) {
        // An empty prefix would select every photo that has a path, since substr(dir_path, 1, 0)
        // is ''.
        if (p.empty()) return fail("folder attend un dossier non vide");
        // A folder named in a list selects itself and what lies below it, not
        // its siblings that share its first letters.
        if (op == "in" && p.back() != '/') p.push_back('/');
    }
    std::string joined;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) joined += " OR ";
        // Comparing the first characters, rather than using LIKE, keeps "%" and "_" in folder
        // names literal and needs no escaping.
        joined += "substr(dir_path, 1, length(?)) = ?";
    }
    // group() may join this with AND, so several prefixes need their own parentheses; a single one
    // has no OR to protect.
    out = paths.size() > 1 ? "(" + joined + ")" : joined;
    for (const std::string& p : paths) {
        // The path is appended twice because each test has two "?": two folders give a, a, b, b.
        params.push_back(p);
        params.push_back(p);
    }
    return true;
}

// Matches the keyword's own name at any depth of the tree, without its parents. "hasNot" also
// selects photos that have no keyword at all.
bool RulesCompiler::keyword(const std::string& op, const RulesJson& value, std::string& out) {
    if (op != "has" && op != "hasNot") return fail("opérateur inconnu pour keyword : " + op);
    out = std::string(op == "hasNot" ? "NOT " : "") +
          "EXISTS(SELECT 1 FROM photo_keywords pk JOIN keywords k ON k.id = pk.keyword_id "
          "WHERE pk.photo_id = photos.id AND k.name = ?)";
    params.push_back(rulesBoundText(value));
    return true;
}

// Selects photos carrying the keyword at a path or any keyword below it. "has" and "in" build the
// same SQL, the first with a single path; "hasNot" negates the whole test, so photos without
// keywords match too.
bool RulesCompiler::keywordPath(const std::string& op, const RulesJson& value, std::string& out) {
    if (op != "in" && op != "has" && op != "hasNot") return fail("opérateur inconnu pour keywordPath : " + op);
    std::vector<std::string> paths;
    if (op == "in") {
        if (!rulesIsNonEmptyArray(value)) return fail("in attend une liste d'au moins une valeur");
        for (const RulesJson& v : value) paths.push_back(normaliserCheminMotCle(rulesBoundText(v)));
    } else {
        paths.push_back(normaliserCheminMotCle(rulesBoundText(value)));
    }
    std::string sql = std::string("photos.id IN (") + kRulesKeywordTree +
                      "SELECT pk.photo_id FROM photo_keywords pk JOIN arbre a ON a.id = pk.keyword_id WHERE ";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Tested after normalising, so a text that normalises to nothing is refused as well.
        if (paths[i].empty()) return fail("keywordPath attend un chemin non vide");
        if (i > 0) sql += " OR ";
        // The second test compares one character more than the path, the "/": "Animals" takes
        // "Animals/Birds", whose first 8 characters are "Animals/", but not "Animalside".
        sql += "(a.chemin = ? OR substr(a.chemin, 1, length(?) + 1) = ? || '/')";
    }
    sql += ")";
    out = op == "hasNot" ? "NOT (" + sql + ")" : std::move(sql);
    // Three copies of each path, one for every "?" in its test; changing that SQL means changing
    // this count.
    for (const std::string& p : paths) params.insert(params.end(), 3, p);
    return true;
}

// Accepts only a list, with one placeholder per element. A repeated id has no effect, since IN
// only tests membership.
bool RulesCompiler::photoId(const std::string& op, const RulesJson& value, std::string& out) {
    if (op != "in") return fail("opérateur inconnu pour photoId : " + op);
    if (!rulesIsNonEmptyArray(value)) return fail("in attend une liste d'au moins une valeur");
    out = "photos.id IN (" + rulesPlaceholders(value.size()) + ")";
    for (const RulesJson& v : value) params.push_back(rulesBoundText(v));
    return true;
}

bool RulesCompiler::edited(const std::string& op, const RulesJson& value, std::string& out) {
    const std::optional<bool> truth = rulesTruth(value);
    if (op != "=" || !truth) return fail("edited attend = true ou = false");
    // The truth value picks the SQL text at compile time, so this rule binds nothing.
    out = *truth ? kRulesEdited : std::string("NOT ") + kRulesEdited;
    return true;
}

// Compares the shape as displayed, not as stored: 6000 x 4000 with orientation 6 is shown as 4000
// x 6000 and counts as portrait.
bool RulesCompiler::orientation(const std::string& op, const RulesJson& value, std::string& out) {
    if (op != "=" && op != "in" && op != "!=") return fail("opérateur inconnu pour orientation : " + op);
    std::vector<std::string> shapes;
    if (op == "in") {
        if (!rulesIsNonEmptyArray(value)) return fail("in attend une liste d'au moins une valeur");
        for (const RulesJson& v : value) shapes.push_back(rulesBoundText(v));
    } else {
        shapes.push_back(rulesBoundText(value));
    }
    for (const std::string& s : shapes) {
        if (!rulesIsOneOf(s, kRulesShapes)) return fail("orientation inconnue : " + s);
    }
    if (op == "!=") {
        // Photos of unknown dimensions have the shape '' and would pass a bare <> test, so they
        // are excluded first. The shape expression appears twice but holds no "?", so one value is
        // enough.
        out = std::string("(") + kRulesShape + " <> '' AND " + kRulesShape + " <> ?)";
    } else {
        out = std::string(kRulesShape) + " IN (" + rulesPlaceholders(shapes.size()) + ")";
    }
    params.insert(params.end(), shapes.begin(), shapes.end());
    return true;
}

// Joins the fixed conditions of the chosen families with OR: ["png","tiff"] gives "((ext = 'png')
// OR (ext IN ('tif','tiff')))". Names come from the table or fail, so nothing is bound.
bool RulesCompiler::fileKind(const std::string& op, const RulesJson& value, std::string& out) {
    if (op != "=" && op != "in") return fail("opérateur inconnu pour fileKind : " + op);
    std::vector<std::string> families;
    if (op == "in") {
        if (!rulesIsNonEmptyArray(value)) return fail("in attend une liste d'au moins une valeur");
        for (const RulesJson& v : value) families.push_back(rulesBoundText(v));
    } else {
        families.push_back(rulesBoundText(value));
    }
    std::string sql = "(";
    for (std::size_t i = 0; i < families.size(); ++i) {
        const RulesFamily* found = nullptr;
        for (const RulesFamily& f : kRulesFamilies) {
            if (families[i] == f.name) found = &f;
        }
        if (!found) return fail("famille de fichier inconnue : " + families[i]);
        if (i > 0) sql += " OR ";
        sql += "(";
        sql += found->condition;
        sql += ")";
    }
    out = sql + ")";
    return true;
}

bool RulesCompiler::search(const std::string& op, const RulesJson& value, std::string& out) {
    if (op != "matches" || !value.is_string()) return fail("search attend matches et un texte");
    std::string erreur;
    std::optional<SqlCondition> borne = compileRechercheTexteBornee(value.get_ref<const std::string&>(), &erreur);
    if (!borne) return fail(erreur);
    SqlCondition& c = *borne;
    // The search condition is used without added parentheses, so it has to stay whole when group()
    // puts AND or OR beside it.
    out = std::move(c.sql);
    params.insert(params.end(), std::make_move_iterator(c.params.begin()), std::make_move_iterator(c.params.end()));
    return true;
}

bool RulesCompiler::column(const std::string& field, std::string_view col, const std::string& op,
                           const RulesJson& value, std::string& out) {
    const std::string c(col);
    if (rulesIsOneOf(op, kRulesComparisons)) {
        // The value is bound as text even when it is a number. A numeric comparison therefore
        // rests on the column's numeric affinity; without one, SQLite ranks any number below any
        // text.
        out = c + " " + op + " ?";
        params.push_back(rulesBoundText(value));
    } else if (op == "contains") {
        // The value is literal text: its "%", "_" and "\\" match themselves.
        out = c + " LIKE '%' || ? || '%' ESCAPE '\\'";
        params.push_back(echapperMotifLike(rulesBoundText(value)));
    } else if (op == "startsWith") {
        // SQLite's LIKE ignores the case of ASCII letters by default, so "nik" finds "NIKON". The
        // same holds for "contains".
        out = c + " LIKE ? || '%' ESCAPE '\\'";
        params.push_back(echapperMotifLike(rulesBoundText(value)));
    } else if (op == "between") {
        if (!value.is_array() || value.size() != 2) return fail("between attend exactement 2 valeurs");
        // Both ends are included and must come low first; a reversed pair matches nothing.
        out = c + " BETWEEN ? AND ?";
        params.push_back(rulesBoundText(value[0]));
        params.push_back(rulesBoundText(value[1]));
    } else if (op == "in") {
        if (!rulesIsNonEmptyArray(value)) return fail("in attend une liste d'au moins une valeur");
        out = c + " IN (" + rulesPlaceholders(value.size()) + ")";
        for (const RulesJson& v : value) params.push_back(rulesBoundText(v));
    } else if (op == "range") {
        return range(field, col, value, out);
    } else {
        return fail("opérateur inconnu : " + op);
    }
    return true;
}

// Takes exactly two bounds, either of which may be null for no limit. The types are checked before
// any value is appended, and get<>() below relies on that check.
bool RulesCompiler::range(const std::string& field, std::string_view col, const RulesJson& value,
                          std::string& out) {
    if (!value.is_array() || value.size() != 2) return fail("range attend [min, max] (null pour une borne absente)");
    const RulesJson& lo = value[0];
    const RulesJson& hi = value[1];
    const std::string c(col);
    if (field == "iso" || field == "shutter" || field == "aperture" || field == "focalLen") {
        if ((!lo.is_null() && !lo.is_number()) || (!hi.is_null() && !hi.is_number())) {
            return fail("range de " + field + " attend des nombres");
        }
        // 0 means "not recorded"; the widening absorbs rounding of stored values.
        out = "(" + c + " > 0";
        if (!lo.is_null()) {
            out += " AND " + c + " >= ?";
            // An iso range of [100, 400] binds about 99.9999 and 400.0004. With both bounds null
            // only the "> 0" test is left, which selects the photos where the value is recorded.
            params.push_back(RulesJson(lo.get<double>() * 0.999999).dump());
        }
        if (!hi.is_null()) {
            out += " AND " + c + " <= ?";
            params.push_back(RulesJson(hi.get<double>() * 1.000001).dump());
        }
        out += ")";
        return true;
    }
    if (field == "capturedAt") {
        if ((!lo.is_null() && !lo.is_string()) || (!hi.is_null() && !hi.is_string())) {
            return fail("range de capturedAt attend des dates AAAA-MM-JJ");
        }
        // Stored times carry hours: the last day is included whole.
        out = "(" + c + " IS NOT NULL AND " + c + " <> ''";
        if (!lo.is_null()) {
            out += " AND " + c + " >= ?";
            params.push_back(lo.get<std::string>());
        }
        if (!hi.is_null()) {
            // With "2024-03-31" the limit is "2024-04-01", exclusive, so a time late on the 31st
            // still matches. The text is not checked as a date: for one it cannot read, SQLite's
            // date() gives NULL and no photo matches.
            out += " AND " + c + " < date(?, '+1 day')";
            params.push_back(hi.get<std::string>());
        }
        out += ")";
        return true;
    }
    return fail("range ne s'applique qu'à iso, aperture, shutter, focalLen et capturedAt");
}

}  // namespace

std::optional<SqlCondition> compileSmartRules(const std::string& rulesJson, std::string* error) {
    // The false argument turns off parse exceptions: bad JSON comes back as a discarded value,
    // tested on the next line.
    const RulesJson root = RulesJson::parse(rulesJson, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        if (error) *error = "règles illisibles (JSON invalide)";
        return std::nullopt;
    }
    // Rules are copied and dumped into the filter text: recursive.
    if (!engine::jsonProfondeurAuPlus(root)) {
        if (error) *error = "règles trop imbriquées";
        return std::nullopt;
    }
    RulesCompiler compiler;
    std::string sql;
    bool ok = false;
    // Parsing does not throw, but reading a key of the wrong type does, for example a number in
    // "op". The catch leaves ok false, so this ends like any other failure.
    try {
        ok = compiler.group(root, 1, sql);
    } catch (const RulesJson::exception& e) {
        compiler.message = std::string("règles illisibles : ") + e.what();
    }
    if (!ok) {
        if (error) *error = compiler.message;
        return std::nullopt;
    }
    // sql and params leave together, since the values only have meaning by their position in this
    // text.
    return SqlCondition{std::move(sql), std::move(compiler.params)};
}

}  // namespace vantorel
