// The sync engine with several catalogues on one folder.
#include "upkeep/sync_engine.h"
#include "upkeep/sync_store.h"

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "tests/support/catalog_generator.h"
#include "tests/upkeep/outils_upkeep.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace vantorel::sync {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using upkeep_tests::readAll;

// The order of the three identifiers matters: kA comes before kB and kB before kC, and equal
// stamps are settled in favour of the smaller one.
const std::string kA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string kC = "cccccccccccccccccccccccccccccccc";

// The digest of every file under a folder, names included.
std::string folderDigest(const fs::path& root) {
    // Folders are listed as well and add their name with no content, so an empty folder that
    // appears also changes the digest.
    std::vector<fs::path> files;
    if (fs::is_regular_file(root)) files.push_back(root);
    else for (const auto& e : fs::recursive_directory_iterator(root)) files.push_back(e.path());
    // Directory iteration has no fixed order; without sorting, the same folder could give two
    // different digests.
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& f : files) all += f.string() + "\n" + (fs::is_regular_file(f) ? readAll(f) : "") + "\n";
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(all.data()), all.size(), d);
    return std::string(reinterpret_cast<const char*>(d), sizeof d);
}

// One machine: its catalogue of the same three photos, and its engine on the folder.
struct Machine {
    // Owns the catalogue. A test can reset it, or let the machine go out of scope, to have the
    // file closed before taking its digest.
    std::unique_ptr<Catalog> cat;
    // Row numbers in insertion order, so ids[i] is photo pi.nef. A photo that could not be added
    // gives -1, which keeps the positions aligned.
    std::vector<std::int64_t> ids;
    std::string id;

    Machine(const TempDir& dir, const std::string& machineId, const std::string& name) : id(machineId) {
        std::string error;
        cat = Catalog::open(dir.file(name + ".vtcat"), &error);
        EXPECT_TRUE(cat) << error;
        for (int i = 0; i < 3; ++i) {
            PhotoRecord r;
            // Each machine keeps its photos in its own folder: only name, size and time match.
            r.file_path = "/photos/" + name + "/p" + std::to_string(i) + ".nef";
            r.file_name = "p" + std::to_string(i) + ".nef";
            r.file_size = 1000 + i;
            r.captured_at = "2024-05-0" + std::to_string(i + 1) + "T10:00:00";
            ids.push_back(cat->addPhoto(r, &error).value_or(-1));
        }
    }
    // Rebuilds the key under which photo i is shared, from the values the constructor gave it: for
    // photo 1 these are "p1.nef", 1001 and 2024-05-02T10:00:00. Both places must change together,
    // or the tests would look up keys that no file holds.
    std::string key(int i) const {
        return stableKey("p" + std::to_string(i) + ".nef", 1000 + i, "2024-05-0" + std::to_string(i + 1) + "T10:00:00");
    }
    PhotoRecord photo(int i) const { return *cat->photoById(ids[std::size_t(i)]); }
    // One full synchronisation, push and then pull at the same time, with a new engine so that
    // nothing is kept in memory from the run before. A failed push skips the pull. With an error
    // pointer the failure is left to the caller; without one it is reported here.
    bool run(FolderStore& store, const std::string& now, Engine::PushResult* push = nullptr,
             Engine::PullResult* pull = nullptr, std::string* error = nullptr) {
        Engine engine(*cat, store, id);
        std::string why;
        const bool ok = engine.push(now, push, &why) && engine.pull(now, pull, &why);
        if (error) *error = why;
        EXPECT_TRUE(ok || error) << why;
        return ok;
    }
};

class SyncEngine : public ::testing::Test {
protected:
    TempDir dir;
    // Built from `dir`, so it has to be declared after it: members are initialised in order of
    // declaration.
    fs::path shared = dir.path() / "partage";
    std::unique_ptr<FolderStore> store;
    void SetUp() override {
        fs::create_directory(shared);
        store = std::make_unique<FolderStore>(shared.string());
    }
    // Reads back what a machine has published. A machine without a file counts as a success with
    // an empty delta, which writeRemote relies on for its first write.
    MachineDelta file(const std::string& id) {
        MachineDelta d;
        std::string error;
        EXPECT_TRUE(store->readMachine(id, &d, nullptr, &error)) << error;
        return d;
    }
    // Plays another machine by writing its file directly, which allows stamps and values that a
    // real catalogue would not produce. The existing file is read first, so several calls for one
    // machine add up instead of replacing each other.
    void writeRemote(const std::string& id, const std::string& key, Field f, const std::string& v,
                     const std::string& t) {
        MachineDelta d = file(id);
        d.machineId = id;
        PhotoDelta& p = d.photos[key];
        p.fields[f] = {v, t};
        std::string error;
        ASSERT_TRUE(store->writeMachine(d, &error)) << error;
    }
};

