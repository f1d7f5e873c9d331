#include "presets/lrtemplate_preset.h"

#include <array>
#include <charconv>
#include <cmath>

#include "presets/c_numbers.h"
#include "presets/xmp_preset.h"
#include "presets/xmp_text.h"

namespace vantorel::presets {

namespace {

using namespace std::string_view_literals;

constexpr int kLuaProfondeurMax = 16;
constexpr std::size_t kLuaNpos = std::string_view::npos;
// A tone curve written as one flat list: (x, y) pairs, 2 to 4,096 points.
constexpr std::size_t kLuaCourbePlateMin = 4;
constexpr std::size_t kLuaCourbePlateMax = 8192;

// Byte classes: 1 blank, 2 letter or "_", 4 digit.
constexpr std::array<unsigned char, 256> kLuaClasses = [] {
    std::array<unsigned char, 256> t{};
    for (const char c : {' ', '\t', '\n', '\r'}) t[static_cast<unsigned char>(c)] = 1;
    for (int c = 'A'; c <= 'Z'; ++c) t[std::size_t(c)] = 2;
    for (int c = 'a'; c <= 'z'; ++c) t[std::size_t(c)] = 2;
    t['_'] = 2;
    for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = 4;
    return t;
}();
bool luaBlanc(char c) { return kLuaClasses[static_cast<unsigned char>(c)] == 1; }
bool luaChiffre(char c) { return kLuaClasses[static_cast<unsigned char>(c)] == 4; }
bool luaLettre(char c) { return kLuaClasses[static_cast<unsigned char>(c)] == 2; }
bool luaCaractereIdentifiant(char c) { return kLuaClasses[static_cast<unsigned char>(c)] & 6; }

// The position is kept in a local: a store through the cursor would be
// reloaded after every byte read (a char may alias anything).
void luaSauter(CurseurLua& c) {
    const std::string_view t = c.texte;
    std::size_t i = c.pos;
    for (;;) {
        while (i < t.size() && luaBlanc(t[i])) ++i;
        if (i + 1 >= t.size() || t[i] != '-' || t[i + 1] != '-') break;
        const std::size_t fin = t.find('\n', i + 2);
        i = fin == kLuaNpos ? t.size() : fin;
    }
    c.pos = i;
}

// An identifier at the cursor, as a view into the text (empty: none).
std::string_view luaIdentifiant(const CurseurLua& c) {
    const std::string_view t = c.texte;
    const std::size_t debut = c.pos;
    if (debut >= t.size() || !luaLettre(t[debut])) return {};
    std::size_t i = debut + 1;
    while (i < t.size() && luaCaractereIdentifiant(t[i])) ++i;
    return t.substr(debut, i - debut);
}

// "%.10g" in the "C" locale (to_chars with a precision is printf's %g). An
// integer below 1e10 prints as its digits under %.10g: it takes the short
// road.
void luaTexteNombre(double v, std::string& out) {
    char tampon[40];
    std::to_chars_result r;
    if (v == std::trunc(v) && std::fabs(v) < 1e10 && !(v == 0 && std::signbit(v)))
        r = std::to_chars(tampon, tampon + sizeof tampon, static_cast<long long>(v));
    else r = std::to_chars(tampon, tampon + sizeof tampon, v, std::chars_format::general, 10);
    out.assign(tampon, r.ptr);
}

// A number token at the cursor: *jeton false (cursor unchanged) when no
// digit stands there; otherwise false when its value is not finite. A plain
// integer of up to 15 digits is exact in a double and is checked without
// being converted unless asked; anything else goes through from_chars, which
// reads like strtod in the "C" locale, rounding included, and on a range
// error (overflow, or an underflow strtod takes as 0) through strtod itself.
bool luaLireNombre(CurseurLua& c, std::string* texte, bool* jeton) {
    const std::string_view t = c.texte;
    std::size_t i = c.pos;
    const bool signe = i < t.size() && (t[i] == '+' || t[i] == '-');
    if (signe) ++i;
    const std::size_t debutChiffres = i;
    while (i < t.size() && luaChiffre(t[i])) ++i;
    const std::size_t entiers = i - debutChiffres;
    std::size_t decimales = 0;
    bool point = false;
    if (i < t.size() && t[i] == '.') {
        point = true;
        const std::size_t d = ++i;
        while (i < t.size() && luaChiffre(t[i])) ++i;
        decimales = i - d;
    }
    *jeton = entiers + decimales > 0;
    if (!*jeton) return false;
    bool exposant = false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && luaChiffre(t[j])) {
            while (j < t.size() && luaChiffre(t[j])) ++j;
            i = j;
            exposant = true;
        }
    }
    double v = 0;
    if (!point && !exposant && entiers <= 10 && t[c.pos] != '+' && (entiers == 1 || t[debutChiffres] != '0')) {
        // Already the %.10g form of its value ("-0" included).
        if (texte) texte->assign(t.substr(c.pos, i - c.pos));
        c.pos = i;
        return true;
    }
    if (!point && !exposant && entiers <= 15) {
        if (texte) {
            long long entier = 0;
            for (std::size_t q = debutChiffres; q < i; ++q) entier = entier * 10 + (t[q] - '0');
            v = t[c.pos] == '-' ? -double(entier) : double(entier);
        }
    } else {
        const char* debut = t.data() + c.pos + (t[c.pos] == '+' ? 1 : 0);
        const auto r = std::from_chars(debut, t.data() + i, v);
        if (r.ec != std::errc() || r.ptr != t.data() + i) {
            const std::string copie(t.substr(c.pos, i - c.pos));
            char* fin = nullptr;
            v = lireDoubleC(copie.c_str(), &fin);
            if (fin == copie.c_str()) return false;
        }
        if (!std::isfinite(v)) return false;
    }
    if (texte) luaTexteNombre(v, *texte);
    c.pos = i;
    return true;
}

