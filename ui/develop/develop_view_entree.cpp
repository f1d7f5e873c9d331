// Canvas input of the develop view: every press, move, release, wheel turn,
// pinch and key of the canvas goes to the first tool that owns it, in a fixed
// order; what is left goes to QWidget.

#include "ui/develop/develop_view.h"
#include "ui/develop/disposition_developpement.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/outil_remplissage_generatif.h"
#include "ui/develop/tools/outil_selections_ia.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {

namespace {

bool estDans(const QWidget* w, const QWidget* conteneur) {
    return conteneur != nullptr && conteneur->isVisible() && (w == conteneur || conteneur->isAncestorOf(w));
}

double distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

// ---- Hit tests

bool DevelopView::appuiSurSurcouche(const QPointF& p) const {
    const QWidget* w = childAt(p.toPoint());
    if (w == nullptr) return false;
    return estDans(w, disposition_->barreOutils) || estDans(w, findChild<QWidget*>(QStringLiteral("epreuvageEcran"))) ||
           estDans(w, indicateur_);
}

bool DevelopView::pointeurSurPanneau(const QPointF& p) const {
    for (const QWidget* w = childAt(p.toPoint()); w != nullptr && w != this; w = w->parentWidget()) {
        if (!w->isVisible()) continue;
        if (qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractButton*>(w) ||
            qobject_cast<const QAbstractSlider*>(w) || w->inherits("vantorel::SliderRow") ||
            qobject_cast<const CollapsibleSection*>(w))
            return true;
    }
    return false;
}

// ---- Helpers

void DevelopView::commencerPan(const QPointF& p) {
    toile_.commencerPan(p.toPoint());
    setCursor(Qt::ClosedHandCursor);
}

double DevelopView::baseZoom() const { return (!zoomActive() || modeRecadrage_) ? fitFactor() : zoomFactor(); }

void DevelopView::poserRedressementMoletteEnAttente() {
    if (minuteurRedressement_ == nullptr || !minuteurRedressement_->isActive()) return;
    minuteurRedressement_->stop();
    if (!modeRecadrage_ || !photo_ || brouillonGeometrie_.angleDeg == params_.geometry.angleDeg) return;
    params_.geometry.angleDeg = brouillonGeometrie_.angleDeg;
    onParamsCommitted(tr("Redressement"));
}

void DevelopView::oublierGestesEnCours() {
    toile_.poserAppuiSurcouche(false);
    toile_.arreterPan();
    partieRecadrage_ = 0;
    regleEnTrace_ = false;
    guideEnCreation_ = false;
    guideDeplace_ = -1;
    guideSurvole_ = -1;
    masques_->oublierGeste();
    remplissage_->oublierGeste();
    traitCorrecteurEnCours_ = false;
    partieCorrecteur_ = 0;
    annotationEnTrace_ = false;
    pointeurOutilPresent_ = false;
    if (minuteurRedressement_ != nullptr) minuteurRedressement_->stop();
}

// ---- Mouse

void DevelopView::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    const bool gauche = e->button() == Qt::LeftButton;
    if (appuiSurSurcouche(p)) {
        toile_.poserAppuiSurcouche(true);
        e->ignore();
        return;
    }
    toile_.poserAppuiSurcouche(false);
    setFocus(Qt::MouseFocusReason);

