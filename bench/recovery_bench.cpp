// The recovery sets of a Lightroom import. Targets: fileIdentity of a cached
// 1 GiB file at least 1 GB/s and faster than the sha256sum tool on it (timed
// here as well); createRecoveryArchive of a 500 MB catalogue (copy, integrity
// check, three digests) at most 1.5 times cp followed by three sha256sum of
// the same file (timed here as well); the version 2 restore of that archive
// within 10 s on ext4 without reflinks.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/resources/resource_files.h"
#include "import/lightroom/look_recovery.h"
#include "import/lightroom/recovery_archive.h"
#include "import/lightroom/recovery_files.h"
#include "platform/clone_exclusive.h"
#include "tests/support/catalog_generator.h"

namespace banc_recovery {

namespace {

using vantorel::Catalog;
namespace fs = std::filesystem;
namespace ts = vantorel::testsupport;

// A folder on the disk's own file system (the catalogue test folders live in
// memory), removed at the end.
struct RecoveryBenchDisk {
    fs::path path;
    RecoveryBenchDisk() {
        std::string pattern = "/var/tmp/arl-recovery-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::exit(1);
        path = pattern;
    }
    ~RecoveryBenchDisk() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

struct RecoveryBenchFiles {
    RecoveryBenchDisk dir;
    std::string big = dir.file("gros.bin");
    std::string catalogue = dir.file("Atelier.vtcat");
    double catalogueMB = 0;

