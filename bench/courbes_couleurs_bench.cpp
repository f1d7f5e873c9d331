// The curve editor and the colour panel on their hot paths: a curve point
// dragged to curvesEdited (with the pre-curve match test), the editor's plot
// repainted with three colour overlays over the histogram at 300 x 300,
// both setParams, a grading wheel dragged under a palette scheme to
// colorEdited (derived wheels and loupes refreshed), the wheel's disc
// picture at 104 px, the loupe bubble following the pointer, the pre-curve
// menu with 50 user sets, and an editor and a panel built together.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "engine/model/develop_params.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/color_wheel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/precourbes.h"
#include "ui/shell/widgets/color_loupe.h"
#include "ui/shell/widgets/theme.h"

#include <cmath>
#include <memory>

namespace banc_courbes_couleurs {

namespace {

using vantorel::ColorLoupe;
using vantorel::ColorPanel;
using vantorel::ColorWheel;
using vantorel::CurveEditor;
using vantorel::CurvePlot;
using vantorel::HistogramPanel;
namespace precourbes = vantorel::precourbes;

QTemporaryDir& dossier() {
    static QTemporaryDir d;
    return d;
}

void envoyerSouris(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons boutons) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, boutons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

HistogramPanel::Histogram histogramme() {
    QImage image(512, 341, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* l = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            l[3 * x] = uchar((x * 7 + y) & 255);
            l[3 * x + 1] = uchar((y * 5) & 255);
            l[3 * x + 2] = uchar(((x ^ y) * 3) & 255);
        }
    }
    return HistogramPanel::computeHistogram(image);
}

vantorel::engine::DevelopParams reglagesCourbes(int variante) {
    vantorel::engine::DevelopParams p;
    p.master = {{0, 10}, {24, 18}, {64, 50 + double(variante % 3)}, {128, 132}, {192, 208}, {232, 240}, {255, 248}};
    p.red = {{0, 0}, {48, 68}, {128, 128}, {208, 188}, {255, 255}};
    p.green = {{0, 0}, {48, 28}, {128, 128}, {208, 228}, {255, 255}};
    p.blue = {{0, 0}, {48, 28}, {128, 128}, {208, 228 - double(variante % 2)}, {255, 255}};
    return p;
}

vantorel::engine::DevelopParams reglagesCouleurs(int variante) {
    vantorel::engine::DevelopParams p;
    for (std::size_t b = 0; b < 8; ++b) p.hsl[b] = {double(b + variante % 5), -double(b), double(b) * 2};
    p.colorGrading.shadows = {30 + double(variante % 7), 40, -10};
    p.colorGrading.midtones = {200, 15, 0};
    p.colorGrading.highlights = {60, 25, 5};
    p.colorGrading.global = {300, 10, 0};
    p.redHue = 5;
    p.blueSaturation = -12;
    return p;
}

// The editor showing the master curve with a pre-curve and a split tone
// chosen, so each edit runs the whole match test.
std::unique_ptr<CurveEditor> editeurCharge() {
    auto e = std::make_unique<CurveEditor>();
    e->resize(300, 560);
    e->show();
    e->choisirPreCourbe(QStringLiteral("film-s"));
    e->choisirSplitTone(4);
    e->definirHistogramme(histogramme());
    e->plot()->resize(300, 300);
    QApplication::processEvents();
    return e;
}

void BM_EditeurCourbeGlisserJusquAuSignal(benchmark::State& state) {
    auto e = editeurCharge();
    CurvePlot* plot = e->plot();
    int signaux = 0;
    QObject::connect(e.get(), &CurveEditor::curvesEdited, [&signaux] { ++signaux; });
    envoyerSouris(plot, QEvent::MouseButtonPress, plot->toScreen(128, 132), Qt::LeftButton);
    double y = 132, sens = 1;
    for (auto _ : state) {
        y += sens;
        if (y > 180 || y < 100) sens = -sens;
        envoyerSouris(plot, QEvent::MouseMove, plot->toScreen(128, y), Qt::LeftButton);
        // The plot coalesces edited() to one per 16 ms; the editor's part is
        // timed on every move.
        emit plot->edited();
    }
    envoyerSouris(plot, QEvent::MouseButtonRelease, plot->toScreen(128, y), Qt::NoButton);
    if (signaux == 0) state.SkipWithError("no curvesEdited");
}

void BM_EditeurCourbePeinture300(benchmark::State& state) {
    auto e = editeurCharge();
    CurvePlot* plot = e->plot();
    for (auto _ : state) plot->repaint();
}

void BM_EditeurCourbeSetParams(benchmark::State& state) {
    auto e = editeurCharge();
    int i = 0;
    const vantorel::engine::DevelopParams p[2] = {reglagesCourbes(0), reglagesCourbes(1)};
    for (auto _ : state) e->setParams(p[++i & 1]);
}

void BM_PanneauCouleurSetParams(benchmark::State& state) {
    ColorPanel panneau;
    panneau.resize(300, 1400);
    panneau.show();
    QApplication::processEvents();
    int i = 0;
    const vantorel::engine::DevelopParams p[2] = {reglagesCouleurs(0), reglagesCouleurs(1)};
    for (auto _ : state) panneau.setParams(p[++i & 1]);
}

void BM_RoueGlisserSousPalette(benchmark::State& state) {
    ColorPanel panneau;
    panneau.resize(300, 1400);
    panneau.show();
    QApplication::processEvents();
    panneau.choisirSchemaPalette(4);
    ColorWheel* ombres = panneau.roue(0);
    int signaux = 0;
    QObject::connect(&panneau, &ColorPanel::colorEdited, [&signaux] { ++signaux; });
    envoyerSouris(ombres, QEvent::MouseButtonPress, QPointF(40, 30), Qt::LeftButton);
    double a = 0;
    for (auto _ : state) {
        a += 0.05;
        const QPointF p(32 + 18 * std::cos(a), 32 - 18 * std::sin(a));
        envoyerSouris(ombres, QEvent::MouseMove, p, Qt::LeftButton);
    }
    envoyerSouris(ombres, QEvent::MouseButtonRelease, QPointF(40, 30), Qt::NoButton);
    if (signaux == 0) state.SkipWithError("no colorEdited");
}

void BM_DisqueRoue104(benchmark::State& state) {
    ColorWheel roue;
    for (auto _ : state) {
        // A resize throws the picture away; the next request rebuilds it.
        QResizeEvent e(QSize(104, 104), QSize(104, 104));
        QApplication::sendEvent(&roue, &e);
        benchmark::DoNotOptimize(roue.imageDisque().constBits());
    }
}

void BM_BulleSuivrePointeur(benchmark::State& state) {
    QWidget vue;
    auto* bulle = new ColorLoupe(ColorLoupe::Bulle, &vue);
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(qRgb(120, 80, 40));
    int x = 100;
    for (auto _ : state) {
        x = x > 1100 ? 100 : x + 3;
        bulle->poserEchantillon(image, QPoint(x, 400), 2);
        bulle->suivrePointeur(QPoint(x, 400));
        bulle->repaint();
    }
}

void BM_MenuPreCourbes50(benchmark::State& state) {
    static bool rempli = false;
    if (!rempli) {
        precourbes::Magasin m(CurveEditor::cheminMagasinPreCourbes());
        m.charger();
        for (int i = 0; i < 50; ++i)
            m.ajouter(QStringLiteral("Réglage %1").arg(i),
                      {{{0, double(i)}, {128, 128 + double(i) / 2}, {255, 250}}, {}, {}, {}});
        rempli = true;
    }
    CurveEditor e;
    if (e.menuPreCourbes()->count() < 64) state.SkipWithError("the user sets did not load");
    // Arg 1: a new ink before each refill, as after a change of theme (every
    // icon drawn again); arg 0: the same appearance (icons reused).
    int teinte = 0;
    for (auto _ : state) {
        if (state.range(0) != 0) vantorel::theme::detail::gJetons.txt = QColor::fromHsv(++teinte % 360, 40, 230);
        e.remplirMenuPreCourbes();
    }
    state.counters["articles"] = e.menuPreCourbes()->count();
}

// The part of the menu that is icons: 64 mini curves at both scales.
void BM_IconesMiniCourbes64(benchmark::State& state) {
    std::vector<precourbes::Courbe> courbes;
    for (int i = 0; i < 64; ++i) courbes.push_back({{0, double(i)}, {128, 128 + double(i) / 2}, {255, 250}});
    // A new ink each time, as after a change of theme: nothing is reused.
    int teinte = 0;
    for (auto _ : state) {
        vantorel::theme::detail::gJetons.txt = QColor::fromHsv(++teinte % 360, 40, 230);
        for (const auto& c : courbes) benchmark::DoNotOptimize(precourbes::iconeMiniCourbe(c).cacheKey());
    }
}

void BM_ConstructionEditeur(benchmark::State& state) {
    for (auto _ : state) {
        CurveEditor e;
        benchmark::DoNotOptimize(&e);
    }
}

void BM_ConstructionPanneau(benchmark::State& state) {
    for (auto _ : state) {
        ColorPanel p;
        benchmark::DoNotOptimize(&p);
    }
}

void BM_ConstructionEditeurEtPanneau(benchmark::State& state) {
    for (auto _ : state) {
        CurveEditor e;
        ColorPanel p;
        benchmark::DoNotOptimize(&e);
        benchmark::DoNotOptimize(&p);
    }
}

BENCHMARK(BM_EditeurCourbeGlisserJusquAuSignal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditeurCourbePeinture300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditeurCourbeSetParams)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanneauCouleurSetParams)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoueGlisserSousPalette)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisqueRoue104)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulleSuivrePointeur)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuPreCourbes50)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconesMiniCourbes64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstructionEditeur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstructionPanneau)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstructionEditeurEtPanneau)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return arlbench::executerBancFenetre<QApplication>(argc, argv, "courbes_couleurs", [](QApplication&) {
        vantorel::CurveEditor::definirCheminMagasinPreCourbes(dossier().filePath(QStringLiteral("precourbes.json")));
    });
}

}  // namespace banc_courbes_couleurs
