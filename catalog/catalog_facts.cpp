// Facts kept beside a photo's row: camera defaults, GPS positions, perceptual
// hashes and blur, content fingerprints, relinking of moved originals, and
// annotation layers.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/photo_rows.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

// These texts cover refusals made before any SQL runs, and failures where SQLite's own message is
// empty or replaced by a more useful hint.
constexpr const char* kFactsEmptyModelText = "modele d'appareil vide";
constexpr const char* kFactsPositionText = "position non enregistrée (photo inconnue ?)";
constexpr const char* kFactsLockedText = "catalogue verrouillé";
constexpr const char* kFactsWriteText = "échec d'écriture (disque plein ou catalogue verrouillé ?)";
constexpr const char* kFactsEmptyPrefixText = "préfixe d'origine vide";
constexpr const char* kFactsAnnotationsText =
    "échec d'écriture des annotations (disque plein ou catalogue verrouillé ?) : ";

// The order is a contract with factsReadCameraDefault, which reads these columns by index 0 to 6.
// Change both together.
#define ARL_FACTS_CAMDEF_COLUMNS "id, camera_model, lens, iso_min, iso_max, params_json, groups_mask"

// A path equal to the old prefix (?2) or below it: the prefix followed by "/",
// or ending in "/" itself. "/old" must not take "/older/...".
#define ARL_FACTS_UNDER_PREFIX                                                                             \
    "(file_path = ?2 OR (substr(file_path, 1, length(?2)) = ?2 AND (substr(?2, -1) = '/' OR "             \
    "substr(file_path, length(?2) + 1, 1) = '/')))"

// Masters first: one whose new path another master holds is left where it is
// (OR IGNORE), and the ids of those that moved come back.
constexpr const char* kFactsMoveMastersSql =
    "UPDATE OR IGNORE photos SET file_path = ?1 || substr(file_path, length(?2) + 1) "
    "WHERE master_id IS NULL AND " ARL_FACTS_UNDER_PREFIX " RETURNING id;";
// Same condition as the move above, so it lists the masters the move will try. The prefix stays ?2
// because the shared macro names it so; ?1 does not occur here.
constexpr const char* kFactsMastersUnderSql =
    "SELECT id FROM photos WHERE master_id IS NULL AND " ARL_FACTS_UNDER_PREFIX ";";
// Copies follow, except those of a master that stayed (?3, JSON list of ids):
// they show their master's file and must keep pointing at it.
constexpr const char* kFactsMoveCopiesSql =
    "UPDATE photos SET file_path = ?1 || substr(file_path, length(?2) + 1) "
    "WHERE master_id IS NOT NULL AND " ARL_FACTS_UNDER_PREFIX
    " AND master_id NOT IN (SELECT value FROM json_each(?3));";

// Lets a failing branch set the message and return in one statement. A null error pointer is
// allowed. Callers passing {} have to name T, since it cannot be deduced from braces.
template <typename T>
T factsFail(std::string* error, const std::string& message, T result) {
    if (error) *error = message;
    return result;
}

// Expects a statement already standing on a row selected with ARL_FACTS_CAMDEF_COLUMNS.
Catalog::CameraDefault factsReadCameraDefault(const sqlite::Statement& st) {
    Catalog::CameraDefault d;
    d.id = st.columnInt64(0);
    d.camera_model = st.columnText(1);
    d.lens = st.columnText(2);
    d.iso_min = float(st.columnDouble(3));
    d.iso_max = float(st.columnDouble(4));
    d.params_json = st.columnText(5);
    d.groups_mask = st.columnInt64(6);
    return d;
}

// One write statement binding an id and one value; SQLite's message on failure.
template <typename Bind>
bool factsUpdatePhoto(sqlite3* db, const char* sql, Bind bind, std::string* error) {
    sqlite::Statement st(db, sql);
    if (!st.ok()) return factsFail(error, sqlite::lastError(db), false);
    bind(st);
    // Only an SQL error fails here. An id that matches no photo changes nothing and still returns
    // true.
    if (!st.done()) return factsFail(error, sqlite::lastError(db), false);
    return true;
}

// extension() keeps the dot, so ".jpg" is cut to "jpg" before storedExt. The empty case is kept
// apart because substr(1) on an empty string throws.
std::string factsExtensionOf(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    return photo_rows::storedExt(ext.empty() ? ext : ext.substr(1));
}

}  // namespace

