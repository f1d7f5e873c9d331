// The heal tool on the UI thread at 2560 x 1440: one overlay paint with 300
// spots, 60 dust circles and a selected stroke of 500 points; a hit test
// over them; one brush move appended and the overlay repainted; one edge
// and one source drag move to its requested gesture preview.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"

namespace banc_correcteur {

namespace {

using vantorel::DevelopView;
using vantorel::engine::HealSpot;

// A view on a photo record (never decoded) with a 6 MP base, 299
// spots (one in five brushed), a selected stroke of 500 points and 60 dust
// candidates.
struct Vue {
    // The order matters: the record, the picture and the base are in place before the spots, and
    // the spots before the selection, which needs a valid index.
    Vue() {
        std::string erreur;
        catalogue = vantorel::Catalog::open(dossier.filePath("c.vtcat").toStdString(), &erreur);
        vantorel::PhotoRecord r;
        r.file_path = dossier.filePath("absente.dng").toStdString();
        r.file_name = "absente.dng";
        // The record is read back by the id that addPhoto returned, so the view gets it as the
        // catalogue stores it.
        r = *catalogue->photoById(*catalogue->addPhoto(r, &erreur));
        vue.resize(2560, 1440);
        vue.show();
        vue.setCatalog(catalogue);
        vue.setPhoto(r);
        // At 3:2 like the 3000 x 2000 base below, so a normalised position falls on the same place
        // in both.
        QImage affichee(1536, 1024, QImage::Format_RGB32);
        affichee.fill(Qt::gray);
        arl_dev::poserImageEcran(vue, affichee, 1, 1);
        auto base = std::make_shared<vantorel::ImageBuffer>();
        base->width = 3000;
        base->height = 2000;
        base->pixels.assign(size_t(base->width) * size_t(base->height) * 3, 20000);
        vue.scheduler().base() = base;
        // A reference to the session's own list: each push_back below changes the live parameters.
        auto& spots = vue.session().params().heals;
        for (int i = 0; i < 299; ++i) {
            HealSpot s;
            // A grid of 20 columns by 15 rows: i = 298 is column 18, row 14, so its centre is
            // (0.86, 0.89).
            s.cx = 0.05 + 0.9 * (i % 20) / 20.0;
            s.cy = 0.05 + 0.9 * (i / 20) / 15.0;
            s.radius = 0.01;
            s.dx = 0.03;
            if (i % 5 == 0)
                for (int k = 0; k < 12; ++k) s.stroke.push_back({s.cx + 0.002 * k, s.cy + 0.001 * k});
            spots.push_back(s);
        }
        HealSpot trait;
        trait.radius = 0.01;
        trait.dx = 0.02;
        trait.dy = 0.03;
        // The sine runs to about 25 radians, so the stroke makes nearly four waves between y = 0.4
        // and 0.6.
        for (int k = 0; k < 500; ++k)
            trait.stroke.push_back({0.1 + 0.8 * k / 500.0, 0.5 + 0.1 * std::sin(k * 0.05)});
        trait.cx = 0.5, trait.cy = 0.5;
        spots.push_back(trait);
        vue.outilsCurseur().ouvrirCorrecteur();
        // The long stroke was pushed last, so its index is 299.
        vue.outil<vantorel::OutilCorrecteur>().selectHeal(int(spots.size()) - 1);
        std::vector<HealSpot> poussieres;
        for (int i = 0; i < 60; ++i) {
            HealSpot s;
            s.cx = 0.07 + 0.86 * (i % 10) / 10.0;
            s.cy = 0.1 + 0.8 * (i / 10) / 6.0;
            s.radius = 0.004;
            poussieres.push_back(s);
        }
        // The candidates are handed over directly, so no detection runs in the setup.
        vue.outil<vantorel::OutilCorrecteur>().poussieres().recevoirPoussieres(poussieres);
    }
    QPointF ecran(double u, double v) const {
        QPointF e;
        vue.outil<vantorel::OutilCorrecteur>().pointEcranDepuisCorrecteur(QPointF(u, v), &e);
        return e;
    }
    // Declared first so that it is destroyed last: the folder holding the catalogue's file
    // outlives both the catalogue and the view.
    QTemporaryDir dossier;
    std::shared_ptr<vantorel::Catalog> catalogue;
    DevelopView vue;
};

void BM_SuperpositionCorrecteur2560x1440(benchmark::State& state) {
    Vue v;
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&toile);
        v.vue.outil<vantorel::OutilCorrecteur>().paintHealOverlay(p, v.vue.rect());
        // Ending the painter inside the loop counts its whole life, from begin to end, in each
        // paint.
        p.end();
        benchmark::DoNotOptimize(toile.constBits());
    }
}