// A quoted string at the cursor (its quote there), decoded into texte when
// asked. False when it is not closed.
bool luaLireChaine(CurseurLua& c, std::string* texte) {
    const std::string_view t = c.texte;
    const char guillemet = t[c.pos];
    if (texte) texte->clear();
    for (std::size_t i = c.pos + 1; i < t.size(); ++i) {
        char ch = t[i];
        if (ch == guillemet) {
            c.pos = i + 1;
            return true;
        }
        if (ch == '\\') {
            if (++i >= t.size()) return false;
            ch = t[i] == 'n' ? '\n' : t[i] == 't' ? '\t' : t[i];
        }
        if (texte) *texte += ch;
    }
    return false;
}

// Where the parts of a template stand: the value start and kind of the first
// entries of a table that matter, and, for the root, the same for its first
// "value" table.
struct LuaReleve {
    struct Place {
        std::size_t pos = kLuaNpos;
        ValeurLua::Genre genre = ValeurLua::Genre::Table;
        int profondeur = 0;
    };
    Place settings, value, displayName, title, internalName;
    LuaReleve* sousValue = nullptr;
    // The first "settings" table of this table, already written as packet
    // parts while it was checked.
    struct Emission {
        std::string attributs, elements;
        std::size_t entrees = 0, items = 0;
    } emission;

    void noter(std::string_view cle, std::size_t pos, ValeurLua::Genre genre, int profondeur) {
        Place* p = cle == "settings"       ? &settings
                   : cle == "value"        ? &value
                   : cle == "displayName"  ? &displayName
                   : cle == "title"        ? &title
                   : cle == "internalName" ? &internalName
                                           : nullptr;
        if (p && p->pos == kLuaNpos) *p = {pos, genre, profondeur};
    }
};

// The entries of a table whose "{" was just read, each handed to entree
// (named: key, cursor) or element (positional: cursor), which read the value
// at profondeur; separators as in a literal table.
template <class Entree, class Element>
bool luaParcourirTable(CurseurLua& c, int profondeur, Entree&& entree, Element&& element) {
    if (attendreCaractereLua(c, '}')) return true;
    for (;;) {
        luaSauter(c);
        const std::size_t debut = c.pos;
        const std::string_view cle = luaIdentifiant(c);
        c.pos += cle.size();
        if (!cle.empty() && attendreCaractereLua(c, '=')) {
            luaSauter(c);
            if (!entree(cle, c, profondeur)) return false;
        } else {
            c.pos = debut;
            if (!element(c, profondeur)) return false;
        }
        if (attendreCaractereLua(c, ',')) {
            if (attendreCaractereLua(c, '}')) return true;
            continue;
        }
        return attendreCaractereLua(c, '}');
    }
}

bool luaEmettreReglages(CurseurLua& c, int profondeur, LuaReleve::Emission& e, ValeurLua::Genre& genre);

