/*
 * Checks the three ways to open a catalogue file (normal, read-only, existing file for import) and
 * the code, message or notice each gives when something is wrong. Apart from the URI test, each
 * test works in its own temporary directory, where it builds a file, alters it by raw SQL or by
 * bytes, then opens it. Refusal texts are mostly compared whole, so rewording one in the catalogue
 * means changing it here too. Inner blocks close a connection before the next opening, because
 * SQLite normally folds the WAL into the main file when the last connection closes. The recovery
 * set tests at the end go through the same entry points, but with a sealed binding beside the
 * catalogue.
 */
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "tests/catalog/catalog_test_access.h"
#include "catalog/resources/resource_files.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using testsupport::RawDb;
using testsupport::TempDir;

// The import path has two general refusals: this one for a target that is missing, a folder or a
// symbolic link, and the next for a regular file whose content or schema version does not fit.
constexpr const char* kOpenTestTargetRefused = "cible absente, irreguliere ou alias symbolique";
constexpr const char* kOpenTestUnconfirmed = "identite, integrite ou schema Ardelune courant non confirme";

// Gives the first column of the first row as text, so numbers compare as "1" or "5". A statement
// that fails or has no row gives "", which then shows up as a mismatch. The query must not yield
// NULL in that column.
std::string openPragmaText(Catalog& cat, const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(CatalogTestAccess::db(cat), sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        // The text belongs to the statement, so it is copied into `out` before the finalize below
        // frees it.
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    // Runs on the failure path too; finalizing a null statement does nothing.
    sqlite3_finalize(st);
    return out;
}

// A small library at the current schema, closed (its WAL checkpointed away).
std::string openSmallLibrary(const TempDir& dir, const std::string& name) {
    testsupport::SyntheticLibrary shape;
    // Enough rows to take the file past the 40 pages that the damage test asserts before it zeroes
    // some near the end.
    shape.photos = 600;
    shape.folders = 6;
    shape.keywordLinks = 200;
    shape.stacks = 10;
    std::string error;
    const std::string path = dir.file(name);
    // A non-fatal check, because the ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(testsupport::generateCatalog(path, shape, &error)) << error;
    return path;
}

TEST(CatalogOpen, NewFileOpensInWalWithForeignKeys) {
    TempDir dir;
    // Starts at a wrong value, so that None below proves the opening wrote it.
    OpenError code = OpenError::Corrupt;
    std::string error;
    auto cat = Catalog::open(dir.file("neuf.vtcat"), &error, &code);
    ASSERT_TRUE(cat) << error;
    EXPECT_EQ(code, OpenError::None);
    EXPECT_EQ(openPragmaText(*cat, "PRAGMA journal_mode;"), "wal");
    EXPECT_EQ(openPragmaText(*cat, "PRAGMA foreign_keys;"), "1");
    EXPECT_EQ(openPragmaText(*cat, "PRAGMA busy_timeout;"), std::to_string(Catalog::kBusyTimeoutMs));
    EXPECT_FALSE(cat->isReadOnly());
    EXPECT_FALSE(cat->isSessionMode());
    EXPECT_FALSE(cat->catalogResources());
    EXPECT_TRUE(cat->checkIntegrity());
    // The method returns true when it refuses, so false means that writing is allowed.
    EXPECT_FALSE(cat->refuseIfReadOnly(&error));
}

TEST(CatalogOpen, DamagedFilesGiveTheirMessageAndCode) {
    TempDir dir;
    struct Case {
        const char* name;
        OpenError code;
        std::string message;  // exact text; the path is put in where « » stand
    };
    const std::string library = openSmallLibrary(dir, "modele.vtcat");
    const auto fileSize = fs::file_size(library);
    // Makes sure that the page chosen for zeroing below lies far from the header: with at least 40
    // pages, the first one touched is 34 or later.
    ASSERT_GT(fileSize, 40u * 4096u);

    const std::string text = dir.file("notes.vtcat");
    ASSERT_TRUE(testsupport::writeFile(text, "Ceci est un texte, pas un catalogue.\n", nullptr));
    const std::string zeroedHeader = dir.file("entete-nulle.vtcat");
    fs::copy_file(library, zeroedHeader);
    ASSERT_TRUE(testsupport::zeroPages(zeroedHeader, 1, 1, nullptr));
    const std::string zeroedPages = dir.file("pages-nulles.vtcat");
    fs::copy_file(library, zeroedPages);
    // Page 1 stays intact, so the file still passes for a database and the damage is found only by
    // the integrity check. That is what separates Corrupt from the NotACatalogue given for a
    // zeroed header.
    ASSERT_TRUE(testsupport::zeroPages(zeroedPages, int(fileSize / 4096) - 6, 4, nullptr));
    const std::string truncated = dir.file("tronque.vtcat");
    fs::copy_file(library, truncated);
    ASSERT_TRUE(testsupport::truncateFile(truncated, fileSize / 2, nullptr));
    const std::string folder = dir.file("dossier.vtcat");
    fs::create_directory(folder);
    const std::string missingParent = dir.file("absent/c.vtcat");

    auto corrupt = [](const std::string& p) {
        return "le catalogue « " + p +
               " » est corrompu (quick_check en echec) ; ouvrez-le en lecture seule ou reparez-le, ou restaurez "
               "une sauvegarde";
    };
    const Case cases[] = {
        {"text file", OpenError::NotACatalogue, "file is not a database"},
        {"zeroed header page", OpenError::NotACatalogue, "file is not a database"},
        {"zeroed pages", OpenError::Corrupt, corrupt(zeroedPages)},
        // The header's page count exceeds the file: SQLite refuses it at once.
        {"truncated", OpenError::NotACatalogue, "database disk image is malformed"},
        {"folder", OpenError::OpenFailed,
         "impossible d'ouvrir le catalogue « " + folder + " » : unable to open database file"},
        {"missing folder", OpenError::OpenFailed,
         "impossible d'ouvrir le catalogue « " + missingParent + " » : unable to open database file"},
    };
    // Matched with `cases` by position: a new row needs its path at the same index here.
    const std::string paths[] = {text, zeroedHeader, zeroedPages, truncated, folder, missingParent};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string error;
        // Set afresh to None for each row, so a refusal that forgot to report its code would fail
        // the test.
        OpenError code = OpenError::None;
        EXPECT_FALSE(Catalog::open(paths[i], &error, &code));
        EXPECT_EQ(code, cases[i].code);
        EXPECT_EQ(error, cases[i].message);
    }
    // The damaged file is still there for read-only viewing or repair.
    std::string error;
    // Read-only opening accepts the same file that the normal opening refused as corrupt; the
    // damage then shows when integrity is asked for.
    auto viewer = Catalog::openReadOnly(zeroedPages, &error);
    ASSERT_TRUE(viewer) << error;
    EXPECT_FALSE(viewer->checkIntegrity());
}

