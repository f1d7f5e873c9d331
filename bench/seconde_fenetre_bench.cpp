// The second window's figures, on an offscreen pair of screens (1920 x 1080
// for the main window, 2560 x 1440 for the second): opening it over a
// library of 100,000 photos to its first painted grid; the detail page of a
// photo whose faithful preview is in the disk cache, from the step to the
// first image shown (the cached preview; the original is rendered after it
// when the preview is smaller than the page needs); a linked window
// following a change of the main selection, painted; and a comparison pair
// step with both previews cached, to both sides shown (with the interface
// thread's processor time for the step and for its repaint). The cached photos are the test material's JPEG files, their
// rendered thumbnails of 1152 pixels standing for the faithful preview.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell seconde_fenetre
//   ARL_TESTDATA=/path/to/testdata taskset -c 0,1 build/bench/arl_bench_ui_shell seconde_fenetre

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/application_chronometree.h"
#include "ui/tasks/taches.h"
#include "engine/compute/engine_options.h"
#include "engine/preview/faithful_preview.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/services_vignettes.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/seconde_fenetre.h"

namespace banc_seconde_fenetre {

namespace {

using vantorel::LibraryModel;
using vantorel::PhotoRecord;
using vantorel::SecondeFenetre;

// Width given to the cached photos: at 3000 their 1152-pixel previews are
// too small for the page and the original is rendered after them; at 2304
// or less (ARL_LARGEUR_PHOTOS) the preview is enough.
int gLargeur = 3000;

// Counts the paints of one widget.
class CompteurPeintures : public QObject {
public:
    int peintures = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++peintures;
        return false;
    }
};

// The interface thread's own processor time, which the renders on the
// pool and a busy machine's other programs do not add to.
double tempsFilMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void attendre(const std::function<bool()>& fini, int maxMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < maxMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The test material: ARL_TESTDATA when set (a build made in another
// checkout), else the folder beside the sources.
QString dossierMateriel() {
    const QString env = qEnvironmentVariable("ARL_TESTDATA");
    return env.isEmpty() ? QStringLiteral(ARL_BENCH_TESTDATA) : env;
}

// The photos of the test material with their previews in a disk cache.
struct Materiel {
    QTemporaryDir cache;
    std::vector<PhotoRecord> photos;
    bool prets = false;

    Materiel() {
        vantorel::engine::EngineOptions options = vantorel::engine::engineOptions();
        options.previewCache = QFile::encodeName(cache.path()).toStdString();
        vantorel::engine::setEngineOptions(options);
        vantorel::installerServicesVignettes();
        const QString jpeg = dossierMateriel() + QStringLiteral("/jpeg/");
        const QStringList fichiers = QDir(jpeg).entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name);
        if (fichiers.isEmpty()) return;
        vantorel::ThumbnailLoader chargeur(nullptr, 2, cache.path());
        int pretes = 0;
        QObject::connect(&chargeur, &vantorel::ThumbnailLoader::thumbnailReady, [&pretes] { ++pretes; });
        for (int i = 0; i < fichiers.size(); ++i) {
            PhotoRecord r;
            r.id = i + 1;
            r.file_path = (jpeg + fichiers[i]).toStdString();
            r.file_name = fichiers[i].toStdString();
            r.width = gLargeur;
            r.height = 2000;
            photos.push_back(r);
            chargeur.request(r.id, QString::fromStdString(r.file_path), 1152, QStringLiteral("{}"), nullptr);
        }
        attendre([&] { return pretes >= int(photos.size()); }, 180000);
        prets = true;
        for (const PhotoRecord& p : photos) {
            std::string erreur;
            if (vantorel::apercuFideleEnCache(p.file_path.str(), "{}", SecondeFenetre::kCoteDetail, {}, &erreur, nullptr,
                                              p.id, nullptr)
                    .width == 0)
                prets = false;
        }
    }
};

Materiel& materiel() {
    static Materiel m;
    return m;
}

// The window over a model, beside a main window on the first screen.
struct Banc {
    vantorel::ThumbnailLoader chargeur{nullptr, 2, materiel().cache.path()};
    LibraryModel modele{&chargeur};
    QItemSelectionModel selection{&modele};
    QWidget principale;
    Banc() {
        principale.setScreen(QGuiApplication::screens().first());
        principale.resize(800, 600);
        principale.show();
    }
    void selectionner(const QList<int>& lignes, int courante) {
        QItemSelection s;
        for (int l : lignes) s.select(modele.index(l, 0), modele.index(l, 0));
        selection.select(s, QItemSelectionModel::ClearAndSelect);
        selection.setCurrentIndex(modele.index(courante, 0), QItemSelectionModel::NoUpdate);
    }
};

const std::vector<PhotoRecord>& centMille() {
    static const std::vector<PhotoRecord> lignes = [] {
        std::vector<PhotoRecord> v = vantorel::testsupport::syntheticPhotoRecords(100000, 0, "/photos", 1);
        for (size_t i = 0; i < v.size(); ++i) v[i].id = qint64(i) + 1;
        return v;
    }();
    return lignes;
}

void BM_OuvertureCentMille(benchmark::State& state) {
    QSettings().setValue(SecondeFenetre::cleMode(), QStringLiteral("grille"));
    QSettings().setValue(SecondeFenetre::cleLiaison(), QStringLiteral("liee"));
    const SecondeFenetre::FonctionRendu rendu = [](const PhotoRecord&, int g,
                                                   const vantorel::taches::Envois<SecondeFenetre::ResultatDetail>& envois) {
        envois.envoyer(SecondeFenetre::ResultatDetail{{}, {}, {}, g, 0, false});
    };
    Banc banc;
    banc.modele.setRows(vantorel::PhotoFilter{}, centMille());
    banc.selectionner({50000}, 50000);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto* f = new SecondeFenetre(&banc.modele, &banc.selection, &banc.principale, rendu);
        CompteurPeintures compteur;
        f->grille()->viewport()->installEventFilter(&compteur);
        f->placerALOuverture();
        attendre([&] { return compteur.peintures > 0; });
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        f->grille()->viewport()->removeEventFilter(&compteur);
        delete f;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OuvertureCentMille)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DetailEnCache(benchmark::State& state) {
    if (!materiel().prets) {
        state.SkipWithError("no cached preview of the test material");
        return;
    }
    QSettings().setValue(SecondeFenetre::cleMode(), QStringLiteral("detail"));
    QSettings().setValue(SecondeFenetre::cleLiaison(), QStringLiteral("independante"));
    Banc banc;
    banc.modele.setRows(vantorel::PhotoFilter{}, materiel().photos);
    SecondeFenetre f(&banc.modele, &banc.selection, &banc.principale);
    f.placerALOuverture();
    const int n = int(materiel().photos.size());
    int ligne = 0;
    for (auto _ : state) {
        ligne = (ligne + 1) % n;
        // The previous photo's render of its original is left to finish.
        vantorel::taches::attendreTout();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        f.naviguer(ligne);
        attendre([&] { return !f.imageDetail().isNull(); });
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (f.imageDetail().isNull()) state.SkipWithError("the detail page shows no image");
    }
}
BENCHMARK(BM_DetailEnCache)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

void BM_SuiviLie(benchmark::State& state) {
    QSettings().setValue(SecondeFenetre::cleMode(), QStringLiteral("grille"));
    QSettings().setValue(SecondeFenetre::cleLiaison(), QStringLiteral("liee"));
    Banc banc;
    banc.modele.setRows(vantorel::PhotoFilter{}, centMille());
    SecondeFenetre f(&banc.modele, &banc.selection, &banc.principale);
    f.placerALOuverture();
    QCoreApplication::processEvents();
    int ligne = 1000;
    for (auto _ : state) {
        ligne += 7;
        QElapsedTimer t;
        t.start();
        banc.selectionner({ligne, ligne + 1, ligne + 2}, ligne);
        f.repaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (f.ligneCourante() != ligne) state.SkipWithError("the window did not follow");
    }
}
BENCHMARK(BM_SuiviLie)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// A pair step (Right in the compare view): arg 0 times the step itself,
// to the compare view given its pair and repainted; arg 1 times it to both
// cached previews shown. Each step starts with the global pool idle (the
// compare view's full renders of the previous pair are left to finish).
void BM_PaireComparaison(benchmark::State& state) {
    if (!materiel().prets) {
        state.SkipWithError("no cached preview of the test material");
        return;
    }
    const bool jusquAuxApercus = state.range(0) == 1;
    QSettings().setValue(SecondeFenetre::cleMode(), QStringLiteral("comparaison"));
    QSettings().setValue(SecondeFenetre::cleLiaison(), QStringLiteral("independante"));
    Banc banc;
    banc.modele.setRows(vantorel::PhotoFilter{}, materiel().photos);
    SecondeFenetre f(&banc.modele, &banc.selection, &banc.principale);
    f.placerALOuverture();
    QItemSelection s;
    s.select(banc.modele.index(0, 0), banc.modele.index(int(materiel().photos.size()) - 1, 0));
    f.grille()->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
    f.grille()->selectionModel()->setCurrentIndex(banc.modele.index(0, 0), QItemSelectionModel::NoUpdate);
    vantorel::CompareView* vue = f.vueComparaison();
    auto apercus = [vue] { return !vue->cote(0).image.isNull() && !vue->cote(1).image.isNull(); };
    double filMax = 0;
    double peintureMax = 0;
    std::vector<double> etapes, peintures, murs;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        // Both sides settled: their full renders, started after the last
        // step's paint, done and taken.
        for (int essai = 0; essai < 100; ++essai) {
            vantorel::taches::attendreTout();
            QCoreApplication::processEvents();
            if (!vue->renduEnCours(0) && !vue->renduEnCours(1)) break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        const qint64 avant = vue->cote(1).id;
        blocage.debut();
        QElapsedTimer t;
        t.start();
        const double fil0 = tempsFilMs();
        QKeyEvent droite(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(vue, &droite);
        if (jusquAuxApercus) attendre(apercus);
        const double peinture0 = tempsFilMs();
        const qint64 mur0 = t.nsecsElapsed();
        vue->repaint();
        const double fil1 = tempsFilMs();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        blocage.fin();
        etapes.push_back(peinture0 - fil0);
        peintures.push_back(fil1 - peinture0);
        murs.push_back(double(t.nsecsElapsed() - mur0) / 1e6);
        filMax = std::max(filMax, fil1 - fil0);
        peintureMax = std::max(peintureMax, fil1 - peinture0);
        if (vue->cote(1).id == avant) state.SkipWithError("the pair did not change");
        if (jusquAuxApercus && !apercus()) state.SkipWithError("a preview is missing");
    }
    blocage.publier(state, jusquAuxApercus ? "BM_PaireComparaison/1" : "BM_PaireComparaison/0");
    state.counters["fil_max_cpu_ms"] = filMax;
    state.counters["peinture_max_cpu_ms"] = peintureMax;
    // Medians: the step's own CPU before the repaint, the repaint's CPU and
    // its wall time.
    auto mediane = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["etape_med_cpu_ms"] = mediane(etapes);
    state.counters["peinture_med_cpu_ms"] = mediane(peintures);
    state.counters["peinture_med_ms"] = mediane(murs);
}
BENCHMARK(BM_PaireComparaison)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("ARL_LARGEUR_PHOTOS")) gLargeur = qEnvironmentVariableIntValue("ARL_LARGEUR_PHOTOS");
    static QTemporaryDir dossier;
    const QString ecran = dossier.filePath(QStringLiteral("ecrans.json"));
    {
        QFile f(ecran);
        f.open(QIODevice::WriteOnly);
        f.write(R"({"screens":[{"name":"principal","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,)"
                R"("logicalBaseDpi":96,"dpr":1},{"name":"second","x":1920,"y":0,"width":2560,"height":1440,)"
                R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(ecran));
    arlbench::ApplicationChronometree application(argc, argv);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    application.setOrganizationName(QStringLiteral("ArdeluneBanc"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_seconde_fenetre
