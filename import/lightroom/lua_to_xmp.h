#pragma once
// A Lightroom develop-settings table written as a Camera Raw XMP packet, so
// that settings stored as Lua and settings stored as XMP go through one
// translation. Pure; any thread.

#include <string>
#include <vector>

#include "import/lightroom/lua_table.h"
#include "presets/camera_raw_tree.h"

namespace vantorel::lrcat {

// The packet of a settings text: parseLua (its message into *error on
// failure, the result then empty), then luaTableToXmp.
std::string luaDevelopToXmp(const std::string& text, std::vector<std::string>* notes, std::string* error);

// The packet of a parsed table: its keyed entries, in source order, as
// crs attributes (numbers as written, booleans "True" or "False", texts
// escaped) and elements (the four ToneCurvePV2012 point lists, the local
// correction containers, the creative profile Look). Every entry left out
// appends one line to *notes (when not null): the key and the reason in
// parentheses. Nil values, empty tables and positional entries are left out
// silently. Never fails; a table with nothing to write gives the frame alone.
std::string luaTableToXmp(const LuaValue& table, std::vector<std::string>* notes);

// A Lua value as a settings-tree node: numbers and strings as leaves of
// their text, booleans "true" or "false", nil an empty node; a table's items
// as items and its keyed entries as fields, leaving out nil values and keys
// that are not identifiers starting with a letter.
NoeudCrs noeudDepuisLua(const LuaValue& valeur);

}  // namespace vantorel::lrcat
