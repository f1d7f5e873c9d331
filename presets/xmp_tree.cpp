/*
 * Parses an XMP packet into plain NoeudXmp nodes, then answers questions about that tree and
 * writes it back as XML or JSON. A document enters as raw bytes or as a decoded QString. One loop
 * finds the root, a recursive reader builds the subtree, and the rest of the input is drained for
 * late errors. The recursion shares an element counter and a stack of finished children. For a
 * projection, the namespaces of the subtree are gathered before anything is written, because the
 * writing step looks up a prefix for each of them.
 */
#include "presets/xmp_tree.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

#include "presets/rgb_look_table.h"
#include "presets/xmp_text.h"

namespace vantorel::presets {

namespace {

// UTF-8 to a QString keeping a leading U+FEFF, which QString::fromUtf8 drops
// as a byte-order mark: inside a tree it is a character of the text.
QString depuisUtf8Arbre(std::string_view s) {
    QStringDecoder decodeur(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decodeur(QByteArrayView(s.data(), qsizetype(s.size())));
}

// Being noreturn matters to the callers: the Invalid case in lireElementArbre has no break and
// would otherwise run on into the DTD case.
[[noreturn]] void refuserArbre(const char* message) { throw RefusXmp(message); }

// UTF-16 to UTF-8, appended; an unpaired surrogate becomes U+FFFD.
void ajouterUtf8Arbre(std::string& out, QStringView v) {
    const char16_t* p = v.utf16();
    const std::size_t n = std::size_t(v.size());
    const std::size_t base = out.size();
    // Bets on pure ASCII, one byte per UTF-16 unit, so that the common case takes one resize and a
    // plain copy.
    out.resize(base + n);
    char* o = out.data() + base;
    std::size_t i = 0;
    for (; i < n && p[i] < 0x80; ++i) o[i] = char(p[i]);
    if (i == n) return;
    // Cuts the unused tail before the slow path appends. For "aé", two bytes were reserved and one
    // was written; the size goes back to base + 1, then C3 A9 is added.
    out.resize(base + i);
    for (; i < n; ++i) {
        char32_t c = p[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                // Joins a surrogate pair. For D83D DE00: 0x3D << 10 is 0xF400, plus 0x10000 gives
                // 0x1F400, plus 0x200 gives U+1F600, which the last branch below writes as F0 9F
                // 98 80.
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                // Skips the low surrogate just used; read again by itself, it would add a U+FFFD.
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

std::string utf8Arbre(QStringView v) {
    std::string s;
    ajouterUtf8Arbre(s, v);
    return s;
}

bool estHexaArbre(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Compares look by address, not by content: it must point into the very tree being walked, as a
// pointer into a copy would have its Look refused. With a null look no address matches, so an
// element of that name is refused wherever it stands.
void placementLookArbre(const NoeudXmp& n, const NoeudXmp* look) {
    if (n.nom == "Look" && (&n != look || n.uri != kUriCameraRaw))
        refuserArbre("Emplacement ou namespace Look non pris en charge");
    // The namespace of the attribute is not looked at here, unlike that of the element above.
    for (const AttributXmp& a : n.attributs)
        if (a.nom == "Look") refuserArbre("Look sous forme d'attribut non pris en charge");
    for (const NoeudXmp& e : n.enfants) placementLookArbre(e, look);
}

void urisArbre(const NoeudXmp& n, std::set<std::string>& uris) {
    if (!n.uri.empty()) uris.insert(n.uri);
    for (const AttributXmp& a : n.attributs)
        if (!a.uri.empty()) uris.insert(a.uri);
    for (const NoeudXmp& e : n.enfants) urisArbre(e, uris);
}

// An empty uri gives a bare name, which stays outside any namespace because projeterXmp declares
// no default one. For the others, at() needs the URI in the map; projeterXmp guarantees it by
// filling the map from the same subtree with urisArbre.
QString nomQualifieArbre(const std::map<std::string, std::string>& prefixes, const std::string& uri,
                         const std::string& nom) {
    if (uri.empty()) return depuisUtf8Arbre(nom);
    return depuisUtf8Arbre(prefixes.at(uri) + ":" + nom);
}

// rfind with position 0 can match at the start of the name only, so it is a prefix test that does
// not scan further.
bool estTableArbre(const AttributXmp& a) { return a.uri == kUriCameraRaw && a.nom.rfind("Table_", 0) == 0; }

void ecrireNoeudArbre(QXmlStreamWriter& w, const std::map<std::string, std::string>& prefixes, const NoeudXmp& n,
                      bool retirerLook) {
    w.writeStartElement(nomQualifieArbre(prefixes, n.uri, n.nom));
    for (const AttributXmp& a : n.attributs) {
        if (estTableArbre(a)) continue;
        if (retirerLook && a.uri == kUriCameraRaw && a.nom == "Look") continue;
        w.writeAttribute(nomQualifieArbre(prefixes, a.uri, a.nom), depuisUtf8Arbre(a.valeur));
    }
    if (!n.texte.empty()) {
        // A carriage return written as such would come back as a line feed.
        std::size_t debut = 0;
        // Splits the text at each carriage return: "a\rb" is written as "a", then the reference
        // &#13;, then "b". debut marks the first character not yet written.
        for (std::size_t cr = n.texte.find('\r'); cr != std::string::npos; cr = n.texte.find('\r', debut)) {
            if (cr > debut) w.writeCharacters(depuisUtf8Arbre(std::string_view(n.texte).substr(debut, cr - debut)));
            w.writeEntityReference(QStringLiteral("#13"));
            debut = cr + 1;
        }
        if (debut < n.texte.size())
            w.writeCharacters(depuisUtf8Arbre(std::string_view(n.texte).substr(debut)));
    }
    for (const NoeudXmp& e : n.enfants) {
        if (retirerLook && (estElement(e, kUriCameraRaw, "Look") || estElement(e, kUriCameraRaw, "Preset") ||
                            estElement(e, kUriCameraRaw, "ColorVariance")))
            continue;
        // Passing false confines the removal to the starting node: a Look, Preset or ColorVariance
        // deeper in the tree is written out.
        ecrireNoeudArbre(w, prefixes, e, false);
    }
    w.writeEndElement();
}

}  // namespace

bool estBlancXmp(std::string_view texte) {
    for (const char c : texte)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

namespace {

// Reads the element the reader stands on. Finished children wait on pile
// (shared by the whole subtree, used as a stack) and move into an exactly
// sized list at the end tag: one allocation per parent, no growth.
NoeudXmp lireElementArbre(QXmlStreamReader& lecteur, int profondeur, std::size_t& compteur,
                          std::vector<NoeudXmp>& pile) {
    // The root has depth 0, so depth 32 still passes. compteur is a reference shared by the whole
    // recursion, which makes the element limit one for the document and not one per branch.
    if (profondeur > kProfondeurMaxXmp || ++compteur > kElementsMaxXmp) refuserArbre("Structure XMP trop grande");
    NoeudXmp n;
    ajouterUtf8Arbre(n.uri, lecteur.namespaceUri());
    ajouterUtf8Arbre(n.nom, lecteur.name());
    {
        // Released before the children are read, so the reader never copies its list.
        const QXmlStreamAttributes attributs = lecteur.attributes();
        n.attributs.reserve(std::size_t(attributs.size()));
        for (const QXmlStreamAttribute& a : attributs)
            n.attributs.push_back({utf8Arbre(a.namespaceUri()), utf8Arbre(a.name()), utf8Arbre(a.value())});
    }
    // Entries below base are finished siblings of this element or of its ancestors and must not be
    // touched. An index is kept, not an iterator, since deeper calls may reallocate pile. Example:
    // while the second child of the root is read, pile holds the first one and base is 1.
    const std::size_t base = pile.size();
    for (;;) {
        // atEnd is also true after a reader error, so both a short input and an earlier error stop
        // here instead of looping.
        if (lecteur.atEnd()) refuserArbre("XMP XML tronqué");
        switch (lecteur.readNext()) {
        case QXmlStreamReader::Invalid:
            refuserArbre("XMP XML tronqué");
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            refuserArbre("DTD et entités XML interdites");
        case QXmlStreamReader::StartElement:
            // Checked before the call: the recursion never goes past the limit.
            if (profondeur + 1 > kProfondeurMaxXmp) refuserArbre("Structure XMP trop grande");
            // The child is complete, and has cut pile back to the size it found, before push_back
            // runs; it therefore lands right after its elder siblings.
            pile.push_back(lireElementArbre(lecteur, profondeur + 1, compteur, pile));
            break;
        case QXmlStreamReader::EndElement:
            if (pile.size() > base) {
                n.enfants.assign(std::make_move_iterator(pile.begin() + std::ptrdiff_t(base)),
                                 std::make_move_iterator(pile.end()));
                // Drops the moved-from nodes and restores the size seen on entry, which the
                // parent's own range relies on.
                pile.resize(base);
            }
            return n;
        case QXmlStreamReader::Characters:
            // Appended, as the text may come in several pieces, split by children, comments or
            // CDATA: a<b/>c gives "ac", and the position of the child within the text is not kept.
            ajouterUtf8Arbre(n.texte, lecteur.text());
            if (lecteur.isCDATA()) n.contenuSpecial = true;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            n.contenuSpecial = true;
            break;
        default:
            break;
        }
    }
}

}  // namespace

// On return the reader stands on the matching end element. The stack is new for each call, so a
// caller reading several elements of one document carries the total through compteur alone.
NoeudXmp lireElementXmp(QXmlStreamReader& lecteur, int profondeur, std::size_t& compteur) {
    std::vector<NoeudXmp> pile;
    return lireElementArbre(lecteur, profondeur, compteur, pile);
}

namespace {

// QXmlStreamReader decodes bytes as their BOM, their first bytes or their
// XML declaration say. Valid UTF-8 that none of these can take for another
// encoding reads as the same characters as its QString: it is handed over
// as it is, without two conversions and two copies.
bool utf8DirectArbre(const std::string& texte) {
    std::string_view v(texte);
    if (v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
    // The length test comes first because memchr reads four bytes. A zero among them suggests
    // UTF-16 or UTF-32, as in "<" followed by a zero byte; an XML declaration may name another
    // encoding. Any doubt sends the text down the QString path, which costs more but accepts it
    // too.
    if (v.size() < 4 || std::memchr(v.data(), 0, 4) != nullptr || v.substr(0, 2) == "\xFE\xFF" ||
        v.substr(0, 2) == "\xFF\xFE" || v.substr(0, 5) == "<?xml")
        return false;
    // Checks the whole text, a leading BOM included, since these exact bytes go to the reader.
    return QByteArrayView(texte.data(), qsizetype(texte.size())).isValidUtf8();
}

NoeudXmp lireDocumentArbre(QXmlStreamReader& lecteur) {
    lecteur.setNamespaceProcessing(true);
    std::size_t compteur = 0;
    std::vector<NoeudXmp> pile;
    NoeudXmp racine;
    bool racineLue = false;
    while (!lecteur.atEnd()) {
        const QXmlStreamReader::TokenType t = lecteur.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            refuserArbre("DTD et entités XML interdites");
        if (t == QXmlStreamReader::StartElement) {
            // An input that ends inside the root throws from this call with its own message, so
            // the final check below deals with errors before or after the root.
            racine = lireElementArbre(lecteur, 0, compteur, pile);
            racineLue = true;
            break;
        }
        if (t == QXmlStreamReader::Invalid) break;
    }
    // Reads on to the end although the tree is complete: the reader finds trailing content or a
    // late DTD only by parsing it.
    while (racineLue && !lecteur.atEnd()) {
        const QXmlStreamReader::TokenType t = lecteur.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            refuserArbre("DTD et entités XML interdites");
        // QXmlStreamReader reports a second root as its own error first.
        if (t == QXmlStreamReader::StartElement) refuserArbre("Plusieurs racines XML");
        if (t == QXmlStreamReader::Invalid) break;
    }
    if (lecteur.hasError() || !racineLue) refuserArbre("XMP XML mal formé");
    return racine;
}

}  // namespace

NoeudXmp lireDocumentXmp(const std::string& texte) {
    if (texte.size() > kTailleMaxXmp) refuserArbre("XMP trop grand");
    if (utf8DirectArbre(texte)) {
        // fromRawData does not copy: texte must outlive the reader. It does, and the returned tree
        // owns its strings.
        QXmlStreamReader lecteur(QByteArray::fromRawData(texte.data(), qsizetype(texte.size())));
        return lireDocumentArbre(lecteur);
    }
    // Decoded as UTF-8 with replacement, whatever the text declares.
    QXmlStreamReader lecteur(QString::fromUtf8(texte.data(), qsizetype(texte.size())));
    return lireDocumentArbre(lecteur);
}

bool estElement(const NoeudXmp& noeud, std::string_view uri, std::string_view nom) {
    return noeud.uri == uri && noeud.nom == nom;
}

// An attribute that is present but empty gives the same result as a missing one; aAttributCrs
// tells the two apart.
std::string valeurCrs(const NoeudXmp& noeud, std::string_view nom) {
    for (const AttributXmp& a : noeud.attributs)
        if (a.uri == kUriCameraRaw && a.nom == nom) return a.valeur;
    return {};
}

bool aAttributCrs(const NoeudXmp& noeud, std::string_view nom) {
    for (const AttributXmp& a : noeud.attributs)
        if (a.uri == kUriCameraRaw && a.nom == nom) return true;
    return false;
}

// An envelope without attributes passes too. Child elements are not examined.
void verifierEnveloppe(const NoeudXmp& noeud) {
    if (!estBlancXmp(noeud.texte)) refuserArbre("Texte sémantique dans une enveloppe Look non prise en charge");
    for (const AttributXmp& a : noeud.attributs)
        if (a.uri != kUriRdf || a.nom != "parseType" || a.valeur != "Resource")
            refuserArbre("Attribut sémantique dans une enveloppe Look non prise en charge");
}

void verifierPlacementLook(const NoeudXmp& racine, const NoeudXmp* look) { placementLookArbre(racine, look); }

void collecterTablesRgb(const NoeudXmp& noeud, std::map<std::string, std::string>& tables) {
    for (const AttributXmp& a : noeud.attributs) {
        if (!estTableArbre(a)) continue;
        std::string digest = a.nom.substr(6);
        // The length is judged first, then each character can only turn valide false. Upper-casing
        // in the same pass makes two spellings of one digest a single key.
        bool valide = digest.size() == 32;
        for (char& c : digest) {
            valide = valide && estHexaArbre(c);
            if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
        }
        if (!valide) refuserArbre("Digest de ressource invalide");
        // try_emplace keeps the text already stored, so the first one met wins. tables may hold
        // entries from an earlier call, and a conflict with those is detected as well.
        const auto [it, insere] = tables.try_emplace(digest, a.valeur);
        if (insere || it->second == a.valeur) continue;
        engine::looks::TableRgb3D premiere, seconde;
        // Reached only for two different texts under one digest. Both are decoded and their
        // canonical hashes compared, so two encodings of the same table are accepted; a lone text
        // is stored without being decoded here.
        if (!decoderTableRgb(it->second, digest, &premiere, nullptr) ||
            !decoderTableRgb(a.valeur, digest, &seconde, nullptr) ||
            premiere.canonicalSha256 != seconde.canonicalSha256)
            refuserArbre("Ressources contradictoires pour un digest");
    }
    for (const NoeudXmp& e : noeud.enfants) collecterTablesRgb(e, tables);
}

// Keeps texte exactly as read, whitespace included, and leaves contenuSpecial out, so this form
// does not serve to compare nodes as noeudVersTableauJson does.
nlohmann::json noeudVersJson(const NoeudXmp& noeud) {
    nlohmann::json attributs = nlohmann::json::array();
    for (const AttributXmp& a : noeud.attributs)
        attributs.push_back({{"uri", a.uri}, {"nom", a.nom}, {"valeur", a.valeur}});
    nlohmann::json enfants = nlohmann::json::array();
    for (const NoeudXmp& e : noeud.enfants) enfants.push_back(noeudVersJson(e));
    return {{"uri", noeud.uri},
            {"nom", noeud.nom},
            {"texte", noeud.texte},
            {"attributs", std::move(attributs)},
            {"enfants", std::move(enfants)}};
}

// Attribute order and child order count in the comparison, while the prefixes of the input do not,
// as the tree never holds them.
nlohmann::json noeudVersTableauJson(const NoeudXmp& noeud) {
    nlohmann::json attributs = nlohmann::json::array();
    for (const AttributXmp& a : noeud.attributs) attributs.push_back(nlohmann::json::array({a.uri, a.nom, a.valeur}));
    nlohmann::json enfants = nlohmann::json::array();
    for (const NoeudXmp& e : noeud.enfants) enfants.push_back(noeudVersTableauJson(e));
    nlohmann::json r = nlohmann::json::array();
    r.push_back(noeud.uri);
    r.push_back(noeud.nom);
    // Indentation between child elements thus makes no difference, but text with any other
    // character keeps all its blanks.
    r.push_back(estBlancXmp(noeud.texte) ? std::string() : noeud.texte);
    r.push_back(std::move(attributs));
    r.push_back(std::move(enfants));
    r.push_back(noeud.contenuSpecial);
    return r;
}

std::string projeterXmp(const NoeudXmp& noeud, bool retirerLook) {
    std::set<std::string> uris;
    // Covers the whole subtree, so a namespace used only in a part that retirerLook removes is
    // still declared and still takes a number.
    urisArbre(noeud, uris);
    std::map<std::string, std::string> prefixes{
        {std::string(kUriCameraRaw), "crs"}, {std::string(kUriRdf), "rdf"}, {std::string(kUriXml), "xml"}};
    int numero = 0;
    for (const std::string& u : uris)
        if (prefixes.try_emplace(u, "ns" + std::to_string(numero + 1)).second) ++numero;

    QString sortie;
    {
        QXmlStreamWriter w(&sortie);
        // Indentation would add whitespace that becomes part of texte when the projection is read
        // again.
        w.setAutoFormatting(false);
        w.writeStartElement(QStringLiteral("rdf:RDF"));
        for (const auto& [uri, prefixe] : prefixes)
            if (prefixe != "xml")
                w.writeAttribute(QString::fromStdString("xmlns:" + prefixe), depuisUtf8Arbre(uri));
        ecrireNoeudArbre(w, prefixes, noeud, retirerLook);
        w.writeEndElement();
        if (w.hasError()) refuserArbre("Écriture de projection XMP impossible");
    }
    // Names and xmlns declarations were written as plain strings; reading the result to its end
    // makes the parser check that it is well formed and its prefixes are bound. An error also ends
    // the loop, since atEnd then turns true.
    QXmlStreamReader relecture(sortie);
    while (!relecture.atEnd()) relecture.readNext();
    if (relecture.hasError()) refuserArbre("Projection XMP produite invalide");
    const QByteArray utf8 = sortie.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

}  // namespace vantorel::presets