    // A click ends the side-by-side comparison and does nothing else.
    if (modeAvantApres_ != 0 && !modeRecadrage_ && !zoomActive() && !image_.isNull() && !imageAvant_.isNull() &&
        gauche) {
        modeAvantApres_ = 0;
        messageRendu_.clear();
        majZoneChargement();
        update();
        return;
    }
    if (masques_->pointageActif() && gauche) {
        pointerMasque(p);
        return;
    }
    if (toile_.outilMain() && gauche && !modeRecadrage_ && !masques_->modeActif() && !modeCorrecteurActif_ &&
        !modeAnnotationActif_ && !pipetteArmee()) {
        if (!zoomActive()) {
            messageRendu_ = tr("Rien à déplacer : l'image tient entière dans la zone. "
                               "Zoomez (molette ou Z) pour la parcourir.");
            update();
        } else {
            commencerPan(p);
        }
        return;
    }
    if (!modeRecadrage_) {
        if (!masques_->modeActif() && !modeCorrecteurActif_ && gauche) {
            if (pipetteCibleeArmee_) {
                pickTargetedColorAt(p);
                return;
            }
            if (pipetteHarmonisationArmee_) {
                pickNormalizeAt(p);
                return;
            }
            if (pipetteNegatifArmee_) {
                pickNegativeBaseAt(p);
                return;
            }
            if (pipetteBlancsArmee_) {
                pickWhiteBalanceAt(p);
                return;
            }
        }
        if (selectionsIA_->designationArmee() && !modeCorrecteurActif_ && gauche) {
            clicDesignation(p, !(e->modifiers() & Qt::AltModifier));
            return;
        }
    }
    if (gauche && masques_->appuyerDegrade(p)) return;
    if (outilCible_ != 0 && !modeRecadrage_ && !masques_->modeActif() && !modeCorrecteurActif_ && gauche) {
        if (targetToolPressAt(p)) {
            outilCibleGlisse_ = true;
            return;
        }
    }
    bool versAnnotation = false;
    if (modeRecadrage_) {
        if (regleArmee_) {
            if (gauche) {
                regleEnTrace_ = true;
                debutRegle_ = finRegle_ = p;
                update();
                return;
            }
            versAnnotation = true;
        } else if (outilGuides_ && gauche) {
            int extremite = 0;
            const int guide = guideSousPointeur(p, &extremite);
            if (guide < 0) {
                guideEnCreation_ = true;
                debutRegle_ = finRegle_ = p;
            } else {
                guideDeplace_ = guide;
                extremiteGuide_ = extremite;
            }
            update();
            return;
        } else if (gauche) {
            partieRecadrage_ = hitTestCrop(p);
            appuiRecadrage_ = p;
            if (partieRecadrage_ != 0) {
                poserRedressementMoletteEnAttente();
                geometrieDepartRecadrage_ = brouillonGeometrie_;
                return;
            }
            versAnnotation = true;
        } else {
            versAnnotation = true;
        }
    }
    if (!versAnnotation) {
        if (gauche && masques_->appuyer(p)) return;
        if (zoomActive() && e->button() == Qt::MiddleButton) {
            commencerPan(p);
            return;
        }
        if (remplissage_->actif() && gauche) {
            remplissage_->appuyer(p);
            return;
        }
        if (modeCorrecteurActif_ && gauche) {
            if (basculerPoussiereAuPoint(p)) return;
            int index = -1;
            const int partie = hitTestHeal(p, &index);
            if (partie != 0 && index >= 0) {
                healSelectionne_ = index;
                partieCorrecteur_ = partie;
                syncHealControls();
                update();
                return;
            }
            if (healTargetRect().contains(p)) {
                QPointF q;
                if (pointCorrecteurDepuisEcran(p, &q)) {
                    traitCorrecteur_ = {q};
                    traitCorrecteurEnCours_ = true;
                    update();
                }
                return;
            }
        }
    }
    const QRect cible = annotTargetRect();
    if (modeAnnotationActif_ && gauche && cible.contains(p.toPoint()) && cible.width() > 0 && cible.height() > 0) {
        const QPointF q((p.x() - cible.left()) / cible.width(), (p.y() - cible.top()) / cible.height());
        if (gommeAnnotation_) {
            for (int i = 0; i < calqueAnnotation_.size(); ++i) {
                const auto& trait = calqueAnnotation_[i];
                if (std::any_of(trait.begin(), trait.end(), [&](const QPointF& t) { return distance(t, q) <= 0.01; })) {
                    calqueAnnotation_.removeAt(i);
                    saveAnnotations();
                    break;
                }
            }
        } else {
            annotationEnTrace_ = true;
            traitAnnotationEnCours_ = {q};
        }
        update();
        return;
    }
    if (zoomActive() && gauche) {
        commencerPan(p);
        return;
    }
    QWidget::mousePressEvent(e);
}

