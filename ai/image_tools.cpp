#include "ai/image_tools.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "ai/model_catalogue.h"

namespace vantorel::ai {

namespace {

std::atomic<ExecuteurModeles*> gExecuteur{nullptr};

bool outilsEchec(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
    return false;
}

std::string outilsSurcoutDeflou() {
    const char* v = std::getenv("ARL_MODELE_DEFLOU");
    if (v == nullptr || v[0] == '\0') return {};
    std::error_code ec;
    return std::filesystem::is_regular_file(v, ec) ? std::string(v) : std::string();
}

}  // namespace

std::string ModelStore::racineParDefaut() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] != '\0')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        base = std::filesystem::path(home) / ".local" / "share";
    else
        return {};
    return (base / "Ardelune" / "Ardelune Studio" / "Models").string();
}

bool ModelStore::present(ModelId id) const {
    ExecuteurModeles* e = gExecuteur.load(std::memory_order_acquire);
    return e != nullptr && e->present(*this, id);
}

std::string ModelStore::chemin(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr || root_.empty()) return {};
    if (info->paquet.empty()) return (std::filesystem::path(root_) / (info->cle + ".onnx")).string();
    return (std::filesystem::path(root_) / std::filesystem::path(info->paquet).stem() / info->fichier).string();
}

void installerExecuteurModeles(ExecuteurModeles* runner) { gExecuteur.store(runner, std::memory_order_release); }

std::string messageModeleAbsent() { return "Le modèle n'est pas installé"; }

std::string messageModeleDeflouAbsent() {
    return "Le modèle de défloutage n'est pas installé : cliquez « Installer le modèle » dans le module Détail ou "
           "dans la carte Défloutage de l'onglet IA.";
}

bool restaurer(const ModelStore& store, ModelId id, const PlanF32& input, PlanF32* output, std::string* error,
               const CancelToken* cancel) {
    if (infoDuModele(id) == nullptr) return outilsEchec(error, "modele inconnu du catalogue");
    if (cancelRequested(cancel)) return outilsEchec(error, "traitement annule");
    ExecuteurModeles* e = gExecuteur.load(std::memory_order_acquire);
    if (e == nullptr || !e->present(store, id)) return outilsEchec(error, messageModeleAbsent());
    return e->executer(store, id, input, output, error, cancel);
}

bool deflouter(const ModelStore& store, const PlanF32& input, PlanF32* output, std::string* error,
               const CancelToken* cancel) {
    if (cancelRequested(cancel)) return outilsEchec(error, "traitement annule");
    ExecuteurModeles* e = gExecuteur.load(std::memory_order_acquire);
    if (e == nullptr || !modeleDeflouPresent(store)) return outilsEchec(error, messageModeleDeflouAbsent());
    return e->executer(store, kModeleDeflou, input, output, error, cancel);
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
