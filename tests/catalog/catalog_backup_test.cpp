/*
 * Checks how a catalogue is copied, fingerprinted, restored and reopened for recovery, using real
 * SQLite files in temporary folders. Most tests generate a small library, take its logical digest,
 * act on it and compare digests again, so equality means the same content rather than the same
 * bytes. Refusals are compared with their exact message, which shows which check stopped the
 * operation. Raw connections and the test access class create states that the catalogue's own
 * interface is not used for, such as a commit landing in the middle of a copy.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/catalog_backup.h"
#include "catalog/resources/resource_files.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/octets_fichier.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using testsupport::RawDb;
using testsupport::TempDir;

constexpr const char* kBackupTestExists = "archive deja presente ou creation exclusive impossible";
constexpr const char* kBackupTestParent = "parent d'archive absent ou alias symbolique";
// One text for several causes: a read-only target, a suspended target, and a snapshot file
// replaced on disk all end in this refusal.
constexpr const char* kBackupTestRights = "Identité ou droits du snapshot de restauration invalides";

// A small library at the current schema, closed (its WAL checkpointed away).
std::string backupTestLibrary(const TempDir& dir, const std::string& name, int photos = 300) {
    // Small fixed counts; tests that need more or fewer pages vary the number of photos alone. The
    // check below is an EXPECT because GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value.
    testsupport::SyntheticLibrary shape;
    shape.photos = photos;
    shape.folders = 4;
    shape.keywordLinks = 100;
    shape.keywords = 20;
    shape.stacks = 5;
    std::string error;
    const std::string path = dir.file(name);
    EXPECT_TRUE(testsupport::generateCatalog(path, shape, &error)) << error;
    return path;
}

std::string backupTestBytes(const std::string& path) { return testsupport::octetsDuFichier(path); }

// Opens its own read-only connection, so it reports what a newcomer would read from the file and
// not the view of a handle already in use. A failed opening gives an empty text, which cannot
// equal a real digest of 64 characters.
std::string backupTestDigest(const std::string& path) {
    auto cat = Catalog::openReadOnly(path);
    return cat ? cat->logicalDataDigest() : std::string();
}

TEST(CatalogBackup, CopyHoldsTheSameLogicalContentInAPrivateFile) {
    TempDir dir;
    const std::string library = backupTestLibrary(dir, "bibliotheque.vtcat");
    std::string error;
    auto writer = Catalog::open(library, &error);
    ASSERT_TRUE(writer) << error;
    // Committed but still only in the WAL: the online backup must carry it.
    ASSERT_TRUE(writer->exec("UPDATE photos SET rating=5, title='dernier' WHERE id=7;", &error)) << error;
    const std::string digest = writer->logicalDataDigest(&error);
    ASSERT_EQ(digest.size(), 64u) << error;

    const std::string archive = dir.file("archive.vtcat");
    ASSERT_TRUE(writer->backupTo(archive, &error)) << error;
    EXPECT_TRUE(error.empty());
    // lstat describes the entry itself, so a link in place of the archive would not pass on its
    // target's mode.
    struct ::stat st {};
    ASSERT_EQ(::lstat(archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(backupTestDigest(archive), digest);
    // Opened for writing this time: the archive must be a usable catalogue and not just readable.
    auto reopened = Catalog::open(archive, &error);
    ASSERT_TRUE(reopened) << error;
    EXPECT_TRUE(reopened->checkIntegrity());

    // A read-only (immutable) connection is backed up as well.
    auto viewer = Catalog::openReadOnly(library, &error);
    ASSERT_TRUE(viewer) << error;
    const std::string second = dir.file("archive-lecture.vtcat");
    ASSERT_TRUE(viewer->backupTo(second, &error)) << error;
    EXPECT_EQ(backupTestDigest(second), viewer->logicalDataDigest());
}

TEST(CatalogBackup, NeverOverwritesOrFollowsWhatIsAlreadyThere) {
    TempDir dir;
    const std::string library = backupTestLibrary(dir, "bibliotheque.vtcat", 50);
    auto cat = Catalog::open(library);
    ASSERT_TRUE(cat);

    const std::string existing = dir.file("precieux.vtcat");
    ASSERT_TRUE(testsupport::writeFile(existing, "ancienne sauvegarde", nullptr));
    // A check that follows links would see nothing here, and creating the file through the link
    // would write to its target. Refusal therefore has to look at the entry itself.
    const std::string dangling = dir.file("lien-pendant.vtcat");
    fs::create_symlink(dir.file("cible-absente.vtcat"), dangling);
    const std::string linkToLibrary = dir.file("lien-bibliotheque.vtcat");
    fs::create_symlink(library, linkToLibrary);
    // Raw bytes rather than a digest, to catch a rewrite that would leave the content equal.
    const std::string libraryBytes = backupTestBytes(library);

    // The last destination is the source library itself, which must be refused like any other
    // existing file.
    for (const std::string& dest : {existing, dangling, linkToLibrary, library}) {
        SCOPED_TRACE(dest);
        std::string error;
        EXPECT_FALSE(cat->backupTo(dest, &error));
        EXPECT_EQ(error, kBackupTestExists);
    }
    EXPECT_EQ(backupTestBytes(existing), "ancienne sauvegarde");
    EXPECT_FALSE(fs::exists(dir.file("cible-absente.vtcat")));
    EXPECT_EQ(backupTestBytes(library), libraryBytes);
}

TEST(CatalogBackup, ParentFolderIsResolvedOrRefused) {
    TempDir dir;
    const std::string library = backupTestLibrary(dir, "bibliotheque.vtcat", 20);
    auto cat = Catalog::open(library);
    ASSERT_TRUE(cat);
    // Builds reel/sous plus two links: "alias" points to reel, "alias-sous" straight to reel/sous.
    // The first can appear higher in a path, the second as the immediate parent.
    fs::create_directories(dir.path() / "reel" / "sous");
    fs::create_directory_symlink(dir.path() / "reel", dir.path() / "alias");
    fs::create_directory_symlink(dir.path() / "reel" / "sous", dir.path() / "alias-sous");

    struct Case {
        const char* name;
        std::string dest;
        bool ok;
        std::string landsAt;  // where the copy must appear
    };
    // What counts is the folder that directly holds the archive. In alias/sous/a.vtcat that folder
    // is a real one reached through a link, so the copy lands in reel/sous; in alias-sous/c.vtcat
    // the folder is itself a link and is refused. The path reel/./sous/../b.vtcat reduces to
    // reel/b.vtcat.
    const Case cases[] = {
        {"link further up", dir.file("alias/sous/a.vtcat"), true, dir.file("reel/sous/a.vtcat")},
        {"dot and dot-dot segments", dir.file("reel/./sous/../b.vtcat"), true, dir.file("reel/b.vtcat")},
        {"parent is a link", dir.file("alias-sous/c.vtcat"), false, ""},
        {"parent missing", dir.file("absent/d.vtcat"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(cat->backupTo(c.dest, &error), c.ok) << error;
        if (c.ok) {
            struct ::stat st {};
            ASSERT_EQ(::lstat(c.landsAt.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(backupTestDigest(c.landsAt), cat->logicalDataDigest());
        } else {
            EXPECT_EQ(error, kBackupTestParent);
        }
    }
    // This is where the refused copy would have landed had the link been followed.
    EXPECT_FALSE(fs::exists(dir.file("reel/sous/c.vtcat")));
}

TEST(CatalogBackup, KeptJournalsStayBesideTheSafetyCopy) {
    TempDir dir;
    const std::string library = backupTestLibrary(dir, "bibliotheque.vtcat", 20);
    // The function under test takes a bare SQLite handle, hence a raw connection instead of a
    // catalogue.
    RawDb source(library, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(source.ok());
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        const std::string copy = dir.file(keep ? "garde.vtcat" : "simple.vtcat");
        std::string error;
        ASSERT_TRUE(backupConnectionToNewFile(source.get(), copy, &error, keep)) << error;
        // The last argument alone decides whether the rollback journal remains next to the copy.
        EXPECT_EQ(fs::exists(copy + "-journal"), keep);
        // A journal kept beside the copy must not change what is read from it.
        EXPECT_EQ(backupTestDigest(copy), backupTestDigest(library));
    }
}

TEST(CatalogBackup, IdentityAndJournalChecks) {
    TempDir dir;
    const std::string file = dir.file("f.vtcat");
    ASSERT_TRUE(testsupport::writeFile(file, "x", nullptr));
    const std::string link = dir.file("lien.vtcat");
    fs::create_symlink(file, link);
    struct ::stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const auto dev = std::uint64_t(st.st_dev);
    const auto ino = std::uint64_t(st.st_ino);

    EXPECT_TRUE(isSameRegularFile(file, dev, ino));
    // Device ids are 64 bits wide: one differing only above bit 31 is another volume.
    EXPECT_FALSE(isSameRegularFile(file, dev + (std::uint64_t(1) << 32), ino));
    // The same width rule applies to inode numbers: a difference of 2^32 would vanish in a 32-bit
    // comparison.
    EXPECT_FALSE(isSameRegularFile(file, dev, ino + (std::uint64_t(1) << 32)));
    // Following the link would reach the very same device and inode, so this refusal proves that
    // the link itself is examined.
    EXPECT_FALSE(isSameRegularFile(link, dev, ino));
    EXPECT_FALSE(isSameRegularFile(dir.file("absent"), dev, ino));

    EXPECT_TRUE(rollbackJournalAbsent(file));
    fs::create_symlink(dir.file("nulle-part"), file + "-journal");
    EXPECT_FALSE(rollbackJournalAbsent(file));  // a dangling link is still a journal entry
}

// A file whose logical stream is written out by hand from the layout rules.
TEST(CatalogBackup, DigestFollowsTheLogicalLayout) {
    TempDir dir;
    const std::string path = dir.file("petit.db");
    const std::string big(100000, 'z');
    {
        RawDb db(path);
        // Row 8 goes in before row 7, yet the expected stream starts with 7: the digest orders
        // rows by value, not by insertion.
        ASSERT_TRUE(db.exec("CREATE TABLE t(a,b,c,d);"
                            "INSERT INTO t VALUES(8, zeroblob(100000), x'', NULL);"
                            "INSERT INTO t VALUES(7,'abc',NULL,0.5);"));
        // hex() turns 100000 zero bytes into 200000 characters "0"; replacing each pair by "z"
        // leaves 100000 letters, and the cast makes them a blob again. The result equals the
        // string built above.
        ASSERT_TRUE(db.exec("UPDATE t SET b=CAST(replace(hex(zeroblob(100000)),'00','z') AS BLOB) WHERE a=8;"));
        ASSERT_EQ(db.integer("SELECT length(b) FROM t WHERE a=8;"), 100000);
    }
    // The schema entry comes first, each field preceded by its length: type, name, table, then the
    // 23 characters of the CREATE statement. The table name is repeated ahead of its rows.
    std::string expected = "5:table1:t1:t23:CREATE TABLE t(a,b,c,d)1:t";
    // A row stands between brackets, and each value starts with SQLite's type code: 1 integer, 2
    // real, 3 text, 4 blob, 5 null. Numbers take 8 bytes, lowest first, so 7 is 07 followed by
    // seven zeros and 0.5 ends in E0 3F. The explicit length 8 is needed because the literals
    // contain zero bytes.
    expected += "[1:8:" + std::string("\x07\0\0\0\0\0\0\0", 8) + "3:3:abc5:2:8:" +
                std::string("\0\0\0\0\0\0\xE0\x3F", 8) + "]";
    // An empty blob is written 4:0: and a null just 5:, so the two cannot be confused.
    expected += "[1:8:" + std::string("\x08\0\0\0\0\0\0\0", 8) + "4:100000:" + big + "4:0:5:]";

    auto cat = Catalog::openReadOnly(path);
    ASSERT_TRUE(cat);
    std::string error;
    EXPECT_EQ(cat->logicalDataDigest(&error), resources::sha256(expected)) << error;

    // Starts non-empty to show that the helper appends. A null pointer with length 0 is accepted
    // and gives 0:.
    std::string buffer = "x";
    appendLengthPrefixed(&buffer, "abc", 3);
    appendLengthPrefixed(&buffer, nullptr, 0);
    EXPECT_EQ(buffer, "x3:abc0:");
}

TEST(CatalogBackup, DigestTracksContentNotLayout) {
    TempDir dir;
    const std::string library = backupTestLibrary(dir, "bibliotheque.vtcat", 100);
    auto cat = Catalog::open(library);
    ASSERT_TRUE(cat);
    std::string error;
    const std::string before = cat->logicalDataDigest(&error);
    ASSERT_EQ(before.size(), 64u) << error;

    // Rewritten pages, same values.
    ASSERT_TRUE(cat->exec("VACUUM;", &error)) << error;
    EXPECT_EQ(cat->logicalDataDigest(), before);

    // Same photo rows, but sqlite_sequence has moved.
    ASSERT_TRUE(cat->exec("INSERT INTO photos(file_path, file_name, ext) VALUES('/x/y.NEF','y.NEF','NEF');"
                          "DELETE FROM photos WHERE file_path='/x/y.NEF';",
                          &error))
        << error;
    // Deleting the added row does not turn back the AUTOINCREMENT counter, and the digest has to
    // notice that.
    const std::string after = cat->logicalDataDigest();
    EXPECT_EQ(after.size(), 64u);
    EXPECT_NE(after, before);

    // The table is called dit "bonjour". Its quotes must be doubled when the digest builds its
    // query, or the statement would not parse.
    ASSERT_TRUE(cat->exec("CREATE TABLE \"dit \"\"bonjour\"\"\"(v);INSERT INTO \"dit \"\"bonjour\"\"\" VALUES(1);",
                          &error))
        << error;
    error.clear();
    EXPECT_EQ(cat->logicalDataDigest(&error).size(), 64u);
    EXPECT_TRUE(error.empty()) << error;
}

TEST(CatalogBackup, DigestOfADamagedFileFailsWithSqliteText) {
    TempDir dir;
    const std::string library = backupTestLibrary(dir, "bibliotheque.vtcat", 600);
    // The damage is placed near the end of the file, counted in pages of 4096 bytes, so that the
    // catalogue still opens and the failure appears while the digest reads the rows.
    const auto pages = int(fs::file_size(library) / 4096);
    ASSERT_TRUE(testsupport::zeroPages(library, pages - 8, 6, nullptr));
    auto cat = Catalog::openReadOnly(library);
    ASSERT_TRUE(cat);
    std::string error;
    // A digest that breaks off returns nothing rather than the hash of the part already read.
    EXPECT_EQ(cat->logicalDataDigest(&error), "");
    EXPECT_EQ(error, "database disk image is malformed");
}

// Another connection commits between the digest and the copy: the copy must
// then fail its proof and stay on disk.
int backupTestWriteOnLastTable(unsigned, void* context, void* statement, void*) {
    // SQLite calls a profile hook when a statement finishes and passes that statement as the third
    // argument; the context is the second connection given at registration.
    auto* writer = static_cast<RawDb*>(context);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    // rfind with position 0 is a starts-with test. It picks out the digest's read of the stacks
    // table, so the row is committed after that read has ended.
    if (writer->ok() && sql && std::string(sql).rfind("SELECT * FROM \"stacks\" ORDER BY", 0) == 0) {
        writer->exec("INSERT INTO keywords(parent_id, name) VALUES(-1, 'ajout concurrent');");
    }
    return 0;
}

TEST(CatalogBackup, ValidatedSnapshotIsProvenIdentical) {
    TempDir dir;
    const std::string library = backupTestLibrary(dir, "bibliotheque.vtcat", 100);
    std::string error;
    {
        // A writable connection is turned away before the destination is created, so no file may
        // remain.
        auto writable = Catalog::open(library);
        ASSERT_TRUE(writable);
        EXPECT_FALSE(writable->copyValidatedSnapshotToNewFile(dir.file("refus.vtcat"), &error));
        EXPECT_EQ(error, "La source de restitution doit être la connexion validée en lecture seule");
        EXPECT_FALSE(fs::exists(dir.file("refus.vtcat")));
    }

    auto validated = Catalog::openReadOnly(library, &error);
    ASSERT_TRUE(validated) << error;
    const std::string snapshot = dir.file("snapshot.vtcat");
    ASSERT_TRUE(validated->copyValidatedSnapshotToNewFile(snapshot, &error)) << error;
    EXPECT_EQ(backupTestDigest(snapshot), validated->logicalDataDigest());
    EXPECT_FALSE(validated->copyValidatedSnapshotToNewFile(snapshot, &error));
    EXPECT_EQ(error, kBackupTestExists);

    // A read-only connection is immutable and would not follow another writer's commits, so the
    // race needs this kind of live connection, which the function accepts as a source.
    auto live = Catalog::openExistingForImport(library, false, &error);
    ASSERT_TRUE(live) << error;
    RawDb writer(library);
    sqlite3_trace_v2(CatalogTestAccess::db(*live), SQLITE_TRACE_PROFILE, backupTestWriteOnLastTable, &writer);
    const std::string raced = dir.file("concurrent.vtcat");
    EXPECT_FALSE(live->copyValidatedSnapshotToNewFile(raced, &error));
    EXPECT_EQ(error, "Restitution complète des tables et blobs différente");
    EXPECT_TRUE(fs::exists(raced));
    // The hook holds a pointer to writer, which is destroyed before live because it was declared
    // later. Unhooking ends that link in time.
    sqlite3_trace_v2(CatalogTestAccess::db(*live), 0, nullptr, nullptr);
    RawDb check(raced, SQLITE_OPEN_READONLY);
    // Finding the row in the copy confirms that the commit came before the copying, and that the
    // failure was due to this difference.
    EXPECT_EQ(check.integer("SELECT COUNT(*) FROM keywords WHERE name='ajout concurrent';"), 1);
}

TEST(CatalogBackup, RestoreFromArchiveReplacesTheContent) {
    TempDir dir;
    const std::string library = backupTestLibrary(dir, "bibliotheque.vtcat", 100);
    auto cat = Catalog::open(library);
    ASSERT_TRUE(cat);
    std::string error;
    const std::string archive = dir.file("archive.vtcat");
    ASSERT_TRUE(cat->backupTo(archive, &error)) << error;
    const std::string saved = cat->logicalDataDigest();
    ASSERT_TRUE(cat->exec("DELETE FROM photo_keywords; UPDATE photos SET rating=0;", &error)) << error;
    // Without a real change first, the restoration below would prove nothing.
    ASSERT_NE(cat->logicalDataDigest(), saved);

    ASSERT_TRUE(cat->restoreFrom(archive, &error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(cat->logicalDataDigest(), saved);
    EXPECT_EQ(cat->schemaVersion(), Catalog::kSchemaVersion);

    // Here the text is SQLite's own message, passed on unchanged.
    EXPECT_FALSE(cat->restoreFrom(dir.file("absente.vtcat"), &error));
    EXPECT_EQ(error, "unable to open database file");
    auto viewer = Catalog::openReadOnly(library);
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(viewer->restoreFrom(archive, &error));
    EXPECT_EQ(error, "catalogue ouvert en lecture seule");
}

TEST(CatalogBackup, RestoreFromSnapshotRoundTripsTheDigest) {
    TempDir dir;
    const std::string library = backupTestLibrary(dir, "bibliotheque.vtcat", 200);
    std::string error;
    auto cat = Catalog::open(library, &error);
    ASSERT_TRUE(cat) << error;
    const std::string original = cat->logicalDataDigest();
    const std::string snapshotPath = dir.file("snapshot.vtcat");
    {
        // The snapshot must come from a read-only connection, since the copy function refuses a
        // writable one. The block closes it before the library is modified.
        auto viewer = Catalog::openReadOnly(library);
        ASSERT_TRUE(viewer);
        ASSERT_TRUE(viewer->copyValidatedSnapshotToNewFile(snapshotPath, &error)) << error;
    }
    ASSERT_TRUE(cat->exec("DELETE FROM photos WHERE id > 50;", &error)) << error;
    ASSERT_NE(cat->logicalDataDigest(), original);

    auto snapshot = Catalog::openReadOnly(snapshotPath, &error);
    ASSERT_TRUE(snapshot) << error;
    EXPECT_FALSE(cat->restoreFromSnapshot(*cat, &error));
    EXPECT_EQ(error, "Source et cible de restauration identiques");
    // Source and target are swapped compared with the valid call further down.
    EXPECT_FALSE(snapshot->restoreFromSnapshot(*cat, &error));  // read-only target, writable snapshot
    EXPECT_EQ(error, kBackupTestRights);
    // The same pair of catalogues succeeds later, so the suspended state alone causes this
    // refusal. It has to be lifted before the real restoration.
    CatalogTestAccess::suspendre(*cat);
    EXPECT_FALSE(cat->restoreFromSnapshot(*snapshot, &error));
    EXPECT_EQ(error, kBackupTestRights);
    CatalogTestAccess::reprendre(*cat);

    // Even an empty -wal file beside the snapshot blocks the restoration; it is removed afterwards
    // so the next call can succeed.
    ASSERT_TRUE(testsupport::writeFile(snapshotPath + "-wal", "", nullptr));
    EXPECT_FALSE(cat->restoreFromSnapshot(*snapshot, &error));
    EXPECT_EQ(error, "Compagnon inattendu du snapshot de restauration");
    fs::remove(snapshotPath + "-wal");

    ASSERT_TRUE(cat->restoreFromSnapshot(*snapshot, &error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(cat->logicalDataDigest(), original);
    EXPECT_TRUE(cat->checkIntegrity());
    // The target must stay writable after its content has been replaced.
    EXPECT_TRUE(cat->exec("UPDATE photos SET rating=4 WHERE id=1;", &error)) << error;

    // The snapshot file replaced under its object is refused.
    fs::remove(snapshotPath);
    // The path is the same but the file is new. The open object still holds the old file, so the
    // new one has another identity, and the snapshot is judged by that and not by its name.
    fs::copy_file(library, snapshotPath);
    EXPECT_FALSE(cat->restoreFromSnapshot(*snapshot, &error));
    EXPECT_EQ(error, kBackupTestRights);
}

TEST(CatalogBackup, RecoveryCopyMustBeADistinctIdenticalFile) {
    TempDir dir;
    const std::string source = backupTestLibrary(dir, "bibliotheque.vtcat", 50);
    fs::create_directory(dir.path() / "banc");
    const std::string copy = dir.file("banc/copie.vtcat");
    // A byte-for-byte copy: recovery compares the copy with its source and does not accept merely
    // similar content.
    fs::copy_file(source, copy);

    std::string error;
    {
        auto opened = Catalog::openReadOnlyCopyForRecovery(copy, source, &error);
        ASSERT_TRUE(opened) << error;
        EXPECT_TRUE(opened->isReadOnly());
        EXPECT_FALSE(opened->catalogResources());
        EXPECT_FALSE(opened->isSessionMode());
        EXPECT_EQ(opened->logicalDataDigest(), backupTestDigest(source));
    }

    const std::string altered = dir.file("banc/modifiee.vtcat");
    fs::copy_file(source, altered);
    {
        RawDb db(altered);
        // One changed title is enough to make the copy differ.
        ASSERT_TRUE(db.exec("UPDATE photos SET title='retouche' WHERE id=1;"));
    }
    const std::string withWal = dir.file("banc/avec-wal.vtcat");
    fs::copy_file(source, withWal);
    ASSERT_TRUE(testsupport::writeFile(withWal + "-wal", "", nullptr));
    const std::string link = dir.file("banc/lien.vtcat");
    // Points to the valid copy, so the link alone explains the refusal.
    fs::create_symlink(copy, link);

    struct Case {
        const char* name;
        std::string copy;
        std::string message;
    };
    const Case cases[] = {
        {"copy is the source", source, "Identité de la copie du banc modifiée"},
        {"content differs", altered, "Identité de la copie du banc modifiée"},
        {"WAL on one side only", withWal, "Empreinte WAL/SHM copiée différente"},
        {"copy reached through a link", link, "Ressource absente ou lien refusé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Catalog::openReadOnlyCopyForRecovery(c.copy, source, &error));
        EXPECT_EQ(error, c.message);
    }

    // Left to the end because the journal stays next to the source and would disturb the cases
    // above.
    ASSERT_TRUE(testsupport::writeFile(source + "-journal", "", nullptr));
    EXPECT_FALSE(Catalog::openReadOnlyCopyForRecovery(copy, source, &error));
    EXPECT_EQ(error, "Journal de rollback source présent ou inaccessible, copie refusée");
}

TEST(CatalogBackup, RecoveryCopyOfASessionUsesTheSourceFolder) {
    TempDir dir;
    fs::create_directories(dir.path() / "carte" / "session");
    const std::string source = (dir.path() / "carte" / "session" / "s.vtcat").string();
    // The catalogue returned is a temporary, closed at the end of the statement, so the raw
    // connection and the file copy work on a closed file.
    ASSERT_TRUE(Catalog::open(source));
    {
        RawDb db(source);
        ASSERT_TRUE(db.exec("PRAGMA user_version=1;"));
    }
    // Placed outside the session folder on purpose: session mode and root must then come from the
    // source's path and not from where the copy lies.
    const std::string copy = dir.file("copie-session.vtcat");
    fs::copy_file(source, copy);
    std::string error;
    auto opened = Catalog::openReadOnlyCopyForRecovery(copy, source, &error);
    ASSERT_TRUE(opened) << error;
    EXPECT_TRUE(opened->isSessionMode());
    // canonical() resolves links in the temporary folder's own path, so the expected root is the
    // real location.
    EXPECT_EQ(opened->sessionRootPath(), fs::canonical(source).parent_path().string());
}

}  // namespace
}  // namespace vantorel
