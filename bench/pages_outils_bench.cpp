// The crop, heal, history and export pages and the presets column: each page
// built, one transformation slider step on the UI thread (seven values
// written, a render and a gesture preview asked), the dynamic-preview poll,
// and the dynamic-preview job on real RAW files (ARL_BENCH_RAWS, paths
// separated by ':'; colorchart.dng by default): proxies per second and what
// the job adds to each build. bench/pages_outils_peers.sh times dcraw_emu -h
// on the same files in the same run.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

#include "catalog/catalog.h"
#include "engine/proxy/proxy_store.h"
#include "ui/develop/apercus_dynamiques.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/shell/widgets/slider_row.h"

namespace banc_pages_outils {

namespace {

using vantorel::DevelopView;

void BM_ConstructionPage(benchmark::State& state) {
    // The pages built outlive the view that keeps pointers to their controls.
    std::vector<std::unique_ptr<QWidget>> faites;
    DevelopView vue;
    if (state.range(0) == 0) {
        // The crop page is made in steps into the layout it is given.
        for (auto _ : state) {
            auto hote = std::make_unique<QWidget>();
            vue.outil<vantorel::OutilRecadrage>().construirePage(new QVBoxLayout(hote.get())).terminer();
            faites.push_back(std::move(hote));
        }
        return;
    }
    const std::function<QWidget*()> pages[] = {[&] { return vue.outil<vantorel::OutilCorrecteur>().construirePage(vue.outil<vantorel::OutilRemplissageGeneratif>().construirePanneau()); },
                                               [&] { return vue.outil<vantorel::OutilHistorique>().construirePage(); },
                                               [&] { return vue.outil<vantorel::OutilExport>().construirePanneau(); },
                                               [&] { return vue.outil<vantorel::OutilPresets>().construirePanneau(vue.panneauEdition().film.films); }};
    const std::function<QWidget*()>& construire = pages[state.range(0) - 1];
    for (auto _ : state) faites.emplace_back(construire());
}

void BM_PasTransformation(benchmark::State& state) {
    QTemporaryDir dossier;
    std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(dossier.filePath("c.vtcat").toStdString());
    vantorel::PhotoRecord r;
    r.file_path = dossier.filePath("absente.dng").toStdString();
    r.file_name = "absente.dng";
    const auto id = c->addPhoto(r);
    DevelopView vue;
    vue.setCatalog(c);
    vue.setPhoto(*c->photoById(*id));
    vue.construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
    vantorel::SliderRow* echelle = vue.outil<vantorel::OutilRecadrage>().page().transformations[4];
    double v = 100;
    for (auto _ : state) {
        v = v >= 149 ? 51 : v + 1;
        echelle->setValue(v);
        emit echelle->valueChanged(v);
    }
}

void BM_SondageApercus(benchmark::State& state) {
    DevelopView vue;
    vantorel::ControlesHistorique& pg = vue.outil<vantorel::OutilHistorique>().page();
    pg.progressionApercus = std::make_shared<vantorel::apercus::Progression>();
    pg.annulationApercus = std::make_shared<std::atomic<bool>>(false);
    pg.articlesApercus = 10;
    int n = 0;
    for (auto _ : state) {
        pg.progressionApercus->traites.store(++n % 10);
        vue.outil<vantorel::OutilHistorique>().sonderApercusDynamiques();
    }
    pg.annulationApercus.reset();
    pg.progressionApercus.reset();
}

// Every file's proxy is removed, then the job rebuilds them all; the time
// spent outside the store's build is the job's own.
void BM_ApercusDynamiques(benchmark::State& state) {
    QStringList fichiers = QString::fromLocal8Bit(qgetenv("ARL_BENCH_RAWS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (fichiers.isEmpty()) fichiers << QStringLiteral(ARL_BENCH_TESTDATA "/raw/colorchart.dng");
    for (const QString& f : fichiers)
        if (!QFile::exists(f)) {
            state.SkipWithError("a RAW file is missing");
            return;
        }
    QTemporaryDir dossier;
    const std::string catalogue = dossier.filePath("c.vtcat").toStdString();
    vantorel::proxy::definirMagasinActif(catalogue);
    std::shared_ptr<vantorel::proxy::MagasinProxys> magasin = vantorel::proxy::magasinActif();
    std::vector<vantorel::apercus::Article> articles;
    for (int i = 0; i < int(fichiers.size()); ++i) articles.push_back({i + 1, fichiers[i], 1});
    const vantorel::apercus::Construction parMagasin = vantorel::apercus::constructionParMagasin(magasin);
    double construire = 0, total = 0;
    int faits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& a : articles) magasin->retirer(a.photoId);
        vantorel::apercus::Progression progression;
        std::atomic<bool> annule{false};
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        vantorel::apercus::executer(articles, progression, annule,
                                    [&](const vantorel::apercus::Article& a, QString* e, bool* fait) {
                                        QElapsedTimer u;
                                        u.start();
                                        const bool ok = parMagasin(a, e, fait);
                                        construire += double(u.nsecsElapsed()) / 1e6;
                                        return ok;
                                    });
        total += double(t.nsecsElapsed()) / 1e6;
        faits += progression.construits.load();
        if (!progression.copieEchecs().isEmpty()) {
            state.SkipWithError(progression.copieEchecs().first().toStdString().c_str());
            return;
        }
    }
    state.counters["apercus_par_s"] = faits / (total / 1000.0);
    state.counters["ajout_par_article_ms"] = (total - construire) / std::max(1, faits);
    state.counters["construire_ms"] = construire / std::max(1, faits);
}

}  // namespace

BENCHMARK(BM_ConstructionPage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasTransformation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SondageApercus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApercusDynamiques)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "pages-outils"); }

}  // namespace banc_pages_outils
