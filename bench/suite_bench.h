#pragma once
// Put before every bench file of a suite (see CMakeLists.txt): the file's
// main() is compiled under a name of its own and its benchmarks are held
// back, so that the suite runs one bench file at a time, as its own program
// did, with only that file's benchmarks.

#include <benchmark/benchmark.h>

#ifndef ARL_BENCH_NOM
#error "ARL_BENCH_NOM: the bench file's name, given by bench/CMakeLists.txt"
#endif

namespace arlbench::suite {

// Keeps `banc` for the bench file `fichier`; returns it, so that the
// settings chained after BENCHMARK() still reach it.
benchmark::internal::Benchmark* differer(const char* fichier, benchmark::internal::Benchmark* banc);
// Records the main() of the bench file `fichier`.
bool inscrireMain(const char* fichier, int (*principal)(int, char**));

}  // namespace arlbench::suite

namespace benchmark::internal {
// What BENCHMARK() and its kin call in place of RegisterBenchmarkInternal.
[[maybe_unused]] static Benchmark* arlDifferer(Benchmark* banc) {
    return ::arlbench::suite::differer(ARL_BENCH_NOM, banc);
}
}  // namespace benchmark::internal

// The registration macros of benchmark.h name RegisterBenchmarkInternal when
// they are used, below: they hold the benchmark back instead.
// benchmark::RegisterBenchmark(), called while the file's main runs,
// registers at once, for that run.
#define RegisterBenchmarkInternal arlDifferer

// `main` is a macro for this file (its name in the suite).
int main(int, char**);
namespace {
[[maybe_unused]] const bool arlMainInscrit = ::arlbench::suite::inscrireMain(ARL_BENCH_NOM, &main);
}
