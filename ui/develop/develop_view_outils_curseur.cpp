// Cursor tools and pickers of the develop view: which tool owns the pointer,
// arming and disarming the four pickers and the targeted-adjustment tools,
// the colour sample under an armed picker.

#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/panneau_edition.h"

#include <array>
#include <functional>

#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

// The open hand tells the user that the picture can be dragged, which makes sense once it is
// zoomed past the fit.
void DevelopView::curseurRepos() { setCursor(zoomeAuDelaAjuste() ? Qt::OpenHandCursor : Qt::ArrowCursor); }

// Stricter than uneArmee: a picker may be armed and still not count while crop, mask or heal mode
// is on. The loupe relies on this answer.
bool DevelopView::pipetteArmee() const {
    if (recadrage_->actif() || masques_->modeActif() || correcteur_->actif()) return false;
    return pipettes_->uneArmee();
}

// The order sets the priority: an armed picker is named even if crop is also on. Mask and
// annotation modes have no name of their own here and come out as "select".
QString DevelopView::cursorTool() const {
    if (pipettes_->uneArmee()) return QStringLiteral("pipette");
    if (recadrage_->actif()) return QStringLiteral("crop");
    if (correcteur_->actif()) return QStringLiteral("heal");
    if (remplissage_->actif()) return QStringLiteral("genfill");
    if (toile_.outilMain()) return QStringLiteral("hand");
    return QStringLiteral("select");
}

void DevelopView::announceCursorTool() { emit cursorToolChanged(cursorTool()); }

void DevelopView::setCursorTool(const QString& id) {
    if (id == QLatin1String("hand")) {
        desarmerToutesPipettes();
        leaveCropMode(true);
        if (correcteur_->actif()) leaveHealMode();
        if (remplissage_->actif()) remplissage_->sortir();
        if (masques_->modeActif()) leaveMaskMode();
        toile_.poserOutilMain(true);
        // Set after everything has been left, because disarming a picker puts back a cursor of its
        // own and would overwrite the hand.
        setCursor(Qt::OpenHandCursor);
        announceCursorTool();
        update();
        return;
    }
    toile_.poserOutilMain(false);
    if (id == QLatin1String("crop")) {
        if (!recadrage_->actif()) enterCropMode();
        announceCursorTool();
    } else if (id == QLatin1String("heal")) {
        // Asking for heal while it is on just announces it again. From generative fill the mode is
        // entered directly, otherwise through ouvrirCorrecteur.
        if (!correcteur_->actif()) {
            if (remplissage_->actif())
                enterHealMode();
            else
                ouvrirCorrecteur();
        }
        announceCursorTool();
    } else if (id == QLatin1String("pipette")) {
        // The "pipette" id works as a switch: it disarms whatever picker is armed, or else arms
        // the one used last.
        if (pipettes_->uneArmee()) {
            desarmerToutesPipettes();
            curseurRepos();
            announceCursorTool();
        } else {
            armPipette(pipettes_->dernierePipette());
        }
    } else {
        // "select" lands here, and so does an id that none of the tests above knows.
        desarmerToutesPipettes();
        leaveCropMode(true);
        if (correcteur_->actif()) leaveHealMode();
        if (remplissage_->actif()) remplissage_->sortir();
        curseurRepos();
        announceCursorTool();
    }
    update();
}

void DevelopView::armPipette(const QString& kind) {
    if (toile_.outilMain()) {
        toile_.poserOutilMain(false);
        curseurRepos();
    }
    // The calls below flip a state rather than set it. With everything disarmed first they can
    // only arm; otherwise, asking for a picker already armed would switch it off.
    desarmerToutesPipettes();
    // Remembered so that setCursorTool("pipette") can bring the same picker back. A kind not
    // listed below is kept as it is, but arms the white balance picker.
    pipettes_->poserDernierePipette(kind);
    if (kind == QLatin1String("harmonisation"))
        toggleNormalizePicker();
    else if (kind == QLatin1String("negatif"))
        toggleNegativePicker();
    else if (kind == QLatin1String("tsl"))
        armTargetTool(2);
    else
        toggleWbPicker();
    announceCursorTool();
    update();
}

