// Preview renders of the develop view: debounced requests on the half-size
// base, their acceptance and publication, the quick first preview and the
// delayed store into the preview pyramid.

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include "catalog/resources/catalog_resources.h"
#include "engine/model/setting_groups.h"
#include "export/hdr_images.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/library/preview_pyramid.h"

namespace vantorel {

namespace {

quint64 generationDe(const std::shared_ptr<const resources::CatalogResources>& r) {
    return r ? r->generation() : 0;
}

// The resources changed generation since the job captured them.
bool ressourcesPerimees(const std::shared_ptr<const resources::CatalogResources>& r, quint64 generation) {
    return r && r->generation() != generation;
}

QImage imageDepuisOctetsHdr(const engine::RenderOutputHdr& o) {
    engine::RenderOutput s;
    s.width = o.width;
    s.height = o.height;
    s.rgb = o.rgb;
    return rendu::imageDepuisRendu(s);
}

// An HDR output the view may show: no error, bytes and gains for its size.
bool sortieHdrUtilisable(const engine::RenderOutputHdr& o) {
    if (!o.error.empty() || o.width < 1 || o.height < 1) return false;
    const size_t n = size_t(o.width) * size_t(o.height);
    return o.rgb.size() == n * 3 && o.gain.size() == n;
}

}  // namespace

void DevelopView::scheduleRender() {
    if (!base_) return;
    revisionRefusee_ = 0;
    ++revisionDemandee_;
    if (diagRendu_) diagDemandeRendu();
    renderTimer_->start();
    if (zoomActive() && !modeRecadrage_) {
        pleineResValide_ = false;
        if (masterPlein_ && rendu::cleDematricage(params_) == dematricageMaitre_)
            fullResTimer_->start();
        else
            ensureFullMaster();
    }
    if (tuileZoomPossible()) scheduleDragPreview();
}

void DevelopView::startRender() {
    if (!base_) return;
    if (renderWatcher_.isRunning()) {
        rendu::lever(renderCancel_);
        renderPending_ = true;
        return;
    }
    renderPending_ = false;
    ++renderGen_;
    renderCancel_ = rendu::nouveauDrapeau();
    renderGenEnCours_ = renderGen_;
    epoqueRefusRendu_ = epoqueRefus_;
    ressourcesRendu_ = ressourcesLiees();
    ressourcesGenRendu_ = generationDe(ressourcesRendu_);
    revisionEnCours_ = revisionDemandee_;
    renduParDefaut_ = !paramsApercu_ && engine::isDefaultParams(params_) && !modeRecadrage_;
    renduApercuOuRecadrage_ = paramsApercu_.has_value() || modeRecadrage_;

    const engine::DevelopParams s = effectiveRenderParams();
    const float iso = photo_ ? photo_->iso : 0.0f;
    const bool hdr = s.renderVersion >= 2 && edrActif_;
    const float marge = float(edrMarge_);
    auto paire = std::make_shared<std::pair<QImage, QImage>>();
    auto mesure = std::make_shared<float>(1.0f);
    if (hdr) {
        sortieEdr_ = paire;
        margeEdrMesuree_ = mesure;
    } else {
        sortieEdr_.reset();
        margeEdrMesuree_.reset();
        paire.reset();
        mesure.reset();
    }
    const int etape = image_.isNull() ? 4 : 5;
    if (minuteurChargement_ != nullptr && !minuteurChargement_->isActive()) minuteurChargement_->start();
    refusRendu_ = std::make_shared<std::string>();

    auto moteur = rendu::MoteurRendu::courant();
    renderWatcher_.setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(),
        [base = base_, s, drapeau = renderCancel_, iso, hdr, marge, paire, mesure, etat = etatChargement_,
         erreur = refusRendu_, etape, moteur]() -> QImage {
            return rendu::sansEpuisement(
                [&]() -> QImage {
                    if (etat) etat->publier(0, etape);
                    const CancelToken* jeton = rendu::jetonDe(drapeau);
                    if (hdr) {
                        const engine::RenderOutputHdr o = moteur->rendreHdr(*base, s, marge, jeton, iso);
                        if (!sortieHdrUtilisable(o)) {
                            *erreur = o.error;
                            return {};
                        }
                        if (mesure) *mesure = o.gainMax > 0 ? std::log2(o.gainMax) : 0.0f;
                        if (paire) {
                            paire->first = exporter::imageEdrDepuisHdr(o);
                            paire->second = exporter::imageAffichageDepuisHdr(o);
                        }
                        return imageDepuisOctetsHdr(o);
                    }
                    const engine::RenderOutput o = moteur->rendre(*base, s, jeton, iso);
                    *erreur = o.error;
                    return rendu::imageDepuisRendu(o);
                },
                QImage());
        }));
}

