// Photo filter queries: a PhotoFilter compiled into one SQL query, run to list
// photos in display order, to count them or to count missing values; value
// suggestions; and the smart-collection rule text of a filter.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/deferred_develop_texts.h"
#include "catalog/listing_reuse.h"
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


// ---- The listing: one pass over the rows, records built by an SQL function.

// The record's columns, in the order listingCollect reads its arguments; then
// the stack size, has_jpeg when twins are asked for, the develop text when
// it is read with the rows.
constexpr const char* kListingColumns =
    "photos.id, photos.file_path, photos.file_name, photos.ext, photos.file_size, photos.captured_at, "
    "photos.imported_at, photos.camera_make, photos.camera_model, photos.lens, photos.iso, photos.aperture, "
    "photos.shutter, photos.focal_len, photos.width, photos.height, photos.orientation, photos.rating, photos.flag, "
    "photos.color_label, photos.master_id, photos.copy_name, photos.title, photos.caption, photos.copyright, "
    "photos.creator, photos.stack_id, photos.stack_pos, photos.blur_var";
constexpr int kListingStackSize = 29;

// Texts that repeat from row to row (a body, a lens, an import) become one
// shared value; past kListingInternCap distinct values a field stops
// remembering new ones.
class ListingInterner {
public:
    SharedText get(std::string_view view) {
        if (view.empty()) return {};
        if (const auto it = known_.find(view); it != known_.end()) return it->second;
        SharedText text(view);
        if (known_.size() < kListingInternCap) known_.emplace(std::string_view(text.data(), text.size()), text);
        return text;
    }

private:
    static constexpr std::size_t kListingInternCap = 4096;
    std::unordered_map<std::string_view, SharedText> known_;
};

// The texts of a row, in the order listingCollect stores them.
enum ListingText : int {
    kListingPath, kListingName, kListingExt, kListingCaptured, kListingImported, kListingMake, kListingModel,
    kListingLens, kListingLabel, kListingCopy, kListingTitle, kListingCaption, kListingCopyright, kListingCreator,
    kListingDevelop, kListingTextCount
};

// One row as the listing function read it: numbers, and texts as (offset,
// length) in its chunk's bytes.
struct ListingRaw {
    std::int64_t id, fileSize, masterId, stackId;
    double iso, aperture, shutter, focal, blur;
    std::int32_t width, height, orientation, rating, flag, stackPos, stackSize;
    bool hasJpeg, capturedNull, hasDevelop;
    bool kept;           // the earlier listing's record `from` holds the rest
    std::uint32_t from;
    std::uint32_t text[kListingTextCount][2];
};

// The earlier listing's records that a listing may copy: by id, the index of
// the record, or -1 for an id the earlier listing lacks or that changed since.
class ListingReuse {
public:
    ListingReuse(const std::vector<PhotoRecord>& previous, const std::vector<std::int64_t>& changed)
        : previous_(previous) {
        if (previous.empty()) return;
        std::int64_t lo = previous.front().id, hi = lo;
        for (const PhotoRecord& r : previous) {
            lo = std::min(lo, r.id);
            hi = std::max(hi, r.id);
        }
        // Ids are dense in a catalogue: a table by id, unless they are not.
        const std::uint64_t span = std::uint64_t(hi) - std::uint64_t(lo);
        if (span < 4 * std::uint64_t(previous.size()) + 4096) {
            base_ = lo;
            dense_.assign(std::size_t(span) + 1, -1);
            for (std::size_t i = 0; i < previous.size(); ++i) dense_[std::size_t(previous[i].id - lo)] = std::int32_t(i);
            for (const std::int64_t id : changed)
                if (id >= lo && id <= hi) dense_[std::size_t(id - lo)] = -1;
        } else {
            sparse_.reserve(previous.size());
            for (std::size_t i = 0; i < previous.size(); ++i) sparse_.emplace(previous[i].id, std::int32_t(i));
            for (const std::int64_t id : changed) sparse_.erase(id);
        }
    }
    std::int32_t find(std::int64_t id) const {
        if (!dense_.empty()) {
            if (id < base_ || std::uint64_t(id - base_) >= dense_.size()) return -1;
            return dense_[std::size_t(id - base_)];
        }
        const auto it = sparse_.find(id);
        return it == sparse_.end() ? -1 : it->second;
    }
    const PhotoRecord& record(std::uint32_t index) const { return previous_[index]; }

