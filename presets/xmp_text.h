#pragma once
// Camera Raw XMP text tools: plain forward substring scans of the packet (no
// XML tree, no regular expression), each linear in the text, and the
// validator that refuses a packet whose numbers cannot be trusted. Every
// function is reentrant, throws nothing but for memory, and never fails
// loudly: malformed text gives an empty list, the default prefix, -1, false
// or fewer points. Any thread.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/develop_params.h"
#include "engine/model/strict_number.h"

namespace vantorel::presets {

// Published namespace URIs of the Camera Raw settings and of RDF.
inline constexpr std::string_view kUriCameraRaw = "http://ns.adobe.com/camera-raw-settings/1.0/";
inline constexpr std::string_view kUriRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

struct PaireAttributXmp {
    std::string cle;     // local name after the prefix
    std::string valeur;  // entity-decoded
    bool operator==(const PaireAttributXmp&) const = default;
};

// Trims spaces, tabs, carriage returns and line feeds at both ends of texte,
// in place, then reads what is left with lireNombreStrict. False for a null
// out, or a blank or non-strict text (*out untouched then).
bool lireNombreRogne(std::string& texte, double* out);

// XML character references and the five predefined entities decoded, left
// to right. Anything else, a name of more than 11 bytes, a code point below
// 1, a surrogate or one above U+10FFFF copies the "&" and goes on after it.
std::string decoderEntitesXml(std::string_view texte);

// The prefix an "xmlns:PREFIX=" declaration binds to uri (first declaration
// in text order with a non-empty prefix), else defaut.
std::string prefixeEspaceDeNoms(std::string_view xmp, std::string_view uri, std::string_view defaut);

// The text with each double quote, ampersand, less-than and greater-than
// sign written "&quot;", "&amp;", "&lt;" and "&gt;"; every other byte, the
// apostrophe included, is kept.
std::string echapperXml(std::string_view texte);
// The same, appended to out.
void ajouterEchappeXml(std::string& out, std::string_view texte);

// The (key, value) pairs of the attributes prefix:KEY="VALUE" (or '...') in
// text order. An occurrence counts at the start of the text or after a blank
// only (so elements are never listed); keys are letters, digits, "_" and
// "-". An opening quote without its closing one ends the listing.
std::vector<PaireAttributXmp> lireAttributsXmp(std::string_view xmp, std::string_view prefixe);
// The same pairs handed one by one to visiter, without copies: the views are
// valid during the call only.
void parcourirAttributsXmp(std::string_view xmp, std::string_view prefixe,
                           const std::function<void(std::string_view cle, std::string_view valeur)>& visiter);

// 0 Red, 1 Orange, 2 Yellow, 3 Green, 4 Aqua, 5 Blue, 6 Purple, 7 Magenta
// when cle is exactly prefixe followed by that name; -1 otherwise.
int indiceCouleurHsl(std::string_view cle, std::string_view prefixe);

// First element "<prefix:nom" followed by ">" or a blank; its content runs
// from after the next ">" to the first following "</prefix:nom>" (nested
// elements of the same name are not counted). Offsets into xmp; the element
// bounds, when asked, are its "<" and the offset past its closing tag.
bool trouverElementXmp(std::string_view xmp, std::string_view prefixe, std::string_view nom,
                       std::size_t& debutContenu, std::size_t& finContenu, std::size_t* debutElement = nullptr,
                       std::size_t* finElement = nullptr);

// The points of a tone-curve element's content: each "<rdf:li>x, y</rdf:li>"
// read leniently in the "C" locale (no number, or a non-finite one, gives 0).
// Every item gives a point, whatever its text.
std::vector<engine::CurvePoint> lirePointsCourbe(std::string_view contenu, std::string_view prefixeRdf);

// Checks the numeric, boolean and tone-curve values of a Camera Raw packet
// against fixed syntax and ranges. True when all pass (*erreur cleared);
// otherwise false at the first failure with "Valeur numérique Lightroom
// invalide : " (no-break space before the colon) and the subject: the key,
// "ParametricSplits", "CropLeft/CropRight" or "CropTop/CropBottom".
bool validerNombresLightroomXmp(const std::string& xmp, std::string* erreur = nullptr);

}  // namespace vantorel::presets
