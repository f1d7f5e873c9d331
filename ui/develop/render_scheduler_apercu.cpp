// Preview renders of the render scheduler: the debounced render of the
// half-size base, which of its results reach the screen, the quick first
// preview read from the preview cache and the delayed store of what was shown.

#include <cmath>
#include <utility>

#include "catalog/resources/catalog_resources.h"
#include "engine/model/setting_groups.h"
#include "export/hdr_images.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/develop/etat_geste.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/rendu_avant.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/sorties_edr.h"
#include "ui/library/preview_pyramid.h"

namespace vantorel {

namespace {

// The picture takes the output's bytes, which the output no longer holds.
QImage imageDepuisOctetsHdr(engine::RenderOutputHdr& o) {
    engine::RenderOutput s;
    s.width = o.width;
    s.height = o.height;
    s.rgb = std::move(o.rgb);
    o.rgb = engine::OctetsRendu();
    return rendu::imageDepuisRendu(std::move(s));
}

// An HDR output the view may show: no error, bytes and gains for its size.
bool sortieHdrUtilisable(const engine::RenderOutputHdr& o) {
    if (!o.error.empty() || o.width < 1 || o.height < 1) return false;
    const size_t n = size_t(o.width) * size_t(o.height);
    return o.rgb.size() == n * 3 && o.gain.size() == n;
}

// What a preview job takes with it.
struct EntreeApercu {
    std::shared_ptr<ImageBuffer> base;
    engine::DevelopParams reglages;
    float iso = 0;
    bool hdr = false;
    float marge = 0;
    std::shared_ptr<std::pair<QImage, QImage>> paire;  // EDR picture and its display copy
    std::shared_ptr<float> mesure;                     // EDR headroom measured
    std::shared_ptr<EtatChargement> etat;
    int etape = 0;
    std::shared_ptr<const rendu::MoteurRendu> moteur;
    QImage dejaRendu;  // the render kept for exactly these inputs
    bool reduire = false;
    QRect libre;
    double dpr = 1.0;
};

SortieRendu executerApercu(const EntreeApercu& e, const CancelToken* jeton) {
    if (e.etat) e.etat->publier(0, e.etape);
    SortieRendu sortie;
    if (!e.dejaRendu.isNull()) {
        sortie.image = e.dejaRendu;
        return sortie;
    }
    if (e.hdr) {
        engine::RenderOutputHdr o = e.moteur->rendreHdr(*e.base, e.reglages, e.marge, jeton, e.iso);
        if (!sortieHdrUtilisable(o)) {
            sortie.erreur = o.error;
            return sortie;
        }
        if (e.mesure) *e.mesure = o.gainMax > 0 ? std::log2(o.gainMax) : 0.0f;
        if (e.paire) {
            e.paire->first = exporter::imageEdrDepuisHdr(o);
            e.paire->second = exporter::imageAffichageDepuisHdr(o);
        }
        sortie.image = imageDepuisOctetsHdr(o);
        return sortie;
    }
    engine::RenderOutput o = e.moteur->rendre(*e.base, e.reglages, jeton, e.iso);
    sortie.erreur = o.error;
    sortie.image = rendu::imageDepuisRendu(std::move(o));
    if (e.reduire && !sortie.image.isNull() && !cancelRequested(jeton)) {
        sortie.reduite =
            DevelopCanvas::reduire(sortie.image, DevelopCanvas::tailleMiniature(sortie.image.size(), e.libre, e.dpr));
        if (sortie.reduite.cacheKey() == sortie.image.cacheKey()) sortie.reduite = QImage();
    }
    return sortie;
}

}  // namespace

std::shared_ptr<const resources::CatalogResources> RenderScheduler::ressources() const {
    return liens_.ressources ? liens_.ressources() : nullptr;
}

bool RenderScheduler::edrActif() const { return liens_.edrActif && liens_.edrActif(); }

void RenderScheduler::lancerApercu() {
    if (!base_ || session_ == nullptr || !liens_.reglages) return;
    // A reduced preview of the newest request is on its way: the half-size
    // render follows it instead of halving its cores, and one still busy
    // with older settings stops now.
    EtatGeste& geste = *etatGeste_;
    if (geste.apercuReduitEnVol && geste_.enCours() && geste.revision == revisions_.demandee) {
        geste.renduApresApercu = true;
        if (apercu_.enCours() && revisions_.enCours < revisions_.demandee) apercu_.interrompre();
        return;
    }
    geste.renduApresApercu = false;
    // One render at a time: a request meanwhile stops it and follows it.
    if (apercu_.differer(true)) return;
    tamponApercu_ = tampon(ressources());
    revisions_.enCours = revisions_.demandee;
    renduParDefaut_ = !session_->paramsApercu() && engine::isDefaultParams(session_->params()) && !recadrage();
    renduApercuOuRecadrage_ = session_->paramsApercu().has_value() || recadrage();

    EntreeApercu e;
    e.base = base_;
    e.reglages = liens_.reglages();
    e.iso = isoPhoto();
    e.hdr = e.reglages.renderVersion >= 2 && edrActif();
    e.marge = liens_.margeEdr ? float(liens_.margeEdr()) : 0.0f;
    if (e.hdr) {
        e.paire = std::make_shared<std::pair<QImage, QImage>>();
        e.mesure = std::make_shared<float>(1.0f);
    }
    edr_->sortie = e.paire;
    edr_->margeMesuree = e.mesure;
    e.etape = image_.isNull() ? 4 : 5;
    emit renduLance();

    e.moteur = rendu::MoteurRendu::courant();
    // The render is kept beside its master for a later opening; an opening
    // takes the one kept with exactly these inputs instead of rendering.
    const QString chemin = session_->photo() ? QString::fromStdString(session_->photo()->file_path.str()) : QString();
    const auto magasin = prefetch_->magasin;
    const quint64 generation = e.reglages.catalogResources == tamponApercu_.ressources
                                   ? tamponApercu_.generationRessources
                                   : rendu::generationRessources(e.reglages);
    rendu::RenduGarde garde{QImage(), base_, e.reglages, e.iso, generation, e.moteur};
    if (!e.hdr && image_.isNull())
        e.dejaRendu = rendu::MagasinMaitres::renduGarde(magasin, chemin, base_, e.reglages, e.iso, e.moteur);
    // The picture is reduced to the size the canvas paints it at beside the
    // render, not on this thread when it lands.
    e.reduire = !e.hdr && !(liens_.zoom && liens_.zoom());
    e.libre = liens_.zoneLibre ? liens_.zoneLibre() : QRect();
    e.dpr = liens_.echelleEcran ? liens_.echelleEcran() : 1.0;
    e.etat = toile_ ? toile_->chargement() : nullptr;
    const bool hdr = e.hdr;
    apercu_.lancer(
        [e = std::move(e)](const CancelToken* jeton) {
            return rendu::sansEpuisement([&] { return executerApercu(e, jeton); }, SortieRendu());
        },
        [this, hdr, chemin, magasin, garde = std::move(garde)](SortieRendu sortie, bool perimeVoie) mutable {
            if (!hdr && !perimeVoie && !perime(tamponApercu_) && sortie.erreur.empty()) {
                garde.image = sortie.image;
                rendu::MagasinMaitres::garderRendu(magasin, chemin, std::move(garde));
            }
            emit apercuFini(sortie, perimeVoie);
            emit apercuLivre();
        });
}

VerdictApercu RenderScheduler::prendreApercu(SortieRendu sortie, bool perimeVoie) {
    VerdictApercu v;
    v.image = std::move(sortie.image);
    v.reduite = std::move(sortie.reduite);
    v.erreur = std::move(sortie.erreur);
    v.perime = perimeVoie || perime(tamponApercu_);
    if (!v.perime) {
        if (revisions_.enCours >= revisions_.demandee && (v.image.isNull() || !v.erreur.empty()))
            revisions_.refusee = revisions_.enCours;
        if (!v.erreur.empty() && revisions_.enCours >= revisions_.affichee) emit renduRefuse(v.erreur);
    }
    v.rendu = !v.perime && !v.image.isNull() && v.erreur.empty();
    v.parDefaut = renduParDefaut_;
    if (!v.rendu) return v;
    revisions_.rendue = revisions_.enCours;
    if (!rendu::revisionAffichable(revisions_.enCours, revisions_.affichee, revisions_.minimale)) return v;
    QImage montree = v.image;
    // A preview that stands in for the render it was made for (AI denoise).
    if (liens_.substitutApercu)
        if (const QImage* remplacant = liens_.substitutApercu()) montree = *remplacant;
    image_ = montree;
    v.renduMontre = montree.cacheKey() == v.image.cacheKey();
    revisions_.affichee = revisions_.enCours;
    if (revisions_.affichee >= revisions_.refusee) revisions_.refusee = 0;
    effacerMessageFini();
    if (edr_->sortie && !edr_->sortie->second.isNull()) {
        edr_->image = edr_->sortie->first;
        edr_->imageSecondaire = edr_->sortie->second;
        edr_->revision = revisions_.enCours;
        if (edr_->margeMesuree) edr_->margeAffichee = *edr_->margeMesuree;
    } else if (!edrActif() || session_->params().renderVersion <= 1) {
        edr_->image = QImage();
        edr_->imageSecondaire = QImage();
    }
    apercuRapide_ = QImage();
    if (!renduApercuOuRecadrage_ && session_->photo()) {
        stockage_.chemin = QString::fromStdString(session_->photo()->file_path.str());
        stockage_.image = image_;
        demanderStockage();
    }
    v.affiche = true;
    return v;
}

bool RenderScheduler::poursuivreApercu(const VerdictApercu& v) {
    const bool relance = apercu_.prendreRejeu();
    if (relance) lancerApercu();
    if (v.perime) return relance;
    if (std::exchange(prefetch_->apresPremierRendu, false)) lancerPrefetchOuverte();
    // The reduced base is warmed only once no newer render follows.
    if (!v.image.isNull() && !relance) prechaufferGeste();
    return relance;
}

void RenderScheduler::lancerPrefetchOuverte() {
    if (session_ == nullptr) return;
    const QString ouverte = session_->photo() ? QString::fromStdString(session_->photo()->file_path.str()) : QString();
    lancerPrefetchVoisins(ouverte, session_->catalog() ? ressources() : nullptr);
}

void RenderScheduler::lancerApercuInitial(int cote) {
    if (session_ == nullptr || !session_->photo()) return;
    const auto liees = ressources();
    // The file's own picture frames the photo as the file does: only for
    // settings that leave the frame as it is.
    const bool cadreDuFichier = session_->params().geometry == engine::GeometrySettings{};
    apercuInitial_.lancer(
        [pyramide = pyramide_, chemin = session_->photo()->file_path.str(), cote, cadreDuFichier,
         reglages = std::string(session_->photo()->develop_params.str()), gen = session_->photoGen(),
         epoque = epoqueRefus_, liees, id = session_->photo()->id,
         moteur = rendu::MoteurRendu::courant()](const CancelToken&) -> ResultatImageLook {
            return rendu::sansEpuisement(
                [&]() -> ResultatImageLook {
                    ResultatImageLook r;
                    std::string erreur;
                    unsigned long long generation = 0;
                    const ImageRgb rgb =
                        moteur->apercuFidele(chemin, reglages, cote, pyramide ? pyramide->cacheDir().toStdString() : "",
                                             &erreur, liees, id, &generation);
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
                    r.ressources = liees;
                    r.generationRessources = generation;
                    return r;
                },
                ResultatImageLook{QImage(), std::string(), gen, epoque, liees, 0});
        },
        [this](const ResultatImageLook& r) { prendreApercuInitial(r); });
}

void RenderScheduler::prendreApercuInitial(const ResultatImageLook& r) {
    if (r.photoGen != photoGen() || r.epoqueRefus != epoqueRefus_ || ressourcesPerimees(r.ressources, r.generationRessources))
        return;
    // The quick preview is optional: its failure refuses nothing and leaves
    // the real render running (that render reports its own refusal).
    if (!r.erreur.empty() || r.image.isNull() || !image_.isNull()) return;
    apercuRapide_ = r.image;
    emit apercuRapidePret();
}

void RenderScheduler::viderStockage() {
    compStockage_.abandonner();
    if (ressources()) {
        stockage_ = StockageApercu();
        return;
    }
    if (stockage_.image.isNull() || stockage_.chemin.isEmpty() || !pyramide_) return;
    const StockageApercu enAttente = std::exchange(stockage_, StockageApercu());
    stockerApercu(enAttente.chemin, enAttente.image);
}

}  // namespace vantorel
