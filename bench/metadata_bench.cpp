// Sidecar merge-writes and reads against the exiv2 command on the same
// 1,000 copies of a real Lightroom sidecar (on tmpfs, fsync included), EXIF
// summaries and embedded XMP packets of camera files, and the worst sidecars
// the pre-scan lets through.
//
//   taskset -c 0 build/bench/arl_bench_metadata metadata
//
// The exiv2 lines (Exiv2Command*) time one process over the 1,000 files and
// report the time per file, comparable with the lines above them.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "metadata/embedded_xmp.h"
#include "metadata/metadata_backend.h"
#include "metadata/sidecar.h"

namespace banc_metadata {

namespace {

namespace fs = std::filesystem;
using vantorel::metadata::XmpData;

constexpr int kCopies = 1000;

// Never destroyed, so that the removal at exit still finds it.
const fs::path& benchScratch() {
    static const fs::path* dir = [] {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "arl-bench-meta-XXXXXX").string();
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

// 1,000 copies of the Lightroom sidecar in a folder of their own.
std::vector<std::string> sidecarCopies(const std::string& folder) {
    const fs::path source = fs::path(ARL_BENCH_TESTDATA) / "sidecars" / "IMG_5910.xmp";
    const fs::path dir = benchScratch() / folder;
    fs::create_directories(dir);
    std::vector<std::string> paths;
    for (int i = 0; i < kCopies; ++i) {
        const fs::path p = dir / ("c" + std::to_string(i) + ".xmp");
        fs::copy_file(source, p, fs::copy_options::overwrite_existing);
        paths.push_back(p.string());
    }
    return paths;
}

bool haveSource(benchmark::State& state) {
    if (fs::exists(fs::path(ARL_BENCH_TESTDATA) / "sidecars" / "IMG_5910.xmp")) return true;
    state.SkipWithError("test material absent");
    return false;
}

XmpData benchRecord(int i) {
    XmpData x;
    x.rating = i % 6;
    x.label = "Red";
    x.keywords = {"Alvin the Squirrel", "Berkley", "USA"};
    x.hierarchicalKeywords = {"Animals|Alvin the Squirrel", "Places|Berkley", "Places|USA"};
    x.title = "Squirrel at berkely";
    return x;
}

void BM_SidecarMergeWrite(benchmark::State& state) {
    if (!haveSource(state)) return;
    const auto paths = sidecarCopies("ours-write");
    int i = 0;
    for (auto _ : state) {
        if (!vantorel::metadata::writeSidecar(paths[i % kCopies], benchRecord(i), nullptr)) state.SkipWithError("write failed");
        ++i;
    }
}
BENCHMARK(BM_SidecarMergeWrite)->Unit(benchmark::kMillisecond)->Iterations(kCopies);

void BM_SidecarRead(benchmark::State& state) {
    if (!haveSource(state)) return;
    const auto paths = sidecarCopies("ours-read");
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::metadata::readSidecar(paths[i++ % kCopies], nullptr));
}
BENCHMARK(BM_SidecarRead)->Unit(benchmark::kMillisecond)->Iterations(kCopies);

// One exiv2 process over the 1,000 copies; the time shown is per file.
void runExiv2Command(benchmark::State& state, const std::string& folder, const std::string& action) {
    if (!haveSource(state)) return;
    if (std::system("exiv2 --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("exiv2 missing");
        return;
    }
    sidecarCopies(folder);
    const std::string command = "exiv2 " + action + " " + (benchScratch() / folder).string() + "/*.xmp > /dev/null 2>&1";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("exiv2 failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCopies);
    }
}

void BM_Exiv2CommandMergeWrite(benchmark::State& state) {
    runExiv2Command(state, "peer-write", "-M\"set Xmp.xmp.Rating 5\"");
}
BENCHMARK(BM_Exiv2CommandMergeWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Exiv2CommandRead(benchmark::State& state) { runExiv2Command(state, "peer-read", "-PXkv"); }
BENCHMARK(BM_Exiv2CommandRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<std::string> cameraFiles(bool withHeic) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(ARL_BENCH_TESTDATA) / "jpeg", ec)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".JPG" || (withHeic && ext == ".HEIC")) files.push_back(e.path().string());
    }
    return files;
}

void BM_ReadExif(benchmark::State& state) {
    const auto files = cameraFiles(true);
    if (files.empty()) return state.SkipWithError("test material absent");
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::MetadataReader::read(files[i++ % files.size()], nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReadExif)->Unit(benchmark::kMicrosecond);

void BM_ReadEmbeddedXmpPacket(benchmark::State& state) {
    const auto files = cameraFiles(false);
    if (files.empty()) return state.SkipWithError("test material absent");
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vantorel::metadata::readEmbeddedXmpPacket(files[i++ % files.size()], nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReadEmbeddedXmpPacket)->Unit(benchmark::kMicrosecond)->Iterations(kCopies);

// The costliest sidecars the pre-scan still hands to the parser: all the
// top-level properties side by side (0), the most structures at the widest
// (1), the most array items (2).
std::string boundedHostileSidecar(int kind) {
    std::string body = "<rdf:Description rdf:about=\"\" xmlns:t=\"http://t.example/\"";
    if (kind == 0) {
        for (int i = 0; i < 4094; ++i) body += " t:p" + std::to_string(i) + "=\"v\"";
        body += "/>";
    } else if (kind == 1) {
        body += "><t:b><rdf:Bag>";
        for (int s = 0; s < 126; ++s) {
            body += "<rdf:li";
            for (int f = 0; f < 1024; ++f) body += " t:f" + std::to_string(f) + "=\"1\"";
            body += "/>";
        }
        body += "</rdf:Bag></t:b></rdf:Description>";
    } else {
        body += "><t:b><rdf:Bag>";
        for (int i = 0; i < 131000; ++i) body += "<rdf:li>k</rdf:li>";
        body += "</rdf:Bag></t:b></rdf:Description>";
    }
    return vantorel::metadata::wrapXmpPacket(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
        body + "</rdf:RDF></x:xmpmeta>");
}

// Read whole, as the writers and the property listing read it.
void BM_BoundedHostileSidecarRead(benchmark::State& state) {
    const std::string path = (benchScratch() / ("hostile" + std::to_string(state.range(0)) + ".xmp")).string();
    std::ofstream(path, std::ios::binary) << boundedHostileSidecar(int(state.range(0)));
    for (auto _ : state) {
        std::string error;
        if (vantorel::metadata::metadataBackend()->listProperties(path, &error).empty()) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_BoundedHostileSidecarRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_metadata
