// Closing the photo, re-reading it from the catalogue after an outside
// change, and watching the resource files its rendering depends on.

#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "ui/develop/tools/outil_annotations.h"
#include "ui/develop/tools/outil_recadrage.h"

namespace vantorel {

void DevelopView::clearPhoto() {
    if (recadrage_->actif()) leaveCropMode(true);
    flushPreviewStore();
    rendus_->nouvellePhoto();
    session_.clearPhoto();
    reinitialiserEtatPhoto();
    updateLccInfo();

    messageRendu_.clear();
    annotations_->poserCalque({});

    reloadMaskList();
    syncMaskControls();
    reloadHealList();
    syncHealControls();
    selectToolUi(QStringLiteral("edit"));
    update();
}

void DevelopView::resynchroniserDepuisCatalogue() {
    if (!session_.resynchroniser()) return;
    syncSlidersFromParams();
    updateSectionActivity();
    reloadHealList();
    syncHealControls();
    reloadMaskList();
    scheduleRender();
    update();
}

std::shared_ptr<const resources::CatalogResources> DevelopView::ressourcesLiees() const {
    if (catalog_) return catalog_->catalogResources();
    if (photo_) return photo_->resources;
    return nullptr;
}

void DevelopView::surveillerRessources() {
    if (surveillantRessources_ == nullptr) {
        surveillantRessources_ = new QFileSystemWatcher(this);
        connect(surveillantRessources_, &QFileSystemWatcher::fileChanged, this, &DevelopView::onRessourceModifiee);
        connect(surveillantRessources_, &QFileSystemWatcher::directoryChanged, this,
                &DevelopView::onRessourceModifiee);
    }
    const QStringList fichiers = surveillantRessources_->files();
    if (!fichiers.isEmpty()) surveillantRessources_->removePaths(fichiers);
    const QStringList dossiers = surveillantRessources_->directories();
    if (!dossiers.isEmpty()) surveillantRessources_->removePaths(dossiers);
    const std::shared_ptr<const resources::CatalogResources> liees = ressourcesLiees();
    if (!liees) return;
    QStringList chemins;
    for (const std::string& f : liees->watchedFiles()) chemins << QString::fromStdString(f);
    if (photo_) chemins << QString::fromStdString(photo_->file_path.str());
    for (const QString& c : chemins)
        if (QFileInfo::exists(c)) surveillantRessources_->addPath(c);
}

void DevelopView::onRessourceModifiee() {
    const std::shared_ptr<const resources::CatalogResources> liees = ressourcesLiees();
    if (!liees) return;
    (void)liees->generation();
    afficherRefusRendu("Ressource restaurée modifiée, nouvelle préparation requise");
    majEtatFlouObjectif();
}

}  // namespace vantorel
