// A camera without hardware: test JPEGs for shots, drawn live-view frames.
#pragma once

#include <QQueue>

#include "tether/camera_backend.h"

namespace vantorel::tether {

// The shot state has no lock, so the calls that read or change it must stay on one thread at a
// time; TetherEngine does this by driving the camera from boucle().
class SimulatedCameraBackend : public CameraBackend {
public:
    SimulatedCameraBackend(int width, int height);
    ~SimulatedCameraBackend() override = default;

    QString name() const override;
    QList<CameraDetectee> detect(QString* error) override;
    bool connect(const QString& port, const QString& downloadDir, QString* error) override;
    bool isConnected() const override;
    QString connectedModel() const override;
    bool trigger(QString* error) override;
    CameraEvent nextEvent(int timeoutMs, const QString& baseName) override;
    int liveView() const override;
    bool capturePreview(QImage* image, QString* error) override;
    void disconnect() override;

    static bool writeTestJpeg(const QString& path, int number, int width, int height, QString* error);
    // The live-view frame number k.
    static QImage previewFrame(int k);

private:
    bool connected_ = false;
    QString downloadDir_;
    int width_;
    int height_;
    // Number of the last shot asked for, 0 before the first; trigger() puts it into pending_ and
    // the JPEG shows it.
    int shots_ = 0;
    int previews_ = 0;
    QQueue<int> pending_;
};

}  // namespace vantorel::tether
