// The library listing: records equal to their rows whatever the order asked,
// texts shared between records, and develop texts read on first use that
// keep the value of the listing's moment.

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/listing_reuse.h"
#include "catalog/photo_filter.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

using testsupport::TempDir;
using Ids = std::vector<std::int64_t>;

// Field by field, so that a failure names the field that differs. has_jpeg is left to the callers,
// since a record read by id does not carry it. str() brings in a develop text still owed by a
// listing, and EXPECT_TRUE keeps these long texts out of the failure output.
void listingExpectSameRecord(const PhotoRecord& a, const PhotoRecord& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.file_path, b.file_path);
    EXPECT_EQ(a.file_name, b.file_name);
    EXPECT_EQ(a.ext, b.ext);
    EXPECT_EQ(a.file_size, b.file_size);
    EXPECT_EQ(a.captured_at, b.captured_at);
    EXPECT_EQ(a.imported_at, b.imported_at);
    EXPECT_EQ(a.camera_make, b.camera_make);
    EXPECT_EQ(a.camera_model, b.camera_model);
    EXPECT_EQ(a.lens, b.lens);
    EXPECT_EQ(a.iso, b.iso);
    EXPECT_EQ(a.aperture, b.aperture);
    EXPECT_EQ(a.shutter, b.shutter);
    EXPECT_EQ(a.focal_len, b.focal_len);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.rating, b.rating);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.color_label, b.color_label);
    EXPECT_TRUE(a.develop_params.str() == b.develop_params.str());
    EXPECT_EQ(a.master_id, b.master_id);
    EXPECT_EQ(a.copy_name, b.copy_name);
    EXPECT_EQ(a.stack_id, b.stack_id);
    EXPECT_EQ(a.stack_pos, b.stack_pos);
    EXPECT_EQ(a.stack_size, b.stack_size);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_EQ(a.copyright, b.copyright);
    EXPECT_EQ(a.creator, b.creator);
    EXPECT_EQ(a.blur_var, b.blur_var);
    EXPECT_EQ(a.resources, b.resources);
}

// The listing's catalogue, generated and given the rows below once per
// run, closed; each case opens a copy of its own.
const std::string& photoListingModele() {
    // Both statics last until the program ends, so later cases find the file still there. dossier
    // comes first because the initialiser of modele uses it. A failed build leaves an empty path,
    // which is kept as well: the following cases then stop in SetUp instead of generating again.
    static const testsupport::TempDir dossier;
    static const std::string modele = [] {
        const std::string chemin = dossier.file("modele.vtcat");
        testsupport::SyntheticLibrary shape;
        // The INSERT further down adds virtual copies to these. For ids 1 to 1500, id % 101 = 3
        // picks 3, 104, 205 and so on up to 1417, which makes 15 copies and 1515 rows.
        shape.photos = 1500;
        shape.folders = 12;
        shape.keywordLinks = 300;
        shape.keywords = 20;
        shape.stacks = 40;
        shape.developBytes = 1500;
        shape.maskBytes = 9000;
        std::string error;
        if (!testsupport::generateCatalog(chemin, shape, &error)) {
            ADD_FAILURE() << error;
            return std::string();
        }
        std::unique_ptr<Catalog> cat = Catalog::open(chemin, &error);
        if (!cat) {
            ADD_FAILURE() << error;
            return std::string();
        }
        // Returns the outcome besides recording it, because the enclosing lambda returns a string,
        // where ASSERT cannot be used, and has to leave with an empty path.
        auto sql = [&](const char* text) {
            char* msg = nullptr;
            const bool ok = sqlite3_exec(CatalogTestAccess::db(*cat), text, nullptr, nullptr, &msg) == SQLITE_OK;
            if (!ok) ADD_FAILURE() << text << ": " << (msg ? msg : "");
            sqlite3_free(msg);
            return ok;
        };
        // Orders that only exact text comparison gets right: undated and
        // empty dates, names differing by case or by a NUL-free byte beyond
        // 16, equal keys broken by virtual copies, UTF-8 names, a rated,
        // titled, labelled row.
        if (!sql("UPDATE photos SET captured_at = NULL WHERE id % 97 = 0;"
                 "UPDATE photos SET captured_at = '' WHERE id % 89 = 0;"
                 "UPDATE photos SET captured_at = '2016-03-04T05:06:07' WHERE id % 61 = 0;"
                 "UPDATE photos SET file_name = 'img_' || file_name WHERE id % 7 = 0;"
                 "UPDATE photos SET file_name = 'IMG_' || file_name WHERE id % 11 = 0;"
                 "UPDATE photos SET file_name = 'Été à Arles ' || id || '.jpg' WHERE id % 53 = 0;"
                 "UPDATE photos SET file_name = 'portrait-series-long-name-' || (id % 3) WHERE id % 41 = 0;"
                 "UPDATE photos SET imported_at = '2024-01-0' || (id % 3 + 1) || 'T00:00:00';"
                 "UPDATE photos SET rating = id % 6, flag = (id % 3) - 1, color_label = "
                 "CASE id % 4 WHEN 0 THEN 'red' WHEN 1 THEN '' ELSE 'blue' END;"
                 "UPDATE photos SET title = 'Titre ' || (id % 5), creator = 'Anne' WHERE id % 5 = 0;"
                 "UPDATE photos SET blur_var = id * 0.5 WHERE id % 9 = 0;") ||
            !sql("INSERT INTO photos(file_path, file_name, ext, captured_at, imported_at, rating, flag, "
                 "camera_model, lens, develop_params, master_id, copy_name) SELECT file_path, file_name, ext, "
                 "captured_at, imported_at, rating, flag, camera_model, lens, develop_params, id, "
                 "'Copie ' || id FROM photos WHERE id % 101 = 3;"))
            return std::string();
        // The cases copy this single file, so rows still waiting in a separate log would be
        // missing from their copies.
        cat.reset();  // the last connection: its write-ahead log is folded into the file
        return chemin;
    }();
    return modele;
}

