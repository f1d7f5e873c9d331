// Free print layouts: snapRect on a page of 100 cells (every mouse move of a
// drag calls it), overlappingCells of 100 cells, and printFreeLayout of a
// three-page A4 layout to a PDF at 300 dpi from ready images (seconds per
// page). No peer does these steps by themselves.
//   taskset -c 0,1 build/bench/arl_bench_print mise_en_page

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "print/free_print.h"
#include "print/free_snap.h"

namespace banc_mise_en_page {

using namespace vantorel;

namespace {

// 100 cells of 15 x 20 mm on a 10 x 10 grid, a little apart.
print::FreePage pageCentCellules() {
    print::FreePage page;
    for (int i = 0; i < 100; ++i) {
        print::FreeCell c;
        c.rect = QRectF(10 + (i % 10) * 19.03, 10 + (i / 10) * 27.71, 15, 20);
        page.cells << c;
    }
    return page;
}

void BM_AimantCentCellules(benchmark::State& state) {
    const print::FreePage page = pageCentCellules();
    const print::PrintSettings s;
    QList<print::SnapGuide> guides;
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 5 ? 0 : dx + 0.37;
        const QRectF r = print::snapRect(QRectF(40 + dx, 60 + dx, 15, 20), print::kDeplacement, page, 17, s, 1.6, &guides);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_AimantCentCellules)->Unit(benchmark::kMicrosecond);

void BM_ChevauchementsCentCellules(benchmark::State& state) {
    print::FreeLayout l;
    l.pages << pageCentCellules();
    for (auto _ : state) {
        const QList<print::CellOverlap> o = print::overlappingCells(l);
        benchmark::DoNotOptimize(o.size());
    }
}
BENCHMARK(BM_ChevauchementsCentCellules)->Unit(benchmark::kMicrosecond);

// Three A4 pages of the built-in templates, photos ready at the size asked.
void BM_ImpressionLibreTroisPages(benchmark::State& state) {
    print::PrintSettings s;
    s.layout = print::Free;
    print::FreeLayout l;
    for (const print::FreeTemplate& t : print::builtInTemplates()) l.pages << print::applyTemplate(t, s);
    print::assignInOrder(l, 11);
    QList<PhotoRecord> photos;
    for (int i = 0; i < 11; ++i) {
        PhotoRecord p;
        p.id = i + 1;
        p.file_name = "photo-" + std::to_string(i) + ".jpg";
        photos << p;
    }
    QImage source(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(source.scanLine(y));
        for (int x = 0; x < source.width(); ++x) ligne[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x ^ y) & 255);
    }
    const print::SourceImageImpression pret = [&](const PhotoRecord&, int cote, QString*, const CancelToken*) {
        return source.scaled(cote, cote, Qt::KeepAspectRatio, Qt::FastTransformation);
    };
    QTemporaryDir dossier;
    for (auto _ : state) {
        QPdfWriter w(dossier.filePath("libre.pdf"));
        w.setResolution(300);
        const print::PrintResult r = print::printFreeLayout(w, l, photos, s, {}, nullptr, pret);
        if (!r.ok) return state.SkipWithError(r.error.toStdString().c_str());
    }
    state.counters["s/page"] =
        benchmark::Counter(3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImpressionLibreTroisPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_mise_en_page
