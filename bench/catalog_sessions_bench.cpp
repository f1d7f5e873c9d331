// Merging a session of 2,000 photos into the generated 100,000-photo library.
// The session has the shape of a day's shoot: 1,900 masters (30 % with a
// ~3 KB develop text, 5 % with ~50 KB of brush masks, each with an import
// baseline), 100 virtual copies, two keywords per photo and 50 stacks of
// three. The master lives on the disk of the temporary folder (TMPDIR) so
// that its commit pays the real synchronisation. Target: mergeInto <= 2 s.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace banc_catalog_sessions {

namespace {

using vantorel::Catalog;
namespace fs = std::filesystem;
namespace ts = vantorel::testsupport;

// Masters and copies add up to the 2,000 photos reported per merge. The stacks start 30 photos
// apart, so 50 stacks reach index 49 * 30 + 2 = 1472, which must stay below the number of masters.
constexpr int kSessionsBenchMasters = 1900;
constexpr int kSessionsBenchCopies = 100;
constexpr int kSessionsBenchStacks = 50;

// One generated library serves the whole run, and each iteration merges into the same master: the
// fifth merge meets a library that already holds four earlier sessions.
struct SessionsBenchLibrary {
    fs::path dir;
    std::string path;
    std::unique_ptr<Catalog> master;
    ts::TempDir sessions;  // in memory when it can be: building sessions is not what is measured
    int made = 0;

