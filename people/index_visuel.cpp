/*
 * Keeps one vector per file content, keyed by fingerprint, and links catalogue photo ids to these
 * contents, so identical files share a vector. Writers open with ouvrir, which creates or migrates
 * the file, and call fixerModele so that the index holds the vectors of one model name.
 * enregistrer stores a vector with its link and rattacher only a link to a known vector; both end
 * in lier, which also drops the photo's former vector once no photo uses it. Readers open with
 * ouvrirLecture and get rows as lists or through callbacks, and lireEnUneFois lets several reads
 * see the same state of the file.
 */
#include "people/index_visuel.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <unistd.h>

#include <sqlite3.h>

#include "catalog/sqlite_statement.h"

namespace vantorel::visuel {

namespace {

// How long SQLite retries when another connection holds the lock, before the statement fails with
// SQLITE_BUSY. The setting belongs to the connection, so both ways of opening apply it.
constexpr int kAttenteVerrouVisuelMs = 5000;

// Returns false in all cases, so that a caller can set the message and leave in one return.
bool visuelEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

constexpr const char* kSchemaMigrationsVisuel =
    "CREATE TABLE IF NOT EXISTS schema_migrations("
    "version INTEGER PRIMARY KEY,"
    "applied_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S','now')));";

// photos refers to vecteurs, which sets the order of writes: the vector first, then the link.
// Deleting a vector removes its links by cascade; nothing in the schema works the other way, so a
// vector that lost its last photo is removed by oublierOrphelin.
constexpr const char* kSchemaVisuel1 =
    "CREATE TABLE meta(cle TEXT PRIMARY KEY, valeur TEXT NOT NULL);"
    "CREATE TABLE vecteurs("
    "empreinte TEXT PRIMARY KEY,"
    "dimension INTEGER NOT NULL,"
    "vecteur BLOB NOT NULL,"
    "source TEXT NOT NULL,"
    "indexe_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S','now')));"
    "CREATE TABLE photos("
    "photo_id INTEGER PRIMARY KEY,"
    "chemin TEXT NOT NULL,"
    "empreinte TEXT NOT NULL REFERENCES vecteurs(empreinte) ON DELETE CASCADE);"
    "CREATE INDEX photos_empreinte ON photos(empreinte);"
    "INSERT INTO schema_migrations(version) VALUES(1);";

std::string messageVersionVisuel(int version) {
    return "index visuel d'une version plus récente (" + std::to_string(version) + ")";
}

// Little-endian IEEE-754 floats, element 0 first.
void floatsDepuisBlob(const void* blob, std::size_t octets, float* sortie) {
    // Whole floats only: 10 bytes give 2 floats and the last two bytes are ignored. sortie must
    // have room for octets / 4 values.
    const std::size_t n = octets / 4;
    // Where memory already has the stored byte order one copy does; elsewhere each value is
    // assembled from its bytes, giving the same floats.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(sortie, blob, 4 * n);
    } else {
        const auto* o = static_cast<const unsigned char*>(blob);
        for (std::size_t i = 0; i < n; ++i) {
            const uint32_t u = uint32_t(o[4 * i]) | uint32_t(o[4 * i + 1]) << 8 | uint32_t(o[4 * i + 2]) << 16 |
                               uint32_t(o[4 * i + 3]) << 24;
            std::memcpy(&sortie[i], &u, 4);
        }
    }
}

// The inverse of floatsDepuisBlob: -2.0f is 0xC0000000 and is stored as 00 00 00 C0 on any
// processor, so a file can move between machines.
std::vector<unsigned char> blobDepuisFloats(const std::vector<float>& v) {
    std::vector<unsigned char> o(4 * v.size());
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(o.data(), v.data(), o.size());
    } else {
        for (std::size_t i = 0; i < v.size(); ++i) {
            uint32_t u = 0;
            std::memcpy(&u, &v[i], 4);
            for (int k = 0; k < 4; ++k) o[4 * i + std::size_t(k)] = static_cast<unsigned char>(u >> (8 * k));
        }
    }
    return o;
}