    // Members of each stack now, read in the listing's snapshot: a copied
    // record's stack is its row's (unchanged), its size may not be.
    bool readStackSizes(sqlite3* db) {
        sqlite::Statement st(db, "SELECT stack_id, COUNT(*) FROM photos WHERE stack_id IS NOT NULL GROUP BY stack_id;");
        if (!st.ok()) return false;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) stackSizes_.emplace(st.columnInt64(0), st.columnInt(1));
        return rc == SQLITE_DONE;
    }
    std::int32_t stackSize(std::int64_t stackId) const {
        if (stackId < 0) return 0;
        const auto it = stackSizes_.find(stackId);
        return it == stackSizes_.end() ? 0 : it->second;
    }

private:
    const std::vector<PhotoRecord>& previous_;
    std::unordered_map<std::int64_t, std::int32_t> stackSizes_;
    std::int64_t base_ = 0;
    std::vector<std::int32_t> dense_;
    std::unordered_map<std::int64_t, std::int32_t> sparse_;
};

struct ListingChunk {
    std::vector<ListingRaw> rows;
    std::string bytes;
};

// A row's leading sort term as integers compared before the full order:
// (group, first 24 bytes big-endian). The prefix order agrees with the full
// one wherever the prefixes differ; equal prefixes fall back to it. 24 bytes
// hold a whole "AAAA-MM-JJTHH:MM:SS" date, so that photos of one minute are
// told apart without reading their records.
struct ListingKey {
    std::uint64_t group, hi, mid, lo;
    std::uint32_t row;
};

void listingPrefix(std::string_view t, bool fold, bool invert, ListingKey& k) {
    unsigned char b[24] = {};
    const std::size_t n = std::min<std::size_t>(t.size(), 24);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (fold && c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        b[i] = c;
    }
    k.hi = k.mid = k.lo = 0;
    for (int i = 0; i < 8; ++i) {
        k.hi = (k.hi << 8) | b[i];
        k.mid = (k.mid << 8) | b[i + 8];
        k.lo = (k.lo << 8) | b[i + 16];
    }
    if (invert) {
        k.hi = ~k.hi;
        k.mid = ~k.mid;
        k.lo = ~k.lo;
    }
}

// The key of one row for sortKey (see listingOrder) and direction.
ListingKey listingKey(int sortKey, bool desc, std::uint32_t row, std::int32_t rating, bool capturedNull,
                      std::string_view captured, std::string_view fileName, std::string_view imported) {
    ListingKey k;
    switch (sortKey) {
    case 1:
        listingPrefix(fileName, true, desc, k);
        k.group = 0;
        break;
    case 2: {
        const std::uint64_t r = std::uint64_t(std::int64_t(rating) + (std::int64_t(1) << 32));
        k.group = ((desc ? ~r & 0xFFFFFFFFFFFFull : r) << 1) | std::uint64_t(capturedNull);
        listingPrefix(capturedNull ? std::string_view() : captured, false, false, k);
        break;
    }
    case 3:
        listingPrefix(imported, false, desc, k);
        k.group = 0;
        break;
    default:
        k.group = std::uint64_t(capturedNull);
        listingPrefix(capturedNull ? std::string_view() : captured, false, desc, k);
        break;
    }
    k.row = row;
    return k;
}

// The rows of one listing. The SQL function (the statement's thread) copies
// each row's values into chunks; records are built from full chunks on a
// thread of their own while the statement goes on, so that reading the file
// and allocating the records' texts overlap.
class ListingRows {
public:
    ListingRows(bool twins, bool eager, int sortKey, bool descending, std::size_t expected, const ListingReuse* reuse)
        : twins_(twins), eager_(eager), sortKey_(sortKey), descending_(descending), reuse_(reuse) {
        rows.reserve(expected);
        capturedNull.reserve(expected);
        kept.reserve(expected);
        keys.reserve(expected);
        ids.reserve(expected);
        current_.rows.reserve(kListingChunkRows);
        if (expected >= 4 * kListingChunkRows) worker_ = std::thread([this] { run(); });
    }
    ~ListingRows() { stop(); }
    ListingRows(const ListingRows&) = delete;
    ListingRows& operator=(const ListingRows&) = delete;

    int arguments() const { return kListingStackSize + 1 + (twins_ ? 1 : 0) + (eager_ ? 1 : 0); }
    int keptArguments() const { return 2 + (twins_ ? 1 : 0); }

