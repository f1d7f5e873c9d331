#pragma once
// The web-gallery wizard as the window runs it on a published set, modally.
// Without a service the published-set entries stay disabled.

#include <QtGlobal>

#include <memory>

class QWidget;

namespace vantorel {

class Catalog;

namespace taches {
class EcrivainCatalogue;
}

class ServiceGalerie {
public:
    virtual ~ServiceGalerie() = default;
    // The wizard on the published set `idEnsemble` of the catalogue, until it
    // closes; its writes go to `ecrivain`, the catalogue's writer.
    virtual void rouvrirEnsemble(QWidget* parent, Catalog* catalogue,
                                 std::shared_ptr<taches::EcrivainCatalogue> ecrivain, qint64 idEnsemble) = 0;
};

}  // namespace vantorel