// The same without a selection: the 300 spots as dots and the dust circles.
void BM_SuperpositionSansSelection2560x1440(benchmark::State& state) {
    Vue v;
    // The constructor leaves the long stroke selected; -1 drops that selection and keeps the spot
    // in the list.
    v.vue.outil<vantorel::OutilCorrecteur>().selectHeal(-1);
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&toile);
        v.vue.outil<vantorel::OutilCorrecteur>().paintHealOverlay(p, v.vue.rect());
        p.end();
        benchmark::DoNotOptimize(toile.constBits());
    }
}

void BM_HitTestCorrecteur300(benchmark::State& state) {
    Vue v;
    // The first point is just below the selected stroke, which passes near (0.51, 0.523); the
    // second is in a corner beyond the grid of spots; the third is by the end of spot 85's stroke,
    // at (0.297, 0.301).
    const QPointF points[] = {v.ecran(0.51, 0.53), v.ecran(0.97, 0.97), v.ecran(0.3, 0.3)};
    int i = 0;
    for (auto _ : state) {
        int index = -1;
        benchmark::DoNotOptimize(v.vue.outil<vantorel::OutilCorrecteur>().hitTestHeal(points[i++ % 3], &index));
    }
}

void BM_TraitCorrecteurDeplacement(benchmark::State& state) {
    Vue v;
    v.vue.session().params().heals.clear();
    // Index 299 no longer exists once the list is cleared, so the selection must go too.
    v.vue.outil<vantorel::OutilCorrecteur>().selectHeal(-1);
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    vantorel::OutilCorrecteur& outil = v.vue.outil<vantorel::OutilCorrecteur>();
    int k = 0;
    outil.appuyer(v.ecran(0.1, 0.5));
    for (auto _ : state) {
        // The restart bounds the stroke's length, so the cost of a move does not depend on how
        // many iterations are run. At k = 400 the stroke has reached x = 0.9; the next pass starts
        // again from x = 0.1, untimed.
        if (++k > 400) {  // a new stroke every 400 moves
            state.PauseTiming();
            outil.oublierGestes();
            outil.appuyer(v.ecran(0.1, 0.5));
            k = 0;
            state.ResumeTiming();
        }
        outil.prolongerTrait(v.ecran(0.1 + 0.002 * k, 0.5 + 0.05 * std::sin(k * 0.1)));
        QPainter p(&toile);
        v.vue.outil<vantorel::OutilCorrecteur>().paintHealOverlay(p, v.vue.rect());
        p.end();
        benchmark::DoNotOptimize(toile.constBits());
    }
}

void glisse(benchmark::State& state, bool source) {
    Vue v;
    auto& spots = v.vue.session().params().heals;
    HealSpot s;
    s.cx = 0.4, s.cy = 0.4, s.radius = 0.05, s.dx = 0.2;
    spots.push_back(s);
    v.vue.outil<vantorel::OutilCorrecteur>().selectHeal(int(spots.size()) - 1);
    // The source's centre is at 0.4 + 0.2 = 0.6, and the right edge at 0.4 + 0.05 = 0.45.
    const QPointF prise = source ? v.ecran(0.6, 0.4) : v.ecran(0.45, 0.4);
    v.vue.outil<vantorel::OutilCorrecteur>().appuyer(prise);
    // Checks that the press took hold of the intended part; otherwise the error ends the run
    // before the loop, and no drag of the wrong part is timed.
    if (v.vue.outil<vantorel::OutilCorrecteur>().partie() != (source ? 3 : 2)) state.SkipWithError("not grabbed");
    double t = 0;
    for (auto _ : state) {
        t = t > 100 ? 0 : t + 1;
        // The offset is taken from the grab point, not from the last move; t goes up to 101 and
        // then jumps back to 0, so the drag stays within about 101 pixels across and 34 down.
        v.vue.outil<vantorel::OutilCorrecteur>().dragHealTo(prise + QPointF(t, t / 3));
        QCoreApplication::processEvents();  // the gesture preview requested
    }
}
void BM_GlisseBordCorrecteur(benchmark::State& s) { glisse(s, false); }
void BM_GlisseSourceCorrecteur(benchmark::State& s) { glisse(s, true); }

// These macros register the functions during static initialisation, before any benchmark is run.
BENCHMARK(BM_SuperpositionCorrecteur2560x1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuperpositionSansSelection2560x1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestCorrecteur300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TraitCorrecteurDeplacement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlisseBordCorrecteur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlisseSourceCorrecteur)->Unit(benchmark::kMillisecond);

}  // namespace

// Inside a namespace this is an ordinary function, not the program's entry point, and must be
// called by its qualified name.
int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "correcteur"); }

}  // namespace banc_correcteur
