// Opening a catalogue in its three modes, the object's life and the small
// helpers every other catalogue method uses.

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "catalog/catalog.h"
#include "catalog/catalog_lock.h"
#include "catalog/deferred_develop_texts.h"
#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/resource_files.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

constexpr const char* kOpenSuspendedText = "Import en cours, écriture de cette connexion suspendue";
constexpr const char* kOpenReadOnlyText =
    "catalogue ouvert en lecture seule (corruption détectée) : modification refusée ; reparez le "
    "catalogue ou restaurez une sauvegarde";
constexpr const char* kOpenImportTargetText = "cible absente, irreguliere ou alias symbolique";
constexpr const char* kOpenUnconfirmedText = "identite, integrite ou schema Ardelune courant non confirme";
constexpr const char* kOpenJournalsText = "Conservation des journaux SQLite impossible";
constexpr const char* kOpenNoProvenanceText = "Original de la carte modifié ou provenance non prouvée";

// The 30 photo columns the photo reader relies on.
constexpr const char* kOpenPhotoColumnsProbe =
    "SELECT id, file_path, file_name, ext, file_size, captured_at, imported_at, camera_make, "
    "camera_model, lens, iso, aperture, shutter, focal_len, width, height, orientation, rating, flag, "
    "color_label, develop_params, master_id, copy_name, title, caption, copyright, creator, stack_id, "
    "stack_pos, blur_var FROM photos LIMIT 0";

bool openSetError(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Step shared by the three openers: the binding of a recovery set, if any.
// False when the set is refused (its message copied to *error).
bool openBindingFor(std::string* path, std::shared_ptr<const resources::CatalogResources>* binding,
                    std::string* error) {
    std::string bindingError;
    *binding = resources::CatalogResources::openForCatalog(path, &bindingError);
    if (!bindingError.empty()) {
        *binding = nullptr;
        return openSetError(error, bindingError);
    }
    return true;
}

// The file a failed creation made, with the journals SQLite may have left.
void openRemoveCreated(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal", ""}) ::unlink((path + suffix).c_str());
}

// Non-empty WAL beside the file: committed data the main file may not hold yet.
bool openWalHasData(const std::string& path) {
    struct ::stat st {};
    return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

int openUserVersion(sqlite3* db) {
    sqlite::Statement st(db, "PRAGMA user_version;");
    return st.ok() && st.next() ? st.columnInt(0) : 0;
}

}  // namespace

std::string sqliteFileUri(const std::string& path, const char* query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    uri.reserve(uri.size() + path.size() * 3 + 16);
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '.' || c == '_';
        if (plain) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    if (query && *query) {
        uri += '?';
        uri += query;
    }
    return uri;
}

Catalog::Catalog(sqlite3* connection, std::string filePath)
    : db(connection),
      path(std::move(filePath)),
      importSuspension(std::make_shared<std::atomic<int>>(0)),
      deferredTexts(std::make_shared<detail::DeferredDevelopTexts>(this)) {
    // Pages read in place rather than copied through pread: a listing walks
    // the develop texts' overflow pages of every edited photo, and the open's
    // quick check the whole file. Past the mapped size SQLite reads as before.
    sqlite3_exec(db, "PRAGMA mmap_size=1073741824;", nullptr, nullptr, nullptr);
    // Another connection's write lock is waited for, not reported at once.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    struct ::stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        fileDevice = std::uint64_t(st.st_dev);
        fileInode = std::uint64_t(st.st_ino);
    }
}

Catalog::~Catalog() {
    // Listings that outlive the catalogue read their develop texts now.
    if (db) deferredTexts->detach();
    if (dbLecture) sqlite3_close(dbLecture);
    if (db) sqlite3_close(db);
}

Catalog::Lecture Catalog::lectureDeListe() const {
    std::unique_lock<std::mutex> principal(mutex, std::try_to_lock);
    if (!principal.owns_lock()) {
        const std::thread::id lecteur = lecteurPrincipal.load(std::memory_order_acquire);
        if (lecteur == std::thread::id() || lecteur == std::this_thread::get_id()) return lecture();
        // A write may take the lock first: the listing waits for it then.
        principal.lock();
    }
    return {std::move(principal), db, MarqueLecteur(&lecteurPrincipal)};
}

