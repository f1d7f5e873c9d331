// Look file reader on arbitrary text: never crashes; a look it accepts has a
// usable HSV table or none, writes back, and reads again to the same table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/looks/look_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::looks;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    ProfilLookDonnees d;
    std::string erreur;
    if (!lireJson(texte, &d, &erreur)) {
        if (erreur.empty()) std::abort();
        return 0;
    }
    if (d.typeTable == 1) return 0;  // the RGB form has its own target
    const bool avecTable = d.table.valide();
    if (!avecTable && !d.table.donnees.empty() && d.table.teintes != 0) std::abort();
    ProfilLookDonnees relu;
    if (!lireJson(ecrireJson(d), &relu, &erreur)) std::abort();
    if (avecTable && (relu.table.donnees.size() != d.table.donnees.size() ||
                      std::memcmp(relu.table.donnees.data(), d.table.donnees.data(), d.table.donnees.size() * 4) != 0))
        std::abort();
    return 0;
}
