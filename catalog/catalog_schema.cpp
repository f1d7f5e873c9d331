// The catalogue schema as a table of migrations, and Catalog::migrate.

#include <array>

#include "catalog/catalog.h"
#include "catalog/catalog_schema.h"
#include "catalog/sqlite_statement.h"

// Default timestamp: UTC, whole seconds, no zone designator.
#define ARL_SCHEMA_TS "(strftime('%Y-%m-%dT%H:%M:%S','now'))"

// Generated columns pairing a RAW and a JPEG of one name in one folder.
#define ARL_SCHEMA_STEM_DIR                                                                                 \
    "ALTER TABLE photos ADD COLUMN stem TEXT GENERATED ALWAYS AS (CASE WHEN length(ext) > 0 THEN "         \
    "lower(substr(file_name, 1, length(file_name) - length(ext) - 1)) ELSE lower(file_name) END) VIRTUAL;" \
    "ALTER TABLE photos ADD COLUMN dir_path TEXT GENERATED ALWAYS AS "                                     \
    "(substr(file_path, 1, length(file_path) - length(file_name))) VIRTUAL;"

// The 21 columns of the first photo table after id and file_path.
#define ARL_SCHEMA_PHOTO_V1_TAIL                                                                    \
    "file_name TEXT NOT NULL,"                                                                      \
    "ext TEXT NOT NULL,"                                                                            \
    "file_size INTEGER NOT NULL DEFAULT 0,"                                                         \
    "captured_at TEXT,"                                                                             \
    "imported_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ","                                          \
    "camera_make TEXT NOT NULL DEFAULT '',"                                                         \
    "camera_model TEXT NOT NULL DEFAULT '',"                                                        \
    "lens TEXT NOT NULL DEFAULT '',"                                                                \
    "iso REAL NOT NULL DEFAULT 0,"                                                                  \
    "aperture REAL NOT NULL DEFAULT 0,"                                                             \
    "shutter REAL NOT NULL DEFAULT 0,"                                                              \
    "focal_len REAL NOT NULL DEFAULT 0,"                                                            \
    "width INTEGER NOT NULL DEFAULT 0,"                                                             \
    "height INTEGER NOT NULL DEFAULT 0,"                                                            \
    "orientation INTEGER NOT NULL DEFAULT 1,"                                                       \
    "rating INTEGER NOT NULL DEFAULT 0 CHECK(rating BETWEEN 0 AND 5),"                              \
    "flag INTEGER NOT NULL DEFAULT 0 CHECK(flag IN (-1,0,1)),"                                      \
    "color_label TEXT NOT NULL DEFAULT '',"                                                         \
    "develop_params TEXT NOT NULL DEFAULT '{}'"

// Named on both sides of the version 5 INSERT ... SELECT, so each value lands in the column it
// came from whatever the physical order of the two tables. The ids are copied as they are, because
// develop_history, collection_photos and photo_keywords refer to photos by id. stem and dir_path
// are left out, since SQLite refuses values for generated columns. master_id and copy_name are
// left out too and take their defaults, NULL and '', which makes each photo existing at that point
// a master.
#define ARL_SCHEMA_PHOTO_V1_COLUMNS                                                                   \
    "id, file_path, file_name, ext, file_size, captured_at, imported_at, camera_make, camera_model, " \
    "lens, iso, aperture, shutter, focal_len, width, height, orientation, rating, flag, color_label, " \
    "develop_params"

// Version 18: the default look on every develop object that names none. The
// "v" member is added where it is missing: the develop reader accepts only
// "{}" without a version, and "{}" is what every never-edited photo holds.
#define ARL_SCHEMA_DEFAULT_LOOK(table, column)                                                          \
    "UPDATE " table " SET " column " = CASE WHEN json_type(" column ", '$.v') IS NULL THEN "            \
    "json_set(" column ", '$.profilLook', json('{\"id\":\"ardelune-rgb\",\"intensite\":100.0}'), '$.v', 1) " \
    "ELSE json_set(" column ", '$.profilLook', json('{\"id\":\"ardelune-rgb\",\"intensite\":100.0}')) END " \
    "WHERE json_valid(" column ") AND json_type(" column ") = 'object' AND "                            \
    "COALESCE(json_extract(" column ", '$.profilLook.id'), '') = '';"