TEST(CatalogOpen, ImportTargetMustBeARegularCurrentCatalogue) {
    TempDir dir;
    const std::string library = openSmallLibrary(dir, "bibliotheque.vtcat");
    const std::string link = dir.file("lien.vtcat");
    // The link leads to a valid catalogue, so the refusal can only come from the link itself.
    fs::create_symlink(library, link);
    const std::string old = dir.file("ancien.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(old, 19, nullptr));
    const std::string noTitle = dir.file("sans-titre.vtcat");
    fs::copy_file(library, noTitle);
    {
        RawDb db(noTitle);
        // The recorded schema version stays current, so only the check of the columns can refuse
        // this file. The block closes the raw connection before the catalogue is opened.
        ASSERT_TRUE(db.exec("ALTER TABLE photos DROP COLUMN title;"));
    }
    // A Lightroom catalogue when the test material holds one (the row is
    // then left out and the test reported skipped).
    const std::string lrcat = std::string(ARL_TESTDATA_DIR) + "/catalogs/lrcat5_test_catalog_1.lrcat";
    const bool avecLightroom = fs::exists(lrcat);
    // The path is named even when nothing is copied to it. The loop compares against it to leave
    // the row out; otherwise the missing file would give the other message.
    const std::string lightroom = dir.file("catalogue.lrcat");
    if (avecLightroom) fs::copy_file(lrcat, lightroom);
    const std::string text = dir.file("texte.vtcat");
    ASSERT_TRUE(testsupport::writeFile(text, "pas un catalogue", nullptr));

    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"symbolic link to a valid catalogue", link, kOpenTestTargetRefused},
        {"missing file", dir.file("absent.vtcat"), kOpenTestTargetRefused},
        {"folder", dir.path().string(), kOpenTestTargetRefused},
        {"older schema", old, kOpenTestUnconfirmed},
        {"Lightroom catalogue", lightroom, kOpenTestUnconfirmed},
        {"text file", text, kOpenTestUnconfirmed},
        {"photo column missing", noTitle, "colonnes du catalogue Ardelune absentes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path == lightroom && !avecLightroom) continue;
        // Asking for write access must not change the verdict or its text.
        for (const bool writable : {true, false}) {
            std::string error;
            EXPECT_FALSE(Catalog::openExistingForImport(c.path, writable, &error));
            EXPECT_EQ(error, c.message);
        }
    }
    // Never migrated or altered.
    RawDb db(old, SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.integer("SELECT MAX(version) FROM schema_migrations;"), 19);
    // Placed last so that all the other rows have been checked before the test is reported as
    // skipped.
    if (!avecLightroom) GTEST_SKIP() << "test material absent, Lightroom row untested: " << lrcat;
}

