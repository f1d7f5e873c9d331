// Soft proofing benchmarks with a press profile (ghostscript's default CMYK,
// package libgs-common): building a proof with its gamut table, and applying
// it to a photograph and to 24 MP of noise (MP/s). The memory a built proof
// holds is reported.
// Run pinned to two cores: taskset -c 0,1.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/color/soft_proof.h"
#include "engine/decode/image_file.h"

namespace banc_soft_proof {

namespace {

double spbCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

vantorel::EpreuvageEcran::Options spbOptions() {
    vantorel::EpreuvageEcran::Options o;
    std::ifstream f("/usr/share/color/icc/ghostscript/default_cmyk.icc", std::ios::binary);
    o.profil.assign(std::istreambuf_iterator<char>(f), {});
    o.intention = vantorel::ColorTransform::RelativeCompensee;
    o.alerteGamut = true;
    return o;
}

void BM_EpreuveConstruireAvecGamut(benchmark::State& state) {
    const auto o = spbOptions();
    if (o.profil.empty()) return state.SkipWithError("profil absent (libgs-common)");
    size_t memoire = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double cpu0 = spbCpu();
        malloc_trim(0);
        const size_t avant = mallinfo2().uordblks;
        auto e = vantorel::EpreuvageEcran::construire(o, nullptr);
        if (!e) return state.SkipWithError("construction");
        memoire = mallinfo2().uordblks - avant;
        cpu += spbCpu() - cpu0;
        benchmark::DoNotOptimize(e);
    }
    state.counters["Mio_epreuve"] = double(memoire) / 1048576.0;
    state.counters["ms_cpu"] = 1000.0 * cpu / double(state.iterations());
}
BENCHMARK(BM_EpreuveConstruireAvecGamut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void spbAppliquer(benchmark::State& state, const vantorel::ImageRgb& image) {
    const auto e = vantorel::EpreuvageEcran::construire(spbOptions(), nullptr);
    if (!e) return state.SkipWithError("construction");
    if (image.isNull()) return state.SkipWithError("image absente");
    long long hors = 0;
    const double cpu0 = spbCpu();
    for (auto _ : state) {
        auto out = e->appliquer(image, &hors);
        benchmark::DoNotOptimize(out);
    }
    state.counters["MP_par_s_cpu"] =
        double(state.iterations()) * image.width * image.height / 1e6 / (spbCpu() - cpu0);
    state.SetItemsProcessed(int64_t(state.iterations()) * image.width * image.height);
    state.counters["hors_gamut"] = double(hors);
}

// A real photograph: the 4608 x 3072 Nikon JPEG of the shared test material.
void BM_EpreuveAppliquerPhoto14MP(benchmark::State& state) {
    vantorel::ImageRgb image;
    if (auto lue = vantorel::lireImageFichier(std::string(ARL_BENCH_TESTDATA) + "/jpeg/Nikon_D3100_DSC_0007.JPG",
                                              nullptr)) {
        image.width = lue->width;
        image.height = lue->height;
        image.rgb8 = vantorel::versRvb8(*lue);
    }
    spbAppliquer(state, image);
}
BENCHMARK(BM_EpreuveAppliquerPhoto14MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worst case: 24 MP of noise, nearly every pixel a new colour.
void BM_EpreuveAppliquerBruit24MP(benchmark::State& state) {
    vantorel::ImageRgb image;
    image.width = 6000;
    image.height = 4000;
    image.rgb8.resize(size_t(image.width) * image.height * 3);
    uint32_t h = 7;
    for (auto& v : image.rgb8) {
        h = h * 1664525u + 1013904223u;
        v = uint8_t(h >> 24);
    }
    spbAppliquer(state, image);
}
BENCHMARK(BM_EpreuveAppliquerBruit24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_soft_proof
