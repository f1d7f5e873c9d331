// The develop view's own road on the UI thread: the part of setPhoto that
// runs before its jobs (settings, reset, job launches) on colorchart.dng, a
// commit with its undo point, an undo, the history timeline refilled with
// 200 steps, a preset hover and a committed dose, the eyedropper click to
// its re-rendered picture, and the blurred window background of a 2560 x 1440 window.
// Offscreen.
//   taskset -c 0,1 build/bench/arl_bench_ui_develop develop_vue_coeur

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench/banc_fenetre.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/render_scheduler.h"

namespace banc_develop_vue_coeur {

namespace {

using vantorel::Catalog;
using vantorel::DevelopView;
using vantorel::PhotoRecord;

struct Banc {
    QTemporaryDir dossier;
    std::shared_ptr<Catalog> catalogue;
    PhotoRecord photo;
    std::unique_ptr<DevelopView> vue;

    Banc() {
        std::string erreur;
        catalogue = Catalog::open(dossier.filePath("banc.vtcat").toStdString(), &erreur);
        PhotoRecord r;
        r.file_path = std::string(ARL_BENCH_TESTDATA) + "/raw/colorchart.dng";
        r.camera_model = "Banc";
        vantorel::engine::DevelopParams p;
        p.exposure = 0.3;
        const auto id = catalogue->addPhoto(r, &erreur);
        catalogue->setDevelopParams(*id, vantorel::engine::toJson(p));
        photo = *catalogue->photoById(*id);
        vue = std::make_unique<DevelopView>();
        vue->resize(2560, 1440);
        vue->setCatalog(catalogue);
        vue->setPhoto(photo);
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

void BM_SetPhotoFilUi(benchmark::State& state) {
    Banc& b = banc();
    for (auto _ : state) {
        b.vue->setPhoto(b.photo);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetPhotoFilUi)->Unit(benchmark::kMicrosecond);

void BM_CommitEtAnnulation(benchmark::State& state) {
    Banc& b = banc();
    b.vue->setPhoto(b.photo);
    double ev = 0;
    for (auto _ : state) {
        vantorel::engine::DevelopParams p = b.vue->session().params();
        p.exposure = (ev += 0.01);
        b.vue->session().params() = p;
        b.vue->onParamsCommitted(QStringLiteral("Exposition"));
        b.vue->undo();
    }
}
BENCHMARK(BM_CommitEtAnnulation)->Unit(benchmark::kMicrosecond);

// The history page's timeline refilled from 250 stored steps (it shows 200).
void BM_ListeHistorique200(benchmark::State& state) {
    Banc b;
    vantorel::engine::DevelopParams p;
    for (int i = 0; i < 250; ++i) {
        p.exposure = 0.01 * i;
        b.catalogue->appendDevelopHistory(b.photo.id, vantorel::engine::toJson(p), "Exposition");
    }
    b.vue->outil<vantorel::OutilHistorique>().construirePage();
    for (auto _ : state) {
        b.vue->outil<vantorel::OutilHistorique>().rechargerHistorique();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ListeHistorique200)->Unit(benchmark::kMillisecond);

// A preset hovered after another was laid (two preset operations, the film
// look removed, a render request), and a committed dose (text, store,
// history, undo).
void BM_SurvolPreset(benchmark::State& state) {
    Banc& b = banc();
    b.vue->setPhoto(b.photo);
    vantorel::engine::DevelopParams a, p;
    a.exposure = 0.8;
    p.contrast = 30;
    p.saturation = 10;
    b.vue->outil<vantorel::OutilPresets>().appliquerSuperpose(a, QStringLiteral("A"));
    for (auto _ : state) {
        b.vue->outil<vantorel::OutilPresets>().survoler(p);
        b.vue->outil<vantorel::OutilPresets>().montrerApercu(std::nullopt);
    }
}
BENCHMARK(BM_SurvolPreset)->Unit(benchmark::kMillisecond);

void BM_DoseValidee(benchmark::State& state) {
    Banc& b = banc();
    b.vue->setPhoto(b.photo);
    vantorel::engine::DevelopParams a;
    a.exposure = 0.8;
    a.contrast = 30;
    b.vue->outil<vantorel::OutilPresets>().appliquerSuperpose(a, QStringLiteral("A"));
    double x = 0;
    for (auto _ : state) {
        x = x >= 100 ? 0 : x + 1;
        b.vue->outil<vantorel::OutilPresets>().doser(x, true);
    }
}
BENCHMARK(BM_DoseValidee)->Unit(benchmark::kMillisecond);

// The white-balance eyedropper clicked on the chart's grey patch to the
// re-rendered picture (the measure through the render, the commit, the
// render of the displayed size).
bool occupe(DevelopView& v) {
    const vantorel::RenderScheduler& s = v.scheduler();
    return s.apercuEnCours() || s.apercuEnAttente() || s.gesteEnCours() || s.chargementBaseEnCours();
}

void BM_ClicPipetteJusquAuRendu(benchmark::State& state) {
    Banc& b = banc();
    b.vue->show();
    b.vue->setPhoto(b.photo);
    QElapsedTimer attente;
    attente.start();
    while ((b.vue->scheduler().image().isNull() || occupe(*b.vue)) && attente.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (b.vue->scheduler().image().isNull()) {
        state.SkipWithError("no picture");
        return;
    }
    // The chart's lower-left grey patch lies near (0.42, 0.84) of the picture.
    const std::array<double, 4> o = b.vue->zoom().imagePointAtDev(QPointF(0, 0));
    const std::array<double, 4> u = b.vue->zoom().imagePointAtDev(QPointF(1, 1));
    const QPointF gris((0.42 - o[0]) / (u[0] - o[0]), (0.84 - o[1]) / (u[1] - o[1]));
    for (auto _ : state) {
        state.PauseTiming();
        b.vue->session().params().temperature = 0;
        b.vue->session().params().tint = 0;
        while (occupe(*b.vue)) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 avant = b.vue->scheduler().image().cacheKey();
        state.ResumeTiming();
        b.vue->outil<vantorel::OutilBalanceBlancs>().pipetteA(gris);
        while (b.vue->scheduler().image().cacheKey() == avant) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}
BENCHMARK(BM_ClicPipetteJusquAuRendu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_FondFlou2560(benchmark::State& state) {
    QImage source(1280, 853, QImage::Format_RGB32);
    source.fill(QColor(90, 120, 160));
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::DevelopCanvas::flouFond(source, 2560, 1440, 1.0));
}
BENCHMARK(BM_FondFlou2560)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return arlbench::executerBancFenetre(argc, argv, "develop_vue_coeur", {}, [] { banc().vue.reset(); });
}

}  // namespace banc_develop_vue_coeur