Catalog::Lecture Catalog::lecture() const {
    std::unique_lock<std::mutex> principal(mutex, std::try_to_lock);
    if (principal.owns_lock()) return {std::move(principal), db, MarqueLecteur(&lecteurPrincipal)};
    std::unique_lock<std::mutex> seconde(mutexLecture);
    if (dbLecture == nullptr && !lectureSepareeImpossible) {
        // Only the very file this object opened, and only in WAL mode, where a
        // reader never waits for a writer.
        sqlite3* handle = nullptr;
        struct ::stat st {};
        bool ok = fileInode != 0 &&
                  sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
                      SQLITE_OK &&
                  ::stat(path.c_str(), &st) == 0 && std::uint64_t(st.st_dev) == fileDevice &&
                  std::uint64_t(st.st_ino) == fileInode;
        if (ok) {
            sqlite::Statement mode(handle, "PRAGMA journal_mode;");
            ok = mode.ok() && mode.next() && mode.columnText(0) == "wal";
        }
        if (ok) {
            sqlite3_exec(handle, "PRAGMA mmap_size=1073741824;", nullptr, nullptr, nullptr);
            sqlite3_busy_timeout(handle, kBusyTimeoutMs);
            dbLecture = handle;
        } else {
            sqlite3_close(handle);
            lectureSepareeImpossible = true;
        }
    }
    if (dbLecture != nullptr) return {std::move(seconde), dbLecture, MarqueLecteur()};
    seconde.unlock();
    principal.lock();
    return {std::move(principal), db, MarqueLecteur(&lecteurPrincipal)};
}

std::unique_ptr<Catalog> Catalog::open(const std::string& path, std::string* error, OpenError* code) {
    std::string bindingPath = path;
    std::shared_ptr<const resources::CatalogResources> binding;
    if (!openBindingFor(&bindingPath, &binding, error)) return nullptr;
    if (binding) return openExistingForImport(bindingPath, true, error, false);

    if (code) *code = OpenError::None;
    auto fail = [&](OpenError why, const std::string& message) -> std::unique_ptr<Catalog> {
        if (code) *code = why;
        openSetError(error, message);
        return nullptr;
    };

    // Another program writing this catalogue refuses the opening before the
    // file is touched. Held here too, so that a failed creation removes its
    // files before another process may take the catalogue.
    std::string lockError;
    const std::shared_ptr<detail::CatalogLock> lock = detail::takeCatalogLock(path, &lockError);
    if (!lock) return fail(OpenError::InUse, lockError);

    // A file this call creates is removed again, with its journals, when the
    // creation fails (a full disk leaves a 0-byte file otherwise).
    struct ::stat existing {};
    const bool created = ::lstat(path.c_str(), &existing) != 0 && errno == ENOENT;
    std::unique_ptr<Catalog> cat;
    auto failCreated = [&](OpenError why, const std::string& message) -> std::unique_ptr<Catalog> {
        cat.reset();
        if (created) openRemoveCreated(path);
        return fail(why, message);
    };

    sqlite3* handle = nullptr;
    if (sqlite::openWaiting(path, &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX) !=
        SQLITE_OK) {
        const std::string why = handle ? sqlite3_errmsg(handle) : "erreur SQLite";
        sqlite3_close(handle);
        return failCreated(OpenError::OpenFailed, "impossible d'ouvrir le catalogue « " + path + " » : " + why);
    }
    cat.reset(new Catalog(handle, path));
    cat->writerLock = lock;

    std::string message;
    if (!cat->exec("PRAGMA journal_mode=WAL;", &message)) {
        return failCreated(OpenError::NotACatalogue,
                           message.empty() ? "fichier illisible ou corrompu (pas un catalogue valide)" : message);
    }
    if (!cat->checkIntegrity()) {
        return failCreated(OpenError::Corrupt, "le catalogue « " + path +
                                                   " » est corrompu (quick_check en echec) ; ouvrez-le en lecture "
                                                   "seule ou reparez-le, ou restaurez une sauvegarde");
    }
    if (!cat->migrate(&message) || !cat->exec("PRAGMA foreign_keys=ON;", &message)) {
        return failCreated(OpenError::MigrationFailed, message);
    }
    if (openUserVersion(cat->db) == 1) cat->enableSessionRoot();
    return cat;
}

