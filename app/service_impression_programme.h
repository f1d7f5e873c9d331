#pragma once
// The window's printing service: the contact sheet written by the printing
// library. The print dialog and the slideshow editor are not in this build:
// their entries say so.

#include "ui/shell/service_impression.h"

#include <memory>

namespace vantorel {

std::shared_ptr<ServiceImpression> serviceImpressionProgramme();

}  // namespace vantorel
