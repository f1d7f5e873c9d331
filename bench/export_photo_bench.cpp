// The export of one photo after its render, in process:
// - BM_ApresRendu24MP: from the end of the 8-bit render of a 24 MP camera
//   DNG to the renamed file: the picture over the render's bytes, output
//   sharpening, smooth resize, colour conversion, JPEG encode, metadata,
//   rename. "defaut": the built-in full-size JPEG recipe (quality 90,
//   sRGB, 300 ppp, all metadata); "typique": with output sharpening 50, a
//   4000 px long edge and Adobe RGB. 2 and 8 participants of the engine's
//   row pool. The original's metadata are read ahead outside the timing, as
//   an export reads them during its render.
// - BM_EcritureJpeg24MP: Qt's JPEG writer at quality 90 on the rendered
//   pixels, beside `cjpeg -quality 90` on the same pixels (a PPM file in the
//   page cache) in the same run; counter rapport_cjpeg.
// - BM_AccentuerSortie8 / 16: output sharpening on one core (MP/s).
// - BM_Reprise1000: a resume over 1,000 photos whose outputs exist (no
//   decode: the originals are absent).
// The DNG is ARL_BENCH_DNG, else one made with make-dng (built into the
// system temporary folder) from a photo of the test material.
// Run pinned: taskset -c 0-7 build/bench/arl_bench_export export_photo

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "engine/compute/row_pool.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/render/render.h"
#include "export/export_photo.h"
#include "export/metadata_embedding.h"
#include "export/output_render.h"

// Times the steps that turn a finished render into a file, and calls the export module's functions
// directly instead of going through a queue. The DNG path and its render are each worked out once,
// on first use, and then shared read-only, so a benchmark that hands pixels on first copies them.
// When the DNG or its render can't be had, the benchmarks that need it stop with a message. The
// sharpening and resume benchmarks build their own input and need no DNG. Those that time by hand
// read the steady clock around the measured steps and report seconds.
extern char** environ;

