// The automatic-editing engine: the statistics of a preview at 1.2 and 24 MP
// (a fixed sample count) beside `vips stats` reading every pixel of the same
// 24 MP picture; one display prediction per render version; one suggestion
// per photo; learning from 5,000 edited photos; the metered Auto of the
// colour chart RAW's preview and of a 1024-pixel one (renders counted).
//   taskset -c 0 build/bench/arl_bench_auto_edition      (one core)
//   taskset -c 0,1 build/bench/arl_bench_auto_edition

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "auto/posemetre.h"
#include "auto/predicteurs.h"
#include "auto/style_learning.h"
#include "auto/suggestion.h"
#include "bench/bench_images.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"

namespace banc_auto_edition {

namespace {

using namespace vantorel;
using namespace vantorel::autoedit;

// A photo-like 8-bit picture, packed RGB.
struct Picture {
    int w = 0, h = 0;
    // Three bytes per pixel with no padding between rows, so a row spans 3 * w bytes. That is the
    // stride passed to computeStats below.
    std::vector<uint8_t> rgb;
};

Picture picture(int w, int h) {
    arl_bench::PhotoLike p;
    p.edge = 0.2f;
    const engine::ImageF32 f = arl_bench::photoLikeImage(w, h, p);
    Picture o{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 3)};
    // Clamping comes before scaling so that the rounded value stays within 0 to 255 and the cast
    // cannot wrap: 0.5 gives 127.5, rounded to 128, and 1.3 is cut to 1.0 and gives 255.
    for (std::size_t i = 0; i < o.rgb.size(); ++i)
        o.rgb[i] = uint8_t(std::lround(std::clamp(f.data[i], 0.0f, 1.0f) * 255.0f));
    return o;
}

// Built at the first call and kept for the whole process, 72,000,000 bytes, so that computeStats
// and vips are measured on identical pixels. Callers reach it in their setup, before their timed
// loop.
const Picture& picture24() {
    static const Picture p = picture(6000, 4000);
    return p;
}

void BM_ComputeStats(benchmark::State& state) {
    // The argument only selects a size: 24 copies the shared 6000 x 4000 picture, and other values
    // build one of 1344 x 896, about 1.2 MP.
    const Picture p = state.range(0) == 24 ? picture24() : picture(1344, 896);
    for (auto _ : state) benchmark::DoNotOptimize(computeStats(p.rgb.data(), p.w, p.h, 3ul * p.w));
    state.SetLabel(std::to_string(p.w) + "x" + std::to_string(p.h));
}
BENCHMARK(BM_ComputeStats)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond);

