#pragma once
// The window's printing service: the contact sheet written by the printing
// library, the slideshow editor and the print dialog.

#include "ui/shell/service_impression.h"

#include <memory>

namespace vantorel {

std::shared_ptr<ServiceImpression> serviceImpressionProgramme();

}  // namespace vantorel
