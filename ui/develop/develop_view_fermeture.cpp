// Closing the photo, re-reading it from the catalogue after an outside
// change, and watching the resource files its rendering depends on.

#include "ui/develop/develop_view.h"

#include <QAbstractButton>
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
    if (renderCancel_) renderCancel_->store(true);
    if (fullRenderCancel_) fullRenderCancel_->store(true);
    renderTimer_->stop();
    fullResTimer_->stop();
    ++renderGen_;
    ++photoGen_;
    ++fullRenderGen_;
    photo_.reset();

    base_.reset();
    dragSource_.reset();
    baseGestePremierNiveau_.reset();
    cacheRenduGeste_.reset();
    dragRejouer_ = false;
    for (CacheMiniature& c : cacheMiniature_) c = CacheMiniature();
    tuileZoom_ = QImage();
    revisionTuile_ = 0;
    masterPlein_.reset();
    masterEnCours_ = false;
    image_ = QImage();
    imagePleineResAffichee_ = QImage();

    if (debruitageIaCancel_) debruitageIaCancel_->store(true);
    if (minuteurDebruitageIa_ != nullptr) minuteurDebruitageIa_->stop();
    invaliderApercuDebruitageIa();
    majEtatDebruitageIa();
    if (deflouCancel_) deflouCancel_->store(true);
    if (minuteurDeflou_ != nullptr) minuteurDeflou_->stop();
    majEtatDeflou();
    majEtatPoussieres();

    pleineResValide_ = false;
    imageEdr_ = QImage();
    imageEdrSecondaire_ = QImage();
    imagePleineRes_ = QImage();
    margeEdrAffichee_ = -1.0f;
    updateLccInfo();

    imageAvant_ = QImage();
    paramsAvant_.reset();
    libelleAvant_.clear();
    avantDemande_ = false;
    paramsApercu_.reset();
    avantApresActif_ = false;
    modeAvantApres_ = 0;

    reinitialiserZoomEtOutils();
    annulerPointageMasque();
    pointageMasqueActif_ = false;
    majPointageMasque();

    params_ = engine::DevelopParams();
    messageRendu_.clear();

    undoEntries_.clear();
    redoEntries_.clear();
    currentStateJson_.clear();
    hasCurrentState_ = false;

    masqueSelectionne_ = -1;
    outilMasque_ = 0;
    superpositionMasque_ = false;
    dragMasque_ = 0;
    degradeEnTirage_ = -1;
    healSelectionne_ = -1;
    modeOutilCorrecteur_ = 0;
    rayonSurvolCorrecteur_ = 0.0;
    dragCorrecteur_ = false;
    traitCorrecteur_.clear();
    modesCurseurCorrecteur_.clear();
    traitsGenFill_.clear();
    outilAnnotation_ = 0;
    traitAnnotationEnCours_.clear();
    calqueAnnotation_.clear();

    apercuRapide_ = QImage();
    masqueEcretage_ = QImage();
    ++ecretageRevision_;
    masqueDefauts_ = QImage();
    ++defautsRevision_;
    statsDefauts_ = 0;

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
    if (!stocke.empty() && stocke != "{}") {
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

// Fit zoom, no armed picker or cursor tool, no designation under way: the
// state every photo starts from and a closed one ends in.
void DevelopView::reinitialiserZoomEtOutils() {
    zoomIndex_ = 0;
    zoomContinu_ = 0.0;
    emit zoomChange();
    focusX_ = focusY_ = 0.5;
    panEnCours_ = false;
    pipetteBlancsArmee_ = pipetteCibleeArmee_ = pipetteHarmonisationArmee_ = pipetteNegatifArmee_ = false;
    for (QAbstractButton* b : {boutonPipetteBlancs_, boutonPipetteCiblee_, boutonPipetteHarmonisation_,
                               boutonPipetteNegatif_, boutonOutilCourbe_, boutonOutilTsl_})
        if (b != nullptr) b->setChecked(false);
    pipetteCible_ = -1;
    masquerLoupeImage();
    outilCible_ = 0;
    outilCibleGlisse_ = false;
    temperatureEstimee_ = 0.0;
    temperatureEstimeeValide_ = false;
    temperatureEnCalcul_ = false;
    updateKelvinDisplay();
    desarmerSegDesignation();
    segImageEncodee_.reset();
    segClics_.clear();
    segCibleIndex_ = -1;
    segOccupe_ = false;
    sortirDesignationDetourage();
    detourageImageEncodee_.reset();
    masqueDesignation_ = QImage();
    masquerZone(true);
    minuteurVisage_->stop();
}

}  // namespace vantorel
