#pragma once
// The background renders of the develop view and their rules: the view asks
// demanderRendu() with the live settings and a reason, and the scheduler
// decides what runs (the debounced preview of the half-size base, gesture
// previews and zoom tiles, the 1:1 render and its master, the neighbour
// prefetch) and which result reaches the screen: the newest request wins,
// a refused, stale or pre-undo result never shows. It keeps the open
// photo's base, master and displayed render, the revisions, the gesture
// state, the EDR outputs, the preview store and the resource files its
// renders depend on; results come back by its signals.
//
// UI thread. Jobs run on the named pools of the task library and never touch
// the view: they receive copies of their inputs, and their results come back
// on the UI thread through the function given when they were started, only
// while the scheduler lives and no newer job of the kind replaced them.

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <utility>

#include "engine/model/cancel_token.h"
#include "engine/model/image_buffer.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/tasks/taches.h"

class QFileSystemWatcher;

namespace vantorel {

class DevelopCanvas;
class DevelopSession;
class PreviewPyramid;
struct EtatGeste;
struct PhotoRecord;
struct PrefetchVoisins;
struct ResultatImageLook;
struct SortiesEdr;

namespace resources {
class CatalogResources;
}

// What a result is checked against when it comes back: the refusal epoch
// and the generation of the catalogue resources it was rendered with.
struct TamponRendu {
    quint64 epoqueRefus = 0;
    std::shared_ptr<const resources::CatalogResources> ressources;
    quint64 generationRessources = 0;
};

// A render of the open photo: the picture, or the engine's error.
struct SortieRendu {
    QImage image;
    std::string erreur;
    // The picture reduced to the size the canvas paints it at, made beside
    // the render; null when it paints it as it is.
    QImage reduite;
};

// Result of a gesture preview or a zoom tile, with the stamps it started
// under.
struct ResultatGeste {
    QImage image;
    std::string erreur;
    std::shared_ptr<ImageBuffer> nouvelleBaseReduite;
    // The bases of the rungs below, made ahead by the warm-up after a render.
    std::vector<std::shared_ptr<ImageBuffer>> basesEchelonsAvance;
    double ecouleMs = 0.0;
    quint64 revision = 0;
    quint64 photoGen = 0;
    quint64 epoqueRefus = 0;
    std::shared_ptr<const resources::CatalogResources> ressources;
    quint64 generationRessources = 0;
    bool tuile = false;
    std::array<double, 4> rectTuile{0.0, 0.0, 0.0, 0.0};
    bool fidele = false;
    bool affinage = false;
    std::shared_ptr<ImageBuffer> nouvelleBaseContexte;
    std::weak_ptr<ImageBuffer> sourceBaseContexte;
};

// The settings revisions of the open photo's renders: each render request
// takes a new number, and a result is shown only when it is not older than
// what is on screen.
struct RevisionsRendu {
    quint64 demandee = 0;  // the newest request
    quint64 enCours = 0;   // the request the running preview render draws
    quint64 rendue = 0;    // the newest one a preview render finished
    quint64 affichee = 0;  // the one on screen
    quint64 refusee = 0;   // a request whose render failed (0: none pending)
    quint64 minimale = 0;  // none older may be shown (set by undo and redo)
};

// The full-resolution master of the open photo, decoded with the settings'
// demosaic when zoom needs it, and the state of its load.
struct MaitrePlein {
    std::shared_ptr<ImageBuffer> image;
    rendu::CleDematricage dematricage;         // demosaic of image
    bool enCours = false;                       // a load runs
    quint64 photoGen = 0;                       // the photo generation the load started under
    rendu::CleDematricage dematricageEnCours;  // demosaic of the running load
    bool aRelancer = false;                     // the running load's method is no longer asked for
};

// A displayed preview waiting to be written into the preview pyramid.
struct StockageApercu {
    QString chemin;
    QImage image;
};

// One render kind whose jobs run one at a time: a request made while a job
// runs may raise its cancel flag and asks for one replay once its result has
// been delivered (the result of an interrupted job still comes, and the
// kind's owner decides what to show of it). `oublier()` makes the running
// job's result stale (a new photo).
template <class R>
class VoieRendu {
public:
    explicit VoieRendu(QObject* receveur) : tache_(receveur, taches::Pool::RendusInteractifs) {}
    ~VoieRendu() { rendu::lever(drapeau_); }
    VoieRendu(const VoieRendu&) = delete;
    VoieRendu& operator=(const VoieRendu&) = delete;

