/*
 * Parses the Lua text of a smart collection and rebuilds it as nested JSON groups of rules. A
 * recursive translator walks the table: each item is either a nested group or one criterion, and
 * criteria on keywords and dates have their own methods. A refusal returns an empty optional and
 * adds its reason to the shared result, while the walk goes on through the remaining items. The
 * JSON is stored and ok is set only when the whole tree was translated. Date helpers convert
 * between calendar dates and day numbers, to turn strict comparisons into inclusive ranges.
 */
#include "import/lightroom/smart_rules_translation.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "import/lightroom/lrcat_reader.h"
#include "import/lightroom/lua_table.h"
#include "presets/utf8_text.h"

namespace vantorel::lrcat {

namespace {

using Json = nlohmann::json;

// A fixed ASCII list, independent of the locale. The bytes of a UTF-8 no-break space are not in
// it, so such a space stays inside a word.
bool srBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// "  red  car " gives "red" and "car"; a text of blanks gives an empty list, which the callers
// refuse.
std::vector<std::string> srMots(std::string_view texte) {
    std::vector<std::string> mots;
    std::size_t i = 0;
    while (i < texte.size()) {
        while (i < texte.size() && srBlanc(texte[i])) ++i;
        const std::size_t debut = i;
        while (i < texte.size() && !srBlanc(texte[i])) ++i;
        // Equal after trailing blanks, where no word was read.
        if (i > debut) mots.emplace_back(texte.substr(debut, i - debut));
    }
    return mots;
}

// A text is valid when the cleaning function gives it back unchanged. Callers test this before
// building rules, because dump() throws on invalid UTF-8.
bool srUtf8(const std::string& s) { return presets::texteUtf8Valide(s) == s; }

// The number truncated toward zero, within the 64-bit range.
std::int64_t srEntier(double x) {
    // The bounds lie just inside the 64-bit range (about 9.22e18), so the cast is always defined.
    // The negated comparison also catches NaN, which gives the minimum. -2.7 gives -2.
    const double t = std::trunc(x);
    if (!(t > -9.2e18)) return std::numeric_limits<std::int64_t>::min();
    if (t >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return std::int64_t(t);
}

// Operators such as "in", "any" or "beginsWith" give an empty optional; the criteria that accept
// them handle them separately.
std::optional<std::string> srOperateur(const std::string& op) {
    if (op == "==") return "=";
    if (op == "!=" || op == ">" || op == ">=" || op == "<" || op == "<=") return op;
    return std::nullopt;
}

Json srRegle(const char* champ, const std::string& op, Json valeur) {
    return Json{{"field", champ}, {"op", op}, {"value", std::move(valeur)}};
}

Json srGroupe(const char* match, Json regles) { return Json{{"match", match}, {"rules", std::move(regles)}}; }

// Days since 1970-01-01 of a proleptic Gregorian date (month and day may
// overflow: they roll over), and back (H. Hinnant's civil algorithms).
std::int64_t srJours(std::int64_t y, std::int64_t m, std::int64_t d) {
    const std::int64_t mois = m - 1;
    // Division rounded down, so months below 1 go back a year: month 14 gives one year more and
    // month 2, month 0 gives one year less and month 12.
    const std::int64_t ans = mois >= 0 ? mois / 12 : (mois - 11) / 12;
    y += ans;
    m = mois - ans * 12 + 1;
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 + 0 = 0. The day
    // is simply added, which is why it may overflow the month.
    return era * 146097 + doe - 719468 + d - 1;
}

// The inverse of srJours. Day 0 gives era 4, doe 135080, yoe 369 and doy 306, hence mp 10, day 1,
// month 1 and year 1970.
std::string srDate(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const unsigned d = unsigned(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March as 0, so 10 and 11 are January and February, for which the next line
    // adds the year back.
    const unsigned m = unsigned(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t y = yoe + era * 400 + (m <= 2);
    char tampon[32];
    std::snprintf(tampon, sizeof tampon, "%04d-%02u-%02u", int(y), m, d);
    return tampon;
}

// Keeps the first ten characters when they have the form YYYY-MM-DD: "2024-03-05T10:00:00" gives
// "2024-03-05". A null pointer, another kind of value or a shorter text gives nothing. The length
// test comes first because the loop reads fixed positions.
std::optional<std::string> srDateDe(const LuaValue* v) {
    if (v == nullptr || (v->kind != LuaKind::String && v->kind != LuaKind::Number) || v->text.size() < 10)
        return std::nullopt;
    const std::string& t = v->text;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[std::size_t(i)] < '0' || t[std::size_t(i)] > '9') return std::nullopt;
    if (t[4] != '-' || t[7] != '-') return std::nullopt;
    return t.substr(0, 10);
}

// Expects a text accepted by srDateDe, so that stoll finds digits. "2024-02-28" moved by 1 gives
// "2024-02-29", and by -1 "2024-02-27".
std::string srDecaler(const std::string& date, int jours) {
    const std::int64_t y = std::stoll(date.substr(0, 4)), m = std::stoll(date.substr(5, 2)),
                       d = std::stoll(date.substr(8, 2));
    return srDate(srJours(y, m, d) + jours);
}

// Holds a reference to the caller's result and writes the reasons there. An empty optional from
// any method means that a reason has already been added.
class TraducteurRegles {
public:
    explicit TraducteurRegles(SmartRulesTranslation& r) : r_(r) {}

    std::optional<Json> groupe(const LuaValue& t) {
        // A table without "combine" is read as "intersect", which requires all the rules.
        const std::string combinaison = t.str("combine", "intersect");
        const char* match = combinaison == "intersect" ? "all" : combinaison == "union" ? "any" : nullptr;
        if (match == nullptr) {
            r_.unsupported.push_back("combinaison « " + combinaison + " » (aucun des critères) sans équivalent");
            return std::nullopt;
        }
        Json regles = Json::array();
        bool ok = true;
        for (const LuaValue& item : t.items) {
            if (item.kind != LuaKind::Table) continue;
            // An item with no "criteria" but with items of its own is a nested group. An empty
            // table fails this test and goes to critere, which refuses it.
            const bool imbrique = item.field("criteria") == nullptr && !item.items.empty();
            std::optional<Json> j = imbrique ? groupe(item) : critere(item);
            // The loop does not stop at a failure, so the later items can still report their
            // reasons; their rules are just no longer collected.
            if (!j) ok = false;
            else if (ok) regles.push_back(std::move(*j));
        }
        if (!ok) return std::nullopt;
        return srGroupe(match, std::move(regles));
    }

private:
    // Returns the empty optional itself, so that a caller can record the reason and leave in one
    // statement.
    std::optional<Json> refuser(const std::string& crit, const std::string& op, const std::string& raison) {
        r_.unsupported.push_back("critère « " + crit + " " + op + " » : " + raison);
        return std::nullopt;
    }

    std::optional<Json> critere(const LuaValue& c) {
        const std::string crit = c.str("criteria", ""), op = c.str("operation", "");
        const LuaValue* valeur = c.field("value");
        const LuaValue* valeur2 = c.field("value2");
        const bool nombre = valeur && valeur->kind == LuaKind::Number;
        // May be empty: the code below dereferences it only after testing it or after checking
        // that op is "==" or "!=".
        const std::optional<std::string> mappe = srOperateur(op);
        const std::string texte = valeur ? valeur->text : std::string();
        const auto sansOp = [&] { return refuser(crit, op, "opérateur sans équivalent"); };

        if (crit == "pick") {
            if ((op == "==" || op == "!=") && nombre) return srRegle("flag", *mappe, srEntier(valeur->numberValue));
            return sansOp();
        }
        if (crit == "rating") {
            if (op == "in" && nombre && valeur2 && valeur2->kind == LuaKind::Number)
                return srRegle("rating", "between",
                               Json::array({srEntier(valeur->numberValue), srEntier(valeur2->numberValue)}));
            if (mappe && nombre) return srRegle("rating", *mappe, srEntier(valeur->numberValue));
            return sansOp();
        }
        if (crit == "keywords") return motsCles(crit, op, valeur, texte);
        if (crit == "labelColor" || crit == "labelText") {
            if ((op != "==" && op != "!=") || valeur == nullptr) return sansOp();
            std::string libelle;
            if (nombre) {
                static const char* const kCouleurs[] = {"red", "yellow", "green", "blue", "purple"};
                const double n = std::trunc(valeur->numberValue);
                // Numbers count from 1, so 2.9 is truncated to 2 and gives "yellow". 0 or 6 leaves
                // the label empty, which is refused below.
                if (n >= 1 && n <= 5) libelle = kCouleurs[int(n) - 1];
            } else {
                libelle = mapColorLabel(texte);
            }
            if (libelle.empty()) return refuser(crit, op, "libellé « " + texte + " » sans équivalent");
            return srRegle("colorLabel", *mappe, libelle);
        }
        if (crit == "captureTime") return dates(crit, op, valeur, valeur2);
        if (crit == "camera" || crit == "lens") {
            const char* champ = crit == "camera" ? "cameraModel" : "lens";
            if (texte.empty()) return refuser(crit, op, "valeur vide");
            if (!srUtf8(texte)) return refuser(crit, op, "valeur non UTF-8");
            if (op == "==" || op == "!=") return srRegle(champ, *mappe, texte);
            if (op == "beginsWith") return srRegle(champ, "startsWith", texte);
            if (op == "any" || op == "all" || op == "words") {
                // "Canon EOS" with "any" becomes a group where either word is enough; "all" and
                // "words" require both. A single word needs no group.
                const std::vector<std::string> mots = srMots(texte);
                // Blanks alone would make a group that every photo matches.
                if (mots.empty()) return refuser(crit, op, "valeur vide");
                if (mots.size() == 1) return srRegle(champ, "contains", mots[0]);
                Json regles = Json::array();
                for (const std::string& m : mots) regles.push_back(srRegle(champ, "contains", m));
                return srGroupe(op == "any" ? "any" : "all", std::move(regles));
            }
            return sansOp();
        }
        return refuser(crit, op, "critère sans équivalent chez Ardelune");
    }

    std::optional<Json> motsCles(const std::string& crit, const std::string& op, const LuaValue* valeur,
                                 const std::string& texte) {
        const char* match = nullptr;
        const char* operation = "has";
        if (op == "any") match = "any";
        else if (op == "all" || op == "words") match = "all";
        else if (op == "noneOf") {
            // None of the words means that each one is absent, hence "all" over "hasNot" rules.
            match = "all";
            operation = "hasNot";
        } else {
            return refuser(crit, op, "opérateur sans équivalent");
        }
        const std::vector<std::string> mots = srMots(texte);
        if (valeur == nullptr || mots.empty()) return refuser(crit, op, "valeur vide");
        if (!srUtf8(texte)) return refuser(crit, op, "valeur non UTF-8");
        // Noted after the refusals above, so a refused keyword criterion is not also listed as
        // approximated. The line remains even if another criterion makes the collection fail.
        r_.approximated.push_back("mot-clé « " + texte + " » : nom exact de mot-clé, là où Lightroom cherche le "
                                  "texte contenu");
        if (mots.size() == 1) return srRegle("keyword", operation, mots[0]);
        Json regles = Json::array();
        for (const std::string& m : mots) regles.push_back(srRegle("keyword", operation, m));
        return srGroupe(match, std::move(regles));
    }

    std::optional<Json> dates(const std::string& crit, const std::string& op, const LuaValue* valeur,
                              const LuaValue* valeur2) {
        const std::optional<std::string> d = srDateDe(valeur), d2 = srDateDe(valeur2);
        // Both ends are inclusive and null leaves an end open. A strict comparison therefore moves
        // by one day: after "2024-02-28" becomes ["2024-02-29", null].
        const auto plage = [](Json de, Json a) { return srRegle("capturedAt", "range", Json::array({de, a})); };
        if (d) {
            if (op == "==") return plage(*d, *d);
            if (op == ">") return plage(srDecaler(*d, 1), nullptr);
            if (op == ">=") return plage(*d, nullptr);
            if (op == "<") return plage(nullptr, srDecaler(*d, -1));
            if (op == "<=") return plage(nullptr, *d);
            // Dates of fixed width with the year first sort as text in calendar order, so bounds
            // given in reverse are put right.
            if (op == "in" && d2) return plage(std::min(*d, *d2), std::max(*d, *d2));
        }
        return refuser(crit, op, "date relative ou exclusion sans équivalent");
    }

    SmartRulesTranslation& r_;
};

}  // namespace

SmartRulesTranslation translateSmartRules(const std::string& luaText) {
    SmartRulesTranslation r;
    if (luaText.empty()) {
        r.unsupported.push_back("règles absentes du catalogue");
        return r;
    }
    LuaValue table;
    std::string erreur;
    if (!parseLua(luaText, &table, &erreur)) {
        r.unsupported.push_back("règles illisibles (" + erreur + ")");
        return r;
    }
    TraducteurRegles traducteur(r);
    // Both members are set together; when the group is refused, json stays empty and ok false.
    if (std::optional<Json> j = traducteur.groupe(table)) {
        r.json = j->dump();
        r.ok = true;
    }
    return r;
}

}  // namespace vantorel::lrcat
