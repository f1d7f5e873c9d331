// The review-by-mood dialog measuring 500 photos at 128 pixels: the time
// from its construction until it reports "analyseTerminee", beside
// vipsthumbnail --size 128 over the same originals in the same run. The
// photos are links to the camera JPEGs; their rendered thumbnails are made
// for real into a preview cache of the bench's own (ARL_CACHE_APERCUS) before
// the first run, so the dialog reads the cache and renders nothing.
//   taskset -c 0,1 build/bench/arl_bench_auto_vues relecture_ambiances

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "auto/vues/relecture_ambiances.h"
#include "engine/preview/faithful_preview.h"
#include "ui/library/thumbnail_loader.h"
#include "bench/vipsthumbnail_pair.h"

namespace banc_relecture_ambiances {

namespace {

using namespace vantorel;

constexpr int kPhotos = 500;
constexpr int kTaille = 128;
constexpr qint64 kDelaiMs = 600000;

struct Banc {
    QTemporaryDir liens;
    QTemporaryDir cache;
    std::vector<PhotoRecord> photos;
    QStringList originaux;  // the link of each photo, for the peer
    double msDialogue = 0;
    double msVips = 0;
};
Banc* gBanc = nullptr;

// Events handled until `fini` holds or the deadline passes.
template <typename F>
bool attendre(F fini) {
    QElapsedTimer chrono;
    chrono.start();
    while (!fini()) {
        if (chrono.elapsed() > kDelaiMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool preparerPhotos() {
    const QDir source(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg"));
    const QStringList noms = source.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
    if (noms.isEmpty()) return false;
    for (int i = 0; i < kPhotos; ++i) {
        const QString lien = gBanc->liens.filePath(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::link(source.absoluteFilePath(noms[i % noms.size()]), lien)) return false;
        PhotoRecord p;
        p.id = i + 1;
        p.file_path = SharedText(lien.toStdString());
        p.file_name = SharedText(QFileInfo(lien).fileName().toStdString());
        gBanc->photos.push_back(p);
        gBanc->originaux << lien;
    }
    return true;
}

// The thumbnails the dialog asks for, made and written to the cache by a
// loader of their own; false unless every one is then on disk.
bool remplirCache() {
    QSet<qint64> finies;
    int echecs = 0;
    {
        ThumbnailLoader chargeur(nullptr, 2, QString());
        QObject::connect(&chargeur, &ThumbnailLoader::thumbnailReady,
                         [&](qint64 id, const QImage&, quint64) { finies.insert(id); });
        QObject::connect(&chargeur, &ThumbnailLoader::echecVignette, [&](qint64 id, int) {
            finies.insert(id);
            ++echecs;
        });
        for (const PhotoRecord& p : gBanc->photos)
            chargeur.request(p.id, QString::fromStdString(p.file_path.str()), kTaille,
                             QString::fromStdString(p.develop_params.str()), nullptr);
        if (!attendre([&] { return finies.size() == kPhotos; }) || echecs != 0) return false;
    }
    const QString dossier = gBanc->cache.path();
    for (const PhotoRecord& p : gBanc->photos) {
        const QString chemin = ThumbnailLoader::cheminVignetteRendue(
            dossier, QString::fromStdString(p.file_path.str()),
            empreinteReglages(p.develop_params.str(), nullptr), kTaille);
        if (!QFile::exists(chemin)) return false;
    }
    return true;
}

void BM_RelectureMesure500(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer chrono;
        chrono.start();
        RelectureAutoDialog dialogue(gBanc->photos, nullptr);
        if (!attendre([&] { return dialogue.property("analyseTerminee").toBool(); })) {
            state.SkipWithError("analyse inachevée");
            return;
        }
        const double ms = double(chrono.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        gBanc->msDialogue += ms;
        for (const GroupeAmbiance& g : dialogue.groupes())
            if (g.libelle == QStringLiteral("Aperçus indisponibles")) state.SkipWithError("mesure manquante");
    }
    gBanc->msDialogue /= double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_RelectureMesure500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_VipsThumbnail500(benchmark::State& state) {
    const QString vips = arlbench::vipsthumbnail();
    if (vips.isEmpty()) {
        state.SkipWithError("vipsthumbnail absent");
        return;
    }
    QTemporaryDir sortie;
    for (auto _ : state) {
        QElapsedTimer chrono;
        chrono.start();
        if (!arlbench::lancerVipsthumbnail(vips, kTaille, sortie.filePath(QStringLiteral("%s.jpg")), gBanc->originaux,
                                           int(kDelaiMs))) {
            state.SkipWithError("vipsthumbnail a échoué");
            return;
        }
        const double ms = double(chrono.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        gBanc->msVips += ms;
    }
    gBanc->msVips /= double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_VipsThumbnail500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Banc banc;
    gBanc = &banc;
    // Read once, by the first lookup: set before anything runs.
    qputenv("ARL_CACHE_APERCUS", QFile::encodeName(banc.cache.path()));
    QApplication app(argc, argv);
    if (!preparerPhotos()) {
        std::fprintf(stderr, "photos d'essai absentes\n");
        return 1;
    }
    QElapsedTimer remplissage;
    remplissage.start();
    if (!remplirCache()) {
        std::fprintf(stderr, "cache des aperçus non rempli\n");
        return 1;
    }
    std::fprintf(stderr, "cache rempli : %d vignettes en %lld ms\n", kPhotos, remplissage.elapsed());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (banc.msDialogue > 0 && banc.msVips > 0)
        std::printf("relecture %.1f ms, vipsthumbnail %.1f ms : rapport %.2f (borne 1)\n", banc.msDialogue,
                    banc.msVips, banc.msDialogue / banc.msVips);
    return 0;
}

}  // namespace banc_relecture_ambiances
