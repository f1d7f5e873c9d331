// Runs a background model preparation as the application services do, on a
// given store or, without arguments, on a scratch store holding the graphs
// the build writes as the denoise, deblur and upscale models; a second pass
// over the same journal shows what is left to do.
//   arl_preparation_modeles [store-root [journal]]

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ai/model_catalogue.h"
#include "ai/modeles_prepares.h"
#include "ai/runtime/preparation_modeles.h"
#include "ai/runtime/restauration.h"
#include "tests/support/chemin_construction.h"

using namespace vantorel::ai;

namespace {

// A pass evaluates, prints the estimate, executes, then prints the result. The PreparationModeles
// is local, so whatever the second pass knows of the first comes through the journal or state kept
// outside the object, not through p.
void passe(const std::string& racine, const std::string& journal, int n) {
    PreparationModeles p(racine, journal);
    p.evaluer();
    std::printf("passe %d : %d outils a preparer sur %d, environ %.1f s\n", n, p.aPreparer() - p.prets(),
                p.aPreparer(), p.secondesRestantes());
    // Flushed before the long work so that the estimate shows at once even when stdout is a pipe
    // and therefore fully buffered.
    std::fflush(stdout);
    p.executer(nullptr);
    std::printf("passe %d : %d prets, progression %.2f, modeles prepares : %s\n", n, p.prets(), p.progression(),
                modelesPrepares() ? "oui" : "non");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Installed by pointer, so it has to stay alive until the factory is set back to null at the
    // end of main.
    FabriqueOutilsOnnx fabrique;
    installerFabriqueOutilsIA(&fabrique);
    std::filesystem::path brouillon;
    std::string racine, journal;
    if (argc > 1) {
        racine = argv[1];
        journal = argc > 2 ? argv[2] : cheminJournalPreparation();
    } else {
        // The process id keeps simultaneous runs apart. brouillon stays empty when a store is
        // given, and the removal at the end relies on that to leave the caller's store alone.
        brouillon = std::filesystem::temp_directory_path() / ("arl-preparation-" + std::to_string(::getpid()));
        const ModelStore store(brouillon.string() + "/modeles");
        const std::string graphes = vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR);
        const std::pair<ModelId, const char*> installes[] = {{kModeleDebruitage, "plus_un_64.onnx"},
                                                             {kModeleDeflou, "plus_un_64.onnx"},
                                                             {kModeleAgrandissement2x, "plus_proche_x2_512.onnx"},
                                                             {kModeleAgrandissement4x, "plus_proche_x4_256.onnx"}};
        for (const auto& [id, nom] : installes) {
            const std::filesystem::path d = store.cheminAmont(id);
            std::filesystem::create_directories(d.parent_path());
            std::filesystem::copy_file(graphes + "/" + nom, d, std::filesystem::copy_options::overwrite_existing);
        }
        racine = store.racine();
        // Kept under brouillon so that the final removal takes the journal along with the models.
        journal = (brouillon / "cache" / "preparation.tsv").string();
    }
    std::printf("magasin %s, journal %s\n", racine.c_str(), journal.empty() ? "(aucun)" : journal.c_str());
    std::fflush(stdout);
    passe(racine, journal, 1);
    passe(racine, journal, 2);
    // The pool lets go of what the factory made while the factory is still installed; the scratch
    // files go last, once nothing is held on them.
    ReserveModeles::instance()->liberer();
    installerFabriqueOutilsIA(nullptr);
    if (!brouillon.empty()) std::filesystem::remove_all(brouillon);
    return 0;
}
