// The PNG the program writes: a 6000 x 4000 RGB photo (a camera JPEG of
// ../shared/testdata scaled to 24 MP with a camera's grain) encoded by
// encodePng at Qt's default level, beside Qt's own PNG writer on the same
// pixels in the same run (seconds per image, wall clock).
// Pin the cores on a shared machine:
//   taskset -c 0,1 build/bench/arl_bench_engine png_writer
//   taskset -c 0-7 build/bench/arl_bench_engine png_writer

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/decode/png_writer.h"

namespace banc_png_writer {

namespace {

constexpr int kPngLargeur = 6000, kPngHauteur = 4000;

const std::vector<uint8_t>& pngBenchPhoto() {
    static const std::vector<uint8_t> rgb = [] {
        const QImage source(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/Nikon_D3100_DSC_0007.JPG"));
        if (source.isNull()) return std::vector<uint8_t>{};
        const QImage photo = source.scaled(kPngLargeur, kPngHauteur, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB888);
        std::vector<uint8_t> out(std::size_t(kPngLargeur) * kPngHauteur * 3);
        uint32_t etat = 12345u;
        for (int y = 0; y < kPngHauteur; ++y) {
            const uchar* ligne = photo.constScanLine(y);
            uint8_t* sortie = out.data() + std::size_t(y) * kPngLargeur * 3;
            for (int i = 0; i < kPngLargeur * 3; ++i) {
                etat = etat * 1664525u + 1013904223u;
                sortie[i] = uint8_t(std::clamp(int(ligne[i]) + int((etat >> 8) % 24) - 12, 0, 255));
            }
        }
        return out;
    }();
    return rgb;
}

void BM_PngEncodePng(benchmark::State& state) {
    const std::vector<uint8_t>& rgb = pngBenchPhoto();
    if (rgb.empty()) return state.SkipWithError("photo de test absente");
    std::size_t octets = 0;
    for (auto _ : state) {
        const auto png = vantorel::engine::encodePng({.data = rgb.data(), .width = kPngLargeur, .height = kPngHauteur});
        octets = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["Mo"] = double(octets) / 1e6;
}
BENCHMARK(BM_PngEncodePng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PngQt(benchmark::State& state) {
    const std::vector<uint8_t>& rgb = pngBenchPhoto();
    if (rgb.empty()) return state.SkipWithError("photo de test absente");
    const QImage vue(rgb.data(), kPngLargeur, kPngHauteur, kPngLargeur * 3, QImage::Format_RGB888);
    qint64 octets = 0;
    for (auto _ : state) {
        QByteArray sortie;
        QBuffer tampon(&sortie);
        tampon.open(QIODevice::WriteOnly);
        vue.save(&tampon, "PNG");
        octets = sortie.size();
    }
    state.counters["Mo"] = double(octets) / 1e6;
}
BENCHMARK(BM_PngQt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_png_writer
