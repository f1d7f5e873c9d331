/*
 * Runs the publishing side of the catalogue against a real file: sets, their photos and log lines,
 * gallery proof numbers and client comments. The fixture opens a new catalogue for each test.
 * Tests write through it, while a second, raw SQLite connection to the same file checks stored
 * columns or rewrites dates. Times stop at the second, so tests move stored dates back to 2001,
 * write once and look at which rows moved. The last test tries eight write calls in two refusing
 * states, then reads the data back unchanged.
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

using testsupport::RawDb;
using testsupport::TempDir;

// Written over stored times by raw SQL. A write made in the same second as the creation would give
// an equal string, so only an old date makes the change visible.
constexpr const char* kPublishTestOld = "2001-01-01T00:00:00";
constexpr const char* kPublishTestProofText =
    "échec d'écriture du numéro d'épreuve (disque plein ou catalogue verrouillé ?) : ";

class CatalogPublish : public ::testing::Test {
protected:
    void SetUp() override {
        cat = Catalog::open(path);
        ASSERT_TRUE(cat);
    }
    // Fills in the name alone, leaving the other fields at the record's defaults. A failure is
    // reported with the catalogue's message, and the test goes on with -1.
    std::int64_t newSet(const std::string& name) {
        Catalog::PublishedSetRecord r;
        r.name = name;
        std::string error;
        const auto id = cat->createPublishedSet(r, &error);
        EXPECT_TRUE(id) << error;
        return id.value_or(-1);
    }
    // Uses its own connection for the length of the call, so it sees only what the catalogue has
    // committed to the file.
    bool sql(const std::string& text) {
        RawDb db(path);
        return db.exec(text);
    }
    std::int64_t integer(const std::string& text) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.integer(text);
    }

    // Order matters: path is built from dir, so dir comes first, and members are destroyed in
    // reverse, so cat goes before the directory object.
    TempDir dir;
    std::string path = dir.file("c.vtcat");
    std::unique_ptr<Catalog> cat;
};

TEST_F(CatalogPublish, DefaultSetStoresItsDefaultsAndReadsBack) {
    const std::int64_t id = newSet("");
    RawDb db(path, SQLITE_OPEN_READONLY);
    // A NULL operand makes a whole || result NULL in SQLite, which is why the source goes through
    // typeof(). No source is stored as NULL and read back below as -1.
    EXPECT_EQ(db.text("SELECT type || '|' || options || '|' || typeof(source_collection_id) FROM published_sets"),
              "galerie|{}|null");
    const auto read = cat->publishedSetById(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, id);
    EXPECT_EQ(read->type, "galerie");
    EXPECT_EQ(read->options, "{}");
    EXPECT_EQ(read->sourceCollectionId, -1);
    EXPECT_EQ(read->createdAt.size(), 19u);
    EXPECT_EQ(read->updatedAt, read->createdAt);

    Catalog::PublishedSetRecord full;
    full.id = 777;  // ignored
    full.name = "Mariage";
    full.type = "ftp";
    full.profileId = "profil-1";
    full.remotePath = "mariage-2024";
    full.publicUrl = "https://exemple.fr/mariage-2024/";
    full.sourceCollectionId = 12;
    full.options = R"({"titre":"Mariage"})";
    const auto second = cat->createPublishedSet(full);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, 777);
    const auto sets = cat->listPublishedSets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].id, id);
    const auto& r = sets[1];
    EXPECT_EQ(r.name + r.type + r.profileId + r.remotePath + r.publicUrl + r.options,
              "Mariageftpprofil-1mariage-2024https://exemple.fr/mariage-2024/" + full.options);
    EXPECT_EQ(r.sourceCollectionId, 12);
    EXPECT_FALSE(cat->publishedSetById(9999));
}

TEST_F(CatalogPublish, UpdateNeedsAnExistingSetAndMovesItsTime) {
    const std::int64_t id = newSet("Avant");
    ASSERT_TRUE(sql(std::string("UPDATE published_sets SET created_at='") + kPublishTestOld + "', updated_at='" +
                    kPublishTestOld + "';"));
    auto record = *cat->publishedSetById(id);
    record.name = "Après";
    record.sourceCollectionId = 5;
    std::string error;
    ASSERT_TRUE(cat->updatePublishedSet(record, &error)) << error;
    const auto read = cat->publishedSetById(id);
    EXPECT_EQ(read->name, "Après");
    EXPECT_EQ(read->sourceCollectionId, 5);
    EXPECT_EQ(read->createdAt, kPublishTestOld);
    EXPECT_NE(read->updatedAt, kPublishTestOld);

    // A negative source other than -1 is accepted and comes back as -1, so readers have a single
    // value to test for no source.
    record.sourceCollectionId = -3;
    ASSERT_TRUE(cat->updatePublishedSet(record, &error));
    EXPECT_EQ(cat->publishedSetById(id)->sourceCollectionId, -1);

    record.id = 9999;
    // Filled in beforehand to show that an unknown id returns false without touching the text,
    // unlike the refused writes elsewhere, which set a message.
    error = "inchangé";
    EXPECT_FALSE(cat->updatePublishedSet(record, &error));
    EXPECT_EQ(error, "inchangé");
}

TEST_F(CatalogPublish, PublishedPhotosAreReplacedInPlaceAndGoWithTheirSet) {
    const std::int64_t set = newSet("Galerie");
    const std::int64_t other = newSet("Autre");
    std::string error;
    ASSERT_TRUE(cat->setPublishedPhoto(set, 42, "a.jpg", "f1", &error)) << error;
    ASSERT_TRUE(cat->setPublishedPhoto(set, 7, "b.jpg", "f2", &error)) << error;
    ASSERT_TRUE(cat->setPublishedPhoto(other, 7, "b.jpg", "f2", &error)) << error;
    // All three rows go back to 2001, then only (set, 42) is written again. Photo 7 keeps the old
    // time and 42 gets a new one, still in two rows: the key is the set with the photo, and a
    // rewrite replaces.
    ASSERT_TRUE(sql(std::string("UPDATE published_photos SET published_at='") + kPublishTestOld + "';"));
    ASSERT_TRUE(cat->setPublishedPhoto(set, 42, "a-2.jpg", "f3", &error)) << error;

    const auto photos = cat->publishedPhotos(set);
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0].photoId, 7);
    EXPECT_EQ(photos[0].publishedAt, kPublishTestOld);
    EXPECT_EQ(photos[1].photoId, 42);
    EXPECT_EQ(photos[1].remoteName, "a-2.jpg");
    EXPECT_EQ(photos[1].fingerprint, "f3");
    EXPECT_NE(photos[1].publishedAt, kPublishTestOld);

    EXPECT_TRUE(cat->removePublishedPhoto(set, 7));
    EXPECT_TRUE(cat->removePublishedPhoto(set, 7));
    EXPECT_EQ(cat->publishedPhotos(set).size(), 1u);

    // No set has id 9999. SQLite enforces foreign keys per connection, so this also shows that the
    // catalogue's own connection has them on.
    EXPECT_FALSE(cat->setPublishedPhoto(9999, 1, "x.jpg", "f", &error));
    EXPECT_EQ(error,
              "échec d'écriture de l'état publié (disque plein ou catalogue verrouillé ?) : FOREIGN KEY constraint "
              "failed");

    // Gives the deletion rows to take along in both tables. Of three photo rows written, one was
    // removed and one goes with the set, so the raw count finds the other set's row.
    ASSERT_TRUE(cat->appendPublishedLog(set, "Publication initiale : Galerie"));
    EXPECT_TRUE(cat->deletePublishedSet(set));
    EXPECT_TRUE(cat->deletePublishedSet(set));
    EXPECT_TRUE(cat->publishedPhotos(set).empty());
    EXPECT_TRUE(cat->publishedLog(set, -1).empty());
    EXPECT_EQ(integer("SELECT COUNT(*) FROM published_photos"), 1);
    EXPECT_EQ(cat->listPublishedSets().size(), 1u);
}

TEST_F(CatalogPublish, LogListsTheNewestLinesUpToTheCount) {
    const std::int64_t set = newSet("Galerie");
    for (int i = 1; i <= 7; ++i) ASSERT_TRUE(cat->appendPublishedLog(set, "ligne " + std::to_string(i)));
    const auto five = cat->publishedLog(set, 5);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five.front().summary, "ligne 7");
    EXPECT_EQ(five.back().summary, "ligne 3");
    EXPECT_EQ(five.front().at.size(), 19u);
    EXPECT_EQ(cat->publishedLog(set, -1).size(), 7u);
    EXPECT_TRUE(cat->publishedLog(set, 0).empty());

    std::string error;
    EXPECT_FALSE(cat->appendPublishedLog(9999, "x", &error));
    EXPECT_EQ(error, "échec d'écriture du journal de publication : FOREIGN KEY constraint failed");
}

TEST_F(CatalogPublish, ProofNumbersAreValidUniqueAndNeverChange) {
    struct Case {
        const char* slug;
        std::int64_t photo;
        int number;
        const char* message;  // nullptr: success
    };
    // The rows run in order on one catalogue. Photo 1 gets 3 in mariage; asking for 7 then
    // succeeds but changes nothing. Photo 2 is refused 3, taken in that gallery, may have 3 in
    // bapteme, and takes 1 in mariage. 0 and -4 are out of range.
    const Case cases[] = {
        {"mariage", 1, 0, "numero d'epreuve invalide"},
        {"mariage", 1, -4, "numero d'epreuve invalide"},
        {"mariage", 1, 3, nullptr},
        {"mariage", 1, 7, nullptr},  // keeps 3
        {"mariage", 2, 3, "dup"},
        {"bapteme", 2, 3, nullptr},
        {"mariage", 2, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slug) + " " + std::to_string(c.photo) + " " + std::to_string(c.number));
        std::string error;
        const bool ok = cat->setGalleryProofNumber(c.slug, c.photo, c.number, &error);
        EXPECT_EQ(ok, c.message == nullptr);
        // Has to come before the comparison below, since building a std::string from a null
        // pointer is undefined.
        if (!c.message) continue;
        if (std::string(c.message) == "dup") {
            EXPECT_EQ(error.rfind(kPublishTestProofText, 0), 0u) << error;
            EXPECT_NE(error.find("UNIQUE constraint failed"), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, c.message);
        }
    }
    // Sorted by proof number: photo 2 holding 1 comes before photo 1 holding 3, the reverse of ids
    // and of assignment order.
    const auto numbers = cat->galleryProofNumbers("mariage");
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].photoId, 2);
    EXPECT_EQ(numbers[0].proofNumber, 1);
    EXPECT_EQ(numbers[1].photoId, 1);
    EXPECT_EQ(numbers[1].proofNumber, 3);
    EXPECT_EQ(numbers[1].assignedAt.size(), 19u);
    EXPECT_EQ(cat->galleryProofNumbers("bapteme").size(), 1u);
    EXPECT_TRUE(cat->galleryProofNumbers("inconnue").empty());
}

TEST_F(CatalogPublish, CommentsAreReplacedByKeyDeletedWhenEmptyAndOrdered) {
    const auto comment = [](const char* slug, std::int64_t photo, const char* sentAt, int proof, const char* text) {
        Catalog::GalleryCommentRecord r;
        r.gallerySlug = slug;
        r.photoId = photo;
        r.sentAt = sentAt;
        r.listName = "Favoris";
        r.clientName = "Claire";
        r.proofNumber = proof;
        r.comment = text;
        return r;
    };
    std::string error;
    for (const auto& r : {comment("g", 5, "2024-06-02T10:00:00", 2, "oui"),
                          comment("g", 4, "2024-06-02T10:00:00", 2, "peut-être"),
                          comment("g", 9, "2024-06-02T10:00:00", 1, "non"),
                          comment("g", 5, "2024-06-01T09:00:00", 2, "ancien"),
                          comment("h", 5, "2024-06-03T08:00:00", 8, "autre galerie")}) {
        ASSERT_TRUE(cat->setGalleryComment(r, &error)) << error;
    }
    std::vector<std::string> order;
    for (const auto& r : cat->galleryComments("g")) order.push_back(r.comment);
    // Latest sending time first, then proof number, then photo id. Photo 9 leads with proof 1;
    // photos 4 and 5 share proof 2 and go by id; the line sent a day earlier comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"non", "peut-être", "oui", "ancien"}));
    order.clear();
    for (const auto& r : cat->galleryCommentsForPhoto(5)) order.push_back(r.comment);
    EXPECT_EQ(order, (std::vector<std::string>{"autre galerie", "oui", "ancien"}));

    ASSERT_TRUE(sql(std::string("UPDATE gallery_comments SET imported_at='") + kPublishTestOld + "';"));
    // Gallery, photo and time form the key, so this overwrites a row. Its proof number 3 is above
    // the older line's 2, yet it stays ahead: time is compared first.
    auto replacement = comment("g", 5, "2024-06-02T10:00:00", 3, "finalement oui");
    replacement.clientName = "Claire D.";
    ASSERT_TRUE(cat->setGalleryComment(replacement, &error)) << error;
    const auto replaced = cat->galleryComments("g");
    ASSERT_EQ(replaced.size(), 4u);
    const auto& r = replaced[2];
    EXPECT_EQ(r.photoId, 5);
    EXPECT_EQ(r.comment, "finalement oui");
    EXPECT_EQ(r.clientName, "Claire D.");
    EXPECT_EQ(r.listName, "Favoris");
    EXPECT_EQ(r.proofNumber, 3);
    EXPECT_EQ(r.sentAt, "2024-06-02T10:00:00");
    EXPECT_NE(r.importedAt, kPublishTestOld);
    EXPECT_EQ(replaced[3].importedAt, kPublishTestOld);

    // An empty text deletes the row with that key; the next call matches no row and still
    // succeeds. Gallery g drops from 4 rows to 3, and photo 5, over both galleries, from 3 to 2.
    ASSERT_TRUE(cat->setGalleryComment(comment("g", 5, "2024-06-02T10:00:00", 0, ""), &error)) << error;
    ASSERT_TRUE(cat->setGalleryComment(comment("g", 5, "jamais", 0, ""), &error)) << error;
    EXPECT_EQ(cat->galleryComments("g").size(), 3u);
    EXPECT_EQ(cat->galleryCommentsForPhoto(5).size(), 2u);
}

TEST_F(CatalogPublish, WritesAreRefusedWhenReadOnlyOrSuspended) {
    const std::int64_t set = newSet("Galerie");
    ASSERT_TRUE(cat->setPublishedPhoto(set, 1, "a.jpg", "f"));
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
        Catalog* target = cat.get();
        if (c.suspended) {
            CatalogTestAccess::suspendre(*cat);
        } else {
            viewer = Catalog::openReadOnly(path);
            ASSERT_TRUE(viewer);
            target = viewer.get();
        }
        const auto check = [&](bool ok, const std::string& error, const char* what) {
            EXPECT_FALSE(ok) << what;
            EXPECT_EQ(error, c.message) << what;
        };
        Catalog::PublishedSetRecord record;
        // An existing id, so a refused update cannot be mistaken for an unknown set, which would
        // leave the message untouched.
        record.id = set;
        record.name = "Renommée";
        Catalog::GalleryCommentRecord comment;
        comment.gallerySlug = "g";
        comment.comment = "oui";
        std::string e;
        check(target->createPublishedSet(record, &e).has_value(), e, "create");
        // Each call of a round expects the same message, so one left over from the call before
        // would hide a call that wrote none.
        e.clear();
        check(target->updatePublishedSet(record, &e), e, "update");
        e.clear();
        check(target->deletePublishedSet(set, &e), e, "delete");
        e.clear();
        check(target->setPublishedPhoto(set, 2, "b.jpg", "f", &e), e, "photo");
        e.clear();
        check(target->removePublishedPhoto(set, 1, &e), e, "remove");
        e.clear();
        check(target->appendPublishedLog(set, "x", &e), e, "log");
        e.clear();
        check(target->setGalleryProofNumber("g", 1, 1, &e), e, "proof");
        e.clear();
        check(target->setGalleryComment(comment, &e), e, "comment");
        if (c.suspended) CatalogTestAccess::reprendre(*cat);
    }
    // The refused writes must leave no trace: the set keeps its name, and its one photo was
    // neither removed nor joined by photo 2.
    const auto sets = cat->listPublishedSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, "Galerie");
    EXPECT_EQ(cat->publishedPhotos(set).size(), 1u);
    EXPECT_TRUE(cat->publishedLog(set, -1).empty());
    EXPECT_TRUE(cat->galleryProofNumbers("g").empty());
    EXPECT_TRUE(cat->galleryComments("g").empty());
}

}  // namespace
}  // namespace vantorel
