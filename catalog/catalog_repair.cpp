// Salvage of a damaged catalogue: a fresh catalogue at another path, filled
// table by table and row by row with whatever the damaged file still yields.

#include <array>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalog/catalog.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

constexpr const char* kRepairSameFileText = "la destination ne peut pas être le catalogue d'origine";
constexpr const char* kRepairCreateText = "création du catalogue réparé impossible : ";
constexpr const char* kRepairExistsText = "destination déjà présente ou création exclusive impossible";
constexpr const char* kRepairCompanionText = "journal SQLite déjà présent à côté de la destination";
constexpr const char* kRepairSourceText = "ouverture de la source impossible : ";
constexpr const char* kRepairDestinationText = "ouverture du catalogue réparé impossible";
constexpr const char* kRepairNotCommittedText = "copie vers le catalogue réparé non validée : ";
constexpr const char* kRepairInvalidText = "catalogue réparé invalide : ";

struct RepairTable {
    const char* name;
    const char* columns;
};

// Parents before children so that ids survive; phash and unique_hash are left
// out of photos (recomputed later), schema_migrations is the fresh file's own.
constexpr std::array<RepairTable, 19> kRepairTables{{
    {"photos",
     "id, file_path, file_name, ext, file_size, captured_at, imported_at, camera_make, camera_model, lens, iso, "
     "aperture, shutter, focal_len, width, height, orientation, rating, flag, color_label, develop_params, "
     "master_id, copy_name, title, caption, copyright, creator, stack_id, stack_pos, blur_var"},
    {"imports", "id, source_dir, started_at, finished_at, photo_count"},
    {"develop_history", "id, photo_id, created_at, label, params_json"},
    {"import_develop_baselines", "photo_id, params_json"},
    {"param_blobs", "key, payload, bytes, created_at"},
    {"collections", "id, parent_id, name, kind, rules_json, created_at, cover_photo_id"},
    {"collection_photos", "collection_id, photo_id, added_at"},
    {"keywords", "id, parent_id, name"},
    {"photo_keywords", "photo_id, keyword_id"},
    {"snapshots", "id, photo_id, name, params_json, created_at"},
    {"stacks", "id, cover_photo_id, collapsed, created_at"},
    {"camera_defaults", "id, camera_model, lens, iso_min, iso_max, params_json, groups_mask, created_at, updated_at"},
    {"photo_positions", "photo_id, lat, lon, altitude, source"},
    {"photo_annotations", "photo_id, json"},
    {"published_sets",
     "id, name, type, profile_id, remote_path, public_url, source_collection_id, options, created_at, updated_at"},
    {"published_photos", "set_id, photo_id, remote_name, fingerprint, published_at"},
    {"published_log", "id, set_id, at, summary"},
    {"gallery_proof_numbers", "gallery_slug, photo_id, proof_number, assigned_at"},
    {"gallery_comments",
     "gallery_slug, photo_id, sent_at, list_name, client_name, proof_number, comment, imported_at"},
}};
constexpr std::int32_t kRepairTableCount = std::int32_t(kRepairTables.size());
constexpr std::int64_t kRepairProgressEvery = 500;

class RepairConnection {
public:
    RepairConnection() = default;
    ~RepairConnection() { sqlite3_close(db_); }
    RepairConnection(const RepairConnection&) = delete;
    RepairConnection& operator=(const RepairConnection&) = delete;
    sqlite3** out() { return &db_; }
    sqlite3* get() const { return db_; }
    void close() {
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// The same file under another spelling: a "." or ".." segment, a link, a
// hard link. Compared by device and inode, whole.
bool repairIsSameFile(const std::string& destination, const std::string& source, std::uint64_t device,
                      std::uint64_t inode) {
    struct ::stat d {};
    if (::stat(destination.c_str(), &d) != 0) return false;
    const auto dDev = std::uint64_t(d.st_dev);
    const auto dIno = std::uint64_t(d.st_ino);
    if ((device != 0 || inode != 0) && dDev == device && dIno == inode) return true;
    struct ::stat s {};
    return ::stat(source.c_str(), &s) == 0 && dDev == std::uint64_t(s.st_dev) && dIno == std::uint64_t(s.st_ino);
}

// Creates the destination file, empty, without replacing or following
// anything; a stale journal next to it would be replayed into the new file.
bool repairCreateDestination(const std::string& destination, std::string* why) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        struct ::stat st {};
        const std::string companion = destination + suffix;
        if (::lstat(companion.c_str(), &st) == 0 || errno != ENOENT) {
            *why = kRepairCompanionText;
            return false;
        }
    }
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = kRepairExistsText;
        return false;
    }
    ::close(fd);
    return true;
}

