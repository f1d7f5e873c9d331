#pragma once
// Runs one selection batch (lot::executer) on a thread of its own and
// reports its progress, each written photo and its end through signals.

#include "auto/lot.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace vantorel {

class Catalog;

class BatchDevelopWorker : public QObject {
    Q_OBJECT

public:
    // The worker keeps the catalogue handle it was given until it is deleted:
    // a batch writes only into the catalogue it started on.
    BatchDevelopWorker(std::shared_ptr<Catalog> catalog, std::vector<lot::Element> elements,
                       lot::FonctionCalcul calcul, QString libelle, QObject* parent = nullptr);

    // Stops the batch before its next photo; any thread.
    void annuler() { annule.store(true); }
    // The flag annuler raises, for owners that stop every job alike.
    std::atomic<bool>* drapeauAnnulation() { return &annule; }
    // The outcome; valid once terminee has been emitted.
    const lot::Bilan& bilan() const { return bilan_; }
    // The outcome moved out, leaving the worker's empty; once terminee.
    lot::Bilan prendreBilan() { return std::move(bilan_); }
    // The catalogue the batch writes into.
    const std::shared_ptr<Catalog>& catalogue() const { return catalog; }
    // The photos' texts as read again before the run (writes stored since
    // the elements were taken); photos not among `lus` keep theirs. Only
    // before run.
    void reprendreTextes(const std::vector<lot::Element>& lus);

public slots:
    // Runs the batch once, on the worker's thread; always ends with terminee.
    void run();

signals:
    void progress(int done, int total);
    void terminee();
    void photoEcrite(qint64 photoId);

private:
    std::shared_ptr<Catalog> catalog;
    std::vector<lot::Element> elements;
    lot::FonctionCalcul calcul;
    QString libelle;
    lot::Bilan bilan_;
    std::atomic<bool> annule{false};
};

}  // namespace vantorel
