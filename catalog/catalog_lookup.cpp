// Photos read by many ids at once, and the ids whose develop text mentions
// a word, each in one query whatever the number of ids.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/photo_rows.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

// Answers questions about a set of photos by passing the ids as one JSON array that SQLite unfolds
// with json_each, so the SQL text stays the same for one id or thousands. Unknown ids are skipped
// and repeated ones count once. Only photosByIds restores the order of the request. A query that
// fails midway yields an empty or null result, never a partial one. The photo reads use the
// connection given by lecture(), while the develop text search takes the mutex and uses the
// catalogue's own.
std::vector<PhotoRecord> Catalog::photosByIds(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return {};
    static const std::string sql =
        std::string("SELECT ") + photo_rows::kColumns + " FROM photos WHERE id IN (SELECT value FROM json_each(?1));";
    const Lecture lu = lecture();
    // Hides the member of the same name, so the statements below, and rehydraterParams, use the
    // connection held by lu.
    sqlite3* const db = lu.db;
    std::unordered_map<std::int64_t, PhotoRecord> lus;
    std::vector<std::int64_t> piles;
    {
        sqlite::Statement st(db, sql.c_str());
        if (!st.ok()) return {};
        st.bindText(1, sqlite::idsJson(ids));
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            PhotoRecord record;
            photo_rows::readRow(st, &record);
            // -1 marks a photo outside any stack. The same stack may be noted several times, which
            // the IN below absorbs.
            if (record.stack_id != -1) piles.push_back(record.stack_id);
            lus.emplace(record.id, std::move(record));
        }
        if (rc != SQLITE_DONE) return {};
    }
    // Sizes count every photo of the stack, not just those requested: asking for one photo of a
    // stack of three gives a stack_size of 3.
    std::unordered_map<std::int64_t, std::int32_t> tailles;
    if (!piles.empty()) {
        sqlite::Statement st(db,
                             "SELECT stack_id, COUNT(*) FROM photos WHERE stack_id IN (SELECT value FROM "
                             "json_each(?1)) GROUP BY stack_id;");
        if (!st.ok()) return {};
        st.bindText(1, sqlite::idsJson(piles));
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) tailles[st.columnInt64(0)] = st.columnInt(1);
        if (rc != SQLITE_DONE) return {};
    }
    std::vector<PhotoRecord> records;
    records.reserve(lus.size());
    // Follows the caller's order, since the query guarantees none. Ids 7, 3, 7, 99 with 99 unknown
    // give the records 7 and 3: the erase makes the second 7 miss.
    for (std::int64_t id : ids) {
        auto it = lus.find(id);
        if (it == lus.end()) continue;  // unknown, or given twice and already taken
        PhotoRecord record = std::move(it->second);
        lus.erase(it);
        if (record.stack_id != -1) record.stack_size = tailles[record.stack_id];
        resolveRecordPath(record);
        record.develop_params = rehydraterParams(record.develop_params, db);
        records.push_back(std::move(record));
    }
    return records;
}

// Pairs come in the order SQLite finds them, so match them by id and not by position in the
// request.
std::vector<std::pair<std::int64_t, int>> Catalog::flagsByIds(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return {};
    const Lecture lu = lecture();
    sqlite3* const db = lu.db;
    sqlite::Statement st(db, "SELECT id, flag FROM photos WHERE id IN (SELECT value FROM json_each(?1));");
    if (!st.ok()) return {};
    st.bindText(1, sqlite::idsJson(ids));
    std::vector<std::pair<std::int64_t, int>> drapeaux;
    drapeaux.reserve(ids.size());
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) drapeaux.emplace_back(st.columnInt64(0), st.columnInt(1));
    if (rc != SQLITE_DONE) return {};
    return drapeaux;
}

