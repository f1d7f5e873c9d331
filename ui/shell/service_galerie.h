#pragma once
// The web-gallery wizard as the window runs it on a published set, modally.
// Without a service the published-set entries stay disabled.

#include <QtGlobal>

class QWidget;

namespace vantorel {

class Catalog;

class ServiceGalerie {
public:
    virtual ~ServiceGalerie() = default;
    // The wizard on the published set `idEnsemble` of the catalogue, until it closes.
    virtual void rouvrirEnsemble(QWidget* parent, Catalog* catalogue, qint64 idEnsemble) = 0;
};

}  // namespace vantorel
