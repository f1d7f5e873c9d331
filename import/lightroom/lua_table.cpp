/*
 * Reads one settings text into a LuaValue tree by recursive descent over a single byte cursor.
 * parseLua starts document, which calls valeur; valeur picks the string, number or table reader
 * from the first byte, and table and entree call valeur again for what they hold. A failure is
 * recorded once through echec and its false is passed straight up, so the error names the first
 * failure. The tree grows in a local value and reaches the caller only after the whole text has
 * been accepted.
 */
#include "import/lightroom/lua_table.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

#include "presets/c_numbers.h"

namespace vantorel::lrcat {

namespace {

// Outermost table at depth 0; deeper than this fails.
constexpr int kLuaProfondeurMax = 31;
// Entries of all tables of one text. A real settings text, brush dabs and
// all, holds far fewer; each costs about 100 bytes once read, so a
// megabyte-sized text of short entries cannot take gigabytes.
constexpr std::size_t kLuaEntreesMax = 1000000;

// Byte classes: 1 blank (the "C" locale's isspace, whatever the user's
// locale), 2 letter or "_", 4 digit.
constexpr std::array<unsigned char, 256> kLuaTableClasses = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = 1;
    for (int c = 'A'; c <= 'Z'; ++c) t[std::size_t(c)] = t[std::size_t(c - 'A' + 'a')] = 2;
    t['_'] = 2;
    for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = 4;
    return t;
}();
bool luaTableBlanc(char c) { return kLuaTableClasses[static_cast<unsigned char>(c)] == 1; }
bool luaTableLettre(char c) { return kLuaTableClasses[static_cast<unsigned char>(c)] == 2; }
bool luaTableChiffre(char c) { return kLuaTableClasses[static_cast<unsigned char>(c)] == 4; }
// The mask 6 joins classes 2 and 4, so this accepts letters, "_" and digits.
bool luaTableMot(char c) { return (kLuaTableClasses[static_cast<unsigned char>(c)] & 6) != 0; }

// One reader serves one text: the cursor and the entry count start at zero and are never reset. It
// keeps a reference, so the text must outlive it.
class LecteurLua {
public:
    explicit LecteurLua(const std::string& texte) : t_(texte) {}

    // The leading word is a name only if "=" follows. Otherwise the cursor goes back to its start
    // and valeur reads the word as a value, so a bare "true" parses and is then refused for not
    // being a table.
    bool document(LuaValue& racine) {
        blancs();
        const std::size_t debut = i_;
        if (i_ < t_.size() && luaTableLettre(t_[i_])) {
            identifiant();
            blancs();
            if (i_ < t_.size() && t_[i_] == '=') ++i_;
            else i_ = debut;
        }
        if (!valeur(racine, 0)) return false;
        blancs();
        if (i_ < t_.size()) return echec("texte en trop après la table", i_);
        if (racine.kind != LuaKind::Table) return echec("pas de table Lua", i_);
        return true;
    }

    std::string erreur() const {
        return "table Lua illisible : " + message_ + " (position " + std::to_string(position_) + ")";
    }

private:
    // Returns false so that a caller can record the failure and leave in one statement.
    bool echec(const char* message, std::size_t position) {
        message_ = message;
        position_ = position;
        return false;
    }

    // Blanks and "--" comments up to the next line feed.
    void blancs() {
        for (;;) {
            while (i_ < t_.size() && luaTableBlanc(t_[i_])) ++i_;
            if (i_ + 1 < t_.size() && t_[i_] == '-' && t_[i_ + 1] == '-') {
                const std::size_t fin = t_.find('\n', i_ + 2);
                // The cursor stops on the line feed itself, which the blank loop skips on the next
                // turn. A comment on the last line, with no line feed, runs to the end of the
                // text.
                i_ = fin == std::string::npos ? t_.size() : fin;
                continue;
            }
            return;
        }
    }

    // The first byte is not checked here, so callers test luaTableLettre first; a digit would
    // otherwise be accepted. The view points into the text and copies nothing.
    std::string_view identifiant() {
        const std::size_t debut = i_;
        while (i_ < t_.size() && luaTableMot(t_[i_])) ++i_;
        return std::string_view(t_).substr(debut, i_ - debut);
    }

    // Expects a fresh value: "nil" is accepted by leaving the default kind in place. The "[" test
    // needs the second byte because only "[[" and "[=" open a long string; any other unmatched
    // byte falls through to nombre, which reports it as unreadable.
    bool valeur(LuaValue& v, int profondeur) {
        blancs();
        if (i_ >= t_.size()) return echec("valeur attendue", t_.size());
        const char c = t_[i_];
        if (c == '"' || c == '\'') return chaine(v);
        if (c == '[' && i_ + 1 < t_.size() && (t_[i_ + 1] == '[' || t_[i_ + 1] == '=')) return chaineLongue(v);
        if (c == '{') return table(v, profondeur);
        if (luaTableLettre(c)) {
            const std::string_view mot = identifiant();
            if (mot == "true" || mot == "false") {
                v.kind = LuaKind::Boolean;
                v.boolValue = mot == "true";
            } else if (mot != "nil") {
                return echec("identifiant inattendu", i_);
            }
            return true;
        }
        return nombre(v);
    }

