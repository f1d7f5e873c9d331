#include "upkeep/sync_record.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace vantorel::sync {

namespace {

using nlohmann::json;

constexpr const char* kFieldNames[] = {"rating",  "flag",      "colorLabel", "title",        "caption",
                                       "creator", "copyright", "keywords",   "developParams"};

// A well-formed UTF-8 sequence (no overlong forms, surrogates or code
// points past U+10FFFF), as the JSON library's writer accepts it.
bool validUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + std::size_t(len) >= n) return false;  // the sequence runs past the end
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (int k = 2; k <= len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        i += std::size_t(len) + 1;
    }
    return true;
}

// The JSON library's string form (no ASCII escaping of other characters);
// a text that is not valid UTF-8 is written as the library writes it with
// U+FFFD in place of the bad bytes.
void appendString(std::string& out, const std::string& s) {
    if (!validUtf8(s)) {
        out += json(s).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    out += '"';
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c <= 0x1F) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void indent(std::string& out, int level) { out.append(std::size_t(level) * 2, ' '); }

void member(std::string& out, int level, const char* name) {
    indent(out, level);
    out += '"';
    out += name;
    out += "\": ";
}

// Reads an integer member as the format allows it (any number, a fraction
// cut off, or a boolean); false for another type or a number out of range.
bool readInteger(const json& v, std::int64_t* out) {
    if (v.is_boolean()) {
        *out = v.get<bool>() ? 1 : 0;
    } else if (v.is_number_integer() && !v.is_number_unsigned()) {
        *out = v.get<std::int64_t>();
    } else if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return false;
        *out = std::int64_t(u);
    } else if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return false;
        *out = std::int64_t(d);
    } else {
        return false;
    }
    return true;
}

// A string member, or its default when absent; false for another type.
bool readText(const json& obj, const char* name, std::string* out) {
    const auto it = obj.find(name);
    if (it == obj.end()) return true;
    if (!it->is_string()) return false;
    *out = it->get_ref<const std::string&>();
    return true;
}

bool echecLecture(std::string* error) {
    if (error) *error = kUnreadableSyncFile;
    return false;
}

}  // namespace

const std::vector<Field>& kAllFields() {
    static const std::vector<Field> fields = {Field::Rating,  Field::Flag,      Field::ColorLabel,
                                              Field::Title,   Field::Caption,   Field::Creator,
                                              Field::Copyright, Field::Keywords, Field::DevelopParams};
    return fields;
}

std::string fieldName(Field field) {
    const auto i = static_cast<std::int32_t>(field);
    if (i < 0 || i > 8) return {};
    return kFieldNames[i];
}

bool fieldFromName(const std::string& name, Field* out) {
    for (std::int32_t i = 0; i <= 8; ++i)
        if (name == kFieldNames[i]) {
            if (out) *out = static_cast<Field>(i);
            return true;
        }
    return false;
}

const std::string& fieldDefault(Field field) {
    static const std::string zero = "0", empty, array = "[]", object = "{}";
    switch (field) {
        case Field::Rating:
        case Field::Flag: return zero;
        case Field::Keywords: return array;
        case Field::DevelopParams: return object;
        default: return empty;
    }
}

std::string stableKey(const std::string& fileName, std::int64_t fileSize, const std::string& capturedAt) {
    std::string key;
    key.reserve(fileName.size() + capturedAt.size() + 22);
    key += fileName;
    key += '|';
    key += std::to_string(fileSize);
    key += '|';
    key += capturedAt;
    return key;
}

