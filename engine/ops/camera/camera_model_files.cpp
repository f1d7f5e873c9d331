#include "engine/ops/camera/camera_model_files.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/compute/engine_options.h"
#include "engine/model/file_access.h"
#include "engine/model/json_bounds.h"
#include "engine/ops/camera/camera_profile_fit.h"
#include "engine/ops/engine_resources.h"

namespace vantorel::engine::ops {

ModeleBoitier lireModeleBoitier(const std::string& model, const nlohmann::json& object) {
    ModeleBoitier m;
    std::optional<ProfilModele> p = lireProfilModele(model, object);
    if (!p) return m;
    m.matrix = p->matrice;
    m.hueSat = std::move(p->table);
    m.model = p->modele;
    m.valid = true;
    return m;
}

std::string nomFichierModeleBoitier(const std::string& model) {
    std::string nom = model;
    for (char& c : nom) {
        const bool garde = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!garde) c = '_';
    }
    return nom;
}

std::optional<std::string> cheminModeleBoitier(const std::string& model) {
    const std::optional<std::string>& dossier = engineOptions().cameraModelFolder;
    if (!dossier) return std::nullopt;
    return *dossier + "/" + nomFichierModeleBoitier(model) + ".json";
}

namespace {

// Largest model file read: room for the largest table the reader takes (a
// million triples) written out at full precision.
constexpr std::size_t kModeleBoitierOctetsMax = std::size_t(64) << 20;

// The model of a file, or an invalid one for any problem with the file.
ModeleBoitier lireFichierModeleBoitier(const std::string& chemin, const std::string& model) {
    // Only a regular file of bounded size: a FIFO or a device under that
    // name must not block preparation, nor a huge file exhaust memory.
    std::string texte;
    if (lireFichierRegulier(chemin, kModeleBoitierOctetsMax, texte) != LectureFichier::ok) return {};
    try {
        const nlohmann::json objet = nlohmann::json::parse(texte);
        if (!jsonProfondeurAuPlus(objet)) return {};
        return lireModeleBoitier(model, objet);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

ModeleBoitier trouverModeleBoitier(const std::string& model) {
    if (const std::optional<std::string> chemin = cheminModeleBoitier(model)) {
        ModeleBoitier m = lireFichierModeleBoitier(*chemin, model);
        if (m.valid) return m;
    }
    static const nlohmann::json integres = nlohmann::json::parse(ressourceMoteur("modeles_boitier.json"));
    for (const nlohmann::json& texte : integres) {
        const auto it = texte.find("model");
        if (it != texte.end() && it->is_string() && it->get_ref<const std::string&>() == model)
            return lireModeleBoitier(model, texte);
    }
    return {};
}

Rvb appliquerTonModele(const TonBoitier& tone, const Rvb& colour) { return evaluerCourbeBoitier(tone, colour); }

}  // namespace vantorel::engine::ops
