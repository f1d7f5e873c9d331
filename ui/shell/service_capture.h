#pragma once
// Tethered capture as the window reaches it: the capture window on the open
// catalogue. Supplied by the program; without it the entry stays disabled.

#include <memory>

class QWidget;

namespace vantorel {

class Catalog;

class ServiceCapture {
public:
    virtual ~ServiceCapture() = default;
    // A new modeless capture window on catalog, not yet shown.
    virtual QWidget* ouvrirFenetre(std::shared_ptr<Catalog> catalog, QWidget* parent) = 0;
};

}  // namespace vantorel