// The schema version of a connection: 0 without the table.
int versionDe(sqlite3* db) {
    // Only reads, which suits a read-only connection and the check that ouvrir makes before its
    // first write. A failed query gives 0 like a missing table.
    sqlite::Statement table(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
    if (!table.ok() || !table.next()) return 0;
    sqlite::Statement st(db, "SELECT MAX(version) FROM schema_migrations");
    if (!st.ok() || !st.next()) return 0;
    // An empty migrations table yields one row with NULL, taken as version 0.
    return st.columnIsNull(0) ? 0 : st.columnInt(0);
}

}  // namespace

IndexVisuel::~IndexVisuel() { fermer(); }

std::string IndexVisuel::cheminPourCatalogue(const std::string& catalogue) { return catalogue + ".visuel.sqlite"; }

bool IndexVisuel::supprimerIndex(const std::string& chemin, std::string* erreur) {
    for (const std::string& f : {chemin, chemin + "-wal", chemin + "-shm"}) {
        if (::unlink(f.c_str()) != 0 && errno != ENOENT)
            return visuelEchec(erreur, "suppression impossible : " + f + " (" + std::strerror(errno) + ")");
    }
    return true;
}

int IndexVisuel::fermer() {
    if (db_ == nullptr) return 0;
    // With a statement still prepared, this form returns SQLITE_OK and lets the connection end
    // when that statement does. db_ is cleared whatever the code, so a second call finds nothing
    // to close and returns 0.
    const int rc = sqlite3_close_v2(db_);
    db_ = nullptr;
    return rc;
}

bool IndexVisuel::ouvrir(const std::string& chemin, std::string* erreur) {
    fermer();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(chemin.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        visuelEchec(erreur, db != nullptr ? sqlite::lastError(db) : std::string("ouverture impossible"));
        // A failed opening can still leave a handle to release; a null one is accepted.
        sqlite3_close_v2(db);
        return false;
    }
    db_ = db;
    // Before the first query, so that reading the version already waits for a lock instead of
    // failing on it.
    sqlite3_busy_timeout(db_, kAttenteVerrouVisuelMs);
    // A newer file is refused before anything writes to it (the journal
    // mode lives in its header).
    if (const int v = versionDe(db_); v > kVersionSchemaVisuel) {
        visuelEchec(erreur, messageVersionVisuel(v));
        fermer();
        return false;
    }
    // The order of the steps below counts. The page size cannot change once the file is in WAL
    // mode, so it comes first. foreign_keys is off by default, belongs to the connection and is
    // ignored inside a transaction, so it precedes the one migrer opens; without it a link to an
    // unknown vector would be accepted.
    std::string message;
    // Pages of 16 KiB hold seven vectors where 4 KiB pages hold one: the
    // search reads a third of the bytes. Only a new file takes it.
    if (!sqlite::exec(db_, "PRAGMA page_size=16384;", &message) ||
        !sqlite::exec(db_, "PRAGMA journal_mode=WAL;", &message) ||
        !sqlite::exec(db_, "PRAGMA foreign_keys=ON;", &message) ||
        !sqlite::exec(db_, kSchemaMigrationsVisuel, &message) || !migrer(&message)) {
        visuelEchec(erreur, message.empty() ? std::string("erreur SQLite") : message);
        fermer();
        return false;
    }
    return true;
}

// Runs with db_ open and the migrations table present. The version is read again because another
// connection can have migrated the file since ouvrir looked.
bool IndexVisuel::migrer(std::string* erreur) {
    const int version = versionSchema();
    if (version > kVersionSchemaVisuel) return visuelEchec(erreur, messageVersionVisuel(version));
    if (version == kVersionSchemaVisuel) return true;
    sqlite::Transaction t(db_);
    if (!t.ok()) return visuelEchec(erreur, t.error());
    // The version row is part of the same transaction as the tables: after a failure the file
    // still reads as version 0 and the next ouvrir tries again.
    if (!sqlite::exec(db_, kSchemaVisuel1, erreur) || !t.commit(erreur)) {
        t.rollback();
        return false;
    }
    return true;
}