// Follows one engine through three pushes: the first stamps what was set, the second finds nothing
// to stamp, and the third stamps a value put back to its default.
TEST_F(SyncEngine, FirstPushStampsWhatDiffersFromTheDefaults) {
    Machine a(dir, kA, "a");
    ASSERT_TRUE(a.cat->setRating(a.ids[0], 3));
    ASSERT_TRUE(a.cat->setDevelopParams(a.ids[1], R"({ "z": 1, "a": [1, 2] })"));
    ASSERT_TRUE(a.cat->setDevelopParams(a.ids[2], "not json"));
    Engine engine(*a.cat, *store, kA);
    Engine::PushResult r;
    std::string error;
    ASSERT_TRUE(engine.push("2025-01-01T00:00:00", &r, &error)) << error;
    EXPECT_EQ(r.photoCount, 3);
    // One rating and two development texts. Fields still at their default are left out, so the
    // first push does not claim them with a fresh stamp.
    EXPECT_EQ(r.stampedFields, 3);
    const MachineDelta d = file(kA);
    EXPECT_EQ(d.updatedAt, "2025-01-01T00:00:00");
    ASSERT_EQ(d.photos.size(), 3u);
    const auto& p0 = d.photos.at(a.key(0)).fields;
    ASSERT_EQ(p0.size(), 1u);
    EXPECT_EQ(p0.at(Field::Rating).v, "3");
    EXPECT_EQ(p0.at(Field::Rating).t, "2025-01-01T00:00:00");
    // JSON is written in one form, with sorted keys and no blanks, so two spellings of the same
    // settings do not count as a change. Text that is not JSON travels unchanged.
    EXPECT_EQ(d.photos.at(a.key(1)).fields.at(Field::DevelopParams).v, R"({"a":[1,2],"z":1})");
    EXPECT_EQ(d.photos.at(a.key(2)).fields.at(Field::DevelopParams).v, "not json");

    // Nothing changed: the old stamps stay, nothing is counted.
    ASSERT_TRUE(engine.push("2025-01-02T00:00:00", &r, &error));
    EXPECT_EQ(r.stampedFields, 0);
    EXPECT_EQ(file(kA).photos.at(a.key(0)).fields.at(Field::Rating).t, "2025-01-01T00:00:00");
    // A reset to the default is stamped anew.
    ASSERT_TRUE(a.cat->setRating(a.ids[0], 0));
    ASSERT_TRUE(engine.push("2025-01-03T00:00:00", &r, &error));
    EXPECT_EQ(r.stampedFields, 1);
    // The reset is written as "0" and not removed: a missing field means that it was never set,
    // and the other machines could not tell that apart from a reset.
    EXPECT_EQ(file(kA).photos.at(a.key(0)).fields.at(Field::Rating).v, "0");
    EXPECT_EQ(file(kA).photos.at(a.key(0)).fields.at(Field::Rating).t, "2025-01-03T00:00:00");
}

