// Components, the gradient tool, handle drags and brush strokes on the
// canvas, and the canvas events handed to them.

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/outil_correcteur.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/outil_recadrage.h"
#include "ui/develop/tools/outil_remplissage_generatif.h"
#include "ui/develop/tools/outil_selections_ia.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

using Type = engine::LocalMask::Type;
using Op = engine::LocalMask::ComponentOp;

// The mask's own shape as its first component, once.
void reporterForme(engine::LocalMask& m) {
    // Makes the call repeatable: callers run it before each push, so the original shape lands at
    // index 0 and an existing list is left alone.
    if (!m.components.empty()) return;
    engine::LocalMask::Component k;
    k.type = m.type;
    k.op = Op::Add;
    k.invert = false;
    k.x1 = m.x1, k.y1 = m.y1, k.x2 = m.x2, k.y2 = m.y2;
    k.cx = m.cx, k.cy = m.cy, k.rx = m.rx, k.ry = m.ry, k.feather = m.feather;
    k.dabs = m.dabs;
    k.raster = m.raster;
    k.lumMin = m.lumMin, k.lumMax = m.lumMax, k.lumFeather = m.lumFeather;
    k.hueDeg = m.hueDeg, k.hueRange = m.hueRange, k.satMin = m.satMin;
    m.components.push_back(std::move(k));
}

double arrondi2(double v) { return std::round(v * 100.0) / 100.0; }

// Sliders count in hundredths, so 25 reads as 0.25; the default is already in the final unit and
// serves when the slider does not exist.
double ligne(const SliderRow* r, double defaut) { return r ? r->value() / 100.0 : defaut; }

}  // namespace

// ---- Components

void DevelopView::addMaskComponent(Type type, Op op) {
    if (!session_.photo()) return;
    // Comes before the selection is tested, because cancelling a drag can remove a mask, restore
    // an older copy of it and change the selection. Done later, it could wipe out the component
    // added below.
    annulerTirageDegrade(false);
    // With nothing selected the shape becomes a mask of its own, and op is not used.
    if (!maskSelValid()) {
        addMask(type);
        return;
    }
    engine::LocalMask& m = *masqueSelectionne();
    reporterForme(m);
    engine::LocalMask::Component k;
    k.type = type;
    k.op = op;
    switch (type) {
    // Starting shapes are in normalised coordinates: this gradient runs down the middle of the
    // picture, from 20 to 80 percent of its height.
    case Type::Linear: k.x1 = 0.5, k.y1 = 0.2, k.x2 = 0.5, k.y2 = 0.8; break;
    case Type::Luminance: k.lumMin = 0.4, k.lumMax = 1.0, k.lumFeather = 0.1; break;
    case Type::Color: k.hueDeg = 0, k.hueRange = 30, k.satMin = 0.1; break;
    default: break;
    }
    m.components.push_back(std::move(k));
    // The index is read after the push, so it designates the new component, which the refreshed
    // controls then show.
    masques_->selectionnerComposant(int(m.components.size()) - 1);
    masques_->poserModeActif(true);
    correcteur_->poserActif(false);
    deplierMasque(maskSel());
    reloadMaskList();
    syncMaskControls();
    scheduleRender();
    commitMasque(tr("Composante ajoutée"));
    update();
}

void DevelopView::ajouterComposanteAuMasque(int maskIndex, int type, int op) {
    // Takes plain integers from the caller and rejects those outside the list or the 0 to 4 range
    // of types before the cast. An op other than 1 counts as an addition.
    if (maskIndex < 0 || maskIndex >= int(session_.params().masks.size()) || type < 0 || type > 4) return;
    if (maskIndex != maskSel()) selectMask(maskIndex);
    const Op operation = op == 1 ? Op::Sub : Op::Add;
    // Types 2 to 4 are added at once with default values; types 0 and 1 only arm the gradient
    // tool, and the component appears when the user presses on the canvas.
    if (type >= 2)
        addMaskComponent(Type(type), operation);
    else
        armerDegrade(Type(type), maskIndex, operation);
}

