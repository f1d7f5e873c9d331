/*
 * Converts single JSON members to and from C++ values for the group readers and writers. The
 * strict readers look up the key and hand a present value to a converter that throws on the wrong
 * kind; the lenient ones test the kind first, so the same converters cannot throw for them. Text
 * passes through a reversible escape, so that a string of arbitrary bytes survives a write and a
 * read.
 */
#include "engine/model/json_fields.h"

#include <cmath>
#include <limits>

#include "engine/model/base64.h"

namespace vantorel::engine::jsonio {

namespace {

const Json& emptyObject() {
    // One shared static object, so the pointer group() returns for an absent key stays valid after
    // the call and the readers find no key in it.
    static const Json kEmpty = Json::object();
    return kEmpty;
}

// Marks a text stored as Base64 because its bytes are not valid UTF-8 (or
// because it starts with this very character). NUL never occurs in a path.
constexpr char kRawTextMark = '\0';

}  // namespace

const Json* group(const Json& parent, const char* key) {
    const auto it = parent.find(key);
    if (it == parent.end()) return &emptyObject();
    return it->is_object() ? &*it : nullptr;
}

double toDouble(const Json& v) {
    if (!v.is_number()) throw WrongKind();
    return v.get<double>();
}

int toInt(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    // True for signed and unsigned integers alike. The unsigned ones are split off first, because
    // a value above the int64_t maximum would not survive the signed read below.
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            return u > uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(u);
        }
        const auto i = v.get<int64_t>();
        if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return int(i);
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // The negated comparison also catches NaN, which becomes the smallest int instead of
        // reaching the cast, where it would be undefined behaviour.
        if (!(d >= double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
        if (d > double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
        return int(d);
    }
    throw WrongKind();
}

std::string toText(const Json& v) {
    if (!v.is_string()) throw WrongKind();
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty() || s[0] != kRawTextMark) return s;
    std::vector<uint8_t> bytes;
    // A marked text that does not decode is returned as stored, mark included, rather than
    // refused.
    if (!base64Decode(std::string_view(s).substr(1), &bytes)) return s;
    return std::string(bytes.begin(), bytes.end());
}

double readDouble(const Json& obj, const char* key, double fallback) {
    const auto it = obj.find(key);
    // A JSON null counts as present here, so it throws instead of giving the fallback; the other
    // strict readers do the same.
    return it == obj.end() ? fallback : toDouble(*it);
}

int readInt(const Json& obj, const char* key, int fallback) {
    const auto it = obj.find(key);
    return it == obj.end() ? fallback : toInt(*it);
}

bool readBool(const Json& obj, const char* key, bool fallback) {
    const auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_boolean()) throw WrongKind();
    return it->get<bool>();
}

std::string readText(const Json& obj, const char* key, const std::string& fallback) {
    const auto it = obj.find(key);
    return it == obj.end() ? fallback : toText(*it);
}

double readDoubleLenient(const Json& obj, const char* key, double fallback) {
    const auto it = obj.find(key);
    return it != obj.end() && it->is_number() ? it->get<double>() : fallback;
}

int readIntLenient(const Json& obj, const char* key, int fallback) {
    const auto it = obj.find(key);
    // Booleans are let through because toInt accepts them: true reads as 1.
    return it != obj.end() && (it->is_number() || it->is_boolean()) ? toInt(*it) : fallback;
}

bool readBoolLenient(const Json& obj, const char* key, bool fallback) {
    const auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string readTextLenient(const Json& obj, const char* key, const std::string& fallback) {
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? toText(*it) : fallback;
}

Json doubleValue(double v, double fallback) {
    // A non-finite fallback is replaced by 0, so the result is finite whatever is passed in.
    return Json(std::isfinite(v) ? v : (std::isfinite(fallback) ? fallback : 0.0));
}

Json textValue(const std::string& s) {
    // Invalid UTF-8 must not reach the JSON value, since the library's serialiser throws on it by
    // default. A valid text that begins with the mark is encoded too, otherwise toText would take
    // it for Base64.
    if (isValidUtf8(s) && (s.empty() || s[0] != kRawTextMark)) return Json(s);
    return Json(std::string(1, kRawTextMark) + base64Encode(s));
}

void putDouble(Json& obj, const char* key, double v, double fallback) { obj[key] = doubleValue(v, fallback); }
void putInt(Json& obj, const char* key, int v) { obj[key] = v; }
void putBool(Json& obj, const char* key, bool v) { obj[key] = v; }
void putText(Json& obj, const char* key, const std::string& s) { obj[key] = textValue(s); }

bool isValidUtf8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // Reached by a stray continuation byte (0x80 to 0xBF) or a lead byte from 0xF8 up.
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // text is refused without reading past it.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

}  // namespace vantorel::engine::jsonio