// Every field travels from A to B and C; a reset travels too.
TEST_F(SyncEngine, AllFieldsTravelBetweenThreeCatalogues) {
    Machine a(dir, kA, "a"), b(dir, kB, "b"), c(dir, kC, "c");
    std::string error;
    ASSERT_TRUE(a.cat->setRating(a.ids[0], 4));
    ASSERT_TRUE(a.cat->setFlag(a.ids[0], -1));
    ASSERT_TRUE(a.cat->setColorLabel(a.ids[0], "rouge"));
    IptcFields f{"Titre été", "Légende", "© A", "Anne"};
    ASSERT_TRUE(a.cat->setIptcOnPhotos({a.ids[0]}, f, IptcMask{true, true, true, true}, &error)) << error;
    // Both paths belong to one field, the photo's keyword list, which is compared and replaced as
    // a whole.
    for (const char* path : {"Lieux/France/Paris", "Gens/Anne"}) {
        const auto kw = a.cat->ensureKeywordPath(path, &error);
        ASSERT_TRUE(kw) << error;
        ASSERT_TRUE(a.cat->assignKeyword(a.ids[0], *kw));
    }
    ASSERT_TRUE(a.cat->setDevelopParams(a.ids[0], R"({"exposure": 0.5})"));
    // B had its own keyword, which A's list replaces, and a rating that A never set.
    ASSERT_TRUE(b.cat->assignKeyword(b.ids[0], *b.cat->ensureKeywordPath("Vieux", &error)));
    ASSERT_TRUE(b.cat->setRating(b.ids[1], 2));

    Engine::PullResult pull;
    // The order and the stamps decide the outcome: B publishes on the 1st, and A on the 2nd with
    // newer values. B's rating of photo 1 has no rival on A, so it is adopted.
    ASSERT_TRUE(b.run(*store, "2025-01-01T00:00:00"));
    ASSERT_TRUE(a.run(*store, "2025-01-02T00:00:00", nullptr, &pull));
    EXPECT_EQ(pull.applied, 1);  // B's rating of photo 1
    ASSERT_TRUE(b.run(*store, "2025-01-03T00:00:00", nullptr, &pull));
    // Rating, flag, colour label, four IPTC texts, keywords and development settings make nine.
    // Eight of them fill fields that B had not set, so the keyword list is the one conflict.
    EXPECT_EQ(pull.applied, 9);  // the nine fields of photo 0
    EXPECT_EQ(pull.remoteWins, 1); // B's own keyword list, stamped earlier, lost
    ASSERT_TRUE(c.run(*store, "2025-01-04T00:00:00", nullptr, &pull));
    for (Machine* m : {&b, &c}) {
        SCOPED_TRACE(m->id);
        const PhotoRecord p = m->photo(0);
        EXPECT_EQ(p.rating, 4);
        EXPECT_EQ(p.flag, -1);
        EXPECT_EQ(p.color_label.str(), "rouge");
        EXPECT_EQ(p.title.str(), "Titre été");
        EXPECT_EQ(p.caption.str(), "Légende");
        EXPECT_EQ(p.copyright.str(), "© A");
        EXPECT_EQ(p.creator.str(), "Anne");
        EXPECT_EQ(p.develop_params.str(), R"({"exposure":0.5})");
        // The paths come back sorted, not in the order in which they were assigned. "Vieux" is
        // gone from B because the list was replaced, not merged.
        EXPECT_EQ(m->cat->keywordPathsForPhoto(m->ids[0]), (std::vector<std::string>{"Gens/Anne", "Lieux/France/Paris"}));
        // This rating started on B, which keeps it; C finds it in the shared folder.
        EXPECT_EQ(m->photo(1).rating, 2);
    }
    // C keeps the first writer's stamps, not its own run's.
    EXPECT_EQ(file(kC).photos.at(c.key(0)).fields.at(Field::Rating).t, "2025-01-02T00:00:00");

    // A reset to 0 on C reaches A.
    ASSERT_TRUE(c.cat->setRating(c.ids[0], 0));
    ASSERT_TRUE(c.run(*store, "2025-01-05T00:00:00"));
    ASSERT_TRUE(a.run(*store, "2025-01-06T00:00:00", nullptr, &pull));
    EXPECT_EQ(a.photo(0).rating, 0);
    // A had its own stamp for the 4, and the reset stamped on the 5th is newer. The older value is
    // overwritten, but it is kept in the conflict log.
    EXPECT_EQ(pull.remoteWins, 1);
    ASSERT_EQ(pull.conflicts.size(), 1u);
    EXPECT_EQ(pull.conflicts[0].keptValue, "0");
    EXPECT_EQ(pull.conflicts[0].discardedValue, "4");
    EXPECT_EQ(pull.conflicts[0].remoteMachine, kC);
    // Each machine writes its own log, named after its identifier. The newest entry is at the end,
    // hence back() below.
    const auto log = nlohmann::json::parse(readAll(shared / ("conflicts-" + kA + ".json")));
    EXPECT_EQ(log.back()["resolution"], "remote-wins");
}