void DevelopView::selectMaskComponent(int maskIndex, int componentIndex) {
    auto& masks = session_.params().masks;
    if (maskIndex < 0 || maskIndex >= int(masks.size())) return;
    if (maskIndex != maskSel()) selectMask(maskIndex);
    const int n = int(masks[size_t(maskIndex)].components.size());
    // An index outside the list falls back to -1, no component selected: with three components, 3
    // gives -1 while 2 is kept.
    masques_->selectionnerComposant(componentIndex >= 0 && componentIndex < n ? componentIndex : -1);
    syncMaskControls();
    update();
}

void DevelopView::setComponentInverted(int maskIndex, int componentIndex, bool inverted) {
    auto& masks = session_.params().masks;
    if (!session_.photo() || maskIndex < 0 || maskIndex >= int(masks.size())) return;
    if (componentIndex < 0 || componentIndex >= int(masks[size_t(maskIndex)].components.size())) return;
    // activeComponent below works on the selection, so the target has to be selected before it is
    // changed.
    if (maskIndex != maskSel() || componentIndex != maskCompSel()) {
        if (maskIndex != maskSel()) selectMask(maskIndex);
        masques_->selectionnerComposant(componentIndex);
        syncMaskControls();
        update();
    }
    engine::LocalMask::Component* k = activeComponent();
    // An unchanged state ends here, so a control merely set to the current value does not produce
    // a commit.
    if (!k || k->invert == inverted) return;
    k->invert = inverted;
    reloadMaskList();
    if (!synchronisationControles_) onParamsEdited();
    commitMasque(tr("Masque"));
    update();
}

void DevelopView::deleteComponentAt(int maskIndex, int componentIndex) {
    auto& masks = session_.params().masks;
    if (maskIndex < 0 || maskIndex >= int(masks.size())) return;
    if (componentIndex < 0 || componentIndex >= int(masks[size_t(maskIndex)].components.size())) return;
    // The deletion itself acts on the selection, so the target is selected first. Both indices
    // were checked above, so a bad request leaves the selection untouched.
    if (maskIndex != maskSel()) selectMask(maskIndex);
    masques_->selectionnerComposant(componentIndex);
    syncMaskControls();
    update();
    deleteSelectedComponent();
}

void DevelopView::deleteSelectedComponent() {
    engine::LocalMask* m = masqueSelectionne();
    if (!m || m->components.empty()) return;
    const int k = maskCompSel();
    if (k < 0 || k >= int(m->components.size())) return;
    m->components.erase(m->components.begin() + k);
    const int n = int(m->components.size());
    // Keeps the same position, which now holds the next component, or steps back at the end:
    // removing index 2 of three selects 1, removing index 0 stays on 0. An emptied list gives -1.
    masques_->selectionnerComposant(n == 0 ? -1 : std::min(k, n - 1));
    // A handle still held would refer to the component just erased.
    masques_->poserPartie(0);
    syncMaskControls();
    scheduleRender();
    commitMasque(tr("Composante supprimée"));
    update();
}

// ---- Gradient tool

bool DevelopView::degradeArme() const { return masquesVue_->degradeArme; }
bool DevelopView::tirageDegradeEnCours() const { return masquesVue_->tirage; }