// One value at profondeur: built into *out when Construire, otherwise only
// checked (noting the template's parts in releve when given). genre receives
// its kind.
template <bool Construire>
bool luaLireValeur(CurseurLua& c, ValeurLua* out, ValeurLua::Genre& genre, int profondeur, LuaReleve* releve) {
    if (profondeur > kLuaProfondeurMax) return false;
    luaSauter(c);
    std::string* texte = Construire ? &out->texte : nullptr;
    bool jeton = false;
    const bool nombre = luaLireNombre(c, texte, &jeton);
    if (jeton) {
        genre = ValeurLua::Genre::Nombre;
    } else if (c.pos < c.texte.size() && (c.texte[c.pos] == '"' || c.texte[c.pos] == '\'')) {
        genre = ValeurLua::Genre::Chaine;
        if (!luaLireChaine(c, texte)) return false;
    } else {
        const std::string_view mot = luaIdentifiant(c);
        c.pos += mot.size();
        if (mot == "true"sv || mot == "false"sv) {
            genre = ValeurLua::Genre::Booleen;
            if constexpr (Construire) out->texte.assign(mot);
        } else {
            genre = ValeurLua::Genre::Table;
            if (!attendreCaractereLua(c, '{')) return false;
            const int sous = profondeur + 1;
            bool ok = false;
            if constexpr (Construire) {
                // Values are read in place into their container: nothing is
                // moved once read.
                ok = luaParcourirTable(
                    c, sous,
                    [out](std::string_view cle, CurseurLua& cc, int p) {
                        if (out->entrees.empty()) out->entrees.reserve(8);
                        out->entrees.emplace_back(std::string(cle), ValeurLua{});
                        ValeurLua::Genre g;
                        return luaLireValeur<true>(cc, &out->entrees.back().second, g, p, nullptr);
                    },
                    [out](CurseurLua& cc, int p) {
                        if (out->elements.empty()) out->elements.reserve(8);
                        out->elements.emplace_back();
                        ValeurLua::Genre g;
                        return luaLireValeur<true>(cc, &out->elements.back(), g, p, nullptr);
                    });
            } else {
                ok = luaParcourirTable(
                    c, sous,
                    [releve](std::string_view cle, CurseurLua& cc, int p) {
                        const std::size_t pos = cc.pos;
                        LuaReleve* dessous = releve && cle == "value"sv && releve->value.pos == kLuaNpos
                                                 ? releve->sousValue
                                                 : nullptr;
                        ValeurLua::Genre g;
                        const bool reglages = releve && cle == "settings"sv && releve->settings.pos == kLuaNpos;
                        if (reglages ? !luaEmettreReglages(cc, p, releve->emission, g)
                                     : !luaLireValeur<false>(cc, nullptr, g, p, dessous))
                            return false;
                        if (releve) releve->noter(cle, pos, g, p);
                        return true;
                    },
                    [](CurseurLua& cc, int p) {
                        ValeurLua::Genre g;
                        return luaLireValeur<false>(cc, nullptr, g, p, nullptr);
                    });
            }
            if (!ok) return false;
        }
    }
    if (!nombre && genre == ValeurLua::Genre::Nombre) return false;
    if constexpr (Construire) out->genre = genre;
    return true;
}

bool luaEstCourbe(std::string_view cle) {
    return cle == "ToneCurvePV2012" || cle == "ToneCurvePV2012Red" || cle == "ToneCurvePV2012Green" ||
           cle == "ToneCurvePV2012Blue";
}

bool luaNombresSeuls(const std::vector<ValeurLua>& items) {
    for (const ValeurLua& v : items)
        if (v.genre != ValeurLua::Genre::Nombre) return false;
    return true;
}

// The rdf:li items of a tone curve appended to out: one per point table, or
// one per pair of a flat list. False (nothing written) when the table is
// neither.
bool luaEcrireCourbe(std::string& out, std::string_view cle, const ValeurLua& table) {
    const auto& items = table.elements;
    if (items.empty()) return false;
    bool tables = true;
    for (const ValeurLua& item : items)
        tables = tables && item.genre == ValeurLua::Genre::Table && item.entrees.empty() && luaNombresSeuls(item.elements);
    const bool plate = !tables && items.size() % 2 == 0 && items.size() >= kLuaCourbePlateMin &&
                       items.size() <= kLuaCourbePlateMax && luaNombresSeuls(items);
    if (!tables && !plate) return false;
    out += "<crs:";
    out += cle;
    out += "><rdf:Seq>";
    if (tables) {
        for (const ValeurLua& item : items) {
            out += "<rdf:li>";
            for (std::size_t k = 0; k < item.elements.size(); ++k) {
                if (k) out += ", ";
                out += item.elements[k].texte;
            }
            out += "</rdf:li>";
        }
    } else {
        for (std::size_t k = 0; k < items.size(); k += 2) {
            out += "<rdf:li>";
            out += items[k].texte;
            out += ", ";
            out += items[k + 1].texte;
            out += "</rdf:li>";
        }
    }
    out += "</rdf:Seq></crs:";
    out += cle;
    out += '>';
    return true;
}