void DevelopView::mouseMoveEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    const bool bouton = e->buttons() != Qt::NoButton;
    if (!bouton) toile_.poserAppuiSurcouche(false);
    if ((toile_.appuiSurcouche() && bouton) || (!bouton && appuiSurSurcouche(p))) {
        if (toile_.pointeurDansZone()) {
            toile_.poserPointeurDansZone(false);
            update();
        }
        e->ignore();
        return;
    }
    toile_.poserDernierPointeur(p);
    majLoupeImage(p);
    const bool dedans = imageZone().contains(p.toPoint());
    if (dedans != toile_.pointeurDansZone()) {
        toile_.poserPointeurDansZone(dedans);
        update();
    } else if (dedans && (modeCorrecteurActif_ || masques_->modeActif())) {
        update();
    }
    if (outilCibleGlisse_) {
        targetToolDragTo(p);
        return;
    }
    if (modeRecadrage_) {
        bool traite = true;
        if (regleEnTrace_ || guideEnCreation_) {
            finRegle_ = p;
        } else if (guideDeplace_ >= 0) {
            const QPointF s = pointEcranVersSource(p);
            if (guideDeplace_ < int(brouillonGeometrie_.guides.size())) {
                auto& g = brouillonGeometrie_.guides[size_t(guideDeplace_)];
                (extremiteGuide_ == 0 ? g.x1 : g.x2) = s.x();
                (extremiteGuide_ == 0 ? g.y1 : g.y2) = s.y();
            }
        } else if (outilGuides_ && !bouton) {
            guideSurvole_ = guideSousPointeur(p, &extremiteSurvolee_);
        } else if (partieRecadrage_ != 0) {
            dragCropTo(p);
        } else if (masques_->tirageEnCours()) {
            masques_->tirerDegradeVers(p);
        } else {
            traite = false;
        }
        if (traite) {
            update();
            return;
        }
    } else {
        bool traite = true;
        if (masques_->tirageEnCours()) {
            masques_->tirerDegradeVers(p);
        } else if (masques_->appuiEnCours()) {
            masques_->deplacer(p);
        } else if (modeCorrecteurActif_ && traitCorrecteurEnCours_) {
            QPointF q;
            if (healTargetRect().isEmpty() || !pointCorrecteurDepuisEcran(p, &q)) return;
            if (!traitCorrecteur_.isEmpty() && distance(p, pointEcranDepuisCorrecteur(traitCorrecteur_.last())) < 4.0)
                return;
            traitCorrecteur_.append(q);
        } else if (modeCorrecteurActif_ && partieCorrecteur_ != 0 && !remplissage_->actif()) {
            dragHealTo(p);
        } else if (remplissage_->actif()) {
            remplissage_->survoler(p);
        } else {
            traite = false;
        }
        if (traite) {
            update();
            return;
        }
    }
    if (annotationEnTrace_ && !traitAnnotationEnCours_.isEmpty()) {
        const QRect cible = annotTargetRect();
        if (cible.width() > 0 && cible.height() > 0) {
            const QPointF& d = traitAnnotationEnCours_.last();
            const QPointF dernierEcran(cible.left() + d.x() * cible.width(), cible.top() + d.y() * cible.height());
            if (distance(p, dernierEcran) >= 3.0) {
                traitAnnotationEnCours_.append(QPointF(std::clamp((p.x() - cible.left()) / cible.width(), 0.0, 1.0),
                                                       std::clamp((p.y() - cible.top()) / cible.height(), 0.0, 1.0)));
                update();
            }
        }
        return;
    }
    if (toile_.panEnCours()) {
        deplacerPan(p.toPoint());
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void DevelopView::mouseReleaseEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    const bool gauche = e->button() == Qt::LeftButton;
    if (toile_.appuiSurcouche()) {
        if (e->buttons() == Qt::NoButton) toile_.poserAppuiSurcouche(false);
        e->ignore();
        return;
    }
    if (outilCibleGlisse_ && gauche) {
        outilCibleGlisse_ = false;
        targetToolRelease();
        return;
    }
    if (modeRecadrage_) {
        if (regleEnTrace_ && gauche) {
            regleEnTrace_ = false;
            regleArmee_ = false;
            applyRulerSegment(debutRegle_, finRegle_);
            if (auto* b = findChild<QAbstractButton*>(QStringLiteral("cropRulerBtn")); b != nullptr) b->setChecked(false);
            setCursor(Qt::ArrowCursor);
            update();
            return;
        }
        if (guideEnCreation_ && gauche) {
            guideEnCreation_ = false;
            ajouterGuideUpright(debutRegle_, finRegle_);
            update();
            return;
        }
        if (guideDeplace_ >= 0 && gauche) {
            guideDeplace_ = -1;
            recalculerUprightGuide(true);
            update();
            return;
        }
        if (partieRecadrage_ != 0) {
            partieRecadrage_ = 0;
            limiterCadreSiDemande();
            if (photo_) {
                if (minuteurRedressement_ != nullptr) minuteurRedressement_->stop();
                if (!(brouillonGeometrie_ == params_.geometry)) {
                    params_.geometry = brouillonGeometrie_;
                    onParamsCommitted(tr("Recadrage"));
                }
            }
            scheduleRender();
            update();
            return;
        }
    }
    if (gauche && masques_->relacherDegrade(p)) return;
    if (gauche && masques_->relacherPoseCourte(p)) {
        update();
        return;
    }
    if (!modeRecadrage_) {
        bool traite = false;
        if (masques_->relacher(p)) {
            onParamsCommitted(tr("Masque"));
            pulseMaskField();
            traite = true;
        } else if (remplissage_->relacher()) {
            traite = true;
        } else if (traitCorrecteurEnCours_) {
            traitCorrecteurEnCours_ = false;
            const QList<QPointF> points = std::exchange(traitCorrecteur_, {});
            if (points.size() > 2)
                addHealStroke(points);
            else if (!points.isEmpty())
                addHealSpot(points.first());
            traite = true;
        } else if (partieCorrecteur_ != 0) {
            partieCorrecteur_ = 0;
            onParamsCommitted(tr("Correcteur"));
            traite = true;
        }
        if (traite) {
            update();
            return;
        }
    }
    if (annotationEnTrace_ && gauche) {
        annotationEnTrace_ = false;
        if (!traitAnnotationEnCours_.isEmpty()) {
            calqueAnnotation_.append(traitAnnotationEnCours_);
            saveAnnotations();
        }
        traitAnnotationEnCours_.clear();
        update();
        return;
    }
    if (toile_.panEnCours() && (gauche || e->button() == Qt::MiddleButton)) {
        toile_.arreterPan();
        curseurRepos();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void DevelopView::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    if (appuiSurSurcouche(p)) {
        toile_.poserAppuiSurcouche(true);
        e->ignore();
        return;
    }
    const bool outil = modeRecadrage_ || modeCorrecteurActif_ || masques_->modeActif() || modeAnnotationActif_ ||
                       pipetteBlancsArmee_ || pipetteCibleeArmee_ || pipetteHarmonisationArmee_ ||
                       pipetteNegatifArmee_ || outilCible_ != 0;
    if (!outil && e->button() == Qt::LeftButton && imageZone().contains(p.toPoint())) {
        if (zoomActive())
            setZoom(0, nullptr);
        else
            setZoom(1, &p);
        e->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(e);
}

// ---- Wheel and pinch

void DevelopView::wheelEvent(QWheelEvent* e) {
    const QPointF p = e->position();
    if (!imageZone().contains(p.toPoint()) || pointeurSurPanneau(p)) {
        e->ignore();
        return;
    }
    const bool alt = e->modifiers() & Qt::AltModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // X11 and Wayland turn a vertical wheel into a horizontal one under Alt.
    int angle = e->angleDelta().y();
    if (angle == 0 && alt) angle = e->angleDelta().x();
    int pixels = e->pixelDelta().y();
    if (pixels == 0 && alt) pixels = e->pixelDelta().x();
    const int sens = (angle != 0 ? angle : pixels) > 0 ? 1 : -1;

    if (modeRecadrage_) {
        if (angle == 0 && pixels == 0) {
            e->ignore();
            return;
        }
        const double pas = alt ? 0.05 : 0.25;
        brouillonGeometrie_.angleDeg = std::clamp(brouillonGeometrie_.angleDeg + sens * pas, -45.0, 45.0);
        limiterCadreSiDemande();
        scheduleRender();
        scheduleDragPreview();
        if (minuteurRedressement_ == nullptr) {
            minuteurRedressement_ = new QTimer(this);
            minuteurRedressement_->setSingleShot(true);
            minuteurRedressement_->setInterval(600);
            connect(minuteurRedressement_, &QTimer::timeout, this, [this] {
                if (!modeRecadrage_ || !photo_ || brouillonGeometrie_.angleDeg == params_.geometry.angleDeg) return;
                params_.geometry.angleDeg = brouillonGeometrie_.angleDeg;
                onParamsCommitted(tr("Redressement"));
            });
        }
        minuteurRedressement_->start();
        update();
        e->accept();
        return;
    }
    if (remplissage_->actif() && !ctrl) {
        genFillMolette(sens > 0 ? 1 : -1);
        e->accept();
        return;
    }
    if (modeCorrecteurActif_ && !ctrl) {
        const double pas = (alt ? 0.001 : 0.006) * sens;
        if (healSelectionne_ >= 0 && healSelectionne_ < int(params_.heals.size())) {
            auto& spot = params_.heals[size_t(healSelectionne_)];
            spot.radius = std::clamp(spot.radius + pas, 0.001, 0.25);
            syncHealControls();
            scheduleRender();
            scheduleDragPreview();
            onParamsCommitted(tr("Correcteur"));
        } else {
            auto* curseur = findChild<QAbstractSlider*>(QStringLiteral("healSizeSlider"));
            const double taille = curseur != nullptr ? curseur->value() / 100.0 : tailleCorrecteur_;
            tailleCorrecteur_ = std::clamp(taille + pas, 0.001, 0.25);
            if (curseur != nullptr) {
                synchronisationControles_ = true;
                curseur->setValue(int(std::lround(tailleCorrecteur_ * 100.0)));
                synchronisationControles_ = false;
            }
        }
        update();
        e->accept();
        return;
    }
    if (masques_->modeActif() && !ctrl) {
        auto* curseur = findChild<QAbstractSlider*>(QStringLiteral("maskBrushSizeSlider"));
        if (curseur != nullptr && curseur->isVisible()) {
            const double pas = alt ? 0.5 : 1.5;
            synchronisationControles_ = true;
            curseur->setValue(int(std::lround(std::clamp(curseur->value() + sens * pas, 1.0, 40.0))));
            synchronisationControles_ = false;
            update();
            e->accept();
            return;
        }
    }
    double pas = angle / 120.0;
    if (pas == 0.0) pas = pixels / 50.0;
    if (pas == 0.0) {
        e->ignore();
        return;
    }
    setZoomContinuous(baseZoom() * std::pow(1.18, pas), &p);
    e->accept();
}

bool DevelopView::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::NativeGesture: {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() != Qt::ZoomNativeGesture) break;
        const QPointF p = g->position();
        if (!modeRecadrage_ && !pointeurSurPanneau(p)) setZoomContinuous(baseZoom() * (1.0 + g->value()), &p);
        e->accept();
        return true;
    }
    case QEvent::ShortcutOverride: {
        // The generative fill's key reaches the view before a window shortcut.
        auto* k = static_cast<QKeyEvent*>(e);
        const QAction* remplissage = findChild<QAction*>(QStringLiteral("developpement.remplissage-generatif"));
        const QKeySequence touche = remplissage != nullptr ? remplissage->shortcut() : QKeySequence(Qt::Key_N);
        if (!touche.isEmpty() && touche.count() == 1 &&
            touche[0] == QKeyCombination(k->modifiers() & ~Qt::KeypadModifier, Qt::Key(k->key()))) {
            e->accept();
            return true;
        }
        break;
    }
    case QEvent::ToolTip:
        if (QToolTip::isVisible()) QToolTip::hideText();
        e->accept();
        return true;
    case QEvent::Leave:
        masquerLoupeImage();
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
    if (objet == disposition_->barreOutils && disposition_->barreOutils != nullptr &&
        (t == QEvent::LayoutRequest || t == QEvent::FontChange || t == QEvent::StyleChange || t == QEvent::Show)) {
        QTimer::singleShot(0, this, &DevelopView::alignerPanneauImage);
    } else if (objet == disposition_->colonnePresets && disposition_->colonnePresets != nullptr) {
        if (t == QEvent::DragEnter || t == QEvent::DragMove) {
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
            if (!chemins.isEmpty()) {
                importerFichiersPresets(chemins);
                d->acceptProposedAction();
            }
        }
    } else if (objet == disposition_->panneauFilmstrip && disposition_->panneauFilmstrip != nullptr &&
               (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)) {
        relayerZoneImage();
    }
    return QWidget::eventFilter(objet, e);
}