void DevelopView::armerDegrade(Type type, int maskIndex, Op op) {
    EtatMasquesVue& e = *masquesVue_;
    // Refused during a drag, since the target and operation of the gesture in progress would be
    // overwritten. A negative maskIndex passes: it asks for a new mask instead of a component.
    if (!session_.photo() || (type != Type::Linear && type != Type::Radial) || e.tirage ||
        maskIndex >= int(session_.params().masks.size()))
        return;
    // The same clearing as the quitterPourDegrade link, done before the mode is set: any tool left
    // active would make degradeArmeEffectif return false.
    annulerPointageMasque();
    if (toile_.outilMain()) {
        toile_.poserOutilMain(false);
        curseurRepos();
    }
    desarmerToutesPipettes();
    if (selectionsIA_->designationArmee()) desarmerSegDesignation();
    if (designationDetourageActive()) sortirDesignationDetourage();
    leaveCropMode(true);
    correcteur_->poserActif(false);
    masques_->poserModeActif(true);
    masques_->poserSuperposition(false);
    selectToolUi(QStringLiteral("masks"));
    e.degradeType = type;
    e.degradeArme = true;
    e.degradeCible = maskIndex;
    e.degradeOperation = op;
    // Remembered so that degradeArmeEffectif can notice that masks were added or removed since, in
    // which case the target index may designate another mask.
    e.masquesALArmement = int(session_.params().masks.size());
    // The target must also be the selected mask, or the armed tool would not be effective.
    if (maskIndex >= 0 && maskIndex != maskSel()) selectMask(maskIndex);
    setCursor(Qt::CrossCursor);
    setFocus(Qt::OtherFocusReason);
    announceCursorTool();
    update();
}

void DevelopView::desarmerDegrade() {
    EtatMasquesVue& e = *masquesVue_;
    if (!e.degradeArme) return;
    e.degradeArme = false;
    e.degradeCible = -1;
    // The cursor goes back to rest only if no other tool claims it. A tool that took over before
    // this call thus keeps its own cursor.
    const bool autre = recadrage_->actif() || correcteur_->actif() || pipettes_->uneArmee() ||
                       pipettes_->outilCible() != 0 || selectionsIA_->designationArmee() ||
                       selectionsIA_->designationDetourage() || masques_->pointageActif();
    if (!autre) curseurRepos();
    update();
}

bool DevelopView::degradeArmeEffectif() const {
    const EtatMasquesVue& e = *masquesVue_;
    // Being armed is only a request; this tells whether a press may really start a drag now, with
    // a photo, the mask mode on and no competing tool.
    if (!e.degradeArme || !session_.photo() || !maskMode()) return false;
    if (recadrage_->actif() || correcteur_->actif() || remplissage_->actif() || selectionsIA_->designationArmee() ||
        masques_->pointageActif() || selectionsIA_->designationDetourage())
        return false;
    // A component's target must still exist, be selected and sit in a list of unchanged length. A
    // new mask, with a negative target, needs none of this.
    if (e.degradeCible >= 0) {
        if (e.degradeCible >= int(session_.params().masks.size()) || e.degradeCible != maskSel()) return false;
        if (!e.tirage && int(session_.params().masks.size()) != e.masquesALArmement) return false;
    }
    return true;
}

bool DevelopView::commencerTirageDegrade(const QPointF& p) {
    EtatMasquesVue& e = *masquesVue_;
    if (!degradeArmeEffectif() || e.tirage) return false;
    QPointF uv;
    bool dans = false;
    // A press that cannot be mapped or falls outside the picture is left to the other handlers,
    // with nothing modified.
    if (!pointMasqueNormalise(p, &uv, &dans) || !dans) return false;
    // Read before the list and the selection change, so that annulerTirageDegrade can return to
    // them.
    e.selectionAvantTirage = maskSel();
    e.composanteAvantTirage = maskCompSel();
    auto& masks = session_.params().masks;
    const bool radial = e.degradeType == Type::Radial;
    if (e.degradeCible < 0) {
        engine::LocalMask m;
        m.type = e.degradeType;
        if (radial) {
            // The radius starts at 0.02, the same floor as in tirerDegradeVers, so it is never
            // zero. A linear gradient starts with both ends on the pressed point instead.
            m.cx = uv.x(), m.cy = uv.y(), m.rx = m.ry = 0.02, m.feather = 0.5;
        } else {
            m.x1 = m.x2 = uv.x();
            m.y1 = m.y2 = uv.y();
        }
        masks.push_back(std::move(m));
        masques_->selectionnerComposant(-1);
        masques_->selectionner(int(masks.size()) - 1);
    } else {
        engine::LocalMask& m = masks[size_t(e.degradeCible)];
        // Copied before reporterForme, so a cancelled drag also undoes the conversion of the
        // mask's own shape into a component.
        e.masqueAvantTirage = m;
        reporterForme(m);
        engine::LocalMask::Component k;
        k.type = e.degradeType;
        k.op = e.degradeOperation;
        if (radial) {
            k.cx = uv.x(), k.cy = uv.y(), k.rx = k.ry = 0.02, k.feather = 0.5;
        } else {
            k.x1 = k.x2 = uv.x();
            k.y1 = k.y2 = uv.y();
        }
        m.components.push_back(std::move(k));
        masques_->selectionner(e.degradeCible);
        masques_->selectionnerComposant(int(m.components.size()) - 1);
    }
    e.tirage = true;
    e.tirageDepart = p;
    // Handle 1 moves the first end of a linear gradient, so the second end stays where the user
    // pressed. The handle must not be 0, or dragMaskTo would ignore the moves.
    masques_->poserPartie(radial ? 5 : 1);
    scheduleRender();
    pulseMaskField();
    update();
    return true;
}

