// The develop panel's widgets on their hot paths: a slider row's track drag
// move to valueChanged and its repainted row, a gesture begin in a window of
// 300 rows, the histogram panel's setImage, a 24 MP display image and a
// 2560 x 1707 gesture preview to histogrammeChange, the full-image clipping
// count, the panel's paint, and the curve plot's drag move and paint with
// three overlays and the colour histograms.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "engine/compute/composition_encre.h"
#include "engine/compute/simd.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/histogram_panel.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace banc_curseurs {

namespace {

using vantorel::CurvePlot;
using vantorel::HistogramPanel;
using vantorel::SliderRow;

// A display render with detail, some pixels at 0 and at 255.
QImage imageAffichee(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* l = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            l[3 * x] = uchar((x * 7 + y) & 255);
            l[3 * x + 1] = uchar((y * 5) & 255);
            l[3 * x + 2] = uchar(((x ^ y) * 3) & 255);
        }
    }
    return image;
}

// A real photo brought to `w` pixels wide, whose histogram is as ragged as
// the photos' (the synthetic image's is smooth), from the test files (or the
// folder ARL_TESTDATA names); the synthetic image when they are absent.
QImage photoAffichee(int w) {
    static const QImage photo(qEnvironmentVariable("ARL_TESTDATA", QStringLiteral(ARL_BENCH_TESTDATA)) +
                              QStringLiteral("/jpeg/Canon_EOS5D-MIII__K6A7944.JPG"));
    if (photo.isNull()) return imageAffichee(w, w * 2 / 3);
    return photo.scaledToWidth(w, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
}

void envoyerSouris(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons boutons) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, boutons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void BM_CurseurGlisserEtRepeindre(benchmark::State& state) {
    QWidget panneau;
    auto* l = new QVBoxLayout(&panneau);
    auto* rangee = new SliderRow(QStringLiteral("Exposition"), -5, 5, 0, 0.01);
    l->addWidget(rangee);
    panneau.resize(297, 60);
    panneau.show();
    QApplication::processEvents();
    auto* piste = rangee->findChild<QAbstractSlider*>();
    int changes = 0;
    QObject::connect(rangee, &SliderRow::valueChanged, [&changes](double) { ++changes; });
    const QPointF centre(piste->width() / 2.0, piste->height() / 2.0);
    envoyerSouris(piste, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    double x = centre.x();
    double sens = 3;
    for (auto _ : state) {
        x += sens;
        if (x > piste->width() - 20 || x < 20) sens = -sens;
        envoyerSouris(piste, QEvent::MouseMove, QPointF(x, centre.y()), Qt::LeftButton);
        rangee->repaint();
    }
    envoyerSouris(piste, QEvent::MouseButtonRelease, QPointF(x, centre.y()), Qt::NoButton);
    if (changes == 0) state.SkipWithError("no valueChanged");
}

void BM_DebutGesteDans300Rangees(benchmark::State& state) {
    QWidget fenetre;
    auto* l = new QVBoxLayout(&fenetre);
    std::vector<SliderRow*> rangees;
    for (int i = 0; i < 300; ++i) {
        rangees.push_back(new SliderRow(QStringLiteral("Réglage %1").arg(i), -100, 100, 0, 1));
        l->addWidget(rangees.back());
    }
    int commits = 0;
    for (SliderRow* r : rangees) QObject::connect(r, &SliderRow::editingFinished, [&commits] { ++commits; });
    std::size_t i = 0;
    double v = 1;
    for (auto _ : state) {
        // A press on the next row while this one waits for its deferred
        // commit of a moved value.
        SliderRow* r = rangees[i % rangees.size()];
        r->beginUserGestureAt(true, r->value());
        state.PauseTiming();
        v = -v;
        r->setValue(v);
        r->armDeferredCommit();
        ++i;
        state.ResumeTiming();
    }
    if (commits == 0) state.SkipWithError("no commit of the waiting rows");
}

// Runs the events until the panel is idle; false after 10 s.
bool attendreHistogramme(HistogramPanel& panneau) {
    QElapsedTimer t;
    t.start();
    while (panneau.calculEnCours()) {
        if (t.elapsed() > 10000) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void BM_HistogrammeSetImage(benchmark::State& state) {
    HistogramPanel panneau;
    const QImage image = imageAffichee(6000, 4000);
    for (auto _ : state) {
        panneau.setImage(image);
        state.PauseTiming();
        if (!attendreHistogramme(panneau)) state.SkipWithError("no result");
        state.ResumeTiming();
    }
}

void BM_HistogrammeJusquAuSignal(benchmark::State& state) {
    HistogramPanel panneau;
    const QImage image = imageAffichee(int(state.range(0)), int(state.range(1)));
    int signaux = 0;
    QObject::connect(&panneau, &HistogramPanel::histogrammeChange, [&signaux] { ++signaux; });
    for (auto _ : state) {
        const int avant = signaux;
        panneau.setImage(image);
        while (signaux == avant) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

void BM_CompterEcretage(benchmark::State& state) {
    const QImage image = imageAffichee(6000, 4000);
    for (auto _ : state) benchmark::DoNotOptimize(HistogramPanel::countClipping(image));
    state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}

// The floor of the count: one scan of as many bytes by the C library's
// vector memchr (the memory speed of the machine as it is loaded now).
void BM_LectureMemoireImage24MP(benchmark::State& state) {
    const std::vector<uchar> octets(std::size_t(6000) * 4000 * 3, uchar(1));
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(octets.data(), 0, octets.size()));
    state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}

void BM_HistogrammePeinture(benchmark::State& state) {
    HistogramPanel panneau;
    panneau.resize(297, 123);
    panneau.setExif(HistogramPanel::formatExif(100, 35, 2.8, 1.0 / 250));
    panneau.setClippingActive(true);
    panneau.show();
    panneau.setImage(imageAffichee(2560, 1707));
    if (!attendreHistogramme(panneau)) state.SkipWithError("no result");
    QApplication::processEvents();
    for (auto _ : state) panneau.repaint();
}

// A paint that rebuilds the grid and curves, as after a new trace (here the
// width changes by a pixel each time), of a real photo's histogram, in the
// classic theme (argument 0) and a studio one (1).
void BM_HistogrammePeintureNouvelleTrace(benchmark::State& state) {
    const int ancien = vantorel::theme::detail::gTheme;
    vantorel::theme::detail::gTheme = int(state.range(0));
    {
        HistogramPanel panneau;
        panneau.resize(297, 123);
        panneau.setExif(HistogramPanel::formatExif(100, 35, 2.8, 1.0 / 250));
        panneau.show();
        panneau.setImage(photoAffichee(2560));
        if (!attendreHistogramme(panneau)) state.SkipWithError("no result");
        QApplication::processEvents();
        int k = 0;
        for (auto _ : state) {
            state.PauseTiming();
            panneau.resize((k ^= 1) ? 296 : 297, 123);
            state.ResumeTiming();
            panneau.repaint();
        }
    }
    vantorel::theme::detail::gTheme = ancien;
}

CurvePlot* courbeChargee(QWidget& parent) {
    auto* plot = new CurvePlot(&parent);
    plot->setPoints({{0, 0}, {64, 52}, {140, 150}, {200, 222}, {255, 255}});
    plot->definirCourbesSuperposees({
        {{{0, 0}, {128, 110}, {255, 255}}, QColor(224, 90, 92)},
        {{{0, 10}, {128, 135}, {255, 245}}, QColor(104, 190, 110)},
        {{{0, 0}, {90, 70}, {180, 200}, {255, 255}}, QColor(96, 150, 236)},
    });
    const HistogramPanel::Histogram h = HistogramPanel::computeHistogram(photoAffichee(512));
    auto f = [](const std::array<quint32, 256>& a) { return std::vector<float>(a.begin(), a.end()); };
    plot->definirHistogramme(f(h.luma));
    plot->definirHistogrammesCouleur({f(h.red), f(h.green), f(h.blue)});
    return plot;
}

void BM_CourbeGlisser(benchmark::State& state) {
    QWidget parent;
    CurvePlot* plot = courbeChargee(parent);
    parent.resize(300, 300);
    plot->resize(300, 300);
    parent.show();
    QApplication::processEvents();
    envoyerSouris(plot, QEvent::MouseButtonPress, plot->toScreen(140, 150), Qt::LeftButton);
    double y = 150, sens = 1;
    for (auto _ : state) {
        y += sens;
        if (y > 200 || y < 100) sens = -sens;
        envoyerSouris(plot, QEvent::MouseMove, plot->toScreen(140, y), Qt::LeftButton);
    }
    envoyerSouris(plot, QEvent::MouseButtonRelease, plot->toScreen(140, y), Qt::NoButton);
}

void BM_CourbePeinture300(benchmark::State& state) {
    QWidget parent;
    CurvePlot* plot = courbeChargee(parent);
    parent.resize(300, 300);
    plot->resize(300, 300);
    parent.show();
    QApplication::processEvents();
    for (auto _ : state) plot->repaint();
}

// A paint after a new histogram: the layer under the curve is painted again.
void BM_CourbePeintureNouvelHistogramme300(benchmark::State& state) {
    QWidget parent;
    CurvePlot* plot = courbeChargee(parent);
    plot->resize(300, 300);
    const HistogramPanel::Histogram h = HistogramPanel::computeHistogram(photoAffichee(512));
    std::vector<float> luma(h.luma.begin(), h.luma.end());
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        luma[128] += 1;
        plot->definirHistogramme(luma);
        plot->render(&image);
    }
}

// The same paint into an image of the screen's format, without the
// platform's backing store.
void BM_CourbePeintureImage300(benchmark::State& state) {
    QWidget parent;
    CurvePlot* plot = courbeChargee(parent);
    plot->resize(300, 300);
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) plot->render(&image);
}

void BM_HistogrammePeintureImage(benchmark::State& state) {
    HistogramPanel panneau;
    panneau.resize(297, 123);
    panneau.setExif(HistogramPanel::formatExif(100, 35, 2.8, 1.0 / 250));
    panneau.setImage(imageAffichee(2560, 1707));
    if (!attendreHistogramme(panneau)) state.SkipWithError("no result");
    QImage image(297, 123, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) panneau.render(&image);
}

// The plots' compose kernel on a row of 300 pixels, mostly covered, at each
// vector level (0 scalar, 1 SSE2, 2 AVX2).
void BM_ComposerEncreLigne300(benchmark::State& state) {
    const auto niveau = vantorel::engine::simd::Niveau(state.range(0));
    std::vector<std::uint32_t> ligne(300);
    std::vector<std::uint8_t> couverture(300);
    for (int i = 0; i < 300; ++i) {
        ligne[std::size_t(i)] = 0xff202020u + std::uint32_t(i);
        couverture[std::size_t(i)] = i % 37 < 30 ? 255 : std::uint8_t(i * 7);
    }
    for (auto _ : state) {
        vantorel::engine::composerEncre(ligne.data(), couverture.data(), 300, 0x28281010u, niveau);
        benchmark::DoNotOptimize(ligne.data());
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

BENCHMARK(BM_CurseurGlisserEtRepeindre)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DebutGesteDans300Rangees)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistogrammeSetImage)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistogrammeJusquAuSignal)->Args({6000, 4000})->Args({2560, 1707})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompterEcretage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LectureMemoireImage24MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistogrammePeinture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistogrammePeintureNouvelleTrace)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CourbeGlisser)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CourbePeinture300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CourbePeintureImage300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CourbePeintureNouvelHistogramme300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistogrammePeintureImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposerEncreLigne300)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "curseurs"); }

}  // namespace banc_curseurs
