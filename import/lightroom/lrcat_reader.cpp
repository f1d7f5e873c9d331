/*
 * Opens a Lightroom catalogue read-only through SQLite and turns its tables into plain structures:
 * photos, keywords, collections, counts and develop texts. A reader works either on the file in
 * place or on a private copy of it and of its write-ahead log, kept in a temporary folder whose
 * lock lasts as long as the reader. Both ways pass through one opening routine, which checks for
 * the image table and reads the versions before a reader is handed out. Long develop texts are
 * read in two steps: an index lists the rows without their text, then each text is fetched by row
 * through a statement kept for its table.
 */
#include "import/lightroom/lrcat_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "catalog/catalog.h"
#include "import/lightroom/column_text.h"

namespace vantorel::lrcat {

// One prepared statement, finalised when it goes.
class LrRequete {
public:
    // A null connection or SQL that does not compile leaves s_ null instead of throwing. Callers
    // test ok(), or rely on ligne() giving no row, so a query on a table that is absent simply
    // reads as empty.
    LrRequete(sqlite3* db, const char* sql) {
        if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s_);
            s_ = nullptr;
        }
    }
    ~LrRequete() { sqlite3_finalize(s_); }
    LrRequete(const LrRequete&) = delete;
    LrRequete& operator=(const LrRequete&) = delete;

    bool ok() const { return s_ != nullptr; }
    // False at the end of the rows and on a step error alike, so a loop over it ends in both cases
    // with the rows read so far.
    bool ligne() { return s_ != nullptr && sqlite3_step(s_) == SQLITE_ROW; }
    sqlite3_stmt* get() const { return s_; }
    // SQLITE_STATIC makes SQLite keep the pointer without copying the text, so the string must
    // stay alive and unchanged until the statement has been stepped.
    void lier(int i, const char* texte) { sqlite3_bind_text(s_, i, texte, -1, SQLITE_STATIC); }

    bool nul(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    std::int64_t entier(int c) const { return sqlite3_column_int64(s_, c); }
    double reel(int c) const { return sqlite3_column_double(s_, c); }
    // The length comes from sqlite3_column_bytes, asked after sqlite3_column_text so that it
    // counts the converted text. A text with an embedded zero byte therefore keeps its full
    // length, and NULL gives an empty string.
    std::string texte(int c) const {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
        return t ? std::string(t, std::size_t(sqlite3_column_bytes(s_, c))) : std::string();
    }
    // Settings and rules: plain text, or a blob of text or of a zlib stream,
    // of at most max bytes.
    EtatTexteColonne texteColonne(int c, std::size_t max, std::string* sortie, std::size_t* longueur) const {
        // Cleared before anything else, so that a text column refused as empty, too long or out of
        // memory leaves no characters of an earlier row behind.
        sortie->clear();
        if (sqlite3_column_type(s_, c) == SQLITE_BLOB) {
            const void* b = sqlite3_column_blob(s_, c);
            return decodeColumnBlob(b, std::size_t(sqlite3_column_bytes(s_, c)), max, sortie, longueur);
        }
        // The size first: a text beyond the bound is never copied.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
        const std::size_t n = std::size_t(sqlite3_column_bytes(s_, c));
        // The real length is reported even when the text is then refused, so a caller can tell how
        // far beyond max it was.
        if (longueur != nullptr) *longueur = n;
        if (t == nullptr || n == 0) return EtatTexteColonne::vide;
        if (n > max) return EtatTexteColonne::tropLong;
        try {
            sortie->assign(t, n);
        } catch (const std::bad_alloc&) {
            sortie->clear();
            return EtatTexteColonne::memoire;
        }
        return EtatTexteColonne::ok;
    }
    std::string texteColonne(int c) const {
        std::string t;
        // The state is dropped here: a plain text that is refused or too long reads as an empty
        // string, the same as a text that is not there.
        texteColonne(c, kTexteColonneMax, &t, nullptr);
        return t;
    }
    void lier(int i, std::int64_t v) { sqlite3_bind_int64(s_, i, v); }
    void reinitialiser() {
        // A reset statement can be stepped again but keeps its bound values; clearing them as well
        // means the next use starts with NULL parameters rather than the previous row number.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

namespace {

namespace fs = std::filesystem;

bool lrTableExiste(sqlite3* db, const char* table) {
    // Counts tables only, so a view of the same name is not accepted. A query that cannot be
    // prepared, for instance because the file is not a database, also answers false.
    LrRequete q(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?;");
    if (!q.ok()) return false;
    q.lier(1, table);
    return q.ligne() && q.entier(0) > 0;
}

bool lrColonneExiste(sqlite3* db, const char* table, const char* colonne) {
    LrRequete q(db, "SELECT COUNT(*) FROM pragma_table_info(?) WHERE name=?;");
    if (!q.ok()) return false;
    q.lier(1, table);
    q.lier(2, colonne);
    return q.ligne() && q.entier(0) > 0;
}

std::string lrMessage(sqlite3* db) {
    // The text belongs to the connection and changes with the next call on it, so it is copied
    // into a string here; ask for it before closing the connection.
    const char* m = db ? sqlite3_errmsg(db) : nullptr;
    return m ? m : "erreur inconnue";
}

void lrErreur(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// x + 0.5 truncated, within the 32-bit range (a hostile file may hold any
// double).
std::int32_t lrArrondi(double x) {
    // With the positive values stored for sizes and ratings this rounds to the nearest whole
    // number: 2.4 gives 2 and 2.5 gives 3.
    const double v = std::trunc(x + 0.5);
    // The test is negated on purpose: every ordered comparison with NaN is false, so NaN ends here
    // too and gives the lower limit. Without the two bounds the cast below would be undefined for
    // NaN and for values beyond 32 bits.
    if (!(v > double(std::numeric_limits<std::int32_t>::min()))) return std::numeric_limits<std::int32_t>::min();
    if (v >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

std::string lrMinuscules(std::string s) {
    // Changes ASCII letters only and ignores the locale; the bytes of accented UTF-8 characters
    // pass through untouched.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Writes all of buffer[0..n) to fd. False with errno set.
bool lrEcrireTout(int fd, const char* tampon, std::size_t n) {
    while (n > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was accepted: of 10
        // bytes with 4 written, the next turn sends the remaining 6.
        const ssize_t w = ::write(fd, tampon, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        tampon += w;
        n -= std::size_t(w);
    }
    return true;
}

// Copies the open file src into a new file made at dirfd/nom, exclusively,
// mode 0600, never through a link: in the kernel when it can, else through
// a buffer. False with errno set.
bool lrCopierFichier(int src, int dirfd, const char* nom) {
    // O_EXCL makes an existing name an error rather than a file to reuse, so the copy never lands
    // on earlier contents.
    const int dst = ::openat(dirfd, nom, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (dst < 0) return false;
    bool ok = true;
    bool noyau = true;
    std::vector<char> tampon;
    for (;;) {
        if (noyau) {
            // With null offsets the kernel moves the positions of both files itself. That is what
            // lets the loop switch to read and write halfway: the fallback goes on exactly where
            // the last successful call stopped. Each call asks for at most 1 GiB, and 0 means the
            // end of the source.
            const ssize_t n = ::copy_file_range(src, nullptr, dst, nullptr, std::size_t(1) << 30, 0);
            if (n > 0) continue;
            if (n == 0) break;
            if (errno == EINTR) continue;
            // These errors mean that the kernel cannot copy between this pair of files, for
            // instance across file systems, and not that the data is unreadable. Any other error
            // ends the copy.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) {
                noyau = false;
                continue;
            }
            ok = false;
            break;
        }
        // Allocated on the first turn of the fallback, so a copy done wholly in the kernel never
        // pays for the 1 MiB buffer.
        if (tampon.empty()) tampon.resize(std::size_t(1) << 20);
        const ssize_t n = ::read(src, tampon.data(), tampon.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!lrEcrireTout(dst, tampon.data(), std::size_t(n))) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        // close may overwrite errno, and the caller builds its message from it, so the first error
        // is saved and put back.
        const int erreur = errno;
        ::close(dst);
        errno = erreur;
        return false;
    }
    // Some file systems report a failed write only at close, so its result decides whether the
    // copy counts as complete.
    return ::close(dst) == 0;
}

// The regular file at path, opened for reading (a FIFO or a device never
// blocks the open). -1 with errno set otherwise.
int lrOuvrirSource(const std::string& path) {
    // Opened without blocking, since opening a FIFO that has no writer would otherwise wait. The
    // type is checked on the open descriptor, not on the path, so the file tested is the file
    // later read; the flag is taken off again once it is known to be regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = e;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A "-wal" beside the catalogue that may hold rows: a regular, non-empty file.
bool lrJournalPresent(const std::string& path) {
    struct stat st {};
    // A log of zero bytes counts as absent: it holds no rows, and the catalogue can then be opened
    // as immutable.
    return ::stat((path + "-wal").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::string lrDossierTemporaire() {
    const char* t = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. Trailing slashes are cut, so "/var/tmp//" gives
    // "/var/tmp", while a lone "/" is kept.
    std::string d = t && *t ? t : "/tmp";
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

// Used both to name new folders and to recognise abandoned ones. Changing it means that folders
// left under the old prefix are no longer found by the sweep.
constexpr const char* kLrPrefixeCopie = "arl-lrcat-";
constexpr const char* kLrVerrou = ".verrou";

// The private folder and its copies; removed unless kept. A lock file
// inside is held while the folder is in use, so that a folder left by a
// process that died is known as such.
class LrCopiePrivee {
public:
    ~LrCopiePrivee() {
        // The folder goes before the lock is released, so no other process sees an unlocked folder
        // that is still being removed. After rendre both members are empty and this does nothing.
        if (!dossier_.empty()) retirer(dossier_);
        if (verrou_ >= 0) ::close(verrou_);
    }
    // The folder, mode 0700, and its held lock. False with errno set.
    bool creer() {
        // mkdtemp replaces the six X in place, which is why it works on the string's own buffer;
        // the name is stored in dossier_ only once the folder exists. If a later step fails, the
        // destructor removes what was made.
        std::string modele = lrDossierTemporaire() + "/" + kLrPrefixeCopie + "XXXXXX";
        if (::mkdtemp(modele.data()) == nullptr) return false;
        dossier_ = modele;
        // Locked under another name, then renamed: a lock file under its own
        // name is always held by its maker until it ends.
        const std::string provisoire = dossier_ + "/" + kLrVerrou + "-0";
        verrou_ = ::open(provisoire.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (verrou_ < 0 || ::flock(verrou_, LOCK_EX | LOCK_NB) != 0 ||
            ::rename(provisoire.c_str(), (dossier_ + "/" + kLrVerrou).c_str()) != 0)
            return false;
        return true;
    }
    const std::string& dossier() const { return dossier_; }
    // The folder and its lock, handed to the reader.
    std::string rendre(int* verrou) {
        *verrou = std::exchange(verrou_, -1);
        return std::exchange(dossier_, {});
    }

    // The copy's files and the folder; errors ignored.
    static void retirer(const std::string& dossier) {
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }

    // Removes the private folders of this user that no process holds any
    // more (a reader killed, or one that ran out of memory).
    static void retirerAbandonnees() {
        const std::string racine = lrDossierTemporaire();
        std::error_code ec;
        for (fs::directory_iterator it(racine, ec), fin; !ec && it != fin; it.increment(ec)) {
            const std::string nom = it->path().filename().string();
            if (nom.rfind(kLrPrefixeCopie, 0) != 0) continue;
            struct stat st {};
            // lstat looks at the entry itself, so a symbolic link bearing the prefix is skipped
            // rather than followed. Folders of other users are skipped too.
            if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
            const int fd = ::open((it->path() / kLrVerrou).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;  // not ours, or being made
            // A lock taken with flock belongs to the open file, not to the process, so a folder
            // used by another reader of this same process also refuses the lock and is left alone.
            // Success means that its maker has closed it or has ended.
            const bool libre = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (libre) retirer(it->path().string());
            ::close(fd);
        }
    }

private:
    std::string dossier_;
    int verrou_ = -1;
};

constexpr const char* kLrNomCopie = "catalogue.lrcat";

// Shared by the in-place and the private-copy openings. With avecJournal the file is opened in the
// ordinary read-only mode, so that SQLite reads the "-wal" beside it. Without it, immutable=1
// makes SQLite take no locks and look for no log, which holds good as long as nobody changes the
// file meanwhile. Returns null, with a message in error when one is given, on failure.
std::unique_ptr<LrcatReader> lrOuvrir(const std::string& path, bool avecJournal, std::string* error) {
    // Percent-encoded, so that "?", "#" or "%" in a folder name stay path.
    const std::string uri = sqliteFileUri(path, avecJournal ? "mode=ro" : "immutable=1&mode=ro");
    sqlite3* db = nullptr;
    // One thread per reader: no connection mutex.
    const int rc =
        sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    // Lightroom itself may hold the file: its locks are waited for a while.
    if (db != nullptr) sqlite3_busy_timeout(db, Catalog::kBusyTimeoutMs);
    // sqlite3_open_v2 usually hands back a connection even when it fails. It carries the message,
    // so it is read first and closed afterwards.
    if (rc != SQLITE_OK) {
        lrErreur(error, "Impossible d'ouvrir le catalogue Lightroom (fichier illisible ou introuvable) : " +
                            (db ? lrMessage(db) : std::string("erreur inconnue")));
        sqlite3_close(db);
        return nullptr;
    }
    // SQLite does not read the file while opening it, so this query is the first real access: a
    // file that is not a database at all also fails here and gets the same message as a database
    // without the table.
    if (!lrTableExiste(db, "Adobe_images")) {
        lrErreur(error, "Ce fichier n'est pas un catalogue Lightroom Classic (.lrcat) reconnu : table « Adobe_images » "
                        "absente.");
        sqlite3_close(db);
        return nullptr;
    }
    // The file is read through a mapping rather than copied page by page
    // (a catalogue of 100,000 photos is a few hundred MB).
    sqlite3_exec(db, "PRAGMA mmap_size=1073741824;", nullptr, nullptr, nullptr);
    auto r = std::make_unique<LrcatReader>(db, std::string());
    r->readVersions();
    return r;
}

// The steps of a table T, ordered by O, without their texts. Names are
// labels: the first 200 characters are kept.
std::vector<LrDevelopStep> lrEtapes(sqlite3* db, const char* table, const std::string& ordre, bool* reconnue) {
    // Both the table and its columns are checked, and the answer goes to reconnue, so that a
    // caller can tell a catalogue with no steps from one whose layout is not understood. Both give
    // an empty list.
    const bool ok = lrTableExiste(db, table) && lrColonneExiste(db, table, "image") &&
                    lrColonneExiste(db, table, "name") && lrColonneExiste(db, table, "text");
    if (reconnue) *reconnue = ok;
    std::vector<LrDevelopStep> r;
    if (!ok) return r;
    // Table and ordre are pasted into the SQL, because names cannot be bound as parameters;
    // callers must pass fixed text, as the index methods do. The rowid is kept so that readText
    // can fetch the text later.
    const std::string sql = std::string("SELECT image, substr(name, 1, 200), rowid FROM ") + table +
                            " WHERE image IS NOT NULL AND text IS NOT NULL ORDER BY " + ordre + ";";
    LrRequete q(db, sql.c_str());
    // Reached when a column that was not checked above, such as one named in ordre, is missing;
    // the table then counts as not recognised.
    if (!q.ok()) {
        if (reconnue) *reconnue = false;
        return r;
    }
    while (q.ligne()) {
        LrDevelopStep e;
        e.imageId = q.entier(0);
        e.name = q.texte(1);
        e.row = q.entier(2);
        r.push_back(std::move(e));
    }
    return r;
}

// The texts of an index read one by one; steps whose text comes out empty
// or refused are dropped.
std::vector<LrDevelopStep> lrAvecTextes(const LrcatReader& lecteur, LrTableTexte table,
                                        std::vector<LrDevelopStep> etapes) {
    std::vector<LrDevelopStep> r;
    // The text is read into the step itself before the step is moved, and the order of the index
    // is kept among those that remain.
    for (LrDevelopStep& e : etapes)
        if (lecteur.readText(table, e.row, &e.text) == EtatTexteColonne::ok) r.push_back(std::move(e));
    return r;
}

const char* lrNomTable(LrTableTexte t) {
    switch (t) {
    case LrTableTexte::reglages: return "Adobe_imageDevelopSettings";
    case LrTableTexte::instantanes: return "Adobe_libraryImageDevelopSnapshot";
    case LrTableTexte::historique: return "Adobe_libraryImageDevelopHistoryStep";
    }
    return "";
}

std::int64_t lrCompte(sqlite3* db, const char* sql) {
    LrRequete q(db, sql);
    // A query that fails, for example on a missing table, counts as 0.
    return q.ligne() ? q.entier(0) : 0;
}

}  // namespace

LrcatReader::LrcatReader(sqlite3* connexion, std::string copie) : db(connexion), tempCopyPath(std::move(copie)) {}

LrcatReader::~LrcatReader() {
    // Statements must be finalised before their connection: sqlite3_close_v2 would otherwise keep
    // it open until the last of them goes, with the copied file still in use while its folder is
    // removed. The folder lock is released last, so the sweep of another reader cannot take the
    // folder before then.
    for (auto& q : lecturesTexte_) q.reset();
    if (db) sqlite3_close_v2(db);
    if (!tempFolder_.empty()) {
        LrCopiePrivee::retirer(tempFolder_);
    } else if (!tempCopyPath.empty()) {
        std::error_code ec;
        fs::remove(tempCopyPath, ec);
    }
    if (verrou_ >= 0) ::close(verrou_);
}

std::unique_ptr<LrcatReader> LrcatReader::open(const std::string& path, std::string* error) {
    // Reads the file where it stands and as immutable, so rows still waiting in a "-wal" are not
    // seen. openImmutableCopy is the way to include them.
    return lrOuvrir(path, false, error);
}

// Copies the catalogue, and its log if there is one, into a locked private folder and opens the
// copy. Until the end the folder belongs to the local copie, so each early return removes it; on
// success it passes to the reader, which removes it when destroyed.
std::unique_ptr<LrcatReader> LrcatReader::openImmutableCopy(const std::string& path, std::string* error) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::none) {
        lrErreur(error, "Catalogue Lightroom introuvable : " + path);
        return nullptr;
    }
    // Takes the error number as an argument, so that errno is read at the point of failure, before
    // building the message can change it.
    const auto echecCopie = [&](int e) {
        lrErreur(error, "Impossible de copier le catalogue Lightroom pour une lecture sans risque : " +
                            std::generic_category().message(e));
        return nullptr;
    };
    LrCopiePrivee::retirerAbandonnees();
    LrCopiePrivee copie;
    if (!copie.creer()) return echecCopie(errno);
    const int dir = ::open(copie.dossier().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return echecCopie(errno);
    // SQLite finds the log by adding "-wal" to the name of the database, so the copy of the log
    // must be named after the copy, not after the source.
    const std::string nomJournal = std::string(kLrNomCopie) + "-wal";
    bool journal = false;
    int erreur = 0;
    const int src = lrOuvrirSource(path);
    // The error is recorded rather than returned at once, so that src and dir are closed on each
    // path before the function leaves.
    if (src < 0 || !lrCopierFichier(src, dir, kLrNomCopie)) erreur = errno;
    if (src >= 0) ::close(src);
    if (erreur == 0 && lrJournalPresent(path)) {
        // The rows Lightroom has not yet moved into the catalogue itself.
        const int srcJournal = lrOuvrirSource(path + "-wal");
        if (srcJournal < 0 || !lrCopierFichier(srcJournal, dir, nomJournal.c_str())) erreur = errno;
        if (srcJournal >= 0) ::close(srcJournal);
        // Set only once the log is fully copied; it then chooses the opening mode that reads it.
        journal = erreur == 0;
    }
    ::close(dir);
    if (erreur != 0) return echecCopie(erreur);

    const std::string chemin = copie.dossier() + "/" + kLrNomCopie;
    std::string local;
    std::unique_ptr<LrcatReader> ouvert = lrOuvrir(chemin, journal, &local);
    if (!ouvert) {
        lrErreur(error, local);
        return nullptr;
    }
    // The connection moves to a new reader that knows the path of the copy. Setting db to null in
    // the first reader keeps its destructor from closing the connection, and the versions already
    // read are carried over rather than read again.
    auto r = std::make_unique<LrcatReader>(std::exchange(ouvert->db, nullptr), chemin);
    r->dbVersion = std::move(ouvert->dbVersion);
    r->crsVersion = std::move(ouvert->crsVersion);
    r->tempFolder_ = copie.rendre(&r->verrou_);
    return r;
}

int LrcatReader::readVersions() {
    // A catalogue without this table still opens: the versions keep their initial values and the
    // result is SQLITE_OK.
    if (!lrTableExiste(db, "Adobe_variablesTable")) return SQLITE_OK;
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(
        db, "SELECT name, value FROM Adobe_variablesTable WHERE name IN ('Adobe_DBVersion','Adobe_CrsVersion');", -1,
        &s, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        return rc;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto* nom = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const auto* valeur = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const std::string v = valeur ? std::string(valeur, std::size_t(sqlite3_column_bytes(s, 1))) : std::string();
        if (nom && std::strcmp(nom, "Adobe_DBVersion") == 0) dbVersion = v;
        else if (nom && std::strcmp(nom, "Adobe_CrsVersion") == 0) crsVersion = v;
    }
    // sqlite3_finalize returns the error of the last step, so a loop cut short by a read error is
    // reported here as well.
    return sqlite3_finalize(s);
}

// LEFT JOIN keeps images whose file, folder or root is missing, so that they can be listed in
// skipped with a reason instead of vanishing. Masters sort before virtual copies, so every dropped
// master is already known when its copies are met.
std::vector<LrPhoto> LrcatReader::readPhotos(std::string* error, std::vector<LrSkippedImage>* skipped) const {
    std::vector<LrPhoto> photos;
    LrRequete q(db,
                "SELECT i.id_local, i.masterImage, i.copyName, i.rating, i.pick,        i.colorLabels, i.orientation, "
                "i.captureTime,        i.fileWidth, i.fileHeight,        r.absolutePath, fo.pathFromRoot, fi.baseName, "
                "fi.extension,        fi.id_local, fo.id_local, r.id_local FROM Adobe_images i LEFT JOIN AgLibraryFile "
                "fi ON i.rootFile = fi.id_local LEFT JOIN AgLibraryFolder fo ON fi.folder = fo.id_local LEFT JOIN "
                "AgLibraryRootFolder r ON fo.rootFolder = r.id_local ORDER BY (i.masterImage IS NOT NULL), i.id_local;");
    if (!q.ok()) {
        lrErreur(error, lrMessage(db));
        return photos;
    }
    std::unordered_map<std::int64_t, std::size_t> indices;
    std::unordered_set<std::int64_t> maitresEcartes;
    while (q.ligne()) {
        LrPhoto p;
        p.id = q.entier(0);
        p.masterId = q.nul(1) ? 0 : q.entier(1);
        p.copyName = q.texte(2);
        // Stored as a real number: 3.0 gives 3, and values outside the range are brought back to 0
        // or 5.
        p.rating = q.nul(3) ? 0 : std::clamp(lrArrondi(q.reel(3)), 0, 5);
        const double pick = q.reel(4);
        // The margin of 0.5 avoids comparing doubles for equality: 1.0 gives 1, -1.0 gives -1, and
        // 0.0 or NULL gives 0.
        p.pick = pick > 0.5 ? 1 : pick < -0.5 ? -1 : 0;
        const std::string etiquette = q.texte(5);
        bool reconnue = true;
        p.colorLabel = mapColorLabel(etiquette, &reconnue);
        if (!reconnue) p.unknownColorLabel = etiquette;
        p.orientation = mapOrientation(q.texte(6));
        p.captureTime = q.texte(7);
        p.fileWidth = lrArrondi(q.reel(8));
        p.fileHeight = lrArrondi(q.reel(9));
        const std::string racine = q.texte(10), dossier = q.texte(11), base = q.texte(12), ext = q.texte(13);
        p.fileName = ext.empty() ? base : base + "." + ext;
        // The parts are joined without a separator, so root and folder must bring their own
        // slashes: "/photos/", "2020/" and "a.CR3" give "/photos/2020/a.CR3". The file name keeps
        // its case; only p.extension is lowered.
        p.path = racine + dossier + p.fileName;
        p.extension = lrMinuscules(ext);

        const char* raison = nullptr;
        // Tested from the file outwards: a missing file row makes the folder and root columns NULL
        // too, so the first NULL names the link that is really broken.
        if (q.nul(14)) raison = "fichier absent du catalogue Lightroom";
        else if (q.nul(15)) raison = "dossier absent du catalogue Lightroom";
        else if (q.nul(16)) raison = "dossier racine absent du catalogue Lightroom";
        else if (racine.empty() || base.empty()) raison = "chemin vide";
        else if (p.masterId != 0 && maitresEcartes.count(p.masterId)) raison = "photo maîtresse écartée";
        if (raison == nullptr) {
            // The index is the position before the push, so it must be stored first. Positions
            // stay valid because photos is only appended to, whereas pointers would not survive
            // its growth.
            indices.emplace(p.id, photos.size());
            photos.push_back(std::move(p));
            continue;
        }
        if (p.masterId == 0) maitresEcartes.insert(p.id);
        if (skipped) {
            LrSkippedImage s;
            s.id = p.id;
            s.masterId = p.masterId;
            s.label = base.empty() ? "image " + std::to_string(p.id) : p.fileName;
            if (!p.copyName.empty()) s.label += " (" + p.copyName + ")";
            s.reason = raison;
            skipped->push_back(std::move(s));
        }
    }
    // Returns null for an image that was skipped or is unknown, and the rows of the tables below
    // that refer to it are ignored. The pointer holds because photos no longer grows from here on.
    const auto photo = [&](std::int64_t id) -> LrPhoto* {
        const auto it = indices.find(id);
        return it == indices.end() ? nullptr : &photos[it->second];
    };

    if (lrTableExiste(db, "AgLibraryIPTC")) {
        // A missing title or creator column is replaced by NULL, so the column numbers stay the
        // same and the text reads as empty.
        const std::string sql = std::string("SELECT image, caption, copyright") +
                                (lrColonneExiste(db, "AgLibraryIPTC", "title") ? ", title" : ", NULL") +
                                (lrColonneExiste(db, "AgLibraryIPTC", "creator") ? ", creator" : ", NULL") +
                                " FROM AgLibraryIPTC;";
        LrRequete iptc(db, sql.c_str());
        while (iptc.ligne()) {
            if (LrPhoto* p = photo(iptc.entier(0))) {
                p->caption = iptc.texte(1);
                p->copyright = iptc.texte(2);
                p->title = iptc.texte(3);
                p->creator = iptc.texte(4);
            }
        }
    }
    if (lrTableExiste(db, "AgLibraryKeywordImage")) {
        LrRequete mots(db, "SELECT image, tag FROM AgLibraryKeywordImage;");
        while (mots.ligne())
            if (LrPhoto* p = photo(mots.entier(0))) p->keywordIds.push_back(mots.entier(1));
    }
    if (lrTableExiste(db, "AgLibraryFolderStackImage")) {
        LrRequete piles(db, "SELECT image, stack, position FROM AgLibraryFolderStackImage;");
        while (piles.ligne()) {
            if (LrPhoto* p = photo(piles.entier(0))) {
                p->stackId = piles.entier(1);
                p->stackPosition = lrArrondi(piles.reel(2));
            }
        }
    }
    return photos;
}

std::vector<LrKeyword> LrcatReader::readKeywords(std::string* error) const {
    std::vector<LrKeyword> r;
    if (!lrTableExiste(db, "AgLibraryKeyword")) return r;
    // Nameless keywords are left out but their children are not, so a parent number may match no
    // keyword in the result; 0 means no parent.
    LrRequete q(db, "SELECT id_local, parent, name FROM AgLibraryKeyword WHERE name IS NOT NULL AND name != '' ORDER BY "
                    "id_local;");
    if (!q.ok()) {
        lrErreur(error, lrMessage(db));
        return r;
    }
    while (q.ligne()) r.push_back({q.entier(0), q.nul(1) ? 0 : q.entier(1), q.texte(2)});
    return r;
}

std::vector<LrCollection> LrcatReader::readCollections(std::string* error) const {
    std::vector<LrCollection> r;
    if (!lrTableExiste(db, "AgLibraryCollection")) return r;
    LrRequete q(db, "SELECT id_local, parent, name, creationId, systemOnly FROM AgLibraryCollection ORDER BY id_local;");
    if (!q.ok()) {
        lrErreur(error, lrMessage(db));
        return r;
    }
    std::unordered_map<std::int64_t, std::size_t> indices;
    while (q.ligne()) {
        LrCollection c;
        c.id = q.entier(0);
        c.parentId = q.nul(1) ? 0 : q.entier(1);
        c.name = q.texte(2);
        const std::string creation = q.texte(3);
        // Tested in this order: a creationId containing "group" gives 0, else one containing
        // "smart" gives 2, and anything else, NULL included, gives 1.
        c.kind = creation.find("group") != std::string::npos ? 0 : creation.find("smart") != std::string::npos ? 2 : 1;
        const std::string systeme = q.texte(4);
        c.systemOnly = !(systeme.empty() || systeme == "0" || systeme == "0.0");
        indices.emplace(c.id, r.size());
        r.push_back(std::move(c));
    }
    const auto collection = [&](std::int64_t id) -> LrCollection* {
        const auto it = indices.find(id);
        return it == indices.end() ? nullptr : &r[it->second];
    };
    if (lrTableExiste(db, "AgLibraryCollectionContent") &&
        lrColonneExiste(db, "AgLibraryCollectionContent", "content") &&
        lrColonneExiste(db, "AgLibraryCollectionContent", "owningModule")) {
        LrRequete regles(db, "SELECT collection, content FROM AgLibraryCollectionContent WHERE owningModule = "
                             "'ag.library.smart_collection';");
        while (regles.ligne())
            if (LrCollection* c = collection(regles.entier(0))) c->smartRules = regles.texteColonne(1);
    }
    if (lrTableExiste(db, "AgLibraryCollectionImage")) {
        LrRequete images(db, "SELECT collection, image FROM AgLibraryCollectionImage ORDER BY positionInCollection;");
        // Numbers are added in the order of the collection and are not compared with the photos
        // kept by readPhotos, so one may refer to a skipped image.
        while (images.ligne())
            if (LrCollection* c = collection(images.entier(0))) c->imageIds.push_back(images.entier(1));
    }
    return r;
}

LrCounts LrcatReader::counts() const {
    LrCounts c;
    // Counts the rows of the table itself, so images that readPhotos would skip are included and
    // the total can exceed the photos returned.
    c.masters = lrCompte(db, "SELECT COUNT(*) FROM Adobe_images WHERE masterImage IS NULL;");
    c.virtualCopies = lrCompte(db, "SELECT COUNT(*) FROM Adobe_images WHERE masterImage IS NOT NULL;");
    if (lrTableExiste(db, "AgLibraryCollection")) {
        c.collectionSets = lrCompte(db, "SELECT COUNT(*) FROM AgLibraryCollection WHERE creationId LIKE '%group%';");
        c.smartCollections = lrCompte(db, "SELECT COUNT(*) FROM AgLibraryCollection WHERE creationId LIKE '%smart%';");
        // readCollections' rule: the kind from the text of creationId (case
        // counts), systemOnly false for NULL and the texts "", "0" and "0.0"
        // (Lightroom stores it as REAL 0.0, whose text is "0.0").
        c.collections = lrCompte(db, "SELECT COUNT(*) FROM AgLibraryCollection WHERE "
                                     "instr(coalesce(CAST(creationId AS TEXT), ''), 'group') = 0 AND "
                                     "instr(coalesce(CAST(creationId AS TEXT), ''), 'smart') = 0 AND "
                                     "(systemOnly IS NULL OR CAST(systemOnly AS TEXT) IN ('', '0', '0.0'));");
    }
    if (lrTableExiste(db, "AgLibraryKeyword"))
        c.keywords = lrCompte(db, "SELECT COUNT(*) FROM AgLibraryKeyword WHERE name IS NOT NULL AND name != '';");
    if (lrTableExiste(db, "AgLibraryFolderStack")) c.stacks = lrCompte(db, "SELECT COUNT(*) FROM AgLibraryFolderStack;");
    return c;
}

// Gives, for each image, the rows of its settings with the highest id_local first, without loading
// the texts.
std::map<std::int64_t, std::vector<std::int64_t>> LrcatReader::indexDevelopSettings(std::string* error) const {
    std::map<std::int64_t, std::vector<std::int64_t>> r;
    if (!lrTableExiste(db, "Adobe_imageDevelopSettings") ||
        !lrColonneExiste(db, "Adobe_imageDevelopSettings", "image") ||
        !lrColonneExiste(db, "Adobe_imageDevelopSettings", "text"))
        return r;
    LrRequete q(db,
                "SELECT image, rowid FROM Adobe_imageDevelopSettings WHERE image IS NOT NULL AND text IS NOT NULL "
                "ORDER BY id_local DESC;");
    if (!q.ok()) {
        lrErreur(error, lrMessage(db));
        return r;
    }
    while (q.ligne()) r[q.entier(0)].push_back(q.entier(1));
    return r;
}

std::map<std::int64_t, std::string> LrcatReader::readDevelopSettings(std::string* error) const {
    std::map<std::int64_t, std::string> r;
    for (const auto& [image, rangees] : indexDevelopSettings(error)) {
        std::string texte;
        for (const std::int64_t rangee : rangees)
            if (readText(LrTableTexte::reglages, rangee, &texte) == EtatTexteColonne::ok) {
                r.emplace(image, std::move(texte));
                break;
            }
    }
    return r;
}

std::vector<LrDevelopStep> LrcatReader::indexSnapshots(bool* recognised) const {
    return lrEtapes(db, "Adobe_libraryImageDevelopSnapshot", "id_local", recognised);
}

std::vector<LrDevelopStep> LrcatReader::indexHistory(bool* recognised) const {
    const char* table = "Adobe_libraryImageDevelopHistoryStep";
    // Without dateCreated the steps are ordered by id_local within each image, so the query still
    // compiles on such a table.
    const bool date = lrTableExiste(db, table) && lrColonneExiste(db, table, "dateCreated");
    return lrEtapes(db, table, date ? "image, dateCreated, id_local" : "image, id_local", recognised);
}

std::vector<LrDevelopStep> LrcatReader::readSnapshots(bool* recognised) const {
    return lrAvecTextes(*this, LrTableTexte::instantanes, indexSnapshots(recognised));
}

std::vector<LrDevelopStep> LrcatReader::readHistory(bool* recognised) const {
    return lrAvecTextes(*this, LrTableTexte::historique, indexHistory(recognised));
}

EtatTexteColonne LrcatReader::readText(LrTableTexte table, std::int64_t row, std::string* text,
                                       std::size_t* longueur, std::size_t max) const {
    text->clear();
    if (longueur != nullptr) *longueur = 0;
    // One statement per table, prepared on first use and kept for later calls, since this runs
    // once per step. It is shared state inside a const method, so two threads must not call it on
    // one reader.
    auto& q = lecturesTexte_[std::size_t(table)];
    if (!q) {
        const std::string sql = std::string("SELECT text FROM ") + lrNomTable(table) + " WHERE rowid = ?;";
        q = std::make_unique<LrRequete>(db, sql.c_str());
    }
    if (!q->ok()) return EtatTexteColonne::illisible;
    q->lier(1, row);
    // A row that does not exist gives vide, the same state as an empty text; illisible is returned
    // above when the statement cannot be prepared.
    const EtatTexteColonne e = q->ligne() ? q->texteColonne(0, max, text, longueur) : EtatTexteColonne::vide;
    // Done after the text has been copied out, because a reset ends the life of the column's
    // memory. It also ends the read, so no lock stays held between calls.
    q->reinitialiser();
    return e;
}

// An empty label gives an empty result and counts as recognised. An unknown one also gives an
// empty result but sets recognised to false, which lets readPhotos keep the original wording in
// unknownColorLabel.
std::string mapColorLabel(const std::string& label, bool* recognised) {
    if (recognised) *recognised = true;
    if (label.empty()) return {};
    const std::string t = lrMinuscules(label);
    if (t == "red" || t == "rouge") return "red";
    if (t == "yellow" || t == "jaune") return "yellow";
    if (t == "green" || t == "vert" || t == "verte") return "green";
    if (t == "blue" || t == "bleu" || t == "bleue") return "blue";
    if (t == "purple" || t == "violet" || t == "violette" || t == "pourpre") return "purple";
    if (recognised) *recognised = false;
    return {};
}

int mapOrientation(const std::string& code) {
    const std::string c = lrMinuscules(code);
    // The order matters, since the position plus one is the result: "ab" gives 1, "bc" is at
    // position 5 and gives 6. Any other code, the empty one included, gives 1.
    static constexpr const char* kCodes[] = {"ab", "ba", "cd", "dc", "cb", "bc", "ad", "da"};
    for (int i = 0; i < 8; ++i)
        if (c == kCodes[i]) return i + 1;
    return 1;
}

}  // namespace vantorel::lrcat