void DevelopView::tirerDegradeVers(const QPointF& p) {
    if (!masquesVue_->tirage || !maskSelValid()) return;
    engine::LocalMask& m = *masqueSelectionne();
    engine::LocalMask::Component* k = activeComponent();
    const Type type = k ? k->type : m.type;
    // Linear gradients reuse the ordinary handle drag; radial ones are handled here because both
    // radii follow the pointer at once around a fixed centre.
    if (type == Type::Linear) {
        dragMaskTo(p);
        return;
    }
    QRect r;
    const QTransform t = repereMasquesVersEcran(afficheMasques(), &r);
    if (r.width() < 1 || r.height() < 1) return;
    // Takes the pointer back into the mask frame when the view applies a transform; one that
    // cannot be inverted is ignored.
    const QPointF q = (t.isIdentity() || !t.isInvertible()) ? p : t.inverted().map(p);
    double& cx = k ? k->cx : m.cx;
    double& cy = k ? k->cy : m.cy;
    // Distances are kept in pixels until the end, so Shift gives a circle on screen rather than
    // equal fractions. In an 800 x 400 frame, 80 and 20 pixels become 80 and 80, hence radii of
    // 0.1 and 0.2.
    double dx = std::abs(q.x() - (cx * r.width() + r.left()));
    double dy = std::abs(q.y() - (cy * r.height() + r.top()));
    if (masquesVue_->modificateurs & Qt::ShiftModifier) dx = dy = std::max(dx, dy);
    (k ? k->rx : m.rx) = std::max(dx / r.width(), 0.02);
    (k ? k->ry : m.ry) = std::max(dy / r.height(), 0.02);
    scheduleRender();
    update();
}

void DevelopView::terminerTirageDegrade(const QPointF& p) {
    EtatMasquesVue& e = *masquesVue_;
    if (!e.tirage) return;
    tirerDegradeVers(p);
    // A release less than 4 pixels from the press counts as a click: the shape is withdrawn but
    // the tool stays armed for another try. An offset of 3 by 2, about 3.6 pixels, is still a
    // click.
    if (std::hypot(p.x() - e.tirageDepart.x(), p.y() - e.tirageDepart.y()) < 4) {
        annulerTirageDegrade(true);
        return;
    }
    // Read now because desarmerDegrade resets degradeCible to -1, and the commit label depends on
    // it.
    const bool composante = e.degradeCible >= 0;
    e.tirage = false;
    // The gesture is accepted, so the copy kept for cancelling is dropped.
    e.masqueAvantTirage.reset();
    masques_->poserPartie(0);
    desarmerDegrade();
    deplierMasque(maskSel());
    reloadMaskList();
    syncMaskControls();
    scheduleRender();
    commitMasque(composante ? tr("Composante ajoutée") : tr("Masque ajouté"));
    pulseMaskField();
    announceCursorTool();
    update();
}

