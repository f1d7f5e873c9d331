// Whole-file copies of a catalogue through SQLite's online backup, their
// identity checks, restores, the bench recovery copy and the logical digest.

#include "catalog/catalog_backup.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "catalog/catalog.h"
#include "catalog/deferred_develop_texts.h"
#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/resource_files.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

constexpr const char* kBackupParentText = "parent d'archive absent ou alias symbolique";
constexpr const char* kBackupExistsText = "archive deja presente ou creation exclusive impossible";
constexpr const char* kBackupIdentityText = "identite de l'archive modifiee pendant copie";
constexpr const char* kBackupIncompleteText = "archive incomplete";
constexpr const char* kBackupJournalsText = "Conservation des journaux SQLite impossible";
constexpr const char* kBackupNotValidatedText = "La source de restitution doit être la connexion validée en lecture seule";
constexpr const char* kBackupSnapshotIrregularText = "Snapshot restitué irrégulier";
constexpr const char* kBackupSnapshotDiffersText = "Restitution complète des tables et blobs différente";
constexpr const char* kBackupRestoreReadOnlyText = "catalogue ouvert en lecture seule";
constexpr const char* kBackupArchiveOpenText = "ouverture de l'archive";
constexpr const char* kBackupRestoreSelfText = "Source et cible de restauration identiques";
constexpr const char* kBackupRestoreRightsText = "Identité ou droits du snapshot de restauration invalides";
constexpr const char* kBackupRestoreCompanionText = "Compagnon inattendu du snapshot de restauration";
constexpr const char* kBackupRestoreCopyText = "Échec de copie du snapshot de restauration";
constexpr const char* kBackupBenchJournalText = "Journal de rollback source présent ou inaccessible, copie refusée";
constexpr const char* kBackupBenchIdentityText = "Identité de la copie du banc modifiée";
constexpr const char* kBackupBenchCompanionCheckText = "Contrôle WAL/SHM impossible";
constexpr const char* kBackupBenchCompanionDiffText = "Empreinte WAL/SHM copiée différente";
constexpr const char* kBackupBenchSourceChangedText = "Catalogue source modifié pendant la copie de banc";
constexpr const char* kBackupNoProvenanceText = "Original de la carte modifié ou provenance non prouvée";
constexpr const char* kBackupDigestText = "SHA-256 indisponible";

// The hash is fed in pieces of this size; values at least this long go to it
// directly, so memory stays flat whatever the size of the catalogue.
constexpr std::size_t kBackupDigestChunk = std::size_t(1) << 16;

// Returns false so that a caller can set the message and fail in one return statement. error may
// be null, and the message is then dropped.
bool backupFail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

std::unique_ptr<Catalog> backupFailNull(std::string* error, const std::string& message) {
    if (error) *error = message;
    return nullptr;
}

