#pragma once
// The background renders of the develop view: for each kind, its job, its
// cancel flag, the stamps it started under and the rules that drop a stale
// result; the debounce delays before a preview or 1:1 render starts.
//
// UI thread. Jobs run on the interactive render pool and never touch the
// view: they receive copies of their inputs, and their results come back on
// the UI thread through the function given when they were started, only
// while the scheduler lives and no newer job of the kind replaced them.

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/model/cancel_token.h"
#include "engine/model/image_buffer.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/tasks/taches.h"

namespace vantorel {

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
};

// Result of a gesture preview or a zoom tile, with the stamps it started
// under.
struct ResultatGeste {
    QImage image;
    std::string erreur;
    std::shared_ptr<ImageBuffer> nouvelleBaseReduite;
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

    // ---- Stamps and staleness
    // The refusal epoch: raised when a render is refused, so that every
    // result started before is dropped.
    quint64 epoqueRefus() const { return epoqueRefus_; }
    // A render was refused: a new epoch, and the running renders stop.
    void refuser();
    // A photo is opened or closed: pending requests are dropped and the
    // running renders' results will be stale.
    void nouvellePhoto();
    TamponRendu tampon(std::shared_ptr<const resources::CatalogResources> ressources) const;
    // Stale: another refusal epoch, or the resources changed generation.
    bool perime(const TamponRendu& t) const;
    static bool ressourcesPerimees(const std::shared_ptr<const resources::CatalogResources>& r, quint64 generation);

    // ---- Revisions of the requests and of what is on screen
    RevisionsRendu& revisions() { return revisions_; }
    const RevisionsRendu& revisions() const { return revisions_; }

    // ---- Debounced requests
    void demanderApercu() { compApercu_.demander(); }
    void demanderPleineRes() { compPleineRes_.demander(); }
    void demanderStockage() { compStockage_.demander(); }
    void abandonnerStockage() { compStockage_.abandonner(); }
    bool apercuEnAttente() const { return compApercu_.enAttente(); }
    bool pleineResEnAttente() const { return compPleineRes_.enAttente(); }
    int delaiApercu() const { return delaiApercu_; }
    int delaiPleineRes() const { return delaiPleineRes_; }
    void changerDelais(int apercuMs, int pleineResMs);

    // ---- Render kinds
    // The preview of the half-size base and the 1:1 render of the master.
    VoieRendu<SortieRendu>& apercu() { return apercu_; }
    VoieRendu<SortieRendu>& pleineRes() { return pleineRes_; }
    bool apercuEnCours() const { return apercu_.enCours(); }
    bool pleineResEnCours() const { return pleineRes_.enCours(); }
    // Gesture previews and zoom tiles: one at a time, the newest settings
    // replayed after; only a tile's exact refinement is cancellable.
    VoieRendu<ResultatGeste>& geste() { return geste_; }
    bool gesteEnCours() const { return geste_.enCours(); }
    // The stamps of the running preview and 1:1 render.
    TamponRendu tamponApercu;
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

    // The pool photo decodes run on (the half-size base, the 1:1 master):
    // three at most, so that the decodes of photos stepped over quickly do
    // not pile up in memory.
    QThreadPool& poolDecodage() { return poolDecodage_; }

    // The master and its load on the decode pool.
    MaitrePlein& maitre() { return maitre_; }
    const MaitrePlein& maitre() const { return maitre_; }
    bool maitreEnCours() const { return maitre_.enCours; }
    QFutureWatcher<std::shared_ptr<ImageBuffer>>& chargementMaitre() { return chargementMaitre_; }

    // Cancels every job and waits for them; nothing is delivered after.
    void arreter();

signals:
    // The debounce delays ended.
    void apercuDu();
    void pleineResDue();
    void stockageDu();
    // A preview render was delivered (after its owner took it).
    void apercuLivre();

private:
    QThreadPool poolDecodage_;
    MaitrePlein maitre_;
    QFutureWatcher<std::shared_ptr<ImageBuffer>> chargementMaitre_;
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
};

}  // namespace vantorel
