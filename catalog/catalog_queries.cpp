// Photo filter queries: a PhotoFilter compiled into one SQL query, run to list
// photos in display order, to count them or to count missing values; value
// suggestions; and the smart-collection rule text of a filter.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/param_payloads.h"
#include "catalog/photo_filter.h"
#include "catalog/photo_rows.h"
#include "catalog/smart_rules.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

constexpr const char* kQueriesRawList =
    "('arw','dng','nef','cr2','cr3','raf','rw2','orf','pef','srw','x3f','3fr','iiq','erf','mrw','nrw','rwl','srf',"
    "'sr2','kdc','dcr')";
constexpr const char* kQueriesJpegList = "('jpg','jpeg','heic','heif')";

constexpr const char* kQueriesCollectionSql = "SELECT kind, rules_json FROM collections WHERE id = ?;";

// UNION, not UNION ALL: parent links that loop back (imported or damaged
// data) would otherwise feed the same ids into the recursion forever.
constexpr const char* kQueriesSetWith =
    "WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT c.id FROM collections c JOIN sub ON c.parent_id = sub.id) ";
// Distinct ids: a photo filed in two collections of the set is still one row.
constexpr const char* kQueriesSetJoin =
    " JOIN (SELECT DISTINCT m.photo_id FROM collection_photos m WHERE m.collection_id IN (SELECT id FROM sub)) cp "
    "ON cp.photo_id = photos.id";
constexpr const char* kQueriesManualJoin =
    " JOIN collection_photos cp ON cp.photo_id = photos.id AND cp.collection_id = ?";

constexpr const char* kQueriesKeywordSuggestions =
    "WITH RECURSIVE arbre(id, chemin) AS (SELECT id, name FROM keywords WHERE parent_id = -1 UNION ALL SELECT k.id, "
    "a.chemin || '/' || k.name FROM keywords k JOIN arbre a ON k.parent_id = a.id) SELECT a.chemin, COUNT(*) FROM "
    "arbre a JOIN photo_keywords pk ON pk.keyword_id = a.id GROUP BY a.id ORDER BY COUNT(*) DESC, a.chemin LIMIT ?;";

// Flag test of the view's rejected handling on one table alias.
std::string queriesFlagTest(int rejectedView, const char* alias) {
    if (rejectedView == 1) return std::string(" AND ") + alias + ".flag <> -1";
    if (rejectedView == 2) return std::string(" AND ") + alias + ".flag = -1";
    return {};
}

// " AND NOT (<alias>.ext IN jpegs AND EXISTS (a RAW twin passing the view))".
std::string queriesTwinTest(const char* alias, const char* twin, int rejectedView) {
    const std::string a = alias, t = twin;
    return " AND NOT (" + a + ".ext IN " + kQueriesJpegList + " AND EXISTS (SELECT 1 FROM photos " + t + " WHERE " +
           t + ".dir_path = " + a + ".dir_path AND " + t + ".stem = " + a + ".stem AND " + t + ".ext IN " +
           kQueriesRawList + queriesFlagTest(rejectedView, twin) + "))";
}

void queriesAppend(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

std::string queriesSortText(const PhotoFilter& filter) {
    const std::string dir = filter.sortDescending ? " DESC" : " ASC";
    switch (filter.sortKey) {
    case 1: return "file_name COLLATE NOCASE" + dir;
    case 2: return "rating" + dir + ", captured_at IS NULL, captured_at, file_name";
    case 3: return "imported_at" + dir + ", file_name";
    default: return "captured_at IS NULL, captured_at" + dir + ", file_name";
    }
}

// The WHERE clause as the statements run it. A minimum rating of 0 or less
// matches every row (ratings are 0 to 5), yet the planner would still walk
// idx_photos_rating for it, one pass over the table per rating value: the unary
// "+" keeps it on a plain scan (or on a selective index of another criterion).
// The CAST keeps the comparison numeric once the column's affinity is gone.
std::string queriesRunWhere(const PhotoFilter& filter, const Catalog::PhotoQuery& q) {
    static constexpr std::string_view kRating = " WHERE rating >= ?";
    if (filter.minRating > 0 || q.where.compare(0, kRating.size(), kRating) != 0) return q.where;
    return " WHERE +rating >= CAST(? AS INTEGER)" + q.where.substr(kRating.size());
}

void queriesBindTexts(sqlite::Statement& st, const std::vector<std::string>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) st.bindText(int(i + 1), params[i]);
}

// COUNT(*) of a built query with an optional extra condition; 0 on failure.
std::int64_t queriesCount(sqlite3* db, const PhotoFilter& filter, const Catalog::PhotoQuery& q, const char* extra) {
    std::string sql = q.withClause + "SELECT COUNT(*) FROM photos" + q.joins + queriesRunWhere(filter, q);
    if (extra) sql += std::string(" AND ") + extra;
    sql += ";";
    sqlite::Statement st(db, sql.c_str());
    if (!st.ok()) return 0;
    queriesBindTexts(st, q.params);
    return st.next() ? st.columnInt64(0) : 0;
}