    bool chaine(LuaValue& v) {
        const char guillemet = t_[i_++];
        std::string s;
        for (;;) {
            // Copies whole runs up to the next quote or backslash, so the other kind of quote and
            // raw line feeds are ordinary content.
            const std::size_t fin = t_.find_first_of(guillemet == '"' ? "\"\\" : "'\\", i_);
            if (fin == std::string::npos) return echec("chaîne non terminée", t_.size());
            s.append(t_, i_, fin - i_);
            i_ = fin + 1;
            if (t_[fin] == guillemet) break;
            if (i_ >= t_.size()) return echec("chaîne non terminée", t_.size());
            const char e = t_[i_];
            if (luaTableChiffre(e)) {
                unsigned octet = 0;
                // Takes at most three decimal digits and keeps the low eight bits: "\065" gives
                // "A", and a fourth digit would be plain text.
                for (int n = 0; n < 3 && i_ < t_.size() && luaTableChiffre(t_[i_]); ++n, ++i_)
                    octet = octet * 10 + unsigned(t_[i_] - '0');
                s += char(octet & 0xFF);
                continue;
            }
            // An escaped byte outside this list stands for itself, which is how an escaped quote
            // or backslash gets in.
            s += e == 'n' || e == '\n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            ++i_;
        }
        v.kind = LuaKind::String;
        v.text = std::move(s);
        return true;
    }

    // The number of "=" in the opening bracket fixes the closing one: "[==[" ends only at "]==]",
    // so "]]" may occur inside. Escapes are not decoded, and one line feed right after the opening
    // is dropped.
    bool chaineLongue(LuaValue& v) {
        const std::size_t debut = i_;
        std::size_t j = i_ + 1;
        std::size_t egaux = 0;
        while (j < t_.size() && t_[j] == '=') ++j, ++egaux;
        if (j >= t_.size() || t_[j] != '[') return echec("chaîne longue mal formée", debut);
        ++j;
        if (j < t_.size() && t_[j] == '\n') ++j;
        const std::string fermeture = "]" + std::string(egaux, '=') + "]";
        const std::size_t fin = t_.find(fermeture, j);
        if (fin == std::string::npos) return echec("chaîne longue non terminée", debut);
        v.kind = LuaKind::String;
        v.text.assign(t_, j, fin - j);
        i_ = fin + fermeture.size();
        return true;
    }

    bool nombre(LuaValue& v) {
        // Both number readers take a bare pointer without a length; the terminating zero of c_str
        // is what stops them at the end of the text.
        const char* debut = t_.c_str() + i_;
        const char* fin = nullptr;
        double x = 0;
        if (!nombreDecimalCourt(debut, fin, x)) {
            char* bout = nullptr;
            x = presets::lireDoubleC(debut, &bout);
            fin = bout;
        }
        if (fin == debut) return echec("valeur illisible", i_);
        v.kind = LuaKind::Number;
        // The literal is still kept in text, so a number too large for a double reads as 0 but can
        // be written out again unchanged.
        v.numberValue = std::isfinite(x) ? x : 0;
        v.text.assign(debut, std::size_t(fin - debut));
        i_ += std::size_t(fin - debut);
        return true;
    }

