/*
 * Checks what a catalogue keeps beside the photo record (camera defaults, positions, hashes,
 * fingerprints, annotations) and how stored paths change when originals move. The fixture opens a
 * new catalogue file in a temporary directory for each of its tests. A test writes through cat,
 * then reads back through cat or through a separate raw connection to the same file, which shows
 * the columns as stored. Failures in the middle of a batch come from temporary triggers; SQLite
 * ties these to the connection that creates them, so they go through cat->exec. The last test
 * opens its own catalogue, because it works with a session root.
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


// Name and extension are cut at the last slash and the last dot, with their case kept: "/p/a.NEF"
// gives "a.NEF" and "NEF". Where rfind finds nothing it returns npos, and npos + 1 wraps to 0, so
// the whole string is taken: "/old" gives the name "old" and the extension "old" too.
PhotoRecord factsTestRecord(const std::string& path) {
    PhotoRecord r;
    r.file_path = path;
    r.file_name = path.substr(path.rfind('/') + 1);
    r.ext = r.file_name.substr(r.file_name.rfind('.') + 1);
    r.captured_at = "2024-05-01T10:00:00";
    r.aperture = 2.8f;
    r.shutter = 0.004f;
    r.iso = 400;
    return r;
}

class CatalogFacts : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use cat without
    // checking it again.
    void SetUp() override {
        cat = Catalog::open(path);
        ASSERT_TRUE(cat);
    }
    // EXPECT is used because an ASSERT macro returns without a value, which does not compile in a
    // function that returns an id. A refused photo yields -1 and the test goes on, already marked
    // as failed.
    std::int64_t add(const std::string& filePath) {
        std::string error;
        const auto id = cat->addPhoto(factsTestRecord(filePath), &error);
        EXPECT_TRUE(id) << error;
        return id.value_or(-1);
    }
    std::int64_t copyOf(std::int64_t master) {
        const auto id = cat->createVirtualCopy(master);
        EXPECT_TRUE(id);
        return id.value_or(-1);
    }
    // Reads the three path columns in one string, so a single comparison shows whether path, name
    // and extension moved together. It goes around the catalogue, so the path is the text in the
    // column and not one resolved by a reader.
    std::string stored(std::int64_t id) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.text("SELECT file_path || '|' || file_name || '|' || ext FROM photos WHERE id=" +
                       std::to_string(id));
    }
    // For values the catalogue's own calls do not let a test choose, such as timestamps. Temporary
    // triggers cannot be made here: they would belong to this connection and not fire for writes
    // made by cat.
    bool sql(const std::string& text) {
        RawDb db(path);
        return db.exec(text);
    }

    // The order of the members matters: path is built from dir, and cat, declared last, is
    // destroyed first, so the catalogue is closed before its directory object goes.
    TempDir dir;
    std::string path = dir.file("c.vtcat");
    std::unique_ptr<Catalog> cat;
};

// A bound of 0 leaves that side open: 3200 to 0 accepts 6400, and 0 to 0 accepts every ISO value.
// At ISO 400 with lens "L" the body, lens and 100 to 800 entries all apply, and the lens entry
// wins.
TEST_F(CatalogFacts, CameraDefaultsRankLensAboveIsoRangeAboveBody) {
    ASSERT_TRUE(cat->setCameraDefault("M", "", 0, 0, "{\"corps\":1}", 1));
    ASSERT_TRUE(cat->setCameraDefault("M", "L", 0, 0, "{\"objectif\":1}", 2));
    ASSERT_TRUE(cat->setCameraDefault("M", "", 100, 800, "{\"iso\":1}", 4));
    ASSERT_TRUE(cat->setCameraDefault("M", "", 3200, 0, "{\"haut\":1}", 8));
    struct Case {
        const char* model;
        const char* lens;
        float iso;
        const char* expected;  // nullptr: no default
    };
    // Both bounds are inclusive, so 100 and 800 still take the range. 1600 lies between the two
    // ranges and 50 below them, so both fall back to the body entry. "m" finds nothing because the
    // lookup respects case, unlike the order of the list.
    const Case cases[] = {
        {"M", "L", 400, "{\"objectif\":1}"},
        {"M", "autre", 400, "{\"iso\":1}"},
        {"M", "autre", 100, "{\"iso\":1}"},
        {"M", "autre", 800, "{\"iso\":1}"},
        {"M", "autre", 1600, "{\"corps\":1}"},
        {"M", "autre", 6400, "{\"haut\":1}"},
        {"M", "", 50, "{\"corps\":1}"},
        {"m", "L", 400, nullptr},
        {"N", "", 400, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + "/" + c.lens + "/" + std::to_string(c.iso));
        const auto best = cat->bestCameraDefaultFor(c.model, c.lens, c.iso);
        if (!c.expected) {
            EXPECT_FALSE(best);
            continue;
        }
        ASSERT_TRUE(best);
        EXPECT_EQ(best->params_json, c.expected);
        EXPECT_EQ(best->camera_model, "M");
    }
}

// ISO 300 lies in both 100 to 400 and 200 to 800. The two entries score the same although their
// ranges differ in width, so only the tie rules can decide.
TEST_F(CatalogFacts, EqualScoresGoToTheLastUpdateThenTheHighestId) {
    const auto a = cat->setCameraDefault("M", "", 100, 400, "{\"a\":1}", 1);
    const auto b = cat->setCameraDefault("M", "", 200, 800, "{\"b\":1}", 1);
    ASSERT_TRUE(a && b);
    // The times are set by hand because two saves in a row may carry the same timestamp. The entry
    // saved first gets the later date, so that date and id point to different winners.
    ASSERT_TRUE(sql("UPDATE camera_defaults SET updated_at='2024-01-02T00:00:00' WHERE id=" + std::to_string(*a)));
    ASSERT_TRUE(sql("UPDATE camera_defaults SET updated_at='2024-01-01T00:00:00' WHERE id=" + std::to_string(*b)));
    EXPECT_EQ(cat->bestCameraDefaultFor("M", "", 300)->id, *a);
    // Without a WHERE clause both rows get the same time, which leaves the id as the last
    // criterion.
    ASSERT_TRUE(sql("UPDATE camera_defaults SET updated_at='2024-01-02T00:00:00';"));
    EXPECT_EQ(cat->bestCameraDefaultFor("M", "", 300)->id, std::max(*a, *b));
}

// Model, lens and the two ISO bounds form the key. Saving them again must keep the row, its id and
// its creation date, and change the settings, the mask and the update date.
TEST_F(CatalogFacts, SavingTheSameKeyAgainReplacesSettingsInPlace) {
    std::string error;
    const auto first = cat->setCameraDefault("Z 8", "NIKKOR Z 50mm", 0, 0, "{\"v\":1}", 3, &error);
    ASSERT_TRUE(first) << error;
    // Both dates are moved far back, so that a rewritten one differs from it even if the two saves
    // fall within the same second.
    ASSERT_TRUE(sql("UPDATE camera_defaults SET created_at='2020-01-01T00:00:00', updated_at='2020-01-01T00:00:00';"));
    const auto again = cat->setCameraDefault("Z 8", "NIKKOR Z 50mm", 0, 0, "{\"v\":1,\"wb\":{}}", 4095, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *first);
    const auto list = cat->listCameraDefaults();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].params_json, "{\"v\":1,\"wb\":{}}");
    EXPECT_EQ(list[0].groups_mask, 4095);
    EXPECT_EQ(list[0].lens, "NIKKOR Z 50mm");
    RawDb db(path, SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.text("SELECT created_at FROM camera_defaults"), "2020-01-01T00:00:00");
    EXPECT_NE(db.text("SELECT updated_at FROM camera_defaults"), "2020-01-01T00:00:00");

    // An empty model is refused with a message, while an empty lens is accepted elsewhere and
    // stands for an entry not tied to a lens.
    EXPECT_FALSE(cat->setCameraDefault("", "", 0, 0, "{}", 0, &error));
    EXPECT_EQ(error, "modele d'appareil vide");
}

// The lens is compared before the bounds: the entry with lens "x" has bounds 0 and 0 and would
// otherwise come ahead of the one starting at 100. Entries are added out of order, so insertion
// order cannot pass by luck.
TEST_F(CatalogFacts, CameraDefaultsListWithoutRegardToCaseAndAreRemovedById) {
    const auto b = cat->setCameraDefault("b", "", 0, 0, "{}", 0);
    const auto a2 = cat->setCameraDefault("A", "", 200, 0, "{}", 0);
    const auto a1 = cat->setCameraDefault("a", "", 100, 0, "{}", 0);
    const auto aLens = cat->setCameraDefault("A", "x", 0, 0, "{}", 0);
    ASSERT_TRUE(b && a1 && a2 && aLens);
    std::vector<std::int64_t> order;
    for (const auto& d : cat->listCameraDefaults()) order.push_back(d.id);
    // "a" and "A" tie on the model; the bounds then order them.
    EXPECT_EQ(order, (std::vector<std::int64_t>{*a1, *a2, *aLens, *b}));
    EXPECT_FLOAT_EQ(cat->listCameraDefaults()[0].iso_min, 100.0f);

    // Removing an id that does not exist also reports success, so the result tells that the
    // statement ran and not that a row went away. The count of 3 shows that one entry was removed.
    EXPECT_TRUE(cat->removeCameraDefault(*a2));
    EXPECT_TRUE(cat->removeCameraDefault(9999));
    EXPECT_EQ(cat->listCameraDefaults().size(), 3u);
}

// The second write replaces the whole position and adds no row, so the count stays at 1.
TEST_F(CatalogFacts, PositionsAreOnePerPhotoAndNeedThePhoto) {
    const std::int64_t id = add("/p/a.nef");
    std::string error;
    ASSERT_TRUE(cat->setPhotoPosition(id, 48.8584, 2.2945, 35.5, "import", &error)) << error;
    auto p = cat->photoPosition(id);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->lat, 48.8584);
    EXPECT_DOUBLE_EQ(p->lon, 2.2945);
    EXPECT_EQ(p->altitude, std::optional<double>(35.5));
    EXPECT_EQ(p->source, "import");

    // A missing altitude clears the stored 35.5; it does not mean that the old value is kept.
    ASSERT_TRUE(cat->setPhotoPosition(id, -33.8568, 151.2153, std::nullopt, "gpx", &error)) << error;
    p = cat->photoPosition(id);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->lat, -33.8568);
    EXPECT_FALSE(p->altitude);
    EXPECT_EQ(p->source, "gpx");
    EXPECT_EQ(cat->positionCount(), 1);

    // One photo was added, so id + 100 names none. The refusal must leave neither a position for
    // that id nor a change in the count.
    EXPECT_FALSE(cat->setPhotoPosition(id + 100, 1, 2, std::nullopt, "carte", &error));
    EXPECT_EQ(error, "position non enregistrée (photo inconnue ?)");
    EXPECT_FALSE(cat->photoPosition(id + 100));
    EXPECT_EQ(cat->positionCount(), 1);
}

// As signed 64-bit integers, the kind SQLite stores, these two hashes are -9223372036854775807 and
// -1. They must come back unchanged, and a negative value must not pass for a hash that is still
// to be computed.
TEST_F(CatalogFacts, HashesKeepAllBitsAndSkipVirtualCopies) {
    const std::int64_t a = add("/p/a.nef");
    const std::int64_t b = add("/p/b.nef");
    const std::int64_t copy = copyOf(a);
    const std::uint64_t topBit = 0x8000000000000001ull;
    const std::uint64_t allBits = ~0ull;

    auto needing = cat->photosNeedingPhash();
    // Three rows exist, but the virtual copy is left out, since it shares its master's file.
    ASSERT_EQ(needing.size(), 2u);
    EXPECT_EQ(needing[0], (Catalog::PhotoText{a, "/p/a.nef"}));
    EXPECT_EQ(needing[1].first, b);

    std::string error;
    // b is written before a, while the entries are expected in the order a, b: the list does not
    // follow the order of the writes.
    ASSERT_TRUE(cat->setPhash(b, topBit, &error)) << error;
    ASSERT_TRUE(cat->setPhash(a, allBits, &error)) << error;
    // A hash can be written on a copy; it is the list of entries that leaves the copy out.
    ASSERT_TRUE(cat->setPhash(copy, 5, &error)) << error;
    ASSERT_TRUE(cat->setBlurVar(a, 123.25, &error)) << error;
    EXPECT_TRUE(cat->photosNeedingPhash().empty());

    const auto entries = cat->phashEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, a);
    EXPECT_EQ(entries[0].phash, allBits);
    EXPECT_EQ(entries[1].phash, topBit);
    EXPECT_EQ(entries[1].path, "/p/b.nef");
    EXPECT_EQ(entries[1].captured_at, "2024-05-01T10:00:00");
    EXPECT_FLOAT_EQ(entries[1].aperture, 2.8f);
    EXPECT_FLOAT_EQ(entries[1].shutter, 0.004f);
    EXPECT_FLOAT_EQ(entries[1].iso, 400.0f);
    EXPECT_DOUBLE_EQ(cat->photoById(a)->blur_var, 123.25);
    // A photo whose blur value was not set reads as -1.
    EXPECT_DOUBLE_EQ(cat->photoById(b)->blur_var, -1.0);
}

// The extension comes back in lower case ("NEF" becomes "nef") while path and name keep theirs.
// The copy of a must not add a third line to the list.
TEST_F(CatalogFacts, FingerprintsAreWrittenAllOrNothingForMastersOnly) {
    const std::int64_t a = add("/p/a.NEF");
    const std::int64_t b = add("/p/b.nef");
    copyOf(a);
    std::string error;
    ASSERT_TRUE(cat->setEmpreintesContenu({{a, "q1:aaaa"}, {b, "q1:bbbb"}}, &error)) << error;
    EXPECT_TRUE(cat->setEmpreintesContenu({}, &error));

    auto list = cat->empreintesContenu();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, a);
    EXPECT_EQ(list[0].file_path, "/p/a.NEF");
    EXPECT_EQ(list[0].file_name, "a.NEF");
    EXPECT_EQ(list[0].ext, "nef");
    EXPECT_EQ(list[0].unique_hash, "q1:aaaa");
    EXPECT_EQ(list[1].unique_hash, "q1:bbbb");

    // The trigger refuses the write for b alone. As a comes first in the list, its new value has
    // been written by the time b fails, so reading "q1:aaaa" afterwards proves a rollback.
    ASSERT_TRUE(cat->exec(("CREATE TEMP TRIGGER facts_refus BEFORE UPDATE OF unique_hash ON photos WHEN NEW.id=" +
                           std::to_string(b) + " BEGIN SELECT RAISE(ABORT, 'refus'); END;")
                              .c_str()));
    EXPECT_FALSE(cat->setEmpreintesContenu({{a, "q1:cccc"}, {b, "q1:dddd"}}, &error));
    EXPECT_EQ(error, "refus");
    EXPECT_EQ(cat->empreintesContenu()[0].unique_hash, "q1:aaaa");
}

// Entries are applied in list order, each against the paths left by those before it. An entry that
// is skipped does not make the call fail.
TEST_F(CatalogFacts, RelinkingMovesCopiesWithTheirMasterAndSkipsTakenPaths) {
    const std::int64_t a = add("/old/a.nef");
    const std::int64_t b = add("/old/b.nef");
    const std::int64_t taken = add("/new/taken.nef");
    const std::int64_t c = add("/old/c.nef");
    const std::int64_t copyA = copyOf(a);
    const std::int64_t copyB = copyOf(b);

    // Starting at -1 shows that the call really sets the counter, even where the expected value is
    // 0.
    int relinked = -1;
    std::string error;
    ASSERT_TRUE(cat->rattacherOriginaux({{a, "/new/Dossier/A.DNG"},
                                         {b, "/new/taken.nef"},  // another master's path: skipped
                                         {c, ""},                // empty: skipped
                                         {c, "/new/c.nef"},
                                         {taken, "/new/c.nef"}},  // now c's: skipped
                                        &relinked, &error))
        << error;
    // a and c were relinked. The copy of a moves as well but is not counted.
    EXPECT_EQ(relinked, 2);
    // Path, name and extension are all rewritten from the new path, and the extension is lowered
    // from "DNG" to "dng".
    EXPECT_EQ(stored(a), "/new/Dossier/A.DNG|A.DNG|dng");
    EXPECT_EQ(stored(copyA), "/new/Dossier/A.DNG|A.DNG|dng");
    EXPECT_EQ(stored(b), "/old/b.nef|b.nef|nef");
    EXPECT_EQ(stored(copyB), "/old/b.nef|b.nef|nef");
    EXPECT_EQ(stored(c), "/new/c.nef|c.nef|nef");
    EXPECT_EQ(stored(taken), "/new/taken.nef|taken.nef|nef");

    EXPECT_TRUE(cat->rattacherOriginaux({}, &relinked, &error));
    EXPECT_EQ(relinked, 0);

    // A failing row takes the whole list back.
    ASSERT_TRUE(cat->exec(("CREATE TEMP TRIGGER facts_relink BEFORE UPDATE OF file_path ON photos WHEN NEW.id=" +
                           std::to_string(c) + " BEGIN SELECT RAISE(ABORT, 'refus'); END;")
                              .c_str()));
    relinked = -1;
    // a is updated first and c is refused by the trigger, so a must return to its earlier path and
    // the counter must read 0, not 1.
    EXPECT_FALSE(cat->rattacherOriginaux({{a, "/x/a.nef"}, {c, "/x/c.nef"}}, &relinked, &error));
    EXPECT_EQ(error, "refus");
    EXPECT_EQ(relinked, 0);
    EXPECT_EQ(stored(a), "/new/Dossier/A.DNG|A.DNG|dng");
}

TEST_F(CatalogFacts, PrefixReplacementStopsAtFolderBoundaries) {
    struct Case {
        const char* path;
        const char* after;
    };
    // Three paths change: the two below "/old/" and "/old" itself. "/older" and "/old.nef" begin
    // with the same four characters, but the next one is not a separator, and "/autre/old" has the
    // folder in the middle.
    const Case cases[] = {
        {"/old/a.nef", "/new/a.nef"},
        {"/old/sous/b.nef", "/new/sous/b.nef"},
        {"/older/c.nef", "/older/c.nef"},
        {"/old.nef", "/old.nef"},
        {"/old", "/new"},
        {"/autre/old/d.nef", "/autre/old/d.nef"},
    };
    // ids and cases share their index, which the loop below and the direct uses of ids[1] and
    // ids[4] rely on.
    std::vector<std::int64_t> ids;
    for (const Case& c : cases) ids.push_back(add(c.path));
    int changed = -1;
    std::string error;
    ASSERT_TRUE(cat->replacePathPrefix("/old", "/new", &changed, &error)) << error;
    EXPECT_EQ(changed, 3);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        const auto r = cat->photoById(ids[i]);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->file_path, cases[i].after);
    }
    // File names are left alone.
    EXPECT_EQ(cat->photoById(ids[4])->file_name, "old");

    // A prefix that ends with the separator is its own boundary.
    ASSERT_TRUE(cat->replacePathPrefix("/new/", "/neuf/", &changed, &error)) << error;
    // "/new/a.nef" and "/new/sous/b.nef" match. "/new", renamed from "/old" above, lacks the final
    // separator and stays.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(cat->photoById(ids[1])->file_path, "/neuf/sous/b.nef");
    EXPECT_EQ(cat->photoById(ids[4])->file_path, "/new");

    // An empty prefix would match every path, so it is refused, and the counter left at 2 by the
    // previous call goes back to 0.
    EXPECT_FALSE(cat->replacePathPrefix("", "/x", &changed, &error));
    EXPECT_EQ(error, "préfixe d'origine vide");
    EXPECT_EQ(changed, 0);
}

// "/old/a.nef" would become "/new/a.nef", which another master holds. That photo is skipped with
// its copy, and the call still succeeds for the rest.
TEST_F(CatalogFacts, PrefixReplacementLeavesACollidingMasterWithItsCopies) {
    const std::int64_t blocked = add("/old/a.nef");
    const std::int64_t occupant = add("/new/a.nef");
    const std::int64_t free = add("/old/b.nef");
    const std::int64_t blockedCopy = copyOf(blocked);
    const std::int64_t freeCopy = copyOf(free);
    int changed = -1;
    std::string error;
    ASSERT_TRUE(cat->replacePathPrefix("/old", "/new", &changed, &error)) << error;
    // Rows are counted here, so the free master and its copy make 2; relinking counts masters
    // alone.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(stored(blocked), "/old/a.nef|a.nef|nef");
    EXPECT_EQ(stored(blockedCopy), "/old/a.nef|a.nef|nef");
    EXPECT_EQ(stored(occupant), "/new/a.nef|a.nef|nef");
    EXPECT_EQ(stored(free), "/new/b.nef|b.nef|nef");
    EXPECT_EQ(stored(freeCopy), "/new/b.nef|b.nef|nef");
}

TEST_F(CatalogFacts, AnnotationsAreReplacedAndRemovedByAnEmptyLayer) {
    const std::int64_t id = add("/p/a.nef");
    // A photo without annotations reads as "{}", the same as an empty layer.
    EXPECT_EQ(cat->annotations(id), "{}");
    std::string error;
    ASSERT_TRUE(cat->setAnnotations(id, R"({"traits":[1]})", &error)) << error;
    ASSERT_TRUE(cat->setAnnotations(id, R"({"traits":[2]})", &error)) << error;
    EXPECT_EQ(cat->annotations(id), R"({"traits":[2]})");
    for (const char* empty : {"{}", ""}) {
        SCOPED_TRACE(empty);
        // A layer is put back first, so that each of the two empty forms has a row to remove. The
        // raw count is needed because annotations() answers "{}" whether the row is gone or holds
        // an empty object.
        ASSERT_TRUE(cat->setAnnotations(id, R"({"traits":[3]})"));
        ASSERT_TRUE(cat->setAnnotations(id, empty, &error)) << error;
        EXPECT_EQ(cat->annotations(id), "{}");
        RawDb db(path, SQLITE_OPEN_READONLY);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM photo_annotations"), 0);
    }
    // The foreign key refuses a photo that does not exist, and SQLite's own text is appended to
    // the message.
    EXPECT_FALSE(cat->setAnnotations(id + 100, R"({"traits":[]})", &error));
    EXPECT_EQ(error,
              "échec d'écriture des annotations (disque plein ou catalogue verrouillé ?) : FOREIGN KEY constraint "
              "failed");
}

// Each writer must refuse with the message of the state it meets, and the reads at the end must
// show that neither pass changed anything.
TEST_F(CatalogFacts, WritesAreRefusedWhenReadOnlyOrSuspended) {
    const std::int64_t id = add("/old/a.nef");
    const auto def = cat->setCameraDefault("M", "", 0, 0, "{}", 0);
    ASSERT_TRUE(def);
    struct Case {
        const char* name;
        bool suspended;
        const char* message;
    };
    const Case cases[] = {{"suspendu", true, kRefusImportSuspendu}, {"lecture seule", false, kRefusLectureSeule}};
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
        // error is taken by reference and read inside the body, after the write among the
        // arguments has run, so the order in which arguments are evaluated does not matter.
        const auto check = [&](bool ok, const std::string& error, const char* what) {
            EXPECT_FALSE(ok) << what;
            EXPECT_EQ(error, c.message) << what;
        };
        std::string e;
        check(target->setCameraDefault("M", "", 0, 0, "{\"v\":1}", 1, &e).has_value(), e, "camera");
        EXPECT_FALSE(target->removeCameraDefault(*def));
        // Cleared before the next call, or a writer that fails without a message would pass on the
        // text left by the previous one.
        e.clear();
        check(target->setPhotoPosition(id, 1, 2, std::nullopt, "x", &e), e, "position");
        e.clear();
        check(target->setPhash(id, 1, &e), e, "phash");
        e.clear();
        check(target->setBlurVar(id, 1, &e), e, "blur");
        e.clear();
        check(target->setEmpreintesContenu({{id, "q1:x"}}, &e), e, "empreintes");
        e.clear();
        int count = -1;
        check(target->rattacherOriginaux({{id, "/x/a.nef"}}, &count, &e), e, "rattacher");
        EXPECT_EQ(count, 0);
        e.clear();
        check(target->replacePathPrefix("/old", "/x", &count, &e), e, "prefixe");
        e.clear();
        check(target->setAnnotations(id, "{\"a\":1}", &e), e, "annotations");
        // The suspension ends with its case, so the read-only pass is judged on its own.
        if (c.suspended) CatalogTestAccess::reprendre(*cat);
    }
    EXPECT_EQ(stored(id), "/old/a.nef|a.nef|nef");
    EXPECT_EQ(cat->listCameraDefaults().size(), 1u);
    EXPECT_EQ(cat->listCameraDefaults()[0].params_json, "{}");
    EXPECT_EQ(cat->positionCount(), 0);
    EXPECT_EQ(cat->phashEntries().size(), 0u);
    EXPECT_EQ(cat->annotations(id), "{}");
}

// Paths below the session root are stored relative to it and given back absolute by the readers:
// root + "/j2/a.nef" is kept as "j2/a.nef". The raw connection shows the first form, cat the
// second.
TEST(CatalogFactsSession, RelinkingStoresPathsBelowTheSessionRootRelative) {
    TempDir dir;
    auto cat = Catalog::open(dir.file("s.vtcat"));
    ASSERT_TRUE(cat);
    cat->enableSessionRoot();
    const std::string root = cat->sessionRootPath();
    const auto id = cat->addPhoto(factsTestRecord(root + "/j1/a.nef"));
    ASSERT_TRUE(id);
    ASSERT_TRUE(cat->rattacherOriginaux({{*id, root + "/j2/a.nef"}}));
    RawDb db(dir.file("s.vtcat"), SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.text("SELECT file_path FROM photos"), "j2/a.nef");
    EXPECT_EQ(cat->empreintesContenu()[0].file_path, root + "/j2/a.nef");
    EXPECT_EQ(cat->photosNeedingPhash()[0].second, root + "/j2/a.nef");
    // The stored texts are what a prefix replacement compares.
    ASSERT_TRUE(cat->replacePathPrefix("j2", "j3"));
    EXPECT_EQ(db.text("SELECT file_path FROM photos"), "j3/a.nef");
}

}  // namespace
}  // namespace vantorel
