// The develop view's own canvas duties: the layout of the tool bar, presets
// column and panel around the image zone, the relay of final status texts,
// render refusals, the glass spacing re-applied on an appearance change and
// the stacking of the overlays that float over the canvas.
//
// Renders: the scheduler's answers wired to the canvas, the panels and the
// loading indicator. What to render and which result reaches the screen is
// the render scheduler's.

#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_assemblage.h"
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
#include <utility>
#include "catalog/catalog.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/diagnostics_rendu.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/sorties_edr.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/library/preview_pyramid.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"

namespace vantorel {

namespace {

// A descendant's rectangle in the view's coordinates; its own geometry when
// it is not a descendant.
QRect rectDans(const QWidget* vue, const QWidget* w) {
    // A direct child's geometry is already in the view's coordinates, so only deeper descendants
    // need mapping. mapTo() requires the view to be an ancestor, hence the isAncestorOf() test
    // first.
    if (w->parentWidget() == vue || !vue->isAncestorOf(w)) return w->geometry();
    return QRect(w->mapTo(vue, QPoint(0, 0)), w->size());
}

} // namespace

// Positions the panel, the tool bar and the presets column by hand against their host widgets,
// then the overlays. Each margin or rectangle is written only when it differs, and the local flag
// remembers whether one did, so a pass over a settled layout emits no signal. Does nothing until
// the panel, its host and the top row all exist.
void DevelopView::alignerPanneauImage() {
    const DispositionDeveloppement& dispo = *disposition_;
    if (!dispo.panneauDev || !dispo.hotePanneau || !dispo.rangeeHaut) return;
    bool change = false;
    const bool verre = verreflottant::actif();
    // The larger of the minimum and hinted heights, or 0 without a tool bar, in which case the
    // presets column gets no top offset below.
    const int h =
        dispo.barreOutils ? std::max(dispo.barreOutils->minimumHeight(), dispo.barreOutils->sizeHint().height()) : 0;

    // With glass only the bottom margin remains. Otherwise the sides take 12, and the top takes 5
    // only when no tool bar is there.
    const QMargins marges = verre ? QMargins(0, 0, 0, 6) : QMargins(12, dispo.barreOutils ? 0 : 5, 12, 7);
    if (dispo.rangeeHaut->contentsMargins() != marges) {
        dispo.rangeeHaut->setContentsMargins(marges);
        // Applies the new margins at once instead of at the next layout pass, because host
        // rectangles are read later in this same call.
        dispo.rangeeHaut->activate();
        change = true;
    }
    if (dispo.panneauDev->geometry() != dispo.hotePanneau->contentsRect()) {
        dispo.panneauDev->setGeometry(dispo.hotePanneau->contentsRect());
        change = true;
    }
    // isHidden() tests the host itself, so hiding one of its parents does not make the column
    // count as absent, as isVisible() would.
    const bool presets = dispo.colonnePresets && dispo.hotePresets && !dispo.hotePresets->isHidden();

    if (dispo.barreOutils) {
        int l = 0, t = 0;
        if (layout()) {
            l = layout()->contentsMargins().left();
            t = layout()->contentsMargins().top();
        }
        // The bar stops where the panel's host begins; the host may be nested, so its rectangle is
        // first brought into the view's coordinates.
        const int borneDroite = rectDans(this, dispo.hotePanneau).left();
        if (QLayout* lb = dispo.barreOutils->layout()) {
            QMargins m = lb->contentsMargins();
            const bool decalee = dispo.barreOutils->property("verreDecalee").toBool();
            // The left margin is saved only while the bar is not shifted. Otherwise the 6 set for
            // the shifted state would be saved as the margin to restore.
            if (!decalee) dispo.barreOutils->setProperty("reserveGauche", m.left());
            if (presets) {
                const QRect hp = rectDans(this, dispo.hotePresets);
                // The bar starts 3 pixels after the presets host: a host at x = 0 and 240 wide
                // puts it at x = 243.
                l = hp.left() + hp.width() + 3;
                m.setLeft(6);
            } else if (decalee) {
                // The presets have just gone away, so the margin saved before the shift comes
                // back.
                m.setLeft(dispo.barreOutils->property("reserveGauche").toInt());
            }
            // Written after the old value has been read, so the next pass can tell whether this
            // one left the bar shifted.
            dispo.barreOutils->setProperty("verreDecalee", presets);
            // Keep the tool bar's content clear of the window's title-bar buttons.
            QWidget* fenetre = window();
            // windowHandle() is null until the native window exists; the margin is then left as
            // computed above.
            if (fenetre && fenetre->windowHandle()) {
                const double feux = reglages::bordDroitFeux(fenetre->windowHandle());
                if (feux > 0.0) {
                    const int xBarre = dispo.barreOutils->mapTo(fenetre, QPoint(0, 0)).x();
                    // Both positions are in window coordinates. With a right edge of 70.2 and the
                    // bar at x = 0, the margin becomes at least 71 - 0 + 12 = 83. With the bar at
                    // x = 243 the result is -160, and max() keeps the existing margin.
                    m.setLeft(std::max(m.left(), int(std::ceil(feux)) - xBarre + 12));
                }
            }
            if (lb->contentsMargins() != m) {
                lb->setContentsMargins(m);
                change = true;
            }
        }
        // The width is held at 0 when the panel's host starts to the left of the bar.
        const QRect g(l, t, std::max(borneDroite - l, 0), h);
        if (dispo.barreOutils->geometry() != g) {
            dispo.barreOutils->setGeometry(g);
            change = true;
        }
    }

    if (dispo.colonnePresets && dispo.hotePresets) {
        // Visible presets have the bar beside them and need no offset. Otherwise the top is kept
        // below the bar: a height of 40 gives 45.
        const int t = presets ? 0 : (h > 0 ? h + 5 : 0);
        if (QLayout* lh = dispo.hotePresets->layout(); lh && lh->contentsMargins() != QMargins(0, t, 0, 0)) {
            lh->setContentsMargins(0, t, 0, 0);
            change = true;
        }
        // contentsRect() leaves out the widget's own margins but not those of its layout, so the
        // offset has to be taken off here as well.
        const QRect c = dispo.hotePresets->contentsRect().adjusted(0, t, 0, 0);
        if (dispo.colonnePresets->geometry() != c) {
            dispo.colonnePresets->setGeometry(c);
            change = true;
        }
    }

    // The overlays are placed and their stacking checked on each pass that gets here, even when no
    // geometry changed.
    chargement_.placerIndicateur();
    placerBandeauApercuDynamique(disposition_->bandeauProxy, zoom_.imageZone());
    ordonnerSurcouches();

    const QRect zone = zoom_.imageZone();
    // The zone can move without a change above, so it is also compared with the last one
    // announced. The new zone is stored before the signal goes out, so a slot that leads back here
    // finds it already current.
    if (change || zone != toile_.placementPanneau()) {
        toile_.poserPlacementPanneau(zone);
        emit zoneImageChangee();
        update();
    }
}

void DevelopView::relayerZoneImage() {
    // The focus point is brought back within bounds first, as a new zone size can change what is
    // reachable; unzoomed, there is nothing to bound.
    if (zoom_.zoomActive()) zoom_.clampFocus();
    // alignerPanneauImage() places this banner too, but returns early while the panel widgets are
    // missing. Placing it here covers that case.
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
    // A text is relayed once: later calls with the same message stop here.
    if (rendus_->messageRendu() == toile_.dernierStatutRelaye()) return;
    toile_.poserDernierStatutRelaye(rendus_->messageRendu());
    // Empty texts and those ending in an ellipsis are remembered but not emitted. A final text
    // that returns after a progress text therefore differs from the last one remembered and is
    // emitted again.
    if (rendus_->messageRendu().isEmpty() || rendus_->messageRendu().endsWith(QStringLiteral("…"))) return;
    const QString texte = rendus_->messageRendu();
    // The signal leaves from the event loop, once the current call has finished, with a copy of
    // the text because the message may have changed by then. Using the view as context cancels the
    // emission if the view is destroyed first.
    QTimer::singleShot(0, this, [this, texte] { emit messageModeAuto(texte); });
}

// Replaces the picture with an error text. The AI previews, the "before" picture, the
// full-resolution result and the tile are all withdrawn along with the render, so that no earlier
// picture stays up beside the refusal.
void DevelopView::afficherRefusRendu(const std::string& raison) {
    rendus_->refuser();
    apercusIA_->annulerApercus();

    avantApres_->poserImage(QImage());
    toile_.effacerPleineRes();
    toile_.effacerTuile();
    toile_.invaliderPleineRes();
    avantApres_->poserActif(false);

    // messageRendu() returns a reference that can be assigned. The reason goes through the
    // diagnostic translation before it is inserted in the sentence.
    rendus_->messageRendu() = tr("Rendu indisponible\u00a0: %1").arg(QString::fromStdString(presets::localiserDiagnosticRgb(raison)));
    // A null image tells listeners that no picture is displayed any more.
    emit displayImageChanged(QImage());
    update();
}

// ---- Floating glass and the overlays' stacking

void DevelopView::actualiserVerre() {
    const DispositionDeveloppement& dispo = *disposition_;
    const bool g = verreflottant::actif();
    // These containers are found by object name. Renaming one raises no error; its spacing simply
    // stops following the appearance.
    if (auto* onglet = findChild<QWidget*>(QStringLiteral("ongletStandard")); onglet && onglet->layout())
        onglet->layout()->setSpacing(g ? 6 : 0);
    if (auto* page = findChild<QWidget*>(QStringLiteral("devPageEdition")); page && page->layout())
        page->layout()->setSpacing(g ? 6 : 10);
    if (dispo.panneauFilmstrip != nullptr && dispo.panneauFilmstrip->layout() != nullptr) {
        // Three cases: glass, no glass with a filmstrip bar, and no glass without one. The last
        // two differ only in the bottom margin, 0 or 4.
        const QMargins marges = g                                 ? QMargins(10, 2, 10, 1)
                                : dispo.barreFilmstrip != nullptr ? QMargins(12, 2, 12, 0)
                                                                  : QMargins(12, 2, 12, 4);
        dispo.panneauFilmstrip->layout()->setContentsMargins(marges);
    }
    if (dispo.basculeFilmstrip != nullptr) {
        dispo.basculeFilmstrip->setFixedSize(44, g ? 7 : 14);
        // The arrow is set again for the current filmstrip state, after the button has taken its
        // new height.
        poserFlecheBandeau(filmstripVisible());
    }
    toile_.poserCleSceneVerre(QString());
    // Without glass the scene picture is emptied and null pointers are published in place of the
    // scene.
    if (!g) {
        toile_.poserSceneVerre(QImage());
        verreflottant::publierScene(nullptr, nullptr);
    }
    // Comes after the spacing changes, because the alignment it triggers reads the geometry those
    // changes affect.
    relayerZoneImage();
    update();
}

// Raises the overlays only when their order is wrong, since this runs on each alignment and
// needless raises would restack widgets every time. The order is right when the overlays present
// appear in list order with no ordinary child widget above one of them.
void DevelopView::ordonnerSurcouches() {
    // Listed from lowest to topmost. An entry may be null, and the raising loop skips it.
    const QList<QWidget*> surcouches = {disposition_->barreOutils, disposition_->boutonEpreuvage, chargement_.indicateur()};
    // Children are listed from the bottom of the stack to its top.
    int attendue = 0;
    bool correct = true;
    bool surcoucheVue = false;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Plain objects such as timers and layouts, and child widgets that are windows of their
        // own, take no part in the view's stacking.
        if (w == nullptr || w->isWindow()) continue;
        const int rang = int(surcouches.indexOf(w));
        if (rang < 0) {
            // An ordinary widget after an overlay in the list lies above it, so the order is
            // wrong.
            if (surcoucheVue) {
                correct = false;
                break;
            }
            continue;
        }
        surcoucheVue = true;
        // Ranks must increase, though gaps are allowed: 0 then 2 passes when rank 1 is absent,
        // while 2 then 0 fails because 3 was the lowest rank still expected.
        if (rang < attendue) {
            correct = false;
            break;
        }
        attendue = rang + 1;
    }
    if (correct) return;
    // Each raise() puts its widget on top, so going through the list in order leaves the last one
    // topmost.
    for (QWidget* w : surcouches)
        if (w != nullptr) w->raise();
}



