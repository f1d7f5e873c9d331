#pragma once
// What a render needs of a photo's prepared look: the record that freezes the
// look, the colour table and the depth maps for one develop-settings record,
// its reuse check and its preparation from a look store.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/model/develop_params.h"
#include "engine/ops/dcp_profile.h"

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

// Look data; the RGB table belongs to the look profiles.
struct ProfilLookDonnees {
    enum Genre : int32_t { TableHsv = 0, TableRgb = 1 };
    int32_t kind = TableHsv;
    dcp::TableHsv table{};  // the hue/saturation/value table, applied in linear ProPhoto
};

// The RGB table prepared at the look's amount.
struct DoseRgb {
    double quantite = 0;
};

// A verified bench copy of a catalogue, through which experimental look
// compositions may be rendered.
class ContexteBancRgb {
public:
    virtual ~ContexteBancRgb() = default;
    // True when this bench copy may use the look with these resources.
    virtual bool verifierLook(const std::string& lookId,
                              const std::shared_ptr<const resources::CatalogResources>& resources,
                              std::string* error) const = 0;
};

// The immutable look store on a root folder.
class ProfilLookStore {
public:
    // ARL_LOOK_STORE_ROOT when set and not empty; else HOME joined with
    // "Library/Application Support/Ardelune Studio/look-store/v2"; empty
    // without HOME.
    static std::filesystem::path racineParDefaut();
    explicit ProfilLookStore(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& racine() const { return root_; }

private:
    std::filesystem::path root_;
};

// The leading part of a prepared look: what the stage dispatcher receives.
struct PreparationRessources {
    std::shared_ptr<const resources::CatalogResources> ressources;
    std::string cleRessources;
    int64_t generation = 0;
    std::shared_ptr<const Clut3D> clut;
    std::shared_ptr<const ops::CarteFlou> carteFlou;        // lens blur
    std::shared_ptr<const ops::CarteFlou> carteLumiere;     // depth light
    std::shared_ptr<const ops::CarteFlou> carteAtmosphere;  // atmosphere
    std::shared_ptr<const ProfilLookDonnees> profil;        // null: no look
};

// A look prepared for one settings record; a value for one render.
struct LookPrepare : PreparationRessources {
    DevelopParams reglagesComposes;    // the settings with the look merged
    DoseRgb dose;
    DevelopParams reglagesInterieurs;  // the look's own settings (experimental composition)
    bool interieursActifs = false;     // experimental composition
    bool identiteImmuable = false;     // content-addressed: look data required
    std::string erreur;                // empty when prepared
    DevelopParams reglagesSource;      // the settings it was prepared for

    // False, with "Contexte Look préparé pour d'autres réglages", when this
    // preparation may not serve a render of params.
    bool conformeAuxRessources(const DevelopParams& params, std::string* error) const;
    // The preparation's error text, or the resources' diagnostic when their
    // generation moved since the preparation; empty when the look is usable.
    std::string erreurCourante() const;
};

// Prepares the look of params against the store. Never throws for bad
// settings; failures are in erreur. Any thread.
LookPrepare preparerLook(const DevelopParams& params, const ProfilLookStore& store,
                         const ContexteBancRgb* bench, const std::function<void()>& onProgress);

}  // namespace vantorel::engine::looks
