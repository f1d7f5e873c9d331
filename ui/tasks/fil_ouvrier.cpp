/*
 * Ties a job to its thread through QThread's signals: the work hangs on started, the end callback
 * on finished. quandFini has to be called before the thread ends, since a later connection misses
 * the signal.
 */
#include "ui/tasks/fil_ouvrier.h"

#include <QObject>
#include <QThread>

namespace vantorel::taches {

FilOuvrier::FilOuvrier(QObject* travailleur, const QString& nom)
    : fil_(std::make_unique<QThread>()), travailleur_(travailleur) {
    if (!nom.isEmpty()) fil_->setObjectName(nom);
    if (travailleur_ != nullptr) travailleur_->moveToThread(fil_.get());
}

FilOuvrier::~FilOuvrier() {
    if (fil_) {
        fil_->quit();
        fil_->wait();
    }
    delete travailleur_;
}

void FilOuvrier::demarrer(std::function<void()> travail) {
    // The QThread object belongs to the thread that created it, so a queued call would run the job
    // there; a direct one runs it on the new thread, before its loop.
    if (travail)
        QObject::connect(fil_.get(), &QThread::started, fil_.get(), std::move(travail), Qt::DirectConnection);
    fil_->start(QThread::InheritPriority);
}

void FilOuvrier::demarrerSansBoucle(std::function<void()> travail) {
    QThread* fil = fil_.get();
    // Asked to quit before its loop starts, the thread skips it.
    QObject::connect(
        fil, &QThread::started, fil,
        [fil, travail = std::move(travail)] {
            if (travail) travail();
            fil->quit();
        },
        Qt::DirectConnection);
    fil->start(QThread::InheritPriority);
}

void FilOuvrier::quitter() { fil_->quit(); }

void FilOuvrier::quandFini(QObject* contexte, std::function<void()> fin) {
    QObject::connect(fil_.get(), &QThread::finished, contexte, std::move(fin), Qt::QueuedConnection);
}

bool FilOuvrier::fini() const { return fil_->isFinished(); }

bool FilOuvrier::arreter(std::unique_ptr<FilOuvrier> fil, int ms) {
    if (!fil) return true;
    fil->fil_->quit();
    if (fil->fil_->wait(ms)) return true;
    // Left running: freed at most once, when the thread has ended.
    QThread* t = fil->fil_.release();
    QObject* w = fil->travailleur_;
    // With both members emptied, the destructor neither waits nor deletes a worker still in use.
    fil->travailleur_ = nullptr;
    fil.reset();
    auto fait = std::make_shared<bool>(false);
    auto liberer = [fait, t, w] {
        if (*fait) return;
        *fait = true;
        delete w;
        t->deleteLater();
    };
    QObject::connect(t, &QThread::finished, t, liberer, Qt::QueuedConnection);
    // The thread may end before the connection above exists, or just after it; whichever call
    // comes second finds the flag set and returns.
    if (t->isFinished()) liberer();
    return false;
}

}  // namespace vantorel::taches
