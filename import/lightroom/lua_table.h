#pragma once
// Lightroom's Lua settings texts ("s = { Exposure2012 = 0.5, ... }") read
// into a value tree by a strict parser of literals and tables: no
// expression, no call, nothing run. Numbers are read in the "C" locale.
// Pure; any thread, several at once.

#include <string>
#include <utility>
#include <vector>

namespace vantorel::lrcat {

enum class LuaKind { Nil = 0, Boolean = 1, Number = 2, String = 3, Table = 4 };

struct LuaValue {
    LuaKind kind = LuaKind::Nil;
    bool boolValue = false;
    double numberValue = 0;  // 0 when the literal is not a finite number
    // A string's decoded bytes; a number's literal exactly as written
    // ("0.50", "-5", "1e3"); empty otherwise.
    std::string text;
    std::vector<LuaValue> items;                              // positional entries, in source order
    std::vector<std::pair<std::string, LuaValue>> fields;     // keyed entries, in source order, repeats kept

    // The first keyed entry with that key, byte for byte; null when none
    // (items are never searched).
    const LuaValue* field(const std::string& key) const;
    // The text of the first entry with that key when it is a string or a
    // number; def otherwise.
    std::string str(const std::string& key, const std::string& def) const;
    // The value of the first entry with that key when it is a number; def
    // otherwise (a string of digits is not converted).
    double number(const std::string& key, double def) const;

    // Special members and comparison defined after the class: the member
    // lists need the complete type.
    LuaValue();
    LuaValue(const LuaValue&);
    LuaValue(LuaValue&&) noexcept;
    LuaValue& operator=(const LuaValue&);
    LuaValue& operator=(LuaValue&&) noexcept;
    ~LuaValue();
    bool operator==(const LuaValue& o) const;
};

inline LuaValue::LuaValue() = default;
inline LuaValue::LuaValue(const LuaValue&) = default;
inline LuaValue::LuaValue(LuaValue&&) noexcept = default;
inline LuaValue& LuaValue::operator=(const LuaValue&) = default;
inline LuaValue& LuaValue::operator=(LuaValue&&) noexcept = default;
inline LuaValue::~LuaValue() = default;

// Parses the whole text: an optional "name =", one table, blanks and "--"
// line comments. On success *out (when not null) becomes the table and
// *error is untouched. On failure *out is untouched and *error (when not
// null) is "table Lua illisible : " + the first failure + " (position N)",
// N its byte offset from 0. Tables nest 32 levels at most and hold a
// million entries at most, all tables together.
bool parseLua(const std::string& text, LuaValue* out, std::string* error);

}  // namespace vantorel::lrcat
