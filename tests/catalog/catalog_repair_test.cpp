/*
 * Runs Catalog::repairTo against libraries that are healthy, partly zeroed, at an old schema,
 * locked, or still holding rows in the write-ahead log, and against cancellation, refused
 * destinations and a failing commit. Each test builds its source in its own temporary directory,
 * opens it through Catalog, repairs it to a new path and checks the returned report. Row counts,
 * text and raw bytes are then read back outside Catalog, so the report is compared with what is on
 * disk. The tests share one ordered table list, which fixes the order in which results and
 * progress calls must arrive.
 */
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/attente_sqlite_comptee.h"
#include "tests/support/octets_fichier.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using testsupport::RawDb;
using testsupport::TempDir;

// The order is part of the contract: report.tables[i] must name entry i, and skippedTables must
// equal the list or its tail. Other tests use positions directly, with 0 for photos, 8 for
// photo_keywords and 19 as the table count, so adding or moving an entry means updating those
// numbers too.
const std::vector<std::string> kRepairTestTables = {
    "photos",          "imports",           "develop_history",  "import_develop_baselines", "param_blobs",
    "collections",     "collection_photos", "keywords",         "photo_keywords",           "snapshots",
    "stacks",          "camera_defaults",   "photo_positions",  "photo_annotations",        "published_sets",
    "published_photos", "published_log",    "gallery_proof_numbers", "gallery_comments"};

// Compared for full equality with the reported error, so a change of wording in the repair code
// must be repeated here.
constexpr const char* kRepairTestSameFile = "la destination ne peut pas être le catalogue d'origine";

// A small library with at least one row in every copied table.
std::string repairTestLibrary(const TempDir& dir, const std::string& name, int photos) {
    // The generator supplies photos, keywords, photo_keywords and stacks; the INSERT statements
    // below fill the other fifteen tables. A table left empty would fail the rowsCopied > 0 check
    // of the healthy case.
    testsupport::SyntheticLibrary shape;
    shape.photos = photos;
    shape.folders = 5;
    shape.keywordLinks = 150;
    shape.keywords = 30;
    shape.stacks = 10;
    std::string error;
    const std::string path = dir.file(name);
    // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and does not
    // compile in a function returning a string.
    EXPECT_TRUE(testsupport::generateCatalog(path, shape, &error)) << error;
    RawDb db(path);
    // The literal ids need at least three generated photos, and collection 1 and set 1 to be the
    // rows inserted here. phash and unique_hash are set so that a test can see them absent from
    // the copy, while title, creator and blur_var must survive it. The single imports row fixes
    // that table's progress calls at 0 then 1.
    EXPECT_TRUE(db.exec(
        "UPDATE photos SET phash=123456789, blur_var=41.5, unique_hash='q1:abc', title='Titre', creator='Moi' "
        "WHERE id<=3;"
        "INSERT INTO imports(source_dir, photo_count) VALUES('/Volumes/CARTE', 3);"
        "INSERT INTO develop_history(photo_id, label, params_json) VALUES(1, 'Exposition', '{\"v\":1}');"
        "INSERT INTO import_develop_baselines(photo_id, params_json) VALUES(2, '{}');"
        "INSERT INTO param_blobs(key, payload, bytes) VALUES('k1', 'AAAA', 4);"
        "INSERT INTO collections(name, kind) VALUES('Favoris', 0);"
        "INSERT INTO collection_photos(collection_id, photo_id) VALUES(1, 1), (1, 2);"
        "INSERT INTO snapshots(photo_id, name, params_json) VALUES(1, 'Avant', '{}');"
        "INSERT INTO camera_defaults(camera_model, params_json) VALUES('Z 8', '{}');"
        "INSERT INTO photo_positions(photo_id, lat, lon, altitude) VALUES(1, 45.5, 6.25, NULL);"
        "INSERT INTO photo_annotations(photo_id, json) VALUES(1, '[]');"
        "INSERT INTO published_sets(name) VALUES('Mariage');"
        "INSERT INTO published_photos(set_id, photo_id) VALUES(1, 1);"
        "INSERT INTO published_log(set_id, summary) VALUES(1, 'envoi');"
        "INSERT INTO gallery_proof_numbers(gallery_slug, photo_id, proof_number) VALUES('mariage', 1, 1);"
        "INSERT INTO gallery_comments(gallery_slug, photo_id, sent_at, comment) VALUES('mariage', 1, 't', 'Oui');"));
    return path;
}