// Stamps alone cannot order equal times, so ties follow a fixed rule: between two remotes the
// smaller identifier wins, and against a remote the local value stays. What loses is logged, not
// dropped in silence.
TEST_F(SyncEngine, EqualStampsKeepTheSmallerMachineAndLogTheOther) {
    Machine a(dir, kA, "a");
    // Two machines with the same newer stamp and different values.
    writeRemote(kC, a.key(0), Field::Rating, "5", "2025-02-01T00:00:00");
    writeRemote(kB, a.key(0), Field::Rating, "2", "2025-02-01T00:00:00");
    // A local value stamped as new as a remote's: kept, logged.
    writeRemote(kB, a.key(1), Field::ColorLabel, "bleu", "2025-03-01T00:00:00");
    // This run's push stamps "vert" 2025-03-01, exactly the stamp already on B's "bleu", so the
    // local value stays.
    ASSERT_TRUE(a.cat->setColorLabel(a.ids[1], "vert"));
    Engine::PullResult pull;
    std::string error;
    ASSERT_TRUE(a.run(*store, "2025-03-01T00:00:00", nullptr, &pull, &error)) << error;
    EXPECT_EQ(a.photo(0).rating, 2);
    EXPECT_EQ(a.photo(1).color_label.str(), "vert");
    EXPECT_EQ(pull.applied, 1);
    // The 5 from C lost to the 2 from B, and "bleu" lost to "vert". Both count as kept, although
    // the 2 was itself adopted during this pull.
    EXPECT_EQ(pull.keptLocal, 2);
    EXPECT_EQ(pull.remoteWins, 0);
    ASSERT_EQ(pull.conflicts.size(), 2u);
    EXPECT_EQ(pull.conflicts[0].resolution, ConflictEntry::LocalKept);
    EXPECT_EQ(pull.conflicts[0].keptValue, "2");
    EXPECT_EQ(pull.conflicts[0].discardedValue, "5");
    EXPECT_EQ(pull.conflicts[0].remoteMachine, kC);
    EXPECT_EQ(pull.conflicts[1].keptValue, "vert");
    EXPECT_EQ(pull.conflicts[1].discardedValue, "bleu");
    EXPECT_EQ(pull.conflicts[1].resolvedAt, "2025-03-01T00:00:00");
    // The adopted value keeps B's stamp in A's file.
    EXPECT_EQ(file(kA).photos.at(a.key(0)).fields.at(Field::Rating).t, "2025-02-01T00:00:00");
}

