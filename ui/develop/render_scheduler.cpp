/*
 * Turns render requests into debounced or immediate starts, and keeps the bookkeeping that lets
 * late results be recognised as stale. A settings request takes a new revision and arms a delay;
 * when the delay ends it emits a signal, and the connections made in relier() turn that signal
 * into a job. Results are judged by two marks: a stamp made by tampon() and later given to
 * perime(), and the lane generation that nouvellePhoto() moves on. Neighbour prefetch and preview
 * writes share one queue and work on captured copies. relier() must run before requests have any
 * effect, and arreter() ends the jobs before the members are destroyed.
 */
#include "ui/develop/render_scheduler.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include "catalog/resources/catalog_resources.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler_prefetch.h"
#include "ui/develop/etat_geste.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/sorties_edr.h"
#include "ui/library/preview_pyramid.h"

namespace vantorel {

// The delays only emit signals here, so one that ends before relier() starts no job. Base and
// master loads go to the decode pool, so long decodes do not take the threads of the interactive
// renders.
RenderScheduler::RenderScheduler(QObject* parent)
    : QObject(parent),
      compApercu_(this, kDelaiApercuMs, [this] { emit apercuDu(); }),
      compPleineRes_(this, kDelaiPleineResMs, [this] { emit pleineResDue(); }),
      compStockage_(this, kDelaiStockageMs, [this] { emit stockageDu(); }),
      apercu_(this),
      pleineRes_(this),
      geste_(this),
      apercuInitial_(this, taches::Pool::RendusInteractifs),
      ecretage_(this, taches::Pool::RendusInteractifs),
      focus_(this, taches::Pool::RendusInteractifs),
      defauts_(this, taches::Pool::RendusInteractifs),
      chargementBase_(this, taches::Pool::Decodages),
      chargementMaitre_(this, taches::Pool::Decodages),
      ecrituresApercus_(this, taches::Pool::EcrituresApercus) {
    // These three types are only forward-declared in the header, so they are created where their
    // definitions are included. Other methods dereference them without a null check.
    etatGeste_ = std::make_unique<EtatGeste>();
    edr_ = std::make_unique<SortiesEdr>();
    prefetch_ = std::make_unique<PrefetchVoisins>();
}

// The body runs while every member is still alive, so jobs are waited for before the state they
// deliver into goes away.
RenderScheduler::~RenderScheduler() { arreter(); }

// Call it once: each further call would add a second set of connections, and one ended delay would
// then start its job twice.
void RenderScheduler::relier(const DevelopSession* session, const DevelopCanvas* toile, LiensRendu liens) {
    session_ = session;
    toile_ = toile;
    liens_ = std::move(liens);
    connect(this, &RenderScheduler::apercuDu, this, &RenderScheduler::lancerApercu);
    connect(this, &RenderScheduler::pleineResDue, this, &RenderScheduler::lancerPleineRes);
    connect(this, &RenderScheduler::stockageDu, this, &RenderScheduler::viderStockage);
}

float RenderScheduler::isoPhoto() const {
    return session_ && session_->photo() ? session_->photo()->iso : 0.0f;
}

quint64 RenderScheduler::photoGen() const { return session_ ? session_->photoGen() : 0; }

// Crop mode rules the 1:1 render out even when zoomed, and an unset zoom link counts as not
// zoomed.
bool RenderScheduler::pleineResVoulue() const { return liens_.zoom && liens_.zoom() && !recadrage(); }

void RenderScheduler::demanderRendu(const engine::DevelopParams& reglages, RaisonRendu raison) {
    if (session_ == nullptr || !liens_.reglages) return;
    switch (raison) {
        case RaisonRendu::Reglage:
            if (!base_) return;
            // Zero means no failed request is pending, so new settings clear the earlier failure
            // before taking their number. With demandee at 7, this request becomes 8.
            revisions_.refusee = 0;
            ++revisions_.demandee;
            emit renduDemande();
            compApercu_.demander();
            if (pleineResVoulue()) demanderPleineResOuMaitre(reglages);
            // The tile request skips the preview's delay, so a zoomed view can update before the
            // debounced render starts.
            if (tuilePossible()) demanderGeste();
            return;
        case RaisonRendu::Geste:
            demanderGeste();
            return;
        case RaisonRendu::PleineRes:
            if (pleineResVoulue()) demanderPleineResOuMaitre(reglages);
            return;
        case RaisonRendu::Maitre:
            assurerMaitre(reglages);
            return;
        case RaisonRendu::Ouverture:
            // Takes the same path as a settings change, which arms the delay; vider() then ends it
            // at once, so an opening does not wait the 80 ms. The order matters, since there is
            // nothing to flush before the request is made.
            demanderRendu(reglages, RaisonRendu::Reglage);
            compApercu_.vider();
            // The neighbours wait for the first render.
            if (apercu_.enCours())
                prefetch_->apresPremierRendu = true;
            else
                lancerPrefetchOuverte();
            return;
        case RaisonRendu::Prefetch:
            lancerPrefetchOuverte();
            return;
        case RaisonRendu::UnPourUn:
            // Unlike PleineRes, this case checks neither zoom nor crop mode.
            assurerMaitre(reglages);
            demanderPleineResOuMaitre(reglages);
            return;
    }
}


void RenderScheduler::chargerBase(std::function<std::shared_ptr<ImageBuffer>(const CancelToken&)> travail,
                                  std::function<void(std::shared_ptr<ImageBuffer>)> livrer) {
    chargementBaseEnCours_ = true;
    chargementBase_.lancer(std::move(travail), [this, livrer = std::move(livrer)](std::shared_ptr<ImageBuffer> base) {
        // Cleared before livrer runs, so the callback already sees the load as ended. A replaced
        // load never gets here, and the flag then stays true until the newest one delivers.
        chargementBaseEnCours_ = false;
        livrer(std::move(base));
    });
}

void RenderScheduler::oublierEdr() { edr_->oublier(); }

void RenderScheduler::effacerMessageFini() {
    if (!messageRendu_.isEmpty() && !rendu::texteEnCours(messageRendu_)) messageRendu_.clear();
}

void RenderScheduler::stockerApercu(const QString& chemin, const QImage& image) {
    if (!pyramide_) return;
    ecrituresApercus_.lancer([pyramide = pyramide_, chemin, image](const CancelToken&) {
        rendu::sansEpuisement(
            [&] {
                pyramide->storeRenderedPreview(chemin, image);
                return 0;
            },
            0);
    });
}

void RenderScheduler::poserVoisins(const QList<PhotoRecord>& voisins) {
    // The records and their paths are replaced together and keep the same order. Empty paths and
    // the open photo are filtered out only when the prefetch starts.
    prefetch_->voisins = voisins;
    prefetch_->chemins.clear();
    for (const PhotoRecord& r : voisins) prefetch_->chemins << QString::fromStdString(r.file_path.str());
}

void RenderScheduler::lancerPrefetchVoisins(const QString& ouverte,
                                            std::shared_ptr<const resources::CatalogResources> duCatalogue) {
    if (!base_ || prefetch_->voisins.isEmpty()) return;
    // Each neighbour's settings are bound to the resources its own previews
    // are read with: the record's, else the open catalogue's.
    QList<rendu::VoisinPrefetch> liste;
    const std::string dematricage = DevelopSession::dematricagePrefere();
    for (const PhotoRecord& r : prefetch_->voisins) {
        const QString chemin = QString::fromStdString(r.file_path.str());
        // With neighbours A, B and C and B open, only A and C are queued.
        if (chemin.isEmpty() || chemin == ouverte) continue;
        rendu::VoisinPrefetch v;
        v.chemin = chemin;
        v.reglagesJson = r.develop_params.str();
        v.ressources = r.resources ? r.resources : duCatalogue;
        v.photoId = r.id;
        v.iso = r.iso;
        v.appareilMarque = r.camera_make.str();
        v.appareilModele = r.camera_model.str();
        v.objectif = r.lens.str();
        v.focale = r.focal_len;
        v.ouverture = r.aperture;
        v.dematricage = dematricage;
        liste << v;
    }
    if (liste.isEmpty()) return;
    rendu::TachePrefetch t;
    t.pyramide = pyramide_;
    t.jeton = prefetch_->jeton;
    // The job carries both the shared counter and its value at this moment, so a later change of
    // the counter can be told from the state it was queued under.
    t.valeurJeton = prefetch_->jeton->load(std::memory_order_acquire);
    // The callbacks capture the store rather than this, because they run on a pool thread and must
    // not reach into the scheduler.
    t.lire = [magasin = prefetch_->magasin](const QString& p) { return rendu::MagasinMaitres::lire(magasin, p); };
    t.inserer = [magasin = prefetch_->magasin](const QString& p, std::shared_ptr<ImageBuffer> i) {
        rendu::MagasinMaitres::inserer(magasin, p, std::move(i));
    };
    t.aRendu = [magasin = prefetch_->magasin](const QString& p, const std::shared_ptr<const ImageBuffer>& m,
                                              const engine::DevelopParams& reglages, float iso,
                                              const std::shared_ptr<const rendu::MoteurRendu>& moteur) {
        return !rendu::MagasinMaitres::renduGarde(magasin, p, m, reglages, iso, moteur).isNull();
    };
    t.garderRendu = [magasin = prefetch_->magasin](const QString& p, rendu::RenduGarde r) {
        rendu::MagasinMaitres::garderRendu(magasin, p, std::move(r));
    };
    t.voisins = std::move(liste);
    t.moteur = rendu::MoteurRendu::courant();
    // Prefetch jobs queue with the preview writes: one decodes or renders
    // at a time, without holding threads of the interactive renders.
    ecrituresApercus_.lancer([t = std::move(t)](const CancelToken&) {
        rendu::sansEpuisement([&] { return rendu::executerPrefetch(t); }, rendu::BilanPrefetch{});
    });
}

// Replaces the watched set instead of adding to it: watching a and b, a call with b and c leaves b
// and c. A path that does not exist yet is skipped and needs another call once it appears.
void RenderScheduler::surveiller(const QStringList& chemins) {
    if (surveillant_ == nullptr) {
        surveillant_ = new QFileSystemWatcher(this);
        connect(surveillant_, &QFileSystemWatcher::fileChanged, this, &RenderScheduler::ressourceModifiee);
        connect(surveillant_, &QFileSystemWatcher::directoryChanged, this, &RenderScheduler::ressourceModifiee);
    }
    const QStringList fichiers = surveillant_->files();
    // Qt prints a warning when removePaths() gets an empty list, hence the check.
    if (!fichiers.isEmpty()) surveillant_->removePaths(fichiers);
    const QStringList dossiers = surveillant_->directories();
    if (!dossiers.isEmpty()) surveillant_->removePaths(dossiers);
    for (const QString& c : chemins)
        if (QFileInfo::exists(c)) surveillant_->addPath(c);
}

// Raising the epoch is what drops running results: interrompre() only sets a flag and the result
// still arrives, but a stamp taken at epoch 3 no longer matches 4. Preview and 1:1 requests still
// waiting on their delay are kept.
void RenderScheduler::refuser() {
    ++epoqueRefus_;
    apercu_.interrompre();
    pleineRes_.interrompre();
    geste_.interrompre();
    image_ = QImage();
    apercuRapide_ = QImage();
    edr_->effacerImages();
    stockage_ = StockageApercu();
    compStockage_.abandonner();
}

void RenderScheduler::nouvellePhoto() {
    pleineRes_.interrompre();
    apercu_.interrompre();
    // Without this, a delay armed for the photo left could end after the change and start a render
    // nobody asked for.
    compApercu_.abandonner();
    compPleineRes_.abandonner();
    // Moves the lane's generation on, so a job already running delivers with perime set to true.
    apercu_.oublier();
    pleineRes_.oublier();
    // The prefetch held back for the previous photo must not be set off by the next photo's first
    // render.
    prefetch_->apresPremierRendu = false;
}

TamponRendu RenderScheduler::tampon(std::shared_ptr<const resources::CatalogResources> ressources) const {
    TamponRendu t;
    t.epoqueRefus = epoqueRefus_;
    // The generation is read before the pointer is moved into the stamp on the next line. Null
    // resources give 0.
    t.generationRessources = ressources ? ressources->generation() : 0;
    t.ressources = std::move(ressources);
    return t;
}

bool RenderScheduler::ressourcesPerimees(const std::shared_ptr<const resources::CatalogResources>& r,
                                         quint64 generation) {
    // Null resources are never stale. Otherwise a render stamped at generation 4 is stale once the
    // same object reports 5.
    return r && r->generation() != generation;
}

bool RenderScheduler::perime(const TamponRendu& t) const {
    return t.epoqueRefus != epoqueRefus_ || ressourcesPerimees(t.ressources, t.generationRessources);
}

void RenderScheduler::changerDelais(int apercuMs, int pleineResMs) {
    // The copies serve the getters, while the compressors apply the new values. The store delay
    // stays as it is.
    delaiApercu_ = apercuMs;
    delaiPleineRes_ = pleineResMs;
    compApercu_.changerDelai(apercuMs);
    compPleineRes_.changerDelai(pleineResMs);
}

void RenderScheduler::arreter() {
    // The delays go first, so none can start a new job on a lane that has just been stopped.
    compApercu_.abandonner();
    compPleineRes_.abandonner();
    apercu_.arreter();
    pleineRes_.arreter();
    geste_.arreter();
    for (taches::DerniereTache* t :
         {&apercuInitial_, &ecretage_, &focus_, &defauts_, &chargementBase_, &chargementMaitre_}) {
        t->annuler();
        t->attendre();
    }
    // The delivery that normally clears this flag no longer comes after a cancel.
    chargementBaseEnCours_ = false;
    // Preview writes queued read the settings; they end before the view,
    // never during the process's exit.
    ecrituresApercus_.attendre();
}

}  // namespace vantorel

#include "moc_render_scheduler.cpp"
