#pragma once
// Structure checks shared by the readers of nested looks and of standalone
// RGB profiles: the only child of a kind, the RDF element of a document, the
// language-alternative descriptive elements, the internal tone curves of a
// look's native parameters, and ASCII case folding. Every refusal
// throws RefusXmp with its French diagnostic. Pure functions; any thread.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "presets/xmp_tree.h"

namespace vantorel::presets {

// The only child element uri:nom of parent: "Élément XML dupliqué" for a
// second one; when there is none, absent is thrown, or null is returned
// when absent is null.
const NoeudXmp* seulEnfantXmp(const NoeudXmp& parent, std::string_view uri, std::string_view nom,
                              const char* absent);

// The root itself when it is rdf:RDF, else its only rdf:RDF child ("RDF
// absent" without one). No deeper search.
const NoeudXmp& elementRdfXmp(const NoeudXmp& racine);

// A descriptive element (crs:Name...): whitespace-only text, no attribute,
// exactly one child, an rdf:Alt without attributes (with whitespace-only
// text when altBlanc), whose children are all rdf:li without children and
// with xml:lang attributes only. Refuses with "Structure descriptive Look non
// prise en charge". Returns the Alt.
const NoeudXmp& verifierDescriptifLook(const NoeudXmp& element, bool altBlanc);

// crs:ToneCurvePV2012, crs:ToneCurvePV2012Red, ...Green or ...Blue.
bool estCourbeInterneLook(const NoeudXmp& element);

// Adds one internal tone curve without attributes to the transport JSON of
// a look's parameters ({"attributs", "courbes", "autres"}): text must be
// whitespace-only ("Texte sémantique dans une enveloppe Look non prise en
// charge"), the curve new ("Courbe interne dupliquée"), with at most one
// rdf:Seq ("Élément XML dupliqué"). The curve alone holding a bare rdf:Seq of
// bare rdf:li gives "courbes"[name], the li texts in order; any other form
// goes to "autres" in JSON form. seqTexteRefuse: a Seq with text refuses
// (as text in the curve) instead of going to "autres".
void ajouterCourbeInterneLook(const NoeudXmp& courbe, nlohmann::json& transport, bool seqTexteRefuse);

// ASCII letters to upper case, or to lower case; other bytes kept.
std::string majusculesAsciiLook(std::string texte);
std::string minusculesAsciiLook(std::string texte);

}  // namespace vantorel::presets