namespace vantorel {

namespace {

using schema::Migration;
using schema::MigrationStep;

// Walked from top to bottom by Catalog::migrate, which skips the versions up to the highest one
// recorded in the file: a catalogue at 16 goes through 17 to 21, a fresh one through all 21.
// Numbers must therefore rise, and a new entry goes at the end, with the array size raised to
// match. Editing an entry changes nothing in files that already recorded it. Later entries build
// on earlier ones, as 13 alters the collections table that 3 creates. A step other than Sql or
// RecordOnly adds C++ work after its SQL, which is why 19 and 20 carry only a SELECT.
constexpr std::array<Migration, 21> kSchemaMigrations{{
    {1,
     "CREATE TABLE photos(id INTEGER PRIMARY KEY AUTOINCREMENT,file_path TEXT NOT NULL UNIQUE," ARL_SCHEMA_PHOTO_V1_TAIL
     ");"
     "CREATE INDEX idx_photos_rating ON photos(rating);"
     "CREATE INDEX idx_photos_flag ON photos(flag);"
     "CREATE INDEX idx_photos_captured ON photos(captured_at);"
     "CREATE TABLE imports(id INTEGER PRIMARY KEY AUTOINCREMENT,source_dir TEXT NOT NULL,"
     "started_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ",finished_at TEXT,photo_count INTEGER NOT NULL DEFAULT 0);",
     MigrationStep::Sql},
    {2,
     "CREATE TABLE develop_history(id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE,"
     "created_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ",label TEXT NOT NULL DEFAULT '',params_json TEXT NOT NULL);"
     "CREATE INDEX idx_devhist_photo ON develop_history(photo_id);",
     MigrationStep::Sql},
    {3,
     "CREATE TABLE collections(id INTEGER PRIMARY KEY AUTOINCREMENT,parent_id INTEGER NOT NULL DEFAULT -1,"
     "name TEXT NOT NULL,kind INTEGER NOT NULL DEFAULT 0 CHECK(kind IN (0,1,2)),rules_json TEXT NOT NULL DEFAULT '',"
     "created_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ");"
     "CREATE TABLE collection_photos(collection_id INTEGER NOT NULL REFERENCES collections(id) ON DELETE CASCADE,"
     "photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE,"
     "added_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ",PRIMARY KEY(collection_id, photo_id));"
     "CREATE INDEX idx_cp_photo ON collection_photos(photo_id);"
     "CREATE TABLE keywords(id INTEGER PRIMARY KEY AUTOINCREMENT,parent_id INTEGER NOT NULL DEFAULT -1,"
     "name TEXT NOT NULL,UNIQUE(parent_id, name));"
     "CREATE TABLE photo_keywords(photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE,"
     "keyword_id INTEGER NOT NULL REFERENCES keywords(id) ON DELETE CASCADE,PRIMARY KEY(photo_id, keyword_id));"
     "CREATE INDEX idx_pk_keyword ON photo_keywords(keyword_id);"
     "CREATE INDEX idx_photos_camera_model ON photos(camera_model);",
     MigrationStep::Sql},
    {4, ARL_SCHEMA_STEM_DIR "CREATE INDEX idx_photos_pair ON photos(dir_path, stem);", MigrationStep::Sql},
    // Rebuild for virtual copies: file_path is unique among masters only. The
    // id sequence is carried over so that ids of deleted photos stay unused.
    {5,
     "CREATE TABLE photos_v5(id INTEGER PRIMARY KEY AUTOINCREMENT,file_path TEXT NOT NULL," ARL_SCHEMA_PHOTO_V1_TAIL
     ",master_id INTEGER REFERENCES photos(id) ON DELETE CASCADE,copy_name TEXT NOT NULL DEFAULT '');"
     "INSERT INTO photos_v5(" ARL_SCHEMA_PHOTO_V1_COLUMNS ") SELECT " ARL_SCHEMA_PHOTO_V1_COLUMNS " FROM photos;"
     "INSERT INTO sqlite_sequence(name, seq) SELECT 'photos_v5', seq FROM sqlite_sequence WHERE name = 'photos' "
     "AND NOT EXISTS(SELECT 1 FROM sqlite_sequence WHERE name = 'photos_v5');"
     "UPDATE sqlite_sequence SET seq = MAX(seq, COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'photos'), 0)) "
     "WHERE name = 'photos_v5';"
     "DROP TABLE photos;"
     "ALTER TABLE photos_v5 RENAME TO photos;" ARL_SCHEMA_STEM_DIR
     "CREATE UNIQUE INDEX idx_photos_path_master ON photos(file_path) WHERE master_id IS NULL;"
     "CREATE INDEX idx_photos_rating ON photos(rating);"
     "CREATE INDEX idx_photos_flag ON photos(flag);"
     "CREATE INDEX idx_photos_captured ON photos(captured_at);"
     "CREATE INDEX idx_photos_camera_model ON photos(camera_model);"
     "CREATE INDEX idx_photos_pair ON photos(dir_path, stem);"
     "CREATE INDEX idx_photos_master ON photos(master_id);"
     "CREATE TABLE snapshots(id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE,name TEXT NOT NULL,params_json TEXT NOT NULL,"
     "created_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ");"
     "CREATE INDEX idx_snapshots_photo ON snapshots(photo_id);",
     MigrationStep::Sql},
    {6,
     "ALTER TABLE photos ADD COLUMN title TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE photos ADD COLUMN caption TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE photos ADD COLUMN copyright TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE photos ADD COLUMN creator TEXT NOT NULL DEFAULT '';",
     MigrationStep::Sql},
    {7, "CREATE INDEX IF NOT EXISTS idx_photos_color_label ON photos(color_label);", MigrationStep::Sql},
    {8,
     "CREATE TABLE stacks(id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "cover_photo_id INTEGER REFERENCES photos(id) ON DELETE SET NULL,"
     "collapsed INTEGER NOT NULL DEFAULT 1 CHECK(collapsed IN (0,1)),created_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS
     ");"
     "ALTER TABLE photos ADD COLUMN stack_id INTEGER REFERENCES stacks(id) ON DELETE SET NULL;"
     "ALTER TABLE photos ADD COLUMN stack_pos INTEGER NOT NULL DEFAULT 0;"
     "CREATE INDEX idx_photos_stack ON photos(stack_id);"
     "CREATE TABLE camera_defaults(id INTEGER PRIMARY KEY AUTOINCREMENT,camera_model TEXT NOT NULL,"
     "lens TEXT NOT NULL DEFAULT '',iso_min REAL NOT NULL DEFAULT 0,iso_max REAL NOT NULL DEFAULT 0,"
     "params_json TEXT NOT NULL DEFAULT '{}',groups_mask INTEGER NOT NULL DEFAULT 0,"
     "created_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ",updated_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ");"
     "CREATE INDEX idx_camdef_model ON camera_defaults(camera_model);"
     "CREATE UNIQUE INDEX idx_camdef_key ON camera_defaults(camera_model, lens, iso_min, iso_max);",
     MigrationStep::Sql},
    {9,
     "CREATE TABLE photo_positions(photo_id INTEGER PRIMARY KEY REFERENCES photos(id) ON DELETE CASCADE,"
     "lat REAL NOT NULL,lon REAL NOT NULL,altitude REAL,source TEXT NOT NULL DEFAULT '');"
     "CREATE INDEX idx_positions_latlon ON photo_positions(lat, lon);"
     "ALTER TABLE photos ADD COLUMN phash INTEGER;"
     "CREATE INDEX idx_photos_phash ON photos(phash) WHERE phash IS NOT NULL;"
     "ALTER TABLE photos ADD COLUMN blur_var REAL;",
     MigrationStep::Sql},
    {10,
     "CREATE TABLE photo_annotations(photo_id INTEGER PRIMARY KEY REFERENCES photos(id) ON DELETE CASCADE,"
     "json TEXT NOT NULL);",
     MigrationStep::Sql},
    {11,
     "CREATE TABLE published_sets(id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT NOT NULL,"
     "type TEXT NOT NULL DEFAULT 'galerie',profile_id TEXT NOT NULL DEFAULT '',remote_path TEXT NOT NULL DEFAULT '',"
     "public_url TEXT NOT NULL DEFAULT '',source_collection_id INTEGER,options TEXT NOT NULL DEFAULT '{}',"
     "created_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ",updated_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ");"
     "CREATE TABLE published_photos(set_id INTEGER NOT NULL REFERENCES published_sets(id) ON DELETE CASCADE,"
     "photo_id INTEGER NOT NULL,remote_name TEXT NOT NULL DEFAULT '',fingerprint TEXT NOT NULL DEFAULT '',"
     "published_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ",PRIMARY KEY(set_id, photo_id));"
     "CREATE INDEX idx_pubphotos_photo ON published_photos(photo_id);"
     "CREATE TABLE published_log(id INTEGER PRIMARY KEY AUTOINCREMENT,"
     "set_id INTEGER NOT NULL REFERENCES published_sets(id) ON DELETE CASCADE,"
     "at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ",summary TEXT NOT NULL);"
     "CREATE INDEX idx_publog_set ON published_log(set_id);",
     MigrationStep::Sql},
    {12,
     "CREATE TABLE gallery_proof_numbers(gallery_slug TEXT NOT NULL,photo_id INTEGER NOT NULL,"
     "proof_number INTEGER NOT NULL,assigned_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS
     ",PRIMARY KEY(gallery_slug, photo_id)) WITHOUT ROWID;"
     "CREATE UNIQUE INDEX idx_gallery_proof_num ON gallery_proof_numbers(gallery_slug, proof_number);"
     "CREATE TABLE gallery_comments(gallery_slug TEXT NOT NULL,photo_id INTEGER NOT NULL,"
     "sent_at TEXT NOT NULL DEFAULT '',list_name TEXT NOT NULL DEFAULT '',client_name TEXT NOT NULL DEFAULT '',"
     "proof_number INTEGER NOT NULL DEFAULT 0,comment TEXT NOT NULL,imported_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS
     ",PRIMARY KEY(gallery_slug, photo_id, sent_at)) WITHOUT ROWID;"
     "CREATE INDEX idx_gallery_comments_photo ON gallery_comments(photo_id);",
     MigrationStep::Sql},
    {13, "ALTER TABLE collections ADD COLUMN cover_photo_id INTEGER REFERENCES photos(id) ON DELETE SET NULL;",
     MigrationStep::Sql},
    {14,
     "CREATE TABLE param_blobs(key TEXT PRIMARY KEY,payload TEXT NOT NULL,bytes INTEGER NOT NULL DEFAULT 0,"
     "created_at TEXT NOT NULL DEFAULT " ARL_SCHEMA_TS ") WITHOUT ROWID;",
     MigrationStep::Sql},
    {15,
     "CREATE TABLE import_develop_baselines(photo_id INTEGER PRIMARY KEY REFERENCES photos(id) ON DELETE CASCADE,"
     "params_json TEXT NOT NULL);",
     MigrationStep::Sql},
    {16,
     "UPDATE develop_history SET label = REPLACE(label, 'Cinematic - Blue and Yellow - Grainy', 'Ardelune Edit') "
     "WHERE label LIKE '%Cinematic - Blue and Yellow - Grainy%';",
     MigrationStep::Sql},
    // Recorded only: stored look ids stay as they are.
    {17, "SELECT 1;", MigrationStep::RecordOnly},
    {18,
     "UPDATE photos SET develop_params = '{}' WHERE develop_params = '';" ARL_SCHEMA_DEFAULT_LOOK(
         "photos", "develop_params") ARL_SCHEMA_DEFAULT_LOOK("import_develop_baselines", "params_json"),
     MigrationStep::Sql},
    {19, "SELECT 1;", MigrationStep::ExternalisePayloads},
    {20, "SELECT 1;", MigrationStep::UniqueHash},
    // The filter drawer's value lists and missing-value counts: full indexes
    // for the grouped columns, partial ones holding only the photos that lack
    // a value (the planner takes them for the very condition they name).
    {21,
     "CREATE INDEX IF NOT EXISTS idx_photos_lens ON photos(lens);"
     "CREATE INDEX IF NOT EXISTS idx_photos_ext ON photos(ext);"
     "CREATE INDEX IF NOT EXISTS idx_photos_sans_focale ON photos(id) WHERE focal_len <= 0;"
     "CREATE INDEX IF NOT EXISTS idx_photos_sans_ouverture ON photos(id) WHERE aperture <= 0;"
     "CREATE INDEX IF NOT EXISTS idx_photos_sans_vitesse ON photos(id) WHERE shutter <= 0;"
     "CREATE INDEX IF NOT EXISTS idx_photos_sans_iso ON photos(id) WHERE iso <= 0;"
     "CREATE INDEX IF NOT EXISTS idx_photos_sans_dimensions ON photos(id) WHERE (width <= 0 OR height <= 0);",
     MigrationStep::Sql},
}};

