#pragma once
// The bounded XMP element tree of the look and RGB-profile readers: a whole
// document read into plain nodes under hard limits (8 MiB of text, 32 levels
// below the root, 50,000 elements; no DTD, no entity declaration), then
// queried, checked, written back as normalised XML (a projection) or as JSON.
// Namespaces are compared by URI; prefixes of the input play no part.
// Every refusal throws RefusXmp carrying its French diagnostic; nothing else
// is thrown but for memory. Pure functions; any thread.

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class QXmlStreamReader;

namespace vantorel::presets {

inline constexpr std::size_t kTailleMaxXmp = 8388608;  // bytes
inline constexpr int kProfondeurMaxXmp = 32;           // levels below the root (depth 0)
inline constexpr std::size_t kElementsMaxXmp = 50000;  // per document
inline constexpr std::string_view kUriXml = "http://www.w3.org/XML/1998/namespace";

// A refusal of the look readers; what() is the French diagnostic, as shown
// (after translation) to the user.
class RefusXmp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AttributXmp {
    std::string uri;     // namespace URI, empty for none (UTF-8)
    std::string nom;     // local name
    std::string valeur;  // as the XML reader delivers it (entities resolved, normalised)
    bool operator==(const AttributXmp&) const = default;
};

struct NoeudXmp {
    std::string uri;
    std::string nom;
    // Character data directly inside, in document order, whitespace and CDATA
    // content included.
    std::string texte;
    std::vector<AttributXmp> attributs;  // document order
    std::vector<NoeudXmp> enfants;       // document order; copied with the node
    // A CDATA section, comment or processing instruction stood directly inside.
    bool contenuSpecial = false;
    bool operator==(const NoeudXmp&) const = default;
};

// The root element of an XMP text (UTF-8 bytes, decoded with replacement).
// Refusals: "XMP trop grand" (over 8 MiB, before parsing), "DTD et entités
// XML interdites", "Plusieurs racines XML", "XMP XML mal formé" (no element,
// or a reader error outside the root), "Structure XMP trop grande" (depth 33
// or element 50,001), "XMP XML tronqué" (the input ends or breaks inside an
// element).
NoeudXmp lireDocumentXmp(const std::string& texte);

// The element the reader stands on (a start element) with its subtree;
// profondeur is its depth (root 0) and compteur counts the document's
// elements so far. Refuses like lireDocumentXmp.
NoeudXmp lireElementXmp(QXmlStreamReader& lecteur, int profondeur, std::size_t& compteur);

// uri and nom equal byte for byte.
bool estElement(const NoeudXmp& noeud, std::string_view uri, std::string_view nom);
// Value of the first Camera Raw attribute named nom, empty when there is none.
std::string valeurCrs(const NoeudXmp& noeud, std::string_view nom);
bool aAttributCrs(const NoeudXmp& noeud, std::string_view nom);

// An RDF wrapper (crs:Look, crs:Parameters): whitespace-only text ("Texte
// sémantique dans une enveloppe Look non prise en charge") and no attribute
// but rdf:parseType="Resource" ("Attribut sémantique dans une enveloppe Look
// non prise en charge").
void verifierEnveloppe(const NoeudXmp& noeud);

// Every element named Look must be look itself, in the Camera Raw namespace
// ("Emplacement ou namespace Look non pris en charge"; look may be null: no
// Look accepted); no attribute may be named Look ("Look sous forme
// d'attribut non pris en charge").
void verifierPlacementLook(const NoeudXmp& racine, const NoeudXmp* look);

// Adds the crs:Table_<digest> attributes of the subtree to tables (upper-case
// digest to encoded text), in pre-order. "Digest de ressource invalide"
// unless the digest is 32 hexadecimal digits; "Ressources contradictoires
// pour un digest" when one digest carries two texts that do not both decode
// to the same table.
void collecterTablesRgb(const NoeudXmp& noeud, std::map<std::string, std::string>& tables);

// {"uri", "nom", "texte", "attributs": [{"uri", "nom", "valeur"}...],
// "enfants": [...]}, members sorted by key.
nlohmann::json noeudVersJson(const NoeudXmp& noeud);
// [uri, nom, texte (empty when whitespace-only), [[uri, nom, valeur]...],
// [children...], contenuSpecial]: two nodes are the same when these are equal.
nlohmann::json noeudVersTableauJson(const NoeudXmp& noeud);

// The node written inside an rdf:RDF element that declares crs, rdf and one
// prefix ns1, ns2... per other namespace of the subtree (numbered in URI
// order): qualified names, attributes in order but for crs:Table_*, text
// before the children; comments, processing instructions and CDATA markers
// dropped. retirerLook drops, on the node itself only, the crs:Look
// attribute and the crs:Look, crs:Preset and crs:ColorVariance children.
// The text is read back before it is returned. Refusals: "Écriture de
// projection XMP impossible", "Projection XMP produite invalide".
std::string projeterXmp(const NoeudXmp& noeud, bool retirerLook);

// Only space, tab, line feed and carriage return (or nothing).
bool estBlancXmp(std::string_view texte);

}  // namespace vantorel::presets