// Owns one descriptor and closes it on each way out of the scope. Copying is deleted because two
// owners would close the same number twice. A negative value, as a failed open gives, is held but
// not closed.
class BackupFd {
public:
    explicit BackupFd(int fd) : fd_(fd) {}
    ~BackupFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    BackupFd(const BackupFd&) = delete;
    BackupFd& operator=(const BackupFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Online backup of "main" into "main" in one step. True when the step reached
// SQLITE_DONE and the finish SQLITE_OK; otherwise *codes (when not null)
// receives the "sqlite3_backup_step=..., finish=..." text, left empty when
// the backup could not even start.
bool backupAllPages(sqlite3* destination, sqlite3* source, std::string* codes) {
    sqlite3_backup* b = sqlite3_backup_init(destination, "main", source, "main");
    // When init fails, SQLite leaves the error on the destination connection, which is why callers
    // read sqlite3_errmsg from that side.
    if (!b) return false;
    const int step = sqlite3_backup_step(b, -1);
    // finish has to run after a failed step too, since it frees the backup object. Both codes are
    // tested because a step that ends in SQLITE_BUSY leaves finish returning SQLITE_OK: the text
    // is then "sqlite3_backup_step=5, finish=0".
    const int finish = sqlite3_backup_finish(b);
    if (step == SQLITE_DONE && finish == SQLITE_OK) return true;
    if (codes) *codes = "sqlite3_backup_step=" + std::to_string(step) + ", finish=" + std::to_string(finish);
    return false;
}

// lstat fails with ENOENT: provably absent.
bool backupAbsent(const std::string& path) {
    struct ::stat st {};
    // lstat looks at the name itself, so a dangling link counts as present. Another errno, such as
    // EACCES, also gives false, because the file may exist unseen.
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// SHA-256 fed as the logical stream is produced.
class BackupDigestStream {
public:
    // A failed allocation or init is not reported here: ok_ is false, later updates do nothing and
    // finish returns an empty string.
    BackupDigestStream() : ctx_(EVP_MD_CTX_new()) {
        ok_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1;
        buffer_.reserve(kBackupDigestChunk + 64);
    }
    ~BackupDigestStream() { EVP_MD_CTX_free(ctx_); }
    BackupDigestStream(const BackupDigestStream&) = delete;
    BackupDigestStream& operator=(const BackupDigestStream&) = delete;

    void put(char c) {
        buffer_ += c;
        if (buffer_.size() >= kBackupDigestChunk) flush();
    }
    void putNumber(std::uint64_t n) {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, n);
        buffer_.append(digits, r.ptr);
    }
    // L(x): decimal length, ":", the bytes.
    void lengthPrefixed(const void* data, std::size_t n) {
        const char* bytes = static_cast<const char*>(data);
        if (n < kBackupDigestChunk) {
            appendLengthPrefixed(&buffer_, bytes, n);
            if (buffer_.size() >= kBackupDigestChunk) flush();
            return;
        }
        putNumber(n);
        buffer_ += ':';
        // Bytes still waiting in the buffer, the length prefix among them, must reach the hash
        // before the value that goes past it, or the stream would be out of order.
        flush();
        update(bytes, n);
    }
    // L of the 8 little-endian bytes of a 64-bit pattern.
    void lengthPrefixed64(std::uint64_t v) {
        char le[8];
        // Shifts fix the byte order whatever the machine: 258 gives 02 01 00 00 00 00 00 00.
        for (int i = 0; i < 8; ++i) le[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        buffer_.append("8:", 2);
        buffer_.append(le, 8);
        if (buffer_.size() >= kBackupDigestChunk) flush();
    }
    // Lower-case hex digest, empty when the hash failed.
    std::string finish() {
        // The tail of the stream is still in the buffer. OpenSSL accepts no further data after the
        // final call, so this is the last use of the object.
        flush();
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_, md, &len) != 1 || len != 32) return {};
        static constexpr char hex[] = "0123456789abcdef";
        std::string out(64, '0');
        for (unsigned i = 0; i < 32; ++i) {
            out[2 * i] = hex[md[i] >> 4];
            out[2 * i + 1] = hex[md[i] & 0x0F];
        }
        return out;
    }

private:
    void flush() {
        update(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    void update(const char* data, std::size_t n) {
        // One failed update silences the later ones, and finish then gives no digest instead of
        // one over part of the data.
        if (ok_ && n > 0 && EVP_DigestUpdate(ctx_, data, n) != 1) ok_ = false;
    }

    EVP_MD_CTX* ctx_;
    bool ok_ = false;
    std::string buffer_;
};

// The logical digest of one connection's "main" database. Takes no lock.
std::string backupLogicalDigest(sqlite3* db, std::string* error) {
    BackupDigestStream out;
    std::vector<std::string> tables;
    {
        // The schema goes in first. A fixed order, and no rootpage among the columns, keep the
        // page layout out of the digest, so a copy whose pages are arranged differently can still
        // match.
        sqlite::Statement st(db, "SELECT type,name,tbl_name,sql FROM sqlite_master ORDER BY type,name");
        if (!st.ok()) {
            backupFail(error, sqlite::lastError(db));
            return {};
        }
        int rc = SQLITE_ROW;
        while ((rc = st.step()) == SQLITE_ROW) {
            for (int c = 0; c < 4; ++c) {
                const unsigned char* text = sqlite3_column_text(st.get(), c);
                const int n = sqlite3_column_bytes(st.get(), c);
                // A null sql, as automatic indexes have, is written as "0:".
                out.lengthPrefixed(text, text ? std::size_t(n) : 0);
            }
            const unsigned char* type = sqlite3_column_text(st.get(), 0);
            if (type && std::strcmp(reinterpret_cast<const char*>(type), "table") == 0) {
                tables.push_back(st.columnText(1));
            }
        }
        // A loop that stops on anything but SQLITE_DONE has seen only part of the schema, and a
        // digest of that part would look like a valid one.
        if (rc != SQLITE_DONE) {
            backupFail(error, sqlite::lastError(db));
            return {};
        }
    }

    for (const std::string& name : tables) {
        out.lengthPrefixed(name.data(), name.size());
        std::string select = "SELECT * FROM \"";
        // Inside a quoted identifier a quote is doubled: a table named a"b is read as "a""b".
        for (const char ch : name) {
            select += ch;
            if (ch == '"') select += '"';
        }
        select += '"';
        int columns = 0;
        {
            sqlite::Statement probe(db, select.c_str());
            if (!probe.ok()) {
                backupFail(error, sqlite::lastError(db));
                return {};
            }
            columns = sqlite3_column_count(probe.get());
        }
        if (columns > 0) {
            // Sorting on each column by position takes the row order from the values and not from
            // the rowid or the order of insertion. Three columns give ORDER BY 1,2,3.
            select += " ORDER BY ";
            for (int c = 1; c <= columns; ++c) {
                if (c > 1) select += ',';
                select += std::to_string(c);
            }
        }
        sqlite::Statement rows(db, select.c_str());
        if (!rows.ok()) {
            backupFail(error, sqlite::lastError(db));
            return {};
        }
        sqlite3_stmt* s = rows.get();
        int rc = SQLITE_ROW;
        while ((rc = rows.step()) == SQLITE_ROW) {
            // A row is "[", then a type code, ":" and the encoded value for each column, then "]".
            // The integer 7 followed by the text ab gives [1:8: with the bytes 07 00 00 00 00 00
            // 00 00, then 3:2:ab]. The lengths keep neighbouring values from running together.
            out.put('[');
            for (int c = 0; c < columns; ++c) {
                // Read before the value, since the type is undefined once a column function has
                // converted it.
                const int type = sqlite3_column_type(s, c);
                out.putNumber(std::uint64_t(type));
                out.put(':');
                switch (type) {
                    case SQLITE_INTEGER:
                        out.lengthPrefixed64(std::uint64_t(sqlite3_column_int64(s, c)));
                        break;
                    case SQLITE_FLOAT: {
                        const double v = sqlite3_column_double(s, c);
                        std::uint64_t bits = 0;
                        // The raw bits are hashed, not a decimal form, so no rounding or
                        // formatting enters the digest.
                        std::memcpy(&bits, &v, sizeof bits);
                        out.lengthPrefixed64(bits);
                        break;
                    }
                    case SQLITE_TEXT: {
                        const unsigned char* text = sqlite3_column_text(s, c);
                        out.lengthPrefixed(text, std::size_t(sqlite3_column_bytes(s, c)));
                        break;
                    }
                    case SQLITE_BLOB: {
                        const void* blob = sqlite3_column_blob(s, c);
                        out.lengthPrefixed(blob, std::size_t(sqlite3_column_bytes(s, c)));
                        break;
                    }
                    // The one remaining SQLite type is NULL. Its code alone, "5:", tells it from
                    // an empty text, "3:0:".
                    default:
                        break;
                }
            }
            out.put(']');
        }
        if (rc != SQLITE_DONE) {
            backupFail(error, sqlite::lastError(db));
            return {};
        }
    }
    std::string digest = out.finish();
    if (digest.empty()) backupFail(error, kBackupDigestText);
    return digest;
}

}  // namespace

// Putting the length first makes the boundaries unambiguous: "ab" then "c" gives 2:ab1:c, while
// "a" then "bc" gives 1:a2:bc. bytes may be null when length is 0. BackupDigestStream writes the
// prefix of its long values separately, so the two forms must stay identical.
void appendLengthPrefixed(std::string* buffer, const char* bytes, std::size_t length) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, length);
    buffer->append(digits, r.ptr);
    buffer->push_back(':');
    if (length > 0) buffer->append(bytes, length);
}

