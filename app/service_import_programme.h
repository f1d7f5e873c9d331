#pragma once
// The program's photo import as the window reaches it: workers of the import
// library and the develop defaults of new photos read from the settings.

#include <memory>

namespace vantorel {

class ServiceImport;

std::shared_ptr<ServiceImport> serviceImportProgramme();

}  // namespace vantorel
