// The full-resolution master of the open photo, decoded once with the
// settings' demosaic when zoom needs it, and its debounced 1:1 render.

#include <QFile>
#include <QTimer>

#include "catalog/resources/catalog_resources.h"
#include "export/hdr_images.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/sorties_edr.h"
#include "ui/library/places_lecture_nuage.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {

// Keeps one full-resolution master for the open photo and draws the 1:1 picture from it. A request
// with no usable master starts a decode job; its completion stores the master and asks for the
// render, whose own completion puts the picture on the canvas. Both jobs work on captured copies
// and shared pointers, and only their completions touch the view. The photo generation, the
// demosaic key and the render stamp, recorded at launch, tell a completion whether its result
// still applies. At most one decode and one 1:1 render run at a time.
void DevelopView::ensureFullMaster() {
    if (!session_.photo()) return;
    const rendu::CleDematricage cle = rendu::cleDematricage(session_.params());
    if (rendus_->maitre().image) {
        if (rendus_->maitre().dematricage == cle) return;
        // Decoded with another demosaic: dropped with everything drawn from it.
        rendus_->maitre().image.reset();
        toile_.oublierTuile();
        toile_.invaliderPleineRes();
    }
    if (rendus_->maitre().enCours) {
        // A load of another method finishes unseen and starts this one.
        if (!(rendus_->maitre().dematricageEnCours == cle)) rendus_->maitre().aRelancer = true;
        return;
    }
    rendus_->maitre().enCours = true;
    rendus_->maitre().aRelancer = false;
    rendus_->maitre().photoGen = session_.photoGen();
    rendus_->maitre().dematricageEnCours = cle;
    // Read before the job is queued: a change of the token while the job waits or runs then makes
    // abandon() true.
    const qint64 valeur = rendus_->prefetch().jeton->load(std::memory_order_acquire);
    armerMinuteurChargement();
    rendus_->chargementMaitre().lancer(
        [chemin = QString::fromStdString(session_.photo()->file_path.str()), cle, jeton = rendus_->prefetch().jeton,
         valeur, etat = toile_.chargement(),
         moteur = rendu::MoteurRendu::courant()](const CancelToken&) -> std::shared_ptr<ImageBuffer> {
            return rendu::sansEpuisement(
                [&]() -> std::shared_ptr<ImageBuffer> {
                    const auto abandon = [&] { return jeton->load(std::memory_order_acquire) != valeur; };
                    if (ThumbnailLoader::hydraterFichier(chemin, true, abandon, PlacesDeLectureNuage::partagees()) == 2)
                        return nullptr;
                    // The token may have moved while the file was being fetched. The decoder takes
                    // no cancel token, so this is the last point where the job can stop early.
                    if (abandon()) return nullptr;
                    if (etat) etat->publier(1, 6);
                    std::optional<ImageBuffer> image = moteur->decoder(chemin.toStdString(), false, cle);
                    if (!image) return nullptr;
                    return std::make_shared<ImageBuffer>(std::move(*image));
                },
                std::shared_ptr<ImageBuffer>());
        },
        [this](std::shared_ptr<ImageBuffer> maitre) {
            onMasterLoaded(std::move(maitre));
            publierEtapeMaster();
        });
}

void DevelopView::onMasterLoaded(std::shared_ptr<ImageBuffer> resultat) {
    // Cleared before any return: ensureFullMaster below would otherwise see a load in progress and
    // start nothing.
    rendus_->maitre().enCours = false;
    // A master of a previously open photo is dropped without a message.
    if (!session_.photo() || rendus_->maitre().photoGen != session_.photoGen()) return;
    if (rendus_->maitre().aRelancer ||
        !(rendus_->maitre().dematricageEnCours == rendu::cleDematricage(session_.params()))) {
        // Decoded with a method the settings no longer ask for.
        rendus_->maitre().aRelancer = false;
        ensureFullMaster();
        return;
    }
    rendus_->maitre().image = resultat;
    rendus_->maitre().dematricage = rendus_->maitre().dematricageEnCours;
    // With no image stored, the next call of ensureFullMaster tries the decode again.
    if (!rendus_->maitre().image) {
        rendus_->messageRendu() = tr("Décodage 1:1 impossible");
        update();
        return;
    }
    if (zoomActive() && !recadrage_->actif()) {
        toile_.invaliderPleineRes();
        rendus_->demanderPleineRes();
    }
}

// Asks for a fresh 1:1 render. When the master is absent or has another demosaic, only the load
// starts here, and onMasterLoaded asks for the render once it succeeds.
void DevelopView::scheduleFullRender() {
    if (!zoomActive() || recadrage_->actif()) return;
    toile_.invaliderPleineRes();
    if (rendus_->maitre().image && rendus_->maitre().dematricage == rendu::cleDematricage(session_.params()))
        rendus_->demanderPleineRes();
    else
        ensureFullMaster();
}

