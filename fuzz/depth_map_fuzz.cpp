// Depth-map PNG files come from outside (settings name them): the decoder
// must refuse or read any byte string without fault, and what it accepts
// must be a consistent map.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/model/depth_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vantorel::ai::CarteProfondeur carte;
    std::string error;
    if (vantorel::ai::lireCarteProfondeurPngOctets(bytes, &carte, &error)) {
        if (carte.largeur < 1 || carte.hauteur < 1 ||
            carte.valeurs.size() != size_t(carte.largeur) * size_t(carte.hauteur))
            std::abort();
        for (float v : carte.valeurs)
            if (!(v >= 0.0f && v <= 1.0f)) std::abort();
        (void)vantorel::ai::medianeProfondeur(carte);
    } else if (error.empty() || !carte.valeurs.empty()) {
        std::abort();
    }
    (void)vantorel::ai::empreinteCarteProfondeurOctets(bytes);
    return 0;
}