// ---- Keys

namespace {

// Set while a key runs a command: the commands run from elsewhere (the
// palette) only while the view is shown.
const char* const kParClavier = "arlCommandeParClavier";

}  // namespace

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
        connect(a, &QAction::triggered, this, [this, faire = std::move(faire)] {
            if (modeRecadrage_ || (!isVisible() && !property(kParClavier).toBool())) return;
            faire();
        });
        faites << a;
    };
    commande("zoom", tr("Zoom ajusté / 100 %"), QKeySequence(Qt::Key_Z), [this] { setZoom(zoomActive() ? 0 : 1, nullptr); });
    commande("zoom-avant", tr("Zoom avant"), QKeySequence(Qt::Key_Plus), [this] { setZoom(toile_.niveauZoom() + 1, nullptr); });
    commande("zoom-arriere", tr("Zoom arrière"), QKeySequence(Qt::Key_Minus),
             [this] { setZoom(toile_.niveauZoom() - 1, nullptr); });
    commande("avant-apres", tr("Avant / après"), QKeySequence(Qt::Key_B), [this] { basculerAvantApres(); });
    commande("avant-apres-cote-a-cote", tr("Avant / après côte à côte"), QKeySequence(Qt::Key_Y),
             [this] { setBeforeSplit(modeAvantApres_ == 1 ? 0 : 1); });
    commande("avant-apres-dessus-dessous", tr("Avant / après dessus-dessous"), QKeySequence(Qt::SHIFT | Qt::Key_Y),
             [this] { setBeforeSplit(modeAvantApres_ == 2 ? 0 : 2); });
    commande("annotations", tr("Annotations"), QKeySequence(Qt::Key_A), [this] {
        if (modeAnnotationActif_) {
            leaveAnnotMode(true);
        } else {
            onToolRailSelected(QStringLiteral("export"));
            if (!modeAnnotationActif_) enterAnnotMode();
        }
    });
    commande("bandeau", tr("Afficher ou masquer le bandeau"), QKeySequence(Qt::Key_F), [this] { toggleFilmstrip(); });
    commande("retour-grille", tr("Retour à la grille"), QKeySequence(Qt::Key_G), [this] { emit backRequested(); });
    commande("correcteur", tr("Correcteur"), QKeySequence(Qt::Key_H), [this] {
        if (modeCorrecteurActif_)
            leaveHealMode();
        else if (remplissage_->actif())
            toggleGenFillMode();
        else
            ouvrirCorrecteur();
    });
    commande("remplissage-generatif", tr("Remplissage génératif"), QKeySequence(Qt::Key_N), [this] { toggleGenFillMode(); });
    commande("ecretage", tr("Montrer l'écrêtage"), QKeySequence(Qt::Key_J), [this] { toggleClipping(); });
    commande("masques", tr("Mode masques"), QKeySequence(Qt::Key_K), [this] { toggleMaskMode(); });
    commande("recadrage", tr("Recadrer"), QKeySequence(Qt::Key_R), [this] { enterCropMode(); });
    commande("superposition-masque", tr("Superposition du masque"), QKeySequence(Qt::Key_V), [this] {
        if (masques_->basculerSuperposition()) {
            if (auto* c = findChild<QAbstractButton*>(QStringLiteral("maskOverlayToggle")); c != nullptr) {
                const QSignalBlocker bloque(c);
                c->setChecked(masques_->superposition());
            }
            update();
        }
    });
    commande("pipette-blancs", tr("Pipette de balance des blancs"), QKeySequence(Qt::Key_W), [this] { toggleWbPicker(); });
    commande("photo-precedente", tr("Photo précédente"), QKeySequence(Qt::Key_Left), [this] { emit photoChangeRequested(-1); });
    commande("photo-suivante", tr("Photo suivante"), QKeySequence(Qt::Key_Right), [this] { emit photoChangeRequested(1); });
    return faites;
}