// Each case works on its own copy in its own directory, so that writes, removals and restores in
// one do not show in another.
class PhotoListing : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string& modele = photoListingModele();
        // An empty path means the model could not be built. A fatal failure in SetUp keeps the
        // test body from running with a null cat.
        ASSERT_FALSE(modele.empty());
        std::error_code copie;
        // The overload taking an error code reports a failed copy through its result instead of
        // throwing.
        ASSERT_TRUE(std::filesystem::copy_file(modele, path(), copie)) << copie.message();
        std::string error;
        cat = Catalog::open(path(), &error);
        ASSERT_TRUE(cat) << error;
        // The copy holds the model's last writes (its virtual copies, its undated rows).
        ASSERT_FALSE(sqlIds("SELECT id FROM photos WHERE master_id IS NOT NULL;").empty());
        ASSERT_FALSE(sqlIds("SELECT id FROM photos WHERE captured_at IS NULL;").empty());
    }

    std::string path() const { return dir.file("liste.vtcat"); }
    // Asked for at each call and not stored: the handle belongs to cat and must not be used once
    // cat is reset.
    sqlite3* db() { return CatalogTestAccess::db(*cat); }
    // Runs on the catalogue's own connection, so a BEGIN sent here also encloses the calls made on
    // cat until the ROLLBACK. The text may hold several statements; SQLite stops at the first that
    // fails.
    bool sql(const std::string& text) {
        char* msg = nullptr;
        const bool ok = sqlite3_exec(db(), text.c_str(), nullptr, nullptr, &msg) == SQLITE_OK;
        if (!ok) ADD_FAILURE() << text << ": " << (msg ? msg : "");
        sqlite3_free(msg);
        return ok;
    }
    // Returns the first column in the order of the query. After a failed prepare st is null, the
    // loop is skipped and the result is empty, with the failure recorded.
    Ids sqlIds(const std::string& text) {
        Ids out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db(), text.c_str(), -1, &st, nullptr), SQLITE_OK) << text;
        while (st && sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return out;
    }

    // Declared before cat and therefore destroyed after it, so the connection is closed before the
    // directory's owner goes.
    TempDir dir;
    std::unique_ptr<Catalog> cat;
};

