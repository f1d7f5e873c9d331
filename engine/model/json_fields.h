#pragma once
// Internal to the develop record: the per-member readers and writers that
// every group of the develop JSON text uses. Include only from .cpp files.

#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>

namespace vantorel::engine {
struct DevelopParams;
struct SettingField;
}

namespace vantorel::engine::jsonio {

// Objects keep their keys in a std::map: written in byte order.
using Json = nlohmann::json;

// A strictly read member holds another JSON kind: the whole text is refused.
struct WrongKind : std::runtime_error {
    WrongKind() : std::runtime_error("wrong JSON kind") {}
};

// A member holds a value no photo gives: the whole text is refused, the
// reason (French) in what().
struct OutOfRange : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The object under key: an empty object when the key is absent, null when the
// value is of another kind (the caller then leaves the whole group at its
// defaults).
const Json* group(const Json& parent, const char* key);

// Strict readers: absent key -> fallback; present with another kind -> WrongKind.
// double: any number. int: any number (floating truncated toward zero,
// clamped to the int range) or a boolean. bool: a boolean. text: a string.
double readDouble(const Json& obj, const char* key, double fallback);
int readInt(const Json& obj, const char* key, int fallback);
bool readBool(const Json& obj, const char* key, bool fallback);
std::string readText(const Json& obj, const char* key, const std::string& fallback);

// Lenient readers: the value is taken only when of the right kind, otherwise
// the fallback, never an error.
double readDoubleLenient(const Json& obj, const char* key, double fallback);
int readIntLenient(const Json& obj, const char* key, int fallback);
bool readBoolLenient(const Json& obj, const char* key, bool fallback);
std::string readTextLenient(const Json& obj, const char* key, const std::string& fallback);

// Conversions of one JSON value, for array elements.
double toDouble(const Json& v);          // WrongKind unless a number
int toInt(const Json& v);                // WrongKind unless a number or boolean
std::string toText(const Json& v);       // WrongKind unless a string

// Writers. A non-finite double is written as fallback (the field's default):
// the text has no form for it and must stay readable.
Json doubleValue(double v, double fallback);
Json textValue(const std::string& s);
void putDouble(Json& obj, const char* key, double v, double fallback);
void putInt(Json& obj, const char* key, int v);
void putBool(Json& obj, const char* key, bool v);
void putText(Json& obj, const char* key, const std::string& s);

bool isValidUtf8(const std::string& s);

// The rows of a field table (setting_fields.h) in and out of one group
// object, each as its row says. The group forms add or read the object
// under key in root (an object of another kind leaves the fields alone).
void writeFields(Json& obj, const DevelopParams& p, std::span<const SettingField> fields);
void readFields(const Json& obj, DevelopParams& r, std::span<const SettingField> fields);
void writeFieldGroup(Json& root, const DevelopParams& p, const char* key, std::span<const SettingField> fields);
void readFieldGroup(const Json& root, DevelopParams& r, const char* key, std::span<const SettingField> fields);

// The groups' readers and writers, one pair per file of the record.
// Writers add their keys to root; readers read from root into r and throw
// WrongKind on a strictly read member of the wrong kind.
void writeToneColourGroups(const DevelopParams& p, Json& root);
void readToneColourGroups(const Json& root, DevelopParams& r);
void writeLookGroups(const DevelopParams& p, Json& root);
void readLookGroups(const Json& root, DevelopParams& r);
void writeDetailGroups(const DevelopParams& p, Json& root);
void readDetailGroups(const Json& root, DevelopParams& r);
void writeGeometryGroups(const DevelopParams& p, Json& root);
void readGeometryGroups(const Json& root, DevelopParams& r);
void writeAiGroups(const DevelopParams& p, Json& root);
void readAiGroups(const Json& root, DevelopParams& r);
void writeLocalMasks(const DevelopParams& p, Json& root);
void readLocalMasks(const Json& root, DevelopParams& r);
void writeRetouchGroups(const DevelopParams& p, Json& root);
void readRetouchGroups(const Json& root, DevelopParams& r);

}  // namespace vantorel::engine::jsonio
