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
#include "ui/tasks/ecrivain_catalogue.h"

namespace vantorel {

namespace {

// The texts keep the develop view's translation context, where they are translated.
QString texteRefus() {
    return QCoreApplication::translate("vantorel::DevelopView",
                                       "Échec d'enregistrement des réglages (catalogue en lecture seule\u00a0?)");
}

// Checked only when an edit is recorded. Undo and redo take one entry from a list for each one
// they add to the other, so they cannot raise the total.
constexpr int kAnnulationsMax = 200;

// What a write of the session answers when the catalogue did not store it.
constexpr const char* kNonStocke = "réglages non enregistrés";

}  // namespace

DevelopSession::DevelopSession(QObject* parent) : QObject(parent) {}

DevelopSession::~DevelopSession() = default;

// ---- catalogue

void DevelopSession::setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain) {
    // The photo is closed first, while the catalogue it came from is still in place.
    if (photo_) clearPhoto();
    // The ends of the former catalogue's writes are not this one's.
    ++generationCatalogue_;
    // The count restarts from zero, which works only because the generation raised above makes the
    // ends of older writes return before they decrement it.
    ecrituresEnAttente_ = 0;
    textesEnAttente_.clear();
    // A writer of the session's own waits for its writes here, before the
    // catalogue they write to may go.
    ecrivain_.reset();
    catalog_ = std::move(catalog);
    // A writer exists only together with a catalogue. ecrire() and resynchroniser() use ecrivain_
    // without a test and rely on that.
    if (catalog_) ecrivain_ = ecrivain ? std::move(ecrivain) : std::make_shared<taches::EcrivainCatalogue>();
    emit catalogueChange();
}

std::uint64_t DevelopSession::ecrire(qint64 photoId, const std::string& json, std::function<std::string()> ecriture,
                                     std::function<void(const QString&)> fin) {
    // Queues `ecriture`, which answers an empty string on success and a reason otherwise, and
    // keeps `json` as the photo's pending text until the write ends. `fin` then receives the
    // outcome. The session must have a catalogue.
    ++ecrituresEnAttente_;
    ++ecrituresDemandees_;
    const quint64 generation = generationCatalogue_;
    // The end callback is built before the write has its number, so the number travels in a shared
    // cell that is filled once the writer returns it. The callback must therefore not run inside
    // that call.
    auto numero = std::make_shared<std::uint64_t>(0);
    *numero = ecrivain_->ecrire(
        std::move(ecriture), this, [this, generation, photoId, numero, fin = std::move(fin)](const QString& refus) {
            // A write to a former catalogue ends silently: no counter, mark or `fin` of the
            // present one is touched.
            if (generation != generationCatalogue_) return;
            --ecrituresEnAttente_;
            const auto it = textesEnAttente_.find(photoId);
            // Only the latest write may remove the pending text. With writes 7 and 8 queued for
            // one photo, the end of 7 finds number 8 and leaves the entry for setPhoto to use.
            if (it != textesEnAttente_.end() && it->second.second == *numero) textesEnAttente_.erase(it);
            // The history states are marked before `fin` runs, so whoever it informs already sees
            // them as not stored.
            if (!refus.isEmpty()) marquerNonEnregistre(*numero);
            fin(refus);
        });
    textesEnAttente_[photoId] = {json, *numero};
    return *numero;
}

void DevelopSession::marquerNonEnregistre(std::uint64_t ecriture) {
    bool change = false;
    // A write's state may have moved since it was queued: it can be the current one or sit in
    // either list, so all three places are searched by write number.
    for (QList<EntreeAnnulation>* liste : {&undoEntries_, &redoEntries_})
        for (EntreeAnnulation& e : *liste)
            if (e.ecriture == ecriture && e.enregistre) e.enregistre = false, change = true;
    if (currentEcriture_ == ecriture && currentEnregistre_) currentEnregistre_ = false, change = true;
    if (change) emit historyChanged();
}

// ---- opening and closing

