/*
 * Turns an XMP fragment into a NoeudCrs tree and a tree back into text. Reading has two stages:
 * LecteurArbreXmp descends recursively and builds plain elements with full names, then
 * arbreConvertir consumes them, drops the prefixes and folds the RDF wrappers away. Writing goes
 * through arbreEcrire and arbreEcrireDescription, which call each other down the tree and put the
 * wrappers back. The first reading failure stores its reason and unwinds through every level.
 */
#include "presets/camera_raw_tree.h"

#include <string_view>

#include "presets/xmp_text.h"

namespace vantorel::lrcat {

namespace {

// Elements nest at most this many levels (depths 0 to 64).
constexpr int kArbreProfondeurMax = 65;

// One element as read, before it becomes a node.
struct ElementXmp {
    std::string nom;  // as written, prefix included
    std::vector<std::pair<std::string, std::string>> attributs;  // values decoded
    std::vector<ElementXmp> enfants;
    std::string texte;  // character data directly inside, decoded, not trimmed
};

// The "C" locale's isspace and isalnum, whatever the user's locale.
bool arbreBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool arbreOctetNom(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == ':';
}

class LecteurArbreXmp {
public:
    explicit LecteurArbreXmp(std::string_view texte) : t_(texte) {}

    // The first element of the text; false with the reason in raison().
    bool lire(ElementXmp& racine) { return lireElement(racine, 0); }
    const std::string& raison() const { return raison_; }

private:
    bool echec(std::string raison) {
        raison_ = std::move(raison);
        return false;
    }
    bool fin() const { return i_ >= t_.size(); }
    bool commencePar(std::string_view s) const { return t_.compare(i_, s.size(), s) == 0; }
    void sauterBlancs() {
        while (i_ < t_.size() && arbreBlanc(t_[i_])) ++i_;
    }
    // Blanks, comments and processing instructions, until nothing changes.
    void sauter() {
        for (;;) {
            sauterBlancs();
            if (commencePar("<!--")) {
                // Searching four bytes on keeps the opening dashes from serving as the closing
                // ones. An unclosed comment consumes the rest of the text, and the caller then
                // fails.
                const std::size_t p = t_.find("-->", i_ + 4);
                i_ = p == std::string_view::npos ? t_.size() : p + 3;
            } else if (commencePar("<?")) {
                const std::size_t p = t_.find("?>", i_ + 2);
                i_ = p == std::string_view::npos ? t_.size() : p + 2;
            } else {
                return;
            }
        }
    }
    std::string_view lireNom() {
        const std::size_t debut = i_;
        while (i_ < t_.size() && arbreOctetNom(t_[i_])) ++i_;
        return t_.substr(debut, i_ - debut);
    }

