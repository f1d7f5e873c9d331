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

std::vector<PhotoRecord> Catalog::photosByIds(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return {};
    static const std::string sql =
        std::string("SELECT ") + photo_rows::kColumns + " FROM photos WHERE id IN (SELECT value FROM json_each(?1));";
    std::lock_guard lock(mutex);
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
            if (record.stack_id != -1) piles.push_back(record.stack_id);
            lus.emplace(record.id, std::move(record));
        }
        if (rc != SQLITE_DONE) return {};
    }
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
    for (std::int64_t id : ids) {
        auto it = lus.find(id);
        if (it == lus.end()) continue;  // unknown, or given twice and already taken
        PhotoRecord record = std::move(it->second);
        lus.erase(it);
        if (record.stack_id != -1) record.stack_size = tailles[record.stack_id];
        resolveRecordPath(record);
        record.develop_params = rehydraterParams(record.develop_params);
        records.push_back(std::move(record));
    }
    return records;
}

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
        const auto* octets = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
        const std::string_view texte(octets != nullptr ? octets : "", std::size_t(sqlite3_column_bytes(st.get(), 1)));
        for (const std::string& mot : needles)
            if (texte.find(mot) != std::string_view::npos) {
                trouves.push_back(st.columnInt64(0));
                break;
            }
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return trouves;
}

}  // namespace vantorel
