// Decoding benchmarks: a 24 MP RAW through LibRaw against LibRaw's own
// dcraw_emu on the same file with the same demosaic (AHD), and a 24 MP 8-bit
// rendered picture into the linear working space on two cores, the file
// decoding itself aside.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lcms2.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "tests/engine/decode/dng_writer.h"

extern char** environ;

namespace banc_decode {

namespace {

constexpr int kLargeur = 6000;
constexpr int kHauteur = 4000;

// A 6000 x 4000 14-bit RGGB DNG with noise over soft gradients, written once.
const std::string& decodeBenchDng() {
    static const std::string chemin = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("arl-decode-bench-" + std::to_string(::getpid()) + ".dng"))
                .string();
        vantorel::testdng::Dng d;
        d.width = kLargeur;
        d.height = kHauteur;
        d.sample = [](int x, int y, int) {
            uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
            h ^= h >> 15;
            const int base = 1500 + (x * 9000 / kLargeur) + (y * 4000 / kHauteur);
            return uint16_t(512 + base + int(h % 300));
        };
        vantorel::testdng::write(p, d);
        std::atexit([] { std::filesystem::remove(decodeBenchDng()); });
        return p;
    }();
    return chemin;
}

void BM_RawDecodeAhd24MP(benchmark::State& state) {
    const std::string& chemin = decodeBenchDng();
    vantorel::DecodeOptions o;
    o.halfSize = false;
    o.useCameraWb = true;
    o.demosaic = vantorel::DecodeOptions::Ahd;
    o.primaries = vantorel::DecodeOptions::SRGB;
    for (auto _ : state) {
        std::string erreur;
        auto image = vantorel::RawDecoder::decode(chemin, o, &erreur);
        if (!image) state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLargeur) * kHauteur);
}
BENCHMARK(BM_RawDecodeAhd24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Runs dcraw_emu with `argv` once per iteration, its output to /dev/null.
void decodeBenchDcrawEmu(benchmark::State& state, const char* const* argv) {
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "dcraw_emu", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        int statut = 0;
        if (rc != 0 || waitpid(pid, &statut, 0) < 0 || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) {
            state.SkipWithError("dcraw_emu absent ou en echec (paquet libraw-bin)");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLargeur) * kHauteur);
}

// LibRaw's dcraw_emu on the same file, same settings: camera white balance,
// AHD, linear 16-bit sRGB without brightening, written to /dev/null.
void BM_DcrawEmuAhd24MP(benchmark::State& state) {
    const std::string& chemin = decodeBenchDng();
    const char* argv[] = {"dcraw_emu", "-w", "-q", "3", "-4", "-o", "1", "-Z", "-", chemin.c_str(), nullptr};
    decodeBenchDcrawEmu(state, argv);
}
BENCHMARK(BM_DcrawEmuAhd24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The half-size decode a develop view's opening starts from (the base its
// first render draws): camera white balance, linear 16-bit sRGB, highlight
// reconstruction; beside dcraw_emu's half-size decode of the same file.
void BM_RawDecodeDemiTaille24MP(benchmark::State& state) {
    const std::string& chemin = decodeBenchDng();
    vantorel::DecodeOptions o;
    o.halfSize = true;
    o.useCameraWb = true;
    o.primaries = vantorel::DecodeOptions::SRGB;
    o.highlightRecovery = true;
    for (auto _ : state) {
        std::string erreur;
        auto image = vantorel::RawDecoder::decode(chemin, o, &erreur);
        if (!image) state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLargeur) * kHauteur);
}
BENCHMARK(BM_RawDecodeDemiTaille24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DcrawEmuDemiTaille24MP(benchmark::State& state) {
    const std::string& chemin = decodeBenchDng();
    const char* argv[] = {"dcraw_emu", "-h", "-w", "-4", "-o", "1", "-Z", "-", chemin.c_str(), nullptr};
    decodeBenchDcrawEmu(state, argv);
}
BENCHMARK(BM_DcrawEmuDemiTaille24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

vantorel::ImageLue decodeBenchPicture() {
    vantorel::ImageLue img;
    img.width = kLargeur;
    img.height = kHauteur;
    img.modele = vantorel::ImageLue::Rvb;
    img.bits = 8;
    img.octets.resize(size_t(kLargeur) * kHauteur * 3);
    uint32_t h = 12345;
    for (auto& v : img.octets) {
        h = h * 1664525u + 1013904223u;
        v = uint8_t(h >> 24);
    }
    return img;
}

// Display P3 with the sRGB curve, as phones embed it.
std::vector<uint8_t> decodeBenchDisplayP3() {
    const cmsCIExyY blanc{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaires{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const double parametres[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* courbe = cmsBuildParametricToneCurve(nullptr, 4, parametres);
    cmsToneCurve* courbes[3] = {courbe, courbe, courbe};
    cmsHPROFILE p = cmsCreateRGBProfile(&blanc, &primaires, courbes);
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    std::vector<uint8_t> octets(n);
    cmsSaveProfileToMem(p, octets.data(), &n);
    cmsCloseProfile(p);
    cmsFreeToneCurve(courbe);
    return octets;
}

// Confines the process to two processors for the scope; the bands of the
// interpretation follow the affinity mask.
class DeuxCoeurs {
public:
    DeuxCoeurs() {
        sched_getaffinity(0, sizeof avant_, &avant_);
        cpu_set_t deux;
        CPU_ZERO(&deux);
        int pris = 0;
        for (int c = 0; c < CPU_SETSIZE && pris < 2; ++c)
            if (CPU_ISSET(c, &avant_)) {
                CPU_SET(c, &deux);
                ++pris;
            }
        sched_setaffinity(0, sizeof deux, &deux);
    }
    ~DeuxCoeurs() { sched_setaffinity(0, sizeof avant_, &avant_); }

private:
    cpu_set_t avant_;
};

void decodeBenchInterpretation(benchmark::State& state, bool avecProfil) {
    vantorel::ImageLue img = decodeBenchPicture();
    if (avecProfil) {
        img.espace = vantorel::ImageLue::Icc;
        img.icc = decodeBenchDisplayP3();
    }
    DeuxCoeurs deux;
    for (auto _ : state) {
        std::string erreur;
        auto r = vantorel::interpreterImageRendue(img, vantorel::engine::PrimairesSortie::Srgb, {}, &erreur);
        if (!r) state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLargeur) * kHauteur);
}

void BM_RenduSrgbTable24MP2Coeurs(benchmark::State& state) { decodeBenchInterpretation(state, false); }
BENCHMARK(BM_RenduSrgbTable24MP2Coeurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenduDisplayP3Courbes24MP2Coeurs(benchmark::State& state) { decodeBenchInterpretation(state, true); }
BENCHMARK(BM_RenduDisplayP3Courbes24MP2Coeurs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_decode