bool IndexVisuel::ouvrirLecture(const std::string& chemin, std::string* erreur) {
    fermer();
    std::error_code ec;
    // Tells a missing index apart from one that cannot be opened. The overload with ec reports a
    // failed look-up as false instead of throwing.
    if (!std::filesystem::is_regular_file(chemin, ec)) return visuelEchec(erreur, "index visuel absent");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(chemin.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        visuelEchec(erreur, db != nullptr ? sqlite::lastError(db) : std::string("ouverture impossible"));
        sqlite3_close_v2(db);
        return false;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, kAttenteVerrouVisuelMs);
    const int version = versionDe(db_);
    // Exactly this version is needed, as a read-only connection cannot migrate. An older or empty
    // file is reported as incomplete, a newer one by its version.
    if (version == kVersionSchemaVisuel) return true;
    visuelEchec(erreur, version > kVersionSchemaVisuel ? messageVersionVisuel(version) : "index visuel incomplet");
    fermer();
    return false;
}

int IndexVisuel::versionSchema() const { return db_ != nullptr ? versionDe(db_) : 0; }

bool IndexVisuel::exec(people::SqlConstant sql, std::string* erreur) const {
    if (db_ == nullptr) return visuelEchec(erreur, "index fermé");
    std::string message;
    if (sqlite::exec(db_, sql.texte(), &message)) return true;
    return visuelEchec(erreur, message.empty() ? std::string("erreur SQLite") : message);
}

// The model name recorded by fixerModele. An empty answer can mean a closed index, a failed query
// or no recorded name, which is why fixerModele looks for the row as well.
std::string IndexVisuel::modele() const {
    if (db_ == nullptr) return {};
    sqlite::Statement st(db_, "SELECT valeur FROM meta WHERE cle = 'modele'");
    return st.ok() && st.next() ? st.columnText(0) : std::string();
}

bool IndexVisuel::fixerModele(const std::string& modele, int dimension, std::string* erreur) {
    if (db_ == nullptr) return visuelEchec(erreur, "index fermé");
    // An unchanged name keeps the vectors. The second query separates a stored name from a missing
    // row, since modele() answers both with a string. Only the name is compared: dimension is
    // written when the contents are cleared.
    if (this->modele() == modele) {
        sqlite::Statement st(db_, "SELECT 1 FROM meta WHERE cle = 'modele'");
        if (st.ok() && st.next()) return true;
    }
    sqlite::Transaction t(db_);
    if (!t.ok()) return visuelEchec(erreur, t.error());
    std::string message;
    // Vectors of two models cannot be compared with each other, so a new name empties the index,
    // in the same transaction that records it. After a failure the old vectors are still there
    // under their old name.
    bool ok = sqlite::exec(db_, "DELETE FROM photos; DELETE FROM vecteurs;", &message);
    if (ok) {
        // valeur is a text column, hence the dimension written as decimal digits. OR REPLACE
        // overwrites the two rows of the former model.
        sqlite::Statement st(db_, "INSERT OR REPLACE INTO meta(cle, valeur) VALUES('modele', ?1), ('dimension', ?2)");
        st.bindText(1, modele);
        st.bindText(2, std::to_string(dimension));
        ok = st.ok() && st.done();
        if (!ok) message = sqlite::lastError(db_);
    }
    if (ok) ok = t.commit(&message);
    if (!ok) {
        t.rollback();
        return visuelEchec(erreur, message.empty() ? sqlite::lastError(db_) : message);
    }
    return true;
}

// Works inside the caller's transaction, with the row of empreinte already in vecteurs. ancienne
// is the photo's fingerprint from before this call, empty when it had none.
bool IndexVisuel::lier(std::int64_t photoId, const std::string& chemin, const std::string& empreinte,
                       const std::string& ancienne, std::string* erreur) {
    // photo_id is the primary key, so the new link takes the place of the old one. This comes
    // before oublierOrphelin, whose test would otherwise still find the photo attached to its
    // former vector.
    sqlite::Statement st(db_, "INSERT OR REPLACE INTO photos(photo_id, chemin, empreinte) VALUES(?1, ?2, ?3)");
    st.bindInt64(1, photoId);
    st.bindText(2, chemin);
    st.bindText(3, empreinte);
    if (!st.ok() || !st.done() || !oublierOrphelin(ancienne, empreinte))
        return visuelEchec(erreur, sqlite::lastError(db_));
    return true;
}