void DevelopView::onRenderFinished() {
    const QImage r = renderWatcher_.future().resultCount() > 0 ? renderWatcher_.result() : QImage();
    const std::string erreur = refusRendu_ ? *refusRendu_ : std::string();
    const bool perime = renderGenEnCours_ != renderGen_ || epoqueRefusRendu_ != epoqueRefus_ ||
                        ressourcesPerimees(ressourcesRendu_, ressourcesGenRendu_);
    if (!perime) {
        if (revisionEnCours_ >= revisionDemandee_ && (r.isNull() || !erreur.empty()))
            revisionRefusee_ = revisionEnCours_;
        if (!erreur.empty() && revisionEnCours_ >= revisionAffichee_) afficherRefusRendu(erreur);
    }
    if (!perime && !r.isNull() && erreur.empty()) {
        if (imageAvant_.isNull() && renduParDefaut_) {
            imageAvant_ = r;
            QTimer::singleShot(0, this, &DevelopView::majZoneChargement);
        }
        revisionRendue_ = revisionEnCours_;
        if (rendu::revisionAffichable(revisionEnCours_, revisionAffichee_, revisionMinimale_)) {
            QImage montree = r;
            // The AI-denoise preview stands in for the render it was made for.
            if (!apercuDebruitageIa_.isNull() && photoGenDebruitageIa_ == photoGen_ &&
                epoqueDebruitageIa_ == epoqueRefus_ && reglagesApercuDebruitageIa_ &&
                *reglagesApercuDebruitageIa_ == effectiveRenderParams())
                montree = apercuDebruitageIa_;
            image_ = montree;
            revisionAffichee_ = revisionEnCours_;
            if (revisionAffichee_ >= revisionRefusee_) revisionRefusee_ = 0;
            if (!messageRendu_.isEmpty() && !rendu::texteEnCours(messageRendu_)) messageRendu_.clear();
            if (ressourcesLiees()) majEtatFlouObjectif();
            emit displayImageChanged(image_);
            if (ecretageActif_) launchClipMask();
            if (focusActif_) launchFocusMask();
            if (modeRecadrage_) majRatioActuelLabel();
            if (sortieEdr_ && !sortieEdr_->second.isNull()) {
                imageEdr_ = sortieEdr_->first;
                imageEdrSecondaire_ = sortieEdr_->second;
                revisionEdr_ = revisionEnCours_;
                if (margeEdrMesuree_) margeEdrAffichee_ = *margeEdrMesuree_;
            } else if (!edrActif_ || params_.renderVersion <= 1) {
                imageEdr_ = QImage();
                imageEdrSecondaire_ = QImage();
            }
            updateEdrControls();
            apercuRapide_ = QImage();
            if (!renduApercuOuRecadrage_ && photo_) {
                stockageChemin_ = QString::fromStdString(photo_->file_path.str());
                stockageImage_ = image_;
                previewStoreTimer_->start();
            }
            if (defautsActifs_ && modeCorrecteurActif_) launchDefectsView();
            diagRevisionAffichee("affinage demi-taille");
        }
        diagLancerScenario();
    }
    const bool relance = renderPending_;
    if (relance) startRender();
    if (!perime) {
        // The reduced base is warmed only once no newer render follows.
        if (!r.isNull() && !relance) prechaufferApercuRapide();
        if (etatChargement_ && !renderWatcher_.isRunning()) {
            if (!image_.isNull()) {
                etatChargement_->publier(0, 8);
                majZoneChargement();
            } else if (r.isNull()) {
                publierChargement(0, 12);
            }
        }
    }
    terminerTransitionGeometrieSiPrete();
    update();
}

