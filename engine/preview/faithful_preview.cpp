/*
 * Looks up an already stored picture for a photo and its settings text, going from the parsed
 * settings to a look check, then the preview pyramid, then the rendered thumbnail files.
 * Thumbnails are found through a hash that the settings text and the bound resources both feed.
 * The installed services and one pyramid per cache folder sit in a single registry behind a mutex.
 * Until services are installed, a lookup ends in a null picture.
 */
#include "engine/preview/faithful_preview.h"

#include <QCoreApplication>

#include <cstdlib>
#include <map>
#include <mutex>

#include "catalog/resources/catalog_resources.h"
#include "engine/compute/engine_options.h"
#include "engine/decode/image_file.h"
#include "engine/model/develop_json.h"
#include "engine/preview/city_hash.h"
#include "engine/render/look_context.h"
#include "engine/render/reglages_effectifs.h"

namespace vantorel {

namespace {

// Tried in this order whatever long side was asked for: a request for 300 gets the 1152 file when
// it reads, and the 360 one only when the two larger ones do not.
constexpr int kTaillesVignettes[] = {1152, 720, 360};

// The mutex guards both the services and the map, whose keys are cache folders.
struct FpRegistre {
    std::mutex verrou;
    ServicesApercus services;
    std::map<std::string, std::shared_ptr<PyramideApercus>> pyramides;
};

FpRegistre& fpRegistre() {
    static FpRegistre r;
    return r;
}

// An 8- or 16-bit RGB picture of a file; null when it does not read.
ImageRgb fpLireVignette(const std::string& chemin) {
    auto lue = lireImageFichier(chemin, nullptr);
    if (!lue || lue->vide()) return {};
    ImageRgb out;
    out.width = lue->width;
    out.height = lue->height;
    if (lue->bits == 8) {
        out.bits = 8;
        out.rgb8 = versRvb8(*lue);
    } else if (lue->bits == 16 && (lue->modele == ImageLue::Rvb || lue->modele == ImageLue::Gris)) {
        // Output pixels take four words, the last one opaque, and the integer value of the model
        // serves as the number of source words per pixel. For RGB, pixel 2 copies words 6, 7, 8 to
        // 8, 9, 10 and puts 65535 in word 11; grey repeats its single word three times.
        out.bits = 16;
        const size_t n = size_t(lue->width) * size_t(lue->height);
        const int m = int(lue->modele);
        out.rgbx16.resize(n * 4);
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) out.rgbx16[i * 4 + c] = lue->mots[i * m + (m == 3 ? c : 0)];
            out.rgbx16[i * 4 + 3] = 65535;
        }
    }
    return out.isNull() ? ImageRgb{} : out;
}

}  // namespace

// As the generation is part of the text, a new generation changes the fingerprint, and thumbnails
// stored under the former one no longer match.
std::string cleAvecRessources(const std::string& cle,
                              const std::shared_ptr<const resources::CatalogResources>& ressources) {
    if (!ressources) return cle;
    return cle + "\n@resources:" + ressources->root + ":" + std::to_string(ressources->generation());
}

uint64_t empreinteReglages(const std::string& reglages,
                           const std::shared_ptr<const resources::CatalogResources>& ressources) {
    // Blank settings render with the effective settings of an unedited photo,
    // which depend on the render version of the day, not on the text: the key
    // says which, so pictures made under another rule are not taken for them.
    constexpr std::size_t kLongueurVierge = 512;
    // The length test comes first, so longer texts skip the blank check and are hashed as they
    // stand. With render version 4 and no resources, a blank text is hashed with "\n@effectifs:4"
    // appended.
    if (reglages.size() <= kLongueurVierge && reglagesDeveloppementVierges(reglages))
        return cityHash64(cleAvecRessources(reglages + "\n@effectifs:" + std::to_string(versionRenduPourNouveauxImports()),
                                            ressources));
    return cityHash64(cleAvecRessources(reglages, ressources));
}

