// The full-resolution master of the open photo, decoded once with the
// settings' demosaic when zoom needs it, and its debounced 1:1 render.

#include "catalog/resources/catalog_resources.h"
#include "export/hdr_images.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/sorties_edr.h"
#include "ui/library/places_lecture_nuage.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {

namespace {

// What a 1:1 job takes with it.
struct EntreePleineRes {
    // Shared ownership keeps the master alive for the job when assurerMaitre or oublierPhoto drops
    // it meanwhile.
    std::shared_ptr<ImageBuffer> maitre;
    engine::DevelopParams reglages;
    float iso = 0;
    bool hdr = false;
    float marge = 0;
    std::shared_ptr<QImage> fente;  // the EDR display copy
    std::shared_ptr<EtatChargement> etat;
    std::shared_ptr<const rendu::MoteurRendu> moteur;
};

SortieRendu executerPleineRes(const EntreePleineRes& e, const CancelToken* jeton) {
    if (e.etat) e.etat->publier(1, 7);
    SortieRendu sortie;
    if (e.hdr) {
        engine::RenderOutputHdr o = e.moteur->rendreHdr(*e.maitre, e.reglages, e.marge, jeton, e.iso);
        // Negative sizes are clamped before the conversion, since size_t would turn them into huge
        // counts. 4000 x 3000 gives n = 12,000,000, so rgb must hold 36,000,000 values and gain
        // 12,000,000.
        const size_t n = size_t(std::max(o.width, 0)) * size_t(std::max(o.height, 0));
        if (!o.error.empty() || o.width < 1 || o.height < 1 || o.rgb.size() != n * 3 || o.gain.size() != n) {
            // Wrong sizes can come without an engine error. Image and error are then both empty,
            // and prendrePleineRes reports no render without emitting renduRefuse.
            sortie.erreur = o.error;
            return sortie;
        }
        // The display copy is made from the whole HDR output, so it must precede the move that
        // empties o.rgb below.
        if (e.fente) *e.fente = exporter::imageAffichageDepuisHdr(o);
        engine::RenderOutput sdr;
        sdr.width = o.width;
        sdr.height = o.height;
        sdr.rgb = std::move(o.rgb);
        sortie.image = rendu::imageDepuisRendu(std::move(sdr));
        return sortie;
    }
    // The image takes the render's bytes: a copy would add a second 1:1
    // picture to the peak.
    engine::RenderOutput o = e.moteur->rendre(*e.maitre, e.reglages, jeton, e.iso);
    sortie.erreur = o.error;
    sortie.image = rendu::imageDepuisRendu(std::move(o));
    return sortie;
}

}  // namespace

// Does nothing when the master held already fits the demosaic key. Otherwise it drops that master
// and starts one load, whose result comes back through prendreMaitre.
void RenderScheduler::assurerMaitre(const engine::DevelopParams& reglages) {
    if (session_ == nullptr || !session_->photo()) return;
    const rendu::CleDematricage cle = rendu::cleDematricage(reglages);
    if (maitre_.image) {
        if (maitre_.dematricage == cle) return;
        // Decoded with another demosaic: dropped with everything drawn from it.
        maitre_.image.reset();
        emit maitreOublie();
    }
    if (maitre_.enCours) {
        // A load of another method finishes unseen and starts this one.
        if (!(maitre_.dematricageEnCours == cle)) maitre_.aRelancer = true;
        return;
    }
    maitre_.enCours = true;
    maitre_.aRelancer = false;
    // The generation and the key are recorded at launch because photo and settings can both change
    // before the result lands; prendreMaitre checks it against them.
    maitre_.photoGen = session_->photoGen();
    maitre_.dematricageEnCours = cle;
    const qint64 valeur = prefetch_->jeton->load(std::memory_order_acquire);
    emit renduLance();
    chargementMaitre_.lancer(
        [chemin = QString::fromStdString(session_->photo()->file_path.str()), cle, jeton = prefetch_->jeton, valeur,
         etat = toile_ ? toile_->chargement() : nullptr,
         moteur = rendu::MoteurRendu::courant()](const CancelToken&) -> std::shared_ptr<ImageBuffer> {
            // When memory runs out the job yields the null buffer passed as fallback, which
            // prendreMaitre handles like a failed decode.
            return rendu::sansEpuisement(
                [&]() -> std::shared_ptr<ImageBuffer> {
                    const auto abandon = [&] { return jeton->load(std::memory_order_acquire) != valeur; };
                    if (ThumbnailLoader::hydraterFichier(chemin, true, abandon, PlacesDeLectureNuage::partagees()) == 2)
                        return nullptr;
                    if (abandon()) return nullptr;
                    if (etat) etat->publier(1, 6);
                    std::optional<ImageBuffer> image = moteur->decoder(chemin.toStdString(), false, cle);
                    if (!image) return nullptr;
                    return std::make_shared<ImageBuffer>(std::move(*image));
                },
                std::shared_ptr<ImageBuffer>());
        },
        [this](std::shared_ptr<ImageBuffer> maitre) {
            // maitreCharge is emitted after every delivery, whether the master was taken, refused
            // or null. It tells that this load has ended, not that maitre_.image is set; another
            // load may even have started by then.
            prendreMaitre(std::move(maitre));
            emit maitreCharge();
        });
}