    // A job was started and its result not delivered yet.
    bool enCours() const { return enVol_; }
    // A request while a job runs: a replay is asked, and the job's flag
    // raised when `interrompre`. False when nothing runs (start one now).
    bool differer(bool interrompre) {
        if (!enVol_) return false;
        if (interrompre) rendu::lever(drapeau_);
        rejouer_ = true;
        return true;
    }
    // The replay asked by differer(), taken once.
    bool prendreRejeu() {
        const bool r = rejouer_;
        rejouer_ = false;
        return r;
    }
    bool rejeuDemande() const { return rejouer_; }
    void demanderRejeu() { rejouer_ = true; }
    // The running job was started with a cancel flag.
    bool annulable() const { return enVol_ && drapeau_ != nullptr; }
    void oublierRejeu() { rejouer_ = false; }
    // Raises the running job's flag (its result still comes).
    void interrompre() { rendu::lever(drapeau_); }
    bool interrompue() const { return drapeau_ && drapeau_->load(std::memory_order_acquire); }
    // The running job's result will be stale.
    void oublier() {
        ++generation_;
        interrompre();
    }
    // Starts `travail(jeton)` (`jeton`: the job's own cancel flag, or null
    // when `annulable` is false) and, on the receiver's thread, `livrer(r,
    // perime)`: `perime` when oublier() was called since.
    void lancer(std::function<R(const CancelToken*)> travail, std::function<void(R, bool)> livrer,
                bool annulable = true) {
        rejouer_ = false;
        enVol_ = true;
        drapeau_ = annulable ? rendu::nouveauDrapeau() : nullptr;
        const quint64 depart = generation_;
        tache_.lancer(
            [travail = std::move(travail), drapeau = drapeau_](const CancelToken&) {
                return travail(rendu::jetonDe(drapeau));
            },
            [this, depart, livrer = std::move(livrer)](R r) {
                enVol_ = false;
                livrer(std::move(r), depart != generation_);
            });
    }
    // The scheduler stops: the running job is cancelled and waited for; its
    // result is not delivered.
    void arreter() {
        interrompre();
        tache_.annuler();
        tache_.attendre();
        enVol_ = false;
        rejouer_ = false;
    }

private:
    taches::DerniereTache tache_;
    std::shared_ptr<std::atomic<bool>> drapeau_;
    quint64 generation_ = 0;
    bool enVol_ = false;
    bool rejouer_ = false;
};

// Why the view asks for a render.
enum class RaisonRendu {
    Reglage,  // the settings changed: a preview, the 1:1 render when zoomed,
              // and a zoom tile at once when one can be cut
    Geste,    // a control moves: a reduced preview or a zoom tile now
    PleineRes,  // the zoom changed: the 1:1 render, the master loaded first
    Maitre,     // the zoom needs the full-resolution master
    Ouverture,  // the opened photo's base is there: its preview starts now
    Prefetch,   // the photos around the open one (setNeighbors)
    UnPourUn,   // the 1:1 render, whatever the zoom (the master loaded first)
};

// What became of a preview or 1:1 render that came back.
struct VerdictApercu {
    QImage image;    // the render (null when stopped or refused)
    QImage reduite;  // its copy at the canvas's size, when made
    std::string erreur;
    bool perime = false;       // stale: nothing of it is shown
    bool rendu = false;        // a picture without error, not stale
    bool parDefaut = false;    // it drew the default settings
    bool affiche = false;      // it is now image()
    bool renduMontre = false;  // image() is the render itself (no stand-in)
};

// What the scheduler asks of the view when it decides or starts a job, set
// once by the view. Unset members answer "no".
struct LiensRendu {
    // The settings every render draws now: the live settings with the
    // tools' previews and crop mode applied.
    std::function<engine::DevelopParams()> reglages;
    // Crop mode (its renders show the whole frame: no tile, no 1:1).
    std::function<bool()> recadrage;
    // A zoom level is shown.
    std::function<bool()> zoom;
    // The zoom factor of the fitted image (1: one image pixel per view pixel).
    std::function<double()> facteurAjuste;
    // The displayed part of the image and the image zone, in view pixels.
    std::function<QRectF()> zoneAffichee;
    std::function<QRectF()> zoneImage;
    // The render traces are on (stderr).
    std::function<bool()> diagnostic;
    // The catalogue resources the renders are bound to.
    std::function<std::shared_ptr<const resources::CatalogResources>()> ressources;
    // The EDR switch and its headroom in stops.
    std::function<bool()> edrActif;
    std::function<double()> margeEdr;
    // The canvas's free area (view pixels) and device pixel ratio.
    std::function<QRect()> zoneLibre;
    std::function<double()> echelleEcran;
    // A picture to show in place of a finished preview render (the AI
    // denoise preview made for it), or null.
    std::function<const QImage*()> substitutApercu;
};

class RenderScheduler : public QObject {
    Q_OBJECT

public:
    // Debounce delays: a preview starts 80 ms after the last request, a 1:1
    // render 280 ms after, a displayed preview is stored 1.5 s after.
    static constexpr int kDelaiApercuMs = 80;
    static constexpr int kDelaiPleineResMs = 280;
    static constexpr int kDelaiStockageMs = 1500;

