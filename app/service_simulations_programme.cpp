/*
 * Imports dropped preset and look files into the preset panel's folder and clears the
 * film-simulation engine cache when asked.
 */
#include "app/service_simulations_programme.h"

#include "ui/presets/preset_panel.h"
#include "presets/film_sim_store.h"
#include "presets/import_presets_looks.h"
#include "ui/shell/service_simulations.h"

namespace vantorel {

namespace {

class SimulationsProgramme final : public ServiceSimulations {
public:
    ResultatImportLuts importerPresetsEtLooks(const QStringList& fichiers) override {
        // The vantorel:: prefix is needed: inside this class the bare name would find the
        // one-argument member and hide the free function.
        const ResultatImportPresets r = vantorel::importerPresetsEtLooks(fichiers, PresetPanel::storeDir());
        return {r.luts, texteBilanImport(r)};
    }
    void invalidateEngineCache() override { FilmSimStore::invalidateEngineCache(); }
};

}  // namespace

std::shared_ptr<ServiceSimulations> serviceSimulationsProgramme() { return std::make_shared<SimulationsProgramme>(); }

}  // namespace vantorel
