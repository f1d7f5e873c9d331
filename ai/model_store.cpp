#include "ai/model_store.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "ai/model_catalogue.h"

namespace vantorel::ai {

namespace fs = std::filesystem;

namespace {

std::string sousDossier(const std::string& racine, const ModelInfo& info, const std::string& fichier) {
    return (fs::path(racine) / fs::path(info.paquet).stem() / fichier).string();
}

std::mutex& verrouExtractions() {
    static std::mutex m;
    return m;
}

std::set<std::string>& extractionsEchouees() {
    static std::set<std::string> s;
    return s;
}

std::string cleExtraction(const std::string& racine, const std::string& paquet) {
    return formeCanoniqueDeRacine(racine) + "\n" + paquet;
}

}  // namespace

std::string ModelStore::racineParDefaut() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] != '\0')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        base = fs::path(home) / ".local" / "share";
    else
        return {};
    return (base / "Ardelune" / "Ardelune Studio" / "Models").string();
}

std::string ModelStore::chemin(ModelId id) const { return cheminAmont(id); }

std::string ModelStore::cheminAmont(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr || root_.empty()) return {};
    return sousDossier(root_, *info, info->fichier);
}

std::string ModelStore::cheminDerive(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr || root_.empty() || info->fichierDerive.empty()) return {};
    return sousDossier(root_, *info, info->fichierDerive);
}

std::string ModelStore::cheminPaquet(ModelId id) const {
    const ModelInfo* info = infoDuModele(id);
    if (info == nullptr || root_.empty()) return {};
    return (fs::path(root_) / info->paquet).string();
}

std::string formeCanoniqueDeRacine(const std::string& racine) {
    fs::path p = fs::path(racine).lexically_normal();
    if (p.filename().empty() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p.string();
}

bool racineDeMagasinAcceptable(const std::string& racine) {
    if (racine.empty()) return false;
    for (const fs::path& c : fs::path(racine))
        if (c == "." || c == "..") return false;
    const fs::path canon(formeCanoniqueDeRacine(racine));
    return canon.has_root_directory() && canon != canon.root_path();
}

std::string dossierDeModele(const std::string& racine, const std::string& nom) {
    if (!racineDeMagasinAcceptable(racine)) return {};
    if (nom.empty() || nom.find('/') != std::string::npos || nom.find('\\') != std::string::npos) return {};
    const fs::path stem = fs::path(nom).stem();
    if (stem.empty() || stem == "." || stem == "..") return {};
    const fs::path canon(formeCanoniqueDeRacine(racine));
    const fs::path candidat = (canon / stem).lexically_normal();
    return candidat.parent_path() == canon ? candidat.string() : std::string();
}

bool extractionDejaEchouee(const std::string& racine, const std::string& paquet) {
    std::lock_guard<std::mutex> l(verrouExtractions());
    return extractionsEchouees().count(cleExtraction(racine, paquet)) != 0;
}

void noterExtractionEchouee(const std::string& racine, const std::string& paquet) {
    std::lock_guard<std::mutex> l(verrouExtractions());
    extractionsEchouees().insert(cleExtraction(racine, paquet));
}

void oublierExtractionEchouee(const std::string& racine, const std::string& paquet) {
    std::lock_guard<std::mutex> l(verrouExtractions());
    extractionsEchouees().erase(cleExtraction(racine, paquet));
}

}  // namespace vantorel::ai