    SessionsBenchLibrary() {
        // mkdtemp writes the final name over the X's, so it needs this writable string and not a
        // temporary.
        std::string pattern = (fs::temp_directory_path() / "arl-bench-sessions-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "dossier temporaire impossible\n");
            std::exit(1);
        }
        dir = pattern;
        path = (dir / "bibliotheque-100k.vtcat").string();
        std::string error;
        if (!ts::generateCatalog(path, ts::SyntheticLibrary{}, &error) || !(master = Catalog::open(path, &error))) {
            std::fprintf(stderr, "generation impossible : %s\n", error.c_str());
            std::exit(1);
        }
    }
    // The master is closed before its folder is deleted. The error_code overload keeps a failed
    // deletion from throwing out of a destructor.
    ~SessionsBenchLibrary() {
        master.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

SessionsBenchLibrary& sessionsLibrary() {
    static SessionsBenchLibrary lib;
    return lib;
}

// SQLite's message is not collected: a failed statement reaches the caller as false alone, and the
// caller's error text stays as it was.
bool sessionsBenchExec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A new session whose photo paths no earlier session used.
std::unique_ptr<Catalog> sessionsBenchMakeSession(SessionsBenchLibrary& lib, std::string* error) {
    // The number feeds the session name, the capture folder and the generator's seed, so that
    // master sees new photos every time: session 0 is Reportage-0 with seed 17, session 1 has seed
    // 18.
    const int n = lib.made++;
    const std::string name = "Reportage-" + std::to_string(n);
    std::string file;
    auto session = Catalog::createSession(lib.sessions.path().string(), name, error, &file);
    if (!session) return nullptr;
    const auto records = ts::syntheticPhotoRecords(kSessionsBenchMasters, 0,
                                                   lib.sessions.file(name + "/Capture"), std::uint32_t(17 + n));
    const auto batch = session->addPhotosBatch(records, error);
    // The code below indexes batch.items by position up to the last master, so a partial insertion
    // ends here.
    if (!batch.ok || batch.inserted != kSessionsBenchMasters) return nullptr;
    std::vector<std::string> keywords;
    for (int k = 0; k < 20; ++k) keywords.push_back("Reportage/Sujet " + std::to_string(k) + "/Détail");
    for (int k = 0; k < 20; ++k) {
        std::vector<std::int64_t> ids;
        // Keyword k goes to every tenth photo from index k on. Photo 25 gets subjects 5 and 15,
        // while photos 0 to 9 get one subject each, since k + 10 starts beyond them.
        for (int i = k; i < kSessionsBenchMasters; i += 10) ids.push_back(batch.items[std::size_t(i)].id);
        if (!session->assignKeywordsBatch(ids, {keywords[std::size_t(k)]}, error)) return nullptr;
    }
    // Lets go of the catalogue before the raw connection takes the write lock on the same file.
    session.reset();

    // Develop texts, baselines, copies and stacks in one transaction.
    ts::RawDb raw(file);
    sqlite3* db = raw.get();
    if (!raw.ok() || !sessionsBenchExec(db, "BEGIN IMMEDIATE;")) return nullptr;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE photos SET develop_params=?1, rating=?2 WHERE id=?3;", -1, &st, nullptr);
    for (int i = 0; i < kSessionsBenchMasters; ++i) {
        // 37 and 100 share no factor, so each run of 100 indices meets every roll once. That gives
        // 570 of the 1,900 masters a text, 95 of them heavy: index 0 rolls 0 (heavy), 3 rolls 11
        // (light), 1 rolls 37 (none).
        const int roll = (i * 37) % 100;
        if (roll >= 30) continue;
        const std::string text = ts::syntheticDevelopText(std::uint32_t(i + 1), roll < 5 ? 50000 : 3000, roll < 5);
        // A statement that has been stepped refuses new bindings until it is reset.
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, 1 + i % 5);
        sqlite3_bind_int64(st, 3, batch.items[std::size_t(i)].id);
        if (sqlite3_step(st) != SQLITE_DONE) break;
    }
    sqlite3_finalize(st);
    // Baselines are taken before the copies exist: a copy carries its master's develop text and
    // would pass the same test. Any 1,900 consecutive ids hold exactly 100 multiples of 19, which
    // matches the limit.
    const bool filled =
        sessionsBenchExec(db, "INSERT INTO import_develop_baselines(photo_id, params_json) "
                              "SELECT id, develop_params FROM photos WHERE develop_params <> '{}';") &&
        sessionsBenchExec(db, "INSERT INTO photos(file_path, file_name, ext, file_size, captured_at, camera_model, "
                              "develop_params, master_id, copy_name) SELECT file_path, file_name, ext, file_size, "
                              "captured_at, camera_model, develop_params, id, 'Copie' FROM photos WHERE id % 19 = 0 "
                              "LIMIT " + std::to_string(kSessionsBenchCopies) + ";");
    bool stacked = filled;
    for (int s = 0; s < kSessionsBenchStacks && stacked; ++s) {
        // Relies on consecutive ids within the batch: the three photos get positions 0, 1 and 2
        // from id minus first.
        const std::string first = std::to_string(batch.items[std::size_t(s * 30)].id);
        // last_insert_rowid() must still name the new stack, so no other insert may come between
        // these two statements.
        stacked = sessionsBenchExec(db, "INSERT INTO stacks DEFAULT VALUES;") &&
                  sessionsBenchExec(db, "UPDATE photos SET stack_id=last_insert_rowid(), stack_pos=id-" + first +
                                            " WHERE master_id IS NULL AND id BETWEEN " + first + " AND " + first +
                                            "+2;");
    }
    if (!stacked || !sessionsBenchExec(db, "COMMIT;")) return nullptr;
    return Catalog::open(file, error);
}

void BM_MergeSessionInto100k(benchmark::State& state) {
    SessionsBenchLibrary& lib = sessionsLibrary();
    Catalog::SessionMergeReport last;
    for (auto _ : state) {
        // Building the session is left out of the time. Its closing, at the end of the loop body,
        // is counted.
        state.PauseTiming();
        std::string error;
        std::unique_ptr<Catalog> session = sessionsBenchMakeSession(lib, &error);
        if (!session) {
            state.SkipWithError(("session impossible : " + error).c_str());
            break;
        }
        state.ResumeTiming();
        last = session->mergeInto(*lib.master, &error);
        // A merge that passes over photos would look fast, so the run fails unless all masters
        // were imported. Copies are counted apart.
        if (!last.committed || last.imported != kSessionsBenchMasters) {
            state.SkipWithError(("fusion en echec : " + error).c_str());
            break;
        }
    }
    state.counters["imported"] = double(last.imported);
    state.counters["copies"] = double(last.virtualCopies);
    state.counters["keywordLinks"] = double(last.keywordLinks);
    state.counters["stacks"] = double(last.stacksCreated);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * (kSessionsBenchMasters + kSessionsBenchCopies));
}
// The count is fixed because every merge enlarges the master. Real time includes the waits for the
// disk, which processor time would miss.
BENCHMARK(BM_MergeSessionInto100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_catalog_sessions
