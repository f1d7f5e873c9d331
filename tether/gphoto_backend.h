// The real camera over libgphoto2.
#pragma once

#include <memory>

#include "tether/camera_backend.h"

namespace vantorel::tether {

class GphotoCameraBackend : public CameraBackend {
public:
    GphotoCameraBackend();
    ~GphotoCameraBackend() override;
    GphotoCameraBackend(const GphotoCameraBackend&) = delete;
    GphotoCameraBackend& operator=(const GphotoCameraBackend&) = delete;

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

private:
    struct Etat;
    std::unique_ptr<Etat> d_;
};

bool gphotoAvailable();
QString gphotoVersion();
// The library's description of a result code in parentheses, with a leading
// space; empty when the library gives none.
QString suffixeGphoto(int code);

}  // namespace vantorel::tether
