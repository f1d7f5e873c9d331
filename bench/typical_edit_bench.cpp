// A typical edit through render() on the 24 MP camera DNG (a real photo
// through ../shared/tools/make-dng, decoded once outside the timing):
// exposure, tone, curves, HSL, grading, vibrance, texture, clarity, dehaze,
// both noise reductions, sharpening, vignette and grain. The argument is the
// participant count of the row pool. The DNG is ARL_BENCH_DNG, else one this
// benchmark makes with make-dng in the temporary folder. ARL_TIMING=1 prints
// the time of every stage; pic_Mio is the process's peak resident memory. Pin the cores on a shared machine:
//   taskset -c 0,1 build/bench/arl_bench_engine typical_edit --benchmark_filter='/2'
//   taskset -c 0-7 build/bench/arl_bench_engine typical_edit --benchmark_filter='/8'

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/compute/row_pool.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/render/render.h"

namespace banc_typical_edit {

namespace {

using namespace vantorel;

const ImageBuffer* typiqueSource() {
    static const std::optional<ImageBuffer> source = []() -> std::optional<ImageBuffer> {
        std::string chemin;
        if (const char* e = std::getenv("ARL_BENCH_DNG"); e != nullptr && *e != 0) {
            chemin = e;
        } else {
            const std::filesystem::path outils = std::filesystem::path(ARL_BENCH_TESTDATA) / ".." / "tools" / "make-dng";
            const std::filesystem::path dossier =
                std::filesystem::temp_directory_path() / ("arl-typical-edit-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dossier);
            chemin = (dossier / "photo24.dng").string();
            const std::string commande = "make -s -C '" + outils.string() + "' O='" + dossier.string() +
                                         "' >/dev/null && '" + (dossier / "make-dng").string() + "' '" +
                                         ARL_BENCH_TESTDATA + "/jpeg/Nikon_D3100_DSC_0007.JPG' '" + chemin +
                                         "' >/dev/null";
            if (std::system(commande.c_str()) != 0) return std::nullopt;
        }
        DecodeOptions o;
        o.halfSize = false;
        o.useCameraWb = true;
        o.demosaic = DecodeOptions::Menon;
        o.primaries = DecodeOptions::SRGB;
        return RawDecoder::decode(chemin, o, nullptr);
    }();
    return source ? &*source : nullptr;
}

engine::DevelopParams typiqueReglages() {
    engine::DevelopParams p;
    p.exposure = 0.35;
    p.contrast = 18;
    p.highlights = -35;
    p.shadows = 28;
    p.whites = 8;
    p.blacks = -6;
    p.master = {{0, 0}, {64, 58}, {192, 200}, {255, 255}};
    p.hsl[0] = {4, 10, -5};
    p.hsl[5] = {-8, 15, 6};
    p.colorGrading.shadows = {220, 12, 0};
    p.colorGrading.highlights = {45, 10, 0};
    p.vibrance = 12;
    p.texture = 15;
    p.clarity = 12;
    p.dehaze = 10;
    p.detail.luminanceNoise = 20;
    p.detail.colorNoise = 25;
    p.detail.sharpenAmount = 45;
    p.vignette.amount = -18;
    p.grain.amount = 12;
    return p;
}

void BM_TypicalEdit24MP(benchmark::State& state) {
    const ImageBuffer* source = typiqueSource();
    if (source == nullptr) return state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
    engine::RowPool pool(int(state.range(0)) - 1);
    const engine::ScopedRowPool portee(pool);
    const engine::DevelopParams p = typiqueReglages();
    for (auto _ : state) {
        const engine::RenderOutput out =
            engine::render(*source, p, nullptr, 100.0f, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
        if (!out.error.empty() || out.rgb.empty()) return state.SkipWithError("rendu refusé");
        benchmark::DoNotOptimize(out.rgb.data());
    }
    // The process's peak resident memory so far, its decoded source included.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["pic_Mio"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_TypicalEdit24MP)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10.0);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_typical_edit
