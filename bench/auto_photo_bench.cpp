// The automatic editing of one photo beside its peers on the same files:
// the metered Auto of a 24 MP DNG (ARL_BENCH_DNG, a photo through
// ../shared/tools/make-dng) beside LibRaw's half-size decode `dcraw_emu -h
// -4 -T`, the Auto of a 1024-pixel base already decoded, the statistics
// preview of a RAW with an embedded JPEG beside LibRaw's `simple_dcraw -e`
// (dcraw_emu has no -e) plus a
// 1024-pixel `vipsthumbnail` of the extracted JPEG, and the statistics of a
// 1024 x 683 preview.
//   ARL_BENCH_DNG=synth24.dng taskset -c 0,1 build/bench/arl_bench_auto auto_photo

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "auto/auto_edit_worker.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"

namespace banc_auto_photo {

namespace {

using namespace vantorel;

std::string dngBanc() {
    const char* e = std::getenv("ARL_BENCH_DNG");
    return e != nullptr ? std::string(e) : std::string();
}

// The RAW with an embedded JPEG preview of the test material.
std::string rawAvecApercu() { return (std::filesystem::path(ARL_BENCH_TESTDATA) / "raw/Canon_EOS_D30.CRW").string(); }

bool lancer(const std::string& commande) { return std::system((commande + " > /dev/null 2>&1").c_str()) == 0; }

void BM_AutoPourPhoto(benchmark::State& state) {
    const std::string chemin = dngBanc();
    if (chemin.empty() || !std::filesystem::exists(chemin)) {
        state.SkipWithError("ARL_BENCH_DNG: un DNG de 24 Mpx écrit par make-dng");
        return;
    }
    const ReglagesAuto reglages;
    for (auto _ : state) {
        engine::DevelopParams p;
        if (!AutoEditWorker::autoPourPhoto(QString::fromStdString(chemin), 100, reglages, &p, nullptr))
            state.SkipWithError("Auto en échec");
    }
}
BENCHMARK(BM_AutoPourPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DcrawEmuDemiTaille(benchmark::State& state) {
    const std::string chemin = dngBanc();
    if (chemin.empty()) {
        state.SkipWithError("ARL_BENCH_DNG absent");
        return;
    }
    for (auto _ : state)
        if (!lancer("dcraw_emu -h -4 -T -Z - '" + chemin + "'")) state.SkipWithError("dcraw_emu absent ou en échec");
}
BENCHMARK(BM_DcrawEmuDemiTaille)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutoSurApercu1024(benchmark::State& state) {
    const std::string chemin = (std::filesystem::path(ARL_BENCH_TESTDATA) / "raw/colorchart.dng").string();
    const std::string source = dngBanc().empty() ? chemin : dngBanc();
    const std::optional<ImageBuffer> image =
        loadLinearForDevelop(source, true, nullptr, DecodeOptions::Auto, false, nullptr);
    if (!image) {
        state.SkipWithError("photo absente");
        return;
    }
    // A base of 1024 px on its long side (halvings alone stop at 750 px for 6000).
    const ImageBuffer base = engine::reduireAuGrandCote(*image, 1024);
    const ReglagesAuto reglages;
    for (auto _ : state) {
        engine::DevelopParams p;
        benchmark::DoNotOptimize(AutoEditWorker::autoSurApercu(base, 100, reglages, &p, nullptr, QString()));
    }
    state.SetLabel(std::to_string(base.width) + "x" + std::to_string(base.height));
}
BENCHMARK(BM_AutoSurApercu1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewForStats(benchmark::State& state) {
    const QString chemin = QString::fromStdString(rawAvecApercu());
    QImage apercu;
    for (auto _ : state) apercu = AutoEditWorker::previewForStats(chemin);
    if (apercu.isNull()) state.SkipWithError("aucun aperçu");
    state.SetLabel(std::to_string(apercu.width()) + "x" + std::to_string(apercu.height()));
}
BENCHMARK(BM_PreviewForStats)->Unit(benchmark::kMillisecond)->UseRealTime();

// simple_dcraw -e writes "<file>.thumb.jpg" beside the file: a copy in /tmp.
void BM_DcrawEmuApercuPlusVips(benchmark::State& state) {
    const std::string copie =
        (std::filesystem::temp_directory_path() / ("arl-banc-auto-" + std::to_string(::getpid()) + ".CRW")).string();
    std::filesystem::copy_file(rawAvecApercu(), copie, std::filesystem::copy_options::overwrite_existing);
    const std::string vignette = copie + ".thumb.jpg";
    for (auto _ : state) {
        if (!lancer("simple_dcraw -e '" + copie + "'") ||
            !lancer("vipsthumbnail '" + vignette + "' --size 1024 -o '" + copie + "-1024.jpg'"))
            state.SkipWithError("simple_dcraw ou vipsthumbnail absent (libraw-bin, libvips-tools)");
    }
    std::error_code ec;
    for (const std::string& f : {copie, vignette, copie + "-1024.jpg"}) std::filesystem::remove(f, ec);
}
BENCHMARK(BM_DcrawEmuApercuPlusVips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatsOf1024(benchmark::State& state) {
    QImage image(1024, 683, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* l = image.scanLine(y);
        for (int x = 0; x < image.width() * 3; ++x) l[x] = uchar((x * 7 + y * 13 + (x * y) % 31) & 0xff);
    }
    for (auto _ : state) benchmark::DoNotOptimize(AutoEditWorker::statsOf(image));
}
BENCHMARK(BM_StatsOf1024)->Unit(benchmark::kMicrosecond);

// Real camera JPEGs reduced to 1024 px wide, as previews are.
void BM_StatsOfPhoto1024(benchmark::State& state) {
    static const char* const photos[] = {"Canon_EOS5D-MIII__K6A7944.JPG", "Nikon_D90_DSC_0010.JPG",
                                         "Olympus_C-5050_PB180005.JPG", "Pentax_xist_DL_IMGP6675.JPG"};
    const std::string nom = photos[state.range(0)];
    const QImage source(QString::fromStdString((std::filesystem::path(ARL_BENCH_TESTDATA) / "jpeg" / nom).string()));
    if (source.isNull()) {
        state.SkipWithError("photo de test illisible");
        return;
    }
    const QImage image = source.scaledToWidth(1024, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    for (auto _ : state) benchmark::DoNotOptimize(AutoEditWorker::statsOf(image));
    state.SetLabel(nom + " " + std::to_string(image.width()) + "x" + std::to_string(image.height()));
}
BENCHMARK(BM_StatsOfPhoto1024)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_auto_photo
