#pragma once
// Screens plugged and unplugged under the offscreen platform: its
// integration takes a new screen configuration (the JSON of its configfile)
// and adds and removes screens through the window system, as a real
// platform does. Reached through the platform's native interface, whose
// first virtual function is declared here as the platform headers declare it
// (those headers are not installed).

#include <QGuiApplication>
#include <QJsonObject>

class QPlatformNativeInterface : public QObject {
public:
    virtual void* nativeResourceForIntegration(const QByteArray& resource);
};

namespace vantorel::testsseconde {

inline QPlatformNativeInterface* interfaceNative() {
    return reinterpret_cast<QPlatformNativeInterface*>(qGuiApp->platformNativeInterface());
}

// The current configuration; empty outside the offscreen platform.
inline QJsonObject configurationEcrans() {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) return {};
    void* f = interfaceNative()->nativeResourceForIntegration("configuration");
    if (f == nullptr) return {};
    return reinterpret_cast<QJsonObject (*)(QPlatformNativeInterface*)>(f)(interfaceNative());
}

// Replaces the screens; false outside the offscreen platform.
inline bool changerEcrans(const QJsonObject& configuration) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) return false;
    void* f = interfaceNative()->nativeResourceForIntegration("setConfiguration");
    if (f == nullptr) return false;
    reinterpret_cast<void (*)(QJsonObject, QPlatformNativeInterface*)>(f)(configuration, interfaceNative());
    return true;
}

}  // namespace vantorel::testsseconde