void DevelopView::annulerTirageDegrade(bool garderArme) {
    EtatMasquesVue& e = *masquesVue_;
    if (e.tirage) {
        auto& masks = session_.params().masks;
        if (e.degradeCible < 0) {
            // The drag appended its mask and selected it, so the last mask is removed only if it
            // is still the selected one.
            if (!masks.empty() && int(masks.size()) == maskSel() + 1) masks.pop_back();
            const int sel = e.selectionAvantTirage < int(masks.size()) ? e.selectionAvantTirage : -1;
            masques_->selectionner(sel);
            masques_->selectionnerComposant(sel >= 0 ? e.composanteAvantTirage : -1);
        } else {
            const bool valide = e.degradeCible < int(masks.size());
            // Puts the whole mask back, which removes both the drawn component and any shape that
            // reporterForme had carried over.
            if (e.masqueAvantTirage && valide) masks[size_t(e.degradeCible)] = *e.masqueAvantTirage;
            e.masqueAvantTirage.reset();
            masques_->selectionner(valide ? e.degradeCible : -1);
            const int n = valide ? int(masks[size_t(e.degradeCible)].components.size()) : 0;
            // The earlier component index is checked against the restored list, which is shorter
            // than the one seen during the drag.
            masques_->selectionnerComposant(e.composanteAvantTirage < n ? e.composanteAvantTirage : -1);
        }
        e.tirage = false;
        masques_->poserPartie(0);
        syncMaskControls();
        scheduleRender();
    }
    // Without garderArme the tool is put down even if no drag was under way, so this also serves
    // as a plain disarm.
    if (!garderArme) desarmerDegrade();
    update();
}

// ---- Re-placing a linear gradient, handle drags

bool DevelopView::commencerPoseLineaire(const QPointF& p) {
    // All the refusals come before the first write: no mask, a point off the picture or a shape
    // that is not linear leaves the mask as it was.
    engine::LocalMask* m = masqueSelectionne();
    QPointF uv;
    bool dans = false;
    if (!m || !pointMasqueNormalise(p, &uv, &dans) || !dans) return false;
    engine::LocalMask::Component* k = activeComponent();
    if ((k ? k->type : m->type) != Type::Linear) return false;
    EtatMasquesVue& e = *masquesVue_;
    // The entire mask is copied before its ends move, and the presence of this copy is what marks
    // a re-placing as in progress.
    e.poseSauvegarde = *m;
    // The same code serves a component or the mask's own shape. Both ends collapse onto the press,
    // then handle 1 pulls the first one away.
    double* cible[4] = {k ? &k->x1 : &m->x1, k ? &k->y1 : &m->y1, k ? &k->x2 : &m->x2, k ? &k->y2 : &m->y2};
    *cible[0] = *cible[2] = uv.x();
    *cible[1] = *cible[3] = uv.y();
    e.poseMasque = maskSel();
    e.poseDepart = p;
    e.poseDeplacee = false;
    masques_->poserPartie(1);
    pulseMaskField();
    update();
    return true;
}

void DevelopView::annulerPoseLineaire() {
    EtatMasquesVue& e = *masquesVue_;
    if (!e.poseSauvegarde) return;
    // The copy is written back only if the same mask is still selected; otherwise it would
    // overwrite another one.
    if (e.poseMasque >= 0 && e.poseMasque == maskSel() && maskSelValid()) *masqueSelectionne() = *e.poseSauvegarde;
    e.poseSauvegarde.reset();
    e.poseMasque = -1;
    // Read before it is cleared: the press alone schedules no render, so one is needed on
    // cancelling only if a move followed.
    const bool bouge = e.poseDeplacee;
    e.poseDeplacee = false;
    masques_->poserPartie(0);
    if (bouge) scheduleRender();
    update();
}