// Values arrive as text from files that other machines wrote. Numbers are read leniently, and the
// catalogue then accepts or refuses the result; a refusal makes the whole pull fail.
TEST_F(SyncEngine, RemoteTextsAreWrittenAsTheCatalogueTakesThem) {
    struct Case {
        const char* name;
        Field field;
        const char* value;
        bool ok;
        const char* error;
        int rating;
    };
    // A text without a leading number reads as 0, and so does 99999999999, which does not fit in
    // an int. "  +3xyz" skips the blanks, takes +3 and ignores the rest. 7 and 2 are read
    // correctly but refused by the catalogue as a rating and a flag.
    const Case cases[] = {
        {"rating 7", Field::Rating, "7", false, "échec écriture note", 0},
        {"rating abc", Field::Rating, "abc", true, "", 0},
        {"rating with blanks", Field::Rating, "  +3xyz", true, "", 3},
        {"rating out of range", Field::Rating, "99999999999", true, "", 0},
        {"flag 2", Field::Flag, "2", false, "échec écriture drapeau", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        fs::create_directory(local.path() / "partage");
        FolderStore folder((local.path() / "partage").string());
        Machine a(local, kA, "a");
        // Starts from 1, so that a result of 0 in the table shows a value that was written and not
        // the untouched default.
        ASSERT_TRUE(a.cat->setRating(a.ids[0], 1));
        ASSERT_TRUE(a.cat->setFlag(a.ids[0], 1));
        ASSERT_TRUE(a.run(folder, "2025-01-01T00:00:00"));
        MachineDelta remote;
        remote.machineId = kB;
        remote.photos[a.key(0)].fields[c.field] = {c.value, "2025-02-01T00:00:00"};
        ASSERT_TRUE(folder.writeMachine(remote, nullptr));
        Engine engine(*a.cat, folder, kA);
        std::string error;
        // The unchanged local values keep their January stamps despite this March push, so the
        // remote value of February is the newer one and the pull has to apply it.
        ASSERT_TRUE(engine.push("2025-03-01T00:00:00", nullptr, &error)) << error;
        // Read after the push, which writes this file itself; from here on the pull alone could
        // change it.
        const std::string before = readAll(local.path() / "partage" / ("machine-" + kA + ".json"));
        EXPECT_EQ(engine.pull("2025-03-01T00:00:00", nullptr, &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(a.photo(0).rating, c.rating);
        } else {
            EXPECT_EQ(error, c.error);
            // A failed pull writes neither this machine's file nor the log.
            EXPECT_EQ(readAll(local.path() / "partage" / ("machine-" + kA + ".json")), before);
            EXPECT_FALSE(fs::exists(local.path() / "partage" / ("conflicts-" + kA + ".json")));
        }
    }
}

TEST_F(SyncEngine, KeywordsThatAreNotAnArrayRemoveEveryKeyword) {
    Machine a(dir, kA, "a");
    std::string error;
    ASSERT_TRUE(a.cat->assignKeyword(a.ids[0], *a.cat->ensureKeywordPath("X/Y", &error)));
    // The year 2030 is later than the local stamp of this run, so the remote lists win and the
    // test concerns how they are read.
    writeRemote(kB, a.key(0), Field::Keywords, R"({"not": "an array"})", "2030-01-01T00:00:00");
    writeRemote(kB, a.key(1), Field::Keywords, R"(["Z", 3, "A/B", "Z"])", "2030-01-01T00:00:00");
    ASSERT_TRUE(a.run(*store, "2025-01-01T00:00:00", nullptr, nullptr, &error)) << error;
    EXPECT_TRUE(a.cat->keywordPathsForPhoto(a.ids[0]).empty());
    // The number is skipped and the repeated "Z" is assigned once; the result comes back sorted.
    EXPECT_EQ(a.cat->keywordPathsForPhoto(a.ids[1]), (std::vector<std::string>{"A/B", "Z"}));
}

// The shared folder knows photos by key, while a catalogue can hold several rows with the same
// key, or none. Virtual copies stay out of the exchange, and among masters with the same key the
// smallest id speaks for it.
TEST_F(SyncEngine, VirtualCopiesAndDuplicateKeysAndMissingPhotos) {
    Machine a(dir, kA, "a");
    std::string error;
    const auto copy = a.cat->createVirtualCopy(a.ids[0], &error);
    ASSERT_TRUE(copy) << error;
    ASSERT_TRUE(a.cat->setRating(*copy, 5));
    // A second master with photo 1's name, size and time, elsewhere.
    PhotoRecord twin = a.photo(1);
    // The record was copied from photo 1 and carries its id, which is cleared so that the twin is
    // added as a new photo.
    twin.id = -1;
    twin.file_path = "/ailleurs/p1.nef";
    const auto twinId = a.cat->addPhoto(twin, &error);
    ASSERT_TRUE(twinId) << error;
    ASSERT_TRUE(a.cat->setRating(*twinId, 4));
    ASSERT_TRUE(a.cat->setRating(a.ids[1], 1));
    writeRemote(kB, "absent.nef|1|", Field::Rating, "3", "2025-01-01T00:00:00");
    writeRemote(kC, "absent.nef|1|", Field::Rating, "3", "2025-01-01T00:00:00");
    writeRemote(kC, "autre.nef|2|", Field::Flag, "1", "2025-01-01T00:00:00");
    writeRemote(kB, a.key(1), Field::Rating, "2", "2030-01-01T00:00:00");
    Engine::PushResult push;
    Engine::PullResult pull;
    ASSERT_TRUE(a.run(*store, "2025-01-02T00:00:00", &push, &pull, &error)) << error;
    // The catalogue holds five rows: the virtual copy is left out and the twin shares photo 1's
    // key, which leaves three.
    EXPECT_EQ(push.photoCount, 3);
    EXPECT_EQ(push.stampedFields, 1);  // photo 1's rating, from the smaller id
    EXPECT_EQ(file(kA).photos.at(a.key(1)).fields.size(), 1u);
    EXPECT_EQ(a.photo(1).rating, 2);
    // The remote rating went to photo 1 alone; the twin and the virtual copy keep their own.
    EXPECT_EQ(a.cat->photoById(*twinId)->rating, 4);
    EXPECT_EQ(a.cat->photoById(*copy)->rating, 5);
    // "absent.nef" is in the files of both B and C but is listed once. Keys without a local photo
    // are reported and do not make the pull fail.
    EXPECT_EQ(pull.missingKeys, (std::vector<std::string>{"absent.nef|1|", "autre.nef|2|"}));
    EXPECT_EQ(pull.missingCount, 2);
}

TEST_F(SyncEngine, StatusReportsAndChangesNothing) {
    Machine a(dir, kA, "a"), b(dir, kB, "b");
    ASSERT_TRUE(a.cat->setRating(a.ids[0], 3));
    ASSERT_TRUE(a.run(*store, "2025-01-01T00:00:00"));
    ASSERT_TRUE(b.cat->setRating(b.ids[0], 1));
    ASSERT_TRUE(b.cat->setColorLabel(b.ids[1], "bleu"));
    ASSERT_TRUE(b.cat->setColorLabel(b.ids[2], "jaune"));
    Engine bEngine(*b.cat, *store, kB);
    // A push without a pull, so that B's file keeps its own values and does not take over A's. The
    // older date gives B the older stamps.
    ASSERT_TRUE(bEngine.push("2024-01-01T00:00:00", nullptr, nullptr));
    writeRemote(kC, "seul.nef|1|", Field::Rating, "1", "2025-01-01T00:00:00");
    ASSERT_TRUE(a.cat->setColorLabel(a.ids[1], "vert"));  // not pushed yet

    const std::string folderBefore = folderDigest(shared);
    a.cat.reset();  // closed, so that the digest is the file's own
    // Taken while the catalogue is closed: an open connection can hold changes in the write-ahead
    // log that the file does not show yet. The same holds for the digest after the status, hence
    // the second reset.
    const std::string catalogueBefore = folderDigest(dir.path() / "a.vtcat");
    std::string error;
    auto reopened = Catalog::open(dir.file("a.vtcat"), &error);
    ASSERT_TRUE(reopened) << error;
    Engine engine(*reopened, *store, kA);
    Engine::StatusReport report;
    ASSERT_TRUE(engine.status("2025-06-01T00:00:00", &report, &error)) << error;
    reopened.reset();
    EXPECT_EQ(folderDigest(shared), folderBefore);
    EXPECT_EQ(folderDigest(dir.path() / "a.vtcat"), catalogueBefore);

    EXPECT_TRUE(report.localOnly.empty());
    EXPECT_EQ(report.remoteOnly, (std::vector<std::string>{"seul.nef|1|"}));
    ASSERT_EQ(report.differences.size(), 3u);
    const DifferenceEntry& r0 = report.differences[0];
    EXPECT_EQ(r0.field, Field::Rating);
    EXPECT_EQ(r0.localValue, "3");
    EXPECT_EQ(r0.localStamp, "2025-01-01T00:00:00");
    EXPECT_EQ(r0.remoteValue, "1");
    EXPECT_EQ(r0.remoteMachine, kB);
    EXPECT_EQ(report.differences[1].field, Field::ColorLabel);
    EXPECT_EQ(report.differences[1].localValue, "vert");
    // This edit has not been pushed, so no stamp is recorded for it. The report gives it the time
    // passed to status(), the one a push at that moment would write.
    EXPECT_EQ(report.differences[1].localStamp, "2025-06-01T00:00:00");
    EXPECT_EQ(report.differences[1].remoteValue, "bleu");
    // A never set this label, so the report shows neither a value nor a stamp for its side,
    // instead of inventing one.
    EXPECT_EQ(report.differences[2].localValue, "");
    EXPECT_EQ(report.differences[2].localStamp, "");
    EXPECT_EQ(report.differences[2].remoteValue, "jaune");
}

// A run that finds nothing new writes no catalogue value.
TEST_F(SyncEngine, ASecondRunWithNothingChangedLeavesTheCatalogue) {
    {
        Machine a(dir, kA, "a"), b(dir, kB, "b"), c(dir, kC, "c");
        std::string error;
        ASSERT_TRUE(b.cat->setRating(b.ids[0], 5));
        ASSERT_TRUE(c.cat->assignKeyword(c.ids[1], *c.cat->ensureKeywordPath("Lieux/Lyon", &error)));
        ASSERT_TRUE(c.cat->setDevelopParams(c.ids[2], R"({"b": 1, "a": 2})"));
        ASSERT_TRUE(b.run(*store, "2025-01-01T00:00:00"));
        ASSERT_TRUE(c.run(*store, "2025-01-02T00:00:00"));
        Engine::PullResult pull;
        ASSERT_TRUE(a.run(*store, "2025-01-03T00:00:00", nullptr, &pull));
        // The rating comes from B, and the keywords and the development settings from C, each on a
        // different photo.
        EXPECT_EQ(pull.applied, 3);
    }
    // The block above has closed the three catalogues, so the digest covers the complete file.
    const std::string before = folderDigest(dir.path() / "a.vtcat");
    {
        std::string error;
        auto cat = Catalog::open(dir.file("a.vtcat"), &error);
        ASSERT_TRUE(cat) << error;
        Engine engine(*cat, *store, kA);
        Engine::PushResult push;
        Engine::PullResult pull;
        ASSERT_TRUE(engine.push("2025-01-04T00:00:00", &push, &error)) << error;
        ASSERT_TRUE(engine.pull("2025-01-04T00:00:00", &pull, &error)) << error;
        // The adopted values must read back exactly as the shared files hold them, with the JSON
        // keys in the same order. Otherwise this later push would stamp them as new edits and send
        // them round again.
        EXPECT_EQ(push.stampedFields, 0);
        EXPECT_EQ(pull.applied, 0);
        EXPECT_TRUE(pull.conflicts.empty());
    }
    EXPECT_EQ(folderDigest(dir.path() / "a.vtcat"), before);
}

// A pull that left out an unreadable file could settle conflicts without that machine's values, so
// it stops with an error. The push before it still works, as it does not depend on what the others
// wrote.
TEST_F(SyncEngine, AnUnreadableRemoteStopsThePull) {
    Machine a(dir, kA, "a");
    // Valid JSON, but an array where an object is expected; the reader reports it with the same
    // message as broken JSON. The temporary stream closes at the end of the statement, so the
    // content is on disk before the engine runs.
    std::ofstream(shared / ("machine-" + kB + ".json")) << "[]";
    Engine engine(*a.cat, *store, kA);
    std::string error;
    ASSERT_TRUE(engine.push("2025-01-01T00:00:00", nullptr, &error));
    Engine::PullResult pull;
    // A marker that no pull here would produce: finding 77 afterwards shows that a failed pull
    // leaves the caller's result as it was.
    pull.applied = 77;
    EXPECT_FALSE(engine.pull("2025-01-01T00:00:00", &pull, &error));
    EXPECT_EQ(error, "fichier de synchronisation illisible (JSON invalide)");
    EXPECT_EQ(pull.applied, 77);
    EXPECT_FALSE(engine.status("2025-01-01T00:00:00", nullptr, &error));
}

// An edit made between the push and the pull of one engine is the pull's:
// the push's snapshot is not taken again once the catalogue was written.
TEST_F(SyncEngine, AnEditBetweenPushAndPullIsSeenByThePull) {
    Machine a(dir, kA, "a"), b(dir, kB, "b");
    ASSERT_TRUE(b.cat->setRating(b.ids[0], 4));
    ASSERT_TRUE(b.run(*store, "2025-01-01T00:00:00"));
    // One engine does both steps, unlike Machine::run in which nothing happens between them. This
    // leaves room for an edit after the push has read the catalogue.
    Engine engine(*a.cat, *store, kA);
    std::string error;
    ASSERT_TRUE(engine.push("2025-01-02T00:00:00", nullptr, &error)) << error;
    ASSERT_TRUE(a.cat->setRating(a.ids[1], 2));
    ASSERT_TRUE(a.cat->setFlag(a.ids[0], 1));
    Engine::PullResult pull;
    ASSERT_TRUE(engine.pull("2025-01-02T00:00:00", &pull, &error)) << error;
    EXPECT_EQ(pull.applied, 1);
    EXPECT_EQ(a.photo(0).rating, 4);
    // B's rating and the local flag are on the same photo. Merging goes field by field, so
    // adopting one does not undo the other.
    EXPECT_EQ(a.photo(0).flag, 1);
    const MachineDelta mine = file(kA);
    // The pull writes the late edits to this machine's file itself, so they do not have to wait
    // for the next push.
    EXPECT_EQ(mine.photos.at(a.key(1)).fields.at(Field::Rating).v, "2");
    EXPECT_EQ(mine.photos.at(a.key(0)).fields.at(Field::Flag).v, "1");
    EXPECT_EQ(mine.photos.at(a.key(0)).fields.at(Field::Rating).t, "2025-01-01T00:00:00");
}

// The pulled values of many photos, equal ones batched: every photo gets its own.
TEST_F(SyncEngine, ManyPulledValuesEachReachTheirPhoto) {
    Machine a(dir, kA, "a"), b(dir, kB, "b");
    const int ratings[] = {5, 5, 2};
    const char* labels[] = {"rouge", "", "rouge"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(b.cat->setRating(b.ids[std::size_t(i)], ratings[i]));
        ASSERT_TRUE(b.cat->setColorLabel(b.ids[std::size_t(i)], labels[i]));
        ASSERT_TRUE(b.cat->setFlag(b.ids[std::size_t(i)], i - 1));
    }
    ASSERT_TRUE(b.run(*store, "2025-01-01T00:00:00"));
    Engine::PullResult pull;
    ASSERT_TRUE(a.run(*store, "2025-01-02T00:00:00", nullptr, &pull));
    // Three ratings, two labels and two flags. The missing label of photo 1 and its flag of 0 are
    // defaults, so B did not publish them.
    EXPECT_EQ(pull.applied, 3 + 2 + 2);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PhotoRecord p = a.photo(i);
        EXPECT_EQ(p.rating, ratings[i]);
        EXPECT_EQ(p.color_label.str(), labels[i]);
        EXPECT_EQ(p.flag, i - 1);
    }
}

// Two catalogues of one installation on one folder: each keeps its own
// machine file; the first keeps the identifier it already synced under.
TEST_F(SyncEngine, TwoCataloguesOfOneInstallationHaveTheirOwnFiles) {
    const std::string identity = (dir.path() / "donnees" / "machine-id").string();
    std::string error;
    const std::string installation = loadOrCreateMachineId(identity, &error);
    ASSERT_EQ(installation.size(), 32u) << error;
    // The order of these two calls matters: the first catalogue asked for takes over the
    // installation's identifier, and b.vtcat would have it if it came first.
    const std::string idA = machineIdForCatalogue(identity, dir.file("a.vtcat"), &error);
    const std::string idB = machineIdForCatalogue(identity, dir.file("b.vtcat"), &error);
    EXPECT_EQ(idA, installation);
    ASSERT_EQ(idB.size(), 32u) << error;
    EXPECT_EQ(idB.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(idB, idA);
    // Kept, also under another spelling of the same path.
    EXPECT_EQ(machineIdForCatalogue(identity, (dir.path() / "." / "b.vtcat").string()), idB);
    // Registering b.vtcat changed neither the entry of the first catalogue nor, as the next line
    // checks, the identifier of the installation.
    EXPECT_EQ(machineIdForCatalogue(identity, dir.file("a.vtcat")), idA);
    EXPECT_EQ(loadOrCreateMachineId(identity), installation);

    Machine a(dir, idA, "a"), b(dir, idB, "b");
    ASSERT_TRUE(a.cat->setRating(a.ids[0], 3));
    ASSERT_TRUE(a.run(*store, "2025-01-01T00:00:00"));
    const std::string fileA = readAll(shared / machineFileName(idA));
    Engine::PullResult pull;
    ASSERT_TRUE(b.run(*store, "2025-01-02T00:00:00", nullptr, &pull));
    EXPECT_EQ(pull.applied, 1);
    EXPECT_EQ(b.photo(0).rating, 3);
    // B wrote a file of its own and read A's without altering a byte of it.
    EXPECT_EQ(readAll(shared / machineFileName(idA)), fileA);
    std::vector<std::string> ids;
    ASSERT_TRUE(store->listMachines(&ids, &error));
    // Both lists are sorted, since idB is new in each run and could come before or after idA.
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> both = {idA, idB};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(ids, both);
    // A list that cannot be kept fails instead of a throwaway identifier.
    fs::create_directory(dir.path() / "donnees" / "machine-id.catalogues.tmp");
    // The folder stands where the temporary list would be written, so the new entry cannot be
    // kept. An identifier handed out anyway would be another one on the next run, and the
    // catalogue would leave a stray machine file each time.
    EXPECT_EQ(machineIdForCatalogue(identity, dir.file("c.vtcat"), &error), "");
    EXPECT_NE(error.find("impossible à enregistrer"), std::string::npos) << error;
}

}  // namespace
}  // namespace vantorel::sync