// Gives the scheduler callbacks into the view, then connects its signals. The callbacks read the
// view when called, so the scheduler gets current values without being told of changes. They
// capture a bare pointer and must not run once the view is gone; the connections, which use the
// view as context, end with it.
void AssemblageVue::relierRendus(DevelopView* vue) {
    LiensRendu liens;
    liens.reglages = [vue] { return vue->effectiveRenderParams(); };
    liens.recadrage = [vue] { return vue->recadrage_->actif(); };
    liens.zoom = [vue] { return vue->zoom_.zoomActive(); };
    liens.facteurAjuste = [vue] { return vue->zoom_.fitFactor(); };
    liens.zoneAffichee = [vue] { return vue->zoom_.zoomDisplayRect(); };
    liens.zoneImage = [vue] { return QRectF(vue->zoom_.imageZone()); };
    liens.diagnostic = [vue] { return vue->diag_->actif(); };
    liens.ressources = [vue] { return vue->session_.ressourcesLiees(); };
    liens.edrActif = [vue] { return vue->aides_->edr().actif(); };
    liens.margeEdr = [vue] { return double(vue->aides_->edr().marge()); };
    liens.zoneLibre = [vue] { return vue->zoom_.zoneLibre(); };
    liens.echelleEcran = [vue] { return vue->devicePixelRatioF(); };
    // Returns null when there is no denoising preview. Otherwise the photo generation, refusal
    // epoch and effective parameters go along with the request, so the lookup is made for the
    // current state. The pointer passes no ownership.
    liens.substitutApercu = [vue]() -> const QImage* {
        if (!vue->apercusIA_->aUnApercuDebruitage()) return nullptr;
        return vue->apercusIA_->apercuDebruitagePour(vue->session_.photoGen(), vue->rendus_->epoqueRefus(), vue->effectiveRenderParams());
    };
    // The callbacks are moved away here, so all of them have to be set above this line.
    vue->rendus_->relier(&vue->session_, &vue->toile_, std::move(liens));

    // A gesture preview changes the canvas alone (the panels' glass keeps the
    // picture at rest): repainting the whole view would repaint every panel
    // over it. Crop mode paints its frame and handles beyond the canvas.
    const auto zoneApercuGeste = [vue] { return vue->recadrage_->actif() ? vue->rect() : vue->zoom_.imageZone(); };
    RenderScheduler* r = vue->rendus_.get();
    QObject::connect(r, &RenderScheduler::renduDemande, vue, [vue] {
        if (vue->diag_->actif()) vue->diag_->noterDemande(vue->rendus_->revisions().demandee);
    });
    QObject::connect(r, &RenderScheduler::renduRefuse, vue, &DevelopView::afficherRefusRendu);
    QObject::connect(r, &RenderScheduler::renduLance, vue, [vue] {
        if (vue->chargement_.indicateur() != nullptr) vue->chargement_.indicateur()->armerMinuteur();
    });
    QObject::connect(r, &RenderScheduler::pleineResInvalidee, vue, [vue] { vue->toile_.invaliderPleineRes(); });
    // A preview render came back: shown when it answers the latest request.
    QObject::connect(r, &RenderScheduler::apercuFini, vue, [vue](const SortieRendu& sortie, bool perimeVoie) {
        // Both values are read before the result is taken in, since that can change them. They are
        // compared at the end to decide how much to repaint.
        const bool statutAvant = vue->toile_.etapeStatutEnCours(vue->zoom_.zoomeAuDelaAjuste());
        const QString texteAvant = vue->toile_.texteChargement();
        const VerdictApercu v = vue->rendus_->prendreApercu(sortie, perimeVoie);
        if (v.rendu) {
            // The "before" picture is taken from a preview flagged as default, and only while it
            // is empty. A newly decoded base or a refusal empties it again. The loading zone is
            // refreshed from the event loop, after this handler.
            if (vue->avantApres_->image().isNull() && v.parDefaut) {
                vue->avantApres_->poserImage(v.image);
                QTimer::singleShot(0, vue, [vue] { vue->chargement_.majZone(); });
            }
            // A result can be valid without being the one to show; the panels, masks and signals
            // below follow only a displayed one.
            if (v.affiche) {
                if (v.renduMontre) vue->toile_.deposerMiniature(vue->rendus_->image(), v.reduite);
                if (vue->session_.ressourcesLiees()) vue->outil<OutilProfondeur>().majEtatFlouObjectif();
                emit vue->displayImageChanged(vue->rendus_->image());
                if (vue->disposition_->histogramme != nullptr) vue->disposition_->histogramme->setImage(vue->rendus_->image());
                // The masks are computed from the displayed picture, so a new picture means
                // computing again those that are switched on.
                if (vue->calques_->ecretageActif()) vue->aides_->lancerEcretage();
                if (vue->calques_->focusActif()) vue->aides_->lancerFocus();
                if (vue->recadrage_->actif()) vue->recadrage_->majRatioActuelLabel();
                vue->aides_->mettreAJourEdr();
                if (vue->calques_->defautsActifs() && vue->correcteur_->actif()) vue->correcteur_->defauts().lancer();
                vue->diag_->noterAffichee(vue->rendus_->revisions().affichee, "affinage demi-taille");
                Q_EMIT vue->affinageAffiche();
            }
        }
        // Has to run before apercuEnCours() is read below: if another preview follows, the loading
        // stage is left to that one.
        vue->rendus_->poursuivreApercu(v);
        if (!v.perime && vue->toile_.chargement() && !vue->rendus_->apercuEnCours()) {
            // With a picture on screen, track 0 moves to stage 8. With none on screen and none in
            // this result, it moves to stage 12. A stale result changes neither.
            if (!vue->rendus_->image().isNull()) {
                vue->toile_.chargement()->publier(0, 8);
                vue->chargement_.majZone();
            } else if (v.image.isNull()) {
                vue->chargement_.publier(0, 12);
            }
        }
        vue->terminerTransitionGeometrieSiPrete();
        // A render stopped on its way (no picture, no refusal) leaves the picture
        // as it was: at most the status bar over the canvas, which shows whether
        // a step is under way, is painted again.
        if (v.image.isNull() && v.erreur.empty() && !vue->rendus_->image().isNull() && vue->toile_.texteChargement() == texteAvant) {
            // Only a change in whether a step is under way needs the status bar painted again.
            if (vue->toile_.etapeStatutEnCours(vue->zoom_.zoomeAuDelaAjuste()) != statutAvant)
                vue->update(toile::barreStatut(vue->zoom_.imageZone()));
            return;
        }
        vue->update();
    });
    QObject::connect(r, &RenderScheduler::pleineResFinie, vue, &DevelopView::onFullRenderFinished);
    QObject::connect(r, &RenderScheduler::apercuRapidePret, vue, [vue] {
        vue->chargement_.majZone();
        vue->update();
    });
    QObject::connect(r, &RenderScheduler::tuileGestePrete, vue,
                     [vue, zoneApercuGeste](const QImage& image, const std::array<double, 4>& rect, quint64 revision, bool fidele) {
                vue->toile_.poserTuile(image, rect, revision, fidele);
                vue->update(zoneApercuGeste());
            });
    QObject::connect(r, &RenderScheduler::apercuGesteAffiche, vue, [vue, zoneApercuGeste] {
        vue->diag_->noterAffichee(vue->rendus_->revisions().affichee, "aperçu rapide");
        emit vue->displayImageChanged(vue->rendus_->image());
        if (vue->recadrage_->actif()) vue->recadrage_->majRatioActuelLabel();
        if (vue->disposition_->histogramme != nullptr) vue->disposition_->histogramme->setImage(vue->rendus_->image());
        vue->update(zoneApercuGeste());
    });
    QObject::connect(r, &RenderScheduler::maitreOublie, vue, [vue] {
        vue->toile_.oublierTuile();
        vue->toile_.invaliderPleineRes();
    });
    QObject::connect(r, &RenderScheduler::maitreIllisible, vue, [vue] {
        vue->rendus_->messageRendu() = tr("Décodage 1:1 impossible");
        vue->update();
    });
    QObject::connect(r, &RenderScheduler::maitreCharge, vue, [vue] { vue->chargement_.publierEtapeMaster(); });
    QObject::connect(r, &RenderScheduler::pleineResInutile, vue, [vue] {
        if (!vue->toile_.chargement()) return;
        // Track 1 goes back to stage 0, as it also does when a full-resolution render ends without
        // a picture.
        vue->toile_.chargement()->publier(1, 0);
        vue->chargement_.majZone();
    });
    QObject::connect(r, &RenderScheduler::ressourceModifiee, vue, [vue] {
        // The signal is ignored when no resources are linked. The local copy keeps them alive
        // while the refusal is shown.
        const std::shared_ptr<const resources::CatalogResources> liees = vue->session_.ressourcesLiees();
        if (!liees) return;
        (void)liees->generation();
        vue->afficherRefusRendu("Ressource restaurée modifiée, nouvelle préparation requise");
        vue->outil<OutilProfondeur>().majEtatFlouObjectif();
    });
    // The base decoded: the first render of the open photo, or its refusal.
    const auto baseChargee = [vue] {
        // The decoded base may arrive when no photo is open any more; there is then nothing to
        // render or announce.
        if (!vue->session_.photo()) return;
        if (majBandeauApercuDynamique(vue, vue->session_, bool(vue->rendus_->base()))) placerBandeauApercuDynamique(vue->disposition_->bandeauProxy, vue->zoom_.imageZone());
        // On a decoding failure only the message changes: no render is requested and basePrete is
        // not emitted.
        if (!vue->rendus_->base()) {
            vue->rendus_->messageRendu() = tr("Impossible de décoder cette photo");
            vue->update();
            return;
        }
        vue->rendus_->messageRendu().clear();
        vue->balanceBlancs_->lancerPourPhotoOuverte();
        vue->optique_->updateLccInfo();
        vue->apercusIA_->majEtatDebruitage();
        vue->apercusIA_->majEtatDeflou();
        vue->correcteur_->poussieres().majEtatPoussieres();
        // Emptied before the render request, so that the new photo's first default preview can
        // fill it.
        vue->avantApres_->poserImage(QImage());
        vue->rendus_->demanderRendu(vue->session_.params(), RaisonRendu::Ouverture);
        Q_EMIT vue->basePrete();
    };
    QObject::connect(r, &RenderScheduler::baseChargee, vue, [vue, baseChargee] {
        // The lambda above has early returns. Calling it from here lets the base stage be
        // published even after a failed decode or without an open photo.
        baseChargee();
        vue->chargement_.publierEtapeBase();
    });
}

