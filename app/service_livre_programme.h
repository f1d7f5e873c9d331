#pragma once
// The window's photo-book service: the book editor on the catalogue's file
// and the photos given.

#include "ui/shell/service_livre.h"

#include <memory>

namespace vantorel {

std::shared_ptr<ServiceLivrePhoto> serviceLivrePhotoProgramme();

}  // namespace vantorel
