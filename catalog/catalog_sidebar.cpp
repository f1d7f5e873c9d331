// What the library's side panels read and write in bulk: the sources panel's
// figures, keyword paths counted over a selection, a keyword removed from many
// photos and photos dropped on an album, each write in one transaction.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/keyword_paths.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

constexpr const char* kSidebarBadPathText = "mot-clé illisible : ";
constexpr const char* kSidebarNotManualText = "cette collection ne reçoit pas de photos (collection manuelle introuvable)";

// Counts over the photo table in one scan.
constexpr const char* kSidebarFlagCounts =
    "SELECT COALESCE(SUM(flag = -1), 0), "
    "COALESCE(SUM(flag <> -1 AND imported_at <> '' AND imported_at >= ?1), 0) FROM photos;";

// substr and length count characters; capture times are ASCII.
constexpr const char* kSidebarCaptureMonths =
    "SELECT substr(captured_at, 1, 7) AS p, COUNT(*) FROM photos "
    "WHERE flag <> -1 AND length(captured_at) >= 7 AND substr(captured_at, 5, 1) = '-' "
    "GROUP BY p ORDER BY p;";

// The newest step of each photo is its highest id (developHistory's order).
constexpr const char* kSidebarEditedSince =
    "SELECT h.photo_id FROM develop_history h "
    "JOIN (SELECT MAX(id) AS m FROM develop_history GROUP BY photo_id) l ON h.id = l.m "
    "WHERE h.created_at >= ?1 ORDER BY h.photo_id;";

// kCollectionsKeywordPaths over a list of photos: climbs from every assigned
// keyword to the top; `vus` ends a climb that loops.
constexpr const char* kSidebarKeywordPathCounts =
    "WITH RECURSIVE chemin(id, parent_id, nom, vus) AS ("
    "SELECT k.id, k.parent_id, k.name, ',' || k.id || ',' FROM photo_keywords pk "
    "JOIN keywords k ON k.id = pk.keyword_id WHERE pk.photo_id IN (SELECT value FROM json_each(?1)) "
    "UNION ALL SELECT p.id, p.parent_id, p.name || '/' || c.nom, c.vus || p.id || ',' "
    "FROM keywords p JOIN chemin c ON p.id = c.parent_id "
    "WHERE c.parent_id <> -1 AND instr(c.vus, ',' || p.id || ',') = 0) "
    "SELECT nom, COUNT(*) FROM chemin WHERE parent_id = -1 AND nom IS NOT NULL GROUP BY nom;";

// The false result suits only methods returning bool. Returned from one that yields an optional
// integer, it would convert to an optional holding 0, so those call this and then return nullopt
// themselves.
bool sidebarFail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Each level found by exact name under the previous one; nothing is created.
std::optional<std::int64_t> sidebarFindPathUnlocked(sqlite3* db, const std::string& path) {
    const std::vector<std::string> names = splitKeywordPath(path);
    if (names.empty()) return std::nullopt;
    sqlite::Statement find(db, "SELECT id FROM keywords WHERE parent_id = ?1 AND name = ?2;");
    if (!find.ok()) return std::nullopt;
    // Top-level keywords have parent_id -1. For "Lieux/Paris" the first search is (-1, "Lieux");
    // if that gives 4, the second is (4, "Paris"), and its id is the result.
    std::int64_t parent = -1;
    for (const std::string& name : names) {
        find.reset();
        find.bindInt64(1, parent);
        find.bindText(2, name);
        // One missing level ends the search, so a path known only in part gives nothing rather
        // than its deepest known ancestor. A failed read looks the same.
        if (!find.next()) return std::nullopt;
        parent = find.columnInt64(0);
    }
    return parent;
}

}  // namespace

// Gathers the figures in a local object through three separate reads and hands them over only when
// all have succeeded. Each read takes and releases its own Lecture, so a write may fall between
// two of them.
bool Catalog::sourceCounts(const std::string& since, SourceCounts* out) {
    SourceCounts counts;
    // Empties the caller's object, so figures from an earlier call cannot pass for current ones.
    auto failed = [&] {
        if (out) *out = SourceCounts{};
        return false;
    };
    // Reads only: while a listing holds the catalogue, through the reads'
    // connection.
    {
        const Lecture lecture = this->lecture();
        sqlite3* const db = lecture.db;
        sqlite::Statement st(db, kSidebarFlagCounts);
        if (!st.ok()) return failed();
        // The comparison is between texts, so since must have the same layout as the stored times
        // for text order to be time order.
        st.bindText(1, since);
        // An aggregate without GROUP BY gives one row even on an empty table, so having no row
        // here means an error.
        if (!st.next()) return failed();
        counts.rejected = st.columnInt64(0);
        counts.importedSince = st.columnInt64(1);
    }
    {
        const Lecture lecture = this->lecture();
        sqlite3* const db = lecture.db;
        // Groups by the first seven characters: "2024-05-17T10:00:00" counts under "2024-05".
        // Photos flagged -1 are left out, as are dates too short or without a dash in fifth place.
        sqlite::Statement st(db, kSidebarCaptureMonths);
        if (!st.ok()) return failed();
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) counts.capturePrefixes.emplace_back(st.columnText(0), st.columnInt64(1));
        if (rc != SQLITE_DONE) return failed();
    }
    {
        const Lecture lecture = this->lecture();
        sqlite3* const db = lecture.db;
        // Only a photo's newest step is compared with since, so a photo edited many times appears
        // once, and the list comes out in id order.
        sqlite::Statement st(db, kSidebarEditedSince);
        if (!st.ok()) return failed();
        st.bindText(1, since);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) counts.editedSince.push_back(st.columnInt64(0));
        if (rc != SQLITE_DONE) return failed();
    }
    if (out) *out = std::move(counts);
    return true;
}

