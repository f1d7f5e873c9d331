#pragma once
// The window's one way to run background work: named pools, a task whose
// newest request supersedes the older ones (`DerniereTache`), a group of
// tasks that all deliver (`GroupeTaches`) and a signal compressor for
// debouncing (`Compresseur`).
//
// A task's work runs on a pool with its own cancellation token; its result is
// handed to a function on the thread of a receiver object, and only while the
// receiver lives, the task object lives and (for a latest-wins task) no newer
// request was made. A task object cancels and waits for its work in its
// destructor, so the work never outlives what it was started for. The work
// receives its inputs by value: it copies what it reads (the shared catalogue
// handle, settings) when it is started, and never touches the receiver.

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/model/cancel_token.h"
#include "ui/tasks/passage_fils.h"

class QRunnable;
class QThreadPool;
class QTimer;

namespace vantorel::taches {

// The named pools. Interactive renders first: what a photographer watches.
enum class Pool {
    RendusInteractifs,  // develop previews, tiles, analyses of the open photo
    Vignettes,          // thumbnails and previews of the library
    Requetes,           // catalogue queries, listings, counts
    Ecritures,          // catalogue and file writes, one at a time
    // The open photo's decodes (its half-size base, its 1:1 master): three
    // at once at most, so that the decodes of photos stepped over quickly
    // do not pile up in memory.
    Decodages,
    // The develop view's preview levels and neighbour prefetch, one at a
    // time, apart from the catalogue writes.
    EcrituresApercus,
    // The export queue's tasks, four at most, apart from the interactive
    // renders.
    Exports,
    // The Auto's calibrations on a reference photo, one at a time in the
    // whole program.
    Calages,
};

// The pool of that name, created on first use. Any thread.
QThreadPool& pool(Pool nom);
// The number of threads of that pool. Any thread.
int fils(Pool nom);
// The number of that pool's threads running work now. Any thread.
int occupes(Pool nom);
// Waits for the work of that pool, queued or running, to end, at most `ms`
// milliseconds (< 0: no bound); true when all ended. Not from that pool's
// own threads.
bool attendrePool(Pool nom, int ms = -1);

// Waits for the work of every named pool (and Qt's global pool) to end, at
// most `ms` milliseconds in all; true when all ended. Called once the
// program's windows are gone, before its static objects are destroyed.
bool attendreTout(int ms = 60000);

// Runs `travail` on a named pool, with nobody waiting for its result.
void lancer(Pool nom, std::function<void()> travail, int priorite = 0);

// Destroys `valeur` on the query pool, behind its other work: a large list
// let go by the interface thread (a hundred thousand records) does not hold
// it while its memory is freed.
template <class T>
void detruireEnFond(T&& valeur) {
    auto tenue = std::make_shared<std::decay_t<T>>(std::forward<T>(valeur));
    lancer(Pool::Requetes, [tenue = std::move(tenue)]() mutable { tenue.reset(); }, -100);
}

// Runs `morceau(0)` to `morceau(n - 1)` and returns once all have ended: the
// first on the calling thread, the others on the pool; those the pool has not
// started when the caller is done with its own are run by the caller. So it
// never waits on a busy pool, and may be called from the pool's own threads.
void enParallele(Pool nom, int n, const std::function<void(int)>& morceau);

namespace detail {

// What a task object shares with its running work.
class Relais;
struct Etat {
    std::mutex verrou;
    Relais* relais = nullptr;                // cleared when the receiver goes
    std::condition_variable fin;
    int enVol = 0;                           // work started and not yet ended
    std::uint64_t generation = 0;            // number of the newest request
    // Latest-wins: the newest request's token; group: the token shared by
    // the requests made since the last annuler().
    std::shared_ptr<CancelToken> jeton;
    bool ferme = false;                      // the task object is gone
    bool attendreALaFin = true;              // its destructor cancels and waits for the work
    // Work handed to the pool and not started yet (taken back by
    // retirerEnAttente), and work handed to the pool and not ended.
    std::vector<QRunnable*> enFile;
    int surPool = 0;
    // A group's limit of works on the pool at once (0: none), and the works
    // held back by it, highest priority first, in order within a priority.
    int limite = 0;
    std::multimap<int, std::function<void()>, std::greater<int>> retenues;
};

// Lives in the receiver's thread, as the receiver's child: a posted delivery
// is dropped with it.
class Relais : public QObject {
public:
    Relais(QObject* receveur, std::weak_ptr<Etat> etat);
    ~Relais() override;
    bool event(QEvent* e) override;

private:
    std::weak_ptr<Etat> etat_;
};

// Starts `travail` on the pool; with `etat`, as that task object's work
// (counted, taken back by retirerEnAttente, held by a group's limit). The
// work is counted as ended once `travail` and all it holds are destroyed.
void demarrer(Pool nom, int priorite, std::function<void()> travail, const std::shared_ptr<Etat>& etat = nullptr);
// Drops the work of `etat` not started yet; its lock held.
int retirerSousVerrou(Etat& etat, Pool nom);
// Posts `livraison` to the relay of `etat`, if it still exists.
void poster(const std::shared_ptr<Etat>& etat, std::function<void()> livraison);

}  // namespace detail

// Given to a work that hands over several results along the way (a
// provisional picture, then the final one): each envoyer(valeur) is
// delivered on the receiver's thread under the same conditions as a result.
template <typename T>
class Envois {
public:
    Envois(const CancelToken& jeton, std::function<void(T)> poster) : jeton_(jeton), poster_(std::move(poster)) {}
    void envoyer(T valeur) const { poster_(std::move(valeur)); }
    // The request was superseded or cancelled: nothing more is delivered.
    bool annule() const { return jeton_.cancelled(); }

private:
    const CancelToken& jeton_;
    std::function<void(T)> poster_;
};

// The part common to both task kinds.
class BaseTache {
public:
    BaseTache(QObject* receveur, Pool nom);
    virtual ~BaseTache();
    BaseTache(const BaseTache&) = delete;
    BaseTache& operator=(const BaseTache&) = delete;

