/*
 * Runs one camera session on a worker thread and reports it through signals. start() first joins a
 * run that ended by itself, then launches boucle(), which detects, connects and loops until stop()
 * or too many errors in a row. Other threads reach the loop through atomics, so a trigger or a
 * live-view switch takes effect at one of its next passes. downloadDir_ is a plain string that
 * boucle() reads, so it is to be set before start().
 */
#include "tether/tether_engine.h"

#include "tether/options_capture.h"

#include <QDateTime>
#include "ui/tasks/fil_nomme.h"

namespace vantorel::tether {

TetherEngine::TetherEngine(std::unique_ptr<CameraBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {}

// The thread has to end before the backend goes, because boucle() holds a reference to it.
TetherEngine::~TetherEngine() {
    stop();
    backend_.reset();
}

void TetherEngine::setDownloadDir(const QString& dir) { downloadDir_ = dir; }

void TetherEngine::setLiveViewIntervalMs(int ms) { liveViewInterval_.store(ms <= 10 ? 10 : ms); }

QString TetherEngine::backendName() const { return backend_ ? backend_->name() : QString(); }

void TetherEngine::requestTrigger() { triggerRequested_.store(true); }

void TetherEngine::setLiveViewEnabled(bool on) { liveViewEnabled_.store(on); }

void TetherEngine::attendreFil() {
    // The thread object stays ours until it has ended, so no wait is ever
    // made on a freed object.
    if (thread_) {
        thread_->attendre();
        thread_.reset();
    }
}

void TetherEngine::start(const QString& port) {
    if (running_.load() || !backend_) return;
    attendreFil();  // a run that ended on its own
    port_ = port;
    stopRequested_.store(false);
    // Set before the thread exists: boucle() clears the flag when it ends, and a store made after
    // the launch could overwrite that and show a finished run as running.
    running_.store(true);
    thread_ = std::make_unique<taches::FilNomme>(QStringLiteral("tether-capture"), [this] { boucle(); });
}

void TetherEngine::stop() {
    if (running_.load()) {
        {
            // Taking the mutex closes the gap in pause() between testing the flag and going to
            // sleep, where a notification would be lost.
            std::lock_guard lock(pauseMutex_);
            stopRequested_.store(true);
        }
        pauseCv_.notify_all();
        attendreFil();
        running_.store(false);
    } else {
        attendreFil();
    }
}

bool TetherEngine::pause(int ms) {
    std::unique_lock lock(pauseMutex_);
    return !pauseCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopRequested_.load(); });
}

void TetherEngine::boucle() {
    CameraBackend& b = *backend_;
    QString erreur;
    const QList<CameraDetectee> cameras = b.detect(&erreur);
    QStringList modeles;
    for (const auto& c : cameras) modeles << c.first;
    emit camerasDetected(modeles);
    if (cameras.isEmpty()) {
        emit errorOccurred(!erreur.isEmpty() ? erreur
                                             : QStringLiteral("Aucun boitier detecte. Verifiez le cable USB et que "
                                                              "l'appareil est en mode « PC Remote » (allume, "
                                                              "deverrouille)."));
        running_.store(false);
        return;
    }
    const QString port = port_.isEmpty() ? cameras.first().second : port_;
    if (!b.connect(port, downloadDir_, &erreur)) {
        emit errorOccurred(erreur);
        running_.store(false);
        return;
    }
    emit connected(b.connectedModel(), b.liveView() == LiveViewOui);
    emit statusChanged(QStringLiteral("Connecte. En attente de declenchement."));
    qint64 dernierApercu = 0;
    int erreursDeSuite = 0;
    QString derniereErreur;
    while (!stopRequested_.load()) {
        // exchange() reads and clears in one step, so several requests made during one pass give
        // one shot.
        if (triggerRequested_.exchange(false)) {
            if (b.trigger(&erreur)) {
                emit statusChanged(QStringLiteral("Declenchement..."));
            } else {
                emit errorOccurred(erreur);
            }
        }
        const QString base = QStringLiteral("capture_%1").arg(captureCount_.load() + 1, 4, 10, QLatin1Char('0'));
        // The wait is kept to 200 ms because stop and trigger requests are read between two calls.
        const CameraEvent e = b.nextEvent(200, base);
        if (e.kind == CameraEvent::Erreur) {
            derniereErreur = e.message;
            // With a limit of 10, nine errors are reported and paused on, and the tenth ends the
            // run. One event without error, even an idle one, resets the count.
            if (++erreursDeSuite >= kErreursAvantArret) {
                emit errorOccurred(QStringLiteral("boitier perdu, capture arretee (%1)").arg(e.message));
                break;
            }
            emit errorOccurred(e.message);
            if (!pause(optionsCapture().pauseApresErreurMs)) break;
            continue;
        }
        erreursDeSuite = 0;
        if (e.kind == CameraEvent::Fichier) {
            const int n = captureCount_.fetch_add(1) + 1;
            emit fileReceived(e.path, n);
            emit captureCountChanged(n);
            emit statusChanged(QStringLiteral("Capture %1 recue.").arg(n));
        }
        if (liveViewEnabled_.load() && b.liveView() == LiveViewOui) {
            const qint64 maintenant = QDateTime::currentMSecsSinceEpoch();
            if (maintenant - dernierApercu >= liveViewInterval_.load()) {
                QImage trame;
                if (b.capturePreview(&trame, &erreur) && !trame.isNull()) emit previewFrame(trame);
                // Written after a failed frame too, so a failure waits a full interval like a
                // success.
                dernierApercu = maintenant;
            }
        }
    }
    b.disconnect();
    emit disconnected();
    emit statusChanged(QStringLiteral("Deconnecte."));
    running_.store(false);
}

}  // namespace vantorel::tether

#include "moc_tether_engine.cpp"