    // Statement thread: the row of id a[0] (captured_at IS NULL a[1],
    // has_jpeg a[2] with twins) taken from the earlier listing; false when it
    // has to be read.
    bool addKept(sqlite3_value** a) {
        if (!reuse_) return false;
        const std::int64_t id = sqlite3_value_int64(a[0]);
        const std::int32_t from = reuse_->find(id);
        if (from < 0) return false;
        ListingRaw& r = current_.rows.emplace_back();
        r.id = id;
        r.kept = true;
        r.from = std::uint32_t(from);
        r.capturedNull = sqlite3_value_int(a[1]) != 0;
        r.hasJpeg = twins_ && sqlite3_value_int(a[2]) != 0;
        if (current_.rows.size() >= kListingChunkRows) handOff();
        return true;
    }

    // Statement thread: copies one row.
    void add(sqlite3_value** a) {
        ListingRaw& r = current_.rows.emplace_back();
        r.id = sqlite3_value_int64(a[0]);
        r.kept = false;
        r.fileSize = sqlite3_value_int64(a[4]);
        r.iso = sqlite3_value_double(a[10]);
        r.aperture = sqlite3_value_double(a[11]);
        r.shutter = sqlite3_value_double(a[12]);
        r.focal = sqlite3_value_double(a[13]);
        r.width = sqlite3_value_int(a[14]);
        r.height = sqlite3_value_int(a[15]);
        r.orientation = sqlite3_value_int(a[16]);
        r.rating = sqlite3_value_int(a[17]);
        r.flag = sqlite3_value_int(a[18]);
        r.masterId = sqlite3_value_type(a[20]) == SQLITE_NULL ? -1 : sqlite3_value_int64(a[20]);
        r.stackId = sqlite3_value_type(a[26]) == SQLITE_NULL ? -1 : sqlite3_value_int64(a[26]);
        r.stackPos = sqlite3_value_int(a[27]);
        r.blur = sqlite3_value_type(a[28]) == SQLITE_NULL ? -1.0 : sqlite3_value_double(a[28]);
        r.stackSize = sqlite3_value_int(a[kListingStackSize]);
        r.capturedNull = sqlite3_value_type(a[5]) == SQLITE_NULL;
        int next = kListingStackSize + 1;
        r.hasJpeg = twins_ && sqlite3_value_int(a[next++]) != 0;
        r.hasDevelop = eager_;
        static constexpr int kColumnOf[kListingTextCount] = {1, 2, 3, 5, 6, 7, 8, 9, 19, 21, 22, 23, 24, 25, -1};
        for (int t = 0; t < kListingTextCount; ++t) {
            const int column = t == kListingDevelop ? (eager_ ? next : -1) : kColumnOf[t];
            r.text[t][0] = std::uint32_t(current_.bytes.size());
            r.text[t][1] = 0;
            if (column < 0) continue;
            const unsigned char* v = sqlite3_value_text(a[column]);
            const int n = sqlite3_value_bytes(a[column]);
            if (!v || n <= 0) continue;
            current_.bytes.append(reinterpret_cast<const char*>(v), std::size_t(n));
            r.text[t][1] = std::uint32_t(n);
        }
        if (current_.rows.size() >= kListingChunkRows) handOff();
    }

    // Statement thread, after the last row: true when every row was built.
    bool finish() {
        handOff();
        stop();
        return !failed_;
    }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }

    std::vector<PhotoRecord> rows;
    std::vector<std::uint8_t> capturedNull;  // captured_at IS NULL, per row
    std::vector<std::uint8_t> kept;          // copied from the earlier listing, per row
    std::vector<ListingKey> keys;            // per row, built from the chunk's bytes
    std::vector<std::int64_t> ids;           // per row

