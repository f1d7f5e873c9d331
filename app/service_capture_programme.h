#pragma once
// The tethered-capture window as the program supplies it to the window.

#include <memory>

#include "ui/shell/service_capture.h"

namespace vantorel {

std::shared_ptr<ServiceCapture> serviceCaptureProgramme();

}  // namespace vantorel
