// Photo rows: stored and resolved paths, insertion, reading one photo,
// counts, rating, flag, label and IPTC texts, removal.

#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/photo_rows.h"
#include "catalog/quick_fingerprint.h"
#include "catalog/resources/catalog_resources.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

// Stores photo rows and reads them back. Inserts compute the file's fingerprint before taking the
// catalogue lock, turn the path into its stored form and let the database decide whether a master
// already holds that path. Reading one photo goes the other way: the row is decoded by column
// position, its path resolved and its develop text rehydrated on the connection that read it.
// Edits to several photos run in one transaction, and a single failed row leaves the whole list
// uncommitted; the batch insert instead records a result for each item.
constexpr const char* kPhotosEmptyPathText = "chemin de fichier vide : photo ignorée";
constexpr const char* kPhotosBatchRefusedText = "catalogue en lecture seule : insertion refusée";
constexpr const char* kPhotosBatchBeginText = "transaction impossible (catalogue verrouillé ?)";
constexpr const char* kPhotosBatchPrepareText = "préparation de requête en échec";
constexpr const char* kPhotosBatchMissingText = "photo existante introuvable (état inattendu)";
// Used only when the failed commit gives no message of its own.
constexpr const char* kPhotosBatchCommitText = "échec d'écriture du lot (disque plein ou catalogue verrouillé ?)";
constexpr const char* kPhotosIptcStepText =
    "échec de l'écriture des métadonnées IPTC (disque plein ou catalogue verrouillé ?) : ";

// The fingerprint rides in the insert itself: a row and its fingerprint land
// together, and an existing master keeps its own.
constexpr const char* kPhotosInsertSql =
    "INSERT INTO photos(file_path, file_name, ext, file_size, captured_at, camera_make, camera_model, lens, iso, "
    "aperture, shutter, focal_len, width, height, orientation, unique_hash) "
    "VALUES(?1,?2,?3,?4,NULLIF(?5,''),?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16) "
    "ON CONFLICT(file_path) WHERE master_id IS NULL DO NOTHING;";
// Only masters are looked up, because rows with a master_id may repeat the same path. This is the
// same condition as the conflict clause of the insert.
constexpr const char* kPhotosMasterIdSql = "SELECT id FROM photos WHERE file_path=?1 AND master_id IS NULL;";
constexpr const char* kPhotosCountSql = "SELECT COUNT(*) FROM photos;";

// Lets a failure be reported and returned in one expression. T is spelled out where the result is
// an empty optional or a bare 0, which would not give the right type.
template <typename T>
T photosFail(std::string* error, const std::string& message, T result) {
    if (error) *error = message;
    return result;
}

// The positions must follow ?1 to ?16 of kPhotosInsertSql; a column added there shifts every bind
// after it.
void photosBindInsert(sqlite::Statement& st, const PhotoRecord& r, const std::string& stored,
                      const std::string& fingerprint) {
    st.bindText(1, stored);
    st.bindText(2, r.file_name);
    st.bindText(3, photo_rows::storedExt(r.ext));
    st.bindInt64(4, r.file_size);
    // An empty capture date becomes NULL through NULLIF in the insert; the other empty texts are
    // stored as empty.
    st.bindText(5, r.captured_at);
    st.bindText(6, r.camera_make);
    st.bindText(7, r.camera_model);
    st.bindText(8, r.lens);
    st.bindDouble(9, double(r.iso));
    st.bindDouble(10, double(r.aperture));
    st.bindDouble(11, double(r.shutter));
    st.bindDouble(12, double(r.focal_len));
    st.bindInt(13, r.width);
    st.bindInt(14, r.height);
    st.bindInt(15, r.orientation);
    st.bindText(16, fingerprint);
}

// Id of the master photo stored at `stored`, -1 when there is none.
std::int64_t photosMasterId(sqlite::Statement& lookup, const std::string& stored) {
    lookup.reset();
    lookup.bindText(1, stored);
    const std::int64_t id = lookup.next() ? lookup.columnInt64(0) : -1;
    // Ends the read, so that the lookup is not left active during the next insert or the commit.
    lookup.reset();
    return id;
}