// Each flip is guarded by its own state, since an unguarded one would arm a picker that was off.
// The target tool is switched off by passing it its current value: with 2 armed, armTargetTool(2)
// is called.
void DevelopView::desarmerToutesPipettes() {
    if (pipettes_->blancs()) toggleWbPicker();
    if (pipettes_->ciblee()) toggleTargetedPicker();
    if (pipettes_->harmonisation()) toggleNormalizePicker();
    if (pipettes_->negatif()) toggleNegativePicker();
    if (pipettes_->outilCible() != 0) armTargetTool(pipettes_->outilCible());
    annulerPointageMasque();
    desarmerSegDesignation();
}

void DevelopView::toggleWbPicker() {
    if (pipettes_->basculerBlancs()) {
        leaveCropMode(true);
        if (masques_->modeActif()) leaveMaskMode();
        if (correcteur_->actif()) leaveHealMode();
        desarmerSegDesignation();
        setCursor(Qt::CrossCursor);
    } else {
        curseurRepos();
    }
    // Tests the pickers as a whole and not this one alone, so the loupe stays if another picker
    // still needs it.
    if (!pipetteArmee()) masquerLoupeImage();
    announceCursorTool();
    update();
}

// The targeted, normalise and negative pickers share one rule: arming one
// disarms the other pickers, the target tool and segmentation designation.
// `arme`: the picker's state once flipped.
static void basculerPipette(DevelopView* vue, bool arme, const std::function<void()>& desarmerAutres) {
    if (arme) {
        // Runs before the cross is set, because the pickers it disarms put the arrow or the
        // resting cursor back.
        desarmerAutres();
        vue->setCursor(Qt::CrossCursor);
    } else {
        vue->setCursor(Qt::ArrowCursor);
    }
}

void DevelopView::toggleTargetedPicker() {
    // The state flips before the others are disarmed. A picker disarmed in turn receives false and
    // never runs its own list, so the calls between the three pickers stop after one level.
    const bool arme = pipettes_->basculerCiblee();
    basculerPipette(this, arme, [this] {
        if (pipettes_->blancs()) toggleWbPicker();
        if (pipettes_->harmonisation()) toggleNormalizePicker();
        if (pipettes_->negatif()) toggleNegativePicker();
        if (pipettes_->outilCible() != 0) armTargetTool(pipettes_->outilCible());
        desarmerSegDesignation();
    });
    if (pipettes_->ciblee()) setCursor(Qt::CrossCursor);
    if (!pipetteArmee()) masquerLoupeImage();
    update();
}

void DevelopView::toggleNormalizePicker() {
    const bool arme = pipettes_->basculerHarmonisation();
    basculerPipette(this, arme, [this] {
        if (pipettes_->blancs()) toggleWbPicker();
        if (pipettes_->ciblee()) toggleTargetedPicker();
        if (pipettes_->negatif()) toggleNegativePicker();
        if (pipettes_->outilCible() != 0) armTargetTool(pipettes_->outilCible());
        desarmerSegDesignation();
    });
    if (pipettes_->harmonisation()) setCursor(Qt::CrossCursor);
    if (!pipetteArmee()) masquerLoupeImage();
    update();
}

void DevelopView::toggleNegativePicker() {
    const bool arme = pipettes_->basculerNegatif();
    basculerPipette(this, arme, [this] {
        if (pipettes_->blancs()) toggleWbPicker();
        if (pipettes_->ciblee()) toggleTargetedPicker();
        if (pipettes_->harmonisation()) toggleNormalizePicker();
        if (pipettes_->outilCible() != 0) armTargetTool(pipettes_->outilCible());
        desarmerSegDesignation();
    });
    if (pipettes_->negatif()) setCursor(Qt::CrossCursor);
    if (!pipetteArmee()) masquerLoupeImage();
    update();
}