// SQLite cannot bind a table name as a parameter, so it is joined into the statement; callers pass
// fixed names or names from the report.
std::int64_t repairTestCount(const std::string& path, const std::string& table) {
    RawDb db(path, SQLITE_OPEN_READONLY);
    return db.integer("SELECT COUNT(*) FROM " + table + ";");
}

// Covers the named file alone: rows still in a -wal file beside it do not show in these bytes.
std::string repairTestBytes(const std::string& path) { return testsupport::octetsDuFichier(path); }

// quick_check returns the single row "ok" when it finds no problem. It skips the comparison of
// index contents with table contents that integrity_check makes.
std::string repairTestQuickCheck(const std::string& path) {
    RawDb db(path, SQLITE_OPEN_READONLY);
    return db.text("PRAGMA quick_check;");
}

TEST(CatalogRepair, HealthyCatalogueIsCopiedTableByTable) {
    TempDir dir;
    const std::string library = repairTestLibrary(dir, "bibliotheque.vtcat", 1100);
    auto cat = Catalog::openReadOnly(library);
    ASSERT_TRUE(cat);
    // Grouping by table keeps the calls of each table in arrival order, so the row counts can be
    // compared as sequences below.
    std::map<std::string, std::vector<RepairProgress>> calls;
    const std::string dest = dir.file("repare.vtcat");
    std::string error;
    const RepairReport report =
        cat->repairTo(dest, &error, [&](const RepairProgress& p) { calls[p.table].push_back(p); });

    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(report.integrityOk);
    EXPECT_FALSE(report.cancelled);
    EXPECT_TRUE(report.skippedTables.empty());
    EXPECT_EQ(report.destination, dest);
    // Must stop the test on a mismatch, since the loop below indexes report.tables by position in
    // the expected list.
    ASSERT_EQ(report.tables.size(), kRepairTestTables.size());
    std::int64_t total = 0;
    for (std::size_t i = 0; i < kRepairTestTables.size(); ++i) {
        const RepairTableResult& t = report.tables[i];
        SCOPED_TRACE(t.table);
        EXPECT_EQ(t.table, kRepairTestTables[i]);
        EXPECT_FALSE(t.interrupted);
        EXPECT_EQ(t.rowsFailed, 0);
        EXPECT_GT(t.rowsCopied, 0);
        EXPECT_EQ(t.rowsCopied, repairTestCount(library, t.table));
        EXPECT_EQ(repairTestCount(dest, t.table), t.rowsCopied);
        total += t.rowsCopied;
        for (const RepairProgress& p : calls[t.table]) {
            // Progress numbers tables from 1, while the report vector starts at 0: photos is
            // tableIndex 1 and report.tables[0].
            EXPECT_EQ(p.tableIndex, std::int32_t(i + 1));
            EXPECT_EQ(p.tableCount, 19);
        }
    }
    EXPECT_EQ(report.rowsCopied, total);
    EXPECT_EQ(report.rowsFailed, 0);

    std::vector<std::int64_t> photoCounts;
    for (const RepairProgress& p : calls["photos"]) photoCounts.push_back(p.rows);
    // One call comes before the first row, one after every 500 rows and one at the end, so 1100
    // photos give 0, 500, 1000, 1100.
    EXPECT_EQ(photoCounts, (std::vector<std::int64_t>{0, 500, 1000, 1100}));
    std::vector<std::int64_t> importCounts;
    for (const RepairProgress& p : calls["imports"]) importCounts.push_back(p.rows);
    EXPECT_EQ(importCounts, (std::vector<std::int64_t>{0, 1}));

    EXPECT_EQ(repairTestQuickCheck(dest), "ok");
    RawDb repaired(dest, SQLITE_OPEN_READONLY);
    // The source has both hashes on photos 1 to 3, so zero here shows that the repair drops them.
    // A NULL unique_hash also counts as cleared, because comparing NULL with '' is not true.
    EXPECT_EQ(repaired.integer("SELECT COUNT(*) FROM photos WHERE phash IS NOT NULL OR unique_hash<>'';"), 0);
    EXPECT_EQ(repaired.text("SELECT title || '|' || creator || '|' || blur_var FROM photos WHERE id=2;"),
              "Titre|Moi|41.5");
    RawDb source(library, SQLITE_OPEN_READONLY);
    // Joins the columns of every photo into one string, so a single comparison covers the table.
    // ifnull matters for photos outside a stack: NULL would turn the whole joined row into NULL,
    // and group_concat would leave that photo out on both sides.
    const char* kept =
        "SELECT group_concat(id || rating || flag || color_label || develop_params || ifnull(stack_id,'-') || "
        "stack_pos, ';') FROM photos;";
    EXPECT_EQ(repaired.text(kept), source.text(kept));
    EXPECT_EQ(repaired.integer("SELECT MAX(version) FROM schema_migrations;"), Catalog::kSchemaVersion);
}

