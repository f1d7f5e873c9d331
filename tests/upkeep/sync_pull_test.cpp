// The pull after a push of the same engine: what it takes again from the
// push, when it leaves this machine's file alone, and the merge of several
// machines' files held against the rule applied photo by photo.
#include "upkeep/sync_engine.h"
#include "upkeep/sync_store.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "tests/upkeep/outils_upkeep.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <random>

namespace vantorel::sync::sync_pull_test {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using upkeep_tests::readAll;

const std::string kMoi = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
// Listed in ascending order, all after kMoi. The merge test writes and collects the machines in
// this order, and regle walks them as given, so reordering the list would change which machine
// holds the value when two stamps are equal, and the sequence of expected conflicts.
const std::vector<std::string> kAutres = {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "cccccccccccccccccccccccccccccccc",
                                          "dddddddddddddddddddddddddddddddd"};

// A catalogue of four photos and the shared folder beside it.
struct Banc {
    // Declared first because partage is initialised from it, and because members are destroyed in
    // reverse: the catalogue and the store go before the directory that holds their files.
    TempDir dir;
    fs::path partage = dir.path() / "partage";
    std::unique_ptr<FolderStore> store;
    std::unique_ptr<Catalog> cat;
    std::vector<std::int64_t> ids;

    Banc() {
        fs::create_directory(partage);
        store = std::make_unique<FolderStore>(partage.string());
        std::string error;
        cat = Catalog::open(dir.file("a.vtcat"), &error);
        EXPECT_TRUE(cat) << error;
        for (int i = 0; i < 4; ++i) {
            PhotoRecord r;
            r.file_path = "/photos/p" + std::to_string(i) + ".nef";
            r.file_name = "p" + std::to_string(i) + ".nef";
            r.file_size = 1000 + i;
            r.captured_at = "2024-05-01T10:00:00";
            // A failed insert leaves -1 in the list instead of shortening it, so ids[i] still
            // lines up with photo i and key(i).
            ids.push_back(cat->addPhoto(r, &error).value_or(-1));
        }
    }
    // Rebuilds the key from the same name, size and capture time the constructor gave photo i, for
    // example "p2.nef", 1002 and the common date. The two places must change together, or the
    // machine files would speak of photos the catalogue does not have.
    std::string key(int i) const { return stableKey("p" + std::to_string(i) + ".nef", 1000 + i, "2024-05-01T10:00:00"); }
    fs::path ownFile() const { return partage / machineFileName(kMoi); }
    MachineDelta read(const std::string& id) {
        MachineDelta d;
        std::string error;
        EXPECT_TRUE(store->readMachine(id, &d, nullptr, &error)) << error;
        return d;
    }
    void write(const MachineDelta& d) {
        std::string error;
        EXPECT_TRUE(store->writeMachine(d, &error)) << error;
    }
};

// Bytes alone cannot tell an untouched file from one rewritten with the same text. The inode shows
// a replacement by another file and the modification time shows a write in place, so the three are
// compared together.
struct Version {
    std::string bytes;
    ino_t inode = 0;
    std::int64_t mtimeNs = 0;
};

Version versionOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The seconds are widened to 64 bits before the multiplication, so the nanosecond total is not
    // computed in a narrower type.
    return {readAll(p), st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// One row of the table. The three input flags are independent reasons for the pull to write the
// file, and fileKept is expected only when none of them is set.
struct CasFichier {
    const char* name;
    bool remoteWins;       // another machine holds a newer rating of photo 0
    bool otherTime;        // the pull's time is not the push's
    bool fileReplaced;     // this machine's file is rewritten between the two
    bool fileKept;         // expected: the file's bytes, inode and time untouched
};

class PullFile : public ::testing::TestWithParam<CasFichier> {};

// The sequence is: another machine's file, push, optional replacement of this machine's file,
// snapshot, pull, second snapshot. Besides whether the file moved, the test checks its content in
// every case, so skipping the write cannot hide a stale record.
TEST_P(PullFile, IsLeftAsThePushWroteItOnlyWhenNothingChanges) {
    const CasFichier cas = GetParam();
    Banc b;
    ASSERT_TRUE(b.cat->setRating(b.ids[0], 2));
    ASSERT_TRUE(b.cat->setColorLabel(b.ids[2], "rouge"));
    MachineDelta autre;
    autre.machineId = kAutres[0];
    autre.updatedAt = "2025-01-01T00:00:00";
    // Name, size and date repeat those of photo 0, so the entry agrees with the key it is stored
    // under.
    PhotoDelta& p = autre.photos[b.key(0)];
    p.fileName = "p0.nef";
    p.fileSize = 1000;
    p.capturedAt = "2024-05-01T10:00:00";
    // Older than the push, or newer when it must win.
    p.fields[Field::Rating] = {"5", cas.remoteWins ? "2030-01-01T00:00:00" : "2020-01-01T00:00:00"};
    b.write(autre);

    const std::string now = "2025-06-01T00:00:00";
    Engine engine(*b.cat, *b.store, kMoi);
    std::string error;
    ASSERT_TRUE(engine.push(now, nullptr, &error)) << error;
    if (cas.fileReplaced) {
        // A rating of photo 1 that the catalogue no longer holds: the delta
        // rule over this file stamps its reset.
        MachineDelta mine = b.read(kMoi);
        // Using at() requires the pushed file to list photo 1 even though none of its fields was
        // set; a missing entry would throw here instead of being created silently.
        mine.photos.at(b.key(1)).fields[Field::Rating] = {"4", "2024-01-01T00:00:00"};
        b.write(mine);
    }
    // Taken after the optional replacement, so a difference from the second snapshot comes from
    // the pull and not from the test's own write.
    const Version before = versionOf(b.ownFile());
    const std::string pullNow = cas.otherTime ? "2025-06-01T00:00:07" : now;
    Engine::PullResult pull;
    ASSERT_TRUE(engine.pull(pullNow, &pull, &error)) << error;
    const Version after = versionOf(b.ownFile());

    // Compares two booleans, so the test fails both when a file that should stay is rewritten and
    // when one that should be rewritten stays.
    EXPECT_EQ(after.bytes == before.bytes && after.inode == before.inode && after.mtimeNs == before.mtimeNs,
              cas.fileKept);
    // Whatever was skipped, the file is the one a pull writes: the record
    // of a fresh engine's delta rule with the winners adopted.
    const MachineDelta held = b.read(kMoi);
    // This is why another time alone forces a write: the record carries the time of the pull, so a
    // file stamped 00:00:00 cannot stand for a pull made at 00:00:07.
    EXPECT_EQ(held.updatedAt, pullNow);
    EXPECT_EQ(held.photos.at(b.key(0)).fields.at(Field::Rating).v, cas.remoteWins ? "5" : "2");
    EXPECT_EQ(b.cat->photoById(b.ids[0])->rating, cas.remoteWins ? 5 : 2);
    // The older remote "5" from 2020 loses to the local "2" stamped by the push and counts for
    // nothing; the one from 2030 wins and counts as one applied value.
    EXPECT_EQ(pull.applied, cas.remoteWins ? 1 : 0);
    // The label did not change between push and pull, so it keeps the stamp of the push even when
    // the pull runs seven seconds later.
    EXPECT_EQ(held.photos.at(b.key(2)).fields.at(Field::ColorLabel).t, now);
    const auto& reset = held.photos.at(b.key(1)).fields;
    if (cas.fileReplaced) {
        ASSERT_EQ(reset.count(Field::Rating), 1u);
        // The file says "4" while the catalogue holds no rating, so the value becomes the default
        // "0" with the pull's time. Keeping the 2024 stamp would present the reset as an old
        // change.
        EXPECT_EQ(reset.at(Field::Rating).v, "0");
        EXPECT_EQ(reset.at(Field::Rating).t, pullNow);
    } else {
        EXPECT_EQ(reset.count(Field::Rating), 0u);
    }
    // Rewritten or not, the text is the record's own.
    EXPECT_EQ(after.bytes, held.toJson());
}

// The first row sets no flag and each of the others sets exactly one, so a failure points to a
// single cause. The names become part of the test names and must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    SyncPull, PullFile,
    ::testing::Values(CasFichier{"NothingWins", false, false, false, true},
                      CasFichier{"ARemoteWins", true, false, false, false},
                      CasFichier{"AnotherTime", false, true, false, false},
                      CasFichier{"FileReplacedInBetween", false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule applied photo by photo and field by field over the machines in
// identifier order, as the pull must come out.
struct Attendu {
    std::vector<ConflictEntry> conflicts;
    std::map<std::pair<std::string, Field>, std::string> values;  // the winners that change a value
};

// A deliberately plain reference: for each local photo and field it carries one candidate through
// the remotes. Photos known only to a remote are not visited, so they give neither conflict nor
// value here.
Attendu regle(const MachineDelta& local, const std::vector<MachineDelta>& remotes, const std::string& now) {
    Attendu out;
    for (const auto& [key, mine] : local.photos) {
        for (const Field f : kAllFields()) {
            const auto held = mine.fields.find(f);
            // A field without a stamp starts as the default with an empty time. The empty string
            // sorts before every other, so any stamped remote value beats it.
            FieldValue candidate{fieldDefault(f), ""};
            if (held != mine.fields.end() && !held->second.t.empty()) candidate = held->second;
            const std::string original = candidate.v;
            bool winner = false;
            for (const MachineDelta& r : remotes) {
                const auto photo = r.photos.find(key);
                if (photo == r.photos.end()) continue;
                const auto theirs = photo->second.fields.find(f);
                if (theirs == photo->second.fields.end() || theirs->second.t.empty()) continue;
                const FieldValue& v = theirs->second;
                // Filled in as if the candidate stays, before the candidate can change. When the
                // remote turns out newer, the resolution is changed and the two values are
                // swapped.
                ConflictEntry c{key, mine.fileName, f, ConflictEntry::LocalKept, candidate.v, v.v, r.machineId, v.t, now};
                // Stamps are compared as text, which follows time order because they share one
                // fixed-width format, year first. An older remote value is dropped without a
                // conflict, even if it differs.
                if (v.t < candidate.t) continue;
                // On equal stamps the candidate stays, so the earlier machine in the list wins.
                // The entry says LocalKept even when that candidate came from a previous remote.
                if (v.t == candidate.t) {
                    if (v.v != candidate.v) out.conflicts.push_back(c);
                    continue;
                }
                // Replacing an unstamped default is no conflict, nor is a newer stamp on the same
                // value.
                if (!candidate.t.empty() && candidate.v != v.v) {
                    c.resolution = ConflictEntry::RemoteWins;
                    std::swap(c.keptValue, c.discardedValue);
                    out.conflicts.push_back(c);
                }
                // Adopted even when the value is the same, so the next machine is measured against
                // the newer stamp.
                candidate = v;
                winner = true;
            }
            // Winning is not enough; the final value must differ from the first. With no local
            // label, "rouge" on day 1 and then "" on day 2 give one conflict but no value to
            // apply, since the label ends as it began.
            if (winner && candidate.v != original) out.values[{key, f}] = candidate.v;
        }
    }
    return out;
}

TEST(SyncPullMerge, SeveralMachinesComeOutAsThePhotoByPhotoRule) {
    const std::vector<std::string> stamps = {"2025-01-01T00:00:00", "2025-01-02T00:00:00", "2025-01-03T00:00:00"};
    const std::vector<std::string> ratings = {"1", "2", "3"}, labels = {"rouge", "bleu", ""};
    // The middle stamp, so remote values fall before, on and after the time the push gives to
    // local ones, and all three branches of the rule are reached.
    const std::string now = stamps[1];
    // A fixed seed and plain remainders give the same draws on each run, so a failing tour can be
    // repeated.
    std::mt19937 alea(151);
    for (int tour = 0; tour < 12; ++tour) {
        SCOPED_TRACE(tour);
        Banc b;
        // Local values, stamped by the push at `now`.
        for (int i = 0; i < 4; ++i) {
            if (alea() % 2) {
                ASSERT_TRUE(b.cat->setRating(b.ids[std::size_t(i)], int(1 + alea() % 3)));
            }
            if (alea() % 2) {
                ASSERT_TRUE(b.cat->setColorLabel(b.ids[std::size_t(i)], labels[alea() % 2]));
            }
        }
        std::vector<MachineDelta> remotes;
        for (const std::string& id : kAutres) {
            MachineDelta r;
            r.machineId = id;
            for (int i = 0; i < 5; ++i) {  // photo 4 is not in the catalogue
                if (alea() % 4 == 0) continue;
                PhotoDelta& p = r.photos[i < 4 ? b.key(i) : stableKey("absente.nef", 1, "")];
                if (alea() % 3) p.fields[Field::Rating] = {ratings[alea() % 3], stamps[alea() % 3]};
                if (alea() % 3) p.fields[Field::ColorLabel] = {labels[alea() % 3], stamps[alea() % 3]};
            }
            b.write(r);
            // Read back through the store, so the rule works on the records as they are stored,
            // not as they were built.
            remotes.push_back(b.read(id));
        }
        Engine engine(*b.cat, *b.store, kMoi);
        std::string error;
        ASSERT_TRUE(engine.push(now, nullptr, &error)) << error;
        // Computed between push and pull: the push has to stamp the local values first, and the
        // pull may rewrite the file with the winners, after which the starting point would be
        // lost.
        const Attendu attendu = regle(b.read(kMoi), remotes, now);
        Engine::PullResult pull;
        ASSERT_TRUE(engine.pull(now, &pull, &error)) << error;

        // Must stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(pull.conflicts.size(), attendu.conflicts.size());
        for (std::size_t i = 0; i < pull.conflicts.size(); ++i) {
            SCOPED_TRACE(i);
            const ConflictEntry &got = pull.conflicts[i], &want = attendu.conflicts[i];
            EXPECT_EQ(got.photoKey, want.photoKey);
            EXPECT_EQ(got.field, want.field);
            EXPECT_EQ(got.resolution, want.resolution);
            EXPECT_EQ(got.keptValue, want.keptValue);
            EXPECT_EQ(got.discardedValue, want.discardedValue);
            EXPECT_EQ(got.remoteMachine, want.remoteMachine);
            EXPECT_EQ(got.ts, want.ts);
        }
        // Counts fields, not photos: a photo whose rating and label both change adds two.
        EXPECT_EQ(pull.applied, std::int32_t(attendu.values.size()));
        bool absente = false;
        for (const MachineDelta& r : remotes) absente |= r.photos.count(stableKey("absente.nef", 1, "")) > 0;
        // Up to three machines may hold the absent photo, yet its key is expected once.
        EXPECT_EQ(pull.missingKeys.size(), absente ? 1u : 0u);
        for (int i = 0; i < 4; ++i) {
            const PhotoRecord p = *b.cat->photoById(b.ids[std::size_t(i)]);
            const auto rating = attendu.values.find({b.key(i), Field::Rating});
            if (rating != attendu.values.end()) {
                EXPECT_EQ(std::to_string(p.rating), rating->second);
            }
            const auto label = attendu.values.find({b.key(i), Field::ColorLabel});
            if (label != attendu.values.end()) {
                EXPECT_EQ(p.color_label.str(), label->second);
            }
        }
    }
}

}  // namespace
}  // namespace vantorel::sync::sync_pull_test
