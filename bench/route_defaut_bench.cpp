// The default road of an unedited RAW, as the export and the develop view
// take it, on the 24 MP camera DNG (../shared/tools/make-dng from a real
// photo): the settings a new photo renders with (reglagesEffectifsVierges:
// the version-13 camera rendering prepared from the file, capture sharpening
// 100, colour noise reduction 25), the decode of the develop renders.
// - BM_PreparationDefaut: those settings prepared from the file (the camera
//   rendering's preparation, not kept between iterations);
// - BM_DecodageDefaut24MP: the decode (Menon, highlight reconstruction);
// - BM_RenduDefaut24MP/N: the render to 8-bit sRGB of the decoded image
//   (decoded once outside the timing) with N participants of the row pool.
// The DNG is ARL_BENCH_DNG, else one made with make-dng in the temporary
// folder. ARL_TIMING=1 prints the time of every stage. Pin the cores:
//   taskset -c 0,1 build/bench/arl_bench_route_defaut --benchmark_filter='/2$'

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "catalog/photo_record.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/render/render.h"

namespace banc_route_defaut {

namespace {

using namespace vantorel;

const std::string& cheminDng() {
    static const std::string chemin = []() -> std::string {
        if (const char* e = std::getenv("ARL_BENCH_DNG"); e != nullptr && *e != 0) return e;
        const std::filesystem::path outils = std::filesystem::path(ARL_BENCH_TESTDATA) / ".." / "tools" / "make-dng";
        const std::filesystem::path dossier =
            std::filesystem::temp_directory_path() / ("arl-route-defaut-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dossier);
        const std::string sortie = (dossier / "photo24.dng").string();
        const std::string commande = "make -s -C '" + outils.string() + "' O='" + dossier.string() +
                                     "' >/dev/null && '" + (dossier / "make-dng").string() + "' '" +
                                     ARL_BENCH_TESTDATA + "/jpeg/Nikon_D3100_DSC_0007.JPG' '" + sortie +
                                     "' >/dev/null";
        return std::system(commande.c_str()) == 0 ? sortie : std::string();
    }();
    return chemin;
}

PhotoRecord photoBanc() {
    PhotoRecord photo;
    photo.id = 1;
    photo.file_path = cheminDng();
    photo.iso = 100;
    return photo;
}

DecodeOptions optionsBanc() { return optionsDecodageDeveloppement(false, DecodeOptions::Menon, false); }

const ImageBuffer* sourceBanc() {
    static const std::optional<ImageBuffer> source = []() -> std::optional<ImageBuffer> {
        if (cheminDng().empty()) return std::nullopt;
        return RawDecoder::decode(cheminDng(), optionsBanc(), nullptr);
    }();
    return source ? &*source : nullptr;
}

void BM_PreparationDefaut(benchmark::State& state) {
    if (cheminDng().empty()) return state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
    const PhotoRecord photo = photoBanc();
    for (auto _ : state) {
        // A fresh copy of the path each time: the preparation is kept per file.
        const ReglagesEffectifs r = reglagesEffectifsVierges(photo, nullptr);
        if (r.params.renderVersion != 13) return state.SkipWithError("rendu boitier refuse");
        benchmark::DoNotOptimize(r.params.cameraProfile.boitierTramevoile.data());
    }
}
BENCHMARK(BM_PreparationDefaut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DecodageDefaut24MP(benchmark::State& state) {
    if (cheminDng().empty()) return state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
    engine::RowPool pool(int(state.range(0)) - 1);
    const engine::ScopedRowPool portee(pool);
    const DecodeOptions o = optionsBanc();
    for (auto _ : state) {
        std::string erreur;
        const std::optional<ImageBuffer> image = RawDecoder::decode(cheminDng(), o, &erreur);
        if (!image) return state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(image->pixels.data());
    }
}
BENCHMARK(BM_DecodageDefaut24MP)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RenduDefaut24MP(benchmark::State& state) {
    const ImageBuffer* source = sourceBanc();
    if (source == nullptr) return state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
    const engine::DevelopParams p = reglagesEffectifsVierges(photoBanc(), nullptr).params;
    if (p.renderVersion != 13) return state.SkipWithError("rendu boitier refuse");
    engine::RowPool pool(int(state.range(0)) - 1);
    const engine::ScopedRowPool portee(pool);
    for (auto _ : state) {
        const engine::RenderOutput out =
            engine::render(*source, p, nullptr, 100.0f, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
        if (!out.error.empty() || out.rgb.empty()) return state.SkipWithError("rendu refuse");
        benchmark::DoNotOptimize(out.rgb.data());
    }
}
BENCHMARK(BM_RenduDefaut24MP)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_route_defaut