    explicit RenderScheduler(QObject* parent = nullptr);
    ~RenderScheduler() override;

    // The open photo, the canvas whose tile the results are checked against
    // and the view's answers; kept for the scheduler's life. Until then
    // demanderRendu() does nothing.
    void relier(const DevelopSession* session, const DevelopCanvas* toile, LiensRendu liens);

    // ---- Requests
    // The view asks for the renders `raison` needs of `reglages` (the live
    // settings); the results come by the signals below. Only the newest
    // request's results reach the screen.
    void demanderRendu(const engine::DevelopParams& reglages, RaisonRendu raison);
    // The warm-up after a render: a reduced preview of the settings on
    // screen, so that the next gesture finds its bases made.
    void prechaufferGeste();
    // Another photo: the gesture previews' bases, caches and replay go.
    void oublierGestes();
    // Another photo (or none): its base, master, gesture state, the picture
    // on display, the quick preview and the EDR pictures go. Then, for a
    // photo, marquerPhoto() ends the jobs of the photo left (prefetch,
    // loads) and chargerBaseOuverte() loads its base (baseChargee).
    void oublierPhoto();
    void marquerPhoto();
    void chargerBaseOuverte();
    // The render kept for the open photo with `reglages` (a neighbour the
    // prefetch rendered, a photo seen a moment ago) as the quick preview;
    // false when none is kept.
    bool prendreRenduGarde(const engine::DevelopParams& reglages);
    // The EDR pictures and headroom on screen go (the switch toggled).
    void oublierEdr();
    // A gesture can be a zoom tile of the master: a zoom at one image pixel
    // per view pixel or more, out of crop mode, with the master loaded and a
    // geometry a tile leaves as it is.
    bool tuilePossible() const;
    // The long side in pixels a gesture preview of `geometrie` is worth at
    // the canvas's zoom and size.
    int plafondGeste(const engine::DevelopParams::Geometry& geometrie) const;
    // The picture on screen is a gesture preview newer than the last preview
    // render.
    bool affichageProvisoire() const { return revisions_.rendue < revisions_.affichee; }
    // The quick first preview of the open photo from the preview cache, at
    // `cote` pixels on its long side (apercuRapidePret when it is there).
    void lancerApercuInitial(int cote);
    // Its result: shown while no render is (photo, refusal epoch and
    // resources still those it was asked under).
    void prendreApercuInitial(const ResultatImageLook& r);
    // Writes the displayed preview waiting for its store now (none when the
    // renders are bound to catalogue resources).
    void viderStockage();
    // A preview render came back (apercuFini): the revisions say whether it
    // reaches the screen; image(), the EDR outputs and the store follow.
    // Then poursuivreApercu(): the replay, the prefetch waiting for the first
    // render and the warm-up; true when a newer render started.
    VerdictApercu prendreApercu(SortieRendu sortie, bool perimeVoie);
    bool poursuivreApercu(const VerdictApercu& v);
    // A 1:1 render came back (pleineResFinie); then poursuivrePleineRes()
    // replays the request made meanwhile and says whether one runs.
    VerdictApercu prendrePleineRes(SortieRendu sortie, bool perimeVoie);
    bool poursuivrePleineRes();

