// Lightroom catalogue import into an empty catalogue, two cores:
//   taskset -c 0,1 build/bench/arl_bench_import lrcat_import
// A 10,000-master catalogue made from the real catalogue's schema (its rows
// removed): offline originals, each master with the real catalogue's develop
// text, five history steps, two keywords and one collection. Target >= 100
// photos/s. The counter "ecritures" is the number of catalogue writes, each
// its own SQLite transaction (the photo batch is one).

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "catalog/catalog.h"
#include "import/lightroom/lrcat_import.h"

namespace banc_lrcat_import {

namespace {

namespace fs = std::filesystem;
using namespace vantorel;
using namespace vantorel::lrcat;

// Only ever the source of a copy: Banc writes to its own file, so the test catalogue keeps its
// rows from run to run.
const fs::path kReel = fs::path(ARL_BENCH_TESTDATA) / "catalogs" / "lrcat5_test_catalog_1.lrcat";
constexpr int kMaitres = 10000;

// sqlite3_exec runs the statements of the string in order and stops at the first that fails, so
// one call can carry the whole build script. The message is allocated by SQLite and has to go back
// through sqlite3_free, which accepts the null left by a success.
bool executer(sqlite3* db, const std::string& sql) {
    char* m = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &m) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "%s\n", m ? m : "");
    sqlite3_free(m);
    return ok;
}

