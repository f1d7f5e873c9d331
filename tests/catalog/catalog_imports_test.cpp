/*
 * Checks the import side of a catalogue: the journal of runs, the develop text kept as each
 * photo's baseline, the tokens that suspend writes, and the develop import that archives the
 * catalogue before changing it. The first fixture opens a catalogue with three photos; the second
 * adds a plan for two of them and a run() that records what the import reports. The import takes
 * callbacks for cancelling, archiving and verifying originals, and the tests use these to step in
 * at an exact stage. Results are read through cat, or through a raw connection where the stored
 * form matters.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using testsupport::RawDb;
using testsupport::syntheticBase64;
using testsupport::TempDir;

// Expected both when the photo's text has changed and when its original fails verification; the
// result does not tell the two apart.
constexpr const char* kImportsTestPlanMismatch = "Identité de la photo, original ou réglages modifiés depuis le plan";

// A develop text whose generated pixels leave it for param_blobs.
std::string importsTestDevelop(std::uint32_t seed) {
    // The same seed has to give the same text, since tests write importsTestDevelop(7) and later
    // build it again for the comparison.
    return "{\"genFill\":[{\"id\":1,\"px\":\"" + syntheticBase64(5000, seed) + "\"}],\"v\":1}";
}

PhotoRecord importsTestRecord(const std::string& path) {
    PhotoRecord r;
    r.file_path = path;
    r.file_name = fs::path(path).filename().string();
    r.ext = "nef";
    r.camera_model = "NIKON Z 8";
    r.aperture = 2.8f;
    r.focal_len = 50;
    return r;
}

// A catalogue with three photos, each with its own develop text.
class CatalogImports : public ::testing::Test {
public:
    // Public, as are the members below, because the tables of cases hold lambdas that reach them
    // through a reference to the fixture, which protected access would not allow. fresh() calls
    // this again, so it counts on photo being empty: the ids are appended.
    void SetUp() override {
        std::string error;
        cat = Catalog::open(path, &error);
        ASSERT_TRUE(cat) << error;
        for (int i = 0; i < 3; ++i) {
            const auto id = cat->addPhoto(importsTestRecord("/photos/DSC_" + std::to_string(i) + ".NEF"), &error);
            ASSERT_TRUE(id) << error;
            // The exposure equals the index, so no two photos share a text and a mix-up shows.
            // Setting the text this way adds no history step, which the baseline tests depend on.
            ASSERT_TRUE(cat->setDevelopParams(*id, "{\"tone\":{\"exposure\":" + std::to_string(i) + "},\"v\":1}"));
            photo.push_back(*id);
        }
    }

    // A new read-only connection for each call, so it sees what has been committed and not what
    // cat may still have open.
    std::int64_t number(const std::string& sql) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.integer(sql);
    }
    std::string text(const std::string& sql) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.text(sql);
    }
    // Gives the text with its payload back in place, whereas text() on the same column shows the
    // reference that is stored. The id must belong to a photo, as the result is dereferenced
    // directly.
    std::string developOf(std::int64_t id) { return cat->photoById(id)->develop_params; }

    TempDir dir;
    std::string path = dir.file("c.vtcat");
    std::unique_ptr<Catalog> cat;
    std::vector<std::int64_t> photo;
};

TEST_F(CatalogImports, JournalOpensAndStampsEachRun) {
    const std::int64_t first = cat->beginImport("/Volumes/CARTE/DCIM");
    const std::int64_t second = cat->beginImport("/Users/moi/Images");
    ASSERT_GT(first, 0);
    EXPECT_GT(second, first);
    cat->finishImport(first, 12);
    EXPECT_EQ(text("SELECT source_dir FROM imports WHERE id=" + std::to_string(first)), "/Volumes/CARTE/DCIM");
    EXPECT_EQ(number("SELECT photo_count FROM imports WHERE id=" + std::to_string(first)), 12);
    // 19 characters is the length of a time such as 2024-05-01T10:00:00, so the form is checked
    // without knowing the clock.
    EXPECT_EQ(text("SELECT finished_at FROM imports WHERE id=" + std::to_string(first)).size(), 19u);
    EXPECT_EQ(number("SELECT finished_at IS NULL FROM imports WHERE id=" + std::to_string(second)), 1);

    // The token lives until the end of the test. finishImport gives no result to check, so its
    // refusal is read from the row: the second run must still have no end time.
    const auto token = cat->suspendWritesForImport();
    EXPECT_EQ(cat->beginImport("/ailleurs"), -1);
    cat->finishImport(second, 3);
    EXPECT_EQ(number("SELECT COUNT(*) FROM imports"), 2);
    EXPECT_EQ(number("SELECT finished_at IS NULL FROM imports WHERE id=" + std::to_string(second)), 1);
}

TEST_F(CatalogImports, BaselineIsTheFirstUntouchedTextAndIsNeverReplaced) {
    const std::string original = importsTestDevelop(3);
    ASSERT_TRUE(cat->setDevelopParams(photo[0], original));
    EXPECT_TRUE(cat->recordImportDevelopBaseline(photo[0], original));
    EXPECT_EQ(cat->importDevelopBaseline(photo[0]), original);
    // Stored with its payload out of line, like the photo's own text.
    EXPECT_NE(text("SELECT params_json FROM import_develop_baselines").find("\"px@\":\""), std::string::npos);

    // Called again, even after the photo took another text: the first stays.
    ASSERT_TRUE(cat->setDevelopParams(photo[0], "{\"v\":1}"));
    // The text given is the photo's current one and the photo has no history, so the baseline
    // already recorded is the one reason left for the refusal.
    EXPECT_FALSE(cat->recordImportDevelopBaseline(photo[0], "{\"v\":1}"));
    EXPECT_EQ(cat->importDevelopBaseline(photo[0]), original);

    // The given text must still be the photo's; a photo with history has been
    // edited since its import; an unknown photo has nothing.
    EXPECT_FALSE(cat->recordImportDevelopBaseline(photo[1], "{\"tone\":{\"exposure\":9},\"v\":1}"));
    ASSERT_TRUE(cat->appendDevelopHistory(photo[2], developOf(photo[2]), "Exposition"));
    // Here the text does match; the history step alone rules the photo out.
    EXPECT_FALSE(cat->recordImportDevelopBaseline(photo[2], developOf(photo[2])));
    EXPECT_FALSE(cat->recordImportDevelopBaseline(photo[2] + 100, "{}"));
    EXPECT_EQ(cat->importDevelopBaseline(photo[1]), std::nullopt);
    EXPECT_EQ(cat->importDevelopBaseline(photo[2]), std::nullopt);
    // The refused calls must not have left a row behind, so photo 0's baseline is the only one.
    EXPECT_EQ(number("SELECT COUNT(*) FROM import_develop_baselines"), 1);
}

TEST_F(CatalogImports, BatchReadsOfBaselinesAndNewestStepsEqualThePerPhotoReads) {
    std::string error;
    // These two photos get no develop text, and photo 3 gets no baseline or step either, so it
    // must be absent from both maps.
    for (int i = 3; i < 5; ++i) {
        const auto id = cat->addPhoto(importsTestRecord("/photos/DSC_" + std::to_string(i) + ".NEF"), &error);
        ASSERT_TRUE(id) << error;
        photo.push_back(*id);
    }
    // 0: a baseline with an out-of-line payload, then three steps (the newest
    // with a payload too); 1: a baseline only; 2: two steps only; 3: neither;
    // 4: one step.
    const std::string original = importsTestDevelop(3);
    ASSERT_TRUE(cat->setDevelopParams(photo[0], original));
    ASSERT_TRUE(cat->recordImportDevelopBaseline(photo[0], original));
    ASSERT_TRUE(cat->recordImportDevelopBaseline(photo[1], developOf(photo[1])));
    // The steps of the photos are interleaved, so the newest step of a photo cannot be found by
    // taking neighbouring rows: photo 0 owns the first, third and sixth, photo 2 the second and
    // fifth.
    ASSERT_TRUE(cat->appendDevelopHistory(photo[0], "{\"tone\":{\"exposure\":1},\"v\":1}", "Exposition"));
    ASSERT_TRUE(cat->appendDevelopHistory(photo[2], "{\"tone\":{\"exposure\":2},\"v\":1}", "Exposition"));
    ASSERT_TRUE(cat->appendDevelopHistory(photo[0], "{\"tone\":{\"exposure\":3},\"v\":1}", "Contraste"));
    ASSERT_TRUE(cat->appendDevelopHistory(photo[4], "{\"v\":1}", "Auto"));
    ASSERT_TRUE(cat->appendDevelopHistory(photo[2], "{\"tone\":{\"exposure\":4},\"v\":1}", "Recadrage"));
    ASSERT_TRUE(cat->appendDevelopHistory(photo[0], importsTestDevelop(7), "Auto"));

    // Every photo, one listed twice, and an id no photo has.
    std::vector<std::int64_t> ids = photo;
    // The maps are keyed by photo id, so an id listed twice gives one entry and an unknown id
    // gives none. Hence 2 baselines (photos 0 and 1) and 3 steps (photos 0, 2 and 4).
    ids.push_back(photo[2]);
    ids.push_back(photo.back() + 100);
    const std::unordered_map<std::int64_t, std::string> baselines = cat->importDevelopBaselines(ids);
    const std::unordered_map<std::int64_t, Catalog::DevelopHistoryEntry> steps = cat->newestDevelopSteps(ids);
    EXPECT_EQ(baselines.size(), 2u);
    EXPECT_EQ(steps.size(), 3u);
    for (const std::int64_t id : ids) {
        const auto baseline = baselines.find(id);
        const std::optional<std::string> one = cat->importDevelopBaseline(id);
        // Both ways of reading must agree on presence first. This has to be fatal, because the
        // iterator is dereferenced below on the strength of it.
        ASSERT_EQ(baseline != baselines.end(), one.has_value()) << id;
        if (one) {
            EXPECT_EQ(baseline->second, *one) << id;
        }

        const auto step = steps.find(id);
        // A limit of 1 gives the newest step, the one the batch read should have picked.
        const std::vector<Catalog::DevelopHistoryEntry> newest = cat->developHistory(id, 1);
        ASSERT_EQ(step != steps.end(), !newest.empty()) << id;
        if (newest.empty()) continue;
        EXPECT_EQ(step->second.id, newest.front().id) << id;
        EXPECT_EQ(step->second.created_at, newest.front().created_at) << id;
        EXPECT_EQ(step->second.label, newest.front().label) << id;
        EXPECT_EQ(step->second.params_json, newest.front().params_json) << id;
    }
    // Rehydrated, as the single reads.
    EXPECT_EQ(baselines.at(photo[0]), original);
    EXPECT_EQ(steps.at(photo[0]).params_json, importsTestDevelop(7));
    EXPECT_EQ(steps.at(photo[0]).label, "Auto");
    EXPECT_EQ(steps.at(photo[2]).label, "Recadrage");
    // An empty list of ids gives an empty map, not the whole table.
    EXPECT_TRUE(cat->importDevelopBaselines({}).empty());
    EXPECT_TRUE(cat->newestDevelopSteps({}).empty());
}

TEST_F(CatalogImports, DevelopStatesListEveryTextByKindThenKey) {
    // With one photo left there is one "current" text, and the positions checked below stay fixed.
    ASSERT_TRUE(cat->removeFromCatalog({photo[1], photo[2]}));
    const std::string edited = importsTestDevelop(4);
    ASSERT_TRUE(cat->appendDevelopHistory(photo[0], "{\"v\":1}", "Un"));
    ASSERT_TRUE(cat->appendDevelopHistory(photo[0], edited, "Deux"));
    ASSERT_TRUE(cat->exec("INSERT INTO camera_defaults(camera_model, params_json) VALUES('NIKON Z 8','{\"v\":1}');"));

    // Starts with an old message, to show that success clears it.
    std::string error = "ancien";
    std::vector<Catalog::DevelopState> states = cat->developStatesForImport(&error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(states.size(), 4u);
    const char* kinds[] = {"current", "history", "history", "camera-default"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(states[i].kind, kinds[i]);
    EXPECT_EQ(states[0].rowId, photo[0]);
    EXPECT_EQ(states[0].storedPath, "/photos/DSC_0.NEF");
    EXPECT_EQ(states[0].path, "/photos/DSC_0.NEF");
    // History runs from the oldest step to the newest, so states[2] is the edited text, with its
    // payload put back.
    EXPECT_LT(states[1].rowId, states[2].rowId);
    EXPECT_EQ(states[2].params, edited);
    EXPECT_EQ(states[2].photoId, photo[0]);
    // A camera default belongs to no photo: its photo id is -1 and both paths are empty.
    EXPECT_EQ(states[3].photoId, -1);
    EXPECT_EQ(states[3].storedPath, "");
    EXPECT_EQ(states[3].path, "");

    ASSERT_TRUE(cat->exec(("INSERT INTO snapshots(photo_id, name, params_json) VALUES(" + std::to_string(photo[0]) +
                           ", 'Avant', '{}');")
                              .c_str()));
    ASSERT_TRUE(cat->exec(("INSERT INTO import_develop_baselines(photo_id, params_json) VALUES(" +
                           std::to_string(photo[0]) + ", '{}');")
                              .c_str()));
    states = cat->developStatesForImport(nullptr);
    // The kinds keep a fixed order that is not alphabetical: the snapshot goes in before the
    // camera default and the import baseline comes last, after it.
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[3].kind, "snapshot");
    EXPECT_EQ(states[4].kind, "camera-default");
    EXPECT_EQ(states[5].kind, "import-baseline");
    // A baseline is identified by the id of its photo.
    EXPECT_EQ(states[5].rowId, photo[0]);

    // A failing statement empties the list and names the cause.
    ASSERT_TRUE(cat->exec("DROP TABLE snapshots;"));
    EXPECT_TRUE(cat->developStatesForImport(&error).empty());
    EXPECT_NE(error.find("snapshots"), std::string::npos);
}

// storedPath is the column as written, relative to the session folder, and path is the full one.
// The photo was given no develop text, yet it is still listed.
TEST(CatalogImportsSession, DevelopStatesResolveSessionPaths) {
    TempDir dir;
    std::string error;
    auto session = Catalog::createSession(dir.path().string(), "Mariage", &error);
    ASSERT_TRUE(session) << error;
    const std::string original = dir.file("Mariage/Capture/a.nef");
    ASSERT_TRUE(session->addPhoto(importsTestRecord(original), &error)) << error;
    const auto states = session->developStatesForImport(&error);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].storedPath, "Capture/a.nef");
    EXPECT_EQ(states[0].path, original);
}

// Writes stay refused while any copy of any token lives, whichever thread
// tries them and whichever thread lets the last token go.
TEST_F(CatalogImports, SuspensionHoldsUntilTheLastTokenCopyGoes) {
    auto first = cat->suspendWritesForImport();
    auto second = cat->suspendWritesForImport();
    ASSERT_TRUE(first);
    // A copy shares the first token and does not open another suspension, so three handles count
    // as 2.
    auto firstCopy = first;
    EXPECT_EQ(cat->suspensionsImport(), 2);

    // Returns a bool instead of asserting, so it can run on another thread and be judged on this
    // one. The develop import is tried with an empty plan and an archiver that would accept, which
    // leaves the refusal as the reason for failing.
    const auto writesRefused = [&]() {
        std::string why;
        bool refused = cat->refuseIfReadOnly(&why) && why == kRefusImportSuspendu;
        refused = refused && !cat->setRating(photo[0], 3) && cat->beginImport("/x") == -1 &&
                  !cat->recordImportDevelopBaseline(photo[0], developOf(photo[0]));
        const auto result = cat->applyDevelopImport(
            {}, dir.file("archive.vtcat"), {}, {},
            [](const std::string&, const std::vector<Catalog::DevelopState>&, std::string*) { return true; });
        return refused && !result.ok && result.error == "Cible en lecture seule ou remplacée";
    };

    bool refusedElsewhere = false;
    // Joined at once, so the flag is written before it is read below.
    std::thread([&] { refusedElsewhere = writesRefused(); }).join();
    EXPECT_TRUE(refusedElsewhere);
    first.reset();
    // firstCopy still holds the first token, and after the next reset it is the last one left.
    EXPECT_TRUE(writesRefused());
    second.reset();
    EXPECT_TRUE(writesRefused());
    // The copy is moved into the thread, so no handle remains here and the last release happens
    // over there. The lambda is mutable because reset() changes its captured token.
    std::thread([token = std::move(firstCopy)]() mutable { token.reset(); }).join();

    EXPECT_EQ(cat->suspensionsImport(), 0);
    EXPECT_FALSE(cat->refuseIfReadOnly(nullptr));
    // The same calls that were refused above now succeed, without reopening the catalogue.
    EXPECT_TRUE(cat->setRating(photo[0], 3));
    EXPECT_GT(cat->beginImport("/x"), 0);
    // A token that outlives its catalogue is harmless.
    auto late = cat->suspendWritesForImport();
    cat.reset();
    late.reset();
}

// The one-step take: of importers racing for the token exactly one gets it,
// none while another import (or a plain token) holds writes, none on a
// read-only connection; released, it can be taken again.
TEST_F(CatalogImports, TokenTakenInOneStepGoesToOneImporter) {
    // Repeated because a single round could pass simply by the way the threads were scheduled.
    for (int round = 0; round < 20; ++round) {
        // Sized before the threads start: each one writes its own slot, and the vector does not
        // move them, so the slots need no lock. They are read after the joins.
        std::vector<std::shared_ptr<void>> tokens(8);
        std::vector<std::thread> racers;
        for (auto& t : tokens) racers.emplace_back([&] { t = cat->trySuspendWritesForImport(); });
        for (auto& r : racers) r.join();
        int taken = 0;
        for (const auto& t : tokens) taken += t ? 1 : 0;
        ASSERT_EQ(taken, 1) << "round " << round;
        EXPECT_TRUE(cat->writesSuspended());
        // The refusal holds for the thread that already sees the token as well: a second take is
        // not nested into the first.
        EXPECT_FALSE(cat->trySuspendWritesForImport());
        tokens.clear();
        EXPECT_EQ(cat->suspensionsImport(), 0);
    }
    {
        // The plain token ends with this block, so the take that follows it can succeed.
        const auto plain = cat->suspendWritesForImport();
        EXPECT_FALSE(cat->trySuspendWritesForImport());
    }
    // The token returned is a temporary that dies with this statement, which is why the count is
    // already 0 on the next line.
    EXPECT_TRUE(cat->trySuspendWritesForImport());
    EXPECT_EQ(cat->suspensionsImport(), 0);

    std::string error;
    auto lecture = Catalog::openReadOnly(path, &error);
    ASSERT_TRUE(lecture) << error;
    // A refused take must return an empty token and leave no suspension counted.
    EXPECT_FALSE(lecture->trySuspendWritesForImport());
    EXPECT_EQ(lecture->suspensionsImport(), 0);
}

// ---- develop import

class CatalogDevelopImport : public CatalogImports {
public:
    // The plan: each of the first two photos as read now, with a new text.
    std::vector<Catalog::DevelopImportChange> plan() {
        std::vector<Catalog::DevelopImportChange> changes;
        for (int i = 0; i < 2; ++i) {
            Catalog::DevelopImportChange c;
            // A copy of the photo as it is at this moment. A change made to it after plan() is
            // what the import must detect by comparing. verifyOriginal is left unset here, and the
            // import accepts that.
            c.photo = *cat->photoById(photo[std::size_t(i)]);
            c.params = newText[std::size_t(i)];
            c.label = "Import Lightroom";
            changes.push_back(std::move(c));
        }
        return changes;
    }
    Catalog::DevelopImportResult run(const std::vector<Catalog::DevelopImportChange>& changes,
                                     const std::function<bool()>& cancelled = {},
                                     const std::function<bool()>& archiverAnswer = {}) {
        // What each callback receives is recorded for the test to compare. Without an
        // archiverAnswer the archiver accepts; when it refuses, its message is expected to come
        // back as the error of the result.
        return cat->applyDevelopImport(
            changes, archive, cancelled, [&](int written, int total) { progress.emplace_back(written, total); },
            [&](const std::string& at, const std::vector<Catalog::DevelopState>& states, std::string* error) {
                archivedAt = at;
                statesSeen = states;
                if (archiverAnswer && !archiverAnswer()) {
                    *error = "archive refusée par le test";
                    return false;
                }
                return true;
            });
    }
    // Counts the two planned photos together; the third is not part of the plan.
    std::int64_t historySteps() { return std::int64_t(cat->developHistory(photo[0], -1).size() +
                                                      cat->developHistory(photo[1], -1).size()); }
    // Starts again from a new catalogue file, for each case of a table.
    void fresh() {
        // The catalogue is closed before its files are removed. The -wal and -shm files have to go
        // too, or SQLite could find them beside the new database. fs::remove returns false for a
        // missing file and does not throw, so the list may name files that a case did not create.
        cat.reset();
        photo.clear();
        progress.clear();
        statesSeen.clear();
        for (const std::string& f : {path, path + "-wal", path + "-shm", path + ".deplace", archive}) fs::remove(f);
        SetUp();
    }
    // Moves the catalogue file away and puts another file at its path.
    void replaceCatalogueFile() {
        // On POSIX systems an open connection follows the renamed file. developOf() and
        // historySteps() therefore still read the real catalogue after this, while text() and
        // number() would open the file put in its place.
        fs::rename(path, path + ".deplace");
        std::string error;
        ASSERT_TRUE(testsupport::writeFile(path, "autre fichier", &error)) << error;
    }

    std::string archive = dir.file("archive.vtcat");
    // One text with a payload kept out of line and one short text, so both ways of storing are
    // written. The index matches that of photo.
    const std::vector<std::string> newText = {importsTestDevelop(10), "{\"tone\":{\"exposure\":1.5},\"v\":1}"};
    std::vector<std::pair<int, int>> progress;
    std::string archivedAt;
    std::vector<Catalog::DevelopState> statesSeen;
};

TEST_F(CatalogDevelopImport, AppliesThePlanAfterArchivingTheCatalogue) {
    const std::string before0 = developOf(photo[0]);
    auto changes = plan();
    int verifications = 0;
    // The counter is shared by both photos and the answer is true each time: two photos verified
    // twice make the 4 expected below.
    for (auto& c : changes) c.verifyOriginal = [&] { return ++verifications > 0; };

    const auto result = run(changes);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.archived);
    EXPECT_EQ(result.appliedIds, (std::vector<std::int64_t>{photo[0], photo[1]}));
    EXPECT_EQ(result.failedPhotoId, -1);
    EXPECT_EQ(verifications, 4);  // once before each write, once more before the commit
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    // The total includes the time spent on the archive.
    EXPECT_GE(result.totalMs, result.archiveMs);
    EXPECT_GE(result.archiveMs, 0.0);

    EXPECT_EQ(developOf(photo[0]), newText[0]);
    EXPECT_EQ(developOf(photo[1]), newText[1]);
    const auto steps = cat->developHistory(photo[0], -1);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].label, "Import Lightroom");
    EXPECT_EQ(steps[0].params_json, newText[0]);
    // The history and the photo give the full text, while the column itself holds a reference to
    // the payload.
    EXPECT_NE(text("SELECT develop_params FROM photos WHERE id=" + std::to_string(photo[0])).find("\"px@\":\""),
              std::string::npos);

    // The archive is the catalogue as it was, handed over with its texts.
    EXPECT_EQ(archivedAt, archive);
    // One current text for each of the three photos and no history: the archiver is called before
    // the first write.
    ASSERT_EQ(statesSeen.size(), 3u);
    EXPECT_EQ(statesSeen[0].params, before0);
    RawDb copy(archive, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(copy.ok());
    // The archive still has exposure 0 for photo 0, although the catalogue has the new text by
    // now.
    EXPECT_EQ(copy.text("SELECT develop_params FROM photos WHERE id=" + std::to_string(photo[0])), before0);
    EXPECT_EQ(copy.integer("SELECT COUNT(*) FROM develop_history"), 0);
}

// A stop inside the loop keeps and commits the photos written before it.
TEST_F(CatalogDevelopImport, StopInsideTheLoopCommitsWhatWasWritten) {
    struct Case {
        const char* name;
        std::function<void(CatalogDevelopImport&, std::vector<Catalog::DevelopImportChange>&)> arrange;
        bool cancelSecond;
        const char* error;
        // An index and not an id, because the ids exist once fresh() has filled the catalogue,
        // after the table is built.
        std::int64_t failedIndex;  // -1: none
    };
    const Case cases[] = {
        {"second photo edited after planning",
         [](CatalogDevelopImport& t, auto&) { ASSERT_TRUE(t.cat->setDevelopParams(t.photo[1], "{\"v\":1}")); }, false,
         kImportsTestPlanMismatch, 1},
        {"second original no longer the planned one",
         [](CatalogDevelopImport&, auto& changes) { changes[1].verifyOriginal = [] { return false; }; }, false,
         kImportsTestPlanMismatch, 1},
        {"second write fails",
         [](CatalogDevelopImport& t, auto&) {
             // The trigger refuses the history step and not the change of text. Photo 1 must keep
             // its old text all the same, which shows that text and step are written together or
             // not at all.
             ASSERT_TRUE(t.cat->exec(("CREATE TEMP TRIGGER refus BEFORE INSERT ON develop_history WHEN NEW.photo_id=" +
                                      std::to_string(t.photo[1]) + " BEGIN SELECT RAISE(ABORT, 'refus'); END;")
                                         .c_str()));
         },
         false, "refus", 1},
        {"cancelled before the second photo", [](CatalogDevelopImport&, auto&) {}, true,
         "Import interrompu à la demande de l'utilisateur", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own catalogue: the one before has committed photo 0 and may have
        // left a trigger on its connection.
        fresh();
        auto changes = plan();
        // Comes after plan(), so that a photo changed here no longer matches what was planned.
        c.arrange(*this, changes);
        // Read after the arrangement, because the first case changes this very text and the import
        // must leave that later version alone.
        const std::string before1 = developOf(photo[1]);
        int asked = 0;
        // The question is asked once before the archive and then before each photo, so the third
        // time falls between photo 0 and photo 1. For the other cases the counter stays at 0 and
        // nothing is cancelled.
        const auto result = run(changes, [&] { return c.cancelSecond && ++asked == 3; });
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.archived);
        EXPECT_EQ(result.appliedIds, std::vector<std::int64_t>{photo[0]});
        // A cancellation is nobody's failure, so no photo is named.
        EXPECT_EQ(result.failedPhotoId, c.failedIndex < 0 ? -1 : photo[std::size_t(c.failedIndex)]);
        EXPECT_EQ(developOf(photo[0]), newText[0]);
        EXPECT_EQ(developOf(photo[1]), before1);
        EXPECT_EQ(historySteps(), 1);
    }
}

// Every other failure writes nothing at all.
TEST_F(CatalogDevelopImport, FailuresOutsideTheLoopWriteNothing) {
    struct Case {
        const char* name;
        // Called at: 0 cancel test before the archive, 1 archiver, 2 first
        // verification of photo 0, 3 its verification before the commit.
        std::function<bool(CatalogDevelopImport&, int)> at;
        const char* error;
        // Tells whether the failure came after the archiver had accepted.
        bool archived;
    };
    // Returning false makes the given stage fail. The cases that replace the file return true at
    // each stage, so the replaced file is the only thing left to stop the import.
    const Case cases[] = {
        {"cancelled before the archive", [](CatalogDevelopImport&, int when) { return when != 0; },
         "Import interrompu avant archive", false},
        {"archiver refuses", [](CatalogDevelopImport&, int when) { return when != 1; }, "archive refusée par le test",
         false},
        {"original changed before the commit", [](CatalogDevelopImport&, int when) { return when != 3; },
         "Original modifié avant commit", true},
        {"file replaced after the archive",
         [](CatalogDevelopImport& t, int when) {
             // The swap happens inside the archiver, which then accepts, so the archive counts as
             // made although the import stops.
             if (when == 1) t.replaceCatalogueFile();
             return true;
         },
         "Cible remplacée pendant l'import", true},
        {"file replaced before the write",
         [](CatalogDevelopImport& t, int when) {
             if (when == 2) t.replaceCatalogueFile();
             return true;
         },
         "Cible remplacée avant écriture", true},
        {"file replaced before the commit",
         [](CatalogDevelopImport& t, int when) {
             // By this stage both photos have been written inside the transaction; refusing the
             // commit has to undo them.
             if (when == 3) t.replaceCatalogueFile();
             return true;
         },
         "Cible remplacée avant commit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::string before0 = developOf(photo[0]);
        auto changes = plan();
        int verifications = 0;
        // The first call is the check before photo 0 is written and the second the one before the
        // commit. Photo 1 has no verification, so the numbering stays simple.
        changes[0].verifyOriginal = [&] { return c.at(*this, ++verifications == 1 ? 2 : 3); };
        bool askedBeforeArchive = false;
        const auto result = run(
            changes,
            [&] {
                // Only the first question, the one before the archive, is put to the case; the
                // later ones answer no, so the loop is not interrupted.
                if (askedBeforeArchive) return false;
                askedBeforeArchive = true;
                return !c.at(*this, 0);
            },
            [&] { return c.at(*this, 1); });
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.archived, c.archived);
        // Stays empty even when the photos had been written before the commit was refused: the
        // list names what was kept.
        EXPECT_TRUE(result.appliedIds.empty());
        EXPECT_EQ(developOf(photo[0]), before0);
        EXPECT_EQ(historySteps(), 0);
    }
}

TEST_F(CatalogDevelopImport, RefusedBeforeAnyStatement) {
    struct Case {
        const char* name;
        std::function<void(CatalogDevelopImport&)> arrange;
        bool withArchiver;
        const char* error;
    };
    const Case cases[] = {
        {"no archiver", [](CatalogDevelopImport&) {}, false, "Fermeture des ressources d'archive absente, import refusé"},
        {"read-only catalogue",
         [](CatalogDevelopImport& t) {
             // The writing connection is closed first, then the same file is opened read-only in
             // its place, so run() works on it unchanged.
             t.cat.reset();
             t.cat = Catalog::openReadOnly(t.path);
         },
         true, "Cible en lecture seule ou remplacée"},
        {"file replaced since opening", [](CatalogDevelopImport& t) { t.replaceCatalogueFile(); }, true,
         "Cible en lecture seule ou remplacée"},
        {"archive already there",
         [](CatalogDevelopImport& t) {
             // The archive must be a new file. One that already exists stops the import and is not
             // overwritten.
             std::string error;
             ASSERT_TRUE(testsupport::writeFile(t.archive, "occupé", &error));
         },
         true, "archive deja presente ou creation exclusive impossible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const auto changes = plan();
        c.arrange(*this);
        // The read-only case has replaced cat, and that opening could have failed.
        ASSERT_TRUE(cat);
        // The fixture's run() supplies an archiver each time, so the case without one has to call
        // the import directly.
        const auto result = c.withArchiver ? run(changes)
                                           : cat->applyDevelopImport(changes, archive, {}, {}, nullptr);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.archived);
        EXPECT_EQ(historySteps(), 0);
        // In that case the file at the archive path is the one the test put there. In the others
        // its absence shows that the refusal came before the copy was started.
        if (std::string(c.name) != "archive already there") {
            EXPECT_FALSE(fs::exists(archive));
        }
    }
}

}  // namespace
}  // namespace vantorel
