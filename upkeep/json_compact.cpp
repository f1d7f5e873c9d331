#include "upkeep/json_compact.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace vantorel::sync {

bool isWellFormedUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + std::size_t(len) >= n) return false;  // the sequence runs past the end
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (int k = 2; k <= len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        i += std::size_t(len) + 1;
    }
    return true;
}

namespace {

class Compact {
public:
    explicit Compact(std::string_view t) : p_(t.data()), fin_(t.data() + t.size()) {}

    bool tout() { return valeur(0) && p_ == fin_; }

private:
    bool valeur(int profondeur) {
        if (p_ == fin_ || profondeur > 256) return false;
        switch (*p_) {
            case '{': return objet(profondeur);
            case '[': return tableau(profondeur);
            case '"': return texte(nullptr);
            case 't': return mot("true");
            case 'f': return mot("false");
            case 'n': return mot("null");
            default: return nombre();
        }
    }

    bool objet(int profondeur) {
        ++p_;
        if (mot("}")) return true;
        std::string_view precedent;
        for (bool premier = true;; premier = false) {
            std::string_view cle;
            if (!texte(&cle) || (!premier && !(precedent < cle)) || !mot(":") || !valeur(profondeur + 1)) return false;
            precedent = cle;
            if (mot("}")) return true;
            if (!mot(",")) return false;
        }
    }

    bool tableau(int profondeur) {
        ++p_;
        if (mot("]")) return true;
        for (;;) {
            if (!valeur(profondeur + 1)) return false;
            if (mot("]")) return true;
            if (!mot(",")) return false;
        }
    }

    // The writer's string: raw bytes but the quote, the backslash and control
    // characters; \" \\ \b \f \n \r \t, and \u00xx for the other controls.
    // A key (cle given) must hold no escape, so that its bytes compare.
    bool texte(std::string_view* cle) {
        if (p_ == fin_ || *p_ != '"') return false;
        const char* debut = ++p_;
        while (p_ != fin_) {
            // The plain bytes first, in one tight loop.
            while (p_ != fin_ && static_cast<unsigned char>(*p_) >= 0x20 && *p_ != '"' && *p_ != '\\') ++p_;
            if (p_ == fin_ || *p_ == '"') break;
            const auto c = static_cast<unsigned char>(*p_);
            if (c < 0x20) return false;
            if (c == '\\') {
                if (cle != nullptr || ++p_ == fin_) return false;
                switch (*p_) {
                    case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': break;
                    case 'u': {
                        if (fin_ - p_ < 5 || p_[1] != '0' || p_[2] != '0' || (p_[3] != '0' && p_[3] != '1'))
                            return false;
                        const char d = p_[4];
                        const int v = (p_[3] - '0') * 16 + (d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : 99);
                        if (v > 0x1F || v == '\b' || v == '\f' || v == '\n' || v == '\r' || v == '\t') return false;
                        p_ += 4;
                        break;
                    }
                    default: return false;
                }
            }
            ++p_;
        }
        if (p_ == fin_) return false;
        const std::string_view brut(debut, std::size_t(p_ - debut));
        ++p_;
        if (cle) *cle = brut;
        return isWellFormedUtf8(brut);
    }

    // Integers of at most 18 digits without leading zeros, or a number with
    // a fraction or an exponent that the library writes back as it stands.
    bool nombre() {
        const char* debut = p_;
        if (p_ != fin_ && *p_ == '-') ++p_;
        const char* chiffres = p_;
        while (p_ != fin_ && *p_ >= '0' && *p_ <= '9') ++p_;
        const auto n = p_ - chiffres;
        if (n == 0 || (n > 1 && *chiffres == '0')) return false;
        bool flottant = false;
        if (p_ != fin_ && *p_ == '.') {
            flottant = true;
            const char* f = ++p_;
            while (p_ != fin_ && *p_ >= '0' && *p_ <= '9') ++p_;
            if (p_ == f) return false;
        }
        if (p_ != fin_ && (*p_ == 'e' || *p_ == 'E')) {
            flottant = true;
            ++p_;
            if (p_ != fin_ && (*p_ == '+' || *p_ == '-')) ++p_;
            const char* e = p_;
            while (p_ != fin_ && *p_ >= '0' && *p_ <= '9') ++p_;
            if (p_ == e) return false;
        }
        const std::string_view jeton(debut, std::size_t(p_ - debut));
        if (!flottant) return n <= 18 && jeton != "-0";
        double d = 0;
        const auto r = std::from_chars(jeton.data(), jeton.data() + jeton.size(), d);
        if (r.ec != std::errc() || r.ptr != jeton.data() + jeton.size()) return false;
        return nlohmann::json(d).dump() == jeton;
    }

    bool mot(std::string_view m) {
        if (std::size_t(fin_ - p_) < m.size() || std::string_view(p_, m.size()) != m) return false;
        p_ += m.size();
        return true;
    }

    const char* p_;
    const char* fin_;
};

}  // namespace

bool isCompactJsonText(std::string_view text) { return Compact(text).tout(); }

}  // namespace vantorel::sync
