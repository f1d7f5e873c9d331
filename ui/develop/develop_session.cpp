// The develop session: opening and closing a photo, its settings, the commit
// of an edit to the catalogue and the undo and redo lists.

#include "ui/develop/develop_session.h"

#include <QCoreApplication>
#include <QSettings>

#include "auto/lot.h"
#include "catalog/catalog.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/develop_json.h"
#include "engine/render/reglages_effectifs.h"

namespace vantorel {

namespace {

// The texts keep the develop view's translation context, where they are translated.
QString texteRefus() {
    return QCoreApplication::translate("vantorel::DevelopView",
                                       "Échec d'enregistrement des réglages (catalogue en lecture seule\u00a0?)");
}

constexpr int kAnnulationsMax = 200;

}  // namespace

DevelopSession::DevelopSession(QObject* parent) : QObject(parent) {}

DevelopSession::~DevelopSession() = default;

// ---- catalogue

void DevelopSession::setCatalog(std::shared_ptr<Catalog> catalog) {
    if (photo_) clearPhoto();
    ++generationCatalogue_;
    catalog_ = std::move(catalog);
    emit catalogueChange();
}

// ---- opening and closing

void DevelopSession::setPhoto(const PhotoRecord& photo) {
    oublierDosagePreset();
    ++photoGen_;
    photo_ = photo;
    paramsApercu_.reset();
    etablirReglages();
    completerOuverture(&params_, photo, std::string());
    appliquerDematricageDesPreferences();
    undoEntries_.clear();
    redoEntries_.clear();
    currentStateJson_ = QString::fromStdString(engine::toJson(params_));
    hasCurrentState_ = true;
    emit photoOpened(photo_->id);
    emit historyChanged();
}

void DevelopSession::etablirReglages() {
    const PhotoRecord& photo = *photo_;
    const std::string& stocke = photo.develop_params.str();
    if (reglagesDeveloppementVierges(stocke)) {
        ReglagesEffectifs effectifs = reglagesEffectifsVierges(photo, catalog_.get());
        params_ = std::move(effectifs.params);
        if (!effectifs.avertissement.empty())
            qWarning("Préparation du rendu boîtier refusée : %s", effectifs.avertissement.c_str());
        if (catalog_ && effectifs.defautBoitierApplique) {
            // Settings and their history step are written together, and only
            // over the text that was read; a refusal is said, never hidden.
            const std::string json = engine::toJson(params_);
            const QString libelle = QCoreApplication::translate("vantorel::DevelopView", "Réglages par défaut (%1)")
                                        .arg(QString::fromStdString(photo.camera_model.str()));
            if (catalog_->setDevelopParamsWithHistory(photo.id, json, libelle.toStdString(), stocke)) {
                photo_->develop_params = json;
                emit messageReglages(
                    QCoreApplication::translate("vantorel::DevelopView", "Réglages par défaut de l'appareil appliqués"));
            } else {
                emit messageReglages(texteRefus());
            }
        }
        return;
    }
    params_ = engine::DevelopParams();
    std::string erreur;
    if (!engine::fromJson(stocke, &params_, &erreur)) {
        emit messageReglages(QCoreApplication::translate("vantorel::DevelopView", "Réglages illisibles (%1), repartis de zéro")
                                 .arg(QString::fromStdString(erreur)));
        params_ = reglagesEffectifsVierges(photo, nullptr).params;
    }
}

void DevelopSession::completerOuverture(engine::DevelopParams* params, const PhotoRecord& photo,
                                        const std::string& dematricage) {
    engine::LensCorrection& objectif = params->lens;
    if (objectif.cameraModel.empty() && objectif.lensModel.empty()) {
        objectif.cameraMaker = photo.camera_make.str();
        objectif.cameraModel = photo.camera_model.str();
        objectif.lensModel = photo.lens.str();
        objectif.focalLen = double(photo.focal_len);
        objectif.aperture = double(photo.aperture);
    }
    if (!dematricage.empty() && params->demosaic == "menon") params->demosaic = dematricage;
}

std::string DevelopSession::dematricagePrefere() {
    const std::string voulu =
        QSettings().value(QStringLiteral("rendu/dematricage"), QStringLiteral("menon")).toString().toStdString();
    if (voulu == "menon" || engine::demosaicToString(engine::demosaicFromString(voulu)) != voulu) return {};
    return voulu;
}

bool DevelopSession::appliquerDematricageDesPreferences() {
    if (!photo_ || params_.demosaic != "menon") return false;
    const std::string voulu = dematricagePrefere();
    if (voulu.empty()) return false;
    params_.demosaic = voulu;
    if (catalog_) {
        const std::string json = engine::toJson(params_);
        const std::string ancien = photo_->develop_params.str();
        if (catalog_->setDevelopParamsWithHistory(
                photo_->id, json,
                QCoreApplication::translate("vantorel::DevelopView", "Dématriçage (préférences)").toStdString(), ancien))
            photo_->develop_params = json;
        else
            emit messageReglages(texteRefus());
    }
    return true;
}

void DevelopSession::clearPhoto() {
    ++photoGen_;
    const bool ouverte = photo_.has_value();
    photo_.reset();
    params_ = engine::DevelopParams();
    paramsApercu_.reset();
    viderAnnulations(false);
    if (ouverte) emit photoClosed();
    emit historyChanged();
}

bool DevelopSession::resynchroniser() {
    if (!photo_ || !catalog_) return false;
    std::optional<PhotoRecord> frais = catalog_->photoById(photo_->id);
    if (!frais) return false;
    if (frais->develop_params.str() == photo_->develop_params.str()) return false;
    emit avantRelecture();
    // Results of automatic settings started on the old ones are dropped.
    ++generationAuto_;
    photo_ = std::move(*frais);
    params_ = engine::DevelopParams();
    const std::string& stocke = photo_->develop_params.str();
    if (reglagesDeveloppementVierges(stocke)) {
        params_ = reglagesEffectifsVierges(*photo_, nullptr).params;
    } else {
        std::string erreur;
        if (!engine::fromJson(stocke, &params_, &erreur))
            emit messageReglages(QCoreApplication::translate("vantorel::DevelopView",
                                                             "Réglages illisibles (%1) après une commande de lot")
                                     .arg(QString::fromStdString(erreur)));
    }
    undoEntries_.clear();
    redoEntries_.clear();
    currentStateJson_ = QString::fromStdString(stocke);
    hasCurrentState_ = true;
    emit photoRelue();
    emit historyChanged();
    return true;
}

void DevelopSession::viderAnnulations(bool etatCourant) {
    undoEntries_.clear();
    redoEntries_.clear();
    currentStateJson_ = etatCourant ? QString::fromStdString(engine::toJson(params_)) : QString();
    hasCurrentState_ = etatCourant;
}

// ---- edit and commit

bool DevelopSession::noterEdition() {
    if (garde() || !photo_) return false;
    paramsApercu_.reset();
    emit settingsChanged();
    return true;
}

bool DevelopSession::commit(const QString& label) {
    const bool balanceMesuree = balanceMesureeDepuisCommit_;
    balanceMesureeDepuisCommit_ = false;
    if (garde() || !photo_ || !catalog_) return false;
    if (dosagePresetActif_ && !conserverDosage_) oublierDosagePreset();
    emit avantCommit();
    const std::string json = engine::toJson(params_);
    const std::string stocke = photo_->develop_params.str();

    // Stored settings that could not be read are kept, byte for byte, in the
    // photo's history before this commit replaces them.
    engine::DevelopParams lu;
    std::string erreur;
    if (!reglagesDeveloppementVierges(stocke) && !engine::fromCatalogJson(stocke, &lu, &erreur)) {
        if (!catalog_->appendDevelopHistory(
                photo_->id, stocke,
                QCoreApplication::translate("vantorel::DevelopView", "Réglages illisibles conservés").toStdString())) {
            emit commitRefuse(texteRefus());
            return false;
        }
    }
    if (!catalog_->setDevelopParams(photo_->id, json)) {
        emit commitRefuse(texteRefus());
        return false;
    }
    reglagesAvantCommit_ = engine::DevelopParams();
    if (!engine::fromCatalogJson(stocke, &reglagesAvantCommit_, &erreur)) reglagesAvantCommit_ = params_;
    balanceMesureeAuCommit_ = balanceMesuree;
    photo_->develop_params = json;
    catalog_->appendDevelopHistory(photo_->id, json, label.toStdString());
    recordUndoPoint(json);
    emit settingsChanged();
    // Under undo and redo the lists are told of once their state is final.
    if (!undoRecordingSuspended_) emit historyChanged();
    emit committed(photo_->id);
    return true;
}

void DevelopSession::recordUndoPoint(const std::string& json) {
    if (undoRecordingSuspended_) return;
    if (hasCurrentState_ && !currentStateJson_.isEmpty()) {
        undoEntries_.append({currentStateJson_, lot::prochainNumeroGeste()});
        while (undoEntries_.size() > kAnnulationsMax) undoEntries_.removeFirst();
        redoEntries_.clear();
        emit gesteAnnulableEnregistre();
    }
    currentStateJson_ = QString::fromStdString(json);
    hasCurrentState_ = true;
}

// ---- undo and redo

bool DevelopSession::undo() { return deplacerEntree(undoEntries_, redoEntries_, QCoreApplication::translate("vantorel::DevelopView", "Annuler")); }

bool DevelopSession::redo() {
    return deplacerEntree(redoEntries_, undoEntries_, QCoreApplication::translate("vantorel::DevelopView", "Rétablir"));
}

// The entry is read before the lists move: an unreadable one is dropped on
// its own and the state on screen is pushed nowhere.
bool DevelopSession::deplacerEntree(QList<EntreeAnnulation>& depuis, QList<EntreeAnnulation>& vers, const QString& label) {
    if (!photo_ || depuis.isEmpty()) return false;
    engine::DevelopParams lu;
    if (!lireEtat(depuis.last().json, &lu)) {
        depuis.removeLast();
        emit historyChanged();
        return false;
    }
    vers.append({currentStateJson_, lot::prochainNumeroGeste()});
    const QString json = depuis.takeLast().json;
    appliquerEtatLu(json, lu, label);
    return true;
}

bool DevelopSession::lireEtat(const QString& json, engine::DevelopParams* lu) {
    *lu = engine::DevelopParams();
    std::string erreur;
    return engine::fromJson(json.toStdString(), lu, &erreur);
}

bool DevelopSession::applyUndoRedoState(const QString& json, const QString& label) {
    if (!photo_) return false;
    engine::DevelopParams lu;
    if (!lireEtat(json, &lu)) return false;
    appliquerEtatLu(json, lu, label);
    return true;
}

void DevelopSession::appliquerEtatLu(const QString& json, const engine::DevelopParams& lu, const QString& label) {
    emit avantEtatAnnulation(lu);
    params_ = lu;
    paramsApercu_.reset();
    emit reglagesRemplaces(Remplacement::Historique);
    undoRecordingSuspended_ = true;
    commit(label);
    undoRecordingSuspended_ = false;
    currentStateJson_ = json;
    emit historyChanged();
}

bool DevelopSession::applyPreset(const engine::DevelopParams& params, const QString& label) {
    if (!photo_) return false;
    params_ = params;
    paramsApercu_.reset();
    emit reglagesRemplaces(Remplacement::Preset);
    conserverDosage_ = true;
    const bool stocke = commit(label);
    conserverDosage_ = false;
    return stocke;
}

qint64 DevelopSession::numeroAnnulable() const { return undoEntries_.isEmpty() ? 0 : undoEntries_.last().numero; }

qint64 DevelopSession::numeroRetablissable() const {
    return redoEntries_.isEmpty() ? 0 : redoEntries_.last().numero;
}

// ---- preset dose

void DevelopSession::oublierDosagePreset() {
    dosagePresetActif_ = false;
    emit dosagePresetOublie();
}

}  // namespace vantorel