// Reads through a plain read-only connection first, so that transactions
// still in the WAL are copied; falls back to an immutable read (no locks, no
// WAL) when the file cannot be read that way, for example while another
// connection holds an exclusive lock or a hot journal cannot be rolled back.
bool repairOpenSource(const std::string& path, RepairConnection* source, std::string* why) {
    constexpr int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    if (sqlite::openWaiting(sqliteFileUri(path, "mode=ro"), source->out(), flags) == SQLITE_OK) {
        sqlite::Statement probe(source->get(), "SELECT count(*) FROM sqlite_master;");
        if (probe.ok() && probe.next()) return true;
    }
    source->close();
    if (sqlite::openWaiting(sqliteFileUri(path, "immutable=1&mode=ro"), source->out(), flags) ==
        SQLITE_OK) {
        return true;
    }
    *why = source->get() ? sqlite3_errmsg(source->get()) : "erreur SQLite";
    source->close();
    return false;
}

void repairBindColumn(sqlite3_stmt* insert, sqlite3_stmt* select, int column) {
    const int index = column + 1;
    switch (sqlite3_column_type(select, column)) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(insert, index, sqlite3_column_int64(select, column));
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(insert, index, sqlite3_column_double(select, column));
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
            sqlite3_bind_text(insert, index, text, sqlite3_column_bytes(select, column), SQLITE_STATIC);
            break;
        }
        case SQLITE_BLOB: {
            const void* blob = sqlite3_column_blob(select, column);
            const int bytes = sqlite3_column_bytes(select, column);
            // A null pointer would bind NULL: an empty blob stays an empty blob.
            if (blob && bytes > 0) {
                sqlite3_bind_blob(insert, index, blob, bytes, SQLITE_STATIC);
            } else {
                sqlite3_bind_zeroblob(insert, index, 0);
            }
            break;
        }
        default:
            sqlite3_bind_null(insert, index);
            break;
    }
}

bool repairCancelled(const CancelToken* cancel) { return cancelRequested(cancel); }

}  // namespace

