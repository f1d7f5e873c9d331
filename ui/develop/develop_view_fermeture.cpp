// Closing the photo, re-reading it from the catalogue after an outside
// change, and watching the resource files its rendering depends on.

#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/model/develop_json.h"

namespace vantorel {

void DevelopView::clearPhoto() {
    if (modeRecadrage_) leaveCropMode(true);
    flushPreviewStore();
    rendus_->nouvellePhoto();
    ++photoGen_;
    photo_.reset();
    reinitialiserEtatPhoto();
    updateLccInfo();

    params_ = engine::DevelopParams();
    messageRendu_.clear();

    undoEntries_.clear();
    redoEntries_.clear();
    currentStateJson_.clear();
    hasCurrentState_ = false;
    calqueAnnotation_.clear();

    reloadMaskList();
    syncMaskControls();
    reloadHealList();
    syncHealControls();
    selectToolUi(QStringLiteral("edit"));
    update();
}

void DevelopView::resynchroniserDepuisCatalogue() {
    if (!photo_ || !catalog_) return;
    std::optional<PhotoRecord> frais = catalog_->photoById(photo_->id);
    if (!frais) return;
    if (frais->develop_params.str() == photo_->develop_params.str()) return;
    cancelPendingCommits();
    ++autoGen_;
    photo_ = std::move(*frais);
    params_ = engine::DevelopParams();
    const std::string& stocke = photo_->develop_params.str();
    if (reglagesDeveloppementVierges(stocke)) {
        params_ = reglagesEffectifsVierges(*photo_, nullptr).params;
    } else {
        std::string erreur;
        if (!engine::fromJson(stocke, &params_, &erreur))
            messageRendu_ = tr("Réglages illisibles (%1) après une commande de lot").arg(QString::fromStdString(erreur));
    }
    syncSlidersFromParams();
    updateSectionActivity();
    reloadHistoryList();
    reloadHealList();
    syncHealControls();
    reloadMaskList();
    scheduleRender();
    undoEntries_.clear();
    redoEntries_.clear();
    currentStateJson_ = QString::fromStdString(stocke);
    hasCurrentState_ = true;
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