// This request and the three others like it pass the same session settings; only the reason tells
// the scheduler what is wanted. Crop drafts and previewed settings are not in them: they come
// through effectiveRenderParams().
void DevelopView::scheduleRender() { rendus_->demanderRendu(session_.params(), RaisonRendu::Reglage); }

void DevelopView::scheduleDragPreview() { rendus_->demanderRendu(session_.params(), RaisonRendu::Geste); }

void DevelopView::ensureFullMaster() { rendus_->demanderRendu(session_.params(), RaisonRendu::Maitre); }

void DevelopView::setNeighbors(const QList<PhotoRecord>& voisins) {
    // Stored before the prefetch request, which carries settings and a reason but no list of
    // neighbours.
    rendus_->poserVoisins(voisins);
    lancerPrefetchVoisins();
}

void DevelopView::lancerPrefetchVoisins() { rendus_->demanderRendu(session_.params(), RaisonRendu::Prefetch); }

// Full-resolution counterpart of the preview handler: takes the result in, replaces the gesture
// tile with it, lets the scheduler go on, then closes the loading stage.
void DevelopView::onFullRenderFinished(const SortieRendu& sortie, bool perimeVoie) {
    const VerdictApercu v = rendus_->prendrePleineRes(sortie, perimeVoie);
    if (v.rendu) {
        toile_.poserPleineRes(v.image, true);
        // The new picture may allow a different range for the focus point, so it is bounded again
        // before the zoom cursor is synchronised.
        if (zoom_.zoomActive() && !recadrage_->actif()) zoom_.clampFocus();
        zoom_.synchroniserCurseurZoom();
        toile_.effacerTuile();
        if (calques_->defautsActifs() && correcteur_->actif()) correcteur_->defauts().lancer();
    }
    const bool enCours = rendus_->poursuivrePleineRes();
    // A stale result, or another full render under way, leaves the stage alone. Otherwise track 1
    // ends at 8 with a picture and at 0 without.
    if (!v.perime && toile_.chargement() && !enCours) {
        toile_.chargement()->publier(1, v.image.isNull() ? 0 : 8);
        chargement_.majZone();
    }
    update();
}

