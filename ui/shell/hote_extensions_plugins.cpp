/*
 * Adapts the plug-in library's host to the window's HoteExtensions interface, so that callers
 * handle plain ids, integers and result records instead of the library's own types. The adapter
 * class stays private to this unit, and the factory at the end is the way to get one, with sole
 * ownership passing to the caller.
 */
#include "ui/shell/hote_extensions_plugins.h"

#include "plugin/host.h"

#include <algorithm>

namespace vantorel {

namespace {

class HoteProgramme final : public HoteExtensions {
public:
    void decouvrir() override { hote_.discover(); }

    QList<ExtensionConnue> extensions() const override {
        QList<ExtensionConnue> liste;
        for (const plugin::PluginInfo& p : hote_.plugins()) {
            ExtensionConnue e;
            e.id = p.id;
            e.nom = p.manifest.name;
            e.version = p.manifest.version;
            e.pointsExtension = p.manifest.extensionPoints;
            // Permissions cross the interface as integers; accorder turns such a number back into
            // the library's enum.
            for (plugin::Permission permission : p.manifest.permissions) e.permissions.append(int(permission));
            e.manifesteValide = p.manifest.valid;
            e.erreurManifeste = p.manifest.error;
            e.activee = p.enabled;
            liste.append(e);
        }
        // Sorting by id keeps the list's order independent of the order in which the host returns
        // its plug-ins.
        std::sort(liste.begin(), liste.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return liste;
    }

    QStringList dossiers() const override { return hote_.searchDirs(); }
    void activer(const QString& id, bool active) override { hote_.setEnabled(id, active); }

    void accorder(const QString& id, int permission) override {
        // A number for which the library has no name is dropped silently, so it never becomes a
        // grant.
        if (!plugin::toString(plugin::Permission(permission)).isEmpty())
            hote_.grant(id, plugin::Permission(permission));
    }

    ResultatAppelExtension appeler(const QString& id, const QString& point, const QJsonObject& parametres) override {
        const plugin::CallResult r = hote_.call(id, point, parametres);
        return {r.ok, r.error, r.result, r.log};
    }

private:
    plugin::Host hote_;
};

}  // namespace

std::unique_ptr<HoteExtensions> creerHoteExtensionsPlugins() { return std::make_unique<HoteProgramme>(); }

}  // namespace vantorel
