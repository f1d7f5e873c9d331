#pragma once
// Reaches the private state of a Catalog that tests need to arrange: the raw
// connection (to hook or inspect it) and the import-suspension counter.

#include <atomic>

#include "catalog/catalog.h"

struct sqlite3;

namespace vantorel {

struct CatalogTestAccess {
    static sqlite3* db(Catalog& catalog) { return catalog.db; }
    static std::atomic<int>& suspension(Catalog& catalog) { return *catalog.importSuspension; }
};

}  // namespace vantorel
