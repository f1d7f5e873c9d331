#pragma once
// Catalogue files built in code for tests and benchmarks: synthetic libraries
// at the current schema, files at older schema versions, and damaged files.
// Rows are written with plain prepared SQL on a connection of our own.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "catalog/photo_record.h"

namespace vantorel::testsupport {

// A fresh folder, removed with its content: under /dev/shm when it is
// writable, else under the system temporary folder.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A raw SQLite connection for building and inspecting files from outside the
// catalogue (no WAL switch, no migration).
class RawDb {
public:
    explicit RawDb(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    bool ok() const { return db_ != nullptr; }
    sqlite3* get() const { return db_; }
    // sqlite3_exec; *error receives SQLite's message.
    bool exec(const std::string& sql, std::string* error = nullptr);
    // First column of the first row as integer / text; 0 or "" without a row.
    std::int64_t integer(const std::string& sql);
    std::string text(const std::string& sql);
    // Inserts a master photo with the given develop text; returns its id or -1.
    std::int64_t insertPhoto(const std::string& filePath, const std::string& developParams = "{}");

private:
    sqlite3* db_ = nullptr;
};

// Shape of a synthetic library. The defaults are the benchmark library.
struct SyntheticLibrary {
    int photos = 100000;
    int folders = 200;
    int cameras = 20;
    int developPercent = 30;  // photos with a develop text (masks included)
    int maskPercent = 5;      // of all photos: develop texts carrying brush masks
    std::size_t developBytes = 3000;
    std::size_t maskBytes = 50000;
    int keywordLinks = 10000;
    int keywords = 300;
    int stacks = 500;         // three photos each, clamped to the photos available
    std::uint32_t seed = 1;
};

// Photo records as an importer hands them to Catalog::addPhotosBatch: `count`
// files numbered from firstIndex under root (absolute, no trailing "/"), ten
// folders per thousand photos, camera bodies and shooting data as in
// generateCatalog. The files do not exist. Deterministic in seed.
std::vector<PhotoRecord> syntheticPhotoRecords(int count, int firstIndex, const std::string& root,
                                               std::uint32_t seed);

// Creates the file through Catalog::open (current schema) and fills it in one
// transaction. False with a message on any failure.
bool generateCatalog(const std::string& path, const SyntheticLibrary& shape, std::string* error);

// An empty catalogue at the current schema, created and migrated on the
// first call, closed (no journal left beside it) and kept for the process:
// fixtures copy it rather than run every migration again. Empty when it could
// not be made.
const std::string& emptyCurrentCatalog();

// An empty catalogue at an older schema version (0 to 20): the migration
// table's first `version` entries applied and recorded, without WAL.
bool createCatalogAtVersion(const std::string& path, int version, std::string* error);

// A compact develop text ("v" 1) of about approxBytes bytes: tone settings and
// curves, plus brush masks when withMasks is set. Deterministic in seed.
std::string syntheticDevelopText(std::uint32_t seed, std::size_t approxBytes, bool withMasks);

// exactly `bytes` characters of Base64 text (no padding), deterministic in seed.
std::string syntheticBase64(std::size_t bytes, std::uint32_t seed);

// Overwrites `count` pages from the 1-based page `firstPage` with zeros (page
// size read from the file header).
bool zeroPages(const std::string& path, int firstPage, int count, std::string* error);
bool truncateFile(const std::string& path, std::uintmax_t bytes, std::string* error);
bool writeFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace vantorel::testsupport
