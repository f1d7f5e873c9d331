// The develop view's overlays: the clipping overlay of a 6 MP render (the
// body of its background task), the threshold view of a slider drag on a
// 2560-px preview (made again for each new render), and one rebuild of the
// floating glass scene of a 2560 x 1440 view.
#include <benchmark/benchmark.h>

#include "bench/application_chronometree.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "bench/banc_fenetre.h"

#include <QApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/fenetre_native.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/shell/widgets/ecretage.h"
#include "ui/shell/widgets/theme.h"

namespace banc_calques {

namespace {

// A render with detail, highlights and shadows.
QImage rendu(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) ligne[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    }
    return image;
}

void BM_MasqueEcretage6MP(benchmark::State& state) {
    const QImage image = rendu(3000, 2000);
    for (auto _ : state) {
        QImage m = vantorel::ecretage::masquePermanent(image, 0xFFFF0000u, 0xFF0000FFu, 250, 4);
        benchmark::DoNotOptimize(m.constBits());
    }
}

void BM_VueSeuilGeste2560(benchmark::State& state) {
    vantorel::DevelopView vue;
    const QImage a = rendu(2560, 1707);
    const QImage b = a.copy();  // same pixels, another render: the cache misses
    vue.outil<vantorel::OutilAidesAffichage>().poserCoteGeste(vantorel::ecretage::HautesLumieres);
    bool pair = false;
    for (auto _ : state) {
        state.PauseTiming();
        arl_dev::poserImageEcran(vue, pair ? a : b, 1, 1);
        pair = !pair;
        state.ResumeTiming();
        benchmark::DoNotOptimize(vue.outil<vantorel::OutilAidesAffichage>().masqueGeste().constBits());
    }
}

void BM_SceneVerre2560x1440(benchmark::State& state) {
    vantorel::theme::detail::gTheme = 1;
    vantorel::theme::detail::gVerre = true;
    vantorel::verre::detail::gOpaque = false;
    vantorel::DevelopView vue;
    vue.resize(2560, 1440);
    const QImage image = rendu(2560, 1707);
    double x = 0.0;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        blocage.debut();
        x = x == 0.0 ? 1.0 : 0.0;  // another target each time: the scene is built again
        blocage.appel("majSceneVerre", [&] { vue.canvas().majSceneVerre(&vue, image, QRectF(x + 200, 0, 2160, 1440), QRectF(image.rect())); });
        benchmark::DoNotOptimize(vue.canvas().sceneVerre().constBits());
    }
    blocage.publier(state, "BM_SceneVerre2560x1440");
}

BENCHMARK(BM_MasqueEcretage6MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VueSeuilGeste2560)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneVerre2560x1440)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre<arlbench::ApplicationChronometree>(argc, argv, "calques"); }

}  // namespace banc_calques