TEST(CatalogOpen, ImportTargetOpensWritableOrReadOnly) {
    TempDir dir;
    const std::string library = openSmallLibrary(dir, "bibliotheque.vtcat");
    std::string error;
    {
        auto cat = Catalog::openExistingForImport(library, true, &error);
        ASSERT_TRUE(cat) << error;
        // The catalogue reports the resolved path, which differs from the one given when the
        // temporary directory is itself reached through a link.
        EXPECT_EQ(cat->catalogPath(), fs::canonical(library).string());
        EXPECT_FALSE(cat->isReadOnly());
        EXPECT_EQ(openPragmaText(*cat, "PRAGMA foreign_keys;"), "1");
        // This value is the witness for the read-only half: the refused update below tries to set
        // 0, and 5 must still be read afterwards.
        EXPECT_TRUE(cat->exec("UPDATE photos SET rating=5 WHERE id=1;", &error)) << error;
    }
    // Opened once the writable connection has been closed by the end of its block, so the rating
    // is read back from the file and not from a shared connection.
    auto cat = Catalog::openExistingForImport(library, false, &error);
    ASSERT_TRUE(cat) << error;
    EXPECT_TRUE(cat->isReadOnly());
    EXPECT_TRUE(cat->refuseIfReadOnly(&error));
    EXPECT_EQ(error, kRefusLectureSeule);
    EXPECT_FALSE(cat->exec("UPDATE photos SET rating=0 WHERE id=1;", &error));
    EXPECT_EQ(openPragmaText(*cat, "SELECT rating FROM photos WHERE id=1;"), "5");
}

TEST(CatalogOpen, KeptJournalsOutliveTheConnection) {
    TempDir dir;
    const std::string library = openSmallLibrary(dir, "bibliotheque.vtcat");
    // The plain case runs first and leaves no WAL behind, so the file found in the second round
    // comes from that round.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        std::string error;
        {
            auto cat = Catalog::openExistingForImport(library, true, &error, keep);
            ASSERT_TRUE(cat) << error;
            EXPECT_EQ(cat->keepsJournals(), keep);
            // A write is needed for there to be a WAL whose fate can be checked.
            ASSERT_TRUE(cat->exec("UPDATE photos SET rating=3 WHERE id=2;", &error)) << error;
        }
        // SQLite removes the WAL when the last connection closes properly; with `keep` it has to
        // survive the end of the block above.
        EXPECT_EQ(fs::exists(library + "-wal"), keep);
    }
}