private:
    static constexpr std::size_t kListingChunkRows = 1024;

    void handOff() {
        if (current_.rows.empty()) return;
        if (!worker_.joinable()) {
            build(current_);
            current_.rows.clear();
            current_.bytes.clear();
            return;
        }
        {
            std::lock_guard lock(m_);
            queue_.push_back(std::move(current_));
        }
        cv_.notify_one();
        current_ = ListingChunk();
        current_.rows.reserve(kListingChunkRows);
    }

    void stop() {
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_one();
        worker_.join();
    }

    void run() {
        while (true) {
            ListingChunk chunk;
            {
                std::unique_lock lock(m_);
                cv_.wait(lock, [&] { return done_ || !queue_.empty(); });
                if (queue_.empty()) return;
                chunk = std::move(queue_.front());
                queue_.pop_front();
            }
            build(chunk);
        }
    }

    // Builder thread (or the statement's, without one).
    void build(const ListingChunk& chunk) {
        if (failed_) return;
        try {
            for (const ListingRaw& raw : chunk.rows) {
                if (raw.kept) {
                    buildKept(raw);
                    continue;
                }
                auto text = [&](int t) {
                    return std::string_view(chunk.bytes.data() + raw.text[t][0], raw.text[t][1]);
                };
                PhotoRecord& r = rows.emplace_back();
                r.id = raw.id;
                r.file_path = SharedText(text(kListingPath));
                r.file_name = SharedText(text(kListingName));
                r.ext = ext_.get(text(kListingExt));
                r.file_size = raw.fileSize;
                r.captured_at = SharedText(text(kListingCaptured));
                r.imported_at = imported_.get(text(kListingImported));
                r.camera_make = make_.get(text(kListingMake));
                r.camera_model = model_.get(text(kListingModel));
                r.lens = lens_.get(text(kListingLens));
                r.iso = float(raw.iso);
                r.aperture = float(raw.aperture);
                r.shutter = float(raw.shutter);
                r.focal_len = float(raw.focal);
                r.width = raw.width;
                r.height = raw.height;
                r.orientation = raw.orientation;
                r.rating = raw.rating;
                r.flag = raw.flag;
                r.color_label = label_.get(text(kListingLabel));
                if (raw.hasDevelop) r.develop_params = DevelopText(text(kListingDevelop));
                r.has_jpeg = raw.hasJpeg;
                r.master_id = raw.masterId;
                r.copy_name = copyName_.get(text(kListingCopy));
                r.stack_id = raw.stackId;
                r.stack_pos = raw.stackPos;
                r.stack_size = raw.stackSize;
                r.title = title_.get(text(kListingTitle));
                r.caption = caption_.get(text(kListingCaption));
                r.copyright = copyright_.get(text(kListingCopyright));
                r.creator = creator_.get(text(kListingCreator));
                r.blur_var = raw.blur;
                capturedNull.push_back(raw.capturedNull);
                kept.push_back(0);
                ids.push_back(raw.id);
                keys.push_back(listingKey(sortKey_, descending_, std::uint32_t(keys.size()), raw.rating,
                                          raw.capturedNull, text(kListingCaptured), text(kListingName),
                                          text(kListingImported)));
            }
        } catch (...) {
            failed_ = true;
        }
    }

    // The earlier record, its develop text left for the listing to set.
    void buildKept(const ListingRaw& raw) {
        const PhotoRecord& p = reuse_->record(raw.from);
        PhotoRecord& r = rows.emplace_back();
        r.id = p.id;
        r.file_path = p.file_path;
        r.file_name = p.file_name;
        r.ext = p.ext;
        r.file_size = p.file_size;
        r.captured_at = p.captured_at;
        r.imported_at = p.imported_at;
        r.camera_make = p.camera_make;
        r.camera_model = p.camera_model;
        r.lens = p.lens;
        r.iso = p.iso;
        r.aperture = p.aperture;
        r.shutter = p.shutter;
        r.focal_len = p.focal_len;
        r.width = p.width;
        r.height = p.height;
        r.orientation = p.orientation;
        r.rating = p.rating;
        r.flag = p.flag;
        r.color_label = p.color_label;
        r.has_jpeg = raw.hasJpeg;
        r.master_id = p.master_id;
        r.copy_name = p.copy_name;
        r.stack_id = p.stack_id;
        r.stack_pos = p.stack_pos;
        r.stack_size = reuse_->stackSize(p.stack_id);
        r.title = p.title;
        r.caption = p.caption;
        r.copyright = p.copyright;
        r.creator = p.creator;
        r.blur_var = p.blur_var;
        capturedNull.push_back(raw.capturedNull);
        kept.push_back(1);
        ids.push_back(raw.id);
        keys.push_back(listingKey(sortKey_, descending_, std::uint32_t(keys.size()), p.rating, raw.capturedNull,
                                  p.captured_at, p.file_name, p.imported_at));
    }

    const bool twins_;
    const bool eager_;
    const int sortKey_;
    const bool descending_;
    const ListingReuse* const reuse_;
    std::atomic<bool> failed_{false};
    ListingChunk current_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<ListingChunk> queue_;
    bool done_ = false;
    ListingInterner ext_, imported_, make_, model_, lens_, label_, copyName_, title_, caption_, copyright_, creator_;
    std::thread worker_;
};

