#pragma once
// Names and bounds of a recovery set, shared by the binding's source files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "catalog/resources/resource_files.h"

namespace vantorel::resources {

inline constexpr const char* kRecoverySetExtension = ".ar-recovery";
inline constexpr const char* kSetCatalogue = "catalogue.vtcat";
inline constexpr const char* kSetBinding = "ressources-liaison.json";
inline constexpr const char* kSetComplete = "COMPLETE";
inline constexpr const char* kLookFolder = "look-resources";
inline constexpr const char* kLookIdPrefix = "look-sha256:";
inline constexpr std::size_t kLookIdLength = 76;  // prefix + 64 hex digits
inline constexpr uint64_t kBindingMaxBytes = 16777216;
inline constexpr uint64_t kCompleteMaxBytes = 4096;
inline constexpr uint64_t kResourceMaxBytes = 2097152;

inline constexpr const char* kProvenanceUnproven = "Original de la carte modifié ou provenance non prouvée";
inline constexpr const char* kLookIdentityDiffers = "Identité Look restaurée différente";

// root / "look-resources" / (id without "look-sha256:") + ".json". The name
// comes from the binding file, so it must stay one plain component of the
// look folder: a "/" or ".." in it would reach files outside the set.
inline std::filesystem::path lookFileOfDigestId(const std::filesystem::path& root, const std::string& id) {
    const std::filesystem::path name(id.substr(std::char_traits<char>::length(kLookIdPrefix)) + ".json");
    if (!isSafeRelativePath(name) || name.native().find('/') != std::string::npos)
        throw std::runtime_error("Chemin relatif de ressource invalide");
    return root / kLookFolder / name;
}

}  // namespace vantorel::resources
