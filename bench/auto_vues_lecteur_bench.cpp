// The automatic mode's thumbnail reader over 500 cached rendered thumbnails
// (256 pixels, JPEG) of the test photos: the time until all 500 reached
// their receiver on the interface thread, beside vipsthumbnail --size 128
// over the same files in the same run. The preview cache's services point
// at the files; nothing is rendered.
//   taskset -c 0,1 build/bench/arl_bench_auto_vues auto_vues_lecteur

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

#include "auto/vues/autovignettes.h"
#include "engine/preview/faithful_preview.h"
#include "bench/vipsthumbnail_pair.h"

namespace banc_auto_vues_lecteur {

namespace {

// Times one full pass of thumbnail reading through the program's own reader, then the same files
// through an outside program. main creates the application, publishes the fixture through gBanc
// and lets preparer write the files and install the services; only then may the benchmarks run, as
// both take their file list from gBanc. Each reader pass queues its requests and runs the event
// loop until every callback has been counted.
constexpr int kVignettes = 500;

struct Banc {
    QTemporaryDir dossier;
    QStringList fichiers;
};
Banc* gBanc = nullptr;

// A pyramid with no folder and only empty levels, so it has no picture to offer in place of the
// thumbnail files.
class PyramideVide : public vantorel::PyramideApercus {
public:
    std::string dossier() const override { return {}; }
    vantorel::ImageRgb cachedLevel(const std::string&, int) const override { return {}; }
};

// Needs gBanc set. Returns false when no photo can be read or a file can't be saved, in both cases
// before the services are installed.
bool preparer() {
    const QDir source(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg"));
    QList<QImage> images;
    for (const QString& n : source.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name)) {
        const QImage i(source.absoluteFilePath(n));
        // The longer side becomes 256: a 6000 x 4000 photo gives about 256 x 171.
        if (!i.isNull()) images << i.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (images.isEmpty()) return false;
    for (int i = 0; i < kVignettes; ++i) {
        const QString f = gBanc->dossier.filePath(QStringLiteral("v%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        // Photos are reused in turn: with 12 of them, v000.jpg and v012.jpg hold the same picture.
        if (!images[i % images.size()].save(f, "JPEG", 90)) return false;
        gBanc->fichiers << f;
    }
    vantorel::ServicesApercus services;
    services.pyramide = [](const std::string&) { return std::make_shared<PyramideVide>(); };
    // The photo's path names its cached thumbnail.
    services.cheminVignetteRendue = [](const std::string&, const std::string& chemin, uint64_t, int) {
        return chemin;
    };
    vantorel::installerServicesApercus(std::move(services));
    return true;
}

void BM_LecteurVignettes(benchmark::State& state) {
    for (auto _ : state) {
        QObject receveur;
        // The callbacks hold references to these locals, so the iteration must not end before all
        // deliveries are in. The wait below leaves only at 500, which means a failed reading has
        // to arrive too, as a null image.
        int livrees = 0, nulles = 0;
        for (const QString& f : gBanc->fichiers)
            vantorel::autovignettes::lancerLecture(
                &receveur, f, "{}", 256,
                [&](const QImage& i) {
                    ++livrees;
                    nulles += i.isNull() ? 1 : 0;
                },
                nullptr, -1, {});
        while (livrees < kVignettes) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        // A null image counts as delivered but turns the run into an error, so absent thumbnails
        // can't pass for a quick reading.
        if (nulles != 0) state.SkipWithError("vignette absente du cache");
    }
    state.SetItemsProcessed(state.iterations() * kVignettes);
}
BENCHMARK(BM_LecteurVignettes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_VipsThumbnail(benchmark::State& state) {
    const QString vips = arlbench::vipsthumbnail();
    if (vips.isEmpty()) {
        state.SkipWithError("vipsthumbnail absent");
        return;
    }
    QTemporaryDir sortie;
    for (auto _ : state)
        if (!arlbench::lancerVipsthumbnail(vips, 128, sortie.filePath(QStringLiteral("%s.png")), gBanc->fichiers))
            state.SkipWithError("vipsthumbnail a échoué");
    state.SetItemsProcessed(state.iterations() * kVignettes);
}
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plugin when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Banc banc;
    gBanc = &banc;
    if (!preparer()) {
        std::fprintf(stderr, "photos d'essai absentes\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes before the services are emptied and before banc, on return, deletes the folder the
    // readings use.
    vantorel::autovignettes::attendreFin(-1);
    vantorel::installerServicesApercus({});
    return 0;
}

}  // namespace banc_auto_vues_lecteur
