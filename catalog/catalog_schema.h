#pragma once
// Internal: the catalogue's migration table, exposed to the catalogue's own
// .cpp files and to the test catalogue generator (which builds files at older
// versions from it).

#include <cstdint>
#include <span>

namespace vantorel::schema {

// What a migration does besides running its SQL text.
enum class MigrationStep : std::uint8_t {
    Sql,                 // run the text
    RecordOnly,          // record the version without running the text
    ExternalisePayloads, // run the text, then move stored payloads out of line
    UniqueHash,          // run the text, then add photos.unique_hash when missing
};

struct Migration {
    std::int32_t version;
    const char* sql;
    MigrationStep step;
};

// The bookkeeping table, created before the first migration.
inline constexpr const char* kCreateSchemaMigrations =
    "CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY,applied_at TEXT NOT NULL "
    "DEFAULT (strftime('%Y-%m-%dT%H:%M:%S','now')));";

// Versions 1 to 21 in order.
std::span<const Migration> migrations();

}  // namespace vantorel::schema
