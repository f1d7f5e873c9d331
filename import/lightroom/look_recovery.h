#pragma once
// Recovery sets: a catalogue copy made restorable on its own, with every look
// its develop settings name ("look-resources"), in its version 3 the external
// files they use ("external-resources"), and the manifest
// "look-manifeste.json" that fixes the copy's content, written last. The
// reference walk of develop settings, the dry run and the completion of a set,
// and the restores (in place from a version 2 set, into a new ".ar-recovery"
// set from a version 3 set).

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "engine/looks/look_profile.h"
#include "engine/looks/look_store.h"
#include "import/lightroom/external_closure.h"

namespace vantorel::lrcat {

// The gathered content of a set.
struct LookRecoveryContent {
    nlohmann::json states = nlohmann::json::array();          // {"scope", "id", "paramsSha256"} per guard state
    nlohmann::json incomingStates = nlohmann::json::array();  // incoming entries
    std::set<std::string> beforeReferences;
    std::set<std::string> incomingReferences;
    std::map<std::string, std::string> dependencies;  // look id -> the JSON text archived
};

// "ardelune" and "ardelune-rgb".
bool isBuiltinLookId(const std::string& id);
// The program's built-in look text ("ardelune-rgb", else "ardelune").
std::string builtinLookJson(const std::string& id);
// "builtin-<id>.json" for a built-in look, else the 64 hex digits + ".json".
std::string lookResourceFileName(const std::string& id);

// Adds to ids every look that value names (built-in ids and store ids),
// pointer being the value's JSON pointer. Raises on a malformed or
// non-restorable look reference, and on a member that names an outside file
// ("dcp", "clut", "path", "carte", a key ending in "Path"), except the
// archived closure members when closureAllowed. With keptOutside, the
// outside-file members other than "path" are appended to it (their pointers)
// instead: a set without closure keeps such references as they stand.
void collectLookReferences(const nlohmann::json& value, std::set<std::string>& ids, const std::string& pointer,
                           bool closureAllowed, std::vector<std::string>* keptOutside = nullptr);

// The look ids of all the states; with entries, one state entry per state.
std::set<std::string> collectStateReferences(const std::vector<Catalog::DevelopState>& states,
                                             nlohmann::json* entries, bool closureAllowed,
                                             std::vector<std::string>* keptOutside = nullptr);

LookRecoveryContent gatherLookRecovery(const std::vector<Catalog::DevelopState>& guard,
                                       const std::map<std::string, engine::looks::ProfilLookDonnees>& incomingLooks,
                                       const engine::looks::ProfilLookStore& store,
                                       const std::vector<Catalog::DevelopState>& incomingStates,
                                       const engine::looks::ProfilLookStore* incomingStore,
                                       const std::function<bool()>& cancelled, bool closureAllowed);

// Every check of completeLookRecovery on the states and looks; writes nothing.
bool validateLookRecovery(const std::vector<Catalog::DevelopState>& guard,
                          const std::map<std::string, engine::looks::ProfilLookDonnees>& incomingLooks,
                          const engine::looks::ProfilLookStore& store, std::string* error,
                          const std::vector<Catalog::DevelopState>& incomingStates = {},
                          const engine::looks::ProfilLookStore* incomingStore = nullptr,
                          const ResourceClosureOptions* closure = nullptr);

// Turns the catalogue copy at databasePath (written by the caller, its
// develop states read as guard) into a complete set, then publishes the
// archived looks into store. Version 3 exactly when closure is given.
bool completeLookRecovery(const std::string& databasePath, const std::vector<Catalog::DevelopState>& guard,
                          const std::map<std::string, engine::looks::ProfilLookDonnees>& incomingLooks,
                          const engine::looks::ProfilLookStore& store, const std::function<bool()>& cancelled,
                          std::string* error, const std::vector<Catalog::DevelopState>& incomingStates = {},
                          const engine::looks::ProfilLookStore* incomingStore = nullptr,
                          const ResourceClosureOptions* closure = nullptr);

// Puts the open catalogue back into the state of the version 2 set whose
// archived catalogue is path, after publishing its looks into store.
// beforePublication runs once, after every check.
bool restoreLookRecovery(Catalog& catalog, const std::string& path, const engine::looks::ProfilLookStore& store,
                         std::string* error, const std::function<void()>& beforePublication = {});

// Restores the version 3 set whose archived catalogue is source into the new
// set folder destination (".ar-recovery", must not exist) and opens its
// catalogue. beforeWriting runs once, after all validation.
std::unique_ptr<Catalog> restoreResourceRecovery(const std::string& source, const std::string& destination,
                                                 std::string* error,
                                                 const std::function<void()>& beforeWriting = {});

// The manifest text: two-space indent, members in byte order, UTF-8, no
// final newline.
std::string recoveryManifestText(const nlohmann::json& manifest);

}  // namespace vantorel::lrcat