void DevelopView::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // Ctrl, Alt and Meta combinations belong to the window's shortcuts.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        if (!modeRecadrage_ && e->matches(QKeySequence::ZoomIn)) {
            setZoom(toile_.niveauZoom() + 1, nullptr);
            return;
        }
        if (!modeRecadrage_ && e->matches(QKeySequence::ZoomOut)) {
            setZoom(toile_.niveauZoom() - 1, nullptr);
            return;
        }
        QWidget::keyPressEvent(e);
        return;
    }
    const int k = e->key();
    if (modeRecadrage_) {
        switch (k) {
        case Qt::Key_M:
            if (pivotMiroirDisponible()) flipCropAxis(shift);
            return;
        case Qt::Key_O:
            cycleCropOverlay();
            return;
        case Qt::Key_X:
            cyclerFormatRecadrage();
            return;
        case Qt::Key_BracketLeft:
        case Qt::Key_BracketRight:
            if (pivotMiroirDisponible()) rotateCrop(k == Qt::Key_BracketLeft ? -1 : 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            leaveCropMode(true);
            update();
            return;
        case Qt::Key_Escape:
            if (outilGuides_ || guideEnCreation_) {
                outilGuides_ = guideEnCreation_ = false;
                guideDeplace_ = -1;
                guideSurvole_ = -1;
                setCursor(Qt::ArrowCursor);
            } else if (regleArmee_ || regleEnTrace_) {
                regleArmee_ = regleEnTrace_ = false;
                if (auto* b = findChild<QAbstractButton*>(QStringLiteral("cropRulerBtn")); b != nullptr)
                    b->setChecked(false);
                setCursor(Qt::ArrowCursor);
            } else {
                leaveCropMode(false);
            }
            update();
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            if (outilGuides_ && guideSurvole_ >= 0) {
                if (guideSurvole_ < int(brouillonGeometrie_.guides.size()))
                    brouillonGeometrie_.guides.erase(brouillonGeometrie_.guides.begin() + guideSurvole_);
                guideSurvole_ = -1;
                recalculerUprightGuide(true);
                update();
                return;
            }
            if (k == Qt::Key_Backspace) {
                reinitialiserGeometrie();
                return;
            }
            break;  // Delete outside the guides: as outside crop mode
        default:
            QWidget::keyPressEvent(e);
            return;
        }
    }
    // The commands, by their current keys: the exact combination first,
    // then without Shift (Shift+F still shows the filmstrip).
    {
        const QList<QAction*> commandes = commandesClavier();
        const QKeyCombination exacte(mods, Qt::Key(k));
        const QKeyCombination sansMaj(mods & ~Qt::ShiftModifier, Qt::Key(k));
        for (const QKeyCombination& touche : {exacte, sansMaj}) {
            for (QAction* a : commandes) {
                const QKeySequence s = a->shortcut();
                if (s.count() != 1 || s[0] != touche) continue;
                setProperty(kParClavier, true);
                a->trigger();
                setProperty(kParClavier, false);
                return;
            }
            if (!shift) break;
        }
    }
    switch (k) {
    // Second keys of the zoom and before/after commands.
    case Qt::Key_Space:
        setZoom(zoomActive() ? 0 : 1, nullptr);
        return;
    case Qt::Key_Equal:
        setZoom(toile_.niveauZoom() + 1, nullptr);
        return;
    case Qt::Key_Underscore:
        setZoom(toile_.niveauZoom() - 1, nullptr);
        return;
    case Qt::Key_Backslash:
    case Qt::Key_Colon:
        basculerAvantApres();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (remplissage_->actif() && genFillMasquePeint()) {
            genFillEffacerMasque();
            return;
        }
        if (modeCorrecteurActif_ && healSelectionne_ >= 0) {
            deleteSelectedHeal();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (masques_->tirageEnCours() || degradeArmeEffectif()) {
            annulerTirageDegrade(false);
            announceCursorTool();
        } else if (outilCible_ != 0) {
            armTargetTool(outilCible_);
        } else if (pipetteCibleeArmee_) {
            toggleTargetedPicker();
        } else if (pipetteHarmonisationArmee_) {
            toggleNormalizePicker();
        } else if (pipetteNegatifArmee_) {
            toggleNegativePicker();
        } else if (pipetteBlancsArmee_) {
            toggleWbPicker();
        } else if (masques_->pointageActif()) {
            annulerPointageMasque();
        } else if (selectionsIA_->designationArmee()) {
            desarmerSegDesignation();
            announceCursorTool();
            update();
        } else if (remplissage_->actif()) {
            if (genFillCalculVisible())
                genFillAnnuler();
            else if (genFillMasquePeint())
                genFillEffacerMasque();
            else {
                leaveGenFillMode();
                selectToolUi(QStringLiteral("edit"));
            }
        } else if (modeCorrecteurActif_) {
            leaveHealMode();
        } else if (masques_->modeActif()) {
            leaveMaskMode();
        } else if (modeAnnotationActif_) {
            leaveAnnotMode(true);
        } else {
            emit backRequested();
        }
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace vantorel
