// One progress step of a running export as the window shows it: the label of
// job card 2, its bar, and the open card refilled. Offscreen, card pinned
// open over the grid of a 200-photo catalogue.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell export_carte

#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>

#include "catalog/catalog.h"
#include "export/export_queue.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/service_export.h"
#include "ui/shell/services.h"
#include "ui/shell/widgets/pile_travaux.h"

namespace banc_export_carte {

namespace {

using namespace vantorel;

// A dialog that starts the export at once into a temporary folder.
bool attendre(const std::function<bool()>& fait, int ms) {
    QElapsedTimer t;
    t.start();
    // Polls while running the event loop, so that queued signals and timers can make the condition
    // true.
    while (!fait() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Yields the processor between two polls, leaving it to the worker threads.
        QThread::msleep(2);
    }
    // Tested once more, so a condition met during the last round counts even when the time is up.
    return fait();
}

// Stands in for the user: exec() accepts at once without showing anything, and settings() changes
// only the destination folder, leaving the other defaults.
class DialogueImmediat final : public DialogueExport {
public:
    explicit DialogueImmediat(QString dossier) : dossier_(std::move(dossier)) {}
    void ouvrirAgrandissement() override {}
    void setProofPhoto(const PhotoRecord&) override {}
    void setSelectionPhotos(const std::vector<PhotoRecord>&) override {}
    int exec() override { return QDialog::Accepted; }
    exporter::ExportSettings settings() const override {
        exporter::ExportSettings s;
        s.destinationDir = dossier_;
        return s;
    }
    bool afficherDossierApresExport() const override { return false; }

private:
    QString dossier_;
};

// Hands out the immediate dialog whatever the arguments, so the window's own export command runs
// unattended.
class ServiceImmediat final : public ServiceExport {
public:
    explicit ServiceImmediat(QString dossier) : dossier_(std::move(dossier)) {}
    std::unique_ptr<DialogueExport> creerDialogue(int, QWidget*) override {
        return std::make_unique<DialogueImmediat>(dossier_);
    }

private:
    QString dossier_;
};

void BM_MiseAJourCarteExport(benchmark::State& state) {
    // Declared first, hence destroyed last: the folder outlives the window and the catalogue
    // inside it.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("export.vtcat"));
    {
        // This scope releases the catalogue before the window opens the same file.
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        if (!c || !c->addPhotosBatch(testsupport::syntheticPhotoRecords(200, 0, dossier.path().toStdString() + "/p", 5),
                                     &erreur)
                       .ok)
            qFatal("catalogue: %s", erreur.c_str());
    }
    Services services;
    services.exportation = std::make_shared<ServiceImmediat>(dossier.filePath(QStringLiteral("sortie")));
    MainWindow f(services);
    f.resize(1280, 800);
    f.show();
    if (!f.openCatalogPath(chemin)) qFatal("ouverture");
    // The rows are awaited because the copy below dereferences recordAt(0) to recordAt(199).
    attendre([&] { return f.modele()->rowCount() == 200; }, 10000);
    QList<PhotoRecord> photos;
    for (int i = 0; i < 200; ++i) photos << *f.modele()->recordAt(i);
    f.sorties().exporterPhotos(photos, false);
    ExportQueue* file = f.fileExport();
    if (file == nullptr) qFatal("file d'export");
    // Opened before the loop, so that each step includes refilling the card.
    f.pileDesTravaux()->ouvrirInterne(2, true);
    const QString nom = QStringLiteral("DSC_0001234.NEF");
    int i = 0;
    for (auto _ : state) {
        // Emitted by hand on the interface thread, so automatically connected slots of that thread
        // run before emit returns; events they post are not processed in this loop. The count goes
        // 1, 2, … 199, then 0 at the 200th step, and starts again.
        emit file->progress(++i % 200, 200, nom);
    }
    state.SetItemsProcessed(state.iterations());
    // The real export is still a live job: it is cancelled and given up to 20 s to stop before the
    // window and the folder go away.
    file->cancel();
    attendre([&] { return !file->isRunning(); }, 20000);
}
BENCHMARK(BM_MiseAJourCarteExport)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "export-carte"); }

}  // namespace banc_export_carte
