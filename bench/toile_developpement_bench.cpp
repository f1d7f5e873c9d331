// The develop view's canvas: one repaint of an unchanged preview at
// 2560 x 1440 (the reduced copy cached after the first paint), fitted and at
// 100 % (the preview enlarged, or the 1:1 render as it is), and the first
// paint that builds the reduced copy.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include "ui/develop/develop_view.h"
#include "tests/ui/develop/image_ecran_support.h"

namespace banc_toile_developpement {

namespace {

QImage apercu() {
    // A half-size preview of a 24 MP photo: 3000 x 2000, with detail.
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) ligne[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    }
    return image;
}

void repeindre(benchmark::State& state, int niveau, bool premiere, bool pleineRes = false) {
    vantorel::DevelopView vue;
    vue.resize(2560, 1440);
    const QImage image = apercu();
    arl_dev::poserImageAffichee(vue, image);
    if (pleineRes) vue.canvas().poserPleineRes(image.scaled(image.size() * 2), true);
    vue.zoom().setZoom(niveau, nullptr);
    QImage cible(vue.size(), QImage::Format_ARGB32_Premultiplied);
    vue.render(&cible, QPoint(), QRegion(), QWidget::DrawWindowBackground);  // the view alone, not its panels
    for (auto _ : state) {
        if (premiere) {
            state.PauseTiming();
            QImage copie = image.copy();  // a new cache key: the reduced copy is made again
            arl_dev::poserImageAffichee(vue, copie);
            state.ResumeTiming();
        }
        vue.render(&cible, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(cible.constBits());
    }
}

void BM_ToileRepeintAjustee(benchmark::State& state) { repeindre(state, 0, false); }
void BM_ToileRepeint100(benchmark::State& state) { repeindre(state, 1, false); }
void BM_ToilePremierePeinture(benchmark::State& state) { repeindre(state, 0, true); }
void BM_ToileRepeint100PleineRes(benchmark::State& state) { repeindre(state, 1, false, true); }

BENCHMARK(BM_ToileRepeintAjustee)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToileRepeint100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToilePremierePeinture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToileRepeint100PleineRes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_toile_developpement
