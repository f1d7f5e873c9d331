// Components, the gradient tool, handle drags and brush strokes on the
// canvas, and the canvas events handed to them.

#include <QAbstractButton>

#include <algorithm>
#include <cmath>

#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/develop_session.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/develop/tools/detourage/outil_detourage.h"

namespace vantorel {

namespace {

using Type = engine::LocalMask::Type;
using Op = engine::LocalMask::ComponentOp;

// The mask's own shape as its first component, once.
void reporterForme(engine::LocalMask& m) {
    if (!m.components.empty()) return;
    engine::LocalMask::Component k;
    k.type = m.type;
    k.op = Op::Add;
    // The mask's own inverted flag stays on the mask and is not carried into the component.
    k.invert = false;
    k.x1 = m.x1, k.y1 = m.y1, k.x2 = m.x2, k.y2 = m.y2;
    k.cx = m.cx, k.cy = m.cy, k.rx = m.rx, k.ry = m.ry, k.feather = m.feather;
    k.dabs = m.dabs;
    k.raster = m.raster;
    k.lumMin = m.lumMin, k.lumMax = m.lumMax, k.lumFeather = m.lumFeather;
    k.hueDeg = m.hueDeg, k.hueRange = m.hueRange, k.satMin = m.satMin;
    m.components.push_back(std::move(k));
}

// Rounds to two decimals: 0.456 gives 0.46.
double arrondi2(double v) { return std::round(v * 100.0) / 100.0; }

// Sliders hold percentages, so 50 reads as 0.5. The default for a missing slider is already a
// fraction.
double ligne(const SliderRow* r, double defaut) { return r ? r->value() / 100.0 : defaut; }

}  // namespace

// ---- Components

void OutilMasques::addMaskComponent(Type type, Op op) {
    if (!session().photo()) return;
    // Cancelling may remove the last mask or put a saved copy back, so it comes before the mask
    // pointer is taken.
    annulerTirageDegrade(false);
    // With no mask to combine with, the request becomes a new mask and op is dropped.
    if (!selectionValide()) {
        addMask(type);
        return;
    }
    engine::LocalMask& m = *masqueSelectionne();
    // This must precede the push_back below: reporterForme copies only into an empty list, so
    // afterwards the mask's own shape would never become a component.
    reporterForme(m);
    engine::LocalMask::Component k;
    k.type = type;
    k.op = op;
    // The starting values match those addMask gives a whole mask of the same type.
    switch (type) {
    case Type::Linear: k.x1 = 0.5, k.y1 = 0.2, k.x2 = 0.5, k.y2 = 0.8; break;
    case Type::Luminance: k.lumMin = 0.4, k.lumMax = 1.0, k.lumFeather = 0.1; break;
    case Type::Color: k.hueDeg = 0, k.hueRange = 30, k.satMin = 0.1; break;
    default: break;
    }
    m.components.push_back(std::move(k));
    selectionnerComposant(int(m.components.size()) - 1);
    poserModeActif(true);
    if (liens_.couperCorrecteur) liens_.couperCorrecteur();
    deplierMasque(selectionne());
    reloadMaskList();
    syncMaskControls();
    rendre();
    commitMasque(tr("Composante ajoutée"));
    emit repeindre();
}

// The numeric codes are cast straight to the engine's type, so they depend on its order: codes 0
// and 1 must be the linear and radial types, the two that armerDegrade accepts. Those wait for a
// drag on the canvas, while 2 to 4 are added at once. An op other than 1 means Add.
void OutilMasques::ajouterComposanteAuMasque(int maskIndex, int type, int op) {
    if (maskIndex < 0 || maskIndex >= int(session().params().masks.size()) || type < 0 || type > 4) return;
    if (maskIndex != selectionne()) selectMask(maskIndex);
    const Op operation = op == 1 ? Op::Sub : Op::Add;
    if (type >= 2)
        addMaskComponent(Type(type), operation);
    else
        armerDegrade(Type(type), maskIndex, operation);
}

// An index out of range becomes -1, which syncMaskControls then turns into the last component.
// With three components, asking for 7 ends on 2.
void OutilMasques::selectMaskComponent(int maskIndex, int componentIndex) {
    auto& masks = session().params().masks;
    if (maskIndex < 0 || maskIndex >= int(masks.size())) return;
    if (maskIndex != selectionne()) selectMask(maskIndex);
    const int n = int(masks[size_t(maskIndex)].components.size());
    selectionnerComposant(componentIndex >= 0 && componentIndex < n ? componentIndex : -1);
    syncMaskControls();
    emit repeindre();
}

void OutilMasques::setComponentInverted(int maskIndex, int componentIndex, bool inverted) {
    auto& masks = session().params().masks;
    if (!session().photo() || maskIndex < 0 || maskIndex >= int(masks.size())) return;
    if (componentIndex < 0 || componentIndex >= int(masks[size_t(maskIndex)].components.size())) return;
    if (maskIndex != selectionne() || componentIndex != composantSelectionne()) {
        // selectMask resets the component selection, so the component is chosen after it.
        if (maskIndex != selectionne()) selectMask(maskIndex);
        selectionnerComposant(componentIndex);
        syncMaskControls();
        emit repeindre();
    }
    engine::LocalMask::Component* k = activeComponent();
    // An unchanged value stops here without a history step, though the selection above has already
    // moved.
    if (!k || k->invert == inverted) return;
    k->invert = inverted;
    reloadMaskList();
    if (!drapeauSync() && liens_.editer) liens_.editer();
    commitMasque(tr("Masque"));
    emit repeindre();
}

// Both indexes are checked before the selection moves, because deleteSelectedComponent works on
// whatever is selected.
void OutilMasques::deleteComponentAt(int maskIndex, int componentIndex) {
    auto& masks = session().params().masks;
    if (maskIndex < 0 || maskIndex >= int(masks.size())) return;
    if (componentIndex < 0 || componentIndex >= int(masks[size_t(maskIndex)].components.size())) return;
    if (maskIndex != selectionne()) selectMask(maskIndex);
    selectionnerComposant(componentIndex);
    syncMaskControls();
    emit repeindre();
    deleteSelectedComponent();
}

void OutilMasques::deleteSelectedComponent() {
    engine::LocalMask* m = masqueSelectionne();
    if (!m || m->components.empty()) return;
    const int k = composantSelectionne();
    if (k < 0 || k >= int(m->components.size())) return;
    m->components.erase(m->components.begin() + k);
    const int n = int(m->components.size());
    // The component that slides into the gap is selected, or the new last one: of three, removing
    // 0 selects 0 and removing 2 selects 1. At -1, activeComponent returns null and edits go to
    // the mask's own shape.
    selectionnerComposant(n == 0 ? -1 : std::min(k, n - 1));
    // A handle still held would refer to the component just removed.
    poserPartie(0);
    syncMaskControls();
    rendre();
    commitMasque(tr("Composante supprimée"));
    emit repeindre();
}

// ---- Gradient tool


void OutilMasques::armerDegrade(Type type, int maskIndex, Op op) {
    EtatMasques& e = etat_;
    // Arming creates no shape; commencerTirageDegrade does so at the press. A negative maskIndex
    // asks for a new mask, and a drag under way refuses a new arming.
    if (!session().photo() || (type != Type::Linear && type != Type::Radial) || e.tirage ||
        maskIndex >= int(session().params().masks.size()))
        return;
    if (liens_.quitterPourDegrade) liens_.quitterPourDegrade();
    poserModeActif(true);
    poserSuperposition(false);
    emit pageDemandee(QStringLiteral("masks"));
    e.degradeType = type;
    e.degradeArme = true;
    e.degradeCible = maskIndex;
    e.degradeOperation = op;
    // The count lets degradeArmeEffectif notice that the list has changed under the target index.
    e.masquesALArmement = int(session().params().masks.size());
    // degradeCible is already set at this point. selectMask disarms the tool when another mask
    // than the target is chosen, so the reverse order could cancel this arming.
    if (maskIndex >= 0 && maskIndex != selectionne()) selectMask(maskIndex);
    if (liens_.curseurCroix) liens_.curseurCroix();
    if (liens_.annoncerCurseur) liens_.annoncerCurseur();
    emit repeindre();
}

void OutilMasques::desarmerDegrade() {
    EtatMasques& e = etat_;
    if (!e.degradeArme) return;
    e.degradeArme = false;
    e.degradeCible = -1;
    // The resting cursor returns only if no other tool or pick still needs its own.
    const bool autre = (liens_.autreCurseurArme && liens_.autreCurseurArme()) || pointageActif();
    if (!autre && liens_.curseurRepos) liens_.curseurRepos();
    emit repeindre();
}

// The armed flag can outlive the conditions for using it, so they are tested at each use. Being
// blocked by another tool does not disarm: the gradient works again once the block ends.
bool OutilMasques::degradeArmeEffectif() const {
    const EtatMasques& e = etat_;
    if (!e.degradeArme || !session().photo() || !modeActif()) return false;
    if ((liens_.autreOutilBloque && liens_.autreOutilBloque()) || pointageActif()) return false;
    if (e.degradeCible >= 0) {
        if (e.degradeCible >= int(session().params().masks.size()) || e.degradeCible != selectionne()) return false;
        // An index can stay in range yet point to another mask after an insertion or a removal; a
        // different count rejects it. The test is skipped once the drag has begun.
        if (!e.tirage && int(session().params().masks.size()) != e.masquesALArmement) return false;
    }
    return true;
}

// Places a minimal shape at the press, as a new mask or as a component of the target, and selects
// it so the drag can write to it. No history step is made until terminerTirageDegrade. False
// leaves the press to others.
bool OutilMasques::commencerTirageDegrade(const QPointF& p) {
    EtatMasques& e = etat_;
    if (!degradeArmeEffectif() || e.tirage) return false;
    QPointF uv;
    bool dans = false;
    if (!pointMasqueNormalise(p, &uv, &dans) || !dans) return false;
    // Saved before the selection moves, for annulerTirageDegrade to restore.
    e.selectionAvantTirage = selectionne();
    e.composanteAvantTirage = composantSelectionne();
    auto& masks = session().params().masks;
    const bool radial = e.degradeType == Type::Radial;
    if (e.degradeCible < 0) {
        engine::LocalMask m;
        m.type = e.degradeType;
        if (radial) {
            m.cx = uv.x(), m.cy = uv.y(), m.rx = m.ry = 0.02, m.feather = 0.5;
        } else {
            m.x1 = m.x2 = uv.x();
            m.y1 = m.y2 = uv.y();
        }
        masks.push_back(std::move(m));
        // Without an active component the drag writes to the new mask's own fields.
        selectionnerComposant(-1);
        selectionner(int(masks.size()) - 1);
    } else {
        engine::LocalMask& m = masks[size_t(e.degradeCible)];
        // The whole mask is copied before reporterForme alters its components, so cancelling
        // undoes that conversion as well as the new component.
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
        selectionner(e.degradeCible);
        selectionnerComposant(int(m.components.size()) - 1);
    }
    e.tirage = true;
    e.tirageDepart = p;
    // Part 1 makes the pointer carry x1, y1, so for a linear gradient the press point stays as x2,
    // y2.
    poserPartie(radial ? 5 : 1);
    rendre();
    pulseMaskField();
    emit repeindre();
    return true;
}

void OutilMasques::tirerDegradeVers(const QPointF& p) {
    if (!etat_.tirage || !selectionValide()) return;
    engine::LocalMask& m = *masqueSelectionne();
    engine::LocalMask::Component* k = activeComponent();
    const Type type = k ? k->type : m.type;
    // dragMaskTo handles linear ends. It sets one radius at a time, whereas drawing an ellipse
    // sets both, hence the separate code below.
    if (type == Type::Linear) {
        dragMaskTo(p);
        return;
    }
    QRect r;
    const QTransform t = repereMasquesVersEcran(afficheMasques(), &r);
    if (r.width() < 1 || r.height() < 1) return;
    // The pointer is brought back into the untransformed picture rectangle; a transform that can't
    // be inverted leaves it as it is.
    const QPointF q = (t.isIdentity() || !t.isInvertible()) ? p : t.inverted().map(p);
    double& cx = k ? k->cx : m.cx;
    double& cy = k ? k->cy : m.cy;
    // Distances stay in the rectangle's pixels so that Shift gives a circle there. In 800x400, dx
    // 160 and dy 100 both become 160, and the radii are 0.2 and 0.4.
    double dx = std::abs(q.x() - (cx * r.width() + r.left()));
    double dy = std::abs(q.y() - (cy * r.height() + r.top()));
    if (etat_.modificateurs & Qt::ShiftModifier) dx = dy = std::max(dx, dy);
    (k ? k->rx : m.rx) = std::max(dx / r.width(), 0.02);
    (k ? k->ry : m.ry) = std::max(dy / r.height(), 0.02);
    rendre();
    emit repeindre();
}

void OutilMasques::terminerTirageDegrade(const QPointF& p) {
    EtatMasques& e = etat_;
    if (!e.tirage) return;
    tirerDegradeVers(p);
    // A move under 4 counts as a click: (3, 2) is about 3.6 and is cancelled, (4, 0) is kept. The
    // tool stays armed for another try.
    if (std::hypot(p.x() - e.tirageDepart.x(), p.y() - e.tirageDepart.y()) < 4) {
        annulerTirageDegrade(true);
        return;
    }
    // Read now because desarmerDegrade resets the target to -1.
    const bool composante = e.degradeCible >= 0;
    e.tirage = false;
    e.masqueAvantTirage.reset();
    poserPartie(0);
    desarmerDegrade();
    deplierMasque(selectionne());
    reloadMaskList();
    syncMaskControls();
    rendre();
    commitMasque(composante ? tr("Composante ajoutée") : tr("Masque ajouté"));
    pulseMaskField();
    if (liens_.annoncerCurseur) liens_.annoncerCurseur();
    emit repeindre();
}

// Undoes a drag under way, if there is one, then disarms unless garderArme is set. The drag was
// never committed, so no history step is needed.
void OutilMasques::annulerTirageDegrade(bool garderArme) {
    EtatMasques& e = etat_;
    if (e.tirage) {
        auto& masks = session().params().masks;
        if (e.degradeCible < 0) {
            // The mask is removed only if it is still both last and selected, as
            // commencerTirageDegrade left it; otherwise another mask could be lost.
            if (!masks.empty() && int(masks.size()) == selectionne() + 1) masks.pop_back();
            const int sel = e.selectionAvantTirage < int(masks.size()) ? e.selectionAvantTirage : -1;
            selectionner(sel);
            selectionnerComposant(sel >= 0 ? e.composanteAvantTirage : -1);
        } else {
            const bool valide = e.degradeCible < int(masks.size());
            if (e.masqueAvantTirage && valide) masks[size_t(e.degradeCible)] = *e.masqueAvantTirage;
            e.masqueAvantTirage.reset();
            selectionner(valide ? e.degradeCible : -1);
            // Counted after the restoration, so the old component index is checked against the
            // restored list.
            const int n = valide ? int(masks[size_t(e.degradeCible)].components.size()) : 0;
            selectionnerComposant(e.composanteAvantTirage < n ? e.composanteAvantTirage : -1);
        }
        e.tirage = false;
        poserPartie(0);
        syncMaskControls();
        rendre();
    }
    if (!garderArme) desarmerDegrade();
    emit repeindre();
}

// ---- Re-placing a linear gradient, handle drags

bool OutilMasques::commencerPoseLineaire(const QPointF& p) {
    engine::LocalMask* m = masqueSelectionne();
    QPointF uv;
    bool dans = false;
    if (!m || !pointMasqueNormalise(p, &uv, &dans) || !dans) return false;
    engine::LocalMask::Component* k = activeComponent();
    if ((k ? k->type : m->type) != Type::Linear) return false;
    EtatMasques& e = etat_;
    // The saved copy serves for cancelling and also marks that a re-placement is under way. It
    // must be taken before the ends are overwritten.
    e.poseSauvegarde = *m;
    // The ends belong to the active component if there is one, else to the mask. Both collapse
    // onto the press point, then part 1 follows the pointer.
    double* cible[4] = {k ? &k->x1 : &m->x1, k ? &k->y1 : &m->y1, k ? &k->x2 : &m->x2, k ? &k->y2 : &m->y2};
    *cible[0] = *cible[2] = uv.x();
    *cible[1] = *cible[3] = uv.y();
    e.poseMasque = selectionne();
    e.poseDepart = p;
    e.poseDeplacee = false;
    poserPartie(1);
    pulseMaskField();
    // No render is requested yet. annulerPoseLineaire relies on this: it renders again only if a
    // move took place.
    emit repeindre();
    return true;
}

void OutilMasques::annulerPoseLineaire() {
    EtatMasques& e = etat_;
    if (!e.poseSauvegarde) return;
    // The copy goes back only onto the mask it came from; if the selection has changed it is
    // dropped.
    if (e.poseMasque >= 0 && e.poseMasque == selectionne() && selectionValide()) *masqueSelectionne() = *e.poseSauvegarde;
    e.poseSauvegarde.reset();
    e.poseMasque = -1;
    const bool bouge = e.poseDeplacee;
    e.poseDeplacee = false;
    poserPartie(0);
    if (bouge) rendre();
    emit repeindre();
}

// Writes the pointer position into whatever partie() designates: 1 and 2 are the linear ends, 3
// the centre, 4 to 7 the radii, 8 the brush and 9 the feather. The part must be set beforehand,
// and the history step is left to the end of the gesture.
void OutilMasques::dragMaskTo(const QPointF& p) {
    const int h = partie();
    engine::LocalMask* m = masqueSelectionne();
    if (!m || h == 0) return;
    QRect r;
    const QTransform t = repereMasquesVersEcran(afficheMasques(), &r);
    if (r.width() < 1 || r.height() < 1) return;
    const QPointF q = (t.isIdentity() || !t.isInvertible()) ? p : t.inverted().map(p);
    // Clamping keeps dragged points inside the picture, even when the pointer leaves it.
    const double u = std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0);
    const double v = std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0);
    engine::LocalMask::Component* k = activeComponent();
    if (h == 8) {
        std::vector<engine::LocalMask::BrushDab>& dabs = k ? k->dabs : m->dabs;
        TraitPinceau& trait = etat_.trait;
        // The sliders are read at the first point only; later points extend the same stroke
        // without reading them again.
        if (!trait.enCours) {
            const ControlesMasque& c = etat_.controles;
            engine::LocalMask::BrushDab modele;
            modele.radius = ligne(c.taillePinceau, 0.05);
            modele.hardness = ligne(c.duretePinceau, 0.5);
            modele.flow = ligne(c.fluxPinceau, 1.0);
            modele.density = ligne(c.densitePinceau, 1.0);
            modele.erase = (c.gommePinceau && c.gommePinceau->isChecked()) ||
                           (etat_.modificateurs & Qt::AltModifier);
            // A quarter of the radius is passed within fixed bounds: radius 0.05 gives 0.0125, and
            // 0.3 is held at 0.05.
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
        // Opposite handles share a formula because the distance to the centre is taken without its
        // sign. The 0.02 minimum keeps the ellipse from collapsing.
        case 4:
        case 5: rx = std::max(std::abs(u - cx), 0.02); break;
        case 6:
        case 7: ry = std::max(std::abs(v - cy), 0.02); break;
        case 9: {
            // The handle runs along the axis that is longer in pixels, and d is its distance from
            // the centre in radii. With cx 0.5, rx 0.3 and u 0.65, d is 0.5 and so is the feather;
            // at the edge it is 0, and past the centre it is 1.
            const double d = rx * r.width() >= ry * r.height() ? (u - cx) / std::max(rx, 0.0001)
                                                                : (cy - v) / std::max(ry, 0.0001);
            feather = d < 0 ? 1.0 : arrondi2(1.0 - std::min(d, 1.0));
            if (SliderRow* row = etat_.controles.feather) {
                // The flag marks the slider's change as coming from the code. Its former value is
                // put back, not false, in case a sync was already running.
                const bool avant = drapeauSync();
                drapeauSync() = true;
                row->setValue(feather * 100);
                drapeauSync() = avant;
            }
            break;
        }
        default: return;
        }
    }
    rendre();
    if (liens_.apercuGeste) liens_.apercuGeste();
    pulseMaskField();
    emit repeindre();
}

