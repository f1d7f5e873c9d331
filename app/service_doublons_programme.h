#pragma once
// The program's duplicate search as the window reaches it: the finder of the
// automatic-editing library run on the window's search thread, and the
// review dialog over its groups.

#include <memory>

namespace vantorel {

class ServiceDoublons;

std::shared_ptr<ServiceDoublons> serviceDoublonsProgramme();

}  // namespace vantorel