// An empty path gives an empty fingerprint without touching the disk. The batch insert relies on
// this, since it computes fingerprints before it rejects empty paths.
std::string photosFingerprint(const std::string& path) {
    return path.empty() ? std::string() : catalog_empreinte::empreinteRapideSiLocale(path);
}

// One-row update for the rating, flag and label setters.
template <typename Bind>
bool photosUpdate(sqlite3* db, const char* sql, Bind bind) {
    sqlite::Statement st(db, sql);
    if (!st.ok()) return false;
    bind(st);
    // An update that matches no row still completes, so an unknown id gives true.
    return st.done();
}

// The same one-row update for many photos, in one transaction.
template <typename Bind>
bool photosUpdateMany(sqlite3* db, const char* sql, const std::vector<std::int64_t>& ids, Bind bind) {
    // Nothing to change counts as success, and no transaction is started.
    if (ids.empty()) return true;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return false;
    sqlite::Statement st(db, sql);
    if (!st.ok()) return false;
    for (std::int64_t id : ids) {
        st.reset();
        bind(st);
        // The callback binds the value to ?1 and this loop the id to ?2, so the SQL passed in must
        // number them that way. An id listed twice just gets the same value again.
        st.bindInt64(2, id);
        if (!st.done()) return false;
    }
    // No statement may still be in progress at the commit, or SQLite can refuse it.
    st.reset();
    return tx.commit(nullptr);
}

}  // namespace