// vips stats of the same 24 MP picture, from its own format (one header and
// the pixels), as a whole process.
void BM_VipsStats24MP(benchmark::State& state) {
    // The process id in the name keeps two runs going at the same time from overwriting each
    // other's files.
    const std::filesystem::path dossier =
        std::filesystem::temp_directory_path() / ("arl-vips-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dossier);
    const std::string ppm = (dossier / "image.ppm").string(), v = (dossier / "image.v").string(),
                      csv = (dossier / "stats.csv").string();
    {
        // The inner block closes the stream, which flushes the file before vips opens it.
        const Picture& p = picture24();
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << p.w << " " << p.h << "\n255\n";
        f.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    }
    // Runs vips to its end with no time limit. A program that cannot start, crashes or returns a
    // nonzero code gives false.
    const auto lancer = [](const QStringList& arguments) {
        QProcess vips;
        vips.setStandardOutputFile(QProcess::nullDevice());
        vips.setStandardErrorFile(QProcess::nullDevice());
        vips.start(QStringLiteral("vips"), arguments);
        return vips.waitForFinished(-1) && vips.exitStatus() == QProcess::NormalExit && vips.exitCode() == 0;
    };
    const QString qppm = QString::fromStdString(ppm), qv = QString::fromStdString(v), qcsv = QString::fromStdString(csv);
    // The conversion to vips's own format happens once, ahead of the timed loop, so the iterations
    // don't pay for parsing the PPM.
    if (!lancer({"copy", qppm, qv})) {
        state.SkipWithError("vips absent ou en echec");
    } else {
        for (auto _ : state)
            if (!lancer({"stats", qv, qcsv})) {
                // SkipWithError doesn't leave the loop by itself, hence the break. There is no
                // early return in this function, so the folder is removed after a failure too.
                state.SkipWithError("vips stats en echec");
                break;
            }
    }
    std::filesystem::remove_all(dossier);
}
// The work is done in a child process, whose processor time is not charged to this one; only the
// wall clock shows it.
BENCHMARK(BM_VipsStats24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PredireAffichage(benchmark::State& state) {
    const int version = int(state.range(0));
    double d = 0.2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(predireAffichage(d, 0.4, -25, 20, 5, -5, version));
        // Sweeps the input so that successive calls don't repeat one value. From 0.2 it climbs by
        // 0.013 to 0.798, then 0.811, which is above 0.8 and sends it back to 0.2: a cycle of 48
        // values.
        d = d > 0.8 ? 0.2 : d + 0.013;
    }
}
// The argument is the render version given to the prediction: 1 to 9, then 11 and 13.
BENCHMARK(BM_PredireAffichage)->DenseRange(1, 9)->Arg(11)->Arg(13)->Unit(benchmark::kMicrosecond);

const ImageStats& statsPhoto() {
    // Measured at the first call and kept. The picture itself is freed when the lambda returns;
    // only its statistics stay.
    static const ImageStats s = [] {
        const Picture p = picture(1344, 896);
        return computeStats(p.rgb.data(), p.w, p.h, 3ul * p.w);
    }();
    return s;
}

void BM_Suggest(benchmark::State& state) {
    const int version = int(state.range(0));
    // A copy of the factory profile in which only these two fields are changed.
    StyleProfile profil = factoryProfile();
    profil.palier = 2;
    profil.poidsRegression = 0.4;
    for (auto _ : state) benchmark::DoNotOptimize(suggest(statsPhoto(), 200, 35, profil, version));
}
BENCHMARK(BM_Suggest)->Arg(0)->Arg(1)->Arg(4)->Arg(6)->Arg(7)->Arg(11)->Arg(13)->Unit(benchmark::kMillisecond);

// 5,000 edited photos: forty measured pictures, each edited 125 ways.
std::vector<TrainingExample> exemples(int version) {
    // The pictures are measured once here and their statistics shared out below, which avoids
    // rendering 5,000 images.
    std::vector<ImageStats> mesures;
    for (int i = 0; i < 40; ++i) {
        arl_bench::PhotoLike p;
        // redX grows with each i, so no two pictures have the same parameters, while the others
        // repeat with periods of 13, 29 and 3. For i = 30: redX 1.2, greenY 0.34, blueBase 0.512,
        // edge 0.
        p.redX = 0.6f + 0.02f * float(i);
        p.greenY = 0.3f + 0.01f * float(i % 13);
        p.blueBase = 0.5f + 0.012f * float(i % 29);
        p.edge = 0.1f * float(i % 3);
        const engine::ImageF32 f = arl_bench::photoLikeImage(400, 300, p);
        std::vector<uint8_t> rgb(f.data.size());
        for (std::size_t k = 0; k < rgb.size(); ++k) rgb[k] = uint8_t(std::lround(std::clamp(f.data[k], 0.0f, 1.0f) * 255));
        mesures.push_back(computeStats(rgb.data(), 400, 300, 1200));
    }
    std::vector<TrainingExample> v;
    for (int i = 0; i < 5000; ++i) {
        TrainingExample e;
        // Photo 41 takes picture 1, as photo 1 did; 5000 / 40 gives each picture 125 times.
        e.stats = mesures[std::size_t(i % 40)];
        // Exposure climbs evenly from -0.5 to 0.4998 over the set. The settings below cycle over
        // short ranges instead, such as contrast from 10 to 18 and highlights from -20 down to
        // -30.
        e.adjustments.exposure = -0.5 + 0.0002 * i;
        e.adjustments.contrast = 10 + i % 9;
        e.adjustments.highlights = -20 - i % 11;
        e.adjustments.shadows = 15 + i % 7;
        e.adjustments.temperature = 3 + i % 5;
        e.adjustments.vibrance = 12;
        e.iso = 100 * (1 + i % 8);
        e.focalLength = 24 + i % 60;
        e.renderVersion = version;
        v.push_back(std::move(e));
    }
    return v;
}

void BM_LearnProfile5000(benchmark::State& state) {
    // The examples are made before the loop, so the time is that of learnProfile alone.
    const std::vector<TrainingExample> v = exemples(int(state.range(0)));
    LearnReport r;
    for (auto _ : state) benchmark::DoNotOptimize(learnProfile(v, &r));
    state.counters["utilisees"] = r.used;
}
BENCHMARK(BM_LearnProfile5000)->Arg(1)->Arg(7)->Arg(13)->Unit(benchmark::kMillisecond);

void BM_AppliquerAuto(benchmark::State& state) {
    const std::string chemin = std::string(ARL_BENCH_TESTDATA) + "/raw/colorchart.dng";
    std::optional<ImageBuffer> image = loadLinearForDevelop(chemin, true, nullptr, DecodeOptions::Auto, false, nullptr);
    if (!image) {
        state.SkipWithError("colorchart.dng absent");
        return;
    }
    // Decoding and reduction are done once, outside the timing; each iteration starts from this
    // same base.
    const ImageBuffer base = engine::reduireAuGrandCote(*image, 1024);
    engine::DevelopParams courants, out;
    int rendus = 0;
    for (auto _ : state) {
        const ResultatAuto r = appliquerAuto(base, courants, nullptr, nullptr, 100, &out);
        // The neutral and test renders, and a third when the corrections
        // changed the test's settings.
        rendus = r.ok ? 2 + (out.shadows != 0 || out.highlights != 0 ? 1 : 0) : 0;
    }
    // Worked out from the last iteration's result rather than counted inside appliquerAuto:
    // shadows at 12 gives 3, shadows and highlights both at 0 give 2, and a failure gives 0.
    state.counters["rendus"] = rendus;
    state.SetLabel(std::to_string(base.width) + "x" + std::to_string(base.height));
}
BENCHMARK(BM_AppliquerAuto)->Unit(benchmark::kMillisecond);

// The same on a photo-like linear preview of 1024 x 683 pixels.
void BM_AppliquerAuto1024(benchmark::State& state) {
    arl_bench::PhotoLike p;
    p.edge = 0.15f;
    const engine::ImageF32 f = arl_bench::photoLikeImage(1024, 683, p);
    ImageBuffer base;
    base.width = 1024;
    base.height = 683;
    base.pixels.resize(f.data.size());
    // The factor 0.4 darkens the picture before it is spread over 16 bits: a sample of 1.0 becomes
    // 26214 instead of 65535. The clamp keeps the cast in range.
    for (std::size_t i = 0; i < f.data.size(); ++i)
        base.pixels[i] = uint16_t(std::lround(std::clamp(f.data[i] * 0.4f, 0.0f, 1.0f) * 65535));
    engine::DevelopParams courants, out;
    int rendus = 0;
    for (auto _ : state) {
        const ResultatAuto r = appliquerAuto(base, courants, nullptr, nullptr, 100, &out);
        rendus = r.ok ? 2 + (out.shadows != 0 || out.highlights != 0 ? 1 : 0) : 0;
    }
    state.counters["rendus"] = rendus;
}
BENCHMARK(BM_AppliquerAuto1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_auto_edition