// A settings value at profondeur: a table is written straight into packet
// parts (numbers, booleans and strings as escaped attributes, tone curves and
// local-correction containers as elements; positional items are only
// checked); any other value is only checked.
bool luaEmettreReglages(CurseurLua& c, int profondeur, LuaReleve::Emission& e, ValeurLua::Genre& genre) {
    if (profondeur > kLuaProfondeurMax) return false;
    luaSauter(c);
    const std::size_t debut = c.pos;
    const std::string_view mot = luaIdentifiant(c);
    c.pos += mot.size();
    if (mot == "true"sv || mot == "false"sv || !attendreCaractereLua(c, '{')) {
        c.pos = debut;
        return luaLireValeur<false>(c, nullptr, genre, profondeur, nullptr);
    }
    genre = ValeurLua::Genre::Table;
    ValeurLua v;
    std::string scalaire;
    // Numbers, booleans and strings alike become attributes: the XMP rules
    // report them. Only tables are built as values.
    const auto attribut = [&e](std::string_view cle, std::string_view valeur, bool echapper) {
        e.attributs += " crs:"sv;
        e.attributs += cle;
        e.attributs += "=\""sv;
        if (echapper) ajouterEchappeXml(e.attributs, valeur);
        else e.attributs += valeur;
        e.attributs += '"';
    };
    return luaParcourirTable(
        c, profondeur + 1,
        [&](std::string_view cle, CurseurLua& cc, int p) {
            ++e.entrees;
            if (p > kLuaProfondeurMax) return false;
            luaSauter(cc);
            bool jeton = false;
            if (luaLireNombre(cc, &scalaire, &jeton)) {
                attribut(cle, scalaire, false);
                return true;
            }
            if (jeton) return false;
            const std::size_t debutValeur = cc.pos;
            if (debutValeur < cc.texte.size() && (cc.texte[debutValeur] == '"' || cc.texte[debutValeur] == '\'')) {
                if (!luaLireChaine(cc, &scalaire)) return false;
                attribut(cle, scalaire, true);
                return true;
            }
            const std::string_view mot = luaIdentifiant(cc);
            if (mot == "true"sv || mot == "false"sv) {
                cc.pos += mot.size();
                attribut(cle, mot, false);
                return true;
            }
            v.entrees.clear();
            v.elements.clear();
            if (!lireValeurLua(cc, v, p)) return false;
            if (v.genre != ValeurLua::Genre::Table) {
                attribut(cle, v.texte, true);
            } else if (!(luaEstCourbe(cle) && luaEcrireCourbe(e.elements, cle, v)) &&
                       lrcat::estConteneurMasques(std::string(cle))) {
                e.elements += lrcat::noeudVersXmp(std::string(cle), noeudDepuisValeurLua(v));
            }
            return true;
        },
        [&](CurseurLua& cc, int p) {
            ++e.items;
            ValeurLua::Genre g;
            return luaLireValeur<false>(cc, nullptr, g, p, nullptr);
        });
}

bool luaEchec(std::string* erreur, const char* message) {
    if (erreur) *erreur = message;
    return false;
}

// The decoded text of a string noted by the check, empty for another kind.
std::string luaChaineNotee(std::string_view texte, const LuaReleve::Place& p) {
    std::string s;
    if (p.pos == kLuaNpos || p.genre != ValeurLua::Genre::Chaine) return s;
    CurseurLua c{texte, p.pos};
    luaLireChaine(c, &s);
    return s;
}

}  // namespace

bool attendreCaractereLua(CurseurLua& c, char caractere) {
    luaSauter(c);
    const std::size_t i = c.pos;
    if (i < c.texte.size() && c.texte[i] == caractere) {
        c.pos = i + 1;
        return true;
    }
    return false;
}

bool lireIdentifiantLua(CurseurLua& c, std::string& out) {
    const std::string_view id = luaIdentifiant(c);
    if (id.empty()) return false;
    out.assign(id);
    c.pos += id.size();
    return true;
}

