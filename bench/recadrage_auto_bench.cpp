// The automatic crop: the frame computation with 8 faces, the analysis of a
// 1024 x 683 image without detector, the analysis of a 24 MP DNG
// (ARL_BENCH_DNG, written by ../shared/tools/make-dng) beside LibRaw's
// half-size decode `dcraw_emu -h`, and a batch over 20 JPEG photos beside
// the decode and reduction of the same photos alone and beside `djpeg`.
//   ARL_BENCH_DNG=synth24.dng taskset -c 12,13 build/bench/arl_bench_auto recadrage_auto

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "auto/recadrage_auto_cadrage.h"
#include "auto/recadrage_auto_lot.h"
#include "bench/banc_processus.h"
#include "catalog/catalog.h"
#include "engine/decode/rendered_image.h"
#include "engine/render/gesture_preview.h"

namespace banc_recadrage_auto {

namespace {

using namespace vantorel;
using namespace vantorel::recadrageauto;

// An unset variable becomes an empty string, because building a std::string from a null pointer is
// undefined. Both DNG benchmarks skip themselves when it is empty.
std::string dngBanc() {
    const char* e = std::getenv("ARL_BENCH_DNG");
    return e != nullptr ? std::string(e) : std::string();
}

// The eight boxes step right and slightly down, from x = 900 to 2070 and y = 150 to 340, well
// inside the 3000 x 2000 image. Each pair of eyes sits at the middle of its box's width, 50 px
// below its top.
void BM_CalculerCadrage8Visages(benchmark::State& state) {
    Analyse a;
    a.largeur = 3000;
    a.hauteur = 2000;
    for (int i = 0; i < 8; ++i) {
        VisageCadrage v;
        v.boite = QRectF(900 + 150 * i, 150 + 10 * i, 120, 120);
        v.yeuxY = 200 + 10 * i;
        v.yeuxX = 960 + 150 * i;
        a.visages.push_back(v);
    }
    Reglages r;
    // The eyes lie between y = 200 and 270, so a frame centred on them is at most 540 px high. At
    // 4:5, either way round, that is 675 px wide at most, while the faces span 1170.
    r.format = Format::F4x5;
    r.hauteurYeux = 0.5;  // the eye line cannot reach the middle: the search runs
    r.surfaceMinimale = 0.2;
    for (auto _ : state) benchmark::DoNotOptimize(calculerCadrage(a, r));
}
BENCHMARK(BM_CalculerCadrage8Visages)->Unit(benchmark::kMicrosecond);

void BM_AnalyserImage1024(benchmark::State& state) {
    Image3 im;
    im.largeur = 1024;
    im.hauteur = 683;
    im.pixels.resize(std::size_t(1024) * 683 * 3);
    // A repeatable pattern from 0 to 254/255. The second term adds 13 every 3071 samples, one less
    // than a row's 3072, so the rows do not simply repeat.
    for (std::size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = float((i * 7 + i / 3071 * 13) % 255) / 255.f;
    for (auto _ : state) {
        Analyse a;
        benchmark::DoNotOptimize(analyserImage(im, nullptr, &a, nullptr));
    }
}
BENCHMARK(BM_AnalyserImage1024)->Unit(benchmark::kMillisecond);

void BM_AnalyserPourRecadrageDng(benchmark::State& state) {
    const std::string chemin = dngBanc();
    if (chemin.empty() || !std::filesystem::exists(chemin)) {
        state.SkipWithError("ARL_BENCH_DNG: un DNG de 24 Mpx écrit par make-dng");
        return;
    }
    Reglages r;
    r.format = Format::F1x1;
    for (auto _ : state) {
        Analyse a;
        if (!analyserPourRecadrage(QString::fromStdString(chemin), engine::DevelopParams{}, 100, r, nullptr, &a,
                                   nullptr, nullptr, nullptr))
            state.SkipWithError("analyse en échec");
    }
}
BENCHMARK(BM_AnalyserPourRecadrageDng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times a whole child process, start-up included. With -Z - the image goes to standard output
// instead of a file beside the DNG.
void BM_DcrawEmuDemiTailleRecadrage(benchmark::State& state) {
    const std::string chemin = dngBanc();
    if (chemin.empty()) {
        state.SkipWithError("ARL_BENCH_DNG absent");
        return;
    }
    for (auto _ : state)
        if (!arlbench::lancerSilencieux({"dcraw_emu", "-h", "-Z", "-", chemin}))
            state.SkipWithError("dcraw_emu absent ou en échec");
}
// Real time is essential here: the work happens in the child, so this process's own CPU time would
// show almost nothing.
BENCHMARK(BM_DcrawEmuDemiTailleRecadrage)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::string> jpegsDEssai() {
    std::vector<std::string> jpegs;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ARL_BENCH_TESTDATA) / "jpeg"))
        if (e.path().extension() == ".JPG" || e.path().extension() == ".jpg") jpegs.push_back(e.path().string());
    // Directory order is unspecified. Sorting makes the photo picked for a given i the same in the
    // three benchmarks that share this list.
    std::sort(jpegs.begin(), jpegs.end());
    return jpegs;
}

// The floor of the batch: the decode and reduction of the same 20 photos
// that every analysis starts with, a JPEG reduced at decode (argument 1) or
// decoded whole, then halved (argument 0, the develop's half-size image).
void BM_DecodageVingtJpeg(benchmark::State& state) {
    const std::vector<std::string> jpegs = jpegsDEssai();
    if (jpegs.empty()) {
        state.SkipWithError("aucun JPEG d'essai");
        return;
    }
    OptionsImageRendue options;
    options.demiTaille = true;
    // The argument picks the path: 0 leaves the minimum side at zero and the JPEG is decoded
    // whole, any other value lets the decoder reduce it.
    options.coteJpegMinimal = state.range(0) != 0 ? 513 : 0;
    for (auto _ : state) {
        // The list is taken in turn when it holds fewer than 20 files: with 6, photo 6 is file 0
        // again. The work stays at 20 photos, which the rate below relies on.
        for (int i = 0; i < 20; ++i) {
            const auto im = decoderImageRendue(jpegs[std::size_t(i) % jpegs.size()], engine::PrimairesSortie::Srgb,
                                               options, nullptr);
            if (!im) state.SkipWithError("décodage en échec");
            else benchmark::DoNotOptimize(engine::makeDragPreviewBase(im->image, 1024));
        }
    }
    // kIsRate divides by the elapsed time: 2 rounds in 4 s give 40 / 4 = 10 photos/s.
    state.counters["photos/s"] = benchmark::Counter(20.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodageVingtJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The peer: libjpeg's own full-size decode of the same 20 photos, `djpeg`.
void BM_DjpegVingtJpeg(benchmark::State& state) {
    const std::vector<std::string> jpegs = jpegsDEssai();
    if (jpegs.empty()) {
        state.SkipWithError("aucun JPEG d'essai");
        return;
    }
    // One process is launched per photo, so the figure includes 20 start-ups a round. The decoded
    // pixels go to /dev/null, which spares the disk.
    for (auto _ : state)
        for (int i = 0; i < 20; ++i)
            if (!arlbench::lancerSilencieux({"djpeg", "-outfile", "/dev/null", jpegs[std::size_t(i) % jpegs.size()]}))
                state.SkipWithError("djpeg absent ou en échec");
    state.counters["photos/s"] = benchmark::Counter(20.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DjpegVingtJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// 20 catalogue photos over the JPEGs of the test material, taken in turn.
void BM_LotVingtJpeg(benchmark::State& state) {
    // QCoreApplication keeps references to argc and argv, so they are static and outlive this
    // call. The application is created only if none exists and is never deleted, so a repeated
    // call finds it.
    static int argc = 1;
    static char nom[] = "arl_bench_auto";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    const std::vector<std::string> jpegs = jpegsDEssai();
    if (jpegs.empty()) {
        state.SkipWithError("aucun JPEG d'essai");
        return;
    }
    const std::filesystem::path dossier =
        std::filesystem::temp_directory_path() / ("arl-bench-recadrage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dossier);
    std::shared_ptr<Catalog> catalogue = Catalog::open((dossier / "lot.vtcat").string());
    std::vector<qint64> ids;
    // A catalogue that failed to open stops the loop at once; ids then stays empty and the count
    // check below reports it.
    for (int i = 0; i < 20 && catalogue; ++i) {
        const std::filesystem::path copie = dossier / ("p" + std::to_string(i) + ".jpg");
        // Each entry gets its own copy, so the 20 photos have distinct paths even when the sources
        // repeat. copy_file refuses an existing target, so a second run of this function depends
        // on the final clean-up.
        std::filesystem::copy_file(jpegs[std::size_t(i) % jpegs.size()], copie);
        PhotoRecord r;
        r.file_path = copie.string();
        r.file_name = copie.filename().string();
        r.ext = std::string("jpg");
        if (const auto id = catalogue->addPhoto(r)) ids.push_back(*id);
    }
    // An else branch rather than an early return, so that the catalogue is closed and the
    // directory removed on failure too.
    if (ids.size() != 20) {
        state.SkipWithError("catalogue impossible");
    } else {
        int passe = 0;
        for (auto _ : state) {
            Reglages r;
            // Pass 0 asks for 1:1, pass 1 for 4:5, so no pass asks for the crop the previous one
            // has just stored.
            r.format = (passe++ % 2) == 0 ? Format::F1x1 : Format::F4x5;  // every pass writes
            RecadrageAutoLot lot(catalogue, ids, r);
            lot.executer();
            if (lot.bilan().recadrees != 20) state.SkipWithError("lot incomplet");
        }
        state.counters["photos/s"] = benchmark::Counter(20.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    // The catalogue is released before its directory is deleted. Each lot, which was given the
    // same pointer, has already gone at the end of its pass.
    catalogue.reset();
    std::filesystem::remove_all(dossier);
}
BENCHMARK(BM_LotVingtJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_recadrage_auto