    // ---- Stamps and staleness
    // The refusal epoch: raised when a render is refused, so that every
    // result started before is dropped.
    quint64 epoqueRefus() const { return epoqueRefus_; }
    // A render was refused: a new epoch, the running renders stop, and the
    // picture on display, the quick preview, the EDR pictures and the store
    // waiting go.
    void refuser();
    // A photo is opened or closed: pending requests are dropped and the
    // running renders' results will be stale.
    void nouvellePhoto();
    TamponRendu tampon(std::shared_ptr<const resources::CatalogResources> ressources) const;
    // Stale: another refusal epoch, or the resources changed generation.
    bool perime(const TamponRendu& t) const;
    static bool ressourcesPerimees(const std::shared_ptr<const resources::CatalogResources>& r, quint64 generation);

    // ---- Revisions of the requests and of what is on screen
    const RevisionsRendu& revisions() const { return revisions_; }
    // Written by tests and by the undo list's minimum (to go: a request of
    // its own).
    RevisionsRendu& revisions() { return revisions_; }

    // ---- Debounced requests (the lanes' tests; the view asks demanderRendu)
    void demanderApercu() { compApercu_.demander(); }
    void demanderPleineRes() { compPleineRes_.demander(); }
    // Starts the pending preview now (to go: the white-balance file's one
    // discrete change, a reason of demanderRendu).
    void lancerApercuEnAttente() { compApercu_.vider(); }
    bool apercuEnAttente() const { return compApercu_.enAttente(); }
    bool pleineResEnAttente() const { return compPleineRes_.enAttente(); }
    int delaiApercu() const { return delaiApercu_; }
    int delaiPleineRes() const { return delaiPleineRes_; }
    void changerDelais(int apercuMs, int pleineResMs);

    // ---- Render kinds, also driven directly by tests
    // The preview of the half-size base and the 1:1 render of the master.
    VoieRendu<SortieRendu>& apercu() { return apercu_; }
    VoieRendu<SortieRendu>& pleineRes() { return pleineRes_; }
    bool apercuEnCours() const { return apercu_.enCours(); }
    bool pleineResEnCours() const { return pleineRes_.enCours(); }
    // Gesture previews and zoom tiles: one at a time, the newest settings
    // replayed after; only a tile's exact refinement is cancellable.
    VoieRendu<ResultatGeste>& geste() { return geste_; }
    bool gesteEnCours() const { return geste_.enCours(); }
    // The stamp of the running 1:1 render.
    TamponRendu tamponPleineRes;

    // The quick first preview read from the preview cache: latest wins.
    taches::DerniereTache& apercuInitial() { return apercuInitial_; }

    // The overlays computed from the displayed render (clipping, focus
    // map, dust defects): latest wins; each result carries its serial.
    taches::DerniereTache& ecretage() { return ecretage_; }
    taches::DerniereTache& focus() { return focus_; }
    taches::DerniereTache& defauts() { return defauts_; }
    // A clipping or focus overlay is being computed.
    bool calquesEnCours() const { return ecretage_.enCours() || focus_.enCours(); }

    // The named pool photo decodes run on (the half-size base, the 1:1
    // master): the task library's decode pool, three at most.
    static constexpr taches::Pool poolDecodage() { return taches::Pool::Decodages; }

