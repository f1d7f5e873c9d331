#include "ui/shell/preferences/ecrivain_reglages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QtDebug>

#include "ui/tasks/fil_nomme.h"

namespace vantorel::preferences {

EcrivainReglages::EcrivainReglages()
    : fil_(std::make_unique<taches::FilNomme>(QStringLiteral("reglages"), [this] { boucle(); })) {
    // Quitting waits for the flushes still queued.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { attendre(); });
}

EcrivainReglages::~EcrivainReglages() = default;

EcrivainReglages& EcrivainReglages::instance() {
    static EcrivainReglages* e = new EcrivainReglages;
    return *e;
}

void EcrivainReglages::differer(std::unique_ptr<QSettings> reglages) {
    if (!reglages) return;
    // Its own update request would flush it on this thread; it is now the
    // writer's to flush and destroy (this thread never touches it again, and
    // no event is left for it).
    QCoreApplication::removePostedEvents(reglages.get(), QEvent::UpdateRequest);
    const std::lock_guard verrou(verrou_);
    enAttente_.push_back(std::move(reglages));
    travail_.notify_one();
}

void EcrivainReglages::boucle() {
    std::unique_lock verrou(verrou_);
    for (;;) {
        travail_.wait(verrou, [this] { return !enAttente_.empty(); });
        std::vector<std::unique_ptr<QSettings>> lot;
        lot.swap(enAttente_);
        enCours_ = true;
        verrou.unlock();
        // The first flush writes the shared copy with every change so far;
        // the others find nothing left but report a failure the same way.
        QString echoue;
        for (auto& r : lot) {
            r->sync();
            if (r->status() != QSettings::NoError) echoue = r->fileName();
        }
        lot.clear();
        if (!echoue.isEmpty()) {
            qWarning("settings not written to disk: %s", qUtf8Printable(echoue));
            QMetaObject::invokeMethod(this, [this, echoue] { emit ecritureEchouee(echoue); }, Qt::QueuedConnection);
        }
        verrou.lock();
        if (!echoue.isEmpty()) {
            echecRecent_ = true;
            ++echecs_;
        }
        enCours_ = false;
        if (enAttente_.empty()) fin_.notify_all();
    }
}

bool EcrivainReglages::attendre() {
    std::unique_lock verrou(verrou_);
    fin_.wait(verrou, [this] { return !enCours_ && enAttente_.empty(); });
    const bool ok = !echecRecent_;
    echecRecent_ = false;
    return ok;
}

void EcrivainReglages::attendreVide() {
    std::unique_lock verrou(verrou_);
    fin_.wait(verrou, [this] { return !enCours_ && enAttente_.empty(); });
}

std::uint64_t EcrivainReglages::echecs() const {
    const std::lock_guard verrou(verrou_);
    return echecs_;
}

}  // namespace vantorel::preferences

#include "moc_ecrivain_reglages.cpp"