std::unique_ptr<Catalog> Catalog::openExistingForImport(const std::string& path, bool writable,
                                                        std::string* error, bool keepJournals) {
    namespace fs = std::filesystem;
    std::string target = path;
    std::shared_ptr<const resources::CatalogResources> binding;
    if (!openBindingFor(&target, &binding, error)) return nullptr;

    std::error_code ec;
    const fs::path canonical = fs::canonical(target, ec);
    if (ec) {
        openSetError(error, kOpenImportTargetText);
        return nullptr;
    }
    const bool isLink = fs::is_symlink(fs::symlink_status(target, ec));
    if (ec || isLink || !fs::is_regular_file(fs::status(canonical, ec)) || ec) {
        openSetError(error, kOpenImportTargetText);
        return nullptr;
    }
    const std::string canonicalPath = canonical.string();
    struct ::stat before {};
    if (::stat(canonicalPath.c_str(), &before) != 0) return nullptr;
    std::shared_ptr<detail::CatalogLock> lock;
    if (writable) {
        lock = detail::takeCatalogLock(canonicalPath, error);
        if (!lock) return nullptr;
    }

    sqlite3* handle = nullptr;
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite::openWaiting(canonicalPath, &handle, flags) != SQLITE_OK) {
        openSetError(error, handle ? std::string(sqlite3_errmsg(handle)) : std::string("cible illisible"));
        sqlite3_close(handle);
        return nullptr;
    }

    if (keepJournals) {
        int persist = 1;
        const bool persisted = sqlite3_file_control(handle, "main", SQLITE_FCNTL_PERSIST_WAL, &persist) == SQLITE_OK;
        std::string mode;
        {
            sqlite::Statement st(handle, "PRAGMA journal_mode");
            if (st.ok() && st.next()) mode = st.columnText(0);
        }
        bool kept = persisted;
        if (kept && mode != "wal" && writable) kept = sqlite::exec(handle, "PRAGMA journal_mode=PERSIST", nullptr);
        if (!kept) {
            sqlite3_close(handle);
            openSetError(error, kOpenJournalsText);
            return nullptr;
        }
    }

    std::unique_ptr<Catalog> cat(new Catalog(handle, canonicalPath));
    cat->writerLock = std::move(lock);
    cat->resources = std::move(binding);
    cat->readOnly = !writable;
    cat->keepJournals = keepJournals;

    if (cat->fileDevice != std::uint64_t(before.st_dev) || cat->fileInode != std::uint64_t(before.st_ino) ||
        !cat->checkIntegrity() || cat->schemaVersion() < kSameTablesSinceVersion ||
        cat->schemaVersion() > kSchemaVersion) {
        openSetError(error, kOpenUnconfirmedText);
        return nullptr;
    }
    {
        sqlite::Statement probe(cat->db, kOpenPhotoColumnsProbe);
        if (!probe.ok()) {
            openSetError(error, "colonnes du catalogue Ardelune absentes");
            return nullptr;
        }
    }
    if (!cat->exec(writable ? "PRAGMA foreign_keys=ON" : "PRAGMA query_only=1", error)) return nullptr;
    if (!cat->markSessionIfAny(error)) return nullptr;
    return cat;
}