std::string MachineDelta::toJson() const {
    // Written directly rather than through a document: a machine file of a
    // large catalogue is hundreds of megabytes. The bytes are those of the
    // JSON library's dump with an indentation of 2 (the tests compare them).
    std::string out;
    std::size_t guess = 128;
    for (const auto& [key, photo] : photos) {
        guess += key.size() + photo.fileName.size() + photo.capturedAt.size() + 120;
        for (const auto& [f, value] : photo.fields) guess += value.v.size() + value.t.size() + 64;
    }
    out.reserve(guess);
    out += "{\n";
    member(out, 1, "machineId");
    appendString(out, machineId);
    out += ",\n";
    member(out, 1, "photos");
    if (photos.empty()) {
        out += "{}";
    } else {
        out += "{\n";
        bool firstPhoto = true;
        for (const auto& [key, photo] : photos) {
            if (!firstPhoto) out += ",\n";
            firstPhoto = false;
            indent(out, 2);
            appendString(out, key);
            out += ": {\n";
            member(out, 3, "capturedAt");
            appendString(out, photo.capturedAt);
            out += ",\n";
            member(out, 3, "fields");
            // Field names in byte order, not in enumeration order.
            std::map<std::string, const FieldValue*> sorted;
            for (const auto& [f, value] : photo.fields)
                if (!value.t.empty() && !fieldName(f).empty()) sorted.emplace(fieldName(f), &value);
            if (sorted.empty()) {
                out += "{}";
            } else {
                out += "{\n";
                bool firstField = true;
                for (const auto& [name, value] : sorted) {
                    if (!firstField) out += ",\n";
                    firstField = false;
                    indent(out, 4);
                    appendString(out, name);
                    out += ": {\n";
                    member(out, 5, "t");
                    appendString(out, value->t);
                    out += ",\n";
                    member(out, 5, "v");
                    appendString(out, value->v);
                    out += '\n';
                    indent(out, 4);
                    out += '}';
                }
                out += '\n';
                indent(out, 3);
                out += '}';
            }
            out += ",\n";
            member(out, 3, "fileName");
            appendString(out, photo.fileName);
            out += ",\n";
            member(out, 3, "fileSize");
            out += std::to_string(photo.fileSize);
            out += '\n';
            indent(out, 2);
            out += '}';
        }
        out += '\n';
        indent(out, 1);
        out += '}';
    }
    out += ",\n";
    member(out, 1, "schema");
    out += std::to_string(schema);
    out += ",\n";
    member(out, 1, "updatedAt");
    appendString(out, updatedAt);
    out += "\n}";
    return out;
}

bool MachineDelta::fromJson(const std::string& text, MachineDelta* out, std::string* error) {
    json doc = json::parse(text, nullptr, false, false);
    if (doc.is_discarded() || !doc.is_object()) return echecLecture(error);
    MachineDelta read;
    if (const auto it = doc.find("schema"); it != doc.end()) {
        std::int64_t schema = 1;
        if (!readInteger(*it, &schema) || schema < std::numeric_limits<std::int32_t>::min() ||
            schema > std::numeric_limits<std::int32_t>::max())
            return echecLecture(error);
        read.schema = std::int32_t(schema);
    }
    if (!readText(doc, "machineId", &read.machineId) || !readText(doc, "updatedAt", &read.updatedAt))
        return echecLecture(error);
    const auto photos = doc.find("photos");
    if (photos != doc.end() && photos->is_object()) {
        for (auto& [key, value] : photos->items()) {
            if (!value.is_object()) continue;
            PhotoDelta photo;
            if (!readText(value, "fileName", &photo.fileName) || !readText(value, "capturedAt", &photo.capturedAt))
                return echecLecture(error);
            if (const auto size = value.find("fileSize"); size != value.end())
                if (!readInteger(*size, &photo.fileSize)) return echecLecture(error);
            const auto fields = value.find("fields");
            if (fields != value.end() && fields->is_object()) {
                for (auto& [name, entry] : fields->items()) {
                    Field f;
                    if (!fieldFromName(name, &f) || !entry.is_object()) continue;
                    FieldValue fv;
                    if (!readText(entry, "v", &fv.v) || !readText(entry, "t", &fv.t)) return echecLecture(error);
                    if (!fv.t.empty()) photo.fields[f] = std::move(fv);
                }
            }
            read.photos.emplace_hint(read.photos.end(), key, std::move(photo));
        }
    }
    doc = json();  // the document's strings go before the record is handed over
    if (out) *out = std::move(read);
    return true;
}

std::string conflictsToJson(const std::vector<ConflictEntry>& entries) {
    json array = json::array();
    for (const ConflictEntry& e : entries) {
        array.push_back({{"photoKey", e.photoKey},
                         {"fileName", e.fileName},
                         {"field", fieldName(e.field)},
                         {"resolution", e.resolution == ConflictEntry::RemoteWins ? "remote-wins" : "local-kept"},
                         {"keptValue", e.keptValue},
                         {"discardedValue", e.discardedValue},
                         {"remoteMachine", e.remoteMachine},
                         {"ts", e.ts},
                         {"resolvedAt", e.resolvedAt}});
    }
    return array.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace vantorel::sync
