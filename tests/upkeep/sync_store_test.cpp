// The sync folder, the machine identity and the time stamps.
#include "upkeep/sync_store.h"

#include "tests/support/catalog_generator.h"
#include "tests/upkeep/outils_upkeep.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

namespace vantorel::sync {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using upkeep_tests::readAll;
using upkeep_tests::sansPrivileges;
using upkeep_tests::writeText;

// Entries built here differ only in photoKey, so a test can follow each one through the log by its
// key.
ConflictEntry conflict(const std::string& key) {
    ConflictEntry c;
    c.photoKey = key;
    c.fileName = "a.jpg";
    c.field = Field::Rating;
    c.keptValue = "2";
    c.discardedValue = "1";
    c.remoteMachine = "bb";
    c.ts = "2025-01-01T00:00:00";
    c.resolvedAt = "2025-01-01T00:00:01";
    return c;
}

// The photo is filed under the key it computes itself, so map key and content agree. The time
// stamps are fixed, so equal arguments give the same JSON text and whole files can be compared.
MachineDelta record(const std::string& id, const std::string& rating) {
    MachineDelta d;
    d.machineId = id;
    d.updatedAt = "2025-01-01T00:00:00";
    PhotoDelta p;
    p.fileName = "a.jpg";
    p.fields[Field::Rating] = {rating, "2025-01-01T00:00:00"};
    d.photos[p.key()] = p;
    return d;
}

TEST(SyncStore, ListsOnlyRegularMachineFiles) {
    TempDir dir;
    // Each name but one breaks the pattern in a single way: empty identifier, capital M, extra
    // suffix, other prefix, upper-case extension. Only machine-ef.json qualifies.
    for (const char* name : {"machine-.json", "Machine-ab.json", "machine-ab.json.tmp", "machine-ef.json",
                             "conflicts-ef.json", "machine-ab.JSON"})
        writeText(dir.path() / name, "{}");
    fs::create_directory(dir.path() / "machine-cd.json");
    // A link counts when it leads to a regular file, and its identifier comes from the link's own
    // name: gh is listed beside ef. The dangling link is left out, and so is the directory cd.
    fs::create_symlink(dir.path() / "machine-ef.json", dir.path() / "machine-gh.json");
    fs::create_symlink(dir.path() / "absent", dir.path() / "machine-ij.json");
    FolderStore store(dir.path().string());
    // The old entry must vanish: the listing replaces the caller's vector instead of adding to it.
    std::vector<std::string> ids = {"stale"};
    std::string error;
    ASSERT_TRUE(store.listMachines(&ids, &error)) << error;
    // Directory order is unspecified, so the identifiers are sorted before they are compared.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"ef", "gh"}));
}

TEST(SyncStore, ReadsAMissingMachineAsAFreshRecord) {
    TempDir dir;
    FolderStore store(dir.path().string());
    // The output starts filled and exists starts true, so the checks below pass only if the call
    // resets both. A missing file is a success with exists false, and the record already carries
    // the requested identifier.
    MachineDelta out = record("zz", "5");
    bool exists = true;
    std::string error;
    ASSERT_TRUE(store.readMachine("abc", &out, &exists, &error)) << error;
    EXPECT_FALSE(exists);
    EXPECT_EQ(out.machineId, "abc");
    EXPECT_EQ(out.schema, 1);
    EXPECT_TRUE(out.updatedAt.empty());
    EXPECT_TRUE(out.photos.empty());
}

TEST(SyncStore, WritesAtomicallyAndReadsBack) {
    TempDir dir;
    FolderStore store(dir.path().string());
    std::string error;
    const MachineDelta d = record("abc", "4");
    ASSERT_TRUE(store.writeMachine(d, &error)) << error;
    const std::string first = readAll(dir.path() / "machine-abc.json");
    // The second write meets an existing file: it must replace it and give the same bytes.
    ASSERT_TRUE(store.writeMachine(d, &error)) << error;
    EXPECT_EQ(readAll(dir.path() / "machine-abc.json"), first);
    EXPECT_EQ(first, d.toJson());
    // The new text goes through a neighbour with .tmp added to the name, and nothing of it may
    // remain after a successful write.
    EXPECT_FALSE(fs::exists(dir.path() / "machine-abc.json.tmp"));
    MachineDelta back;
    bool exists = false;
    ASSERT_TRUE(store.readMachine("abc", &back, &exists, &error)) << error;
    EXPECT_TRUE(exists);
    EXPECT_EQ(back.toJson(), first);

    // A file whose recorded identifier differs from its name is used as written.
    writeText(dir.path() / "machine-other.json", record("notother", "1").toJson());
    ASSERT_TRUE(store.readMachine("other", &back, &exists, &error));
    EXPECT_EQ(back.machineId, "notother");

    // This text parses as JSON, but its root is an array, and it gets the same refusal as broken
    // JSON. The output is preloaded with d to show that a failed read leaves the caller's record
    // untouched.
    writeText(dir.path() / "machine-bad.json", "[1]");
    back = d;
    EXPECT_FALSE(store.readMachine("bad", &back, &exists, &error));
    EXPECT_EQ(error, "fichier de synchronisation illisible (JSON invalide)");
    EXPECT_EQ(back.toJson(), first);
}

TEST(SyncStore, RefusesWhatIsNotABoundedRegularFile) {
    TempDir dir;
    FolderStore store(dir.path().string());
    std::string error;
    MachineDelta out;
    bool exists = false;
    fs::create_directory(dir.path() / "machine-dir.json");
    EXPECT_FALSE(store.readMachine("dir", &out, &exists, &error));
    // Only the start of the message is compared; what follows the prefix is left open.
    EXPECT_EQ(error.rfind("lecture impossible : ", 0), 0u) << error;
    // Nothing ever writes to this pipe, so a blocking open would hang the whole test run.
    ASSERT_EQ(::mkfifo((dir.path() / "machine-fifo.json").c_str(), 0600), 0);
    EXPECT_FALSE(store.readMachine("fifo", &out, &exists, &error));  // returns at once: opened non-blocking
    EXPECT_EQ(error.rfind("lecture impossible : ", 0), 0u) << error;

    writeText(dir.path() / "big", std::string(5000, ' '));
    std::string content;
    // The size limit is inclusive: 5000 bytes are refused under a limit of 4096 and accepted under
    // a limit of exactly 5000.
    EXPECT_FALSE(readWholeFile((dir.path() / "big").string(), &content, &exists, &error, 4096));
    EXPECT_EQ(error, "fichier de synchronisation trop volumineux : " + (dir.path() / "big").string());
    EXPECT_TRUE(readWholeFile((dir.path() / "big").string(), &content, &exists, &error, 5000));
    EXPECT_EQ(content.size(), 5000u);
    EXPECT_TRUE(exists);
}

TEST(SyncStore, AMissingFolderIsNeverCreatedAndFailsEveryOperation) {
    TempDir dir;
    // Two levels are missing, so creating even the parent share would show in the last check.
    const std::string absent = (dir.path() / "share" / "sync").string();
    FolderStore store(absent);
    EXPECT_FALSE(fs::exists(absent));
    const std::string expected = "dossier de synchronisation introuvable : " + absent;
    std::string error;
    std::vector<std::string> ids;
    EXPECT_FALSE(store.listMachines(&ids, &error));
    EXPECT_EQ(error, expected);
    MachineDelta out;
    // The message is cleared before each further call, otherwise the text left by the previous
    // failure would satisfy the comparison.
    error.clear();
    // The exists pointer may be null here; the failure is still reported through the return value
    // and the message.
    EXPECT_FALSE(store.readMachine("abc", &out, nullptr, &error));
    EXPECT_EQ(error, expected);
    error.clear();
    EXPECT_FALSE(store.writeMachine(record("abc", "1"), &error));
    EXPECT_EQ(error, expected);
    error.clear();
    EXPECT_FALSE(store.appendConflicts("abc", {conflict("k")}, &error));
    EXPECT_EQ(error, expected);
    EXPECT_FALSE(fs::exists(absent));
    EXPECT_FALSE(fs::exists(dir.path() / "share"));
}

// A folder whose entries cannot be looked up (a share answering EACCES) is
// not an empty folder: reading this machine's own file fails instead of
// starting a fresh record that would restamp every value.
TEST(SyncStore, AnUnreadableOwnFileFailsInsteadOfPassingForMissing) {
    TempDir dir;
    const fs::path shared = dir.path() / "partage";
    fs::create_directory(shared);
    writeText(shared / "machine-abc.json", record("abc", "3").toJson());
    // Permission bits don't stop root, so these refusals need a caller without that privilege. The
    // lambda reports through its return value: an empty string is a pass, any other text names the
    // step that failed and is printed by the final comparison.
    const std::string verdict = sansPrivileges({dir.path()}, [&]() -> std::string {
        FolderStore store(shared.string());
        // The own file itself unreadable.
        ::chmod((shared / "machine-abc.json").c_str(), 0);
        MachineDelta out;
        bool exists = true;
        std::string error;
        if (store.readMachine("abc", &out, &exists, &error)) return "fichier illisible lu";
        if (error != "lecture impossible : " + (shared / "machine-abc.json").string()) return "message: " + error;
        // The folder searchable by nobody: its entries cannot be looked up.
        ::chmod((shared / "machine-abc.json").c_str(), 0644);
        ::chmod(shared.c_str(), 0);
        error.clear();
        std::string content;
        // With mode 0 on the folder the lookup itself is denied, which differs from a file that
        // isn't there. The result is stored first so that the folder's mode is restored before any
        // return; otherwise the folder would stay closed to later steps.
        const bool ok = readWholeFile((shared / "machine-abc.json").string(), &content, &exists, &error);
        ::chmod(shared.c_str(), 0755);
        if (ok) return "statut illisible pris pour un fichier absent";
        // The message blames the folder but quotes the path of the file that was asked for.
        if (error.rfind("dossier de synchronisation illisible : " + (shared / "machine-abc.json").string(), 0) != 0)
            return "message: " + error;
        return {};
    });
    EXPECT_EQ(verdict, "");
}

// A rename that fails leaves the previous machine file whole and says so.
TEST(SyncStore, AFailedRenameKeepsThePreviousFile) {
    TempDir dir;
    const fs::path shared = dir.path() / "partage";
    fs::create_directory(shared);
    FolderStore store(shared.string());
    std::string error;
    ASSERT_TRUE(store.writeMachine(record("abc", "3"), &error)) << error;
    // The reference is taken from disk after a good write with rating 3. The failed write carries
    // rating 5, so any leak of the new content would change the text.
    const std::string before = readAll(shared / "machine-abc.json");
    // A temporary file left by an earlier write, so that the new text can be
    // written while the folder refuses every rename and removal.
    writeText(shared / "machine-abc.json.tmp", "stale");
    const std::string verdict = sansPrivileges({dir.path()}, [&]() -> std::string {
        ::chmod(shared.c_str(), 0555);
        std::string why;
        // As above, the result is held until the folder is writable again.
        const bool ok = store.writeMachine(record("abc", "5"), &why);
        ::chmod(shared.c_str(), 0755);
        if (ok) return "renommage réussi dans un dossier en lecture seule";
        const std::string expected = "renommage impossible vers " + (shared / "machine-abc.json").string() + " (";
        // The system's reason in parentheses varies, so only the prefix and the closing bracket
        // are checked. The prefix test comes first: an empty message fails it and back() is never
        // called on an empty string.
        if (why.rfind(expected, 0) != 0 || why.back() != ')') return "message: " + why;
        return {};
    });
    EXPECT_EQ(verdict, "");
    EXPECT_EQ(readAll(shared / "machine-abc.json"), before);
}

TEST(SyncStore, AppendsConflictsAfterTheOlderOnes) {
    TempDir dir;
    FolderStore store(dir.path().string());
    std::string error;
    const fs::path log = dir.path() / "conflicts-abc.json";
    // An empty batch succeeds without creating the log.
    ASSERT_TRUE(store.appendConflicts("abc", {}, &error));
    EXPECT_FALSE(fs::exists(log));
    ASSERT_TRUE(store.appendConflicts("abc", {conflict("1"), conflict("2"), conflict("3")}, &error)) << error;
    ASSERT_TRUE(store.appendConflicts("abc", {conflict("4"), conflict("5")}, &error)) << error;
    const auto parsed = nlohmann::json::parse(readAll(log));
    ASSERT_EQ(parsed.size(), 5u);
    // Batches of three and two must come out as keys 1 to 5, older entries first.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(parsed[std::size_t(i)]["photoKey"], std::to_string(i + 1));
    // The log is kept as JSON indented by two spaces, so parsing and dumping it again gives the
    // same text.
    EXPECT_EQ(readAll(log), parsed.dump(2));

    // An existing log that isn't a JSON array doesn't block the append: the first text parses to
    // an object, the other two don't parse. Each is replaced by a new array holding only the new
    // entry.
    for (const char* old : {"{}", "not json", ""}) {
        SCOPED_TRACE(old);
        writeText(log, old);
        ASSERT_TRUE(store.appendConflicts("abc", {conflict("n")}, &error)) << error;
        const auto fresh = nlohmann::json::parse(readAll(log));
        ASSERT_TRUE(fresh.is_array());
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_EQ(fresh[0]["photoKey"], "n");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "conflicts-abc.json.tmp"));
}