void DevelopView::dragMaskTo(const QPointF& p) {
    const int h = maskDragHandle();
    engine::LocalMask* m = masqueSelectionne();
    if (!m || h == 0) return;
    QRect r;
    const QTransform t = repereMasquesVersEcran(afficheMasques(), &r);
    if (r.width() < 1 || r.height() < 1) return;
    const QPointF q = (t.isIdentity() || !t.isInvertible()) ? p : t.inverted().map(p);
    // A pointer beyond the frame holds the point on its edge instead of losing the drag.
    const double u = std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0);
    const double v = std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0);
    engine::LocalMask::Component* k = activeComponent();
    if (h == 8) {
        std::vector<engine::LocalMask::BrushDab>& dabs = k ? k->dabs : m->dabs;
        TraitPinceau& trait = masquesVue_->trait;
        // The first call of a stroke reads the brush settings into a model; later calls only
        // extend it, so a slider moved midway does not alter the stroke.
        if (!trait.enCours) {
            const ControlesMasque& c = masquesVue_->controles;
            engine::LocalMask::BrushDab modele;
            modele.radius = ligne(c.taillePinceau, 0.05);
            modele.hardness = ligne(c.duretePinceau, 0.5);
            modele.flow = ligne(c.fluxPinceau, 1.0);
            modele.density = ligne(c.densitePinceau, 1.0);
            modele.erase = (c.gommePinceau && c.gommePinceau->isChecked()) ||
                           (masquesVue_->modificateurs & Qt::AltModifier);
            // The value derived from the radius is a quarter of it, held between 0.002 and 0.05: a
            // radius of 0.05 gives 0.0125, and 0.004 is raised to 0.002.
            debuterTraitPinceau(trait, dabs, modele, u, v, std::clamp(modele.radius * 0.25, 0.002, 0.05),
                                double(r.height()) / r.width());
        } else {
            prolongerTraitPinceau(trait, dabs, u, v);
        }
    } else {
        double& x1 = k ? k->x1 : m->x1;
        double& y1 = k ? k->y1 : m->y1;
        double& x2 = k ? k->x2 : m->x2;
        double& y2 = k ? k->y2 : m->y2;
        double& cx = k ? k->cx : m->cx;
        double& cy = k ? k->cy : m->cy;
        double& rx = k ? k->rx : m->rx;
        double& ry = k ? k->ry : m->ry;
        double& feather = k ? k->feather : m->feather;
        switch (h) {
        case 1: x1 = u, y1 = v; break;
        case 2: x2 = u, y2 = v; break;
        case 3: cx = u, cy = v; break;
        case 4:
        // Either side handle sets the same radius from its distance to the centre, so the ellipse
        // stays symmetrical; the 0.02 floor keeps it from collapsing.
        case 5: rx = std::max(std::abs(u - cx), 0.02); break;
        case 6:
        case 7: ry = std::max(std::abs(v - cy), 0.02); break;
        case 9: {
            // Measures the pointer along the axis that is longer on screen, as a share of that
            // radius. With cx 0.5, rx 0.2 and the pointer at 0.56, d is 0.3 and the feather 0.7.
            // At or past the rim it is 0, and on the far side of the centre 1.
            const double d = rx * r.width() >= ry * r.height() ? (u - cx) / std::max(rx, 0.0001)
                                                                : (cy - v) / std::max(ry, 0.0001);
            feather = d < 0 ? 1.0 : arrondi2(1.0 - std::min(d, 1.0));
            if (SliderRow* row = masquesVue_->controles.feather) {
                // The flag keeps the slider update from being taken for a user edit. Its earlier
                // value is restored, not simply false, in case a synchronisation was already
                // running.
                const bool avant = synchronisationControles_;
                synchronisationControles_ = true;
                row->setValue(feather * 100);
                synchronisationControles_ = avant;
            }
            break;
        }
        default: return;
        }
    }
    scheduleRender();
    scheduleDragPreview();
    pulseMaskField();
    update();
}

void DevelopView::terminerTraitMasque() {
    TraitPinceau& trait = masquesVue_->trait;
    if (!trait.enCours) return;
    engine::LocalMask* m = masqueSelectionne();
    // If the mask vanished during the stroke there are no dabs to finish, but the flag must still
    // drop or the next stroke would be taken for a continuation.
    if (!m) {
        trait.enCours = false;
        return;
    }
    engine::LocalMask::Component* k = activeComponent();
    terminerTraitPinceau(trait, k ? k->dabs : m->dabs);
    scheduleRender();
    update();
}