TEST(CatalogRepair, DamagedCatalogueYieldsWhatCanBeRead) {
    TempDir dir;
    const std::string library = repairTestLibrary(dir, "bibliotheque.vtcat", 3000);
    // Counts pages of 4096 bytes so the damage lands mid-file, away from the header and schema at
    // the start. A 2 MiB file has 512 pages, giving 256 as the starting point for six zeroed
    // pages.
    const auto pages = int(fs::file_size(library) / 4096);
    ASSERT_TRUE(testsupport::zeroPages(library, pages / 2, 6, nullptr));
    OpenError code = OpenError::None;
    // Confirms that the damage is real: a normal open must refuse the file as corrupt, whereas the
    // read-only open below must still accept it for repair.
    ASSERT_FALSE(Catalog::open(library, nullptr, &code));
    ASSERT_EQ(code, OpenError::Corrupt);
    const std::string damagedBytes = repairTestBytes(library);

    auto cat = Catalog::openReadOnly(library);
    ASSERT_TRUE(cat);
    const std::string dest = dir.file("repare.vtcat");
    std::string error;
    const RepairReport report = cat->repairTo(dest, &error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(report.integrityOk);
    ASSERT_EQ(report.tables.size(), 19u);
    int interrupted = 0;
    std::int64_t copied = 0;
    for (const RepairTableResult& t : report.tables) {
        interrupted += t.interrupted ? 1 : 0;
        copied += t.rowsCopied;
        EXPECT_EQ(repairTestCount(dest, t.table), t.rowsCopied) << t.table;
    }
    // Which tables are hit depends on how the generator laid out the file, so the test requires at
    // least one interruption without naming the table.
    EXPECT_GE(interrupted, 1);
    EXPECT_EQ(report.rowsCopied, copied);
    EXPECT_GT(report.rowsCopied, 0);
    // Positions 0 and 8 are photos and photo_keywords, asked for as 3000 and 150 rows. A sum below
    // 3150 shows that rows were lost from at least one of them, so the copy is partial.
    EXPECT_LT(report.tables[0].rowsCopied + report.tables[8].rowsCopied, 3000 + 150);
    EXPECT_EQ(repairTestQuickCheck(dest), "ok");
    // The ordinary open that rejected the damaged source must accept the copy.
    auto reopened = Catalog::open(dest, &error);
    EXPECT_TRUE(reopened) << error;
    // The damaged file is never written.
    EXPECT_EQ(repairTestBytes(library), damagedBytes);
}

TEST(CatalogRepair, OldSchemaAndDuplicateRowsAreCountedNotFatal) {
    TempDir dir;
    const std::string old = dir.file("v2.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(old, 2, nullptr));
    {
        RawDb db(old);
        ASSERT_TRUE(db.exec("INSERT INTO imports(source_dir) VALUES('/a'), ('/b');"));
    }
    auto cat = Catalog::openReadOnly(old);
    ASSERT_TRUE(cat);
    std::string error;
    RepairReport report = cat->repairTo(dir.file("depuis-v2.vtcat"), &error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(report.integrityOk);
    ASSERT_EQ(report.tables.size(), 19u);
    for (const RepairTableResult& t : report.tables) {
        SCOPED_TRACE(t.table);
        // photos at version 2 lacks master_id and the later columns.
        const bool readable = t.table == "imports" || t.table == "develop_history";
        EXPECT_EQ(t.interrupted, !readable);
        // imports holds the two rows inserted above. develop_history can be read at version 2 but
        // is empty, so it ends with zero rows and no interruption; a table that cannot be read is
        // marked interrupted, and the repair goes on to the next.
        EXPECT_EQ(t.rowsCopied, t.table == "imports" ? 2 : 0);
    }

    const std::string twins = repairTestLibrary(dir, "jumeaux.vtcat", 20);
    {
        RawDb db(twins);
        // With the index gone, the source accepts a second row with the path of photo 4. The
        // destination still enforces it, so of 21 source rows 20 are copied and one is refused.
        ASSERT_TRUE(db.exec("DROP INDEX idx_photos_path_master;"
                            "INSERT INTO photos(file_path, file_name, ext) SELECT file_path, file_name, ext "
                            "FROM photos WHERE id=4;"));
    }
    auto twinCat = Catalog::openReadOnly(twins);
    ASSERT_TRUE(twinCat);
    report = twinCat->repairTo(dir.file("jumeaux-repare.vtcat"), &error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(report.tables[0].rowsCopied, 20);
    EXPECT_EQ(report.tables[0].rowsFailed, 1);
    // A refused row adds to rowsFailed and the table is still read to its end; interrupted is kept
    // for a read that stops early.
    EXPECT_FALSE(report.tables[0].interrupted);
    EXPECT_EQ(report.rowsFailed, 1);
    EXPECT_TRUE(report.integrityOk);
}

TEST(CatalogRepair, CancellationKeepsAValidCatalogue) {
    TempDir dir;
    const std::string library = repairTestLibrary(dir, "bibliotheque.vtcat", 1200);
    auto cat = Catalog::openReadOnly(library);
    ASSERT_TRUE(cat);

    // The token starts out cancelled, so no table is begun and all of them are listed as skipped.
    // The destination must still be a complete, empty catalogue at the current schema.
    CancelToken cancel(true);
    std::string error;
    const std::string before = dir.file("avant.vtcat");
    RepairReport report = cat->repairTo(before, &error, {}, &cancel);
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(report.tables.empty());
    EXPECT_EQ(report.skippedTables, kRepairTestTables);
    EXPECT_TRUE(report.integrityOk);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(repairTestCount(before, "photos"), 0);
    EXPECT_EQ(repairTestQuickCheck(before), "ok");
    auto empty = Catalog::open(before, &error);
    ASSERT_TRUE(empty) << error;
    EXPECT_EQ(empty->schemaVersion(), Catalog::kSchemaVersion);

    // Without the reset the second run would stop before its first table, as the first one did.
    cancel.reset();
    const std::string during = dir.file("pendant.vtcat");
    report = cat->repairTo(during, &error, [&](const RepairProgress& p) {
        // Cancels from inside the progress call at the first 500-row mark of 1200 photos. Those
        // 500 rows are kept, photos stays in the report without being marked interrupted, and the
        // remaining 18 tables are skipped.
        if (p.table == "photos" && p.rows == 500) cancel.cancel();
    }, &cancel);
    EXPECT_TRUE(report.cancelled);
    ASSERT_EQ(report.tables.size(), 1u);
    EXPECT_EQ(report.tables[0].rowsCopied, 500);
    EXPECT_FALSE(report.tables[0].interrupted);
    EXPECT_EQ(report.skippedTables,
              std::vector<std::string>(kRepairTestTables.begin() + 1, kRepairTestTables.end()));
    EXPECT_EQ(repairTestCount(during, "photos"), 500);
    EXPECT_TRUE(report.integrityOk);
}

// The destination names the catalogue itself, or something already there:
// refused, and nothing is deleted or overwritten.
TEST(CatalogRepair, DestinationIsCreatedNeverReplaced) {
    TempDir dir;
    const std::string library = repairTestLibrary(dir, "bibliotheque.vtcat", 30);
    // The directory must exist, or the path through sous/.. would not resolve to the library.
    fs::create_directory(dir.path() / "sous");
    const std::string link = dir.file("lien.vtcat");
    fs::create_symlink(library, link);
    const std::string hard = dir.file("dur.vtcat");
    // A hard link has a name of its own and no target to follow, so comparing path text or
    // resolving symbolic links cannot reveal that it is the same file.
    fs::create_hard_link(library, hard);
    const std::string other = dir.file("autre.vtcat");
    ASSERT_TRUE(testsupport::writeFile(other, "autre chose", nullptr));
    const std::string stale = dir.file("perime.vtcat");
    // Only the -wal file is created, not the database it would belong to. SQLite finds a journal
    // by its name beside the database, so a new file at this path would be paired with unrelated
    // leftovers.
    ASSERT_TRUE(testsupport::writeFile(stale + "-wal", "vieux journal", nullptr));
    const std::string originalBytes = repairTestBytes(library);

    struct Case {
        const char* name;
        std::string dest;
        std::string message;
    };
    const Case cases[] = {
        {"same text", library, kRepairTestSameFile},
        {"dot segment", dir.file("./bibliotheque.vtcat"), kRepairTestSameFile},
        {"dot-dot segment", dir.file("sous/../bibliotheque.vtcat"), kRepairTestSameFile},
        {"symbolic link", link, kRepairTestSameFile},
        {"hard link", hard, kRepairTestSameFile},
        {"existing file",
         other, "création du catalogue réparé impossible : destination déjà présente ou création exclusive impossible"},
        {"stale journal",
         stale, "création du catalogue réparé impossible : journal SQLite déjà présent à côté de la destination"},
    };
    // One handle serves all the cases, so a refusal must also leave the catalogue usable for the
    // next attempt.
    auto cat = Catalog::openReadOnly(library);
    ASSERT_TRUE(cat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const RepairReport report = cat->repairTo(c.dest, &error);
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(report.tables.empty());
        EXPECT_FALSE(report.integrityOk);
    }
    EXPECT_EQ(repairTestBytes(library), originalBytes);
    EXPECT_EQ(repairTestBytes(other), "autre chose");
    EXPECT_EQ(repairTestBytes(stale + "-wal"), "vieux journal");
    // The refusal must come before the main file is created, leaving nothing behind at that path.
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(CatalogRepair, TransactionsStillInTheWalAreCopied) {
    TempDir dir;
    const std::string library = repairTestLibrary(dir, "bibliotheque.vtcat", 40);
    // Has to stay open until the repair is done. Closing the last connection makes SQLite move the
    // log into the main file, and the test would no longer cover rows held in the log.
    auto writer = Catalog::open(library);
    ASSERT_TRUE(writer);
    {
        RawDb db(library);
        for (int i = 0; i < 5; ++i) ASSERT_GT(db.insertPhoto("/Volumes/Neuf/IMG_" + std::to_string(i) + ".NEF"), 0);
    }
    // The main file alone does not hold them yet.
    {
        // immutable=1 makes SQLite read the main file without looking at the log, so it sees the
        // first 40 photos and not the five new ones.
        RawDb fileOnly(sqliteFileUri(library, "immutable=1&mode=ro"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        ASSERT_EQ(fileOnly.integer("SELECT COUNT(*) FROM photos;"), 40);
    }
    std::string error;
    const RepairReport report = writer->repairTo(dir.file("repare.vtcat"), &error);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_FALSE(report.tables.empty());
    // 40 photos from the main file plus five from the log.
    EXPECT_EQ(report.tables[0].rowsCopied, 45);
    EXPECT_EQ(repairTestCount(dir.file("repare.vtcat"), "photos"), 45);
}

TEST(CatalogRepair, LockedSourceFallsBackToTheFileAsItStands) {
    // SQLite's busy time-out counted rather than slept.
    testsupport::AttenteSqliteComptee attente;
    TempDir dir;
    const std::string old = dir.file("verrouille.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(old, Catalog::kSchemaVersion, nullptr));
    RawDb holder(old);
    for (int i = 0; i < 3; ++i) ASSERT_GT(holder.insertPhoto("/p/IMG_" + std::to_string(i) + ".NEF"), 0);
    // The lock depends on this mode: with a rollback journal an exclusive transaction shuts out
    // readers, whereas in WAL mode they could carry on and the fallback would not be tested.
    ASSERT_EQ(holder.text("PRAGMA journal_mode;"), "delete");
    // Held across the whole repair. The three photos were committed before it and nothing is
    // written inside it, so the file as it stands is consistent and all three can be copied.
    ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE;"));

    auto cat = Catalog::openReadOnly(old);
    ASSERT_TRUE(cat);
    std::string error;
    const RepairReport report = cat->repairTo(dir.file("repare.vtcat"), &error);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_FALSE(report.tables.empty());
    EXPECT_FALSE(report.tables[0].interrupted);
    EXPECT_EQ(report.tables[0].rowsCopied, 3);
    // The holder must still be able to finish its transaction after the repair has read the file
    // underneath it.
    EXPECT_TRUE(holder.exec("COMMIT;"));
}

// The copy's commit cannot be written (file size limit reached): reported as
// a failure, and no row counts as copied.
TEST(CatalogRepair, FailedCommitIsReportedAsFailure) {
    TempDir dir;
    const std::string library = repairTestLibrary(dir, "bibliotheque.vtcat", 40);
    auto cat = Catalog::openReadOnly(library);
    ASSERT_TRUE(cat);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the repair can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    bool limited = false;
    std::string error;
    const std::string dest = dir.file("repare.vtcat");
    const RepairReport report = cat->repairTo(dest, &error, [&](const RepairProgress& p) {
        // Waits for the last table, so that the earlier ones have already been read and the
        // failure falls on writing the copy. The flag keeps later calls from setting the limit
        // again.
        if (p.tableIndex == 19 && !limited) {
            rlimit tiny = saved;
            // Lowers the soft limit alone; the hard limit keeps its saved value, which lets an
            // unprivileged process raise the soft one again afterwards.
            tiny.rlim_cur = 1;
            limited = ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
        }
    });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the signal handler belong to the whole process, so both are restored before
    // the next ASSERT, whose early return would otherwise carry them into later tests.
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(limited);

    // rfind with position 0 tests for a prefix, since the text after the colon is the underlying
    // cause and may vary.
    EXPECT_EQ(error.rfind("copie vers le catalogue réparé non validée : ", 0), 0u) << error;
    EXPECT_EQ(report.rowsCopied, 0);
    std::int64_t read = 0;
    for (const RepairTableResult& t : report.tables) {
        EXPECT_EQ(t.rowsCopied, 0) << t.table;
        // Rows that were read but not committed move from rowsCopied to rowsFailed, so the failed
        // total must account for at least the 40 photos.
        read += t.rowsFailed;
    }
    EXPECT_EQ(report.rowsFailed, read);
    EXPECT_GE(report.rowsFailed, 40);
    // The destination still opens and has its photos table, but none of the rows from the failed
    // transaction.
    EXPECT_EQ(repairTestCount(dest, "photos"), 0);
}

}  // namespace
}  // namespace vantorel