TEST(SyncStore, MachineIdentity) {
    TempDir dir;
    // A generated identifier is exactly 32 lower-case hexadecimal digits.
    const std::regex shape("[0-9a-f]{32}");
    struct Case {
        const char* name;
        const char* content;  // null: no file
        const char* expected; // null: a new identifier
    };
    // Only the first line counts, and blanks are cut from its end but not its start: "  lead\t"
    // gives "  lead". A first line with nothing left, like an empty or absent file, leads to a new
    // identifier.
    const Case cases[] = {
        {"trailing blanks", "abc \r\n", "abc"},
        {"first line only", "  lead\t\nsecond\n", "  lead"},
        {"no line feed", "xyz", "xyz"},
        {"empty file", "", nullptr},
        {"blank line", " \t\r\n", nullptr},
        {"no file", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so no identity carries over to the next one.
        const fs::path file = dir.path() / c.name / "machine-id";
        fs::create_directories(file.parent_path());
        if (c.content) writeText(file, c.content);
        // Success must also empty the caller's message.
        std::string error = "stale";
        const std::string id = loadOrCreateMachineId(file.string(), &error);
        EXPECT_EQ(error, "");
        if (c.expected) {
            EXPECT_EQ(id, c.expected);
            // A usable file is left byte for byte as it was, even when its text has blanks or
            // further lines that the identifier drops.
            EXPECT_EQ(readAll(file), c.content);
        } else {
            EXPECT_TRUE(std::regex_match(id, shape)) << id;
            EXPECT_EQ(readAll(file), id + "\n");
            EXPECT_EQ(loadOrCreateMachineId(file.string()), id);  // kept
            EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
        }
    }
    // The data folder is made with its parents.
    const fs::path deep = dir.path() / "a" / "b" / "machine-id";
    const std::string id = loadOrCreateMachineId(deep.string());
    EXPECT_TRUE(std::regex_match(id, shape));
    EXPECT_EQ(readAll(deep), id + "\n");
    // A second new file gets a different identifier, so the value can't be a constant of the
    // machine.
    EXPECT_NE(loadOrCreateMachineId((dir.path() / "other").string()), id);

    // An identity that is there but cannot be read is kept, and refused.
    const fs::path folder = dir.path() / "dossier" / "machine-id";
    // A directory takes the place of the identity file, so something exists there but can't be
    // read as text. The answer is an empty identifier, and the directory must survive.
    fs::create_directories(folder);
    std::string error;
    EXPECT_EQ(loadOrCreateMachineId(folder.string(), &error), "");
    EXPECT_EQ(error.rfind("identité de cette machine illisible : lecture impossible : ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(folder));
    // An oversized file is refused in the same way, without being cut short or overwritten.
    writeText(dir.path() / "trop", std::string(5000, 'a'));
    EXPECT_EQ(loadOrCreateMachineId((dir.path() / "trop").string(), &error), "");
    EXPECT_EQ(readAll(dir.path() / "trop"), std::string(5000, 'a'));
}

// An identity that cannot be kept is refused rather than used once.
TEST(SyncStore, AnUnwritableDataFolderGivesNoIdentity) {
    TempDir dir;
    const fs::path data = dir.path() / "donnees";
    fs::create_directory(data);
    const std::string verdict = sansPrivileges({dir.path()}, [&]() -> std::string {
        ::chmod(data.c_str(), 0555);
        std::string error;
        const std::string id = loadOrCreateMachineId((data / "machine-id").string(), &error);
        ::chmod(data.c_str(), 0755);
        if (!id.empty()) return "identité rendue sans être enregistrée : " + id;
        // The message chains two levels: the identity that couldn't be saved, then the write that
        // failed.
        if (error.rfind("identité de cette machine impossible à enregistrer : écriture impossible : ", 0) != 0)
            return "message: " + error;
        return {};
    });
    EXPECT_EQ(verdict, "");
    EXPECT_FALSE(fs::exists(data / "machine-id"));
}

TEST(SyncStore, TimeStamps) {
    // 2025-01-02T03:04:05 UTC.
    EXPECT_EQ(isoFromEpochSeconds(1735787045), "2025-01-02T03:04:05");
    EXPECT_EQ(isoFromEpochSeconds(0), "1970-01-01T00:00:00");
    const auto secondsNow = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const std::int64_t before = secondsNow();
    const std::string now = nowIso();
    const std::int64_t after = secondsNow();
    bool within = false;
    // The clock may tick between the readings, so the stamp may match any second of the interval:
    // with before 100 and after 101, both are tried.
    for (std::int64_t s = before; s <= after; ++s) within |= now == isoFromEpochSeconds(s);
    EXPECT_TRUE(within) << now;
}

}  // namespace
}  // namespace vantorel::sync
