/*
 * Checks the database structure that Catalog::open creates or migrates to, by opening files
 * through Catalog and then reading them over a separate raw SQLite connection. New files are
 * compared with literal lists of tables, columns and indexes. Older files are built at a chosen
 * version, sometimes given rows or a planted table, then opened so that the migration steps run.
 * schemaColumn fetches one column of a query, and schemaShape uses it to reduce a file to strings
 * that can be compared. Most tests close the catalogue before the raw read, so what they check is
 * what the file holds.
 */
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/attente_sqlite_comptee.h"

namespace vantorel {
namespace {

using testsupport::RawDb;
using testsupport::TempDir;

// Gives one column of a query as text, in row order. A NULL comes back as an empty string, so
// queries that must tell the two apart need a COALESCE. If the prepare fails, the statement stays
// null, the loop is never entered and the result is empty beside the recorded failure.
std::vector<std::string> schemaColumn(RawDb& db, const std::string& sql, int col = 0) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        // SQLite owns this text and may free it at the next step, so it is copied at once.
        out.emplace_back(t ? t : "");
    }
    sqlite3_finalize(st);
    return out;
}

// Tables, columns in order and index definitions: what two files at the same
// schema must share.
std::vector<std::string> schemaShape(const std::string& path) {
    // Read-only, so that taking the shape of a file cannot change it.
    RawDb db(path, SQLITE_OPEN_READONLY);
    std::vector<std::string> shape;
    for (const std::string& table :
         schemaColumn(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;")) {
        std::string cols;
        // table_xinfo also lists generated columns, which table_info leaves out. One NULL would
        // turn the whole concatenation into NULL, hence the '-' for a column without a default: a
        // required TEXT column x gives "x TEXT 1 - 0". The quotes around notnull are needed
        // because it is an SQL keyword.
        for (const std::string& c : schemaColumn(db, "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || "
                                               "COALESCE(dflt_value,'-') || ' ' || pk FROM pragma_table_xinfo('" +
                                                   table + "');")) {
            cols += c + ";";
        }
        shape.push_back(table + ": " + cols);
    }
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have no SQL text and are
    // skipped. The others are compared by their full definition, so even a difference in spacing
    // between a migration and a new file counts.
    for (const std::string& idx : schemaColumn(db, "SELECT name || ' ' || sql FROM sqlite_master WHERE type='index' AND "
                                             "sql IS NOT NULL ORDER BY name;")) {
        shape.push_back(idx);
    }
    return shape;
}

TEST(CatalogSchema, NewFileHasEveryTableColumnAndIndexOfVersion21) {
    TempDir dir;
    const std::string path = dir.file("neuf.vtcat");
    // Starts at a wrong value, so that None afterwards proves that open wrote it.
    OpenError code = OpenError::Corrupt;
    std::string error;
    auto cat = Catalog::open(path, &error, &code);
    ASSERT_TRUE(cat) << error;
    EXPECT_EQ(code, OpenError::None);
    EXPECT_EQ(cat->schemaVersion(), 21);
    cat.reset();

    RawDb db(path, SQLITE_OPEN_READONLY);
    std::vector<std::string> versions = schemaColumn(db, "SELECT version FROM schema_migrations ORDER BY version;");
    ASSERT_EQ(versions.size(), 21u);
    // Version v sits at index v-1: the first row is "1" and the last, at index 20, is "21". A gap
    // or a repeated step would shift the rest.
    for (int v = 1; v <= 21; ++v) EXPECT_EQ(versions[std::size_t(v - 1)], std::to_string(v));
    // regex_match must cover the whole string, so the stamp has a T between date and time and
    // neither fractions of a second nor a zone.
    EXPECT_TRUE(std::regex_match(db.text("SELECT applied_at FROM schema_migrations WHERE version=21;"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));

    // Order matters here: the vectors are compared position by position with the order of the
    // table's own columns.
    const std::vector<std::string> photoColumns = {
        "id",          "file_path",  "file_name", "ext",          "file_size",   "captured_at",    "imported_at",
        "camera_make", "camera_model", "lens",    "iso",          "aperture",    "shutter",        "focal_len",
        "width",       "height",     "orientation", "rating",     "flag",        "color_label",    "develop_params",
        "master_id",   "copy_name",  "stem",      "dir_path",     "title",       "caption",        "copyright",
        "creator",     "stack_id",   "stack_pos", "phash",        "blur_var",    "unique_hash"};
    EXPECT_EQ(schemaColumn(db, "SELECT name FROM pragma_table_xinfo('photos');"), photoColumns);

    // sqlite_sequence is SQLite's own table, present as soon as a table uses AUTOINCREMENT, so it
    // belongs in the list.
    std::vector<std::string> tables = {"camera_defaults",  "collection_photos",   "collections",
                                       "develop_history",  "gallery_comments",    "gallery_proof_numbers",
                                       "import_develop_baselines", "imports",     "keywords",
                                       "param_blobs",      "photo_annotations",   "photo_keywords",
                                       "photo_positions",  "photos",              "published_log",
                                       "published_photos", "published_sets",      "schema_migrations",
                                       "snapshots",        "sqlite_sequence",     "stacks"};
    // std::sort compares bytes, as SQLite's default collation does for ORDER BY name, so the list
    // above can be kept in any order.
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(schemaColumn(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"), tables);

    std::vector<std::string> indexes = {
        "idx_photos_path_master", "idx_photos_rating",        "idx_photos_flag",     "idx_photos_captured",
        "idx_photos_camera_model", "idx_photos_pair",         "idx_photos_master",   "idx_photos_color_label",
        "idx_photos_stack",       "idx_photos_phash",         "idx_photos_hash",     "idx_devhist_photo",
        "idx_cp_photo",           "idx_pk_keyword",           "idx_snapshots_photo", "idx_camdef_model",
        "idx_camdef_key",         "idx_positions_latlon",     "idx_pubphotos_photo", "idx_publog_set",
        "idx_gallery_proof_num",  "idx_gallery_comments_photo", "idx_photos_lens",   "idx_photos_ext",
        "idx_photos_sans_focale", "idx_photos_sans_ouverture", "idx_photos_sans_vitesse", "idx_photos_sans_iso",
        "idx_photos_sans_dimensions"};
    std::sort(indexes.begin(), indexes.end());
    // The name pattern leaves out the sqlite_autoindex entries. In LIKE the underscore stands for
    // any one character, which makes no difference to these names.
    EXPECT_EQ(schemaColumn(db, "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%' ORDER BY name;"),
              indexes);
    // The pattern has no closing %, so the table's SQL must end with these very words.
    EXPECT_EQ(schemaColumn(db, "SELECT name FROM sqlite_master WHERE sql LIKE '%WITHOUT ROWID' ORDER BY name;"),
              (std::vector<std::string>{"gallery_comments", "gallery_proof_numbers", "param_blobs"}));
    EXPECT_EQ(schemaColumn(db, "SELECT name FROM pragma_index_list('photos') WHERE \"unique\"=1 AND partial=1;"),
              std::vector<std::string>{"idx_photos_path_master"});
    // An ordinary catalogue keeps 0 here; a session file carries 1.
    EXPECT_EQ(db.integer("PRAGMA user_version;"), 0);
}

TEST(CatalogSchema, PhotoConstraintsAndGeneratedColumns) {
    TempDir dir;
    auto cat = Catalog::open(dir.file("c.vtcat"));
    ASSERT_TRUE(cat);
    // Rows go in over a second connection, past the Catalog methods, so the defaults and refusals
    // below come from the schema alone.
    RawDb db(dir.file("c.vtcat"));
    ASSERT_EQ(db.insertPhoto("/Photos/Été/IMG_0001.CR3"), 1);
    ASSERT_EQ(db.insertPhoto("/Photos/Été/LISEZMOI"), 2);
    // stem is the file name in lower case without its extension, while dir_path keeps its case and
    // its final slash.
    EXPECT_EQ(db.text("SELECT stem || '|' || dir_path FROM photos WHERE id=1;"), "img_0001|/Photos/Été/");
    // With no dot in the name, the whole name becomes the stem.
    EXPECT_EQ(db.text("SELECT stem || '|' || dir_path FROM photos WHERE id=2;"), "lisezmoi|/Photos/Été/");
    EXPECT_TRUE(std::regex_match(db.text("SELECT imported_at FROM photos WHERE id=1;"),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
    // Three defaults are checked in one string. A NULL in any of them would make the whole result
    // NULL.
    EXPECT_EQ(db.text("SELECT develop_params || orientation || unique_hash FROM photos WHERE id=1;"), "{}1");

    // Unique among masters only: a virtual copy repeats its master's path.
    EXPECT_EQ(db.insertPhoto("/Photos/Été/IMG_0001.CR3"), -1);
    EXPECT_TRUE(db.exec("INSERT INTO photos(file_path, file_name, ext, master_id, copy_name) "
                        "VALUES('/Photos/Été/IMG_0001.CR3','IMG_0001.CR3','CR3',1,'Copie 1');"));
    EXPECT_FALSE(db.exec("UPDATE photos SET rating=6 WHERE id=1;"));
    EXPECT_FALSE(db.exec("UPDATE photos SET flag=2 WHERE id=1;"));
    EXPECT_FALSE(db.exec("INSERT INTO stacks(collapsed) VALUES(2);"));
}

TEST(CatalogSchema, DeletingAPhotoCascadesThroughItsDependents) {
    TempDir dir;
    const std::string path = dir.file("c.vtcat");
    auto cat = Catalog::open(path);
    ASSERT_TRUE(cat);
    std::string error;
    // The catalogue's own connection has foreign keys on.
    ASSERT_TRUE(cat->exec(
        "INSERT INTO photos(file_path, file_name, ext) VALUES('/p/a.NEF','a.NEF','NEF'),('/p/b.NEF','b.NEF','NEF');"
        "INSERT INTO photos(file_path, file_name, ext, master_id) VALUES('/p/a.NEF','a.NEF','NEF',1);"
        "INSERT INTO develop_history(photo_id, params_json) VALUES(1,'{}');"
        "INSERT INTO snapshots(photo_id, name, params_json) VALUES(1,'s','{}');"
        "INSERT INTO keywords(name) VALUES('k');"
        "INSERT INTO photo_keywords VALUES(1,1);"
        "INSERT INTO collections(name, cover_photo_id) VALUES('c',1);"
        "INSERT INTO collection_photos(collection_id, photo_id) VALUES(1,1);"
        "INSERT INTO stacks(cover_photo_id) VALUES(1);"
        "UPDATE photos SET stack_id=1 WHERE id IN (1,2);"
        "INSERT INTO photo_positions(photo_id, lat, lon) VALUES(1,45.0,5.0);"
        "INSERT INTO photo_annotations VALUES(1,'[]');"
        "INSERT INTO import_develop_baselines VALUES(1,'{}');"
        "DELETE FROM photos WHERE id=1;",
        &error))
        << error;
    cat.reset();
    RawDb db(path, SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM photos;"), 1);  // the copy went with its master
    for (const char* table : {"develop_history", "snapshots", "photo_keywords", "collection_photos",
                              "photo_positions", "photo_annotations", "import_develop_baselines"}) {
        EXPECT_EQ(db.integer(std::string("SELECT COUNT(*) FROM ") + table + ";"), 0) << table;
    }
    // A cover is a looser link than the rows above: the collection and the stack survive the photo
    // and just lose their cover.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM collections WHERE cover_photo_id IS NULL;"), 1);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM stacks WHERE cover_photo_id IS NULL;"), 1);
    // Since the stack itself remains, photo 2 is still a member of it.
    EXPECT_EQ(db.integer("SELECT stack_id FROM photos WHERE id=2;"), 1);
}

// Every older version migrates step by step to the shape of a new file,
// keeping its photo rows.
TEST(CatalogSchema, EveryOlderVersionMigratesToTheCurrentShape) {
    TempDir dir;
    const std::string fresh = dir.file("neuf.vtcat");
    // The temporary catalogue is destroyed at the end of this statement, so the file is closed
    // before its shape is read.
    ASSERT_TRUE(Catalog::open(fresh));
    const std::vector<std::string> expected = schemaShape(fresh);
    // Runs from version 0 up to the one before the current. Version 0 gets no photo row, neither
    // here nor in the check at the end.
    for (int version = 0; version < Catalog::kSchemaVersion; ++version) {
        SCOPED_TRACE(version);
        const std::string path = dir.file("v" + std::to_string(version) + ".vtcat");
        std::string error;
        ASSERT_TRUE(testsupport::createCatalogAtVersion(path, version, &error)) << error;
        if (version >= 1) {
            RawDb db(path);
            ASSERT_EQ(db.insertPhoto("/p/IMG_1.CR3", "{\"v\":1,\"profilLook\":{\"id\":\"x\"}}"), 1);
        }
        OpenError code = OpenError::Corrupt;
        auto cat = Catalog::open(path, &error, &code);
        ASSERT_TRUE(cat) << error;
        EXPECT_EQ(code, OpenError::None);
        EXPECT_EQ(cat->schemaVersion(), Catalog::kSchemaVersion);
        cat.reset();
        // Compares whole shapes, so a column that a migration adds in another place than a new
        // file has it fails here too.
        EXPECT_EQ(schemaShape(path), expected);
        RawDb db(path, SQLITE_OPEN_READONLY);
        // One row per step whatever the starting version: a file made at version 12 must end with
        // as many rows as one made at version 0.
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM schema_migrations;"), Catalog::kSchemaVersion);
        if (version >= 1) {
            EXPECT_EQ(db.text("SELECT file_name FROM photos WHERE id=1;"), "IMG_1.CR3");
        }
    }
}

TEST(CatalogSchema, RebuildOfVersion5KeepsHistoryAndNeverReusesIds) {
    TempDir dir;
    const std::string path = dir.file("v4.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(path, 4, nullptr));
    {
        RawDb db(path);
        for (const char* p : {"/p/a.CR3", "/p/b.CR3", "/p/c.CR3"}) ASSERT_GT(db.insertPhoto(p), 0);
        // Photo 3 is removed before the migration, so the highest id left in the table is 2. The
        // history row hangs on photo 1 and has to outlive the rebuild of photos.
        ASSERT_TRUE(db.exec("INSERT INTO develop_history(photo_id, label, params_json) VALUES(1,'Import','{}');"
                            "DELETE FROM photos WHERE id=3;"));
    }
    ASSERT_TRUE(Catalog::open(path));
    RawDb db(path);
    // With foreign keys on, dropping a table in SQLite first deletes its rows, and that can
    // cascade into the tables that refer to it. This row would then be lost.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM develop_history WHERE photo_id=1;"), 1);
    // The next id is 4, not 3. It cannot be worked out from the rows left, so the rebuild has to
    // carry over the highest id ever given.
    EXPECT_EQ(db.insertPhoto("/p/d.CR3"), 4);
}

TEST(CatalogSchema, LabelAndLookMigrationsOfVersions16To18) {
    TempDir dir;
    const std::string path = dir.file("v15.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(path, 15, nullptr));
    struct Case {
        const char* stored;
        const char* expected;  // nullptr: read with the develop reader instead
    };
    // The first four have no look, whether the object is empty, the text is empty, the key is
    // missing or its id is blank; they receive the default one. A look that is already chosen
    // stays, and so does text that is not a JSON object.
    const Case cases[] = {
        {"{}", nullptr},
        {"", nullptr},
        {"{\"v\":1}", nullptr},
        {"{\"profilLook\":{\"id\":\"\"},\"v\":1}", nullptr},
        {"{\"profilLook\":{\"id\":\"cinematique-bleu\",\"intensite\":40},\"v\":1}",
         "{\"profilLook\":{\"id\":\"cinematique-bleu\",\"intensite\":40},\"v\":1}"},
        {"pas du JSON", "pas du JSON"},
        {"[1,2]", "[1,2]"},
    };
    {
        RawDb db(path);
        int n = 0;
        // Photos are inserted in the order of the cases, so case i becomes photo i+1 and the query
        // by id further down lines up with the array again.
        for (const Case& c : cases) ASSERT_GT(db.insertPhoto("/p/" + std::to_string(n++) + ".CR3", c.stored), 0);
        // The three labels cover a name inside a longer label, the same name in lower case and a
        // label without it.
        ASSERT_TRUE(db.exec("INSERT INTO import_develop_baselines VALUES(1,'{}');"
                            "INSERT INTO develop_history(photo_id, label, params_json) VALUES"
                            "(1,'Preset Cinematic - Blue and Yellow - Grainy (2)','{}'),(1,'cinematic - blue and "
                            "yellow - grainy','{}'),(1,'Exposition','{}');"));
    }
    std::string error;
    ASSERT_TRUE(Catalog::open(path, &error)) << error;
    RawDb db(path, SQLITE_OPEN_READONLY);
    // The replacement works inside the label and keeps what surrounds it, here "Preset " and "
    // (2)". It is case-sensitive, so the lower-case label stays as it was.
    EXPECT_EQ(schemaColumn(db, "SELECT label FROM develop_history ORDER BY id;"),
              (std::vector<std::string>{"Preset Ardelune Edit (2)", "cinematic - blue and yellow - grainy",
                                        "Exposition"}));
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM schema_migrations WHERE version=17;"), 1);

    const std::vector<std::string> stored = schemaColumn(db, "SELECT develop_params FROM photos ORDER BY id;");
    ASSERT_EQ(stored.size(), std::size(cases));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(cases[i].stored);
        if (cases[i].expected) {
            // Compared as text, so key order and spacing must also be untouched.
            EXPECT_EQ(stored[i], cases[i].expected);
            continue;
        }
        // Never-edited photos must stay readable once they carry the default look.
        engine::DevelopParams params;
        // Parsed rather than compared, which leaves the migration free in how it writes the JSON.
        ASSERT_TRUE(engine::fromCatalogJson(stored[i], &params, &error)) << stored[i] << " : " << error;
        EXPECT_EQ(params.profilLookId, "ardelune-rgb");
        EXPECT_EQ(params.profilLookIntensite, 100.0);
    }
    engine::DevelopParams baseline;
    // The baseline of photo 1 moves along with its settings. If it kept '{}', the photo would
    // differ from its own import baseline without having been edited.
    ASSERT_TRUE(engine::fromCatalogJson(db.text("SELECT params_json FROM import_develop_baselines;"), &baseline,
                                        &error))
        << error;
    EXPECT_EQ(baseline.profilLookId, "ardelune-rgb");
}

TEST(CatalogSchema, Version20OnlyAddsTheIndexWhenTheColumnExists) {
    TempDir dir;
    const std::string path = dir.file("v19.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(path, 19, nullptr));
    {
        RawDb db(path);
        // The column is added ahead of the migration with a default of its own, 'x', which serves
        // as a marker. SQLite refuses to add a column twice, so the step has to look before it
        // adds.
        ASSERT_TRUE(db.exec("ALTER TABLE photos ADD COLUMN unique_hash TEXT NOT NULL DEFAULT 'x';"));
    }
    std::string error;
    auto cat = Catalog::open(path, &error);
    ASSERT_TRUE(cat) << error;
    EXPECT_EQ(cat->schemaVersion(), Catalog::kSchemaVersion);
    cat.reset();
    RawDb db(path, SQLITE_OPEN_READONLY);
    // dflt_value holds the default as SQL source, quotes included. Finding 'x' shows that the
    // planted column was kept, not replaced.
    EXPECT_EQ(db.text("SELECT dflt_value FROM pragma_table_info('photos') WHERE name='unique_hash';"), "'x'");
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sqlite_master WHERE name='idx_photos_hash';"), 1);
}

TEST(CatalogSchema, FailingStepKeepsThePreviousVersionAndNamesTheStep) {
    TempDir dir;
    const std::string path = dir.file("v9.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(path, 9, nullptr));
    {
        RawDb db(path);
        // Takes the name of the table that step 10 creates, so steps up to 9 are in place and the
        // tenth fails.
        ASSERT_TRUE(db.exec("CREATE TABLE photo_annotations(x);"));
    }
    std::string error;
    OpenError code = OpenError::None;
    EXPECT_FALSE(Catalog::open(path, &error, &code));
    EXPECT_EQ(code, OpenError::MigrationFailed);
    // The message joins the number of the step and SQLite's own text.
    EXPECT_EQ(error, "migration v10 en echec : table photo_annotations already exists");
    RawDb db(path, SQLITE_OPEN_READONLY);
    // The failed step leaves no version row, so a later open would start again from step 10.
    EXPECT_EQ(db.integer("SELECT MAX(version) FROM schema_migrations;"), 9);
}

TEST(CatalogSchema, NewerFileOpensWithoutMigrating) {
    TempDir dir;
    const std::string path = dir.file("v22.vtcat");
    {
        auto cat = Catalog::open(path);
        ASSERT_TRUE(cat);
        // The extra row makes the file look as if a newer program had written it. The block then
        // closes the connection before the file is opened again.
        ASSERT_TRUE(cat->exec("INSERT INTO schema_migrations(version) VALUES(22);"));
    }
    std::string error;
    auto cat = Catalog::open(path, &error);
    ASSERT_TRUE(cat) << error;
    // Reports the version recorded in the file, not the one this code knows.
    EXPECT_EQ(cat->schemaVersion(), 22);
}

TEST(CatalogSchema, BusyWriterMakesMigrationFailAtOnce) {
    // SQLite's busy time-out counted rather than slept.
    testsupport::AttenteSqliteComptee attente;
    TempDir dir;
    const std::string path = dir.file("v12.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(path, 12, nullptr));
    RawDb other(path);
    // In WAL mode a pending writer does not stop readers, so the version can still be read and the
    // refusal comes when the migration needs the write lock.
    ASSERT_TRUE(other.exec("PRAGMA journal_mode=WAL;BEGIN IMMEDIATE;"));
    std::string error;
    OpenError code = OpenError::None;
    EXPECT_FALSE(Catalog::open(path, &error, &code));
    EXPECT_EQ(code, OpenError::MigrationFailed);
    // This is SQLite's bare text, without the step number that a failing step puts in front.
    EXPECT_EQ(error, "database is locked");
    ASSERT_TRUE(other.exec("ROLLBACK;"));
    // The same path opens once the lock is gone, so the refused attempt left a file that can still
    // be migrated.
    auto cat = Catalog::open(path, &error, &code);
    ASSERT_TRUE(cat) << error;
    EXPECT_EQ(cat->schemaVersion(), Catalog::kSchemaVersion);
}

}  // namespace
}  // namespace vantorel
