// The process-wide automatic-editing service.
#include "ui/shell/service_auto_edition.h"

#include <utility>

namespace vantorel {

namespace {
std::shared_ptr<ServiceAutoEdition>& serviceInstalle() {
    static std::shared_ptr<ServiceAutoEdition> service;
    return service;
}
}  // namespace

ServiceAutoEdition* serviceAutoEdition() { return serviceInstalle().get(); }

void installerServiceAutoEdition(std::shared_ptr<ServiceAutoEdition> service) {
    serviceInstalle() = std::move(service);
}

}  // namespace vantorel
