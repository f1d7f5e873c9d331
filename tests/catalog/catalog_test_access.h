#pragma once
// Reaches the private state of a Catalog that tests need to arrange: the raw
// connection (to hook or inspect it) and the import-suspension counter.

#include <atomic>

#include "catalog/catalog.h"

struct sqlite3;

namespace vantorel {

// The texts with which a catalogue refuses a write: under a live import
// suspension, and on a read-only connection.
inline constexpr const char* kRefusImportSuspendu = "Import en cours, écriture de cette connexion suspendue";
inline constexpr const char* kRefusLectureSeule =
    "catalogue ouvert en lecture seule (corruption détectée) : modification refusée ; reparez le catalogue ou "
    "restaurez une sauvegarde";

struct CatalogTestAccess {
    static sqlite3* db(Catalog& catalog) { return catalog.db; }
    static std::atomic<int>& suspension(Catalog& catalog) { return *catalog.importSuspension; }
};

}  // namespace vantorel
