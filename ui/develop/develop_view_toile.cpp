// The develop view's own canvas duties: the layout of the tool bar, presets
// column and panel around the image zone, the relay of final status texts,
// render refusals, the glass spacing re-applied on an appearance change and
// the stacking of the overlays that float over the canvas.

#include "ui/develop/develop_view.h"
#include "ui/develop/bandeau_apercu_dynamique.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/develop/toile_textes.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "engine/ops/geometry/geometry.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "presets/rgb_diagnostics.h"
#include "ui/shell/widgets/barres_progression.h"
#include <QAbstractButton>
#include <QProgressBar>
#include <chrono>

namespace vantorel {

namespace {

// A descendant's rectangle in the view's coordinates; its own geometry when
// it is not a descendant.
QRect rectDans(const QWidget* vue, const QWidget* w) {
    if (w->parentWidget() == vue || !vue->isAncestorOf(w)) return w->geometry();
    return QRect(w->mapTo(vue, QPoint(0, 0)), w->size());
}

} // namespace

void DevelopView::alignerPanneauImage() {
    const DispositionDeveloppement& dispo = *disposition_;
    if (!dispo.panneauDev || !dispo.hotePanneau || !dispo.rangeeHaut) return;
    bool change = false;
    const bool verre = verreflottant::actif();
    const int h =
        dispo.barreOutils ? std::max(dispo.barreOutils->minimumHeight(), dispo.barreOutils->sizeHint().height()) : 0;

    const QMargins marges = verre ? QMargins(0, 0, 0, 6) : QMargins(12, dispo.barreOutils ? 0 : 5, 12, 7);
    if (dispo.rangeeHaut->contentsMargins() != marges) {
        dispo.rangeeHaut->setContentsMargins(marges);
        dispo.rangeeHaut->activate();
        change = true;
    }
    if (dispo.panneauDev->geometry() != dispo.hotePanneau->contentsRect()) {
        dispo.panneauDev->setGeometry(dispo.hotePanneau->contentsRect());
        change = true;
    }
    const bool presets = dispo.colonnePresets && dispo.hotePresets && !dispo.hotePresets->isHidden();

    if (dispo.barreOutils) {
        int l = 0, t = 0;
        if (layout()) {
            l = layout()->contentsMargins().left();
            t = layout()->contentsMargins().top();
        }
        const int borneDroite = rectDans(this, dispo.hotePanneau).left();
        if (QLayout* lb = dispo.barreOutils->layout()) {
            QMargins m = lb->contentsMargins();
            const bool decalee = dispo.barreOutils->property("verreDecalee").toBool();
            if (!decalee) dispo.barreOutils->setProperty("reserveGauche", m.left());
            if (presets) {
                const QRect hp = rectDans(this, dispo.hotePresets);
                l = hp.left() + hp.width() + 3;
                m.setLeft(6);
            } else if (decalee) {
                m.setLeft(dispo.barreOutils->property("reserveGauche").toInt());
            }
            dispo.barreOutils->setProperty("verreDecalee", presets);
            // Keep the tool bar's content clear of the window's title-bar buttons.
            QWidget* fenetre = window();
            if (fenetre && fenetre->windowHandle()) {
                const double feux = reglages::bordDroitFeux(fenetre->windowHandle());
                if (feux > 0.0) {
                    const int xBarre = dispo.barreOutils->mapTo(fenetre, QPoint(0, 0)).x();
                    m.setLeft(std::max(m.left(), int(std::ceil(feux)) - xBarre + 12));
                }
            }
            if (lb->contentsMargins() != m) {
                lb->setContentsMargins(m);
                change = true;
            }
        }
        const QRect g(l, t, std::max(borneDroite - l, 0), h);
        if (dispo.barreOutils->geometry() != g) {
            dispo.barreOutils->setGeometry(g);
            change = true;
        }
    }

    if (dispo.colonnePresets && dispo.hotePresets) {
        const int t = presets ? 0 : (h > 0 ? h + 5 : 0);
        if (QLayout* lh = dispo.hotePresets->layout(); lh && lh->contentsMargins() != QMargins(0, t, 0, 0)) {
            lh->setContentsMargins(0, t, 0, 0);
            change = true;
        }
        const QRect c = dispo.hotePresets->contentsRect().adjusted(0, t, 0, 0);
        if (dispo.colonnePresets->geometry() != c) {
            dispo.colonnePresets->setGeometry(c);
            change = true;
        }
    }

    chargement_.placerIndicateur();
    placerBandeauApercuDynamique(disposition_->bandeauProxy, zoom_.imageZone());
    ordonnerSurcouches();

    const QRect zone = zoom_.imageZone();
    if (change || zone != toile_.placementPanneau()) {
        toile_.poserPlacementPanneau(zone);
        emit zoneImageChangee();
        update();
    }
}

void DevelopView::relayerZoneImage() {
    if (zoom_.zoomActive()) zoom_.clampFocus();
    placerBandeauApercuDynamique(disposition_->bandeauProxy, zoom_.imageZone());
    alignerPanneauImage();
    zoom_.synchroniserCurseurZoom();
    if (epreuvage_ != nullptr) epreuvage_->placerDansZone();
    update();
}

} // namespace vantorel