    // Cancels the running work (every request made so far); its results are
    // not delivered, and the requests not started yet never run.
    void annuler();
    // Drops the requests not started yet: they never run and deliver
    // nothing; the running ones go on. Returns how many were dropped.
    int retirerEnAttente();
    // Waits until no work of this object runs. UI thread: deliveries posted
    // meanwhile arrive later, from the event loop.
    void attendre();
    // True while work of this object runs (not counting deliveries queued).
    bool enCours() const;
    // Number of requests made so far.
    std::uint64_t generation() const;
    // At most `n` works of this object on the pool at once (0: no limit); the
    // others wait in it, highest priority first, and leave the pool's other
    // threads to other work. A latest-wins task limited to 1 runs its
    // requests one after the other: the newest waits for the running one,
    // whose result is dropped, and replaces any other waiting.
    void limiter(int n);
    int limite() const;
    // Whether the destructor cancels and waits for the work (it does unless
    // told otherwise). Without: the work, running or not started yet, goes on
    // to its end on the pool and delivers nothing; it must hold nothing of
    // its receiver.
    void attendreALaFin(bool oui);

protected:
    // Starts `travail(jeton)` and, on the receiver's thread, `livrer(r)`
    // while `encoreValable(numero)` holds. `remplace`: the request
    // supersedes the previous ones (their tokens are raised).
    // `echouer`: nullptr, or called with the exception a work threw.
    template <typename R, typename Travail, typename Livrer, typename Echouer = std::nullptr_t>
    void demarrer(bool remplace, int priorite, Travail&& travail, Livrer&& livrer, Echouer&& echouer = nullptr);
    template <typename T, typename Travail, typename Livrer>
    void demarrerEtapes(bool remplace, int priorite, Travail&& travail, Livrer&& livrer);
    // A new request: its token, and whether it may still deliver.
    struct Demande {
        std::shared_ptr<CancelToken> jeton;
        std::function<bool()> valable;
    };
    Demande preparer(bool remplace);

    std::shared_ptr<detail::Etat> etat_;
    Pool pool_;
};

// The newest request wins: starting one raises the token of the running one,
// and only the newest one's result is delivered.
class DerniereTache : public BaseTache {
public:
    explicit DerniereTache(QObject* receveur, Pool nom = Pool::RendusInteractifs) : BaseTache(receveur, nom) {}

    // `travail(const CancelToken&)` runs on the pool and returns a result (or
    // nothing); `livrer(result)` (or `livrer()`) runs on the receiver's thread
    // if this is still the newest request and its token was not raised.
    template <typename Travail, typename Livrer>
    void lancer(Travail&& travail, Livrer&& livrer, int priorite = 0) {
        using R = std::invoke_result_t<Travail&, const CancelToken&>;
        demarrer<R>(true, priorite, std::forward<Travail>(travail), std::forward<Livrer>(livrer));
    }

    // `travail(const CancelToken&, const Envois<T>&)` hands over results as
    // it goes; `livrer(T)` receives each one while this request is the newest.
    template <typename T, typename Travail, typename Livrer>
    void lancerParEtapes(Travail&& travail, Livrer&& livrer, int priorite = 0) {
        demarrerEtapes<T>(true, priorite, std::forward<Travail>(travail), std::forward<Livrer>(livrer));
    }
};

// Every request delivers (while the object and the receiver live); the
// destructor cancels and waits for all.
class GroupeTaches : public BaseTache {
public:
    explicit GroupeTaches(QObject* receveur, Pool nom = Pool::Requetes) : BaseTache(receveur, nom) {}