    RecoveryBenchFiles() {
        {
            std::ofstream f(big, std::ios::binary);
            std::vector<char> chunk(std::size_t(1) << 20);
            for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 2654435761u >> 24);
            for (int i = 0; i < 1024; ++i) f.write(chunk.data(), std::streamsize(chunk.size()));
        }
        ts::SyntheticLibrary shape;
        shape.maskPercent = 8;  // brings the file to about 500 MB
        std::string error;
        if (!ts::generateCatalog(catalogue, shape, &error)) {
            std::fprintf(stderr, "generation impossible : %s\n", error.c_str());
            std::exit(1);
        }
        catalogueMB = double(fs::file_size(catalogue)) / 1e6;
        ::setenv("ARL_LOOK_STORE_ROOT", dir.file("magasin").c_str(), 1);
    }
};

const RecoveryBenchFiles& recoveryFiles() {
    static const RecoveryBenchFiles files;
    return files;
}

void recoveryBenchWarm(const std::string& path) {
    const std::string c = "cat '" + path + "' > /dev/null";
    if (std::system(c.c_str()) != 0) std::fprintf(stderr, "lecture impossible\n");
}

void BM_FileIdentity1GiB(benchmark::State& state) {
    const auto& f = recoveryFiles();
    recoveryBenchWarm(f.big);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::lrcat::fileIdentity(f.big).sha256.data());
    state.counters["GB_per_s"] = benchmark::Counter(1.073741824 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FileIdentity1GiB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Sha256sum1GiB(benchmark::State& state) {
    const auto& f = recoveryFiles();
    recoveryBenchWarm(f.big);
    const std::string c = "sha256sum '" + f.big + "' > /dev/null";
    for (auto _ : state)
        if (std::system(c.c_str()) != 0) state.SkipWithError("sha256sum en echec");
    state.counters["GB_per_s"] = benchmark::Counter(1.073741824 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sha256sum1GiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void recoveryBenchRemoveArchives(const std::string& catalogue) {
    std::error_code ec;
    fs::remove_all(fs::path(catalogue).parent_path() / "Archives avant import Lightroom", ec);
}

void BM_CreateRecoveryArchive500MB(benchmark::State& state) {
    const auto& f = recoveryFiles();
    std::string error;
    auto cat = Catalog::open(f.catalogue, &error);
    if (!cat) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        if (vantorel::lrcat::createRecoveryArchive(*cat, "", &error).empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        recoveryBenchRemoveArchives(f.catalogue);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = f.catalogueMB;
}
BENCHMARK(BM_CreateRecoveryArchive500MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// cp of the same file, then sha256sum three times, process starts included.
void BM_CpThenThreeSha256sum500MB(benchmark::State& state) {
    const auto& f = recoveryFiles();
    const std::string copy = f.dir.file("copie-cp.vtcat");
    const std::string c = "cp '" + f.catalogue + "' '" + copy + "' && sha256sum '" + copy + "' '" + copy + "' '" +
                          copy + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(c.c_str()) != 0) state.SkipWithError("cp ou sha256sum en echec");
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CpThenThreeSha256sum500MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RestoreRecoveryArchive500MB(benchmark::State& state) {
    const auto& f = recoveryFiles();
    std::string error;
    auto cat = Catalog::open(f.catalogue, &error);
    if (!cat) return state.SkipWithError(error.c_str());
    const std::string archive = vantorel::lrcat::createRecoveryArchive(*cat, "", &error);
    if (archive.empty()) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        if (!vantorel::lrcat::restoreRecoveryArchive(*cat, archive, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    recoveryBenchRemoveArchives(f.catalogue);
}
BENCHMARK(BM_RestoreRecoveryArchive500MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The floor of the restore: the byte copy of the archive (no reflinks on
// ext4), its quick check and the catalogue's own restoreFromSnapshot, with
// none of the proofs around them.
void BM_RestoreFloor500MB(benchmark::State& state) {
    const auto& f = recoveryFiles();
    std::string error;
    auto cat = Catalog::open(f.catalogue, &error);
    if (!cat) return state.SkipWithError(error.c_str());
    const std::string archive = vantorel::lrcat::createRecoveryArchive(*cat, "", &error);
    if (archive.empty()) return state.SkipWithError(error.c_str());
    const std::string clone = f.dir.file("clone-plancher.vtcat");
    for (auto _ : state) {
        const std::string c = "cp '" + archive + "' '" + clone + "'";
        if (std::system(c.c_str()) != 0) return state.SkipWithError("cp en echec");
        auto snapshot = Catalog::openReadOnly(clone, &error);
        if (!snapshot || !snapshot->checkIntegrity() || !cat->restoreFromSnapshot(*snapshot, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        snapshot.reset();
        state.PauseTiming();
        fs::remove(clone);
        state.ResumeTiming();
    }
    recoveryBenchRemoveArchives(f.catalogue);
}
BENCHMARK(BM_RestoreFloor500MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The restore's steps one by one, each a counter in seconds: cp of the
// archive, our copy digesting what it copies, one whole-file identity, the
// integrity check, the develop states and their references, and the
// catalogue's restoreFromSnapshot. The restore runs the first identity, the
// copy, the longer of the check and the states, two rounds of two identities
// side by side, then the restore.
void BM_RestoreSteps500MB(benchmark::State& state) {
    const auto& f = recoveryFiles();
    std::string error;
    auto cat = Catalog::open(f.catalogue, &error);
    if (!cat) return state.SkipWithError(error.c_str());
    const std::string archive = vantorel::lrcat::createRecoveryArchive(*cat, "", &error);
    if (archive.empty()) return state.SkipWithError(error.c_str());
    const std::string copie = f.dir.file("etapes-cp.vtcat");
    const std::string clone = f.dir.file("etapes-clone.vtcat");
    double cp = 0, copieEmpreinte = 0, identite = 0, integrite = 0, etats = 0, restauration = 0;
    auto chrono = [](double& total, auto&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        chrono(cp, [&] {
            const std::string c = "cp '" + archive + "' '" + copie + "'";
            if (std::system(c.c_str()) != 0) state.SkipWithError("cp en echec");
        });
        chrono(copieEmpreinte, [&] {
            vantorel::resources::Sha256Stream h;
            if (!vantorel::platform::cloneOrCopyExclusive(archive, clone, &error,
                                                          [&](const char* d, std::size_t n) { h.update(d, n); }))
                state.SkipWithError(error.c_str());
            benchmark::DoNotOptimize(h.hex());
        });
        chrono(identite, [&] { benchmark::DoNotOptimize(vantorel::lrcat::fileIdentity(archive).sha256.data()); });
        auto snapshot = Catalog::openReadOnly(clone, &error);
        if (!snapshot) return state.SkipWithError(error.c_str());
        chrono(integrite, [&] {
            if (!snapshot->checkIntegrity()) state.SkipWithError("controle en echec");
        });
        chrono(etats, [&] {
            const auto states = snapshot->developStatesForImport(&error);
            nlohmann::json entries = nlohmann::json::array();
            std::vector<std::string> outside;
            benchmark::DoNotOptimize(vantorel::lrcat::collectStateReferences(states, &entries, false, &outside).size());
        });
        chrono(restauration, [&] {
            if (!cat->restoreFromSnapshot(*snapshot, &error)) state.SkipWithError(error.c_str());
        });
        snapshot.reset();
        state.PauseTiming();
        fs::remove(copie);
        fs::remove(clone);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["cp_s"] = cp / n;
    state.counters["copy_digest_s"] = copieEmpreinte / n;
    state.counters["identity_s"] = identite / n;
    state.counters["integrity_s"] = integrite / n;
    state.counters["states_s"] = etats / n;
    state.counters["restore_s"] = restauration / n;
    recoveryBenchRemoveArchives(f.catalogue);
}
BENCHMARK(BM_RestoreSteps500MB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_recovery
