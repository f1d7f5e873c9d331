#pragma once
// Smart-collection rule text: the JSON language of collections.rules_json,
// written by the filter drawer, the sources panel and the Lightroom import.
//
//   group: {"match":"all"|"any","rules":[rule or group...]}   (8 levels at most)
//   rule:  {"field":..., "op":..., "value":...}
//
// Field and operator names are spliced into SQL only after matching one of
// the known names; every value is bound.

#include <optional>
#include <string>

#include "catalog/sql_condition.h"

namespace vantorel {

// Compiles a rule text into one condition over `photos` (subqueries may read
// collections, collection_photos, keywords, photo_keywords, develop_history).
// A group without conditions gives exactly "1=1". On failure returns nothing
// and, when error is given, writes the first failure's French message there;
// on success *error is left as it was. Pure: any thread, with or without the
// catalogue's mutex.
std::optional<SqlCondition> compileSmartRules(const std::string& rulesJson, std::string* error = nullptr);

}  // namespace vantorel