namespace photo_rows {

// Column numbers follow the order of photo_rows::kColumns, so the two must change together. The
// path and develop text come out as stored, and stack_size is not filled in; the caller does that
// work, as photoById shows.
void readRow(const sqlite::Statement& st, PhotoRecord* r) {
    r->id = st.columnInt64(0);
    r->file_path = st.columnText(1);
    r->file_name = st.columnText(2);
    r->ext = st.columnText(3);
    r->file_size = st.columnInt64(4);
    r->captured_at = st.columnText(5);
    r->imported_at = st.columnText(6);
    r->camera_make = st.columnText(7);
    r->camera_model = st.columnText(8);
    r->lens = st.columnText(9);
    r->iso = float(st.columnDouble(10));
    r->aperture = float(st.columnDouble(11));
    r->shutter = float(st.columnDouble(12));
    r->focal_len = float(st.columnDouble(13));
    r->width = st.columnInt(14);
    r->height = st.columnInt(15);
    r->orientation = st.columnInt(16);
    r->rating = st.columnInt(17);
    r->flag = st.columnInt(18);
    r->color_label = st.columnText(19);
    r->develop_params = st.columnText(20);
    // NULL becomes -1 here, for stack_id and for blur_var, so that a missing value differs from a
    // real 0.
    r->master_id = st.columnIsNull(21) ? -1 : st.columnInt64(21);
    r->copy_name = st.columnText(22);
    r->title = st.columnText(23);
    r->caption = st.columnText(24);
    r->copyright = st.columnText(25);
    r->creator = st.columnText(26);
    r->stack_id = st.columnIsNull(27) ? -1 : st.columnInt64(27);
    r->stack_pos = st.columnInt(28);
    r->blur_var = st.columnIsNull(29) ? -1.0 : st.columnDouble(29);
}

// Lowers ASCII letters only, whatever the locale: "JPG" gives "jpg", and the bytes of accented
// letters stay as they are.
std::string storedExt(std::string_view ext) {
    std::string out(ext);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

}  // namespace photo_rows

// Makes a path relative to the session root when it lies under it. With root /data/s,
// /data/s/a/b.raw is stored as a/b.raw, while /data/s2/b.raw stays absolute because the prefix
// compared includes the slash.
std::string Catalog::toStoredPath(const std::string& absolutePath) const {
    if (!sessionMode || sessionRoot.empty()) return absolutePath;
    const std::string prefix = sessionRoot + "/";
    // The strict size test keeps the root itself, with its slash, from being stored as an empty
    // path.
    if (absolutePath.size() > prefix.size() && absolutePath.compare(0, prefix.size(), prefix) == 0) {
        return absolutePath.substr(prefix.size());
    }
    return absolutePath;
}

// Inverse of toStoredPath. Absolute and empty paths pass through first; a relative one goes to the
// recovery set if there is one, before the session root is tried, and is otherwise returned as it
// is.
std::string Catalog::toResolvedPath(const std::string& stored) const {
    if (stored.empty() || stored.front() == '/') return stored;
    if (resources) return resources->resolveOriginal(stored);
    if (sessionMode && !sessionRoot.empty()) return sessionRoot + "/" + stored;
    return stored;
}

// The record shares ownership of the resources. Its path is rewritten only in session mode or with
// a recovery set.
void Catalog::resolveRecordPath(PhotoRecord& record) const {
    record.resources = resources;
    if (sessionMode || resources) record.file_path = toResolvedPath(record.file_path);
}

// Returns the id of the new row, or of the master that already holds the path, in which case
// alreadyPresent is set to true. When writing is refused, alreadyPresent is left untouched.
std::optional<std::int64_t> Catalog::addPhoto(const PhotoRecord& record, std::string* error, bool* alreadyPresent) {
    // Reading the file happens before the lock: a slow disk holds nobody up.
    const std::string fingerprint = photosFingerprint(record.file_path);
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return std::nullopt;
    if (alreadyPresent) *alreadyPresent = false;
    // An empty path would take the one empty-path slot among masters, and every
    // later unnamed photo would be reported as that one.
    if (record.file_path.empty()) return photosFail<std::optional<std::int64_t>>(error, kPhotosEmptyPathText, {});
    const std::string stored = toStoredPath(record.file_path);

    sqlite::Statement insert(db, kPhotosInsertSql);
    if (!insert.ok()) return photosFail<std::optional<std::int64_t>>(error, sqlite::lastError(db), {});
    photosBindInsert(insert, record, stored, fingerprint);
    if (!insert.done()) return photosFail<std::optional<std::int64_t>>(error, sqlite::lastError(db), {});
    // A conflict completes without changing a row. The last rowid would then belong to some
    // earlier insert, so it is read only after a real change.
    if (sqlite3_changes64(db) > 0) return sqlite3_last_insert_rowid(db);

    if (alreadyPresent) *alreadyPresent = true;
    sqlite::Statement lookup(db, kPhotosMasterIdSql);
    if (!lookup.ok()) return photosFail<std::optional<std::int64_t>>(error, sqlite::lastError(db), {});
    const std::int64_t id = photosMasterId(lookup, stored);
    if (id < 0) return std::nullopt;
    return id;
}

// Items are in the order of records. A bad record marks its own item and the rest go on, so ok can
// be true with failed above 0. For a new path, the same path again and an empty one, the result is
// 1 inserted, 1 existing and 1 failed: the second record finds the first one's row inside the same
// transaction.
Catalog::BatchInsertResult Catalog::addPhotosBatch(const std::vector<PhotoRecord>& records, std::string* error) {
    // Files are read before the lock is taken, as in addPhoto.
    std::vector<std::string> fingerprints;
    fingerprints.reserve(records.size());
    for (const PhotoRecord& r : records) fingerprints.push_back(photosFingerprint(r.file_path));

    std::lock_guard lock(mutex);
    BatchInsertResult result;
    result.items.resize(records.size());
    // For failures that concern the whole batch: each item gets the short text, while error gets
    // the detailed cause.
    const auto failAll = [&](const std::string& message, const char* itemText) {
        if (error) *error = message;
        for (BatchInsertItem& item : result.items) item.error = itemText;
        result.failed = std::int64_t(records.size());
        result.ok = false;
        return result;
    };
    std::string refusal;
    if (refuseIfReadOnly(&refusal)) return failAll(refusal, kPhotosBatchRefusedText);
    // Tested after the refusal, so an empty batch on a read-only catalogue is still reported as
    // refused.
    if (records.empty()) {
        result.ok = true;
        return result;
    }

    sqlite::Transaction tx(db);
    if (!tx.ok()) return failAll(tx.error(), kPhotosBatchBeginText);
    sqlite::Statement insert(db, kPhotosInsertSql);
    sqlite::Statement lookup(db, kPhotosMasterIdSql);
    if (!insert.ok() || !lookup.ok()) return failAll(sqlite::lastError(db), kPhotosBatchPrepareText);

    for (std::size_t i = 0; i < records.size(); ++i) {
        const PhotoRecord& record = records[i];
        BatchInsertItem& item = result.items[i];
        if (record.file_path.empty()) {
            item.error = kPhotosEmptyPathText;
            ++result.failed;
            continue;
        }
        const std::string stored = toStoredPath(record.file_path);
        insert.reset();
        photosBindInsert(insert, record, stored, fingerprints[i]);
        if (!insert.done()) {
            item.error = sqlite::lastError(db);
            ++result.failed;
            // A full disk or I/O error may roll the whole transaction back; the
            // rows that follow would then commit one by one behind the batch's
            // back. Stop, so that the commit below fails and reports nothing kept.
            if (sqlite3_get_autocommit(db)) {
                // The records not tried are counted as failed too: with 10 records and a stop at
                // index 3, six more are added to the one counted above.
                for (std::size_t j = i + 1; j < records.size(); ++j) {
                    result.items[j].error = item.error;
                    ++result.failed;
                }
                break;
            }
            continue;
        }
        if (sqlite3_changes64(db) > 0) {
            item.id = sqlite3_last_insert_rowid(db);
            ++result.inserted;
            continue;
        }
        item.id = photosMasterId(lookup, stored);
        if (item.id >= 0) {
            item.existing = true;
            ++result.existing;
        } else {
            item.error = kPhotosBatchMissingText;
            ++result.failed;
        }
    }
    insert.reset();

    std::string commitError;
    // Items and counts keep what the loop recorded, so after a failed commit they do not describe
    // stored rows; ok must be read first.
    if (!tx.commit(&commitError)) {
        tx.rollback();
        if (error) *error = commitError.empty() ? std::string(kPhotosBatchCommitText) : commitError;
        result.ok = false;
        return result;
    }
    result.ok = true;
    return result;
}

std::optional<PhotoRecord> Catalog::photoById(std::int64_t id) {
    static const std::string sql = std::string("SELECT ") + photo_rows::kColumns + " FROM photos WHERE id=?1;";
    // Holds the lock that goes with the chosen connection until the function returns, so the row,
    // the stack count and the blobs are read under it.
    const Lecture lu = lecture();
    // Hides the member db on purpose. The lock held may cover the separate read connection, and a
    // statement on the main one would then run without its mutex.
    sqlite3* const db = lu.db;
    PhotoRecord record;
    {
        sqlite::Statement st(db, sql.c_str());
        if (!st.ok()) return std::nullopt;
        st.bindInt64(1, id);
        if (!st.next()) return std::nullopt;
        photo_rows::readRow(st, &record);
    }
    // Preparing the stack count inside the row query costs about a fifth of
    // the call; most photos are in no stack, so it runs only for those that are.
    if (record.stack_id != -1) {
        sqlite::Statement members(db, "SELECT COUNT(*) FROM photos WHERE stack_id=?1;");
        if (!members.ok()) return std::nullopt;
        members.bindInt64(1, record.stack_id);
        if (!members.next()) return std::nullopt;
        // The count includes this photo itself.
        record.stack_size = members.columnInt(0);
    }
    resolveRecordPath(record);
    record.develop_params = rehydraterParams(record.develop_params, db);
    return record;
}

// Counts every row, masters and copies alike. A failed query also gives 0.
std::int64_t Catalog::photoCount() {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, kPhotosCountSql);
    return st.ok() && st.next() ? st.columnInt64(0) : 0;
}