// 1 when the row was taken from the earlier listing, else 0 (and the
// statement reads it through arl_ligne_photo).
void listingKeep(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    auto* out = static_cast<ListingRows*>(sqlite3_user_data(ctx));
    if (argc != out->keptArguments()) {
        out->fail();
        sqlite3_result_error(ctx, "arl_reprise_photo : arguments inattendus", -1);
        return;
    }
    try {
        sqlite3_result_int(ctx, out->addKept(a) ? 1 : 0);
    } catch (...) {
        out->fail();
        sqlite3_result_error_nomem(ctx);
    }
}

void listingCollect(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    auto* out = static_cast<ListingRows*>(sqlite3_user_data(ctx));
    sqlite3_result_null(ctx);
    if (argc != out->arguments()) {
        out->fail();
        sqlite3_result_error(ctx, "arl_ligne_photo : arguments inattendus", -1);
        return;
    }
    try {
        out->add(a);
    } catch (...) {
        out->fail();
        sqlite3_result_error_nomem(ctx);
    }
}

// The listing function registered on the connection for one call, its rows
// going to `rows`; removed again (with the statements it served finalised).
class ListingFunction {
public:
    ListingFunction(sqlite3* db, ListingRows* rows) : db_(db) {
        ok_ = sqlite3_create_function_v2(db_, "arl_ligne_photo", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, rows,
                                         listingCollect, nullptr, nullptr, nullptr) == SQLITE_OK;
        keep_ = ok_ && sqlite3_create_function_v2(db_, "arl_reprise_photo", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, rows,
                                                  listingKeep, nullptr, nullptr, nullptr) == SQLITE_OK;
        ok_ = ok_ && keep_;
    }
    ~ListingFunction() {
        sqlite3_create_function_v2(db_, "arl_ligne_photo", -1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
        if (keep_)
            sqlite3_create_function_v2(db_, "arl_reprise_photo", -1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                       nullptr);
    }
    ListingFunction(const ListingFunction&) = delete;
    ListingFunction& operator=(const ListingFunction&) = delete;
    bool ok() const { return ok_; }

private:
    sqlite3* db_;
    bool ok_ = false;
    bool keep_ = false;
};

// SQLite's BINARY collation: bytes, then length. NOCASE folds ASCII letters.
int listingCompare(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int listingCompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int listingCompareInt(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The display order: by sortKey (0 "captured_at IS NULL, captured_at <d>,
// file_name"; 1 "file_name COLLATE NOCASE <d>"; 2 "rating <d>, captured_at IS
// NULL, captured_at, file_name"; 3 "imported_at <d>, file_name"), then
// IFNULL(master_id, id), masters first, id: the order SQLite's ORDER BY of
// these terms gives, TEXT columns compared as SQLite compares texts. Sorts
// `keys` (one per row of `rows`, see listingKey) into that order.
void listingOrder(const PhotoFilter& filter, const std::vector<PhotoRecord>& rows,
                  const std::vector<std::uint8_t>& nulls, std::vector<ListingKey>& keys) {
    const int dir = filter.sortDescending ? -1 : 1;
    const int key = filter.sortKey;
    // "captured_at IS NULL, captured_at <d>": rows with a date first; NULL
    // below any text, so last in a descending order.
    auto captured = [&](std::uint32_t x, std::uint32_t y, int d) {
        if (nulls[x] != nulls[y]) return nulls[x] ? 1 : -1;
        return nulls[x] ? 0 : d * listingCompare(rows[x].captured_at, rows[y].captured_at);
    };
    auto compare = [&](std::uint32_t x, std::uint32_t y) {
        const PhotoRecord& a = rows[x];
        const PhotoRecord& b = rows[y];
        int c = 0;
        switch (key) {
        case 1: c = dir * listingCompareNoCase(a.file_name, b.file_name); break;
        case 2:
            c = dir * listingCompareInt(a.rating, b.rating);
            if (c == 0) c = captured(x, y, 1);
            if (c == 0) c = listingCompare(a.file_name, b.file_name);
            break;
        case 3:
            c = dir * listingCompare(a.imported_at, b.imported_at);
            if (c == 0) c = listingCompare(a.file_name, b.file_name);
            break;
        default:
            c = captured(x, y, dir);
            if (c == 0) c = listingCompare(a.file_name, b.file_name);
            break;
        }
        if (c == 0) c = listingCompareInt(a.master_id < 0 ? a.id : a.master_id, b.master_id < 0 ? b.id : b.master_id);
        if (c == 0) c = listingCompareInt(a.master_id >= 0, b.master_id >= 0);
        if (c == 0) c = listingCompareInt(a.id, b.id);
        return c < 0;
    };
    std::sort(keys.begin(), keys.end(), [&](const ListingKey& x, const ListingKey& y) {
        if (x.group != y.group) return x.group < y.group;
        if (x.hi != y.hi) return x.hi < y.hi;
        if (x.mid != y.mid) return x.mid < y.mid;
        if (x.lo != y.lo) return x.lo < y.lo;
        return compare(x.row, y.row);
    });
}

}  // namespace

namespace {

// The filter's query, the source collection read through `db`.
bool queriesBuildPhotoQuery(sqlite3* db, const PhotoFilter& filter, Catalog::PhotoQuery& query) {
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

}  // namespace

bool Catalog::buildPhotoQuery(const PhotoFilter& filter, PhotoQuery& query) const {
    return queriesBuildPhotoQuery(db, filter, query);
}

std::vector<PhotoRecord> Catalog::listPhotos(const PhotoFilter& filter) const {
    return detail::DeferredDevelopTexts::list(*this, filter, nullptr, {}, nullptr);
}

std::vector<PhotoRecord> listPhotosAfter(const Catalog& catalog, const PhotoFilter& filter,
                                         const std::vector<PhotoRecord>& previous, const ListingMark& previousMark,
                                         ListingMark* mark) {
    return detail::DeferredDevelopTexts::list(catalog, filter, &previous, previousMark, mark);
}

std::vector<PhotoRecord> detail::DeferredDevelopTexts::list(const Catalog& catalog, const PhotoFilter& filter,
                                                            const std::vector<PhotoRecord>* previous,
                                                            const ListingMark& previousMark, ListingMark* mark) {
    if (mark) *mark = {};
    // While a write holds the catalogue (waiting, perhaps, for another
    // program's lock), the listing reads what was committed through the
    // reads' own connection, in one statement: one snapshot. Behind another
    // read it waits, and leaves the texts in the file.
    const Catalog::Lecture lecture = catalog.lectureDeListe();
    sqlite3* const db = lecture.db;
    const bool propre = db == catalog.db;
    DeferredDevelopTexts* const deferredTexts = catalog.deferredTexts.get();
    Catalog::PhotoQuery q;
    if (!queriesBuildPhotoQuery(db, filter, q)) return {};

    // Inside a transaction of the caller, rows may still be rolled back to
    // texts no trigger would keep: the texts are read with the rows then.
    // So they are on the reads' connection, whose snapshot the owed texts,
    // read later on the catalogue's own, would not keep.
    const bool deferred = propre && sqlite3_get_autocommit(db) && deferredTexts->guardWrites(db);
    std::size_t expected = 0;
    {
        sqlite::Statement count(db, "SELECT COUNT(*) FROM photos;");
        if (count.ok() && count.next()) expected = std::size_t(std::max<std::int64_t>(count.columnInt64(0), 0));
    }
    // The changes are followed where the texts stay in the file: under the
    // catalogue's own lock, outside any transaction, nothing is written
    // between the mark and the rows read.
    const ListingMark now = deferred ? deferredTexts->markChanges(db) : ListingMark{};
    if (mark) *mark = now;
    std::vector<std::int64_t> changed;
    std::optional<ListingReuse> reuse;
    if (previous && !previous->empty() && now.epoch != 0 && deferredTexts->changedSince(previousMark, changed))
        reuse.emplace(*previous, changed);
    if (reuse && !reuse->readStackSizes(db)) return {};
    ListingRows listing(filter.hideJpegTwins, !deferred, filter.sortKey, filter.sortDescending, expected,
                        reuse ? &*reuse : nullptr);
    // One pass in the table's order: every row is read where it lies, without
    // a sorter or a second lookup by id, and its develop text stays in the
    // file unless the caller is inside a transaction. A row the earlier
    // listing holds unchanged reads only what may have changed around it.
    const ListingFunction function(db, &listing);
    if (!function.ok()) return {};
    std::string twin;
    if (filter.hideJpegTwins) {
        twin = std::string(", photos.ext IN ") + kQueriesRawList +
               " AND EXISTS (SELECT 1 FROM photos j WHERE j.dir_path = photos.dir_path AND j.stem = photos.stem "
               "AND j.ext IN " + kQueriesJpegList + ")";
    }
    std::string sql = q.withClause + "SELECT ";
    if (reuse) {
        sql += "CASE WHEN arl_reprise_photo(photos.id, photos.captured_at IS NULL" + twin + ") THEN NULL ELSE ";
    }
    sql += std::string("arl_ligne_photo(") + kListingColumns + ", " + photo_rows::kStackSizeExpr + twin;
    if (!deferred) sql += ", photos.develop_params";
    sql += ")";
    if (reuse) sql += " END";
    sql += " FROM photos" + q.joins + queriesRunWhere(filter, q) + ";";
    {
        sqlite::Statement st(db, sql.c_str());
        if (!st.ok()) return {};
        queriesBindTexts(st, q.params);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
        }
        // A step that fails part-way (damaged page, I/O error) must not pass a
        // truncated library off as the whole one.
        if (!listing.finish() || rc != SQLITE_DONE) return {};
    }
    std::vector<PhotoRecord>& rows = listing.rows;
    if (listing.keys.size() != rows.size() || listing.kept.size() != rows.size()) return {};
    listingOrder(filter, rows, listing.capturedNull, listing.keys);
    const std::vector<ListingKey>& keys = listing.keys;

    {
        // Records move to their places along the permutation's cycles, the
        // record a few steps ahead on the cycle already asked of the cache.
        std::vector<std::uint32_t> order(rows.size());
        for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].row;
        std::vector<bool> placed(rows.size(), false);
        constexpr int kAhead = 4;
        for (std::size_t start = 0; start < rows.size(); ++start) {
            if (placed[start] || order[start] == start) continue;
            PhotoRecord held = std::move(rows[start]);
            std::size_t at = start;
            while (true) {
                placed[at] = true;
                const std::size_t from = order[at];
                if (from == start) break;
                std::size_t ahead = from;
                for (int k = 0; k < kAhead && ahead != start; ++k) ahead = order[ahead];
                const char* bytes = reinterpret_cast<const char*>(&rows[ahead]);
                for (std::size_t b = 0; b < sizeof(PhotoRecord); b += 64) __builtin_prefetch(bytes + b, 1);
                rows[at] = std::move(rows[from]);
                at = from;
            }
            rows[at] = std::move(held);
        }
    }
    // Room was made for the whole table: a narrow filter keeps only its rows.
    if (rows.capacity() > rows.size() + rows.size() / 4) rows.shrink_to_fit();

    detail::DevelopTextBatch* batch = nullptr;
    if (deferred && !rows.empty()) {
        std::vector<std::int64_t> ids(rows.size());
        for (std::size_t i = 0; i < keys.size(); ++i) ids[i] = listing.ids[keys[i].row];
        batch = deferredTexts->newBatch(std::move(ids));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PhotoRecord& r = rows[i];
        if (batch)
            r.develop_params = DevelopText(batch, std::uint32_t(i));
        else if (payloads::hasReferenceForm(r.develop_params))
            r.develop_params = catalog.rehydraterParams(r.develop_params, db);
        // A copied record's path is resolved already.
        if (listing.kept[keys[i].row])
            r.resources = catalog.resources;
        else
            catalog.resolveRecordPath(r);
    }
    if (batch) batch->release();
    return std::move(rows);
}

std::int64_t Catalog::countPhotos(const PhotoFilter& filter) const {
    const Lecture lecture = this->lecture();
    PhotoQuery q;
    if (!queriesBuildPhotoQuery(lecture.db, filter, q)) return 0;
    return queriesCount(lecture.db, filter, q, nullptr);
}

std::int64_t Catalog::countWithoutValue(const PhotoFilter& filter, FilterField field) const {
    PhotoFilter copy = filter;
    const char* condition = queriesWithoutField(copy, field);
    const Lecture lecture = this->lecture();
    PhotoQuery q;
    if (!queriesBuildPhotoQuery(lecture.db, copy, q)) return 0;
    return queriesCount(lecture.db, copy, q, condition);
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
