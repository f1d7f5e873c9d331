// The output picture stages of an export, each with 2 and 8 participants of
// the engine's row pool:
// - the 16-bit render against the 8-bit render of the same 24 MP DNG (a real
//   photo through ../shared/tools/make-dng), neutral and with typical
//   settings, both timed in every iteration, taking turns at going first
//   (counters ms_8bits, ms_16bits and their ratio, and the same in processor
//   time of all threads, steadier on a busy machine);
// - the watermark and frame on 24 MP at 8 and 16 bits: a logo of 20 % of the
//   width, a line of text and a 20-pixel frame;
// - the subject alpha of a 24 MP output;
// - around an instant fake model (its output made outside the timing): one
//   x2 upscale pass of a 12 MP picture, and the output denoise on 24 MP.
// The DNG is ARL_BENCH_DNG, else one this benchmark makes with make-dng
// (built into the system temporary folder) from a photo of the test
// material. Run pinned: taskset -c 0-7 build/bench/arl_bench_export export_stages

#include <benchmark/benchmark.h>

#include <QColorSpace>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ai/image_tools.h"
#include "ai/model_catalogue.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/render/render.h"
#include "export/high_depth.h"
#include "export/output_ai.h"
#include "export/watermark_frame.h"
#include "publish/text_watermark.h"

