#pragma once
// The background filler of missing content fingerprints: after a start
// delay, a low-priority serial lane reads the fingerprints of the
// catalogue's photos that have none and hands them, in batches, to the
// filler's own thread, which stores them in the catalogue. A stopped run, or
// a run on a catalogue since replaced, stores nothing more.
//
// Lives on one thread (the interface thread for the main window's filler):
// construct, start, stop and destroy it there; that thread's event loop
// delivers the batches.

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorel {
class Catalog;
}

namespace vantorel::engine {
class VoieSerie;
}

namespace vantorel::retrouver {

class RemplissageEmpreintes : public QObject {
public:
    // The main window's filler waits 5000 ms and stores batches of 50.
    explicit RemplissageEmpreintes(int delaiMs = 5000, unsigned long tailleLot = 50, QObject* parent = nullptr);
    ~RemplissageEmpreintes() override;

    // Stops any run, then starts one over the catalogue's photos without a
    // fingerprint, unless the catalogue is null or refuses writes (read-only,
    // or an import is writing). The photos are listed on the run's thread
    // after the delay; with none missing the run ends there. The shared
    // handle keeps the catalogue alive while the run may deliver.
    void demarrer(std::shared_ptr<Catalog> catalogue);
    // Stops the run and waits for it (at once during the start delay and the
    // pause after a batch; otherwise after the file being read). Batches
    // still queued are dropped.
    void arreter();
    // A run was started and has not ended yet.
    bool enCours() const;

private:
    struct Arret;
    using Lot = std::vector<std::pair<long long, std::string>>;

    void livrer(std::uint64_t generation, Lot lot);
    void attendreFil();

    std::unique_ptr<engine::VoieSerie> voie_;  // the running run's, or none
    std::shared_ptr<Arret> arret_;
    std::shared_ptr<Catalog> catalogue_;
    std::uint64_t generation_ = 0;
    int delaiMs_;
    unsigned long tailleLot_;
};

}  // namespace vantorel::retrouver