// Works on a copy, so the session's settings stay untouched. Previewed settings take precedence
// over the session's, then the active tools make their changes, and the resources are bound last.
// If both tools are active, the crop draft wins over the default geometry because it is applied
// later.
engine::DevelopParams DevelopView::effectiveRenderParams() const {
    engine::DevelopParams p = session_.paramsApercu() ? *session_.paramsApercu() : session_.params();
    if (remplissage_->actif()) {
        const engine::DevelopParams defaut;
        p.geometry = defaut.geometry;
        p.grain = defaut.grain;
        p.vignette = defaut.vignette;
    }
    if (recadrage_->actif()) {
        // The draft's other geometry is kept while the crop opens to the full frame: a draft
        // cropped from 0.1 to 0.9 renders from 0 to 1, so the area outside the frame can still be
        // seen.
        p.geometry = recadrage_->brouillon();
        p.geometry.cropLeft = 0.0;
        p.geometry.cropTop = 0.0;
        p.geometry.cropRight = 1.0;
        p.geometry.cropBottom = 1.0;
    }
    if (session_.photo()) {
        // An open catalog supplies the resources; without one, the photo's own are used. With no
        // photo, the parameters are returned without this binding.
        std::shared_ptr<const resources::CatalogResources> ressources =
            session_.catalog() ? session_.catalog()->catalogResources() : session_.photo()->resources;
        engine::lierRessourcesCatalogue(&p, std::move(ressources), session_.photo()->id, session_.photo()->file_path.str());
    }
    return p;
}

} // namespace vantorel
