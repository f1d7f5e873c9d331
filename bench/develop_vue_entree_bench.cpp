// Canvas input of the develop view on a 6 MP preview: one pointer move (with
// and without an armed picker sampling under the pointer), and one zoom step
// by key or wheel with the repaint it causes; the view's construction to its
// first shown frame (what the window waits for after its first paint, when
// it builds the view). Offscreen.
//   taskset -c 0,1 build/bench/arl_bench_ui_develop develop_vue_entree

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

#include "bench/banc_fenetre.h"
#include "ui/develop/construction_panneau.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"

namespace banc_develop_vue_entree {

namespace {

using vantorel::ConstructionPanneau;
using vantorel::DevelopView;

struct Banc {
    std::unique_ptr<DevelopView> vue;

    Banc() {
        vue = std::make_unique<DevelopView>();
        vue->resize(1600, 1000);
        vue->show();
        QImage image(3000, 2000, QImage::Format_RGB32);  // 6 MP
        for (int y = 0; y < image.height(); ++y) {
            auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) ligne[x] = qRgb(x & 255, y & 255, (x + y) & 255);
        }
        arl_dev::poserImageAffichee(*vue, image);
        QCoreApplication::processEvents();
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

void deplacer(DevelopView* vue, const QPointF& p) {
    QMouseEvent e(QEvent::MouseMove, p, vue->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vue, &e);
}

void BM_DeplacementPointeur(benchmark::State& state) {
    Banc& b = banc();
    const bool pipette = state.range(0) != 0;
    vantorel::PhotoRecord r;
    r.id = 1;
    b.vue->session().photo() = pipette ? std::optional<vantorel::PhotoRecord>(r) : std::nullopt;
    if (pipette) b.vue->outilsCurseur().armerPipette(QStringLiteral("wb"));
    const QPointF c(b.vue->zoom().imageZone().center());
    int i = 0;
    for (auto _ : state) {
        deplacer(b.vue.get(), c + QPointF((i & 63) - 32, ((i >> 6) & 31) - 16));
        ++i;
    }
    b.vue->outilsCurseur().desarmerPipettes();
    b.vue->session().photo() = std::nullopt;
}
BENCHMARK(BM_DeplacementPointeur)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One step in, one step out, each repainted before the next.
void BM_PasZoomClavierEtPeinture(benchmark::State& state) {
    Banc& b = banc();
    b.vue->zoom().setZoom(0);
    bool dedans = true;
    for (auto _ : state) {
        QKeyEvent e(QEvent::KeyPress, dedans ? Qt::Key_Plus : Qt::Key_Minus, Qt::NoModifier,
                    dedans ? QStringLiteral("+") : QStringLiteral("-"));
        QApplication::sendEvent(b.vue.get(), &e);
        b.vue->repaint();
        dedans = !dedans;
    }
    b.vue->zoom().setZoom(0);
}
BENCHMARK(BM_PasZoomClavierEtPeinture)->Unit(benchmark::kMillisecond);

void BM_PasZoomMoletteEtPeinture(benchmark::State& state) {
    Banc& b = banc();
    b.vue->zoom().setZoom(0);
    const QPointF c(b.vue->zoom().imageZone().center());
    bool dedans = true;
    for (auto _ : state) {
        QWheelEvent e(c, b.vue->mapToGlobal(c), QPoint(), QPoint(0, dedans ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(b.vue.get(), &e);
        b.vue->repaint();
        dedans = !dedans;
    }
    b.vue->zoom().setZoom(0);
}
BENCHMARK(BM_PasZoomMoletteEtPeinture)->Unit(benchmark::kMillisecond);

// A fresh view each time: its construction, then its first show and paint
// (the stall before the first frame), then the event-loop slices that finish
// its build (the colour panel's rows, the crop, heal, history and export
// pages, then the masks page).
// ARL_BENCH_AVANT=1: everything built at construction.
bool avant() { return qEnvironmentVariableIntValue("ARL_BENCH_AVANT") != 0; }

void BM_ConstructionVue(benchmark::State& state) {
    ConstructionPanneau::poserDiffereePourTest(!avant());
    double construction = 0, premiere = 0, fin = 0, pire = 0;
    for (auto _ : state) {
        QElapsedTimer montre, total;
        montre.start();
        total.start();
        auto vue = std::make_unique<DevelopView>();
        construction += montre.nsecsElapsed() / 1e6;
        montre.start();
        vue->resize(1600, 1000);
        vue->show();
        QCoreApplication::processEvents();
        const double premier = montre.nsecsElapsed() / 1e6;
        premiere += premier;
        double plusLongue = 0;
        while (!vue->construction().terminee()) {
            montre.start();
            QCoreApplication::processEvents();
            plusLongue = std::max(plusLongue, montre.nsecsElapsed() / 1e6);
        }
        fin += total.nsecsElapsed() / 1e6;
        pire = std::max(pire, plusLongue);
        state.PauseTiming();
        vue.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["construction_ms"] = construction / double(state.iterations());
    state.counters["premier_affichage_ms"] = premiere / double(state.iterations());
    state.counters["jusqu_a_la_fin_ms"] = fin / double(state.iterations());
    state.counters["plus_longue_tranche_ms"] = pire;
    ConstructionPanneau::poserDiffereePourTest(true);
}
BENCHMARK(BM_ConstructionVue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return arlbench::executerBancFenetre(argc, argv, "develop_vue_entree", {}, [] { banc().vue.reset(); });
}

}  // namespace banc_develop_vue_entree