bool lireValeurLua(CurseurLua& c, ValeurLua& out, int profondeur) {
    ValeurLua::Genre genre;
    return luaLireValeur<true>(c, &out, genre, profondeur, nullptr);
}

lrcat::NoeudCrs noeudDepuisValeurLua(const ValeurLua& valeur) {
    lrcat::NoeudCrs n;
    if (valeur.genre != ValeurLua::Genre::Table) {
        n.texte = valeur.texte;
        return n;
    }
    n.elements.reserve(valeur.elements.size());
    for (const ValeurLua& item : valeur.elements) n.elements.push_back(noeudDepuisValeurLua(item));
    n.champs.reserve(valeur.entrees.size());
    for (const auto& [cle, v] : valeur.entrees) n.champs.emplace_back(cle, noeudDepuisValeurLua(v));
    return n;
}

std::optional<std::string> paquetXmpLrtemplate(const std::string& texte, std::string* erreur) {
    if (texte.find_first_not_of(" \t\n\r") == std::string::npos) {
        luaEchec(erreur, "Fichier vide.");
        return std::nullopt;
    }
    // One pass checks the whole template, noting where its parts stand and
    // writing its first settings tables as packet parts on the way.
    CurseurLua c{texte, 0};
    luaSauter(c);
    c.pos += luaIdentifiant(c).size();
    attendreCaractereLua(c, '=');
    LuaReleve racine, value;
    racine.sousValue = &value;
    ValeurLua::Genre genre;
    if (!luaLireValeur<false>(c, nullptr, genre, 0, &racine) || genre != ValeurLua::Genre::Table) {
        luaEchec(erreur, "Ce fichier n'est pas un preset .lrtemplate lisible.");
        return std::nullopt;
    }
    const LuaReleve* source = &racine;
    if (racine.settings.pos == kLuaNpos && racine.value.pos != kLuaNpos &&
        racine.value.genre == ValeurLua::Genre::Table)
        source = &value;
    const LuaReleve::Emission& e = source->emission;
    if (source->settings.pos == kLuaNpos || source->settings.genre != ValeurLua::Genre::Table ||
        (e.entrees == 0 && e.items == 0)) {
        luaEchec(erreur, "aucune table « settings » dans le .lrtemplate");
        return std::nullopt;
    }
    if (e.attributs.empty() && e.elements.empty()) {
        luaEchec(erreur, "aucune cle Camera Raw (crs) trouvee dans le .lrtemplate");
        return std::nullopt;
    }
    std::string nom = luaChaineNotee(texte, racine.displayName);
    if (nom.empty()) {
        nom = luaChaineNotee(texte, racine.title);
        if (nom.starts_with("$$$/")) nom.clear();
    }
    if (nom.empty()) nom = luaChaineNotee(texte, racine.internalName);

    std::string paquet;
    paquet.reserve(e.attributs.size() + e.elements.size() + nom.size() + 400);
    paquet += "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"";
    paquet += kUriRdf;
    paquet += "\"><rdf:Description rdf:about=\"\" xmlns:crs=\"";
    paquet += kUriCameraRaw;
    paquet += '"';
    paquet += e.attributs;
    paquet += '>';
    paquet += e.elements;
    if (!nom.empty()) {
        paquet += "<crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\">";
        ajouterEchappeXml(paquet, nom);
        paquet += "</rdf:li></rdf:Alt></crs:Name>";
    }
    paquet += "</rdf:Description></rdf:RDF></x:xmpmeta>";
    return paquet;
}

std::optional<LightroomPreset> parseLightroomLrtemplate(const std::string& texte, std::string* erreur) {
    const std::optional<std::string> paquet = paquetXmpLrtemplate(texte, erreur);
    if (!paquet) return std::nullopt;
    return parseLightroomXmp(*paquet, erreur, nullptr);
}

ValeurLua::ValeurLua() = default;
ValeurLua::ValeurLua(const ValeurLua&) = default;
ValeurLua::ValeurLua(ValeurLua&&) noexcept = default;
ValeurLua& ValeurLua::operator=(const ValeurLua&) = default;
ValeurLua& ValeurLua::operator=(ValeurLua&&) noexcept = default;
ValeurLua::~ValeurLua() = default;

bool ValeurLua::operator==(const ValeurLua& o) const { return genre == o.genre && texte == o.texte && entrees == o.entrees && elements == o.elements; }

}  // namespace vantorel::presets
