#pragma once
// The immutable, content-addressed look store: RGB looks published once
// under the SHA-256 of their canonical text and verified on every load.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/looks/look_profile.h"

namespace vantorel::engine::looks {

class ProfilLookStore {
public:
    // ARL_LOOK_STORE_ROOT when set and not empty; else XDG_DATA_HOME (or
    // HOME/.local/share) joined with "Ardelune Studio/look-store/v2"; empty
    // when neither is known. All three as the engine options hold them.
    static std::filesystem::path racineParDefaut();
    // "look-sha256:" followed by 64 lowercase hexadecimal digits.
    static bool estId(const std::string& texte);
    // The id a record is published under; "" when it cannot be written.
    static std::string identifiant(const ProfilLookDonnees& donnees);

    // Stores absolute(root).lexically_normal(); an empty root refuses all.
    explicit ProfilLookStore(const std::filesystem::path& root);
    const std::filesystem::path& racine() const { return root_; }

    // Loads and verifies one look; null with a message on failure. Any
    // thread, any number of processes.
    std::shared_ptr<const ProfilLookDonnees> charger(const std::string& id, std::string* erreur) const;
    // Publishes the look (or finds it published); the id on success.
    // apresEcriture, when set, sees the temporary path before it is linked.
    bool publier(const ProfilLookDonnees& donnees, std::string* id, std::string* erreur,
                 const std::function<void(const std::filesystem::path&)>& apresEcriture = {}) const;

private:
    std::filesystem::path root_;
};

}  // namespace vantorel::engine::looks
