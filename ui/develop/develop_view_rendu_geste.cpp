// Gesture previews of the develop view: while a control moves, one job at a
// time renders either a reduced preview of the half-size base (out of zoom)
// or the visible part of the full-resolution master as a zoom tile, then
// one exact refinement of that tile once the gesture pauses.

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "catalog/resources/catalog_resources.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render_cache.h"
#include "engine/render/zoom_tiles.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/diagnostics_rendu.h"
#include "ui/develop/etat_geste.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {

namespace {

// Reduced bases, ladder rungs and their render caches are matched by this number alone, so two
// buffers with the same long side count as the same rung.
int grandCoteGeste(const ImageBuffer& b) {
    return std::max(b.width, b.height);
}

// Recorded when a job starts and compared again when it ends. Without resources it gives 0, and
// onDragPreviewFinished then skips the comparison.
quint64 generationGeste(const std::shared_ptr<const resources::CatalogResources>& r) {
    return r ? r->generation() : 0;
}

// What a tile job takes with it.
struct EntreeTuile {
    std::shared_ptr<ImageBuffer> maitre, base, baseContexte;
    engine::DevelopParams reglages;
    DevelopView::DragPreviewResult modele;  // stamps, rectangle, refinement
    rendu::TuileCalculee t;
    uint64_t signature = 0, identiteContexte = 0;
    std::shared_ptr<engine::RenderCache> cache;        // the refinement's
    std::shared_ptr<engine::CachesApercuGeste> caches;  // else the plain tiles' among these
    std::shared_ptr<engine::CacheContexteTuile> cacheContexte;
    float iso = 0;
    bool resultatFidele = false;
    std::shared_ptr<const rendu::MoteurRendu> moteur;
};

// Works only from what the entry holds and touches no state of the view: anything worth keeping,
// such as a new context base, travels back in the result for onDragPreviewFinished to store. The
// tile is rendered with a margin around it, which is cut off at the end.
DevelopView::DragPreviewResult executerTuile(const EntreeTuile& e, const CancelToken* jeton) {
    QElapsedTimer chrono;
    chrono.start();
    // Starting from the model keeps the stamps and the rectangle in the result even when nothing
    // gets rendered, so the completion can still judge it.
    DevelopView::DragPreviewResult r = e.modele;
    std::shared_ptr<ImageBuffer> baseContexte = e.baseContexte;
    uint64_t idContexte = e.identiteContexte;
    // The context base is made here only when startDragPreview found none derived from the current
    // base. It is returned with its source, so that later tiles can reuse it as long as that
    // source is still the view's base.
    if (!baseContexte && e.reglages.renderVersion == 7 && e.base) {
        baseContexte = std::make_shared<ImageBuffer>(engine::makeDragPreviewBase(*e.base, 1440));
        idContexte = rendu::identiteImage(baseContexte);
        r.nouvelleBaseContexte = baseContexte;
        r.sourceBaseContexte = e.base;
    }
    engine::ContexteTuile contexte;
    if (baseContexte && e.cacheContexte)
        contexte = engine::contexteTuile(*baseContexte, e.reglages, e.iso, idContexte, *e.cacheContexte, jeton);
    // The box includes the margin, clipped to the master; the tile proper starts at ax0, ay0
    // inside it.
    const ImageBuffer coupe = engine::cropBuffer(*e.maitre, e.t.mx0, e.t.my0, e.t.mx1 - e.t.mx0, e.t.my1 - e.t.my0);
    if (coupe.width > 0 && !cancelRequested(jeton)) {
        // Set for a refinement, null for a plain tile. startDragPreview fills exactly one of cache
        // and caches, and the branch below relies on it.
        engine::RenderCache* cache = e.cache.get();
        if (cache == nullptr) {
            // The tiles' snapshots replace the reduced previews', as one
            // source at a time would.
            e.caches->garder({engine::kCleCacheTuiles});
            cache = &e.caches->preparer(engine::kCleCacheTuiles, coupe.width, coupe.height);
        }
        const engine::RenderOutput o =
            e.moteur->rendreTuile(coupe, e.reglages, contexte, *cache, e.signature, jeton, e.iso);
        // Copied before the image is looked at, so that a refusal reaches the completion even when
        // there is no picture to show.
        r.erreur = o.error;
        const QImage image = rendu::imageDepuisRendu(o);
        // The token is read again because it may have been raised during the render; the result
        // then keeps the model's image and fidelity.
        if (!image.isNull() && !cancelRequested(jeton)) {
            // The offsets skip the margin. With a margin of 64, say, a tile at ax0 = 500 was
            // rendered from mx0 = 436 and starts 64 pixels in; at the left edge both are 0 and
            // nothing is skipped.
            r.image = rendu::extraireTuile(image, e.t.ax0 - e.t.mx0, e.t.ay0 - e.t.my0, e.t.tw, e.t.th);
            r.fidele = e.resultatFidele;
        }
    }
    r.ecouleMs = double(chrono.nsecsElapsed()) / 1e6;
    return r;
}

}  // namespace

