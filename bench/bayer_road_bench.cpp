// The program's own Bayer road on a 24 MP DNG against LibRaw's dcraw_emu on
// the same file: the whole road (unpack, gains, Menon, highlight
// reconstruction, matrix), the mosaic's unpack read in place or by LibRaw,
// the self-test's road (the same plus the display conversion, with or
// without the 16-bit image) against `dcraw_emu -T`, the Menon demosaic
// alone, and the peak resident memory of one decode in a child process. The DNG is the file named
// by ARL_BENCH_DNG (a photo through ../shared/tools/make-dng) or else one
// this benchmark writes: texture, edges and noise, not smooth gradients.
// Run pinned (taskset -c 0-7, taskset -c 0,1): the road's threads follow the
// affinity mask and dcraw_emu inherits it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/decode/raw/bayer/bayer_mosaic.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/raw/bayer/demosaic_menon.h"
#include "engine/compute/diag_export.h"
#include "engine/render/display_srgb.h"
#include "tests/engine/decode/dng_writer.h"

extern char** environ;

namespace banc_bayer_road {

namespace {

constexpr int kBayerLargeur = 6000;
constexpr int kBayerHauteur = 4000;

const std::string& bayerBenchDng() {
    static const std::string chemin = [] {
        if (const char* e = std::getenv("ARL_BENCH_DNG"); e != nullptr && *e != 0) return std::string(e);
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("arl-bayer-bench-" + std::to_string(::getpid()) + ".dng"))
                                  .string();
        vantorel::testdng::Dng d;
        d.width = kBayerLargeur;
        d.height = kBayerHauteur;
        d.sample = [](int x, int y, int) {
            uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
            h ^= h >> 15;
            const double t = 0.5 + 0.25 * std::sin(0.37 * x + 0.11 * y) * std::cos(0.05 * y) +
                             ((x / 97 + y / 61) % 2 ? 0.2 : -0.2);
            const int v = 512 + int(t * 12000) + int(h % 64);
            return uint16_t(std::min(v, 16383));
        };
        vantorel::testdng::write(p, d);
        std::atexit([] { std::filesystem::remove(bayerBenchDng()); });
        return p;
    }();
    return chemin;
}

vantorel::DecodeOptions bayerBenchOptions(bool lateralCa) {
    vantorel::DecodeOptions o;
    o.halfSize = false;
    o.useCameraWb = true;
    o.demosaic = vantorel::DecodeOptions::Menon;
    o.primaries = vantorel::DecodeOptions::SRGB;
    o.highlightRecovery = true;
    o.lateralCa = lateralCa;
    return o;
}

int bayerBenchCoeurs() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

// The own road, checking once that it did not decline (a decline would time
// LibRaw's road instead).
void BM_OwnBayerRoad24MP(benchmark::State& state) {
    const std::string& chemin = bayerBenchDng();
    if (!vantorel::unpackBayerMosaic(chemin, nullptr)) {
        state.SkipWithError("la voie bayer refuse le fichier");
        return;
    }
    const auto o = bayerBenchOptions(state.range(0) != 0);
    // With ARL_DIAG_EXPORT=1 the road's stage timings go to standard error.
    vantorel::diag::detail::photoCourante() = "banc";
    for (auto _ : state) {
        std::string erreur;
        auto image = vantorel::RawDecoder::decode(chemin, o, &erreur);
        if (!image) state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(image);
    }
    vantorel::diag::detail::photoCourante().clear();
    state.counters["coeurs"] = bayerBenchCoeurs();
    state.SetItemsProcessed(state.iterations() * int64_t(kBayerLargeur) * kBayerHauteur);
}
BENCHMARK(BM_OwnBayerRoad24MP)->ArgName("ca")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The normalised mosaic alone: uncompressed 16-bit data read in place by the
// row pool (1), or through LibRaw's unpack on one thread (0).
void BM_BayerMosaicUnpack24MP(benchmark::State& state) {
    const std::string& chemin = bayerBenchDng();
    const bool direct = state.range(0) != 0;
    if (direct && !vantorel::bayerDirectReadApplies(chemin)) {
        state.SkipWithError("donnees non lisibles en place");
        return;
    }
    for (auto _ : state) {
        std::string erreur;
        auto m = vantorel::unpackBayerMosaic(chemin, &erreur, {.directRead = direct});
        if (!m) state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(m);
    }
    state.counters["coeurs"] = bayerBenchCoeurs();
    state.SetItemsProcessed(state.iterations() * int64_t(kBayerLargeur) * kBayerHauteur);
}
BENCHMARK(BM_BayerMosaicUnpack24MP)->ArgName("direct")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The quick first picture of an opening: the samples read in place and
// binned to a long side of at least 2560 pixels, beside LibRaw's half-size
// decode that the first render otherwise waits for.
void BM_QuickDisplay24MP(benchmark::State& state) {
    const std::string& chemin = bayerBenchDng();
    for (auto _ : state) {
        auto image = vantorel::RawDecoder::quickDisplay(chemin, 2560);
        if (!image) state.SkipWithError("pas d'image rapide");
        benchmark::DoNotOptimize(image);
    }
    state.counters["coeurs"] = bayerBenchCoeurs();
}
BENCHMARK(BM_QuickDisplay24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Peak resident memory of one own-road decode, in a child process.
void BM_OwnBayerRoadPeakMemory(benchmark::State& state) {
    const std::string& chemin = bayerBenchDng();
    const bool ca = state.range(0) != 0;
    long maxKo = 0;
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            auto image = vantorel::RawDecoder::decode(chemin, bayerBenchOptions(ca), nullptr);
            _exit(image ? 0 : 1);
        }
        int statut = 0;
        struct rusage usage {};
        if (pid < 0 || wait4(pid, &statut, 0, &usage) < 0 || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            state.SkipWithError("decodage en echec");
            break;
        }
        maxKo = std::max(maxKo, usage.ru_maxrss);
    }
    state.counters["pic_Mo"] = double(maxKo) / 1024.0;
}
// First, while the benchmark process holds no image of its own.
BENCHMARK(BM_OwnBayerRoadPeakMemory)->ArgName("ca")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The self-test's road, no PNG: the display bytes made from the own road's
// rows (1), or the 16-bit image then its display conversion (0).
void BM_SelfTestRoad24MP(benchmark::State& state) {
    const std::string& chemin = bayerBenchDng();
    const auto o = bayerBenchOptions(false);
    const bool lignes = state.range(0) != 0;
    for (auto _ : state) {
        if (lignes) {
            auto affichage = vantorel::RawDecoder::decodeDisplay8(chemin, o);
            if (!affichage) state.SkipWithError("la voie bayer refuse le fichier");
            benchmark::DoNotOptimize(affichage);
            continue;
        }
        auto image = vantorel::RawDecoder::decode(chemin, o, nullptr);
        if (!image) state.SkipWithError("decodage en echec");
        auto octets = vantorel::engine::linearSrgbToDisplay8(*image);
        benchmark::DoNotOptimize(octets);
    }
    state.counters["coeurs"] = bayerBenchCoeurs();
}
BENCHMARK(BM_SelfTestRoad24MP)->ArgName("lignes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void bayerBenchSpawn(benchmark::State& state, std::vector<const char*> argv) {
    argv.push_back(nullptr);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        int statut = 0;
        if (rc != 0 || waitpid(pid, &statut, 0) < 0 || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            state.SkipWithError("dcraw_emu absent ou en echec (paquet libraw-bin)");
            break;
        }
    }
    state.counters["coeurs"] = bayerBenchCoeurs();
}

