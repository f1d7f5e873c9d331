// Preview renders of the develop view: debounced requests on the half-size
// base, their acceptance and publication, the quick first preview and the
// delayed store into the preview pyramid.

#include <QTimer>

#include <cmath>
#include <utility>

#include "catalog/resources/catalog_resources.h"
#include "engine/model/setting_groups.h"
#include "export/hdr_images.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/diagnostics_rendu.h"
#include "ui/develop/etat_geste.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/develop_view_toile_geometrie.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/sorties_edr.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/library/preview_pyramid.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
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

const QImage& DevelopView::imageAffichee() const { return rendus_->image(); }

QImage DevelopView::imageEcranPourTest() const {
    return versEcran(rendus_->image().isNull() ? rendus_->apercuRapide() : rendus_->image(), true);
}

void DevelopView::scheduleRender() {
    if (!rendus_->base()) return;
    rendus_->revisions().refusee = 0;
    ++rendus_->revisions().demandee;
    if (diag_->actif()) diagDemandeRendu();
    rendus_->demanderApercu();
    if (zoomActive() && !recadrage_->actif()) {
        toile_.invaliderPleineRes();
        if (rendus_->maitre().image && rendu::cleDematricage(session_.params()) == rendus_->maitre().dematricage)
            rendus_->demanderPleineRes();
        else
            ensureFullMaster();
    }
    if (tuileZoomPossible()) scheduleDragPreview();
}

void DevelopView::startRender() {
    if (!rendus_->base()) return;
    // A reduced preview of the newest request is on its way: the half-size
    // render follows it instead of halving its cores, and one still busy
    // with older settings stops now.
    EtatGeste& geste = rendus_->etatGeste();
    if (geste.apercuReduitEnVol && rendus_->gesteEnCours() && geste.revision == rendus_->revisions().demandee) {
        geste.renduApresApercu = true;
        if (rendus_->apercu().enCours() && rendus_->revisions().enCours < rendus_->revisions().demandee)
            rendus_->apercu().interrompre();
        return;
    }
    geste.renduApresApercu = false;
    // One render at a time: a request meanwhile stops it and follows it.
    if (rendus_->apercu().differer(true)) return;
    rendus_->tamponApercu = rendus_->tampon(ressourcesLiees());
    rendus_->revisions().enCours = rendus_->revisions().demandee;
    rendus_->renduParDefaut = !session_.paramsApercu() && engine::isDefaultParams(session_.params()) && !recadrage_->actif();
    rendus_->renduApercuOuRecadrage = session_.paramsApercu().has_value() || recadrage_->actif();

    const engine::DevelopParams s = effectiveRenderParams();
    const float iso = session_.photo() ? session_.photo()->iso : 0.0f;
    const bool hdr = s.renderVersion >= 2 && edr_->actif();
    const float marge = float(edr_->marge());
    auto paire = std::make_shared<std::pair<QImage, QImage>>();
    auto mesure = std::make_shared<float>(1.0f);
    if (hdr) {
        rendus_->edr().sortie = paire;
        rendus_->edr().margeMesuree = mesure;
    } else {
        rendus_->edr().sortie.reset();
        rendus_->edr().margeMesuree.reset();
        paire.reset();
        mesure.reset();
    }
    const int etape = rendus_->image().isNull() ? 4 : 5;
    armerMinuteurChargement();

    auto moteur = rendu::MoteurRendu::courant();
    // The render is kept beside its master for a later opening; an opening
    // takes the one kept with exactly these inputs instead of rendering.
    const QString chemin = session_.photo() ? QString::fromStdString(session_.photo()->file_path.str()) : QString();
    const auto magasin = rendus_->prefetch().magasin;
    const quint64 generation = s.catalogResources == rendus_->tamponApercu.ressources
                                   ? rendus_->tamponApercu.generationRessources
                                   : rendu::generationRessources(s);
    rendu::RenduGarde garde{QImage(), rendus_->base(), s, iso, generation, moteur};
    const QImage dejaRendu = !hdr && rendus_->image().isNull()
                                 ? rendu::MagasinMaitres::renduGarde(magasin, chemin, rendus_->base(), s, iso, moteur)
                                 : QImage();
    // The picture is reduced to the size the canvas paints it at beside the
    // render, not on this thread when it lands.
    const bool reduire = !hdr && !zoomActive();
    const QRect libre = zoneLibre();
    const double dpr = devicePixelRatioF();
    rendus_->apercu().lancer(
        [base = rendus_->base(), s, iso, hdr, marge, paire, mesure, etat = toile_.chargement(), etape, moteur,
         dejaRendu, reduire, libre, dpr](const CancelToken* jeton) -> SortieRendu {
            return rendu::sansEpuisement(
                [&]() -> SortieRendu {
                    if (etat) etat->publier(0, etape);
                    SortieRendu sortie;
                    if (!dejaRendu.isNull()) {
                        sortie.image = dejaRendu;
                        return sortie;
                    }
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
                    if (reduire && !sortie.image.isNull() && !cancelRequested(jeton)) {
                        sortie.reduite = DevelopCanvas::reduire(
                            sortie.image, DevelopCanvas::tailleMiniature(sortie.image.size(), libre, dpr));
                        if (sortie.reduite.cacheKey() == sortie.image.cacheKey()) sortie.reduite = QImage();
                    }
                    return sortie;
                },
                SortieRendu());
        },
        [this, hdr, chemin, magasin, garde = std::move(garde)](SortieRendu sortie, bool perime) mutable {
            if (!hdr && !perime && !rendus_->perime(rendus_->tamponApercu) && sortie.erreur.empty()) {
                garde.image = sortie.image;
                rendu::MagasinMaitres::garderRendu(magasin, chemin, std::move(garde));
            }
            onRenderFinished(std::move(sortie), perime);
            emit rendus_->apercuLivre();
        });
}