// When photo 5, linked to content A, is saved as content B, the vector of B is stored, the link
// moves to B and A's vector goes, unless photo 8, say, still uses it. All of this is one
// transaction, so a failure leaves photo 5 on A.
bool IndexVisuel::enregistrer(std::int64_t photoId, const std::string& chemin, const std::string& empreinte,
                              const std::vector<float>& vecteur, const std::string& source, std::string* erreur) {
    if (db_ == nullptr) return visuelEchec(erreur, "index fermé");
    if (vecteur.empty() || empreinte.empty()) return visuelEchec(erreur, "vecteur ou empreinte vide");
    sqlite::Transaction t(db_);
    if (!t.ok()) return visuelEchec(erreur, t.error().empty() ? std::string("erreur SQLite") : t.error());
    // Has to be read before lier overwrites the link.
    const std::string ancienne = empreinteDePhoto(photoId);
    std::string message;
    bool ok = false;
    {
        // In place: the photos already linked to the row keep it.
        sqlite::Statement st(db_,
                             "INSERT INTO vecteurs(empreinte, dimension, vecteur, source) VALUES(?1, ?2, ?3, ?4) "
                             "ON CONFLICT(empreinte) DO UPDATE SET dimension = excluded.dimension, "
                             "vecteur = excluded.vecteur, source = excluded.source, "
                             "indexe_le = strftime('%Y-%m-%dT%H:%M:%S','now')");
        const std::vector<unsigned char> octets = blobDepuisFloats(vecteur);
        st.bindText(1, empreinte);
        st.bindInt64(2, std::int64_t(vecteur.size()));
        // The result of the bind is not looked at here: a parameter left unbound is NULL, which
        // the NOT NULL column refuses when the statement runs.
        if (st.ok()) sqlite3_bind_blob64(st.get(), 3, octets.data(), octets.size(), SQLITE_TRANSIENT);
        st.bindText(4, source);
        ok = st.ok() && st.done();
        if (!ok) message = sqlite::lastError(db_);
    }
    // Only after the vector is in, as the link's foreign key needs it. Each step runs if the one
    // before succeeded, so message keeps the first failure.
    if (ok) ok = lier(photoId, chemin, empreinte, ancienne, &message);
    if (ok) ok = t.commit(&message);
    if (!ok) {
        t.rollback();
        return visuelEchec(erreur, message.empty() ? std::string("erreur SQLite") : message);
    }
    return true;
}

bool IndexVisuel::rattacher(std::int64_t photoId, const std::string& chemin, const std::string& empreinte,
                            std::string* erreur) {
    if (db_ == nullptr) return visuelEchec(erreur, "index fermé");
    // Gives a clear message before any write. Should another connection remove the vector after
    // this test, the foreign key still makes the link fail.
    if (!vecteurConnu(empreinte)) return visuelEchec(erreur, "empreinte inconnue");
    sqlite::Transaction t(db_);
    if (!t.ok()) return visuelEchec(erreur, t.error().empty() ? std::string("erreur SQLite") : t.error());
    std::string message;
    // The former fingerprint is an argument and so is read before lier replaces the link.
    bool ok = lier(photoId, chemin, empreinte, empreinteDePhoto(photoId), &message);
    if (ok) ok = t.commit(&message);
    if (!ok) {
        t.rollback();
        return visuelEchec(erreur, message.empty() ? std::string("erreur SQLite") : message);
    }
    return true;
}

// An empty result means no link, and also a closed index or a failed query; oublierOrphelin then
// has nothing to remove.
std::string IndexVisuel::empreinteDePhoto(std::int64_t photoId) const {
    if (db_ == nullptr) return {};
    sqlite::Statement st(db_, "SELECT empreinte FROM photos WHERE photo_id = ?1");
    st.bindInt64(1, photoId);
    return st.ok() && st.next() ? st.columnText(0) : std::string();
}

bool IndexVisuel::oublierOrphelin(const std::string& ancienne, const std::string& nouvelle) {
    // Nothing was replaced, or the photo stays on the same content, whose vector is still in use.
    if (ancienne.empty() || ancienne == nouvelle) return true;
    if (db_ == nullptr) return false;
    // NOT EXISTS protects the other photos of the same content: deleting a vector still in use
    // would remove their links too, through the cascade.
    sqlite::Statement st(db_,
                         "DELETE FROM vecteurs WHERE empreinte = ?1 AND NOT EXISTS "
                         "(SELECT 1 FROM photos WHERE empreinte = ?1)");
    st.bindText(1, ancienne);
    return st.ok() && st.done();
}