namespace banc_export_stages {

namespace {

using namespace vantorel;

// Lets ModeleInstantane::executer, which is handed no benchmark state, stop the clock of the
// running benchmark. It is dereferenced without a check, so a benchmark that installs the fake
// model has to set it before its loop.
benchmark::State* gEtatCourant = nullptr;

// The 24 MP camera DNG, decoded once.
const ImageBuffer* sourceBanc() {
    // The lambda runs on the first call and its result is kept, a failure included: after a failed
    // make or decode, later cases get null at once and skip without trying again.
    static const std::optional<ImageBuffer> source = []() -> std::optional<ImageBuffer> {
        std::string chemin;
        // A variable that is set but empty counts as unset and leads to the DNG made below.
        if (const char* e = std::getenv("ARL_BENCH_DNG"); e != nullptr && *e != 0) {
            chemin = e;
        } else {
            const std::filesystem::path outils = std::filesystem::path(ARL_BENCH_TESTDATA) / ".." / "tools" / "make-dng";
            // The process id in the name keeps runs in parallel from writing over each other's
            // tool and photo.
            const std::filesystem::path dossier =
                std::filesystem::temp_directory_path() / ("arl-export-stages-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dossier);
            chemin = (dossier / "photo24.dng").string();
            // The two commands are joined by &&, so the exit status tested below is nonzero if
            // either the build or the conversion fails. Standard output is dropped, while error
            // messages still reach the terminal.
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
    // The pointer refers to the static above: it stays valid between benchmarks and the caller
    // must not free it.
    return source ? &*source : nullptr;
}

engine::DevelopParams reglagesBanc(bool typiques) {
    engine::DevelopParams p;
    // Set before the early return, so that neutral and typical renders go through the same render
    // version and differ by their settings alone.
    p.renderVersion = 9;
    if (!typiques) return p;
    p.exposure = 0.35;
    p.contrast = 18;
    p.highlights = -35;
    p.shadows = 28;
    p.whites = 8;
    p.blacks = -6;
    p.vibrance = 12;
    p.master = {{0, 0}, {64, 58}, {192, 200}, {255, 255}};
    p.hsl[0] = {4, 10, -5};
    p.hsl[5] = {-8, 15, 6};
    p.colorGrading.shadows = {220, 12, 0};
    p.colorGrading.highlights = {45, 10, 0};
    p.detail.sharpenAmount = 45;
    p.detail.luminanceNoise = 20;
    p.detail.colorNoise = 25;
    p.vignette.amount = -18;
    p.grain.amount = 12;
    return p;
}

double depuisMs(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Arguments: typical settings (0/1), participants.
void BM_RenduSeizeContreHuit24MP(benchmark::State& state) {
    const ImageBuffer* source = sourceBanc();
    if (source == nullptr) {
        state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
        return;
    }
    // The pool gets one less than the participant count, 2 giving 1 and 8 giving 7, which leaves a
    // place for the calling thread.
    engine::RowPool pool(static_cast<int>(state.range(1)) - 1);
    // Declared after the pool and therefore destroyed before it, so the scope ends while the pool
    // still exists. Keep this order.
    const engine::ScopedRowPool portee(pool);
    const engine::DevelopParams p = reglagesBanc(state.range(0) != 0);
    double total8 = 0, total16 = 0, cpu8 = 0, cpu16 = 0;
    bool huitDabord = true;  // the two renders take turns at going first
    for (auto _ : state) {
        double ms8 = 0, ms16 = 0;
        bool ok = true;
        for (int tour = 0; tour < 2; ++tour) {
            const auto t0 = std::chrono::steady_clock::now();
            const std::clock_t c0 = std::clock();
            // With huitDabord true, turn 0 renders 8 bits and turn 1 renders 16; with it false,
            // turn 0 compares unequal and renders 16, then turn 1 renders 8. Each iteration thus
            // runs both renders once, whatever the order.
            if ((tour == 0) == huitDabord) {
                // The render stands to the left of && ok, so it runs even when the other one has
                // already failed, and that earlier failure is still kept in ok.
                ok = !engine::render(*source, p, nullptr, 100, engine::PrimairesSortie::Srgb, true, nullptr, nullptr)
                          .rgb.empty() && ok;
                ms8 = depuisMs(t0);
                cpu8 += double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
            } else {
                ok = !exporter::renderHighDepth(*source, p, nullptr, 100, engine::PrimairesSortie::Srgb, true,
                                                nullptr, nullptr)
                          .samples.empty() && ok;
                ms16 = depuisMs(t0);
                cpu16 += double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
            }
        }
        huitDabord = !huitDabord;
        if (!ok) state.SkipWithError("rendu en echec");
        total8 += ms8;
        total16 += ms16;
        // Manual time is given in seconds. The time reported for the benchmark is the sum of both
        // renders; the counters below hold the separate averages in milliseconds.
        state.SetIterationTime((ms8 + ms16) / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["ms_8bits"] = total8 / n;
    state.counters["ms_16bits"] = total16 / n;
    // The lower bound keeps the division defined if the 8-bit total is zero. Totals of 400 and 600
    // ms give 1.5, meaning that 16 bits take half as long again.
    state.counters["rapport"] = total16 / std::max(total8, 1e-9);
    // Processor time of all threads: steadier than wall time on a busy machine.
    state.counters["cpu_ms_8bits"] = cpu8 / n;
    state.counters["cpu_ms_16bits"] = cpu16 / n;
    state.counters["rapport_cpu"] = cpu16 / std::max(cpu8, 1e-9);
}
// Four cases, each setting with each participant count. The fixed iteration count is even, so each
// depth goes first twice; an odd count would favour one of them.
BENCHMARK(BM_RenduSeizeContreHuit24MP)
    ->ArgNames({"typique", "participants"})
    ->ArgsProduct({{0, 1}, {2, 8}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// A synthetic 24 MP picture. The inner loop counts bytes, not pixels, so the three channels differ
// slightly, and the cast to uchar wraps: the last byte is 137990 >> 4 = 8624, stored as 176. The
// 16-bit variant is converted from these 8-bit values.
QImage image24(QImage::Format format) {
    QImage im(6000, 4000, QImage::Format_RGB888);
    for (int y = 0; y < im.height(); ++y) {
        uchar* l = im.scanLine(y);
        for (int x = 0; x < im.width() * 3; ++x) l[x] = uchar((x * 7 + y * 3) >> 4);
    }
    im.setColorSpace(QColorSpace::DisplayP3);
    return im.convertToFormat(format);
}

const QString& logoBanc() {
    // Static, because the folder is deleted with this object and the logo has to stay readable for
    // later cases. It comes before chemin, whose initialiser writes into it.
    static QTemporaryDir dossier;
    static const QString chemin = [] {
        QImage logo(1000, 400, QImage::Format_ARGB32);
        // Alpha runs through 0 to 255 along x + y, so the blending meets transparent, partial and
        // opaque pixels.
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x) logo.setPixel(x, y, qRgba(255, x % 256, y % 256, (x + y) % 256));
        const QString c = dossier.filePath(QStringLiteral("logo.png"));
        logo.save(c, "PNG");
        return c;
    }();
    return chemin;
}

// Arguments: bits (8/16), participants.
void BM_FiligraneEtCadre24MP(benchmark::State& state) {
    engine::RowPool pool(static_cast<int>(state.range(1)) - 1);
    const engine::ScopedRowPool portee(pool);
    const QImage base = image24(state.range(0) == 16 ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    exporter::ExportSettings s;
    s.watermarkKind = 1;
    s.watermarkImage = logoBanc();
    // 20 % of 6000 pixels is a width of 1200, so the 1000-pixel logo has to be enlarged as well as
    // blended.
    s.watermarkSize = 20;
    s.watermarkOpacity = 70;
    s.borderWidth = 20;
    s.borderColor = QColor(240, 240, 235);
    // A second settings object, used just to derive the text line outside the timing. The logo
    // settings in s remain separate, and the loop draws both marks on the same picture.
    exporter::ExportSettings texte;
    texte.watermarkText = QStringLiteral("© 2024 Ardelune Studio");
    texte.watermarkSize = 20;
    const gallery::TextWatermark ligne = exporter::watermarkOf(texte);
    for (auto _ : state) {
        state.PauseTiming();
        // copy() duplicates the pixels while the clock is stopped. A plain assignment would share
        // them with base, and the first write would then make the copy inside the timed part.
        QImage image = base.copy();
        state.ResumeTiming();
        gallery::drawTextWatermark(image, ligne);
        if (!exporter::appliquerFiligraneEtCadre(image, s, nullptr)) state.SkipWithError("logo illisible");
        benchmark::DoNotOptimize(image.constBits());
    }
}
// Wall time is what counts here: the processor time of the benchmark's own thread would leave out
// the rows done by the other participants.
BENCHMARK(BM_FiligraneEtCadre24MP)
    ->ArgNames({"bits", "participants"})
    ->ArgsProduct({{8, 16}, {2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AlphaDuSujet24MP(benchmark::State& state) {
    engine::RowPool pool(static_cast<int>(state.range(0)) - 1);
    const engine::ScopedRowPool portee(pool);
    engine::DevelopParams p;
    auto& m = p.detourage.sujet;
    m.width = 1024;
    m.height = 683;
    m.weights.resize(std::size_t(m.width) * m.height);
    // The mask is a hard-edged disc of radius 300 around (512, 340), with weights of 255 inside
    // and 0 outside. At 1024 x 683 it has the 3:2 shape of the output, which is about 5.86 times
    // larger each way.
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            m.weights[std::size_t(y) * m.width + x] = (x - 512) * (x - 512) + (y - 340) * (y - 340) < 300 * 300 ? 255 : 0;
    for (auto _ : state) {
        const QImage alpha = exporter::alphaDuSujet(p, 6000, 4000, 6000, 4000);
        if (alpha.isNull()) state.SkipWithError("masque nul");
        benchmark::DoNotOptimize(alpha.constBits());
    }
}
BENCHMARK(BM_AlphaDuSujet24MP)->ArgName("participants")->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Answers at once: the upscale scales nothing (its output plane is made
// while the timer is paused), the denoiser returns a set plane the same way.
class ModeleInstantane final : public ai::ExecuteurModeles {
public:
    // Reports each model as present, so no model file is needed for the stage around it to run.
    bool present(const ai::ModelStore&, ai::ModelId) const override { return true; }
    // Pausing needs a running timer, so this must be called from the timed part of a loop, after
    // its ResumeTiming. The input gives its size and its values are ignored: with a factor of 2, a
    // 500 x 400 plane yields 1000 x 800 x 3 samples of 0.4. The id must be in the catalogue, as
    // the looked-up entry is used unchecked.
    bool executer(const ai::ModelStore&, ai::ModelId id, const ai::PlanF32& in, ai::PlanF32* out, std::string*,
                  const CancelToken*) override {
        gEtatCourant->PauseTiming();
        const int f = ai::infoDuModele(id)->facteur;
        out->width = in.width * f;
        out->height = in.height * f;
        out->channels = 3;
        out->data.assign(std::size_t(out->width) * out->height * 3, 0.4f);
        gEtatCourant->ResumeTiming();
        return true;
    }
};

void BM_PasseAgrandissement12MP(benchmark::State& state) {
    engine::RowPool pool(static_cast<int>(state.range(0)) - 1);
    const engine::ScopedRowPool portee(pool);
    ModeleInstantane modele;
    ai::installerExecuteurModeles(&modele);
    gEtatCourant = &state;
    const ai::ModelStore magasin("/banc");
    QImage base(4000, 3000, QImage::Format_RGB888);
    // A flat colour is enough, since the fake model's output does not depend on the pixels.
    base.fill(QColor(90, 120, 150));
    for (auto _ : state) {
        state.PauseTiming();
        // The pass works on the picture it is given, so each iteration needs a fresh 12 MP one;
        // reusing the result would feed an already enlarged picture to the next pass.
        QImage image = base.copy();
        state.ResumeTiming();
        if (!exporter::detail::passeAgrandissement(image, ai::kModeleAgrandissement2x, magasin, nullptr, nullptr))
            state.SkipWithError("passe en echec");
        benchmark::DoNotOptimize(image.constBits());
    }
    // The installed pointer refers to a local object, so it is withdrawn before that object goes
    // away. The loop has no return, so a failed pass reaches this line too.
    ai::installerExecuteurModeles(nullptr);
}
BENCHMARK(BM_PasseAgrandissement12MP)->ArgName("participants")->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DebruitageSortie24MP(benchmark::State& state) {
    engine::RowPool pool(static_cast<int>(state.range(0)) - 1);
    const engine::ScopedRowPool portee(pool);
    ModeleInstantane modele;
    ai::installerExecuteurModeles(&modele);
    gEtatCourant = &state;
    const QImage base = image24(QImage::Format_RGB888);
    engine::DevelopParams::Detail d;
    // Asks for the neural denoise, which the installed fake model then answers.
    d.neuralNoise = true;
    d.neuralStrength = 60;
    for (auto _ : state) {
        state.PauseTiming();
        QImage image = base.copy();
        state.ResumeTiming();
        if (!exporter::detail::debruitageIaSurImageDeSortie(image, d, nullptr, nullptr))
            state.SkipWithError("debruitage en echec");
        benchmark::DoNotOptimize(image.constBits());
    }
    ai::installerExecuteurModeles(nullptr);
}
BENCHMARK(BM_DebruitageSortie24MP)->ArgName("participants")->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Inside the namespace this is an ordinary function and not the program's entry point, so it must
// be called by other code and needs its explicit return at the end.
int main(int argc, char** argv) {
    // Must precede the QGuiApplication, which chooses its platform when constructed. Offscreen
    // allows a run without a display, and a value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees the program name alone, leaving the benchmark flags to Initialize. QGuiApplication
    // keeps a reference to this count, so it must be a variable that outlives app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv; anything left over is reported and ends
    // the run before a benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_export_stages
