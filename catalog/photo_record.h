#pragma once
// Value records exchanged with the catalogue's photo and develop methods. Plain
// copyable values: a record does not follow later changes of its row, and may
// be handed to any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/develop_text.h"
#include "catalog/shared_text.h"

namespace vantorel {

namespace resources {
class CatalogResources;
}

// One row of `photos`. Texts are UTF-8; a NULL text column reads as empty.
// Texts are shared immutable values (shared_text.h) and the develop text of a
// listed record may be read on first use (develop_text.h): copies are cheap
// and a list of a hundred thousand records stays small.
struct PhotoRecord {
    std::int64_t id = -1;           // -1: no photo
    SharedText file_path;           // absolute once read from a catalogue
    SharedText file_name;           // last component of the path
    SharedText ext;                 // without the dot, stored in lower case
    std::int64_t file_size = 0;     // bytes
    SharedText captured_at;         // "AAAA-MM-JJTHH:MM:SS", empty when unknown
    SharedText imported_at;         // UTC, whole seconds
    SharedText camera_make;
    SharedText camera_model;
    SharedText lens;
    float iso = 0;
    float aperture = 0;             // f-number
    float shutter = 0;              // seconds
    float focal_len = 0;            // millimetres
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t orientation = 1;   // EXIF orientation
    std::int32_t rating = 0;        // 0 to 5
    std::int32_t flag = 0;          // -1 rejected, 0 none, 1 picked
    SharedText color_label;
    DevelopText develop_params;     // develop JSON, payloads rehydrated ("{}" by default)
    bool has_jpeg = false;          // RAW with a JPEG/HEIC twin; only the filtered list sets it
    std::int64_t master_id = -1;    // a virtual copy holds its master's id
    SharedText copy_name;
    std::int64_t stack_id = -1;
    std::int32_t stack_pos = 0;
    std::int32_t stack_size = 0;    // photos sharing stack_id, 0 outside a stack
    SharedText title;
    SharedText caption;
    SharedText copyright;
    SharedText creator;
    double blur_var = -1;           // -1: not measured
    // The photo's keyword paths ("Lieux/France/Paris"), for a reader that
    // asked for them (Catalog::keywordPathsForPhoto: an export's); empty
    // in the records the catalogue lists.
    std::vector<std::string> keyword_paths;
    // Resource binding of the catalogue that produced the record (null outside
    // a restored catalogue); copies share it.
    std::shared_ptr<const resources::CatalogResources> resources;
};

// IPTC text fields of a photo, and the choice of which of them to write.
struct IptcFields {
    std::string title;
    std::string caption;
    std::string copyright;
    std::string creator;
};

// What a set of photos holds in its IPTC text fields: the number of photos
// found, and each field's value where all of them hold the same one (empty
// where they differ).
struct IptcCommon {
    std::int64_t photos = 0;
    std::optional<std::string> title;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    std::optional<std::string> creator;
};

struct IptcMask {
    bool title = false;
    bool caption = false;
    bool copyright = false;
    bool creator = false;
};

// Records that Catalog exposes under its own scope (Catalog::FlagChange...).
namespace catalog_records {

struct FlagChange {
    std::int64_t photoId = -1;
    std::int32_t expectedFlag = 0;  // the flag the photo must still have
    std::int32_t newFlag = 0;
};

// One input record of a batch insertion.
struct BatchInsertItem {
    std::int64_t id = -1;
    bool existing = false;  // a master photo with this path was already there
    std::string error;      // empty when the record was stored or found
};

struct BatchInsertResult {
    std::vector<BatchInsertItem> items;  // one per input record, same order
    std::int64_t inserted = 0;
    std::int64_t existing = 0;
    std::int64_t failed = 0;
    bool ok = false;  // the batch committed (single records may still have failed)
};

struct FolderCount {
    std::string dir_path;  // as stored, with its final separator
    std::int64_t count = 0;
};

// One photo of setDevelopParamsWithHistoryBatch.
struct DevelopHistoryWrite {
    std::int64_t photoId = -1;
    std::string json;          // the new develop text
    std::string expectedJson;  // the text the photo must still have
};

enum class DevelopWriteOutcome : std::int32_t {
    Written = 0,  // stored with its step, committed
    Changed = 1,  // the stored text was not expectedJson, or the row is gone: nothing written
    Failed = 2,   // refused or failed (the commit included): nothing written
};

// One step of a photo's develop history.
struct DevelopHistoryEntry {
    std::int64_t id = -1;
    std::string created_at;
    std::string label;
    std::string params_json;  // rehydrated
};

// Summary of the camera-rendering profile object carried in a develop text.
struct ResumeProfilBoitier {
    std::string fingerprint;  // SHA-256 of the object text, 64 lower-case hex digits
    std::int64_t bytes = 0;   // length of the object text
    std::string model;
    std::string origine;
    std::int32_t version = 0;
};

}  // namespace catalog_records

}  // namespace vantorel