// Rows without a folder are left out, so the counts may add up to less than photoCount.
std::vector<Catalog::FolderCount> Catalog::listFolders() {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT dir_path, COUNT(*) FROM photos WHERE dir_path IS NOT NULL AND dir_path <> '' "
                         "GROUP BY dir_path ORDER BY dir_path;");
    if (!st.ok()) return {};
    std::vector<FolderCount> folders;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) folders.push_back({st.columnText(0), st.columnInt64(1)});
    // A listing cut short by an error returns nothing rather than a partial list that looks
    // complete.
    if (rc != SQLITE_DONE) return {};
    return folders;
}

// Ratings run from 0 to 5; a value outside is refused, not clamped.
bool Catalog::setRating(std::int64_t id, int rating) {
    if (refuseIfReadOnly(nullptr) || rating < 0 || rating > 5) return false;
    std::lock_guard lock(mutex);
    return photosUpdate(db, "UPDATE photos SET rating=?1 WHERE id=?2;", [&](sqlite::Statement& st) {
        st.bindInt(1, rating);
        st.bindInt64(2, id);
    });
}

// Only -1, 0 and 1 are accepted.
bool Catalog::setFlag(std::int64_t id, int flag) {
    if (refuseIfReadOnly(nullptr) || flag < -1 || flag > 1) return false;
    std::lock_guard lock(mutex);
    return photosUpdate(db, "UPDATE photos SET flag=?1 WHERE id=?2;", [&](sqlite::Statement& st) {
        st.bindInt(1, flag);
        st.bindInt64(2, id);
    });
}

