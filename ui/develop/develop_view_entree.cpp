// Canvas input of the develop view: every press, move, release, wheel turn,
// pinch and key of the canvas goes to the first tool that owns it, in a fixed
// order; what is left goes to QWidget.

#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/disposition_developpement.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

// Gives overlay widgets first claim on the pointer, offers what is left to the tool dispatcher
// outils_, and falls back to panning and zooming. A press latches either the overlay flag or the
// pan in toile_; moves and releases read that latch, so a drag keeps its owner. Keys run through
// QActions named developpement.*, created on the first request and triggered by keyPressEvent,
// with fixed second keys and the Escape steps after them. The event filter serves neighbouring
// widgets: it paints glass behind the side panels, takes files dropped on the presets column and
// realigns the layout.
bool estDans(const QWidget* w, const QWidget* conteneur) {
    return conteneur != nullptr && conteneur->isVisible() && (w == conteneur || conteneur->isAncestorOf(w));
}

// button() is the button that changed and is NoButton during a move; buttons() holds those still
// down, so a tool following a drag has to read the latter.
GesteToile geste(const QMouseEvent* e) { return {e->position(), e->button(), e->buttons(), e->modifiers()}; }

}  // namespace

// ---- Hit tests

bool DevelopView::appuiSurSurcouche(const QPointF& p) const {
    // childAt returns the deepest visible child, often a button inside the toolbar, hence the
    // ancestry test in estDans. A null result means the point is on the bare canvas.
    const QWidget* w = childAt(p.toPoint());
    if (w == nullptr) return false;
    // The proofing widget is looked up by object name on each call; while none exists the lookup
    // gives null and estDans answers false.
    return estDans(w, disposition_->barreOutils) || estDans(w, findChild<QWidget*>(QStringLiteral("epreuvageEcran"))) ||
           estDans(w, chargement_.indicateur());
}

// Climbs from the deepest child up to the view, so a label inside a button or the viewport of a
// scroll area counts through its parent. It recognises kinds of widget, where appuiSurSurcouche
// tests three given containers.
bool DevelopView::pointeurSurPanneau(const QPointF& p) const {
    for (const QWidget* w = childAt(p.toPoint()); w != nullptr && w != this; w = w->parentWidget()) {
        if (!w->isVisible()) continue;
        // SliderRow is matched by its class name as text: renaming or moving that class compiles
        // without complaint but stops the match.
        if (qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractButton*>(w) ||
            qobject_cast<const QAbstractSlider*>(w) || w->inherits("vantorel::SliderRow") ||
            qobject_cast<const CollapsibleSection*>(w))
            return true;
    }
    return false;
}

// ---- Helpers

// ---- Mouse

