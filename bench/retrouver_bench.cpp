// The search for moved originals: a tree of 20,000 files (200 folders) into
// which 100 catalogue photos were moved under other names, searched warm,
// against `find DIR -type f -printf '%s %p\n'` listing the same tree in the
// same run. The bytes read come from /proc/self/io (rchar) and the files
// read from the read observer.
//
//   taskset -c 0,1 build/bench/arl_bench_metadata retrouver

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "catalog/catalog.h"
#include "metadata/retrouver.h"

namespace banc_retrouver {

namespace {

namespace fs = std::filesystem;
using namespace vantorel;

// 200 folders of 100 files give the tree its 20,000 files, and the 100 moved photos are counted
// among them.
constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;
constexpr int kMoved = 100;

// Never destroyed, so that the removal at exit still finds it.
const fs::path& benchScratch() {
    static const fs::path* dir = [] {
        // /dev/shm is held in memory on Linux, so the disk weighs less on the figures; the
        // temporary folder serves where it does not exist.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "arl-bench-relink-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a string it may change,
        // and the path is built from it only afterwards.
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

// The stream is a temporary, closed at the end of the statement, so the file is complete when the
// function returns.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// What the benchmarks share: the open catalogue, the entries read from it once the photos are in,
// and the root of the tree to search.
struct Library {
    std::shared_ptr<Catalog> catalogue;
    std::vector<EmpreinteContenuEntree> entries;
    fs::path tree;
};

// 100 photos of 300 KB to 1 MB imported from old/, then moved into the tree
// (renamed, in other folders); the tree also holds 19,900 other files of
// every photo extension, a few of them the size of a moved photo.
const Library& library() {
    static const Library* lib = [] {
        auto* l = new Library;
        const fs::path root = benchScratch();
        l->tree = root / "disque";
        std::string error;
        l->catalogue.reset(Catalog::open((root / "catalogue.ardelune").string(), &error).release());
        if (!l->catalogue) std::abort();
        // A fixed seed gives the same sizes and extensions in each run, so that runs can be
        // compared.
        std::mt19937 random(7);
        const char* extensions[] = {"CR3", "NEF", "ARW", "jpg", "xmp", "dng"};
        std::vector<std::pair<std::int64_t, std::string>> moved;  // size, content seed
        fs::create_directories(root / "old");
        for (int i = 0; i < kMoved; ++i) {
            const std::size_t size = 300000 + random() % 700000;
            std::string bytes(size, char('a' + i % 26));
            // One random byte in each 4,096 tells apart photos filled with the same letter, such
            // as numbers 0 and 26.
            for (std::size_t k = 0; k < size; k += 4096) bytes[k] = char(random());
            const fs::path old = root / "old" / ("IMG_" + std::to_string(1000 + i) + "." + extensions[i % 3]);
            writeFile(old, bytes);
            PhotoRecord r;
            r.file_path = old.string();
            r.file_name = old.filename().string();
            // The extension is stored without its dot and in lower case: ".CR3" becomes "cr3". The
            // cast matters because tolower is undefined for negative values.
            std::string ext = fs::path(old).extension().string().substr(1);
            for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
            r.ext = ext;
            r.file_size = std::int64_t(size);
            // The photo is added while it is still in old/ and renamed just after, so the record
            // names a path that no longer exists, which is the case the search is for.
            if (!l->catalogue->addPhoto(r, &error)) std::abort();
            // Photo i goes to folder 2i: photo 0 to f0, photo 99 to f198. The odd folders receive
            // none.
            const fs::path folder = l->tree / ("f" + std::to_string(i * kFolders / kMoved));
            fs::create_directories(folder);
            fs::rename(old, folder / ("2024-06-01 " + std::to_string(i) + "." + extensions[i % 3]));
            moved.emplace_back(std::int64_t(size), extensions[i % 3]);
        }
        int written = kMoved;
        for (int f = 0; f < kFolders; ++f) {
            const fs::path folder = l->tree / ("f" + std::to_string(f));
            fs::create_directories(folder);
            // kMoved / kFolders is 100 / 200, which is 0 in integers, so a folder takes up to 100
            // new files. `written` starts at the 100 moved photos and stops the filling at 20,000:
            // f0 to f198 get 100 each, and f199 stays empty.
            for (int k = 0; written < kFolders * kFilesPerFolder && k < kFilesPerFolder - kMoved / kFolders; ++k) {
                const char* ext = extensions[random() % 6];
                std::size_t size = 500 + random() % 3000;
                // Ten folders, f0, f20 and so on to f180, hold a file with the exact size of a
                // moved photo but filled with 'z'. Size alone therefore cannot settle a match.
                if (k == 0 && f % 20 == 0) size = std::size_t(moved[std::size_t(f) % moved.size()].first);  // decoys
                writeFile(folder / ("DSC_" + std::to_string(f * 1000 + k) + "." + ext), std::string(size, 'z'));
                ++written;
            }
        }
        l->entries = l->catalogue->empreintesContenu();
        return l;
    }();
    return *lib;
}

// rchar counts the bytes this process got from read calls, those served from the page cache
// included, so it still grows when the tree is warm. Returns -1 when the line is not found.
long long bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

void BM_ChercherWarm(benchmark::State& state) {
    const Library& l = library();
    retrouver::chercher(l.entries, QString::fromStdString(l.tree.string()), nullptr);  // warm
    int reads = 0;
    // Installed after the warming search, so that its reads are not counted.
    retrouver::poserObservateurLectures([&](const QString&) { ++reads; });
    const long long before = bytesReadSoFar();
    retrouver::Recherche r;
    for (auto _ : state) r = retrouver::chercher(l.entries, QString::fromStdString(l.tree.string()), nullptr);
    const long long read = bytesReadSoFar() - before;
    // The observer holds a reference to the local `reads`, so it has to be removed before this
    // function returns.
    retrouver::poserObservateurLectures({});
    if (int(r.correspondances.size()) != kMoved) state.SkipWithError("not every photo was found");
    state.counters["files"] = r.fichiersExamines;
    state.counters["found"] = double(r.correspondances.size());
    state.counters["readsPerSearch"] = double(reads) / double(state.iterations());
    // The average size of a read: 100 reads and 6,553,600 bytes give 64 KiB. Without a read the
    // value is 0, which avoids a division by zero.
    state.counters["KiBPerRead"] = reads ? double(read) / reads / 1024 : 0;
}
BENCHMARK(BM_ChercherWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindListing(benchmark::State& state) {
    const Library& l = library();
    const std::string command = "find '" + l.tree.string() + "' -type f -printf '%s %p\\n' > /dev/null";
    if (std::system(command.c_str()) != 0) return state.SkipWithError("find failed");  // warm
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
        // The time is taken by hand around the whole command, start of the shell included, since
        // find works in a child process. The listing goes to /dev/null, so no terminal slows it.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FindListing)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_retrouver
