// Gesture previews of the render scheduler: while a control moves, one job at
// a time renders either a reduced preview of the half-size base (out of zoom)
// or the visible part of the full-resolution master as a zoom tile, then one
// exact refinement of that tile once the gesture pauses.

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
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/etat_geste.h"
#include "ui/develop/render_scheduler.h"

namespace vantorel {

namespace {

// The long side is the key that ties the gesture code together: bases are matched to a rung by it,
// and the reduced previews' render caches are filed under it.
int grandCoteGeste(const ImageBuffer& b) {
    return std::max(b.width, b.height);
}

// Zero stands for no resources. terminerGeste compares generations only when the result carries
// resources, so that zero is not tested there.
quint64 generationGeste(const std::shared_ptr<const resources::CatalogResources>& r) {
    return r ? r->generation() : 0;
}

// What a tile job takes with it.
struct EntreeTuile {
    // A null baseContexte is allowed: executerTuile then builds one from base when the render
    // version calls for it, and hands it back in the result.
    std::shared_ptr<ImageBuffer> maitre, base, baseContexte;
    engine::DevelopParams reglages;
    ResultatGeste modele;  // stamps, rectangle, refinement
    rendu::TuileCalculee t;
    uint64_t signature = 0, identiteContexte = 0;
    // Set only for a refinement. When null, the job takes the tile entry of the shared gesture
    // caches instead, so caches must then be set.
    std::shared_ptr<engine::RenderCache> cache;        // the refinement's
    std::shared_ptr<engine::CachesApercuGeste> caches;  // else the plain tiles' among these
    std::shared_ptr<engine::CacheContexteTuile> cacheContexte;
    float iso = 0;
    bool resultatFidele = false;
    std::shared_ptr<const rendu::MoteurRendu> moteur;
};

// Runs inside the job: prepares the context, crops the master with its margins, renders the crop,
// then cuts the margins off. The result starts as a copy of the model, so its stamps are present
// even when no image comes out.
ResultatGeste executerTuile(const EntreeTuile& e, const CancelToken* jeton) {
    QElapsedTimer chrono;
    chrono.start();
    ResultatGeste r = e.modele;
    std::shared_ptr<ImageBuffer> baseContexte = e.baseContexte;
    uint64_t idContexte = e.identiteContexte;
    if (!baseContexte && e.reglages.renderVersion == 7 && e.base) {
        baseContexte = std::make_shared<ImageBuffer>(engine::makeDragPreviewBase(*e.base, 1440));
        idContexte = rendu::identiteImage(baseContexte);
        // Handing back both the new base and its source lets terminerGeste keep it for later
        // tiles, but only while it still matches the current base.
        r.nouvelleBaseContexte = baseContexte;
        r.sourceBaseContexte = e.base;
    }
    engine::ContexteTuile contexte;
    if (baseContexte && e.cacheContexte)
        contexte = engine::contexteTuile(*baseContexte, e.reglages, e.iso, idContexte, *e.cacheContexte, jeton);
    // The m bounds are the rendered area and the a bounds the start of the tile inside it. With
    // mx0 = 900 and ax0 = 1000, the tile begins 100 pixels into the rendered crop, which is the
    // offset passed to extraireTuile.
    const ImageBuffer coupe = engine::cropBuffer(*e.maitre, e.t.mx0, e.t.my0, e.t.mx1 - e.t.mx0, e.t.my1 - e.t.my0);
    // An empty crop or a cancelled job skips the render and leaves the image null, which
    // terminerGeste never sends to the canvas.
    if (coupe.width > 0 && !cancelRequested(jeton)) {
        engine::RenderCache* cache = e.cache.get();
        if (cache == nullptr) {
            // The tiles' snapshots replace the reduced previews', as one
            // source at a time would.
            e.caches->garder({engine::kCleCacheTuiles});
            cache = &e.caches->preparer(engine::kCleCacheTuiles, coupe.width, coupe.height);
        }
        engine::RenderOutput o =
            e.moteur->rendreTuile(coupe, e.reglages, contexte, *cache, e.signature, jeton, e.iso);
        r.erreur = o.error;
        const QImage image = rendu::imageDepuisRendu(std::move(o));
        // The token is tested again because a cancel may arrive during the render. The exactness
        // mark is set only along with a picture.
        if (!image.isNull() && !cancelRequested(jeton)) {
            r.image = rendu::extraireTuile(image, e.t.ax0 - e.t.mx0, e.t.ay0 - e.t.my0, e.t.tw, e.t.th);
            r.fidele = e.resultatFidele;
        }
    }
    r.ecouleMs = double(chrono.nsecsElapsed()) / 1e6;
    return r;
}

// A reduced preview: the base reduced to `cible` unless `prete`, rendered
// on the snapshots of its rung, and the bases of the rungs in `avance`.
struct EntreeReduit {
    // Exactly one source is used for the preview: prete when it is set, otherwise base reduced to
    // cible inside the job.
    std::shared_ptr<ImageBuffer> prete, base;
    int cible = 0;
    engine::DevelopParams reglages;
    ResultatGeste modele;
    std::shared_ptr<engine::CachesApercuGeste> caches;
    std::vector<int> cles, avance;
    std::shared_ptr<const rendu::MoteurRendu> moteur;
};

// Takes no cancel token: once started, a reduced preview runs to its end, and a newer request
// follows it as a replay.
ResultatGeste executerReduit(const EntreeReduit& e) {
    QElapsedTimer chrono;
    chrono.start();
    ResultatGeste r = e.modele;
    std::shared_ptr<ImageBuffer> b = e.prete;
    if (!b) {
        b = std::make_shared<ImageBuffer>(engine::reduireAuGrandCote(*e.base, e.cible));
        // Besides letting the scheduler keep the base, a non-null value here tells
        // garderBasesReduites that this preview started cold.
        r.nouvelleBaseReduite = b;
    }
    // Each rung resumes from its own snapshots.
    std::vector<int> gardees = e.cles;
    // The side actually used is added to the kept keys because prete may differ from the target
    // after a quarter turn, and so may not be among the ladder's rungs.
    gardees.push_back(grandCoteGeste(*b));
    e.caches->garder(gardees);
    engine::RenderCache& cache = e.caches->preparer(grandCoteGeste(*b), b->width, b->height);
    engine::RenderOutput o = e.moteur->rendreCache(*b, e.reglages, cache, rendu::identiteImage(b), 0.0f);
    r.erreur = o.error;
    r.image = rendu::imageDepuisRendu(std::move(o));
    // The time is taken before the advance bases are made, so their cost does not count as preview
    // time.
    r.ecouleMs = double(chrono.nsecsElapsed()) / 1e6;
    for (const int c : e.avance)
        r.basesEchelonsAvance.push_back(std::make_shared<ImageBuffer>(engine::reduireAuGrandCote(*e.base, c)));
    return r;
}

// A geometry a zoom tile of the master leaves as it is.
bool geometrieDeTuile(const engine::DevelopParams::Geometry& g) {
    static const std::array<double, 9> identite{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The crop is deliberately not part of this test: lancerTuileGeste passes its fractions to
    // calculerTuile. The neutral value of echelle is 100, not 0 or 1.
    return g.angleDeg == 0 && !g.flipH && !g.flipV && g.quarterTurns == 0 && g.perspVert == 0 && g.perspHorz == 0 &&
           g.uprightH == identite && g.rotation == 0 && g.aspect == 0 && g.echelle == 100 && g.decalageX == 0 &&
           g.decalageY == 0;
}

}  // namespace

// Also guards lancerTuileGeste, which reads the master without testing it. A positive continuous
// zoom decides alone; otherwise levels 1 to 3 qualify, and any other level needs a fit factor of
// at least 1.
bool RenderScheduler::tuilePossible() const {
    if (toile_ == nullptr || session_ == nullptr || !toile_->zoomDemande() || recadrage()) return false;
    bool auMoinsUn;
    if (toile_->zoomContinu() > 0)
        auMoinsUn = toile_->zoomContinu() >= 1;
    else
        auMoinsUn = (toile_->niveauZoom() >= 1 && toile_->niveauZoom() <= 3) || facteurAjuste() >= 1;
    return auMoinsUn && maitre_.image && geometrieDeTuile(session_->params().geometry);
}

// Gathers what the engine needs to cap the preview's size: the painted area, the screen scale, the
// turned base, the crop fractions and the zoom. Without a base or canvas the cap is 0.
int RenderScheduler::plafondGeste(const engine::DevelopParams::Geometry& g) const {
    if (!base_ || toile_ == nullptr) return 0;
    int w = base_->width, h = base_->height;
    // An odd number of quarter turns swaps the sides: a 3000 by 2000 base turned once counts as
    // 2000 by 3000. Testing against 0 rather than 1 also covers negative turns, whose remainder is
    // -1.
    if (g.quarterTurns % 2 != 0) std::swap(w, h);
    const double fl = std::abs(g.cropRight - g.cropLeft);
    const double fh = std::abs(g.cropBottom - g.cropTop);
    double echelle = 0;
    if (toile_->zoomDemande() && !recadrage()) {
        const int l = grandCoteGeste(*base_);
        // Until the master is loaded, its long side is taken as twice that of the base.
        const double m = maitre_.image ? grandCoteGeste(*maitre_.image) : 2.0 * l;
        double facteur;
        if (toile_->zoomContinu() > 0)
            facteur = toile_->zoomContinu();
        else if (toile_->niveauZoom() >= 1 && toile_->niveauZoom() <= 3)
            facteur = double(1 << (toile_->niveauZoom() - 1));
        else
            facteur = facteurAjuste();
        // The zoom is relative to the master, so it is converted to base pixels. At level 2 the
        // factor is 2; with a 6000 pixel master and a 3000 pixel base, the scale is 2 * 6000 /
        // 3000 = 4. Out of zoom it stays 0.
        echelle = facteur * m / std::max(l, 1);
    }
    const QRect zone = liens_.zoneImage ? liens_.zoneImage().toRect() : QRect();
    const double dpr = liens_.echelleEcran ? liens_.echelleEcran() : 1.0;
    return engine::plafondApercuGeste(zone.width(), zone.height(), dpr, w, h, fl, fh, echelle);
}

// Entry point for a control's movement. An idle lane starts a job at once; a busy one gets at most
// a replay, which terminerGeste picks up when the job ends.
void RenderScheduler::demanderGeste() {
    if (!base_) return;
    EtatGeste& geste = *etatGeste_;
    // The pause runs from the last request or the last finished job, whichever is later, since
    // both restart the clock. A value of -1 means there was no earlier one.
    const double pause = geste.chrono.isValid() ? double(geste.chrono.elapsed()) : -1.0;
    geste.echelle.demande(pause);
    geste.chrono.start();
    if (!geste_.enCours()) {
        lancerGeste();
        return;
    }
    // A running job that already serves the newest revision needs no replay, unless it is a
    // refinement: that one is about to be interrupted and would leave nothing behind.
    if (geste.revision != revisions_.demandee || geste_.annulable()) geste_.demanderRejeu();
    // Only a refinement is interrupted: previews and plain tiles are short
    // and still shown.
    if (geste_.annulable()) geste_.interrompre();
}

// Tells whether an exact tile would still add something once the gesture pauses. The tests against
// the requested revision stop the chain: terminerGeste asks after each job, and a refinement
// already made or already attempted must not start another.
bool RenderScheduler::affinageUtile() const {
    if (!base_ || toile_ == nullptr || !tuilePossible()) return false;
    if (toile_->pleineResValide()) return false;
    if (!toile_->tuile().isNull() && toile_->tuileFidele() && toile_->revisionTuile() == revisions_.demandee)
        return false;
    if (etatGeste_->revisionAffinage == revisions_.demandee) return false;
    return engine::tuileFidele(liens_.reglages(), isoPhoto());
}

// Launches the one gesture job for the newest request: a zoom tile if one can be cut, else a
// reduced preview. base_ must be set, which the callers test first.
void RenderScheduler::lancerGeste(bool basesAvance) {
    EtatGeste& geste = *etatGeste_;
    const bool affiner = geste.affinageDemande;
    geste.affinageDemande = false;
    // One refinement per request, even when no tile can be cut for it (the
    // visible area is empty): otherwise each completion would ask again.
    if (affiner) geste.revisionAffinage = revisions_.demandee;
    const engine::DevelopParams s = liens_.reglages();
    ResultatGeste modele;
    // These stamps record what the job was started for. terminerGeste compares them with the
    // current state to discard results for another photo, refusal epoch or resource generation.
    modele.revision = revisions_.demandee;
    modele.photoGen = photoGen();
    modele.epoqueRefus = epoqueRefus_;
    modele.ressources = s.catalogResources;
    modele.generationRessources = generationGeste(s.catalogResources);
    geste.revision = revisions_.demandee;
    if (!geste.cachesRendu) geste.cachesRendu = std::make_shared<engine::CachesApercuGeste>();
    // A tile may be possible by zoom and geometry yet have no visible area; lancerTuileGeste then
    // returns false and the reduced preview takes over.
    if (tuilePossible() && lancerTuileGeste(s, modele, affiner)) return;
    lancerApercuReduit(s, modele, basesAvance);
}

bool RenderScheduler::lancerTuileGeste(const engine::DevelopParams& s, const ResultatGeste& modele, bool affiner) {
    EtatGeste& geste = *etatGeste_;
    const int W = maitre_.image->width, H = maitre_.image->height;
    const rendu::TuileCalculee t = rendu::calculerTuile(
        liens_.zoneAffichee(), liens_.zoneImage(), rendu::fractionsRecadrage(session_->params().geometry), W, H);
    if (!t.valide) return false;
    const float iso = isoPhoto();
    const bool fidele = engine::tuileFidele(s, iso);
    const engine::DevelopParams n = rendu::sansGeometrie(s);
    const engine::DevelopParams tp = rendu::reglagesTuileAvecRetouches(engine::zoomTilePreviewParams(s), s, t, W, H);
    // When the simplified preview settings equal the full ones without geometry, a plain tile is
    // already exact. It is marked so, and affinageUtile then asks for no refinement of it.
    const bool pareil = fidele && tp == n;
    const bool affinerMaintenant = affiner && fidele;
    EntreeTuile e;
    e.maitre = maitre_.image;
    e.base = base_;
    // The context base is reused only if it was made from the current base; otherwise it stays
    // null and the job decides whether to build one.
    if (rendu::designe(geste.sourceContexteTuile, base_)) {
        e.baseContexte = geste.baseContexteTuile;
        e.identiteContexte = rendu::identiteImage(geste.baseContexteTuile);
    }
    e.reglages = affinerMaintenant ? n : tp;
    e.t = t;
    e.modele = modele;
    e.modele.tuile = true;
    e.modele.rectTuile = t.rect;
    e.modele.affinage = affinerMaintenant;
    e.signature = geste.signaturesTuiles.signature(rendu::identiteImage(maitre_.image), t.mx0, t.my0, t.mx1, t.my1);
    std::shared_ptr<engine::CacheContexteTuile>* cacheContexte;
    // The refinement has its own render and context caches, because it renders with the full
    // settings while plain tiles use the preview ones. Alternating between the two therefore does
    // not overwrite the plain tiles' snapshots.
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
    e.resultatFidele = affinerMaintenant || pareil;
    e.moteur = rendu::MoteurRendu::courant();
    // A tile does not hold back the half-size render: lancerApercu waits only for a reduced
    // preview.
    geste.apercuReduitEnVol = false;
    // Only the exact refinement gets a cancel flag.
    geste_.lancer(
        [e = std::move(e)](const CancelToken* jeton) {
            // The fallback is the bare model, with stamps but no image, so terminerGeste shows
            // nothing and still carries on with replays.
            return rendu::sansEpuisement([&] { return executerTuile(e, jeton); }, e.modele);
        },
        [this](ResultatGeste r, bool) { terminerGeste(r); }, affinerMaintenant);
    return true;
}

void RenderScheduler::lancerApercuReduit(const engine::DevelopParams& s, const ResultatGeste& modele,
                                         bool basesAvance) {
    EtatGeste& geste = *etatGeste_;
    // Everything derived from the previous base goes at once, snapshots included, since sizes
    // alone could match a base of another photo.
    if (!rendu::designe(geste.sourceBases, base_)) {
        geste.dragSource.reset();
        geste.basePremierNiveau.reset();
        geste.basesEchelons.clear();
        geste.sourceBases = base_;
        geste.cachesRendu = std::make_shared<engine::CachesApercuGeste>();
    }
    geste.echelle.viser(plafondGeste(s.geometry));
    EntreeReduit e;
    e.base = base_;
    // The target never exceeds the base: a 4000 pixel rung on a 3000 pixel base gives 3000. The
    // cache keys below are clamped the same way so that they match the side of the base used.
    e.cible = std::min(grandCoteGeste(*base_), geste.echelle.grandCote());
    // The rungs' caches kept: those of the ladder's long sides on this base.
    for (const int n : geste.echelle.niveaux) e.cles.push_back(std::min(grandCoteGeste(*base_), n));
    geste.grandCote = e.cible;
    if (geste.dragSource && grandCoteGeste(*geste.dragSource) == e.cible)
        e.prete = geste.dragSource;
    else if (geste.basePremierNiveau && grandCoteGeste(*geste.basePremierNiveau) == e.cible)
        e.prete = geste.basePremierNiveau;
    else
        for (const std::shared_ptr<ImageBuffer>& b : geste.basesEchelons)
            if (grandCoteGeste(*b) == e.cible) e.prete = b;
    // Brings turns into 0 to 3, negative ones too: -1 gives (-1 + 4) % 4 = 3.
    const int quarts = ((s.geometry.quarterTurns % 4) + 4) % 4;
    // A quarter turn can change the cap and hence the target. The last base is reused for this one
    // preview rather than reduced anew; as the turn is recorded next, the following preview goes
    // back to its proper target.
    if (!e.prete && geste.dragSource && geste.quartsTour >= 0 && quarts != geste.quartsTour) e.prete = geste.dragSource;
    geste.quartsTour = quarts;
    // The warm-up also makes the bases of the rungs a slow gesture walks
    // down to (the ladder's own steps), those not made yet.
    if (basesAvance) {
        // Works on a copy, so the real ladder does not move. An infinite time against a zero
        // budget exceeds the budget at each step, which walks the copy down until apresTic returns
        // false.
        engine::EchelleApercuGeste descente = geste.echelle;
        while (descente.apresTic(std::numeric_limits<double>::infinity(), 0.0)) {
            const int c = std::min(grandCoteGeste(*base_), descente.grandCote());
            const bool faite = c == e.cible || std::any_of(geste.basesEchelons.begin(), geste.basesEchelons.end(),
                                                            [&](const auto& b) { return grandCoteGeste(*b) == c; });
            if (!faite && std::find(e.avance.begin(), e.avance.end(), c) == e.avance.end()) e.avance.push_back(c);
        }
    }
    // Remembered for garderBasesReduites, which needs the base's identity when the result brings
    // no new one.
    geste.idBaseEnCours = rendu::identiteImage(e.prete);
    geste.baseEnCours = e.prete.get();
    geste.sourceEnCours = base_;
    // A half-size render still busy with older settings would only halve
    // this preview's cores: a newer request already follows it.
    if (apercu_.enCours() && revisions_.enCours < modele.revision && !image_.isNull()) apercu_.interrompre();
    // While this is set, lancerApercu postpones the half-size render of the same revision;
    // terminerGeste clears it.
    geste.apercuReduitEnVol = true;
    e.reglages = engine::dragPreviewParams(s);
    e.modele = modele;
    e.caches = geste.cachesRendu;
    e.moteur = rendu::MoteurRendu::courant();
    geste_.lancer(
        [e = std::move(e)](const CancelToken*) {
            return rendu::sansEpuisement([&] { return executerReduit(e); }, e.modele);
        },
        [this](ResultatGeste r, bool) { terminerGeste(r); }, false);
}

// Stores the bases a reduced preview brought back, then decides whether its time may move the
// ladder.
void RenderScheduler::garderBasesReduites(const ResultatGeste& r) {
    EtatGeste& geste = *etatGeste_;
    // The base may have been replaced while the job ran; reductions of the former one are then not
    // kept.
    const bool baseInchangee = base_ && rendu::designe(geste.sourceEnCours, base_);
    // A base is kept while its long side is a rung of the ladder, one per rung.
    const auto garderBase = [&](const std::shared_ptr<ImageBuffer>& nouvelle) {
        const int cote = grandCoteGeste(*nouvelle);
        const std::vector<int>& niveaux = geste.echelle.niveaux;
        // Drops the base of the same size and those whose size left the ladder. With rungs 2000
        // and 1400, kept bases of 2000 and 1000 and a new one of 1400, the 1000 goes and 2000 and
        // 1400 remain.
        std::erase_if(geste.basesEchelons, [&](const std::shared_ptr<ImageBuffer>& b) {
            const int c = grandCoteGeste(*b);
            return c == cote || std::find(niveaux.begin(), niveaux.end(), c) == niveaux.end();
        });
        if (std::find(niveaux.begin(), niveaux.end(), cote) != niveaux.end()) geste.basesEchelons.push_back(nouvelle);
    };
    if (baseInchangee)
        for (const std::shared_ptr<ImageBuffer>& b : r.basesEchelonsAvance) garderBase(b);
    if (r.nouvelleBaseReduite && baseInchangee) {
        geste.dragSource = r.nouvelleBaseReduite;
        garderBase(r.nouvelleBaseReduite);
        // The first rung is clamped here: if it is 4000 and the base is 3000, the 3000 pixel base
        // still counts as the first level, though its side is not itself a rung.
        if (!geste.echelle.niveaux.empty() &&
            grandCoteGeste(*r.nouvelleBaseReduite) == std::min(grandCoteGeste(*base_), geste.echelle.niveaux.front()))
            geste.basePremierNiveau = r.nouvelleBaseReduite;
    }
    const uint64_t utilisee = r.nouvelleBaseReduite ? rendu::identiteImage(r.nouvelleBaseReduite) : geste.idBaseEnCours;
    // Warm means that the previous reduced preview used this very base, so its snapshots could be
    // resumed.
    const bool chaud =
        !r.nouvelleBaseReduite && geste.idBaseEnCours != 0 && geste.idBaseEnCours == geste.idBasePrecedente;
    if (liens_.diagnostic && liens_.diagnostic())
        std::fprintf(stderr,
                     "[diag-rendu]   aperçu rapide : base %s (cible %d px), "
                     "cache %s, %.0f ms dans le fil\n",
                     r.nouvelleBaseReduite ? "construite" : "reprise", geste.grandCote, chaud ? "chaud" : "froid",
                     r.ecouleMs);
    geste.idBasePrecedente = utilisee;
    geste.basePrecedente = r.nouvelleBaseReduite ? r.nouvelleBaseReduite.get() : geste.baseEnCours;
    // Only warm times step the ladder. A cold preview also pays for reducing the base or filling
    // the cache, and would push the size down for a cost that does not recur.
    if (chaud && baseInchangee) geste.echelle.apresTic(r.ecouleMs, engine::kBudgetTrameGesteMs);
}

// Ends each gesture job in a fixed order: take the result if it is still current, then start a
// replay or else a refinement, then release a waiting half-size render. An outdated result shows
// nothing but still goes through the later steps, or pending requests would stall.
void RenderScheduler::terminerGeste(const ResultatGeste& r) {
    EtatGeste& geste = *etatGeste_;
    geste.apercuReduitEnVol = false;
    // A pause is time the user asked nothing while nothing was on its way:
    // slow previews alone must not send the ladder back to its top.
    if (geste.chrono.isValid()) geste.chrono.start();
    const bool actuel = r.photoGen == photoGen() && r.epoqueRefus == epoqueRefus_ &&
                        (!r.ressources || r.ressources->generation() == r.generationRessources);
    if (actuel) {
        if (!r.erreur.empty() && r.revision >= revisions_.affichee) emit renduRefuse(r.erreur);
        if (r.nouvelleBaseContexte &&
            (rendu::designe(r.sourceBaseContexte, base_) || (r.sourceBaseContexte.expired() && !base_))) {
            geste.baseContexteTuile = r.nouvelleBaseContexte;
            geste.sourceContexteTuile = r.sourceBaseContexte;
        }
        if (r.tuile) {
            // Plain tiles evict the reduced previews' snapshots from the shared caches, so the
            // next reduced preview must count as cold.
            geste.basePrecedente = nullptr;
            geste.idBasePrecedente = 0;
            const bool accepte = rendu::accepterTuile(r.revision, r.fidele, toile_->revisionTuile(),
                                                      toile_->tuileFidele(), !toile_->tuile().isNull());
            // Zoom, crop mode and the full-resolution picture may have changed during the job, so
            // they are tested again before the tile is sent.
            if (accepte && r.erreur.empty() && !r.image.isNull() && liens_.zoom && liens_.zoom() && !recadrage() &&
                !toile_->pleineResValide())
                emit tuileGestePrete(r.image, r.rectTuile, r.revision, r.fidele);
        } else {
            garderBasesReduites(r);
            // An approximate preview must not replace the half-size render of the same revision.
            // With rendue at 12, a result of revision 12 is dropped and one of 13 is taken; with
            // rendue at 11 and affichee at 12, revision 12 still passes.
            if (r.erreur.empty() && !r.image.isNull() && r.revision >= revisions_.affichee &&
                r.revision > revisions_.rendue && r.revision >= revisions_.minimale) {
                image_ = r.image;
                revisions_.affichee = r.revision;
                effacerMessageFini();
                apercuRapide_ = QImage();
                emit apercuGesteAffiche();
            }
        }
    }
    if (geste_.prendreRejeu()) {
        // The replay takes precedence over refinement: a tile refined for settings already
        // replaced would be wasted. The base may be gone by now, hence the test.
        if (base_) lancerGeste();
    } else if (affinageUtile()) {
        geste.affinageDemande = true;
        lancerGeste();
    }
    // The half-size render came due while the preview ran: nothing was on
    // its way to the user only from now, so the pause it waits for starts now.
    if (geste.renduApresApercu && !geste.apercuReduitEnVol) {
        // If the replay above launched another reduced preview, the flag is up again and this
        // waits for that one to end.
        geste.renduApresApercu = false;
        demanderApercu();
    }
}

// Makes the reduced bases and fills the cache before the first gesture, out of zoom only. It does
// nothing once the bases belong to the current base, so it runs once per base.
void RenderScheduler::prechaufferGeste() {
    if (!base_ || geste_.enCours() || toile_ == nullptr) return;
    if (toile_->zoomDemande() && !recadrage()) return;
    if (rendu::designe(etatGeste_->sourceBases, base_)) return;
    // Requires that the screen is up to date. If the half-size render of this revision has landed,
    // terminerGeste keeps the warm-up's bases but does not display its picture.
    if (revisions_.affichee == revisions_.demandee) lancerGeste(true);
}

// Releases the reduced bases and snapshots and cancels pending follow-ups. A job still running
// keeps its own shared pointers, so nothing is freed under it; lancerGeste creates the caches
// again when needed.
void RenderScheduler::oublierGestes() {
    EtatGeste& geste = *etatGeste_;
    geste.dragSource.reset();
    geste.basePremierNiveau.reset();
    geste.basesEchelons.clear();
    geste.cachesRendu.reset();
    geste_.oublierRejeu();
    geste.renduApresApercu = false;
}

}  // namespace vantorel
