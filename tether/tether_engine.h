// One capture run on the "tether-capture" thread: detection, connection, then
// triggers, received files and live-view frames until stopped.
#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "tether/camera_backend.h"

namespace vantorel::taches {
class FilNomme;
}

namespace vantorel::tether {

class TetherEngine : public QObject {
    Q_OBJECT
public:
    // Errors in a row after which a run ends as a lost camera.
    static constexpr int kErreursAvantArret = 10;
    // Pause after an event error, so a camera that fails at once does not
    // spin: `optionsCapture().pauseApresErreurMs`, 500 ms unless set.

    explicit TetherEngine(std::unique_ptr<CameraBackend> backend, QObject* parent = nullptr);
    ~TetherEngine() override;

    void setDownloadDir(const QString& dir);
    void setLiveViewIntervalMs(int ms);
    int liveViewIntervalMs() const { return liveViewInterval_.load(); }
    QString backendName() const;
    bool isRunning() const { return running_.load(); }
    int captureCount() const { return captureCount_.load(); }

public slots:
    void start(const QString& port = {});
    void stop();
    void requestTrigger();
    void setLiveViewEnabled(bool on);

signals:
    void camerasDetected(const QStringList& models);
    void connected(const QString& model, bool liveViewAvailable);
    void disconnected();
    void statusChanged(const QString& message);
    void errorOccurred(const QString& message);
    void fileReceived(const QString& path, int number);
    void captureCountChanged(int count);
    void previewFrame(const QImage& frame);

private:
    void boucle();
    void attendreFil();
    bool pause(int ms);  // false when a stop was requested meanwhile

    std::unique_ptr<CameraBackend> backend_;
    std::unique_ptr<taches::FilNomme> thread_;
    QString downloadDir_;
    QString port_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> triggerRequested_{false};
    std::atomic<bool> liveViewEnabled_{false};
    std::atomic<int> captureCount_{0};
    std::atomic<int> liveViewInterval_{100};
    std::mutex pauseMutex_;
    std::condition_variable pauseCv_;
};

}  // namespace vantorel::tether
