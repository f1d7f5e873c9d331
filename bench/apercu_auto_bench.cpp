// The Auto preview dialog on one 24 Mpx DNG: from the first photo's request
// (the dialog's construction) to its "apercuTermine" (one fast decode, two
// renders at 1200 px), beside darktable-cli exporting the same file at
// 1200 x 1200 in the same run. The file is ARL_APERCU_FICHIER, else a DNG
// that make-dng writes from a test photo.
//   taskset -c 0,1 build/bench/arl_bench_auto_vues apercu_auto

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "auto/vues/apercu_auto_dialog.h"
#include "engine/model/develop_params.h"
#include "tests/support/chemin_construction.h"

namespace banc_apercu_auto {

namespace {

// Set once by preparer before the benchmarks run, then read by both of them, so the dialog and
// darktable-cli work on the same file.
std::string gFichier;

bool preparer(const QTemporaryDir& dossier) {
    // An empty variable counts as unset. A path that does not exist ends the run instead of
    // falling back to a generated DNG.
    if (const char* f = std::getenv("ARL_APERCU_FICHIER"); f != nullptr && *f != '\0') {
        gFichier = f;
        return std::filesystem::exists(gFichier);
    }
#ifdef ARL_MAKE_DNG
    const QString sortie = dossier.filePath(QStringLiteral("apercu-24mpx.dng"));
    QProcess p;
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_MAKE_DNG),
            {QStringLiteral("--size"), QStringLiteral("6000x4000"),
             QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/Nikon_D3100_DSC_0007.JPG"), sortie});
    // waitForFinished also returns false when the program could not start, so a missing make-dng
    // ends here as well as a timeout after 120 s.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return false;
    gFichier = sortie.toStdString();
    return true;
#else
    (void)dossier;
    return false;
#endif
}

void BM_ApercuAuto(benchmark::State& state) {
    vantorel::PhotoRecord photo;
    photo.id = 1;
    photo.file_path = vantorel::SharedText(gFichier);
    photo.file_name = vantorel::SharedText(std::filesystem::path(gFichier).filename().string());
    photo.develop_params = std::string("{}");
    for (auto _ : state) {
        QElapsedTimer chrono;
        chrono.start();
        // The callback adds a fixed 1.0 of exposure and reads nothing from the photo, so the time
        // holds no cost of working out a correction.
        vantorel::ApercuAutoDialog d(
            {photo},
            [](const vantorel::PhotoRecord&, vantorel::engine::DevelopParams* p, QList<QString>*) {
                p->exposure += 1.0;
                return true;
            },
            false, QString(), nullptr);
        const QDeadlineTimer limite(60000);
        // The dialog is not run with exec(), so this loop must deliver its events. Until the
        // property exists, its invalid QVariant reads as false and the wait goes on, for 60 s at
        // most.
        while (!d.property("apercuTermine").toBool() && !limite.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Manual time in seconds: 850,000,000 ns gives 0.85, reported as 850 ms. It is taken
        // before the result is checked and the dialog destroyed, so neither counts.
        state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
        if (!d.resultat().erreur.isEmpty() || d.resultat().apres.isNull()) {
            state.SkipWithError(d.resultat().erreur.toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_ApercuAuto)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DarktableCli(benchmark::State& state) {
    QTemporaryDir dossier;
    const QString sortie = dossier.filePath(QStringLiteral("sortie.jpg"));
    for (auto _ : state) {
        // Without this, the file left by the previous iteration would satisfy the exists() check
        // below.
        QFile::remove(sortie);
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        // The configuration goes to the temporary folder and the library stays in memory, so the
        // user's own darktable data is not used.
        p.start(QStringLiteral("darktable-cli"),
                {QString::fromStdString(gFichier), sortie, QStringLiteral("--width"), QStringLiteral("1200"),
                 QStringLiteral("--height"), QStringLiteral("1200"), QStringLiteral("--core"),
                 QStringLiteral("--configdir"), dossier.filePath(QStringLiteral("config")),
                 QStringLiteral("--library"), QStringLiteral(":memory:")});
        if (!p.waitForFinished(300000) || p.exitCode() != 0 || !QFile::exists(sortie)) {
            state.SkipWithError("darktable-cli absent ou en echec");
            break;
        }
    }
}
// The work happens in a child process, whose processor time is not this thread's, hence the wall
// clock. Each iteration includes the program's start-up.
BENCHMARK(BM_DarktableCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when QApplication is built, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dossier;
    if (!preparer(dossier)) {
        std::fprintf(stderr, "ARL_APERCU_FICHIER absent et make-dng indisponible\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vantorel::ApercuAutoDialog::attendreCalculs(-1);
    return 0;
}

}  // namespace banc_apercu_auto