// Lighter than photosByIds when only the location matters: no develop text is read. The order is
// SQLite's.
std::vector<Catalog::PhotoPath> Catalog::photoPathsByIds(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return {};
    const Lecture lu = lecture();
    sqlite3* const db = lu.db;
    sqlite::Statement st(db, "SELECT id, file_path, file_name FROM photos WHERE id IN (SELECT value FROM json_each(?1));");
    if (!st.ok()) return {};
    st.bindText(1, sqlite::idsJson(ids));
    std::vector<PhotoPath> chemins;
    chemins.reserve(ids.size());
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        PhotoPath p{st.columnInt64(0), st.columnText(1), st.columnText(2)};
        // Stored paths need resolving only in session mode or with resources; otherwise they are
        // returned as stored.
        if (sessionMode || resources) p.file_path = toResolvedPath(p.file_path);
        chemins.push_back(std::move(p));
    }
    if (rc != SQLITE_DONE) return {};
    return chemins;
}

// NULL and empty text count as the same value. Titles "A" and "A" are shared; "A" and NULL give a
// minimum of "" and a maximum of "A", so the title stays unset. An empty list of ids is accepted,
// as the aggregate still returns its one row with a count of 0.
std::optional<IptcCommon> Catalog::commonIptcOfPhotos(const std::vector<std::int64_t>& ids) {
    // A field is shared when its smallest and largest values, compared as
    // text, are the same bytes (with no photo, both are NULL: empty).
    static const char* const sql =
        "SELECT COUNT(*), "
        "MIN(CAST(IFNULL(title, '') AS TEXT)), MAX(CAST(IFNULL(title, '') AS TEXT)), "
        "MIN(CAST(IFNULL(caption, '') AS TEXT)), MAX(CAST(IFNULL(caption, '') AS TEXT)), "
        "MIN(CAST(IFNULL(copyright, '') AS TEXT)), MAX(CAST(IFNULL(copyright, '') AS TEXT)), "
        "MIN(CAST(IFNULL(creator, '') AS TEXT)), MAX(CAST(IFNULL(creator, '') AS TEXT)) "
        "FROM photos WHERE id IN (SELECT value FROM json_each(?1));";
    const Lecture lu = lecture();
    sqlite3* const db = lu.db;
    sqlite::Statement st(db, sql);
    if (!st.ok()) return std::nullopt;
    st.bindText(1, sqlite::idsJson(ids));
    if (st.step() != SQLITE_ROW) return std::nullopt;
    IptcCommon commun;
    commun.photos = st.columnInt64(0);
    std::optional<std::string>* champs[4] = {&commun.title, &commun.caption, &commun.copyright, &commun.creator};
    for (int i = 0; i < 4; ++i) {
        // Each field takes two columns after the count: title is 1 and 2, creator 7 and 8. The
        // order of champs must therefore follow that of the SELECT.
        std::string plusPetit = st.columnText(1 + 2 * i);
        if (plusPetit == st.columnText(2 + 2 * i)) *champs[i] = std::move(plusPetit);
    }
    return commun;
}

// Returns ids in ascending order, and nullopt on failure so that it differs from no match. The
// text is searched as stored, without rehydraterParams, byte for byte and case included. An empty
// needle matches every photo found.
std::optional<std::vector<std::int64_t>> Catalog::photosWithDevelopTextContaining(
    const std::vector<std::int64_t>& ids, const std::vector<std::string>& needles) {
    if (ids.empty() || needles.empty()) return std::vector<std::int64_t>{};
    // Searched here rather than with instr(), which compares at every byte.
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT id, develop_params FROM photos WHERE id IN (SELECT value FROM json_each(?1)) "
                         "ORDER BY id;");
    if (!st.ok()) return std::nullopt;
    st.bindText(1, sqlite::idsJson(ids));
    std::vector<std::int64_t> trouves;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        // The text is fetched before its length, so that the byte count refers to that same UTF-8
        // form. The view borrows SQLite's buffer and is valid only until the next step.
        const auto* octets = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
        const std::string_view texte(octets != nullptr ? octets : "", std::size_t(sqlite3_column_bytes(st.get(), 1)));
        for (const std::string& mot : needles)
            if (texte.find(mot) != std::string_view::npos) {
                trouves.push_back(st.columnInt64(0));
                // One matching word is enough, and stopping here keeps an id from being listed
                // twice.
                break;
            }
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return trouves;
}

}  // namespace vantorel
