// Opening a 100,000-photo catalogue (WAL switch, quick check, migration check,
// foreign keys) and the payload scan that every develop write and read runs.
// The library is generated once per process: 200 folders, 20 bodies, 30 % of
// photos with a ~3 KB develop text, 5 % with ~50 KB of brush masks, 10,000
// keyword links, 500 stacks. Targets: open <= 1.5 s, no-payload scan <= 2 us.
// Beside the open, its floor: the quick check alone on a bare connection.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace banc_catalog_open {

namespace {

using vantorel::Catalog;
namespace ts = vantorel::testsupport;

struct BenchLibrary {
    ts::TempDir dir;
    std::string path = dir.file("bibliotheque-100k.vtcat");
    BenchLibrary() {
        std::string error;
        if (!ts::generateCatalog(path, ts::SyntheticLibrary{}, &error)) {
            std::fprintf(stderr, "generation impossible : %s\n", error.c_str());
            std::exit(1);
        }
    }
};

const BenchLibrary& library() {
    static const BenchLibrary lib;
    return lib;
}

void BM_OpenCatalogue100k(benchmark::State& state) {
    const std::string& path = library().path;
    for (auto _ : state) {
        std::string error;
        auto cat = Catalog::open(path, &error);
        if (!cat) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(cat.get());
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_OpenCatalogue100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QuickCheckSeul100k(benchmark::State& state) {
    const std::string& path = library().path;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            state.SkipWithError("ouverture impossible");
            break;
        }
        // Mapped for reads as the catalogue's own connections are.
        sqlite3_exec(db, "PRAGMA mmap_size=1073741824;", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &st, nullptr);
        const bool ok = st != nullptr && sqlite3_step(st) == SQLITE_ROW &&
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (!ok) {
            state.SkipWithError("quick_check en echec");
            break;
        }
    }
}
BENCHMARK(BM_QuickCheckSeul100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenReadOnly100k(benchmark::State& state) {
    const std::string& path = library().path;
    for (auto _ : state) {
        auto cat = Catalog::openReadOnly(path);
        benchmark::DoNotOptimize(cat.get());
    }
}
BENCHMARK(BM_OpenReadOnly100k)->Unit(benchmark::kMicrosecond);

std::unique_ptr<Catalog> smallCatalogue(const ts::TempDir& dir) {
    return Catalog::open(dir.file("petit.vtcat"));
}

// The common case of every develop write: nothing to move out of line.
void BM_ExternaliseNoPayload3KB(benchmark::State& state) {
    ts::TempDir dir;
    auto cat = smallCatalogue(dir);
    const std::string text = ts::syntheticDevelopText(42, 3000, false);
    for (auto _ : state) {
        std::string out = cat->externaliserParams(text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ExternaliseNoPayload3KB);

// The same on every develop read: no reference to put back.
void BM_RehydrateNoReference3KB(benchmark::State& state) {
    ts::TempDir dir;
    auto cat = smallCatalogue(dir);
    const std::string text = ts::syntheticDevelopText(42, 3000, false);
    for (auto _ : state) {
        std::string out = cat->rehydraterParams(text);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RehydrateNoReference3KB);

// A generative fill of 256 KB already stored: digest, insert-or-ignore, splice.
void BM_ExternaliseStoredPixels256KB(benchmark::State& state) {
    ts::TempDir dir;
    auto cat = smallCatalogue(dir);
    const std::string text = "{\"genFill\":[{\"px\":\"" + ts::syntheticBase64(256 * 1024, 7) + "\"}],\"v\":1}";
    cat->externaliserParams(text);
    for (auto _ : state) {
        std::string out = cat->externaliserParams(text);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ExternaliseStoredPixels256KB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_catalog_open
