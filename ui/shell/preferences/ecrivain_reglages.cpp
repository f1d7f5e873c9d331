#include "ui/shell/preferences/ecrivain_reglages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QtDebug>

#include "ui/tasks/taches.h"

namespace vantorel::preferences {

EcrivainReglages::EcrivainReglages() {
    // Quitting waits for the flushes still queued.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { attendre(); });
}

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
    {
        const std::lock_guard verrou(verrou_);
        enAttente_.push_back(std::move(reglages));
        if (enCours_) return;  // the queued flush takes it too
        enCours_ = true;
    }
    taches::lancer(taches::Pool::Ecritures, [this] { vider(); });
}

void EcrivainReglages::vider() {
    for (;;) {
        std::vector<std::unique_ptr<QSettings>> lot;
        {
            const std::lock_guard verrou(verrou_);
            if (enAttente_.empty()) {
                enCours_ = false;
                fin_.notify_all();
                return;
            }
            lot.swap(enAttente_);
        }
        // The first flush writes the shared copy with every change so far;
        // the others find nothing left but report a failure the same way.
        QString echoue;
        for (auto& r : lot) {
            r->sync();
            if (r->status() != QSettings::NoError) echoue = r->fileName();
        }
        lot.clear();
        if (echoue.isEmpty()) continue;
        qWarning("Réglages non enregistrés sur le disque : %s", qUtf8Printable(echoue));
        {
            const std::lock_guard verrou(verrou_);
            echecRecent_ = true;
            ++echecs_;
        }
        QMetaObject::invokeMethod(this, [this, echoue] { emit ecritureEchouee(echoue); }, Qt::QueuedConnection);
    }
}

bool EcrivainReglages::attendre() {
    std::unique_lock verrou(verrou_);
    fin_.wait(verrou, [this] { return !enCours_ && enAttente_.empty(); });
    const bool ok = !echecRecent_;
    echecRecent_ = false;
    return ok;
}

std::uint64_t EcrivainReglages::echecs() const {
    const std::lock_guard verrou(verrou_);
    return echecs_;
}

}  // namespace vantorel::preferences
