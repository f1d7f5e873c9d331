#pragma once
// Internal to the catalogue: resolution of keyword paths on a raw connection,
// shared by the keyword methods and the catalogue merge. Nothing here locks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace vantorel {

// Names of a keyword path from the root down: "/" and "|" both separate,
// spaces at either end of a name are dropped, empty names are skipped
// (" Voyage | Italie/ " gives {"Voyage", "Italie"}). Pure.
std::vector<std::string> splitKeywordPath(const std::string& path);

// Finds each name of the path under the previous one (the first at the top
// level, parent -1), inserting the missing ones, and returns the id of the
// last. Nothing for a path without names or when a lookup or an insert fails;
// keywords made before a failure stay unless the caller's transaction rolls
// back. The caller holds the catalogue mutex and, for several names, a write
// transaction.
std::optional<std::int64_t> ensureKeywordPathUnlocked(sqlite3* db, const std::string& path);

}  // namespace vantorel
