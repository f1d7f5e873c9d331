// Stored develop settings read by the develop view when it opens a photo:
// whether a text is blank is decided for any bytes, and a blank object is
// then read as the catalogue reads it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/model/develop_json.h"
#include "engine/render/reglages_effectifs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string texte(reinterpret_cast<const char*>(data), size);
    if (vantorel::reglagesDeveloppementVierges(texte)) {
        vantorel::engine::DevelopParams p;
        std::string erreur;
        if (texte.empty() || texte == "{}") return 0;
        (void)vantorel::engine::fromCatalogJson(texte, &p, &erreur);
    }
    return 0;
}