bool isSameRegularFile(const std::string& path, std::uint64_t device, std::uint64_t inode) {
    struct ::stat st {};
    // A link put in place of the file fails S_ISREG, even when it points at the original inode.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_dev) == device &&
           std::uint64_t(st.st_ino) == inode;
}

bool rollbackJournalAbsent(const std::string& path) { return backupAbsent(path + "-journal"); }

bool backupConnectionToNewFile(sqlite3* source, const std::string& destIn, std::string* error, bool keepJournals) {
    namespace fs = std::filesystem;
    std::string dest = destIn;
    // A link or "." further up is resolved once; a second mismatch means the
    // folders are moving under us.
    for (int attempt = 0;; ++attempt) {
        if (error) error->clear();
        std::error_code ec;
        const fs::path absolute = fs::absolute(dest, ec);
        if (ec) return backupFail(error, kBackupParentText);
        const fs::path parent = absolute.parent_path();
        const fs::path canonicalParent = fs::canonical(parent, ec);
        struct ::stat ps {};
        if (ec || ::lstat(parent.c_str(), &ps) != 0 || S_ISLNK(ps.st_mode)) return backupFail(error, kBackupParentText);
        if (parent.native() == canonicalParent.native()) break;
        if (attempt > 0) return backupFail(error, kBackupParentText);
        // With /a/link leading to /r, the path /a/link/b/x.db has the parent /a/link/b and the
        // canonical parent /r/b. dest becomes /r/b/x.db, and the second round finds both parents
        // equal.
        dest = (canonicalParent / absolute.filename()).string();
    }

    // O_EXCL refuses an existing name, a dangling link included. The descriptor stays open to the
    // end for two reasons: its inode number cannot pass to another file meanwhile, and closing it
    // earlier would drop the POSIX locks that SQLite holds on the same file in this process.
    BackupFd fd(::open(dest.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return backupFail(error, kBackupExistsText);
    struct ::stat created {};
    if (::fstat(fd.get(), &created) != 0) return backupFail(error, kBackupIdentityText);
    const auto device = std::uint64_t(created.st_dev);
    const auto inode = std::uint64_t(created.st_ino);
    if (!isSameRegularFile(dest, device, inode)) return backupFail(error, kBackupIdentityText);

    sqlite3* out = nullptr;
    bool copied = false;
    // SQLite opens by name, not from the descriptor, hence the identity test right after. Without
    // SQLITE_OPEN_CREATE, a file that has vanished makes the open fail instead of starting a new
    // one.
    if (sqlite::openWaiting(dest, &out, SQLITE_OPEN_READWRITE) == SQLITE_OK) {
        if (!isSameRegularFile(dest, device, inode)) {
            sqlite3_close(out);
            return backupFail(error, kBackupIdentityText);
        }
        bool ready = true;
        if (keepJournals) {
            int persist = 1;
            ready = sqlite3_file_control(out, "main", SQLITE_FCNTL_PERSIST_WAL, &persist) == SQLITE_OK;
            if (ready) {
                sqlite::Statement st(out, "PRAGMA journal_mode=PERSIST");
                ready = st.ok() && st.next() && st.columnText(0) == "persist";
            }
            if (!ready) backupFail(error, kBackupJournalsText);
        }
        if (ready) copied = backupAllPages(out, source, error);
    }
    // Fills in a text only where the earlier steps left none, and before the close, because the
    // message belongs to the connection. out is null when no handle was made.
    if (!copied && error && error->empty()) *error = out ? sqlite3_errmsg(out) : kBackupIncompleteText;
    sqlite3_close(out);
    // Tested after the close, so that writes made while closing are covered as well.
    if (copied && !isSameRegularFile(dest, device, inode)) return backupFail(error, kBackupIdentityText);
    return copied;
}

bool Catalog::backupTo(const std::string& dest, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex);
    return backupConnectionToNewFile(db, dest, error, false);
}

std::string Catalog::logicalDataDigest(std::string* error) {
    // This mutex is not recursive, so a method that already holds it must not call this one.
    std::lock_guard<std::mutex> lock(mutex);
    return backupLogicalDigest(db, error);
}

bool Catalog::copyValidatedSnapshotToNewFile(const std::string& dest, std::string* error) {
    if (!readOnly) return backupFail(error, resources::diagnostic(kBackupNotValidatedText));
    // Taken before the lock below, since logicalDataDigest locks the same mutex itself. This is
    // the reference that the finished copy has to reproduce.
    const std::string before = logicalDataDigest(error);
    if (before.empty()) return false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!isSameRegularFile(path, fileDevice, fileInode)) return false;
        if (!backupConnectionToNewFile(db, dest, error, false)) return false;
    }

    struct ::stat st {};
    if (::lstat(dest.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return backupFail(error, resources::diagnostic(kBackupSnapshotIrregularText));
    }
    const auto device = std::uint64_t(st.st_dev);
    const auto inode = std::uint64_t(st.st_ino);

    // immutable=1 makes SQLite read the file without locks and without looking for a journal or
    // WAL, so the check leaves no companion files beside the copy.
    const std::string uri = sqliteFileUri(dest, "mode=ro&immutable=1");
    sqlite3* handle = nullptr;
    if (sqlite::openWaiting(uri, &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX) !=
        SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    std::unique_ptr<Catalog> copy(new Catalog(handle, dest));
    copy->readOnly = true;
    // The two identity tests enclose the reads, so the digest belongs to the file noted above. The
    // digest needs no error text: its failure gives an empty string, which cannot equal before.
    const bool same = isSameRegularFile(dest, device, inode) && copy->checkIntegrity() &&
                      copy->logicalDataDigest(nullptr) == before && isSameRegularFile(dest, device, inode);
    if (!same) return backupFail(error, resources::diagnostic(kBackupSnapshotDiffersText));
    return true;
}

bool Catalog::restoreFrom(const std::string& archive, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex);
    if (error) error->clear();
    if (readOnly || importSuspension->load() > 0) return backupFail(error, kBackupRestoreReadOnlyText);
    // Listings still alive keep the texts of the content being replaced.
    deferredTexts->settleAll();

    // Not immutable here, unlike the check of a fresh copy: SQLite takes its usual locks and takes
    // account of a WAL beside the archive.
    const std::string uri = sqliteFileUri(archive, "mode=ro");
    sqlite3* handle = nullptr;
    if (sqlite::openWaiting(uri, &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) != SQLITE_OK) {
        backupFail(error, handle ? std::string(sqlite3_errmsg(handle)) : std::string(kBackupArchiveOpenText));
        sqlite3_close(handle);
        return false;
    }
    // This connection is the destination and its whole content is replaced. If the step stops
    // early, finish rolls the destination's transaction back and the earlier content stays.
    const bool copied = backupAllPages(db, handle, error);
    if (!copied && error && error->empty()) *error = sqlite3_errmsg(db);
    sqlite3_close(handle);
    return copied;
}

