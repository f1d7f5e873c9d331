#pragma once
// Capture One styles (".costyle", ".copreset") converted into develop
// settings with a report. Two forms are read: the XML property list (one
// top-level dict, optional sub-styles) by a small tolerant reader of its own,
// and the form Capture One writes, <SL Engine="..."><E K="..." V="..."/></SL>,
// through QXmlStreamReader. Only exposure, contrast, saturation, clarity and
// structure have an equivalent. Reentrant; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "presets/lightroom_preset.h"

namespace vantorel::presets {

// One element of a property list as read by lireElementXml.
struct ElementXml {
    std::string balise;   // between "<" and the first ">", attributes included, no trailing "/"
    std::string contenu;  // raw text up to the matching closing tag; empty when self-closing
    bool autoFerme = false;
};

// One key of a dict and the value element that follows it.
struct EntreeDict {
    std::string cle;  // raw text between "<key>" and "</key>"
    std::string balise;
    std::string contenu;
    bool autoFerme = false;
};

// Reads the element starting at pos ("<"); on success pos is just past it.
// The element closes at "</" + balise + ">" with nested openers "<" + balise
// counted (self-closing ones not). Linear in the text read.
bool lireElementXml(const std::string& texte, std::size_t& pos, ElementXml& out);

// The entries of a dict element's content, in order, up to the first key
// whose value cannot be read. Nested dicts and arrays are values, read whole.
std::vector<EntreeDict> lireEntreesDict(const std::string& contenu);

// The preset of a style's text (group "Capture One", named after the style
// when it names itself). Empty on failure with, when erreur is not null,
// "Fichier vide.", "Ce fichier n'est pas un style .costyle (plist
// attendue).", "Aucun dictionnaire dans la plist.", "plist illisible.",
// "Style Capture One illisible (XML mal formé, ligne N).", "Aucun réglage
// dans ce style." or "Aucun réglage de ce style n'a d'équivalent dans
// Ardelune (N clés lues).", N the keys ignored; untouched on success.
std::optional<LightroomPreset> parseCaptureOneStyle(const std::string& texte, std::string* erreur = nullptr);

}  // namespace vantorel::presets
