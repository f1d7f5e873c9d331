// Whole-catalogue copies on the generated 100,000-photo library (default
// shape: 200 folders, 30 % of photos with a develop text, 5 % with brush
// masks). Targets: backupTo at least as fast as the sqlite3 shell's .backup of
// the same file (timed here as well), the logical digest at least 100 MB/s of
// catalogue with flat memory, repair at least 50,000 rows/s.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace banc_catalog_backup {

namespace {

using vantorel::Catalog;
namespace ts = vantorel::testsupport;

// Declaration order matters: path is initialised from dir, so dir has to come first. A failed
// generation ends the process, since every benchmark here reads this file.
struct BackupBenchLibrary {
    ts::TempDir dir;
    std::string path = dir.file("bibliotheque-100k.vtcat");
    double megabytes = 0;
    BackupBenchLibrary() {
        std::string error;
        if (!ts::generateCatalog(path, ts::SyntheticLibrary{}, &error)) {
            std::fprintf(stderr, "generation impossible : %s\n", error.c_str());
            std::exit(1);
        }
        megabytes = double(std::filesystem::file_size(path)) / 1e6;
    }
};

// Generated on the first call, outside any timing loop, then shared by all the benchmarks of the
// process. They write their copies beside it under other names and leave the source in place.
const BackupBenchLibrary& backupLibrary() {
    static const BackupBenchLibrary lib;
    return lib;
}

void backupBenchRemove(const std::string& path) {
    std::error_code ec;
    // SQLite may leave these side files next to a database. The error_code overload makes a
    // missing one harmless instead of throwing.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix, ec);
}

// Peak resident set in kB (VmHWM); clearing it first makes it the peak of
// what follows only.
long backupBenchPeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The offset 6 skips "VmHWM:"; strtol then passes over the blanks and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

void backupBenchClearPeak() {
    std::ofstream refs("/proc/self/clear_refs");
    // On Linux, writing 5 here resets the peak to the current resident size. The stream is flushed
    // when it closes at the end of the function, so the next reading sees the reset.
    refs << "5";
}

void BM_BackupTo100k(benchmark::State& state) {
    const BackupBenchLibrary& lib = backupLibrary();
    std::string error;
    auto cat = Catalog::open(lib.path, &error);
    if (!cat) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string dest = lib.dir.file("archive.vtcat");
    for (auto _ : state) {
        if (!cat->backupTo(dest, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        // Each pass must start without a destination file, and the deletion is kept out of the
        // measured time.
        backupBenchRemove(dest);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = lib.megabytes;
    // kIsRate divides the total by the elapsed time: 5 copies of a 200 MB file in 2 s would show
    // 500 MB/s.
    state.counters["MB_per_s"] =
        benchmark::Counter(lib.megabytes * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BackupTo100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Debian's sqlite3 shell on the same file, process start included.
void BM_Sqlite3ShellBackup100k(benchmark::State& state) {
    const BackupBenchLibrary& lib = backupLibrary();
    const std::string dest = lib.dir.file("archive-shell.vtcat");
    // The outer double quotes hand .backup and its single-quoted destination to sqlite3 as one
    // argument.
    const std::string command = "sqlite3 '" + lib.path + "' \".backup '" + dest + "'\"";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sqlite3 .backup en echec");
            break;
        }
        state.PauseTiming();
        backupBenchRemove(dest);
        state.ResumeTiming();
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(lib.megabytes * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time is essential here: the copy runs in a child process, whose work the benchmark's own
// CPU time would not show.
BENCHMARK(BM_Sqlite3ShellBackup100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_LogicalDigest100k(benchmark::State& state) {
    const BackupBenchLibrary& lib = backupLibrary();
    auto cat = Catalog::openReadOnly(lib.path);
    if (!cat) {
        state.SkipWithError("ouverture impossible");
        return;
    }
    // Cleared after the catalogue is open, so the cost of opening it counts in the starting level
    // and not as growth due to the digest.
    backupBenchClearPeak();
    const long before = backupBenchPeakKb();
    for (auto _ : state) {
        std::string error;
        const std::string digest = cat->logicalDataDigest(&error);
        // An empty digest is the failure signal; the reason is in error.
        if (digest.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(digest.data());
    }
    // Read after the last pass, so it is the highest level reached over all of them.
    const long after = backupBenchPeakKb();
    state.counters["MB_per_s"] =
        benchmark::Counter(lib.megabytes * double(state.iterations()), benchmark::Counter::kIsRate);
    // VmHWM is in units of 1024 bytes, so this gives binary megabytes, whereas the catalogue size
    // above is counted in millions of bytes.
    state.counters["peak_before_MB"] = double(before) / 1024.0;
    state.counters["peak_after_MB"] = double(after) / 1024.0;
}
BENCHMARK(BM_LogicalDigest100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Repair100k(benchmark::State& state) {
    const BackupBenchLibrary& lib = backupLibrary();
    auto cat = Catalog::openReadOnly(lib.path);
    if (!cat) {
        state.SkipWithError("ouverture impossible");
        return;
    }
    const std::string dest = lib.dir.file("repare.vtcat");
    std::int64_t rows = 0;
    for (auto _ : state) {
        std::string error;
        const vantorel::RepairReport report = cat->repairTo(dest, &error);
        // A pass counts only if the report finds the integrity good and no error text was set.
        if (!report.integrityOk || !error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Summed from the reports, so the rate reflects rows actually copied and not an assumed
        // library size.
        rows += report.rowsCopied;
        state.PauseTiming();
        backupBenchRemove(dest);
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Repair100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_catalog_backup
