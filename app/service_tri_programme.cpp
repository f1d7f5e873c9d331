/*
 * Builds the assisted-sort dock and the automatic panel, and runs the sort that follows an import.
 * Panel signals are tied to the answers the window supplies. The sort object forwards the signals
 * of a child TriApresImport that works on its own thread, and waits for that thread before it is
 * destroyed.
 */
#include "app/service_tri_programme.h"

#include "auto/vues/mode_recadrage.h"
#include "auto/vues/panneau_auto.h"
#include "auto/vues/tri_apres_import.h"
#include "auto/vues/tri_assiste_dock.h"
#include "ui/shell/service_docks_auto.h"

namespace vantorel {

namespace {

class DocksAutoProgramme : public ServiceDocksAuto {
public:
    QDockWidget* creerDockTriAssiste(QMainWindow* fenetre, ContexteTriAssiste contexte) override {
        // The namespace prefix selects the free function. Without it the name would resolve to
        // this member with the same arguments, and the call would recurse without end.
        return vantorel::creerDockTriAssiste(fenetre, std::move(contexte));
    }
    PanneauAutoCree creerPanneauAuto(QMainWindow* fenetre, ContextePanneauAuto contexte,
                                     ReponsesPanneauAuto reponses) override {
        PanneauAuto* panneau = vantorel::creerPanneauAuto(fenetre, std::move(contexte));
        // signal is generic because each signal has its own member-pointer type. The answers take
        // no arguments, which Qt allows by dropping those the signal carries. Empty answers are
        // not connected, as calling an empty std::function would throw. The panel is also the
        // context, so the links end with it.
        auto relier = [panneau](auto signal, std::function<void()> reponse) {
            if (reponse) QObject::connect(panneau, signal, panneau, std::move(reponse));
        };
        relier(&PanneauAuto::albumRejeteesActualise, std::move(reponses.albumRejeteesActualise));
        relier(&PanneauAuto::revueDemandee, std::move(reponses.revueDemandee));
        relier(&PanneauAuto::revueQuittee, std::move(reponses.revueQuittee));
        relier(&PanneauAuto::referenceCalee, std::move(reponses.referenceCalee));
        relier(&PanneauAuto::defautRetabli, std::move(reponses.defautRetabli));
        relier(&PanneauAuto::sensibiliteCullingChanged, std::move(reponses.sensibiliteCullingChanged));
        semerJeuxRecadrage();
        panneau->setModeEditing(modeEditingRecadrage(std::string()));
        return {panneau, panneau->barreDeRevue()};
    }
};

// The window's service over the sort: its signals pass on from the run's
// thread as they come.
class ImportTriAssisteProgramme : public ImportTriAssiste {
public:
    // tri_ is a QObject child of this object, so Qt deletes it and no delete appears here. The
    // direct connections re-emit on the run's thread: a receiver that touches widgets must be
    // reached through a queued connection.
    explicit ImportTriAssisteProgramme(QObject* parent) : ImportTriAssiste(parent), tri_(new TriApresImport(this)) {
        connect(tri_, &TriApresImport::progression, this, &ImportTriAssiste::progression, Qt::DirectConnection);
        connect(tri_, &TriApresImport::phaseChangee, this, &ImportTriAssiste::phaseChangee, Qt::DirectConnection);
        connect(tri_, &TriApresImport::premierPassage, this, &ImportTriAssiste::premierPassage, Qt::DirectConnection);
        connect(tri_, &TriApresImport::termine, this, &ImportTriAssiste::termine, Qt::DirectConnection);
    }
    // The wait has to happen here. Child objects are deleted later, in the QObject base
    // destructor, when this class's part is already gone, and a run still going would forward
    // signals through a half-destroyed object.
    ~ImportTriAssisteProgramme() override { tri_->attendreFil(); }

    bool lancer(const QString& catalogue, std::vector<tri::PhotoATrier> photos) override {
        return tri_->lancer(catalogue, std::move(photos));
    }
    bool occupe() const override { return tri_->actif(); }

private:
    TriApresImport* tri_;
};

}  // namespace

std::shared_ptr<ServiceDocksAuto> serviceDocksAutoProgramme() { return std::make_shared<DocksAutoProgramme>(); }

FabriqueTriAssiste fabriqueTriAssisteProgramme() {
    // The new object is handed its parent, which then owns it; with a null parent the caller must
    // delete it.
    return [](QObject* parent) -> ImportTriAssiste* { return new ImportTriAssisteProgramme(parent); };
}

}  // namespace vantorel