namespace vantorel {


// ==== The relay of final status texts and render refusals.

void DevelopView::relayerStatut() {
    if (rendus_->messageRendu() == toile_.dernierStatutRelaye()) return;
    toile_.poserDernierStatutRelaye(rendus_->messageRendu());
    if (rendus_->messageRendu().isEmpty() || rendus_->messageRendu().endsWith(QStringLiteral("…"))) return;
    const QString texte = rendus_->messageRendu();
    QTimer::singleShot(0, this, [this, texte] { emit messageModeAuto(texte); });
}

void DevelopView::afficherRefusRendu(const std::string& raison) {
    rendus_->refuser();
    apercusIA_->annulerApercus();

    avantApres_->poserImage(QImage());
    toile_.effacerPleineRes();
    toile_.effacerTuile();
    toile_.invaliderPleineRes();
    avantApres_->poserActif(false);

    rendus_->messageRendu() = tr("Rendu indisponible\u00a0: %1").arg(QString::fromStdString(presets::localiserDiagnosticRgb(raison)));
    emit displayImageChanged(QImage());
    update();
}

// ---- Floating glass and the overlays' stacking

void DevelopView::actualiserVerre() {
    const DispositionDeveloppement& dispo = *disposition_;
    const bool g = verreflottant::actif();
    if (auto* onglet = findChild<QWidget*>(QStringLiteral("ongletStandard")); onglet && onglet->layout())
        onglet->layout()->setSpacing(g ? 6 : 0);
    if (auto* page = findChild<QWidget*>(QStringLiteral("devPageEdition")); page && page->layout())
        page->layout()->setSpacing(g ? 6 : 10);
    if (dispo.panneauFilmstrip != nullptr && dispo.panneauFilmstrip->layout() != nullptr) {
        const QMargins marges = g                                 ? QMargins(10, 2, 10, 1)
                                : dispo.barreFilmstrip != nullptr ? QMargins(12, 2, 12, 0)
                                                                  : QMargins(12, 2, 12, 4);
        dispo.panneauFilmstrip->layout()->setContentsMargins(marges);
    }
    if (dispo.basculeFilmstrip != nullptr) {
        dispo.basculeFilmstrip->setFixedSize(44, g ? 7 : 14);
        poserFlecheBandeau(filmstripVisible());
    }
    toile_.poserCleSceneVerre(QString());
    if (!g) {
        toile_.poserSceneVerre(QImage());
        verreflottant::publierScene(nullptr, nullptr);
    }
    relayerZoneImage();
    update();
}

void DevelopView::ordonnerSurcouches() {
    const QList<QWidget*> surcouches = {disposition_->barreOutils, disposition_->boutonEpreuvage, chargement_.indicateur()};
    // Children are listed from the bottom of the stack to its top.
    int attendue = 0;
    bool correct = true;
    bool surcoucheVue = false;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w == nullptr || w->isWindow()) continue;
        const int rang = int(surcouches.indexOf(w));
        if (rang < 0) {
            if (surcoucheVue) {
                correct = false;
                break;
            }
            continue;
        }
        surcoucheVue = true;
        if (rang < attendue) {
            correct = false;
            break;
        }
        attendue = rang + 1;
    }
    if (correct) return;
    for (QWidget* w : surcouches)
        if (w != nullptr) w->raise();
}

} // namespace vantorel