// Called for each change of a control. It starts a job at once when the lane is free; otherwise it
// leaves a replay request that onDragPreviewFinished picks up, so many changes during one job lead
// to a single following job with the latest settings.
void DevelopView::scheduleDragPreview() {
    if (!rendus_->base()) return;
    EtatGeste& geste = rendus_->etatGeste();
    // Read before the restart below, which would zero it. The clock also restarts when a preview
    // ends, and -1 tells the ladder there was no earlier request.
    const double pause = geste.chrono.isValid() ? double(geste.chrono.elapsed()) : -1.0;
    geste.echelle.demande(pause);
    geste.chrono.start();
    VoieRendu<ResultatGeste>& voie = rendus_->geste();
    if (!voie.enCours()) {
        startDragPreview();
        return;
    }
    // A second request at the revision already being rendered adds nothing, unless the job is a
    // refinement: that one is about to be interrupted, so its work must be followed by another
    // start.
    if (geste.revision != rendus_->revisions().demandee || voie.annulable()) voie.demanderRejeu();
    // Only a refinement is interrupted: previews and plain tiles are short
    // and still shown.
    if (voie.annulable()) voie.interrompre();
}

// A tile is cut straight from the master's pixel grid, so a rotation, flip, perspective, scale or
// shift rules it out. The crop is not tested because calculerTuile works it into the box.
bool DevelopView::tileCompatibleGeometry() const {
    const engine::DevelopParams::Geometry& g = session_.params().geometry;
    static const std::array<double, 9> identite{1, 0, 0, 0, 1, 0, 0, 0, 1};
    return g.angleDeg == 0 && !g.flipH && !g.flipV && g.quarterTurns == 0 && g.perspVert == 0 && g.perspHorz == 0 &&
           g.uprightH == identite && g.rotation == 0 && g.aspect == 0 && g.echelle == 100 && g.decalageX == 0 &&
           g.decalageY == 0;
}

// Requires a loaded master, no active crop tool, and a zoom of at least one. Continuous zoom takes
// precedence over the level: at 0.5 the answer is no, whatever the level. Levels 1 to 3 stand for
// factors 1, 2 and 4; another positive level depends on fitFactor().
bool DevelopView::tuileZoomPossible() const {
    if (!(toile_.niveauZoom() > 0 || toile_.zoomContinu() > 0) || recadrage_->actif()) return false;
    bool auMoinsUn;
    if (toile_.zoomContinu() > 0)
        auMoinsUn = toile_.zoomContinu() >= 1;
    else
        auMoinsUn = (toile_.niveauZoom() >= 1 && toile_.niveauZoom() <= 3) || fitFactor() >= 1;
    return auMoinsUn && rendus_->maitre().image && tileCompatibleGeometry();
}

// Says whether an exact tile is still worth a job at the requested revision. Not when the
// full-resolution picture is valid, when an exact tile of this revision is on the canvas, or when
// a refinement was already started for it; this last test stops completions from asking forever.
bool DevelopView::affinageTuileUtile() const {
    if (!rendus_->base() || !tuileZoomPossible()) return false;
    if (toile_.pleineResValide()) return false;
    if (!toile_.tuile().isNull() && toile_.tuileFidele() && toile_.revisionTuile() == rendus_->revisions().demandee) return false;
    if (rendus_->etatGeste().revisionAffinage == rendus_->revisions().demandee) return false;
    return engine::tuileFidele(effectiveRenderParams(), session_.photo() ? session_.photo()->iso : 0.0f);
}

