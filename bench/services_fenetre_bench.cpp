// The window's service commands, offscreen, on a catalogue of 20,000
// photos: the XMP sidecars of 5,000 selected photos written in the
// background (how long the call holds the window, the longest event while
// the job runs, and the whole job), and the photo set of the output commands
// taken from the whole grid.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell services_fenetre

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include "bench/application_chronometree.h"
#include "bench/banc_fenetre.h"
#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "ui/shell/source_liste.h"

namespace banc_services_fenetre {

namespace {

using vantorel::MainWindow;

// Set by the callback that main() passes on, and dereferenced without a check in
// BM_SidecarsXmp5000, so the callback must have run before that benchmark starts.
arlbench::ApplicationChronometree* gAppServices = nullptr;

// A function-local static: the folder appears at the first call, is shared by the catalogue and
// its photo paths, and is removed when the static is destroyed.
QTemporaryDir& dossierServices() {
    static QTemporaryDir dossier;
    return dossier;
}

// The catalogue is built once, at the first call, and later windows open the same file. A failure
// ends the program through qFatal, since nothing could be measured without it.
const QString& catalogueServices() {
    static const QString chemin = [] {
        const QString p = dossierServices().filePath(QStringLiteral("services.vtcat"));
        std::string erreur;
        auto c = vantorel::Catalog::open(p.toStdString(), &erreur);
        if (!c) qFatal("catalogue: %s", erreur.c_str());
        // The photos sit in the temporary folder itself, so that their
        // sidecars can be written.
        std::vector<vantorel::PhotoRecord> photos =
            vantorel::testsupport::syntheticPhotoRecords(20000, 0, dossierServices().path().toStdString(), 13);
        // Name and path are rewritten together so that they agree, from photo-0.jpg to
        // photo-19999.jpg. Only the records change here; the loop creates no image file.
        for (size_t i = 0; i < photos.size(); ++i) {
            const std::string nom = "photo-" + std::to_string(i) + ".jpg";
            photos[i].file_name = nom;
            photos[i].file_path = dossierServices().path().toStdString() + "/" + nom;
        }
        if (!c->addPhotosBatch(photos, &erreur).ok) qFatal("photos: %s", erreur.c_str());
        return p;
    }();
    return chemin;
}

// Waits by running the event loop, so the window stays live while background work reports back.
// Each turn handles events for at most about 5 ms before fini() is asked again, and the wait ends
// after 120 s at the latest.
template <class F>
void attendreServices(F fini) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Joins the text of both kinds of status label, so a caller can search for a message whichever
// label shows it.
QString etatServices(MainWindow& f) {
    QString texte;
    for (QLabel* l : f.findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("statusMessage") || l->objectName() == QLatin1String("statusDiscret"))
            texte += l->text();
    return texte;
}

// The constructor returns once the grid holds the whole catalogue and the lister is idle. Its
// 20000 must match the count given to syntheticPhotoRecords; with another count the wait would run
// to its time limit.
struct FenetreServices {
    MainWindow f;
    FenetreServices() {
        f.resize(1440, 900);
        f.show();
        f.openCatalogPath(catalogueServices());
        attendreServices([&] { return f.modele()->rowCount() == 20000 && f.listeur()->enCours() == 0; });
    }
    // Replaces the selection with the first n rows; n must be at least 1. Both ends are included,
    // so 5000 selects rows 0 to 4999.
    void selectionner(int n) {
        f.grille()->selectionModel()->select(
            QItemSelection(f.modele()->index(0), f.modele()->index(n - 1)), QItemSelectionModel::ClearAndSelect);
    }
};

void BM_SidecarsXmp5000(benchmark::State& state) {
    FenetreServices o;
    o.selectionner(5000);
    // The grid's first paint and thumbnails settle first.
    QElapsedTimer calme;
    calme.start();
    while (calme.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    double pireAppel = 0, pireEvenement = 0, pireTotal = 0;
    for (auto _ : state) {
        const QList<vantorel::PhotoRecord> photos = o.f.espaceBibliotheque().selectedRecords();
        // Overwrites the message left by the previous iteration, which would otherwise end the
        // wait below at once.
        o.f.zoneEtat().updateStatus(QStringLiteral("-"));
        // Cleared after the window has settled, so that the longest event recorded belongs to this
        // job.
        gAppServices->plusLong = 0;
        QElapsedTimer t;
        t.start();
        o.f.espaceSynchro().writeXmpSidecarsFor(photos);
        // Read as soon as the call returns, before any event is processed: this is the time the
        // caller is blocked. The total below uses the same timer.
        pireAppel = std::max(pireAppel, t.nsecsElapsed() / 1e6);
        attendreServices([&] { return etatServices(o.f).contains(QStringLiteral("Sidecars XMP")); });
        pireTotal = std::max(pireTotal, t.nsecsElapsed() / 1e6);
        pireEvenement = std::max(pireEvenement, gAppServices->plusLong);
    }
    state.counters["appel_ms"] = pireAppel;
    state.counters["pire_evenement_ms"] = pireEvenement;
    state.counters["total_ms"] = pireTotal;
}
BENCHMARK(BM_SidecarsXmp5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PhotosDesSortiesGrille20000(benchmark::State& state) {
    FenetreServices o;
    o.selectionner(1);
    for (auto _ : state) benchmark::DoNotOptimize(o.f.sorties().photosDesSorties());
}
BENCHMARK(BM_PhotosDesSortiesGrille20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

// Can stand inside the namespace because suite_bench.h turns it into a static function recorded
// under the file's name.
int main(int argc, char** argv) {
    return arlbench::executerBancFenetre<arlbench::ApplicationChronometree>(
        argc, argv, "services", [](arlbench::ApplicationChronometree& a) {
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
        gAppServices = &a;
    });
}

}  // namespace banc_services_fenetre
