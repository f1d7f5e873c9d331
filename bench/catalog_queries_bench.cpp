// Photo filter queries on the generated 100,000-photo library (200 folders, 20
// bodies, 30 % of photos with a develop text, 5 % with ~50 KB of brush masks,
// 500 collapsed stacks). The file lives on the disk of the temporary folder
// (TMPDIR). Targets: listPhotos with the default filter <= 200 ms and <= 80 MB
// of peak growth (reported); countPhotos with a search text <= 200 ms. Beside
// them, listPhotosAfter the previous listing once 100 ratings and one import
// were written since (what the library grid's reload reads). The
// same SELECT run by the sqlite3 shell (output to /dev/null) is timed beside
// it as a reference: BM_Sqlite3ShellSameSelect, when the shell is installed.
//
//   taskset -c 0,1 build/bench/arl_bench_catalog catalog_queries

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/listing_reuse.h"
#include "catalog/photo_filter.h"
#include "tests/support/catalog_generator.h"

namespace banc_catalog_queries {

namespace {

using vantorel::Catalog;
using vantorel::PhotoFilter;
namespace fs = std::filesystem;
namespace ts = vantorel::testsupport;

struct QueriesLibrary {
    fs::path dir;
    std::unique_ptr<Catalog> cat;

    QueriesLibrary() {
        std::string pattern = (fs::temp_directory_path() / "arl-bench-queries-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "dossier temporaire impossible\n");
            std::exit(1);
        }
        dir = pattern;
        const std::string path = (dir / "bibliotheque-100k.vtcat").string();
        std::string error;
        if (!ts::generateCatalog(path, ts::SyntheticLibrary{}, &error) || !(cat = Catalog::open(path, &error))) {
            std::fprintf(stderr, "generation impossible : %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~QueriesLibrary() {
        cat.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

QueriesLibrary& library() {
    static QueriesLibrary lib;
    return lib;
}

// Peak resident set of the process, in MiB (Linux reports ru_maxrss in KiB).
double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// What the library grid does on every reload. The time is that of the call;
// releasing the previous list is timed apart (release_ms). The peak is taken
// around the first run, before any earlier listing has raised it.
void BM_ListPhotosDefault(benchmark::State& state) {
    QueriesLibrary& lib = library();
    const double before = peakRssMiB();
    std::vector<vantorel::PhotoRecord> list;
    std::size_t rows = 0;
    double firstPeak = 0, releaseMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<vantorel::PhotoRecord>().swap(list);
        releaseMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
        list = lib.cat->listPhotos(PhotoFilter{});
        rows = list.size();
        if (firstPeak == 0) firstPeak = peakRssMiB();
        benchmark::DoNotOptimize(list.data());
    }
    if (rows != 100000) state.SkipWithError("nombre de photos inattendu");
    state.counters["rows"] = double(rows);
    state.counters["peak_rss_MiB"] = firstPeak;
    state.counters["peak_growth_MiB"] = firstPeak - before;
    if (state.iterations() > 1) state.counters["release_ms"] = releaseMs / double(state.iterations() - 1);
}
BENCHMARK(BM_ListPhotosDefault)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The grid's reload after writes: the rating of 100 photos spread over the
// library and one import between two listings, each listing taking over the
// previous one's unchanged records.
void BM_ListPhotosAfterWrites(benchmark::State& state) {
    QueriesLibrary& lib = library();
    vantorel::ListingMark mark;
    std::vector<vantorel::PhotoRecord> list = vantorel::listPhotosAfter(*lib.cat, PhotoFilter{}, {}, {}, &mark);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::int64_t> ids;
        for (int i = 0; i < 100; ++i) ids.push_back(list[(std::size_t(i) * 997 + std::size_t(round)) % list.size()].id);
        vantorel::PhotoRecord added;
        added.file_path = "/banc/ajouts/photo-" + std::to_string(round) + ".dng";
        added.file_name = "photo-" + std::to_string(round) + ".dng";
        added.ext = "dng";
        if (!lib.cat->setRatingOfPhotos(ids, round % 5 + 1) || !lib.cat->addPhoto(added)) {
            state.SkipWithError("ecriture impossible");
            return;
        }
        ++round;
        state.ResumeTiming();
        vantorel::ListingMark next;
        std::vector<vantorel::PhotoRecord> fresh = vantorel::listPhotosAfter(*lib.cat, PhotoFilter{}, list, mark, &next);
        state.PauseTiming();
        list.swap(fresh);
        mark = next;
        std::vector<vantorel::PhotoRecord>().swap(fresh);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(list.size());
}
BENCHMARK(BM_ListPhotosAfterWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The listing's SELECT, columns in the same order, as the sqlite3 shell runs
// it on the same file (its ".timer" real time; the rows go to /dev/null).
void BM_Sqlite3ShellSameSelect(benchmark::State& state) {
    QueriesLibrary& lib = library();
    const fs::path script = lib.dir / "select.sql";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        if (!f) {
            state.SkipWithError("script impossible");
            return;
        }
        std::fputs(".output /dev/null\n.timer on\nSELECT photos.id, photos.file_path, photos.file_name, photos.ext, "
                   "photos.file_size, photos.captured_at, photos.imported_at, photos.camera_make, photos.camera_model, "
                   "photos.lens, photos.iso, photos.aperture, photos.shutter, photos.focal_len, photos.width, "
                   "photos.height, photos.orientation, photos.rating, photos.flag, photos.color_label, "
                   "photos.master_id, photos.copy_name, photos.title, photos.caption, photos.copyright, "
                   "photos.creator, photos.stack_id, photos.stack_pos, photos.blur_var, (CASE WHEN photos.stack_id "
                   "IS NULL THEN 0 ELSE (SELECT COUNT(*) FROM photos sc WHERE sc.stack_id = photos.stack_id) END) "
                   "FROM photos WHERE +rating >= CAST(0 AS INTEGER);\n",
                   f);
        std::fclose(f);
    }
    const std::string command = "sqlite3 '" + (lib.dir / "bibliotheque-100k.vtcat").string() + "' < '" +
                                script.string() + "' 2>&1";
    double realMs = 0;
    for (auto _ : state) {
        std::FILE* p = ::popen(command.c_str(), "r");
        if (!p) {
            state.SkipWithError("sqlite3 introuvable");
            return;
        }
        char line[256];
        double seconds = -1;
        while (std::fgets(line, sizeof line, p)) std::sscanf(line, "Run Time: real %lf", &seconds);
        if (::pclose(p) != 0 || seconds < 0) {
            state.SkipWithError("sqlite3 absent ou en echec");
            return;
        }
        realMs += seconds * 1000.0;
    }
    state.counters["shell_real_ms"] = realMs / double(state.iterations());
}
BENCHMARK(BM_Sqlite3ShellSameSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The filter drawer's count as the user types a search.
void BM_CountPhotosSearch(benchmark::State& state) {
    QueriesLibrary& lib = library();
    PhotoFilter f;
    f.searchText = "IMG_0042";
    std::int64_t n = 0;
    for (auto _ : state) {
        n = lib.cat->countPhotos(f);
        benchmark::DoNotOptimize(n);
    }
    if (n <= 0) state.SkipWithError("aucune photo trouvee");
    state.counters["matches"] = double(n);
}
BENCHMARK(BM_CountPhotosSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library grid with collapsed stacks, hidden twins and rejected photos hidden.
void BM_ListPhotosStacksTwins(benchmark::State& state) {
    QueriesLibrary& lib = library();
    PhotoFilter f;
    f.collapseStacks = true;
    f.hideJpegTwins = true;
    f.rejectedView = 1;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = lib.cat->listPhotos(f).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ListPhotosStacksTwins)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_catalog_queries