void RenderScheduler::prendreMaitre(std::shared_ptr<ImageBuffer> resultat) {
    // Cleared before anything else: with enCours still set, the assurerMaitre call below would
    // only note a request and return, and no load would follow.
    maitre_.enCours = false;
    // A result for a photo no longer open is dropped without a signal from here.
    if (!session_->photo() || maitre_.photoGen != session_->photoGen()) return;
    if (maitre_.aRelancer || !(maitre_.dematricageEnCours == rendu::cleDematricage(session_->params()))) {
        // Decoded with a method the settings no longer ask for.
        maitre_.aRelancer = false;
        assurerMaitre(session_->params());
        return;
    }
    // A null result is stored too. assurerMaitre tests the image before its key, so a later
    // request tries the decode again.
    maitre_.image = resultat;
    maitre_.dematricage = maitre_.dematricageEnCours;
    if (!maitre_.image) {
        emit maitreIllisible();
        return;
    }
    // Zoom may have changed during the decode, so the 1:1 render is requested only if it is still
    // wanted.
    if (pleineResVoulue()) {
        emit pleineResInvalidee();
        compPleineRes_.demander();
    }
}

// Without a fitting master no render is requested here. The load is started instead, and
// prendreMaitre makes the request once the master has arrived.
void RenderScheduler::demanderPleineResOuMaitre(const engine::DevelopParams& reglages) {
    emit pleineResInvalidee();
    if (maitre_.image && maitre_.dematricage == rendu::cleDematricage(reglages))
        compPleineRes_.demander();
    else
        assurerMaitre(reglages);
}

void RenderScheduler::lancerPleineRes() {
    if (!maitre_.image || session_ == nullptr) return;
    if (!pleineResVoulue()) {
        // With a render still running the signal is held back.
        if (!pleineRes_.enCours()) emit pleineResInutile();
        return;
    }
    // Settings can change between the request and this call. A master of another demosaic is
    // replaced first, and prendreMaitre then asks for the render again.
    if (!(maitre_.dematricage == rendu::cleDematricage(session_->params()))) {
        assurerMaitre(session_->params());
        return;
    }
    // One 1:1 render at a time: a request meanwhile stops it and follows it.
    if (pleineRes_.differer(true)) return;
    const auto liees = ressources();
    // Taken only past differer: a deferred call must not overwrite the stamp of the running
    // render, which prendrePleineRes will judge with it. The same resources are bound to the
    // settings below.
    tamponPleineRes = tampon(liees);
    EntreePleineRes e;
    e.maitre = maitre_.image;
    e.reglages = session_->paramsApercu() ? *session_->paramsApercu() : session_->params();
    // Binding works on the job's copy, so the session's own settings stay as they are.
    if (session_->photo())
        engine::lierRessourcesCatalogue(&e.reglages, liees, session_->photo()->id, session_->photo()->file_path.str());
    e.iso = isoPhoto();
    // Settings with a renderVersion below 2 take the plain path even while EDR is active.
    e.hdr = e.reglages.renderVersion >= 2 && edrActif();
    e.marge = liens_.margeEdr ? float(liens_.margeEdr()) : 0.0f;
    if (e.hdr) e.fente = std::make_shared<QImage>();
    // The job fills this image and prendrePleineRes reads it after the job has ended. It is
    // assigned for a plain render too: the null pointer then replaces the slot of an earlier HDR
    // one.
    edr_->sortiePleine = e.fente;
    emit renduLance();
    e.etat = toile_ ? toile_->chargement() : nullptr;
    e.moteur = rendu::MoteurRendu::courant();
    pleineRes_.lancer(
        [e = std::move(e)](const CancelToken* jeton) {
            return rendu::sansEpuisement([&] { return executerPleineRes(e, jeton); }, SortieRendu());
        },
        [this](SortieRendu sortie, bool perimeVoie) { emit pleineResFinie(sortie, perimeVoie); });
}

VerdictApercu RenderScheduler::prendrePleineRes(SortieRendu sortie, bool perimeVoie) {
    VerdictApercu v;
    v.image = std::move(sortie.image);
    v.erreur = std::move(sortie.erreur);
    // Stale if either the lane says so or the stamp no longer matches. A stale error is not
    // announced, since it concerns a state already left.
    v.perime = perimeVoie || perime(tamponPleineRes);
    if (!v.perime && !v.erreur.empty()) emit renduRefuse(v.erreur);
    // The image is moved into the verdict even when stale or refused, so callers must go by rendu
    // and not by the image alone.
    v.rendu = !v.perime && !v.image.isNull() && v.erreur.empty();
    if (v.rendu) {
        effacerMessageFini();
        // Replaced only by an accepted render. After a plain one the slot is null, and the empty
        // image removes the previous EDR picture.
        edr_->imagePleineRes = edr_->sortiePleine ? *edr_->sortiePleine : QImage();
    }
    return v;
}

bool RenderScheduler::poursuivrePleineRes() {
    // A replay stands for the request differer held back. It starts from the session's present
    // settings, not those of the time it was asked, and may start nothing if zoom no longer needs
    // it; the value returned reflects that.
    if (pleineRes_.prendreRejeu()) lancerPleineRes();
    return pleineRes_.enCours();
}

}  // namespace vantorel