bool IndexVisuel::vecteurConnu(const std::string& empreinte) const {
    if (db_ == nullptr) return false;
    sqlite::Statement st(db_, "SELECT 1 FROM vecteurs WHERE empreinte = ?1");
    st.bindText(1, empreinte);
    return st.ok() && st.next();
}

// Both values must match. A photo whose content changed is out of date even when vecteurConnu
// finds the new fingerprint, in which case rattacher can link it without a new vector.
bool IndexVisuel::photoAJour(std::int64_t photoId, const std::string& empreinte) const {
    if (db_ == nullptr) return false;
    sqlite::Statement st(db_, "SELECT 1 FROM photos WHERE photo_id = ?1 AND empreinte = ?2");
    st.bindInt64(1, photoId);
    st.bindText(2, empreinte);
    return st.ok() && st.next();
}

std::unordered_set<long long> IndexVisuel::photosIndexees() const {
    std::unordered_set<long long> ids;
    if (db_ == nullptr) return ids;
    sqlite::Statement st(db_, "SELECT photo_id FROM photos");
    while (st.ok() && st.next()) ids.insert(st.columnInt64(0));
    return ids;
}

std::int64_t IndexVisuel::nombreVecteurs() const {
    if (db_ == nullptr) return 0;
    // Counts contents, not photos: three photos with the same fingerprint count once.
    sqlite::Statement st(db_, "SELECT COUNT(*) FROM vecteurs");
    return st.ok() && st.next() ? st.columnInt64(0) : 0;
}

// Loads everything at once, and a vector shared by several photos is copied for each of them.
// parcourirVecteurs visits it once and keeps a single vector in memory.
std::vector<VecteurPhoto> IndexVisuel::vecteursDesPhotos() const {
    std::vector<VecteurPhoto> out;
    if (db_ == nullptr) return out;
    sqlite::Statement st(db_,
                         "SELECT p.photo_id, v.vecteur FROM photos p JOIN vecteurs v ON v.empreinte = p.empreinte "
                         "ORDER BY p.photo_id");
    while (st.ok() && st.next()) {
        VecteurPhoto p;
        p.photoId = st.columnInt64(0);
        const std::size_t octets = std::size_t(sqlite3_column_bytes(st.get(), 1));
        const void* blob = sqlite3_column_blob(st.get(), 1);
        // With less than one float the photo stays in the list, with an empty vector.
        if (blob != nullptr && octets >= 4) {
            p.vecteur.resize(octets / 4);
            floatsDepuisBlob(blob, octets, p.vecteur.data());
        }
        out.push_back(std::move(p));
    }
    return out;
}

// In WAL mode the transaction fixes the view at its first read, so queries made by lecture agree
// with each other while another connection writes. SQLite does not nest BEGIN, so lecture must not
// start a transaction on this index.
bool IndexVisuel::lireEnUneFois(const std::function<bool()>& lecture, std::string* erreur) const {
    if (db_ == nullptr) return visuelEchec(erreur, "index fermé");
    std::string message;
    if (!sqlite::exec(db_, "BEGIN", &message)) return visuelEchec(erreur, message);
    const bool ok = lecture();
    // Also after a false result: the transaction has to end, or the connection would keep its old
    // view. erreur is set here only for a closed index or a failed BEGIN; the rest is up to
    // lecture.
    sqlite::exec(db_, "COMMIT", nullptr);
    return ok;
}