// Gives the ladder an upper bound for the long side of a reduced preview, from the canvas size,
// the screen's pixel ratio, the crop and the zoom. Without a base it is 0.
int DevelopView::plafondGestePx(const engine::DevelopParams::Geometry& g) const {
    if (!rendus_->base()) return 0;
    int w = rendus_->base()->width, h = rendus_->base()->height;
    // An odd number of quarter turns puts the base on its side. Comparing with 0 instead of 1 also
    // covers negative turns, since -1 % 2 is -1.
    if (g.quarterTurns % 2 != 0) std::swap(w, h);
    const double fl = std::abs(g.cropRight - g.cropLeft);
    const double fh = std::abs(g.cropBottom - g.cropTop);
    // Stays 0 out of zoom and in crop mode.
    double echelle = 0;
    if ((toile_.niveauZoom() > 0 || toile_.zoomContinu() > 0) && !recadrage_->actif()) {
        const int l = grandCoteGeste(*rendus_->base());
        // Until the master is loaded its long side is taken as twice the base's, the base being
        // half size.
        const double m = rendus_->maitre().image ? grandCoteGeste(*rendus_->maitre().image) : 2.0 * l;
        double facteur;
        if (toile_.zoomContinu() > 0)
            facteur = toile_.zoomContinu();
        else if (toile_.niveauZoom() >= 1 && toile_.niveauZoom() <= 3)
            facteur = double(1 << (toile_.niveauZoom() - 1));
        else
            facteur = fitFactor();
        // Converts a zoom relative to the master into one relative to the base. At level 2 the
        // factor is 2; with a master of 6000 and a base of 3000 pixels this gives 2 * 6000 / 3000
        // = 4. The max guards the division against an empty base.
        echelle = facteur * m / std::max(l, 1);
    }
    const QRect zone = imageZone();
    return engine::plafondApercuGeste(zone.width(), zone.height(), devicePixelRatioF(), w, h, fl, fh, echelle);
}

QRect DevelopView::zoneApercuGeste() const {
    // A gesture preview changes the canvas alone (the panels' glass keeps the
    // picture at rest): repainting the whole view would repaint every panel
    // over it. Crop mode paints its frame and handles beyond the canvas.
    return recadrage_->actif() ? rect() : imageZone();
}