    template <typename Travail, typename Livrer>
    void lancer(Travail&& travail, Livrer&& livrer, int priorite = 0) {
        using R = std::invoke_result_t<Travail&, const CancelToken&>;
        demarrer<R>(false, priorite, std::forward<Travail>(travail), std::forward<Livrer>(livrer));
    }
    // The same, with `echouer(const std::exception&)` on the receiver's
    // thread, under the same conditions, when the work throws (an exception
    // of another kind reaches it as a std::runtime_error).
    template <typename Travail, typename Livrer, typename Echouer>
    void lancerAvecEchec(Travail&& travail, Livrer&& livrer, Echouer&& echouer, int priorite = 0) {
        using R = std::invoke_result_t<Travail&, const CancelToken&>;
        demarrer<R>(false, priorite, std::forward<Travail>(travail), std::forward<Livrer>(livrer),
                    std::forward<Echouer>(echouer));
    }

    // Work whose end nobody is told of, but that the destructor waits for.
    template <typename Travail>
    void lancer(Travail&& travail, int priorite = 0) {
        using R = std::invoke_result_t<Travail&, const CancelToken&>;
        demarrer<R>(false, priorite, std::forward<Travail>(travail), [](auto&&...) {});
    }
};

// Debouncing: `demander()` (re)starts a single-shot delay; when it ends
// without a newer request, the action runs once. UI thread. A coarse delay
// may end up to 5 % early; a precise one never does.
class Compresseur {
public:
    Compresseur(QObject* parent, int delaiMs, std::function<void()> action, Qt::TimerType type = Qt::CoarseTimer);
    ~Compresseur();
    Compresseur(const Compresseur&) = delete;
    Compresseur& operator=(const Compresseur&) = delete;

    void demander();
    // Runs the pending action now, if one is pending.
    void vider();
    // Drops the pending action.
    void abandonner();
    bool enAttente() const;
    void changerDelai(int delaiMs);

private:
    QPointer<QTimer> minuterie_;
    std::function<void()> action_;
};

template <typename R, typename Travail, typename Livrer, typename Echouer>
void BaseTache::demarrer(bool remplace, int priorite, Travail&& travail, Livrer&& livrer, Echouer&& echouer) {
    constexpr bool kSignale = !std::is_same_v<std::decay_t<Echouer>, std::nullptr_t>;
    Demande d = preparer(remplace);
    detail::demarrer(pool_, priorite,
                     [etat = etat_, jeton = d.jeton, valable = d.valable, t = std::forward<Travail>(travail),
                      l = std::forward<Livrer>(livrer), e = std::forward<Echouer>(echouer)]() mutable {
                         if (jeton->cancelled()) return;
                         auto executer = [&] {
                             if constexpr (std::is_void_v<R>) {
                                 t(static_cast<const CancelToken&>(*jeton));
                                 if (valable())
                                     detail::poster(etat, [valable, l = std::move(l)]() mutable {
                                         if (valable()) l();
                                     });
                             } else {
                                 auto resultat = std::make_shared<R>(t(static_cast<const CancelToken&>(*jeton)));
                                 if (valable())
                                     detail::poster(etat, [valable, resultat, l = std::move(l)]() mutable {
                                         if (valable()) l(std::move(*resultat));
                                     });
                             }
                         };
                         if constexpr (!kSignale) {
                             executer();
                         } else {
                             std::exception_ptr echec;
                             try {
                                 executer();
                             } catch (const std::exception&) {
                                 echec = std::current_exception();
                             } catch (...) {
                                 echec = std::make_exception_ptr(std::runtime_error("exception"));
                             }
                             if (echec && valable()) {
                                 // Moved, not copied: the worker keeps no share of the
                                 // exception, which goes on the receiver's thread.
                                 detail::poster(etat, [valable, echec = std::move(echec), e = std::move(e)]() mutable {
                                     if (!valable()) return;
                                     try {
                                         std::rethrow_exception(echec);
                                     } catch (const std::exception& x) {
                                         e(x);
                                     }
                                 });
                             }
                         }
                     },
                     etat_);
}

template <typename T, typename Travail, typename Livrer>
void BaseTache::demarrerEtapes(bool remplace, int priorite, Travail&& travail, Livrer&& livrer) {
    Demande d = preparer(remplace);
    // Shared by the deliveries, which run on the receiver's thread only.
    auto l = std::make_shared<std::decay_t<Livrer>>(std::forward<Livrer>(livrer));
    detail::demarrer(pool_, priorite,
                     [etat = etat_, jeton = d.jeton, valable = d.valable, t = std::forward<Travail>(travail),
                      l]() mutable {
                         if (jeton->cancelled()) return;
                         std::weak_ptr<detail::Etat> faible = etat;
                         const Envois<T> envois(*jeton, [faible, valable, l](T valeur) {
                             std::shared_ptr<detail::Etat> e = faible.lock();
                             if (!e || !valable()) return;
                             auto v = std::make_shared<T>(std::move(valeur));
                             detail::poster(e, [valable, l, v]() {
                                 if (valable()) (*l)(std::move(*v));
                             });
                         });
                         t(static_cast<const CancelToken&>(*jeton), envois);
                     },
                     etat_);
}

}  // namespace vantorel::taches