// Inserts or replaces the default for one camera, lens and ISO range, then returns its id. Writing
// the same four key values again keeps the row and its id, and refreshes the settings, mask and
// updated_at.
std::optional<std::int64_t> Catalog::setCameraDefault(const std::string& cameraModel, const std::string& lens,
                                                      float isoMin, float isoMax, const std::string& paramsJson,
                                                      std::int64_t groupsMask, std::string* error) {
    using Result = std::optional<std::int64_t>;
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return std::nullopt;
    if (cameraModel.empty()) return factsFail<Result>(error, kFactsEmptyModelText, {});
    {
        sqlite::Statement st(db,
                             "INSERT INTO camera_defaults(camera_model, lens, iso_min, iso_max, params_json, "
                             "groups_mask) VALUES(?1,?2,?3,?4,?5,?6) ON CONFLICT(camera_model, lens, iso_min, "
                             "iso_max) DO UPDATE SET params_json=excluded.params_json, "
                             "groups_mask=excluded.groups_mask, "
                             "updated_at=strftime('%Y-%m-%dT%H:%M:%S','now');");
        if (!st.ok()) return factsFail<Result>(error, sqlite::lastError(db), {});
        st.bindText(1, cameraModel);
        st.bindText(2, lens);
        st.bindDouble(3, double(isoMin));
        st.bindDouble(4, double(isoMax));
        st.bindText(5, paramsJson);
        st.bindInt64(6, groupsMask);
        if (!st.done()) return factsFail<Result>(error, sqlite::lastError(db), {});
    }
    // The id is looked up by key, because the DO UPDATE branch inserts no row and so does not set
    // SQLite's last insert rowid.
    sqlite::Statement st(db,
                         "SELECT id FROM camera_defaults WHERE camera_model=?1 AND lens=?2 AND iso_min=?3 AND "
                         "iso_max=?4;");
    if (!st.ok()) return factsFail<Result>(error, sqlite::lastError(db), {});
    st.bindText(1, cameraModel);
    st.bindText(2, lens);
    // Both statements bind the same float widened to double, so plain equality finds the row just
    // written.
    st.bindDouble(3, double(isoMin));
    st.bindDouble(4, double(isoMax));
    const int rc = st.step();
    if (rc == SQLITE_ROW) return st.columnInt64(0);
    if (rc != SQLITE_DONE) return factsFail<Result>(error, sqlite::lastError(db), {});
    return std::nullopt;
}

// Picks the most specific default that fits. A stored empty lens fits any lens, and a bound of 0
// is open on that side; other bounds are inclusive. A matching lens scores 2 and an ISO range 1,
// so at ISO 800 a row for this lens without a range (2) beats a row for any lens from 400 to 1600
// (1). Equal scores go to the latest updated_at, then the highest id.
std::optional<Catalog::CameraDefault> Catalog::bestCameraDefaultFor(const std::string& cameraModel,
                                                                    const std::string& lens, float iso) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT " ARL_FACTS_CAMDEF_COLUMNS
                         " FROM camera_defaults WHERE camera_model=?1 AND (lens='' OR lens=?2) AND "
                         "(?3 >= iso_min OR iso_min=0) AND (?3 <= iso_max OR iso_max=0) ORDER BY "
                         "(CASE WHEN lens<>'' THEN 2 ELSE 0 END) + (CASE WHEN (iso_min<>0 OR iso_max<>0) THEN 1 "
                         "ELSE 0 END) DESC, updated_at DESC, id DESC LIMIT 1;");
    if (!st.ok()) return std::nullopt;
    st.bindText(1, cameraModel);
    st.bindText(2, lens);
    st.bindDouble(3, double(iso));
    if (!st.next()) return std::nullopt;
    return factsReadCameraDefault(st);
}

// Sorted without regard to ASCII case. A read error gives an empty list, not the rows read so far.
std::vector<Catalog::CameraDefault> Catalog::listCameraDefaults() {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT " ARL_FACTS_CAMDEF_COLUMNS
                         " FROM camera_defaults ORDER BY camera_model COLLATE NOCASE, lens COLLATE NOCASE, "
                         "iso_min, iso_max;");
    if (!st.ok()) return {};
    std::vector<CameraDefault> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.push_back(factsReadCameraDefault(st));
    if (rc != SQLITE_DONE) return {};
    return out;
}

// True means the statement ran; deleting an id that does not exist also succeeds.
bool Catalog::removeCameraDefault(std::int64_t id) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(nullptr)) return false;
    sqlite::Statement st(db, "DELETE FROM camera_defaults WHERE id=?1;");
    if (!st.ok()) return false;
    st.bindInt64(1, id);
    return st.done();
}

