// Extraction of a zipped Lightroom backup of 500 MB, beside unzip in the same
// run, two cores:
//   taskset -c 0,1 build/bench/arl_bench_import lrcat_zip
// The catalogue: the real test catalogue's pages repeated with a counter in
// each 4 KiB block (it compresses as a catalogue does), zipped by Debian's
// zip at its default level. Target: the extraction at least 0.7x as fast as
// "unzip -p <zip> > /dev/null" (which writes nothing to disk; ours writes the
// file and keeps it until the copy goes).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "import/lrcat_zip_copie.h"

namespace banc_lrcat_zip {

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kTaille = 500u << 20;

struct Banc {
    fs::path dossier, zip;
    Banc() {
        std::string m = (fs::temp_directory_path() / "arl-bench-lrzip-XXXXXX").string();
        if (!::mkdtemp(m.data())) std::exit(1);
        dossier = m;
        std::ifstream in(fs::path(ARL_BENCH_TESTDATA) / "catalogs" / "lrcat5_test_catalog_1.lrcat", std::ios::binary);
        const std::string reel((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (reel.empty()) std::exit(1);
        {
            std::ofstream out(dossier / "Catalogue.lrcat", std::ios::binary);
            std::string bloc;
            for (std::size_t ecrit = 0, n = 0; ecrit < kTaille; ecrit += 4096, ++n) {
                bloc.assign(reel, (n * 4096) % (reel.size() - 4096), 4096);
                std::snprintf(bloc.data(), 16, "%015zu", n);
                out.write(bloc.data(), 4096);
            }
        }
        zip = dossier / "Catalogue.zip";
        const std::string c = "cd '" + dossier.string() + "' && zip -q Catalogue.zip Catalogue.lrcat && rm Catalogue.lrcat";
        if (std::system(c.c_str()) != 0) std::exit(1);
    }
    ~Banc() {
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

void BM_ExtraireSauvegarde500Mo(benchmark::State& state) {
    Banc& b = banc();
    for (auto _ : state) {
        QString erreur;
        auto copie = vantorel::LrcatZipCopie::extraire(QString::fromStdString(b.zip.string()), &erreur,
                                                       QString::fromStdString((b.dossier / "racine").string()));
        if (!copie) {
            state.SkipWithError(erreur.toStdString().c_str());
            return;
        }
        state.PauseTiming();
        copie.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kTaille));
}
BENCHMARK(BM_ExtraireSauvegarde500Mo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_UnzipP500Mo(benchmark::State& state) {
    Banc& b = banc();
    const std::string c = "unzip -p '" + b.zip.string() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(c.c_str()) != 0) state.SkipWithError("unzip");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kTaille));
}
BENCHMARK(BM_UnzipP500Mo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_lrcat_zip