// Must be called with a base present and the lane free. It tries a zoom tile first and otherwise
// launches a reduced preview; everything the job reads is copied into it, so the view may change
// meanwhile. The argument concerns only the reduced preview.
void DevelopView::startDragPreview(bool basesAvance) {
    EtatGeste& geste = rendus_->etatGeste();
    // Taken and cleared at once, so that the request cannot carry over to a later start.
    const bool affiner = geste.affinageDemande;
    geste.affinageDemande = false;
    // One refinement per request, even when no tile can be cut for it (the
    // visible area is empty): otherwise each completion would ask again.
    if (affiner) geste.revisionAffinage = rendus_->revisions().demandee;
    const engine::DevelopParams s = effectiveRenderParams();
    // These stamps let the completion recognise a result that belongs to another photo, to an
    // earlier refusal epoch, or to catalogue resources that have changed since.
    DragPreviewResult modele;
    modele.revision = rendus_->revisions().demandee;
    modele.photoGen = session_.photoGen();
    modele.epoqueRefus = rendus_->epoqueRefus();
    modele.ressources = s.catalogResources;
    modele.generationRessources = generationGeste(s.catalogResources);
    const float iso = session_.photo() ? session_.photo()->iso : 0.0f;
    geste.revision = rendus_->revisions().demandee;
    if (!geste.cachesRendu) geste.cachesRendu = std::make_shared<engine::CachesApercuGeste>();
    // Fetched once and held by the job, so installing another engine meanwhile does not change the
    // one in use.
    auto moteur = rendu::MoteurRendu::courant();

    if (tuileZoomPossible()) {
        const int W = rendus_->maitre().image->width, H = rendus_->maitre().image->height;
        const rendu::TuileCalculee t = rendu::calculerTuile(zoomDisplayRect(), QRectF(imageZone()),
                                                            rendu::fractionsRecadrage(session_.params().geometry),
                                                            W, H);
        if (t.valide) {
            const bool fidele = engine::tuileFidele(s, iso);
            const engine::DevelopParams n = rendu::sansGeometrie(s);
            const engine::DevelopParams tp =
                rendu::reglagesTuileAvecRetouches(engine::zoomTilePreviewParams(s), s, t, W, H);
            // When the fast settings come out equal to the full ones, the plain tile is already
            // exact. It is then marked as such, and affinageTuileUtile asks for no second render.
            const bool pareil = fidele && tp == n;
            const bool affinerMaintenant = affiner && fidele;
            EntreeTuile e;
            e.maitre = rendus_->maitre().image;
            e.base = rendus_->base();
            // A context base is reused only if it was derived from the current base. Otherwise the
            // entry leaves it null and executerTuile may build one.
            if (rendu::designe(geste.sourceContexteTuile, rendus_->base())) {
                e.baseContexte = geste.baseContexteTuile;
                e.identiteContexte = rendu::identiteImage(geste.baseContexteTuile);
            }
            e.reglages = affinerMaintenant ? n : tp;
            e.t = t;
            e.modele = modele;
            e.modele.tuile = true;
            e.modele.rectTuile = t.rect;
            e.modele.affinage = affinerMaintenant;
            // The same master and the same box, margin included, give the same number again, so
            // the cache can recognise an unmoved view; a scrolled view gets another number.
            e.signature = geste.signaturesTuiles.signature(rendu::identiteImage(rendus_->maitre().image), t.mx0,
                                                           t.my0, t.mx1, t.my1);
            std::shared_ptr<engine::CacheContexteTuile>* cacheContexte;
            // Refinements and plain tiles run with different settings, so each kind keeps its own
            // render cache and its own context cache.
            if (affinerMaintenant) {
                if (!geste.cacheRenduAffinage) geste.cacheRenduAffinage = std::make_shared<engine::RenderCache>();
                e.cache = geste.cacheRenduAffinage;
                geste.revisionAffinage = modele.revision;
                cacheContexte = &geste.cacheContexteAffinage;
            } else {
                e.caches = geste.cachesRendu;
                cacheContexte = &geste.cacheContexteTuile;
            }
            if (!*cacheContexte) *cacheContexte = std::make_shared<engine::CacheContexteTuile>();
            e.cacheContexte = *cacheContexte;
            e.iso = iso;
            // This is what accepterTuile later compares, so it is true only for a render with the
            // full settings or with equal ones.
            e.resultatFidele = affinerMaintenant || pareil;
            e.moteur = moteur;
            geste.apercuReduitEnVol = false;
            // Only the exact refinement gets a cancel flag.
            rendus_->geste().lancer(
                [e = std::move(e)](const CancelToken* jeton) {
                    return rendu::sansEpuisement([&] { return executerTuile(e, jeton); }, e.modele);
                },
                [this](ResultatGeste r, bool) { onDragPreviewFinished(r); }, affinerMaintenant);
            // If no valid tile came out, for example because the picture lies outside the visible
            // zone, control goes on to the reduced preview even in zoom.
            return;
        }
    }

    // Reduced preview.
    const engine::DevelopParams pp = engine::dragPreviewParams(s);
    // Everything below was reduced from the previous base. Bases and caches are dropped together,
    // since a kept snapshot would describe other pixels.
    if (!rendu::designe(geste.sourceBases, rendus_->base())) {
        geste.dragSource.reset();
        geste.basePremierNiveau.reset();
        geste.basesEchelons.clear();
        geste.sourceBases = rendus_->base();
        geste.cachesRendu = std::make_shared<engine::CachesApercuGeste>();
    }
    geste.echelle.viser(plafondGestePx(s.geometry));
    // A preview is never larger than its base: with a base of 2000 pixels and a rung of 2600, the
    // target is 2000.
    const int cible = std::min(grandCoteGeste(*rendus_->base()), geste.echelle.grandCote());
    // The rungs' caches kept: those of the ladder's long sides on this base.
    std::vector<int> cles;
    // Capped in the same way as the target, or the keys would not match: rungs 2600 and 1800 on a
    // base of 2000 give the keys 2000 and 1800.
    for (const int n : geste.echelle.niveaux) cles.push_back(std::min(grandCoteGeste(*rendus_->base()), n));
    geste.grandCote = cible;
    // Stays null when no kept base has the target size; the job then makes one.
    std::shared_ptr<ImageBuffer> prete;
    if (geste.dragSource && grandCoteGeste(*geste.dragSource) == cible)
        prete = geste.dragSource;
    else if (geste.basePremierNiveau && grandCoteGeste(*geste.basePremierNiveau) == cible)
        prete = geste.basePremierNiveau;
    else
        for (const std::shared_ptr<ImageBuffer>& b : geste.basesEchelons)
            if (grandCoteGeste(*b) == cible) prete = b;
    // Brings the turns into 0 to 3, negatives included: -1 gives (-1 + 4) % 4 = 3.
    const int quarts = ((s.geometry.quarterTurns % 4) + 4) % 4;
    // A quarter turn can change the ceiling and so the target. The last base is then used once at
    // its old size instead of waiting for a new reduction; the turn is recorded just below, so the
    // next start looks for the right size again.
    if (!prete && geste.dragSource && geste.quartsTour >= 0 && quarts != geste.quartsTour) prete = geste.dragSource;
    geste.quartsTour = quarts;
    // The warm-up also makes the bases of the rungs a slow gesture walks
    // down to (the ladder's own steps), those not made yet.
    std::vector<int> avance;
    if (basesAvance) {
        // A copy, so the real ladder does not move. An infinite duration against a zero budget
        // makes each step look too slow, which walks the copy down until it reports no further
        // step.
        engine::EchelleApercuGeste descente = geste.echelle;
        while (descente.apresTic(std::numeric_limits<double>::infinity(), 0.0)) {
            const int c = std::min(grandCoteGeste(*rendus_->base()), descente.grandCote());
            const bool faite = c == cible || std::any_of(geste.basesEchelons.begin(), geste.basesEchelons.end(),
                                                          [&](const auto& b) { return grandCoteGeste(*b) == c; });
            // Two rungs above the base's size are capped to the same length; the search keeps that
            // base from being made twice.
            if (!faite && std::find(avance.begin(), avance.end(), c) == avance.end()) avance.push_back(c);
        }
    }
    // Kept for the completion, which compares this identity with the previous preview's to tell a
    // warm cache from a cold one. It is 0 when the job has to build its base.
    geste.idBaseEnCours = rendu::identiteImage(prete);
    geste.baseEnCours = prete.get();
    geste.sourceEnCours = rendus_->base();
    DragPreviewResult m = modele;
    // A half-size render still busy with older settings would only halve
    // this preview's cores: a newer request already follows it.
    if (rendus_->apercu().enCours() && rendus_->revisions().enCours < modele.revision && !rendus_->image().isNull())
        rendus_->apercu().interrompre();
    // While this is set, a pending half-size render waits; onDragPreviewFinished clears it first.
    geste.apercuReduitEnVol = true;
    rendus_->geste().lancer(
        [prete, base = rendus_->base(), cible, pp, m, caches = geste.cachesRendu, cles = std::move(cles),
         avance = std::move(avance), moteur](const CancelToken*) -> DragPreviewResult {
            return rendu::sansEpuisement(
                [&]() -> DragPreviewResult {
                    QElapsedTimer chrono;
                    chrono.start();
                    DragPreviewResult r = m;
                    std::shared_ptr<ImageBuffer> b = prete;
                    if (!b) {
                        b = std::make_shared<ImageBuffer>(engine::reduireAuGrandCote(*base, cible));
                        r.nouvelleBaseReduite = b;
                    }
                    // Each rung resumes from its own snapshots.
                    std::vector<int> gardees = cles;
                    // The base in use may be no rung of the ladder, as after a quarter turn; its
                    // own key must be in the kept list before its cache is prepared.
                    gardees.push_back(grandCoteGeste(*b));
                    caches->garder(gardees);
                    engine::RenderCache& cache = caches->preparer(grandCoteGeste(*b), b->width, b->height);
                    // This render takes no cancel token, which is why the job is launched as not
                    // cancellable: once started, a reduced preview runs to its end.
                    engine::RenderOutput o = moteur->rendreCache(*b, pp, cache, rendu::identiteImage(b), 0.0f);
                    r.erreur = o.error;
                    r.image = rendu::imageDepuisRendu(std::move(o));
                    // Measured before the bases made in advance, so that warm-up work does not
                    // count as the cost of a frame.
                    r.ecouleMs = double(chrono.nsecsElapsed()) / 1e6;
                    for (const int c : avance)
                        r.basesEchelonsAvance.push_back(
                            std::make_shared<ImageBuffer>(engine::reduireAuGrandCote(*base, c)));
                    return r;
                },
                m);
        },
        [this](ResultatGeste r, bool) { onDragPreviewFinished(r); }, false);
}

