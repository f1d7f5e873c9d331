// The assisted-culling dock: the rebuild of a list of 500 candidate rows
// (thumbnails excluded; alone, and in a shown dock up to the list laid
// out, painted and the old rows deleted), and the dock's whole two-pass run
// over 200 camera JPEGs with a synthetic face detector beside the analyser's two passes
// alone on the same files (the dock's bookkeeping must stay cheap), and the
// quick pass after an import of 50 of them beside vipsthumbnail to 1024
// pixels. Each iteration starts from an empty store.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>

#include "auto/tri/analyseur_tri.h"
#include "bench/banc_processus.h"
#include "auto/tri/magasin_tri.h"
#include "auto/vues/tri_apres_import.h"
#include "auto/vues/tri_assiste_dock.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "ui/shell/widgets/style_demarrage.h"

namespace banc_tri_vues {

namespace {

using namespace vantorel;

bool detecteurSansVisage(const ai::PlanF32&, std::vector<ai::Visage>* v, std::string*) {
    v->clear();
    return true;
}

// 1000 photos of one series, every other one far less sharp: 500 candidates.
void poserCinqCentsCandidats(TriAssisteDock& dock) {
    std::vector<tri::PhotoATrier> photos;
    const tri::BilanTri bilan = essaisvues::serieMesuree(1000, &photos);
    dock.poserCandidats(bilan, photos);
}

void BM_ReconstruireListe500(benchmark::State& state) {
    TriAssisteDock dock({});
    poserCinqCentsCandidats(dock);
    if (dock.candidatsAffiches().size() != 500) state.SkipWithError("not 500 candidates");
    for (auto _ : state) {
        dock.reconstruireListe();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dock.attendreFils();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReconstruireListe500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rebuild in a shown dock, up to the list laid out and painted and
// the old rows deleted: what the interface thread spends on it.
void BM_ReconstruireListe500Affichee(benchmark::State& state) {
    TriAssisteDock dock({});
    dock.resize(360, 800);
    dock.show();
    poserCinqCentsCandidats(dock);
    if (dock.candidatsAffiches().size() != 500) state.SkipWithError("not 500 candidates");
    for (auto _ : state) {
        dock.reconstruireListe();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        dock.repaint();
        state.PauseTiming();
        dock.attendreFils();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReconstruireListe500Affichee)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 copies of the camera JPEGs, each file with its own bytes.
struct Jpeg200 {
    QTemporaryDir dossier;
    std::unique_ptr<essaisvues::CatalogueEssai> catalogue;
    std::vector<tri::PhotoATrier> photos;
    Jpeg200() {
        QDir source(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg"));
        const QStringList noms = source.entryList({QStringLiteral("*.JPG"), QStringLiteral("*.jpg")}, QDir::Files);
        std::vector<std::string> copies;
        for (int i = 0; i < 200 && !noms.isEmpty(); ++i) copies.push_back("c" + std::to_string(i) + ".jpg");
        catalogue = std::make_unique<essaisvues::CatalogueEssai>(copies);
        for (size_t i = 0; i < catalogue->ids.size(); ++i) {
            const qint64 id = catalogue->ids[i];
            const std::string chemin = catalogue->catalogue->photoById(id)->file_path.str();
            QFile::remove(QString::fromStdString(chemin));
            QFile::copy(source.filePath(noms[int(i) % noms.size()]), QString::fromStdString(chemin));
            QFile f(QString::fromStdString(chemin));
            if (f.open(QIODevice::Append)) f.write(QByteArray::number(qint64(i)));
            f.close();
            tri::PhotoATrier p;
            p.id = id;
            p.chemin = QString::fromStdString(chemin);
            p.reglages = "{}";
            photos.push_back(p);
        }
    }
    void viderMagasin() const {
        QFile::remove(tri::MagasinTri::cheminPourCatalogue(QString::fromStdString(catalogue->cheminCatalogue())));
    }
};

const Jpeg200& jpeg200() {
    static const Jpeg200 j;
    return j;
}

void BM_AnalyseurDeuxPasses200(benchmark::State& state) {
    const Jpeg200& j = jpeg200();
    for (auto _ : state) {
        state.PauseTiming();
        j.viderMagasin();
        tri::MagasinTri magasin;
        magasin.ouvrir(tri::MagasinTri::cheminPourCatalogue(QString::fromStdString(j.catalogue->cheminCatalogue())));
        tri::AnalyseurTri analyseur(magasin);
        state.ResumeTiming();
        analyseur.analyser(j.photos, {});
        analyseur.detecteur = detecteurSansVisage;
        const tri::BilanTri b = analyseur.analyser(j.photos, {});
        if (b.mesurees != int(j.photos.size())) state.SkipWithError("a photo failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(j.photos.size()));
}
BENCHMARK(BM_AnalyseurDeuxPasses200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DockDeuxPasses200(benchmark::State& state) {
    const Jpeg200& j = jpeg200();
    std::shared_ptr<Catalog> catalogue = j.catalogue->catalogue;
    QList<qint64> selection;
    for (qint64 id : j.catalogue->ids) selection << id;
    ContexteTriAssiste ctx;
    ctx.catalogue = [catalogue] { return catalogue; };
    ctx.selection = [selection] { return selection; };
    TriAssisteDock dock(std::move(ctx));
    dock.setDetecteur(detecteurSansVisage);
    // A 10 ms timer probe: the longest gap between its ticks beyond 10 ms is
    // the worst delay the run caused the interface thread.
    QElapsedTimer horloge;
    qint64 dernier = -1, pire = 0;
    QTimer sonde;
    sonde.setTimerType(Qt::PreciseTimer);
    sonde.setInterval(10);
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        const qint64 t = horloge.elapsed();
        if (dernier >= 0) pire = std::max(pire, t - dernier - 10);
        dernier = t;
    });
    for (auto _ : state) {
        state.PauseTiming();
        j.viderMagasin();
        QEventLoop boucle;
        const QMetaObject::Connection c = QObject::connect(&dock, &TriAssisteDock::analyseTerminee, &boucle,
                                                           [&boucle](int, bool, const QString&) { boucle.quit(); });
        state.ResumeTiming();
        horloge.start();
        dernier = -1;
        sonde.start();
        dock.lancerAnalyse();
        boucle.exec();
        while (dock.analyseEnCours()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        sonde.stop();
        QObject::disconnect(c);
        dock.attendreFils();
        state.ResumeTiming();
    }
    state.counters["retard_max_ms"] = double(pire);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(j.photos.size()));
}
BENCHMARK(BM_DockDeuxPasses200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// After an import of 50 photos: the time from lancer to the first progress
// report and to the quick pass's list (counters, in ms).
void BM_TriImportPremierResultat50(benchmark::State& state) {
    const Jpeg200& j = jpeg200();
    const std::vector<tri::PhotoATrier> photos(j.photos.begin(), j.photos.begin() + std::min<size_t>(50, j.photos.size()));
    double premiereProgression = 0, premierPassage = 0;
    for (auto _ : state) {
        state.PauseTiming();
        j.viderMagasin();
        TriApresImport tri;
        tri.setDetecteur(detecteurSansVisage);
        QElapsedTimer horloge;
        qint64 progression = -1, passage = -1;
        bool fini = false;
        QObject::connect(&tri, &TriApresImport::progression, &tri, [&](int, int) {
            if (progression < 0) progression = horloge.elapsed();
        });
        QObject::connect(&tri, &TriApresImport::premierPassage, &tri,
                         [&](const QList<qint64>&) { passage = horloge.elapsed(); });
        QEventLoop boucle;
        QObject::connect(&tri, &TriApresImport::termine, &boucle,
                         [&](int, int, int, const QList<qint64>&, const QList<qint64>&) {
                             fini = true;
                             boucle.quit();
                         });
        state.ResumeTiming();
        horloge.start();
        tri.lancer(QString::fromStdString(j.catalogue->cheminCatalogue()), photos);
        if (!fini) boucle.exec();
        while (tri.actif()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        premiereProgression += double(progression);
        premierPassage += double(passage);
    }
    state.counters["premiere_progression_ms"] = premiereProgression / double(state.iterations());
    state.counters["premier_passage_ms"] = premierPassage / double(state.iterations());
}
BENCHMARK(BM_TriImportPremierResultat50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer on the same 50 files: vipsthumbnail to 1024 pixels (one process,
// its reduced JPEG reads), the floor of any read of these photos at that size.
void BM_PeerVipsthumbnail1024_50(benchmark::State& state) {
    const Jpeg200& j = jpeg200();
    std::vector<std::string> args{"vipsthumbnail", "-s", "1024"};
    QTemporaryDir sortie;
    args.push_back("-o");
    args.push_back(sortie.filePath(QStringLiteral("%s.jpg")).toStdString());
    for (size_t i = 0; i < std::min<size_t>(50, j.photos.size()); ++i) args.push_back(j.photos[i].chemin.toStdString());
    if (j.photos.size() < 50 || !arlbench::lancerSilencieux({"vipsthumbnail", "--version"}))
        return state.SkipWithError("vipsthumbnail ou photos absents");
    for (auto _ : state)
        if (!arlbench::lancerSilencieux(args)) return state.SkipWithError("vipsthumbnail a échoué");
}
BENCHMARK(BM_PeerVipsthumbnail1024_50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    // The program's application sheet: every widget is styled through it.
    theme::appliquerStyleApplication(&app, 0, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_tri_vues
