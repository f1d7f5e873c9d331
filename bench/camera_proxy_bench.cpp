// Proxies of camera-matched rendering on a 24 MP DNG (6048 × 4024, RGGB)
// with a 1616 × 1080 embedded JPEG preview: opening and unpacking with
// LibRaw (for scale), the sensor pass over the whole image, the JPEG pass
// on the embedded preview (LibRaw's thumbnail read, Qt's JPEG decoding and
// the cell means) and the Sony optimiser-mode read of the file. All single
// threaded: run pinned to one core (taskset -c 0). The whole preparation
// (LibRaw's unpack, or the direct read of the file) and the preparation
// followed by the decode (two reads, or one shared) use the cores given.

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <libraw/libraw.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/raw/sensor_read.h"
#include "engine/ops/camera/camera_preparation.h"
#include "engine/ops/camera/camera_proxy.h"
#include "tests/engine/decode/dng_writer.h"

namespace banc_camera_proxy {

namespace {

constexpr int kProxyLargeur = 6048;
constexpr int kProxyHauteur = 4024;
constexpr int kApercuLargeur = 1616;
constexpr int kApercuHauteur = 1080;

// A textured photo-like preview, 4:2:0 at quality 92 as cameras write them.
std::vector<uint8_t> proxyBenchApercu() {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* sortie = nullptr;
    unsigned long taille = 0;
    jpeg_mem_dest(&c, &sortie, &taille);
    c.image_width = kApercuLargeur;
    c.image_height = kApercuHauteur;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> ligne(std::size_t(kApercuLargeur) * 3);
    for (int y = 0; y < kApercuHauteur; ++y) {
        for (int x = 0; x < kApercuLargeur; ++x) {
            const double t = 0.5 + 0.3 * std::sin(0.021 * x) * std::cos(0.017 * y);
            ligne[std::size_t(x) * 3 + 0] = uint8_t(255 * t);
            ligne[std::size_t(x) * 3 + 1] = uint8_t(200 * t * (((x / 40 + y / 30) % 2) ? 1.0 : 0.7));
            ligne[std::size_t(x) * 3 + 2] = uint8_t(180 * (1 - t));
        }
        JSAMPROW r = ligne.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(sortie, sortie + taille);
    std::free(sortie);
    return out;
}

const std::string& proxyBenchDng() {
    // On the heap so that the exit handler still finds it after static destructors.
    static const std::string& chemin = *new std::string([] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("arl-camera-proxy-bench-" + std::to_string(::getpid()) + ".dng")).string();
        vantorel::testdng::Dng d;
        d.width = kProxyLargeur;
        d.height = kProxyHauteur;
        d.sample = [](int x, int y, int) {
            uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
            h ^= h >> 15;
            const double t = 0.45 + 0.25 * std::sin(0.0057 * x) * std::cos(0.0049 * y);
            return uint16_t(std::min(512 + int(t * 15000) + int(h % 64), 16383));
        };
        d.previewJpeg = proxyBenchApercu();
        d.previewWidth = kApercuLargeur;
        d.previewHeight = kApercuHauteur;
        vantorel::testdng::write(p, d);
        return p;
    }());
    static const bool nettoyage = std::atexit([] { std::filesystem::remove(chemin); }) == 0;
    (void)nettoyage;
    return chemin;
}

struct ProxyBenchLibere {
    void operator()(LibRaw* r) const {
        r->recycle();
        delete r;
    }
};
using ProxyBenchRaw = std::unique_ptr<LibRaw, ProxyBenchLibere>;

ProxyBenchRaw proxyBenchOuvrir(benchmark::State& state) {
    ProxyBenchRaw raw(new LibRaw(0));
    if (raw->open_file(proxyBenchDng().c_str()) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS) {
        state.SkipWithError("DNG illisible");
        return nullptr;
    }
    return raw;
}

constexpr std::array<double, 9> kProxyBenchW{0.9, 0.1, 0.0, 0.05, 0.9, 0.05, 0.0, 0.2, 0.8};

void BM_OuvrirDepaqueter(benchmark::State& state) {
    for (auto _ : state) {
        ProxyBenchRaw raw = proxyBenchOuvrir(state);
        benchmark::DoNotOptimize(raw.get());
    }
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kProxyLargeur * kProxyHauteur / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OuvrirDepaqueter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasseCapteur(benchmark::State& state) {
    ProxyBenchRaw raw = proxyBenchOuvrir(state);
    if (!raw) return;
    const auto& sz = raw->imgdata.sizes;
    vantorel::engine::ops::ProxyBoitier p;
    for (auto _ : state)
        benchmark::DoNotOptimize(vantorel::engine::ops::passeCapteurBoitier(*raw, {0, 0, sz.width, sz.height},
                                                                            {2.0, 1.0, 1.5}, kProxyBenchW, p));
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * sz.width * sz.height / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PasseCapteur)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasseJpeg(benchmark::State& state) {
    vantorel::engine::ops::ProxyBoitier p;
    p.nx = 96;
    p.ny = 64;
    for (auto _ : state) {
        // LibRaw reads a thumbnail once per opening: open outside the timing.
        state.PauseTiming();
        ProxyBenchRaw raw(new LibRaw(0));
        const bool ouvert = raw->open_file(proxyBenchDng().c_str()) == LIBRAW_SUCCESS;
        state.ResumeTiming();
        if (!ouvert || !vantorel::engine::ops::passeJpegBoitier(*raw, kProxyLargeur, kProxyHauteur, p)) {
            state.SkipWithError("aperçu refusé");
            return;
        }
    }
}
BENCHMARK(BM_PasseJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DroSony(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::engine::ops::lireDroSony(proxyBenchDng()));
}
BENCHMARK(BM_DroSony)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

namespace {

// The preparation; argument 0 unpacks with LibRaw (the road before the
// direct read), 1 takes the direct read and leaves it for a decode.
bool proxyBenchPreparer(benchmark::State& state) {
    vantorel::engine::CameraProfile profil;
    std::string message;
    const bool ok = state.range(0) == 0
                        ? vantorel::engine::ops::preparation::preparerParLibRaw(proxyBenchDng(), &profil, &message)
                        : vantorel::engine::ops::preparerRenduBoitier(proxyBenchDng(), &profil, &message);
    if (!ok) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(profil);
    return ok;
}

}  // namespace

// The whole preparation of the 24 MP file, then LibRaw's own half-size
// decode of the same file as a process, in the same run.
void BM_PreparerRenduBoitier(benchmark::State& state) {
    for (auto _ : state) {
        if (!proxyBenchPreparer(state)) return;
        vantorel::laisserLectureCapteur(nullptr);
    }
}
BENCHMARK(BM_PreparerRenduBoitier)->ArgName("lecture_directe")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A photo without saved settings as an export or the window opens it: the
// preparation, then the full-size decode of the same file (own Bayer road);
// with argument 1 the decode takes the preparation's read.
void BM_PreparerPuisDecoder(benchmark::State& state) {
    vantorel::DecodeOptions options;
    options.demosaic = vantorel::DecodeOptions::Menon;
    for (auto _ : state) {
        if (!proxyBenchPreparer(state)) return;
        std::string erreur;
        const auto image = vantorel::RawDecoder::decode(proxyBenchDng(), options, &erreur);
        if (!image) {
            state.SkipWithError(erreur.c_str());
            return;
        }
        benchmark::DoNotOptimize(image->pixels.data());
    }
}
BENCHMARK(BM_PreparerPuisDecoder)->ArgName("lecture_partagee")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DcrawEmuDemiTaille(benchmark::State& state) {
    const std::string commande = "dcraw_emu -h -Z - '" + proxyBenchDng() + "' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(commande.c_str()) != 0) state.SkipWithError("dcraw_emu absent ou en échec");
    }
}
BENCHMARK(BM_DcrawEmuDemiTaille)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

}  // namespace banc_camera_proxy