void OutilMasques::terminerTraitMasque() {
    TraitPinceau& trait = etat_.trait;
    if (!trait.enCours) return;
    engine::LocalMask* m = masqueSelectionne();
    // The mask has gone since the stroke began, so there is no dab list to finish and only the
    // flag is dropped.
    if (!m) {
        trait.enCours = false;
        return;
    }
    engine::LocalMask::Component* k = activeComponent();
    terminerTraitPinceau(trait, k ? k->dabs : m->dabs);
    rendre();
    emit repeindre();
}

// ---- Canvas events

bool OutilMasques::appuyerMasque(const QPointF& p) {
    if (!modeActif() || !selectionValide()) return false;
    const int h = hitTestMask(p);
    poserPartie(h);
    // Traces of an earlier gesture are dropped, or this press could extend an old stroke or
    // restore an old gradient.
    etat_.trait.enCours = false;
    etat_.poseSauvegarde.reset();
    // The brush leaves a mark on the press itself; the other parts wait for a move.
    if (h == 8) {
        dragMaskTo(p);
        return true;
    }
    if (h != 0) return true;
    // Away from the handles, a press can still re-place a linear gradient. For another type this
    // returns false and the press is not consumed.
    return commencerPoseLineaire(p);
}

bool OutilMasques::deplacerMasque(const QPointF& p) {
    if (!modeActif() || partie() == 0) return false;
    // Recorded before the drag renders, so that a later cancel knows it has to render again.
    if (etat_.poseSauvegarde) etat_.poseDeplacee = true;
    dragMaskTo(p);
    return true;
}

bool OutilMasques::relacherMasque(const QPointF& p) {
    if (!modeActif()) return false;
    EtatMasques& e = etat_;
    if (e.poseSauvegarde && partie() == 1) {
        // A mere click has collapsed both ends onto one point, so the former gradient is put back
        // and no history step is made.
        if (std::hypot(p.x() - e.poseDepart.x(), p.y() - e.poseDepart.y()) < 4) {
            annulerPoseLineaire();
            return true;
        }
        e.poseSauvegarde.reset();
    }
    const int h = partie();
    if (h == 0) return false;
    // The last point is added and the stroke closed before the commit, so the history step holds
    // the whole stroke.
    if (h == 8) {
        dragMaskTo(p);
        terminerTraitMasque();
    }
    poserPartie(0);
    commitMasque(tr("Masque"));
    pulseMaskField();
    emit repeindre();
    return true;
}

}  // namespace vantorel
