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
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/outil_apercus_ia.h"
#include "ui/library/preview_pyramid.h"
#include "ui/develop/tools/outil_avant_apres.h"
#include "ui/develop/tools/outil_correcteur.h"
#include "ui/develop/tools/outil_recadrage.h"

namespace vantorel {

namespace {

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
    rendus_->revisions().refusee = 0;
    ++rendus_->revisions().demandee;
    if (diagRendu_) diagDemandeRendu();
    rendus_->demanderApercu();
    if (zoomActive() && !recadrage_->actif()) {
        toile_.invaliderPleineRes();
        if (rendus_->maitre().image && rendu::cleDematricage(params_) == rendus_->maitre().dematricage)
            rendus_->demanderPleineRes();
        else
            ensureFullMaster();
    }
    if (tuileZoomPossible()) scheduleDragPreview();
}

void DevelopView::startRender() {
    if (!base_) return;
    // One render at a time: a request meanwhile stops it and follows it.
    if (rendus_->apercu().differer(true)) return;
    rendus_->tamponApercu = rendus_->tampon(ressourcesLiees());
    rendus_->revisions().enCours = rendus_->revisions().demandee;
    renduParDefaut_ = !paramsApercu_ && engine::isDefaultParams(params_) && !recadrage_->actif();
    renduApercuOuRecadrage_ = paramsApercu_.has_value() || recadrage_->actif();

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

    auto moteur = rendu::MoteurRendu::courant();
    rendus_->apercu().lancer(
        [base = base_, s, iso, hdr, marge, paire, mesure, etat = toile_.chargement(), etape,
         moteur](const CancelToken* jeton) -> SortieRendu {
            return rendu::sansEpuisement(
                [&]() -> SortieRendu {
                    if (etat) etat->publier(0, etape);
                    SortieRendu sortie;
                    if (hdr) {
                        const engine::RenderOutputHdr o = moteur->rendreHdr(*base, s, marge, jeton, iso);
                        if (!sortieHdrUtilisable(o)) {
                            sortie.erreur = o.error;
                            return sortie;
                        }
                        if (mesure) *mesure = o.gainMax > 0 ? std::log2(o.gainMax) : 0.0f;
                        if (paire) {
                            paire->first = exporter::imageEdrDepuisHdr(o);
                            paire->second = exporter::imageAffichageDepuisHdr(o);
                        }
                        sortie.image = imageDepuisOctetsHdr(o);
                        return sortie;
                    }
                    const engine::RenderOutput o = moteur->rendre(*base, s, jeton, iso);
                    sortie.erreur = o.error;
                    sortie.image = rendu::imageDepuisRendu(o);
                    return sortie;
                },
                SortieRendu());
        },
        [this](SortieRendu sortie, bool perime) {
            onRenderFinished(std::move(sortie), perime);
            emit rendus_->apercuLivre();
        });
}

void DevelopView::onRenderFinished(SortieRendu sortie, bool perimeVoie) {
    const QImage r = std::move(sortie.image);
    const std::string erreur = std::move(sortie.erreur);
    const bool perime = perimeVoie || rendus_->perime(rendus_->tamponApercu);
    if (!perime) {
        if (rendus_->revisions().enCours >= rendus_->revisions().demandee && (r.isNull() || !erreur.empty()))
            rendus_->revisions().refusee = rendus_->revisions().enCours;
        if (!erreur.empty() && rendus_->revisions().enCours >= rendus_->revisions().affichee) afficherRefusRendu(erreur);
    }
    if (!perime && !r.isNull() && erreur.empty()) {
        if (avantApres_->image().isNull() && renduParDefaut_) {
            avantApres_->poserImage(r);
            QTimer::singleShot(0, this, &DevelopView::majZoneChargement);
        }
        rendus_->revisions().rendue = rendus_->revisions().enCours;
        if (rendu::revisionAffichable(rendus_->revisions().enCours, rendus_->revisions().affichee, rendus_->revisions().minimale)) {
            QImage montree = r;
            // The AI-denoise preview stands in for the render it was made for.
            if (apercusIA_->aUnApercuDebruitage())
                if (const QImage* ia = apercusIA_->apercuDebruitagePour(photoGen_, rendus_->epoqueRefus(),
                                                                        effectiveRenderParams()))
                    montree = *ia;
            image_ = montree;
            rendus_->revisions().affichee = rendus_->revisions().enCours;
            if (rendus_->revisions().affichee >= rendus_->revisions().refusee) rendus_->revisions().refusee = 0;
            if (!messageRendu_.isEmpty() && !rendu::texteEnCours(messageRendu_)) messageRendu_.clear();
            if (ressourcesLiees()) majEtatFlouObjectif();
            emit displayImageChanged(image_);
            if (ecretageActif_) launchClipMask();
            if (focusActif_) launchFocusMask();
            if (recadrage_->actif()) majRatioActuelLabel();
            if (sortieEdr_ && !sortieEdr_->second.isNull()) {
                imageEdr_ = sortieEdr_->first;
                imageEdrSecondaire_ = sortieEdr_->second;
                revisionEdr_ = rendus_->revisions().enCours;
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
                rendus_->demanderStockage();
            }
            if (defautsActifs_ && correcteur_->actif()) launchDefectsView();
            diagRevisionAffichee("affinage demi-taille");
        }
        diagLancerScenario();
    }
    const bool relance = rendus_->apercu().prendreRejeu();
    if (relance) startRender();
    if (!perime) {
        // The reduced base is warmed only once no newer render follows.
        if (!r.isNull() && !relance) prechaufferApercuRapide();
        if (toile_.chargement() && !rendus_->apercuEnCours()) {
            if (!image_.isNull()) {
                toile_.chargement()->publier(0, 8);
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
    rendus_->apercuInitial().lancer(
        [pyramide = pyramide_, chemin = photo_->file_path.str(), cote,
         reglages = std::string(photo_->develop_params.str()), gen = photoGen_, epoque = rendus_->epoqueRefus(),
         ressources, id = photo_->id, moteur = rendu::MoteurRendu::courant()](const CancelToken&) -> ResultatImageLook {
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
        },
        [this](const ResultatImageLook& r) { onPreviewReady(r); });
}

void DevelopView::onPreviewReady(const ResultatImageLook& r) {
    if (r.photoGen != photoGen_ || r.epoqueRefus != rendus_->epoqueRefus() ||
        RenderScheduler::ressourcesPerimees(r.ressources, r.generationRessources))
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
    rendus_->abandonnerStockage();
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

}  // namespace vantorel