void DevelopView::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    // Shared by the hand tool and the fallback pan below. The closed hand stays until
    // mouseReleaseEvent ends the pan and calls curseurRepos.
    const auto commencerPan = [this](const QPointF& point) {
        toile_.commencerPan(point.toPoint());
        setCursor(Qt::ClosedHandCursor);
    };
    // Stored ahead of the early returns, so the masks' state knows the modifiers even when the
    // press ends on an overlay.
    masques_->etat().modificateurs = e->modifiers();
    const bool gauche = e->button() == Qt::LeftButton;
    if (appuiSurSurcouche(p)) {
        // The latch outlives this press: later moves with a button held are ignored too, even once
        // the pointer has left the overlay, so a drag begun on the toolbar cannot paint or pan.
        toile_.poserAppuiSurcouche(true);
        e->ignore();
        return;
    }
    toile_.poserAppuiSurcouche(false);
    // Without the focus, keyPressEvent would not receive the keys that follow a click on the
    // canvas.
    setFocus(Qt::MouseFocusReason);

    // A click ends the side-by-side comparison and does nothing else.
    if (avantApres_->mode() != 0 && !recadrage_->actif() && !zoom_.zoomActive() && !rendus_->image().isNull() &&
        !avantApres_->image().isNull() && gauche) {
        // Mode 0 is no comparison. If either image is null, or the view is zoomed or cropping, the
        // click is not consumed here and goes on to the tools.
        avantApres_->poserMode(0);
        rendus_->messageRendu().clear();
        chargement_.majZone();
        update();
        return;
    }
    // The hand tool is tested before outils_, so the modes listed here must be excluded by hand;
    // otherwise a left press meant for a mask or a heal spot would pan.
    if (toile_.outilMain() && gauche && !recadrage_->actif() && !masques_->modeActif() && !correcteur_->actif() &&
        !annotations_->actif() && !outilsCurseur().pipetteArmee()) {
        // At the fitted zoom there is nothing to pan, so the press only shows a message; it is
        // still consumed.
        if (!zoom_.zoomActive()) {
            rendus_->messageRendu() = tr("Rien à déplacer\u00a0: l'image tient entière dans la zone. "
                               "Zoomez (molette ou Z) pour la parcourir.");
            update();
        } else {
            commencerPan(p);
        }
        return;
    }
    // The tools in their order (the masks' pointing, the pickers, the target
    // tool, the click designation, masks, crop, fill, heal, annotations);
    // the pans after them (the middle one never in crop mode).
    if (outils_.appuyer(geste(e)) != nullptr) return;
    // Reached only when no tool took the press, which is what lets a plain left drag pan a zoomed
    // image without the hand tool.
    if (zoom_.zoomActive() && ((e->button() == Qt::MiddleButton && !recadrage_->actif()) || gauche)) {
        commencerPan(p);
        return;
    }
    QWidget::mousePressEvent(e);
}

