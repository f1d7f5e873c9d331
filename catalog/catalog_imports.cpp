// The catalogue side of bringing photos and settings in: the imports journal,
// develop baselines, the write suspension of an object whose file an importer
// writes through its own connection, the list of every develop text, and the
// develop import with its safety archive.

#include <chrono>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/catalog_backup.h"
#include "catalog/photo_rows.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

// Moves develop texts between callers and the database: they pass through externaliserParams
// before being written and rehydraterParams after being read, so two texts compare correctly only
// in the same form. The methods that query the database take the mutex, except
// developStatesForImportUnlocked, which expects its caller to hold it. applyDevelopImport is the
// long path: inside one immediate transaction it lists the states, copies the database to an
// archive, lets the archiver finish it, then writes photo by photo. It checks again and again that
// the path still names the file this connection opened, and rolls back if it does not.
constexpr const char* kImportsNoArchiverText = "Fermeture des ressources d'archive absente, import refusé";
constexpr const char* kImportsRefusedText = "Cible en lecture seule ou remplacée";
constexpr const char* kImportsStopBeforeArchiveText = "Import interrompu avant archive";
constexpr const char* kImportsReplacedBeforeArchiveText = "Cible remplacée avant archive";
constexpr const char* kImportsArchiverRefusedText = "archive de l'import refusée";
constexpr const char* kImportsStopByUserText = "Import interrompu à la demande de l'utilisateur";
constexpr const char* kImportsReplacedDuringText = "Cible remplacée pendant l'import";
constexpr const char* kImportsPlanMismatchText = "Identité de la photo, original ou réglages modifiés depuis le plan";
constexpr const char* kImportsReplacedBeforeWriteText = "Cible remplacée avant écriture";
constexpr const char* kImportsOriginalChangedText = "Original modifié avant commit";
constexpr const char* kImportsReplacedBeforeCommitText = "Cible remplacée avant commit";

// One table that holds develop texts; kind labels the states read from it.
struct ImportsStateSource {
    const char* kind;
    const char* sql;  // rowId, params, photoId, storedPath
};

// developStatesForImportUnlocked reads these queries by column index, so each must yield the same
// four columns in the same order. The left joins keep rows whose photo no longer exists, and
// camera defaults, which belong to no photo, give -1 and a NULL path. States come out in table
// order, then by id.
constexpr ImportsStateSource kImportsStateSources[] = {
    {"current", "SELECT id,develop_params,id,file_path FROM photos ORDER BY id"},
    {"history",
     "SELECT h.id,h.params_json,h.photo_id,p.file_path FROM develop_history h LEFT JOIN photos p ON "
     "p.id=h.photo_id ORDER BY h.id"},
    {"snapshot",
     "SELECT s.id,s.params_json,s.photo_id,p.file_path FROM snapshots s LEFT JOIN photos p ON p.id=s.photo_id "
     "ORDER BY s.id"},
    {"camera-default", "SELECT id,params_json,-1,NULL FROM camera_defaults ORDER BY id"},
    {"import-baseline",
     "SELECT b.photo_id,b.params_json,b.photo_id,p.file_path FROM import_develop_baselines b LEFT JOIN photos p "
     "ON p.id=b.photo_id ORDER BY b.photo_id"},
};

using ImportsClock = std::chrono::steady_clock;

double importsMsSince(ImportsClock::time_point start) {
    return std::chrono::duration<double, std::milli>(ImportsClock::now() - start).count();
}

// The facts a plan relies on; the four camera reals compare exactly.
bool importsSamePhoto(const PhotoRecord& now, const PhotoRecord& planned) {
    // Paths and develop text are compared as plain strings, so the fresh row must first have its
    // path resolved and its params rehydrated, as applyDevelopImport does. One differing field is
    // enough to refuse the photo.
    return now.file_path == planned.file_path && now.file_name == planned.file_name && now.ext == planned.ext &&
           now.file_size == planned.file_size && now.captured_at == planned.captured_at &&
           now.orientation == planned.orientation && now.width == planned.width && now.height == planned.height &&
           now.master_id == planned.master_id && now.develop_params == planned.develop_params &&
           now.camera_make == planned.camera_make && now.camera_model == planned.camera_model &&
           now.lens == planned.lens && now.focal_len == planned.focal_len && now.aperture == planned.aperture;
}

}  // namespace

// Returns the id of the new journal row, to be handed to finishImport, or -1 when writing is
// refused or the insert fails.
std::int64_t Catalog::beginImport(const std::string& sourceDir) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(nullptr)) return -1;
    sqlite::Statement st(db, "INSERT INTO imports(source_dir) VALUES(?1);");
    if (!st.ok()) return -1;
    st.bindText(1, sourceDir);
    if (!st.done()) return -1;
    // Still under the mutex, so no other method that takes it can insert on this connection in
    // between and change the last row id.
    return sqlite3_last_insert_rowid(db);
}

