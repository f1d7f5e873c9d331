/*
 * Stores analysed photos, their faces, the people and the face-to-person memberships through one
 * SQLite connection held in db_. ouvrir has to succeed first: with a null db_ the public calls
 * that use the tables give false, 0 or an empty list. Indexing goes through enregistrerPhoto,
 * which replaces older rows and inserts the faces with ajouterVisage in one transaction;
 * memberships are then proposed, and the confirming, merging and splitting calls make them firm.
 * Deletions count on the schema's cascades, so a removed photo takes its faces and their
 * memberships along but leaves the person rows. Two SQL prefixes fix the column order that the row
 * readers follow.
 */
#include "people/index_personnes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "catalog/sqlite_statement.h"

namespace vantorel::people {

namespace {

void indexEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
}

// Creates a missing index file readable and writable by its owner only.
// SQLite gives its "-wal" and "-shm" files the mode of the main file.
void creerFichierPrive(const std::string& chemin) {
    // O_EXCL makes this a creation or nothing: an existing file keeps its mode and contents. It
    // has to run before sqlite3_open_v2, which would otherwise create the file itself with wider
    // default permissions.
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // Not reported here: the file usually exists already, and for a real problem such as a missing
    // folder the SQLite open that follows gives the message. Past this point fchmod restores any
    // owner bit the process umask took from 0600.
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

// IF NOT EXISTS lets ouvrir run this at each opening. The table starts empty, which versionSchema
// reads as version 0.
constexpr const char* kSchemaMigrations =
    "CREATE TABLE IF NOT EXISTS schema_migrations("
    "version INTEGER PRIMARY KEY,"
    "applied_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S','now')));";

// The keys carry the rules: a fingerprint has one photo row, and a face has at most one membership
// because visage is the primary key there. AUTOINCREMENT keeps the id of a deleted row from being
// given to a later one, so an id still held by a caller does not come to mean another face or
// person. The last statement records version 1 together with the tables it describes.
constexpr const char* kSchemaVersion1 =
    "CREATE TABLE photos("
    "id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "photo_id INTEGER NOT NULL DEFAULT 0,"
    "chemin TEXT NOT NULL,"
    "empreinte TEXT NOT NULL UNIQUE,"
    "nb_visages INTEGER NOT NULL DEFAULT 0,"
    "indexe_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S','now')));"
    "CREATE INDEX photos_photo_id ON photos(photo_id);"
    "CREATE TABLE visages("
    "id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "photo INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE,"
    "x0 REAL NOT NULL, y0 REAL NOT NULL, x1 REAL NOT NULL, y1 REAL NOT NULL,"
    "points BLOB NOT NULL,"
    "vecteur BLOB,"
    "qualite REAL NOT NULL DEFAULT 0);"
    "CREATE INDEX visages_photo ON visages(photo);"
    "CREATE TABLE personnes("
    "id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "nom TEXT NOT NULL DEFAULT '',"
    "etat INTEGER NOT NULL DEFAULT 0,"
    "cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%S','now')));"
    "CREATE TABLE appartenance("
    "visage INTEGER PRIMARY KEY REFERENCES visages(id) ON DELETE CASCADE,"
    "personne INTEGER NOT NULL REFERENCES personnes(id) ON DELETE CASCADE,"
    "confirmee INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX appartenance_personne ON appartenance(personne);"
    "INSERT INTO schema_migrations(version) VALUES(1);";

// The face join read by every face list; the person 0 and -1 where there is
// no membership.
#define ARL_PERSONNES_VISAGES                                                                      \
    "SELECT v.id, v.photo, p.photo_id, v.x0, v.y0, v.x1, v.y1, v.points, v.vecteur, v.qualite, " \
    "a.personne, a.confirmee FROM visages v JOIN photos p ON p.id = v.photo "                     \
    "LEFT JOIN appartenance a ON a.visage = v.id "

// The LEFT JOIN keeps people without any face. For them COUNT(a.visage) is 0, since it skips NULL,
// and SUM is NULL, which COALESCE turns into 0. Memberships with confirmee 1, 0, 1 give the counts
// 3 and 2. A query built on this needs GROUP BY p.id to count per person.
#define ARL_PERSONNES_COMPTES                                                                       \
    "SELECT p.id, p.nom, p.etat, COUNT(a.visage), COALESCE(SUM(a.confirmee > 0), 0) FROM personnes p " \
    "LEFT JOIN appartenance a ON a.personne = p.id "

// Floats as consecutive 32-bit IEEE-754 little-endian values.
std::vector<unsigned char> octetsFloats(const float* valeurs, std::size_t n) {
    // The shifts fix the byte order whatever the processor's own: 1.0f is 0x3F800000 and is stored
    // as 00 00 80 3F. Ten point values take 40 bytes, a vector of 128 floats 512.
    std::vector<unsigned char> octets(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t u = 0;
        std::memcpy(&u, &valeurs[i], 4);
        for (int k = 0; k < 4; ++k) octets[4 * i + std::size_t(k)] = static_cast<unsigned char>(u >> (8 * k));
    }
    return octets;
}

float floatDepuisOctets(const unsigned char* o) {
    // Inverse of octetsFloats; the four bytes at o must be readable. Each byte is widened to
    // uint32_t before its shift, as a promoted int would overflow for a top byte of 0x80 or more,
    // the case of negative floats.
    const uint32_t u = uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16 | uint32_t(o[3]) << 24;
    float f = 0;
    // A copy rather than a pointer cast: a blob's address need not be aligned for a float.
    std::memcpy(&f, &u, 4);
    return f;
}

bool lierBlob(sqlite::Statement& st, int index, const std::vector<unsigned char>& octets) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. ajouterVisage passes
    // temporaries that are gone before the statement runs, so a static binding would leave it
    // reading freed memory.
    return sqlite3_bind_blob64(st.get(), index, octets.data(), octets.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

// Reads by position the five columns of ARL_PERSONNES_COMPTES, on a statement standing on a row. A
// column added to that prefix has to go at its end or be followed here.
Personne lirePersonne(const sqlite::Statement& st) {
    Personne p;
    p.id = st.columnInt64(0);
    p.nom = st.columnText(1);
    p.etat = st.columnInt(2);
    p.nbVisages = st.columnInt(3);
    p.nbConfirmes = st.columnInt(4);
    return p;
}

// True when the statement changed exactly one row.
bool uneLigne(sqlite3* db, sqlite::Statement& st) { return st.done() && sqlite3_changes(db) == 1; }

// Runs a write of one id bound to ?1: the rows it changed, -1 when it failed
// or the index is closed.
int ecrireSurId(sqlite3* db, const char* sql, int64_t id) {
    if (db == nullptr) return -1;
    sqlite::Statement st(db, sql);
    st.bindInt64(1, id);
    // The count covers rows matched by the WHERE, even when the new value equals the old one, and
    // leaves out rows removed by a cascade. Callers choose their rule from it: >= 0 accepts a
    // write that met no row, == 1 demands that the id exists.
    return st.ok() && st.done() ? sqlite3_changes(db) : -1;
}

}  // namespace

IndexPersonnes::~IndexPersonnes() { fermer(); }

std::string IndexPersonnes::cheminPourCatalogue(const std::string& cheminCatalogue) {
    return cheminCatalogue + ".personnes.sqlite";
}

bool IndexPersonnes::supprimerIndex(const std::string& chemin, std::string* erreur) {
    // The main file goes first, so a refusal there leaves all three in place. ENOENT is passed
    // over because SQLite normally removes the two companions itself when the last connection
    // closes.
    for (const std::string& f : {chemin, chemin + "-wal", chemin + "-shm"}) {
        if (::unlink(f.c_str()) != 0 && errno != ENOENT) {
            indexEchec(erreur, "suppression impossible : " + f + " (" + std::strerror(errno) + ")");
            return false;
        }
    }
    return true;
}

bool IndexPersonnes::ouvrir(const std::string& chemin, std::string* erreur) {
    // An open index is dropped before the new path is tried, so a failed opening leaves this
    // object closed and not still attached to the former file.
    fermer();
    creerFichierPrive(chemin);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(chemin.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        indexEchec(erreur, db != nullptr ? sqlite::lastError(db) : std::string("ouverture impossible"));
        // SQLite usually hands back a handle even when opening fails, and that handle must be
        // closed too. It is null only when its memory could not be allocated, which sqlite3_close
        // accepts. The message is taken before, as it belongs to the handle.
        sqlite3_close(db);
        return false;
    }
    // Set before the checks, because versionSchema reads through db_ and refuser closes through
    // fermer.
    db_ = db;
    // The message argument is built before the call, so the SQLite error text is fetched while the
    // connection is still open.
    auto refuser = [&](const std::string& message) {
        indexEchec(erreur, message);
        fermer();
        return false;
    };
    // The version is read before anything writes, so that a newer file is
    // left byte for byte as it was (the journal mode lives in its header).
    int version = 0;
    {
        sqlite::Statement table(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
        if (!table.ok()) return refuser(sqlite::lastError(db_));
        const int rc = table.step();
        // Only a row or a clean end answers the question. Another code, as for a file that is no
        // database or is locked, must not pass for a missing table and lead on to the writes
        // below.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return refuser(sqlite::lastError(db_));
        if (rc == SQLITE_ROW) version = versionSchema();
    }
    if (version > kVersionSchemaPersonnes)
        return refuser("index des personnes d'une version plus récente (" + std::to_string(version) + ")");
    std::string message;
    if (!sqlite::exec(db_, "PRAGMA journal_mode=WAL;", &message) ||
        !sqlite::exec(db_, "PRAGMA synchronous=NORMAL;", &message) ||
        !sqlite::exec(db_, "PRAGMA foreign_keys=ON;", &message) || !sqlite::exec(db_, kSchemaMigrations, &message))
        return refuser(message);
    // Read again now that the migrations table exists: another connection can have brought the
    // file to some version since the first reading.
    version = versionSchema();
    if (version > kVersionSchemaPersonnes)
        return refuser("index des personnes d'une version plus récente (" + std::to_string(version) + ")");
    if (version == kVersionSchemaPersonnes) return true;
    sqlite::Transaction t(db_);
    if (!t.ok()) return refuser(t.error());
    // Tables and version row are committed together. After a failure the file still reads as
    // version 0 and the next opening starts the creation anew.
    if (!sqlite::exec(db_, kSchemaVersion1, &message) || !t.commit(&message)) {
        t.rollback();
        return refuser(message);
    }
    return true;
}

void IndexPersonnes::fermer() {
    if (db_ == nullptr) return;
    // The _v2 form matters: ouvrir can refuse while its statement on sqlite_master is still
    // prepared. Plain sqlite3_close would then answer SQLITE_BUSY and keep the connection, whose
    // pointer is lost on the next line; this one lets it end with its last statement.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

int IndexPersonnes::versionSchema() const {
    if (db_ == nullptr) return 0;
    sqlite::Statement st(db_, "SELECT MAX(version) FROM schema_migrations");
    if (!st.ok() || !st.next()) return 0;
    // MAX over an empty table still yields one row, holding NULL.
    return st.columnIsNull(0) ? 0 : st.columnInt(0);
}

bool IndexPersonnes::exec(SqlConstant sql, std::string* erreur) const {
    if (db_ == nullptr) {
        indexEchec(erreur, "index fermé");
        return false;
    }
    return sqlite::exec(db_, sql.texte(), erreur);
}

int64_t IndexPersonnes::enregistrerPhoto(const PhotoIndexee& photo, const std::vector<Visage>& visages,
                                        std::string* erreur) {
    if (db_ == nullptr) {
        indexEchec(erreur, "index fermé");
        return 0;
    }
    // ajouterVisage writes on this same connection, so its inserts belong to this transaction and
    // a failing face takes back the photo and the removals as well.
    sqlite::Transaction t(db_);
    if (!t.ok()) {
        indexEchec(erreur, t.error());
        return 0;
    }
    std::string message;
    // The single way out for failures past this point. The error text is taken before the
    // rollback, which is itself a statement and could replace the connection's last error.
    auto rater = [&]() -> int64_t {
        if (message.empty()) message = sqlite::lastError(db_);
        indexEchec(erreur, message);
        t.rollback();
        return 0;
    };
    {
        // The same content recorded before, and the former contents of the
        // same catalogue photo, whose faces no longer exist in its file.
        sqlite::Statement retrait(db_, "DELETE FROM photos WHERE empreinte = ?1 OR (?2 > 0 AND photo_id = ?2)");
        // The removal comes first because empreinte is unique. The test ?2 > 0 keeps photo id 0
        // from matching: with rows (A, photo 7), (B, 0) and (C, 0), recording D for photo 7
        // removes A, while recording D for 0 removes nothing. Recording A again for photo 9
        // replaces the row of photo 7. Through the cascades even confirmed memberships of the
        // removed faces go.
        retrait.bindText(1, photo.empreinte);
        retrait.bindInt64(2, photo.photoId);
        if (!retrait.ok() || !retrait.done()) return rater();
    }
    int64_t id = 0;
    {
        sqlite::Statement ajout(db_, "INSERT INTO photos(photo_id, chemin, empreinte, nb_visages) VALUES(?1, ?2, ?3, ?4)");
        ajout.bindInt64(1, photo.photoId);
        ajout.bindText(2, photo.chemin);
        ajout.bindText(3, photo.empreinte);
        ajout.bindInt64(4, int64_t(visages.size()));
        if (!ajout.ok() || !ajout.done()) return rater();
        // Taken at once, since each face inserted below changes the connection's last row id.
        id = sqlite3_last_insert_rowid(db_);
    }
    for (const Visage& v : visages) {
        // The caller's faces cannot know the new row id; whatever their photo field holds is
        // replaced in a copy.
        Visage copie = v;
        copie.photo = id;
        if (ajouterVisage(copie, &message) == 0) return rater();
    }
    if (!t.commit(&message)) return rater();
    return id;
}

// Alone, this commits by itself; under enregistrerPhoto it joins the open transaction.
// visage.photo must name an existing row or the foreign key refuses the insert. The id, photoId,
// personne and confirmee fields are not written, and the photo's nb_visages is left as it was.
int64_t IndexPersonnes::ajouterVisage(const Visage& visage, std::string* erreur) {
    if (db_ == nullptr) {
        indexEchec(erreur, "index fermé");
        return 0;
    }
    sqlite::Statement st(db_,
                         "INSERT INTO visages(photo, x0, y0, x1, y1, points, vecteur, qualite) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    st.bindInt64(1, visage.photo);
    st.bindDouble(2, visage.x0);
    st.bindDouble(3, visage.y0);
    st.bindDouble(4, visage.x1);
    st.bindDouble(5, visage.y1);
    bool lie = st.ok() && lierBlob(st, 6, octetsFloats(visage.points.data(), visage.points.size()));
    // A missing vector is stored as NULL and read back as an empty one. The else branch is also
    // taken when the points could not be bound; lie is then false and the statement is not run.
    if (lie && !visage.vecteur.empty())
        lie = lierBlob(st, 7, octetsFloats(visage.vecteur.data(), visage.vecteur.size()));
    else
        st.bindNull(7);
    st.bindDouble(8, visage.qualite);
    if (!lie || !st.done()) {
        indexEchec(erreur, sqlite::lastError(db_));
        return 0;
    }
    return sqlite3_last_insert_rowid(db_);
}

// A photo recorded with no face has its row too and counts as indexed. False also stands for a
// closed index or a failed query.
bool IndexPersonnes::photoIndexee(const std::string& empreinte) const {
    if (db_ == nullptr) return false;
    sqlite::Statement st(db_, "SELECT 1 FROM photos WHERE empreinte = ?1");
    st.bindText(1, empreinte);
    return st.ok() && st.next();
}

std::vector<PhotoIndexee> IndexPersonnes::listerPhotos() const {
    std::vector<PhotoIndexee> photos;
    if (db_ == nullptr) return photos;
    sqlite::Statement st(db_, "SELECT id, photo_id, chemin, empreinte, nb_visages FROM photos ORDER BY id");
    while (st.ok() && st.next()) {
        PhotoIndexee p;
        p.id = st.columnInt64(0);
        p.photoId = st.columnInt64(1);
        p.chemin = st.columnText(2);
        p.empreinte = st.columnText(3);
        p.nbVisages = st.columnInt(4);
        photos.push_back(std::move(p));
    }
    return photos;
}

// sql must start with ARL_PERSONNES_VISAGES, as the columns are read by position. The blobs are
// decoded into the face before the next row is fetched, since SQLite's pointers to them end there.
std::vector<Visage> IndexPersonnes::lireVisages(const char* sql, bool lier, int64_t valeur) const {
    std::vector<Visage> visages;
    if (db_ == nullptr) return visages;
    sqlite::Statement st(db_, sql);
    if (lier) st.bindInt64(1, valeur);
    while (st.ok() && st.next()) {
        Visage v;
        v.id = st.columnInt64(0);
        v.photo = st.columnInt64(1);
        v.photoId = st.columnInt64(2);
        v.x0 = float(st.columnDouble(3));
        v.y0 = float(st.columnDouble(4));
        v.x1 = float(st.columnDouble(5));
        v.y1 = float(st.columnDouble(6));
        const auto* points = static_cast<const unsigned char*>(sqlite3_column_blob(st.get(), 7));
        // Capped at the array's ten floats, with incomplete trailing bytes dropped: 40 bytes give
        // 10, 30 bytes give 7 and leave the last three at 0. A NULL blob has 0 bytes, so its null
        // pointer is not read.
        const std::size_t nPoints = std::min<std::size_t>(10, std::size_t(sqlite3_column_bytes(st.get(), 7)) / 4);
        for (std::size_t i = 0; i < nPoints; ++i) v.points[i] = floatDepuisOctets(points + 4 * i);
        const auto* vecteur = static_cast<const unsigned char*>(sqlite3_column_blob(st.get(), 8));
        const std::size_t nVecteur = vecteur != nullptr ? std::size_t(sqlite3_column_bytes(st.get(), 8)) / 4 : 0;
        v.vecteur.resize(nVecteur);
        for (std::size_t i = 0; i < nVecteur; ++i) v.vecteur[i] = floatDepuisOctets(vecteur + 4 * i);
        v.qualite = float(st.columnDouble(9));
        // NULL comes from the LEFT JOIN for a face in no group; 0 can stand for it because
        // automatic row ids start at 1.
        v.personne = st.columnIsNull(10) ? 0 : st.columnInt64(10);
        if (st.columnIsNull(11)) {
            v.confirmee = -1;
        } else {
            const int64_t c = st.columnInt64(11);
            // Reduces the stored number to its sign: 5 becomes 1, 0 stays 0, -3 becomes -1. In
            // that last case personne still holds the person's id, so confirmee alone does not
            // tell whether a membership row exists.
            v.confirmee = c > 0 ? 1 : (c == 0 ? 0 : -1);
        }
        visages.push_back(std::move(v));
    }
    return visages;
}

std::vector<Visage> IndexPersonnes::listerVisages() const {
    return lireVisages(ARL_PERSONNES_VISAGES "ORDER BY v.id", false, 0);
}

std::vector<Visage> IndexPersonnes::visagesDePhoto(int64_t photoId) const {
    // Matches the catalogue id, not the row id in Visage::photo. Asking for 0 gives the faces of
    // the photos recorded under 0.
    return lireVisages(ARL_PERSONNES_VISAGES "WHERE p.photo_id = ?1 ORDER BY v.id", true, photoId);
}

std::vector<Visage> IndexPersonnes::visagesDePersonne(int64_t personne) const {
    // The condition on a.personne drops the faces without membership that the LEFT JOIN kept;
    // proposed and confirmed ones both come back.
    return lireVisages(ARL_PERSONNES_VISAGES "WHERE a.personne = ?1 ORDER BY v.id", true, personne);
}

std::vector<Personne> IndexPersonnes::listerPersonnes(bool avecIgnorees) const {
    std::vector<Personne> personnes;
    if (db_ == nullptr) return personnes;
    // With ?1 at 1 the filter lets everyone through, with 0 it leaves out state 2. Equal counts
    // are ordered by id, which keeps the list stable between calls.
    sqlite::Statement st(db_, ARL_PERSONNES_COMPTES
                         "WHERE ?1 OR p.etat <> 2 GROUP BY p.id ORDER BY COUNT(a.visage) DESC, p.id");
    st.bindInt(1, avecIgnorees ? 1 : 0);
    while (st.ok() && st.next()) personnes.push_back(lirePersonne(st));
    return personnes;
}

bool IndexPersonnes::personne(int64_t id, Personne* sortie) const {
    if (db_ == nullptr) return false;
    // GROUP BY is what makes an unknown id give no row: an aggregate without it yields one row
    // even when nothing matches, and the person would seem to exist. fusionner relies on this,
    // calling with a null sortie.
    sqlite::Statement st(db_, ARL_PERSONNES_COMPTES "WHERE p.id = ?1 GROUP BY p.id");
    st.bindInt64(1, id);
    if (!st.ok() || !st.next()) return false;
    if (sortie != nullptr) *sortie = lirePersonne(st);
    return true;
}

// Checks neither db_ nor opens a transaction; the caller does both, or a failure halfway would
// leave a person holding part of the faces. A face already confirmed elsewhere is passed over
// without error, so the person can end up with fewer faces than given.
int64_t IndexPersonnes::insererPersonneProposee(const std::vector<int64_t>& visages, std::string* erreur) {
    sqlite::Statement st(db_, "INSERT INTO personnes(nom, etat) VALUES('', 0)");
    if (!st.ok() || !st.done()) {
        indexEchec(erreur, sqlite::lastError(db_));
        return 0;
    }
    const int64_t id = sqlite3_last_insert_rowid(db_);
    for (int64_t v : visages) {
        if (!proposerAppartenance(v, id)) {
            indexEchec(erreur, sqlite::lastError(db_));
            return 0;
        }
    }
    return id;
}

int64_t IndexPersonnes::proposerPersonne(const std::vector<int64_t>& visages, std::string* erreur) {
    if (db_ == nullptr) return 0;
    sqlite::Transaction t(db_);
    if (!t.ok()) {
        indexEchec(erreur, t.error());
        return 0;
    }
    const int64_t id = insererPersonneProposee(visages, erreur);
    std::string message;
    if (id == 0) return 0;
    // Reached only when the person and every proposal went in.
    if (!t.commit(&message)) {
        indexEchec(erreur, message);
        return 0;
    }
    return id;
}

bool IndexPersonnes::proposerAppartenance(int64_t visage, int64_t personne) {
    if (db_ == nullptr) return false;
    // The WHERE looks at the membership already stored. Face 12 proposed for person 3 moves to 5
    // on a call (12, 5); confirmed for 3, it stays there and the call still returns true. An
    // unknown face or person fails on its foreign key.
    sqlite::Statement st(db_,
                         "INSERT INTO appartenance(visage, personne, confirmee) VALUES(?1, ?2, 0) "
                         "ON CONFLICT(visage) DO UPDATE SET personne = excluded.personne WHERE confirmee <= 0");
    st.bindInt64(1, visage);
    st.bindInt64(2, personne);
    return st.ok() && st.done();
}

bool IndexPersonnes::nommer(int64_t personne, const std::string& nom) {
    if (db_ == nullptr) return false;
    // Naming also sets state 1, which brings an ignored person back into the default list.
    // Memberships are untouched: proposed faces stay proposed until confirmerVisages.
    sqlite::Statement st(db_, "UPDATE personnes SET nom = ?2, etat = 1 WHERE id = ?1");
    st.bindInt64(1, personne);
    st.bindText(2, nom);
    return st.ok() && uneLigne(db_, st);
}

bool IndexPersonnes::confirmerVisages(int64_t personne) {
    // A person without faces gives 0 rows and success. The person's own state does not change.
    return ecrireSurId(db_, "UPDATE appartenance SET confirmee = 1 WHERE personne = ?1", personne) >= 0;
}

bool IndexPersonnes::confirmerVisage(int64_t visage) {
    // False for a face in no group, as there is no row to confirm.
    return ecrireSurId(db_, "UPDATE appartenance SET confirmee = 1 WHERE visage = ?1", visage) == 1;
}

bool IndexPersonnes::fusionner(int64_t source, int64_t cible) {
    // Merging a person into itself has to stop here, as the last step would delete that person
    // along with the memberships. The existence tests keep an unknown source from marking cible as
    // confirmed for nothing.
    if (source == cible || db_ == nullptr || !personne(source, nullptr) || !personne(cible, nullptr)) return false;
    sqlite::Transaction t(db_);
    if (!t.ok()) return false;
    // Memberships move before the source is deleted, otherwise the cascade would remove them with
    // it. No key can collide, because a face has a single membership and so cannot be in both
    // people.
    sqlite::Statement membres(db_, "UPDATE appartenance SET personne = ?2, confirmee = 1 WHERE personne = ?1");
    membres.bindInt64(1, source);
    membres.bindInt64(2, cible);
    if (!membres.ok() || !membres.done()) return false;
    // Also before the deletion, since the subquery reads the source's name from its row.
    sqlite::Statement garde(db_,
                            "UPDATE personnes SET etat = 1, nom = CASE WHEN nom = '' THEN "
                            "(SELECT nom FROM personnes WHERE id = ?1) ELSE nom END WHERE id = ?2");
    garde.bindInt64(1, source);
    garde.bindInt64(2, cible);
    if (!garde.ok() || !garde.done()) return false;
    sqlite::Statement retrait(db_, "DELETE FROM personnes WHERE id = ?1");
    retrait.bindInt64(1, source);
    if (!retrait.ok() || !retrait.done()) return false;
    return t.commit(nullptr);
}

int64_t IndexPersonnes::separer(const std::vector<int64_t>& visages, const std::string& nom) {
    if (visages.empty() || db_ == nullptr) return 0;
    sqlite::Transaction t(db_);
    if (!t.ok()) return 0;
    sqlite::Statement personne(db_, "INSERT INTO personnes(nom, etat) VALUES(?1, 1)");
    personne.bindText(1, nom);
    if (!personne.ok() || !personne.done()) return 0;
    const int64_t id = sqlite3_last_insert_rowid(db_);
    // Unlike a proposal, this takes a face even from a person it was confirmed for. The person it
    // leaves keeps its row, with no face if this was the last one.
    sqlite::Statement membre(db_,
                             "INSERT INTO appartenance(visage, personne, confirmee) VALUES(?1, ?2, 1) "
                             "ON CONFLICT(visage) DO UPDATE SET personne = excluded.personne, confirmee = 1");
    for (int64_t v : visages) {
        // A statement that has run must be reset before SQLite accepts new bindings. A face listed
        // twice meets its own row the second time and is written again with the same values.
        membre.reset();
        membre.bindInt64(1, v);
        membre.bindInt64(2, id);
        if (!membre.ok() || !membre.done()) return 0;
    }
    return t.commit(nullptr) ? id : 0;
}

bool IndexPersonnes::ignorer(int64_t personne) {
    // Only the state changes: the memberships remain, and visagesDePersonne still returns them.
    return ecrireSurId(db_, "UPDATE personnes SET etat = 2 WHERE id = ?1", personne) == 1;
}

bool IndexPersonnes::detacherVisage(int64_t visage) {
    // A face without membership counts as done. No trace of the former link is kept, so
    // proposerAppartenance can attach the face to the same person again.
    return ecrireSurId(db_, "DELETE FROM appartenance WHERE visage = ?1", visage) >= 0;
}

std::vector<int64_t> IndexPersonnes::photosDePersonne(int64_t personne, bool confirmeesSeulement) const {
    std::vector<int64_t> ids;
    if (db_ == nullptr) return ids;
    // DISTINCT because one photo can hold several faces put under the same person: faces in photos
    // 4, 4 and 9 give 4, 9. With ?2 at 0 the proposed memberships count as well.
    sqlite::Statement st(db_,
                         "SELECT DISTINCT p.photo_id FROM appartenance a JOIN visages v ON v.id = a.visage "
                         "JOIN photos p ON p.id = v.photo WHERE a.personne = ?1 AND (?2 = 0 OR a.confirmee > 0) "
                         "ORDER BY p.photo_id");
    st.bindInt64(1, personne);
    st.bindInt(2, confirmeesSeulement ? 1 : 0);
    while (st.ok() && st.next()) ids.push_back(st.columnInt64(0));
    return ids;
}

}  // namespace vantorel::people
