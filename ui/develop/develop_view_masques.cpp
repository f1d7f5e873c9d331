// The view's side of the masks tool: its links to the other tools, the page
// and the canvas, and those of the page's composition; the mode switch that leaves the other modes.

#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/masques/composition_masques.h"
#include "ui/develop/tools/paysage/elements_paysage.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace vantorel {

// Fills the table of callbacks the masks tool uses to reach the view, then passes it on and links
// the composition. Each lambda captures this and reads the members when it is called, so a link
// answers with the tool state of that moment, not that of the binding; the view has to outlive any
// call made through it.
void DevelopView::lierMasques() {
    OutilMasques::Liens l;
    l.editer = [this] { onParamsEdited(); };
    l.valider = [this](const QString& libelle) { onParamsCommitted(libelle); };
    l.rendre = [this] { scheduleRender(); };
    l.apercuGeste = [this] { scheduleDragPreview(); };
    // Shares the flag itself, not its value: dragMaskTo raises it while it moves the feather
    // slider, and setComponentInverted skips onParamsEdited while it is up.
    l.synchronisation = &synchronisationControles_;
    l.affiche = [this] {
        // Cropping wins over zoom: the zoomed rectangle is used only when zoom is on and the crop
        // tool is off.
        if (!zoomActive() || recadrage_->actif()) return rectAjusteApercu();
        return zoomDisplayRect().toRect();
    };
    l.recadrageActif = [this] { return recadrage_->actif(); };
    l.ratioPixels = [this] { return devicePixelRatioF(); };
    l.fondu = [this] { return &calques_->fonduMaskField(); };
    l.widget = [this](const QString& nom) { return findChild<QWidget*>(nom); };
    l.section = [this](const QString& id) { return sectionWidget(id); };
    l.quitterPourMasque = [this] {
        correcteur_->poserActif(false);
        leaveCropMode(true);
    };
    // A gradient is drawn with plain drags on the canvas, so each tool that could claim the press
    // is put down first. The rest cursor is restored only when the hand tool was really on.
    l.quitterPourDegrade = [this] {
        annulerPointageMasque();
        if (toile_.outilMain()) {
            toile_.poserOutilMain(false);
            outilsCurseur().curseurRepos();
        }
        desarmerToutesPipettes();
        if (selectionsIA_->designationArmee()) desarmerSegDesignation();
        if (detourage_->designationActive()) detourage_->sortirDesignationDetourage();
        leaveCropMode(true);
        correcteur_->poserActif(false);
    };
    l.couperCorrecteur = [this] { correcteur_->poserActif(false); };
    // Close to autreCurseurArme below but not interchangeable: this test counts the generative
    // fill and ignores the pipettes, while the other counts an armed or targeted pipette and
    // ignores the fill.
    l.autreOutilBloque = [this] {
        return recadrage_->actif() || correcteur_->actif() || remplissage_->actif() ||
               selectionsIA_->designationArmee() || selectionsIA_->designationDetourage();
    };
    l.autreCurseurArme = [this] {
        return recadrage_->actif() || correcteur_->actif() || pipettes_->uneArmee() || pipettes_->outilCible() != 0 ||
               selectionsIA_->designationArmee() || selectionsIA_->designationDetourage();
    };
    l.curseurCroix = [this] {
        setCursor(Qt::CrossCursor);
        setFocus(Qt::OtherFocusReason);
    };
    l.curseurRepos = [this] { outilsCurseur().curseurRepos(); };
    l.annoncerCurseur = [this] { announceCursorTool(); };
    l.carteProfondeur = [this](std::string* chemin, std::string* empreinte) {
        return profondeur().poserCarteProfondeur(chemin, empreinte);
    };
    l.lireVolumeProfondeur = [this] { profondeurCreative().lireVolumeDepth(); };
    // The mask a click designation writes follows the list like the folds.
    l.remapper = [this](const QList<int>& table) { selectionsIA_->remapperCible(table); };
    // The table is moved from here, so l must not be read afterwards.
    masques_->poserLiens(std::move(l));
    lierCompositionMasques();
}

// The tools are handed over as accessors returning references, so each one is looked up at the
// time of use. The selection and cut-out links dereference their pointers without a test, so both
// tools must exist before the composition calls them.
void DevelopView::lierCompositionMasques() {
    CompositionMasques::Liens l;
    l.selections = [this]() -> OutilSelectionsIA& { return *selectionsIA_; };
    l.detourage = [this]() -> OutilDetourage& { return *detourage_; };
    l.pointage = [this]() -> OutilPointage& { return pointage(); };
    l.paysage = [this]() -> ElementsPaysage& { return elementsPaysage(); };
    l.sectionsProfondeur = [this](QWidget* page) { return construireSectionsProfondeur(page); };
    l.section = [this](const QString& id) { return sectionWidget(id); };
    l.racine = [this]() -> QWidget* { return this; };
    l.estimerProfondeur = [this] { return profondeur().estimer; };
    l.declarerZonesIA = [this] { declarerZonesIA(); };
    l.terminerConstruction = [this] { terminerConstruction(); };
    l.editionEnDirect = [this] { panneau_->editionEnDirect(); };
    masques_->composition().poserLiens(std::move(l));
}

// ---- Mode

void DevelopView::toggleMaskMode() {
    if (masques_->modeActif()) {
        leaveMaskMode();
        return;
    }
    leaveCropMode(true);
    // The call is a toggle, so it is made only while the white picker is on; without the test it
    // would switch the picker on.
    if (pipettes_->blancs()) toggleWbPicker();
    // With no mask to edit, the masks page is opened but the mode stays off: the return comes
    // before poserModeActif(true).
    if (session_.params().masks.empty()) {
        if (correcteur_->actif()) leaveHealMode();
        selectToolUi(QStringLiteral("masks"));
        announceCursorTool();
        update();
        return;
    }
    // The list is known to hold a mask here, so index 0 is a valid fallback, and the controls are
    // refreshed to show it.
    if (!masques_->selectionValide()) {
        masques_->selectionner(0);
        masques_->syncMaskControls();
    }
    masques_->poserModeActif(true);
    correcteur_->poserActif(false);
    selectToolUi(QStringLiteral("masks"));
    update();
}

}  // namespace vantorel