// Stores what the job made, shows its picture if it is still wanted, then decides what runs next.
// That last step also happens for an outdated result; otherwise a waiting replay would be lost.
void DevelopView::onDragPreviewFinished(const ResultatGeste& r) {
    EtatGeste& geste = rendus_->etatGeste();
    geste.apercuReduitEnVol = false;
    // A pause is time the user asked nothing while nothing was on its way:
    // slow previews alone must not send the ladder back to its top.
    if (geste.chrono.isValid()) geste.chrono.start();
    const bool actuel = r.photoGen == session_.photoGen() && r.epoqueRefus == rendus_->epoqueRefus() &&
                        (!r.ressources || r.ressources->generation() == r.generationRessources);
    if (actuel) {
        // A refusal older than the picture on screen is not reported.
        if (!r.erreur.empty() && r.revision >= rendus_->revisions().affichee) afficherRefusRendu(r.erreur);
        // Kept if its source is still the current base, or if that source has been freed and no
        // base has taken its place.
        if (r.nouvelleBaseContexte &&
            (rendu::designe(r.sourceBaseContexte, rendus_->base()) ||
             (r.sourceBaseContexte.expired() && !rendus_->base()))) {
            geste.baseContexteTuile = r.nouvelleBaseContexte;
            geste.sourceContexteTuile = r.sourceBaseContexte;
        }
        if (r.tuile) {
            // A tile breaks the run of reduced previews, so the next of them counts as cold and
            // its duration does not move the ladder.
            geste.basePrecedente = nullptr;
            geste.idBasePrecedente = 0;
            const bool accepte =
                rendu::accepterTuile(r.revision, r.fidele, toile_.revisionTuile(), toile_.tuileFidele(), !toile_.tuile().isNull());
            // The zoom, the crop tool and the full-resolution picture may have changed while the
            // tile was rendered, so they are tested again before it is placed.
            if (accepte && r.erreur.empty() && !r.image.isNull() && zoomActive() && !recadrage_->actif() &&
                !toile_.pleineResValide()) {
                toile_.poserTuile(r.image, r.rectTuile, r.revision, r.fidele);
                update(zoneApercuGeste());
            }
        } else {
            // Reductions of a base that was replaced during the job are not stored.
            const bool baseInchangee = rendus_->base() && rendu::designe(geste.sourceEnCours, rendus_->base());
            // A base is kept while its long side is a rung of the ladder, one per rung.
            const auto garderBase = [&](const std::shared_ptr<ImageBuffer>& nouvelle) {
                const int cote = grandCoteGeste(*nouvelle);
                const std::vector<int>& niveaux = geste.echelle.niveaux;
                // Removes the base that the new one replaces and those that left the ladder. With
                // rungs 2000, 1400 and 1000, a new 1400 drops the old 1400 and a stray 1700.
                std::erase_if(geste.basesEchelons, [&](const std::shared_ptr<ImageBuffer>& b) {
                    const int c = grandCoteGeste(*b);
                    return c == cote || std::find(niveaux.begin(), niveaux.end(), c) == niveaux.end();
                });
                if (std::find(niveaux.begin(), niveaux.end(), cote) != niveaux.end())
                    geste.basesEchelons.push_back(nouvelle);
            };
            if (baseInchangee)
                for (const std::shared_ptr<ImageBuffer>& b : r.basesEchelonsAvance) garderBase(b);
            if (r.nouvelleBaseReduite && baseInchangee) {
                geste.dragSource = r.nouvelleBaseReduite;
                garderBase(r.nouvelleBaseReduite);
                // The top rung is capped by the base: with a base of 1800 and a first rung of
                // 2400, an 1800-pixel reduction is the top one. It is held apart from the rung
                // list.
                if (!geste.echelle.niveaux.empty() &&
                    grandCoteGeste(*r.nouvelleBaseReduite) ==
                        std::min(grandCoteGeste(*rendus_->base()), geste.echelle.niveaux.front()))
                    geste.basePremierNiveau = r.nouvelleBaseReduite;
            }
            const uint64_t utilisee =
                r.nouvelleBaseReduite ? rendu::identiteImage(r.nouvelleBaseReduite) : geste.idBaseEnCours;
            // Warm means that the previous reduced preview used this same base. Only such a
            // duration is given to the ladder, because building a base or filling an empty cache
            // would make the size look slower than it is.
            const bool chaud =
                !r.nouvelleBaseReduite && geste.idBaseEnCours != 0 && geste.idBaseEnCours == geste.idBasePrecedente;
            if (diag_->actif())
                std::fprintf(stderr,
                             "[diag-rendu]   aperçu rapide : base %s (cible %d px), "
                             "cache %s, %.0f ms dans le fil\n",
                             r.nouvelleBaseReduite ? "construite" : "reprise", geste.grandCote,
                             chaud ? "chaud" : "froid", r.ecouleMs);
            geste.idBasePrecedente = utilisee;
            geste.basePrecedente = r.nouvelleBaseReduite ? r.nouvelleBaseReduite.get() : geste.baseEnCours;
            if (chaud && baseInchangee) geste.echelle.apresTic(r.ecouleMs, engine::kBudgetTrameGesteMs);
            // The picture may replace one of the same revision on screen, but must be strictly
            // newer than the last revision in rendue and not below the minimum.
            if (r.erreur.empty() && !r.image.isNull() && r.revision >= rendus_->revisions().affichee &&
                r.revision > rendus_->revisions().rendue && r.revision >= rendus_->revisions().minimale) {
                rendus_->image() = r.image;
                rendus_->revisions().affichee = r.revision;
                effacerStatutApresRendu();
                diagRevisionAffichee("aperçu rapide");
                rendus_->apercuRapide() = QImage();
                emit displayImageChanged(rendus_->image());
                if (recadrage_->actif()) recadrage_->majRatioActuelLabel();
                if (disposition_->histogramme != nullptr) disposition_->histogramme->setImage(rendus_->image());
                update(zoneApercuGeste());
            }
        }
    }
    // A waiting request goes first: the gesture is still moving, and an exact tile would be
    // outdated. Refinement is considered only when nothing waits.
    if (rendus_->geste().prendreRejeu()) {
        if (rendus_->base()) startDragPreview();
    } else if (affinageTuileUtile()) {
        geste.affinageDemande = true;
        startDragPreview();
    }
    // The half-size render came due while the preview ran: nothing was on
    // its way to the user only from now, so the pause it waits for starts now.
    if (geste.renduApresApercu && !geste.apercuReduitEnVol) {
        // If the steps above launched another reduced preview, this is not reached and the wish
        // stays pending until that one ends.
        geste.renduApresApercu = false;
        rendus_->demanderApercu();
    }
}

// Prepares the reduced bases and the first snapshots at rest, before a gesture needs them. Nothing
// is done in zoom outside crop mode, or when the bases already come from the current base.
void DevelopView::prechaufferApercuRapide() {
    if (!rendus_->base() || rendus_->gesteEnCours()) return;
    if ((toile_.niveauZoom() > 0 || toile_.zoomContinu() > 0) && !recadrage_->actif()) return;
    if (rendu::designe(rendus_->etatGeste().sourceBases, rendus_->base())) return;
    // Waits until the screen shows the requested revision, so the warm-up does not compete with a
    // picture still expected.
    if (rendus_->revisions().affichee == rendus_->revisions().demandee) startDragPreview(true);
}

}  // namespace vantorel
