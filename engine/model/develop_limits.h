#pragma once
// Bounds on the work one develop record may ask of a render: counts of
// masks, mask components and effects, brush dabs, spots and stroke points,
// and the share of the picture the dabs and spots cover. The develop text
// reader refuses a record beyond them.

#include <string>

#include "engine/model/develop_params.h"

namespace vantorel::engine {

// True when `params` stays within every bound; otherwise false with the
// French reason in *message (when not null), in the form
// "parametres de developpement illisibles : ...". Any thread.
bool travailDeveloppementBorne(const DevelopParams& params, std::string* message);

}  // namespace vantorel::engine