// Stamps the end time in UTC, since SQLite's 'now' is UTC. Failures are not reported, and an
// unknown id, such as the -1 of a failed beginImport, simply matches no row.
void Catalog::finishImport(std::int64_t importId, int photoCount) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(nullptr)) return;
    sqlite::Statement st(db,
                         "UPDATE imports SET photo_count=?1, finished_at=strftime('%Y-%m-%dT%H:%M:%S','now') "
                         "WHERE id=?2;");
    if (!st.ok()) return;
    st.bindInt(1, photoCount);
    st.bindInt64(2, importId);
    st.done();
}

// Records the develop text a photo had on arrival, and only while that is still its current text
// and it has no develop history. Returns true only once the row is committed.
bool Catalog::recordImportDevelopBaseline(std::int64_t photoId, const std::string& json) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(nullptr)) return false;
    // Payload rows and the baseline that references them commit together.
    sqlite::Transaction tx(db);
    if (!tx.ok()) return false;
    // The photos column holds the stored form, so the given text is converted before the query
    // compares the two. This has to come after the transaction opens, because the conversion may
    // write payload rows.
    const std::string stored = externaliserParams(json);
    {
        sqlite::Statement st(db,
                             "INSERT OR IGNORE INTO import_develop_baselines(photo_id, params_json) SELECT id, "
                             "develop_params FROM photos WHERE id=?1 AND develop_params=?2 AND NOT EXISTS(SELECT 1 "
                             "FROM develop_history WHERE photo_id=photos.id);");
        if (!st.ok()) return false;
        st.bindInt64(1, photoId);
        st.bindText(2, stored);
        // The statement can succeed and insert nothing: photo unknown, text changed, history
        // present, or a baseline ignored as a duplicate. Only a count of exactly one goes on to
        // the commit.
        if (!st.done() || sqlite3_changes64(db) != 1) return false;
    }
    return tx.commit(nullptr);
}

// An absent baseline and a failed query both give nullopt.
std::optional<std::string> Catalog::importDevelopBaseline(std::int64_t photoId) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT params_json FROM import_develop_baselines WHERE photo_id=?1;");
    if (!st.ok()) return std::nullopt;
    st.bindInt64(1, photoId);
    if (!st.next()) return std::nullopt;
    return rehydraterParams(st.columnText(0));
}

// Photos without a baseline are absent from the map. The ids travel as one JSON parameter, so
// their number does not run into SQLite's limit on bound variables.
std::unordered_map<std::int64_t, std::string> Catalog::importDevelopBaselines(
    const std::vector<std::int64_t>& photoIds) {
    if (photoIds.empty()) return {};
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT photo_id, params_json FROM import_develop_baselines WHERE photo_id IN "
                         "(SELECT value FROM json_each(?1));");
    if (!st.ok()) return {};
    st.bindText(1, sqlite::idsJson(photoIds));
    std::unordered_map<std::int64_t, std::string> baselines;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) baselines.emplace(st.columnInt64(0), rehydraterParams(st.columnText(1)));
    // A read that stops early gives an empty map rather than a partial one, which would pass for
    // photos without baselines.
    if (rc != SQLITE_DONE) return {};
    return baselines;
}

// The suspension lasts as long as the returned token. Tokens stack: with two alive the counter is
// 2, and it returns to 0 only when both are gone.
std::shared_ptr<void> Catalog::suspendWritesForImport() {
    // The deleter keeps its own reference to the counter, so a token may outlive the catalogue and
    // still lower it.
    std::shared_ptr<std::atomic<int>> counter = importSuspension;
    counter->fetch_add(1);
    // Should the control block fail to allocate, the deleter still runs and
    // lowers the counter again.
    return std::shared_ptr<void>(counter.get(), [counter](void*) { counter->fetch_sub(1); });
}

// Takes the suspension only if nobody has it: the counter goes from 0 to 1 in one atomic step, so
// of two simultaneous callers one gets a token and the other null. A read-only catalogue gives
// null as well.
std::shared_ptr<void> Catalog::trySuspendWritesForImport() {
    if (readOnly) return nullptr;
    std::shared_ptr<std::atomic<int>> counter = importSuspension;
    int libre = 0;
    if (!counter->compare_exchange_strong(libre, 1)) return nullptr;
    return std::shared_ptr<void>(counter.get(), [counter](void*) { counter->fetch_sub(1); });
}

// Locks for outside callers; applyDevelopImport calls the unlocked form because it already holds
// the mutex.
std::vector<Catalog::DevelopState> Catalog::developStatesForImport(std::string* error) {
    std::lock_guard lock(mutex);
    return developStatesForImportUnlocked(error);
}

