// Digests of resource files and originals: SHA-256 through OpenSSL on a
// large buffer, the quick content fingerprint and the streaming fingerprint
// of a large file.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "catalog/quick_fingerprint.h"
#include "catalog/resources/resource_files.h"

namespace banc_digest {

namespace {

// Fills n bytes from a fixed-seed xorshift generator, keeping the low byte of each state, so every
// run hashes the same data. The seed must not be zero, because xorshift would then yield zeros
// forever.
std::string benchBuffer(std::size_t n) {
    std::string s(n, '\0');
    uint64_t x = 0x9e3779b97f4a7c15ULL;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        s[i] = char(x);
    }
    return s;
}

// A 256 MiB file in a temporary folder, written once for all benchmarks.
const std::string& benchLargeFile() {
    // The static initialiser runs on the first call only. Both file benchmarks call this before
    // their loop, so the write is never timed, and the stream is closed when the lambda returns,
    // before a reader opens the file.
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "arl-digest-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (!::mkdtemp(pattern.data())) std::abort();
        const std::string file = pattern + "/large.raw";
        // One 16 MiB block written 16 times gives the 256 MiB while holding only one block in
        // memory.
        const std::string block = benchBuffer(std::size_t(16) << 20);
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 16; ++i) out.write(block.data(), std::streamsize(block.size()));
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ec);
        });
        return file;
    }();
    return path;
}

void BM_Sha256(benchmark::State& state) {
    const std::string data = benchBuffer(std::size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::resources::sha256(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(64 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// The buffer has the size of the second BM_Sha256 argument, 2 MiB, so the two rates can be
// compared directly.
void BM_Fnv64(benchmark::State& state) {
    const std::string data = benchBuffer(std::size_t(2) << 20);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::resources::fnv64(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Fnv64)->Unit(benchmark::kMillisecond);

// Reports time per call and no byte rate, unlike the streaming benchmark on the same file.
void BM_QuickFingerprintLargeFile(benchmark::State& state) {
    const std::string& file = benchLargeFile();
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::catalog_empreinte::empreinteRapide(file));
}
BENCHMARK(BM_QuickFingerprintLargeFile)->Unit(benchmark::kMicrosecond);

void BM_StreamingFingerprintLargeFile(benchmark::State& state) {
    const std::string& file = benchLargeFile();
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::resources::fingerprint(file));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(file)));
}
BENCHMARK(BM_StreamingFingerprintLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_digest