std::optional<std::int64_t> Catalog::findKeywordPath(const std::string& path) {
    std::lock_guard lock(mutex);
    return sidebarFindPathUnlocked(db, path);
}

// Removes only the keyword at the end of the path; links to its ancestors or descendants stay.
bool Catalog::unassignKeywordBatch(const std::vector<std::int64_t>& photoIds, const std::string& path,
                                   std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    if (splitKeywordPath(path).empty()) return sidebarFail(error, kSidebarBadPathText + path);
    sqlite::Transaction tx(db);
    if (!tx.ok()) return sidebarFail(error, tx.error());
    // Searched inside the transaction, so the id found and the deletion belong to the same state
    // of the catalogue.
    const std::optional<std::int64_t> keywordId = sidebarFindPathUnlocked(db, path);
    // An unknown path is not an error: no photo can carry it, so the empty transaction is
    // committed and the result is true.
    if (keywordId) {
        sqlite::Statement st(db,
                             "DELETE FROM photo_keywords WHERE keyword_id = ?1 "
                             "AND photo_id IN (SELECT value FROM json_each(?2));");
        if (!st.ok()) return sidebarFail(error, sqlite::lastError(db));
        st.bindInt64(1, *keywordId);
        // The ids travel as one JSON array in a single parameter, so the statement stays the same
        // however many photos are selected.
        st.bindText(2, sqlite::idsJson(photoIds));
        if (!st.done()) return sidebarFail(error, sqlite::lastError(db));
    }
    return tx.commit(error);
}

// Returns how many distinct photos of the list are in the collection afterwards, including those
// already there. With 5, 5, 8 and an unknown 99, and 5 already a member, it inserts 8 and returns
// 2.
std::optional<std::int64_t> Catalog::addToCollectionBatch(std::int64_t collectionId,
                                                          const std::vector<std::int64_t>& photoIds,
                                                          std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return std::nullopt;
    sqlite::Transaction tx(db);
    if (!tx.ok()) {
        sidebarFail(error, tx.error());
        return std::nullopt;
    }
    {
        sqlite::Statement st(db, "SELECT kind FROM collections WHERE id = ?1;");
        if (!st.ok()) {
            sidebarFail(error, sqlite::lastError(db));
            return std::nullopt;
        }
        st.bindInt64(1, collectionId);
        // An unknown collection and one of another kind get the same refusal, before anything is
        // written.
        if (!st.next() || st.columnInt(0) != kCollectionManual) {
            sidebarFail(error, kSidebarNotManualText);
            return std::nullopt;
        }
    }
    const std::string ids = sqlite::idsJson(photoIds);
    {
        // DISTINCT and OR IGNORE absorb repeated ids and existing members, and EXISTS drops ids
        // without a photo, so none of these fails the batch.
        sqlite::Statement st(db,
                             "INSERT OR IGNORE INTO collection_photos(collection_id, photo_id) "
                             "SELECT DISTINCT ?1, j.value FROM json_each(?2) j "
                             "WHERE EXISTS(SELECT 1 FROM photos p WHERE p.id = j.value);");
        if (!st.ok()) {
            sidebarFail(error, sqlite::lastError(db));
            return std::nullopt;
        }
        st.bindInt64(1, collectionId);
        st.bindText(2, ids);
        if (!st.done()) {
            sidebarFail(error, sqlite::lastError(db));
            return std::nullopt;
        }
    }
    std::int64_t members = 0;
    {
        // Counted by a query because the insert's change count would miss photos that were already
        // members.
        sqlite::Statement st(db,
                             "SELECT COUNT(DISTINCT j.value) FROM json_each(?2) j WHERE EXISTS("
                             "SELECT 1 FROM collection_photos cp WHERE cp.collection_id = ?1 AND cp.photo_id = j.value);");
        if (!st.ok()) {
            sidebarFail(error, sqlite::lastError(db));
            return std::nullopt;
        }
        st.bindInt64(1, collectionId);
        st.bindText(2, ids);
        if (!st.next()) {
            sidebarFail(error, sqlite::lastError(db));
            return std::nullopt;
        }
        members = st.columnInt64(0);
    }
    // The count was taken inside the transaction, so it is returned only once the commit has made
    // it true.
    if (!tx.commit(error)) return std::nullopt;
    return members;
}

// Counts full paths from the top. A photo assigned "Paris" under "Lieux" yields "Paris", then
// "Lieux/Paris" as the climb goes on; only the row that reached parent -1 is counted. An empty
// result can mean no photos, no keywords or a failed read.
std::vector<Catalog::KeywordPathCount> Catalog::keywordPathCounts(const std::vector<std::int64_t>& photoIds) {
    std::vector<KeywordPathCount> out;
    if (photoIds.empty()) return out;
    const Lecture lu = lecture();
    sqlite3* const db = lu.db;
    sqlite::Statement st(db, kSidebarKeywordPathCounts);
    if (!st.ok()) return out;
    st.bindText(1, sqlite::idsJson(photoIds));
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.push_back({st.columnText(0), st.columnInt64(1)});
    // Rows gathered before an error are dropped, as partial counts would look like real ones.
    if (rc != SQLITE_DONE) return {};
    // SQLite's GROUP BY order is not promised: byte order here.
    std::sort(out.begin(), out.end(),
              [](const KeywordPathCount& a, const KeywordPathCount& b) { return a.path < b.path; });
    return out;
}

}  // namespace vantorel