// The label is stored as given, with no check against a list.
bool Catalog::setColorLabel(std::int64_t id, const std::string& label) {
    if (refuseIfReadOnly(nullptr)) return false;
    std::lock_guard lock(mutex);
    return photosUpdate(db, "UPDATE photos SET color_label=?1 WHERE id=?2;", [&](sqlite::Statement& st) {
        st.bindText(1, label);
        st.bindInt64(2, id);
    });
}

// The rating is checked before the list, so 6 fails even with no ids, while a valid rating with no
// ids succeeds.
bool Catalog::setRatingOfPhotos(const std::vector<std::int64_t>& ids, int rating) {
    if (refuseIfReadOnly(nullptr) || rating < 0 || rating > 5) return false;
    std::lock_guard lock(mutex);
    return photosUpdateMany(db, "UPDATE photos SET rating=?1 WHERE id=?2;", ids,
                            [&](sqlite::Statement& st) { st.bindInt(1, rating); });
}

bool Catalog::setFlagOfPhotos(const std::vector<std::int64_t>& ids, int flag) {
    if (refuseIfReadOnly(nullptr) || flag < -1 || flag > 1) return false;
    std::lock_guard lock(mutex);
    return photosUpdateMany(db, "UPDATE photos SET flag=?1 WHERE id=?2;", ids,
                            [&](sqlite::Statement& st) { st.bindInt(1, flag); });
}

bool Catalog::setColorLabelOfPhotos(const std::vector<std::int64_t>& ids, const std::string& label) {
    if (refuseIfReadOnly(nullptr)) return false;
    std::lock_guard lock(mutex);
    return photosUpdateMany(db, "UPDATE photos SET color_label=?1 WHERE id=?2;", ids,
                            [&](sqlite::Statement& st) { st.bindText(1, label); });
}

// Applies all the changes or none, each only if the photo still has the flag the caller saw. An
// empty list gives false, unlike the setters for many photos. Changes run in order, so a photo
// listed twice must expect its new value the second time: 0 to 1 then 1 to -1 passes, 0 to 1 twice
// fails.
bool Catalog::setFlagsIfUnchanged(const std::vector<FlagChange>& changes) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(nullptr) || changes.empty()) return false;
    // The whole list is checked before the transaction starts, so a bad value costs no write lock.
    for (const FlagChange& c : changes) {
        if (c.expectedFlag < -1 || c.expectedFlag > 1 || c.newFlag < -1 || c.newFlag > 1) return false;
    }
    sqlite::Transaction tx(db);
    if (!tx.ok()) return false;
    sqlite::Statement st(db, "UPDATE photos SET flag=?1 WHERE id=?2 AND flag=?3;");
    if (!st.ok()) return false;
    for (const FlagChange& c : changes) {
        st.reset();
        st.bindInt(1, c.newFlag);
        st.bindInt64(2, c.photoId);
        st.bindInt(3, c.expectedFlag);
        // A photo whose flag moved since the caller read it cancels the list.
        if (!st.done() || sqlite3_changes64(db) != 1) return false;
    }
    st.reset();
    return tx.commit(nullptr);
}

