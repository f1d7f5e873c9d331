#pragma once
// Count wording of French messages: "1 calque", "2 calques".

#include <string>

namespace vantorel {

// The decimal count, one space and the noun, with a plain "s" appended when
// the count is 2 or more (0 and 1 keep the singular). Any thread.
std::string formaterCompte(int compte, const std::string& nom);

}  // namespace vantorel
