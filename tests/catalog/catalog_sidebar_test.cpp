/*
 * Checks the catalogue's source counts, keyword paths and album additions against a real database
 * file in a temporary directory. SetUp opens a new catalogue for a test, and the helpers insert
 * raw rows through that catalogue's own SQLite connection, so odd dates and looping links can be
 * planted directly. A test then calls the catalogue and compares the result, or counts rows with
 * number() to see what was really written.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

using testsupport::TempDir;

class CatalogSidebar : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests use cat without
    // checking it.
    void SetUp() override {
        std::string error;
        cat = Catalog::open(dir.file("bibliotheque.vtcat"), &error);
        ASSERT_TRUE(cat) << error;
    }
    sqlite3* db() { return CatalogTestAccess::db(*cat); }
    void sql(const std::string& text) {
        char* msg = nullptr;
        if (sqlite3_exec(db(), text.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) ADD_FAILURE() << text << ": " << msg;
        sqlite3_free(msg);
    }
    // If the statement does not prepare or yields no row, -999 comes back. COUNT(*) cannot produce
    // that value, so a broken query does not pass for a count.
    std::int64_t number(const std::string& text) {
        sqlite3_stmt* st = nullptr;
        std::int64_t out = -999;
        if (sqlite3_prepare_v2(db(), text.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return out;
    }
    // A photo with its flag, capture and import times (NULL capture when empty).
    std::int64_t photo(int flag, const std::string& captured, const std::string& imported) {
        const std::string name = "IMG_" + std::to_string(++n) + ".NEF";
        sql("INSERT INTO photos(file_path, file_name, ext, flag, captured_at, imported_at) VALUES('/p/" + name +
            "','" + name + "','nef'," + std::to_string(flag) + "," +
            (captured.empty() ? std::string("NULL") : "'" + captured + "'") + ",'" + imported + "');");
        // SQLite keeps the last rowid per connection, so this must ask the same handle that sql()
        // has just used.
        return sqlite3_last_insert_rowid(db());
    }
    void step(std::int64_t photoId, const std::string& at) {
        sql("INSERT INTO develop_history(photo_id, created_at, params_json) VALUES(" + std::to_string(photoId) +
            ",'" + at + "','{}');");
    }

    // Members are destroyed in reverse order, so cat is released before the directory that holds
    // its file.
    TempDir dir;
    std::unique_ptr<Catalog> cat;
    int n = 0;
};

TEST_F(CatalogSidebar, SourceCountsFollowFlagsBoundsAndCaptureTexts) {
    const std::string borne = "2024-05-01T08:30:00";
    photo(0, "2023-07-04T10:00:00", "2024-05-01T08:30:00");  // imported exactly at the bound
    photo(0, "2023-7-4", "2024-05-01T08:29:59");             // month "7-", a second too early
    photo(-1, "2023-07-05T10:00:00", "2024-06-01T00:00:00"); // rejected: counted once, nowhere else
    photo(1, "2023", "2024-06-01T00:00:00");                  // too short for a month
    photo(0, "20230704", "");                                 // no dash; empty import time
    photo(0, "", "2024-06-02T00:00:00");                      // no capture time
    photo(0, "2024-13-01T00:00:00", "2020-01-01T00:00:00");   // prefix kept; the reader drops month 13

    SourceCounts counts;
    ASSERT_TRUE(cat->sourceCounts(borne, &counts));
    EXPECT_EQ(counts.rejected, 1);
    // Photos 1, 4 and 6 count. The bound is inclusive, and photo 3 is left out despite its later
    // import because it is rejected.
    EXPECT_EQ(counts.importedSince, 3);
    // A prefix is the first seven characters of the text, not a parsed month: "2023-7-4" gives
    // "2023-7-", while "20230704" gives nothing. The rejected photo would otherwise raise
    // "2023-07" to 2.
    const std::vector<std::pair<std::string, std::int64_t>> mois{{"2023-07", 1}, {"2023-7-", 1}, {"2024-13", 1}};
    EXPECT_EQ(counts.capturePrefixes, mois);
    EXPECT_TRUE(counts.editedSince.empty());
}

TEST_F(CatalogSidebar, EditedSinceReadsTheNewestStepOnly) {
    const std::int64_t ancienne = photo(0, "", "2024-01-01T00:00:00");
    const std::int64_t recente = photo(-1, "", "2024-01-01T00:00:00");
    const std::int64_t retour = photo(0, "", "2024-01-01T00:00:00");
    step(ancienne, "2024-06-01T00:00:00");
    step(ancienne, "2024-03-01T00:00:00");  // newest step (highest id) is old
    step(recente, "2024-03-01T00:00:00");
    step(recente, "2024-06-01T00:00:00");
    step(recente, "2024-06-02T00:00:00");
    step(retour, "2024-05-01T00:00:00");  // exactly at the bound
    SourceCounts counts;
    ASSERT_TRUE(cat->sourceCounts("2024-05-01T00:00:00", &counts));
    // ancienne is out despite its June step. recente is listed once for two steps past the bound,
    // and being rejected does not exclude it here.
    EXPECT_EQ(counts.editedSince, (std::vector<std::int64_t>{recente, retour}));
}

TEST_F(CatalogSidebar, FindingAPathCreatesNothing) {
    const std::int64_t a = photo(0, "", "x");
    ASSERT_TRUE(cat->assignKeywordsBatch({a}, {"Lieux/France/Paris"}));
    const std::int64_t avant = number("SELECT COUNT(*) FROM keywords;");
    // Both separators and the spaces around names are accepted. The path already exists, so
    // ensureKeywordPath adds no rows that would upset the count below.
    EXPECT_EQ(cat->findKeywordPath(" Lieux | France/Paris "), cat->ensureKeywordPath("Lieux/France/Paris"));
    EXPECT_FALSE(cat->findKeywordPath("Lieux/Espagne/Madrid"));
    EXPECT_FALSE(cat->findKeywordPath("//"));
    std::string error;
    // Removing a keyword the catalogue does not know succeeds; a path without a single name in it
    // is an error.
    EXPECT_TRUE(cat->unassignKeywordBatch({a}, "Lieux/Espagne/Madrid", &error)) << error;
    EXPECT_EQ(number("SELECT COUNT(*) FROM keywords;"), avant);
    EXPECT_EQ(cat->keywordPathsForPhoto(a), std::vector<std::string>{"Lieux/France/Paris"});
    EXPECT_FALSE(cat->unassignKeywordBatch({a}, " / | ", &error));
    // The message quotes the path untrimmed: the second space after the colon is the path's own
    // first character.
    EXPECT_EQ(error, "mot-clé illisible :  / | ");
}

TEST_F(CatalogSidebar, RemovingAKeywordLeavesParentsChildrenAndOtherPhotos) {
    const std::int64_t a = photo(0, "", "x"), b = photo(0, "", "x"), c = photo(0, "", "x");
    ASSERT_TRUE(cat->assignKeywordsBatch({a, b, c}, {"Lieux/France", "Lieux/France/Paris", "Lieux"}));
    // The middle path is removed while its parent and child are assigned too, so a removal that
    // spread along the tree would show in a's list.
    ASSERT_TRUE(cat->unassignKeywordBatch({a, b}, "Lieux/France"));
    EXPECT_EQ(cat->keywordPathsForPhoto(a), (std::vector<std::string>{"Lieux", "Lieux/France/Paris"}));
    EXPECT_EQ(cat->keywordPathsForPhoto(c),
              (std::vector<std::string>{"Lieux", "Lieux/France", "Lieux/France/Paris"}));
}

TEST_F(CatalogSidebar, KeywordPathCountsInByteOrder) {
    const std::int64_t a = photo(0, "", "x"), b = photo(0, "", "x"), c = photo(0, "", "x");
    ASSERT_TRUE(cat->assignKeywordsBatch({a, b}, {"zèbre", "Zoo"}));
    ASSERT_TRUE(cat->assignKeywordsBatch({a}, {"été", "abeille"}));
    ASSERT_TRUE(cat->assignKeywordsBatch({c}, {"Lieux/France"}));
    const std::vector<KeywordPathCount> comptes = cat->keywordPathCounts({a, b});
    std::vector<std::string> chemins;
    for (const auto& k : comptes) chemins.push_back(k.path + ":" + std::to_string(k.photos));
    // Raw bytes decide, not language rules: Z is 0x5A, a is 0x61, z is 0x7A, and é starts with
    // 0xC3 in UTF-8, so "été" comes last.
    EXPECT_EQ(chemins, (std::vector<std::string>{"Zoo:2", "abeille:1", "zèbre:2", "été:1"}));
    EXPECT_TRUE(cat->keywordPathCounts({}).empty());
    // A parent link that loops gives no path and does not hang.
    sql("INSERT INTO keywords(id, parent_id, name) VALUES(100, 101, 'boucle'), (101, 100, 'retour');");
    // Keywords 100 and 101 name each other as parent, so a walk from 100 finds no root. The valid
    // path of c must still be returned.
    sql("INSERT INTO photo_keywords(photo_id, keyword_id) VALUES(" + std::to_string(c) + ", 100);");
    ASSERT_EQ(cat->keywordPathCounts({c}).size(), 1u);
    EXPECT_EQ(cat->keywordPathCounts({c})[0].path, "Lieux/France");
}

TEST_F(CatalogSidebar, DroppingOnAnAlbum) {
    const std::int64_t a = photo(0, "", "x"), b = photo(0, "", "x");
    const std::int64_t album = *cat->createCollection("Album", 0, -1, "");
    const std::int64_t ensemble = *cat->createCollection("Ensemble", 2, -1, "");
    ASSERT_TRUE(cat->addToCollection(album, a));
    std::string error;
    // a already there, b added, 9999 missing, b twice.
    EXPECT_EQ(cat->addToCollectionBatch(album, {a, b, 9999, b}, &error), 2) << error;
    // The call gave 2 although b alone gained a row, so its result is not the number of rows
    // inserted.
    EXPECT_EQ(number("SELECT COUNT(*) FROM collection_photos;"), 2);
    EXPECT_FALSE(cat->addToCollectionBatch(ensemble, {a}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(cat->addToCollectionBatch(424242, {a}));
}

TEST_F(CatalogSidebar, WritesAreRefusedUnderSuspension) {
    const std::int64_t a = photo(0, "", "x");
    const std::int64_t album = *cat->createCollection("Album", 0, -1, "");
    ASSERT_TRUE(cat->assignKeywordsBatch({a}, {"Voyage"}));
    CatalogTestAccess::suspendre(*cat);
    std::string error;
    EXPECT_FALSE(cat->unassignKeywordBatch({a}, "Voyage", &error));
    EXPECT_EQ(error, kRefusImportSuspendu);
    // Both refusals carry the same text, so a message left from the first would hide a missing
    // second one.
    error.clear();
    EXPECT_FALSE(cat->addToCollectionBatch(album, {a}, &error));
    EXPECT_EQ(error, kRefusImportSuspendu);
    SourceCounts counts;
    EXPECT_TRUE(cat->sourceCounts("2000-01-01T00:00:00", &counts));  // reads go on
    CatalogTestAccess::reprendre(*cat);
    EXPECT_EQ(cat->keywordPathsForPhoto(a), std::vector<std::string>{"Voyage"});
    EXPECT_EQ(number("SELECT COUNT(*) FROM collection_photos;"), 0);
}

}  // namespace
}  // namespace vantorel