    // The common literals ("-5", "0.50", "25"): at most 15 digits, no
    // exponent, not hexadecimal. Their value m / 10^k is one correctly
    // rounded division of two exact doubles, so it is strtod's; anything
    // else goes to strtod.
    static bool nombreDecimalCourt(const char* p, const char*& fin, double& x) {
        static constexpr double kPuissances[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char* q = p;
        const bool negatif = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        // Without this test "0x1A" would be read as 0, stopping at the "x".
        if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return false;
        std::uint64_t m = 0;
        int chiffres = 0, decimales = 0;
        // The sum may wrap on a very long literal; that is harmless, as unsigned wrap is defined
        // and the digit count then rejects the result. For "0.50", m is 50 with 3 digits and 2
        // decimals, giving 50 / 100 = 0.5.
        for (; luaTableChiffre(*q); ++q, ++chiffres) m = m * 10 + std::uint64_t(*q - '0');
        if (*q == '.') {
            for (++q; luaTableChiffre(*q); ++q, ++chiffres, ++decimales) m = m * 10 + std::uint64_t(*q - '0');
        }
        // Must come before the division: decimals never exceed digits, so a limit of 15 also keeps
        // the index inside kPuissances.
        if (chiffres == 0 || chiffres > 15 || *q == 'e' || *q == 'E') return false;
        const double r = double(m) / kPuissances[decimales];
        x = negatif ? -r : r;
        fin = q;
        return true;
    }

    bool table(LuaValue& t, int profondeur) {
        // Bounds the recursion, and so the stack, whatever the text holds.
        if (profondeur > kLuaProfondeurMax) return echec("tables trop imbriquées", i_);
        ++i_;
        t.kind = LuaKind::Table;
        for (;;) {
            blancs();
            if (i_ >= t_.size()) return echec("table non terminée", t_.size());
            if (t_[i_] == '}') {
                ++i_;
                return true;
            }
            if (!entree(t, profondeur)) return false;
            blancs();
            // The separator is optional, so "{1 2}" gives two items and a trailing comma is fine.
            // A doubled comma fails, because entree then finds no value at the second one.
            if (i_ < t_.size() && (t_[i_] == ',' || t_[i_] == ';')) ++i_;
        }
    }

    bool entree(LuaValue& t, int profondeur) {
        // The counter belongs to the reader, not to the table, so many small tables share the same
        // limit.
        if (++entrees_ > kLuaEntreesMax) return echec("plus d'un million d'entrées", i_);
        const char c = t_[i_];
        // "[[" or "[=" here opens a long string used as a positional item, not a bracketed key.
        if (c == '[' && !(i_ + 1 < t_.size() && (t_[i_ + 1] == '[' || t_[i_ + 1] == '='))) {
            ++i_;
            LuaValue cle;
            if (!valeur(cle, profondeur + 1)) return false;
            blancs();
            if (i_ >= t_.size() || t_[i_] != ']') return echec("] attendu", i_);
            ++i_;
            blancs();
            if (i_ >= t_.size() || t_[i_] != '=') return echec("= attendu", i_);
            ++i_;
            // A number key is kept as written: "[1] = 5" becomes the field "1" and does not enter
            // items. A boolean, nil or table key is stored under an empty name, so its value is
            // still parsed and kept.
            const bool texte = cle.kind == LuaKind::String || cle.kind == LuaKind::Number;
            t.fields.emplace_back(std::piecewise_construct, std::forward_as_tuple(texte ? std::move(cle.text) : std::string()),
                                  std::forward_as_tuple());
            // The reference to the last field stays valid during the call, since the recursion
            // adds only to that value's own lists.
            return valeur(t.fields.back().second, profondeur + 1);
        }
        if (luaTableLettre(c)) {
            const std::size_t debut = i_;
            const std::string_view nom = identifiant();
            blancs();
            if (i_ < t_.size() && t_[i_] == '=') {
                ++i_;
                t.fields.emplace_back(std::piecewise_construct, std::forward_as_tuple(nom), std::forward_as_tuple());
                return valeur(t.fields.back().second, profondeur + 1);
            }
            // The word was not a key; going back lets valeur read it as a positional true, false
            // or nil, or refuse it.
            i_ = debut;
        }
        // The slot is added before the value is read, so a positional nil keeps its place and
        // later items keep their index.
        t.items.emplace_back();
        return valeur(t.items.back(), profondeur + 1);
    }

    const std::string& t_;
    std::size_t i_ = 0;
    std::size_t entrees_ = 0;
    std::string message_;
    std::size_t position_ = 0;
};

}  // namespace

// A linear scan on each call; a caller that needs many keys of a large table does better to walk
// fields once.
const LuaValue* LuaValue::field(const std::string& key) const {
    for (const auto& [k, v] : fields)
        if (k == key) return &v;
    return nullptr;
}

std::string LuaValue::str(const std::string& key, const std::string& def) const {
    const LuaValue* v = field(key);
    return v && (v->kind == LuaKind::String || v->kind == LuaKind::Number) ? v->text : def;
}

double LuaValue::number(const std::string& key, double def) const {
    const LuaValue* v = field(key);
    return v && v->kind == LuaKind::Number ? v->numberValue : def;
}

bool parseLua(const std::string& text, LuaValue* out, std::string* error) {
    LecteurLua lecteur(text);
    LuaValue racine;
    if (!lecteur.document(racine)) {
        if (error) *error = lecteur.erreur();
        return false;
    }
    if (out) *out = std::move(racine);
    return true;
}

// Numbers must match in their literal too, so 0.5 and 0.50 differ, and the same fields in another
// order are unequal.
bool LuaValue::operator==(const LuaValue& o) const {
    return kind == o.kind && boolValue == o.boolValue && numberValue == o.numberValue && text == o.text &&
           items == o.items && fields == o.fields;
}

}  // namespace vantorel::lrcat