void DevelopView::mouseMoveEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    masques_->etat().modificateurs = e->modifiers();
    const bool bouton = e->buttons() != Qt::NoButton;
    // A move with no button held also drops the latch, so it cannot outlive a drag whose release
    // was not seen here.
    if (!bouton) toile_.poserAppuiSurcouche(false);
    // Two cases stop here: a drag that began on an overlay, and a hover over one. A drag begun on
    // the canvas that crosses the toolbar meets neither test and continues with its tool.
    if ((toile_.appuiSurcouche() && bouton) || (!bouton && appuiSurSurcouche(p))) {
        // The pointer counts as outside the image while over an overlay; the test limits this to
        // one repaint per crossing.
        if (toile_.pointeurDansZone()) {
            toile_.poserPointeurDansZone(false);
            update();
        }
        e->ignore();
        return;
    }
    // Placed after the overlay return, so a position over the toolbar during a hover does not
    // replace the last one on the canvas.
    toile_.poserDernierPointeur(p);
    const bool dedans = zoom_.imageZone().contains(p.toPoint());
    // Entering or leaving the image repaints once. Inside it, each move repaints only for the heal
    // and mask modes; other hovering costs no repaint from here.
    if (dedans != toile_.pointeurDansZone()) {
        toile_.poserPointeurDansZone(dedans);
        update();
    } else if (dedans && (correcteur_->actif() || masques_->modeActif())) {
        update();
    }
    // Tools come before the pan, in the same order as for the press.
    if (outils_.deplacer(geste(e)) != nullptr) return;
    if (toile_.panEnCours()) {
        zoom_.deplacerPan(p.toPoint());
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void DevelopView::mouseReleaseEvent(QMouseEvent* e) {
    masques_->etat().modificateurs = e->modifiers();
    const bool gauche = e->button() == Qt::LeftButton;
    // At a release, buttons() no longer includes the released button. With two buttons down, the
    // first release keeps the latch and the second clears it; both are kept from the tools.
    if (toile_.appuiSurcouche()) {
        if (e->buttons() == Qt::NoButton) toile_.poserAppuiSurcouche(false);
        e->ignore();
        return;
    }
    if (outils_.relacher(geste(e)) != nullptr) return;
    if (toile_.panEnCours() && (gauche || e->button() == Qt::MiddleButton)) {
        toile_.arreterPan();
        // Replaces the closed hand set by commencerPan with the cursor that suits the current tool
        // state.
        outilsCurseur().curseurRepos();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void DevelopView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (appuiSurSurcouche(p)) {
        // Qt sends a double click in place of the second press, so the latch has to be set here as
        // it is in mousePressEvent.
        toile_.poserAppuiSurcouche(true);
        e->ignore();
        return;
    }
    // Under an active tool two quick clicks are two uses of the tool, so the zoom toggle is
    // disabled for each mode tested here. A new mode that works by clicks needs its own entry.
    const bool outil = recadrage_->actif() || correcteur_->actif() || masques_->modeActif() || annotations_->actif() ||
                       pipettes_->blancs() || pipettes_->ciblee() || pipettes_->harmonisation() ||
                       pipettes_->negatif() || pipettes_->outilCible() != 0;
    if (!outil && e->button() == Qt::LeftButton && zoom_.imageZone().contains(p.toPoint())) {
        // Level 0 is the fitted view and level 1 is 100 %; zooming in passes the pointer position,
        // zooming out needs none.
        if (zoom_.zoomActive())
            zoom_.setZoom(0, nullptr);
        else
            zoom_.setZoom(1, &p);
        e->accept();
        return;
    }
    // QWidget's implementation calls mousePressEvent, so the second click of a fast pair still
    // reaches the tools as a press.
    QWidget::mouseDoubleClickEvent(e);
}

// ---- Wheel and pinch

void DevelopView::wheelEvent(QWheelEvent* e) {
    const QPointF p = e->position();
    // Over a panel, the wheel is left alone so that it can scroll the panel instead of zooming the
    // photo.
    if (!zoom_.imageZone().contains(p.toPoint()) || pointeurSurPanneau(p)) {
        e->ignore();
        return;
    }
    const bool alt = e->modifiers() & Qt::AltModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // X11 and Wayland turn a vertical wheel into a horizontal one under Alt.
    int angle = e->angleDelta().y();
    // With Alt held, an angleDelta of (120, 0) is read as 120; without Alt, a purely horizontal
    // turn stays 0 and is ignored below.
    if (angle == 0 && alt) angle = e->angleDelta().x();
    int pixels = e->pixelDelta().y();
    if (pixels == 0 && alt) pixels = e->pixelDelta().x();
    // A scroll phase's start or end turns nothing.
    if (angle == 0 && pixels == 0) {
        e->ignore();
        return;
    }
    // The tools receive only a direction, 1 or -1, whatever the size of the turn; the angle
    // decides when present, the pixels otherwise.
    const int sens = (angle != 0 ? angle : pixels) > 0 ? 1 : -1;
    // Crop straightens, the fill and heal brushes step (not under Ctrl).
    if (outils_.tourner(sens, e->modifiers()) != nullptr) {
        e->accept();
        return;
    }
    if (masques_->modeActif() && !ctrl) {
        auto* curseur = findChild<QAbstractSlider*>(QStringLiteral("maskBrushSizeSlider"));
        // With the size slider absent or hidden, the wheel zooms even in mask mode. Ctrl skips
        // this block, which keeps zooming within reach while painting.
        if (curseur != nullptr && curseur->isVisible()) {
            const double pas = alt ? 0.5 : 1.5;
            // setValue emits its signals before returning, so handlers run while the flag is up
            // and can tell this change from a drag of the slider.
            synchronisationControles_ = true;
            // Clamping precedes rounding: from 39, a plain turn up gives 40.5, which is held at
            // 40.
            curseur->setValue(int(std::lround(std::clamp(curseur->value() + sens * pas, 1.0, 40.0))));
            synchronisationControles_ = false;
            update();
            e->accept();
            return;
        }
    }
    // A usual wheel notch is 120 units, so 120 gives one step and a finer wheel's 60 gives half a
    // step. Pixels serve only when there is no angle, 50 of them to a step.
    double pas = angle / 120.0;
    if (pas == 0.0) pas = pixels / 50.0;
    if (pas == 0.0) {
        e->ignore();
        return;
    }
    // The power makes steps multiply: one step up is a factor of 1.18, one back down divides by it
    // and returns to the start, and two half steps equal a whole one.
    zoom_.setZoomContinuous(zoom_.facteurDeBase() * std::pow(1.18, pas), &p);
    e->accept();
}

// Cases that break still get QWidget's normal handling; those that return true end the event here.
bool DevelopView::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::Paint:
        // The deferred build's slices follow the first frame (the masks page
        // is made at once when the Effects tab opens the view).
        if (!construction_->terminee()) construction_->programmerTranche();
        break;
    case QEvent::NativeGesture: {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() != Qt::ZoomNativeGesture) break;
        const QPointF p = g->position();
        // The gesture value is a relative change: 0.1 multiplies the current factor by 1.1. The
        // event is accepted even when crop mode or a panel prevents the zoom.
        if (!recadrage_->actif() && !pointeurSurPanneau(p)) zoom_.setZoomContinuous(zoom_.facteurDeBase() * (1.0 + g->value()), &p);
        e->accept();
        return true;
    }
    case QEvent::ShortcutOverride: {
        // The generative fill's key reaches the view before a window shortcut.
        auto* k = static_cast<QKeyEvent*>(e);
        const QAction* remplissage = findChild<QAction*>(QStringLiteral("developpement.remplissage-generatif"));
        // The shortcut is read from the action, so a reassigned key is followed; N stands in until
        // commandesClavier has created the action.
        const QKeySequence touche = remplissage != nullptr ? remplissage->shortcut() : QKeySequence(Qt::Key_N);
        // An empty shortcut reserves nothing, and the count is tested before touche[0] is read.
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent then handles. The keypad flag is removed because it would defeat the
        // comparison.
        if (!touche.isEmpty() && touche.count() == 1 &&
            touche[0] == QKeyCombination(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key()))) {
            e->accept();
            return true;
        }
        break;
    }
    case QEvent::ToolTip:
        // Returning true without calling QWidget keeps the view's own tooltip from showing, and a
        // visible one is hidden.
        if (QToolTip::isVisible()) QToolTip::hideText();
        e->accept();
        return true;
    case QEvent::Leave:
        // No further move arrives after the pointer has left, so the loupe and the inside flag
        // must be reset here.
        pipettes_->masquerLoupe();
        if (toile_.pointeurDansZone()) {
            toile_.poserPointeurDansZone(false);
            update();
        }
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

