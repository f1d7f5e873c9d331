// Proxy benchmarks: the codec on a 2560-px linear 16-bit image decoded from a
// real photo of the shared test material (MB/s of 16-bit samples, and the
// compression ratio), a full proxy build from a 24 MP JPEG original (decode,
// fingerprint, reduction, coding and writing), and the state of a current
// proxy. Run pinned to two cores: taskset -c 0,1.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
// After <cstddef> and <cstdio>: libjpeg's header uses size_t and FILE.
#include <jpeglib.h>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/decode/image_file.h"
#include "engine/decode/rendered_image.h"
#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"

namespace banc_proxy {

namespace {

namespace fs = std::filesystem;

// CPU seconds of every thread of the process: on a loaded machine, bytes per
// CPU second say what the code does with the processor time it gets.
double pbCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and system time are added, seconds and microseconds apart: 1 s and 500000 us give 1.5.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The directory is created on first use, and the process id in its name keeps two simultaneous
// runs apart.
const fs::path& pbDossier() {
    static const fs::path d = [] {
        const fs::path p = fs::temp_directory_path() / ("arl-proxy-bench-" + std::to_string(::getpid()));
        fs::create_directories(p);
        std::atexit([] { fs::remove_all(pbDossier()); });
        return p;
    }();
    return d;
}

const std::string kPhoto = std::string(ARL_BENCH_TESTDATA) + "/jpeg/Nikon_D3100_DSC_0007.JPG";

// The 4608 x 3072 photo in linear sRGB, reduced to a long side of 2560.
const vantorel::ImageBuffer& pbImage2560() {
    // Decoded once for both codec benchmarks. A failure is printed and kept as an empty image,
    // which is not tried again; callers must test pixels.empty() before using it.
    static const vantorel::ImageBuffer image = [] {
        std::string erreur;
        auto rendue = vantorel::decoderImageRendue(kPhoto, vantorel::engine::PrimairesSortie::Srgb, &erreur);
        if (!rendue) {
            std::fprintf(stderr, "%s: %s\n", kPhoto.c_str(), erreur.c_str());
            return vantorel::ImageBuffer{};
        }
        return vantorel::proxy::reduireAuGrandCote(rendue->image, 2560);
    }();
    return image;
}

void BM_ProxyEncode2560(benchmark::State& state) {
    const auto& image = pbImage2560();
    if (image.pixels.empty()) return state.SkipWithError("photo de test absente");
    size_t octets = 0;
    // Read after the image is ready, so that decoding the photo does not weigh on the codec's
    // rate.
    const double cpu0 = pbCpu();
    for (auto _ : state) {
        auto fichier = vantorel::proxy::detail::coderProxy({}, image, nullptr);
        octets = fichier.size();
        benchmark::DoNotOptimize(fichier);
    }
    // Each sample counts for two bytes. For instance, 10 rounds over 26,000,000 bytes in 2 CPU
    // seconds give 130.
    state.counters["Mo_par_s_cpu"] = double(state.iterations()) * double(image.pixels.size() * 2) / 1e6 / (pbCpu() - cpu0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.pixels.size() * 2));
    state.counters["ratio"] = double(image.pixels.size() * 2) / double(octets);
    state.counters["largeur"] = image.width;
    state.counters["hauteur"] = image.height;
}
// Real time replaces the library's default, the CPU time of the main thread, which would miss work
// done on other threads.
BENCHMARK(BM_ProxyEncode2560)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProxyDecode2560(benchmark::State& state) {
    const auto& image = pbImage2560();
    if (image.pixels.empty()) return state.SkipWithError("photo de test absente");
    const auto fichier = vantorel::proxy::detail::coderProxy({}, image, nullptr);
    // One untimed round trip checks that coding is lossless: the image read back must equal the
    // source exactly, or no decoding speed is reported.
    if (auto lu = vantorel::proxy::detail::lireProxyOctets(fichier.data(), fichier.size(), nullptr, nullptr);
        !lu || *lu != image)
        return state.SkipWithError("relecture infidèle");
    const double cpu0 = pbCpu();
    for (auto _ : state) {
        auto lu = vantorel::proxy::detail::lireProxyOctets(fichier.data(), fichier.size(), nullptr, nullptr);
        benchmark::DoNotOptimize(lu);
    }
    state.counters["Mo_par_s_cpu"] = double(state.iterations()) * double(image.pixels.size() * 2) / 1e6 / (pbCpu() - cpu0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.pixels.size() * 2));
    state.counters["ratio"] = double(image.pixels.size() * 2) / double(fichier.size());
}
BENCHMARK(BM_ProxyDecode2560)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 6000 x 4000 JPEG (quality 92) made from the photo, enlarged with some
// grain so that it compresses like a camera file.
const std::string& pbJpeg24MP() {
    // Written once, then reused by path. An empty string means failure: source unreadable, not 8
    // bits per sample, or file impossible to open. Both users check for it.
    static const std::string chemin = [] {
        const std::string p = (pbDossier() / "original-24mp.jpg").string();
        auto source = vantorel::lireImageFichier(kPhoto, nullptr);
        if (!source || source->bits != 8) return std::string();
        const auto rvb = vantorel::versRvb8(*source);
        const int W = 6000, H = 4000;
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (f == nullptr) return std::string();
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        // libjpeg needs its error handler in place before the compressor is created, since
        // creation itself can report an error. The standard handler ends the process on a fatal
        // one.
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_stdio_dest(&c, f);
        c.image_width = W;
        c.image_height = H;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so it is set first; the quality comes after,
        // because the defaults would overwrite it.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 92, TRUE);
        jpeg_start_compress(&c, TRUE);
        std::vector<uint8_t> ligne(size_t(W) * 3);
        // A fixed seed gives the same grain, and so the same pixels, on every run.
        uint32_t h = 1;
        for (int y = 0; y < H; ++y) {
            // Nearest source row, by integer division: with 3072 source rows, y = 3999 gives 3071,
            // the last one, so the index stays in range.
            const int sy = y * source->height / H;
            for (int x = 0; x < W; ++x) {
                const int sx = x * source->width / W;
                for (int k = 0; k < 3; ++k) {
                    // The multiplication wraps modulo 2^32, as unsigned arithmetic allows. The top
                    // three bits give 0 to 7, hence grain from -4 to 3; the next line clamps, so
                    // 254 + 3 is stored as 255.
                    h = h * 1664525u + 1013904223u;
                    const int v = rvb[(size_t(sy) * source->width + sx) * 3 + k] + int(h >> 29) - 4;
                    ligne[size_t(x) * 3 + k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
                }
            }
            JSAMPROW r = ligne.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        // Finishing flushes the last coded bytes to f, so it must come before fclose. It also
        // requires that all H rows have been written.
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(f);
        return p;
    }();
    return chemin;
}

void BM_ProxyConstruire24MP(benchmark::State& state) {
    const std::string& original = pbJpeg24MP();
    if (original.empty()) return state.SkipWithError("original 24 MP non écrit");
    vantorel::proxy::MagasinProxys magasin((pbDossier() / "cat.vtcat.proxys").string());
    vantorel::proxy::MesureConstruction m;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The proxy is removed with the clock stopped, so that each round has a real build to do.
        // A call that succeeds without building counts as a failure below, through m.construit.
        magasin.retirer(1);
        state.ResumeTiming();
        std::string erreur;
        // Taken after the removal, which therefore stays out of the CPU total as well.
        const double cpu0 = pbCpu();
        if (!magasin.construire(1, original, 2, &erreur, &m, 2560) || !m.construit)
            return state.SkipWithError(erreur.c_str());
        cpu += pbCpu() - cpu0;
    }
    // Only this counter is an average over the rounds; the following ones show m as the last build
    // left it.
    state.counters["ms_cpu"] = 1000.0 * cpu / double(state.iterations());
    state.counters["ms_decodage"] = double(m.msDecodage);
    state.counters["ms_reduction"] = double(m.msReduction);
    state.counters["ms_ecriture"] = double(m.msEcriture);
    state.counters["octets"] = double(m.octets);
}
BENCHMARK(BM_ProxyConstruire24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ProxyEtatAJour(benchmark::State& state) {
    const std::string& original = pbJpeg24MP();
    if (original.empty()) return state.SkipWithError("original 24 MP non écrit");
    vantorel::proxy::MagasinProxys magasin((pbDossier() / "cat.vtcat.proxys").string());
    // Only the return value is tested, so a proxy already left in this store by the build
    // benchmark will do. Both use the same directory and the same id, 1.
    if (!magasin.construire(1, original, 2, nullptr, nullptr, 2560)) return state.SkipWithError("construction");
    for (auto _ : state) {
        // The state is compared on each round, so a wrong answer cannot pass for a fast one.
        if (magasin.etat(1, original) != vantorel::proxy::EtatProxy::AJour) return state.SkipWithError("pas à jour");
    }
}
BENCHMARK(BM_ProxyEtatAJour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_proxy
