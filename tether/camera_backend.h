// The camera interface the tether engine drives, and the event it returns.
#pragma once

#include <QImage>
#include <QString>
#include <QPair>
#include <QList>

namespace vantorel::tether {

// One detected camera: model, then the port as the camera library names it.
using CameraDetectee = QPair<QString, QString>;

struct CameraEvent {
    enum Kind : int { Aucun = 0, Fichier = 1, Rien = 2, Erreur = 3 };
    int kind = Aucun;
    QString path;     // kind 1: absolute path of the received file
    QString message;  // kind 3: the error
};

// Live-view support codes.
enum LiveViewSupport : int { LiveViewInconnu = 0, LiveViewOui = 1, LiveViewNon = 2 };

// Called from the engine's capture thread only, one call at a time; name()
// from the interface thread too.
class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual QString name() const = 0;
    virtual QList<CameraDetectee> detect(QString* error) = 0;
    virtual bool connect(const QString& port, const QString& downloadDir, QString* error) = 0;
    virtual bool isConnected() const = 0;
    virtual QString connectedModel() const = 0;
    virtual bool trigger(QString* error) = 0;
    virtual CameraEvent nextEvent(int timeoutMs, const QString& baseName) = 0;
    virtual int liveView() const = 0;
    virtual bool capturePreview(QImage* image, QString* error) = 0;
    virtual void disconnect() = 0;
};

}  // namespace vantorel::tether