TEST(CatalogOpen, ReadOnlyOpeningReadsTheWalAndNeverMigrates) {
    TempDir dir;
    const std::string path = dir.file("c.vtcat");
    ASSERT_TRUE(Catalog::open(path));  // closing checkpoints the schema into the main file
    // Stays open to the end of the test: closing it would move the row into the main file, and the
    // reader would no longer have to look in the WAL.
    auto writer = Catalog::open(path);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->exec("INSERT INTO photos(file_path, file_name, ext) VALUES('/p/a.NEF','a.NEF','NEF');"));
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);

    std::string error;
    auto viewer = Catalog::openReadOnly(path, &error);
    ASSERT_TRUE(viewer) << error;
    // The row is still only in the WAL file, live writer alongside.
    EXPECT_EQ(openPragmaText(*viewer, "SELECT COUNT(*) FROM photos;"), "1");
    // An empty notice means that nothing was missed in reading; the next test shows the opposite
    // case.
    EXPECT_EQ(viewer->readNoticeText(), "");
    EXPECT_TRUE(viewer->refuseIfReadOnly(&error));
    EXPECT_EQ(error, kRefusLectureSeule);
    // A maintenance call is refused like a write: it reports 0 and gives the read-only text as its
    // error.
    EXPECT_EQ(viewer->vacuumParamBlobs(&error), 0);
    EXPECT_EQ(error, kRefusLectureSeule);
    // A later commit is seen by the same reader.
    ASSERT_TRUE(writer->exec("INSERT INTO photos(file_path, file_name, ext) VALUES('/p/b.NEF','b.NEF','NEF');"));
    EXPECT_EQ(openPragmaText(*viewer, "SELECT COUNT(*) FROM photos;"), "2");

    const std::string old = dir.file("v10.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(old, 10, nullptr));
    auto oldViewer = Catalog::openReadOnly(old, &error);
    ASSERT_TRUE(oldViewer) << error;
    // Still version 10 after the opening: the file is read as it stands, where an import opening
    // would refuse an older schema.
    EXPECT_EQ(oldViewer->schemaVersion(), 10);
    EXPECT_EQ(oldViewer->readNoticeText(), "");

    // A missing file is an error here, whereas a normal opening creates the catalogue.
    EXPECT_FALSE(Catalog::openReadOnly(dir.file("absent.vtcat"), &error));
    EXPECT_EQ(error, "ouverture en lecture seule impossible : unable to open database file");
}

TEST(CatalogOpen, ReadOnlyOpeningSaysWhenTheWalCannotBeRead) {
    TempDir dir;
    const std::string path = dir.file("c.vtcat");
    ASSERT_TRUE(Catalog::open(path));
    // A writer holding the file exclusively: its WAL index is private, so no
    // other connection can read the WAL it fills.
    RawDb writer(path);
    // The locking mode must be set first: SQLite keeps the WAL index in the connection's own
    // memory, instead of a shared file, only if exclusive locking is on before the WAL is first
    // used.
    ASSERT_TRUE(writer.exec("PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL;"));
    ASSERT_TRUE(writer.exec("INSERT INTO photos(file_path, file_name, ext) VALUES('/p/a.NEF','a.NEF','NEF');"));
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);

    std::string error;
    auto viewer = Catalog::openReadOnly(path, &error);
    ASSERT_TRUE(viewer) << error;
    // The inserted row exists only in the WAL, so a reader limited to the main file counts 0. The
    // opening still succeeds, and the notice below is what tells the user that changes may be
    // missing.
    EXPECT_EQ(openPragmaText(*viewer, "SELECT COUNT(*) FROM photos;"), "0");
    EXPECT_EQ(viewer->readNoticeText(),
              "catalogue lu sans son journal WAL : les dernières modifications peuvent manquer");
}