// SQLite's own ORDER BY serves as the reference for the listing's order, and photoById as a second
// reading of each record.
TEST_F(PhotoListing, RecordsEqualTheirRowsInSqlOrder) {
    struct Case {
        const char* name;
        int sortKey;
        bool descending;
        int minRating;
        bool twins;
        const char* order;  // SQLite's ORDER BY of the same terms
        // "1" keeps every row; the three-star case repeats in SQL what minRating asks of the
        // listing.
        const char* where;
    };
    const Case cases[] = {
        {"capture date", 0, false, 0, false, "captured_at IS NULL, captured_at ASC, file_name", "1"},
        {"capture date descending", 0, true, 0, false, "captured_at IS NULL, captured_at DESC, file_name", "1"},
        {"name without case", 1, false, 0, false, "file_name COLLATE NOCASE ASC", "1"},
        {"name descending", 1, true, 0, true, "file_name COLLATE NOCASE DESC", "1"},
        {"rating", 2, false, 0, false, "rating ASC, captured_at IS NULL, captured_at, file_name", "1"},
        {"rating descending, three stars", 2, true, 3, false,
         "rating DESC, captured_at IS NULL, captured_at, file_name", "rating >= 3"},
        {"import", 3, false, 0, false, "imported_at ASC, file_name", "1"},
        {"import descending", 3, true, 0, true, "imported_at DESC, file_name", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter f;
        f.sortKey = c.sortKey;
        f.sortDescending = c.descending;
        f.minRating = c.minRating;
        // The cases that set this still compare with the whole table, so no row of the model is
        // expected to be hidden as a twin.
        f.hideJpegTwins = c.twins;
        const std::vector<PhotoRecord> rows = cat->listPhotos(f);
        Ids ids;
        for (const PhotoRecord& r : rows) ids.push_back(r.id);
        // The added terms settle equal keys: a copy sorts beside its master, the master first,
        // then copies by id. If row 1501 is a copy of photo 3, its terms are (3, 1, 1501) against
        // (3, 0, 3) for the master.
        EXPECT_EQ(ids, sqlIds(std::string("SELECT id FROM photos WHERE ") + c.where + " ORDER BY " + c.order +
                              ", IFNULL(master_id, id), master_id IS NOT NULL, id;"));
        // Keeps the loop below from passing on an empty or tiny listing.
        ASSERT_GT(rows.size(), 100u);
        for (const PhotoRecord& r : rows) {
            SCOPED_TRACE(r.id);
            std::optional<PhotoRecord> one = cat->photoById(r.id);
            ASSERT_TRUE(one);
            one->has_jpeg = r.has_jpeg;  // set by the listing alone
            listingExpectSameRecord(r, *one);
        }
    }
}

// Past a few thousand rows the records are built on a thread of their own.
// Dates of one minute differing in their seconds or beyond 24 bytes, names and
// import times alike: every order still equals SQLite's.
TEST_F(PhotoListing, BurstsAndLongTextsOnTheBuilderThreadKeepSqlOrder) {
    // The updates overlap and the later one wins: id 6 meets both id % 3 = 0 and id % 5 = 1, and
    // ends with '2019-07-14T22:10:05.6Z'. The names share their first 26 characters and differ in
    // the number after them, so comparing a short beginning would not separate them.
    ASSERT_TRUE(sql("UPDATE photos SET captured_at = '2019-07-14T22:10:' || printf('%02d', id % 60) WHERE id % 3 = 0;"
                    "UPDATE photos SET captured_at = '2019-07-14T22:10:05.' || (id % 13) || 'Z' WHERE id % 5 = 1;"
                    "UPDATE photos SET file_name = 'Feu d''artifice 14 juillet ' || (id % 17) || '.NEF' "
                    "WHERE id % 4 = 1;"
                    "UPDATE photos SET imported_at = '2024-01-01T00:00:' || printf('%02d', id % 7) "
                    "WHERE id % 2 = 0;"));
    // 1,500 photos and their copies, twice: over 6,000 rows.
    for (const char* tag : {"#a", "#b"})
        ASSERT_TRUE(sql(std::string("INSERT INTO photos(file_path, file_name, ext, captured_at, imported_at, rating, "
                                    "flag, camera_model, lens, develop_params, master_id, copy_name) SELECT "
                                    "file_path || '") +
                        tag +
                        "', CASE WHEN id % 2 = 0 THEN upper(file_name) ELSE file_name END, ext, captured_at, "
                        "imported_at, (rating + 1) % 6, flag, camera_model, lens, develop_params, NULL, '' "
                        "FROM photos WHERE master_id IS NULL;"));
    // The second round also copies the rows of the first, since those have no master either: 1500
    // masters become 3000, then 6000, and the virtual copies come on top.
    ASSERT_GT(sqlIds("SELECT id FROM photos;").size(), 6000u);
    struct Case {
        int sortKey;
        bool descending;
        const char* order;
    };
    const Case cases[] = {
        {0, false, "captured_at IS NULL, captured_at ASC, file_name"},
        {0, true, "captured_at IS NULL, captured_at DESC, file_name"},
        {1, false, "file_name COLLATE NOCASE ASC"},
        {1, true, "file_name COLLATE NOCASE DESC"},
        {2, true, "rating DESC, captured_at IS NULL, captured_at, file_name"},
        {3, false, "imported_at ASC, file_name"},
        {3, true, "imported_at DESC, file_name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        PhotoFilter f;
        f.sortKey = c.sortKey;
        f.sortDescending = c.descending;
        const std::vector<PhotoRecord> rows = cat->listPhotos(f);
        Ids ids;
        for (const PhotoRecord& r : rows) ids.push_back(r.id);
        EXPECT_EQ(ids, sqlIds(std::string("SELECT id FROM photos ORDER BY ") + c.order +
                              ", IFNULL(master_id, id), master_id IS NOT NULL, id;"));
        // Each record is its own row's, with its develop text.
        for (std::size_t i = 0; i < rows.size(); i += 97) {
            // One row in 97 is enough here, as each check costs a query and the seven orders each
            // list over 6,000 rows.
            std::optional<PhotoRecord> one = cat->photoById(rows[i].id);
            ASSERT_TRUE(one);
            listingExpectSameRecord(rows[i], *one);
        }
    }
}

// Room is made for the whole table before the rows come; a narrow filter's
// listing keeps only what its rows need.
TEST_F(PhotoListing, ANarrowFilterKeepsNoRoomForTheWholeTable) {
    // Ratings are cleared first so that five stars mark nothing but the chosen ids: 1, 301, 601,
    // 901 and 1201 among the first 1500.
    ASSERT_TRUE(sql("UPDATE photos SET rating = 0; UPDATE photos SET rating = 5 WHERE id % 300 = 1;"));
    PhotoFilter f;
    f.minRating = 5;
    const std::vector<PhotoRecord> rows = cat->listPhotos(f);
    ASSERT_EQ(rows.size(), sqlIds("SELECT id FROM photos WHERE rating >= 5;").size());
    ASSERT_FALSE(rows.empty());
    // Room for a quarter more than the rows is accepted. With 5 rows the integer division allows a
    // capacity of 6, where the whole table would need over 1,500.
    EXPECT_LE(rows.capacity(), rows.size() + rows.size() / 4);
}

TEST_F(PhotoListing, RepeatedTextsAreHeldOnce) {
    const std::vector<PhotoRecord> rows = cat->listPhotos(PhotoFilter{});
    ASSERT_GT(rows.size(), 1000u);
    const PhotoRecord* first = nullptr;
    int shared = 0;
    for (const PhotoRecord& r : rows) {
        // Follows one camera model, that of the first row, which therefore becomes first itself.
        if (r.camera_model != rows.front().camera_model) continue;
        if (!first) {
            first = &r;
            continue;
        }
        // Equal texts would not be enough: the two records must hold the same storage.
        EXPECT_TRUE(r.camera_model.sharesWith(first->camera_model));
        // The model gives import dates three values by id % 3, so two rows of one camera may
        // differ; such a pair passes without a check.
        EXPECT_TRUE(r.imported_at == first->imported_at ? r.imported_at.sharesWith(first->imported_at) : true);
        ++shared;
    }
    // Shows that enough pairs were compared for the loop to mean something.
    EXPECT_GT(shared, 10);
}

// Reads every owed text of the photos listed in `rows` and returns id -> text.
std::vector<std::pair<std::int64_t, std::string>> listingTexts(const std::vector<PhotoRecord>& rows) {
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (const PhotoRecord& r : rows) out.emplace_back(r.id, r.develop_params.str());
    return out;
}

// Expected texts are taken by id before the listing; the rows are then changed or removed, and the
// listing's records are read last. Photo 10 is still unread at the time of the write, photo 20
// already read.
TEST_F(PhotoListing, DevelopTextsKeepTheListingsMoment) {
    // Photo 3 has a virtual copy; 10 and 20 carry texts the listing has not read.
    const std::string before10 = cat->photoById(10)->develop_params;
    const std::string before3 = cat->photoById(3)->develop_params;
    const Ids copies = sqlIds("SELECT id FROM photos WHERE master_id = 3;");
    // Also guards copies[0] on the next line.
    ASSERT_EQ(copies.size(), 1u);
    const std::string beforeCopy = cat->photoById(copies[0])->develop_params;

    const std::vector<PhotoRecord> rows = cat->listPhotos(PhotoFilter{});
    const std::vector<PhotoRecord> copied = rows;  // copies share the owed texts
    auto find = [&](const std::vector<PhotoRecord>& v, std::int64_t id) -> const PhotoRecord& {
        return *std::find_if(v.begin(), v.end(), [&](const PhotoRecord& r) { return r.id == id; });
    };
    // Were the text already loaded, the checks after the writes would say nothing about reading it
    // late.
    EXPECT_TRUE(find(rows, 10).develop_params.deferred());
    const std::string read20 = find(rows, 20).develop_params;  // read before the write: unchanged after it

    ASSERT_TRUE(cat->setDevelopParams(10, R"({"tone":{"exposure":1.5},"v":1})"));
    ASSERT_TRUE(cat->setDevelopParams(20, R"({"tone":{"exposure":-1},"v":1})"));
    ASSERT_EQ(cat->removeFromCatalog({3}), 2);  // the master and, by cascade, its copy

    // The copied record is asked first and the original second, so both sides of the shared text
    // are seen to give the old value.
    EXPECT_EQ(find(copied, 10).develop_params, before10);
    EXPECT_EQ(find(rows, 10).develop_params, before10);
    EXPECT_EQ(find(rows, 20).develop_params, read20);
    EXPECT_EQ(find(rows, 3).develop_params, before3);
    EXPECT_EQ(find(rows, copies[0]).develop_params, beforeCopy);
    // A later listing sees the new texts.
    EXPECT_EQ(find(cat->listPhotos(PhotoFilter{}), 10).develop_params, R"({"tone":{"exposure":1.5},"v":1})");
}

// Three listings are left unread until the catalogue is closed: one from before the write, one
// from between the write and the restore, and one from after the restore. The first and last must
// give the archive's texts, the middle one the text that the restore has overwritten.
TEST_F(PhotoListing, DevelopTextsOutliveTheCatalogueAndItsRestore) {
    std::vector<std::pair<std::int64_t, std::string>> expected;
    // The expected texts come from photoById, and the listing read here is not one of those
    // checked later.
    for (const PhotoRecord& r : cat->listPhotos(PhotoFilter{})) {
        expected.emplace_back(r.id, cat->photoById(r.id)->develop_params.str());
    }
    const std::string archive = dir.file("copie.vtcat");
    std::string error;
    ASSERT_TRUE(cat->backupTo(archive, &error)) << error;

    std::vector<PhotoRecord> restored = cat->listPhotos(PhotoFilter{});
    ASSERT_TRUE(sql("UPDATE photos SET develop_params = '{\"v\":1,\"changé\":1}';"));  // after the archive was made
    std::vector<PhotoRecord> beforeRestore = cat->listPhotos(PhotoFilter{});
    ASSERT_TRUE(cat->restoreFrom(archive, &error)) << error;
    std::vector<PhotoRecord> closed = cat->listPhotos(PhotoFilter{});
    // From here on the records have no open Catalog to ask for their texts.
    cat.reset();

    EXPECT_EQ(listingTexts(restored), expected);
    for (const PhotoRecord& r : beforeRestore) EXPECT_EQ(r.develop_params, "{\"v\":1,\"changé\":1}") << r.id;
    EXPECT_EQ(listingTexts(closed), expected);
}

TEST_F(PhotoListing, InsideATransactionTextsAreReadWithTheRows) {
    ASSERT_TRUE(sql("BEGIN; UPDATE photos SET develop_params = '{\"v\":1,\"essai\":1}' WHERE id = 12;"));
    // The new text exists only inside the open transaction. After the ROLLBACK no place would hold
    // it, so this listing has to take its texts along with the rows.
    const std::vector<PhotoRecord> rows = cat->listPhotos(PhotoFilter{});
    ASSERT_TRUE(sql("ROLLBACK;"));
    const auto it = std::find_if(rows.begin(), rows.end(), [](const PhotoRecord& r) { return r.id == 12; });
    ASSERT_NE(it, rows.end());
    // it must already carry its text; a deferred one would have to be read after the transaction
    // was undone.
    EXPECT_FALSE(it->develop_params.deferred());
    EXPECT_EQ(it->develop_params, "{\"v\":1,\"essai\":1}");
}

TEST_F(PhotoListing, OwedTextsReadFromManyThreadsAtOnce) {
    // Filled in listing order. The second listing uses the same filter with no write between, so
    // expected[i] and rows[i] are the same photo.
    std::vector<std::pair<std::int64_t, std::string>> expected;
    for (const PhotoRecord& r : cat->listPhotos(PhotoFilter{})) {
        expected.emplace_back(r.id, cat->photoById(r.id)->develop_params.str());
    }
    // A fresh listing, whose texts no one has read when the threads start.
    const std::vector<PhotoRecord> rows = cat->listPhotos(PhotoFilter{});
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (std::size_t k = 0; k < rows.size(); ++k) {
                // Threads begin 131 rows apart and step by 7: thread 2 reads rows 262, 269, 276
                // and so on. As long as the row count is not a multiple of 7, a thread visits
                // every row once, and the threads cross on texts that are still unread.
                const std::size_t i = (k * 7 + std::size_t(t) * 131) % rows.size();
                // The copy shares its owed text with rows[i], so several threads may ask for the
                // same text at once.
                const PhotoRecord copy = rows[i];
                if (copy.develop_params.str() != expected[i].second) ++wrong;
            }
        });
    }
    // Writes go on meanwhile: every reader still sees the listing's texts.
    for (int i = 0; i < 50; ++i) {
        // The fifty writes fall on rows 0, 13, 26 and so on up to 637, some of them perhaps before
        // a reader gets there.
        ASSERT_TRUE(cat->setDevelopParams(rows[std::size_t(i) * 13 % rows.size()].id, R"({"v":1,"x":)" +
                                                                                            std::to_string(i) + "}"));
    }
    // wrong is final only once the readers have ended.
    for (std::thread& th : readers) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Other reads going on (the sources' counts, another listing) hold the
// catalogue in turn: a listing waits for them rather than read every text.
TEST_F(PhotoListing, ListingsBesideOtherReadsLeaveTheirTextsInTheFile) {
    // Tells the other thread to stop; tours counts the rounds that it has completed.
    std::atomic<bool> fini{false};
    std::atomic<int> tours{0};
    std::thread autre([&] {
        SourceCounts counts;
        while (!fini.load()) {
            cat->sourceCounts("2024-01-02", &counts);
            (void)cat->listPhotos(PhotoFilter{});
            // Counted after a full round. The main thread waits for the first, so its own listings
            // run beside a reader that is already at work.
            ++tours;
        }
    });
    while (tours.load() == 0) std::this_thread::yield();
    int lus = 0;
    std::size_t lignes = 0;
    for (int i = 0; i < 20; ++i) {
        const std::vector<PhotoRecord> rows = cat->listPhotos(PhotoFilter{});
        lignes = rows.size();
        // A listing adds 1 as soon as one of its records already carries its text, meaning that it
        // did not leave its texts in the file.
        lus += std::any_of(rows.begin(), rows.end(), [](const PhotoRecord& r) { return !r.develop_params.deferred(); });
    }
    // Must come before the join, or the other thread would loop for ever.
    fini = true;
    autre.join();
    // More rows than the 1,500 generated photos, so the virtual copies were listed too.
    EXPECT_GT(lignes, 1500u);
    EXPECT_GT(tours.load(), 0);
    // One at most: a read can hold the lock an instant before it says so.
    EXPECT_LE(lus, 1) << "listings of 20 that read every text";
}

// A listing read in order takes its owed texts a few hundred per query, and
// still gives the listing's moment: rows changed or removed after it, ahead
// of the reader or behind it, read as they were.
TEST_F(PhotoListing, TextsReadInOrderComeManyPerQueryAndKeepTheListingsMoment) {
    // The reference is read by id from the untouched catalogue, in the order of a listing made
    // with the same filter.
    std::vector<std::pair<std::int64_t, std::string>> expected;
    for (const PhotoRecord& r : cat->listPhotos(PhotoFilter{})) {
        expected.emplace_back(r.id, cat->photoById(r.id)->develop_params.str());
    }
    const std::vector<PhotoRecord> rows = cat->listPhotos(PhotoFilter{});
    ASSERT_EQ(rows.size(), expected.size());
    ASSERT_GT(rows.size(), 1000u);
    // Static because the trace callback is a plain function pointer and its lambda can capture
    // nothing; it is set back to 0 for the same reason, as a static outlives the test.
    static std::atomic<int> lectures{0};
    lectures = 0;
    // SQLite calls this as a statement starts to run, with the statement as the third argument.
    sqlite3_trace_v2(
        db(), SQLITE_TRACE_STMT,
        [](unsigned, void*, void* st, void*) {
            const char* texte = sqlite3_sql(static_cast<sqlite3_stmt*>(st));
            // Recognises the query for owed texts by a piece of its wording. Should that wording
            // change, the count would stay at 0, which the check after the loop reports.
            if (texte != nullptr && std::strstr(texte, "develop_params FROM photos WHERE id") != nullptr) ++lectures;
            return 0;
        },
        nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Ten texts have been read by now, so a batch may already be in memory while later ones
        // are still in the file.
        if (i == 10) {
            // Behind, within and beyond the texts read ahead so far.
            for (std::size_t k : {std::size_t(5), std::size_t(11), std::size_t(400), rows.size() - 1}) {
                ASSERT_TRUE(cat->setDevelopParams(rows[k].id, R"({"v":1,"apres":1})"));
            }
            // At least one: a master takes its virtual copies with it. Row 700 is still ahead of
            // the reader and must yield its old text though its photo is gone.
            ASSERT_GE(cat->removeFromCatalog({rows[700].id}), 1);
        }
        EXPECT_EQ(rows[i].develop_params.str(), expected[i].second) << i;
    }
    // Tracing ends before the checks so that the callback sees no later statement.
    sqlite3_trace_v2(db(), 0, nullptr, nullptr);
    EXPECT_GT(lectures.load(), 0);
    // For 1515 rows the bound is 15 queries: batches of a few hundred stay well below it, one
    // query per text would make 1515.
    EXPECT_LT(lectures.load(), int(rows.size() / 100)) << "one query per text";
}

// The camera text of the library's filter and a smart album saved from it
// match "_" literally: "A_C" is not "ABC".
// A listing after an earlier one equals a listing from scratch, record for
// record and in order, and reads again only the rows written since.
void listingExpectSameListing(const std::vector<PhotoRecord>& a, const std::vector<PhotoRecord>& b) {
    // Stops the helper before b is indexed beyond its end.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].id);
        listingExpectSameRecord(a[i], b[i]);
        // Compared here because both sides are listings, and a listing fills in this field.
        EXPECT_EQ(a[i].has_jpeg, b[i].has_jpeg);
    }
}