bool Catalog::restoreFromSnapshot(Catalog& snapshot, std::string* error) {
    // Must come before the locks: scoped_lock would otherwise be given the same mutex twice.
    if (&snapshot == this) return backupFail(error, kBackupRestoreSelfText);
    // Taking both together avoids a deadlock when two threads restore between the same pair in
    // opposite directions.
    std::scoped_lock lock(mutex, snapshot.mutex);
    if (error) error->clear();

    // The target must be writable with no import suspension, the snapshot read-only, and both
    // paths must still lead to the files recorded in their Catalog objects.
    const bool rights = !readOnly && importSuspension->load() == 0 && snapshot.readOnly &&
                        isSameRegularFile(path, fileDevice, fileInode) &&
                        isSameRegularFile(snapshot.path, snapshot.fileDevice, snapshot.fileInode);
    if (!rights) return backupFail(error, kBackupRestoreRightsText);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        // A companion may hold pages or a rollback that the main file lacks, so copying beside it
        // is refused. One that cannot be examined is refused too.
        if (!backupAbsent(snapshot.path + suffix)) return backupFail(error, kBackupRestoreCompanionText);
    }

    // Placed after the refusals, so a refused restore leaves the deferred texts as they were.
    deferredTexts->settleAll();
    sqlite3_backup* b = sqlite3_backup_init(db, "main", snapshot.db, "main");
    if (!b) return backupFail(error, sqlite::lastError(db));
    const int step = sqlite3_backup_step(b, -1);
    const int finish = sqlite3_backup_finish(b);
    if (step != SQLITE_DONE || finish != SQLITE_OK) return backupFail(error, kBackupRestoreCopyText);
    return true;
}