    // ---- The open photo's base and what is on display
    // The half-size base the previews render; null until its load ends
    // (set by tests).
    std::shared_ptr<ImageBuffer>& base() { return base_; }
    const std::shared_ptr<ImageBuffer>& base() const { return base_; }
    // Starts the base load of an opening on the decode pool: only the newest
    // load delivers (`livrer` on the UI thread), a newer one raises the
    // token of the one running.
    void chargerBase(std::function<std::shared_ptr<ImageBuffer>(const CancelToken&)> travail,
                     std::function<void(std::shared_ptr<ImageBuffer>)> livrer);
    // A base load was started and its result not delivered yet.
    bool chargementBaseEnCours() const { return chargementBaseEnCours_; }
    // The render on display (what displayImageChanged last carried), and the
    // quick first preview shown until there is one. Written by the AI
    // previews, crop mode and tests (to go: results of their own).
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    QImage& apercuRapide() { return apercuRapide_; }
    const QImage& apercuRapide() const { return apercuRapide_; }
    // The render status shown on the canvas: a failure, a refusal, or work
    // still running (ending with "…"); empty when none.
    QString& messageRendu() { return messageRendu_; }
    const QString& messageRendu() const { return messageRendu_; }
    // Clears the render status, unless it tells of work still running.
    void effacerMessageFini();
    // The master and its load on the decode pool (latest wins). Written by
    // the colour profiles' file, which drops it (to go: a request).
    const MaitrePlein& maitre() const { return maitre_; }
    MaitrePlein& maitre() { return maitre_; }
    bool maitreEnCours() const { return maitre_.enCours; }
    // The last master load was asked for the open photo.
    bool maitreDeLaPhoto() const { return maitre_.photoGen == photoGen(); }

    // ---- State kept between jobs
    // Gesture previews and zoom tiles (read by tests).
    const EtatGeste& etatGeste() const { return *etatGeste_; }
    // EDR outputs of the preview and 1:1 renders.
    const SortiesEdr& edr() const { return *edr_; }

    // ---- Preview store and writes of preview levels
    // The preview cache the quick preview reads and the stores write.
    std::shared_ptr<PreviewPyramid>& pyramide() { return pyramide_; }
    const std::shared_ptr<PreviewPyramid>& pyramide() const { return pyramide_; }
    // The displayed preview waiting for its store.
    const StockageApercu& stockage() const { return stockage_; }
    // Writes `image` as the preview levels of `chemin`, after the writes
    // queued before.
    void stockerApercu(const QString& chemin, const QImage& image);

    // ---- Neighbour prefetch (its store and token are shared with tests and
    // the view's end)
    PrefetchVoisins& prefetch() { return *prefetch_; }
    const PrefetchVoisins& prefetch() const { return *prefetch_; }
    void poserVoisins(const QList<PhotoRecord>& voisins);
    // Once the base is there: decodes the neighbours other than `ouverte`
    // into the store and writes their missing preview levels, one job after
    // the writes queued before. `duCatalogue`: the resources of the open
    // catalogue, for the neighbours whose record has none.
    void lancerPrefetchVoisins(const QString& ouverte,
                               std::shared_ptr<const resources::CatalogResources> duCatalogue);

    // ---- Resource files the renders depend on
    // Watches exactly `chemins` (those that exist); the watcher is made on
    // first use. Null before.
    void surveiller(const QStringList& chemins);
    QFileSystemWatcher* surveillant() const { return surveillant_; }

