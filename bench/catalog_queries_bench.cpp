// Photo filter queries on the generated 100,000-photo library (200 folders, 20
// bodies, 30 % of photos with a develop text, 5 % with ~50 KB of brush masks,
// 500 collapsed stacks). The file lives on the disk of the temporary folder
// (TMPDIR). Targets: listPhotos with the default filter <= 1 s (its peak
// resident memory is reported); countPhotos with a search text <= 200 ms.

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
#include "catalog/photo_filter.h"
#include "tests/support/catalog_generator.h"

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
