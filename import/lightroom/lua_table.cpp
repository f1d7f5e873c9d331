#include "import/lightroom/lua_table.h"

#include <cmath>
#include <cstddef>
#include <string_view>

#include "presets/c_numbers.h"

namespace vantorel::lrcat {

namespace {

// Outermost table at depth 0; deeper than this fails.
constexpr int kLuaProfondeurMax = 31;

// The "C" locale's isspace, whatever the user's locale.
bool luaTableBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool luaTableLettre(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool luaTableChiffre(char c) { return c >= '0' && c <= '9'; }

class LecteurLua {
public:
    explicit LecteurLua(const std::string& texte) : t_(texte) {}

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
                i_ = fin == std::string::npos ? t_.size() : fin;
                continue;
            }
            return;
        }
    }

    std::string_view identifiant() {
        const std::size_t debut = i_;
        while (i_ < t_.size() && (luaTableLettre(t_[i_]) || luaTableChiffre(t_[i_]))) ++i_;
        return std::string_view(t_).substr(debut, i_ - debut);
    }

    bool valeur(LuaValue& v, int profondeur) {
        blancs();
        if (i_ >= t_.size()) return echec("valeur attendue", t_.size());
        const char c = t_[i_];
        if (c == '"' || c == '\'') return chaine(v);
        if (c == '[' && i_ + 1 < t_.size() && (t_[i_ + 1] == '[' || t_[i_ + 1] == '=')) return chaineLongue(v);
        if (c == '{') return table(v, profondeur);
        if (luaTableLettre(c)) {
            const std::string_view mot = identifiant();
            v = LuaValue();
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
            const std::size_t fin = t_.find_first_of(guillemet == '"' ? "\"\\" : "'\\", i_);
            if (fin == std::string::npos) return echec("chaîne non terminée", t_.size());
            s.append(t_, i_, fin - i_);
            i_ = fin + 1;
            if (t_[fin] == guillemet) break;
            if (i_ >= t_.size()) return echec("chaîne non terminée", t_.size());
            const char e = t_[i_];
            if (luaTableChiffre(e)) {
                unsigned octet = 0;
                for (int n = 0; n < 3 && i_ < t_.size() && luaTableChiffre(t_[i_]); ++n, ++i_)
                    octet = octet * 10 + unsigned(t_[i_] - '0');
                s += char(octet & 0xFF);
                continue;
            }
            s += e == 'n' || e == '\n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            ++i_;
        }
        v = LuaValue();
        v.kind = LuaKind::String;
        v.text = std::move(s);
        return true;
    }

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
        v = LuaValue();
        v.kind = LuaKind::String;
        v.text.assign(t_, j, fin - j);
        i_ = fin + fermeture.size();
        return true;
    }

    bool nombre(LuaValue& v) {
        const char* debut = t_.c_str() + i_;
        char* fin = nullptr;
        const double x = presets::lireDoubleC(debut, &fin);
        if (fin == debut) return echec("valeur illisible", i_);
        v = LuaValue();
        v.kind = LuaKind::Number;
        v.numberValue = std::isfinite(x) ? x : 0;
        v.text.assign(debut, std::size_t(fin - debut));
        i_ += std::size_t(fin - debut);
        return true;
    }

    bool table(LuaValue& v, int profondeur) {
        if (profondeur > kLuaProfondeurMax) return echec("tables trop imbriquées", i_);
        ++i_;
        LuaValue t;
        t.kind = LuaKind::Table;
        for (;;) {
            blancs();
            if (i_ >= t_.size()) return echec("table non terminée", t_.size());
            if (t_[i_] == '}') {
                ++i_;
                break;
            }
            if (!entree(t, profondeur)) return false;
            blancs();
            if (i_ < t_.size() && (t_[i_] == ',' || t_[i_] == ';')) ++i_;
        }
        v = std::move(t);
        return true;
    }

    bool entree(LuaValue& t, int profondeur) {
        const char c = t_[i_];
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
            LuaValue v;
            if (!valeur(v, profondeur + 1)) return false;
            const bool texte = cle.kind == LuaKind::String || cle.kind == LuaKind::Number;
            t.fields.emplace_back(texte ? std::move(cle.text) : std::string(), std::move(v));
            return true;
        }
        if (luaTableLettre(c)) {
            const std::size_t debut = i_;
            const std::string_view nom = identifiant();
            blancs();
            if (i_ < t_.size() && t_[i_] == '=') {
                ++i_;
                LuaValue v;
                if (!valeur(v, profondeur + 1)) return false;
                t.fields.emplace_back(std::string(nom), std::move(v));
                return true;
            }
            i_ = debut;
        }
        LuaValue v;
        if (!valeur(v, profondeur + 1)) return false;
        t.items.push_back(std::move(v));
        return true;
    }

    const std::string& t_;
    std::size_t i_ = 0;
    std::string message_;
    std::size_t position_ = 0;
};

}  // namespace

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

LuaValue::LuaValue() = default;
LuaValue::LuaValue(const LuaValue&) = default;
LuaValue::LuaValue(LuaValue&&) noexcept = default;
LuaValue& LuaValue::operator=(const LuaValue&) = default;
LuaValue& LuaValue::operator=(LuaValue&&) noexcept = default;
LuaValue::~LuaValue() = default;

bool LuaValue::operator==(const LuaValue& o) const {
    return kind == o.kind && boolValue == o.boolValue && numberValue == o.numberValue && text == o.text &&
           items == o.items && fields == o.fields;
}

}  // namespace vantorel::lrcat
