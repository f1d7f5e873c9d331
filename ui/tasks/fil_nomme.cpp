/*
 * Wraps a single QThread that starts in the constructor, running either Qt's default event loop or
 * the given body.
 */
#include "ui/tasks/fil_nomme.h"

#include <QObject>
#include <QThread>

namespace vantorel::taches {

FilNomme::FilNomme(const QString& nom) : fil_(std::make_unique<QThread>()) {
    fil_->setObjectName(nom);
    fil_->start();
}

FilNomme::FilNomme(const QString& nom, std::function<void()> corps) : fil_(QThread::create(std::move(corps))) {
    fil_->setObjectName(nom);
    fil_->start(QThread::InheritPriority);
}

FilNomme::~FilNomme() {
    // quit() only ends an event loop; a body without one is waited for until it returns.
    fil_->quit();
    fil_->wait();
}

void FilNomme::accueillir(QObject* objet) { objet->moveToThread(fil_.get()); }

void FilNomme::attendre() { fil_->wait(); }

void FilNomme::quitter() { fil_->quit(); }

bool FilNomme::enCours() const { return fil_->isRunning(); }

QThread* FilNomme::thread() const { return fil_.get(); }

}  // namespace vantorel::taches