// dcraw_emu with AHD, camera white balance, linear 16-bit sRGB, to stdout.
void BM_DcrawEmuAhd24MP(benchmark::State& state) {
    bayerBenchSpawn(state, {"dcraw_emu", "-w", "-q", "3", "-4", "-o", "1", "-Z", "-", bayerBenchDng().c_str()});
}
BENCHMARK(BM_DcrawEmuAhd24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// dcraw_emu -T: its default 8-bit road written as TIFF, to stdout.
void BM_DcrawEmuTiff24MP(benchmark::State& state) {
    bayerBenchSpawn(state, {"dcraw_emu", "-T", "-Z", "-", bayerBenchDng().c_str()});
}
BENCHMARK(BM_DcrawEmuTiff24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The demosaic alone on the gained mosaic, with 1, 2 or all threads of the
// affinity mask (0).
void BM_MenonPlanar24MP(benchmark::State& state) {
    static const std::vector<float> mosaique = [] {
        auto m = vantorel::unpackBayerMosaic(bayerBenchDng(), nullptr);
        return m ? std::vector<float>(m->data.begin(), m->data.end()) : std::vector<float>();
    }();
    if (mosaique.empty()) {
        state.SkipWithError("mosaique illisible");
        return;
    }
    const size_t n = mosaique.size();
    std::vector<float> r(n), g(n), b(n);
    vantorel::engine::demosaic::MenonOptions o;
    o.threads = int(state.range(0));
    for (auto _ : state) {
        vantorel::engine::demosaic::demosaicMenon2007Planar(mosaique.data(), kBayerLargeur, kBayerHauteur,
                                                            vantorel::engine::demosaic::RGGB, o, r.data(), g.data(),
                                                            b.data());
        benchmark::ClobberMemory();
    }
    state.counters["coeurs"] = o.threads > 0 ? o.threads : bayerBenchCoeurs();
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_MenonPlanar24MP)->ArgName("fils")->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_bayer_road