// One position per photo: a second call replaces all four values. Latitude and longitude are
// stored as given, without a range check.
bool Catalog::setPhotoPosition(std::int64_t photoId, double lat, double lon, std::optional<double> altitude,
                               const std::string& source, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Statement st(db,
                         "INSERT INTO photo_positions(photo_id, lat, lon, altitude, source) VALUES(?1,?2,?3,?4,?5) "
                         "ON CONFLICT(photo_id) DO UPDATE SET lat=excluded.lat, lon=excluded.lon, "
                         "altitude=excluded.altitude, source=excluded.source;");
    if (!st.ok()) return factsFail(error, sqlite::lastError(db), false);
    st.bindInt64(1, photoId);
    st.bindDouble(2, lat);
    st.bindDouble(3, lon);
    if (altitude) {
        st.bindDouble(4, *altitude);
    } else {
        // Bound explicitly so that a new position without altitude also clears the one stored
        // before.
        st.bindNull(4);
    }
    st.bindText(5, source);
    // The usual cause is an id with no photo, so a fixed text naming that case replaces SQLite's
    // message.
    if (!st.done()) return factsFail(error, kFactsPositionText, false);
    return true;
}

// A photo without a position and a failed read both give nullopt.
std::optional<Catalog::PhotoPosition> Catalog::photoPosition(std::int64_t photoId) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT lat, lon, altitude, source FROM photo_positions WHERE photo_id=?1;");
    if (!st.ok()) return std::nullopt;
    st.bindInt64(1, photoId);
    if (!st.next()) return std::nullopt;
    PhotoPosition p;
    p.lat = st.columnDouble(0);
    p.lon = st.columnDouble(1);
    // The null test keeps an unknown altitude apart from a real altitude of 0.
    if (!st.columnIsNull(2)) p.altitude = st.columnDouble(2);
    p.source = st.columnText(3);
    return p;
}

// A failed query also counts as 0.
std::int64_t Catalog::positionCount() {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT COUNT(*) FROM photo_positions;");
    return st.ok() && st.next() ? st.columnInt64(0) : 0;
}

// The cast keeps the bit pattern: a hash with all 64 bits set is stored as -1, and phashEntries
// turns it back. SQL must therefore not compare these values by size.
bool Catalog::setPhash(std::int64_t photoId, std::uint64_t hash, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    return factsUpdatePhoto(
        db, "UPDATE photos SET phash=?1 WHERE id=?2;",
        [&](sqlite::Statement& st) {
            // The 64 bits as SQLite's signed integer; read back by the reverse cast.
            st.bindInt64(1, static_cast<std::int64_t>(hash));
            st.bindInt64(2, photoId);
        },
        error);
}

bool Catalog::setBlurVar(std::int64_t photoId, double variance, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    return factsUpdatePhoto(
        db, "UPDATE photos SET blur_var=?1 WHERE id=?2;",
        [&](sqlite::Statement& st) {
            st.bindDouble(1, variance);
            st.bindInt64(2, photoId);
        },
        error);
}

// Lists masters that have no hash yet; virtual copies are left out. A photo drops off the list
// once setPhash succeeds, so an interrupted pass can resume by calling this again.
std::vector<Catalog::PhotoText> Catalog::photosNeedingPhash() {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT id, file_path FROM photos WHERE phash IS NULL AND master_id IS NULL ORDER BY id;");
    if (!st.ok()) return {};
    std::vector<PhotoText> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.emplace_back(st.columnInt64(0), toResolvedPath(st.columnText(1)));
    if (rc != SQLITE_DONE) return {};
    return out;
}

// The hashed counterpart of photosNeedingPhash: the two lists split the masters between them.
// Capture time and exposure come along so that callers need no second query per photo.
std::vector<PhashEntry> Catalog::phashEntries() {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT id, phash, file_path, captured_at, aperture, shutter, iso FROM photos WHERE phash IS "
                         "NOT NULL AND master_id IS NULL ORDER BY id;");
    if (!st.ok()) return {};
    std::vector<PhashEntry> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        PhashEntry e;
        e.id = st.columnInt64(0);
        e.phash = static_cast<std::uint64_t>(st.columnInt64(1));
        e.path = toResolvedPath(st.columnText(2));
        e.captured_at = st.columnText(3);
        e.aperture = float(st.columnDouble(4));
        e.shutter = float(st.columnDouble(5));
        e.iso = float(st.columnDouble(6));
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) return {};
    return out;
}

