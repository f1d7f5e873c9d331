#include "app/service_import_programme.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include "import/develop_defaults.h"
#include "import/import_worker.h"
#include "platform/volumes_amovibles.h"
#include "ui/import/import_dialog.h"
#include "ui/shell/service_import.h"

namespace vantorel {

namespace {

class ServiceImportProgramme : public ServiceImport {
public:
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
        if (!catalogue || demande == nullptr) return false;
        ImportDialog dialogue(parent);
        if (dialogue.exec() != QDialog::Accepted) return false;
        *demande = dialogue.request();
        return true;
    }
};

// Ejects a card through UDisks2 off the interface thread; a failure is shown
// once it is known.
class ServiceVolumesProgramme : public ServiceVolumes {
public:
    void ejecter(const QString& carte) override {
        QPointer<QObject> contexte(QCoreApplication::instance());
        QThreadPool::globalInstance()->start([carte, contexte] {
            QString erreur;
            if (ejecterVolume(carte, &erreur) || contexte.isNull()) return;
            QMetaObject::invokeMethod(contexte.data(), [carte, erreur] {
                QMessageBox::warning(nullptr, QCoreApplication::translate("ServiceVolumes", "Éjecter"),
                                     QCoreApplication::translate("ServiceVolumes", "La carte %1 n'a pas pu être "
                                                                                   "éjectée :\n%2")
                                         .arg(carte, erreur));
            });
        });
    }
};

}  // namespace

std::shared_ptr<ServiceImport> serviceImportProgramme() { return std::make_shared<ServiceImportProgramme>(); }

std::shared_ptr<ServiceVolumes> serviceVolumesProgramme() {
    if (!ejectionDisponible()) return nullptr;
    return std::make_shared<ServiceVolumesProgramme>();
}

}  // namespace vantorel