TEST(CatalogOpen, FailedCreationRemovesWhatItMade) {
    TempDir dir;
    const std::string fresh = dir.file("new.vtcat");
    const std::string foreign = dir.file("foreign.vtcat");
    // 4096 bytes that do not start with the SQLite header, so the file is refused for its content.
    const std::string foreignBytes(4096, 'x');
    ASSERT_TRUE(testsupport::writeFile(foreign, foreignBytes, nullptr));

    // A file-size limit of 0 makes every write fail as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises this signal, which ends the process by default. Once it is
    // ignored, the write fails with an error that the catalogue can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = saved;
    // Only the soft limit is lowered; the hard one stays as it was, so the process may raise the
    // limit again.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    std::string error;
    OpenError code = OpenError::None;
    // The limit applies to the whole process, so the two results are only stored here and checked
    // once it is lifted. An assertion that returned early would leave every later write failing.
    auto created = Catalog::open(fresh, &error, &code);
    OpenError foreignCode = OpenError::None;
    auto other = Catalog::open(foreign, nullptr, &foreignCode);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit, so that no write can meet the default action while the limit is
    // still 0.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(created);
    EXPECT_NE(code, OpenError::None);
    EXPECT_FALSE(error.empty());
    // The empty suffix stands for the main file; the others are the side files SQLite may create
    // next to it.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(fresh + suffix)) << suffix;
    // A file that was there before the call is never removed.
    EXPECT_FALSE(other);
    EXPECT_EQ(foreignCode, OpenError::NotACatalogue);
    ASSERT_TRUE(fs::exists(foreign));
    EXPECT_EQ(fs::file_size(foreign), foreignBytes.size());

    // Without the limit the same path is created and stays.
    EXPECT_TRUE(Catalog::open(fresh, &error)) << error;
    EXPECT_TRUE(fs::exists(fresh));
}

TEST(CatalogOpen, RefusedBindFailsTheWriteWithSqliteMessage) {
    TempDir dir;
    auto cat = Catalog::open(dir.file("c.vtcat"));
    ASSERT_TRUE(cat);
    PhotoRecord r;
    r.file_path = "/photos/a.nef";
    r.file_name = "a.nef";
    r.ext = "nef";
    std::string error;
    const auto id = cat->addPhoto(r, &error);
    ASSERT_TRUE(id) << error;
    // Gives the label a known value, so that a later loss can be seen.
    ASSERT_TRUE(cat->setColorLabel(*id, "Rouge"));

    // Texts over the connection's length limit: SQLite refuses the bind.
    sqlite3_limit(CatalogTestAccess::db(*cat), SQLITE_LIMIT_LENGTH, 64);
    // 100 characters against a limit of 64. A parameter whose bind failed stays NULL in SQLite, so
    // running the update anyway would erase the label instead of keeping "Rouge".
    EXPECT_FALSE(cat->setColorLabel(*id, std::string(100, 'v')));
    // The path comes to 112 characters (8 + 100 + 4), and the insert must fail with SQLite's own
    // message.
    r.file_path = "/photos/" + std::string(100, 'b') + ".nef";
    EXPECT_FALSE(cat->addPhoto(r, &error));
    EXPECT_EQ(error, "string or blob too big");
    // Raised again so that the reads below are not held to 64 bytes.
    sqlite3_limit(CatalogTestAccess::db(*cat), SQLITE_LIMIT_LENGTH, 1000000);
    const auto photo = cat->photoById(*id);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->color_label, "Rouge");  // not replaced by NULL
    // The refused insert added no row, so the first photo is still the only one.
    EXPECT_EQ(cat->photoCount(), 1);
}

TEST(CatalogOpen, ImportSuspensionWinsOverReadOnly) {
    TempDir dir;
    const std::string path = dir.file("c.vtcat");
    auto cat = Catalog::open(path);
    ASSERT_TRUE(cat);
    auto viewer = Catalog::openReadOnly(path);
    ASSERT_TRUE(viewer);
    // Runs on a writable and a read-only catalogue. Both must give the suspension text, although
    // the second has a reason of its own to refuse.
    for (Catalog* c : {cat.get(), viewer.get()}) {
        CatalogTestAccess::suspendre(*c);
        std::string error;
        EXPECT_TRUE(c->refuseIfReadOnly(&error));
        EXPECT_EQ(error, kRefusImportSuspendu);
        // The message is optional: with a null pointer the refusal is still returned.
        EXPECT_TRUE(c->refuseIfReadOnly(nullptr));
        CatalogTestAccess::reprendre(*c);
    }
    // Once the suspension is lifted, the writable catalogue accepts writes again.
    EXPECT_FALSE(cat->refuseIfReadOnly(nullptr));
}

