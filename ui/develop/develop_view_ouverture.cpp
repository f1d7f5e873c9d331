// Opening a photo in the develop view: the session's signals wired, the
// per-photo reset and the half-size base load (the session opens the photo
// and its settings); the view's side of commits, undo and redo (the session
// does the work) and what an undo or redo state clears of the tools.
//
// Closing the photo, re-reading it from the catalogue after an outside
// change, and watching the resource files its rendering depends on.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_assemblage.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/bandeau_apercu_dynamique.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/sorties_edr.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

#include <QResizeEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>


#include "catalog/catalog.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"
#include "engine/proxy/proxy_store.h"
#include "ui/library/places_lecture_nuage.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/develop/tools/hote_outils.h"

#include <QAction>
#include "catalog/resources/catalog_resources.h"

namespace vantorel {

// An empty optional means that no photo is open, so callers need no reserved id value for that
// case.
std::optional<qint64> DevelopView::idPhotoAffichee() const {
    if (!session_.photo()) return std::nullopt;
    return session_.photo()->id;
}

// The order matters here: what belongs to the photo being left is finished first, then the session
// changes photo, then the per-photo state is reset, and only after that are the controls,
// annotations and first image set up from the new photo. Without a kept render, the first preview
// is requested at the largest of width, height and 1024: a 900 by 700 view asks for 1024, a 1600
// by 900 view for 1600.
void DevelopView::setPhoto(const PhotoRecord& photo) {
    // Slider edits still waiting for their commit are committed now, while the session holds the
    // photo they were made on; after session_.setPhoto they would land on the new one.
    for (SliderRow* ligne : findChildren<SliderRow*>()) ligne->flushPendingCommit();
    session_.oublierDosagePreset();
    // Crop mode is also left before the session changes photo, so that whatever leaving it does
    // still concerns the old photo.
    if (recadrage_->actif()) leaveCropMode(true);
    rendus_->viderStockage();
    rendus_->nouvellePhoto();

    // A new state object replaces the old one instead of being cleared in place: work that still
    // holds the former shared pointer keeps writing to the former photo's state.
    toile_.poserChargement(std::make_shared<EtatChargement>());
    chargement_.indicateur()->nouvellePhoto();

    disposition_->bandeauProxy->hide();
    session_.setPhoto(photo);
    // Has to follow session_.setPhoto, because it reads the photo and the linked resources from
    // the session.
    surveillerRessources();
    rafraichirInfobulleBase();
    reinitialiserEtatPhoto();
    rendus_->marquerPhoto();
    selectToolUi(QStringLiteral("edit"));
    if (HistogramPanel* h = disposition_->histogramme) {
        h->setExif(HistogramPanel::formatExif(photo.iso, photo.focal_len, photo.aperture, photo.shutter));
        h->preparerNouvellePhoto();
    }

    panneau_->montrerReglages();
    annotations_->loadAnnotations();
    annotations_->synchroniserBoutons();

    chargement_.publier(0, 1);
    if (chargement_.indicateur() != nullptr) chargement_.indicateur()->armerMinuteur();
    // A neighbour the prefetch rendered, or a photo seen a moment ago, shows
    // its kept render at once; others the preview store's or the file's own.
    if (rendus_->prendreRenduGarde(effectiveRenderParams()))
        chargement_.majZone();
    else
        rendus_->lancerApercuInitial(std::max({width(), height(), 1024}));
    update();
    // The base is loaded in both cases, whether the first image was a kept render or an initial
    // preview.
    rendus_->chargerBaseOuverte();
    Q_EMIT photoOuverte();
    if (const QString demo = QString::fromLocal8Bit(optionsOutilsDeveloppement().attenteDemo); !demo.isEmpty()) {
        // The photo generation is captured now and compared 1.5 seconds later, so nothing runs if
        // another photo was opened meanwhile. Passing the view as context also drops the call if
        // the view is destroyed first.
        QTimer::singleShot(1500, this, [this, demo, gen = session_.photoGen()] {
            if (session_.photoGen() == gen) outil<OutilPointage>().preuveAttente(demo);
        });
    }
}

// Shared by setPhoto and clearPhoto, which both call it once the session has already changed. It
// must therefore work with no photo open, and must not expect to find the old photo's settings in
// the session.
void DevelopView::reinitialiserEtatPhoto() {
    rendus_->oublierPhoto();
    // The depth tool may be absent, so it is tested before its state is cleared.
    if (profondeur_) {
        // The depth image and any stroke belong to the photo left.
        profondeur_->image = QImage();
        profondeur_->cle.clear();
        profondeur_->traitEnCours = false;
    }
    toile_.oublierMiniatures();
    toile_.oublierTuile();
    toile_.effacerPleineRes();

    apercusIA_->annulerApercus();
    apercusIA_->majEtatDebruitage();
    apercusIA_->majEtatDeflou();
    correcteur_->poussieres().majEtatPoussieres();

    toile_.invaliderPleineRes();

    toile_.poserZoom(0, 0.0);
    // The view emits the signal itself after resetting the canvas zoom, as it also does when crop
    // mode changes.
    emit zoomChange();
    toile_.poserFocus(QPointF(0.5, 0.5));
    toile_.arreterPan();
    pipettes_->oublierPhoto();
    // The press, stroke or drag in progress ends with the photo.
    toile_.poserAppuiSurcouche(false);
    toile_.arreterPan();
    outils_.oublierGestes();
    balanceBlancs_->oublierEstimation();
    balanceBlancs_->majKelvins();
    selectionsIA_->desarmerSegDesignation();
    selectionsIA_->oublierDesignation();
    detourage_->sortirDesignationDetourage();
    selectionsIA_->oublierDetourage();
    selectionsIA_->retirerZone(true);
    selectionsIA_->arreterSelections();
    masques_->annulerPointage();
    selectionsIA_->masquesIA().attentePointageModele = false;
    selectionsIA_->masquesIA().reperageEnCours = false;
    // Comes after the designations, the zone and the pointing flags have been cleared, so that the
    // instruction is refreshed from the reset state.
    outil<OutilPointage>().majConsigne();

    avantApres_->oublierPhoto();
    // Dropped before setPhoto goes on to call effectiveRenderParams for the new photo's first
    // image.
    session_.paramsApercu().reset();

    masques_->oublierPhoto();
    masques_->oublierMasquesPhoto();
    selectionsIA_->oublierMasqueVisagePhoto();
    correcteur_->oublierPhoto();
    remplissage_->oublierPhoto();
    annotations_->oublierPhoto();

    calques_->oublierResultats();
}

// Entry point for a change made on the controls. It does nothing while code is moving them or when
// no photo is open; otherwise the panel's values are read first, and a refusal from noterEdition
// stops before any render. An accepted edit schedules both the full render and the quicker drag
// preview.
void DevelopView::onParamsEdited() {
    if (synchronisationControles_ || !session_.photo()) return;
    panneau_->lireReglages();
    if (!session_.noterEdition()) return;
    scheduleRender();
    scheduleDragPreview();
}

// The controls are not read here: the avantCommit handler wired in relierSession does that.
void DevelopView::onParamsCommitted(const QString& label) { session_.commit(label); }

// Wires the session to the view once the presets, panel and pages exist, since they are
// dereferenced straight away. The other tools are reached only inside handlers, so they have to
// exist by the time the signals fire. The view is the context of the connections, which therefore
// end with it.
void AssemblageVue::relierSession(DevelopView* vue) {
    // The history tool re-reads its lists on the session's signals.
    vue->historique_ = new OutilHistorique(ContexteOutil{vue->session_, vue->rendus_.get(), &vue->toile_}, vue);
    vue->historique_->relier(hoteOutils(vue), *vue->presets_, *vue->panneau_, *vue->pages_);
    // The session gets a function and not a copy of the flag, so it sees whether controls are
    // being synchronised at the moment it asks.
    vue->session_.setGardeEditions([vue] { return vue->synchronisationControles_; });
    // The panel is read just before the commit so that what is recorded matches what the controls
    // show.
    QObject::connect(&vue->session_, &DevelopSession::avantCommit, vue, [vue] {
        vue->panneau_->lireReglages();
        vue->panneau_->majActiviteSections();
    });
    QObject::connect(&vue->session_, &DevelopSession::commitRefuse, vue, [vue](const QString& message) {
        vue->rendus_->messageRendu() = message;
        vue->update();
    });
    QObject::connect(&vue->session_, &DevelopSession::messageReglages, vue, [vue](const QString& message) { vue->rendus_->messageRendu() = message; });
    QObject::connect(&vue->session_, &DevelopSession::committed, vue, &DevelopView::paramsCommitted);
    // The settings changed without the controls, so the direction is reversed here: the panel is
    // filled from the settings and not read into them. The section activity is recomputed only for
    // a preset.
    QObject::connect(&vue->session_, &DevelopSession::reglagesRemplaces, vue, [vue](DevelopSession::Remplacement comment) {
        vue->panneau_->montrerReglages();
        if (comment == DevelopSession::Remplacement::Preset) vue->panneau_->majActiviteSections();
        vue->scheduleRender();
    });
    // Pending slider commits are cancelled here, whereas setPhoto flushes them: committed after
    // the re-read, an old slider value would overwrite what was just read from the catalogue.
    QObject::connect(&vue->session_, &DevelopSession::avantRelecture, vue, [vue] {
        for (SliderRow* ligne : vue->findChildren<SliderRow*>()) ligne->cancelPendingCommit();
    });
    // The controls, sections and lists after the session re-read the photo.
    QObject::connect(&vue->session_, &DevelopSession::photoRelue, vue, [vue] {
        vue->panneau_->montrerReglages();
        vue->panneau_->majActiviteSections();
        vue->correcteur_->reloadHealList();
        vue->correcteur_->syncHealControls();
        vue->masques_->reloadMaskList();
        vue->scheduleRender();
        vue->update();
    });
    // The crop and masks tools drop their drafts on vue signal themselves.
    QObject::connect(&vue->session_, &DevelopSession::avantEtatAnnulation, vue, [vue] {
        // The disarming is conditional, but the clicks are forgotten in either case.
        if (vue->selectionsIA_->designationArmee()) vue->selectionsIA_->desarmerSegDesignation();
        vue->selectionsIA_->oublierClics();
    });
    QObject::connect(&vue->session_, &DevelopSession::gesteAnnulableEnregistre, vue, &DevelopView::gesteAnnulableEnregistre);
}

// With an empty shortcut list the two actions can still be triggered, but no longer take the keys.
// Qt treats a shortcut claimed by two active actions as ambiguous and triggers neither, so the
// window's own actions need these to let go.
void DevelopView::confierRaccourcisAnnulerALaFenetre() {
    if (disposition_->actionAnnuler != nullptr) disposition_->actionAnnuler->setShortcuts({});
    if (disposition_->actionRetablir != nullptr) disposition_->actionRetablir->setShortcuts({});
}

// Unfinished work goes before the history. A gradient being drawn or armed is cancelled and the
// undo goes on; a crop draft that annulerBrouillon takes back ends it there. With a draft and
// three recorded steps, the first undo removes the draft and leaves the three steps.
void DevelopView::undo() {
    if (masques_->tirageDegradeEnCours() || masques_->degradeArme()) masques_->annulerTirageDegrade(false);
    if (recadrage_->annulerBrouillon()) return;
    if (session_.annulations().isEmpty()) return;
    if (session_.undo()) update();
}

// The empty test comes first, so a redo with nothing to restore leaves a gradient in progress
// alone, whereas undo cancels it even when its own history is empty.
void DevelopView::redo() {
    if (session_.retablissements().isEmpty()) return;
    if (masques_->tirageDegradeEnCours() || masques_->degradeArme()) masques_->annulerTirageDegrade(false);
    if (session_.redo()) update();
}





// Follows the same order as setPhoto: crop mode is left while the session still has its photo, and
// the state is reset once it has none. The mask and heal lists are reloaded after that, so that
// they are rebuilt from the emptied session.
void DevelopView::clearPhoto() {
    if (recadrage_->actif()) leaveCropMode(true);
    rendus_->viderStockage();
    rendus_->nouvellePhoto();
    session_.clearPhoto();
    reinitialiserEtatPhoto();
    optique_->updateLccInfo();

    rendus_->messageRendu().clear();
    annotations_->poserCalque({});
    if (disposition_->histogramme != nullptr) disposition_->histogramme->setImage(QImage());

    masques_->reloadMaskList();
    masques_->syncMaskControls();
    correcteur_->reloadHealList();
    correcteur_->syncHealControls();
    selectToolUi(QStringLiteral("edit"));
    update();
}

// Nothing is refreshed here: the avantRelecture and photoRelue handlers in relierSession do it
// around the session's re-read.
void DevelopView::resynchroniserDepuisCatalogue() { session_.resynchroniser(); }

// The photo's own path is added only when there are linked resources: two watched files and an
// open photo give three paths. Without resources the list is empty and is still handed over, so
// none of the former photo's paths are passed on.
void DevelopView::surveillerRessources() {
    QStringList chemins;
    if (const std::shared_ptr<const resources::CatalogResources> liees = session_.ressourcesLiees()) {
        for (const std::string& f : liees->watchedFiles()) chemins << QString::fromStdString(f);
        if (session_.photo()) chemins << QString::fromStdString(session_.photo()->file_path.str());
    }
    rendus_->surveiller(chemins);
}

}  // namespace vantorel