void DevelopSession::setPhoto(const PhotoRecord& photo) {
    // Opening runs in a fixed order: the record with its pending text, the settings, the lens
    // identity, the preferred demosaicing, then the undo baseline taken from the result. Works
    // without a catalogue too, in which case nothing is written.
    oublierDosagePreset();
    // Raised before anything else changes on the photo, so that a resynchroniser() read still
    // under way for the previous opening is dropped, even if the same photo is opened again.
    ++photoGen_;
    photo_ = photo;
    // A write of this photo still queued holds the text it really has.
    if (const auto it = textesEnAttente_.find(photo.id); it != textesEnAttente_.end())
        photo_->develop_params = it->second.first;
    paramsApercu_.reset();
    etablirReglages();
    // The empty demosaicing name makes this call fill in the lens identity alone; the preference
    // is applied next, by a step that also records it in the catalogue.
    completerOuverture(&params_, photo, std::string());
    appliquerDematricageDesPreferences();
    undoEntries_.clear();
    redoEntries_.clear();
    // The baseline is what the opening steps produced, so undoing the first edit brings back the
    // lens identity and the demosaicing as opened.
    currentStateJson_ = QString::fromStdString(engine::toJson(params_));
    hasCurrentState_ = true;
    // Number 0 ties the state to no write: the end of an opening write cannot mark it as not
    // stored.
    currentEcriture_ = 0;
    currentEnregistre_ = true;
    emit photoOpened(photo_->id);
    emit historyChanged();
}

void DevelopSession::etablirReglages() {
    const PhotoRecord& photo = *photo_;
    const std::string& stocke = photo.develop_params.str();
    // Blank settings are computed from the photo and the catalogue; others are parsed from their
    // stored text further down.
    if (reglagesDeveloppementVierges(stocke)) {
        ReglagesEffectifs effectifs = reglagesEffectifsVierges(photo, catalog_.get());
        params_ = std::move(effectifs.params);
        // A warning does not stop the opening: the settings returned with it are already in use.
        if (!effectifs.avertissement.empty())
            qWarning("Préparation du rendu boîtier refusée : %s", effectifs.avertissement.c_str());
        if (catalog_ && effectifs.defautBoitierApplique) {
            // Settings and their history step are written together, and only
            // over the text that was read; a refusal is said, never hidden.
            const std::string json = engine::toJson(params_);
            const QString libelle = QCoreApplication::translate("vantorel::DevelopView", "Réglages par défaut (%1)")
                                        .arg(QString::fromStdString(photo.camera_model.str()));
            if (ecrireSiLeTexteEst(photo.id, json, libelle.toStdString(), stocke))
                emit messageReglages(
                    QCoreApplication::translate("vantorel::DevelopView", "Réglages par défaut de l'appareil appliqués"));
        }
        return;
    }
    params_ = engine::DevelopParams();
    std::string erreur;
    if (!engine::fromJson(stocke, &params_, &erreur)) {
        emit messageReglages(QCoreApplication::translate("vantorel::DevelopView", "Réglages illisibles (%1), repartis de zéro")
                                 .arg(QString::fromStdString(erreur)));
        // Whatever the failed parse left in params_ is discarded, and the starting settings are
        // computed from the photo alone, without the catalogue.
        params_ = reglagesEffectifsVierges(photo, nullptr).params;
    }
}

void DevelopSession::completerOuverture(engine::DevelopParams* params, const PhotoRecord& photo,
                                        const std::string& dematricage) {
    engine::LensCorrection& objectif = params->lens;
    // Filled only when both names are empty. Settings that already name a camera or a lens keep
    // their whole identity, so that stored and photo values are never mixed.
    if (objectif.cameraModel.empty() && objectif.lensModel.empty()) {
        objectif.cameraMaker = photo.camera_make.str();
        objectif.cameraModel = photo.camera_model.str();
        objectif.lensModel = photo.lens.str();
        objectif.focalLen = double(photo.focal_len);
        objectif.aperture = double(photo.aperture);
    }
    // "menon" counts as no particular choice; another method already in the settings stays.
    if (!dematricage.empty() && params->demosaic == "menon") params->demosaic = dematricage;
}

std::string DevelopSession::dematricagePrefere() {
    const std::string voulu =
        QSettings().value(QStringLiteral("rendu/dematricage"), QStringLiteral("menon")).toString().toStdString();
    // An empty answer means there is nothing to apply: either the preference is "menon" itself, or
    // the name does not survive the trip through the engine's type and back, so it is not one the
    // engine writes.
    if (voulu == "menon" || engine::demosaicToString(engine::demosaicFromString(voulu)) != voulu) return {};
    return voulu;
}