TEST(CatalogOpen, SessionCatalogueIsRootedAtItsFolder) {
    TempDir dir;
    fs::create_directories(dir.path() / "carte" / "session");
    const std::string path = (dir.path() / "carte" / "session" / "s.vtcat").string();
    {
        auto cat = Catalog::open(path);
        ASSERT_TRUE(cat);
        EXPECT_FALSE(cat->isSessionMode());
        // The value 1 in `user_version` marks a session catalogue. It is written after the check
        // above and takes effect for the openings below, each of which starts from the closed
        // file.
        ASSERT_TRUE(cat->exec("PRAGMA user_version=1;"));
    }
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        std::string error;
        // One round for each way of opening, since all three must recognise the session and find
        // its root.
        auto cat = mode == 0   ? Catalog::open(path, &error)
                   : mode == 1 ? Catalog::openReadOnly(path, &error)
                               : Catalog::openExistingForImport(path, true, &error);
        ASSERT_TRUE(cat) << error;
        EXPECT_TRUE(cat->isSessionMode());
        // With no recovery binding, the root is the folder that holds the catalogue file.
        EXPECT_EQ(cat->sessionRootPath(), (dir.path() / "carte" / "session").string());
    }
}

TEST(CatalogOpen, FileUri) {
    struct Case {
        const char* path;
        const char* query;
        const char* uri;
    };
    // Slashes, letters, digits, "-", "_" and "." stay as they are; other bytes are escaped one by
    // one, so "É", two bytes in UTF-8, becomes %C3%89. A null and an empty query both leave out
    // the "?", while a "?" in the path becomes %3F so that it does not start the query.
    const Case cases[] = {
        {"/tmp/a b#1.vtcat", "mode=ro", "file:/tmp/a%20b%231.vtcat?mode=ro"},
        {"/Users/~moi/Été.vtcat", "immutable=1&mode=ro", "file:/Users/%7Emoi/%C3%89t%C3%A9.vtcat?immutable=1&mode=ro"},
        {"/a/b-c_d.e", nullptr, "file:/a/b-c_d.e"},
        {"rel?x=1%", "", "file:rel%3Fx%3D1%25"},
    };
    for (const Case& c : cases) EXPECT_EQ(sqliteFileUri(c.path, c.query), c.uri) << c.path;
}

TEST(CatalogOpen, ReadOnlyOpeningFollowsAPathWithReservedCharacters) {
    TempDir dir;
    // Left bare in a URI, "#" would start a fragment and "?" the query, cutting the name short,
    // and the reader would look for another file.
    const std::string path = dir.file("Été #2 ?.vtcat");
    ASSERT_TRUE(Catalog::open(path));
    std::string error;
    auto viewer = Catalog::openReadOnly(path, &error);
    ASSERT_TRUE(viewer) << error;
    EXPECT_EQ(viewer->schemaVersion(), Catalog::kSchemaVersion);
}

// Catalogues restored from a recovery set open through the import path. The
// set holds no resource: its binding file and sealed marker suffice here.
class CatalogRecoverySet : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(setDir); }
    // Writes the binding, then the marker holding the SHA-256 of those same bytes, so a change to
    // the binding text after sealing would no longer match. The root is put into the JSON as it is
    // and must therefore contain nothing that needs escaping, such as a quote or a backslash.
    void seal(const std::string& sourceOriginalRoot) {
        const std::string binding =
            "{\n  \"archiveProof\": {\n    \"resources\": []\n  },\n  \"complete\": true,\n"
            "  \"externalResources\": [],\n  \"format\": \"ardelune-resource-context-v1\",\n"
            "  \"occurrences\": [],\n  \"sourceOriginalRoot\": \"" +
            sourceOriginalRoot + "\"\n}";
        ASSERT_TRUE(testsupport::writeFile((setDir / "ressources-liaison.json").string(), binding, nullptr));
        ASSERT_TRUE(testsupport::writeFile((setDir / "COMPLETE").string(),
                                           "{\"format\":\"ardelune-resource-context-complete-v1\","
                                           "\"initialCatalogueSha256\":\"\",\"manifestSha256\":\"" +
                                               resources::sha256(binding) + "\"}",
                                           nullptr));
    }
    // Makes the catalogue inside the set at the given schema version. The session mark is set
    // through a raw connection that closes before any test opens the file.
    void writeCatalogue(int version, bool session = false) {
        ASSERT_TRUE(testsupport::createCatalogAtVersion(catalogue(), version, nullptr));
        if (session) {
            RawDb db(catalogue());
            ASSERT_TRUE(db.exec("PRAGMA user_version=1;"));
        }
    }
    std::string catalogue() const { return (setDir / "catalogue.vtcat").string(); }

    TempDir dir;
    // Must stay below `dir`, from which it is initialised.
    fs::path setDir = dir.path() / "Bibliotheque.ar-recovery";
};

