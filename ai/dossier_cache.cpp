/*
 * Picks the model cache folder: the configured option when set, else a folder under
 * XDG_CACHE_HOME, else under .cache in HOME, and an empty string when neither variable has a
 * value.
 */
#include <cstdlib>
#include <filesystem>

#include "ai/empreintes.h"
#include "ai/options_ia.h"

namespace vantorel::ai {

std::string dossierCacheModeles() {
    if (auto v = lireOptionsIA().cacheModeles) return *v;
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] != '\0')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        base = std::filesystem::path(home) / ".cache";
    else
        return {};
    return (base / "Ardelune" / "Ardelune Studio" / "modeles").string();
}

}  // namespace vantorel::ai
