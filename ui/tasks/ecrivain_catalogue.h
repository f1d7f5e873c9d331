#pragma once
// The writes of one open catalogue, one after the other in the order they
// were queued, on a thread the writer keeps for itself: the interface thread
// queues a write and goes on, and hears of its end (stored, or refused with
// the catalogue's reason) later, on its own thread. The window makes one
// writer per catalogue it opens and hands it out beside the catalogue
// handle; every user queues its writes there, so that writes keep the order
// they were asked in, and asks behind the queue for what must see them
// (`lireApres`, `apres`).
//
// Threads: any thread but the writer's own may queue and wait. An end is
// delivered through the receiver's event loop, in the order of the writes,
// and only while the receiver lives. The destructor waits for every queued
// write: a catalogue switch or the window's teardown lets its writer go
// before the catalogue handle, so the queue is drained first.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace vantorel::taches {

class EcrivainCatalogue {
public:
    // A write, run on the writer's thread: an empty text when it was stored,
    // else the French reason it was refused. A write that throws counts as
    // refused ("écriture interrompue : <what>").
    using Ecriture = std::function<std::string()>;
    // A write's end on the receiver's thread: its refusal, empty when stored.
    using Fin = std::function<void(const QString& refus)>;

    EcrivainCatalogue();
    // Waits for every queued write, then ends its thread.
    ~EcrivainCatalogue();
    EcrivainCatalogue(const EcrivainCatalogue&) = delete;
    EcrivainCatalogue& operator=(const EcrivainCatalogue&) = delete;

    // Queues `ecriture` behind every write queued before it and returns its
    // number (1 for the first). With a receiver (then called on the
    // receiver's thread), `fin` runs on that thread once the write ended.
    std::uint64_t ecrire(Ecriture ecriture, QObject* receveur = nullptr, Fin fin = {});

    // Runs `lecture()` on the writer's thread once every write queued before
    // it ended, and `livrer(result)` on the receiver's thread: a read that
    // sees them all. A read that throws delivers nothing.
    template <typename Lecture, typename Livrer>
    void lireApres(QObject* receveur, Lecture&& lecture, Livrer&& livrer) {
        using R = std::decay_t<std::invoke_result_t<Lecture&>>;
        auto resultat = std::make_shared<R>();
        ecrire(
            [resultat, lecture = std::forward<Lecture>(lecture)]() mutable {
                *resultat = lecture();
                return std::string();
            },
            receveur,
            [resultat, livrer = std::forward<Livrer>(livrer)](const QString& refus) mutable {
                if (refus.isEmpty()) livrer(std::move(*resultat));
            });
    }

    // Runs `action` on the receiver's thread once every write queued so far ended.
    void apres(QObject* receveur, std::function<void()> action);

    // Waits until every write queued so far ended: at most `ms` milliseconds
    // (a negative value: no limit). True when none is left. Their ends are
    // delivered later, from the receivers' event loops.
    bool vider(int ms = -1);

    // Writes queued and not ended yet (the running one included).
    std::size_t enAttente() const;
    // Number of the last write that ended, 0 before the first.
    std::uint64_t dernierTermine() const;
    // Number of the last write queued, 0 before the first.
    std::uint64_t dernierDemande() const;

private:
    class Garde;
    struct Demande {
        std::uint64_t numero = 0;
        Ecriture ecriture;
        std::shared_ptr<Garde> garde;  // the receiver's, null without one
        Fin fin;
    };

    void boucle();
    static void livrer(Demande& d, const std::string& refus);

    mutable std::mutex verrou_;
    std::condition_variable travail_;  // a write was queued, or the end asked
    std::condition_variable vide_;     // a write ended
    std::deque<Demande> file_;
    bool enCours_ = false;
    bool fin_ = false;
    std::uint64_t demande_ = 0;
    std::uint64_t termine_ = 0;
    std::thread fil_;
};

}  // namespace vantorel::taches
