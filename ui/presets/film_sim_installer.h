#pragma once
// The downloadable film-simulation collection, installed on a worker thread
// of the window's tasks into the per-user film-simulation folder over the
// HTTP package transport. Interface thread, except the worker.

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

#include "ai/simulations.h"

namespace vantorel::taches {
class FilOuvrier;
}

namespace vantorel {

class FilmSimInstaller : public QObject {
    Q_OBJECT

public:
    explicit FilmSimInstaller(QObject* parent = nullptr);
    // Cancels; waits a bounded time for the worker, which the transport's
    // cancel poll ends within it. A worker still running then ends on its
    // own, reporting to nobody.
    ~FilmSimInstaller() override;

    // The first collection of the catalogue, or null.
    static const simulations::CollectionInfo* collectionProposee();
    // Its announced download size in bytes; 0 without one.
    static qint64 tailleAnnoncee();
    // The application-data folder followed by "/filmsim".
    static QString racineDesSimulations();
    // Replaces the collection catalogue (not owned; null: the built-in one).
    // For tests and proofs.
    static void remplacerCatalogue(const std::vector<simulations::CollectionInfo>* catalogue);

    // False when running, without a collection or without a target folder.
    bool lancer();
    void demanderAnnulation();
    void terminer(bool reussi, const QString& message);
    bool enCours() const { return enCours_; }
    bool annulationDemandee() const { return annulation_ && annulation_->load(std::memory_order_acquire); }

    // How long the destructor waits for the worker.
    static constexpr int kAttenteDestructionMs = 250;

signals:
    void progression(const QString& phase, qint64 fait, qint64 total);
    void termine(bool reussi, const QString& message);

private:
    std::unique_ptr<taches::FilOuvrier> fil_;  // the last run's worker
    std::shared_ptr<std::atomic<bool>> annulation_;
    bool enCours_ = false;
};

}  // namespace vantorel
