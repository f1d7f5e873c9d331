// Photo rows and develop storage on the generated 100,000-photo library (200
// folders, 20 bodies, 30 % of photos with a ~3 KB develop text, 5 % with
// ~50 KB of brush masks). The file lives on the disk of the temporary folder
// (TMPDIR), not in memory, so that commits pay their real synchronisation.
// Targets: addPhotosBatch >= 30,000 rows/s; photoById <= 100 us; an edit
// commit (setDevelopParams + appendDevelopHistory of a 3 KB text) p95 <= 10 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace banc_catalog_rows {

namespace {

using vantorel::Catalog;
namespace fs = std::filesystem;
namespace ts = vantorel::testsupport;

struct RowsLibrary {
    fs::path dir;
    std::string path;
    std::unique_ptr<Catalog> cat;
    int nextIndex = 0;

    RowsLibrary() {
        std::string pattern = (fs::temp_directory_path() / "arl-bench-rows-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "dossier temporaire impossible\n");
            std::exit(1);
        }
        dir = pattern;
        path = (dir / "bibliotheque-100k.vtcat").string();
        std::string error;
        if (!ts::generateCatalog(path, ts::SyntheticLibrary{}, &error) || !(cat = Catalog::open(path, &error))) {
            std::fprintf(stderr, "generation impossible : %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~RowsLibrary() {
        cat.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

RowsLibrary& library() {
    static RowsLibrary lib;
    return lib;
}

// New photos of an import, one batch per iteration.
void BM_AddPhotosBatch(benchmark::State& state) {
    RowsLibrary& lib = library();
    const int batch = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const auto records = ts::syntheticPhotoRecords(batch, lib.nextIndex, "/Volumes/Import", 11);
        lib.nextIndex += batch;
        state.ResumeTiming();
        std::string error;
        const auto result = lib.cat->addPhotosBatch(records, &error);
        if (!result.ok || result.inserted != batch) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_AddPhotosBatch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoById(benchmark::State& state) {
    RowsLibrary& lib = library();
    std::mt19937 rng(5);
    for (auto _ : state) {
        const auto record = lib.cat->photoById(1 + std::int64_t(rng() % 100000u));
        if (!record) {
            state.SkipWithError("photo absente");
            break;
        }
        benchmark::DoNotOptimize(record->develop_params.data());
    }
}
BENCHMARK(BM_PhotoById)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the develop view does on each committed slider move.
void BM_EditCommit3KB(benchmark::State& state) {
    RowsLibrary& lib = library();
    std::vector<double> ms;
    std::uint32_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = ts::syntheticDevelopText(seed++, 3000, false);
        const std::int64_t id = 1 + std::int64_t(seed * 7919u % 100000u);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = lib.cat->setDevelopParams(id, text) && lib.cat->appendDevelopHistory(id, text, "Exposition");
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (!ok) {
            state.SkipWithError("ecriture refusee");
            break;
        }
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}
BENCHMARK(BM_EditCommit3KB)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_catalog_rows
