/*
 * Covers the photo rows of a Catalog: insertion alone and in batches, marks and IPTC fields,
 * removal with its effect on copies and stacks, folder counts, and the conversion between stored
 * and absolute paths. Tests write through the Catalog under test and often read the result through
 * a separate RawDb connection, so they check what was committed. Failures are provoked with
 * triggers that abort a chosen row, a lock held by another connection or a cap on the file's
 * pages. The recurring rule is that a refused or failed grouped write leaves the earlier state in
 * place.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "catalog/catalog.h"
#include "catalog/quick_fingerprint.h"
#include "catalog/resources/resource_files.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/attente_sqlite_comptee.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using testsupport::RawDb;
using testsupport::TempDir;

// Fills in only what can be read from the path: "/p/a.NEF" gives the name "a.NEF" and the
// extension "NEF", without the dot and with its case kept.
PhotoRecord photosRecord(const std::string& path) {
    PhotoRecord r;
    r.file_path = path;
    r.file_name = fs::path(path).filename().string();
    const std::string ext = fs::path(path).extension().string();
    // substr(1) on an empty string would throw, so a path without an extension keeps an empty ext.
    r.ext = ext.empty() ? ext : ext.substr(1);
    return r;
}

class CatalogPhotos : public ::testing::Test {
protected:
    void SetUp() override {
        cat = Catalog::open(path);
        ASSERT_TRUE(cat);
    }
    // A failure marks the test as failed but does not stop it; the caller then gets -1.
    std::int64_t add(const std::string& filePath) {
        std::string error;
        const auto id = cat->addPhoto(photosRecord(filePath), &error);
        EXPECT_TRUE(id) << error;
        return id.value_or(-1);
    }
    // A trigger that makes writes of matching rows fail, as a full disk would.
    void refuseOn(const std::string& event, const std::string& when) {
        // A temporary trigger exists only on cat's connection and goes away with it. Its name is
        // fixed, so a test can call this once. ABORT undoes the failing statement but leaves an
        // open transaction running, and "refus" becomes the SQLite error message that the tests
        // compare.
        ASSERT_TRUE(cat->exec(("CREATE TEMP TRIGGER refus BEFORE " + event + " ON photos WHEN " + when +
                               " BEGIN SELECT RAISE(ABORT, 'refus'); END;")
                                  .c_str()));
    }
    // Opens a new read-only connection for each query, so uncommitted changes in cat do not show.
    std::int64_t count(const std::string& sql) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.integer(sql);
    }
    std::string text(const std::string& sql) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.text(sql);
    }

    TempDir dir;
    std::string path = dir.file("c.vtcat");
    std::unique_ptr<Catalog> cat;
};

TEST_F(CatalogPhotos, AddedPhotoReadsBackWithDefaultsAndFingerprint) {
    const std::string original = std::string(ARL_TESTDATA_DIR) + "/raw/Kodak_DC120_P003913.KDC";
    if (!fs::exists(original)) GTEST_SKIP() << "test material absent: " << original;
    PhotoRecord in = photosRecord(original);
    // Given in upper case on purpose: the row must come back with "kdc".
    in.ext = "KDC";
    in.file_size = 43020;
    in.camera_make = "Kodak";
    in.camera_model = "DC120";
    in.lens = "Fixe 7,2 mm";
    in.iso = 100.5f;
    in.aperture = 2.8f;
    in.shutter = 1.0f / 60.0f;
    in.focal_len = 7.2f;
    in.width = 1280;
    in.height = 976;
    in.orientation = 6;
    in.rating = 5;  // not taken on insertion
    in.develop_params = "{\"v\":1}";
    std::string error;
    // Starts as true so that the call has to clear it for a new photo.
    bool present = true;
    const auto id = cat->addPhoto(in, &error, &present);
    ASSERT_TRUE(id) << error;
    EXPECT_FALSE(present);

    const auto out = cat->photoById(*id);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->id, *id);
    EXPECT_EQ(out->file_path, original);
    EXPECT_EQ(out->file_name, "Kodak_DC120_P003913.KDC");
    EXPECT_EQ(out->ext, "kdc");
    EXPECT_EQ(out->file_size, 43020);
    EXPECT_EQ(out->captured_at, "");
    // The time itself is not predictable, so only its length is checked; 19 characters fit the
    // form YYYY-MM-DD HH:MM:SS.
    EXPECT_EQ(out->imported_at.size(), 19u);
    EXPECT_EQ(out->camera_make, "Kodak");
    EXPECT_EQ(out->camera_model, "DC120");
    EXPECT_EQ(out->lens, "Fixe 7,2 mm");
    // Exact comparison of floats works here: SQLite keeps reals as 64-bit doubles, which hold each
    // float value without loss.
    EXPECT_EQ(out->iso, 100.5f);
    EXPECT_EQ(out->shutter, 1.0f / 60.0f);
    EXPECT_EQ(out->focal_len, 7.2f);
    EXPECT_EQ(out->width, 1280);
    EXPECT_EQ(out->height, 976);
    EXPECT_EQ(out->orientation, 6);
    EXPECT_EQ(out->rating, 0);
    EXPECT_EQ(out->flag, 0);
    // The parameters given in the record are not taken on insertion either; a new row starts from
    // an empty object.
    EXPECT_EQ(out->develop_params, "{}");
    EXPECT_FALSE(out->has_jpeg);
    // A photo that is no copy and stands in no stack reads -1 for both ids and 0 for the stack
    // size.
    EXPECT_EQ(out->master_id, -1);
    EXPECT_EQ(out->stack_id, -1);
    EXPECT_EQ(out->stack_size, 0);
    EXPECT_EQ(out->blur_var, -1.0);
    EXPECT_FALSE(out->resources);
    // The record shows an empty string for a missing capture time, but the column holds NULL, so
    // SQL has to test for NULL.
    EXPECT_EQ(count("SELECT captured_at IS NULL FROM photos;"), 1);
    const std::string fingerprint = text("SELECT unique_hash FROM photos;");
    EXPECT_TRUE(catalog_empreinte::estEmpreinteRapide(fingerprint)) << fingerprint;
    // Recomputed from the same file, so this checks the stored value itself and not just its form.
    EXPECT_EQ(fingerprint, catalog_empreinte::empreinteRapide(original));

    EXPECT_FALSE(cat->photoById(*id + 1));
}

TEST_F(CatalogPhotos, KnownPathReturnsTheMasterAndLeavesItsRowAlone) {
    const std::string file = dir.file("IMG_1.CR3");
    ASSERT_TRUE(testsupport::writeFile(file, "contenu A", nullptr));
    const std::int64_t id = add(file);
    ASSERT_TRUE(cat->setRating(id, 4));
    ASSERT_TRUE(cat->setDevelopParams(id, "{\"v\":1,\"x\":2}"));
    // Read before the file's contents change below. A fingerprint taken again on the second
    // addPhoto would differ from this one.
    const std::string fingerprint = text("SELECT unique_hash FROM photos WHERE id=1;");
    // A virtual copy repeats its master's path without conflicting.
    ASSERT_TRUE(cat->exec(("INSERT INTO photos(file_path, file_name, ext, master_id, copy_name) VALUES('" + file +
                           "','IMG_1.CR3','cr3',1,'Copie 1');")
                              .c_str()));
    ASSERT_TRUE(testsupport::writeFile(file, "contenu B, changé", nullptr));

    PhotoRecord again = photosRecord(file);
    again.camera_model = "autre";
    bool present = false;
    std::string error;
    // Two rows now carry this path, the master and its copy; the call must return the master's id.
    EXPECT_EQ(cat->addPhoto(again, &error, &present), id);
    EXPECT_TRUE(present);
    // Finding a known path counts as success, so no error is set; present is what tells the caller
    // that nothing was inserted.
    EXPECT_EQ(error, "");
    const auto row = cat->photoById(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->rating, 4);
    EXPECT_EQ(row->camera_model, "");
    EXPECT_EQ(row->develop_params, "{\"v\":1,\"x\":2}");
    EXPECT_EQ(text("SELECT unique_hash FROM photos WHERE id=1;"), fingerprint);
    EXPECT_EQ(cat->photoCount(), 2);
}

TEST_F(CatalogPhotos, EmptyPathIsRefusedRatherThanStoredAsAnUnnamedPhoto) {
    std::string error;
    // Starts as true: a refusal must not leave the caller believing that the photo was already
    // there.
    bool present = true;
    EXPECT_FALSE(cat->addPhoto(PhotoRecord{}, &error, &present));
    EXPECT_EQ(error, "chemin de fichier vide : photo ignorée");
    EXPECT_FALSE(present);
    EXPECT_EQ(cat->photoCount(), 0);
}

// A named pipe where a photo was is catalogued without a fingerprint, never
// waited on.
TEST_F(CatalogPhotos, AFifoIsAddedWithoutWaitingOnIt) {
    const std::string fifo = dir.file("tube.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until something opens it for writing. The insertion runs
    // on a second thread so that such a block fails the test instead of hanging it.
    auto ajout = std::async(std::launch::async, [&] { return add(fifo); });
    if (ajout.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Needed before the failure is reported: the destructor of a future from std::async waits
        // for its thread, so a thread still stuck in open would hang the test on return.
        const int debloque = ::open(fifo.c_str(), O_WRONLY);  // lets the stuck open return
        ajout.wait();
        ::close(debloque);
        FAIL() << "adding a FIFO blocked";
    }
    const auto lu = cat->photoById(ajout.get());
    ASSERT_TRUE(lu);
    // coalesce turns NULL into an empty string, so the query yields text when the row has no
    // fingerprint.
    EXPECT_EQ(text("SELECT coalesce(unique_hash, '') FROM photos;"), "");
}

TEST_F(CatalogPhotos, BatchReportsEachRecordAndCommitsTheGoodOnes) {
    const std::int64_t known = add("/p/connue.NEF");
    // Set up after the known photo is in, and matched on one file name, so just the fourth record
    // of the batch is refused.
    refuseOn("INSERT", "NEW.file_name = 'refusee.NEF'");
    // One record for each outcome: an empty path, a path already stored, a new one, one that the
    // trigger refuses, and the new one repeated.
    std::vector<PhotoRecord> batch = {photosRecord(""), photosRecord("/p/connue.NEF"), photosRecord("/p/neuve.NEF"),
                                      photosRecord("/p/refusee.NEF"), photosRecord("/p/neuve.NEF")};
    std::string error;
    const auto result = cat->addPhotosBatch(batch, &error);
    // ok speaks for the batch as a whole, which was committed. Records that failed are reported in
    // their own items and leave both ok and error untouched.
    EXPECT_TRUE(result.ok) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(result.items.size(), 5u);
    EXPECT_EQ(result.inserted, 1);
    EXPECT_EQ(result.existing, 2);
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(result.items[0].error, "chemin de fichier vide : photo ignorée");
    EXPECT_EQ(result.items[0].id, -1);
    EXPECT_EQ(result.items[1].id, known);
    EXPECT_TRUE(result.items[1].existing);
    EXPECT_EQ(result.items[1].error, "");
    EXPECT_GT(result.items[2].id, known);
    EXPECT_FALSE(result.items[2].existing);
    // The abort undoes this insertion alone, which is why the third record, inserted before it in
    // the same batch, is still stored.
    EXPECT_EQ(result.items[3].error, "refus");
    // The same path twice in one batch: the second finds the first.
    EXPECT_EQ(result.items[4].id, result.items[2].id);
    EXPECT_TRUE(result.items[4].existing);
    EXPECT_EQ(cat->photoCount(), 2);
    // The records were given "NEF", so a batch lowers the case of extensions just as a single
    // insertion does.
    EXPECT_EQ(text("SELECT group_concat(ext) FROM photos;"), "nef,nef");

    const auto empty = cat->addPhotosBatch({}, &error);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.items.empty());
}

TEST_F(CatalogPhotos, BatchThatCannotBeginOrCommitStoresNothingAndSaysSo) {
    // SQLite's busy time-out counted rather than slept.
    testsupport::AttenteSqliteComptee attente;
    {
        RawDb other(path);
        // With the write lock taken elsewhere, the batch cannot even begin.
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;"));
        std::string error;
        const auto result = cat->addPhotosBatch({photosRecord("/p/a.nef"), photosRecord("/p/b.nef")}, &error);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(error, "database is locked");
        // Each record is counted as failed although none was tried. The items carry the
        // catalogue's own message, while error holds SQLite's.
        EXPECT_EQ(result.failed, 2);
        for (const auto& item : result.items) EXPECT_EQ(item.error, "transaction impossible (catalogue verrouillé ?)");
        ASSERT_TRUE(other.exec("ROLLBACK;"));
    }
    // A disk that fills up mid-batch: whatever SQLite rolls back, the result
    // never claims rows that the file does not hold.
    sqlite3* db = CatalogTestAccess::db(*cat);
    ASSERT_TRUE(cat->exec("PRAGMA journal_mode=DELETE;"));
    // The size of the file now, in pages; the cap set below is relative to it.
    const std::int64_t pages = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA page_count;", -1, &st, nullptr);
        sqlite3_step(st);
        const std::int64_t n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }();
    // Leaves room for four more pages, or 16,384 bytes at SQLite's default page size of 4096. The
    // 400 paths need more than 53,000 bytes by themselves, so the batch is sure to hit the cap.
    ASSERT_TRUE(cat->exec(("PRAGMA max_page_count=" + std::to_string(pages + 4) + ";").c_str()));
    std::vector<PhotoRecord> batch;
    for (int i = 0; i < 400; ++i) {
        batch.push_back(photosRecord("/Volumes/Photos/un dossier au nom assez long pour remplir les pages/" +
                                     std::to_string(i) + std::string(60, 'x') + ".nef"));
    }
    std::string error;
    const auto result = cat->addPhotosBatch(batch, &error);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(error.empty());
    // Each record must end up in exactly one of the three counts, even when the batch breaks off
    // part of the way.
    EXPECT_EQ(result.inserted + result.existing + result.failed, 400);
    EXPECT_EQ(result.items.back().error.empty(), false);
    ASSERT_TRUE(cat->exec(("PRAGMA max_page_count=" + std::to_string(1 << 30) + ";").c_str()));
    EXPECT_EQ(cat->photoCount(), 0);
}

TEST_F(CatalogPhotos, WritesAreRefusedWhenReadOnlyOrSuspended) {
    const std::int64_t id = add("/p/a.nef");
    struct Case {
        const char* name;
        bool suspended;
        const char* message;
    };
    const Case cases[] = {
        {"suspendu", true, kRefusImportSuspendu},
        {"lecture seule", false,
         kRefusLectureSeule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Catalog> viewer;
        // target is the catalogue under test in either case: cat itself while suspended, or a
        // viewer that lives for one turn of the loop.
        Catalog* target = cat.get();
        if (c.suspended) {
            CatalogTestAccess::suspendre(*cat);
        } else {
            viewer = Catalog::openReadOnly(path);
            ASSERT_TRUE(viewer);
            target = viewer.get();
        }
        std::string error;
        EXPECT_FALSE(target->addPhoto(photosRecord("/p/b.nef"), &error));
        EXPECT_EQ(error, c.message);
        error.clear();
        const auto batch = target->addPhotosBatch({photosRecord("/p/c.nef")}, &error);
        EXPECT_FALSE(batch.ok);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(batch.failed, 1);
        // The text on each item is the same in both cases; only the batch error tells a suspension
        // from a read-only catalogue.
        EXPECT_EQ(batch.items[0].error, "catalogue en lecture seule : insertion refusée");
        EXPECT_FALSE(target->setRating(id, 3));
        EXPECT_FALSE(target->setFlag(id, 1));
        EXPECT_FALSE(target->setColorLabel(id, "rouge"));
        // Each entry gives an id, the flag expected now and the new flag. The expected 0 is right
        // here, so it is the refusal that makes the call fail and not a mismatch.
        EXPECT_FALSE(target->setFlagsIfUnchanged({{id, 0, 1}}));
        EXPECT_FALSE(target->setRatingOfPhotos({id}, 3));
        EXPECT_FALSE(target->setFlagOfPhotos({id}, 1));
        EXPECT_FALSE(target->setColorLabelOfPhotos({id}, "rouge"));
        error.clear();
        EXPECT_FALSE(target->setIptcOnPhotos({id}, {"t", "", "", ""}, {true, false, false, false}, &error));
        EXPECT_EQ(error, c.message);
        error.clear();
        // Returns the number of rows removed, so a refusal shows as 0 and has to be told from an
        // empty removal by its error.
        EXPECT_EQ(target->removeFromCatalog({id}, &error), 0);
        EXPECT_EQ(error, c.message);
        if (c.suspended) CatalogTestAccess::reprendre(*cat);
    }
    // Read through cat after both cases: no refused call may have left a mark, a title or a second
    // photo.
    const auto row = cat->photoById(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->rating + row->flag, 0);
    EXPECT_EQ(row->color_label + row->title, "");
    EXPECT_EQ(cat->photoCount(), 1);
}

TEST_F(CatalogPhotos, RatingFlagAndLabelAcceptOnlyTheirRanges) {
    const std::int64_t id = add("/p/a.nef");
    struct Case {
        const char* what;
        int value;
        bool accepted;
    };
    // Values on both sides of each limit: ratings run from 0 to 5, and flags, below, from -1 to 1.
    const Case ratings[] = {{"note", -1, false}, {"note", 0, true}, {"note", 5, true}, {"note", 6, false}};
    for (const Case& c : ratings) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(cat->setRating(id, c.value), c.accepted);
    }
    const Case flags[] = {{"drapeau", -2, false}, {"drapeau", -1, true}, {"drapeau", 1, true}, {"drapeau", 2, false}};
    for (const Case& c : flags) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(cat->setFlag(id, c.value), c.accepted);
    }
    EXPECT_TRUE(cat->setColorLabel(id, "violet"));
    const auto row = cat->photoById(id);
    ASSERT_TRUE(row);
    // The refused 6 came after the accepted 5, so reading 5 also shows that a refused value writes
    // nothing. The flag's 1 and 2 work the same way.
    EXPECT_EQ(row->rating, 5);
    EXPECT_EQ(row->flag, 1);
    EXPECT_EQ(row->color_label, "violet");
    // An unknown id is no failure of the statement.
    EXPECT_TRUE(cat->setRating(id + 10, 2));
    EXPECT_TRUE(cat->setFlag(id + 10, -1));
    EXPECT_TRUE(cat->setColorLabel(id + 10, "rouge"));
}

TEST_F(CatalogPhotos, ConditionalFlagsAreAllOrNothing) {
    const std::int64_t a = add("/p/a.nef"), b = add("/p/b.nef");
    ASSERT_TRUE(cat->setFlag(b, -1));
    // Both expectations hold, a at 0 and b at -1, so both changes are written.
    EXPECT_TRUE(cat->setFlagsIfUnchanged({{a, 0, 1}, {b, -1, 0}}));
    EXPECT_EQ(cat->photoById(a)->flag, 1);
    EXPECT_EQ(cat->photoById(b)->flag, 0);

    // b moved since the caller read it: a stays as it is too.
    EXPECT_FALSE(cat->setFlagsIfUnchanged({{a, 1, -1}, {b, 1, -1}}));
    EXPECT_EQ(cat->photoById(a)->flag, 1);
    // The expected flag is right, but 2 is outside the range for flags.
    EXPECT_FALSE(cat->setFlagsIfUnchanged({{a, 1, 2}}));
    // An id without a row cannot match its expected flag, so the valid change to a is given up as
    // well.
    EXPECT_FALSE(cat->setFlagsIfUnchanged({{a, 1, 0}, {a + 10, 0, 1}}));
    EXPECT_EQ(cat->photoById(a)->flag, 1);
    // An empty list is refused here, whereas the calls that mark a selection accept one.
    EXPECT_FALSE(cat->setFlagsIfUnchanged({}));
}

TEST_F(CatalogPhotos, FlagsByIdsReadsEachKnownPhotoOnce) {
    const std::int64_t a = add("/p/a.nef"), b = add("/p/b.nef"), c = add("/p/c.nef");
    ASSERT_TRUE(cat->setFlag(a, 1));
    ASSERT_TRUE(cat->setFlag(c, -1));
    // a is listed twice and a + 100 does not exist: the result holds one pair for each photo
    // found.
    auto lus = cat->flagsByIds({c, a + 100, a, b, a});
    // Sorted so that the comparison does not depend on the order in which the rows come back.
    std::sort(lus.begin(), lus.end());
    EXPECT_EQ(lus, (std::vector<std::pair<std::int64_t, int>>{{a, 1}, {b, 0}, {c, -1}}));
    EXPECT_TRUE(cat->flagsByIds({}).empty());
}

TEST_F(CatalogPhotos, SelectionMarksAreWrittenTogetherOrNotAtAll) {
    const std::int64_t a = add("/p/a.nef"), b = add("/p/b.nef"), c = add("/p/c.nef");
    // The unknown id does not make the call fail, and the two photos that exist are still rated.
    EXPECT_TRUE(cat->setRatingOfPhotos({a, b, b + 100}, 4));
    EXPECT_TRUE(cat->setFlagOfPhotos({b, c}, -1));
    EXPECT_TRUE(cat->setColorLabelOfPhotos({a, c}, "green"));
    EXPECT_EQ(cat->photoById(a)->rating, 4);
    EXPECT_EQ(cat->photoById(b)->rating, 4);
    EXPECT_EQ(cat->photoById(c)->rating, 0);
    EXPECT_EQ(cat->photoById(a)->flag, 0);
    EXPECT_EQ(cat->photoById(c)->flag, -1);
    EXPECT_EQ(cat->photoById(a)->color_label, "green");
    EXPECT_EQ(cat->photoById(b)->color_label, "");
    // Out of range: nothing written.
    EXPECT_FALSE(cat->setRatingOfPhotos({a, c}, 6));
    EXPECT_FALSE(cat->setFlagOfPhotos({a}, 2));
    EXPECT_EQ(cat->photoById(c)->rating, 0);
    // An empty selection succeeds with nothing to write.
    EXPECT_TRUE(cat->setRatingOfPhotos({}, 1));
    // A write that fails half-way keeps none of the selection.
    const std::string declencheur = "CREATE TRIGGER refus BEFORE UPDATE OF rating ON photos WHEN NEW.id = " +
                                    std::to_string(c) + " BEGIN SELECT RAISE(ABORT, 'refus'); END;";
    // Fires for c only, and only when its rating is updated.
    ASSERT_TRUE(cat->exec(declencheur.c_str()));
    EXPECT_FALSE(cat->setRatingOfPhotos({a, c}, 1));
    // Still 4 and not 1: the change to a must not outlive the failure on c.
    EXPECT_EQ(cat->photoById(a)->rating, 4);
}

TEST_F(CatalogPhotos, IptcWritesOnlyTheChosenFieldsAndRollsBackOnFailure) {
    const std::int64_t a = add("/p/a.nef"), b = add("/p/b.nef");
    const IptcFields fields{"Titre", "Légende", "© Ardelune", "Camille"};
    std::string error;
    EXPECT_TRUE(cat->setIptcOnPhotos({a, b}, fields, {false, true, false, true}, &error)) << error;
    for (const std::int64_t id : {a, b}) {
        const auto row = cat->photoById(id);
        EXPECT_EQ(row->title + "|" + row->caption + "|" + row->copyright + "|" + row->creator, "|Légende||Camille");
    }
    // With no field chosen the call succeeds and writes nothing, so the "x" values must not turn
    // up in the rows.
    EXPECT_TRUE(cat->setIptcOnPhotos({a, b}, {"x", "x", "x", "x"}, {}, &error));
    EXPECT_TRUE(cat->setIptcOnPhotos({}, fields, {true, true, true, true}, &error));
    EXPECT_EQ(cat->photoById(a)->title, "");

    // Lets a be updated but refuses b, so the title of a can stay empty only if the whole call is
    // undone.
    refuseOn("UPDATE", "OLD.id = " + std::to_string(b));
    EXPECT_FALSE(cat->setIptcOnPhotos({a, b}, fields, {true, false, false, false}, &error));
    // The catalogue's own message comes first, followed by the reason given by SQLite.
    EXPECT_EQ(error, "échec de l'écriture des métadonnées IPTC (disque plein ou catalogue verrouillé ?) : refus");
    EXPECT_EQ(cat->photoById(a)->title, "");
}

TEST_F(CatalogPhotos, RemovalCountsCopiesRepairsStacksAndRollsBackOnFailure) {
    // These get ids 1 to 5 in this order, and the two copies inserted next get 6 and 7; the SQL
    // relies on those numbers.
    for (const char* p : {"/p/m.nef", "/p/s1.nef", "/p/s2.nef", "/p/s3.nef", "/p/seul.nef"}) add(p);
    // Stack 1 holds photos 2, 3 and 4 with 2 as its cover, and their positions end up as 2, 3 and
    // 0. Stack 2 holds photo 5 alone. The history rows belong to the master, 1, and to its first
    // copy, 6.
    ASSERT_TRUE(cat->exec(
        "INSERT INTO photos(file_path, file_name, ext, master_id, copy_name) VALUES"
        "('/p/m.nef','m.nef','nef',1,'Copie 1'),('/p/m.nef','m.nef','nef',1,'Copie 2');"
        "INSERT INTO develop_history(photo_id, params_json) VALUES(1,'{}'),(6,'{}');"
        "INSERT INTO stacks(id, cover_photo_id) VALUES(1,2),(2,5);"
        "UPDATE photos SET stack_id=1, stack_pos=id WHERE id IN (2,3,4);"
        "UPDATE photos SET stack_pos=0 WHERE id=4;"
        "UPDATE photos SET stack_id=2 WHERE id=5;"));
    EXPECT_EQ(cat->photoById(3)->stack_size, 3);
    EXPECT_EQ(cat->photoById(3)->stack_id, 1);

    std::string error;
    // One id asked for, three rows gone: the master takes its two copies along, and the history of
    // both 1 and 6 goes too.
    EXPECT_EQ(cat->removeFromCatalog({1}, &error), 3) << error;
    EXPECT_EQ(count("SELECT COUNT(*) FROM develop_history;"), 0);
    // The cover's removal hands the stack to the lowest position, then id.
    EXPECT_EQ(cat->removeFromCatalog({2, 5, 999}, &error), 2) << error;
    // Photo 4 becomes the cover because its position 0 comes before the 3 of photo 3, although its
    // id is higher.
    EXPECT_EQ(count("SELECT cover_photo_id FROM stacks WHERE id=1;"), 4);
    // Photo 5 was the only member of stack 2, so that stack is removed instead of being left
    // empty.
    EXPECT_EQ(count("SELECT COUNT(*) FROM stacks;"), 1);
    EXPECT_EQ(cat->photoById(3)->stack_size, 2);
    EXPECT_EQ(cat->removeFromCatalog({}, &error), 0);

    // Photo 3 could be deleted, but the refusal on 4 must bring it back: the call returns 0 and
    // both rows remain.
    refuseOn("DELETE", "OLD.id = 4");
    error.clear();
    EXPECT_EQ(cat->removeFromCatalog({3, 4}, &error), 0);
    EXPECT_EQ(error, "refus");
    EXPECT_EQ(cat->photoCount(), 2);
}

TEST_F(CatalogPhotos, CountsAndFoldersAsStored) {
    EXPECT_EQ(cat->photoCount(), 0);
    EXPECT_TRUE(cat->listFolders().empty());
    // Inserted out of order, while the folders are expected sorted by path.
    for (const char* p : {"/b/x.nef", "/a/z/1.nef", "/a/2.nef", "/a/3.nef", "sans-dossier.nef"}) add(p);
    const auto folders = cat->listFolders();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].dir_path, "/a/");
    // Only files directly in the folder count: "/a/z/1.nef" belongs to "/a/z/" and does not raise
    // this to 3.
    EXPECT_EQ(folders[0].count, 2);
    EXPECT_EQ(folders[1].dir_path, "/a/z/");
    EXPECT_EQ(folders[2].dir_path, "/b/");
    // "sans-dossier.nef" has no directory, so it appears in no folder but is still counted as a
    // photo.
    EXPECT_EQ(cat->photoCount(), 5);
}

TEST(CatalogPhotoPaths, SessionRootStoresRelativeAndResolvesBack) {
    TempDir dir;
    const fs::path rootDir = dir.path() / "r";
    fs::create_directories(rootDir);
    const std::string root = rootDir.string();
    auto cat = Catalog::open((rootDir / "s.vtcat").string());
    ASSERT_TRUE(cat);
    // Outside session mode both directions leave the path alone.
    EXPECT_EQ(cat->toStoredPath(root + "/a.nef"), root + "/a.nef");
    EXPECT_EQ(cat->toResolvedPath("a.nef"), "a.nef");

    cat->enableSessionRoot();
    // The root is the directory that holds the catalogue file, without a trailing slash.
    ASSERT_EQ(cat->sessionRootPath(), root);
    struct Case {
        std::string absolute, stored;
    };
    // A path is shortened only when the root is followed by a slash and something after it. The
    // root with just a slash stays whole, and so does root + "a.nef", which shares the prefix but
    // lies outside the directory.
    const Case cases[] = {
        {root + "/a.nef", "a.nef"},
        {root + "/j1/b.nef", "j1/b.nef"},
        {root + "/", root + "/"},
        {root + "a.nef", root + "a.nef"},
        {"/ailleurs/c.nef", "/ailleurs/c.nef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.absolute);
        EXPECT_EQ(cat->toStoredPath(c.absolute), c.stored);
    }
    EXPECT_EQ(cat->toResolvedPath("a.nef"), root + "/a.nef");
    EXPECT_EQ(cat->toResolvedPath("/ailleurs/c.nef"), "/ailleurs/c.nef");
    // An empty path stays empty and does not turn into the root directory.
    EXPECT_EQ(cat->toResolvedPath(""), "");

    const auto id = cat->addPhoto(photosRecord(root + "/j1/b.nef"));
    ASSERT_TRUE(id);
    RawDb db((rootDir / "s.vtcat").string(), SQLITE_OPEN_READONLY);
    // The file holds the relative form, while photoById hands out the absolute one, so code that
    // reads the table directly has to resolve paths itself.
    EXPECT_EQ(db.text("SELECT file_path FROM photos;"), "j1/b.nef");
    EXPECT_EQ(cat->photoById(*id)->file_path, root + "/j1/b.nef");
    bool present = false;
    // The check for a known path must compare the stored form; with the absolute path it would
    // miss the row and add the photo twice.
    EXPECT_EQ(cat->addPhoto(photosRecord(root + "/j1/b.nef"), nullptr, &present), id);
    EXPECT_TRUE(present);
}

// A session restored in a recovery set resolves through its binding.
TEST(CatalogPhotoPaths, RestoredSessionResolvesThroughItsBinding) {
    TempDir dir;
    const fs::path setDir = dir.path() / "Carte.ar-recovery";
    fs::create_directories(setDir);
    const std::string binding =
        "{\n  \"archiveProof\": {\n    \"resources\": []\n  },\n  \"complete\": true,\n"
        "  \"externalResources\": [],\n  \"format\": \"ardelune-resource-context-v1\",\n"
        "  \"occurrences\": [],\n  \"sourceOriginalRoot\": \"/Volumes/Carte/DCIM\"\n}";
    ASSERT_TRUE(testsupport::writeFile((setDir / "ressources-liaison.json").string(), binding, nullptr));
    // The marker carries the hash of the binding's exact bytes. It is computed from the same
    // string, so a change to the text above stays in step with it.
    ASSERT_TRUE(testsupport::writeFile((setDir / "COMPLETE").string(),
                                       "{\"format\":\"ardelune-resource-context-complete-v1\","
                                       "\"initialCatalogueSha256\":\"\",\"manifestSha256\":\"" +
                                           resources::sha256(binding) + "\"}",
                                       nullptr));
    const std::string file = (setDir / "catalogue.vtcat").string();
    ASSERT_TRUE(testsupport::createCatalogAtVersion(file, 20, nullptr));
    {
        RawDb db(file);
        ASSERT_TRUE(db.exec("PRAGMA user_version=1;"));
        // Stored relative, as in a session; the second path points above the root.
        ASSERT_EQ(db.insertPhoto("100/a.nef"), 1);
        ASSERT_EQ(db.insertPhoto("../hors.nef"), 2);
    }
    std::string error;
    // Given the directory of the set, not the catalogue file inside it.
    auto cat = Catalog::open(setDir.string(), &error);
    ASSERT_TRUE(cat) << error;
    // The root comes from sourceOriginalRoot in the binding and not from where the catalogue lies;
    // enableSessionRoot is not called here.
    EXPECT_EQ(cat->toStoredPath("/Volumes/Carte/DCIM/100/b.nef"), "100/b.nef");
    const auto a = cat->photoById(1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->file_path, "/Volumes/Carte/DCIM/100/a.nef");
    EXPECT_EQ(a->resources, cat->catalogResources());
    // Needed besides the comparison above, which would also hold if both sides were null.
    ASSERT_TRUE(a->resources);
    // The binding refuses a path that climbs out of the card.
    EXPECT_EQ(cat->photoById(2)->file_path, "");
    PhotoRecord record;
    record.file_path = "/absolu.nef";
    // An absolute path is left as it is, but the record still receives the catalogue's resources.
    cat->resolveRecordPath(record);
    EXPECT_EQ(record.file_path, "/absolu.nef");
    EXPECT_EQ(record.resources, cat->catalogResources());
}

}  // namespace
}  // namespace vantorel