void installerServicesApercus(ServicesApercus services) {
    FpRegistre& r = fpRegistre();
    std::lock_guard<std::mutex> lock(r.verrou);
    r.services = std::move(services);
    // Pyramids made by the former services must go too, or lookups would keep being served from
    // them.
    r.pyramides.clear();
}

ImageRgb apercuFideleEnCache(const std::string& chemin, const std::string& reglages, int taille,
                             const std::string& dossierCache, std::string* erreur,
                             std::shared_ptr<const resources::CatalogResources> ressources, long long photoId,
                             unsigned long long* generation) {
    if (erreur != nullptr) erreur->clear();
    auto poserGeneration = [&] {
        if (generation != nullptr) *generation = ressources ? ressources->generation() : 0;
    };
    // Set before the first return, so the caller's variable is defined even for an empty path or
    // unreadable settings.
    poserGeneration();
    if (chemin.empty()) return {};

    engine::DevelopParams params;
    if (!engine::fromCatalogJson(reglages, &params, nullptr)) {
        if (erreur != nullptr) *erreur = QCoreApplication::translate("ThumbnailLoader", "Réglages du profil Look illisibles").toStdString();
        return {};
    }
    engine::lierRessourcesCatalogue(&params, ressources, photoId, chemin);

    ServicesApercus services;
    {
        // The services are copied so that the later calls to them run without holding the lock.
        FpRegistre& r = fpRegistre();
        std::lock_guard<std::mutex> lock(r.verrou);
        services = r.services;
    }

    // The settings must render: a look that cannot be prepared against the
    // current resources makes any cached picture unfaithful.
    const std::string& look = params.profilLookId;
    if (ressources || (look.size() >= 12 && look.compare(0, 12, "look-sha256:") == 0)) {
        const engine::looks::LookPrepare prep = engine::looks::preparerLook(
            params, engine::looks::ProfilLookStore(engine::looks::ProfilLookStore::racineParDefaut()), nullptr, {});
        const std::string texte = prep.erreurCourante();
        if (!texte.empty() || (prep.identiteImmuable && prep.profil == nullptr)) {
            if (erreur != nullptr)
                *erreur = services.localiserDiagnosticRgb ? services.localiserDiagnosticRgb(texte) : texte;
            return {};
        }
    }
    // Read again, since the generation may have moved while the look was being prepared.
    poserGeneration();

    std::string dossier = dossierCache;
    if (dossier.empty()) dossier = engine::engineOptions().previewCache;
    std::shared_ptr<PyramideApercus> pyramide;
    {
        FpRegistre& r = fpRegistre();
        std::lock_guard<std::mutex> lock(r.verrou);
        // The pyramid is created under the lock, so two threads cannot make one for the same
        // folder. The factory must therefore not call back into this registry, whose mutex is not
        // recursive. A null result is not remembered: the next lookup asks again.
        auto& p = r.pyramides[dossier];
        if (!p && r.services.pyramide) p = r.services.pyramide(dossier);
        pyramide = p;
    }
    if (!pyramide) return {};

    // With resources the pyramid, keyed by path alone, cannot tell them apart.
    if (!ressources) {
        ImageRgb niveau = pyramide->cachedLevel(chemin, taille);
        if (!niveau.isNull()) return niveau;
    }
    if (!services.cheminVignetteRendue) return {};
    // The raw text is hashed, not the parsed settings, so two texts that differ only in spacing
    // have different fingerprints.
    const uint64_t h = empreinteReglages(reglages, ressources);
    for (const int s : kTaillesVignettes) {
        ImageRgb vignette = fpLireVignette(services.cheminVignetteRendue(pyramide->dossier(), chemin, h, s));
        if (!vignette.isNull()) return vignette;
    }
    return {};
}

ImageRgb apercuFideleEnCache(const PhotoRecord& photo, int taille, const std::string& dossierCache,
                             std::string* erreur) {
    return apercuFideleEnCache(photo.file_path, photo.develop_params, taille, dossierCache, erreur, photo.resources,
                               photo.id, nullptr);
}

}  // namespace vantorel