bool schemaHasUniqueHash(sqlite3* db) {
    sqlite::Statement st(db, "PRAGMA table_info(photos);");
    // A query that cannot be prepared also ends in false, the same answer as an absent column. If
    // the column does exist, the ALTER TABLE chosen on that answer fails on the duplicate name, so
    // the migration stops with an error and leaves the column alone.
    while (st.ok() && st.next()) {
        // In a table_info row, column 0 is the position and column 1 the name.
        if (st.columnText(1) == "unique_hash") return true;
    }
    return false;
}

// The C++ half of version 20. SQLite has no IF NOT EXISTS for ADD COLUMN, so a photos table that
// already holds unique_hash would make a plain SQL entry fail; the column is looked up first and
// only what is lacking gets added. It runs on the connection whose transaction migrate has opened,
// so a later failure in the same version takes the column back out.
bool schemaAddUniqueHash(sqlite3* db, std::string* error) {
    // A partial index: photos whose hash is still '' take no room in it, and the planner can use
    // it only for queries whose condition implies a non-empty hash. Despite the column's name the
    // index is not UNIQUE, so several photos may share one hash.
    static constexpr const char* kIndex =
        "CREATE INDEX IF NOT EXISTS idx_photos_hash ON photos(unique_hash) WHERE unique_hash <> '';";
    // The column comes first because the index names it. SQLite demands a non-null default when a
    // NOT NULL column is added, and that default gives the photos already present an empty hash,
    // which keeps them out of the index until one is written.
    static constexpr const char* kColumnAndIndex =
        "ALTER TABLE photos ADD COLUMN unique_hash TEXT NOT NULL DEFAULT '';"
        "CREATE INDEX IF NOT EXISTS idx_photos_hash ON photos(unique_hash) WHERE unique_hash <> '';";
    // Both branches end with the index in place, so a table that had the column but not the index
    // is completed as well.
    return sqlite::exec(db, schemaHasUniqueHash(db) ? kIndex : kColumnAndIndex, error);
}

}  // namespace

