#include "catalog/text_search.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <string_view>
#include <vector>

namespace vantorel {
namespace {

// Field codes of a search term; 0 searches every field.
enum RechercheChamp : int {
    kRechercheTout = 0,
    kRechercheNom = 1,
    kRechercheMotCle = 2,
    kRechercheTitre = 3,
    kRechercheLegende = 4,
    kRechercheAuteur = 5,
    kRechercheCredit = 6,
};

struct RechercheTerme {
    int champ = kRechercheTout;
    std::string texte;
};

struct RecherchePrefixe {
    std::string_view plie;
    int champ;
};

// Compared in this order, by exact equality with the folded prefix.
constexpr RecherchePrefixe kRecherchePrefixes[] = {
    {"nom", kRechercheNom},       {"mot", kRechercheMotCle},         {"mot-cle", kRechercheMotCle},
    {"titre", kRechercheTitre},   {"legende", kRechercheLegende},    {"auteur", kRechercheAuteur},
    {"credit", kRechercheCredit},
};

// Plain letter of the second byte of a 0xC3 UTF-8 sequence, for the accented
// letters a French user types in a prefix; 0 for any other letter.
char recherchePlainLetter(unsigned char second) {
    switch (second) {
    case 0xA0: case 0xA2: case 0xA3: case 0xA4:  // à â ã ä
    case 0x80: case 0x82: case 0x85:             // À Â Å
        return 'a';
    case 0xA7: case 0x87:  // ç Ç
        return 'c';
    case 0xA8: case 0xA9: case 0xAA: case 0xAB:  // è é ê ë
    case 0x88: case 0x89: case 0x8A: case 0x8B:  // È É Ê Ë
        return 'e';
    case 0xAE: case 0xAF: case 0x8C: case 0x8E:  // î ï Ì Î
        return 'i';
    case 0xB4: case 0xB6: case 0x92: case 0x94: case 0x96:  // ô ö Ò Ô Ö
        return 'o';
    case 0xB9: case 0xBB: case 0xBC: case 0x99: case 0x9B: case 0x9C:  // ù û ü Ù Û Ü
        return 'u';
    default:
        return 0;
    }
}

std::string rechercheFoldPrefix(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c == 0xC3 && i + 1 < s.size()) {
            const char plain = recherchePlainLetter(static_cast<unsigned char>(s[i + 1]));
            if (plain != 0) {
                out.push_back(plain);
                ++i;
            } else {
                out.push_back(s[i]);
            }
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

RechercheTerme rechercheTermeDuJeton(std::string jeton, bool commenceParGuillemet) {
    RechercheTerme terme;
    const std::size_t deuxPoints = jeton.find(':');
    if (!commenceParGuillemet && deuxPoints != std::string::npos) {
        const std::string plie = rechercheFoldPrefix(std::string_view(jeton).substr(0, deuxPoints));
        for (const RecherchePrefixe& p : kRecherchePrefixes) {
            if (plie == p.plie) {
                terme.champ = p.champ;
                terme.texte = jeton.substr(deuxPoints + 1);
                return terme;
            }
        }
    }
    terme.texte = std::move(jeton);
    return terme;
}

// Tokens are separated by spaces outside double quotes; the quotes themselves
// are dropped and an unclosed quote runs to the end of the text.
std::vector<RechercheTerme> rechercheTermes(const std::string& s) {
    std::vector<RechercheTerme> termes;
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (;;) {
        while (i < n && s[i] == ' ') ++i;
        if (i >= n) break;
        const bool guillemet = s[i] == '"';
        std::string jeton;
        while (i < n && s[i] != ' ') {
            if (s[i] == '"') {
                const std::size_t fin = s.find('"', i + 1);
                if (fin == std::string::npos) {
                    jeton.append(s, i + 1, std::string::npos);
                    i = n;
                } else {
                    jeton.append(s, i + 1, fin - i - 1);
                    i = fin + 1;
                }
            } else {
                jeton.push_back(s[i++]);
            }
        }
        RechercheTerme terme = rechercheTermeDuJeton(std::move(jeton), guillemet);
        if (!terme.texte.empty()) termes.push_back(std::move(terme));
    }
    return termes;
}

bool rechercheSeparateursSeuls(const std::string& s) {
    return s.find_first_not_of(" /|") == std::string::npos;
}

constexpr const char* kRechercheLike = " LIKE '%' || ? || '%' ESCAPE '\\'";

// Photos carrying a keyword whose full path contains the pattern, or a keyword
// below such a keyword. Both placeholders take the escaped normalised path.
constexpr const char* kRechercheMotCleCondition =
    "photos.id IN (WITH RECURSIVE arbre(id, chemin, correspond) AS ("
    "SELECT id, name, name LIKE '%' || ? || '%' ESCAPE '\\' FROM keywords WHERE parent_id = -1 "
    "UNION ALL SELECT k.id, a.chemin || '/' || k.name, "
    "a.correspond OR (a.chemin || '/' || k.name) LIKE '%' || ? || '%' ESCAPE '\\' "
    "FROM keywords k JOIN arbre a ON k.parent_id = a.id) "
    "SELECT pk.photo_id FROM photo_keywords pk JOIN arbre a ON a.id = pk.keyword_id WHERE a.correspond)";

const char* rechercheColonne(int champ) {
    switch (champ) {
    case kRechercheNom: return "file_name";
    case kRechercheTitre: return "title";
    case kRechercheLegende: return "caption";
    case kRechercheAuteur: return "creator";
    case kRechercheCredit: return "copyright";
    default: return nullptr;
    }
}

}  // namespace

std::string echapperMotifLike(const std::string& texte) {
    std::string out;
    out.reserve(texte.size() + 4);
    for (const char c : texte) {
        if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string normaliserCheminMotCle(const std::string& chemin) {
    std::string s = chemin;
    for (char& c : s) {
        if (c == '|') c = '/';
    }
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c == ' ') {
            if (out.empty() || out.back() == '/') continue;
            const std::size_t suivant = s.find_first_not_of(' ', i);
            if (suivant == std::string::npos || s[suivant] == '/') continue;
            out.push_back(c);
        } else if (c == '/') {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            if (out.empty() || out.back() == '/') continue;
            out.push_back(c);
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '/')) out.pop_back();
    return out;
}

namespace {

// A term's condition and its bound values.
struct RechercheCondition {
    std::string sql;
    std::vector<std::string> params;
};

// The conditions of the distinct terms, in the order of the text: a repeated
// term (same field, same text) adds nothing to an AND.
std::vector<RechercheCondition> rechercheConditions(const std::string& texte) {
    std::vector<RechercheCondition> conditions;
    std::set<std::pair<int, std::string>> vus;
    for (const RechercheTerme& terme : rechercheTermes(texte)) {
        if (rechercheSeparateursSeuls(terme.texte)) continue;
        if (!vus.emplace(terme.champ, terme.texte).second) continue;
        RechercheCondition c;
        const std::string e = echapperMotifLike(terme.texte);
        if (const char* colonne = rechercheColonne(terme.champ)) {
            c.sql = std::string(colonne) + kRechercheLike;
            c.params.push_back(e);
            conditions.push_back(std::move(c));
            continue;
        }
        const std::string k = echapperMotifLike(normaliserCheminMotCle(terme.texte));
        if (terme.champ == kRechercheMotCle) {
            if (k.empty()) continue;
            c.sql = kRechercheMotCleCondition;
            c.params = {k, k};
            conditions.push_back(std::move(c));
            continue;
        }
        c.sql = "(";
        for (const int champ : {kRechercheNom, kRechercheTitre, kRechercheLegende, kRechercheAuteur, kRechercheCredit}) {
            if (champ != kRechercheNom) c.sql += " OR ";
            c.sql += rechercheColonne(champ);
            c.sql += kRechercheLike;
            c.params.push_back(e);
        }
        if (!k.empty()) {
            c.sql += " OR ";
            c.sql += kRechercheMotCleCondition;
            c.params.push_back(k);
            c.params.push_back(k);
        }
        c.sql += ")";
        conditions.push_back(std::move(c));
    }
    return conditions;
}

// SQLite refuses expressions nested more than 1000 deep, and reads
// "a AND b AND c..." as a chain as deep as it is long: the conditions are
// joined by groups of at most this many, groups of groups beyond, so that
// the depth grows with the logarithm of the number of terms.
constexpr std::size_t kRechercheGroupe = 32;

void rechercheJoindre(std::vector<RechercheCondition>::iterator debut, std::vector<RechercheCondition>::iterator fin,
                      SqlCondition& resultat) {
    const std::size_t n = std::size_t(fin - debut);
    resultat.sql += "(";
    if (n <= kRechercheGroupe) {
        for (auto it = debut; it != fin; ++it) {
            if (it != debut) resultat.sql += " AND ";
            resultat.sql += it->sql;
            resultat.params.insert(resultat.params.end(), std::make_move_iterator(it->params.begin()),
                                   std::make_move_iterator(it->params.end()));
        }
    } else {
        std::size_t taille = kRechercheGroupe;
        while (n > taille * kRechercheGroupe) taille *= kRechercheGroupe;
        for (auto it = debut; it != fin;) {
            const auto suivant = it + std::ptrdiff_t(std::min<std::size_t>(taille, std::size_t(fin - it)));
            if (it != debut) resultat.sql += " AND ";
            rechercheJoindre(it, suivant, resultat);
            it = suivant;
        }
    }
    resultat.sql += ")";
}

}  // namespace

SqlCondition compileRechercheTexte(const std::string& texte) {
    SqlCondition resultat;
    std::vector<RechercheCondition> conditions = rechercheConditions(texte);
    if (conditions.empty()) {
        resultat.sql = "1=1";
        return resultat;
    }
    rechercheJoindre(conditions.begin(), conditions.end(), resultat);
    return resultat;
}

std::optional<SqlCondition> compileRechercheTexteBornee(const std::string& texte, std::string* erreur) {
    SqlCondition c = compileRechercheTexte(texte);
    if (c.params.size() > kRechercheValeursMax) {
        if (erreur)
            *erreur = "recherche trop longue : " + std::to_string(c.params.size()) + " valeurs à comparer, " +
                      std::to_string(kRechercheValeursMax) + " au plus";
        return std::nullopt;
    }
    return c;
}

}  // namespace vantorel
