// DNG with JPEG XL tiles and embedded lens corrections:
// - opening a 24 MP JPEG XL DNG of 256-pixel lossless tiles against decoding
//   the same tile codestreams with libjxl alone on one thread (no parallel
//   runner, as djxl --num_threads=0), with the peak memory of the opening;
// - reading the embedded correction against LibRaw's own open_file;
// - one Fujifilm fit (40 passes) and the Sony ILCE-7CR recipe.

#include <benchmark/benchmark.h>
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <libraw/libraw.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/dng_jxl.h"
#include "engine/decode/raw/embedded_lens_correction.h"
#include "tests/engine/decode/tiff_builder.h"

namespace banc_dng_jxl {

namespace {

constexpr int kJxlLargeur = 6000;
constexpr int kJxlHauteur = 4000;
constexpr int kJxlTuile = 256;

// Encodes one tile of interleaved 16-bit RGB, without loss, and returns its bytes. rgb must hold w
// * h * 3 samples in row order.
std::vector<uint8_t> dngJxlBenchCoder(int w, int h, const std::vector<uint16_t>& rgb) {
    std::unique_ptr<JxlEncoder, void (*)(JxlEncoder*)> enc(JxlEncoderCreate(nullptr), &JxlEncoderDestroy);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(w);
    info.ysize = uint32_t(h);
    info.bits_per_sample = 16;
    info.num_color_channels = 3;
    // libjxl refuses lossless frames when it may convert to its own colour space, so this has to
    // be set before the lossless switch below.
    info.uses_original_profile = JXL_TRUE;
    JxlEncoderSetBasicInfo(enc.get(), &info);
    JxlColorEncoding ce;
    JxlColorEncodingSetToSRGB(&ce, JXL_FALSE);
    JxlEncoderSetColorEncoding(enc.get(), &ce);
    JxlEncoderFrameSettings* fs = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    JxlEncoderSetFrameLossless(fs, JXL_TRUE);
    // The lowest effort keeps the setup of several hundred tiles short; the pixels stay exact and
    // only the compressed size suffers.
    JxlEncoderFrameSettingsSetOption(fs, JXL_ENC_FRAME_SETTING_EFFORT, 1);
    const JxlPixelFormat pf{3, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    JxlEncoderAddImageFrame(fs, &pf, rgb.data(), rgb.size() * 2);
    // Tells the encoder that no frame follows, which it needs to finish the stream.
    JxlEncoderCloseInput(enc.get());
    std::vector<uint8_t> out(1 << 20);
    uint8_t* next = out.data();
    size_t avail = out.size();
    // Each request for more room doubles the buffer. The resize may move it, so next is rebuilt
    // from the count of bytes already written: with 1 MiB full, the size becomes 2 MiB, next
    // points 1 MiB in and avail is 1 MiB.
    while (JxlEncoderProcessOutput(enc.get(), &next, &avail) == JXL_ENC_NEED_MORE_OUTPUT) {
        const size_t used = size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        avail = out.size() - used;
    }
    out.resize(size_t(next - out.data()));
    return out;
}

// The file on disk and the same tile streams in memory, so that BM_DjxlSeul decodes exactly the
// bytes that the DNG contains.
struct DngJxlBenchFichier {
    std::string chemin;
    std::vector<std::vector<uint8_t>> tuiles;
};

const DngJxlBenchFichier& dngJxlBenchFichier() {
    static const DngJxlBenchFichier f = [] {
        DngJxlBenchFichier r;
        // The process number in the name keeps simultaneous runs from overwriting each other's
        // file.
        r.chemin = (std::filesystem::temp_directory_path() / ("arl-dngjxl-bench-" + std::to_string(::getpid()) + ".dng")).string();
        vantorel::testtiff::Builder b(false);
        vantorel::testtiff::Ifd ifd;
        // Compression 52546 is JPEG XL and photometric 34892 is linear raw; with three samples per
        // pixel the tiles hold full RGB, not a mosaic.
        ifd.tags = {b.longs(254, {0}), b.longs(256, {kJxlLargeur}), b.longs(257, {kJxlHauteur}),
                    b.shorts(258, {16, 16, 16}), b.shorts(259, {52546}), b.shorts(262, {34892}), b.shorts(277, {3}),
                    b.longs(322, {kJxlTuile}), b.longs(323, {kJxlTuile}), b.ascii(271, "Ardelune"), b.ascii(272, "Banc"),
                    vantorel::testtiff::Builder::bytes(50706, {1, 7, 0, 0}, 1),
                    b.srationals(50721, {3.24, -1.54, -0.50, -0.97, 1.88, 0.04, 0.06, -0.20, 1.06}),
                    b.shorts(50778, {21})};
        // Tiles go row by row, left to right, the order in which TIFF numbers them. 6000 × 4000
        // gives 24 columns and 16 rows, so 384 tiles.
        for (int ty = 0; ty < kJxlHauteur; ty += kJxlTuile)
            for (int tx = 0; tx < kJxlLargeur; tx += kJxlTuile) {
                // Edge tiles are cut to the image: the last column is 6000 - 23 * 256 = 112 wide
                // and the last row 4000 - 15 * 256 = 160 high.
                const int w = std::min(kJxlTuile, kJxlLargeur - tx), h = std::min(kJxlTuile, kJxlHauteur - ty);
                std::vector<uint16_t> px(size_t(w) * h * 3);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // Repeatable noise taken from the position in the whole image, so that the
                        // tiles are not smooth gradients that compress unrealistically well. The
                        // unsigned products wrap by design.
                        uint32_t n = uint32_t(tx + x) * 2654435761u ^ uint32_t(ty + y) * 2246822519u;
                        n ^= n >> 15;
                        // The largest value, at the bottom right corner in the third channel, is
                        // at most 4000 + 35994 + 15996 + 6000 + 255 = 62245, so the cast to 16
                        // bits never wraps. Changing the image size or the slopes requires
                        // checking this again.
                        for (int c = 0; c < 3; ++c)
                            px[(size_t(y) * w + x) * 3 + c] =
                                uint16_t(4000 + (tx + x) * 6 + (ty + y) * 4 + c * 3000 + int(n % 256));
                    }
                r.tuiles.push_back(dngJxlBenchCoder(w, h, px));
                ifd.tiles.push_back(r.tuiles.back());
            }
        vantorel::testtiff::Builder::save(r.chemin, b.write({ifd}));
        std::atexit([] { std::filesystem::remove(dngJxlBenchFichier().chemin); });
        return r;
    }();
    return f;
}

// Peak resident memory of the process in KiB, read from Linux's /proc, or 0 if the line is absent.
// stol skips the blanks after the label and stops at the unit.
long dngJxlBenchPicKio() {
    std::ifstream s("/proc/self/status");
    std::string ligne;
    while (std::getline(s, ligne))
        if (ligne.rfind("VmHWM:", 0) == 0) return std::stol(ligne.substr(6));
    return 0;
}

// Writing 5 makes Linux lower the recorded peak to the current resident size. The temporary stream
// is flushed and closed at the end of the statement, so the reset is done on return.
void dngJxlBenchRemettrePic() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_OuvrirDngJxl(benchmark::State& state) {
    const DngJxlBenchFichier& f = dngJxlBenchFichier();
    long pic = 0, avant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dngJxlBenchRemettrePic();
        // Read just after the reset, this is the memory in use before opening; subtracting it
        // leaves only the growth that the opening causes.
        avant = dngJxlBenchPicKio();
        state.ResumeTiming();
        auto raw = std::make_unique<LibRaw>(0);
        vantorel::engine::ops::TamponDng tampon;
        std::string erreur;
        if (!vantorel::engine::ops::ouvrirDngJxlBoitier(*raw, f.chemin, tampon, &erreur))
            state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(tampon.data());
        state.PauseTiming();
        // Taken while raw and tampon are still alive, and the largest of the iterations is kept.
        // Both are destroyed after the timer resumes, so their release is part of the measured
        // time.
        pic = std::max(pic, dngJxlBenchPicKio() - avant);
        state.ResumeTiming();
    }
    const double fichier = double(std::filesystem::file_size(f.chemin));
    // Three 16-bit samples make 6 bytes per pixel, 144,000,000 bytes in all.
    const double image = double(kJxlLargeur) * kJxlHauteur * 6;
    state.counters["pic_Mio"] = double(pic) / 1024.0;
    // A reference to read beside pic_Mio; nothing here enforces it. 1.1 images are about 151 MiB,
    // so it comes to the file size plus about 215 MiB.
    state.counters["borne_Mio"] = (fichier + 1.1 * image) / 1048576.0 + 64;
}
BENCHMARK(BM_OuvrirDngJxl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The rewrite alone, without LibRaw's parsing of the copy.
void BM_ReecrireDngJxl(benchmark::State& state) {
    const DngJxlBenchFichier& f = dngJxlBenchFichier();
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::engine::ops::reecrireDngJxl(f.chemin).data());
}
BENCHMARK(BM_ReecrireDngJxl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// LibRaw's own opening of the rewritten copy.
void BM_OpenBufferCopie(benchmark::State& state) {
    // Made once, outside the timing. LibRaw reads from the caller's buffer, so the copy has to
    // outlive each raw object.
    auto copie = vantorel::engine::ops::reecrireDngJxl(dngJxlBenchFichier().chemin);
    for (auto _ : state) {
        auto raw = std::make_unique<LibRaw>(0);
        benchmark::DoNotOptimize(raw->open_buffer(copie.data(), copie.size()));
    }
}
BENCHMARK(BM_OpenBufferCopie)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same codestreams through libjxl alone: one thread, float output.
void BM_DjxlSeul(benchmark::State& state) {
    const DngJxlBenchFichier& f = dngJxlBenchFichier();
    // Kept across tiles and iterations: the first tile is a full one, so later resizes need no new
    // allocation.
    std::vector<float> pixels;
    const JxlPixelFormat format{3, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
    for (auto _ : state) {
        for (const auto& t : f.tuiles) {
            JxlDecoder* d = JxlDecoderCreate(nullptr);
            JxlDecoderSubscribeEvents(d, JXL_DEC_FULL_IMAGE);
            JxlDecoderSetInput(d, t.data(), t.size());
            JxlDecoderCloseInput(d);
            // The decoder first asks for an output buffer, then reports the full image, then
            // success. Any other status is an error, and the break leaves only this loop, so the
            // decoder is still destroyed.
            for (JxlDecoderStatus s; (s = JxlDecoderProcessInput(d)) != JXL_DEC_SUCCESS;) {
                if (s == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
                    size_t n = 0;
                    JxlDecoderImageOutBufferSize(d, &format, &n);
                    // n is in bytes and a float takes 4: a full tile needs 256 * 256 * 3 * 4 =
                    // 786432 bytes, or 196608 floats.
                    pixels.resize(n / 4);
                    JxlDecoderSetImageOutBuffer(d, &format, pixels.data(), n);
                } else if (s != JXL_DEC_FULL_IMAGE) {
                    state.SkipWithError("libjxl");
                    break;
                }
            }
            JxlDecoderDestroy(d);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
}
BENCHMARK(BM_DjxlSeul)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Shared by the next two benchmarks, so that their times compare on the same file.
const std::string& objectifBenchFichier() {
    static const std::string chemin = std::string(ARL_BENCH_TESTDATA) + "/raw/colorchart.dng";
    return chemin;
}

void BM_LireCorrectionObjectif(benchmark::State& state) {
    std::string ligne;
    for (auto _ : state)
        benchmark::DoNotOptimize(vantorel::engine::ops::lireCorrectionObjectifEmbarquee(objectifBenchFichier(), &ligne));
}
BENCHMARK(BM_LireCorrectionObjectif)->Unit(benchmark::kMicrosecond);

void BM_LibRawOpenFile(benchmark::State& state) {
    for (auto _ : state) {
        auto raw = std::make_unique<LibRaw>(0);
        benchmark::DoNotOptimize(raw->open_file(objectifBenchFichier().c_str()));
    }
}
BENCHMARK(BM_LibRawOpenFile)->Unit(benchmark::kMicrosecond);

// Builds 41 numbers: the half diagonal divided by 20 (about 180.28 pixels), 20 relative radii from
// 0.05 to 1, then the 20 values at those radii. At radius 0.5 the vignetting value is 91.25 and
// the distortion value -0.6875.
std::vector<double> objectifBenchTable(bool vignetage) {
    const int w = 6000, h = 4000, n = 20;
    std::vector<double> v{std::hypot(double(w), double(h)) / 2 / n};
    for (int i = 1; i <= n; ++i) v.push_back(double(i) / n);
    for (int i = 1; i <= n; ++i) {
        const double r = double(i) / n;
        v.push_back(vignetage ? 100 - 35 * r * r : -3 * r * r + r * r * r * r);
    }
    return v;
}

// Passes the distortion table alone; the next benchmark passes only vignetting, so each fit is
// timed separately.
void BM_FujifilmDistorsion(benchmark::State& state) {
    const std::vector<double> d = objectifBenchTable(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(vantorel::engine::ops::correctionFujifilm("X-T3", &d, nullptr, 6000, 4000));
}
BENCHMARK(BM_FujifilmDistorsion)->Unit(benchmark::kMillisecond);

void BM_FujifilmVignetage(benchmark::State& state) {
    const std::vector<double> v = objectifBenchTable(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(vantorel::engine::ops::correctionFujifilm("X-T3", nullptr, &v, 6000, 4000));
}
BENCHMARK(BM_FujifilmVignetage)->Unit(benchmark::kMillisecond);

void BM_Sony7CR(benchmark::State& state) {
    std::array<int16_t, 16> t{};
    // A smooth curve from 0 down to -8 * 225 = -1800 at the last entry, well within 16 bits.
    for (int j = 0; j < 16; ++j) t[j] = int16_t(-8 * j * j);
    for (auto _ : state)
        benchmark::DoNotOptimize(vantorel::engine::ops::correctionSony(
            "ILCE-7CR", &t, 1, {0, 0, 9728, 6656}, {100, 150, 9504, 6336}, true));
}
BENCHMARK(BM_Sony7CR)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_dng_jxl
