#pragma once
// The plug-in host as the export's last step uses it: the discovered
// plug-ins and one call of a plug-in method. call runs on a worker thread.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace vantorel {

class ServiceExtensionsExport {
public:
    struct Extension {
        QString nom;
        bool manifesteValide = false;
        bool active = false;
        QStringList pointsExtension;  // declared extension points ("export-post"...)
    };

    virtual ~ServiceExtensionsExport() = default;
    // Scans the plug-in folders again.
    virtual void discover() = 0;
    // The discovered plug-ins, in the host's order.
    virtual QList<Extension> plugins() const = 0;
    // One session of the plug-in's method; false when refused or failed.
    // Callable from any thread.
    virtual bool call(const QString& nom, const QString& methode, const QJsonObject& params) = 0;
};

}  // namespace vantorel