    bool lireElement(ElementXmp& e, int profondeur) {
        // The root has depth 0, so depth 64 is read and 65 refused. The limit bounds this
        // recursion and the one in arbreConvertir, which follows the same nesting.
        if (profondeur >= kArbreProfondeurMax) return echec("structure trop profonde");
        sauter();
        if (fin() || t_[i_] != '<') return echec("élément attendu");
        ++i_;
        const std::string_view nom = lireNom();
        if (nom.empty()) return echec("nom d'élément vide");
        e.nom.assign(nom);
        for (;;) {
            sauterBlancs();
            if (fin()) return echec("élément non fermé");
            if (commencePar("/>")) {
                i_ += 2;
                return true;
            }
            if (t_[i_] == '>') {
                ++i_;
                break;
            }
            const std::string_view attribut = lireNom();
            if (attribut.empty()) return echec("attribut illisible");
            sauterBlancs();
            if (fin() || t_[i_] != '=') return echec("« = » attendu");
            ++i_;
            sauterBlancs();
            if (fin() || (t_[i_] != '"' && t_[i_] != '\'')) return echec("valeur d'attribut sans guillemets");
            // The closing quote must be the same character as the opening one, so a value may hold
            // the other quote or a ">". Entities are decoded only after the end is found: an
            // encoded quote does not close the value.
            const std::size_t fermeture = t_.find(t_[i_], i_ + 1);
            if (fermeture == std::string_view::npos) return echec("valeur d'attribut non fermée");
            e.attributs.emplace_back(std::string(attribut),
                                     presets::decoderEntitesXml(t_.substr(i_ + 1, fermeture - i_ - 1)));
            i_ = fermeture + 1;
        }
        // Character data stays encoded until the closing tag, so decoding can never create a "<"
        // that would be taken for markup.
        std::string brut;
        for (;;) {
            const std::size_t chevron = t_.find('<', i_);
            if (chevron == std::string_view::npos) return echec("balise fermante absente");
            brut.append(t_.substr(i_, chevron - i_));
            i_ = chevron;
            if (commencePar("<!--") || commencePar("<?")) {
                sauter();
                continue;
            }
            if (commencePar("</")) {
                i_ += 2;
                const std::string_view fermante = lireNom();
                sauterBlancs();
                if (fermante == e.nom && !fin() && t_[i_] == '>') {
                    ++i_;
                    e.texte = presets::decoderEntitesXml(brut);
                    return true;
                }
                return echec("balise fermante de « " + e.nom + " » attendue");
            }
            // The child is added first and filled in place. The reference stays valid because the
            // deeper calls only grow the child's own lists, never this one.
            e.enfants.emplace_back();
            if (!lireElement(e.enfants.back(), profondeur + 1)) return false;
        }
    }