// Owns one temporary directory holding both the generated source catalogue and the target
// catalogues of the benchmark, so a single recursive removal clears them all.
struct Banc {
    fs::path dossier;
    std::string lrcat;
    Banc() {
        // mkdtemp overwrites the six X in place, so the template must be a mutable string and must
        // end with them.
        std::string modele = (fs::temp_directory_path() / "arl-bench-lrimport-XXXXXX").string();
        if (!::mkdtemp(modele.data())) std::exit(1);
        dossier = modele;
        lrcat = (dossier / "10k.lrcat").string();
        fs::copy_file(kReel, lrcat);
        // SQLite has to write to the copy, even when the source file is read-only.
        fs::permissions(lrcat, fs::perms::owner_read | fs::perms::owner_write);
        sqlite3* db = nullptr;
        sqlite3_open(lrcat.c_str(), &db);
        // Yields i = 1 to 10000. A CTE lives for one statement only, so the prefix is repeated
        // before each insert that needs it. The same i serves as file, image and settings id,
        // which is what links the rows.
        const std::string n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                              std::to_string(kMaitres) + ") ";
        // The develop text is saved in a temporary table before the deletes, since the later
        // inserts read it back. Keywords 1 to 20 are roots and the others hang below them: keyword
        // 45 gets parent 45 % 20 + 1 = 6. Photo 200 gets keywords 1 and 8 and collection 1; the
        // offset of 7 keeps a photo's two keywords distinct.
        const bool ok = executer(db,
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
            "CREATE TEMP TABLE modele AS SELECT text FROM Adobe_imageDevelopSettings WHERE text LIKE 's = {%' LIMIT 1;"
            "DELETE FROM Adobe_images; DELETE FROM AgLibraryFile; DELETE FROM AgLibraryFolder; "
            "DELETE FROM AgLibraryRootFolder; DELETE FROM AgLibraryIPTC; DELETE FROM AgLibraryKeyword; "
            "DELETE FROM AgLibraryKeywordImage; DELETE FROM AgLibraryCollection; DELETE FROM AgLibraryCollectionContent; "
            "DELETE FROM AgLibraryCollectionImage; DELETE FROM AgLibraryFolderStack; DELETE FROM AgLibraryFolderStackImage; "
            "DELETE FROM Adobe_imageDevelopSettings; DELETE FROM Adobe_libraryImageDevelopHistoryStep; "
            "DELETE FROM Adobe_libraryImageDevelopSnapshot;"
            "INSERT INTO AgLibraryRootFolder(id_local, id_global, absolutePath) VALUES(1, 'r1', '/hors-ligne/');"
            "INSERT INTO AgLibraryFolder(id_local, id_global, pathFromRoot, rootFolder) VALUES(1, 'd1', '2024/', 1);" +
            n + "INSERT INTO AgLibraryFile(id_local, id_global, baseName, extension, folder, idx_filename, "
                "lc_idx_filename) SELECT i, 'f' || i, printf('IMG_%05d', i), 'NEF', 1, 'x' || i, 'x' || i FROM n;" +
            n + "INSERT INTO Adobe_images(id_local, id_global, rootFile) SELECT i, 'i' || i, i FROM n;" +
            n + "INSERT INTO Adobe_imageDevelopSettings(id_local, image, text) SELECT i, i, (SELECT text FROM modele) "
                "FROM n;" +
            n + ", p(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM p WHERE k < 5) "
                "INSERT INTO Adobe_libraryImageDevelopHistoryStep(id_global, image, name, text, dateCreated) "
                "SELECT 'h' || i || '-' || k, i, 'Étape ' || k, (SELECT text FROM modele), k FROM n, p;"
                "WITH RECURSIVE m(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM m WHERE j < 200) "
                "INSERT INTO AgLibraryKeyword(id_local, id_global, name, parent) SELECT j, 'k' || j, 'mot ' || j, "
                "CASE WHEN j > 20 THEN j % 20 + 1 END FROM m;" +
            n + "INSERT INTO AgLibraryKeywordImage(image, tag) SELECT i, i % 200 + 1 FROM n UNION ALL "
                "SELECT i, (i + 7) % 200 + 1 FROM n;"
                "WITH RECURSIVE m(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM m WHERE j < 100) "
                "INSERT INTO AgLibraryCollection(id_local, creationId, name, parent, systemOnly) SELECT j, "
                "'com.adobe.ag.library.collection', 'Reportage ' || j, NULL, 0.0 FROM m;" +
            n + "INSERT INTO AgLibraryCollectionImage(collection, image, positionInCollection) SELECT i % 100 + 1, i, "
                "'a' FROM n;"
                "COMMIT;");
        // Closing drops the temporary table and releases the file before the importer's reader
        // opens it.
        sqlite3_close(db);
        if (!ok) std::exit(1);
    }
    ~Banc() {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

// The static Banc is built once, before the timed loop, and removed at program exit. Only
// importInto and the closing end of each iteration are meant to be measured against it.
void BM_ImportInto10kMasters(benchmark::State& state) {
    static Banc banc;
    // Numbers the targets (cible-0.vtcat, cible-1.vtcat), so that each iteration imports into a
    // new file.
    int tour = 0;
    // Declared outside the loop because the counters read the last import's report after it.
    LrImportReport r;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string cible = (banc.dossier / ("cible-" + std::to_string(tour++) + ".vtcat")).string();
        std::string erreur;
        auto catalogue = Catalog::open(cible, &erreur);
        auto lecteur = LrcatReader::openImmutableCopy(banc.lrcat, &erreur);
        if (!catalogue || !lecteur) {
            state.SkipWithError(erreur.c_str());
            return;
        }
        LrImportOptions o;
        o.persistReport = false;
        state.ResumeTiming();
        r = importInto(*catalogue, *lecteur, o, {}, {});
        state.PauseTiming();
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        // The timer must be running again before the loop tests for its end, where the library
        // stops it.
        state.ResumeTiming();
    }
    // The value is per iteration: the library multiplies it by the iteration count and divides by
    // the elapsed time, so 10,000 photos in 50 s show as 200 per second.
    state.counters["photos_par_s"] = benchmark::Counter(double(r.photosAdded), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["photos"] = double(r.photosAdded);
    state.counters["historique"] = double(r.historySteps);
    // One transaction per catalogue write: the archive, the photo batch, then
    // every single write of the later phases.
    state.counters["ecritures"] =
        double(2 + r.ratings + r.flags + r.colorLabels + r.photosWithIptc + r.virtualCopies + r.keywordPaths +
               r.keywordAssignments + r.collections + r.collectionSets + r.collectionLinks + r.smartCollectionsImported +
               r.stacks + r.historySteps + r.applied + r.snapshots);
}
// Wall-clock time makes the rate include disk waits and work on other threads, which the main
// thread's CPU time would miss.
BENCHMARK(BM_ImportInto10kMasters)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_lrcat_import