bool IndexVisuel::parcourirVecteurs(
    const std::function<void(std::string_view empreinte, std::vector<float>& vecteur)>& visiter,
    std::string* erreur) const {
    if (db_ == nullptr) return visuelEchec(erreur, "index fermé");
    sqlite::Statement st(db_, "SELECT empreinte, vecteur FROM vecteurs");
    if (!st.ok()) return visuelEchec(erreur, sqlite::lastError(db_));
    // One buffer for the whole walk. visiter can change it or move it away, since it is resized
    // and filled again for each row, but must copy what it wants to keep.
    std::vector<float> vecteur;
    int rc = SQLITE_ROW;
    // step is used for its code, which tells the end of the table from an error. After an error
    // the result is false although visiter has already received some rows.
    while ((rc = st.step()) == SQLITE_ROW) {
        const auto* texte = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        // Points into SQLite's own row memory, valid until the next step; visiter must copy a
        // fingerprint it keeps.
        const std::string_view empreinte(texte != nullptr ? texte : "", std::size_t(sqlite3_column_bytes(st.get(), 0)));
        const void* blob = sqlite3_column_blob(st.get(), 1);
        const std::size_t octets = std::size_t(sqlite3_column_bytes(st.get(), 1));
        vecteur.resize(blob != nullptr ? octets / 4 : 0);
        if (!vecteur.empty()) floatsDepuisBlob(blob, octets, vecteur.data());
        visiter(empreinte, vecteur);
    }
    if (rc != SQLITE_DONE) return visuelEchec(erreur, sqlite::lastError(db_));
    return true;
}

bool IndexVisuel::parcourirPhotosParEmpreinte(
    const std::function<void(std::int64_t photoId, std::string_view empreinte)>& visiter, std::string* erreur) const {
    if (db_ == nullptr) return visuelEchec(erreur, "index fermé");
    // Sorted so that photos of the same content arrive one after the other, and the index on
    // empreinte already holds that order. Links 3 to B, 7 to A and 9 to B bring 7 first, then 3
    // and 9. The view handed over lasts for the call only.
    sqlite::Statement st(db_, "SELECT photo_id, empreinte FROM photos ORDER BY empreinte");
    if (!st.ok()) return visuelEchec(erreur, sqlite::lastError(db_));
    int rc = SQLITE_ROW;
    while ((rc = st.step()) == SQLITE_ROW) {
        const auto* texte = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
        visiter(st.columnInt64(0),
                std::string_view(texte != nullptr ? texte : "", std::size_t(sqlite3_column_bytes(st.get(), 1))));
    }
    if (rc != SQLITE_DONE) return visuelEchec(erreur, sqlite::lastError(db_));
    return true;
}

// Asks for nombre fingerprints with one prepared statement, getting each from empreinte(k).
// visiter receives k with each photo, so the caller knows which request it answers. An unknown
// fingerprint brings no call, and one given twice is answered for both positions.
bool IndexVisuel::photosDesEmpreintes(std::size_t nombre,
                                      const std::function<std::string_view(std::size_t k)>& empreinte,
                                      const std::function<void(std::size_t k, std::int64_t photoId)>& visiter,
                                      std::string* erreur) const {
    if (db_ == nullptr) return visuelEchec(erreur, "index fermé");
    sqlite::Statement st(db_, "SELECT photo_id FROM photos WHERE empreinte = ?1 ORDER BY photo_id");
    if (!st.ok()) return visuelEchec(erreur, sqlite::lastError(db_));
    for (std::size_t k = 0; k < nombre; ++k) {
        // Needed from the second turn on: SQLite refuses new bindings on a statement that has run
        // and was not reset.
        st.reset();
        st.bindText(1, empreinte(k));
        int rc = SQLITE_ROW;
        while ((rc = st.step()) == SQLITE_ROW) visiter(k, st.columnInt64(0));
        // An error stops at this k; the photos of earlier ones have been visited already.
        if (rc != SQLITE_DONE) return visuelEchec(erreur, sqlite::lastError(db_));
    }
    return true;
}

// The same query for a single fingerprint, without a message: an empty list can mean no photo, a
// closed index or a failed query.
std::vector<std::int64_t> IndexVisuel::photosDeLEmpreinte(const std::string& empreinte) const {
    std::vector<std::int64_t> ids;
    if (db_ == nullptr) return ids;
    sqlite::Statement st(db_, "SELECT photo_id FROM photos WHERE empreinte = ?1 ORDER BY photo_id");
    st.bindText(1, empreinte);
    while (st.ok() && st.next()) ids.push_back(st.columnInt64(0));
    return ids;
}

}  // namespace vantorel::visuel
