// The tool pages installed in the view's stack and the presets column, and
// the presets' and export page's forwarders the window calls.

#include "ui/develop/develop_view.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/pages_outils.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "presets/import_presets_looks.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/export/outil_export.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/presets/preset_panel.h"

namespace vantorel {

void DevelopView::installerPagesOutils() {
    DispositionDeveloppement& dispo = *disposition_;
    correcteur_->reprendreOutilCorrecteur();
    // The pages stay hidden until their tool is picked: made after the first
    // frame, their widgets then take this place in the tab order.
    const QPointer<QWidget> avant(window()->previousInFocusChain());
    constructionPages_ = construirePagesOutils(avant);
    if (!constructionDiffereeActive()) avancerEtapes(constructionPages_, true);
    // The crop page follows the draft when crop mode opens or closes, and
    // the settings when a photo opens or its settings are replaced.
    connect(recadrage_, &OutilRecadrage::modeChange, this, &DevelopView::syncCropControlsFromDraft);
    connect(&session_, &DevelopSession::photoOpened, this, &DevelopView::syncCropControlsFromDraft);
    connect(&session_, &DevelopSession::reglagesRemplaces, this, &DevelopView::syncCropControlsFromDraft);
    if (dispo.colonnePresets != nullptr) {
        auto* l = static_cast<QVBoxLayout*>(dispo.colonnePresets->layout());
        l->addWidget(presets_->construireEntete());
        const HotePageOutil hote(dispo.colonnePresets);
        l->addWidget(presets_->construirePanneau(qobject_cast<FilmSimPanel*>(dispo.panneauFilmSim)), 1);
        dispo.panneauPresets = presets_->panneauPresets();
    }
}

void DevelopView::applyPreset(const engine::DevelopParams& params, const QString& nom) {
    presets_->appliquerPreset(params, nom);
}

bool DevelopView::appliquerReglages(const engine::DevelopParams& params, const QString& libelle) {
    return presets_->appliquer(params, libelle);
}

void DevelopView::reloadFilmSims() { presets_->rechargerFilmSims(); }

void DevelopView::poserSortiesIndisponibles(const QString& impression, const QString& livre) {
    export_->poserSortiesIndisponibles(impression, livre);
}

}  // namespace vantorel