void DevelopView::armTargetTool(TargetTool t) {
    // armerOutilCible returns the tool armed after the call, 0 for none. The cursor is chosen at
    // the end because toggleWbPicker changes it on the way.
    if (pipettes_->armerOutilCible(t) != 0) {
        if (pipettes_->blancs()) toggleWbPicker();
        desarmerSegDesignation();
    }
    setCursor(pipettes_->outilCible() != 0 ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
}

// Whether something other than a picker keeps a cursor of its own.
bool DevelopView::outilsArmesSansPipette() const {
    return recadrage_->actif() || correcteur_->actif() || selectionsIA_->designationArmee() ||
           selectionsIA_->designationDetourage();
}

void DevelopView::annulerPointageMasque() { masques_->annulerPointage(); }
void DevelopView::leaveMaskMode() {
    // The gradient, the linear placement and the stroke under way are dropped before the mode
    // ends, so that none of them is still pending at the next entry.
    masques_->annulerTirageDegrade(false);
    masques_->annulerPoseLineaire();
    masques_->etat().trait.enCours = false;
    masques_->etat().pulse = false;
    masques_->quitterMode();
}

void DevelopView::enterAnnotMode() {
    // The pages must be finished first: the search for section-annotations further down finds just
    // widgets that exist.
    terminerPagesOutils();
    if (toile_.outilMain()) {
        toile_.poserOutilMain(false);
        curseurRepos();
    }
    // Without a photo the method stops here, but the hand tool has already been released and the
    // pages built.
    if (!session_.photo()) return;
    leaveCropMode(true);
    if (correcteur_->actif()) leaveHealMode();
    if (masques_->modeActif()) leaveMaskMode();
    if (pipettes_->blancs()) toggleWbPicker();
    desarmerSegDesignation();
    annotations_->entrer();
    if (auto* section = findChild<CollapsibleSection*>(QStringLiteral("section-annotations"));
        section != nullptr && !section->isExpanded())
        section->setExpanded(true);
    annotations_->synchroniserBoutons();
    setCursor(Qt::CrossCursor);
    update();
}

void DevelopView::poserModesPourTest(bool masque, bool correcteur, bool annotation) {
    // Sets the three flags directly, without the steps of entering or leaving a mode: pickers,
    // cursor and sections stay as they were.
    masques_->poserModeActif(masque);
    correcteur_->poserActif(correcteur);
    annotations_->poserActif(annotation);
}

void DevelopView::masquerLoupeImage() { pipettes_->masquerLoupe(); }

void DevelopView::majLoupeImage(const QPointF& p) {
    // The loupe hides as soon as one condition fails: no picker in use, no photo, no rendered
    // image, or a pointer outside the image.
    if (!pipetteArmee() || !session_.photo() || rendus_->image().isNull() || !imageZone().contains(p.toPoint())) {
        masquerLoupeImage();
        return;
    }
    // The first two values locate the sample in the image, while the loupe itself is placed in
    // screen coordinates, hence mapToGlobal.
    const std::array<double, 4> a = imagePointAtDev(p);
    pipettes_->majLoupe(rendus_->image(), a[0], a[1], mapToGlobal(p.toPoint()));
}

void DevelopView::pickTargetedColorAt(const QPointF& p) {
    const int index = pipettes_->ajouterCouleurCibleeA(p);
    // A negative index means that no colour was added; the picker then stays armed for another
    // try.
    if (index < 0) return;
    panneau_->ciblee.cibleeSelection = index;
    // One colour per arming.
    if (pipettes_->ciblee()) toggleTargetedPicker();
    reloadTargetedList();
    syncTargetedControls();
    onParamsEdited();
    onParamsCommitted(tr("Couleur ciblée"));
}

}  // namespace vantorel