RepairReport Catalog::repairTo(const std::string& destination, std::string* error,
                               const RepairProgressCallback& progress, const CancelToken* cancel) const {
    RepairReport report;
    report.destination = destination;
    auto setError = [error](const std::string& message) {
        if (error) *error = message;
    };
    auto notify = [&progress](const char* table, std::int64_t rows, std::int32_t index) {
        if (progress) progress(RepairProgress{table, rows, index, kRepairTableCount});
    };

    if (destination == path || repairIsSameFile(destination, path, fileDevice, fileInode)) {
        setError(kRepairSameFileText);
        return report;
    }
    std::string why;
    if (!repairCreateDestination(destination, &why)) {
        setError(kRepairCreateText + why);
        return report;
    }
    {
        std::string openError;
        auto fresh = Catalog::open(destination, &openError);
        if (!fresh) {
            setError(kRepairCreateText + openError);
            return report;
        }
    }

    RepairConnection source;
    if (!repairOpenSource(path, &source, &why)) {
        setError(kRepairSourceText + why);
        return report;
    }
    RepairConnection target;
    if (sqlite::openWaiting(destination, target.out(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX) != SQLITE_OK) {
        setError(kRepairDestinationText);
        return report;
    }
    sqlite::exec(target.get(), "PRAGMA foreign_keys=OFF;", nullptr);
    // A rollback journal rather than WAL for the copy: pages appended to a
    // fresh file need no journal, so each is written once instead of twice
    // (WAL then checkpoint). The check below reopens the file in WAL.
    sqlite::exec(target.get(), "PRAGMA journal_mode=DELETE;", nullptr);
    if (!sqlite::exec(target.get(), "BEGIN;", nullptr)) {
        setError(kRepairDestinationText);
        return report;
    }

    // Set when the destination's transaction is gone (an I/O error rolls it
    // back): the rows counted so far are no longer in the file.
    std::string lostTransaction;
    for (std::int32_t i = 0; i < kRepairTableCount && lostTransaction.empty(); ++i) {
        const RepairTable& t = kRepairTables[std::size_t(i)];
        const std::int32_t number = i + 1;
        if (report.cancelled || repairCancelled(cancel)) {
            report.cancelled = true;
            report.skippedTables.emplace_back(t.name);
            continue;
        }
        RepairTableResult result;
        result.table = t.name;
        bool stoppedOnCancel = false;

        const std::string selectSql = std::string("SELECT ") + t.columns + " FROM " + t.name + ";";
        sqlite::Statement select(source.get(), selectSql.c_str());
        if (!select.ok()) {
            result.interrupted = true;
        } else {
            const int n = sqlite3_column_count(select.get());
            std::string insertSql = std::string("INSERT INTO ") + t.name + "(" + t.columns + ") VALUES(";
            for (int c = 0; c < n; ++c) insertSql += c == 0 ? "?" : ",?";
            insertSql += ");";
            sqlite::Statement insert(target.get(), insertSql.c_str());
            if (!insert.ok()) {
                result.interrupted = true;
            } else {
                notify(t.name, 0, number);
                for (;;) {
                    if (repairCancelled(cancel)) {
                        stoppedOnCancel = true;
                        break;
                    }
                    const int rc = select.step();
                    if (rc == SQLITE_DONE) break;
                    if (rc != SQLITE_ROW) {
                        result.interrupted = true;
                        break;
                    }
                    for (int c = 0; c < n; ++c) repairBindColumn(insert.get(), select.get(), c);
                    const int inserted = insert.step();
                    // Bindings point into the current source row: cleared
                    // before the source moves on.
                    insert.reset();
                    if (inserted != SQLITE_DONE) {
                        ++result.rowsFailed;
                        if (sqlite3_get_autocommit(target.get())) {
                            lostTransaction = sqlite::lastError(target.get());
                            break;
                        }
                        continue;
                    }
                    ++result.rowsCopied;
                    if (result.rowsCopied % kRepairProgressEvery == 0) notify(t.name, result.rowsCopied, number);
                }
                notify(t.name, result.rowsCopied, number);
            }
        }
        report.rowsCopied += result.rowsCopied;
        report.rowsFailed += result.rowsFailed;
        report.tables.push_back(std::move(result));
        if (stoppedOnCancel) report.cancelled = true;
    }

    std::string commitError;
    if (!lostTransaction.empty()) {
        commitError = lostTransaction;
    } else if (!sqlite::exec(target.get(), "COMMIT;", &commitError)) {
        if (commitError.empty()) commitError = sqlite::lastError(target.get());
    }
    if (!commitError.empty()) {
        // Nothing of the copy reached the file: every row read counts as failed.
        sqlite::exec(target.get(), "ROLLBACK;", nullptr);
        for (RepairTableResult& r : report.tables) {
            r.rowsFailed += r.rowsCopied;
            r.rowsCopied = 0;
        }
        report.rowsFailed += report.rowsCopied;
        report.rowsCopied = 0;
    }
    sqlite::exec(target.get(), "PRAGMA foreign_keys=ON;", nullptr);
    target.close();
    source.close();

    // Catalog::open refuses a file whose quick check fails, so an object
    // coming back is the passed check (a second pass would read it all again).
    std::string reopenError;
    report.integrityOk = Catalog::open(destination, &reopenError) != nullptr;
    if (!commitError.empty()) {
        setError(kRepairNotCommittedText + commitError);
    } else if (!report.integrityOk) {
        setError(kRepairInvalidText + (reopenError.empty() ? std::string("quick_check en echec") : reopenError));
    }
    return report;
}

}  // namespace vantorel