bool DevelopView::eventFilter(QObject* objet, QEvent* e) {
    const QEvent::Type t = e->type();
    // Floating glass: the side panels show the frosted photo behind them
    // under their own content.
    if (t == QEvent::Paint && verreflottant::actif() && objet != nullptr &&
        (objet == disposition_->panneauDev || objet == disposition_->colonnePresets)) {
        auto* panneau = static_cast<QWidget*>(objet);
        // The filter runs before the panel's own paint event, so the glass lies beneath its
        // content. The painter ends with this block, before the panel opens its own.
        QPainter p(panneau);
        verreflottant::peindrePanneau(p, panneau, this, toile_.sceneVerre(), 18);
    }
    if (objet == disposition_->barreOutils && disposition_->barreOutils != nullptr &&
        (t == QEvent::LayoutRequest || t == QEvent::FontChange || t == QEvent::StyleChange || t == QEvent::Show)) {
        // The toolbar has not handled the event yet, so its geometry may still be the old one; the
        // zero timer aligns the panel on a later pass of the event loop.
        QTimer::singleShot(0, this, &DevelopView::alignerPanneauImage);
    } else if (objet == disposition_->colonnePresets && disposition_->colonnePresets != nullptr) {
        if (t == QEvent::DragEnter || t == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Only the
            // presence of URLs is checked here; whether they are local files is settled at the
            // drop.
            auto* d = static_cast<QDragMoveEvent*>(e);
            if (d->mimeData() != nullptr && d->mimeData()->hasUrls())
                d->acceptProposedAction();
            else
                d->ignore();
        } else if (t == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            QStringList chemins;
            if (d->mimeData() != nullptr)
                for (const QUrl& u : d->mimeData()->urls())
                    if (u.isLocalFile()) chemins.append(u.toLocalFile());
            // In a mixed drop the local files are imported and the other URLs skipped; with no
            // local file the drop is not accepted.
            if (!chemins.isEmpty()) {
                presets_->importerFichiers(chemins);
                d->acceptProposedAction();
            }
        }
    } else if (objet == disposition_->panneauFilmstrip && disposition_->panneauFilmstrip != nullptr &&
               (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)) {
        // Unlike the toolbar's case this needs no timer: Move and Resize arrive when the filmstrip
        // already has its new geometry.
        relayerZoneImage();
    }
    // The base returns false, so the watched widget still processes its own event after the work
    // above.
    return QWidget::eventFilter(objet, e);
}

