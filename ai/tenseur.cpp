/*
 * Names the backends and spells the suffix that tells graph variants apart.
 */
#include "ai/tenseur.h"

namespace vantorel::ai {

const char* nomDuBackend(Backend backend) {
    switch (static_cast<int32_t>(backend)) {
    case 0:
        return "cpu";
    case 1:
        return "coreml";
    default:
        return "inconnu";
    }
}

std::string OptionsGraphe::suffixe() const {
    std::string s;
    // Follows list order: h=64 then w=32 gives "-h64-w32", the reverse order another suffix.
    for (const DimensionLibre& d : dimensionsLibres) s += "-" + d.nom + std::to_string(d.valeur);
    if (sansQdq) s += "-sansqdq";
    return s;
}

}  // namespace vantorel::ai
