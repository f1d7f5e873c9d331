#pragma once
// The Camera Raw settings tree of the local corrections: nested XMP elements
// (lists, descriptions, fields) as plain nodes, read from an XMP fragment by
// a small reader of its own (no namespaces resolved, no document type, no
// CDATA) and written back as XMP text, and the translation of those trees
// into local masks. Pure functions; any thread, several at once.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/local_mask.h"
#include "presets/masque_ia_a_calculer.h"

namespace vantorel::lrcat {

// One node: a leaf holds text only; a structured node holds named fields
// (attributes then child elements, in document order, keys by local name,
// repeats kept) and positional items (the rdf:li of a list).
struct NoeudCrs {
    std::string texte;
    std::vector<std::pair<std::string, NoeudCrs>> champs;
    std::vector<NoeudCrs> elements;

    // The first field named cle, byte for byte; null when there is none.
    const NoeudCrs* champ(const std::string& cle) const;
    // That field's text, empty when there is none.
    std::string valeur(const std::string& cle) const;
    // Neither fields nor items.
    bool estFeuille() const;

    // Special members and comparison defined out of the class: the member
    // lists need the complete type (a pair of it is checked while the class
    // is being defined otherwise).
    NoeudCrs();
    NoeudCrs(const NoeudCrs&);
    NoeudCrs(NoeudCrs&&) noexcept;
    NoeudCrs& operator=(const NoeudCrs&);
    NoeudCrs& operator=(NoeudCrs&&) noexcept;
    ~NoeudCrs();
    bool operator==(const NoeudCrs& o) const;
};

// Reads the first element of xmp (leading blanks, comments and processing
// instructions skipped; what follows the element ignored) into *noeud (null:
// a validity test only). Elements nest at most 65 levels. False on a
// malformed element, *noeud untouched and, when erreur is not null, "XMP de
// masques illisible : " followed by the reason.
bool noeudDepuisXmp(const std::string& xmp, NoeudCrs* noeud, std::string* erreur);

// "<crs:KEY>" + body + "</crs:KEY>" without line breaks: a leaf's escaped
// text; a node with items as an rdf:Seq of rdf:li (its fields not written);
// a node with fields only as an rdf:Description (leaf fields as attributes,
// the others as elements). Every prefix is written "crs:". Never fails.
std::string noeudVersXmp(const std::string& cle, const NoeudCrs& noeud);

// True exactly for the four local-correction containers
// "PaintBasedCorrections", "GradientBasedCorrections",
// "CircularGradientBasedCorrections" and "MaskGroupBasedCorrections".
bool estConteneurMasques(const std::string& cle);

// What the translation of the local corrections gives: masks, AI components
// still to compute (mask index into masques), and the report lines, each
// list without repeats, in order of first addition.
struct MasquesLightroom {
    std::vector<engine::LocalMask> masques;
    std::vector<MasqueIAACalculer> aCalculer;
    std::vector<std::string> repris;
    std::vector<std::string> approximes;
    std::vector<std::string> ignores;
};

using ConteneursMasques = std::vector<std::pair<std::string, NoeudCrs>>;

// Translates the local-correction containers (key, tree) of one photo or
// preset into masks (lightroom_masks.cpp): the containers in the order
// MaskGroup, Gradient, CircularGradient, Paint; every correction numbered
// ("Masque N", off ones included) and reported, component by component.
// aspect: width over height in the stored orientation (not above 0: a 3:2
// image is assumed); parPhoto: the settings belong to one photo, so AI
// selections and depth ranges become components to compute; orientation:
// EXIF 1..8 (else 1) of the stored coordinates. Never fails.
MasquesLightroom lireMasquesLightroom(const ConteneursMasques& conteneurs, double aspect, bool parPhoto,
                                      int orientation);

using LectureMasquesLightroom = MasquesLightroom (*)(const ConteneursMasques& conteneurs, double aspect,
                                                     bool parPhoto, int orientation);
// Installs the translation lireMasquesLightroom runs (null: the built-in
// one) and returns the one it replaces; for tests. Any thread may read it.
LectureMasquesLightroom installerLectureMasquesLightroom(LectureMasquesLightroom lecture);

}  // namespace vantorel::lrcat
