/*
 * Supplies the shell's capture service: ouvrirFenetre builds a TetherWindow over the shared
 * catalogue and returns it, leaving the showing to its caller.
 */
#include "app/service_capture_programme.h"

#include "ui/tether/tether_window.h"

namespace vantorel {

namespace {

class CaptureProgramme : public ServiceCapture {
public:
    QWidget* ouvrirFenetre(std::shared_ptr<Catalog> catalog, QWidget* parent) override {
        return new TetherWindow(std::move(catalog), parent);
    }
};

}  // namespace

std::shared_ptr<ServiceCapture> serviceCaptureProgramme() { return std::make_shared<CaptureProgramme>(); }

}  // namespace vantorel