    // Cancels every job and waits for them; nothing is delivered after. The
    // preview writes queued run to their end first.
    void arreter();

signals:
    // The debounce delays ended.
    void apercuDu();
    void pleineResDue();
    void stockageDu();
    // A preview render was delivered (after its owner took it).
    void apercuLivre();
    // A watched resource file or folder changed.
    void ressourceModifiee();
    // A request for new settings was taken (the render traces).
    void renduDemande();
    // The engine refused a render the screen waits for.
    void renduRefuse(const std::string& erreur);
    // A zoom tile to show at `rect` (fractions of the image), for request
    // `revision`; `fidele`: the exact render.
    void tuileGestePrete(const QImage& image, const std::array<double, 4>& rect, quint64 revision, bool fidele);
    // A gesture preview is now image().
    void apercuGesteAffiche();
    // The 1:1 render on the canvas no longer matches the settings.
    void pleineResInvalidee();
    // A preview render or the master load started (the loading indicator).
    void renduLance();
    // A preview or 1:1 render came back, to be taken by prendreApercu() or
    // prendrePleineRes().
    void apercuFini(const SortieRendu& sortie, bool perime);
    void pleineResFinie(const SortieRendu& sortie, bool perime);
    // The quick first preview is apercuRapide().
    void apercuRapidePret();
    // The master was dropped (another demosaic): the tile and 1:1 render go.
    void maitreOublie();
    // The master load ended: the master could not be decoded, and in any case.
    void maitreIllisible();
    void maitreCharge();
    // A 1:1 render came due out of zoom: none will run.
    void pleineResInutile();
    // The base load of the opening ended; base() is null when the photo
    // could not be decoded (or was closed meanwhile).
    void baseChargee();

private:
    void lancerApercu();
    void lancerPrefetchOuverte();
    void assurerMaitre(const engine::DevelopParams& reglages);
    void prendreMaitre(std::shared_ptr<ImageBuffer> maitre);
    void demanderPleineResOuMaitre(const engine::DevelopParams& reglages);
    void lancerPleineRes();
    std::shared_ptr<const resources::CatalogResources> ressources() const;
    bool edrActif() const;
    void demanderStockage() { compStockage_.demander(); }

    // The stamp of the running preview; it draws the default settings, and
    // preview settings or crop mode (a render that is never stored).
    TamponRendu tamponApercu_;
    bool renduParDefaut_ = false;
    bool renduApercuOuRecadrage_ = false;
    bool pleineResVoulue() const;
    double facteurAjuste() const { return liens_.facteurAjuste ? liens_.facteurAjuste() : 0.0; }
    bool recadrage() const { return liens_.recadrage && liens_.recadrage(); }
    float isoPhoto() const;
    quint64 photoGen() const;
    // Gesture previews and zoom tiles: a request, the start of one job (a
    // tile when one can be cut, else a reduced preview) and its result.
    void demanderGeste();
    void lancerGeste(bool basesAvance = false);
    bool lancerTuileGeste(const engine::DevelopParams& s, const ResultatGeste& modele, bool affiner);
    void lancerApercuReduit(const engine::DevelopParams& s, const ResultatGeste& modele, bool basesAvance);
    void terminerGeste(const ResultatGeste& r);
    void garderBasesReduites(const ResultatGeste& r);
    bool affinageUtile() const;

    const DevelopSession* session_ = nullptr;
    const DevelopCanvas* toile_ = nullptr;
    LiensRendu liens_;
    std::shared_ptr<ImageBuffer> base_;
    bool chargementBaseEnCours_ = false;
    QImage image_;
    QImage apercuRapide_;
    QString messageRendu_;
    MaitrePlein maitre_;
    std::unique_ptr<EtatGeste> etatGeste_;
    std::unique_ptr<SortiesEdr> edr_;
    std::unique_ptr<PrefetchVoisins> prefetch_;
    std::shared_ptr<PreviewPyramid> pyramide_;
    StockageApercu stockage_;
    QFileSystemWatcher* surveillant_ = nullptr;
    quint64 epoqueRefus_ = 0;
    RevisionsRendu revisions_;
    int delaiApercu_ = kDelaiApercuMs;
    int delaiPleineRes_ = kDelaiPleineResMs;
    taches::Compresseur compApercu_;
    taches::Compresseur compPleineRes_;
    taches::Compresseur compStockage_;
    VoieRendu<SortieRendu> apercu_;
    VoieRendu<SortieRendu> pleineRes_;
    VoieRendu<ResultatGeste> geste_;
    taches::DerniereTache apercuInitial_;
    taches::DerniereTache ecretage_;
    taches::DerniereTache focus_;
    taches::DerniereTache defauts_;
    taches::DerniereTache chargementBase_;
    taches::DerniereTache chargementMaitre_;
    // Preview stores and neighbour prefetch, in their order, one at a time.
    taches::GroupeTaches ecrituresApercus_;
};

}  // namespace vantorel