// Returns null when the photo is not listed, so a test can also check an absence. The pointer goes
// into rows and is good only while that vector is left unchanged.
const PhotoRecord* listingFind(const std::vector<PhotoRecord>& rows, std::int64_t id) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const PhotoRecord& r) { return r.id == id; });
    return it == rows.end() ? nullptr : &*it;
}

// The cases share one catalogue, and the writes of one remain for the next. The ids are therefore
// read again in each round, and no round relies on the values the model started with.
TEST_F(PhotoListing, ALaterListingTakesOverTheUnchangedRecords) {
    struct Case {
        const char* name;
        int sortKey;
        bool descending;
        int minRating;
        bool twins;
        bool stacks;
    };
    const Case cases[] = {
        {"capture date", 0, false, 0, false, false},
        {"name descending, twins", 1, true, 0, true, false},
        {"rating, stacks folded", 2, false, 0, false, true},
        {"import descending, three stars", 3, true, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter f;
        f.sortKey = c.sortKey;
        f.sortDescending = c.descending;
        f.minRating = c.minRating;
        f.hideJpegTwins = c.twins;
        f.collapseStacks = c.stacks;
        ListingMark first;
        // With no earlier rows and an empty mark this is a listing from scratch; first receives
        // the mark on which the next can build.
        const std::vector<PhotoRecord> before = listPhotosAfter(*cat, f, {}, {}, &first);
        // Epoch 0 stands for a listing that nothing may build on, as the one inside a transaction
        // shows further down.
        ASSERT_NE(first.epoch, 0u);
        listingExpectSameListing(before, cat->listPhotos(f));

        // Writes of every kind: ratings, a develop text, texts, a copy, a
        // stack (its members' sizes), a deletion, an import, and plain SQL.
        const Ids all = sqlIds("SELECT id FROM photos ORDER BY id;");
        ASSERT_GT(all.size(), 200u);
        // Thirty photos, at positions 10 to 39. The positions used below lie apart from these and
        // from one another, so that each kind of write has photos of its own.
        const Ids rated(all.begin() + 10, all.begin() + 40);
        ASSERT_TRUE(cat->setRatingOfPhotos(rated, 5));
        ASSERT_TRUE(cat->setDevelopParams(all[50], "{\"v\":1,\"exposure\":0.5}"));
        IptcFields texts;
        texts.title = "Nouveau titre";
        IptcMask mask;
        mask.title = true;
        ASSERT_TRUE(cat->setIptcOnPhotos({all[60], all[61]}, texts, mask));
        std::string error;
        ASSERT_TRUE(cat->createVirtualCopy(all[70], &error)) << error;
        ASSERT_TRUE(cat->createStack({all[80], all[81], all[82]}, &error)) << error;
        // A stack grows: its other members' sizes change, not their rows.
        const Ids stacked = sqlIds("SELECT stack_id FROM photos WHERE stack_id IS NOT NULL AND id NOT IN (" +
                                   std::to_string(all[80]) + "," + std::to_string(all[81]) + "," +
                                   std::to_string(all[82]) + ") LIMIT 1;");
        // A stack other than the one just made. The query returns stack_id, so stacked[0] is a
        // stack and not a photo.
        ASSERT_EQ(stacked.size(), 1u);
        // The sort key differs in each case, so each round adds another photo; the imported file's
        // path is varied the same way.
        ASSERT_TRUE(cat->addToStack(stacked[0], all[120 + c.sortKey], &error)) << error;
        // Exactly one: this photo has no virtual copy to go with it.
        ASSERT_EQ(cat->removeFromCatalog({all[90]}, &error), 1) << error;
        PhotoRecord added;
        added.file_path = dir.file(std::string("ajout-") + std::to_string(c.sortKey) + ".dng");
        added.file_name = "ajout.dng";
        added.ext = "dng";
        added.rating = 4;
        const std::optional<std::int64_t> addedId = cat->addPhoto(added, &error);
        ASSERT_TRUE(addedId) << error;
        ASSERT_TRUE(sql("UPDATE photos SET captured_at = NULL, file_name = 'Zz.jpg' WHERE id = " +
                        std::to_string(all[100]) + ";"));

        ListingMark second;
        // before and first belong together: the mark says up to which writes those records are
        // known to be right.
        const std::vector<PhotoRecord> after = listPhotosAfter(*cat, f, before, first, &second);
        EXPECT_NE(second.epoch, 0u);
        // The counter has to move with the writes, or the stale records would be taken over as
        // they are.
        EXPECT_GT(second.changes, first.changes);
        const std::vector<PhotoRecord> fresh = cat->listPhotos(f);
        // A listing built on the earlier one must not differ from one read from scratch, in order
        // or in content.
        listingExpectSameListing(after, fresh);
        EXPECT_EQ(listingFind(after, all[90]), nullptr);

        // Unchanged rows are the earlier records' texts; written ones are read.
        const PhotoRecord* kept = listingFind(after, all[150]);
        const PhotoRecord* keptBefore = listingFind(before, all[150]);
        // Shared storage proves that the record was taken over, since a row read again would have
        // a text of its own. Either pointer may be null when the filter or a folded stack hides
        // the photo.
        if (kept && keptBefore) EXPECT_TRUE(kept->file_path.sharesWith(keptBefore->file_path));
        for (const std::int64_t id : {all[50], all[60], all[100]}) {
            const PhotoRecord* now = listingFind(after, id);
            const PhotoRecord* then = listingFind(before, id);
            // These three rows were written, so their records must come from the table; shared
            // storage would mean a stale record was kept.
            if (now && then) EXPECT_FALSE(now->file_path.sharesWith(then->file_path)) << id;
        }

        // A third listing after the second, nothing written between.
        ListingMark third;
        // fresh still serves as the reference, since nothing has been written since it was listed.
        listingExpectSameListing(listPhotosAfter(*cat, f, after, second, &third), fresh);
        EXPECT_EQ(third.changes, second.changes);
    }
}

TEST_F(PhotoListing, ALaterListingReadsEveryRowAfterAnotherConnectionARestoreOrAnotherHook) {
    ListingMark mark;
    std::vector<PhotoRecord> before = listPhotosAfter(*cat, PhotoFilter{}, {}, {}, &mark);
    ASSERT_NE(mark.epoch, 0u);
    // One photo is followed through the whole test: it gets 5 stars from outside, 1 before the
    // restore, 5 again from the archive, 3 under the other hook and 2 in the transaction.
    const std::int64_t id = before[before.size() / 2].id;

    // Another connection to the file: none of its writes is seen by the
    // catalogue's triggers.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, ("UPDATE photos SET rating = 5, title = 'Ailleurs' WHERE id = " +
                                   std::to_string(id) + ";").c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    ListingMark next;
    std::vector<PhotoRecord> after = listPhotosAfter(*cat, PhotoFilter{}, before, mark, &next);
    // A new epoch is how the listing says that it did not build on the mark it was given.
    EXPECT_NE(next.epoch, mark.epoch);
    listingExpectSameListing(after, cat->listPhotos(PhotoFilter{}));
    ASSERT_NE(listingFind(after, id), nullptr);
    EXPECT_EQ(listingFind(after, id)->title, "Ailleurs");

    // A restore replaces the content under the same ids.
    const std::string archive = dir.file("avant.vtcat");
    std::string error;
    ASSERT_TRUE(cat->backupTo(archive, &error)) << error;
    // Listed again after the backup, so that the mark is current and the restore is what makes it
    // invalid.
    before = listPhotosAfter(*cat, PhotoFilter{}, {}, {}, &mark);
    ASSERT_TRUE(cat->setRatingOfPhotos({id}, 1));
    ASSERT_TRUE(cat->restoreFrom(archive, &error)) << error;
    after = listPhotosAfter(*cat, PhotoFilter{}, before, mark, &next);
    EXPECT_NE(next.epoch, mark.epoch);
    listingExpectSameListing(after, cat->listPhotos(PhotoFilter{}));
    // The archive was made after the outside write and before the rating of 1, hence 5.
    EXPECT_EQ(listingFind(after, id)->rating, 5);

    // Another update hook set on the connection meanwhile: the writes it hid
    // are read again.
    before = listPhotosAfter(*cat, PhotoFilter{}, {}, {}, &mark);
    // SQLite keeps one update hook per connection, so this empty one takes the place of the hook
    // set before it, and the rating written next goes unannounced.
    sqlite3_update_hook(db(), [](void*, int, const char*, const char*, sqlite3_int64) {}, nullptr);
    ASSERT_TRUE(cat->setRatingOfPhotos({id}, 3));
    sqlite3_update_hook(db(), nullptr, nullptr);
    after = listPhotosAfter(*cat, PhotoFilter{}, before, mark, &next);
    EXPECT_NE(next.epoch, mark.epoch);
    EXPECT_EQ(listingFind(after, id)->rating, 3);

    // Inside a transaction a listing gives no mark to build on.
    ASSERT_TRUE(sql("BEGIN; UPDATE photos SET rating = 2 WHERE id = " + std::to_string(id) + ";"));
    ListingMark inside;
    // The mark passed in comes from the previous listing. The call must still return the
    // uncommitted rating, but nothing later can build on rows that may be rolled back.
    after = listPhotosAfter(*cat, PhotoFilter{}, after, next, &inside);
    ASSERT_TRUE(sql("ROLLBACK;"));
    EXPECT_EQ(inside.epoch, 0u);
    // Checked after the ROLLBACK: the record keeps the value it was listed with.
    EXPECT_EQ(listingFind(after, id)->rating, 2);
}

