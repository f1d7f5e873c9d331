#include "engine/model/json_fields.h"
#include "engine/model/develop_params.h"

namespace vantorel::engine::jsonio {

// PLACEHOLDER: filled by its owner.
void writeRetouchGroups(const DevelopParams&, Json&) {}
void readRetouchGroups(const Json&, DevelopParams&) {}

}  // namespace vantorel::engine::jsonio