bool DevelopSession::appliquerDematricageDesPreferences() {
    if (!photo_ || params_.demosaic != "menon") return false;
    const std::string voulu = dematricagePrefere();
    if (voulu.empty()) return false;
    params_.demosaic = voulu;
    if (catalog_)
        ecrireSiLeTexteEst(photo_->id, engine::toJson(params_),
                           QCoreApplication::translate("vantorel::DevelopView", "Dématriçage (préférences)").toStdString(),
                           photo_->develop_params.str());
    // True says that params_ changed, even when there is no catalogue or the write was refused.
    return true;
}

bool DevelopSession::ecrireSiLeTexteEst(qint64 photoId, const std::string& json, const std::string& libelle,
                                        const std::string& attendu) {
    // Tested before anything is changed, so a refusal leaves the record's text as it was and
    // queues nothing.
    if (catalog_->refuseIfReadOnly()) {
        emit messageReglages(texteRefus());
        return false;
    }
    photo_->develop_params = json;
    // The queued job owns a share of the catalogue and does not depend on the session keeping the
    // same one.
    std::shared_ptr<Catalog> catalogue = catalog_;
    ecrire(
        photoId, json,
        [catalogue, photoId, json, libelle, attendu]() -> std::string {
            return catalogue->setDevelopParamsWithHistory(photoId, json, libelle, attendu) ? std::string() : kNonStocke;
        },
        [this](const QString& refus) {
            if (!refus.isEmpty()) emit messageReglages(texteRefus());
        });
    // True means queued, not stored; a later refusal arrives as a messageReglages signal.
    return true;
}

// Writes already queued for the photo go on, and their text stays in textesEnAttente_, where
// setPhoto finds it if the photo is reopened first.
void DevelopSession::clearPhoto() {
    ++photoGen_;
    // Read before the reset: photoClosed is sent only when a photo was open, historyChanged in
    // both cases.
    const bool ouverte = photo_.has_value();
    photo_.reset();
    params_ = engine::DevelopParams();
    paramsApercu_.reset();
    viderAnnulations(false);
    if (ouverte) emit photoClosed();
    emit historyChanged();
}

void DevelopSession::resynchroniser() {
    if (!photo_ || !catalog_) return;
    // The identity of the request is copied now, because the answer comes later, when the session
    // may have moved on.
    const std::shared_ptr<Catalog> catalogue = catalog_;
    const qint64 id = photo_->id;
    const quint64 gen = photoGen_;
    const std::uint64_t demandees = ecrituresDemandees_;
    ecrivain_->lireApres(
        this, [catalogue, id] { return catalogue->photoById(id); },
        [this, id, gen, demandees](std::optional<PhotoRecord> frais) {
            // The record is used only if the same opening is still current and no write was
            // requested meanwhile. If the counter was 12 at the request and a commit makes it 13,
            // the record may lack that commit and is dropped.
            if (gen != photoGen_ || demandees != ecrituresDemandees_ || !photo_ || photo_->id != id) return;
            // A photo that is no longer in the catalogue leaves the session as it stands.
            if (frais) relire(std::move(*frais));
        });
}

void DevelopSession::relire(PhotoRecord frais) {
    // An unchanged text keeps the settings on screen and, above all, the undo and redo lists.
    if (frais.develop_params.str() == photo_->develop_params.str()) return;
    // Sent while photo_ and params_ still hold the old values, the last moment at which listeners
    // can read them.
    emit avantRelecture();
    // Results of automatic settings started on the old ones are dropped.
    ++generationAuto_;
    photo_ = std::move(frais);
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
    // The recorded states precede a change made outside this session; undoing to one would
    // silently cancel that change.
    undoEntries_.clear();
    redoEntries_.clear();
    currentStateJson_ = QString::fromStdString(stocke);
    hasCurrentState_ = true;
    currentEcriture_ = 0;
    currentEnregistre_ = true;
    emit photoRelue();
    emit historyChanged();
}

