// The print page preview in the free mode, offscreen: a repaint of 20 cells
// with 600-px thumbnails at 1200 x 780, and a drag from press to release over
// 60 mouse moves (the longest event is reported; the thumbnails are scaled
// once per size, so the moves do not rescale them).
//   taskset -c 0,1 build/bench/arl_bench_ui_print apercu_mise_en_page

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>

#include <algorithm>

#include "ui/print/print_layout_preview.h"

namespace banc_apercu_mise_en_page {

using namespace vantorel;

namespace {

struct ApercuBanc {
    ApercuBanc() {
        vue.resize(1200, 780);
        print::PrintSettings s;
        s.layout = print::Free;
        s.orientation = 1;
        vue.setSettings(s);
        print::FreeLayout l;
        l.pages.resize(1);
        for (int i = 0; i < 20; ++i) {
            print::FreeCell c;
            c.rect = QRectF(12 + (i % 5) * 55, 12 + (i / 5) * 47, 50, 42);
            c.photo = i;
            c.caption = i % 3 == 0 ? QStringLiteral("Légende") : QString();
            l.pages[0].cells << c;
        }
        vue.setFreeLayout(l);
        QList<QImage> vignettes;
        for (int i = 0; i < 20; ++i) {
            QImage img(600, 400, QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y) {
                auto* ligne = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) ligne[x] = qRgb((x + i * 13) & 255, y & 255, (x ^ y) & 255);
            }
            vignettes << img;
        }
        vue.setPhotoThumbnails(vignettes);
        cible = QImage(vue.size(), QImage::Format_ARGB32_Premultiplied);
        vue.render(&cible);  // the first paint scales the thumbnails
    }
    PrintLayoutPreview vue;
    QImage cible;
};

void BM_RepeindreVingtCellules(benchmark::State& state) {
    ApercuBanc b;
    for (auto _ : state) {
        b.vue.render(&b.cible);
        benchmark::DoNotOptimize(b.cible.constBits());
    }
}
BENCHMARK(BM_RepeindreVingtCellules)->Unit(benchmark::kMillisecond);

// Each event followed by the repaint it asks for.
void BM_GlisserSoixanteMouvements(benchmark::State& state) {
    ApercuBanc b;
    double pire = 0;
    for (auto _ : state) {
        b.vue.setSelection({});
        b.vue.freeLayout.pages[0].cells[7].rect = QRectF(12 + 2 * 55, 12 + 47, 50, 42);
        const QPointF depart = b.vue.toScreen(b.vue.freeLayout.pages[0].cells[7].rect).center();
        const auto evenement = [&](QEvent::Type type, const QPointF& p, Qt::MouseButtons boutons) {
            QElapsedTimer t;
            t.start();
            QMouseEvent e(type, p, b.vue.mapToGlobal(p), Qt::LeftButton, boutons, Qt::NoModifier);
            QCoreApplication::sendEvent(&b.vue, &e);
            b.vue.render(&b.cible);
            pire = std::max(pire, t.nsecsElapsed() / 1e6);
        };
        evenement(QEvent::MouseButtonPress, depart, Qt::LeftButton);
        for (int i = 1; i <= 60; ++i) evenement(QEvent::MouseMove, depart + QPointF(4 * i, 2 * i), Qt::LeftButton);
        evenement(QEvent::MouseButtonRelease, depart + QPointF(240, 120), Qt::NoButton);
    }
    state.counters["pire_ms"] = pire;
}
BENCHMARK(BM_GlisserSoixanteMouvements)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_apercu_mise_en_page
