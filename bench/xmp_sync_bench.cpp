// Library metadata to sidecars: a run over 1,000 catalogue photos whose
// sidecars (copies of a real Lightroom sidecar, on tmpfs) already hold their
// metadata, against `exiv2 -PXkv` reading the same 1,000 sidecars in the same
// run (one process, time per file).
//
//   taskset -c 0,1 build/bench/arl_bench_metadata xmp_sync

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "catalog/catalog.h"
#include "metadata/xmp_sync.h"

namespace banc_xmp_sync {

namespace {

namespace fs = std::filesystem;
using namespace vantorel;

constexpr int kPhotos = 1000;

const fs::path& benchScratch() {
    static const fs::path* dir = [] {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "arl-bench-sync-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* made = new fs::path(pattern);
        std::atexit([] {
            std::error_code e;
            fs::remove_all(benchScratch(), e);
        });
        return made;
    }();
    return *dir;
}

struct Library {
    std::shared_ptr<Catalog> catalogue;
    QList<PhotoRecord> photos;
};

// The photos carry the sidecar's rating and keywords; their texts are empty,
// so the sidecar's title, description and creator stay.
const Library* library() {
    static const Library* lib = []() -> const Library* {
        const fs::path source = fs::path(ARL_BENCH_TESTDATA) / "sidecars" / "IMG_5910.xmp";
        if (!fs::exists(source)) return nullptr;
        auto* l = new Library;
        const fs::path dir = benchScratch() / "photos";
        fs::create_directories(dir);
        std::string error;
        l->catalogue.reset(Catalog::open((benchScratch() / "catalogue.ardelune").string(), &error).release());
        if (!l->catalogue) std::abort();
        std::vector<std::int64_t> ids;
        for (int i = 0; i < kPhotos; ++i) {
            PhotoRecord r;
            r.file_path = (dir / ("IMG_" + std::to_string(i) + ".jpg")).string();
            r.file_name = "IMG_" + std::to_string(i) + ".jpg";
            r.ext = "jpg";
            const auto id = l->catalogue->addPhoto(r, &error);
            if (!id || !l->catalogue->setRating(*id, 3)) std::abort();
            ids.push_back(*id);
            fs::copy_file(source, dir / ("IMG_" + std::to_string(i) + ".xmp"), fs::copy_options::overwrite_existing);
        }
        if (!l->catalogue->assignKeywordsBatch(ids, {"Alvin the Squirrel", "Berkley", "USA"}, &error)) std::abort();
        for (std::int64_t id : ids) l->photos << *l->catalogue->photoById(id);
        return l;
    }();
    return lib;
}

void BM_WriteSidecarsInStep(benchmark::State& state) {
    const Library* l = library();
    if (l == nullptr) return state.SkipWithError("test material absent");
    XmpSync::WriteReport report = XmpSync::writeSidecars(*l->catalogue, l->photos);
    if (report.unchanged != kPhotos) return state.SkipWithError("the sidecars are not in step");
    for (auto _ : state) report = XmpSync::writeSidecars(*l->catalogue, l->photos);
    if (report.unchanged != kPhotos) state.SkipWithError("a sidecar was rewritten");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPhotos);
}
BENCHMARK(BM_WriteSidecarsInStep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// exiv2 -PXkv over the same 1,000 sidecars; the time shown is per file.
void BM_Exiv2PXkvPerFile(benchmark::State& state) {
    if (library() == nullptr) return state.SkipWithError("test material absent");
    if (std::system("exiv2 --version > /dev/null 2>&1") != 0) return state.SkipWithError("exiv2 missing");
    const std::string command = "exiv2 -PXkv " + (benchScratch() / "photos").string() + "/*.xmp > /dev/null 2>&1";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("exiv2 failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kPhotos);
    }
}
BENCHMARK(BM_Exiv2PXkvPerFile)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_xmp_sync
