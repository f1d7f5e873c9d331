/*
 * Supplies photo-import workers, the import dialog's request, card ejection and watched folders to
 * the window. The import service keeps no state: each call builds its worker, settings or dialog
 * anew. Ejection goes through one volume list shared by the program, so each request must pick its
 * own outcome from a common signal.
 */
#include "app/service_import_programme.h"

#include <QCoreApplication>
#include <QWidget>

#include "import/develop_defaults.h"
#include "import/import_worker.h"
#include "platform/volumes_amovibles.h"
#include "platform/volumes_systeme.h"
#include "ui/import/import_dialog.h"
#include "ui/shell/dossiers_surveilles.h"
#include "ui/shell/service_import.h"

namespace vantorel {

namespace {

class ServiceImportProgramme : public ServiceImport {
public:
    // The worker is created with new and no parent is given, so the caller receives it to run and
    // to delete.
    ImportWorker* creerTravailleur(std::shared_ptr<Catalog> catalogue, const ImportOptions& options) override {
        return new ImportWorker(std::move(catalogue), options);
    }
    // Read again at each import, so that a change of the preferences takes
    // effect at the next one.
    ReglagesNouveauxImports reglagesNouveauxImports() override {
        ReglagesNouveauxImports r;
        r.versionRendu = versionRenduPourNouveauxImports();
        r.dematricage = dematricagePourNouveauxImports();
        r.exposition = expositionPourNouveauxImports();
        r.profilLook = profilLookPourNouveauxImports();
        r.correctionsObjectif = correctionsObjectifPourNouveauxImports();
        return r;
    }
    // The dialog chooses the photos; the run that follows holds the
    // window's shared catalogue.
    bool demander(QWidget* parent, const std::shared_ptr<Catalog>& catalogue, ImportRequest* demande) override {
        // Returns true only when *demande has been filled. After a refusal or a cancelled dialog,
        // the caller's request is unchanged.
        if (!catalogue || demande == nullptr) return false;
        ImportDialog dialogue(parent);
        if (dialogue.exec() != QDialog::Accepted) return false;
        *demande = dialogue.request();
        return true;
    }
};

// Ejects a card through the shared volume list, off the interface thread;
// the outcome comes through its `ejectionTerminee`.
class ServiceVolumesProgramme : public ServiceVolumes {
public:
    void ejecter(const QString& carte, std::function<void(bool, const QString&)> fin) override {
        VolumesAmovibles* volumes = VolumesAmovibles::partage();
        // The lambda has to disconnect itself, but its connection exists only once connect() has
        // returned. The shared pointer gives it a place to find the handle afterwards.
        auto lien = std::make_shared<QMetaObject::Connection>();
        *lien = QObject::connect(volumes, &VolumesAmovibles::ejectionTerminee, volumes,
                                 [lien, carte, fin](const QString& racine, bool reussie, const QString& message) {
                                     // Outcomes of other cards arrive here too. A request for
                                     // /media/A ignores the signal for /media/B and goes on
                                     // waiting for its own.
                                     if (racine != carte) return;
                                     // Makes the callback single-use: without it, a later ejection
                                     // of the same card would call this old fin again.
                                     QObject::disconnect(*lien);
                                     if (fin) fin(reussie, message);
                                 });
        // Asked for after connecting, so that an outcome emitted at once is not missed.
        volumes->ejecter(carte);
    }
};

}  // namespace

std::shared_ptr<ServiceImport> serviceImportProgramme() { return std::make_shared<ServiceImportProgramme>(); }

std::shared_ptr<ServiceVolumes> serviceVolumesProgramme() {
    // Either source is enough: a simulated folder offers ejection even where the system cannot
    // eject. Callers must be ready for the null result.
    if (VolumesAmovibles::dossierSimule().isEmpty() && !volumes_systeme::ejectionDisponible()) return nullptr;
    return std::make_shared<ServiceVolumesProgramme>();
}

void installerSurveillanceProgramme() {
    // Replaces construction by a factory, so the window's code can ask for a watcher without
    // naming DossiersSurveilles. The lambda captures nothing and can be kept for the whole run of
    // the program.
    SurveillanceDossiers::definirFabrique([](const QString& cheminCatalogue, QObject* parent) -> SurveillanceDossiers* {
        return new DossiersSurveilles(cheminCatalogue, parent);
    });
}

}  // namespace vantorel
