#pragma once
// Forced before the bench files of a suite (the end of the suite's
// precompiled header, or -include; see CMakeLists.txt), so that the suite
// runs one bench file at a time, as its own program did, with only that
// file's benchmarks: the file's benchmarks are held back under its name (bench/<name>_bench.cpp, from
// __FILE__ where they are declared), and its main() becomes a function of the
// file recorded under the same name. A name or a `main` defined per file on
// the command line would void the precompiled header: hence __FILE__.
// Several bench files share a unity unit: each keeps its code in a namespace
// of its own, banc_<name>.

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

// `int main(int argc, char** argv) {...}` becomes the file's own function,
// of internal linkage, and records it: the leading `int` opens a harmless
// typedef. In a unity unit CMake defines ARL_BENCH_FICHIER, unique to each
// file, before the file: several files' functions then differ by name.
#define ARL_BENCH_COLLER2(a, b) a##b
#define ARL_BENCH_COLLER(a, b) ARL_BENCH_COLLER2(a, b)
#define ARL_BENCH_MAIN_FICHIER ARL_BENCH_COLLER(arlMainFichier_, ARL_BENCH_FICHIER)
#define main(...)                                                                            \
    typedef arlEntierMain;                                                                   \
    static int ARL_BENCH_MAIN_FICHIER(__VA_ARGS__);                                          \
    namespace {                                                                              \
    [[maybe_unused]] const bool ARL_BENCH_COLLER(arlMainInscrit_, ARL_BENCH_FICHIER) =       \
        ::arlbench::suite::inscrireMain(__FILE__, &ARL_BENCH_MAIN_FICHIER);                  \
    }                                                                                        \
    static int ARL_BENCH_MAIN_FICHIER(__VA_ARGS__)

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