// A view of the static table, not a copy: it stays valid for the whole run and keeps the ascending
// order of versions.
std::span<const schema::Migration> schema::migrations() { return kSchemaMigrations; }

// The highest version recorded, not a count of rows: a file that recorded 1, 2 and 5 answers 5,
// and migrate would not go back for 3 and 4. MAX over an empty table is NULL, which COALESCE turns
// into 0, the value for a file with no migration yet.
int Catalog::schemaVersion() {
    // Declared before the statement, so the statement is finalised while the lock is still held.
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT COALESCE(MAX(version),0) FROM schema_migrations;");
    // A failed read also answers 0. On a populated file migrate would then start again at version
    // 1, whose CREATE TABLE has no IF NOT EXISTS and so fails on the existing photos table without
    // touching its rows.
    return st.ok() && st.next() ? st.columnInt(0) : 0;
}

// Brings the file up to the last entry of the table, one transaction per version. The changes of a
// version and the row that records it are committed together, so a file never claims a version it
// lacks. If 18 fails on a catalogue at 16, 17 stays committed, 18 is undone, and the next call
// resumes at 18. error may be null and is written only on failure.
bool Catalog::migrate(std::string* error) {
    std::string message;
    // Has to come before schemaVersion, which reads this table. It runs on each call, so the
    // statement must also succeed when the table is already there.
    if (!exec(schema::kCreateSchemaMigrations, &message)) {
        if (error) *error = message;
        return false;
    }
    // Read once: the rows added below do not change it, and the loop meets each entry a single
    // time.
    const int current = schemaVersion();
    for (const Migration& m : kSchemaMigrations) {
        // A file that recorded a version above the last entry skips the whole table, and the call
        // returns true with its schema unchanged.
        if (m.version <= current) continue;
        // A new transaction for each version, which works because SQLite rolls back CREATE, ALTER
        // and DROP like any other change.
        sqlite::Transaction tx(db);
        if (!tx.ok()) {
            if (error) *error = tx.error();
            return false;
        }
        // The string is shared by all versions; text left by an earlier one must not end up in
        // this one's error.
        message.clear();
        // RecordOnly succeeds without running its SQL, so version 17 leaves nothing but its row in
        // schema_migrations. The other steps run their SQL first, and the C++ steps below start
        // only if it succeeded.
        bool ok = m.step == MigrationStep::RecordOnly || exec(m.sql, &message);
        // Called with the transaction already open: a BEGIN inside it would fail, since SQLite
        // does not nest transactions.
        if (ok && m.step == MigrationStep::ExternalisePayloads) ok = externaliserChargesExistantes(&message);
        if (ok && m.step == MigrationStep::UniqueHash) ok = schemaAddUniqueHash(db, &message);
        // The version is recorded last, once its work has succeeded. The block also finalises the
        // insert before the commit or rollback that follows.
        if (ok) {
            sqlite::Statement record(db, "INSERT INTO schema_migrations(version) VALUES(?1);");
            record.bindInt(1, m.version);
            ok = record.ok() && record.done();
            // Copied at once, because the rollback below runs on the same connection and can
            // replace SQLite's last error text.
            if (!ok) message = sqlite::lastError(db);
        }
        if (!ok) {
            tx.rollback();
            // The version number tells which entry stopped, as in "migration v18 en echec : "
            // followed by the cause.
            if (error) *error = "migration v" + std::to_string(m.version) + " en echec : " + message;
            // Stops here instead of trying the next entry: recording a higher version would make
            // later calls skip this one for good.
            return false;
        }
        // A failed commit counts as a failed migration, even though each statement succeeded;
        // versions committed in earlier rounds remain.
        if (!tx.commit(&message)) {
            if (error) *error = message;
            return false;
        }
    }
    return true;
}

}  // namespace vantorel

#undef ARL_SCHEMA_TS
#undef ARL_SCHEMA_STEM_DIR
#undef ARL_SCHEMA_PHOTO_V1_TAIL
#undef ARL_SCHEMA_PHOTO_V1_COLUMNS
#undef ARL_SCHEMA_DEFAULT_LOOK