// Unlike phashEntries, this does not filter on the stored value, so masters without a fingerprint
// are returned as well.
std::vector<EmpreinteContenuEntree> Catalog::empreintesContenu() {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT id, file_path, file_name, ext, file_size, unique_hash FROM photos WHERE master_id IS "
                         "NULL ORDER BY id;");
    if (!st.ok()) return {};
    std::vector<EmpreinteContenuEntree> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        EmpreinteContenuEntree e;
        e.id = st.columnInt64(0);
        e.file_path = toResolvedPath(st.columnText(1));
        e.file_name = st.columnText(2);
        e.ext = st.columnText(3);
        e.file_size = st.columnInt64(4);
        e.unique_hash = st.columnText(5);
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) return {};
    return out;
}

// All or nothing: one failed update leaves the whole list uncommitted. Each pair is a photo id and
// its fingerprint. An empty list succeeds without opening a transaction, but only if the catalog
// is writable, as that is checked first.
bool Catalog::setEmpreintesContenu(const std::vector<PhotoText>& fingerprints, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    if (fingerprints.empty()) return true;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return factsFail(error, tx.error(), false);
    {
        sqlite::Statement st(db, "UPDATE photos SET unique_hash=?1 WHERE id=?2;");
        if (!st.ok()) return factsFail(error, sqlite::lastError(db), false);
        for (const PhotoText& pair : fingerprints) {
            // SQLite rejects new bindings on a statement that has been stepped and not reset.
            st.reset();
            st.bindText(1, pair.second);
            st.bindInt64(2, pair.first);
            if (!st.done()) return factsFail(error, sqlite::lastError(db), false);
        }
    }
    std::string message;
    if (!tx.commit(&message)) {
        // A COMMIT refused because the database is busy leaves the transaction open, so it is
        // ended explicitly.
        tx.rollback();
        return factsFail(error, message, false);
    }
    return true;
}

// Points photos at new files in one transaction. An empty path, or one that another master already
// holds, is skipped without failing the call, so callers have to compare relinked with the number
// they asked for. It stays 0 on any failure.
bool Catalog::rattacherOriginaux(const std::vector<PhotoText>& relinks, int* relinked, std::string* error) {
    if (relinked) *relinked = 0;
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    if (relinks.empty()) return true;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return factsFail(error, tx.error().empty() ? std::string(kFactsLockedText) : tx.error(), false);

    int count = 0;
    {
        // Runs inside the transaction, so it sees the moves made before it. If ids 5 and 6 both
        // ask for /a/x.jpg, 5 gets it, 6 is skipped, and relinked ends at 1.
        sqlite::Statement taken(db, "SELECT 1 FROM photos WHERE file_path=?1 AND master_id IS NULL AND id<>?2 LIMIT 1;");
        // The photo and its virtual copies move together.
        sqlite::Statement update(db, "UPDATE photos SET file_path=?1, file_name=?2, ext=?3 WHERE id=?4 OR master_id=?4;");
        if (!taken.ok() || !update.ok()) return factsFail(error, sqlite::lastError(db), false);
        for (const PhotoText& pair : relinks) {
            if (pair.second.empty()) continue;
            const std::string stored = toStoredPath(pair.second);
            taken.reset();
            taken.bindText(1, stored);
            taken.bindInt64(2, pair.first);
            const int rc = taken.step();
            // Only rc is needed from here on. The reset closes the read, which may still stand on
            // a row, before the update touches the same table.
            taken.reset();
            if (rc == SQLITE_ROW) continue;
            if (rc != SQLITE_DONE) return factsFail(error, sqlite::lastError(db), false);

            const std::filesystem::path p(pair.second);
            update.reset();
            update.bindText(1, stored);
            // Name and extension come from the path as passed in, while file_path gets the form
            // made by toStoredPath.
            update.bindText(2, p.filename().string());
            update.bindText(3, factsExtensionOf(p));
            update.bindInt64(4, pair.first);
            if (!update.done()) return factsFail(error, sqlite::lastError(db), false);
            // Counts relinks, not rows: a master with two copies changes three rows and adds 1.
            if (sqlite3_changes64(db) > 0) ++count;
        }
        update.reset();
    }
    std::string message;
    if (!tx.commit(&message)) {
        tx.rollback();
        return factsFail(error, message.empty() ? std::string(kFactsWriteText) : message, false);
    }
    if (relinked) *relinked = count;
    return true;
}

