#pragma once
// The CLIP test files the build writes (tests/data/clip/graphes_clip.py): a
// CLIP-shaped vocabulary and merges file, vision and text graphs with CLIP's
// interface, and numpy's answers on them. No real CLIP model.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/chemin_construction.h"

namespace vantorel::ai::essai {

inline std::string fichierClip(const std::string& nom) {
    return vantorel::testsupport::cheminConstruit(ARL_GRAPHES_CLIP_DIR) + "/" + nom;
}

inline std::string lireTexteClip(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void ecrireTexteClip(const std::string& chemin, const std::string& texte) {
    std::filesystem::create_directories(std::filesystem::path(chemin).parent_path());
    std::ofstream(chemin, std::ios::binary | std::ios::trunc) << texte;
}

// numpy's answers (reference.json).
inline const nlohmann::json& referenceClip() {
    static const nlohmann::json r = nlohmann::json::parse(lireTexteClip(fichierClip("reference.json")));
    return r;
}

inline std::vector<float> floatsDuFichierClip(const std::string& nom) {
    const std::string octets = lireTexteClip(fichierClip(nom));
    std::vector<float> v(octets.size() / 4);
    std::memcpy(v.data(), octets.data(), v.size() * 4);
    return v;
}

// Installs the CLIP files as models 12 and 13 of a store rooted at `racine`:
// the graph files under the catalogue's names, the vocabulary beside them.
inline void installerClip(const std::string& racine, const std::string& grapheTexte = "texte.onnx") {
    const std::filesystem::path dossier = std::filesystem::path(racine) / "recherche-visuelle-clip";
    std::filesystem::create_directories(dossier);
    const auto copier = [&](const std::string& source, const std::string& nom) {
        std::filesystem::copy_file(fichierClip(source), dossier / nom,
                                   std::filesystem::copy_options::overwrite_existing);
    };
    copier("vision.onnx", "vision_model_quantized.onnx");
    copier(grapheTexte, "text_model.onnx");
    copier("vocab.json", "vocab.json");
    copier("merges.txt", "merges.txt");
}

}  // namespace vantorel::ai::essai
