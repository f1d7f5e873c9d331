/*
 * Strict helpers for reading a look's XML tree: they find elements, check descriptive wrappers and
 * move tone curves into a JSON transport. A shape that cannot be accepted throws RefusXmp, while a
 * curve that is merely unusual is kept whole as a generic node. Returned pointers and references
 * point into the caller's tree, which must outlive them.
 */
#include "presets/look_structure.h"

#include <nlohmann/json.hpp>

#include "presets/xmp_text.h"

namespace vantorel::presets {

namespace {

[[noreturn]] void refuserStructure(const char* message) { throw RefusXmp(message); }

constexpr const char* kStructureDescriptive = "Structure descriptive Look non prise en charge";
constexpr const char* kTexteEnveloppe = "Texte sémantique dans une enveloppe Look non prise en charge";

bool estRdfStructure(const NoeudXmp& n, std::string_view nom) { return estElement(n, kUriRdf, nom); }

// An rdf:li without attributes and without child elements.
bool estLiNu(const NoeudXmp& n) { return estRdfStructure(n, "li") && n.attributs.empty() && n.enfants.empty(); }

}  // namespace

const NoeudXmp* seulEnfantXmp(const NoeudXmp& parent, std::string_view uri, std::string_view nom,
                              const char* absent) {
    // The loop runs on after a match so that a second one is refused rather than ignored. With
    // absent null, a missing child gives a null pointer instead of an exception.
    const NoeudXmp* trouve = nullptr;
    for (const NoeudXmp& e : parent.enfants) {
        if (!estElement(e, uri, nom)) continue;
        if (trouve != nullptr) refuserStructure("Élément XML dupliqué");
        trouve = &e;
    }
    if (trouve == nullptr && absent != nullptr) refuserStructure(absent);
    return trouve;
}

const NoeudXmp& elementRdfXmp(const NoeudXmp& racine) {
    if (estRdfStructure(racine, "RDF")) return racine;
    // The dereference holds because a non-null absent message makes a missing child throw.
    return *seulEnfantXmp(racine, kUriRdf, "RDF", "RDF absent");
}

const NoeudXmp& verifierDescriptifLook(const NoeudXmp& element, bool altBlanc) {
    if (!estBlancXmp(element.texte) || !element.attributs.empty() || element.enfants.size() != 1)
        refuserStructure(kStructureDescriptive);
    const NoeudXmp& alt = element.enfants[0];
    if (!estRdfStructure(alt, "Alt") || !alt.attributs.empty() || (altBlanc && !estBlancXmp(alt.texte)))
        refuserStructure(kStructureDescriptive);
    // An Alt without any li passes, since only the entries present are checked; callers must allow
    // for an empty list.
    for (const NoeudXmp& li : alt.enfants) {
        if (!estRdfStructure(li, "li") || !li.enfants.empty()) refuserStructure(kStructureDescriptive);
        for (const AttributXmp& a : li.attributs)
            if (a.uri != kUriXml || a.nom != "lang") refuserStructure(kStructureDescriptive);
    }
    return alt;
}

bool estCourbeInterneLook(const NoeudXmp& element) {
    return element.uri == kUriCameraRaw &&
           (element.nom == "ToneCurvePV2012" || element.nom == "ToneCurvePV2012Red" ||
            element.nom == "ToneCurvePV2012Green" || element.nom == "ToneCurvePV2012Blue");
}

void ajouterCourbeInterneLook(const NoeudXmp& courbe, nlohmann::json& transport, bool seqTexteRefuse) {
    if (!estBlancXmp(courbe.texte)) refuserStructure(kTexteEnveloppe);
    // Indexing creates the entry as null when it is missing; contains is then false, and the first
    // stored curve turns it into an object.
    nlohmann::json& courbes = transport["courbes"];
    if (courbes.contains(courbe.nom)) refuserStructure("Courbe interne dupliquée");
    const NoeudXmp* seq = seulEnfantXmp(courbe, kUriRdf, "Seq", nullptr);
    bool bien = seq != nullptr && courbe.enfants.size() == 1 && seq->attributs.empty();
    // Stray text in the Seq either refuses the look or, when seqTexteRefuse is false, sends the
    // curve to "autres", where noeudVersJson takes the whole node.
    if (seq != nullptr && !estBlancXmp(seq->texte)) {
        if (seqTexteRefuse) refuserStructure(kTexteEnveloppe);
        bien = false;
    }
    if (bien) {
        for (const NoeudXmp& li : seq->enfants) bien = bien && estLiNu(li);
    }
    if (!bien) {
        transport["autres"].push_back(noeudVersJson(courbe));
        return;
    }
    // Points stay as raw text in document order: entries "0, 0" and "255, 255" become an array of
    // those two strings, and an empty Seq an empty array.
    nlohmann::json points = nlohmann::json::array();
    for (const NoeudXmp& li : seq->enfants) points.push_back(li.texte);
    courbes[courbe.nom] = std::move(points);
}

std::string majusculesAsciiLook(std::string texte) {
    // Independent of the locale: bytes outside a to z, including those of UTF-8 accented letters,
    // pass unchanged, so "é" stays lower case.
    for (char& c : texte)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return texte;
}

std::string minusculesAsciiLook(std::string texte) {
    for (char& c : texte)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return texte;
}

}  // namespace vantorel::presets