// ---- Keys

namespace {

// Set while a key runs a command: the commands run from elsewhere (the
// palette) only while the view is shown.
const char* const kParClavier = "arlCommandeParClavier";

// A spin box or line edit of the view has the focus.
bool champSaisieAuFocus(const QWidget* vue) {
    const QWidget* f = QApplication::focusWidget();
    // The view itself does not count as a field, and neither does a field in another part of the
    // window.
    if (f == nullptr || f == vue || !vue->isAncestorOf(f)) return false;
    return qobject_cast<const QAbstractSpinBox*>(f) != nullptr || qobject_cast<const QLineEdit*>(f) != nullptr;
}

}  // namespace

// The first call builds the actions as children of the view; later calls find them again by name
// prefix. Callers therefore see the shortcuts as they stand now, not the defaults below.
QList<QAction*> DevelopView::commandesClavier() {
    QList<QAction*> faites;
    for (QAction* a : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (a->objectName().startsWith(QLatin1String("developpement."))) faites << a;
    if (!faites.isEmpty()) return faites;
    auto commande = [this, &faites](const char* id, const QString& texte, const QKeySequence& touche,
                                    std::function<void()> faire) {
        auto* a = new QAction(texte, this);
        a->setObjectName(QStringLiteral("developpement.") + QLatin1String(id));
        a->setShortcut(touche);
        // Never a shortcut of its own: the view's key handling runs it.
        a->setShortcutContext(Qt::WidgetShortcut);
        // The callback is moved into the connection because it must outlive this call. The guard
        // covers triggers from anywhere: crop mode blocks each command, and a hidden view runs one
        // only while the key property is set.
        connect(a, &QAction::triggered, this, [this, faire = std::move(faire)] {
            if (recadrage_->actif() || (!isVisible() && !property(kParClavier).toBool())) return;
            faire();
        });
        faites << a;
    };
    commande("zoom", tr("Zoom ajusté / 100 %"), QKeySequence(Qt::Key_Z), [this] { zoom_.setZoom(zoom_.zoomActive() ? 0 : 1, nullptr); });
    commande("zoom-avant", tr("Zoom avant"), QKeySequence(Qt::Key_Plus), [this] { zoom_.setZoom(toile_.niveauZoom() + 1, nullptr); });
    commande("zoom-arriere", tr("Zoom arrière"), QKeySequence(Qt::Key_Minus),
             [this] { zoom_.setZoom(toile_.niveauZoom() - 1, nullptr); });
    commande("avant-apres", tr("Avant / après"), QKeySequence(Qt::Key_B), [this] { avantApres_->basculerAffichage(); });
    // Mode 1 is side by side and mode 2 one above the other. Repeating a key returns to 0, while Y
    // pressed in mode 2 switches straight to 1.
    commande("avant-apres-cote-a-cote", tr("Avant / après côte à côte"), QKeySequence(Qt::Key_Y),
             [this] { avantApres_->montrerCoteACote(avantApres_->mode() == 1 ? 0 : 1); });
    commande("avant-apres-dessus-dessous", tr("Avant / après dessus-dessous"), QKeySequence(Qt::SHIFT | Qt::Key_Y),
             [this] { avantApres_->montrerCoteACote(avantApres_->mode() == 2 ? 0 : 2); });
    commande("annotations", tr("Annotations"), QKeySequence(Qt::Key_A), [this] {
        if (annotations_->actif()) {
            outilsCurseur().quitterAnnotations(true);
        } else {
            onToolRailSelected(QStringLiteral("export"));
            // Selecting the rail entry may already have started the annotations; the second test
            // avoids entering them twice.
            if (!annotations_->actif()) outilsCurseur().entrerAnnotations();
        }
    });
    commande("bandeau", tr("Afficher ou masquer le bandeau"), QKeySequence(Qt::Key_F), [this] { toggleFilmstrip(); });
    commande("retour-grille", tr("Retour à la grille"), QKeySequence(Qt::Key_G), [this] { emit backRequested(); });
    commande("correcteur", tr("Correcteur"), QKeySequence(Qt::Key_H), [this] {
        // One key closes whichever of heal or fill is open, and opens heal only when neither is.
        if (correcteur_->actif())
            outilsCurseur().quitterCorrecteur();
        else if (remplissage_->actif())
            remplissage_->basculer();
        else
            outilsCurseur().ouvrirCorrecteur();
    });
    commande("remplissage-generatif", tr("Remplissage génératif"), QKeySequence(Qt::Key_N), [this] { remplissage_->basculer(); });
    commande("ecretage", tr("Montrer l'écrêtage"), QKeySequence(Qt::Key_J), [this] { aides_->basculerEcretage(); });
    commande("masques", tr("Mode masques"), QKeySequence(Qt::Key_K), [this] { outilsCurseur().basculerMasques(); });
    commande("recadrage", tr("Recadrer"), QKeySequence(Qt::Key_R), [this] { outilsCurseur().entrerRecadrage(); });
    commande("superposition-masque", tr("Superposition du masque"), QKeySequence(Qt::Key_V), [this] {
        if (masques_->basculerSuperposition()) {
            if (auto* c = findChild<QAbstractButton*>(QStringLiteral("maskOverlayToggle")); c != nullptr) {
                // The button must follow the new state without emitting its toggle signal, which
                // could switch the overlay again.
                const QSignalBlocker bloque(c);
                c->setChecked(masques_->superposition());
            }
            update();
        }
    });
    commande("pipette-blancs", tr("Pipette de balance des blancs"), QKeySequence(Qt::Key_W), [this] { outilsCurseur().basculerBlancs(); });
    commande("photo-precedente", tr("Photo précédente"), QKeySequence(Qt::Key_Left), [this] { emit photoChangeRequested(-1); });
    commande("photo-suivante", tr("Photo suivante"), QKeySequence(Qt::Key_Right), [this] { emit photoChangeRequested(1); });
    return faites;
}

void DevelopView::keyPressEvent(QKeyEvent* e) {
    // The keypad flag is dropped so that plus, minus and the arrows on the keypad match the same
    // shortcuts as the main keys.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Ctrl, Alt and Meta combinations belong to the window's shortcuts.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // The platform's standard zoom keys are the exception and are handled here, outside crop
        // mode. Everything else with Ctrl, Alt or Meta leaves, so the command search below never
        // sees these modifiers.
        if (!recadrage_->actif() && e->matches(QKeySequence::ZoomIn)) {
            zoom_.setZoom(toile_.niveauZoom() + 1, nullptr);
            return;
        }
        if (!recadrage_->actif() && e->matches(QKeySequence::ZoomOut)) {
            zoom_.setZoom(toile_.niveauZoom() - 1, nullptr);
            return;
        }
        QWidget::keyPressEvent(e);
        return;
    }
    const int k = e->key();
    if (recadrage_->actif()) {
        // Return in a value field confirms the field, which took its value
        // already; crop mode goes on.
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && champSaisieAuFocus(this)) {
            e->accept();
            return;
        }
        // Crop mode sees the key first: Prise means it was used, Ignoree sends it to QWidget, and
        // Ordinaire lets it continue to the commands, whose own guard then stops them.
        switch (recadrage_->touche(k, shift)) {
        case OutilRecadrage::Touche::Prise:
            return;
        case OutilRecadrage::Touche::Ignoree:
            QWidget::keyPressEvent(e);
            return;
        case OutilRecadrage::Touche::Ordinaire:
            break;
        }
    }
    // The commands, by their current keys: the exact combination first,
    // then without Shift (Shift+F still shows the filmstrip).
    {
        const QList<QAction*> commandes = commandesClavier();
        const QKeyCombination exacte(mods, Qt::Key(k));
        const QKeyCombination sansMaj(mods & ~Qt::ShiftModifier, Qt::Key(k));
        // Shift+Y matches its own command in the first round and never falls back to Y. Shift+F
        // finds nothing there and matches F in the second. Without Shift both combinations are
        // equal, so one round is enough.
        for (const QKeyCombination& touche : {exacte, sansMaj}) {
            for (QAction* a : commandes) {
                const QKeySequence s = a->shortcut();
                if (s.count() != 1 || s[0] != touche) continue;
                // trigger() runs the command before it returns, so the property is set for exactly
                // that time. The first matching action wins and the key is consumed.
                setProperty(kParClavier, true);
                a->trigger();
                setProperty(kParClavier, false);
                return;
            }
            if (!shift) break;
        }
    }
    // These fixed keys come after the commands, so an action assigned to one of them takes
    // precedence.
    switch (k) {
    // Second keys of the zoom and before/after commands.
    case Qt::Key_Space:
        zoom_.setZoom(zoom_.zoomActive() ? 0 : 1, nullptr);
        return;
    case Qt::Key_Equal:
        zoom_.setZoom(toile_.niveauZoom() + 1, nullptr);
        return;
    case Qt::Key_Underscore:
        zoom_.setZoom(toile_.niveauZoom() - 1, nullptr);
        return;
    case Qt::Key_Backslash:
    case Qt::Key_Colon:
        avantApres_->basculerAffichage();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // The fill's painted mask, then the selected heal spot.
        if (outils_.touche(k, mods) != nullptr) return;
        break;
    case Qt::Key_Escape:
        // Each Escape undoes one thing, starting with the most momentary: a gradient being drawn
        // or armed, then tools and pickers, then the modes. Reordering the branches would close a
        // mode while something inside it is still pending.
        if (masques_->tirageDegradeEnCours() || masques_->degradeArmeEffectif()) {
            masques_->annulerTirageDegrade(false);
            // The call in this condition does the work; the empty branch only keeps the later
            // steps from running as well.
            outilsCurseur().annoncer();
        } else if (outils_.touche(k, mods) != nullptr) {
            // The target tool, a picker or the click designation disarmed.
        } else if (masques_->pointageActif()) {
            masques_->annulerPointage();
        } else if (remplissage_->actif()) {
            // The fill can take three presses: cancel the visible computation, erase the painted
            // mask, then leave and return to the edit tool.
            if (remplissage_->calculVisible())
                remplissage_->annuler();
            else if (remplissage_->masquePeint())
                remplissage_->effacerMasque();
            else {
                remplissage_->sortir();
                selectToolUi(QStringLiteral("edit"));
            }
        } else if (correcteur_->actif()) {
            outilsCurseur().quitterCorrecteur();
        } else if (masques_->modeActif()) {
            outilsCurseur().quitterMasques();
        } else if (annotations_->actif() && annotations_->gomme()) {
            // The first Escape puts the eraser away, the next one leaves the annotations.
            annotations_->choisirGomme(false);
        } else if (annotations_->actif()) {
            outilsCurseur().quitterAnnotations(true);
        } else {
            emit backRequested();
        }
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

// ---- Shown and hidden

void DevelopView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, such as restoring a minimised window; only a
    // show made by the application is passed on.
    if (!e->spontaneous()) selectionsIA_->vueMontree();
}

void DevelopView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Mirrors showEvent, so both calls depend on the same test and stay paired.
    if (!e->spontaneous()) selectionsIA_->vueCachee();
}

}  // namespace vantorel