std::unique_ptr<Catalog> Catalog::openReadOnlyCopyForRecovery(const std::string& copy, const std::string& source,
                                                              std::string* error) {
    namespace fs = std::filesystem;
    auto refuse = [error](const char* message) { return backupFailNull(error, resources::diagnostic(message)); };
    try {
        std::string bindingPath = source;
        std::string bindingError;
        std::shared_ptr<const resources::CatalogResources> binding =
            resources::CatalogResources::openForCatalog(&bindingPath, &bindingError);
        // Only the text marks a failure. A null binding without one is accepted, and session mode
        // then uses the source's folder as its root.
        if (!bindingError.empty()) return backupFailNull(error, bindingError);

        // A rollback journal means that the main file may be in the middle of a transaction. The
        // test is repeated between the longer stages because one may appear at any moment.
        auto journalsAbsent = [&] { return rollbackJournalAbsent(source) && rollbackJournalAbsent(copy); };
        if (!journalsAbsent()) return refuse(kBackupBenchJournalText);

        const resources::StableFile first = resources::fingerprint(source);
        const resources::StableFile copied = resources::fingerprint(copy);
        // Equal hashes show equal content, and differing device and inode pairs show a second
        // file. A hard link, or the same path given twice, passes the first test and fails the
        // other.
        if (first.sha256 != copied.sha256 || (first.device == copied.device && first.inode == copied.inode)) {
            return refuse(kBackupBenchIdentityText);
        }

        // Committed pages may still be in the WAL alone, so equal main files are not enough: each
        // companion must be absent on both sides or equal on both.
        for (const char* suffix : {"-wal", "-shm"}) {
            const std::string a = source + suffix;
            const std::string b = copy + suffix;
            struct ::stat sa {};
            struct ::stat sb {};
            const bool hasA = ::lstat(a.c_str(), &sa) == 0;
            // Saved at once because the next lstat may overwrite errno. It has a meaning only
            // after a failure, hence the test together with !hasA.
            const int errA = errno;
            const bool hasB = ::lstat(b.c_str(), &sb) == 0;
            const int errB = errno;
            if ((!hasA && errA != ENOENT) || (!hasB && errB != ENOENT)) return refuse(kBackupBenchCompanionCheckText);
            if (hasA != hasB) return refuse(kBackupBenchCompanionDiffText);
            if (hasA && resources::fingerprint(a).sha256 != resources::fingerprint(b).sha256) {
                return refuse(kBackupBenchCompanionDiffText);
            }
        }
        if (!journalsAbsent()) return refuse(kBackupBenchJournalText);

        std::unique_ptr<Catalog> cat = openExistingForImport(copy, false, error, false);
        if (!cat) return nullptr;
        // From here the copy is tied to the source: its resources, and in session mode its root,
        // come from there and not from the copy's own folder.
        cat->resources = binding;
        if (cat->sessionMode) {
            if (binding) {
                if (binding->sourceOriginalRoot.empty()) return refuse(kBackupNoProvenanceText);
                cat->sessionRoot = binding->sourceOriginalRoot;
            } else {
                cat->sessionRoot = fs::canonical(source).parent_path().string();
            }
        }
        if (!journalsAbsent()) return refuse(kBackupBenchJournalText);

        // The first fingerprints prove equality only for their moment. Hashing the source again
        // after the open shows whether it was replaced or rewritten meanwhile; a refusal here also
        // destroys the Catalog already opened.
        const resources::StableFile again = resources::fingerprint(source);
        if (again.identity != first.identity || again.sha256 != first.sha256) {
            return refuse(kBackupBenchSourceChangedText);
        }
        if (!journalsAbsent()) return refuse(kBackupBenchJournalText);
        return cat;
    } catch (const std::exception& e) {
        // Exceptions from the steps above, such as fs::canonical on a path it cannot resolve,
        // become a null result with their text.
        return backupFailNull(error, resources::diagnostic(e.what()));
    }
}

}  // namespace vantorel