std::unique_ptr<Catalog> Catalog::openReadOnly(const std::string& path, std::string* error) {
    std::string target = path;
    std::shared_ptr<const resources::CatalogResources> binding;
    if (!openBindingFor(&target, &binding, error)) return nullptr;

    // With a WAL beside the file (another connection open, or a writer that
    // stopped) a plain read-only connection, which reads the WAL's committed
    // data. Without one, or when that connection cannot read (no shared-memory
    // index, a writer holding the file exclusively, a damaged file), the
    // immutable open: no lock, no WAL, no companion file made beside a copy.
    // A non-empty WAL left aside then means the library shown may lack its
    // latest changes, and the notice says so. A recovery set's file always
    // takes the plain connection: the set's own checks judge it, and so does a
    // file that a writer holds, which may change under an immutable reader.
    sqlite3* handle = nullptr;
    std::string why;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    struct ::stat wal {};
    const bool writer = detail::catalogWriterAlive(target);
    const bool plainOnly = binding || writer;
    if (plainOnly || ::stat((target + "-wal").c_str(), &wal) == 0) {
        const bool opened = sqlite::openWaiting(sqliteFileUri(target, "mode=ro"), &handle, flags) == SQLITE_OK;
        // Only this program's writer is waited for: a lock held by another
        // one sends the reading to the immutable file at once.
        if (opened && !writer) sqlite3_busy_timeout(handle, 0);
        const bool reads =
            opened && (binding || sqlite::exec(handle, "SELECT count(*) FROM sqlite_schema;", nullptr));
        if (reads) sqlite3_busy_timeout(handle, kBusyTimeoutMs);
        if (!reads) {
            why = handle ? sqlite3_errmsg(handle) : "erreur SQLite";
            sqlite3_close(handle);
            handle = nullptr;
        }
    }
    bool partial = false;
    if (handle == nullptr && !plainOnly) {
        if (sqlite::openWaiting(sqliteFileUri(target, "immutable=1&mode=ro"), &handle, flags) != SQLITE_OK) {
            why = handle ? sqlite3_errmsg(handle) : "erreur SQLite";
            sqlite3_close(handle);
            handle = nullptr;
        }
        partial = handle != nullptr && openWalHasData(target);
    }
    if (handle == nullptr) {
        openSetError(error, "ouverture en lecture seule impossible : " + why);
        return nullptr;
    }
    std::unique_ptr<Catalog> cat(new Catalog(handle, target));
    cat->resources = std::move(binding);
    cat->readOnly = true;
    if (partial)
        cat->readNotice = "catalogue lu sans son journal WAL : les dernières modifications peuvent manquer";
    cat->exec("PRAGMA query_only=1;", nullptr);
    if (!cat->markSessionIfAny(error)) return nullptr;
    return cat;
}

bool Catalog::markSessionIfAny(std::string* error) {
    if (openUserVersion(db) != 1) return true;
    if (resources && resources->sourceOriginalRoot.empty()) {
        return openSetError(error, resources::diagnostic(kOpenNoProvenanceText));
    }
    enableSessionRoot();
    return true;
}

bool Catalog::exec(const char* sql, std::string* error) { return sqlite::exec(db, sql, error); }

bool Catalog::checkIntegrity() {
    sqlite::Statement st(db, "PRAGMA quick_check;");
    return st.ok() && st.next() && st.columnText(0) == "ok";
}

bool Catalog::refuseIfReadOnly(std::string* error) const {
    const int suspended = importSuspension->load();
    if (!readOnly && suspended == 0) return false;
    if (error) *error = suspended > 0 ? kOpenSuspendedText : kOpenReadOnlyText;
    return true;
}

void Catalog::enableSessionRoot() {
    namespace fs = std::filesystem;
    sessionMode = true;
    if (resources && !resources->sourceOriginalRoot.empty()) {
        sessionRoot = resources->sourceOriginalRoot;
    } else {
        std::error_code ec;
        const fs::path absolute = fs::absolute(path, ec);
        sessionRoot = (ec ? fs::path(path) : absolute).parent_path().string();
    }
    while (!sessionRoot.empty() && sessionRoot.back() == '/') sessionRoot.pop_back();
}

}  // namespace vantorel
