// Lens corrections, lens blur, depth light and atmosphere, halation,
// diffusion and flat-field on a 6000 x 4000 image, with the row pool fixed
// to the argument's participant count (pin with taskset -c 0,1 for two).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/compute/row_pool.h"
#include "engine/ops/effects/depth_light.h"
#include "engine/ops/geometry/flat_field.h"
#include "engine/ops/effects/glow.h"
#include "engine/ops/effects/lens_blur.h"
#include "engine/ops/geometry/optics.h"

namespace banc_optics_effects {

namespace {

using namespace vantorel::engine;
using namespace vantorel::engine::ops;

// Runs each optical correction or effect over the same synthetic 24-megapixel picture, with a row
// pool whose size comes from the benchmark's first argument. Operations that change an image go
// through one shared runner, which restores the picture before each timed pass and reports
// megapixels per second. The depth-based effects also share one synthetic depth map. The
// valid-frame search and the flat-field fit only read their input, so they prepare it once and
// loop directly.
constexpr int kOeW = 6000;
constexpr int kOeH = 4000;

ImageF32 construireOeBase() {
    ImageF32 im(kOeW, kOeH);
    uint32_t state = 4242u;
    for (int y = 0; y < kOeH; ++y) {
        float* row = im.row(y);
        for (int x = 0; x < 3 * kOeW; ++x) {
            state = state * 1664525u + 1013904223u;
            // The 24 bits kept fit a float exactly and scale to 0 up to 1, then to 0.6; the
            // stripes add 0.2, so values stay below 0.8. The index x counts samples, not pixels,
            // so a bright run is 40 samples out of every 997.
            row[x] = static_cast<float>(state >> 8) * (1.0f / 16777216.0f) * 0.6f + 0.2f * (x % 997 < 40);
        }
    }
    return im;
}

// A plain function rather than a lambda, which GCC would first try to run at compile time.
const ImageF32& oeBase() {
    // Built on the first call and kept for the whole run: one such image takes 6000 x 4000 x 3
    // floats, or 288 MB.
    static const ImageF32 img = construireOeBase();
    return img;
}

// A smooth 512 x 341 depth map: near at the bottom, far at the top.
CarteFlou construireOeCarte() {
    CarteFlou m;
    m.largeur = 512;
    m.hauteur = 341;
    m.profondeurs.resize(std::size_t(512) * 341);
    // The top row is 1 throughout. On the bottom row the value falls from 0.2 to about 0.003
    // across each 64-column band, so the map also has small vertical steps.
    for (int y = 0; y < 341; ++y)
        for (int x = 0; x < 512; ++x) m.profondeurs[y * 512 + x] = 1.0f - float(y) / 340 * (0.8f + 0.2f * (x % 64) / 64);
    // Set by hand, not computed from the map; change it along with the formula above.
    m.mediane = 0.5f;
    return m;
}

const CarteFlou& oeCarte() {
    static const CarteFlou c = construireOeCarte();
    return c;
}

template <class Fn>
void oeRun(benchmark::State& state, const Fn& fn) {
    // The calling thread takes part in the work, so the pool gets one worker fewer than the
    // argument: 2 participants mean 1 worker. The argument must therefore be at least 1.
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    // Declared after the pool so that it is destroyed first, while the pool still exists.
    ScopedRowPool scope(pool);
    // One untimed pass first maps the working planes that the timed passes
    // reuse, as every render after the first does.
    ImageF32 img = oeBase();
    fn(img);
    for (auto _ : state) {
        state.PauseTiming();
        // The operations work in place, so without this copy each pass would process the previous
        // result. Timing is paused because copying 288 MB would otherwise be counted as part of
        // the operation.
        img = oeBase();
        state.ResumeTiming();
        fn(img);
        benchmark::DoNotOptimize(img.data.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kOeW) * kOeH * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Describes the lens by names, focal length and aperture, and sets no embedded coefficients,
// unlike the next benchmark.
void BM_OpticsDatabase(benchmark::State& state) {
    LensCorrection l;
    l.enabled = true;
    l.cameraMaker = "Canon";
    l.cameraModel = "Canon EOS 5D Mark II";
    l.lensModel = "Canon EF 24-70mm f/2.8L USM";
    l.focalLen = 24;
    l.aperture = 2.8;
    oeRun(state, [&](ImageF32& im) { applyOpticalCorrection(im, l, nullptr); });
}

// Here the coefficients come with the settings, so no camera or lens name is given.
void BM_OpticsEmbedded(benchmark::State& state) {
    LensCorrection l;
    l.enabled = true;
    l.embarquee.avecDistorsion = true;
    l.embarquee.distorsion = {1, 0.03, -0.01, 0};
    l.embarquee.avecVignetage = true;
    l.embarquee.vignetage = {0.3, 0.1, 0, 0, 0};
    oeRun(state, [&](ImageF32& im) { appliquerCorrectionEmbarquee(im, l, nullptr); });
}

void BM_ValidFrame(benchmark::State& state) {
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    std::vector<uint8_t> m(std::size_t(kOeW) * kOeH);
    for (int y = 0; y < kOeH; ++y)
        for (int x = 0; x < kOeW; ++x) {
            // Marks an ellipse slightly larger than the picture, with half-axes of 3300 and 2200
            // pixels. The middle of an edge is valid (0.91 squared is 0.83), but a corner gives
            // about 1.65 and is not, so the search has to give up the corners.
            const double dx = (x - kOeW / 2.0) / (kOeW * 0.55), dy = (y - kOeH / 2.0) / (kOeH * 0.55);
            m[std::size_t(y) * kOeW + x] = dx * dx + dy * dy < 1;
        }
    for (auto _ : state) benchmark::DoNotOptimize(plusGrandCadreOptiqueValide(m, kOeW, kOeH, nullptr));
}

void BM_LensBlur(benchmark::State& state) {
    DevelopParams::FlouObjectif f;
    f.actif = true;
    f.plan = 0.2;
    // The second argument is the blur strength, so two settings can be compared on the same
    // picture.
    f.intensite = double(state.range(1));
    oeRun(state, [&](ImageF32& im) { appliquerFlouObjectifAvecCarte(im, f, oeCarte(), nullptr); });
}

void BM_DepthLight(benchmark::State& state) {
    DevelopParams::LumiereProfondeur l;
    l.intensite = 60;
    l.avant = 0.7;
    oeRun(state, [&](ImageF32& im) { appliquerLumiereProfondeurAvecCarte(im, l, oeCarte(), nullptr); });
}

void BM_Atmosphere(benchmark::State& state) {
    DevelopParams::Atmosphere a;
    a.densite = 60;
    oeRun(state, [&](ImageF32& im) { appliquerAtmosphereAvecCarte(im, a, oeCarte(), nullptr); });
}

void BM_Halation(benchmark::State& state) {
    oeRun(state, [&](ImageF32& im) { applyHalation(im, {80, 20}); });
}

void BM_Diffusion(benchmark::State& state) {
    oeRun(state, [&](ImageF32& im) { applyDiffusion(im, {80, 30}); });
}

void BM_Lcc(benchmark::State& state) {
    LccCorrection c;
    c.enabled = true;
    c.coefR = {1, 0.01, -0.02, -0.3, 0.01, -0.3, 0.05, 0, 0};
    // All three channels share the same nine coefficients.
    c.coefG = c.coefR;
    c.coefB = c.coefR;
    oeRun(state, [&](ImageF32& im) { applyLcc(im, c); });
}

void BM_LccFit(benchmark::State& state) {
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    ImageF32 plaque(kOeW, kOeH);
    for (int y = 0; y < kOeH; ++y)
        for (int x = 0; x < kOeW; ++x) {
            // Distances run from -0.5 to just under 0.5, so the plate goes from 0.5 at the centre
            // to 0.5 * (1 - 0.4 * 0.5) = 0.4 at the corners, a smooth falloff for the fit to find.
            const float dx = float(x) / kOeW - 0.5f, dy = float(y) / kOeH - 0.5f;
            for (int k = 0; k < 3; ++k) plaque.row(y)[x * 3 + k] = 0.5f * (1 - 0.4f * (dx * dx + dy * dy));
        }
    LccCorrection out;
    std::string err;
    for (auto _ : state) benchmark::DoNotOptimize(lccFit(plaque, &out, &err));
}

// Real time is used throughout these registrations because part of the work runs on the pool's
// thread, which the main thread's CPU time leaves out.
BENCHMARK(BM_OpticsDatabase)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpticsEmbedded)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ValidFrame)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each pair is the participant count, then the blur strength.
BENCHMARK(BM_LensBlur)->Args({2, 20})->Args({2, 100})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DepthLight)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Atmosphere)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Halation)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Diffusion)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lcc)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LccFit)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_optics_effects