namespace banc_export_photo {

namespace {

using namespace vantorel;

// The application is created on first call and never deleted, so no Qt teardown runs at exit. The
// platform has to be chosen before the constructor runs; "offscreen" lets the benchmark start
// without a display, and a value already set in the environment wins.
QGuiApplication& applicationBanc() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps a reference to argc and uses argv for its whole life, hence the
        // static storage; locals of the lambda would dangle once it returns.
        static int argc = 1;
        static char nom[] = "arl_bench_export_photo";
        static char* argv[] = {nom, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// A path from the environment is returned as it is, without a check that the file exists.
// Otherwise the tool is built and run once, and an empty string stands for failure, which
// renduBanc() tests before it decodes. The process id in the folder name keeps simultaneous runs
// apart.
const std::string& cheminDng() {
    static const std::string chemin = []() -> std::string {
        if (const char* e = std::getenv("ARL_BENCH_DNG"); e != nullptr && *e != 0) return e;
        const std::filesystem::path outils = std::filesystem::path(ARL_BENCH_TESTDATA) / ".." / "tools" / "make-dng";
        const std::filesystem::path dossier =
            std::filesystem::temp_directory_path() / ("arl-export-photo-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dossier);
        const std::string dng = (dossier / "synth24.dng").string();
        // The && runs the tool only if make succeeded, so a failure of either gives a non-zero
        // status.
        const std::string commande = "make -s -C '" + outils.string() + "' O='" + dossier.string() +
                                     "' >/dev/null && '" + (dossier / "make-dng").string() + "' '" +
                                     ARL_BENCH_TESTDATA + "/jpeg/Nikon_D3100_DSC_0007.JPG' '" + dng + "' >/dev/null";
        return std::system(commande.c_str()) == 0 ? dng : std::string();
    }();
    return chemin;
}

// The 8-bit render of the DNG with default settings, made once.
const engine::RenderOutput* renduBanc() {
    // A failure is kept as well: after one failed decode or render, later callers get null at once
    // instead of trying again.
    static const std::optional<engine::RenderOutput> rendu = []() -> std::optional<engine::RenderOutput> {
        if (cheminDng().empty()) return std::nullopt;
        DecodeOptions o;
        o.halfSize = false;
        o.useCameraWb = true;
        o.demosaic = DecodeOptions::Menon;
        o.primaries = DecodeOptions::SRGB;
        const auto source = RawDecoder::decode(cheminDng(), o, nullptr);
        if (!source) return std::nullopt;
        engine::RenderOutput r =
            engine::render(*source, engine::DevelopParams(), nullptr, 100, engine::PrimairesSortie::Srgb, true, nullptr,
                           nullptr);
        if (r.rgb.empty()) return std::nullopt;
        return r;
    }();
    // Points into the static optional, so it stays valid for later benchmarks; they must not free
    // it.
    return rendu ? &*rendu : nullptr;
}

PhotoRecord photoBanc() {
    PhotoRecord p;
    p.file_path = cheminDng();
    p.file_name = std::filesystem::path(cheminDng()).filename().string();
    return p;
}

// Arguments: typical settings (0/1), participants.
void BM_ApresRendu24MP(benchmark::State& state) {
    applicationBanc();
    const engine::RenderOutput* rendu = renduBanc();
    if (rendu == nullptr) {
        state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
        return;
    }
    // The calling thread counts as a participant, so the pool gets one fewer: 8 participants make
    // RowPool(7), 2 make RowPool(1). The pool is declared before the scope that installs it and is
    // therefore destroyed after it.
    engine::RowPool pool(static_cast<int>(state.range(1)) - 1);
    const engine::ScopedRowPool portee(pool);
    QTemporaryDir dossier;
    exporter::ExportSettings s;
    s.destinationDir = dossier.path();
    // Each iteration writes the same photo to the same folder, so the file of the previous one has
    // to be replaceable.
    s.overwrite = true;
    if (state.range(0) != 0) {
        s.outputSharpening = 50;
        s.resizeMode = 1;
        s.resizeEdge = 4000;
        s.profile = 2;
    }
    const PhotoRecord photo = photoBanc();
    const engine::DevelopParams params;
    for (auto _ : state) {
        // The steps below consume the bytes by move. Each iteration therefore takes its own copy
        // of the shared render, before the clock starts.
        engine::OctetsRendu octets = rendu->rgb;
        std::optional<exporter::detail::LectureAnticipeeMetadonnees> lecture;
        lecture.emplace(photo.file_path, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the read-ahead ends during a render
        const auto t0 = std::chrono::steady_clock::now();
        exporter::detail::RenduBrut brut;
        brut.image = exporter::detail::imageDepuisRendu8(rendu->width, rendu->height, std::move(octets));
        // This only labels the pixels and converts nothing. The label has to match the sRGB
        // primaries asked for in renduBanc(), since a later colour conversion starts from it.
        brut.image.setColorSpace(exporter::detail::espaceDeSortie(engine::PrimairesSortie::Srgb));
        QString erreur, avertissements;
        QImage image = exporter::detail::finirImageSortie(std::move(brut), s, params, nullptr, &erreur, nullptr,
                                                          &avertissements, nullptr);
        exporter::detail::poserResolution(image, s.resolutionPpp);
        const exporter::ExportResult r = exporter::detail::ecrireImageSortie(photo, s, std::move(image), false, nullptr,
                                                                             avertissements, nullptr, nullptr);
        // The clock is read before the checks and before the read-ahead is released, so neither is
        // counted.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!r.ok) state.SkipWithError(r.error.toStdString().c_str());
        // A warning ends the benchmark just as an error does.
        if (!r.warnings.isEmpty()) state.SkipWithError(r.warnings.toStdString().c_str());
        lecture.reset();
    }
}
// Two settings by two participant counts give four runs of five iterations. Manual time keeps the
// pixel copy and the 30 ms wait out of the result.
BENCHMARK(BM_ApresRendu24MP)
    ->ArgNames({"typique", "participants"})
    ->ArgsProduct({{0, 1}, {2, 8}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Milliseconds of one run of a program, or -1.
double dureeProgramme(const std::vector<std::string>& arguments) {
    // The pointers refer to the caller's strings, which outlive the spawn; the list must end with
    // a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded; error messages of the program still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Started before the spawn, so the time includes process start-up as well as the work.
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int e = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (e != 0) return -1;
    int statut = 0;
    // A failed wait, death by a signal and a non-zero exit code all give -1, so a broken run can't
    // pass for a fast one.
    if (::waitpid(pid, &statut, 0) != pid || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Both encoders run in every iteration, so they meet the same machine conditions. Only Qt's time
// becomes the benchmark's time; cjpeg's goes to the counters.
void BM_EcritureJpeg24MP(benchmark::State& state) {
    applicationBanc();
    const engine::RenderOutput* rendu = renduBanc();
    if (rendu == nullptr) {
        state.SkipWithError("DNG indisponible (ARL_BENCH_DNG ou make-dng)");
        return;
    }
    QTemporaryDir dossier;
    // copy() gives the picture a pixel buffer of its own.
    const QImage image = exporter::detail::imageDepuisRendu8(rendu->width, rendu->height,
                                                             engine::OctetsRendu(rendu->rgb)).copy();
    const std::string ppm = dossier.filePath("pixels.ppm").toStdString();
    {
        // The inner block closes the file, and so flushes it, before cjpeg reads it.
        QFile f(QString::fromStdString(ppm));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("P6\n") + QByteArray::number(image.width()) + " " + QByteArray::number(image.height()) +
                "\n255\n");
        // Written row by row because QImage pads rows to 4 bytes and PPM has no padding: at 3
        // bytes a pixel, a width of 6001 needs 18003 bytes but occupies 18004.
        for (int y = 0; y < image.height(); ++y)
            f.write(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 3);
    }
    const std::string sortieCjpeg = dossier.filePath("cjpeg.jpg").toStdString();
    double totalQt = 0, totalCjpeg = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QImageWriter w(dossier.filePath("qt.jpg"), "jpeg");
        w.setQuality(90);
        const bool ok = w.write(image);
        const double qt = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const double cj = dureeProgramme({"cjpeg", "-quality", "90", "-outfile", sortieCjpeg, ppm});
        if (!ok || cj < 0) state.SkipWithError("ecriture JPEG ou cjpeg en echec");
        totalQt += qt;
        totalCjpeg += cj;
        state.SetIterationTime(qt / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["ms_qt"] = totalQt / n;
    state.counters["ms_cjpeg"] = totalCjpeg / n;
    // Below 1, Qt is the faster: 1500 ms against 2000 ms in total gives 0.75. The floor avoids a
    // division by zero.
    state.counters["rapport_cjpeg"] = totalQt / std::max(totalCjpeg, 1e-9);
}
BENCHMARK(BM_EcritureJpeg24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

template <bool Seize>
void BM_AccentuerSortie(benchmark::State& state) {
    // No extra workers: the calling thread does all the work, which gives the one-core figure.
    engine::RowPool pool(0);
    const engine::ScopedRowPool portee(pool);
    QImage base(6000, 4000, Seize ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    for (int y = 0; y < base.height(); ++y) {
        uchar* l = base.scanLine(y);
        // A repeatable pattern that wraps at 256: x = 400, y = 0 gives 2800 >> 3 = 350, stored as
        // 94.
        for (qsizetype x = 0; x < base.bytesPerLine(); ++x) l[x] = uchar((x * 7 + y * 3) >> 3);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Sharpening works in place, so each iteration needs an untouched picture. The deep copy,
        // 72 MB in the 8-bit case, is made while the timer is paused.
        QImage image = base.copy();
        state.ResumeTiming();
        if constexpr (Seize)
            exporter::detail::accentuerSortie16(image, 50);
        else
            exporter::detail::accentuerSortie8(image, 50);
        benchmark::DoNotOptimize(image.constBits());
    }
    // 24 is the size of the 6000 x 4000 picture in megapixels. The library divides the total by
    // the measured time: 5 iterations in 1.5 s give 120 / 1.5 = 80 MP/s.
    state.counters["MP/s"] =
        benchmark::Counter(24.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AccentuerSortie<false>)->Name("BM_AccentuerSortie8_un_coeur")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AccentuerSortie<true>)->Name("BM_AccentuerSortie16_un_coeur")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Reprise1000(benchmark::State& state) {
    applicationBanc();
    QTemporaryDir dossier;
    exporter::ExportSettings s;
    s.destinationDir = dossier.filePath("sortie");
    s.reprise = true;
    QDir().mkpath(s.destinationDir);
    std::vector<PhotoRecord> photos(1000);
    for (int i = 0; i < 1000; ++i) {
        const QString nom = QString("IMG_%1.ARW").arg(i, 4, 10, QChar('0'));
        // The "absent" folder is never created, so an export that tried to read its original would
        // find nothing there.
        photos[std::size_t(i)].file_path = dossier.filePath("absent/" + nom).toStdString();
        photos[std::size_t(i)].file_name = nom.toStdString();
        // The path is planned with the same settings that exportPhoto() gets below, so the file
        // stands where the resume looks. Opening it for writing is enough to create it, with no
        // content.
        QFile f(exporter::plannedOutputPath(photos[std::size_t(i)], s));
        f.open(QIODevice::WriteOnly);
    }
    for (auto _ : state) {
        int sautees = 0;
        // Each skipped photo adds one; a total other than 1000 means that some photo took another
        // path, and the timing would no longer be that of a pure resume.
        for (const PhotoRecord& p : photos) sautees += exporter::exportPhoto(p, s, nullptr, nullptr).skipped;
        if (sautees != 1000) state.SkipWithError("une photo n'a pas ete sautee");
    }
}
// One iteration covers 1,000 photos, so the milliseconds shown also read as microseconds per
// photo: 20 ms means 20 µs each.
BENCHMARK(BM_Reprise1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_export_photo