std::vector<Catalog::DevelopState> Catalog::developStatesForImportUnlocked(std::string* error) {
    // Cleared first so that an empty list with an empty error means no states, while an empty list
    // with a text means failure.
    if (error) error->clear();
    const bool resolves = sessionMode || resources;
    std::vector<DevelopState> states;
    for (const ImportsStateSource& source : kImportsStateSources) {
        sqlite::Statement st(db, source.sql);
        if (!st.ok()) {
            if (error) *error = sqlite::lastError(db);
            return {};
        }
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            DevelopState state;
            state.kind = source.kind;
            state.rowId = st.columnInt64(0);
            // A NULL text becomes an empty JSON object, so consumers receive JSON for that row
            // too.
            state.params = st.columnIsNull(1) ? std::string("{}") : rehydraterParams(st.columnText(1));
            state.photoId = st.columnInt64(2);
            state.storedPath = st.columnText(3);
            state.path = resolves ? toResolvedPath(state.storedPath) : state.storedPath;
            states.push_back(std::move(state));
        }
        // One failing source discards the states already gathered, so an incomplete list never
        // reaches the archiver.
        if (rc != SQLITE_DONE) {
            if (error) *error = sqlite::lastError(db);
            return {};
        }
    }
    return states;
}

// Applies the changes in order and stops at the first that cannot be made. A stop on a photo keeps
// the earlier ones: with photos 10, 11 and 12, if 11 no longer matches its plan, 10 is committed,
// failedPhotoId is 11, 12 is not tried and ok is false. A replaced file, an original changed
// before the commit or a failed commit undoes the whole batch.
Catalog::DevelopImportResult Catalog::applyDevelopImport(const std::vector<DevelopImportChange>& changes,
                                                         const std::string& archivePath,
                                                         const std::function<bool()>& cancelled,
                                                         const std::function<void(int, int)>& progress,
                                                         const DevelopImportArchiver& archiver) {
    std::lock_guard lock(mutex);
    const ImportsClock::time_point start = ImportsClock::now();
    DevelopImportResult result;
    const auto done = [&]() {
        result.totalMs = importsMsSince(start);
        return result;
    };
    // Clears appliedIds along with the transaction, so the result never lists photos whose writes
    // were undone.
    const auto rollBack = [&]() {
        sqlite::exec(db, "ROLLBACK", nullptr);
        result.appliedIds.clear();
    };
    // An open connection keeps writing to the file it opened even after another takes its name.
    // Comparing device and inode catches that.
    const auto identityHolds = [&]() { return isSameRegularFile(path, fileDevice, fileInode); };
    // Adds up the time of both rounds of checks, the one before each write and the one before the
    // commit.
    const auto verify = [&](const std::function<bool()>& check) {
        const ImportsClock::time_point t0 = ImportsClock::now();
        const bool same = check();
        result.verifyMs += importsMsSince(t0);
        return same;
    };

    if (!archiver) {
        result.error = kImportsNoArchiverText;
        return done();
    }
    if (refuseIfReadOnly(nullptr) || !identityHolds()) {
        result.error = kImportsRefusedText;
        return done();
    }
    // Takes SQLite's write lock at once, so no other connection can commit between the listing,
    // the archive copy and the writes. Other connections can still read, which the copy below
    // needs.
    if (!sqlite::exec(db, "BEGIN IMMEDIATE", &result.error)) return done();

    std::string statesError;
    const std::vector<DevelopState> states = developStatesForImportUnlocked(&statesError);
    if (!statesError.empty()) {
        result.error = statesError;
        rollBack();
        return done();
    }
    if (cancelled && cancelled()) {
        result.error = kImportsStopBeforeArchiveText;
        rollBack();
        return done();
    }

    // The archive is read through a connection of its own: it sees the file
    // as committed, before anything below is written.
    const ImportsClock::time_point archiveStart = ImportsClock::now();
    sqlite3* copySource = nullptr;
    // Identity is checked after the open, since the path could have come to name another file just
    // before it. Closing a null handle is harmless, so one branch serves both failures.
    if (sqlite::openWaiting(path, &copySource, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX) !=
            SQLITE_OK ||
        !identityHolds()) {
        sqlite3_close(copySource);
        result.error = kImportsReplacedBeforeArchiveText;
        rollBack();
        return done();
    }
    const bool copied = backupConnectionToNewFile(copySource, archivePath, &result.error, keepJournals);
    sqlite3_close(copySource);
    if (!copied) {
        rollBack();
        return done();
    }
    // The archiver gets the finished copy and the states listed under this same transaction, so
    // both describe the catalogue before the import. Its refusal stops the import before any photo
    // is written.
    if (!archiver(archivePath, states, &result.error)) {
        if (result.error.empty()) result.error = kImportsArchiverRefusedText;
        rollBack();
        return done();
    }
    // ok is later derived from an empty error, so text left by a step that succeeded must not
    // survive here.
    result.error.clear();
    result.archiveMs = importsMsSince(archiveStart);
    // Stays true if the import later rolls back: the archive is not removed.
    result.archived = true;

    const std::string readSql = std::string("SELECT ") + photo_rows::kColumns + " FROM photos WHERE id=?1";
    const int total = int(changes.size());
    for (const DevelopImportChange& change : changes) {
        if (cancelled && cancelled()) {
            result.error = kImportsStopByUserText;
            break;
        }
        const std::int64_t id = change.photo.id;
        // Set before the attempt and put back to -1 after success, so every exit in between names
        // the photo concerned.
        result.failedPhotoId = id;
        if (!identityHolds()) {
            result.error = kImportsReplacedDuringText;
            rollBack();
            return done();
        }

        PhotoRecord current;
        bool found = false;
        {
            sqlite::Statement st(db, readSql.c_str());
            if (!st.ok()) {
                result.error = sqlite::lastError(db);
                break;
            }
            st.bindInt64(1, id);
            const int rc = st.step();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                result.error = sqlite::lastError(db);
                break;
            }
            if (rc == SQLITE_ROW) {
                photo_rows::readRow(st, &current);
                found = true;
            }
        }
        // Brings the row to the form the plan holds, resolved path and full develop text, before
        // the two are compared.
        if (found) {
            current.develop_params = rehydraterParams(current.develop_params);
            resolveRecordPath(current);
        }
        // The original is verified only when the row matches, which spares that work for a change
        // already refused.
        if (!found || !importsSamePhoto(current, change.photo) ||
            (change.verifyOriginal && !verify(change.verifyOriginal))) {
            result.error = kImportsPlanMismatchText;
            break;
        }
        if (!identityHolds()) {
            result.error = kImportsReplacedBeforeWriteText;
            rollBack();
            return done();
        }

        // The savepoint ties together the new text, its history entry and what externaliserParams
        // writes, so a failure undoes this photo alone and leaves the earlier ones in the
        // transaction.
        if (!sqlite::exec(db, "SAVEPOINT import_photo", &result.error)) break;
        bool written = false;
        std::string why;
        {
            const std::string stored = externaliserParams(change.params);
            sqlite::Statement update(db, "UPDATE photos SET develop_params=?1 WHERE id=?2");
            sqlite::Statement history(db, "INSERT INTO develop_history(photo_id,label,params_json) VALUES(?1,?2,?3)");
            if (update.ok() && history.ok()) {
                update.bindText(1, stored);
                update.bindInt64(2, id);
                // An update that matches no row still succeeds, so the count is checked before
                // history is added.
                if (update.done() && sqlite3_changes64(db) == 1) {
                    history.bindInt64(1, id);
                    history.bindText(2, change.label);
                    history.bindText(3, stored);
                    written = history.done();
                }
            }
            // Read before the statements are finalised, which resets the text.
            if (!written) why = sqlite::lastError(db);
        }
        if (written) written = sqlite::exec(db, "RELEASE import_photo", &why);
        if (!written) {
            // Rolling back to a savepoint leaves it open; the release then removes it so that the
            // final commit starts from the outer transaction.
            sqlite::exec(db, "ROLLBACK TO import_photo", nullptr);
            sqlite::exec(db, "RELEASE import_photo", nullptr);
            if (result.error.empty()) result.error = why;
            break;
        }
        result.appliedIds.push_back(id);
        result.failedPhotoId = -1;
        // Called before the commit, so the photos counted here can still be rolled back.
        if (progress) progress(int(result.appliedIds.size()), total);
    }

    // An original verified early may change while later photos are written, so those of the
    // applied photos are verified once more. One mismatch undoes the batch.
    const std::unordered_set<std::int64_t> applied(result.appliedIds.begin(), result.appliedIds.end());
    for (const DevelopImportChange& change : changes) {
        if (!change.verifyOriginal || !applied.count(change.photo.id)) continue;
        if (!verify(change.verifyOriginal)) {
            result.failedPhotoId = change.photo.id;
            result.error = kImportsOriginalChangedText;
            rollBack();
            return done();
        }
    }
    if (!identityHolds()) {
        result.error = kImportsReplacedBeforeCommitText;
        rollBack();
        return done();
    }
    std::string commitError;
    // Also reached after a stop part-way, to keep the photos already applied.
    if (!sqlite::exec(db, "COMMIT", &commitError)) {
        result.error = commitError;
        rollBack();
        return done();
    }
    // An error left by a stop part-way makes ok false even though the commit succeeded; appliedIds
    // tells what was kept.
    result.ok = result.error.empty();
    return done();
}

}  // namespace vantorel