TEST(PhotoListingCamera, CameraTextMatchesLiterally) {
    TempDir dir;
    std::string error;
    std::unique_ptr<Catalog> cat = Catalog::open(dir.file("boitiers.vtcat"), &error);
    ASSERT_TRUE(cat) << error;
    std::int64_t underscore = -1;
    // In an SQL LIKE pattern "_" stands for any one character, so "ABC" would match "A_C". "XA_CY"
    // shows that the text may also sit inside the camera name.
    for (const char* camera : {"A_C", "ABC", "XA_CY"}) {
        PhotoRecord r;
        r.file_path = std::string("/p/") + camera + ".nef";
        r.file_name = std::string(camera) + ".nef";
        r.ext = "nef";
        r.camera_model = camera;
        const std::optional<std::int64_t> id = cat->addPhoto(r, &error);
        ASSERT_TRUE(id) << error;
        if (r.camera_model == "A_C") underscore = *id;
    }
    PhotoFilter f;
    f.cameraContains = "A_C";
    Ids ids;
    for (const PhotoRecord& r : cat->listPhotos(f)) ids.push_back(r.id);
    // Ids follow one another in a new catalogue, so underscore + 1 is "ABC", which must be
    // missing.
    EXPECT_EQ(ids, (Ids{underscore, underscore + 2}));
    EXPECT_EQ(cat->countPhotos(f), 2);

    // The same filter is saved as rules in a collection of kind 1, a smart album, and counted
    // through it. The result must again be 2, as the SQL compiled from rules has to treat "_" like
    // the filter does.
    const CriteriaRules rules = cat->smartRulesForFilter(f);
    const std::optional<std::int64_t> album = cat->createCollection("A_C", 1, -1, rules.rulesJson, &error);
    ASSERT_TRUE(album) << error;
    PhotoFilter inAlbum;
    inAlbum.collectionId = *album;
    EXPECT_EQ(cat->countPhotos(inAlbum), 2);
}

}  // namespace
}  // namespace vantorel
