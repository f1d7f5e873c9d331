#pragma once
// A boolean SQL condition over the photos table with the texts bound to its
// placeholders, as the search and smart-collection compilers produce it.

#include <string>
#include <vector>

namespace vantorel {

struct SqlCondition {
    // Expression over `photos`: columns unqualified, the photo id as photos.id.
    // "1=1" when there is nothing to test.
    std::string sql;
    // One UTF-8 text per "?" of sql, in order of appearance; bound as text.
    std::vector<std::string> params;
};

}  // namespace vantorel
