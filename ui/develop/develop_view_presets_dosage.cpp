// Presets on the open photo: hovered (previewed over the settings without
// the last laid preset), laid from the preset panel, applied whole, dosed
// from 0 to 100 % until another edit is committed; preset, look and LUT
// imports, and the preset and film panels refreshed.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/panneau_edition.h"

#include <cmath>

#include "engine/model/develop_json.h"
#include "presets/film_sim_store.h"
#include "presets/import_presets_looks.h"
#include "presets/preset_arithmetic.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/presets/preset_panel.h"
#include "ui/shell/widgets/bulle_info.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Lays presets over the open photo and keeps enough memory to replace or dose them. Hovering and
// laying both start from the settings with the last preset taken off, so presets replace each
// other instead of piling up. Laying one stores the base, the full result and a JSON image of the
// settings; dosing then mixes the first two for as long as the JSON still matches. Imports and
// reloads refresh the panels that list presets, looks and films.
engine::DevelopParams sansSimulation(engine::DevelopParams p) {
    p.filmSim.clut.clear();
    return p;
}

}  // namespace

// Takes off the last preset using the settings noted before and after it, if that record belongs
// to the open photo. Otherwise the current settings are the base.
engine::DevelopParams DevelopView::baseSansDernierPreset() const {
    const std::optional<DevelopSession::DernierPreset>& d = session_.dernierPreset();
    if (session_.photo() && d && d->photoId == session_.photo()->id)
        return presets::retirerPreset(session_.params(), d->avant, d->applique);
    return session_.params();
}

void DevelopView::survolerPreset(const engine::DevelopParams& preset) {
    if (!session_.photo()) return;
    previewParams(sansSimulation(presets::superposerPreset(baseSansDernierPreset(), preset)));
}

// The base is computed first, since applyPreset changes the settings it comes from. The record and
// the JSON are read back afterwards, so they describe what the session really holds.
void DevelopView::appliquerPresetSuperpose(const engine::DevelopParams& preset, const QString& nom) {
    if (!session_.photo()) return;
    const engine::DevelopParams base = baseSansDernierPreset();
    baseDosage_ = sansSimulation(base);
    presetDosable_ = sansSimulation(presets::superposerPreset(base, preset));
    nomPresetDose_ = nom;
    applyPreset(presetDosable_, nom);
    session_.dernierPreset() = DevelopSession::DernierPreset{session_.photo()->id, baseDosage_, session_.params()};
    jsonApresPreset_ = engine::toJson(session_.params());
    session_.poserDosagePresetActif();
}

void DevelopView::applyPreset(const engine::DevelopParams& params, const QString& nom) {
    appliquerReglages(params, tr("Preset\u00a0: %1").arg(nom));
}

bool DevelopView::appliquerReglages(const engine::DevelopParams& params, const QString& libelle) {
    // A refused store leaves the settings shown, says so, and records no step.
    if (!session_.applyPreset(params, libelle)) return false;
    update();
    return true;
}

// Mixes from the stored base and the full preset, not from the previous dose, so going from 100 to
// 30 and back to 100 returns the full preset. 50 passes a factor of 0.5.
void DevelopView::doserPresetChoisi(double pourcent, bool valider) {
    if (!session_.photo() || !session_.dosagePresetActif()) return;
    if (engine::toJson(session_.params()) != jsonApresPreset_) {
        // Changed since the preset or the last dose: the dose ends.
        session_.oublierDosagePreset();
        return;
    }
    const engine::DevelopParams dose = presets::doserPreset(baseDosage_, presetDosable_, pourcent / 100.0);
    // A validated dose is a history step, its label rounded (42.6 reads 43 %) while the mix uses
    // the exact value. During the drag the settings are written directly, without a step, and the
    // hover preview is removed so that it doesn't cover them.
    if (valider) {
        appliquerReglages(dose, tr("Preset\u00a0: %1 (%2%3%)")
                                    .arg(nomPresetDose_)
                                    .arg(qRound(pourcent))
                                    .arg(QString(QChar(0x00a0))));
    } else {
        session_.paramsApercu().reset();
        session_.params() = dose;
        syncSlidersFromParams();
        scheduleRender();
        scheduleDragPreview();
    }
    // Without this update the next dose would see its predecessor as a foreign edit and end the
    // dosing.
    jsonApresPreset_ = engine::toJson(session_.params());
    std::optional<DevelopSession::DernierPreset>& d = session_.dernierPreset();
    // Notes the dose actually laid, so that the next preset takes off this one and not the full
    // strength; avant stays as it was.
    if (d && d->photoId == session_.photo()->id) d->applique = session_.params();
}

// Reloads just the lists that gained something, but shows the summary bubble in every case,
// including when nothing was imported.
void DevelopView::importerFichiersPresets(const QStringList& chemins) {
    const ResultatImportPresets r = importerPresetsEtLooks(chemins, PresetPanel::storeDir());
    auto* presetsPanneau = qobject_cast<PresetPanel*>(disposition_->panneauPresets);
    if (r.presets > 0 && presetsPanneau != nullptr) presetsPanneau->reload();
    if (r.profils > 0) {
        remplirProfilsLook();
        synchroniserProfilLook();
    }
    if (r.luts > 0) {
        // The engine's film cache is dropped before the panel reloads, so that it isn't left with
        // entries from before the import.
        FilmSimStore::invalidateEngineCache();
        if (panneau_->film.films != nullptr) panneau_->film.films->reload();
    }
    if (bulleImport_ == nullptr) bulleImport_ = new BulleInfo(this);
    bulleImport_->montrer(texteBilanImport(r));
}

void DevelopView::reloadPresets() {
    if (auto* p = qobject_cast<PresetPanel*>(disposition_->panneauPresets)) p->reload();
}

void DevelopView::rechargerSimulations() {
    if (panneau_->film.films != nullptr) panneau_->film.films->reload();
}

// Fuller than rechargerSimulations: it also drops the engine's cache, selects the photo's film
// again in the reloaded list and refreshes the grain suggestion.
void DevelopView::reloadFilmSims() {
    FilmSimStore::invalidateEngineCache();
    if (panneau_->film.films != nullptr) {
        panneau_->film.films->reload();
        panneau_->film.films->setCurrentId(QString::fromStdString(session_.params().filmSim.clut));
    }
    updateGrainSuggestion();
}

}  // namespace vantorel
