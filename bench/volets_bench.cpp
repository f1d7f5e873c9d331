// The develop side-panel widgets on the interface thread, offscreen: the mask
// panel handed 40 masks of the same structure (refreshed in place, counting
// the blocks made) and of another structure (rebuilt), its repaint; the depth
// pad's handle move to the repainted 320 x 213 pad, with the vector weight
// loop and with the plain one; the timeline's 200 steps and a painted page;
// the effects tab moving 20 borrowed widgets in and out.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTimeZone>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "ui/develop/tools/profondeur/apercu_lumiere.h"
#include "ui/develop/history_timeline.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"

namespace banc_volets {

namespace {

using vantorel::MaskLayersPanel;

QList<MaskLayersPanel::Layer> masques(int n, int variante) {
    QList<MaskLayersPanel::Layer> l;
    for (int i = 0; i < n; ++i) {
        MaskLayersPanel::Layer c;
        c.type = i % 7;
        c.name = variante % 2 ? QStringLiteral("Masque de ciel %1").arg(i) : QString();
        c.opacity = 40 + (i + variante) % 60;
        c.visible = (i + variante) % 3 != 0;
        const int composantes = (i % 3) + ((variante / 2) % 2 && i == 7 ? 1 : 0);
        for (int j = 0; j < composantes; ++j) c.components.append({j % 5, j % 3, j == 1});
        l.append(c);
    }
    return l;
}

void BM_MasquesMemeStructure40(benchmark::State& state) {
    MaskLayersPanel p;
    p.resize(320, 800);
    p.setLayers(masques(40, 0), 3, -1);
    int variante = 0, blocsCrees = 0;
    const QWidget* premier = p.rowWidget(0);
    for (auto _ : state) {
        variante ^= 1;  // names, opacities and visibility change, not the structure
        p.setLayers(masques(40, variante), 3, -1);
        blocsCrees += p.rowWidget(0) != premier;
    }
    state.counters["blocs_refaits"] = blocsCrees;
}

void BM_MasquesAutreStructure40(benchmark::State& state) {
    MaskLayersPanel p;
    p.resize(320, 800);
    int variante = 0;
    for (auto _ : state) {
        variante = variante == 0 ? 2 : 0;  // one mask gains or loses a component
        p.setLayers(masques(40, variante), 3, -1);
        state.PauseTiming();
        // What the event loop does between two updates: the old blocks go,
        // the new ones get their posted events.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// The panel of 3 masks, and of 40; with a second argument, the view with
// the add and subtract push buttons hidden (what they cost of it).
void BM_MasquesRepeint(benchmark::State& state) {
    MaskLayersPanel p;
    p.setLayers(masques(int(state.range(0)), 1), 1, -1);
    if (state.range(1))
        for (QWidget* b : p.findChildren<QPushButton*>()) b->hide();
    p.resize(320, p.sizeHint().height());
    p.show();
    QApplication::processEvents();
    // What a scroll area of 800 px shows of it.
    const QRegion vue(0, 0, 320, std::min(p.height(), 800));
    QImage image(320, std::min(p.height(), 800), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        p.render(&image, QPoint(), vue);
        benchmark::DoNotOptimize(image.constBits());
    }
}

std::shared_ptr<const vantorel::engine::ops::CarteFlou> rampe(int w, int h) {
    auto c = std::make_shared<vantorel::engine::ops::CarteFlou>();
    c->largeur = w;
    c->hauteur = h;
    c->profondeurs.resize(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c->profondeurs[std::size_t(y) * w + x] = float(x + y) / float(w + h - 2);
    return c;
}

// A move of the handle to the repainted pad: the preview and the frame.
void BM_PaveDeplacement320x213(benchmark::State& state) {
    vantorel::PaveLumiere pave;
    pave.resize(320, 213);
    pave.setCarte(rampe(512, 341));
    vantorel::PaveLumiere::Reglage r;
    r.chaleurSource = 60;
    pave.setReglage(r);
    QImage image(pave.size(), QImage::Format_ARGB32_Premultiplied);
    double x = 0.2;
    for (auto _ : state) {
        x = x > 0.8 ? 0.2 : x + 0.01;
        pave.deplacerVers(QPointF(x, 0.45));
        pave.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The preview alone, lanes against the plain poidsSource loop.
void BM_ApercuLumiere(benchmark::State& state) {
    const int w = 318, h = 212;
    std::vector<float> z(std::size_t(w) * h);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) z[std::size_t(i) * w + j] = float(i + j) / float(w + h);
    vantorel::aperculumiere::Lumiere l;
    l.chaleurSource = 60;
    std::vector<std::uint32_t> px(z.size());
    const bool simple = state.range(0) != 0;
    for (auto _ : state) {
        vantorel::aperculumiere::calculer(z.data(), w, h, l, 1.5f, px.data(), w, simple);
        benchmark::DoNotOptimize(px.data());
    }
}

QList<vantorel::HistoryTimeline::Step> etapes(int n) {
    static const char* libelles[] = {"Exposition",       "Masque ajouté",   "Preset : Portrait", "Courbe",
                                     "Balance des blancs", "Netteté",        "Recadrage",         "Texture"};
    QList<vantorel::HistoryTimeline::Step> l;
    QDateTime t = QDateTime(QDate(2026, 3, 2), QTime(18, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        t = t.addSecs(i % 37 == 0 ? -3600 : -70);
        l.append({i + 1, t.toString(Qt::ISODate).left(19), QString::fromUtf8(libelles[i % 8]), QStringLiteral("{}")});
    }
    return l;
}

void BM_ChronologieSetSteps200(benchmark::State& state) {
    vantorel::HistoryTimeline h;
    h.resize(300, 600);
    const auto a = etapes(200);
    for (auto _ : state) h.setSteps(a);
}

// A page of rows: the list's viewport (0), or the whole widget with its
// scroll bar (1).
void BM_ChronologiePage(benchmark::State& state) {
    vantorel::HistoryTimeline h;
    h.resize(300, 600);
    h.setSteps(etapes(200));
    h.show();
    QApplication::processEvents();
    QWidget* cible = state.range(0) ? static_cast<QWidget*>(&h) : h.liste()->viewport();
    QImage image(cible->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        cible->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// 20 widgets borrowed from a panel into four cards, and given back.
void BM_OngletSetActif20(benchmark::State& state) {
    QWidget panneau;
    auto* l = new QVBoxLayout(&panneau);
    QList<QWidget*> w;
    for (int i = 0; i < 20; ++i) {
        w.append(new QWidget(&panneau));
        w.last()->setMinimumHeight(20);
        l->addWidget(w.last(), i % 3);
    }
    vantorel::OngletIA onglet;
    for (int c = 0; c < 4; ++c)
        onglet.ajouterCarteEmpruntee(QStringLiteral("c%1").arg(c), QStringLiteral("Carte %1").arg(c),
                                     vantorel::ToolRail::Grain, QString(), w.mid(c * 5, 5));
    panneau.show();
    onglet.show();
    bool actif = false;
    for (auto _ : state) {
        actif = !actif;
        onglet.setActif(actif);
    }
}

BENCHMARK(BM_MasquesMemeStructure40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MasquesAutreStructure40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MasquesRepeint)->Args({3, 0})->Args({40, 0})->Args({40, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaveDeplacement320x213)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApercuLumiere)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChronologieSetSteps200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChronologiePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OngletSetActif20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "volets"); }

}  // namespace banc_volets
