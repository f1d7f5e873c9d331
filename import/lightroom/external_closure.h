#pragma once
// The external files that develop settings point at (a film simulation's Hald
// CLUT, the depth maps of lens blur, atmosphere and depth light): gathered and
// proven before an archive is made, and checked again against an archive's
// manifest. Both operations throw std::runtime_error with a French message on
// the first failure and write nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "catalog/resources/catalog_resources.h"

namespace vantorel::lrcat {

struct ResourceClosureOptions {
    std::vector<std::filesystem::path> filmSimRoots;  // searched in order without a binding
    std::shared_ptr<const resources::CatalogResources> resources;  // the restored-resources binding, if any
    std::string sourceOriginalRoot;  // absolute folder of relative stored photo paths
};

struct ExternalClosure {
    nlohmann::json resources = nlohmann::json::array();    // one entry per key, keys ascending
    nlohmann::json occurrences = nlohmann::json::array();  // before references, then incoming ones
    std::map<std::string, std::string> files;             // key -> the file's bytes
};

// The reference objects of the states ("scope", "id", "pointer", "value",
// "paramsSha256", "empreinteCarte", "incoming", "owner"), in state order and,
// within a state, in pointer order.
std::vector<nlohmann::json> collectExternalReferences(const std::vector<Catalog::DevelopState>& states,
                                                      bool incoming);

// Not empty, relative, lexically normal, no "." or ".." component.
bool isSafeRelativePath(const std::string& path);

// Throws the decoder's message when the bytes do not decode as the type
// ("clut": a Hald PNG; otherwise a depth PNG).
void checkResourceDecodes(const std::string& type, const std::string& bytes);

ExternalClosure prepareExternalClosure(const std::vector<Catalog::DevelopState>& before,
                                       const std::vector<Catalog::DevelopState>& incoming,
                                       const ResourceClosureOptions& options,
                                       const std::function<bool()>& cancelled);

void validateExternalClosure(const nlohmann::json& manifest, const std::vector<Catalog::DevelopState>& before,
                             const std::filesystem::path& setFolder, ExternalClosure* out);

}  // namespace vantorel::lrcat
