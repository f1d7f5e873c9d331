/*
 * Gives a test its own SQLite database: the constructor creates the schema, exec inserts rows, and
 * ids runs a compiled condition and returns the photos it selects. Failures in exec and ids become
 * non-fatal gtest failures carrying the statement, so a broken condition is not mistaken for one
 * that matches nothing. The content lasts as long as the object that holds the connection.
 */
#pragma once
// An in-memory database holding the tables that compiled search and rule
// conditions read, with the column definitions of the catalogue schema, for
// running conditions against a handful of rows.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "catalog/sql_condition.h"

namespace vantorel::testcond {

// SQLite computes stem and dir_path, so an INSERT must not name them. For '/p/a/x.nef' with
// file_name 'x.nef' and ext 'nef', stem keeps 5 - 3 - 1 = 1 character, 'x', and dir_path is
// '/p/a/', final slash included.
inline constexpr const char* kConditionSchema = R"SQL(
CREATE TABLE photos(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  file_path TEXT NOT NULL,
  file_name TEXT NOT NULL,
  ext TEXT NOT NULL,
  captured_at TEXT,
  camera_make TEXT NOT NULL DEFAULT '',
  camera_model TEXT NOT NULL DEFAULT '',
  lens TEXT NOT NULL DEFAULT '',
  iso REAL NOT NULL DEFAULT 0,
  aperture REAL NOT NULL DEFAULT 0,
  shutter REAL NOT NULL DEFAULT 0,
  focal_len REAL NOT NULL DEFAULT 0,
  width INTEGER NOT NULL DEFAULT 0,
  height INTEGER NOT NULL DEFAULT 0,
  orientation INTEGER NOT NULL DEFAULT 1,
  rating INTEGER NOT NULL DEFAULT 0 CHECK(rating BETWEEN 0 AND 5),
  flag INTEGER NOT NULL DEFAULT 0 CHECK(flag IN (-1,0,1)),
  color_label TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL DEFAULT '',
  caption TEXT NOT NULL DEFAULT '',
  copyright TEXT NOT NULL DEFAULT '',
  creator TEXT NOT NULL DEFAULT '',
  stem TEXT GENERATED ALWAYS AS (CASE WHEN length(ext) > 0
        THEN lower(substr(file_name, 1, length(file_name) - length(ext) - 1))
        ELSE lower(file_name) END) VIRTUAL,
  dir_path TEXT GENERATED ALWAYS AS (substr(file_path, 1, length(file_path) - length(file_name))) VIRTUAL);
CREATE TABLE develop_history(id INTEGER PRIMARY KEY AUTOINCREMENT,
  photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE, label TEXT NOT NULL DEFAULT '',
  params_json TEXT NOT NULL);
CREATE TABLE collections(id INTEGER PRIMARY KEY AUTOINCREMENT, parent_id INTEGER NOT NULL DEFAULT -1,
  name TEXT NOT NULL, kind INTEGER NOT NULL DEFAULT 0 CHECK(kind IN (0,1,2)), rules_json TEXT NOT NULL DEFAULT '');
CREATE TABLE collection_photos(collection_id INTEGER NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
  photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE, PRIMARY KEY(collection_id, photo_id));
CREATE TABLE keywords(id INTEGER PRIMARY KEY AUTOINCREMENT, parent_id INTEGER NOT NULL DEFAULT -1,
  name TEXT NOT NULL, UNIQUE(parent_id, name));
CREATE TABLE photo_keywords(photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE,
  keyword_id INTEGER NOT NULL REFERENCES keywords(id) ON DELETE CASCADE, PRIMARY KEY(photo_id, keyword_id));
)SQL";

class ConditionDb {
public:
    ConditionDb() {
        // Each open of ":memory:" makes a separate empty database, so two objects share no rows.
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) ADD_FAILURE() << "in-memory database refused";
        exec(kConditionSchema);
    }
    ~ConditionDb() { sqlite3_close(db_); }
    // The object owns the handle; a copy would close it a second time.
    ConditionDb(const ConditionDb&) = delete;
    ConditionDb& operator=(const ConditionDb&) = delete;

    void exec(const std::string& sql) {
        char* msg = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
            ADD_FAILURE() << (msg ? msg : "?") << "\n" << sql;
        }
        // sqlite3_free accepts null, so success and failure both pass here.
        sqlite3_free(msg);
    }

    // Ids of the photos matching the condition, ascending. A condition that
    // does not prepare, or whose placeholder count differs from its values,
    // fails the test.
    std::vector<std::int64_t> ids(const SqlCondition& c) {
        std::vector<std::int64_t> out;
        const std::string sql = "SELECT id FROM photos WHERE " + c.sql + " ORDER BY id;";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
            return out;
        }
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that yields a
        // vector.
        EXPECT_EQ(std::size_t(sqlite3_bind_parameter_count(st)), c.params.size()) << sql;
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            // Placeholders are numbered from 1, hence i + 1. Numbers are bound as text too;
            // compared directly with a numeric column, they are converted by that column's
            // affinity.
            sqlite3_bind_text(st, int(i + 1), c.params[i].c_str(), int(c.params[i].size()), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
        // The loop also stops on an error, and the last code tells a finished result from one cut
        // short.
        if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
        sqlite3_finalize(st);
        return out;
    }

    // The table name is pasted into the text because SQLite cannot bind identifiers. The result is
    // -1 when no row comes back, which stays distinct from 0 for an empty table.
    std::int64_t count(const char* table) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = std::string("SELECT COUNT(*) FROM ") + table + ";";
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
        const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
};

using Ids = std::vector<std::int64_t>;

}  // namespace vantorel::testcond