// Moves paths from one folder to another in three steps under one transaction: list the masters
// concerned, move those whose target is free, then move the copies except those of masters that
// stayed. The tail after the old prefix is kept as it is: /old to /new turns /old/a.jpg into
// /new/a.jpg. Both prefixes should end in a slash, or neither, or the joint gains or loses one.
bool Catalog::replacePathPrefix(const std::string& oldPrefix, const std::string& newPrefix, int* changed,
                                std::string* error) {
    if (changed) *changed = 0;
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    // An empty prefix would match every path that starts with a slash.
    if (oldPrefix.empty()) return factsFail(error, kFactsEmptyPrefixText, false);

    sqlite::Transaction tx(db);
    if (!tx.ok()) return factsFail(error, tx.error(), false);
    // Collected before the move, because afterwards the prefix no longer tells who stayed: going
    // from /photos to /photos/2020, the moved rows still lie under /photos.
    std::vector<std::int64_t> candidates;
    {
        sqlite::Statement st(db, kFactsMastersUnderSql);
        if (!st.ok()) return factsFail(error, sqlite::lastError(db), false);
        st.bindText(2, oldPrefix);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) candidates.push_back(st.columnInt64(0));
        if (rc != SQLITE_DONE) return factsFail(error, sqlite::lastError(db), false);
    }
    std::vector<std::int64_t> moved;
    std::int64_t total = 0;
    {
        sqlite::Statement st(db, kFactsMoveMastersSql);
        if (!st.ok()) return factsFail(error, sqlite::lastError(db), false);
        st.bindText(1, newPrefix);
        st.bindText(2, oldPrefix);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) moved.push_back(st.columnInt64(0));
        if (rc != SQLITE_DONE) return factsFail(error, sqlite::lastError(db), false);
        // Valid only once the statement has run to SQLITE_DONE. Rows skipped by OR IGNORE are
        // neither returned nor counted.
        total += sqlite3_changes64(db);
    }
    // RETURNING promises no order, and binary_search needs a sorted list.
    std::sort(moved.begin(), moved.end());
    // Builds the JSON list for ?3. Candidates 3, 5 and 9 with 3 and 9 moved give [5]. If none
    // stayed the list is [], json_each yields no rows, and no copy is held back.
    std::string stayed = "[";
    for (const std::int64_t id : candidates) {
        if (std::binary_search(moved.begin(), moved.end(), id)) continue;
        if (stayed.size() > 1) stayed += ',';
        stayed += std::to_string(id);
    }
    stayed += ']';
    {
        sqlite::Statement st(db, kFactsMoveCopiesSql);
        if (!st.ok()) return factsFail(error, sqlite::lastError(db), false);
        st.bindText(1, newPrefix);
        st.bindText(2, oldPrefix);
        st.bindText(3, stayed);
        if (!st.done()) return factsFail(error, sqlite::lastError(db), false);
        total += sqlite3_changes64(db);
    }
    std::string message;
    if (!tx.commit(&message)) {
        tx.rollback();
        return factsFail(error, message, false);
    }
    // Counts rows, copies included, unlike the count in rattacherOriginaux. Set only after the
    // commit, so a failure reports 0.
    if (changed) *changed = int(total);
    return true;
}

// Returns an empty JSON object when there is no row, the value is NULL or the read fails, so these
// cases look alike to the caller.
std::string Catalog::annotations(std::int64_t photoId) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT json FROM photo_annotations WHERE photo_id=?1;");
    if (!st.ok()) return "{}";
    st.bindInt64(1, photoId);
    if (!st.next() || st.columnIsNull(0)) return "{}";
    return st.columnText(0);
}

bool Catalog::setAnnotations(std::int64_t photoId, const std::string& json, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    // Clearing deletes the row, and annotations() then falls back to the same empty object. Only
    // these two exact texts clear; an object written with a space inside is stored as it is.
    const bool clear = json.empty() || json == "{}";
    sqlite::Statement st(db, clear ? "DELETE FROM photo_annotations WHERE photo_id=?1;"
                                   : "INSERT INTO photo_annotations(photo_id, json) VALUES(?1,?2) ON "
                                     "CONFLICT(photo_id) DO UPDATE SET json=excluded.json;");
    if (!st.ok()) return factsFail(error, sqlite::lastError(db), false);
    st.bindInt64(1, photoId);
    // The DELETE has no ?2, so binding one would be out of range.
    if (!clear) st.bindText(2, json);
    if (!st.done()) return factsFail(error, kFactsAnnotationsText + sqlite::lastError(db), false);
    return true;
}

}  // namespace vantorel

#undef ARL_FACTS_CAMDEF_COLUMNS
#undef ARL_FACTS_UNDER_PREFIX
