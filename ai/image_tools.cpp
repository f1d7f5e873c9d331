/*
 * Runs the catalogue's restoration models and the deblur model through one runner shared by all
 * threads and held in an atomic pointer. A run first checks the model and the cancel token, then
 * loads the runner and hands it the planes; a failed check leaves its text through outilsEchec.
 * For deblurring, a file set in the AI options wins over the store's copy, both in the presence
 * test and in the path returned.
 */
#include "ai/image_tools.h"
#include "ai/options_ia.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "ai/avancement_deflou.h"
#include "ai/model_catalogue.h"
#include "ai/reserve_modeles.h"
#include "ai/tuilage.h"

namespace vantorel::ai {

namespace {

// Null until a runner is installed. The release store pairs with the acquire loads, so a thread
// that sees the pointer also sees the runner as it was built before installation. The runner must
// outlive the calls that use it.
std::atomic<ExecuteurModeles*> gExecuteur{nullptr};

bool outilsEchec(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

// Empty when the option is unset or does not lead to a regular file; with the error_code overload,
// a failed lookup gives false instead of an exception.
std::string outilsSurcoutDeflou() {
    const std::string v = lireOptionsIA().modeleDeflou;
    if (v.empty()) return {};
    std::error_code ec;
    return std::filesystem::is_regular_file(v, ec) ? v : std::string();
}

}  // namespace

void installerExecuteurModeles(ExecuteurModeles* runner) { gExecuteur.store(runner, std::memory_order_release); }

std::string messageModeleAbsent() { return "Le modèle n'est pas installé"; }

std::string messageModeleDeflouAbsent() {
    return "Le modèle de défloutage n'est pas installé : cliquez « Installer le modèle » dans le module Détail ou "
           "dans la carte Défloutage de l'onglet IA.";
}

bool restaurer(const ModelStore& store, ModelId id, const PlanF32& input, PlanF32* output, std::string* error,
               const CancelToken* cancel) {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr) return outilsEchec(error, "modele inconnu du catalogue");
    if (!store.present(id))
        return outilsEchec(error, "le modele « " + info->titre +
                                      " » n'est pas installe. Il se telecharge une fois, depuis les preferences.");
    ParametresRestauration parametres;
    if (!parametresDuCatalogue(id, &parametres)) return outilsEchec(error, "parametres introuvables pour ce modele");
    if (cancelRequested(cancel)) return outilsEchec(error, "traitement annule");
    ExecuteurModeles* e = gExecuteur.load(std::memory_order_acquire);
    if (e == nullptr) return outilsEchec(error, messageModeleAbsent());
    return e->executer(store, id, input, output, error, cancel);
}

bool deflouter(const ModelStore& store, const PlanF32& input, PlanF32* output, std::string* error,
               const CancelToken* cancel) {
    if (cancelRequested(cancel)) return outilsEchec(error, "traitement annule");
    ExecuteurModeles* e = gExecuteur.load(std::memory_order_acquire);
    if (e == nullptr || !modeleDeflouPresent(store)) return outilsEchec(error, messageModeleDeflouAbsent());
    const bool ok = e->executer(store, kModeleDeflou, input, output, error, cancel);
    // Done after a failed run as well, which is why the result is kept in ok first.
    tuilesDeflou().effacer();
    return ok;
}

std::string cheminModeleDeflou(const ModelStore& store) {
    std::string surcout = outilsSurcoutDeflou();
    if (!surcout.empty()) return surcout;
    return store.present(kModeleDeflou) ? store.chemin(kModeleDeflou) : std::string();
}

bool modeleDeflouPresent(const ModelStore& store) {
    return !outilsSurcoutDeflou().empty() || store.present(kModeleDeflou);
}

}  // namespace vantorel::ai