void DevelopSession::viderAnnulations(bool etatCourant) {
    undoEntries_.clear();
    redoEntries_.clear();
    // With `etatCourant` the present settings become the new baseline. Without it there is no
    // baseline, and the next recorded state has nothing to push.
    currentStateJson_ = etatCourant ? QString::fromStdString(engine::toJson(params_)) : QString();
    hasCurrentState_ = etatCourant;
    currentEcriture_ = 0;
    currentEnregistre_ = true;
}

// ---- edit and commit

bool DevelopSession::noterEdition() {
    // While garde() holds, or without a photo, the edit is not announced.
    if (garde() || !photo_) return false;
    // Preview settings set before this edit must not outlive it.
    paramsApercu_.reset();
    emit settingsChanged();
    return true;
}

bool DevelopSession::commit(const QString& label) {
    // Taken and cleared before any early return, so that a commit that goes no further does not
    // pass the flag on to the next one.
    const bool balanceMesuree = balanceMesureeDepuisCommit_;
    balanceMesureeDepuisCommit_ = false;
    if (garde() || !photo_ || !catalog_) return false;
    // Any commit ends the preset dose, except the one made by applyPreset, which raises
    // conserverDosage_ around its call.
    if (dosagePresetActif_ && !conserverDosage_) oublierDosagePreset();
    // Sent before the settings are serialised, so what a listener still changes in params_ is part
    // of this commit.
    emit avantCommit();
    if (catalog_->refuseIfReadOnly()) {
        emit commitRefuse(texteRefus());
        return false;
    }
    const std::string json = engine::toJson(params_);
    const std::string stocke = photo_->develop_params.str();
    reglagesAvantCommit_ = engine::DevelopParams();
    std::string erreur;
    // Stored settings that could not be read are kept, byte for byte, in the
    // photo's history before this commit replaces them.
    const bool lisibles = engine::fromCatalogJson(stocke, &reglagesAvantCommit_, &erreur);
    const bool garderIllisibles = !lisibles && !reglagesDeveloppementVierges(stocke);
    // With nothing readable to compare with, the settings before the commit are taken to be the
    // new ones, so a comparison shows no difference.
    if (!lisibles) reglagesAvantCommit_ = params_;
    balanceMesureeAuCommit_ = balanceMesuree;

    const qint64 id = photo_->id;
    const std::string libelle = label.toStdString();
    const std::string libelleIllisibles =
        QCoreApplication::translate("vantorel::DevelopView", "Réglages illisibles conservés").toStdString();
    std::shared_ptr<Catalog> catalogue = catalog_;
    const std::uint64_t numero = ecrire(
        id, json,
        [catalogue, id, json, stocke, libelle, libelleIllisibles, garderIllisibles]() -> std::string {
            // The unreadable text goes to the history first; if that fails, the write stops and
            // the text is not replaced.
            if (garderIllisibles && !catalogue->appendDevelopHistory(id, stocke, libelleIllisibles)) return kNonStocke;
            if (!catalogue->setDevelopParams(id, json)) return kNonStocke;
            // From here on the settings are stored, and the write counts as successful whatever
            // this call answers.
            catalogue->appendDevelopHistory(id, json, libelle);
            return std::string();
        },
        [this, id](const QString& refus) {
            if (refus.isEmpty())
                emit committed(id);
            else
                emit commitRefuse(texteRefus());
        });
    // The record takes the new text at once, without waiting for the write, so the next commit
    // compares with this one.
    photo_->develop_params = json;
    recordUndoPoint(json);
    // Must follow recordUndoPoint, which pushes the previous state with its own write number and
    // then resets currentEcriture_ to 0.
    currentEcriture_ = numero;
    currentEnregistre_ = true;
    emit settingsChanged();
    // Under undo and redo the lists are told of once their state is final.
    if (!undoRecordingSuspended_) emit historyChanged();
    // True means handed to the writer; the outcome follows as committed or commitRefuse.
    return true;
}

