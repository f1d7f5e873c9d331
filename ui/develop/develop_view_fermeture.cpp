// Closing the photo, re-reading it from the catalogue after an outside
// change, and watching the resource files its rendering depends on.

#include "ui/develop/develop_view.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/render_scheduler.h"

#include <QTimer>

#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"

namespace vantorel {

// Empties the view when its photo goes, refreshes the panels after the photo's settings were read
// again, and watches the files its rendering depends on. The session holds the photo and its
// catalogue; the panels and lists are reloaded from it, so it has to change first.
void DevelopView::clearPhoto() {
    // Crop mode is left while the session still has its photo; the steps below take that photo
    // away.
    if (recadrage_->actif()) leaveCropMode(true);
    rendus_->viderStockage();
    rendus_->nouvellePhoto();
    session_.clearPhoto();
    reinitialiserEtatPhoto();
    optique_->updateLccInfo();

    rendus_->messageRendu().clear();
    annotations_->poserCalque({});
    if (disposition_->histogramme != nullptr) disposition_->histogramme->setImage(QImage());

    // Reloaded after session_.clearPhoto(), so the mask and heal lists no longer show the closed
    // photo's entries.
    masques_->reloadMaskList();
    masques_->syncMaskControls();
    correcteur_->reloadHealList();
    correcteur_->syncHealControls();
    selectToolUi(QStringLiteral("edit"));
    update();
}

void DevelopView::resynchroniserDepuisCatalogue() { session_.resynchroniser(); }

void DevelopView::apresRelecture() {
    panneau_->montrerReglages();
    panneau_->majActiviteSections();
    correcteur_->reloadHealList();
    correcteur_->syncHealControls();
    masques_->reloadMaskList();
    scheduleRender();
    update();
}

// An open catalogue takes precedence over the photo's own resources. Without either the result is
// null, which both callers test.
std::shared_ptr<const resources::CatalogResources> DevelopView::ressourcesLiees() const {
    if (session_.catalog()) return session_.catalog()->catalogResources();
    if (session_.photo()) return session_.photo()->resources;
    return nullptr;
}

void DevelopView::surveillerRessources() {
    QStringList chemins;
    if (const std::shared_ptr<const resources::CatalogResources> liees = ressourcesLiees()) {
        for (const std::string& f : liees->watchedFiles()) chemins << QString::fromStdString(f);
        // The photo's own file is watched only alongside linked resources; without them an empty
        // list goes to surveiller.
        if (session_.photo()) chemins << QString::fromStdString(session_.photo()->file_path.str());
    }
    rendus_->surveiller(chemins);
}

void DevelopView::onRessourceModifiee() {
    const std::shared_ptr<const resources::CatalogResources> liees = ressourcesLiees();
    // A change reported after the resources are gone shows no message.
    if (!liees) return;
    (void)liees->generation();
    afficherRefusRendu("Ressource restaurée modifiée, nouvelle préparation requise");
    profondeur().majEtatFlouObjectif();
}

}  // namespace vantorel
