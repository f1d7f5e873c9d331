#pragma once
// What the window asks of the plug-in host: the plug-ins found in their
// folders, their switches and permissions, and one call of a plug-in (the
// export's last step). None in this build: the Fichier entry stays disabled
// and exports call no plug-in unless the window's Services record holds a
// host maker.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vantorel {

// One plug-in as its folder describes it.
struct ExtensionConnue {
    QString id;
    QString nom;
    QString version;
    QStringList pointsExtension;
    QList<int> permissions;  // 0 read photos, 1 write files, 2 network
    bool manifesteValide = false;
    QString erreurManifeste;
    bool activee = false;
};

// The outcome of one call.
struct ResultatAppelExtension {
    bool reussi = false;
    QString erreur;
    QJsonObject resultat;
    QStringList journal;
};

// The window makes one host and shares it with its background calls: appeler
// runs on a worker thread while the interface thread may read the table or
// switch and grant plug-ins, so the host guards its table. The window never
// discovers again while one of its calls runs.
class HoteExtensions {
public:
    virtual ~HoteExtensions() = default;
    // Scans the plug-in folders again and reads each one's stored state.
    virtual void decouvrir() = 0;
    virtual QList<ExtensionConnue> extensions() const = 0;
    virtual QStringList dossiers() const = 0;
    // Both persist.
    virtual void activer(const QString& id, bool active) = 0;
    virtual void accorder(const QString& id, int permission) = 0;
    // One session of the plug-in `id` for the extension point `point`. An
    // unknown plug-in, an invalid manifest, a disabled plug-in, an undeclared
    // point or a permission not granted fail before anything starts.
    virtual ResultatAppelExtension appeler(const QString& id, const QString& point, const QJsonObject& parametres) = 0;
};

} // namespace vantorel
