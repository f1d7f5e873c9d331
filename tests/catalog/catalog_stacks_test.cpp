/*
 * Exercises virtual copies, snapshots and photo stacks on a catalogue file with six photos,
 * checking results, error texts and stored rows. SetUp opens the catalogue and keeps the new ids
 * in photo, so that photo[i] is the row for IMG_i. Changes mostly go through cat, while integer(),
 * text() and cover() read the same file through a second, short-lived connection and so see
 * committed data. The failure tests compare rows or counts afterwards to show that a refused write
 * left nothing half done.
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
using testsupport::syntheticBase64;
using testsupport::TempDir;


// Builds settings whose payload is large enough for the catalogue to store it apart as a blob,
// which paramBlobCount() counts; a short text such as {"v":1} adds none. Tests that need a payload
// not yet stored must pass another seed.
std::string stacksTestPixels(std::uint32_t seed) {
    return "{\"genFill\":[{\"id\":1,\"px\":\"" + syntheticBase64(6000, seed) + "\"}],\"v\":1}";
}

// A catalogue with six master photos added as an import would add them.
class CatalogStacks : public ::testing::Test {
protected:
    void SetUp() override {
        cat = Catalog::open(path);
        ASSERT_TRUE(cat);
        std::vector<PhotoRecord> records;
        for (int i = 0; i < 6; ++i) {
            PhotoRecord r;
            r.file_path = "/photos/IMG_" + std::to_string(i) + ".NEF";
            r.file_name = "IMG_" + std::to_string(i) + ".NEF";
            r.ext = "NEF";
            r.camera_model = "Z 8";
            records.push_back(r);
        }
        const auto result = cat->addPhotosBatch(records);
        ASSERT_TRUE(result.ok);
        for (const auto& item : result.items) photo.push_back(item.id);
    }
    // Opened read-only, this connection can neither create a missing file nor alter the data under
    // test.
    std::int64_t integer(const std::string& sql) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.integer(sql);
    }
    std::string text(const std::string& sql) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.text(sql);
    }
    std::int64_t cover(std::int64_t stackId) {
        return integer("SELECT IFNULL(cover_photo_id, -1) FROM stacks WHERE id=" + std::to_string(stackId));
    }
    // "id:pos" of each member in stack order.
    std::string members(std::int64_t stackId) {
        std::string out;
        for (const PhotoRecord& r : cat->stackMembers(stackId)) {
            out += (out.empty() ? "" : " ") + std::to_string(r.id) + ":" + std::to_string(r.stack_pos);
        }
        return out;
    }
    std::string id(int i) const { return std::to_string(photo[i]); }

    // The order matters: path is built from dir, so dir must be declared first, and cat is
    // destroyed before both.
    TempDir dir;
    std::string path = dir.file("c.vtcat");
    std::unique_ptr<Catalog> cat;
    std::vector<std::int64_t> photo;
};

TEST_F(CatalogStacks, VirtualCopiesAreNamedFromTheMastersCountAndCopyTheSourceRow) {
    const std::int64_t master = photo[0];
    ASSERT_TRUE(cat->setRating(master, 4));
    ASSERT_TRUE(cat->setIptcOnPhotos({master}, {"Titre", "Légende", "", ""}, {true, true, false, false}));
    ASSERT_TRUE(cat->setPhash(master, 42));
    // The master is stacked so that a copy wrongly taking over its stack would show; the copies
    // are expected with stack_id -1.
    ASSERT_TRUE(cat->createStack({master, photo[1]}));

    std::vector<std::int64_t> copies;
    for (int i = 0; i < 3; ++i) {
        std::string error;
        const auto copy = cat->createVirtualCopy(master, &error);
        ASSERT_TRUE(copy) << error;
        copies.push_back(*copy);
    }
    const std::string copy2Settings = stacksTestPixels(7);
    // Set after the second copy was made, so the fourth, copied from it, must have these settings
    // while the first keeps "{}".
    ASSERT_TRUE(cat->setDevelopParams(copies[1], copy2Settings));

    // Copying a copy does not nest: the new row points at the original master and takes the next
    // number there, "Copie 4".
    const auto fourth = cat->createVirtualCopy(copies[1]);
    ASSERT_TRUE(fourth);
    copies.push_back(*fourth);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        const auto r = cat->photoById(copies[i]);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->copy_name, "Copie " + std::to_string(i + 1));
        EXPECT_EQ(r->master_id, master);
        EXPECT_EQ(r->file_path, "/photos/IMG_0.NEF");
        EXPECT_EQ(r->ext, "nef");
        EXPECT_EQ(r->rating, 4);
        EXPECT_EQ(r->title, "Titre");
        EXPECT_EQ(r->caption, "Légende");
        EXPECT_EQ(r->stack_id, -1);
    }
    // The copy of a copy carries that copy's settings, payload reference and all.
    EXPECT_EQ(cat->photoById(*fourth)->develop_params, copy2Settings);
    EXPECT_EQ(cat->photoById(copies[0])->develop_params, "{}");
    // Two rows now hold the same payload, yet one blob is stored. The phash stays with the master
    // and is not copied.
    EXPECT_EQ(cat->paramBlobCount(), 1);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM photos WHERE phash IS NOT NULL"), 1);

    std::string error;
    EXPECT_FALSE(cat->createVirtualCopy(9999, &error));
    EXPECT_EQ(error, "photo introuvable");
}

TEST_F(CatalogStacks, VirtualCopiesOfGivenMastersLeaveOutListedCopiesAndOtherMasters) {
    std::vector<std::int64_t> copiesOf0, copiesOf2;
    for (int i = 0; i < 2; ++i) copiesOf0.push_back(*cat->createVirtualCopy(photo[0]));
    copiesOf2.push_back(*cat->createVirtualCopy(photo[2]));
    const std::int64_t copyOf3 = *cat->createVirtualCopy(photo[3]);

    struct Case {
        const char* name;
        std::vector<std::int64_t> masters;
        std::vector<std::int64_t> expected;
    };
    // Copies follow the first mention of their master: {2, 0, 2} gives the copy of 2, then both
    // copies of 0, and nothing for the repeated 2. A copy in the list is left out of the result
    // and does not bring in its master's copies.
    const Case cases[] = {
        {"one master, both copies", {photo[0]}, copiesOf0},
        {"a listed copy is not repeated", {photo[0], copiesOf0[1]}, {copiesOf0[0]}},
        {"masters' order, a master twice", {photo[2], photo[0], photo[2]}, {copiesOf2[0], copiesOf0[0], copiesOf0[1]}},
        {"a master without copies, a copy alone", {photo[1], copyOf3}, {}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cat->virtualCopiesOf(c.masters), c.expected);
    }
}

TEST_F(CatalogStacks, VirtualCopyTakesTheImportBaselineWithItsRow) {
    const std::string baseline = R"({"tone":{"exposure":0.5},"v":1})";
    {
        RawDb db(path);
        ASSERT_TRUE(db.exec("INSERT INTO import_develop_baselines(photo_id, params_json) VALUES(" + id(0) + ", '" +
                            baseline + "');"));
    }
    const auto withBaseline = cat->createVirtualCopy(photo[0]);
    ASSERT_TRUE(withBaseline);
    EXPECT_EQ(text("SELECT params_json FROM import_develop_baselines WHERE photo_id=" + std::to_string(*withBaseline)),
              baseline);
    const auto without = cat->createVirtualCopy(photo[1]);
    ASSERT_TRUE(without);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM import_develop_baselines WHERE photo_id=" + std::to_string(*without)), 0);

    // A baseline that cannot be written takes the new row with it.
    ASSERT_TRUE(cat->exec("CREATE TEMP TRIGGER stacks_refus BEFORE INSERT ON import_develop_baselines BEGIN SELECT "
                          "RAISE(ABORT, 'refus'); END;"));
    // A TEMP trigger belongs to the connection that created it, so it had to be made through cat.
    // RAISE(ABORT) undoes the failing insert but keeps earlier statements of the same transaction,
    // so the new photo row disappears only if the catalogue rolls back.
    const std::int64_t before = cat->photoCount();
    std::string error;
    EXPECT_FALSE(cat->createVirtualCopy(photo[0], &error));
    EXPECT_EQ(error, "copie de la provenance d'import impossible");
    EXPECT_EQ(cat->photoCount(), before);
    // photo[0] has a baseline, so the copy made once the trigger is gone takes the same route as
    // the refused one.
    ASSERT_TRUE(cat->exec("DROP TRIGGER stacks_refus;"));
    // The connection holds no transaction afterwards.
    EXPECT_TRUE(cat->createVirtualCopy(photo[0]));
}

TEST_F(CatalogStacks, SnapshotsStorePayloadsOnceAndListNewestFirst) {
    const std::string big = stacksTestPixels(3);
    const auto first = cat->createSnapshot(photo[0], "Avant", big);
    const auto second = cat->createSnapshot(photo[0], "Après", "{\"v\":1}");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(cat->createSnapshot(photo[0], "Encore", big));
    // Two of the three snapshots carry the same payload and share one blob. The stored text holds
    // a "px@" reference in place of the pixels, and reading the list puts the full text back.
    EXPECT_EQ(cat->paramBlobCount(), 1);
    EXPECT_NE(text("SELECT params_json FROM snapshots WHERE id=" + std::to_string(*first)).find("\"px@\":\""),
              std::string::npos);

    const auto list = cat->snapshots(photo[0]);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Encore");
    EXPECT_EQ(list[1].id, *second);
    EXPECT_EQ(list[1].paramsJson, "{\"v\":1}");
    EXPECT_EQ(list[2].name, "Avant");
    EXPECT_EQ(list[2].paramsJson, big);
    // A time such as 2024-05-01T08:30:00 has 19 characters. In whole seconds, snapshots made in
    // quick succession can share a time, so the newest-first order must hold for equal times too.
    EXPECT_EQ(list[2].createdAt.size(), 19u);
    EXPECT_TRUE(cat->snapshots(photo[1]).empty());

    // The photo must exist, and the failed write leaves no blob behind.
    EXPECT_FALSE(cat->createSnapshot(9999, "x", stacksTestPixels(4)));
    // Seed 4 gives a payload not stored before. With seed 3 a leftover blob would go unnoticed,
    // because equal payloads share one.
    EXPECT_EQ(cat->paramBlobCount(), 1);
}

TEST_F(CatalogStacks, CreateStackKeepsListOrderAndIsAllOrNothing) {
    std::string error;
    const auto stack = cat->createStack({photo[4], photo[1], photo[2]}, &error);
    ASSERT_TRUE(stack) << error;
    // List order decides, not id order: the first photo listed gets position 0 and becomes the
    // cover.
    EXPECT_EQ(members(*stack), id(4) + ":0 " + id(1) + ":1 " + id(2) + ":2");
    EXPECT_EQ(cover(*stack), photo[4]);
    EXPECT_EQ(cat->stackCollapsed(*stack), std::optional<bool>(true));
    const auto firstMember = cat->stackMembers(*stack).front();
    EXPECT_EQ(firstMember.stack_size, 3);
    EXPECT_EQ(firstMember.file_path, "/photos/IMG_4.NEF");

    const std::int64_t stacksBefore = integer("SELECT COUNT(*) FROM stacks");
    // photo[0] is valid and comes first, so a stack built step by step would already hold it when
    // 9999 fails. The counts must show no new stack and still three stacked photos.
    EXPECT_FALSE(cat->createStack({photo[0], 9999}, &error));
    EXPECT_EQ(error, "photo introuvable : empilement annule");
    EXPECT_EQ(integer("SELECT COUNT(*) FROM stacks"), stacksBefore);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM photos WHERE stack_id IS NOT NULL"), 3);

    EXPECT_FALSE(cat->createStack({}, &error));
    EXPECT_EQ(error, "pile vide : au moins une photo requise");

    // Taking every member of a stack into a new one removes the old stack.
    const auto taker = cat->createStack({photo[2], photo[1], photo[4]});
    ASSERT_TRUE(taker);
    // This tests for an empty optional, meaning the stack is gone. An existing open stack would
    // give an optional holding false, which counts as true here.
    EXPECT_FALSE(cat->stackCollapsed(*stack));
    EXPECT_EQ(cover(*taker), photo[2]);
}

TEST_F(CatalogStacks, MembershipChangesReelectCoversAndDropEmptyStacks) {
    const auto a = cat->createStack({photo[0], photo[1], photo[2]});
    const auto b = cat->createStack({photo[3]});
    ASSERT_TRUE(a && b);

    // The cover of A moves to B: A re-elects its lowest position.
    std::string error;
    ASSERT_TRUE(cat->addToStack(*b, photo[0], &error)) << error;
    EXPECT_EQ(members(*b), id(3) + ":0 " + id(0) + ":1");
    EXPECT_EQ(cover(*b), photo[3]);
    EXPECT_EQ(cover(*a), photo[1]);

    // Removing the cover elects the next; removing a photo in no stack is fine.
    ASSERT_TRUE(cat->removeFromStack(photo[1], &error)) << error;
    EXPECT_EQ(cover(*a), photo[2]);
    EXPECT_TRUE(cat->removeFromStack(photo[5], &error));
    EXPECT_TRUE(cat->removeFromStack(9999, &error));
    const auto removed = cat->photoById(photo[1]);
    EXPECT_EQ(removed->stack_id, -1);
    // Removal resets the position, which was 1 for photo[1]. Destroying a stack leaves positions
    // as they are.
    EXPECT_EQ(removed->stack_pos, 0);

    // Moving A's last member into B deletes A.
    ASSERT_TRUE(cat->addToStack(*b, photo[2], &error)) << error;
    EXPECT_FALSE(cat->stackCollapsed(*a));
    EXPECT_EQ(members(*b), id(3) + ":0 " + id(0) + ":1 " + id(2) + ":2");

    EXPECT_FALSE(cat->addToStack(*b, 9999, &error));
    EXPECT_EQ(error, "photo introuvable");
    // A no longer exists. The text is SQLite's own, raised by a foreign key, so this refusal
    // depends on foreign keys being enforced on the connection.
    EXPECT_FALSE(cat->addToStack(*a, photo[5], &error));
    EXPECT_EQ(error, "FOREIGN KEY constraint failed");
    EXPECT_EQ(cat->photoById(photo[5])->stack_id, -1);

    // Removing the last member of B deletes it too.
    for (const int i : {3, 0, 2}) ASSERT_TRUE(cat->removeFromStack(photo[i]));
    EXPECT_EQ(integer("SELECT COUNT(*) FROM stacks"), 0);
}

TEST_F(CatalogStacks, CoverMustBeAMemberAndCollapseStateReadsBack) {
    const auto a = cat->createStack({photo[0], photo[1]});
    const auto b = cat->createStack({photo[2]});
    ASSERT_TRUE(a && b);
    std::string error;
    EXPECT_TRUE(cat->setStackCover(*a, photo[1], &error)) << error;
    EXPECT_EQ(cover(*a), photo[1]);
    EXPECT_FALSE(cat->setStackCover(*a, photo[2], &error));
    EXPECT_EQ(error, "la photo n'appartient pas a cette pile");
    EXPECT_EQ(cover(*a), photo[1]);
    // An unknown stack fails with the same text as a photo from another stack, so the old message
    // must go first or it would pass for the new one.
    error.clear();
    EXPECT_FALSE(cat->setStackCover(9999, photo[2], &error));
    EXPECT_EQ(error, "la photo n'appartient pas a cette pile");

    // A chosen cover stays wherever it stands when others change.
    ASSERT_TRUE(cat->addToStack(*a, photo[3]));
    // photo[0] still stands at position 0, so a new election by lowest position would have
    // replaced photo[1].
    EXPECT_EQ(cover(*a), photo[1]);

    EXPECT_TRUE(cat->setStackCollapsed(*a, false));
    EXPECT_EQ(cat->stackCollapsed(*a), std::optional<bool>(false));
    EXPECT_TRUE(cat->setStackCollapsed(*a, true));
    EXPECT_EQ(cat->stackCollapsed(*a), std::optional<bool>(true));
    // Unlike setStackCover, this call succeeds for an unknown stack, as does destroying a stack
    // twice below.
    EXPECT_TRUE(cat->setStackCollapsed(9999, true));

    EXPECT_TRUE(cat->destroyStack(*a, &error));
    EXPECT_FALSE(cat->stackCollapsed(*a));
    EXPECT_TRUE(cat->stackMembers(*a).empty());
    const auto former = cat->photoById(photo[3]);
    EXPECT_EQ(former->stack_id, -1);
    // photo[3] was appended after positions 0 and 1. Destroying the stack clears its stack id but
    // not this 2, so a position means nothing without a stack id.
    EXPECT_EQ(former->stack_pos, 2);
    EXPECT_TRUE(cat->destroyStack(*a, &error));
}

TEST_F(CatalogStacks, StackMembersAreBuiltAsPhotoByIdBuildsThem) {
    const std::string big = stacksTestPixels(9);
    ASSERT_TRUE(cat->setDevelopParams(photo[1], big));
    const auto stack = cat->createStack({photo[1], photo[0]});
    ASSERT_TRUE(stack);
    // Equal positions fall back on the id.
    { RawDb(path).exec("UPDATE photos SET stack_pos=5 WHERE stack_id=" + std::to_string(*stack)); }
    const auto list = cat->stackMembers(*stack);
    ASSERT_EQ(list.size(), 2u);
    // The stack was created with photo[1] first; with both positions at 5, the lower id leads
    // instead.
    EXPECT_EQ(list[0].id, std::min(photo[0], photo[1]));
    for (const PhotoRecord& r : list) {
        const auto single = cat->photoById(r.id);
        ASSERT_TRUE(single);
        EXPECT_EQ(r.develop_params, single->develop_params);
        EXPECT_EQ(r.stack_size, 2);
        EXPECT_EQ(single->stack_size, 2);
        EXPECT_EQ(r.file_path, single->file_path);
    }
    // The loop compares two readers with each other and would pass if both gave the same wrong
    // text, so one is held against the text that was set.
    EXPECT_EQ(cat->photoById(photo[1])->develop_params, big);
}

TEST_F(CatalogStacks, WritesAreRefusedWhenReadOnlySuspendedOrLocked) {
    const auto stack = cat->createStack({photo[0], photo[1]});
    ASSERT_TRUE(stack);
    struct Case {
        const char* name;
        int mode;  // 0 suspended, 1 read-only connection, 2 write lock held elsewhere
        const char* message;
    };
    const Case cases[] = {
        {"suspendu", 0, kRefusImportSuspendu},
        {"lecture seule", 1, kRefusLectureSeule},
        {"verrouillé", 2, "database is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Catalog> viewer;
        std::unique_ptr<RawDb> locker;
        Catalog* target = cat.get();
        if (c.mode == 0) CatalogTestAccess::suspendre(*cat);
        if (c.mode == 1) {
            viewer = Catalog::openReadOnly(path);
            ASSERT_TRUE(viewer);
            target = viewer.get();
        }
        if (c.mode == 2) {
            locker = std::make_unique<RawDb>(path);
            // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would take none, and the
            // catalogue's writes would go through.
            ASSERT_TRUE(locker->exec("BEGIN IMMEDIATE;"));
            // The refusal, not the connection's wait for the lock, is tested here.
            sqlite3_busy_timeout(CatalogTestAccess::db(*cat), 20);
        }
        // error has to be a reference. The order of argument evaluation is not fixed, so a copy
        // might be taken before the call in the first argument has filled e.
        const auto check = [&](bool ok, const std::string& error, const char* what) {
            EXPECT_FALSE(ok) << what;
            EXPECT_EQ(error, c.message) << what;
        };
        std::string e;
        check(target->createVirtualCopy(photo[2], &e).has_value(), e, "copie");
        // Messages are identical within a round, so without clearing e an earlier text would
        // satisfy the check for a call that set none.
        e.clear();
        check(target->createStack({photo[2]}, &e).has_value(), e, "createStack");
        e.clear();
        check(target->addToStack(*stack, photo[2], &e), e, "addToStack");
        e.clear();
        check(target->removeFromStack(photo[0], &e), e, "removeFromStack");
        e.clear();
        check(target->setStackCover(*stack, photo[1], &e), e, "setStackCover");
        e.clear();
        check(target->setStackCollapsed(*stack, false, &e), e, "setStackCollapsed");
        e.clear();
        check(target->destroyStack(*stack, &e), e, "destroyStack");
        EXPECT_FALSE(target->createSnapshot(photo[0], "x", "{}"));
        // The rounds share cat, so the suspension, the lock and the shortened wait must be undone
        // here, or the next round would meet the wrong refusal.
        if (c.mode == 0) CatalogTestAccess::reprendre(*cat);
        if (locker) {
            ASSERT_TRUE(locker->exec("ROLLBACK;"));
            sqlite3_busy_timeout(CatalogTestAccess::db(*cat), Catalog::kBusyTimeoutMs);
        }
    }
    // After three rounds of refusals the stack must be as it was created: same members, same
    // cover, still collapsed.
    EXPECT_EQ(members(*stack), id(0) + ":0 " + id(1) + ":1");
    EXPECT_EQ(cover(*stack), photo[0]);
    EXPECT_EQ(cat->stackCollapsed(*stack), std::optional<bool>(true));
    EXPECT_EQ(cat->photoCount(), 6);
    EXPECT_EQ(integer("SELECT COUNT(*) FROM snapshots"), 0);
    // Nothing was left open on the connection.
    EXPECT_TRUE(cat->createVirtualCopy(photo[2]));
}

}  // namespace
}  // namespace vantorel
