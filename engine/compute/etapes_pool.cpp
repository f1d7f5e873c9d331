/*
 * Each participant walks the whole stage list itself, claiming part numbers from one atomic
 * counter per stage and leaving the stage once a second counter shows its parts finished.
 */
#include "engine/compute/etapes_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel::engine {

void executerEtapes(std::initializer_list<Etape> etapes, int participants) {
    struct Etat {
        // prises can overshoot, faites cannot: with 3 parts and two participants, prises ends at 5
        // and faites at 3.
        std::atomic<int> prises{0}, faites{0};
    };
    const std::size_t n = etapes.size();
    const std::unique_ptr<Etat[]> etats(new Etat[n]);
    std::mutex verrou;
    std::exception_ptr erreur;
    const auto participer = [&] {
        std::size_t s = 0;
        for (const Etape& e : etapes) {
            Etat& etat = etats[s++];
            for (int p; (p = etat.prises.fetch_add(1, std::memory_order_relaxed)) < e.parties;) {
                try {
                    e.corps(p);
                } catch (...) {
                    const std::lock_guard<std::mutex> tenu(verrou);
                    if (!erreur) erreur = std::current_exception();
                }
                // Counted even after a throw, or the wait below would never end. The release pairs
                // with the acquire there, so the next stage sees this part's writes.
                etat.faites.fetch_add(1, std::memory_order_release);
            }
            // The parts still running were begun by participants that are
            // running them now; past a short spin the processor is offered
            // to them (one may have been set aside).
            for (int tours = 0; etat.faites.load(std::memory_order_acquire) < e.parties; ++tours) {
                if (tours < 4000)
                    rowPoolPause();
                else
                    std::this_thread::yield();
            }
        }
    };
    parallelForRows(std::max(1, participants), [&](int debut, int fin) {
        // A range of several indices repeats the walk, which finds every part already claimed and
        // falls through.
        for (int i = debut; i < fin; ++i) participer();
    });
    if (erreur) std::rethrow_exception(erreur);
}

}  // namespace vantorel::engine
