#pragma once
// The program's catalogue sync as the window reaches it: the upkeep
// library's engine over a shared folder, push then pull.

#include <memory>

namespace vantorel {

class ServiceSynchro;

std::shared_ptr<ServiceSynchro> serviceSynchroProgramme();

}  // namespace vantorel