// The filter without its own criterion on the field, and the field's
// missing-value condition.
const char* queriesWithoutField(PhotoFilter& f, Catalog::FilterField field) {
    using Field = Catalog::FilterField;
    switch (field) {
    case Field::CameraModel:
        f.cameraContains.clear();
        f.cameraModels.clear();
        return "camera_model = ''";
    case Field::Lens: f.lenses.clear(); return "lens = ''";
    case Field::FocalLength: f.focalLenRange = {}; return "focal_len <= 0";
    case Field::Aperture: f.apertureRange = {}; return "aperture <= 0";
    case Field::Shutter: f.shutterRange = {}; return "shutter <= 0";
    case Field::Iso: f.isoRange = {}; return "iso <= 0";
    case Field::CaptureDate:
        f.capturedFrom.clear();
        f.capturedTo.clear();
        return "(captured_at IS NULL OR captured_at = '')";
    case Field::Dimensions: f.orientations.clear(); return "(width <= 0 OR height <= 0)";
    }
    return "0";
}

const char* queriesSuggestionColumn(Catalog::SuggestionField field) {
    using Field = Catalog::SuggestionField;
    switch (field) {
    case Field::CameraModel: return "camera_model";
    case Field::Lens: return "lens";
    case Field::Extension: return "ext";
    case Field::Folder: return "dir_path";
    case Field::KeywordPath: break;
    }
    return nullptr;
}

// A read transaction around the statements of one call, so that they all see
// the same state of the file; nothing to do inside a transaction already open.
class QueriesReadSnapshot {
public:
    explicit QueriesReadSnapshot(sqlite3* db) : db_(db) {
        if (!sqlite3_get_autocommit(db_)) return;
        open_ = sqlite::exec(db_, "BEGIN;", nullptr);
        ok_ = open_;
    }
    ~QueriesReadSnapshot() {
        if (open_ && !sqlite::exec(db_, "COMMIT;", nullptr)) sqlite::exec(db_, "ROLLBACK;", nullptr);
    }
    QueriesReadSnapshot(const QueriesReadSnapshot&) = delete;
    QueriesReadSnapshot& operator=(const QueriesReadSnapshot&) = delete;
    bool ok() const { return ok_; }

private:
    sqlite3* db_;
    bool open_ = false;
    bool ok_ = true;
};

}  // namespace

bool Catalog::buildPhotoQuery(const PhotoFilter& filter, PhotoQuery& query) const {
    std::vector<std::string> head, whereValues{std::to_string(filter.minRating)};
    query.withClause.clear();
    query.joins.clear();
    query.where = " WHERE rating >= ?";
    query.where += queriesFlagTest(filter.rejectedView, "photos");

    if (filter.collectionId >= 0) {
        sqlite::Statement st(db, kQueriesCollectionSql);
        if (!st.ok()) return false;
        st.bindInt64(1, filter.collectionId);
        if (!st.next()) return false;
        const int kind = st.columnInt(0);
        const std::string id = std::to_string(filter.collectionId);
        if (kind == 2) {
            query.withClause = kQueriesSetWith;
            query.joins = kQueriesSetJoin;
            head.push_back(id);
        } else if (kind == 1) {
            const std::optional<SqlCondition> scope = compileSmartRules(st.columnText(1));
            if (!scope) return false;
            query.where += " AND " + scope->sql;
            queriesAppend(whereValues, scope->params);
        } else if (kind == 0) {
            query.joins = kQueriesManualJoin;
            head.push_back(id);
        } else {
            return false;
        }
    }

    const std::optional<SqlCondition> criteria = compileSmartRules(reglesDesCriteres(filter).rulesJson);
    if (!criteria) return false;
    if (criteria->sql != "1=1") {
        query.where += " AND " + criteria->sql;
        queriesAppend(whereValues, criteria->params);
    }
    // People cannot be evaluated here: asking for any matches nothing.
    if (!filter.personIds.empty()) query.where += " AND 0";

    std::string representative = queriesFlagTest(filter.rejectedView, "p");
    if (filter.hideJpegTwins) representative += queriesTwinTest("p", "twin", filter.rejectedView);
    if (filter.collapseStacks) {
        // The representative is chosen before the other criteria apply: a
        // collapsed stack whose representative fails them shows nothing.
        query.where +=
            " AND (photos.stack_id IS NULL OR (SELECT s.collapsed FROM stacks s WHERE s.id = photos.stack_id) = 0 OR "
            "photos.id = (SELECT p.id FROM photos p LEFT JOIN stacks s ON s.id = p.stack_id WHERE p.stack_id = "
            "photos.stack_id" +
            representative + " ORDER BY (p.id = s.cover_photo_id) DESC, p.stack_pos, p.id LIMIT 1))";
    }
    if (filter.hideJpegTwins) query.where += queriesTwinTest("photos", "r", filter.rejectedView);

    query.params = std::move(head);
    queriesAppend(query.params, whereValues);
    return true;
}