void DevelopView::onRenderFinished(SortieRendu sortie, bool perimeVoie) {
    const bool statutAvant = etapeStatutEnCours();
    const QString texteAvant = toile_.texteChargement();
    const QImage r = std::move(sortie.image);
    const QImage reduite = std::move(sortie.reduite);
    const std::string erreur = std::move(sortie.erreur);
    const bool perime = perimeVoie || rendus_->perime(rendus_->tamponApercu);
    if (!perime) {
        if (rendus_->revisions().enCours >= rendus_->revisions().demandee && (r.isNull() || !erreur.empty()))
            rendus_->revisions().refusee = rendus_->revisions().enCours;
        if (!erreur.empty() && rendus_->revisions().enCours >= rendus_->revisions().affichee) afficherRefusRendu(erreur);
    }
    if (!perime && !r.isNull() && erreur.empty()) {
        if (avantApres_->image().isNull() && rendus_->renduParDefaut) {
            avantApres_->poserImage(r);
            QTimer::singleShot(0, this, &DevelopView::majZoneChargement);
        }
        rendus_->revisions().rendue = rendus_->revisions().enCours;
        if (rendu::revisionAffichable(rendus_->revisions().enCours, rendus_->revisions().affichee, rendus_->revisions().minimale)) {
            QImage montree = r;
            // The AI-denoise preview stands in for the render it was made for.
            if (apercusIA_->aUnApercuDebruitage())
                if (const QImage* ia = apercusIA_->apercuDebruitagePour(session_.photoGen(), rendus_->epoqueRefus(),
                                                                        effectiveRenderParams()))
                    montree = *ia;
            rendus_->image() = montree;
            if (montree.cacheKey() == r.cacheKey()) toile_.deposerMiniature(montree, reduite);
            rendus_->revisions().affichee = rendus_->revisions().enCours;
            if (rendus_->revisions().affichee >= rendus_->revisions().refusee) rendus_->revisions().refusee = 0;
            rendus_->effacerMessageFini();
            if (ressourcesLiees()) majEtatFlouObjectif();
            emit displayImageChanged(rendus_->image());
            if (disposition_->histogramme != nullptr) disposition_->histogramme->setImage(rendus_->image());
            if (calques_->ecretageActif()) launchClipMask();
            if (calques_->focusActif()) launchFocusMask();
            if (recadrage_->actif()) majRatioActuelLabel();
            if (rendus_->edr().sortie && !rendus_->edr().sortie->second.isNull()) {
                rendus_->edr().image = rendus_->edr().sortie->first;
                rendus_->edr().imageSecondaire = rendus_->edr().sortie->second;
                rendus_->edr().revision = rendus_->revisions().enCours;
                if (rendus_->edr().margeMesuree) rendus_->edr().margeAffichee = *rendus_->edr().margeMesuree;
            } else if (!edr_->actif() || session_.params().renderVersion <= 1) {
                rendus_->edr().image = QImage();
                rendus_->edr().imageSecondaire = QImage();
            }
            updateEdrControls();
            rendus_->apercuRapide() = QImage();
            if (!rendus_->renduApercuOuRecadrage && session_.photo()) {
                rendus_->stockage().chemin = QString::fromStdString(session_.photo()->file_path.str());
                rendus_->stockage().image = rendus_->image();
                rendus_->demanderStockage();
            }
            if (calques_->defautsActifs() && correcteur_->actif()) launchDefectsView();
            diagRevisionAffichee("affinage demi-taille");
            lancerPreuveDegrade();
        }
        diagLancerScenario();
    }
    const bool relance = rendus_->apercu().prendreRejeu();
    if (relance) startRender();
    if (!perime) {
        if (std::exchange(rendus_->prefetch().apresPremierRendu, false)) lancerPrefetchVoisins();
        // The reduced base is warmed only once no newer render follows.
        if (!r.isNull() && !relance) prechaufferApercuRapide();
        if (toile_.chargement() && !rendus_->apercuEnCours()) {
            if (!rendus_->image().isNull()) {
                toile_.chargement()->publier(0, 8);
                majZoneChargement();
            } else if (r.isNull()) {
                publierChargement(0, 12);
            }
        }
    }
    terminerTransitionGeometrieSiPrete();
    // A render stopped on its way (no picture, no refusal) leaves the picture
    // as it was: at most the status bar over the canvas, which shows whether
    // a step is under way, is painted again.
    if (r.isNull() && erreur.empty() && !rendus_->image().isNull() && toile_.texteChargement() == texteAvant) {
        if (etapeStatutEnCours() != statutAvant) update(toile::barreStatut(imageZone()));
        return;
    }
    update();
}

