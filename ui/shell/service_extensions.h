#pragma once
// What the window asks of the plug-in host: the plug-ins found in their
// folders, their switches and permissions. None in this build: the Fichier
// entry stays disabled until a program installs a host maker.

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
};

// Installs what makes the window's host, on first use (null: none).
void installerHoteExtensions(std::function<std::unique_ptr<HoteExtensions>()> fabrique);
bool hoteExtensionsDisponible();
std::unique_ptr<HoteExtensions> creerHoteExtensions();

} // namespace vantorel
