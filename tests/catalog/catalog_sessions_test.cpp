/*
 * Checks how a session catalogue is created on disk and how its photos are merged into another
 * catalogue. The creation tests look at refused names, the folder layout, the mark in the file and
 * the relative paths. The merge tests share a fixture that gives each test a new session and a new
 * master; they fill the session through shoot and copyOf, call merge, then compare the report with
 * the rows in the master. Later tests make the merge fail with triggers, locks and refused
 * targets, or run two merges at once.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/attente_sqlite_comptee.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using testsupport::RawDb;
using testsupport::syntheticBase64;
using testsupport::TempDir;

// This fraction has no exact binary form. Passed through a float it would no longer equal the
// double that SQL computes for 1.0/16000, so an equality test can detect the loss.
constexpr double kSessionsTestShutter = 1.0 / 16000;

TEST(CatalogSessionCreate, RefusesBadNamesAndTakenPlaces) {
    TempDir dir;
    const std::string parent = dir.path().string();
    fs::create_directory(dir.path() / "Existant");
    std::string error;
    ASSERT_TRUE(testsupport::writeFile(dir.file("Fichier"), "x", &error));
    // The link points to nothing. fs::exists follows links and would call the place free, so the
    // refusal has to look at the link itself.
    fs::create_symlink(dir.path() / "absent", dir.path() / "Lien");

    struct Case {
        std::string name;
        std::string error;
    };
    const Case cases[] = {
        {"", "nom de session invalide (vide ou contenant « / »)"},
        {"a/b", "nom de session invalide (vide ou contenant « / »)"},
        {"Existant", "un dossier « Existant » existe deja a cet emplacement"},
        {"Fichier", "un dossier « Fichier » existe deja a cet emplacement"},
        {"Lien", "un dossier « Lien » existe deja a cet emplacement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand to show that a refusal leaves the caller's path alone.
        std::string out = "inchangé";
        error.clear();
        EXPECT_FALSE(Catalog::createSession(parent, c.name, &error, &out));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out, "inchangé");
    }
    // "a/b" must be refused before any folder is made, or a stray "a" would remain. The existing
    // folder likewise gets no subfolders.
    EXPECT_FALSE(fs::exists(dir.path() / "a"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "Existant"));

    // A parent that is a file: the first folder cannot be made.
    EXPECT_FALSE(Catalog::createSession(dir.file("Fichier"), "S", &error));
    // rfind from position 0 is a "starts with" test. The end of the message is the system's own
    // text, which differs between platforms, so it is not compared.
    EXPECT_EQ(error.rfind("creation du dossier de session impossible (" + dir.file("Fichier") + "/S/Capture : ", 0),
              0u)
        << error;
}

TEST(CatalogSessionCreate, MakesTheFolderTheMarkAndRelativePaths) {
    TempDir dir;
    std::string error, file;
    auto session = Catalog::createSession(dir.path().string(), "Mariage 2024", &error, &file);
    ASSERT_TRUE(session) << error;
    const fs::path folder = dir.path() / "Mariage 2024";
    // The session's name is used twice, for the folder and for the catalogue inside it.
    EXPECT_EQ(file, (folder / "Mariage 2024.vtcat").string());
    for (const char* sub : {"Capture", "Selection", "Sortie", "Corbeille"}) EXPECT_TRUE(fs::is_directory(folder / sub));
    EXPECT_TRUE(session->isSessionMode());
    EXPECT_EQ(session->sessionRootPath(), folder.string());
    EXPECT_EQ(session->schemaVersion(), Catalog::kSchemaVersion);

    PhotoRecord r;
    // The caller passes an absolute path and reads back the same one below, although the row
    // itself holds a relative path.
    r.file_path = (folder / "Capture" / "DSC_1.NEF").string();
    r.file_name = "DSC_1.NEF";
    r.ext = "NEF";
    const auto id = session->addPhoto(r, &error);
    ASSERT_TRUE(id) << error;
    EXPECT_EQ(session->photoById(*id)->file_path, r.file_path);
    session.reset();

    RawDb raw(file, SQLITE_OPEN_READONLY);
    // This number in the file header is the session mark; an ordinary catalogue has 0.
    EXPECT_EQ(raw.integer("PRAGMA user_version;"), 1);
    // Stored relative to the session folder, so the row does not depend on where that folder lies.
    EXPECT_EQ(raw.text("SELECT file_path FROM photos;"), "Capture/DSC_1.NEF");
    // Reopened, it is a session again.
    auto reopened = Catalog::open(file, &error);
    ASSERT_TRUE(reopened) << error;
    EXPECT_TRUE(reopened->isSessionMode());
}

// A session of the shoot "Mariage" beside an ordinary master catalogue.
class CatalogSessionMerge : public ::testing::Test {
public:
    // Runs before each test of the fixture. A failed ASSERT here keeps the test body from running,
    // so the tests can use both pointers without checking them.
    void SetUp() override {
        std::string error;
        session = Catalog::createSession(dir.path().string(), "Mariage", &error);
        ASSERT_TRUE(session) << error;
        master = Catalog::open(masterPath, &error);
        ASSERT_TRUE(master) << error;
    }

    // Must match the layout that createSession makes for the name "Mariage". The result is
    // absolute, the form in which both catalogues hand paths back.
    std::string capture(const std::string& name) { return dir.file("Mariage/Capture/" + name); }
    // A session photo; capture time orders the session listing.
    std::int64_t shoot(const std::string& name, const std::string& capturedAt, int rating = 0) {
        PhotoRecord r;
        r.file_path = capture(name);
        r.file_name = name;
        // Upper case on purpose: the merge test expects "nef" in the master.
        r.ext = "NEF";
        r.captured_at = capturedAt;
        r.camera_make = "NIKON CORPORATION";
        r.camera_model = "NIKON Z 8";
        r.iso = 400;
        r.aperture = 2.8f;
        r.focal_len = 85;
        r.width = 8256;
        r.height = 5504;
        std::string error;
        const auto id = session->addPhoto(r, &error);
        // ASSERT macros work only in functions returning void, so a helper with a result records
        // the failure with EXPECT and gives back -1 for a photo that was not added.
        EXPECT_TRUE(id) << error;
        // Zero means "leave the rating unset", which saves a write.
        if (rating) {
            EXPECT_TRUE(session->setRating(*id, rating));
        }
        return id.value_or(-1);
    }
    // A virtual copy of a session photo, made as the stack methods would.
    std::int64_t copyOf(std::int64_t id, const std::string& name, const std::string& develop = "{}") {
        sqlite3* db = CatalogTestAccess::db(*session);
        sqlite3_stmt* st = nullptr;
        // Copies part of the source row and points master_id at it. The shutter, settings and name
        // come from the bound values, and the rating is fixed at 2 so that it can be told from the
        // source's. The id must exist: otherwise the SELECT yields no row, the step still ends
        // normally and the id returned is that of an earlier insert.
        EXPECT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO photos(file_path, file_name, ext, file_size, captured_at, "
                                     "imported_at, camera_model, shutter, develop_params, master_id, copy_name, "
                                     "rating) SELECT file_path, file_name, ext, file_size, captured_at, imported_at, "
                                     "camera_model, ?1, ?2, id, ?3, 2 FROM photos WHERE id=?4;",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_double(st, 1, kSessionsTestShutter);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(st, 2, develop.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 4, id);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        return sqlite3_last_insert_rowid(db);
    }
    // In a helper, ASSERT leaves just the helper: the failure is recorded but the calling test
    // goes on.
    void sessionSql(const std::string& sql) { ASSERT_TRUE(session->exec(sql.c_str())) << sql; }
    void masterSql(const std::string& sql) { ASSERT_TRUE(master->exec(sql.c_str())) << sql; }
    std::int64_t masterNumber(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        // Stays at -999 when the query fails or has no row. That value cannot be confused with an
        // id or with the -1 that stands for "no stack".
        std::int64_t out = -999;
        if (sqlite3_prepare_v2(CatalogTestAccess::db(*master), sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            out = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        return out;
    }
    // Finds a photo by file name, lowest id first. A virtual copy shares its master's file name,
    // so master_id has to tell the two apart. The name goes straight into the SQL and must not
    // contain a quote.
    std::int64_t masterIdOf(const std::string& name, bool virtualCopy = false) {
        return masterNumber("SELECT id FROM photos WHERE file_name='" + name + "' AND master_id IS " +
                            (virtualCopy ? "NOT " : "") + "NULL ORDER BY id LIMIT 1");
    }
    Catalog::SessionMergeReport merge(std::string* error = nullptr) { return session->mergeInto(*master, error); }

    // Order matters: masterPath is built from dir, and members are destroyed in reverse, so both
    // catalogues close before dir goes.
    TempDir dir;
    std::string masterPath = dir.file("Bibliotheque.vtcat");
    std::unique_ptr<Catalog> session;
    std::unique_ptr<Catalog> master;
};

TEST_F(CatalogSessionMerge, CarriesNewPhotosWithTheirWork) {
    // Holds a large Base64 value that is saved twice, as the settings and as the import baseline.
    const std::string develop = "{\"genFill\":[{\"id\":1,\"px\":\"" + syntheticBase64(6000, 2) + "\"}],\"v\":1}";
    const std::int64_t a = shoot("a.NEF", "2024-06-01T14:00:00", 4);
    const std::int64_t b = shoot("b.NEF", "2024-06-01T15:00:00");
    ASSERT_TRUE(session->setFlag(a, 1));
    ASSERT_TRUE(session->setColorLabel(a, "rouge"));
    ASSERT_TRUE(session->setDevelopParams(a, develop));
    ASSERT_TRUE(session->recordImportDevelopBaseline(a, develop));
    ASSERT_TRUE(session->setIptcOnPhotos({a}, {"Titre", "Légende", "© Moi", "Moi"}, {true, true, true, true}));
    ASSERT_TRUE(session->assignKeywordsBatch({a}, {"Voyage/Italie/Rome", "Client"}));
    // The shutter is written by SQL to reach the stored double directly. Photo b gets it here and
    // the copy gets it in copyOf, which explains the two rows expected at the end.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(CatalogTestAccess::db(*session), "UPDATE photos SET shutter=?1 WHERE id=?2;", -1, &st,
                                 nullptr),
              SQLITE_OK);
    sqlite3_bind_double(st, 1, kSessionsTestShutter);
    sqlite3_bind_int64(st, 2, b);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    const std::int64_t copy = copyOf(a, "Noir et blanc", "{\"bw\":{\"on\":true},\"v\":1}");
    ASSERT_TRUE(session->assignKeywordsBatch({copy}, {"Client"}));

    // Filled with old text to show that a successful merge clears it.
    std::string error = "ancien";
    const auto report = merge(&error);
    EXPECT_TRUE(report.committed) << error;
    EXPECT_EQ(error, "");
    // Counts masters only, a and b; the virtual copy has its own counter.
    EXPECT_EQ(report.imported, 2);
    EXPECT_EQ(report.duplicates, 0);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(report.virtualCopies, 1);
    // Two links for a and one for its copy.
    EXPECT_EQ(report.keywordLinks, 3);
    EXPECT_EQ(report.stacksCreated, 0);

    const std::int64_t ma = masterIdOf("a.NEF");
    const auto photoA = master->photoById(ma);
    ASSERT_TRUE(photoA);
    EXPECT_EQ(photoA->file_path, capture("a.NEF"));  // absolute in an ordinary catalogue
    EXPECT_EQ(photoA->ext, "nef");
    EXPECT_EQ(photoA->captured_at, "2024-06-01T14:00:00");
    EXPECT_EQ(photoA->camera_model, "NIKON Z 8");
    EXPECT_EQ(photoA->width, 8256);
    EXPECT_EQ(photoA->rating, 4);
    EXPECT_EQ(photoA->flag, 1);
    EXPECT_EQ(photoA->color_label, "rouge");
    EXPECT_EQ(photoA->develop_params, develop);
    EXPECT_EQ(photoA->title, "Titre");
    EXPECT_EQ(photoA->caption, "Légende");
    EXPECT_EQ(photoA->copyright, "© Moi");
    EXPECT_EQ(photoA->creator, "Moi");
    EXPECT_EQ(master->importDevelopBaseline(ma), develop);
    // Sorted by path, not in the order of assignment. The parents Voyage and Voyage/Italie do not
    // appear as keywords of their own.
    EXPECT_EQ(master->keywordPathsForPhoto(ma), (std::vector<std::string>{"Client", "Voyage/Italie/Rome"}));
    // Settings and baseline contain the same large value and share one row.
    EXPECT_EQ(masterNumber("SELECT COUNT(*) FROM param_blobs"), 1);

    const std::int64_t mcopy = masterIdOf("a.NEF", true);
    const auto photoCopy = master->photoById(mcopy);
    ASSERT_TRUE(photoCopy);
    // Points to the master's new id for a, not to the id a had in the session.
    EXPECT_EQ(photoCopy->master_id, ma);
    EXPECT_EQ(photoCopy->copy_name, "Noir et blanc");
    EXPECT_EQ(photoCopy->rating, 2);
    EXPECT_EQ(photoCopy->develop_params, "{\"bw\":{\"on\":true},\"v\":1}");
    EXPECT_EQ(master->keywordPathsForPhoto(mcopy), std::vector<std::string>{"Client"});
    // Camera reals arrive as the session stored them, copies included.
    EXPECT_EQ(masterNumber("SELECT COUNT(*) FROM photos WHERE typeof(shutter)='real' AND shutter=" +
                           std::string("1.0/16000")),
              2);
    // The session keeps its two photos and the copy: merging does not move anything out of it.
    EXPECT_EQ(session->photoCount(), 3);
}

TEST_F(CatalogSessionMerge, SecondMergeFindsEveryMasterAsADuplicate) {
    // Added first but dated last, so that listing by date and listing by id give different orders.
    const std::int64_t late = shoot("z_late.NEF", "2024-06-02T09:00:00", 3);
    const std::int64_t early = shoot("y_early.NEF", "2024-06-01T09:00:00", 1);
    shoot("undated.NEF", "");
    copyOf(late, "Copie 1");
    ASSERT_TRUE(session->assignKeywordsBatch({early}, {"Cérémonie"}));

    const auto first = merge();
    ASSERT_TRUE(first.committed);
    EXPECT_EQ(first.imported, 3);
    EXPECT_TRUE(first.duplicatePaths.empty());

    // Changed between the merges. The second must not carry the 5 over, as the 3 checked below
    // shows.
    ASSERT_TRUE(session->setRating(late, 5));
    std::string error;
    const auto second = merge(&error);
    EXPECT_TRUE(second.committed) << error;
    EXPECT_EQ(second.imported, 0);
    EXPECT_EQ(second.duplicates, 3);
    EXPECT_EQ(second.failed, 0);
    // The keyword was linked by the first merge, and a duplicate brings no links of its own.
    EXPECT_EQ(second.keywordLinks, 0);
    // In the session's listing order: by capture date, undated last.
    EXPECT_EQ(second.duplicatePaths, (std::vector<std::string>{capture("y_early.NEF"), capture("z_late.NEF"),
                                                                capture("undated.NEF")}));
    // Copies are added again, to the photos already there.
    EXPECT_EQ(second.virtualCopies, 1);
    // One copy from each merge, both attached to the same photo.
    EXPECT_EQ(masterNumber("SELECT COUNT(*) FROM photos WHERE master_id=" + std::to_string(masterIdOf("z_late.NEF"))),
              2);
    EXPECT_EQ(master->photoById(masterIdOf("z_late.NEF"))->rating, 3);
    EXPECT_EQ(masterNumber("SELECT COUNT(*) FROM photo_keywords"), 1);
}

TEST_F(CatalogSessionMerge, PhotoAlreadyInTheMasterIsLeftAlone) {
    PhotoRecord existing;
    existing.file_path = capture("a.NEF");
    existing.file_name = "a.NEF";
    existing.ext = "nef";
    // The master knows this path before the merge, with its own rating and settings, so each value
    // that must not change differs from the session's.
    const std::int64_t kept = master->addPhoto(existing).value_or(-1);
    ASSERT_TRUE(master->setRating(kept, 2));
    ASSERT_TRUE(master->setDevelopParams(kept, "{\"tone\":{\"exposure\":1},\"v\":1}"));

    const std::int64_t a = shoot("a.NEF", "2024-06-01T14:00:00", 5);
    ASSERT_TRUE(session->setDevelopParams(a, "{\"tone\":{\"exposure\":-2},\"v\":1}"));
    ASSERT_TRUE(session->recordImportDevelopBaseline(a, "{\"tone\":{\"exposure\":-2},\"v\":1}"));
    ASSERT_TRUE(session->assignKeywordsBatch({a}, {"Mariée"}));
    sessionSql("INSERT INTO stacks DEFAULT VALUES;");
    const std::int64_t copy = copyOf(a, "Recadrée");
    // Using the id as position puts the photo before its copy, since the copy was inserted later.
    sessionSql("UPDATE photos SET stack_id=1, stack_pos=id WHERE id IN (" + std::to_string(a) + "," +
               std::to_string(copy) + ");");

    const auto report = merge();
    ASSERT_TRUE(report.committed);
    EXPECT_EQ(report.imported, 0);
    EXPECT_EQ(report.duplicates, 1);
    EXPECT_EQ(report.duplicatePaths, std::vector<std::string>{capture("a.NEF")});
    EXPECT_EQ(report.virtualCopies, 1);
    EXPECT_EQ(report.stacksCreated, 0);  // the duplicate does not join; one member is no stack

    const auto photo = master->photoById(kept);
    EXPECT_EQ(photo->rating, 2);
    EXPECT_EQ(photo->develop_params, "{\"tone\":{\"exposure\":1},\"v\":1}");
    EXPECT_EQ(photo->stack_id, -1);
    // nullopt, not an empty object: the session's baseline was not recorded at all.
    EXPECT_EQ(master->importDevelopBaseline(kept), std::nullopt);
    EXPECT_TRUE(master->keywordPathsForPhoto(kept).empty());
    // The copy is still added and hangs on the photo the master already had.
    EXPECT_EQ(master->photoById(masterIdOf("a.NEF", true))->master_id, kept);
    EXPECT_EQ(master->photoCount(), 2);
}

TEST_F(CatalogSessionMerge, StacksKeepTheirNewMembersInOrder) {
    PhotoRecord taken;
    taken.file_path = capture("p2.NEF");
    taken.file_name = "p2.NEF";
    taken.ext = "nef";
    // p2 and p5 are put in the master first, which makes them duplicates in the merge.
    ASSERT_TRUE(master->addPhoto(taken));
    taken.file_path = capture("p5.NEF");
    taken.file_name = "p5.NEF";
    ASSERT_TRUE(master->addPhoto(taken));

    // Element 0 is unused, so that p[3] is the id of "p3.NEF".
    std::vector<std::int64_t> p(8, -1);
    for (int i = 1; i <= 7; ++i) {
        // p7 is listed before p6, so it gets the lower new id.
        const std::string at = i == 7 ? "2024-06-01T10:05:00" : "2024-06-01T10:0" + std::to_string(i) + ":30";
        // The times run 10:01:30, 10:02:30 and so on, with p7 at 10:05:00, between p4 and p5.
        p[std::size_t(i)] = shoot("p" + std::to_string(i) + ".NEF", at);
    }
    // Sets stack and position by SQL, which allows gaps and equal positions in the session.
    const auto stackOf = [&](int stack, int photo, int pos) {
        sessionSql("UPDATE photos SET stack_id=" + std::to_string(stack) + ", stack_pos=" + std::to_string(pos) +
                   " WHERE id=" + std::to_string(p[std::size_t(photo)]) + ";");
    };
    sessionSql("INSERT INTO stacks DEFAULT VALUES; INSERT INTO stacks DEFAULT VALUES; INSERT INTO stacks DEFAULT "
               "VALUES;");
    stackOf(1, 1, 2);  // three members, p2 a duplicate
    stackOf(1, 2, 0);
    stackOf(1, 3, 1);
    stackOf(2, 4, 0);  // two members, p5 a duplicate
    stackOf(2, 5, 1);
    stackOf(3, 6, 0);  // equal positions
    stackOf(3, 7, 0);

    const auto report = merge();
    ASSERT_TRUE(report.committed);
    EXPECT_EQ(report.imported, 5);
    EXPECT_EQ(report.duplicates, 2);
    // Stack 1 keeps p1 and p3, and stack 3 keeps p6 and p7. Stack 2 is left with p4 alone and is
    // not made.
    EXPECT_EQ(report.stacksCreated, 2);

    const auto photo = [&](const char* name) { return *master->photoById(masterIdOf(name)); };
    const PhotoRecord m1 = photo("p1.NEF"), m3 = photo("p3.NEF"), m6 = photo("p6.NEF"), m7 = photo("p7.NEF");
    ASSERT_NE(m1.stack_id, -1);
    EXPECT_EQ(m3.stack_id, m1.stack_id);
    EXPECT_EQ(m3.stack_pos, 0);  // session position 1 before 2
    // Positions are numbered again from 0 over the members that remain: 1 and 2 become 0 and 1.
    EXPECT_EQ(m1.stack_pos, 1);
    EXPECT_EQ(m1.stack_size, 2);
    EXPECT_EQ(photo("p2.NEF").stack_id, -1);
    EXPECT_EQ(photo("p4.NEF").stack_id, -1);
    // p6 and p7 have equal session positions, so the lower new id decides and p7 comes first.
    ASSERT_LT(m7.id, m6.id);
    EXPECT_EQ(m7.stack_pos, 0);
    EXPECT_EQ(m6.stack_pos, 1);
    // The cover is the member that ends up at position 0.
    EXPECT_EQ(masterNumber("SELECT cover_photo_id FROM stacks WHERE id=" + std::to_string(m1.stack_id)), m3.id);
    EXPECT_EQ(masterNumber("SELECT cover_photo_id FROM stacks WHERE id=" + std::to_string(m6.stack_id)), m7.id);
    EXPECT_EQ(masterNumber("SELECT COUNT(*) FROM stacks WHERE collapsed=1"), 2);
}

TEST_F(CatalogSessionMerge, LinkAlreadyPresentCountsOnce) {
    const std::int64_t a = shoot("a.NEF", "2024-06-01T14:00:00");
    // Two session keywords that name the same master keyword.
    sessionSql("INSERT INTO keywords(parent_id, name) VALUES(-1, 'Rome'), (-1, 'Rome ');"
               "INSERT INTO photo_keywords(photo_id, keyword_id) SELECT " +
               std::to_string(a) + ", id FROM keywords;");
    const auto report = merge();
    ASSERT_TRUE(report.committed);
    // The report counts both session links, while the table below holds a single row.
    EXPECT_EQ(report.keywordLinks, 2);
    EXPECT_EQ(masterNumber("SELECT COUNT(*) FROM photo_keywords"), 1);
    EXPECT_EQ(master->keywordPathsForPhoto(masterIdOf("a.NEF")), std::vector<std::string>{"Rome"});
}

// A photo whose rating, settings and texts cannot be written is a failure,
// and nothing of it stays in the master; the others go on.
TEST_F(CatalogSessionMerge, PhotoWhoseWorkCannotBeWrittenIsAFailure) {
    // The rating of 4 is what sets off the trigger below; b has 1 and passes.
    const std::int64_t refused = shoot("a.NEF", "2024-06-01T14:00:00", 4);
    shoot("b.NEF", "2024-06-01T15:00:00", 1);
    copyOf(refused, "Copie");
    // A TEMP trigger belongs to the connection that made it, so it acts because the merge writes
    // through the master's own connection. It fires on the update of the rating, when the photo's
    // row already exists, so the merge has to take that row out again.
    masterSql("CREATE TEMP TRIGGER refus BEFORE UPDATE OF rating ON photos WHEN NEW.rating = 4 "
              "BEGIN SELECT RAISE(ABORT, 'refus'); END;");
    const auto report = merge();
    // One refused photo does not stop the merge, which still commits the rest.
    EXPECT_TRUE(report.committed);
    EXPECT_EQ(report.imported, 1);
    EXPECT_EQ(report.failed, 1);
    // With its photo gone the copy has nothing to hang on. It is skipped and does not add to the
    // failures, which stay at 1.
    EXPECT_EQ(report.virtualCopies, 0);
    EXPECT_EQ(masterIdOf("a.NEF"), -999);
    EXPECT_EQ(master->photoById(masterIdOf("b.NEF"))->rating, 1);
    EXPECT_EQ(master->photoCount(), 1);
}

// A merge that does not commit leaves the master as it was, whatever its
// counts say.
TEST_F(CatalogSessionMerge, FailedMergeWritesNothing) {
    struct Case {
        const char* name;
        const char* sql;
        const char* error;
    };
    // The first case aborts in the middle of the merge, on the baseline insert. In the second each
    // statement succeeds: the trigger stores a reference to photo -5, which does not exist, and as
    // the constraint is deferred SQLite checks it at COMMIT.
    const Case cases[] = {
        {"baseline insert fails",
         "CREATE TEMP TRIGGER refus BEFORE INSERT ON import_develop_baselines BEGIN SELECT RAISE(ABORT, 'refus'); "
         "END;",
         "refus"},
        {"commit fails",
         "CREATE TABLE garde(photo_id INTEGER REFERENCES photos(id) DEFERRABLE INITIALLY DEFERRED);"
         "CREATE TRIGGER garde_pile AFTER INSERT ON stacks BEGIN INSERT INTO garde VALUES(-5); END;",
         "FOREIGN KEY constraint failed"},
    };
    const std::int64_t a = shoot("a.NEF", "2024-06-01T14:00:00");
    const std::int64_t b = shoot("b.NEF", "2024-06-01T15:00:00");
    // Gives the first case a baseline to insert; without one its trigger would not fire.
    ASSERT_TRUE(session->recordImportDevelopBaseline(a, "{}"));
    // Both photos form a stack, because the second case needs an insert into stacks.
    sessionSql("INSERT INTO stacks DEFAULT VALUES; UPDATE photos SET stack_id=1 WHERE id IN (" + std::to_string(a) +
               "," + std::to_string(b) + ");");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        master.reset();
        // The log and shared-memory files go along with the database, or an old log could be taken
        // for part of the new file. The master has to be closed first, as it is above.
        for (const std::string& f : {masterPath, masterPath + "-wal", masterPath + "-shm"}) fs::remove(f);
        master = Catalog::open(masterPath);
        ASSERT_TRUE(master);
        masterSql(c.sql);
        std::string error;
        const auto report = merge(&error);
        EXPECT_FALSE(report.committed);
        EXPECT_EQ(error, c.error);
        // The counts describe the work done before the failure, so a caller must look at committed
        // first.
        EXPECT_EQ(report.imported, 2);
        EXPECT_EQ(master->photoCount(), 0);
        EXPECT_EQ(masterNumber("SELECT COUNT(*) FROM stacks"), 0);
        EXPECT_EQ(masterNumber("SELECT COUNT(*) FROM import_develop_baselines"), 0);
    }
}

TEST_F(CatalogSessionMerge, RefusalsLeaveTheReportEmpty) {
    // SQLite's busy time-out counted rather than slept.
    testsupport::AttenteSqliteComptee attente;
    shoot("a.NEF", "2024-06-01T14:00:00");
    struct Case {
        const char* name;
        // A function rather than a reference, so that the suspension or the lock starts when its
        // case runs and not when the table is built.
        std::function<Catalog&(CatalogSessionMerge&)> target;
        const char* error;
    };
    // These three live outside the lambdas because the target, the suspension and the lock must
    // last until the merge has been tried.
    std::unique_ptr<Catalog> readOnly;
    std::shared_ptr<void> token;
    std::unique_ptr<RawDb> locker;
    // Each case prepares its own target. The suspended master is an ordinary writable catalogue
    // whose writes are held off while the token exists, and it gives the same message as the
    // read-only one.
    const Case cases[] = {
        {"into itself", [](CatalogSessionMerge& t) -> Catalog& { return *t.session; },
         "fusion impossible : la session et la cible sont le meme catalogue"},
        {"read-only master",
         [&](CatalogSessionMerge& t) -> Catalog& {
             readOnly = Catalog::openReadOnly(t.masterPath);
             return *readOnly;
         },
         "catalogue maitre en lecture seule : fusion refusee"},
        {"suspended master",
         [&](CatalogSessionMerge& t) -> Catalog& {
             token = t.master->suspendWritesForImport();
             return *t.master;
         },
         "catalogue maitre en lecture seule : fusion refusee"},
        {"master locked by another connection",
         [&](CatalogSessionMerge& t) -> Catalog& {
             locker = std::make_unique<RawDb>(t.masterPath);
             EXPECT_TRUE(locker->exec("BEGIN IMMEDIATE;"));
             return *t.master;
         },
         "database is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        Catalog& target = c.target(*this);
        const auto report = session->mergeInto(target, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(report.committed);
        // All three are zero: a refusal comes before any photo is counted.
        EXPECT_EQ(report.imported + report.duplicates + report.failed, 0);
        // Lifted after each case. A suspension left in place would give the locked master the
        // read-only message instead.
        token.reset();
        locker.reset();
    }
    EXPECT_EQ(master->photoCount(), 0);
    EXPECT_EQ(session->photoCount(), 1);
}

// Each merge holds one catalogue's lock at a time: two merges in opposite
// directions on two threads cannot wait on each other.
TEST_F(CatalogSessionMerge, OppositeMergesOnTwoThreadsBothFinish) {
    // All have the same capture time; the names alone make the paths different.
    for (int i = 0; i < 20; ++i) shoot("s" + std::to_string(i) + ".NEF", "2024-06-01T10:00:00");
    for (int i = 0; i < 20; ++i) {
        PhotoRecord r;
        r.file_path = "/Photos/m" + std::to_string(i) + ".NEF";
        r.file_name = "m" + std::to_string(i) + ".NEF";
        r.ext = "nef";
        ASSERT_TRUE(master->addPhoto(r));
    }
    // Each thread writes one report of its own, and both are read after the joins, so they need no
    // lock.
    Catalog::SessionMergeReport toMaster, toSession;
    std::thread one([&] { toMaster = session->mergeInto(*master); });
    std::thread two([&] { toSession = master->mergeInto(*session); });
    one.join();
    two.join();
    EXPECT_TRUE(toMaster.committed);
    EXPECT_TRUE(toSession.committed);
    // Whichever ran first, the master's own photos are new to the session and
    // the session's own photos, if they came back, are duplicates there.
    EXPECT_EQ(toSession.imported, 20);
    // If the session was merged first, the master already has 40 photos, and going back 20 are new
    // and 20 are duplicates. If the master went first, there are no duplicates. Another number
    // would mean that one merge saw the other half done.
    EXPECT_TRUE(toSession.duplicates == 0 || toSession.duplicates == 20) << toSession.duplicates;
    EXPECT_EQ(toMaster.imported, 20);
    // Each side ends with its own 20 and the other's 20, whichever merge ran first.
    EXPECT_EQ(master->photoCount(), 40);
    EXPECT_EQ(session->photoCount(), 40);
}

}  // namespace
}  // namespace vantorel
