// Commit of an edit to the catalogue, the develop undo and redo lists, and
// the settings every render of the view draws.

#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"

#include <QAction>

#include "auto/lot.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"

namespace vantorel {

void DevelopView::onParamsEdited() {
    if (synchronisationControles_ || !photo_) return;
    collectParamsFromSliders();
    paramsApercu_.reset();
    scheduleRender();
    scheduleDragPreview();
}

void DevelopView::onParamsCommitted(const QString& label) {
    const bool balanceMesuree = balanceMesureeDepuisCommit_;
    balanceMesureeDepuisCommit_ = false;
    if (synchronisationControles_ || !photo_ || !catalog_) return;
    if (dosagePresetActif_) oublierDosagePreset();
    collectParamsFromSliders();
    updateSectionActivity();
    const std::string json = engine::toJson(params_);
    const std::string& stocke = photo_->develop_params.str();
    const QString refus = tr("Échec d'enregistrement des réglages (catalogue en lecture seule ?)");

    // Stored settings that could not be read are kept, byte for byte, in the
    // photo's history before this commit replaces them.
    engine::DevelopParams lu;
    std::string erreur;
    if (!reglagesDeveloppementVierges(stocke) && !engine::fromCatalogJson(stocke, &lu, &erreur)) {
        if (!catalog_->appendDevelopHistory(photo_->id, stocke, tr("Réglages illisibles conservés").toStdString())) {
            messageRendu_ = refus;
            update();
            return;
        }
    }
    if (!catalog_->setDevelopParams(photo_->id, json)) {
        messageRendu_ = refus;
        update();
        return;
    }
    reglagesAvantCommit_ = engine::DevelopParams();
    if (!engine::fromCatalogJson(stocke, &reglagesAvantCommit_, &erreur)) reglagesAvantCommit_ = params_;
    balanceMesureeAuCommit_ = balanceMesuree;
    photo_->develop_params = json;
    catalog_->appendDevelopHistory(photo_->id, json, label.toStdString());
    recordUndoPoint(json);
    reloadHistoryList();
    emit paramsCommitted(photo_->id);
}

void DevelopView::confierRaccourcisAnnulerALaFenetre() {
    if (actionAnnuler_ != nullptr) actionAnnuler_->setShortcuts({});
    if (actionRetablir_ != nullptr) actionRetablir_->setShortcuts({});
}

void DevelopView::recordUndoPoint(const std::string& json) {
    if (undoRecordingSuspended_) return;
    if (hasCurrentState_ && !currentStateJson_.isEmpty()) {
        undoEntries_.append({currentStateJson_, lot::prochainNumeroGeste()});
        while (undoEntries_.size() > 200) undoEntries_.removeFirst();
        redoEntries_.clear();
        emit gesteAnnulableEnregistre();
    }
    currentStateJson_ = QString::fromStdString(json);
    hasCurrentState_ = true;
}

void DevelopView::undo() {
    if (degradeEnTirage_ >= 0) annulerTirageDegrade(false);
    if (modeRecadrage_ && !(brouillonGeometrie_ == params_.geometry)) {
        brouillonGeometrie_ = params_.geometry;
        scheduleRender();
        update();
        return;
    }
    if (undoEntries_.isEmpty()) return;
    redoEntries_.append({currentStateJson_, lot::prochainNumeroGeste()});
    const QString json = undoEntries_.takeLast().json;
    applyUndoRedoState(json, tr("Annuler"));
}

void DevelopView::redo() {
    if (redoEntries_.isEmpty()) return;
    if (degradeEnTirage_ >= 0) annulerTirageDegrade(false);
    undoEntries_.append({currentStateJson_, lot::prochainNumeroGeste()});
    const QString json = redoEntries_.takeLast().json;
    applyUndoRedoState(json, tr("Rétablir"));
}

void DevelopView::applyUndoRedoState(const QString& json, const QString& label) {
    if (!photo_) return;
    engine::DevelopParams lu;
    std::string erreur;
    if (!engine::fromJson(json.toStdString(), &lu, &erreur)) return;
    params_ = lu;
    paramsApercu_.reset();
    brouillonGeometrie_ = params_.geometry;
    syncSlidersFromParams();
    scheduleRender();
    undoRecordingSuspended_ = true;
    onParamsCommitted(label);
    undoRecordingSuspended_ = false;
    currentStateJson_ = json;
    update();
}

void DevelopView::applyPreset(const engine::DevelopParams& params, const QString& label) {
    if (!photo_) return;
    params_ = params;
    paramsApercu_.reset();
    syncSlidersFromParams();
    updateSectionActivity();
    scheduleRender();
    onParamsCommitted(label);
    update();
}

qint64 DevelopView::numeroAnnulable() const { return undoEntries_.isEmpty() ? 0 : undoEntries_.last().numero; }

qint64 DevelopView::numeroRetablissable() const { return redoEntries_.isEmpty() ? 0 : redoEntries_.last().numero; }

bool DevelopView::annulationLocaleEnAttente() const {
    return modeRecadrage_ && !(brouillonGeometrie_ == params_.geometry);
}

void DevelopView::leaveCropMode(bool appliquer) {
    if (!modeRecadrage_) return;
    if (appliquer) {
        if (!(brouillonGeometrie_ == params_.geometry)) {
            params_.geometry = brouillonGeometrie_;
            modeRecadrage_ = false;
            onParamsCommitted(tr("Recadrage"));
        }
    } else {
        brouillonGeometrie_ = params_.geometry;
    }
    modeRecadrage_ = false;
    rendus_->revisions().minimale = rendus_->revisions().demandee;
    emit zoomChange();
}

void DevelopView::poserRecadragePourTest(bool actif, const engine::DevelopParams::Geometry& brouillon) {
    modeRecadrage_ = actif;
    brouillonGeometrie_ = brouillon;
}

engine::DevelopParams DevelopView::effectiveRenderParams() const {
    engine::DevelopParams p = paramsApercu_ ? *paramsApercu_ : params_;
    if (genFillActif_) {
        const engine::DevelopParams defaut;
        p.geometry = defaut.geometry;
        p.grain = defaut.grain;
        p.vignette = defaut.vignette;
    }
    if (modeRecadrage_) {
        p.geometry = brouillonGeometrie_;
        p.geometry.cropLeft = 0.0;
        p.geometry.cropTop = 0.0;
        p.geometry.cropRight = 1.0;
        p.geometry.cropBottom = 1.0;
    }
    if (photo_) {
        std::shared_ptr<const resources::CatalogResources> ressources =
            catalog_ ? catalog_->catalogResources() : photo_->resources;
        engine::lierRessourcesCatalogue(&p, std::move(ressources), photo_->id, photo_->file_path.str());
    }
    return p;
}

}  // namespace vantorel
