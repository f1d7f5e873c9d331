#pragma once
// What tests arrange on a Catalog through its interface: the raw connection
// (to hook or inspect it) and writes held suspended as an import holds them.

#include <map>
#include <memory>
#include <vector>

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
    static sqlite3* db(Catalog& catalog) { return catalog.connexionSqlite(); }

    // Holds one more import token on `catalog` (its writes refuse while one lives).
    static void suspendre(Catalog& catalog) { jetons()[&catalog].push_back(catalog.suspendWritesForImport()); }
    // Lets go of the last token suspendre took on `catalog`.
    static void reprendre(Catalog& catalog) {
        auto& tenus = jetons()[&catalog];
        if (!tenus.empty()) tenus.pop_back();
    }

private:
    static std::map<const Catalog*, std::vector<std::shared_ptr<void>>>& jetons() {
        static std::map<const Catalog*, std::vector<std::shared_ptr<void>>> tenus;
        return tenus;
    }
};

}  // namespace vantorel