    std::string_view t_;
    std::size_t i_ = 0;
    std::string raison_;
};

// Splits at the first colon: "crs:What" gives "crs" here and "What" in arbreNomLocal; without a
// colon the prefix is empty and the local name is the whole name. Both return views into nom.
std::string_view arbrePrefixe(std::string_view nom) {
    const std::size_t p = nom.find(':');
    return p == std::string_view::npos ? std::string_view() : nom.substr(0, p);
}
std::string_view arbreNomLocal(std::string_view nom) {
    const std::size_t p = nom.find(':');
    return p == std::string_view::npos ? nom : nom.substr(p + 1);
}

std::string arbreRogne(const std::string& s) {
    std::size_t debut = 0, fin = s.size();
    while (debut < fin && arbreBlanc(s[debut])) ++debut;
    while (fin > debut && arbreBlanc(s[fin - 1])) --fin;
    return s.substr(debut, fin - debut);
}

// Attributes become leaf fields first, then the children are folded in. An element holding a Seq
// of two li becomes a node with two items and no field named Seq.
NoeudCrs arbreConvertir(ElementXmp&& e) {
    NoeudCrs n;
    for (auto& [nom, valeur] : e.attributs) {
        const std::string_view prefixe = arbrePrefixe(nom);
        // Namespace declarations and RDF or XML attributes are syntax, not settings. The default
        // declaration has no colon, hence its separate test by full name.
        if (prefixe == "xmlns" || prefixe == "rdf" || prefixe == "xml" || nom == "xmlns") continue;
        NoeudCrs feuille;
        feuille.texte = std::move(valeur);
        n.champs.emplace_back(std::string(arbreNomLocal(nom)), std::move(feuille));
    }
    for (ElementXmp& enfant : e.enfants) {
        const std::string_view local = arbreNomLocal(enfant.nom);
        if (local == "Seq" || local == "Bag" || local == "Alt") {
            for (ElementXmp& item : enfant.enfants)
                if (arbreNomLocal(item.nom) == "li") n.elements.push_back(arbreConvertir(std::move(item)));
        } else if (local == "Description") {
            // A Description is transparent: its fields and items join those of the enclosing node,
            // after the ones already there. Its text is taken only while the node has none.
            NoeudCrs d = arbreConvertir(std::move(enfant));
            for (auto& champ : d.champs) n.champs.push_back(std::move(champ));
            for (NoeudCrs& item : d.elements) n.elements.push_back(std::move(item));
            if (n.texte.empty()) n.texte = std::move(d.texte);
        } else {
            // local looks into enfant.nom, so the key becomes a string of its own before enfant is
            // handed over.
            std::string cle(local);
            n.champs.emplace_back(std::move(cle), arbreConvertir(std::move(enfant)));
        }
    }
    // With children present, the direct text is normally the indentation between them and is
    // dropped. Converted children still count in e.enfants, since only their contents were moved.
    if (e.enfants.empty()) n.texte = arbreRogne(e.texte);
    return n;
}

void arbreEcrireDescription(std::string& out, const NoeudCrs& n);

// Items win over fields, and fields over text: a node with two items and one field is written as
// the two items alone.
void arbreEcrire(std::string& out, const std::string& cle, const NoeudCrs& n) {
    out += "<crs:";
    out += cle;
    out += '>';
    if (!n.elements.empty()) {
        out += "<rdf:Seq>";
        for (const NoeudCrs& item : n.elements) {
            out += "<rdf:li>";
            if (item.estFeuille()) out += presets::echapperXml(item.texte);
            else arbreEcrireDescription(out, item);
            out += "</rdf:li>";
        }
        out += "</rdf:Seq>";
    } else if (!n.champs.empty()) {
        arbreEcrireDescription(out, n);
    } else {
        out += presets::echapperXml(n.texte);
    }
    out += "</crs:";
    out += cle;
    out += '>';
}

// Two passes, since the attributes must all precede the ">". Fields A (structured) then B (leaf)
// are therefore written B first, and reading the text back gives the order B, A, which operator==
// counts as different.
void arbreEcrireDescription(std::string& out, const NoeudCrs& n) {
    out += "<rdf:Description";
    for (const auto& [cle, valeur] : n.champs) {
        if (!valeur.estFeuille()) continue;
        out += " crs:";
        out += cle;
        out += "=\"";
        out += presets::echapperXml(valeur.texte);
        out += '"';
    }
    out += '>';
    for (const auto& [cle, valeur] : n.champs)
        if (!valeur.estFeuille()) arbreEcrire(out, cle, valeur);
    out += "</rdf:Description>";
}


}  // namespace

const NoeudCrs* NoeudCrs::champ(const std::string& cle) const {
    for (const auto& [k, v] : champs)
        if (k == cle) return &v;
    return nullptr;
}

std::string NoeudCrs::valeur(const std::string& cle) const {
    const NoeudCrs* n = champ(cle);
    return n ? n->texte : std::string();
}

bool noeudDepuisXmp(const std::string& xmp, NoeudCrs* noeud, std::string* erreur) {
    ElementXmp racine;
    LecteurArbreXmp lecteur(xmp);
    if (!lecteur.lire(racine)) {
        if (erreur) *erreur = "XMP de masques illisible : " + lecteur.raison();
        return false;
    }
    if (noeud) *noeud = arbreConvertir(std::move(racine));
    return true;
}

// cle goes into both tags unescaped, so it must be a valid XML name without its prefix.
std::string noeudVersXmp(const std::string& cle, const NoeudCrs& noeud) {
    std::string out;
    arbreEcrire(out, cle, noeud);
    return out;
}

bool estConteneurMasques(const std::string& cle) {
    return cle == "PaintBasedCorrections" || cle == "GradientBasedCorrections" ||
           cle == "CircularGradientBasedCorrections" || cle == "MaskGroupBasedCorrections";
}

// An entirely empty node counts as a leaf and is written as an empty attribute or element.
bool NoeudCrs::estFeuille() const { return champs.empty() && elements.empty(); }

NoeudCrs::NoeudCrs() = default;
NoeudCrs::NoeudCrs(const NoeudCrs&) = default;
NoeudCrs::NoeudCrs(NoeudCrs&&) noexcept = default;
NoeudCrs& NoeudCrs::operator=(const NoeudCrs&) = default;
NoeudCrs& NoeudCrs::operator=(NoeudCrs&&) noexcept = default;
NoeudCrs::~NoeudCrs() = default;

bool NoeudCrs::operator==(const NoeudCrs& o) const { return texte == o.texte && champs == o.champs && elements == o.elements; }

}  // namespace vantorel::lrcat
