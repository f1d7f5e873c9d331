// The view's side of commits, undo and redo (the session does the work),
// what an undo or redo state clears of the tools, the history tool's links,
// and the settings every render of the view draws.

#include "ui/develop/develop_view.h"
#include "ui/develop/bandeau_apercu_dynamique.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"

#include <QAction>


#include "catalog/catalog.h"
#include "ui/library/views/filmstrip_view.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {

// The view and its session exchange edits here: a live edit collects the sliders, is noted by the
// session and schedules the renders, while a commit goes straight to the session. The session
// answers through signals, connected once in relierSession, that collect the sliders before a
// commit, refresh them after a replacement and clear tool state before an undo. Undo and redo deal
// with unfinished tool work before they touch the session's history. effectiveRenderParams then
// builds the settings to draw from the session's and those of the active tool.
void DevelopView::onParamsEdited() {
    if (synchronisationControles_ || !session_.photo()) return;
    collectParamsFromSliders();
    if (!session_.noterEdition()) return;
    scheduleRender();
    scheduleDragPreview();
}

void DevelopView::onParamsCommitted(const QString& label) { session_.commit(label); }

void DevelopView::relierSession() {
    // The history tool re-reads its lists on the session's signals.
    historique_ = new OutilHistorique(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    lierHistorique();
    // The session asks this before accepting edits, so values written to the controls by the
    // program do not count as the user's.
    session_.setGardeEditions([this] { return synchronisationControles_; });
    // The sliders are read once more just before the commit, so the history entry holds their
    // latest positions.
    connect(&session_, &DevelopSession::avantCommit, this, [this] {
        collectParamsFromSliders();
        updateSectionActivity();
    });
    connect(&session_, &DevelopSession::commitRefuse, this, [this](const QString& message) {
        rendus_->messageRendu() = message;
        update();
    });
    connect(&session_, &DevelopSession::messageReglages, this, [this](const QString& message) { rendus_->messageRendu() = message; });
    connect(&session_, &DevelopSession::committed, this, &DevelopView::paramsCommitted);
    // The session has replaced the settings itself, so the values flow the other way here, from
    // the settings to the sliders, before the new render.
    connect(&session_, &DevelopSession::reglagesRemplaces, this, [this](DevelopSession::Remplacement comment) {
        syncSlidersFromParams();
        if (comment == DevelopSession::Remplacement::Preset) updateSectionActivity();
        scheduleRender();
    });
    // A delayed commit left pending could otherwise fire after the photo has been read again and
    // record values from before.
    connect(&session_, &DevelopSession::avantRelecture, this, [this] {
        cancelPendingCommits();
    });
    connect(&session_, &DevelopSession::photoRelue, this, &DevelopView::apresRelecture);
    // The crop and masks tools drop their drafts on this signal themselves.
    connect(&session_, &DevelopSession::avantEtatAnnulation, this, [this] {
        // The clicks are forgotten even when the tool is not armed, because they belong to a mask
        // that the coming state may change or remove.
        if (selectionsIA_->designationArmee()) desarmerSegDesignation();
        selectionsIA_->oublierClics();
    });
    connect(&session_, &DevelopSession::gesteAnnulableEnregistre, this, &DevelopView::gesteAnnulableEnregistre);
}

// Gives the history tool the view's services as callbacks, so the tool needs no access to the
// view's other parts. historique_ must exist before this call, which is why relierSession creates
// it first.
void DevelopView::lierHistorique() {
    OutilHistorique::Liens l;
    l.reglagesRemplaces = [this] {
        syncSlidersFromParams();
        scheduleRender();
    };
    l.apercu = [this](const std::optional<engine::DevelopParams>& p) { presets_->montrerApercu(p); };
    l.demanderTexte = [this](const QString& titre, const QString& libelle, const QString& propose) {
        return pages_->invites->demanderTexte(this, titre, libelle, propose);
    };
    l.message = [this](const QString& message) {
        rendus_->messageRendu() = message;
        update();
    };
    l.photosChoisies = [this] {
        return disposition_->filmstrip != nullptr ? disposition_->filmstrip->selectedIds() : QList<qint64>();
    };
    l.texteApercuPhoto = [](qint64 photo) { return texteApercuDynamique(photo); };
    historique_->poserLiens(std::move(l));
    connect(historique_, &OutilHistorique::repeindre, this, qOverload<>(&QWidget::update));
}

// The two actions stay usable by click; only their keys are removed, since Qt treats a key shared
// by two active shortcuts as ambiguous and triggers neither normally.
void DevelopView::confierRaccourcisAnnulerALaFenetre() {
    if (disposition_->actionAnnuler != nullptr) disposition_->actionAnnuler->setShortcuts({});
    if (disposition_->actionRetablir != nullptr) disposition_->actionRetablir->setShortcuts({});
}

// A gradient being drawn is cancelled without using up the undo. A crop draft that takes the undo
// step does use it up, and the session's history then stays untouched.
void DevelopView::undo() {
    if (masques_->tirageDegradeEnCours() || masques_->degradeArme()) masques_->annulerTirageDegrade(false);
    if (recadrage_->annulerBrouillon()) return;
    if (session_.annulations().isEmpty()) return;
    if (session_.undo()) update();
}

void DevelopView::redo() {
    // Tested before the gradient is cancelled, so a redo with nothing to restore does not
    // interrupt the drawing.
    if (session_.retablissements().isEmpty()) return;
    if (masques_->tirageDegradeEnCours() || masques_->degradeArme()) masques_->annulerTirageDegrade(false);
    if (session_.redo()) update();
}

qint64 DevelopView::numeroAnnulable() const { return session_.numeroAnnulable(); }

qint64 DevelopView::numeroRetablissable() const { return session_.numeroRetablissable(); }

bool DevelopView::annulationLocaleEnAttente() const { return recadrage_->annulationLocaleEnAttente(); }


// Works on a copy, so what the tools change for display never reaches the session's settings.
// Preview settings, when present, replace the real ones as the starting point.
engine::DevelopParams DevelopView::effectiveRenderParams() const {
    engine::DevelopParams p = session_.paramsApercu() ? *session_.paramsApercu() : session_.params();
    // Generative fill works on the picture without its geometry, grain or vignette, so these go
    // back to their defaults.
    if (remplissage_->actif()) {
        const engine::DevelopParams defaut;
        p.geometry = defaut.geometry;
        p.grain = defaut.grain;
        p.vignette = defaut.vignette;
    }
    // The crop tool shows its draft geometry with the crop opened to the full frame, 0 to 1 on
    // both axes, so the area outside the crop stays visible. Coming after the fill block, its
    // geometry wins if both tools are active.
    if (recadrage_->actif()) {
        p.geometry = recadrage_->brouillon();
        p.geometry.cropLeft = 0.0;
        p.geometry.cropTop = 0.0;
        p.geometry.cropRight = 1.0;
        p.geometry.cropBottom = 1.0;
    }
    if (session_.photo()) {
        // The open catalogue's resources come first; those attached to the photo serve only when
        // the session has no catalogue.
        std::shared_ptr<const resources::CatalogResources> ressources =
            session_.catalog() ? session_.catalog()->catalogResources() : session_.photo()->resources;
        engine::lierRessourcesCatalogue(&p, std::move(ressources), session_.photo()->id, session_.photo()->file_path.str());
    }
    return p;
}

}  // namespace vantorel