// Writes only the fields chosen in the mask. A chosen field whose text is empty overwrites the old
// text, while a field not chosen keeps it.
bool Catalog::setIptcOnPhotos(const std::vector<std::int64_t>& ids, const IptcFields& fields, const IptcMask& mask,
                              std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    // Holds a pointer into the caller's fields, which is valid only for the length of this call.
    struct Chosen {
        const char* column;
        const std::string* value;
    };
    std::vector<Chosen> chosen;
    if (mask.title) chosen.push_back({"title", &fields.title});
    if (mask.caption) chosen.push_back({"caption", &fields.caption});
    if (mask.copyright) chosen.push_back({"copyright", &fields.copyright});
    if (mask.creator) chosen.push_back({"creator", &fields.creator});
    if (chosen.empty() || ids.empty()) return true;

    // Column names come from the fixed list above; the texts are bound.
    std::string sql = "UPDATE photos SET ";
    // With title and creator chosen this gives UPDATE photos SET title=?, creator=? WHERE id=?;
    // the binds below must follow the same order.
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        if (i) sql += ", ";
        sql += chosen[i].column;
        sql += "=?";
    }
    sql += " WHERE id=?;";

    sqlite::Transaction tx(db);
    if (!tx.ok()) return photosFail(error, tx.error(), false);
    sqlite::Statement st(db, sql.c_str());
    if (!st.ok()) return photosFail(error, sqlite::lastError(db), false);
    for (const std::int64_t id : ids) {
        st.reset();
        int index = 1;
        for (const Chosen& c : chosen) st.bindText(index++, *c.value);
        // After the texts, index stands on the last placeholder: 3 when two fields are chosen.
        st.bindInt64(index, id);
        if (!st.done()) return photosFail(error, kPhotosIptcStepText + sqlite::lastError(db), false);
    }
    st.reset();
    return tx.commit(error);
}

// Removes rows only and does not touch the image files. An empty list returns 0 with no error
// text.
std::int64_t Catalog::removeFromCatalog(const std::vector<std::int64_t>& ids, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error) || ids.empty()) return 0;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return photosFail<std::int64_t>(error, tx.error(), 0);
    // Gives -1 on failure, so that an unreadable count is not taken for an empty catalogue.
    const auto count = [&]() -> std::int64_t {
        sqlite::Statement st(db, kPhotosCountSql);
        return st.ok() && st.next() ? st.columnInt64(0) : -1;
    };
    const std::int64_t before = count();
    if (before < 0) return photosFail<std::int64_t>(error, sqlite::lastError(db), 0);
    {
        // The inner block finalises the delete statement before the stacks are repaired.
        sqlite::Statement del(db, "DELETE FROM photos WHERE id=?1;");
        if (!del.ok()) return photosFail<std::int64_t>(error, sqlite::lastError(db), 0);
        for (const std::int64_t id : ids) {
            del.reset();
            del.bindInt64(1, id);
            if (!del.done()) return photosFail<std::int64_t>(error, sqlite::lastError(db), 0);
        }
    }
    // Stack repair is best effort: a stack left with a stale cover still reads.
    sqlite::exec(db,
                 "UPDATE stacks SET cover_photo_id = (SELECT p.id FROM photos p WHERE p.stack_id = stacks.id "
                 "ORDER BY p.stack_pos, p.id LIMIT 1) WHERE cover_photo_id IS NULL OR NOT EXISTS (SELECT 1 FROM "
                 "photos p WHERE p.id = stacks.cover_photo_id AND p.stack_id = stacks.id);",
                 nullptr);
    // Runs after the cover update, which leaves a stack without photos with a NULL cover; such
    // stacks are dropped here.
    sqlite::exec(db, "DELETE FROM stacks WHERE NOT EXISTS (SELECT 1 FROM photos WHERE photos.stack_id = stacks.id);",
                 nullptr);
    const std::int64_t after = count();
    if (after < 0) return photosFail<std::int64_t>(error, sqlite::lastError(db), 0);
    if (!tx.commit(error)) return 0;
    // The difference in row counts ignores unknown and repeated ids: from 100 photos, removing 5,
    // 5 and an absent 999 leaves 99 and returns 1. Rows removed along with a photo by the schema
    // would be counted too, which a sum of sqlite3_changes64 would miss.
    return before - after;
}

}  // namespace vantorel