TEST_F(CatalogRecoverySet, CurrentCatalogueOpensWithItsBindingAndWithoutMigrating) {
    seal("/Volumes/Carte/DCIM");
    writeCatalogue(20, true);
    std::string error;
    OpenError code = OpenError::Corrupt;  // left as the caller set it
    // The folder of the set is given here, not the file in it; the opening finds the catalogue
    // inside, as `catalogPath` confirms below.
    auto cat = Catalog::open(setDir.string(), &error, &code);
    ASSERT_TRUE(cat) << error;
    EXPECT_EQ(code, OpenError::Corrupt);
    ASSERT_TRUE(cat->catalogResources());
    EXPECT_EQ(cat->catalogPath(), catalogue());
    EXPECT_FALSE(cat->isReadOnly());
    EXPECT_TRUE(cat->isSessionMode());
    // The root comes from the binding and not from the folder that holds the catalogue, unlike a
    // session without a recovery set.
    EXPECT_EQ(cat->sessionRootPath(), "/Volumes/Carte/DCIM");
    // Read-only opening keeps the binding and reads through locks, not immutably.
    auto viewer = Catalog::openReadOnly(catalogue(), &error);
    ASSERT_TRUE(viewer) << error;
    EXPECT_TRUE(viewer->catalogResources());
}

TEST_F(CatalogRecoverySet, OlderCatalogueIsRefusedNotMigrated) {
    seal("");
    writeCatalogue(19);
    std::string error;
    OpenError code = OpenError::Corrupt;
    // Inside a recovery set, the normal opening gives the same refusal as the import path and
    // leaves the caller's code alone.
    EXPECT_FALSE(Catalog::open(catalogue(), &error, &code));
    EXPECT_EQ(error, kOpenTestUnconfirmed);
    EXPECT_EQ(code, OpenError::Corrupt);
    RawDb db(catalogue(), SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.integer("SELECT MAX(version) FROM schema_migrations;"), 19);
}

TEST_F(CatalogRecoverySet, BrokenSetOrUnprovenSessionIsRefused) {
    writeCatalogue(20, true);
    // The seal itself is valid; only the root is empty, so this refusal is about the session and
    // not about a broken set.
    seal("");
    std::string error;
    // A session restored without the card's root has no proven provenance.
    EXPECT_FALSE(Catalog::open(catalogue(), &error));
    EXPECT_EQ(error, "Original de la carte modifié ou provenance non prouvée");
    EXPECT_FALSE(Catalog::openReadOnly(catalogue(), &error));
    EXPECT_EQ(error, "Original de la carte modifié ou provenance non prouvée");

    // The catalogue and the binding remain, but without the marker the set no longer counts as
    // complete.
    fs::remove(setDir / "COMPLETE");
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        OpenError code = OpenError::Corrupt;
        // Cleared in each round so that every way of opening has to write the message itself. Only
        // the first is given `code`, and it must leave it as set.
        error.clear();
        auto cat = mode == 0   ? Catalog::open(catalogue(), &error, &code)
                   : mode == 1 ? Catalog::openReadOnly(catalogue(), &error)
                               : Catalog::openExistingForImport(catalogue(), false, &error);
        EXPECT_FALSE(cat);
        EXPECT_EQ(error, "Lien ou ressource restaurée absente");
        EXPECT_EQ(code, OpenError::Corrupt);
    }
}

}  // namespace
}  // namespace vantorel
