#pragma once
// Lightroom develop templates (".lrtemplate"): a Lua table literal whose
// "settings" table is rewritten as a Camera Raw XMP packet and converted by
// parseLightroomXmp. The template is read by a reader of literals only
// (numbers, strings, booleans, tables, at most 16 levels deep); it is never
// given to a Lua interpreter and nothing in it is run. Reentrant; any
// thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "presets/camera_raw_tree.h"
#include "presets/lightroom_preset.h"

namespace vantorel::presets {

// One Lua value as read.
struct ValeurLua {
    enum class Genre { Nombre, Chaine, Booleen, Table };
    Genre genre = Genre::Table;
    // A number printed "%.10g" in the "C" locale, a string's decoded bytes,
    // "true" or "false"; empty for a table.
    std::string texte;
    std::vector<std::pair<std::string, ValeurLua>> entrees;  // named, in source order, repeats kept
    std::vector<ValeurLua> elements;                         // positional, in source order

    // Special members and comparison defined out of the class: the member
    // lists need the complete type (a pair of it is checked while the class
    // is being defined otherwise).
    ValeurLua();
    ValeurLua(const ValeurLua&);
    ValeurLua(ValeurLua&&) noexcept;
    ValeurLua& operator=(const ValeurLua&);
    ValeurLua& operator=(ValeurLua&&) noexcept;
    ~ValeurLua();
    bool operator==(const ValeurLua& o) const;
};

// A text and a position that only moves forward.
struct CurseurLua {
    std::string_view texte;
    std::size_t pos = 0;
};

// Reads one value at the cursor (blanks and "--" comments skipped first);
// profondeur is the nesting depth of this value (the root 0; deeper than 16
// fails). False on anything that is not a literal: an unterminated string, a
// number that is not finite, an identifier other than true or false not
// followed by a table, ";" separators, bracketed keys.
bool lireValeurLua(CurseurLua& c, ValeurLua& out, int profondeur);

// A letter or "_", then letters, digits and "_", right at the cursor; false
// (cursor unchanged) when none stands there.
bool lireIdentifiantLua(CurseurLua& c, std::string& out);

// Skips blanks and comments, then consumes caractere when it is next.
bool attendreCaractereLua(CurseurLua& c, char caractere);

// A table as a node (positional items as items, named entries as fields, in
// source order); any other value as a leaf holding its text.
lrcat::NoeudCrs noeudDepuisValeurLua(const ValeurLua& valeur);

// The Camera Raw XMP packet of a template's text: its settings as attributes
// (numbers, booleans and strings, escaped) and elements (tone curves, as point
// tables or one flat list of 4 to 8,192 numbers; local-correction
// containers), then its name. Empty on failure with the messages below.
std::optional<std::string> paquetXmpLrtemplate(const std::string& texte, std::string* erreur = nullptr);

// The preset of a template's text: parseLightroomXmp of its packet, without a
// photo. Empty on failure with, when erreur is not
// null, "Fichier vide.", "Ce fichier n'est pas un preset .lrtemplate
// lisible.", "aucune table « settings » dans le .lrtemplate", "aucune cle
// Camera Raw (crs) trouvee dans le .lrtemplate" or a message of
// parseLightroomXmp. Named after displayName, else a title that is not a
// "$$$/" resource key, else internalName.
std::optional<LightroomPreset> parseLightroomLrtemplate(const std::string& texte, std::string* erreur = nullptr);

}  // namespace vantorel::presets