void DevelopView::launchPreview() {
    if (!session_.photo()) return;
    const int cote = std::max({width(), height(), 1024});
    const auto ressources = ressourcesLiees();
    // The file's own picture frames the photo as the file does: only for
    // settings that leave the frame as it is.
    const bool cadreDuFichier = session_.params().geometry == engine::GeometrySettings{};
    rendus_->apercuInitial().lancer(
        [pyramide = rendus_->pyramide(), chemin = session_.photo()->file_path.str(), cote, cadreDuFichier,
         reglages = std::string(session_.photo()->develop_params.str()), gen = session_.photoGen(),
         epoque = rendus_->epoqueRefus(), ressources, id = session_.photo()->id,
         moteur = rendu::MoteurRendu::courant()](const CancelToken&) -> ResultatImageLook {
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
                    } else if (erreur.empty() && cadreDuFichier && moteur->apercuFichier) {
                        r.image = moteur->apercuFichier(chemin, cote);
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
    if (r.photoGen != session_.photoGen() || r.epoqueRefus != rendus_->epoqueRefus() ||
        RenderScheduler::ressourcesPerimees(r.ressources, r.generationRessources))
        return;
    // The quick preview is optional: its failure refuses nothing and leaves
    // the real render running (that render reports its own refusal).
    if (!r.erreur.empty() || r.image.isNull()) return;
    if (!rendus_->image().isNull()) return;
    rendus_->apercuRapide() = r.image;
    majZoneChargement();
    update();
}

void DevelopView::flushPreviewStore() {
    rendus_->abandonnerStockage();
    StockageApercu& stockage = rendus_->stockage();
    if (ressourcesLiees()) {
        stockage = StockageApercu();
        return;
    }
    if (stockage.image.isNull() || stockage.chemin.isEmpty() || !rendus_->pyramide()) return;
    const StockageApercu enAttente = std::exchange(stockage, StockageApercu());
    rendus_->stockerApercu(enAttente.chemin, enAttente.image);
}

}  // namespace vantorel
