#pragma once
// Previews already on disk that show a photo's current develop settings
// faithfully: a cached level of the develop preview pyramid, else a rendered
// thumbnail named after the settings. Nothing is decoded or rendered here; a
// null picture tells the caller to render one. Any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "catalog/photo_record.h"
#include "engine/compute/image_rgb.h"

namespace vantorel {

namespace resources {
class CatalogResources;
}

// The settings text extended with the identity of the bound resources:
// unchanged without resources, else followed by "\n@resources:", the
// resources' root folder, ":" and their current generation in decimal.
std::string cleAvecRessources(const std::string& cle,
                              const std::shared_ptr<const resources::CatalogResources>& ressources);

// The develop fingerprint of a photo's settings under which thumbnails are
// stored and compared: CityHash64 (version 1.0) of cleAvecRessources's bytes,
// the text of blank settings followed by the render version they take.
// Every cache that names or matches rendered thumbnails uses this function.
uint64_t empreinteReglages(const std::string& reglages,
                           const std::shared_ptr<const resources::CatalogResources>& ressources);

// A folder of cached preview levels of photos (the develop preview pyramid).
class PyramideApercus {
public:
    virtual ~PyramideApercus() = default;
    // Its root folder.
    virtual std::string dossier() const = 0;
    // Among the cached levels of the photo, the smallest whose long side
    // reaches longSide, else the largest; null when none. Never renders.
    virtual ImageRgb cachedLevel(const std::string& chemin, int longSide) const = 0;
};

// What the thumbnail and preset subsystems lend the cache. Unset members:
// no pyramid and no rendered thumbnails are consulted; diagnostics unchanged.
struct ServicesApercus {
    // The pyramid of a cache folder (the empty text: the default folder).
    std::function<std::shared_ptr<PyramideApercus>(const std::string& dossier)> pyramide;
    // The file under which the thumbnail loader stores the rendered
    // thumbnail of a photo for a settings fingerprint and a size.
    std::function<std::string(const std::string& dossier, const std::string& chemin, uint64_t cle, int taille)>
        cheminVignetteRendue;
    // The French message of a look or RGB profile diagnostic.
    std::function<std::string(const std::string& diagnostic)> localiserDiagnosticRgb;
};

// Installs the services and forgets the pyramids made so far. Called once at
// start-up, before any lookup.
void installerServicesApercus(ServicesApercus services);

// The faithful preview of the photo at `chemin` with the settings text
// `reglages`, for a long side of `taille`; `dossierCache` empty means the
// engine options' previewCache (ARL_CACHE_APERCUS). Null without error when none is cached; null with
// "Réglages du profil Look illisibles" or the look's diagnostic when the
// settings could not be rendered. `generation` (may be null) receives the
// resources' generation, 0 without resources.
ImageRgb apercuFideleEnCache(const std::string& chemin, const std::string& reglages, int taille,
                             const std::string& dossierCache, std::string* erreur,
                             std::shared_ptr<const resources::CatalogResources> ressources, long long photoId,
                             unsigned long long* generation);
ImageRgb apercuFideleEnCache(const PhotoRecord& photo, int taille, const std::string& dossierCache,
                             std::string* erreur);

}  // namespace vantorel
