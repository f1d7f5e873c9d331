/*
 * Keeps one pending request and at most one pass at work on it. planifier fills the pending slot,
 * raises the stop of the pass under way and starts the delay; lancer then moves the request to a
 * worker with a stop of its own. There executer runs the pass, which calls back into
 * rendreZoneDetail for its pixels. The result returns to the planner, which hands the patch to the
 * latest callback if rustineLivrable accepts it. The stop object is shared by both threads.
 */
#include "ai/vue/planificateur_passe_detail.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/vue/reglages_analyse.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"

namespace vantorel::ai::vue {
namespace {

// The zone of the base rendered with the analysis settings, at the asked size.
PlanF32 rendreZoneDetail(const ImageBuffer& base, const engine::DevelopParams& reglages, float iso,
                         const PlanificateurPasseDetail::Annulation& annulation, const engine::ops::RasterRect& zone,
                         int largeur, int hauteur) {
    // The zone is given in fractions of the base, so the cut below fits the render at whatever
    // size it has. This relies on reglagesPourAnalyse having reset the geometry: a crop or
    // rotation would shift the zone.
    const int cote = PlanificateurPasseDetail::coteDeRendu(zone, base.width, base.height);
    const ImageBuffer reduite = engine::makeDragPreviewBase(base, cote);
    const auto rendu = engine::render(reduite, reglages, &annulation.rendu, iso, engine::PrimairesSortie::Srgb, false,
                                      nullptr, nullptr);
    // The stop is read again after the render, so a cancelled pass gets an empty plane, just as
    // after a render error or an rgb size that does not match width x height x 3.
    if (!rendu.error.empty() || rendu.width < 1 || rendu.height < 1 ||
        rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3 ||
        annulation.demande.load(std::memory_order_acquire))
        return {};
    PlanF32 plan{rendu.width, rendu.height, 3, std::vector<float>(rendu.rgb.size())};
    for (std::size_t i = 0; i < rendu.rgb.size(); ++i) plan.data[i] = float(rendu.rgb[i]) / 255.0f;
    return decouperZone(plan, zone, largeur, hauteur);
}

}  // namespace

void PlanificateurPasseDetail::planifier(QObject* parent, DemandePasseDetail demande, Rappel rappel) {
    auto* p = parent->findChild<PlanificateurPasseDetail*>(kNomObjet, Qt::FindDirectChildrenOnly);
    if (!p) p = new PlanificateurPasseDetail(parent);
    // Overwriting the slot is what makes the latest request win: of three calls within the delay,
    // only the third is run.
    p->attente_ = std::move(demande);
    p->rappel_ = std::move(rappel);
    // The running pass is stale now: stopped, and its result dropped.
    if (p->annulation_) p->annulation_->lever();
    p->passe_.annuler();
    p->compresseur_.demander();
}

PlanificateurPasseDetail::PlanificateurPasseDetail(QObject* parent)
    : QObject(parent),
      passe_(this, taches::Pool::RendusInteractifs),
      compresseur_(this, kDelaiMs, [this] { lancer(); }, Qt::PreciseTimer) {  // never before the 300 ms
    // planifier finds the planner by this name; without it, each call would create another child
    // with its own timer and pass.
    setObjectName(kNomObjet);
    // One pass at a time: a newer one waits for the cancelled one to end.
    passe_.limiter(1);
    // A pass holds nothing of the planner and stops at its raised flag: the
    // planner does not wait for it when it goes.
    passe_.attendreALaFin(false);
}

// Raising the flag is enough here: the worker owns a share of the stop object, which therefore
// outlives the planner.
PlanificateurPasseDetail::~PlanificateurPasseDetail() {
    if (annulation_) annulation_->lever();
}

void PlanificateurPasseDetail::lancer() {
    if (!attente_) return;
    // The request is move-only; behind a shared pointer, the task's lambda stays copyable and
    // keeps the data alive for the worker.
    auto demande = std::make_shared<DemandePasseDetail>(std::move(*attente_));
    // A moved-from optional still holds a value: without the reset, occupe would go on reporting a
    // pending request.
    attente_.reset();
    // A raised stop is never lowered, so each pass needs a new one.
    annulation_ = std::make_shared<Annulation>();
    passe_.lancer([demande, a = annulation_](const CancelToken&) { return executer(*demande, a); },
                  [this](ResultatPasseDetail r) {
                      if (rappel_ && rustineLivrable(r.sortie.rustine)) rappel_(r.sortie.rustine);
                  });
}

ResultatPasseDetail PlanificateurPasseDetail::executer(const DemandePasseDetail& demande,
                                                       std::shared_ptr<Annulation> annulation) {
    try {
        // An error ends up as text in the result; lancer's delivery looks at the patch alone.
        return executerInterne(demande, std::move(annulation));
    } catch (const std::exception& e) {
        ResultatPasseDetail r;
        r.sortie.erreur = std::string("passe de détail interrompue : ") + e.what();
        return r;
    } catch (...) {
        ResultatPasseDetail r;
        r.sortie.erreur = "passe de détail interrompue";
        return r;
    }
}

ResultatPasseDetail PlanificateurPasseDetail::executerInterne(const DemandePasseDetail& demande,
                                                              std::shared_ptr<Annulation> annulation) {
    ResultatPasseDetail r;
    if (!demande.base || demande.base->width < 1 || demande.base->height < 1) {
        r.sortie.erreur = "aucune trame à rendre";
        return r;
    }
    std::shared_ptr<Detoureur> detoureur = demande.detoureur;
    if (!detoureur) {
        std::string message;
        detoureur = ReserveModeles::instance()->detoureur(ModelStore(demande.racineMagasin), &message, nullptr, nullptr);
        if (!detoureur) {
            r.sortie.erreur = message;
            return r;
        }
    }
    const engine::DevelopParams reglages = reglagesPourAnalyse(demande.reglages);
    const ImageBuffer& base = *demande.base;
    // The entry record holds raw pointers, and its renderer captures base and reglages by
    // reference. Their owners are demande and the locals above, so the record must not be used
    // after this function returns.
    EntreePasseDetail e;
    e.selection = demande.zone;
    e.clics = demande.clics;
    e.rapport = double(base.width) / double(std::max(base.height, 1));
    e.segmenteur = demande.segmenteur.get();
    e.detoureur = detoureur.get();
    e.annulation = &annulation->demande;
    e.rendu = [&base, &reglages, iso = demande.iso, a = annulation](const engine::ops::RasterRect& zone, int largeur,
                                                                     int hauteur) {
        return rendreZoneDetail(base, reglages, iso, *a, zone, largeur, hauteur);
    };
    executerPasseDetail(e, &r.sortie);
    return r;
}

// Aims at about 1024 rendered pixels along the zone's longer extent, within the base's own size
// and a ceiling of 4096. On a 6000 x 4000 base, a zone 0.5 wide and 0.3 high spans 3000 pixels, so
// x = 0.5 and the side is 2048; at 0.1 wide and high, 10240 is cut to 4096. The floor of 0.001 on
// x avoids dividing by zero for an empty zone.
int PlanificateurPasseDetail::coteDeRendu(const engine::ops::RasterRect& zone, int largeurBase, int hauteurBase) {
    const int L = std::max(largeurBase, hauteurBase);
    const double x =
        std::max(std::max((zone.x1 - zone.x0) * largeurBase, (zone.y1 - zone.y0) * hauteurBase) / std::max(L, 1), 0.001);
    const double c = std::ceil(1024.0 / x);
    return int(std::clamp(c, double(std::min(L, 1024)), double(std::min(L, 4096))));
}

bool PlanificateurPasseDetail::rustineLivrable(const engine::ops::RasterRustine& r) {
    const auto& z = r.rect;
    return std::isfinite(z.x0) && std::isfinite(z.y0) && std::isfinite(z.x1) && std::isfinite(z.y1) && 0 <= z.x0 &&
           z.x0 < z.x1 && z.x1 <= 1 && 0 <= z.y0 && z.y0 < z.y1 && z.y1 <= 1 && r.width >= 1 && r.width <= 1024 &&
           r.height >= 1 && r.height <= 1024 && r.weights.size() == std::size_t(r.width) * std::size_t(r.height);
}

}  // namespace vantorel::ai::vue

#include "moc_planificateur_passe_detail.cpp"
