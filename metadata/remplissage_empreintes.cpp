#include "metadata/remplissage_empreintes.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "catalog/catalog.h"
#include "engine/compute/voie_serie.h"
#include "metadata/retrouver.h"

namespace vantorel::retrouver {

namespace {

// Taken by the worker around posting a batch and by the delivery before it
// reads it: Qt's event queue orders the two with futexes, which
// ThreadSanitizer does not see; this lock makes the hand-off visible to it.
std::mutex& remplissagePassage() {
    static std::mutex verrou;
    return verrou;
}

}  // namespace

// The stop request of one run, shared with its worker: the flag, and a
// condition so that waits end as soon as it is set.
struct RemplissageEmpreintes::Arret {
    std::atomic<bool> demande{false};
    std::mutex verrou;
    std::condition_variable signal;
    bool fini = false;  // the worker is done with everything it shares

    void poser() {
        {
            std::lock_guard l(verrou);
            demande.store(true);
        }
        signal.notify_all();
    }
    // Waits up to ms; true when stopped.
    bool attendre(int ms) {
        std::unique_lock l(verrou);
        return signal.wait_for(l, std::chrono::milliseconds(ms > 0 ? ms : 0), [this] { return demande.load(); });
    }
    void terminer() {
        std::lock_guard l(verrou);
        fini = true;
    }
    bool estFini() {
        std::lock_guard l(verrou);
        return fini;
    }
};

RemplissageEmpreintes::RemplissageEmpreintes(int delaiMs, unsigned long tailleLot, QObject* parent)
    : QObject(parent), delaiMs_(delaiMs), tailleLot_(tailleLot) {}

RemplissageEmpreintes::~RemplissageEmpreintes() {
    arreter();
    arret_.reset();
}

void RemplissageEmpreintes::attendreFil() {
    if (voie_ == nullptr) return;
    if (arret_) arret_->poser();
    voie_.reset();  // waits for the run
}

void RemplissageEmpreintes::demarrer(std::shared_ptr<Catalog> catalogue) {
    ++generation_;
    catalogue_.reset();
    attendreFil();
    if (!catalogue || catalogue->refuseIfReadOnly()) return;

    // Never on this thread: the run waits out its delay and reads files.
    auto voie = std::make_unique<engine::VoieSerie>(engine::VoieSerie::Priorite::Basse);
    if (!voie->demarrer()) return;
    voie_ = std::move(voie);
    catalogue_ = catalogue;
    const std::uint64_t generation = ++generation_;
    arret_ = std::make_shared<Arret>();
    // The photos to fill are listed on the lane: on a large catalogue the
    // query takes a few hundred milliseconds.
    voie_->confier([catalogue = std::move(catalogue), arret = arret_, generation, delai = delaiMs_,
                    taille = tailleLot_, cible = QPointer<RemplissageEmpreintes>(this)]() mutable {
        // Held here only until listed; the batches are stored by the filler.
        std::shared_ptr<Catalog> tenu = std::move(catalogue);
        std::vector<PhotoChemin> chemins;
        if (!arret->attendre(delai)) chemins = cheminsSansEmpreinte(*tenu);
        tenu.reset();
        if (!chemins.empty() && !arret->demande.load()) {
            lireEmpreintes(
                chemins, &arret->demande,
                [&](Lot lot) {
                    if (cible.isNull()) return;
                    {
                        std::lock_guard passage(remplissagePassage());
                        RemplissageEmpreintes* filler = cible.data();
                        QMetaObject::invokeMethod(
                            filler,
                            [filler, generation, lot = std::move(lot)]() mutable {
                                { std::lock_guard passage(remplissagePassage()); }
                                filler->livrer(generation, std::move(lot));
                            },
                            Qt::QueuedConnection);
                    }
                    arret->attendre(20);
                },
                taille, nullptr);
        }
        arret->terminer();
    });
}

void RemplissageEmpreintes::arreter() {
    ++generation_;
    catalogue_.reset();
    attendreFil();
}

bool RemplissageEmpreintes::enCours() const { return voie_ != nullptr && arret_ && !arret_->estFini(); }

void RemplissageEmpreintes::livrer(std::uint64_t generation, Lot lot) {
    if (generation != generation_ || !catalogue_) return;  // a stopped run, or another catalogue's
    std::vector<std::pair<std::int64_t, std::string>> paires(lot.begin(), lot.end());
    catalogue_->setEmpreintesContenu(paires);
}

}  // namespace vantorel::retrouver
