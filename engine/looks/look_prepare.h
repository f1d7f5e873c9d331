#pragma once
// Look preparation for a render: the look, CLUT and depth maps a develop
// record names outside itself, resolved once and frozen with the settings to
// render; and the bench copy through which experimental looks may render.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/looks/look_profile.h"
#include "engine/looks/look_store.h"

namespace vantorel::resources {
class CatalogResources;
}

namespace vantorel::engine {
struct Clut3D;
namespace ops {
struct CarteFlou;
}
}  // namespace vantorel::engine

namespace vantorel::engine::looks {

// A bench copy: a private folder with an exclusive catalogue copy and its
// looks ("copie-manifeste.json"). Every call re-reads the folder; messages
// are translated. Any thread.
class ContexteBancRgb {
public:
    ContexteBancRgb() = default;
    explicit ContexteBancRgb(std::filesystem::path dossier) : dossier_(std::move(dossier)) {}
    virtual ~ContexteBancRgb() = default;

    const std::filesystem::path& dossier() const { return dossier_; }
    // The catalogue copy and the look-store folder; empty when the manifest
    // does not read or names unexpected files.
    std::filesystem::path catalogue() const;
    virtual std::filesystem::path magasin() const;
    bool portable() const;
    // Full verification of the copy.
    bool verifier(std::string* erreur) const;
    // verifier, then whether the look may be used with these resources.
    virtual bool verifierLook(const std::string& lookId,
                              const std::shared_ptr<const resources::CatalogResources>& ressources,
                              std::string* erreur) const;

private:
    std::filesystem::path dossier_;
};

// The leading part of a prepared look: what the stage dispatcher receives.
struct PreparationRessources {
    std::shared_ptr<const resources::CatalogResources> ressources;
    std::string cleRessources;  // binding digest ":" generation; empty without resources
    int64_t generation = 0;
    std::shared_ptr<const Clut3D> clut;
    std::shared_ptr<const ops::CarteFlou> carteFlou;        // lens blur
    std::shared_ptr<const ops::CarteFlou> carteLumiere;     // depth light
    std::shared_ptr<const ops::CarteFlou> carteAtmosphere;  // atmosphere
    std::shared_ptr<const ProfilLookDonnees> profil;        // null: no look
    DoseRgb dose;  // the RGB table at the look's amount; default when none
};

// A look prepared for one settings record; a value for one render.
struct LookPrepare : PreparationRessources {
    DevelopParams reglagesComposes;    // the settings with the look merged
    DevelopParams reglagesInterieurs;  // applied before the table (experimental recipe)
    bool interieursActifs = false;
    bool identiteImmuable = false;     // named by a content id: look data required
    std::string erreur;                // empty when prepared
    DevelopParams reglagesSource;      // the settings it was prepared for

    // False, with "Contexte Look préparé pour d'autres réglages", when this
    // preparation may not serve a render of params now.
    bool conformeAuxRessources(const DevelopParams& params, std::string* error) const;
    // No error, look data present when required, resources unchanged.
    bool estUtilisable() const;
    // The preparation's error, or the resources' diagnostic when their
    // generation moved since the preparation; empty when usable.
    std::string erreurCourante() const;
};

// Prepares the look of params against the store (callers pass a store on
// racineParDefaut()), the optional bench copy, and surClut called once right
// after the CLUT is resolved. Never throws for bad settings; failures are in
// erreur. Any thread.
LookPrepare preparerLook(const DevelopParams& params, const ProfilLookStore& store, const ContexteBancRgb* banc,
                         const std::function<void()>& surClut);

}  // namespace vantorel::engine::looks