// ---- Canvas events

bool DevelopView::appuyerMasque(const QPointF& p) {
    if (!maskMode() || !maskSelValid()) return false;
    const int h = hitTestMask(p);
    masques_->poserPartie(h);
    // Clears what an interrupted gesture may have left, so this press starts a new stroke and no
    // old copy can be restored by its release.
    masquesVue_->trait.enCours = false;
    masquesVue_->poseSauvegarde.reset();
    // The brush paints from the press itself, so a simple click leaves a mark; the other handles
    // wait for a move.
    if (h == 8) {
        dragMaskTo(p);
        return true;
    }
    if (h != 0) return true;
    // No handle was hit: on a linear shape the press starts placing it again, and for any other
    // shape the event is declined.
    return commencerPoseLineaire(p);
}

bool DevelopView::deplacerMasque(const QPointF& p) {
    if (!maskMode() || maskDragHandle() == 0) return false;
    // Tells annulerPoseLineaire that renders were scheduled from the moved gradient.
    if (masquesVue_->poseSauvegarde) masquesVue_->poseDeplacee = true;
    dragMaskTo(p);
    return true;
}

bool DevelopView::relacherMasque(const QPointF& p) {
    if (!maskMode()) return false;
    EtatMasquesVue& e = *masquesVue_;
    if (e.poseSauvegarde && maskDragHandle() == 1) {
        // Below 4 pixels the press was a click, and the gradient returns to its former place
        // without a commit. From 4 pixels on, the copy is dropped and the normal release follows.
        if (std::hypot(p.x() - e.poseDepart.x(), p.y() - e.poseDepart.y()) < 4) {
            annulerPoseLineaire();
            return true;
        }
        e.poseSauvegarde.reset();
    }
    const int h = maskDragHandle();
    if (h == 0) return false;
    // The release point is added before the stroke is closed, and both come before the commit so
    // that it holds the complete stroke.
    if (h == 8) {
        dragMaskTo(p);
        terminerTraitMasque();
    }
    masques_->poserPartie(0);
    commitMasque(tr("Masque"));
    pulseMaskField();
    update();
    return true;
}

// Replays a gradient drag with mouse events sent to the view, so the usual handlers run. Points a
// and b are normalised and mapped to the screen here; with relacher false the drag is left in
// progress for the caller.
bool DevelopView::tracerDegradePourTest(const QPointF& a, const QPointF& b, bool relacher) {
    QRect r;
    const QTransform t = repereMasquesVersEcran(afficheMasques(), &r);
    const auto ecran = [&](const QPointF& n) {
        return t.map(QPointF(r.left() + n.x() * r.width(), r.top() + n.y() * r.height()));
    };
    const QPointF pa = ecran(a);
    const QPointF pb = ecran(b);
    const QPointingDevice* souris = QPointingDevice::primaryPointingDevice();
    const auto envoyer = [&](QEvent::Type type, const QPointF& p, Qt::MouseButton bouton, Qt::MouseButtons boutons) {
        QMouseEvent ev(type, p, mapToGlobal(p), bouton, boutons, Qt::NoModifier, souris);
        QApplication::sendEvent(this, &ev);
    };
    envoyer(QEvent::MouseButtonPress, pa, Qt::LeftButton, Qt::LeftButton);
    // sendEvent delivers at once, so the flag already tells whether the press began a drag; if it
    // did not, no move is sent.
    if (!masquesVue_->tirage) return false;
    envoyer(QEvent::MouseMove, (pa + pb) / 2, Qt::NoButton, Qt::LeftButton);
    envoyer(QEvent::MouseMove, pb, Qt::NoButton, Qt::LeftButton);
    if (relacher) envoyer(QEvent::MouseButtonRelease, pb, Qt::LeftButton, Qt::NoButton);
    return true;
}

}  // namespace vantorel
