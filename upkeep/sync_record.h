#pragma once
// The records machines exchange through the sync folder: the nine
// synchronised fields of a photo, one machine's file (every photo it lists,
// each value with the time this machine first saw it), and the conflicts a
// merge resolved. Plain values, one thread at a time; texts are UTF-8.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vantorel::sync {

// The synchronised fields, in the order every loop visits them. Creator
// comes before copyright, unlike the catalogue's columns.
enum class Field : std::int32_t {
    Rating = 0,         // "0".."5"
    Flag = 1,           // "-1", "0", "1"
    ColorLabel = 2,
    Title = 3,
    Caption = 4,
    Creator = 5,
    Copyright = 6,
    Keywords = 7,       // compact JSON array of sorted, unique paths
    DevelopParams = 8,  // compact JSON of the develop settings
};

// The nine fields in order; created once, read-only.
const std::vector<Field>& kAllFields();
// "rating", "flag", ...; empty outside 0..8.
std::string fieldName(Field field);
// Exact, case-sensitive; `out` untouched when false.
bool fieldFromName(const std::string& name, Field* out);
// The text a photo holds when the field was never set ("0", "[]", "{}" or empty).
const std::string& fieldDefault(Field field);

// name|size|capture, joined without escaping.
std::string stableKey(const std::string& fileName, std::int64_t fileSize, const std::string& capturedAt);

struct FieldValue {
    std::string v;
    std::string t;  // nowIso form; empty: never stamped (never written)
};

struct PhotoDelta {
    std::string fileName;
    std::int64_t fileSize = 0;
    std::string capturedAt;
    std::map<Field, FieldValue> fields;
    std::string key() const { return stableKey(fileName, fileSize, capturedAt); }
};

struct MachineDelta {
    std::int32_t schema = 1;
    std::string machineId;
    std::string updatedAt;
    std::map<std::string, PhotoDelta> photos;  // by stable key

    // The file's text: two-space indentation, members in byte order, no final
    // line break.
    std::string toJson() const;
    // False with "fichier de synchronisation illisible (JSON invalide)" for a
    // text that is not a JSON object, or whose members have another type than
    // the one read; `out` (may be null) is then left as it was.
    static bool fromJson(const std::string& text, MachineDelta* out, std::string* error);
};

struct ConflictEntry {
    enum Resolution : std::int32_t { RemoteWins = 0, LocalKept = 1 };
    std::string photoKey;
    std::string fileName;
    Field field = Field::Rating;
    Resolution resolution = RemoteWins;
    std::string keptValue;
    std::string discardedValue;
    std::string remoteMachine;
    std::string ts;
    std::string resolvedAt;
};

// The conflicts array's text ("[]" for none), in the machine file's form.
std::string conflictsToJson(const std::vector<ConflictEntry>& entries);

// The message of an unreadable sync file.
inline constexpr const char* kUnreadableSyncFile = "fichier de synchronisation illisible (JSON invalide)";

}  // namespace vantorel::sync