void DevelopSession::recordUndoPoint(const std::string& json) {
    if (undoRecordingSuspended_) return;
    // The list receives the state being left, not the new one. Opened at A, a commit of B pushes
    // A, then a commit of C pushes B. Without a baseline the new state only becomes the current
    // one.
    if (hasCurrentState_ && !currentStateJson_.isEmpty()) {
        undoEntries_.append({currentStateJson_, lot::prochainNumeroGeste(), currentEcriture_, currentEnregistre_});
        while (undoEntries_.size() > kAnnulationsMax) undoEntries_.removeFirst();
        // A new edit starts another branch, so the states undone before it can no longer be
        // redone.
        redoEntries_.clear();
        emit gesteAnnulableEnregistre();
    }
    currentStateJson_ = QString::fromStdString(json);
    hasCurrentState_ = true;
    currentEcriture_ = 0;
    currentEnregistre_ = true;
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
    // With undo entries A and B and C on screen, an undo moves C to the redo list, leaves A in the
    // undo list and shows B.
    vers.append({currentStateJson_, lot::prochainNumeroGeste(), currentEcriture_, currentEnregistre_});
    // Only the text of the entry is used; its write number and stored mark are dropped because the
    // commit that follows gives the state new ones.
    const QString json = depuis.takeLast().json;
    appliquerEtatLu(json, lu, label);
    return true;
}

bool DevelopSession::lireEtat(const QString& json, engine::DevelopParams* lu) {
    *lu = engine::DevelopParams();
    // The reason for a failure is not passed on; callers only need to know whether the state can
    // be used.
    std::string erreur;
    return engine::fromJson(json.toStdString(), lu, &erreur);
}

bool DevelopSession::applyUndoRedoState(const QString& json, const QString& label) {
    if (!photo_) return false;
    engine::DevelopParams lu;
    // Nothing has changed yet at this point, so an unreadable state leaves the session intact.
    // Unlike deplacerEntree, this path moves no entry between the lists.
    if (!lireEtat(json, &lu)) return false;
    appliquerEtatLu(json, lu, label);
    return true;
}

void DevelopSession::appliquerEtatLu(const QString& json, const engine::DevelopParams& lu, const QString& label) {
    // Listeners get the coming settings while params_ still holds those being left.
    emit avantEtatAnnulation(lu);
    params_ = lu;
    paramsApercu_.reset();
    emit reglagesRemplaces(Remplacement::Historique);
    // The commit must not record this move as an edit: that would push another entry and empty the
    // redo list. It also holds back the commit's own historyChanged until the state below is
    // final.
    undoRecordingSuspended_ = true;
    const bool confie = commit(label);
    undoRecordingSuspended_ = false;
    // Set here because recordUndoPoint returned early. The entry's own text is kept rather than a
    // new serialisation.
    currentStateJson_ = json;
    if (!confie) {
        // The state is on screen but was not handed to the catalogue: it is marked as not stored,
        // and number 0 matches no write that ends later.
        currentEcriture_ = 0;
        currentEnregistre_ = false;
    }
    emit historyChanged();
}

bool DevelopSession::applyPreset(const engine::DevelopParams& params, const QString& label) {
    if (!photo_) return false;
    params_ = params;
    paramsApercu_.reset();
    emit reglagesRemplaces(Remplacement::Preset);
    // Raised around this commit alone, so that it does not drop the dose of the preset being
    // applied.
    conserverDosage_ = true;
    const bool stocke = commit(label);
    conserverDosage_ = false;
    // When the commit is refused the preset's settings stay in params_; only the answer tells the
    // caller.
    return stocke;
}

// 0 stands for an empty list; otherwise the number is that of the entry undo would take next.
qint64 DevelopSession::numeroAnnulable() const { return undoEntries_.isEmpty() ? 0 : undoEntries_.last().numero; }

qint64 DevelopSession::numeroRetablissable() const {
    return redoEntries_.isEmpty() ? 0 : redoEntries_.last().numero;
}

// ---- preset dose

void DevelopSession::oublierDosagePreset() {
    dosagePresetActif_ = false;
    // Sent on every call, whether or not a dose was active.
    emit dosagePresetOublie();
}

std::shared_ptr<const resources::CatalogResources> DevelopSession::ressourcesLiees() const {
    // The catalogue's resources take precedence, even over those carried by the open photo, which
    // serve only when there is no catalogue.
    if (catalog_) return catalog_->catalogResources();
    if (photo_) return photo_->resources;
    return nullptr;
}

}  // namespace vantorel

#include "moc_develop_session.cpp"
