/*
 * Runs the collection and keyword methods of Catalog against a database in a temporary directory
 * and checks what they store, list and refuse. The fixture opens a catalogue, adds photos by raw
 * SQL and keeps their row ids; its tests then write through Catalog and read back through its
 * listings or through SQL on the same connection. Raw SQL also sets up looping parent links, fixed
 * dates and a refusing trigger. Several failure tests compare one text snapshot of four tables
 * taken before and after, so a partial write shows as a difference. The SQL helpers go through
 * cat, which must therefore still be open when they run.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/keyword_paths.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

using testsupport::RawDb;
using testsupport::TempDir;

// Rules that createCollection accepts, so a test needing a smart collection does not stumble over
// the rules themselves.
constexpr const char* kCollectionsTestRules = R"({"match":"all","rules":[{"field":"rating","op":">=","value":3}]})";

// A catalogue with five photos inserted by plain SQL; photo 4 is rejected.
class CatalogCollections : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        cat = Catalog::open(dir.file("bibliotheque.vtcat"), &error);
        ASSERT_TRUE(cat) << error;
        // The tests name photos by their index in the vector, 0 to 4, because the row ids come
        // from SQLite. Index 4 gets flag -1, which the listings treat as rejected; the others get
        // 0.
        for (int i = 0; i < 5; ++i) {
            const std::string name = "IMG_" + std::to_string(i) + ".NEF";
            ASSERT_TRUE(sql("INSERT INTO photos(file_path, file_name, ext, flag) VALUES('/photos/" + name + "','" +
                            name + "','NEF'," + (i == 4 ? "-1" : "0") + ");"));
            // Must directly follow the insert: another insert on this connection would change what
            // SQLite returns here.
            photo.push_back(sqlite3_last_insert_rowid(db()));
        }
    }

    // Dereferences cat, so neither this nor the helpers built on it may be called once a test has
    // reset cat.
    sqlite3* db() { return CatalogTestAccess::db(*cat); }
    // May run several statements. sqlite3_exec stops at the first one that fails, and the earlier
    // ones stay applied unless a transaction encloses them. The failure is recorded here with its
    // SQL; the returned bool lets a caller stop with ASSERT_TRUE.
    bool sql(const std::string& text) {
        char* msg = nullptr;
        const bool ok = sqlite3_exec(db(), text.c_str(), nullptr, nullptr, &msg) == SQLITE_OK;
        if (!ok) ADD_FAILURE() << text << ": " << (msg ? msg : "");
        // The message was allocated by SQLite and must be released by it. On success msg is still
        // null, which sqlite3_free accepts.
        sqlite3_free(msg);
        return ok;
    }
    // Gives the first column of the first row. A query that does not prepare, or that yields no
    // row, gives -999, so it cannot pass for a count of 0. An SQL NULL reads as 0.
    std::int64_t number(const std::string& text) {
        sqlite3_stmt* st = nullptr;
        std::int64_t out = -999;
        if (sqlite3_prepare_v2(db(), text.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            out = sqlite3_column_int64(st, 0);
        }
        // Also right after a failed prepare: st is then null and finalizing null does nothing.
        sqlite3_finalize(st);
        return out;
    }
    // Creates a collection of kind 0. EXPECT is used because ASSERT needs a function returning
    // void; after a failure the caller goes on with -1, which as a parent means top level.
    std::int64_t manual(const std::string& name, std::int64_t parent = -1) {
        std::string error;
        const std::optional<std::int64_t> id = cat->createCollection(name, 0, parent, "", &error);
        EXPECT_TRUE(id) << error;
        return id.value_or(-1);
    }
    // Searches the listing rather than the table, so the count and cover that listCollections
    // works out are what gets checked. excludeRejected is passed on because it changes both. An
    // unknown id gives nullopt.
    std::optional<CollectionRecord> record(std::int64_t id, bool excludeRejected = false) {
        for (const CollectionRecord& r : cat->listCollections(excludeRejected)) {
            if (r.id == id) return r;
        }
        return std::nullopt;
    }
    // Everything the collection and keyword methods write, as one text.
    std::string snapshotOfTrees() {
        std::string out;
        // Joining text with NULL in SQL gives NULL, and group_concat skips NULL values. Without
        // ifnull, a collection with no cover would drop out of the snapshot and its changes would
        // go unseen. The ordered subqueries keep the text the same for the same rows.
        for (const char* q : {"SELECT group_concat(id||':'||parent_id||':'||name||':'||kind||':'||rules_json||':'||"
                              "ifnull(cover_photo_id,''), ';') FROM (SELECT * FROM collections ORDER BY id)",
                              "SELECT group_concat(collection_id||':'||photo_id||':'||added_at, ';') FROM "
                              "(SELECT * FROM collection_photos ORDER BY 1, 2)",
                              "SELECT group_concat(id||':'||parent_id||':'||name, ';') FROM (SELECT * FROM keywords "
                              "ORDER BY id)",
                              "SELECT group_concat(photo_id||':'||keyword_id, ';') FROM (SELECT * FROM photo_keywords "
                              "ORDER BY 1, 2)"}) {
            sqlite3_stmt* st = nullptr;
            // group_concat over an empty table still returns one row, holding NULL, so the text
            // pointer is tested before it is appended.
            if (sqlite3_prepare_v2(db(), q, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
                sqlite3_column_text(st, 0)) {
                out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            }
            sqlite3_finalize(st);
            // Added for an empty table as well, so each query keeps its place: four empty tables
            // give "||||", and rows cannot seem to move from one table to another.
            out += '|';
        }
        return out;
    }

    // Declared before cat and so destroyed after it: the catalogue is closed before its directory
    // object goes.
    TempDir dir;
    std::unique_ptr<Catalog> cat;
    std::vector<std::int64_t> photo;
};

// Kind 1 has its rules checked, whereas kind 0 stores "pas du JSON" as it stands and kind 2
// accepts a parent, 999, that does not exist. Kind 3 gets as far as the table, whose CHECK message
// comes back as the error.
TEST_F(CatalogCollections, CreateCollectionChecksSmartRulesAndKind) {
    struct Case {
        const char* name;
        int kind;
        std::int64_t parent;
        std::string rules;
        const char* message;  // nullptr: created
    };
    const Case cases[] = {
        {"manual keeps any rules text", 0, -1, "pas du JSON", nullptr},
        {"smart with rules", 1, -1, kCollectionsTestRules, nullptr},
        {"set under an unchecked parent", 2, 999, "", nullptr},
        {"smart with broken rules", 1, -1, R"({"rules":[)", "règles invalides : règles illisibles (JSON invalide)"},
        {"smart with unknown field", 1, -1, R"({"rules":[{"field":"nope"}]})",
         "règles invalides : champ de règle inconnu : nope"},
        {"kind outside the check", 3, -1, "", "CHECK constraint failed: kind IN (0,1,2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted again for each case because created rows stay: the three accepted cases come
        // first, so each failing case must find 3 and leave 3.
        const std::int64_t before = number("SELECT COUNT(*) FROM collections");
        std::string error;
        const std::optional<std::int64_t> id = cat->createCollection(c.name, c.kind, c.parent, c.rules, &error);
        if (c.message) {
            EXPECT_FALSE(id);
            EXPECT_EQ(error, c.message);
            EXPECT_EQ(number("SELECT COUNT(*) FROM collections"), before);
            continue;
        }
        ASSERT_TRUE(id) << error;
        const std::optional<CollectionRecord> r = record(*id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->name, c.name);
        EXPECT_EQ(r->kind, c.kind);
        EXPECT_EQ(r->parentId, c.parent);
        EXPECT_EQ(r->rulesJson, c.rules);
        // With no members the count is 0 and the cover is -1, the listing's value for no cover.
        EXPECT_EQ(r->photoCount, 0);
        EXPECT_EQ(r->coverPhotoId, -1);
    }
    // A null error pointer is allowed on failure.
    EXPECT_FALSE(cat->createCollection("x", 1, -1, "[", nullptr));
}

TEST_F(CatalogCollections, RenameAndRulesWriteOnlyWhatIsValid) {
    const std::int64_t smart = *cat->createCollection("Meilleures", 1, -1, kCollectionsTestRules);
    EXPECT_TRUE(cat->renameCollection(smart, "Les meilleures"));
    EXPECT_EQ(record(smart)->name, "Les meilleures");
    EXPECT_TRUE(cat->renameCollection(12345, "rien"));  // ran, changed nothing

    const std::string other = R"({"match":"any","rules":[{"field":"flag","value":1}]})";
    EXPECT_TRUE(cat->setCollectionRules(smart, other));
    EXPECT_EQ(record(smart)->rulesJson, other);
    // Here "rules" is an object instead of an array. The call refuses it, and the next check shows
    // that the earlier text was not overwritten.
    EXPECT_FALSE(cat->setCollectionRules(smart, R"({"rules":{}})"));
    EXPECT_EQ(record(smart)->rulesJson, other);
    // The kind is not consulted.
    const std::int64_t album = manual("Album");
    EXPECT_TRUE(cat->setCollectionRules(album, other));
    EXPECT_EQ(record(album)->rulesJson, other);
}

TEST_F(CatalogCollections, OnlyManualCollectionsTakeMembers) {
    const std::int64_t album = manual("Album");
    const std::int64_t smart = *cat->createCollection("Smart", 1, -1, kCollectionsTestRules);
    const std::int64_t set = *cat->createCollection("Ensemble", 2, -1, "");
    // The cast gives the three list elements one type, which the braced list needs. The ids stand
    // for a smart collection, a set and a collection that does not exist.
    for (const std::int64_t refused : {smart, set, std::int64_t(9999)}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(cat->addToCollection(refused, photo[0]));
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM collection_photos"), 0);

    ASSERT_TRUE(cat->addToCollection(album, photo[0]));
    // Backdates the row so that adding the photo again can be told from rewriting it. If the
    // second add replaced the row or refreshed its date, the count for 2001 below would be 0
    // instead of 1.
    ASSERT_TRUE(sql("UPDATE collection_photos SET added_at = '2001-01-01T00:00:00'"));
    EXPECT_TRUE(cat->addToCollection(album, photo[0]));
    EXPECT_EQ(number("SELECT COUNT(*) FROM collection_photos"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM collection_photos WHERE added_at = '2001-01-01T00:00:00'"), 1);
    EXPECT_FALSE(cat->addToCollection(album, 777));  // no such photo: the foreign key refuses it
    EXPECT_EQ(number("SELECT COUNT(*) FROM collection_photos"), 1);

    EXPECT_TRUE(cat->removeFromCollection(album, photo[0]));
    // Removing a photo that is no longer a member also succeeds: true means that the statement
    // ran, not that a row went.
    EXPECT_TRUE(cat->removeFromCollection(album, photo[0]));
    EXPECT_EQ(number("SELECT COUNT(*) FROM collection_photos"), 0);
}

TEST_F(CatalogCollections, ListingOrdersCountsAndPicksCovers) {
    const std::int64_t set = *cat->createCollection("voyages", 2, -1, "");
    const std::int64_t b = manual("Bretagne", set);
    const std::int64_t a = manual("alpes", set);
    const std::int64_t top = manual("Zoo");
    const std::int64_t empty = manual("Vide");
    for (const std::int64_t p : {photo[0], photo[1], photo[4]}) ASSERT_TRUE(cat->addToCollection(a, p));
    ASSERT_TRUE(cat->addToCollection(b, photo[2]));
    ASSERT_TRUE(cat->addToCollection(top, photo[4]));
    // Members added within one second tie on added_at: the highest photo id wins.
    ASSERT_TRUE(sql("UPDATE collection_photos SET added_at = '2024-05-01T10:00:00'"));
    // Collection a now holds photo[0] dated 2 May, with photo[1] and photo[4] dated 1 May, which
    // makes photo[0] its latest member whatever its id.
    ASSERT_TRUE(sql("UPDATE collection_photos SET added_at = '2024-05-02T10:00:00' WHERE photo_id = " +
                    std::to_string(photo[0])));

    std::vector<std::int64_t> order;
    for (const CollectionRecord& r : cat->listCollections(false)) order.push_back(r.id);
    // Top-level collections come first, then the children of the set, and names compare without
    // regard to case within each group: Vide, voyages, Zoo, then alpes, Bretagne. A bytewise order
    // would put Zoo before voyages and Bretagne before alpes.
    EXPECT_EQ(order, (std::vector<std::int64_t>{empty, set, top, a, b}));

    struct Case {
        const char* name;
        std::int64_t collection;
        bool excludeRejected;
        std::int64_t count;
        std::int64_t cover;
    };
    // ASSERT_TRUE inside the lambda leaves the lambda, not the test: a missing collection skips
    // the remaining cases of that step, and the later steps still run.
    auto check = [&](const char* step, std::initializer_list<Case> cases) {
        SCOPED_TRACE(step);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::optional<CollectionRecord> r = record(c.collection, c.excludeRejected);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->photoCount, c.count);
            EXPECT_EQ(r->coverPhotoId, c.cover);
        }
    };
    // Collection a holds photos 0, 1 and 4, so it counts 3, or 2 without the rejected one.
    // Collection top holds just photo 4, so leaving out rejected photos gives 0 and no cover. The
    // set counts 0 although its children have members: counts are not summed up the tree.
    check("implicit covers", {{"latest added", a, false, 3, photo[0]},
                              {"rejected left out", a, true, 2, photo[0]},
                              {"only a rejected member", top, true, 0, -1},
                              {"rejected counted", top, false, 1, photo[4]},
                              {"empty", empty, false, 0, -1},
                              {"set has no stored members", set, false, 0, -1}});

    // A rejected photo may be stored as cover. The choice is made on reading: the same stored
    // value gives photo[4] when rejected photos count and falls back to photo[0] when they do not.
    ASSERT_TRUE(cat->setCollectionCover(a, photo[4]));
    check("rejected explicit cover", {{"kept with rejected", a, false, 3, photo[4]},
                                      {"replaced without rejected", a, true, 2, photo[0]}});
    ASSERT_TRUE(cat->setCollectionCover(a, photo[1]));
    check("explicit cover", {{"explicit member", a, false, 3, photo[1]}});
    // The cover is still set to photo[1], which is no longer a member, so the listing falls back
    // to the latest of the two that remain, photo[0].
    ASSERT_TRUE(cat->removeFromCollection(a, photo[1]));
    check("cover no longer a member", {{"latest remaining", a, false, 2, photo[0]}});
    // Setting the cover does not demand membership: photo[3] exists but is not in b. The listing
    // passes over it and shows the member photo[2].
    ASSERT_TRUE(cat->setCollectionCover(b, photo[3]));
    check("cover never a member", {{"ignored", b, false, 1, photo[2]}});
    ASSERT_TRUE(cat->setCollectionCover(a, photo[0]));
    // This delete bypasses Catalog, so the database itself has to clear the cover and drop the
    // membership row. Of a's members photo[4] is left, giving a count of 1.
    ASSERT_TRUE(sql("DELETE FROM photos WHERE id = " + std::to_string(photo[0])));
    EXPECT_EQ(number("SELECT COUNT(*) FROM collections WHERE cover_photo_id IS NOT NULL AND id = " +
                     std::to_string(a)),
              0);
    check("cover photo deleted", {{"membership gone too", a, false, 1, photo[4]}});
}

TEST_F(CatalogCollections, SetCoverClearsAndNeedsAnExistingCollection) {
    const std::int64_t album = manual("Album");
    ASSERT_TRUE(cat->setCollectionCover(album, photo[2]));
    EXPECT_EQ(number("SELECT cover_photo_id FROM collections WHERE id = " + std::to_string(album)), photo[2]);
    for (const std::int64_t clear : {std::int64_t(0), std::int64_t(-5)}) {
        // Set again on each pass, so that -5 also has a cover to clear and does not merely find
        // the NULL left by 0.
        ASSERT_TRUE(cat->setCollectionCover(album, photo[2]));
        EXPECT_TRUE(cat->setCollectionCover(album, clear));
        EXPECT_EQ(number("SELECT cover_photo_id IS NULL FROM collections WHERE id = " + std::to_string(album)), 1);
    }
    // An update matching no row is no error to SQLite, yet this method reports false, unlike
    // renameCollection, which returns true for an unknown id.
    EXPECT_FALSE(cat->setCollectionCover(album + 100, photo[2]));
    EXPECT_FALSE(cat->setCollectionCover(album, 888));  // no such photo
}

// The tree is set > inner > deep, with smart also below set, so the delete has to go down two
// levels. photo[0] belongs to both deep and other: one of its two membership rows must survive,
// and no photo may go.
TEST_F(CatalogCollections, DeleteRemovesTheWholeSubtreeAndKeepsPhotos) {
    const std::int64_t set = *cat->createCollection("Ensemble", 2, -1, "");
    const std::int64_t inner = *cat->createCollection("Sous-ensemble", 2, set, "");
    const std::int64_t deep = manual("Profond", inner);
    const std::int64_t smart = *cat->createCollection("Smart", 1, set, kCollectionsTestRules);
    const std::int64_t other = manual("Autre");
    ASSERT_TRUE(cat->addToCollection(deep, photo[0]));
    ASSERT_TRUE(cat->addToCollection(other, photo[0]));

    EXPECT_TRUE(cat->deleteCollection(set));
    std::vector<std::int64_t> left;
    for (const CollectionRecord& r : cat->listCollections(false)) left.push_back(r.id);
    EXPECT_EQ(left, std::vector<std::int64_t>{other});
    EXPECT_EQ(number("SELECT COUNT(*) FROM collection_photos"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM photos"), 5);
    (void)inner;
    (void)smart;
}

// Parent links carry no foreign key, so imported or damaged data may loop.
TEST_F(CatalogCollections, DeleteEndsOnCyclicParentLinks) {
    // The links are written with {n} in place of the id of collection n, since ids are known once
    // the rows exist. The indexes in kept are ascending because they are compared with a sorted
    // list of ids.
    struct Case {
        const char* name;
        const char* links;  // parent_id updates making the cycle
        int deleteIndex;    // which of the four collections to delete
        std::vector<int> kept;
    };
    // Collections 0..3; 2 hangs below 1 and 3 stays apart unless a case links it.
    const Case cases[] = {
        {"two-collection cycle", "UPDATE collections SET parent_id = {1} WHERE id = {0};"
                                 "UPDATE collections SET parent_id = {0} WHERE id = {1};",
         0, {3}},
        {"own parent", "UPDATE collections SET parent_id = {0} WHERE id = {0};", 0, {1, 2, 3}},
        {"three-collection cycle from its middle",
         "UPDATE collections SET parent_id = {2} WHERE id = {0};UPDATE collections SET parent_id = {0} WHERE id = {1};",
         1, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty table, as the collections kept by the case before would
        // otherwise show up in the listing.
        ASSERT_TRUE(sql("DELETE FROM collections;"));
        std::vector<std::int64_t> ids;
        ids.push_back(manual("zero"));
        ids.push_back(manual("un"));
        ids.push_back(manual("deux", ids[1]));
        ids.push_back(manual("trois"));
        // Collection 2 gets one member, so the membership table later tells whether its rows went
        // with it.
        ASSERT_TRUE(cat->addToCollection(ids[2], photo[1]));
        std::string links = c.links;
        for (int i = 0; i < 4; ++i) {
            const std::string key = "{" + std::to_string(i) + "}";
            // No step expression is needed: each turn searches from the start again, and the loop
            // ends when the key is gone. It does end, because "{1}" is replaced by bare digits
            // that cannot match the key. A link may name a collection more than once.
            for (std::size_t at; (at = links.find(key)) != std::string::npos;) {
                links.replace(at, key.size(), std::to_string(ids[std::size_t(i)]));
            }
        }
        ASSERT_TRUE(sql(links));
        // In the last case the parents are 0 under 2, 1 under 0 and 2 under 1. Deleting 1 reaches
        // 2, then 0, then 1 again, so a walk that did not notice visited rows would go round for
        // ever. Collection 3 stands outside the loop and stays.
        EXPECT_TRUE(cat->deleteCollection(ids[std::size_t(c.deleteIndex)]));
        std::vector<std::int64_t> expected;
        for (const int k : c.kept) expected.push_back(ids[std::size_t(k)]);
        std::vector<std::int64_t> left;
        for (const CollectionRecord& r : cat->listCollections(false)) left.push_back(r.id);
        // The listing is ordered by parent and name, whereas expected follows the order of
        // creation, so the ids are sorted before they are compared.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, expected);
        // The member row must share the fate of collection 2: it stays in the "own parent" case
        // and goes in the two others.
        const bool memberKept = std::find(c.kept.begin(), c.kept.end(), 2) != c.kept.end();
        EXPECT_EQ(number("SELECT COUNT(*) FROM collection_photos"), memberKept ? 1 : 0);
    }
}

// A plain TEST, since the function needs no catalogue. Empty pieces are dropped after trimming:
// "/Voyage//Italie/" cuts into five pieces, three of them empty, and leaves Voyage and Italie.
// Spaces inside a name are kept, even doubled.
TEST(CatalogCollectionsPaths, SplitsOnBothSeparatorsAndTrimsSpaces) {
    struct Case {
        const char* path;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"Voyage/Italie/Rome", {"Voyage", "Italie", "Rome"}},
        {"  Voyage | Italie /Rome  ", {"Voyage", "Italie", "Rome"}},
        {"/Voyage//Italie/", {"Voyage", "Italie"}},
        {"Tour Eiffel", {"Tour Eiffel"}},
        {"Été|  Plage  de sable ", {"Été", "Plage  de sable"}},
        {"\tTab", {"\tTab"}},  // only spaces are trimmed
        {" / | // ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(splitKeywordPath(c.path), c.names);
    }
}

TEST_F(CatalogCollections, KeywordPathsResolveOnceAndReadBack) {
    std::string error;
    const std::optional<std::int64_t> rome = cat->ensureKeywordPath("Voyage/Italie/Rome", &error);
    ASSERT_TRUE(rome) << error;
    EXPECT_EQ(number("SELECT COUNT(*) FROM keywords"), 3);
    // Other spellings of one path must lead to the same leaf id and add no rows, so the count
    // stays at 3.
    for (const char* same : {" Voyage | Italie / Rome ", "Voyage|Italie|Rome", "/Voyage//Italie/Rome/"}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(cat->ensureKeywordPath(same, &error), rome);
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM keywords"), 3);
    const std::optional<std::int64_t> voyage = cat->ensureKeywordPath("Voyage");
    const std::optional<std::int64_t> alpes = cat->ensureKeywordPath("alpes");
    ASSERT_TRUE(voyage && alpes);
    // Names compare exactly: another case is another keyword.
    const std::optional<std::int64_t> lower = cat->ensureKeywordPath("voyage", &error);
    ASSERT_TRUE(lower);
    EXPECT_NE(*lower, *voyage);

    for (const char* bad : {"", " / | ", "//"}) {
        SCOPED_TRACE(bad);
        error.clear();
        EXPECT_FALSE(cat->ensureKeywordPath(bad, &error));
        // The message quotes the path as it was given, untrimmed, so the caller can recognise its
        // own text.
        EXPECT_EQ(error, std::string("chemin de mot-clé vide ou illisible : ") + bad);
    }

    std::vector<std::string> tree;
    for (const KeywordRecord& k : cat->keywordTree()) {
        // Writes the parent as -1 for a top-level keyword and 0 for any other, which keeps real
        // ids out of the expected list: Italie under Voyage reads "0Italie".
        tree.push_back(std::to_string(k.parentId == -1 ? -1 : 0) + k.name);
    }
    EXPECT_EQ(tree, (std::vector<std::string>{"-1alpes", "-1Voyage", "-1voyage", "0Italie", "0Rome"}));

    EXPECT_TRUE(cat->keywordPathsForPhoto(photo[0]).empty());
    for (const std::int64_t k : {*rome, *voyage, *alpes}) ASSERT_TRUE(cat->assignKeyword(photo[0], k));
    // Assigning the same keyword twice succeeds, and the list below shows its path once.
    EXPECT_TRUE(cat->assignKeyword(photo[0], *rome));
    // Each assigned keyword gives its whole path from the root, but levels passed on the way are
    // not listed themselves: "Voyage/Italie" is absent because Italie was not assigned.
    EXPECT_EQ(cat->keywordPathsForPhoto(photo[0]), (std::vector<std::string>{"alpes", "Voyage", "Voyage/Italie/Rome"}));
    EXPECT_TRUE(cat->unassignKeyword(photo[0], *voyage));
    EXPECT_TRUE(cat->unassignKeyword(photo[0], *voyage));
    EXPECT_EQ(cat->keywordPathsForPhoto(photo[0]), (std::vector<std::string>{"alpes", "Voyage/Italie/Rome"}));
    EXPECT_FALSE(cat->assignKeyword(photo[0], 4242));  // no such keyword
    EXPECT_TRUE(cat->keywordPathsForPhoto(photo[1]).empty());
}

TEST_F(CatalogCollections, KeywordPathsEndOnCyclicParentLinks) {
    const std::int64_t a = *cat->ensureKeywordPath("A");
    const std::int64_t b = *cat->ensureKeywordPath("A/B");
    const std::int64_t c = *cat->ensureKeywordPath("A/B/C");
    const std::int64_t solo = *cat->ensureKeywordPath("Solo");
    for (const std::int64_t k : {b, c, solo}) ASSERT_TRUE(cat->assignKeyword(photo[0], k));
    // A under C closes the loop A -> B -> C -> A; Solo becomes its own parent.
    ASSERT_TRUE(sql("UPDATE keywords SET parent_id = " + std::to_string(c) + " WHERE id = " + std::to_string(a) +
                    ";UPDATE keywords SET parent_id = id WHERE id = " + std::to_string(solo) + ";"));
    // From B the parents run A, C, B and never reach a root; Solo meets itself at once. Such
    // keywords yield no path at all, rather than a shortened one, and the call must still return.
    EXPECT_TRUE(cat->keywordPathsForPhoto(photo[0]).empty());
    // A sound keyword on the same photo shows that the damaged ones are left out one by one and do
    // not empty the whole answer.
    const std::int64_t sain = *cat->ensureKeywordPath("Sain/Ici");
    ASSERT_TRUE(cat->assignKeyword(photo[0], sain));
    EXPECT_EQ(cat->keywordPathsForPhoto(photo[0]), std::vector<std::string>{"Sain/Ici"});
}

// Every photo's paths in one pass equal the photo's own query: nested
// keywords, a loop, a keyword its own parent, a missing parent.
TEST_F(CatalogCollections, KeywordPathsOfAllPhotosAgreeWithEachPhotosOwn) {
    const std::int64_t a = *cat->ensureKeywordPath("A");
    const std::int64_t c = *cat->ensureKeywordPath("A/B/C");
    const std::int64_t solo = *cat->ensureKeywordPath("Solo");
    const std::int64_t orphelin = *cat->ensureKeywordPath("Perdu/Orphelin");
    const std::int64_t rome = *cat->ensureKeywordPath("Voyage/Italie/Rome");
    const std::int64_t italie = *cat->ensureKeywordPath("Voyage/Italie");
    const std::int64_t mer = *cat->ensureKeywordPath("Mer");
    for (const std::int64_t k : {rome, italie, mer, c}) ASSERT_TRUE(cat->assignKeyword(photo[0], k));
    for (const std::int64_t k : {rome, solo, orphelin}) ASSERT_TRUE(cat->assignKeyword(photo[1], k));
    const auto comparer = [&](const char* etape) {
        SCOPED_TRACE(etape);
        // Held as a non-const copy because tous[id] inserts an empty list for a photo with no
        // entry. That makes photo[2], which has no keywords, comparable with the empty answer of
        // its own query.
        std::unordered_map<std::int64_t, std::vector<std::string>> tous = cat->keywordPathsByPhoto();
        for (const std::int64_t id : {photo[0], photo[1], photo[2]}) {
            std::vector<std::string> seul = cat->keywordPathsForPhoto(id), ensemble = tous[id];
            // Both lists are sorted because the comparison is about which paths are found, not
            // about their order.
            std::sort(seul.begin(), seul.end());
            std::sort(ensemble.begin(), ensemble.end());
            EXPECT_EQ(ensemble, seul) << id;
        }
    };
    comparer("arbre sain");
    EXPECT_EQ(cat->keywordPathsByPhoto().count(photo[2]), 0u);
    // Damages three places: A goes under C and closes a loop, Solo becomes its own parent, and
    // Perdu points to 99999, an id with no row, so the walk up from Orphelin breaks off.
    ASSERT_TRUE(sql("UPDATE keywords SET parent_id = " + std::to_string(c) + " WHERE id = " + std::to_string(a) +
                    ";UPDATE keywords SET parent_id = id WHERE id = " + std::to_string(solo) +
                    ";UPDATE keywords SET parent_id = 99999 WHERE name = 'Perdu';"));
    comparer("boucle, parent de soi, parent absent");
    // The comparison above shows that the two methods agree; this fixes what they agree on. Of
    // Rome, Solo and Orphelin, photo[1] keeps the path of Rome alone.
    std::vector<std::string> deux = cat->keywordPathsByPhoto()[photo[1]];
    EXPECT_EQ(deux, std::vector<std::string>{"Voyage/Italie/Rome"});
}

TEST_F(CatalogCollections, KeywordPathFailureKeepsNoLevels) {
    // The trigger refuses the last level. Voyage and Italie come before Rome in the path, so a
    // count of 0 at the end means that no upper level was left behind. The reported error is the
    // method's own message, not the trigger's.
    ASSERT_TRUE(sql("CREATE TRIGGER refus BEFORE INSERT ON keywords WHEN NEW.name = 'Rome' "
                    "BEGIN SELECT RAISE(ABORT, 'refusé'); END;"));
    std::string error;
    EXPECT_FALSE(cat->ensureKeywordPath("Voyage/Italie/Rome", &error));
    EXPECT_EQ(error, "chemin de mot-clé vide ou illisible : Voyage/Italie/Rome");
    EXPECT_EQ(number("SELECT COUNT(*) FROM keywords"), 0);
}

TEST_F(CatalogCollections, BatchAssignsEveryPathToEveryPhoto) {
    std::string error;
    // photo[0] appears twice and one path has two spellings. That leaves two photos and two
    // leaves, Italie and Mer: 2 x 2 = 4 links, and 3 keywords counting Voyage.
    ASSERT_TRUE(cat->assignKeywordsBatch({photo[0], photo[1], photo[0]}, {"Voyage/Italie", " Voyage | Italie ", "Mer"},
                                         &error))
        << error;
    EXPECT_EQ(number("SELECT COUNT(*) FROM keywords"), 3);
    EXPECT_EQ(number("SELECT COUNT(*) FROM photo_keywords"), 4);
    EXPECT_EQ(cat->keywordPathsForPhoto(photo[1]), (std::vector<std::string>{"Mer", "Voyage/Italie"}));

    // No photos: the keywords are still made. No paths: nothing changes.
    ASSERT_TRUE(cat->assignKeywordsBatch({}, {"Montagne/Alpes"}, &error)) << error;
    // Montagne and Alpes bring the 3 keywords to 5, although no photo was given.
    EXPECT_EQ(number("SELECT COUNT(*) FROM keywords"), 5);
    const std::string before = snapshotOfTrees();
    ASSERT_TRUE(cat->assignKeywordsBatch({photo[2]}, {}, &error)) << error;
    EXPECT_EQ(snapshotOfTrees(), before);
}

TEST_F(CatalogCollections, BatchFailureLeavesTheCatalogueUnchanged) {
    ASSERT_TRUE(cat->assignKeywordsBatch({photo[0]}, {"Existant"}));
    const std::string before = snapshotOfTrees();
    struct Case {
        const char* name;
        std::vector<std::int64_t> photos;
        std::vector<std::string> paths;
        std::string message;
    };
    // In each case a valid item stands before the bad one, so a batch that kept what it had done
    // up to the failure would leave "Neuf" rows in the snapshot.
    const Case cases[] = {
        {"unreadable path among several", {photo[0], photo[1]}, {"Neuf/Un", " | / ", "Neuf/Deux"},
         "mot-clé illisible :  | / "},
        {"missing photo", {photo[1], 9999}, {"Neuf/Un"}, "FOREIGN KEY constraint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(cat->assignKeywordsBatch(c.photos, c.paths, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(snapshotOfTrees(), before);
    }
    // The connection holds no transaction afterwards.
    EXPECT_EQ(sqlite3_get_autocommit(db()), 1);
    // The same connection and one of the same photos work again once the input is good.
    EXPECT_TRUE(cat->assignKeywordsBatch({photo[1]}, {"Neuf"}));
}

TEST_F(CatalogCollections, BatchReportsAWriteLockHeldElsewhere) {
    RawDb other(cat->catalogPath());
    // Takes the write lock at once, without having written anything. Other connections can still
    // read, which is why the snapshot below works while the lock is held.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;"));
    // The lock's wait itself is the lock tests' (5 s): here the refusal.
    sqlite3_busy_timeout(db(), 50);
    const std::string before = snapshotOfTrees();
    std::string error;
    EXPECT_FALSE(cat->assignKeywordsBatch({photo[0]}, {"Verrou"}, &error));
    EXPECT_EQ(error, "database is locked");
    // The lock is reported by SQLite's own message here, not by the general message about an empty
    // or unreadable path.
    EXPECT_FALSE(cat->ensureKeywordPath("Verrou", &error));
    EXPECT_EQ(error, "database is locked");
    ASSERT_TRUE(other.exec("ROLLBACK;"));
    EXPECT_EQ(snapshotOfTrees(), before);
}

// Every write refuses under an import suspension and on a read-only
// connection; setCollectionCover included.
TEST_F(CatalogCollections, WritesAreRefusedWhileSuspendedOrReadOnly) {
    // One album, smart collection, member and assigned keyword are made first, so that each write
    // below has a real target and fails because of the refusal, not for want of a row.
    const std::int64_t album = manual("Album");
    const std::int64_t smart = *cat->createCollection("Smart", 1, -1, kCollectionsTestRules);
    ASSERT_TRUE(cat->addToCollection(album, photo[0]));
    const std::int64_t keyword = *cat->ensureKeywordPath("Voyage");
    ASSERT_TRUE(cat->assignKeyword(photo[0], keyword));

    struct Case {
        const char* name;
        // Takes the catalogue as a parameter so that the same list runs against the suspended
        // catalogue and later against the read-only one. Ids are captured by reference and stay
        // alive until the test ends.
        std::function<bool(Catalog&, std::string*)> write;
        bool messages;  // false: refused silently
    };
    const std::vector<Case> cases = {
        {"createCollection",
         [](Catalog& c, std::string* e) { return c.createCollection("Nouvelle", 0, -1, "", e).has_value(); }, true},
        {"ensureKeywordPath", [](Catalog& c, std::string* e) { return c.ensureKeywordPath("Neuf/Mot", e).has_value(); },
         true},
        {"assignKeywordsBatch",
         [&](Catalog& c, std::string* e) { return c.assignKeywordsBatch({photo[1]}, {"Voyage"}, e); }, true},
        {"renameCollection", [&](Catalog& c, std::string*) { return c.renameCollection(album, "Autre"); }, false},
        {"setCollectionCover", [&](Catalog& c, std::string*) { return c.setCollectionCover(album, photo[0]); },
         false},
        {"setCollectionRules",
         [&](Catalog& c, std::string*) { return c.setCollectionRules(smart, R"({"rules":[]})"); }, false},
        {"deleteCollection", [&](Catalog& c, std::string*) { return c.deleteCollection(album); }, false},
        {"addToCollection", [&](Catalog& c, std::string*) { return c.addToCollection(album, photo[1]); }, false},
        {"removeFromCollection", [&](Catalog& c, std::string*) { return c.removeFromCollection(album, photo[0]); },
         false},
        {"assignKeyword", [&](Catalog& c, std::string*) { return c.assignKeyword(photo[1], keyword); }, false},
        {"unassignKeyword", [&](Catalog& c, std::string*) { return c.unassignKeyword(photo[0], keyword); }, false},
    };
    const std::string before = snapshotOfTrees();
    CatalogTestAccess::suspendre(*cat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker put back before each call: a refusal with a message must replace it. Lambdas
        // for methods without an error parameter ignore the pointer, so there it stays.
        std::string error = "inchangé";
        EXPECT_FALSE(c.write(*cat, &error));
        EXPECT_EQ(error, c.messages ? kRefusImportSuspendu : "inchangé");
        EXPECT_EQ(snapshotOfTrees(), before);
    }
    CatalogTestAccess::reprendre(*cat);
    EXPECT_EQ(cat->listCollections(false).size(), 2u);  // reads are not refused

    // The path has to be taken before the reset, as it is asked of the catalogue object. After the
    // reset the fixture's SQL helpers can no longer be used.
    const std::string path = cat->catalogPath();
    cat.reset();
    std::string error;
    std::unique_ptr<Catalog> viewer = Catalog::openReadOnly(path, &error);
    ASSERT_TRUE(viewer) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error = "inchangé";
        EXPECT_FALSE(c.write(*viewer, &error));
        EXPECT_EQ(error, c.messages ? kRefusLectureSeule : "inchangé");
    }
    // Reading still works on the read-only connection, and the two collections, the keyword link
    // and the single keyword are as they were before the refused writes.
    EXPECT_EQ(viewer->listCollections(false).size(), 2u);
    EXPECT_EQ(viewer->keywordPathsForPhoto(photo[0]), std::vector<std::string>{"Voyage"});
    EXPECT_EQ(viewer->keywordTree().size(), 1u);
}

}  // namespace
}  // namespace vantorel