void DevelopView::startFullRender() {
    if (!rendus_->maitre().image) return;
    // Zoom or the crop tool may have changed since the request. No render follows to publish a
    // closing step, so it is published here, unless a 1:1 render still runs and will publish its
    // own.
    if (!zoomActive() || recadrage_->actif()) {
        if (toile_.chargement() && !rendus_->pleineResEnCours()) {
            toile_.chargement()->publier(1, 0);
            majZoneChargement();
        }
        return;
    }
    if (!(rendus_->maitre().dematricage == rendu::cleDematricage(session_.params()))) {
        ensureFullMaster();
        return;
    }
    // One 1:1 render at a time: a request meanwhile stops it and follows it.
    if (rendus_->pleineRes().differer(true)) return;
    // Stamp of the state this render starts from; onFullRenderFinished tests it to recognise an
    // outdated result.
    rendus_->tamponPleineRes = rendus_->tampon(ressourcesLiees());
    // A copy, so binding the resources below leaves the session's settings untouched. Preview
    // settings, when present, take precedence.
    engine::DevelopParams s = session_.paramsApercu() ? *session_.paramsApercu() : session_.params();
    if (session_.photo())
        engine::lierRessourcesCatalogue(&s, ressourcesLiees(), session_.photo()->id, session_.photo()->file_path.str());
    const float iso = session_.photo() ? session_.photo()->iso : 0.0f;
    const bool hdr = s.renderVersion >= 2 && edr_->actif();
    const float marge = float(edr_->marge());
    // Slot shared with the job, which writes the HDR picture into it; the completion reads it
    // through sortiePleine. For an SDR render both are null, which later clears the HDR picture.
    auto fente = std::make_shared<QImage>();
    rendus_->edr().sortiePleine = hdr ? fente : nullptr;
    if (!hdr) fente.reset();
    armerMinuteurChargement();
    rendus_->pleineRes().lancer(
        [maitre = rendus_->maitre().image, s, iso, hdr, marge, fente, etat = toile_.chargement(),
         moteur = rendu::MoteurRendu::courant()](const CancelToken* jeton) -> SortieRendu {
            return rendu::sansEpuisement(
                [&]() -> SortieRendu {
                    if (etat) etat->publier(1, 7);
                    SortieRendu sortie;
                    if (hdr) {
                        const engine::RenderOutputHdr o = moteur->rendreHdr(*maitre, s, marge, jeton, iso);
                        // Negative sizes are clamped before the cast, since -1 as size_t would be
                        // enormous. A 4000 x 3000 render gives n = 12,000,000, so rgb must hold
                        // 36,000,000 values and gain 12,000,000.
                        const size_t n = size_t(std::max(o.width, 0)) * size_t(std::max(o.height, 0));
                        if (!o.error.empty() || o.width < 1 || o.height < 1 || o.rgb.size() != n * 3 ||
                            o.gain.size() != n) {
                            sortie.erreur = o.error;
                            return sortie;
                        }
                        if (fente) *fente = exporter::imageAffichageDepuisHdr(o);
                        engine::RenderOutput sdr;
                        sdr.width = o.width;
                        sdr.height = o.height;
                        sdr.rgb = o.rgb;
                        sortie.image = rendu::imageDepuisRendu(sdr);
                        return sortie;
                    }
                    const engine::RenderOutput o = moteur->rendre(*maitre, s, jeton, iso);
                    sortie.erreur = o.error;
                    sortie.image = rendu::imageDepuisRendu(o);
                    return sortie;
                },
                SortieRendu());
        },
        [this](SortieRendu sortie, bool perime) { onFullRenderFinished(std::move(sortie), perime); });
}

// Shows a current result, then starts any request deferred meanwhile. A result with neither
// picture nor error, as after memory exhaustion, leaves the displayed picture in place.
void DevelopView::onFullRenderFinished(SortieRendu sortie, bool perimeVoie) {
    const QImage r = std::move(sortie.image);
    const std::string erreur = std::move(sortie.erreur);
    const bool perime = perimeVoie || rendus_->perime(rendus_->tamponPleineRes);
    if (!perime && !erreur.empty()) afficherRefusRendu(erreur);
    if (!perime && !r.isNull() && erreur.empty()) {
        toile_.poserPleineRes(r, true);
        if (zoomActive() && !recadrage_->actif()) clampFocus();
        synchroniserCurseurZoom();
        rendus_->effacerMessageFini();
        toile_.effacerTuile();
        rendus_->edr().imagePleineRes = rendus_->edr().sortiePleine ? *rendus_->edr().sortiePleine : QImage();
        if (calques_->defautsActifs() && correcteur_->actif()) launchDefectsView();
    }
    // Must come after the stamp and sortiePleine have been read, because startFullRender
    // overwrites both, and before the test below, so that a restarted render keeps the loading
    // display from being closed.
    if (rendus_->pleineRes().prendreRejeu()) startFullRender();
    if (!perime && toile_.chargement() && !rendus_->pleineResEnCours()) {
        toile_.chargement()->publier(1, r.isNull() ? 0 : 8);
        majZoneChargement();
    }
    update();
}

}  // namespace vantorel
