// Annotations: painting a heavy layer (1,000 strokes of 200 points) over a
// 2560 x 1440 view, the eraser's hit test over the same strokes, and the
// layered PSD task of a photo given as ARL_BENCH_PSD_SOURCE (the 24 MP DNG
// of the road timing), end to end.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>

#include "ui/develop/tools/annotations/annotation_layer.h"
#include "ui/develop/tools/annotations/export_psd_annote.h"

namespace banc_annotations {

namespace {

vantorel::AnnotationLayer calqueLourd() {
    vantorel::AnnotationLayer calque;
    for (int s = 0; s < 1000; ++s) {
        vantorel::AnnotationStroke t{s % 4, s % 3, {}};
        const double cx = 0.1 + 0.8 * ((s * 37) % 1000) / 1000.0, cy = 0.1 + 0.8 * ((s * 91) % 1000) / 1000.0;
        for (int i = 0; i < 200; ++i)
            t.points.append(QPointF(cx + 0.05 * std::cos(i * 0.05 + s), cy + 0.05 * std::sin(i * 0.07 + s)));
        calque.strokes.append(t);
    }
    return calque;
}

// A repaint of the view (the layer unchanged since the last one).
void BM_PeindreCalque(benchmark::State& state) {
    const vantorel::AnnotationLayer calque = calqueLourd();
    QImage vue(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&vue);
        calque.paint(p, QRect(0, 0, 2560, 1440));
    }
    for (auto _ : state) {
        vue.fill(Qt::black);
        QPainter p(&vue);
        calque.paint(p, QRect(0, 0, 2560, 1440));
        p.end();
        benchmark::DoNotOptimize(vue.constBits());
    }
}
BENCHMARK(BM_PeindreCalque)->Unit(benchmark::kMillisecond);

// The first paint of the layer (every stroke drawn).
void BM_PeindreCalqueNeuf(benchmark::State& state) {
    const vantorel::AnnotationLayer modele = calqueLourd();
    QImage vue(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        vantorel::AnnotationLayer calque{modele.strokes};
        QPainter p(&vue);
        calque.paint(p, QRect(0, 0, 2560, 1440));
    }
}
BENCHMARK(BM_PeindreCalqueNeuf)->Unit(benchmark::kMillisecond)->Iterations(2);

// One stroke drawn onto a heavy layer: the repaint after it ends.
void BM_PeindreApresUnTrait(benchmark::State& state) {
    vantorel::AnnotationLayer calque = calqueLourd();
    QImage vue(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&vue);
        calque.paint(p, QRect(0, 0, 2560, 1440));
    }
    for (auto _ : state) {
        calque.strokes.append(calque.strokes[calque.strokes.size() % 1000]);
        QPainter p(&vue);
        calque.paint(p, QRect(0, 0, 2560, 1440));
    }
}
BENCHMARK(BM_PeindreApresUnTrait)->Unit(benchmark::kMillisecond);

void BM_TraitSousLePointeur(benchmark::State& state) {
    const vantorel::AnnotationLayer calque = calqueLourd();
    for (auto _ : state) benchmark::DoNotOptimize(calque.strokeHitAt(QPointF(0.013, 0.987), 0.01));
}
BENCHMARK(BM_TraitSousLePointeur)->Unit(benchmark::kMillisecond);

void BM_ExportPsd(benchmark::State& state) {
    const char* source = std::getenv("ARL_BENCH_PSD_SOURCE");
    if (source == nullptr || *source == 0) {
        state.SkipWithError("ARL_BENCH_PSD_SOURCE not set");
        return;
    }
    QTemporaryDir dossier;
    vantorel::DemandePsd d;
    d.cheminSource = QString::fromLocal8Bit(source);
    d.traits = calqueLourd().strokes.mid(0, 50);
    d.cheminSortie = (dossier.path() + QStringLiteral("/banc-annot.psd")).toStdString();
    for (auto _ : state) {
        const vantorel::ResultatPsd r = vantorel::executerExportPsd(d);
        if (!r.ok) {
            state.SkipWithError(r.erreur.toStdString().c_str());
            return;
        }
        state.counters["Mo"] = double(r.octets) / 1048576.0;
    }
}
BENCHMARK(BM_ExportPsd)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

}  // namespace banc_annotations