std::vector<PhotoRecord> Catalog::listPhotos(const PhotoFilter& filter) const {
    std::lock_guard lock(mutex);
    PhotoQuery q;
    if (!buildPhotoQuery(filter, q)) return {};

    // Display order is decided on the ids alone; the rows are then read by id
    // and put in their places. Sorting whole rows would push every develop
    // text (a third of a gigabyte in a large library) through SQLite's sorter
    // and its temporary files. Both reads share one snapshot.
    QueriesReadSnapshot snapshot(db);
    if (!snapshot.ok()) return {};
    std::vector<std::pair<std::int64_t, std::size_t>> places;  // (id, display position)
    {
        const std::string sql = q.withClause + "SELECT photos.id FROM photos" + q.joins + queriesRunWhere(filter, q) +
                                " ORDER BY " + queriesSortText(filter) +
                                ", IFNULL(master_id, id), master_id IS NOT NULL, id;";
        sqlite::Statement st(db, sql.c_str());
        if (!st.ok()) return {};
        queriesBindTexts(st, q.params);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) places.emplace_back(st.columnInt64(0), places.size());
        if (rc != SQLITE_DONE) return {};
    }
    if (places.empty()) return {};
    std::sort(places.begin(), places.end());
    std::string ids = "[";
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0 && places[i].first == places[i - 1].first) continue;
        if (ids.size() > 1) ids += ',';
        ids += std::to_string(places[i].first);
    }
    ids += ']';

    std::string columns = std::string(photo_rows::kColumns) + ", " + photo_rows::kStackSizeExpr;
    if (filter.hideJpegTwins) {
        columns += std::string(", (photos.ext IN ") + kQueriesRawList +
                   " AND EXISTS (SELECT 1 FROM photos j WHERE j.dir_path = photos.dir_path AND j.stem = photos.stem "
                   "AND j.ext IN " + kQueriesJpegList + ")) AS has_jpeg";
    }
    const std::string sql =
        "SELECT " + columns + " FROM photos WHERE photos.id IN (SELECT value FROM json_each(?1));";
    sqlite::Statement st(db, sql.c_str());
    if (!st.ok()) return {};
    st.bindText(1, ids);
    std::vector<PhotoRecord> out(places.size());
    std::size_t filled = 0;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const std::int64_t id = st.columnInt64(0);
        const auto first = std::lower_bound(places.begin(), places.end(), std::pair{id, std::size_t(0)});
        if (first == places.end() || first->first != id) return {};
        PhotoRecord& r = out[first->second];
        photo_rows::readRow(st, &r);
        r.stack_size = st.columnInt(30);
        if (filter.hideJpegTwins) r.has_jpeg = st.columnInt(31) != 0;
        resolveRecordPath(r);
        if (payloads::hasReferenceForm(r.develop_params)) r.develop_params = rehydraterParams(r.develop_params);
        ++filled;
        for (auto same = first + 1; same != places.end() && same->first == id; ++same, ++filled) {
            out[same->second] = r;
        }
    }
    // A step that fails part-way (damaged page, I/O error) must not pass a
    // truncated library off as the whole one.
    if (rc != SQLITE_DONE || filled != out.size()) return {};
    return out;
}

std::int64_t Catalog::countPhotos(const PhotoFilter& filter) const {
    std::lock_guard lock(mutex);
    PhotoQuery q;
    if (!buildPhotoQuery(filter, q)) return 0;
    return queriesCount(db, filter, q, nullptr);
}

std::int64_t Catalog::countWithoutValue(const PhotoFilter& filter, FilterField field) const {
    PhotoFilter copy = filter;
    const char* condition = queriesWithoutField(copy, field);
    std::lock_guard lock(mutex);
    PhotoQuery q;
    if (!buildPhotoQuery(copy, q)) return 0;
    return queriesCount(db, copy, q, condition);
}

std::vector<Catalog::Suggestion> Catalog::suggestions(SuggestionField field, int limit) const {
    if (limit <= 0) return {};
    std::string sql;
    if (const char* column = queriesSuggestionColumn(field)) {
        const std::string c = column;
        sql = "SELECT " + c + ", COUNT(*) FROM photos WHERE " + c + " IS NOT NULL AND " + c + " <> '' GROUP BY " + c +
              " ORDER BY COUNT(*) DESC, " + c + " LIMIT ?;";
    } else if (field == SuggestionField::KeywordPath) {
        sql = kQueriesKeywordSuggestions;
    } else {
        return {};
    }
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, sql.c_str());
    if (!st.ok()) return {};
    st.bindInt(1, limit);
    std::vector<Suggestion> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.push_back({st.columnText(0), st.columnInt64(1)});
    if (rc != SQLITE_DONE) return {};
    return out;
}

CriteriaRules Catalog::smartRulesForFilter(const PhotoFilter& filter) const {
    SourceCollectionRow row;
    if (filter.collectionId >= 0) {
        std::lock_guard lock(mutex);
        sqlite::Statement st(db, kQueriesCollectionSql);
        if (st.ok()) {
            st.bindInt64(1, filter.collectionId);
            if (st.next()) {
                row.found = true;
                row.kind = st.columnInt(0);
                row.rules_json = st.columnText(1);
            }
        }
    }
    return reglesAvecPortee(filter, row);
}

}  // namespace vantorel
