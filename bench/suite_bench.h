#pragma once
// Forced before every bench file of a suite (the end of the suite's
// precompiled header, or -include; see CMakeLists.txt), so that the suite
// runs one bench file at a time, as its own program did, with only that
// file's benchmarks: the file's benchmarks are held back under its name (bench/<name>_bench.cpp, from
// __FILE__ where they are declared), and its main() becomes a function of the
// file recorded under the same name. A name or a `main` defined per file on
// the command line would void the precompiled header: hence __FILE__.

#include <benchmark/benchmark.h>

namespace benchmark::internal {
// Keeps `banc` for the bench file whose path is `fichier`; returns it, so
// that the settings chained after BENCHMARK() still reach it.
Benchmark* arlDifferer(const char* fichier, Benchmark* banc);
}  // namespace benchmark::internal

namespace arlbench::suite {
// Records the main() of the bench file whose path is `fichier`.
bool inscrireMain(const char* fichier, int (*principal)(int, char**));
}  // namespace arlbench::suite

// The registration macros of benchmark.h name RegisterBenchmarkInternal when
// they are used, in the bench file: they hold the benchmark back instead.
// benchmark::RegisterBenchmark(), called while the file's main runs,
// registers at once, for that run.
#define RegisterBenchmarkInternal(banc) arlDifferer(__FILE__, banc)

// `int main(int argc, char** argv) {...}` declares the file's own
// arlMainFichier (internal linkage, from this first declaration) and records it.
static int arlMainFichier(int, char**);
#define main(...)                                                                                            \
    arlMainFichier(__VA_ARGS__);                                                                             \
    namespace {                                                                                              \
    [[maybe_unused]] const bool arlMainInscrit = ::arlbench::suite::inscrireMain(__FILE__, &arlMainFichier); \
    }                                                                                                        \
    int arlMainFichier(__VA_ARGS__)

// benchmark.h's own, whose closing declaration of main would record it twice.
#undef BENCHMARK_MAIN
#define BENCHMARK_MAIN()                                                \
    int main(int argc, char** argv) {                                   \
        char arg0_default[] = "benchmark";                              \
        char* args_default = arg0_default;                              \
        if (!argv) {                                                    \
            argc = 1;                                                   \
            argv = &args_default;                                       \
        }                                                               \
        ::benchmark::Initialize(&argc, argv);                           \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        ::benchmark::RunSpecifiedBenchmarks();                          \
        ::benchmark::Shutdown();                                        \
        return 0;                                                       \
    }                                                                   \
    static_assert(true)