void DevelopView::launchPreview() {
    if (!photo_) return;
    const int cote = std::max({width(), height(), 1024});
    const auto ressources = ressourcesLiees();
    apercuWatcher_.setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(),
        [pyramide = pyramide_, chemin = photo_->file_path.str(), cote,
         reglages = std::string(photo_->develop_params.str()), gen = photoGen_, epoque = epoqueRefus_, ressources,
         id = photo_->id, moteur = rendu::MoteurRendu::courant()]() -> ResultatImageLook {
            return rendu::sansEpuisement(
                [&]() -> ResultatImageLook {
                    ResultatImageLook r;
                    std::string erreur;
                    unsigned long long generation = 0;
                    const ImageRgb rgb =
                        moteur->apercuFidele(chemin, reglages, cote, pyramide ? pyramide->cacheDir().toStdString() : "",
                                             &erreur, ressources, id, &generation);
                    if (!rgb.isNull() && rgb.bits == 8) {
                        QImage image(rgb.width, rgb.height, QImage::Format_RGB888);
                        const size_t ligne = size_t(rgb.width) * 3;
                        for (int y = 0; y < rgb.height; ++y)
                            std::copy_n(rgb.rgb8.data() + ligne * size_t(y), ligne, image.scanLine(y));
                        r.image = image;
                    }
                    r.erreur = erreur;
                    r.photoGen = gen;
                    r.epoqueRefus = epoque;
                    r.ressources = ressources;
                    r.generationRessources = generation;
                    return r;
                },
                ResultatImageLook{QImage(), std::string(), gen, epoque, ressources, 0});
        }));
}

void DevelopView::onPreviewReady() {
    if (!apercuWatcher_.isFinished() || apercuWatcher_.future().resultCount() == 0) return;
    const ResultatImageLook r = apercuWatcher_.result();
    if (r.photoGen != photoGen_ || r.epoqueRefus != epoqueRefus_ ||
        ressourcesPerimees(r.ressources, r.generationRessources))
        return;
    // The quick preview is optional: its failure refuses nothing and leaves
    // the real render running (that render reports its own refusal).
    if (!r.erreur.empty() || r.image.isNull()) return;
    if (!image_.isNull()) return;
    apercuRapide_ = r.image;
    majZoneChargement();
    update();
}

void DevelopView::flushPreviewStore() {
    previewStoreTimer_->stop();
    if (ressourcesLiees()) {
        stockageImage_ = QImage();
        stockageChemin_.clear();
        return;
    }
    if (stockageImage_.isNull() || stockageChemin_.isEmpty() || !pyramide_) return;
    auto pyramide = pyramide_;
    const QString chemin = stockageChemin_;
    const QImage image = stockageImage_;
    stockageChemin_.clear();
    stockageImage_ = QImage();
    (void)QtConcurrent::run(rendu::poolEcritureApercus(), [pyramide, chemin, image] {
        rendu::sansEpuisement(
            [&] {
                pyramide->storeRenderedPreview(chemin, image);
                return 0;
            },
            0);
    });
}

void DevelopView::intervallesRenduPourTest(int apercuMs, int pleineResMs) {
    renderTimer_->setInterval(apercuMs);
    fullResTimer_->setInterval(pleineResMs);
}

}  // namespace vantorel
