// The film grid: a full paint of 200 film rows with their thumbnails, as the
// develop view's film page shows them (offscreen).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "ui/presets/grille_films.h"

namespace banc_grille_films {

using namespace vantorel;

namespace {

// Fills one grid with 10 groups of 20 films, gives each film the same small image, then times
// repeated renders into an off-screen picture. Building and sizing happen once, before the timed
// loop.
void BM_PeindreGrille200(benchmark::State& state) {
    GrilleFilms grille(QStringLiteral("bench/groupesReplies"));
    QList<GroupeFilms> groupes;
    QImage vignette(144, 96, QImage::Format_RGB888);
    vignette.fill(QColor(120, 90, 60));
    for (int g = 0; g < 10; ++g) {
        GroupeFilms groupe{QStringLiteral("G%1").arg(g), QStringLiteral("Groupe %1").arg(g), {}, {}};
        for (int i = 0; i < 20; ++i) {
            // The group number keeps ids distinct across groups that reuse film names: g=3, i=7
            // gives "G3/Film 7.png".
            const QString id = QStringLiteral("G%1/Film %2.png").arg(g).arg(i);
            groupe.cases.append({id, QStringLiteral("Film %1").arg(i), QString()});
        }
        groupes.append(groupe);
    }
    grille.resize(300, 100);
    grille.definir({}, groupes);
    for (const GroupeFilms& g : groupes)
        for (const CaseFilm& c : g.cases) grille.setVignette(c.id, vignette);
    // The height is asked for only once the groups are set, so the picture sized from it follows
    // the content, not the provisional 100.
    grille.resize(300, grille.heightForWidth(300));
    QImage cible(grille.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing stops translucent pixels building up between passes; its cost is timed too.
        cible.fill(Qt::transparent);
        grille.render(&cible, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(cible.constBits());
    }
    state.counters["cases"] = double(grille.idsAffiches().size());
}
BENCHMARK(BM_PeindreGrille200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_grille_films
