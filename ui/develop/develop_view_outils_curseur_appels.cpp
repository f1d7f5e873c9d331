// Operations of the editing tools that the canvas input calls, forwarded to
// the tools (ui/develop/tools) that hold their modes and state; the view
// makes the before/after, picker, crop, heal and annotation tools here,
// answers their signals and leaves the other modes around their switches.
// The tools' own work (crop handles, mask shapes, generative fill, the
// pickers' sampling) comes with each tool:
// until then an operation that needs it refuses and changes nothing.

#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/scenarios_ouverture.h"

#include <QAbstractButton>
#include <QAbstractSlider>

#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/export/outil_export.h"

namespace vantorel {

// Each tool receives the same context (session, render scheduler, canvas) and has the view as its
// Qt parent, which deletes it. rendus_ must already be set, since its raw pointer is taken here.
// The lambdas capture the view and read its members when they are called, so they may name tools
// made later, provided that none of them runs before those tools exist.
void DevelopView::construireOutilsRetouche() {
    // QWidget::update has several overloads; connect needs the one without arguments named
    // explicitly.
    const auto repeindre = qOverload<>(&QWidget::update);

    avantApres_ = new OutilAvantApres(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    // Functions are handed over instead of values, so the tool gets the base, the refusal epoch
    // and the linked resources as they are at the time it asks.
    avantApres_->poserSource({[this] { return rendus_->base(); }, [this] { return rendus_->epoqueRefus(); },
                              [this] { return ressourcesLiees(); }});
    // recadrage_ is assigned further down; the lambda looks it up on each call, so only a call
    // made before that assignment would fail.
    avantApres_->poserRecadrage([this] { return recadrage_->actif(); });
    // The image goes through versEcran at its own size first, and the result is then reduced to
    // the target size.
    avantApres_->poserEcran(
        [this](const QImage& image, const QSize& cible) { return minifieeEnAire(versEcran(image, false), cible); });
    connect(avantApres_, &OutilAvantApres::repeindre, this, repeindre);
    connect(avantApres_, &OutilAvantApres::etatChange, this, [this] {
        apercusIA_->majEtatDebruitage();
        apercusIA_->majEtatDeflou();
        majZoneChargement();
    });
    // The loading indicator waits for the before image only while it is asked.
    connect(avantApres_, &OutilAvantApres::attenteFinie, this, &DevelopView::majZoneChargement);
    // The message is only stored here, with no repaint; the annotation messages below also call
    // update().
    connect(avantApres_, &OutilAvantApres::messageRendu, this, [this](const QString& message) { rendus_->messageRendu() = message; });
    connect(avantApres_, &OutilAvantApres::renduRefuse, this, &DevelopView::afficherRefusRendu);
    connect(avantApres_, &OutilAvantApres::reglagesPermutes, this, [this] {
        syncSlidersFromParams();
        scheduleRender();
    });

    pipettes_ = new OutilPipettes(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    relierPipettes();

    recadrage_ = new OutilRecadrage(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    // Both calls go together: the zoom returns to the values a newly opened photo gets, and a pan
    // still in progress is stopped so that it does not carry on at the new zoom.
    connect(recadrage_, &OutilRecadrage::zoomAjusteDemande, this, [this] {
        toile_.poserZoom(0, 0.0);
        toile_.arreterPan();
    });
    connect(recadrage_, &OutilRecadrage::pageDemandee, this, &DevelopView::selectToolUi);
    connect(recadrage_, &OutilRecadrage::renduDemande, this, &DevelopView::scheduleRender);
    connect(recadrage_, &OutilRecadrage::apercuGesteDemande, this, &DevelopView::scheduleDragPreview);
    connect(recadrage_, &OutilRecadrage::repeindre, this, &DevelopView::repeindreRecadrage);
    // On leaving, minimale is raised to the last revision requested: with demandee at 12, minimale
    // becomes 12. On entering it stays as it is, while zoomChange is emitted both ways.
    connect(recadrage_, &OutilRecadrage::modeChange, this, [this](bool actif) {
        // A render made for crop mode is never shown after it.
        if (!actif) rendus_->revisions().minimale = rendus_->revisions().demandee;
        emit zoomChange();
    });
    lierOutilRecadrage();
    // The straightening button is looked up by its object name when the signal arrives, and a
    // missing button is tolerated. It is unchecked only when regle is true; the cursor goes back
    // to the arrow in both cases.
    connect(recadrage_, &OutilRecadrage::outilsDesarmes, this, [this](bool regle) {
        if (auto* b = findChild<QAbstractButton*>(QStringLiteral("cropRedresserBtn")); regle && b != nullptr)
            b->setChecked(false);
        setCursor(Qt::ArrowCursor);
    });

    correcteur_ = new OutilCorrecteur(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    connect(correcteur_, &OutilCorrecteur::pageDemandee, this, &DevelopView::selectToolUi);
    connect(correcteur_, &OutilCorrecteur::renduDemande, this, &DevelopView::scheduleRender);
    connect(correcteur_, &OutilCorrecteur::apercuGesteDemande, this, &DevelopView::scheduleDragPreview);
    connect(correcteur_, &OutilCorrecteur::repeindre, this, repeindre);
    relierOperationsCorrecteur();

    annotations_ = new OutilAnnotations(ContexteOutil{session_, rendus_.get(), &toile_}, this);
    // Designated initialisers must follow the order in which the struct declares its fields.
    // export_ is read only when a link is called, so it has to exist by then and not at this
    // point.
    annotations_->poserLiens({.hote = [this]() -> QWidget* { return this; },
                              .curseur = [this](Qt::CursorShape forme) { setCursor(forme); },
                              .boutonPsd = [this] { return export_->boutonPsd(); },
                              .statutPsd = [this] { return export_->statutPsd(); }});
    connect(annotations_, &OutilAnnotations::pageDemandee, this, &DevelopView::selectToolUi);
    connect(annotations_, &OutilAnnotations::repeindre, this, repeindre);
    connect(annotations_, &OutilAnnotations::etatChange, annotations_, &OutilAnnotations::synchroniserBoutons);
    connect(annotations_, &OutilAnnotations::message, this, [this](const QString& message) {
        rendus_->messageRendu() = message;
        update();
    });
}

// ---- Crop and straightening

bool DevelopView::pivotMiroirDisponible() const { return recadrage_->pivotMiroirDisponible(); }

int DevelopView::hitTestCrop(const QPointF& p) const { return recadrage_->hitTestCrop(p); }
void DevelopView::dragCropTo(const QPointF& p) { recadrage_->dragCropTo(p); }
void DevelopView::poserRedressementMoletteEnAttente() { recadrage_->poserRedressementEnAttente(); }

// ---- Masks and gradients


// ---- Heal

void DevelopView::enterHealMode() {
    terminerPagesOutils();
    if (remplissage_->actif()) remplissage_->sortir();
    if (masques_->modeActif()) leaveMaskMode();
    correcteur_->entrer();
    correcteur_->syncHealControls();
    announceCursorTool();
}

void DevelopView::leaveHealMode() { correcteur_->quitter(); }

// Opens the page on the tool it last held: 3 leads to generative fill, while another value, such
// as 1, is copied to outilRetouche and leads to heal mode. The copy comes before enterHealMode
// because that call enters the tool and syncs its controls.
void DevelopView::ouvrirCorrecteur() {
    terminerPagesOutils();
    leaveCropMode(true);
    // The heal page's tool decides: generative fill, or heal mode with it.
    if (correcteur_->page().outilCorrecteur == 3) {
        if (correcteur_->actif()) leaveHealMode();
        // basculer is called only while fill is inactive, so opening the page again does not run
        // it a second time.
        if (!remplissage_->actif()) remplissage_->basculer();
        selectToolUi(QStringLiteral("genfill"));
    } else {
        correcteur_->page().outilRetouche = correcteur_->page().outilCorrecteur;
        enterHealMode();
    }
    correcteur_->majOutilsCorrecteur();
}

// ---- Annotations and presets

void DevelopView::saveAnnotations() { annotations_->saveAnnotations(); }

// When quitter returns false nothing else happens: the cursor and the canvas stay as they are.
void DevelopView::leaveAnnotMode(bool enregistrer) {
    if (!annotations_->quitter(enregistrer)) return;
    curseurRepos();
    update();
}

// ---- The opening scenarios and what they set of the view

void DevelopView::lancerScenariosOuverture() { ScenariosOuverture(*this).lancer(optionsDeveloppement()); }

void DevelopView::montrerChampMasque() { calques_->fonduMaskField().poser(1.0); }

// Moves a slider from code without the move counting as an edit. setValue emits its signals before
// it returns, so the flag must be up around it: onParamsEdited returns at once while it is set.
// The flag is lowered unconditionally at the end, so this must not be called inside another
// synchronisation that still needs it. A null slider is ignored.
void DevelopView::reglerSansEdition(QAbstractSlider* curseur, int valeur) {
    if (curseur == nullptr) return;
    synchronisationControles_ = true;
    curseur->setValue(valeur);
    synchronisationControles_ = false;
}

void DevelopView::poserSeuilDefauts(int seuil) { calques_->poserSeuilDefauts(seuil); }

void DevelopView::poserDefautsActifs(bool actifs) { calques_->poserDefautsActifs(actifs); }

}  // namespace vantorel
