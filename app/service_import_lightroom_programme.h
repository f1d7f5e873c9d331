#pragma once
// The Lightroom catalogue import as the window reaches it: the import dialog
// over the window's catalogue, the import worker run on the window's import
// thread, the report window, and the restores of the state before an import.

#include <memory>

namespace vantorel {

class ServiceImportLightroom;

std::shared_ptr<ServiceImportLightroom> serviceImportLightroomProgramme();

}  // namespace vantorel
