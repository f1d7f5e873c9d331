/*
 * Checks how the catalogue lists, counts and describes photos for a PhotoFilter. The fixture fills
 * a new catalogue with fifteen photos, two stacks and six collections; the expected results are
 * worked out from their ids and values, so changing one fixture row can shift several tables of
 * cases. Many cases go through both listPhotos and countPhotos, which have to agree. Others
 * compare the SQL and bound values from buildPhotoQuery, or the rules made from a filter. Some
 * tests damage the data on purpose to see that queries end and give nothing partial.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "catalog/smart_rules.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

using testsupport::TempDir;

using Ids = std::vector<std::int64_t>;

// Has to equal the list inside the SQL of buildPhotoQuery character for character: QueryTexts
// compares whole strings, so order and spacing count.
constexpr const char* kQueriesTestRaw =
    "('arw','dng','nef','cr2','cr3','raf','rw2','orf','pef','srw','x3f','3fr','iiq','erf','mrw','nrw','rwl','srf',"
    "'sr2','kdc','dcr')";
constexpr const char* kQueriesTestJpeg = "('jpg','jpeg','heic','heif')";
// Matches photos 7 and 9, the only ones rated 4 or more. Photo 7 is rejected, which shows whether
// the rejected view also applies to a smart collection.
constexpr const char* kQueriesTestSmartRules = R"({"match":"all","rules":[{"field":"rating","op":">=","value":4}]})";

// One photo of the fixture library, inserted with plain SQL so that every
// column (flags, stacks, copies, NULL dates) is set exactly.
struct QueriesTestPhoto {
    // A null path marks the virtual copy: SetUp then ignores the rest of the row and copies photo
    // 5 instead.
    const char* path;
    const char* captured;  // nullptr: undated
    int rating;
    int flag;
    const char* camera;
    const char* lens;
    double iso, aperture, shutter, focal;
    int width, height;
    const char* imported;
};

// Ids follow the order of this table (1 to 15).
//  1/2: RAW+JPEG twins; 3/4: rejected RAW with a rejected lower-case JPEG twin;
//  5/6: RAW with a rejected HEIC twin, 12 a virtual copy of 5; 7-9 a collapsed
//  stack whose cover (7) is rejected; 10/11 an expanded stack; 13/14 undated
//  scans; 15 a JPEG without twin nor camera data.
const QueriesTestPhoto kQueriesTestLibrary[] = {
    {"/lib/A/IMG_0001.NEF", "2021-05-01T10:00:00", 3, 0, "NIKON Z 6", "NIKKOR Z 50mm", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/A/IMG_0001.JPG", "2021-05-01T10:00:00", 3, 0, "NIKON Z 6", "NIKKOR Z 50mm", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/A/IMG_0002.CR3", "2021-05-02T09:00:00", 1, -1, "Canon EOS R5", "", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/A/img_0002.jpg", "2021-05-02T09:00:00", 1, -1, "Canon EOS R5", "", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/A/IMG_0003.ARW", "2021-05-03T07:00:00", 2, 0, "ILCE-7M4", "", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/A/IMG_0003.HEIC", "2021-05-03T07:00:00", 2, -1, "ILCE-7M4", "", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/B/S1_a.DNG", "2021-06-01T08:00:00", 4, -1, "X100V", "", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/B/S1_b.DNG", "2021-06-01T08:00:01", 2, 0, "X100V", "", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/B/S1_c.DNG", "2021-06-01T08:00:02", 5, 0, "X100V", "", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/B/S2_a.NEF", "2021-06-02T08:00:00", 0, 1, "NIKON Z 6", "NIKKOR Z 50mm", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {"/lib/B/S2_b.NEF", "2021-06-02T08:00:00", 0, 0, "NIKON Z 6", "NIKKOR Z 50mm", 100, 2.8, 0.01, 50, 6000, 4000,
     "2024-01-01T00:00:00"},
    {nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr},  // 12: copy of 5, inserted apart
    {"/lib/B/scan_b.tif", nullptr, 0, 0, "", "", 0, 0, 0, 0, 0, 0, "2024-02-01T00:00:00"},
    {"/lib/B/Scan_a.tif", nullptr, 0, 0, "", "", 0, 0, 0, 0, 3000, 2000, "2024-02-01T00:00:00"},
    {"/lib/A/IMG_0004.jpg", "2021-04-30T12:00:00", 0, 0, "", "", 200, 1.8, 0, 4.2, 4000, 3000,
     "2024-02-01T00:00:00"},
};

class CatalogQueries : public ::testing::Test {
protected:
    // Photos go into an empty table one by one, so they are numbered 1 to 15 in table order, and
    // stacks and collections then refer to those numbers. A failed insert stops SetUp, since a
    // skipped row would shift the ids after it.
    void SetUp() override {
        std::string error;
        cat = Catalog::open(dir.file("bibliotheque.vtcat"), &error);
        ASSERT_TRUE(cat) << error;
        for (const QueriesTestPhoto& p : kQueriesTestLibrary) {
            if (!p.path) {
                // Photo 5 must already be in the table, since this row is selected from it;
                // master_id takes the id of the original.
                ASSERT_TRUE(sql("INSERT INTO photos(file_path, file_name, ext, captured_at, imported_at, rating, flag, "
                                "camera_model, lens, iso, aperture, shutter, focal_len, width, height, master_id, "
                                "copy_name) SELECT file_path, file_name, ext, captured_at, imported_at, rating, flag, "
                                "camera_model, lens, iso, aperture, shutter, focal_len, width, height, id, 'Copie 1' "
                                "FROM photos WHERE id = 5;"));
                continue;
            }
            const std::string path = p.path;
            const std::string name = path.substr(path.rfind('/') + 1);
            const std::string ext = name.substr(name.rfind('.') + 1);
            std::string lower;
            // Only the stored extension is lowered, by hand for A to Z, so the locale has no say.
            // file_name keeps its case, which the sort tests need.
            for (char c : ext) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            // Values are pasted in without escaping, so no text in the table may hold a single
            // quote. An undated photo gets the bare word NULL, not a quoted string.
            ASSERT_TRUE(sql("INSERT INTO photos(file_path, file_name, ext, captured_at, imported_at, rating, flag, "
                            "camera_model, lens, iso, aperture, shutter, focal_len, width, height) VALUES('" +
                            path + "','" + name + "','" + lower + "'," +
                            (p.captured ? "'" + std::string(p.captured) + "'" : "NULL") + ",'" + p.imported + "'," +
                            std::to_string(p.rating) + "," + std::to_string(p.flag) + ",'" + p.camera + "','" +
                            p.lens + "'," + std::to_string(p.iso) + "," + std::to_string(p.aperture) + "," +
                            std::to_string(p.shutter) + "," + std::to_string(p.focal) + "," +
                            std::to_string(p.width) + "," + std::to_string(p.height) + ");"));
        }
        ASSERT_EQ(cat->photoCount(), 15);
        // Positions count from the first member: photos 7, 8 and 9 get 0, 1 and 2, photos 10 and
        // 11 get 0 and 1. Stack 1 is collapsed, stack 2 is not.
        ASSERT_TRUE(sql("INSERT INTO stacks(id, cover_photo_id, collapsed) VALUES(1, 7, 1), (2, 10, 0);"
                        "UPDATE photos SET stack_id = 1, stack_pos = id - 7 WHERE id BETWEEN 7 AND 9;"
                        "UPDATE photos SET stack_id = 2, stack_pos = id - 10 WHERE id IN (10, 11);"));

        // Kind 0 is a hand-made collection, 1 a smart one, 2 a set; parent -1 means top level.
        // Hand-made collections can have children too, but only a set also shows the photos below
        // it.
        manual = collection("Choix", 0, -1);
        manualChild = collection("Choix, détail", 0, manual);
        set = collection("Voyages", 2, -1);
        setChild = collection("Italie", 0, set);
        setGrandChild = collection("Rome", 0, setChild);
        smart = collection("Meilleures", 1, -1, kQueriesTestSmartRules);
        // Photo 11 is only in the child of Choix, so listing Choix must not give it. Photo 10 sits
        // two levels below the set, so the set's listing has to go deeper than its direct
        // children.
        for (auto [c, p] : {std::pair{manual, 1}, {manual, 8}, {manualChild, 11}, {setChild, 3}, {setGrandChild, 10}}) {
            ASSERT_TRUE(cat->addToCollection(c, p));
        }
    }

    sqlite3* db() { return CatalogTestAccess::db(*cat); }
    bool sql(const std::string& text) {
        char* msg = nullptr;
        const bool ok = sqlite3_exec(db(), text.c_str(), nullptr, nullptr, &msg) == SQLITE_OK;
        if (!ok) ADD_FAILURE() << text << ": " << (msg ? msg : "");
        sqlite3_free(msg);
        return ok;
    }
    std::int64_t collection(const std::string& name, int kind, std::int64_t parent, const std::string& rules = "") {
        std::string error;
        const std::optional<std::int64_t> id = cat->createCollection(name, kind, parent, rules, &error);
        EXPECT_TRUE(id) << error;
        return id.value_or(-1);
    }
    // Keeps the order of listPhotos, so comparing two Ids checks the sort as well as the
    // selection.
    Ids listed(const PhotoFilter& f) {
        Ids out;
        for (const PhotoRecord& r : cat->listPhotos(f)) out.push_back(r.id);
        return out;
    }

    TempDir dir;
    std::unique_ptr<Catalog> cat;
    std::int64_t manual = -1, manualChild = -1, set = -1, setChild = -1, setGrandChild = -1, smart = -1;
};

TEST_F(CatalogQueries, DisplayOrderOfEverySortKey) {
    struct Case {
        const char* name;
        int sortKey;
        // Turns round the chosen key, not the tie-breakers: newest first still gives 10 before 11,
        // which share a date and go by ascending name.
        bool descending;
        Ids ids;
    };
    const Case cases[] = {
        // Equal dates by file name (bytes), a virtual copy right after its master, undated last.
        {"capture date", 0, false, {15, 2, 1, 3, 4, 5, 12, 6, 7, 8, 9, 10, 11, 14, 13}},
        {"capture date, newest first, undated still last", 0, true,
         {10, 11, 9, 8, 7, 5, 12, 6, 3, 4, 2, 1, 15, 14, 13}},
        {"file name without regard to case", 1, false, {2, 1, 3, 4, 5, 12, 6, 15, 7, 8, 9, 10, 11, 14, 13}},
        {"file name descending", 1, true, {13, 14, 11, 10, 9, 8, 7, 15, 6, 5, 12, 4, 3, 1, 2}},
        {"rating, equal ratings by date ascending", 2, true, {9, 7, 2, 1, 5, 12, 6, 8, 3, 4, 15, 10, 11, 14, 13}},
        {"rating ascending", 2, false, {15, 10, 11, 14, 13, 3, 4, 5, 12, 6, 8, 2, 1, 7, 9}},
        {"import date, then file name", 3, false, {2, 1, 3, 5, 12, 6, 7, 8, 9, 10, 11, 4, 15, 14, 13}},
        {"import date descending", 3, true, {15, 14, 13, 2, 1, 3, 5, 12, 6, 7, 8, 9, 10, 11, 4}},
        {"unknown key sorts by capture date", 9, false, {15, 2, 1, 3, 4, 5, 12, 6, 7, 8, 9, 10, 11, 14, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter f;
        f.sortKey = c.sortKey;
        f.sortDescending = c.descending;
        EXPECT_EQ(listed(f), c.ids);
    }
}

TEST_F(CatalogQueries, RejectedViewTwinsAndCollapsedStacks) {
    struct Case {
        const char* name;
        // 0 shows all photos, 1 hides the rejected ones, 2 shows only those.
        int rejectedView;
        bool hideTwins;
        bool collapse;
        int minRating;
        Ids ids;
    };
    // A collapsed stack is reduced to one photo before the rating is looked at. Stack 1 holds 7
    // (cover, rejected, rated 4), 8 (rated 2) and 9 (rated 5). With all photos shown, 7 stands for
    // it and passes a minimum of 3 but not 5, although 9 would. With rejected photos hidden, 8
    // takes over and fails a minimum of 3.
    const Case cases[] = {
        {"rejected hidden", 1, false, false, 0, {15, 2, 1, 5, 12, 8, 9, 10, 11, 14, 13}},
        {"rejected only", 2, false, false, 0, {3, 4, 6, 7}},
        {"twins hidden", 0, true, false, 0, {15, 1, 3, 5, 12, 7, 8, 9, 10, 11, 14, 13}},
        {"twins hidden, rejected hidden", 1, true, false, 0, {15, 1, 5, 12, 8, 9, 10, 11, 14, 13}},
        // 4's RAW twin is rejected too: hidden. 6's RAW twin is not: it stays.
        {"twins hidden, rejected only", 2, true, false, 0, {3, 6, 7}},
        {"collapsed: the cover stands for its stack, expanded stack whole", 0, false, true, 0,
         {15, 2, 1, 3, 4, 5, 12, 6, 7, 10, 11, 14, 13}},
        {"collapsed with a rejected cover: lowest position kept", 1, false, true, 0,
         {15, 2, 1, 5, 12, 8, 10, 11, 14, 13}},
        {"collapsed, representative passes the rating", 0, false, true, 3, {2, 1, 7}},
        {"collapsed, representative fails the rating: no photo of the stack", 0, false, true, 5, {}},
        {"not collapsed, the member passes the rating", 0, false, false, 5, {9}},
        {"collapsed, rejected hidden, representative 8 fails the rating", 1, false, true, 3, {2, 1}},
        {"collapsed, rejected only", 2, false, true, 0, {3, 4, 6, 7}},
        {"rating 6 matches nothing", 0, false, false, 6, {}},
        {"negative minimum matches every rating", 0, false, false, -2,
         {15, 2, 1, 3, 4, 5, 12, 6, 7, 8, 9, 10, 11, 14, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter f;
        f.rejectedView = c.rejectedView;
        f.hideJpegTwins = c.hideTwins;
        f.collapseStacks = c.collapse;
        f.minRating = c.minRating;
        EXPECT_EQ(listed(f), c.ids);
        EXPECT_EQ(cat->countPhotos(f), std::int64_t(c.ids.size()));
    }
}

TEST_F(CatalogQueries, RecordsCarryStackSizeTwinMarkAndRehydratedText) {
    // A payload large enough to be stored once in param_blobs.
    const std::string px(5000, 'Q');
    const std::string develop = R"({"px":")" + px + R"(","v":1})";
    ASSERT_TRUE(cat->setDevelopParams(5, develop));
    // Makes sure the text really left the row; without a blob, the listing below would prove
    // nothing about putting it back.
    ASSERT_EQ(cat->paramBlobCount(), 1);

    PhotoFilter f;
    f.hideJpegTwins = true;
    const std::vector<PhotoRecord> rows = cat->listPhotos(f);
    ASSERT_EQ(rows.size(), 12u);
    for (const PhotoRecord& r : rows) {
        SCOPED_TRACE(r.id);
        // The copy 12 has the same folder and name as 5, so it finds the same HEIC twin and is
        // marked too. Photo 15 is a JPEG with no RAW beside it, so it is listed without a mark.
        const bool twin = r.id == 1 || r.id == 3 || r.id == 5 || r.id == 12;
        EXPECT_EQ(r.has_jpeg, twin);
        // Each member carries the size, not just the cover: 3 for photos 7 to 9, 2 for 10 and 11,
        // 0 outside a stack.
        EXPECT_EQ(r.stack_size, r.stack_id == 1 ? 3 : r.stack_id == 2 ? 2 : 0);
        EXPECT_EQ(r.develop_params, r.id == 5 ? develop : "{}");
        EXPECT_EQ(r.file_path.front(), '/');
        if (r.id == 12) {
            EXPECT_EQ(r.master_id, 5);
            EXPECT_EQ(r.copy_name, "Copie 1");
        }
    }
    // Without the twin option nobody is marked.
    for (const PhotoRecord& r : cat->listPhotos(PhotoFilter{})) EXPECT_FALSE(r.has_jpeg) << r.id;
}

TEST_F(CatalogQueries, ReadOnlyCatalogueListsAndCounts) {
    // Moves what is still in the write-ahead log into the main file and empties the log, so the
    // read-only catalogue finds the rows there while cat stays open.
    ASSERT_TRUE(sql("PRAGMA wal_checkpoint(TRUNCATE);"));
    std::string error;
    const std::unique_ptr<Catalog> readOnly = Catalog::openReadOnly(dir.file("bibliotheque.vtcat"), &error);
    ASSERT_TRUE(readOnly) << error;
    PhotoFilter f;
    f.collectionId = set;
    std::vector<std::int64_t> ids;
    for (const PhotoRecord& r : readOnly->listPhotos(f)) ids.push_back(r.id);
    EXPECT_EQ(ids, (Ids{3, 10}));
    EXPECT_EQ(readOnly->listPhotos(PhotoFilter{}).size(), 15u);
    EXPECT_EQ(readOnly->countPhotos(PhotoFilter{}), 15);
}

// A listing that fails part-way gives nothing rather than a shortened library.
TEST(CatalogQueriesDamage, ListingThatFailsPartWayIsEmpty) {
    TempDir dir;
    const std::string path = dir.file("abime.vtcat");
    std::string error;
    // Creates the file with its tables, then lets it go at once: the returned pointer is a
    // temporary that ends with the statement, before the file is changed by hand.
    ASSERT_TRUE(Catalog::open(path, &error)) << error;
    std::int64_t damaged = 0;
    {
        testsupport::RawDb raw(path);
        for (int i = 1; i <= 3; ++i) ASSERT_GT(raw.insertPhoto("/lib/IMG_000" + std::to_string(i) + ".NEF"), 0);
        // The last photo's long title spills over overflow pages that only
        // reading the whole row walks; the sort keys stay on the row's own page.
        ASSERT_TRUE(raw.exec("UPDATE photos SET title = printf('%.*c', 20000, 'x') WHERE id = 3;"
                             "PRAGMA wal_checkpoint(TRUNCATE);"));
        damaged = raw.integer("SELECT pageno FROM dbstat WHERE name = 'photos' AND pagetype = 'overflow' "
                              "ORDER BY pageno LIMIT 1;");
    }
    ASSERT_GT(damaged, 0);
    // Zeros cut the overflow chain after its first page.
    ASSERT_TRUE(testsupport::zeroPages(path, int(damaged), 1, &error)) << error;
    const std::unique_ptr<Catalog> cat = Catalog::openReadOnly(path, &error);
    ASSERT_TRUE(cat) << error;
    // Counting still gives 3 because it has no need of the title. The listing reads it, fails at
    // photo 3 and drops the two good rows as well.
    EXPECT_EQ(cat->countPhotos(PhotoFilter{}), 3);
    EXPECT_TRUE(cat->listPhotos(PhotoFilter{}).empty());
}

TEST_F(CatalogQueries, SourceCollections) {
    // 10 is now filed twice under the set (in Italie and in Rome): still one row.
    ASSERT_TRUE(cat->addToCollection(setChild, 10));
    const std::int64_t gone = collection("Éphémère", 0, -1);
    ASSERT_TRUE(cat->deleteCollection(gone));
    const std::int64_t broken = collection("Cassée", 1, -1, kQueriesTestSmartRules);
    ASSERT_TRUE(sql("UPDATE collections SET rules_json = '{\"rules\":[' WHERE id = " + std::to_string(broken) + ";"));
    // A kind the table's check refuses, as damaged data may still hold it.
    ASSERT_TRUE(sql("PRAGMA ignore_check_constraints = ON;"
                    "INSERT INTO collections(id, name, kind) VALUES(900, 'Inconnue', 5);"
                    "PRAGMA ignore_check_constraints = OFF;"));

    struct Case {
        const char* name;
        std::int64_t collectionId;
        int rejectedView;
        Ids ids;
    };
    // A source that cannot be resolved gives no photos, not the whole library: the deleted one,
    // the broken rules and the unknown kind. Choix holds no rejected photo, so that view is empty.
    // Hiding rejected photos takes 3 out of the set and 7 out of the smart collection.
    const Case cases[] = {
        {"hand-made: its own photos only", manual, 0, {1, 8}},
        {"hand-made, rejected only", manual, 2, {}},
        {"set: photos of the collections below, at any depth", set, 0, {3, 10}},
        {"set, rejected hidden", set, 1, {10}},
        {"smart collection", smart, 0, {7, 9}},
        {"smart collection, rejected hidden", smart, 1, {9}},
        {"deleted collection", gone, 0, {}},
        {"smart collection whose rules do not compile", broken, 0, {}},
        {"unknown kind", 900, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter f;
        f.collectionId = c.collectionId;
        f.rejectedView = c.rejectedView;
        EXPECT_EQ(listed(f), c.ids);
        EXPECT_EQ(cat->countPhotos(f), std::int64_t(c.ids.size()));
    }
}

TEST_F(CatalogQueries, SetWithLoopingParentLinksEnds) {
    const std::int64_t outer = collection("Boucle", 2, -1);
    const std::int64_t inner = collection("Dans la boucle", 0, outer);
    const std::int64_t deeper = collection("Plus bas", 0, inner);
    ASSERT_TRUE(cat->addToCollection(inner, 15));
    ASSERT_TRUE(cat->addToCollection(deeper, 9));
    // Damaged or imported data: the set becomes a child of its own descendant.
    ASSERT_TRUE(sql("UPDATE collections SET parent_id = " + std::to_string(deeper) +
                    " WHERE id = " + std::to_string(outer) + ";"));
    // Turn an endless recursion into an interrupted query rather than a hung test.
    int budget = 20000;
    // SQLite calls the handler about every 1000 virtual machine steps and stops the query when it
    // returns non-zero. The queries below share one budget of 20000 calls, about 20 million steps
    // in all.
    sqlite3_progress_handler(
        db(), 1000, [](void* left) { return --*static_cast<int*>(left) < 0 ? 1 : 0; }, &budget);

    PhotoFilter f;
    f.collectionId = outer;
    // The chain outer, inner, deeper leads back to outer, yet each collection is taken once: the
    // recursive query uses UNION, which drops ids it already has.
    EXPECT_EQ(listed(f), (Ids{15, 9}));
    EXPECT_EQ(cat->countPhotos(f), 2);
    f.collectionId = inner;  // a hand-made one keeps its own photos only
    EXPECT_EQ(listed(f), (Ids{15}));
    // Must be reached before budget goes out of scope, as SQLite keeps its address. The checks
    // since the handler was set are EXPECTs, which do not leave the function early.
    sqlite3_progress_handler(db(), 0, nullptr, nullptr);
}

TEST_F(CatalogQueries, CriteriaPeopleAndIdLists) {
    struct Case {
        const char* name;
        PhotoFilter filter;
        Ids ids;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto edit, Ids ids) {
        PhotoFilter f;
        edit(f);
        cases.push_back({name, f, std::move(ids)});
    };
    // An empty list with restrictToIds means no photo at all, not no restriction. Without the flag
    // the ids are ignored, as the third case shows.
    add("restricted to an empty id list", [](PhotoFilter& f) { f.restrictToIds = true; }, {});
    add("restricted to ids", [](PhotoFilter& f) { f.restrictToIds = true; f.photoIds = {9, 2}; }, {2, 9});
    add("ids listed but not restricted", [](PhotoFilter& f) { f.photoIds = {9}; }, {15, 2, 1, 3, 4, 5, 12, 6, 7, 8,
                                                                                     9, 10, 11, 14, 13});
    add("people match nothing", [](PhotoFilter& f) { f.personIds = {1}; }, {});
    add("camera list", [](PhotoFilter& f) { f.cameraModels = {"X100V", "Canon EOS R5"}; }, {3, 4, 7, 8, 9});
    add("source folder with rejected hidden", [](PhotoFilter& f) { f.folderPrefix = "/lib/B/"; f.rejectedView = 1; },
        {8, 9, 10, 11, 14, 13});
    // The last day counts in full: 5, 12 and 6 were taken at 07:00 on 2021-05-03, and a plain text
    // comparison with the bare day would leave them out.
    add("capture days exclude undated photos",
        [](PhotoFilter& f) { f.capturedFrom = "2021-05-02"; f.capturedTo = "2021-05-03"; }, {3, 4, 5, 12, 6});
    add("criteria that do not compile", [](PhotoFilter& f) { f.orientations = {"diagonale"}; }, {});
    add("search text", [](PhotoFilter& f) { f.searchText = "s1_"; }, {7, 8, 9});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listed(c.filter), c.ids);
        EXPECT_EQ(cat->countPhotos(c.filter), std::int64_t(c.ids.size()));
    }
}

TEST_F(CatalogQueries, CountsPhotosWithoutValueAmongTheOtherCriteria) {
    using Field = Catalog::FilterField;
    struct Case {
        const char* name;
        Field field;
        PhotoFilter filter;
        std::int64_t count;
    };
    // Two criteria on the camera. Counting photos without a camera has to drop both, since either
    // one alone would exclude an empty model.
    PhotoFilter nikon;
    nikon.cameraModels = {"NIKON Z 6"};
    nikon.cameraContains = "nikon";
    PhotoFilter rated;
    rated.minRating = 1;
    PhotoFilter lens;
    lens.lenses = {"NIKKOR Z 50mm"};
    PhotoFilter focal;
    focal.focalLenRange.min = 10;
    PhotoFilter dated;
    dated.capturedFrom = "2021-05-01";
    PhotoFilter datedRejected = dated;
    datedRejected.rejectedView = 2;
    PhotoFilter portrait;
    portrait.orientations = {"portrait"};
    PhotoFilter shutterIso;
    shutterIso.shutterRange.max = 1;
    shutterIso.isoRange.min = 50;
    // Criteria on the counted field are set aside, the others kept. With the focal range, 13 and
    // 14 have no focal length, giving 2; neither has an aperture, but their focal length of 0 is
    // under the minimum of 10, giving 0. With the shutter and iso ranges, 13, 14 and 15 have no
    // shutter speed and only 15, at iso 200, passes the iso minimum of 50, giving 1.
    const Case cases[] = {
        {"camera criterion removed, even when a model was demanded", Field::CameraModel, nikon, 3},
        {"other criteria still apply", Field::CameraModel, rated, 0},
        {"lens", Field::Lens, lens, 11},
        {"focal length", Field::FocalLength, focal, 2},
        {"aperture, its range kept by another field's count", Field::Aperture, focal, 0},
        {"shutter, the iso range still applies", Field::Shutter, shutterIso, 1},
        {"iso", Field::Iso, PhotoFilter{}, 2},
        {"capture date", Field::CaptureDate, dated, 2},
        {"capture date among rejected photos", Field::CaptureDate, datedRejected, 0},
        {"dimensions", Field::Dimensions, portrait, 1},
        {"unknown field", Field(42), PhotoFilter{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cat->countWithoutValue(c.filter, c.field), c.count);
    }
    PhotoFilter missing;
    missing.collectionId = 123456;
    EXPECT_EQ(cat->countWithoutValue(missing, Field::Iso), 0);
}

TEST_F(CatalogQueries, SuggestionsMostFrequentFirst) {
    // Photos under a longer path do not add to the shorter one: Voyage counts photo 1 alone, and
    // Voyage/Italie counts 2, without the three of Rome.
    ASSERT_TRUE(cat->assignKeywordsBatch({1}, {"Voyage"}));
    ASSERT_TRUE(cat->assignKeywordsBatch({1, 2}, {"Voyage/Italie", "Famille"}));
    ASSERT_TRUE(cat->assignKeywordsBatch({3, 4, 5}, {"Voyage/Italie/Rome"}));
    using Field = Catalog::SuggestionField;
    using S = Catalog::Suggestion;
    struct Case {
        const char* name;
        Field field;
        int limit;
        std::vector<std::pair<std::string, std::int64_t>> values;
    };
    // Equal counts go by value in ascending order, as with ILCE-7M4 before X100V. The virtual copy
    // counts as a photo of its own, so ILCE-7M4 has three: 5, 6 and 12.
    const Case cases[] = {
        {"camera models, empty model left out", Field::CameraModel, 10,
         {{"NIKON Z 6", 4}, {"ILCE-7M4", 3}, {"X100V", 3}, {"Canon EOS R5", 2}}},
        {"limit", Field::CameraModel, 2, {{"NIKON Z 6", 4}, {"ILCE-7M4", 3}}},
        {"lenses", Field::Lens, 5, {{"NIKKOR Z 50mm", 4}}},
        {"extensions", Field::Extension, 10,
         {{"dng", 3}, {"jpg", 3}, {"nef", 3}, {"arw", 2}, {"tif", 2}, {"cr3", 1}, {"heic", 1}}},
        {"folders", Field::Folder, 10, {{"/lib/A/", 8}, {"/lib/B/", 7}}},
        {"keyword paths, each counting its own photos", Field::KeywordPath, 10,
         {{"Voyage/Italie/Rome", 3}, {"Famille", 2}, {"Voyage/Italie", 2}, {"Voyage", 1}}},
        {"limit 0", Field::CameraModel, 0, {}},
        {"negative limit", Field::KeywordPath, -3, {}},
        {"unknown field", Field(9), 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::int64_t>> got;
        for (const S& s : cat->suggestions(c.field, c.limit)) got.emplace_back(s.value, s.count);
        EXPECT_EQ(got, c.values);
    }
}

TEST_F(CatalogQueries, QueryTexts) {
    const std::string flagHidden = " AND p.flag <> -1";
    // A photo stays when it has no stack, when its stack is not collapsed, or when the inner query
    // picks it. The text stops inside that query so a case can add flag or twin tests before
    // collapseTail, which prefers the cover, then the lowest position, then the lowest id.
    const std::string collapse =
        " AND (photos.stack_id IS NULL OR (SELECT s.collapsed FROM stacks s WHERE s.id = photos.stack_id) = 0 OR "
        "photos.id = (SELECT p.id FROM photos p LEFT JOIN stacks s ON s.id = p.stack_id WHERE p.stack_id = "
        "photos.stack_id";
    const std::string collapseTail = " ORDER BY (p.id = s.cover_photo_id) DESC, p.stack_pos, p.id LIMIT 1))";
    // a is the alias of the photo tested, t that of its possible RAW twin, matched by folder and
    // stem. flagTest narrows the twin to the current view: among rejected photos, a JPEG is hidden
    // only if its RAW is rejected too.
    auto twin = [](const std::string& a, const std::string& t, const std::string& flagTest) {
        return " AND NOT (" + a + ".ext IN " + kQueriesTestJpeg + " AND EXISTS (SELECT 1 FROM photos " + t +
               " WHERE " + t + ".dir_path = " + a + ".dir_path AND " + t + ".stem = " + a + ".stem AND " + t +
               ".ext IN " + kQueriesTestRaw + flagTest + "))";
    };
    const std::string id = std::to_string(manual), setId = std::to_string(set);
    const SqlCondition smartCondition = *compileSmartRules(kQueriesTestSmartRules);
    PhotoFilter rated;
    rated.minRating = 2;
    rated.colorLabel = "rouge";
    const SqlCondition ratedCondition = *compileSmartRules(reglesDesCriteres(rated).rulesJson);
    ASSERT_EQ(ratedCondition.params.size(), 2u);

    struct Case {
        const char* name;
        PhotoFilter filter;
        Catalog::PhotoQuery query;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto edit, Catalog::PhotoQuery q) {
        PhotoFilter f;
        edit(f);
        cases.push_back({name, f, std::move(q)});
    };
    add("default", [](PhotoFilter&) {}, {"", "", " WHERE rating >= ?", {"0"}});
    add("rejected hidden", [](PhotoFilter& f) { f.rejectedView = 1; },
        {"", "", " WHERE rating >= ? AND photos.flag <> -1", {"0"}});
    add("rejected only", [](PhotoFilter& f) { f.rejectedView = 2; },
        {"", "", " WHERE rating >= ? AND photos.flag = -1", {"0"}});
    add("other rejected view", [](PhotoFilter& f) { f.rejectedView = 7; }, {"", "", " WHERE rating >= ?", {"0"}});
    add("people", [](PhotoFilter& f) { f.personIds = {4}; }, {"", "", " WHERE rating >= ? AND 0", {"0"}});
    // Values are bound by position, so they follow the placeholders in the text: the join comes
    // before the WHERE, hence the collection id first, then the minimum rating, then the values of
    // the compiled criteria.
    add("hand-made collection, values in order", [&](PhotoFilter& f) { f = rated; f.collectionId = manual; },
        {"", " JOIN collection_photos cp ON cp.photo_id = photos.id AND cp.collection_id = ?",
         " WHERE rating >= ? AND " + ratedCondition.sql,
         {id, "2", ratedCondition.params[0], ratedCondition.params[1]}});
    // UNION, unlike UNION ALL, ends the recursion on looping parent links, and DISTINCT keeps a
    // photo filed in two collections of the set to one row.
    add("set of collections",
        [&](PhotoFilter& f) { f.collectionId = set; },
        {"WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT c.id FROM collections c JOIN sub ON c.parent_id = sub.id) ",
         " JOIN (SELECT DISTINCT m.photo_id FROM collection_photos m WHERE m.collection_id IN (SELECT id FROM sub)) "
         "cp ON cp.photo_id = photos.id",
         " WHERE rating >= ?",
         {setId, "0"}});
    {
        Catalog::PhotoQuery q{"", "", " WHERE rating >= ? AND photos.flag = -1 AND " + smartCondition.sql, {"0"}};
        q.params.insert(q.params.end(), smartCondition.params.begin(), smartCondition.params.end());
        add("smart collection", [&](PhotoFilter& f) { f.collectionId = smart; f.rejectedView = 2; }, q);
    }
    // The flag test appears twice. Inside the inner query it makes the choice fall on a visible
    // photo; without it the rejected cover would be chosen and then hidden, and the stack would
    // vanish.
    add("collapsed stacks, rejected hidden", [](PhotoFilter& f) { f.collapseStacks = true; f.rejectedView = 1; },
        {"", "", " WHERE rating >= ? AND photos.flag <> -1" + collapse + flagHidden + collapseTail, {"0"}});
    add("twins, rejected only", [](PhotoFilter& f) { f.hideJpegTwins = true; f.rejectedView = 2; },
        {"", "", " WHERE rating >= ? AND photos.flag = -1" + twin("photos", "r", " AND r.flag = -1"), {"0"}});
    // The twin test also runs inside the choice of representative, with its own aliases, so a
    // hidden JPEG is not picked to stand for its stack.
    add("collapsed stacks and twins",
        [](PhotoFilter& f) { f.collapseStacks = true; f.hideJpegTwins = true; },
        {"", "", " WHERE rating >= ?" + collapse + twin("p", "twin", "") + collapseTail + twin("photos", "r", ""),
         {"0"}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old content in each part shows that the call replaces what it is given and does not
        // append to it.
        Catalog::PhotoQuery q{"stale", "stale", "stale", {"stale"}};
        ASSERT_TRUE(cat->buildPhotoQuery(c.filter, q));
        EXPECT_EQ(q.withClause, c.query.withClause);
        EXPECT_EQ(q.joins, c.query.joins);
        EXPECT_EQ(q.where, c.query.where);
        EXPECT_EQ(q.params, c.query.params);
    }

    Catalog::PhotoQuery q;
    PhotoFilter f;
    f.collectionId = 424242;
    EXPECT_FALSE(cat->buildPhotoQuery(f, q));
    f.collectionId = -1;
    f.orientations = {"diagonale"};
    EXPECT_FALSE(cat->buildPhotoQuery(f, q));
}

TEST_F(CatalogQueries, SmartRulesForFilterScopesAndMessages) {
    ASSERT_TRUE(sql("INSERT INTO collections(id, name, kind, rules_json) VALUES(700, 'Illisible', 1, '[1,');"));
    const std::int64_t gone = collection("Éphémère", 0, -1);
    ASSERT_TRUE(cat->deleteCollection(gone));
    const std::string scoped = R"({"field":"album","op":"=","value":)";
    const std::string rating = R"({"field":"rating","op":">=","value":3})";
    const char* people = "personnes (la reconnaissance des personnes n'est pas encore livrée)";
    const char* missing = "portée : l'album courant n'existe plus";
    const char* unreadable = "portée : les règles de l'album intelligent courant sont illisibles";

    struct Case {
        const char* name;
        std::int64_t collectionId;
        bool withPeople;
        std::string rules;
        // Counts the criteria of the filter, not its source: one for the rating, and two with
        // people, although people have no rule to become.
        std::int32_t count;
        std::vector<std::string> untranslatable;
    };
    // The source goes ahead of the criteria: a hand-made collection or a set becomes an album
    // rule, a smart one is copied in as a nested group. What cannot become a rule is left out of
    // the JSON and reported in words, people before the source.
    const Case cases[] = {
        {"no source", -1, false, R"({"match":"all","rules":[)" + rating + "]}", 1, {}},
        {"hand-made source first", manual, false,
         R"({"match":"all","rules":[)" + scoped + std::to_string(manual) + "}," + rating + "]}", 1, {}},
        {"set source", set, false,
         R"({"match":"all","rules":[)" + scoped + std::to_string(set) + "}," + rating + "]}", 1, {}},
        {"smart source nested", smart, false,
         R"({"match":"all","rules":[{"match":"all","rules":[{"field":"rating","op":">=","value":4}]},)" + rating +
             "]}",
         1, {}},
        {"deleted source, people", gone, true, R"({"match":"all","rules":[)" + rating + "]}", 2, {people, missing}},
        {"unreadable smart source", 700, false, R"({"match":"all","rules":[)" + rating + "]}", 1, {unreadable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter f;
        f.minRating = 3;
        f.collectionId = c.collectionId;
        if (c.withPeople) f.personIds = {8};
        const CriteriaRules r = cat->smartRulesForFilter(f);
        EXPECT_EQ(r.rulesJson, c.rules);
        EXPECT_EQ(r.criteriaCount, c.count);
        EXPECT_EQ(r.untranslatable, c.untranslatable);
        // Leaving parts out must still give rules that compile, including when the source is gone
        // or unreadable.
        EXPECT_TRUE(compileSmartRules(r.rulesJson));
    }

    PhotoFilter bad;
    bad.orientations = {"diagonale"};
    const CriteriaRules r = cat->smartRulesForFilter(bad);
    ASSERT_EQ(r.untranslatable.size(), 1u);
    EXPECT_EQ(r.untranslatable[0], "règles : orientation inconnue : diagonale");
}

}  // namespace
}  // namespace vantorel
