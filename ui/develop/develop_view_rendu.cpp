// Renders of the develop view: the scheduler's answers wired to the canvas,
// the panels and the loading indicator. What to render and which result
// reaches the screen is the render scheduler's.

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/develop/develop_view.h"
#include "catalog/catalog.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/diagnostics_rendu.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/sorties_edr.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/library/preview_pyramid.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"

namespace vantorel {

// Ties the render scheduler to the view in both directions. The scheduler reads the view's state
// through callbacks and answers with signals, which update the canvas, the panels and the loading
// indicator. Requests differ by their reason and go through one entry point. A finished render is
// first submitted to the scheduler, whose verdict says whether it may be shown; the next render is
// started after that, and the loading steps are closed last, when nothing more is under way.
const QImage& DevelopView::imageAffichee() const { return rendus_->image(); }

void DevelopView::relierRendus() {
    // The links are functions, not values, so the scheduler sees the zoom, the tools and the
    // settings as they are when it asks. They capture the view, which must therefore outlive their
    // use.
    LiensRendu liens;
    liens.reglages = [this] { return effectiveRenderParams(); };
    liens.recadrage = [this] { return recadrage_->actif(); };
    liens.zoom = [this] { return zoom_.zoomActive(); };
    liens.facteurAjuste = [this] { return zoom_.fitFactor(); };
    liens.zoneAffichee = [this] { return zoom_.zoomDisplayRect(); };
    liens.zoneImage = [this] { return QRectF(zoom_.imageZone()); };
    liens.diagnostic = [this] { return diag_->actif(); };
    liens.ressources = [this] { return ressourcesLiees(); };
    liens.edrActif = [this] { return aides_->edr().actif(); };
    liens.margeEdr = [this] { return double(aides_->edr().marge()); };
    liens.zoneLibre = [this] { return zoom_.zoneLibre(); };
    liens.echelleEcran = [this] { return devicePixelRatioF(); };
    // A null pointer means there is no substitute. The preview is requested for the current photo
    // generation, refusal epoch and effective settings, so these three are passed at each call.
    liens.substitutApercu = [this]() -> const QImage* {
        if (!apercusIA_->aUnApercuDebruitage()) return nullptr;
        return apercusIA_->apercuDebruitagePour(session_.photoGen(), rendus_->epoqueRefus(), effectiveRenderParams());
    };
    rendus_->relier(&session_, &toile_, std::move(liens));

    // A gesture preview changes the canvas alone (the panels' glass keeps the
    // picture at rest): repainting the whole view would repaint every panel
    // over it. Crop mode paints its frame and handles beyond the canvas.
    const auto zoneApercuGeste = [this] { return recadrage_->actif() ? rect() : zoom_.imageZone(); };
    RenderScheduler* r = rendus_.get();
    connect(r, &RenderScheduler::renduDemande, this, [this] {
        if (diag_->actif()) diag_->noterDemande(rendus_->revisions().demandee);
    });
    connect(r, &RenderScheduler::renduRefuse, this, &DevelopView::afficherRefusRendu);
    connect(r, &RenderScheduler::renduLance, this, [this] {
        // The indicator may not have been created when the first render starts.
        if (chargement_.indicateur() != nullptr) chargement_.indicateur()->armerMinuteur();
    });
    connect(r, &RenderScheduler::pleineResInvalidee, this, [this] { toile_.invaliderPleineRes(); });
    connect(r, &RenderScheduler::apercuFini, this, &DevelopView::onRenderFinished);
    connect(r, &RenderScheduler::pleineResFinie, this, &DevelopView::onFullRenderFinished);
    connect(r, &RenderScheduler::apercuRapidePret, this, [this] {
        chargement_.majZone();
        update();
    });
    // The zone function is captured by copy because it is local to this method; it is evaluated at
    // each tile, so entering crop mode widens the repaint at once.
    connect(r, &RenderScheduler::tuileGestePrete, this,
            [this, zoneApercuGeste](const QImage& image, const std::array<double, 4>& rect, quint64 revision, bool fidele) {
                toile_.poserTuile(image, rect, revision, fidele);
                update(zoneApercuGeste());
            });
    // The light path during a gesture: picture, histogram and crop ratio follow, while clipping,
    // focus and defect overlays wait for montrerApercu.
    connect(r, &RenderScheduler::apercuGesteAffiche, this, [this, zoneApercuGeste] {
        diag_->noterAffichee(rendus_->revisions().affichee, "aperçu rapide");
        emit displayImageChanged(rendus_->image());
        if (recadrage_->actif()) recadrage_->majRatioActuelLabel();
        if (disposition_->histogramme != nullptr) disposition_->histogramme->setImage(rendus_->image());
        update(zoneApercuGeste());
    });
    // The tile and the full resolution picture are dropped together, since both would otherwise
    // outlast the master they belong to.
    connect(r, &RenderScheduler::maitreOublie, this, [this] {
        toile_.oublierTuile();
        toile_.invaliderPleineRes();
    });
    connect(r, &RenderScheduler::maitreIllisible, this, [this] {
        rendus_->messageRendu() = tr("Décodage 1:1 impossible");
        update();
    });
    connect(r, &RenderScheduler::maitreCharge, this, [this] { chargement_.publierEtapeMaster(); });
    connect(r, &RenderScheduler::pleineResInutile, this, [this] {
        if (!toile_.chargement()) return;
        toile_.chargement()->publier(1, 0);
        chargement_.majZone();
    });
    connect(r, &RenderScheduler::ressourceModifiee, this, &DevelopView::onRessourceModifiee);
    connect(r, &RenderScheduler::baseChargee, this, [this] {
        onBaseLoaded();
        chargement_.publierEtapeBase();
    });
}

// Requests always carry the session's own settings. The changes made by the active tools come in
// through the link to effectiveRenderParams.
void DevelopView::scheduleRender() { rendus_->demanderRendu(session_.params(), RaisonRendu::Reglage); }

void DevelopView::scheduleDragPreview() { rendus_->demanderRendu(session_.params(), RaisonRendu::Geste); }

void DevelopView::ensureFullMaster() { rendus_->demanderRendu(session_.params(), RaisonRendu::Maitre); }

void DevelopView::setNeighbors(const QList<PhotoRecord>& voisins) {
    // The list is stored before the request, so that the prefetch works on the new neighbours.
    rendus_->poserVoisins(voisins);
    lancerPrefetchVoisins();
}

void DevelopView::lancerPrefetchVoisins() { rendus_->demanderRendu(session_.params(), RaisonRendu::Prefetch); }

void DevelopView::onRenderFinished(const SortieRendu& sortie, bool perimeVoie) {
    // The status and its text are noted before the verdict is taken, because what follows can
    // change them; the end of the method compares both to choose the smallest repaint.
    const bool statutAvant = toile_.etapeStatutEnCours(zoom_.zoomeAuDelaAjuste());
    const QString texteAvant = toile_.texteChargement();
    const VerdictApercu v = rendus_->prendreApercu(sortie, perimeVoie);
    if (v.rendu) {
        // The first render made with default settings serves as the "before" picture, and later
        // ones do not replace it. The zone update is deferred to the next turn of the event loop.
        if (avantApres_->image().isNull() && v.parDefaut) {
            avantApres_->poserImage(v.image);
            QTimer::singleShot(0, this, [this] { chargement_.majZone(); });
        }
        if (v.affiche) montrerApercu(v);
    }
    // This may start another preview, so it must precede the apercuEnCours test: the loading step
    // is closed only when no successor is running.
    rendus_->poursuivreApercu(v);
    if (!v.perime && toile_.chargement() && !rendus_->apercuEnCours()) {
        if (!rendus_->image().isNull()) {
            toile_.chargement()->publier(0, 8);
            chargement_.majZone();
        } else if (v.image.isNull()) {
            // Neither this render nor an earlier one has given a picture.
            chargement_.publier(0, 12);
        }
    }
    terminerTransitionGeometrieSiPrete();
    // A render stopped on its way (no picture, no refusal) leaves the picture
    // as it was: at most the status bar over the canvas, which shows whether
    // a step is under way, is painted again.
    if (v.image.isNull() && v.erreur.empty() && !rendus_->image().isNull() && toile_.texteChargement() == texteAvant) {
        if (toile_.etapeStatutEnCours(zoom_.zoomeAuDelaAjuste()) != statutAvant)
            update(toile::barreStatut(zoom_.imageZone()));
        return;
    }
    update();
}

void DevelopView::montrerApercu(const VerdictApercu& v) {
    // The thumbnail is deposited before the signals and overlays below, which work from the
    // picture now displayed.
    if (v.renduMontre) toile_.deposerMiniature(rendus_->image(), v.reduite);
    if (ressourcesLiees()) profondeur().majEtatFlouObjectif();
    emit displayImageChanged(rendus_->image());
    if (disposition_->histogramme != nullptr) disposition_->histogramme->setImage(rendus_->image());
    if (calques_->ecretageActif()) aides_->lancerEcretage();
    if (calques_->focusActif()) aides_->lancerFocus();
    if (recadrage_->actif()) recadrage_->majRatioActuelLabel();
    aides_->mettreAJourEdr();
    if (calques_->defautsActifs() && correcteur_->actif()) correcteur_->defauts().lancer();
    diag_->noterAffichee(rendus_->revisions().affichee, "affinage demi-taille");
    Q_EMIT affinageAffiche();
}

void DevelopView::onFullRenderFinished(const SortieRendu& sortie, bool perimeVoie) {
    const VerdictApercu v = rendus_->prendrePleineRes(sortie, perimeVoie);
    if (v.rendu) {
        toile_.poserPleineRes(v.image, true);
        // The focus is clamped after the new picture is in place, because its size can change the
        // limits. Crop mode is left out.
        if (zoom_.zoomActive() && !recadrage_->actif()) zoom_.clampFocus();
        zoom_.synchroniserCurseurZoom();
        // The tile goes once the full resolution picture has replaced it, so there is no gap
        // between the two.
        toile_.effacerTuile();
        if (calques_->defautsActifs() && correcteur_->actif()) correcteur_->defauts().lancer();
    }
    // Called for a rejected result too, so the queue keeps moving. The step is closed only for a
    // current result with no other render behind it.
    const bool enCours = rendus_->poursuivrePleineRes();
    if (!v.perime && toile_.chargement() && !enCours) {
        toile_.chargement()->publier(1, v.image.isNull() ? 0 : 8);
        chargement_.majZone();
    }
    update();
}

// Works on a copy: the session is left unchanged by the tools' adjustments. Preview settings, when
// there are any, replace the session's as a whole.
engine::DevelopParams DevelopView::effectiveRenderParams() const {
    engine::DevelopParams p = session_.paramsApercu() ? *session_.paramsApercu() : session_.params();
    // While the fill tool is active, geometry, grain and vignette return to their defaults, so the
    // zone is painted on the picture without them.
    if (remplissage_->actif()) {
        const engine::DevelopParams defaut;
        p.geometry = defaut.geometry;
        p.grain = defaut.grain;
        p.vignette = defaut.vignette;
    }
    // This block comes after the previous one and has the last word on geometry. The draft is kept
    // except for its crop: a crop from 0.1 to 0.8 is rendered from 0 to 1, so the frame can be
    // drawn over the whole picture.
    if (recadrage_->actif()) {
        p.geometry = recadrage_->brouillon();
        p.geometry.cropLeft = 0.0;
        p.geometry.cropTop = 0.0;
        p.geometry.cropRight = 1.0;
        p.geometry.cropBottom = 1.0;
    }
    if (session_.photo()) {
        // An open catalogue provides the resources; otherwise those carried by the photo are used.
        // Without a photo nothing is linked.
        std::shared_ptr<const resources::CatalogResources> ressources =
            session_.catalog() ? session_.catalog()->catalogResources() : session_.photo()->resources;
        engine::lierRessourcesCatalogue(&p, std::move(ressources), session_.photo()->id, session_.photo()->file_path.str());
    }
    return p;
}

}  // namespace vantorel
