// The camera-matched rendering stages on a 6000 × 4000 working image, with a
// profile that carries a 72 × 5 × 5 hue/saturation table, an 84-term exports
// polynomial, a residual field, channel gains and a fine calibration; and the
// user's road on the 24 MP DNG named by ARL_BENCH_DNG (a photo through
// ../shared/tools/make-dng): a version-13 render alone, decode plus render,
// against darktable-cli exporting the same file to JPEG. Run pinned (taskset -c 0,1):
// the render's threads and the spawned peer follow the affinity mask.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/ops/camera/camera_profile_fit.h"
#include "engine/ops/camera/camera_rendering_stages.h"
#include "engine/ops/camera/camera_rendering_state.h"
#include "engine/ops/camera/fine_calibration.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"

// Times the rendering stages one by one and chained on in-memory images, then whole renders and an
// external converter on a real file. One synthetic profile, built on first use, feeds them: the
// stage benchmarks read its prepared states, the render benchmarks the same numbers as JSON text.
// The source images are shared and constant, so mesurer hands each pass a fresh copy and keeps the
// copying off the clock. The benchmarks on a real file skip themselves when the environment names
// none. environ is declared here because the spawned converter inherits it.
extern char** environ;

namespace banc_camera_stages {

namespace {

using nlohmann::json;
using namespace vantorel::engine;
using namespace vantorel::engine::ops;

// Both the synthetic image and the reported rate use these sizes (24 MP a pass), so changing them
// here keeps the two in step.
constexpr int kW = 6000;
constexpr int kH = 4000;

// The 1521 entries are the product of the shape, 9 × 13 × 13, so the loop bound and the shape must
// change together. With the given origin and step, the axes run from 0 to 100 and twice from -96
// to 96. The deltas are small and cyclic: entry 10 gives (0, -0.8, 0).
json champStages() {
    json delta = json::array();
    for (int i = 0; i < 1521; ++i) delta.push_back({(i % 7) * 0.5 - 1.5, (i % 5) * 0.4 - 0.8, (i % 3) * 0.3 - 0.3});
    return json{{"format", "ardelune-exports-residuel-lab-v1"}, {"model", "X"}, {"shape", {9, 13, 13}},
                {"origin", {0, -96, -96}}, {"step", {12.5, 16, 16}}, {"delta", delta}};
}

// Lists each triple of exponents whose sum is at most 6, which makes the 84 terms. Powers and
// weights are pushed in the same pass, so row n of one belongs to row n of the other.
json polynomeStages() {
    json powers = json::array(), weights = json::array();
    for (int p = 0; p <= 6; ++p)
        for (int q = 0; p + q <= 6; ++q)
            for (int r = 0; p + q + r <= 6; ++r) {
                powers.push_back({p, q, r});
                // Terms above degree one get small weights of mixed sign that shrink as the degree
                // grows. For (2, 0, 0): 6 % 9 - 4 = 2, then 0.02 × 2 / 3, about 0.013.
                const double base = (p + q + r == 1) ? 0.9 : 0.02 * ((p * 3 + q * 5 + r * 7) % 9 - 4) / (1 + p + q + r);
                weights.push_back({p == 1 && q == 0 && r == 0 ? 0.9 : base, q == 1 && p == 0 && r == 0 ? 0.9 : base,
                                   r == 1 && p == 0 && q == 0 ? 0.9 : base});
            }
    return json{{"format", "ardelune-exports-polynome-v1"}, {"powers", powers}, {"weights", weights},
                {"continuationHautesLumieresSaturees", true}};
}

struct ProfilStages {
    Etat etat;         // hue/saturation table and camera curve, no exports table
    Etat avecExports;  // the same with the exports table
    // Carries the fine calibration alone; the stages that take it get the other settings from an
    // Etat.
    CameraProfile profil;
    std::string texte;  // the whole profile as a camera-rendering text
};

// The static local is built once, by the first caller, and later calls return the same object by
// reference, so the benchmarks share one profile and must not change it.
const ProfilStages& profilStages() {
    static const ProfilStages p = [] {
        ProfilStages s;
        Etat& e = s.etat;
        // Each row of the three matrices sums to 1, so a pixel with equal channels keeps them
        // equal through any of them. Keep this when changing a coefficient.
        e.matrix = {1.25, -0.15, -0.1, -0.05, 1.1, -0.05, 0.0, -0.12, 1.12};
        e.entree = {0.7, 0.2, 0.1, 0.1, 0.8, 0.1, 0.05, 0.1, 0.85};
        // A rounded literal, not computed from matrix: the first diagonal term of their product is
        // 1.0061. A change to matrix has to be carried over here by hand.
        e.matrixInverse = {0.81, 0.11, 0.08, 0.04, 0.92, 0.04, 0.004, 0.1, 0.896};
        e.hueSat.hue_divisions = 72;
        e.hueSat.sat_divisions = 5;
        e.hueSat.val_divisions = 5;
        e.hueSat.srgb_value = true;  // as the fitted tables
        // The push order sets the layout: value outermost, then hue, then saturation, so entry (k,
        // i, j) lands at (k × 72 + i) × 5 + j, 1800 entries in all. The loop bounds must match the
        // three division counts above.
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < 72; ++i)
                for (int j = 0; j < 5; ++j)
                    e.hueSat.data.push_back({std::sin(i * 0.17) * 6, 0.95 + 0.02 * j, 1.0 - 0.01 * k});
        // Squaring the position packs the knots near black: the first x is 4 / 1024, about 0.0039,
        // and the last is 4, where the curve reaches about 0.998. x rises strictly from knot to
        // knot.
        for (int i = 0; i < 32; ++i) {
            const double x = std::pow((i + 1) / 32.0, 2.0) * 4;
            e.tone.noeuds[i] = {x, std::min(1.0, 1.0 - std::exp(-1.6 * x))};
        }
        e.tone.chroma = {1, 1.05, 1.08, 1.05, 1, 0.95, 0.9, 0.85};
        e.correction = std::make_shared<const GrilleBoitier>(preparerChampResiduelExports(champStages()));
        e.gains = {1.04, 1, 0.97};
        e.equilibreRouges = 0.2;
        e.equilibreVerts = 0.1;
        e.hautesLumieres = -10;
        e.blancs = 5;
        e.saturation = 4;
        // Copied only once the common fields are filled: a field set on e below this line would
        // not reach the exports variant. The residual grid is held by shared pointer, so both
        // states point to one grid.
        s.avecExports = e;
        s.avecExports.calibration =
            std::make_shared<const GrilleBoitier>(preparerCalibrationExports(polynomeStages(), true, true));
        s.avecExports.calibrationFlag = true;
        s.avecExports.notIlce7rm3 = true;
        EtalonnageFinBoitier f;
        f.ombresTeinte = 8;
        f.primaires[0] = {5, -10};
        f.primaires[2] = {-4, 6};
        f.plages[1] = {6, 10, -5};
        f.plages[4] = {-8, 12, 4};
        // A camera-rendering text with a single key, unlike texte below, which holds the full
        // profile.
        s.profil.boitierTramevoile = json{{"etalonnageFin", ecrireEtalonnageFin(f)}}.dump();
        // The same profile as a camera-rendering text, for the render.
        json knots = json::array();
        for (const auto& k : e.tone.noeuds) knots.push_back({k[0], k[1]});
        // Splits nine row-major numbers into three rows. As each row starts with a number and not
        // a string, the JSON library makes nested arrays of them, not an object.
        const auto rangees = [](const std::array<double, 9>& m) {
            return json{{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
        };
        // Most values are read back from e, so an edit above reaches the render benchmarks too.
        // Only the red and blue gains are written, so the green one has to stay at 1. The crop
        // exists in this text alone.
        s.texte = json{{"version", 13},
                       {"model", "X"},
                       {"matrix", rangees(e.matrix)},
                       {"entree", rangees(e.entree)},
                       {"tone", {{"knots", knots}, {"chroma", e.tone.chroma}}},
                       {"hue_sat", ecrireTableTeinte(e.hueSat)},
                       {"calibrationExports", polynomeStages()},
                       {"correctionResiduelleExports", champStages()},
                       {"crop", {0.01, 0.01, 0.99, 0.99}},
                       {"gainRouge", e.gains[0]},
                       {"gainBleu", e.gains[2]},
                       {"equilibreRouges", e.equilibreRouges},
                       {"equilibreVerts", e.equilibreVerts},
                       {"hautesLumieres", e.hautesLumieres},
                       {"blancs", e.blancs},
                       {"saturation", e.saturation},
                       {"etalonnageFin", ecrireEtalonnageFin(f)}}
                      .dump();
        return s;
    }();
    return p;
}

// Linear Rec. 2020 camera image, highlights up to 1.15 (×2^1.5 for +1.5 EV).
const ImageF32& imageLineaire(bool exposee) {
    // Both statics are initialised by the first call, whichever image it asks for, and stay in
    // memory until exit.
    static const ImageF32 base = arl_bench::photoLikeImage(kW, kH, {});
    static const ImageF32 claire = [] {
        ImageF32 im = base;
        for (float& v : im.data) v *= static_cast<float>(std::exp2(1.5));
        return im;
    }();
    return exposee ? claire : base;
}

// Goes from linear to display encoding in the same order as the chained benchmark, but without the
// camera colour and tone stages. It works on its own copy, so the shared linear image stays as it
// was.
const ImageF32& imageEncodee() {
    static const ImageF32 im = [] {
        ImageF32 x = imageLineaire(false);
        versAffichageBoitier(x);
        linearToDisplay(x);
        return x;
    }();
    return im;
}

// One participant per CPU of the affinity mask (taskset), not per CPU of the
// machine, so that pinned runs do not oversubscribe their cores.
RowPool& poolAffinite() {
    // The mask is read once, at first use; an affinity changed later does not resize the pool.
    static RowPool pool([] {
        cpu_set_t masque;
        CPU_ZERO(&masque);
        const int n = sched_getaffinity(0, sizeof(masque), &masque) == 0 ? CPU_COUNT(&masque) : 2;
        // One less than the CPU count, as the calling thread takes part as well. Under taskset -c
        // 0,1 this gives 1; a single CPU or a failed query also gives 1, because the count is
        // raised to at least 2.
        return std::max(n, 2) - 1;
    }());
    return pool;
}

// Runs fn on a fresh copy of source in each iteration. The stages write in place, so without the
// copy the second pass would work on the output of the first. The row pool is installed for the
// whole measurement, and as rows are handled by other threads too, the callers register with
// UseRealTime.
template <class Fn>
void mesurer(benchmark::State& state, const ImageF32& source, const Fn& fn) {
    const ScopedRowPool portee(poolAffinite());
    ImageF32 im;
    // im lives outside the loop so that later copies can reuse its storage.
    for (auto _ : state) {
        state.PauseTiming();
        im = source;
        state.ResumeTiming();
        fn(im);
        benchmark::DoNotOptimize(im.data.data());
    }
    arl_bench::setMegapixelRate(state, kW, kH);
}

void BM_CouleurTable(benchmark::State& state) {
    mesurer(state, imageLineaire(false), [](ImageF32& im) { appliquerCouleurBoitier(im, profilStages().etat); });
}
BENCHMARK(BM_CouleurTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TonCourbe(benchmark::State& state) {
    // The image already carries the 1.5 EV gain; the last argument tells the stage the same
    // exposure, so the two must agree.
    mesurer(state, imageLineaire(true), [](ImageF32& im) { appliquerTonBoitier(im, profilStages().etat, 1.5); });
}
BENCHMARK(BM_TonCourbe)->Unit(benchmark::kMillisecond)->UseRealTime();

// Exposition dragged to +4 EV: most groups of four hold a pixel past the
// curve's last knot.
void BM_TonCourbeQuatreIl(benchmark::State& state) {
    // 16 is 2^4, matching the 4.0 passed below. Since the last knot sits at x = 4, a base value
    // above 0.25 ends up past it.
    static const ImageF32 vive = [] {
        ImageF32 im = imageLineaire(false);
        for (float& v : im.data) v *= 16.0f;
        return im;
    }();
    mesurer(state, vive, [](ImageF32& im) { appliquerTonBoitier(im, profilStages().etat, 4.0); });
}
BENCHMARK(BM_TonCourbeQuatreIl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TonExports(benchmark::State& state) {
    mesurer(state, imageLineaire(true),
            [](ImageF32& im) { appliquerTonBoitier(im, profilStages().avecExports, 1.5); });
}
BENCHMARK(BM_TonExports)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VersAffichage(benchmark::State& state) {
    mesurer(state, imageLineaire(false), [](ImageF32& im) { versAffichageBoitier(im); });
}
BENCHMARK(BM_VersAffichage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Soupcon(benchmark::State& state) {
    mesurer(state, imageEncodee(), [](ImageF32& im) {
        appliquerSoupconBoitier(im, profilStages().avecExports, profilStages().profil, true, 1.5);
    });
}
BENCHMARK(BM_Soupcon)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fine calibration alone (primaries, shadow tint and hue ranges).
void BM_EtalonnageFin(benchmark::State& state) {
    mesurer(state, imageEncodee(), [](ImageF32& im) { appliquerEtalonnageFinBoitier(im, profilStages().profil); });
}
BENCHMARK(BM_EtalonnageFin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VersDisplayP3(benchmark::State& state) {
    mesurer(state, imageEncodee(), [](ImageF32& im) { convertirAffichageBoitier(im, PrimairesSortie::DisplayP3); });
}
BENCHMARK(BM_VersDisplayP3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The five in pipeline order, with the display encoding between them; the
// table path for colour, the exports table for tone.
void BM_CinqEtapes(benchmark::State& state) {
    mesurer(state, imageLineaire(true), [](ImageF32& im) {
        const ProfilStages& p = profilStages();
        appliquerCouleurBoitier(im, p.etat);
        appliquerTonBoitier(im, p.avecExports, 1.5);
        // The two stages after the encoding work on display-encoded values, the kind imageEncodee
        // gives them when they are timed alone, so these two conversions cannot move below them.
        versAffichageBoitier(im);
        linearToDisplay(im);
        appliquerSoupconBoitier(im, p.avecExports, p.profil, true, 1.5);
        convertirAffichageBoitier(im, PrimairesSortie::DisplayP3);
    });
}
BENCHMARK(BM_CinqEtapes)->Unit(benchmark::kMillisecond)->UseRealTime();

// An empty variable counts as unset, so callers have just the null case to test. The text belongs
// to the environment and is not freed.
const char* routeDng() {
    const char* e = std::getenv("ARL_BENCH_DNG");
    return e != nullptr && *e != 0 ? e : nullptr;
}

// Shared by both version-13 benchmarks, so the render alone and the decode plus render work from
// the same kind of image: full size, Rec. 2020.
vantorel::DecodeOptions optionsRoute() {
    vantorel::DecodeOptions o;
    o.halfSize = false;
    o.useCameraWb = true;
    o.demosaic = vantorel::DecodeOptions::Menon;
    o.primaries = vantorel::DecodeOptions::Rec2020;
    o.highlightRecovery = true;
    o.lateralCa = false;
    return o;
}

// +1.5 EV through the bench profile as a version-13 camera rendering; its
// state is prepared before the first timed run.
DevelopParams reglagesRoute() {
    DevelopParams p;
    p.renderVersion = 13;
    p.exposure = 1.5;
    // The full text goes in here, not profilStages().profil. The call that follows prepares the
    // state ahead of the loops.
    p.cameraProfile.boitierTramevoile = profilStages().texte;
    (void)etatRenduBoitier(p.cameraProfile);
    return p;
}

// The version-13 render alone, to 8-bit sRGB, of the DNG decoded once
// outside the timing (as the typical edit).
void BM_RenduV13(benchmark::State& state) {
    const char* dng = routeDng();
    if (dng == nullptr) {
        state.SkipWithError("ARL_BENCH_DNG absent");
        return;
    }
    std::string erreur;
    const auto image = vantorel::RawDecoder::decode(dng, optionsRoute(), &erreur);
    if (!image) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    const DevelopParams p = reglagesRoute();
    for (auto _ : state) {
        const RenderOutput out = render(*image, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
        // An empty pixel buffer without a message also counts as a failure, so a render that
        // produced nothing is not reported as a fast one.
        if (!out.error.empty() || out.rgb.empty()) {
            state.SkipWithError(out.error.empty() ? "rendu vide" : out.error.c_str());
            // SkipWithError only marks the run; the loop has to be left explicitly.
            break;
        }
        benchmark::DoNotOptimize(out.rgb.data());
    }
}
// With a fixed count the library does not rerun the function to search for one, which would decode
// the DNG again each time.
BENCHMARK(BM_RenduV13)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Decode and version-13 render, to 8-bit sRGB.
void BM_RouteV13(benchmark::State& state) {
    const char* dng = routeDng();
    if (dng == nullptr) {
        state.SkipWithError("ARL_BENCH_DNG absent");
        return;
    }
    const vantorel::DecodeOptions o = optionsRoute();
    const DevelopParams p = reglagesRoute();
    // Read after reglagesRoute, which prepares the state itself; taken earlier, the difference
    // would include that preparation. If each of the three renders prepared its state again, the
    // counter would show 3.
    const std::uint64_t preparations = detail::preparationsEtatBoitier();
    for (auto _ : state) {
        std::string erreur;
        const auto image = vantorel::RawDecoder::decode(dng, o, &erreur);
        if (!image) {
            state.SkipWithError(erreur.c_str());
            break;
        }
        const RenderOutput out = render(*image, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
        if (!out.error.empty() || out.rgb.empty()) {
            state.SkipWithError(out.error.empty() ? "rendu vide" : out.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(out.rgb.data());
    }
    // Camera states prepared again inside the timed renders (0 when cached).
    state.counters["preparations"] = static_cast<double>(detail::preparationsEtatBoitier() - preparations);
}
BENCHMARK(BM_RouteV13)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// darktable-cli exporting the same file to JPEG with its default develop.
void BM_DarktableCli(benchmark::State& state) {
    const char* dng = routeDng();
    if (dng == nullptr) {
        state.SkipWithError("ARL_BENCH_DNG absent");
        return;
    }
    // The process id keeps runs going on at the same time out of each other's folder.
    const std::filesystem::path dossier =
        std::filesystem::temp_directory_path() / ("arl-darktable-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dossier);
    const std::string sortie = (dossier / "sortie.jpg").string(), config = (dossier / "config").string();
    for (auto _ : state) {
        // A file left from the previous pass would satisfy the existence test below even if this
        // export wrote nothing.
        std::filesystem::remove(sortie);
        // Its own configuration folder and an in-memory library keep the user's darktable settings
        // and database out of the measure. The pointers refer to sortie and config, which must
        // outlive the spawn, and the null entry ends the list.
        std::vector<const char*> argv = {"darktable-cli", dng,           sortie.c_str(), "--core", "--configdir",
                                         config.c_str(),  "--library", ":memory:",     nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        int statut = 0;
        // The order matters: when the spawn fails, pid is still 0, and waitpid(0) would wait for
        // any child of the process group. A program that cannot be found may show up as a spawn
        // error or as a non-zero exit status, and both end here.
        if (rc != 0 || waitpid(pid, &statut, 0) < 0 || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0 ||
            !std::filesystem::exists(sortie)) {
            state.SkipWithError("darktable-cli absent ou en echec");
            break;
        }
    }
    // A failed pass leaves the loop by break and not by return, so the folder is removed in that
    // case too.
    std::filesystem::remove_all(dossier);
}
BENCHMARK(BM_DarktableCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_camera_stages
