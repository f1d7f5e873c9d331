/*
 * Walks the JSON of develop settings for look ids and outside-file references, resolves the ids to
 * look texts, and builds a set around an existing catalogue copy. gatherLookRecovery is the shared
 * first stage: validateLookRecovery runs it and drops the result, completeLookRecovery runs it and
 * goes on to write. The helpers report failure by throwing, and these two entry points turn a
 * std::exception into false plus an error text. In completion the order matters: the copy is
 * compared with the guard states, resources are written and read back, the manifest follows, and
 * only then does the look store change.
 */
#include "import/lightroom/look_recovery.h"

#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>

#include "catalog/resources/resource_files.h"
#include "import/lightroom/recovery_files.h"

namespace vantorel::lrcat {

namespace fs = std::filesystem;
using json = nlohmann::json;
namespace looks = engine::looks;

namespace {

constexpr std::size_t kLrIdPrefix = 12;  // "look-sha256:"

// The pointer is compared whole, from the root of one state's settings. The same member deeper
// down, such as "/x/filmSim/clut", is therefore not exempt.
bool lrMembreDeFermeture(const std::string& pointer) {
    return pointer == "/filmSim/clut" || pointer == "/flouObjectif/carte" || pointer == "/atmosphere/carte" ||
           pointer == "/lumiereProfondeur/carte";
}

// The size test keeps size() - 4 from wrapping on short keys. The match is case-sensitive:
// "lutPath" and "Path" pass, "path" does not, which is why the caller tests "path" by itself.
bool lrFinitParPath(const std::string& key) { return key.size() >= 4 && key.compare(key.size() - 4, 4, "Path") == 0; }

// Escapes one key as a JSON pointer segment: "a/b~c" becomes "a~1b~0c". Without it a root key
// spelled "filmSim/clut" would give the same pointer as the nested member and be taken for a
// closure member.
std::string lrSegment(const std::string& key) {
    std::string out;
    for (const char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// The digest covers the text as stored, not the parsed JSON, so settings that differ only in
// spacing count as different.
std::string lrEmpreinte(const std::string& text) { return looks::sha256LookBytes(text); }

}  // namespace

bool isBuiltinLookId(const std::string& id) { return id == "ardelune" || id == "ardelune-rgb"; }

// An id other than "ardelune-rgb" gets the "ardelune" text, so callers test isBuiltinLookId first.
std::string builtinLookJson(const std::string& id) {
    return id == "ardelune-rgb" ? looks::jsonProfilArdeluneRgb() : looks::jsonProfilArdelune();
}

// "ardelune" gives "builtin-ardelune.json". The clamp keeps substr from throwing on an id shorter
// than the prefix, which would give just ".json". The restore compares the manifest's file names
// with this result, so a change of format makes existing sets unreadable.
std::string lookResourceFileName(const std::string& id) {
    if (isBuiltinLookId(id)) return "builtin-" + id + ".json";
    return id.substr(id.size() < kLrIdPrefix ? id.size() : kLrIdPrefix) + ".json";
}

// The strict handler throws on bytes that are not UTF-8. Replacing them instead would alter the
// archived state texts, which would then no longer match their own paramsSha256.
std::string recoveryManifestText(const json& manifest) {
    return manifest.dump(2, ' ', false, json::error_handler_t::strict);
}

// Depth-first walk that extends the pointer at each step. ids and keptOutside may already hold
// some entries when a refusal throws, so a caller must not use them after an exception.
void collectLookReferences(const json& value, std::set<std::string>& ids, const std::string& pointer,
                           bool closureAllowed, std::vector<std::string>* keptOutside) {
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            collectLookReferences(value[i], ids, pointer + "/" + std::to_string(i), closureAllowed, keptOutside);
        return;
    }
    // Strings, numbers, booleans and null end the recursion here.
    if (!value.is_object()) return;
    for (const auto& [key, member] : value.items()) {
        const std::string at = pointer + "/" + lrSegment(key);
        const bool closureMember = closureAllowed && lrMembreDeFermeture(at);
        if (key == "profilLook") {
            if (!member.is_object()) throw std::runtime_error("Référence de profil Look mal formée");
            // A missing or empty id counts as no reference and is accepted; an id that is not a
            // string makes get throw.
            const std::string id = member.contains("id") ? member.at("id").get<std::string>() : std::string();
            if (!id.empty()) {
                // A look known by something other than a built-in or store id could not be found
                // again at restore time, so the walk stops here.
                if (!isBuiltinLookId(id) && !looks::ProfilLookStore::estId(id))
                    throw std::runtime_error("Profil Look externe à chemin non restaurable, archive refusée\u00a0: " + id);
                ids.insert(id);
            }
        } else if (!closureMember &&
                   (key == "dcp" || key == "clut" || key == "path" || key == "carte" || lrFinitParPath(key)) &&
                   member.is_string() && !member.get<std::string>().empty()) {
            // "path" is refused even when the caller keeps outside references. The other keys are
            // refused only when there is no list to receive them. Empty strings and values that
            // are not strings never reach this test.
            if (!keptOutside || key == "path")
                throw std::runtime_error("Dépendance externe non autonome, archive refusée\u00a0: " + key);
            keptOutside->push_back(at);
        }
        // The member is walked whatever its key was, so references nested inside a "profilLook"
        // object or a closure member's value are found too.
        collectLookReferences(member, ids, at, closureAllowed, keptOutside);
    }
}

// States that cannotHoldReferences rules out are not parsed, but they still get an entry when
// entries is given.
std::set<std::string> collectStateReferences(const std::vector<Catalog::DevelopState>& states, json* entries,
                                             bool closureAllowed, std::vector<std::string>* keptOutside) {
    std::set<std::string> ids;
    const auto parcourir = [&] {
        for (const auto& s : states) {
            if (!cannotHoldReferences(s.params))
                collectLookReferences(parseRecoveryJson(s.params), ids, "", closureAllowed, keptOutside);
        }
    };
    if (!entries) {
        parcourir();
        return ids;
    }
    // The texts' digests are taken beside the walk; its failures come first.
    std::vector<std::string> digests(states.size());
    // The vector already has its final size, so the digest side only fills its own slots while the
    // walk touches ids and keptOutside. The two sides share nothing but states, which both only
    // read.
    lrCoteACote(parcourir, [&] {
        for (std::size_t i = 0; i < states.size(); ++i) digests[i] = lrEmpreinte(states[i].params);
    });
    // Entries keep the order of states. They are later compared as JSON arrays, where the same
    // entries in another order are unequal.
    for (std::size_t i = 0; i < states.size(); ++i)
        entries->push_back({{"scope", states[i].kind}, {"id", states[i].rowId}, {"paramsSha256", std::move(digests[i])}});
    return ids;
}

namespace {

// The set gives a sorted array without duplicates, so two equal sets always compare equal as JSON.
json lrTrie(const std::set<std::string>& ids) { return json(std::vector<std::string>(ids.begin(), ids.end())); }

// The look text of one dependency, from the built-in texts, the incoming
// looks, the store, or the incoming store when the store's file is proven absent.
std::string lrTexteDependance(const std::string& id,
                              const std::map<std::string, looks::ProfilLookDonnees>& incomingLooks,
                              const looks::ProfilLookStore& store, const looks::ProfilLookStore* incomingStore) {
    if (isBuiltinLookId(id)) return builtinLookJson(id);
    // An incoming look is serialized afresh from its parsed form, and takes precedence over a
    // store file with the same id.
    if (const auto in = incomingLooks.find(id); in != incomingLooks.end()) return looks::ecrireJson(in->second);
    std::string error;
    auto look = store.charger(id, &error);
    // A store file that exists but does not load keeps the store's error; the incoming store must
    // not hide it. lstat does not follow links, so a dangling link counts as present, and a
    // failure other than ENOENT proves nothing about absence.
    if (!look && incomingStore) {
        const fs::path file = store.racine() / (id.substr(kLrIdPrefix) + ".json");
        struct ::stat st {};
        if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) look = incomingStore->charger(id, &error);
    }
    if (!look) throw std::runtime_error(error.empty() ? "Dépendance Look introuvable" : error);
    return looks::ecrireJson(*look);
}

}  // namespace

// Collects the references of both groups of states, then resolves their union to texts. It writes
// nothing, so it serves the dry run as well as the completion.
LookRecoveryContent gatherLookRecovery(const std::vector<Catalog::DevelopState>& guard,
                                       const std::map<std::string, looks::ProfilLookDonnees>& incomingLooks,
                                       const looks::ProfilLookStore& store,
                                       const std::vector<Catalog::DevelopState>& incomingStates,
                                       const looks::ProfilLookStore* incomingStore,
                                       const std::function<bool()>& cancelled, bool closureAllowed) {
    // Without a closure, outside files are kept as their states name them.
    std::vector<std::string> kept;
    // Passing the list only switches the walk from refusing outside files to accepting them; its
    // content is dropped on return.
    std::vector<std::string>* keptOutside = closureAllowed ? nullptr : &kept;
    LookRecoveryContent c;
    c.beforeReferences = collectStateReferences(guard, &c.states, closureAllowed, keptOutside);
    c.incomingReferences = collectStateReferences(incomingStates, nullptr, closureAllowed, keptOutside);
    std::set<int64_t> ids;
    for (const auto& s : incomingStates) {
        // The insert comes last in the condition, so an id is recorded only once the kind and sign
        // have passed; a repeated id then fails.
        if (s.kind != "incoming" || s.rowId < 0 || !ids.insert(s.rowId).second)
            throw std::runtime_error("État entrant d'archive invalide");
        // The references of this state alone, beside the union taken above: the manifest records
        // both and the restore recomputes both.
        std::set<std::string> own;
        if (!cannotHoldReferences(s.params))
            collectLookReferences(parseRecoveryJson(s.params), own, "", closureAllowed, keptOutside);
        // The whole text is archived, since incoming states are not compared with the rows of the
        // catalogue copy.
        c.incomingStates.push_back({{"scope", "incoming"},
                                    {"id", s.rowId},
                                    {"json", s.params},
                                    {"paramsSha256", lrEmpreinte(s.params)},
                                    {"references", lrTrie(own)}});
    }
    std::set<std::string> all = c.beforeReferences;
    all.insert(c.incomingReferences.begin(), c.incomingReferences.end());
    // An incoming look must be named by some incoming state, and its map key must equal the
    // identifier computed from its content. Otherwise the set would archive it under a wrong id or
    // not at all.
    for (const auto& [id, look] : incomingLooks) {
        if (!c.incomingReferences.count(id)) throw std::runtime_error("Profil entrant sans état entrant référent");
        if (looks::ProfilLookStore::identifiant(look) != id)
            throw std::runtime_error("Identité d'un profil entrant incohérente");
    }
    // An id named by both groups is resolved once. The text is parsed back before it is accepted,
    // so an unreadable look stops the work before a folder is created.
    for (const std::string& id : all) {
        if (cancelled && cancelled()) throw std::runtime_error("Import interrompu pendant les dépendances");
        std::string text = lrTexteDependance(id, incomingLooks, store, incomingStore);
        looks::ProfilLookDonnees read;
        std::string error;
        if (text.empty() || !looks::lireJson(text, &read, &error))
            throw std::runtime_error(error.empty() ? "Profil archivable invalide" : error);
        c.dependencies.emplace(id, std::move(text));
    }
    return c;
}

// The presence of closure selects the rules: with it, only the closure members may name outside
// files; without it, outside files other than "path" are tolerated. Cancellation does not apply,
// hence the empty callback.
bool validateLookRecovery(const std::vector<Catalog::DevelopState>& guard,
                          const std::map<std::string, looks::ProfilLookDonnees>& incomingLooks,
                          const looks::ProfilLookStore& store, std::string* error,
                          const std::vector<Catalog::DevelopState>& incomingStates,
                          const looks::ProfilLookStore* incomingStore, const ResourceClosureOptions* closure) {
    try {
        gatherLookRecovery(guard, incomingLooks, store, incomingStates, incomingStore, {}, closure != nullptr);
        if (closure) prepareExternalClosure(guard, incomingStates, *closure, {});
        return true;
    } catch (const std::exception& e) {
        setRecoveryError(error, e.what());
        return false;
    }
}

namespace {

// Creates a folder that must not exist, then sets it to 0700.
void lrDossierExclusif(const fs::path& folder, const char* createFailed, const char* protectFailed) {
    // mkdir fails on an existing folder, so a second completion in the same set folder stops here
    // instead of mixing two sets. The umask can take bits away from the mkdir mode (0200 would
    // leave 0500), which the chmod puts back.
    if (::mkdir(folder.c_str(), 0700) != 0) throw std::runtime_error(createFailed);
    if (::chmod(folder.c_str(), 0700) != 0) throw std::runtime_error(protectFailed);
}

void lrEcrire(const fs::path& path, const std::string& bytes) {
    std::string error;
    if (!resources::writeExclusive(path, bytes, &error)) throw std::runtime_error(error);
}

void lrSynchroniser(const fs::path& folder) {
    std::string error;
    if (!syncFolder(folder, &error)) throw std::runtime_error(error);
}

}  // namespace

bool completeLookRecovery(const std::string& databasePath, const std::vector<Catalog::DevelopState>& guard,
                          const std::map<std::string, looks::ProfilLookDonnees>& incomingLooks,
                          const looks::ProfilLookStore& store, const std::function<bool()>& cancelled,
                          std::string* error, const std::vector<Catalog::DevelopState>& incomingStates,
                          const looks::ProfilLookStore* incomingStore, const ResourceClosureOptions* closure) {
    try {
        const bool v3 = closure != nullptr;
        const fs::path db(databasePath);
        // A bare file name such as "copy.vtcat" has an empty parent path, so the set is then the
        // current folder.
        const fs::path set = db.parent_path().empty() ? fs::path(".") : db.parent_path();
        // Gathering and closure preparation come before the first mkdir, so a bad reference leaves
        // the folder as it was.
        LookRecoveryContent c = gatherLookRecovery(guard, incomingLooks, store, incomingStates, incomingStore,
                                                   cancelled, v3);
        ExternalClosure ext;
        if (v3) ext = prepareExternalClosure(guard, incomingStates, *closure, cancelled);
        checkNoCompanionFiles(databasePath);
        // The baseline for the two identity checks below; its sha256 is also what the manifest
        // records.
        const FileIdentity first = fileIdentity(db);
        std::string logical;
        {
            // The enclosing block closes the read-only connection before the file's identity is
            // taken again.
            std::string openError;
            auto copy = Catalog::openReadOnly(databasePath, &openError);
            if (!copy || !copy->checkIntegrity()) throw std::runtime_error("Intégrité de l'archive autonome invalide");
            std::string statesError;
            const auto states = copy->developStatesForImport(&statesError);
            if (!statesError.empty()) throw std::runtime_error(statesError);
            // The walk is a function of the text: states whose digests match
            // the guard's walked without a refusal already.
            json entries = json::array();
            for (const auto& s : states)
                entries.push_back({{"scope", s.kind}, {"id", s.rowId}, {"paramsSha256", lrEmpreinte(s.params)}});
            // Both branches of this mismatch end in a throw. The walk runs first so that a refused
            // reference in the copy's states is reported ahead of the general message.
            if (entries != c.states) {
                std::vector<std::string> kept;
                collectStateReferences(states, nullptr, v3, v3 ? nullptr : &kept);
                throw std::runtime_error("États SQLite de l'archive différents de la garde");
            }
            if (v3) {
                std::string digestError;
                // An empty digest means failure; the reason is in digestError.
                logical = copy->logicalDataDigest(&digestError);
                if (logical.empty()) throw std::runtime_error(digestError);
            }
        }
        if (!(fileIdentity(db) == first)) throw std::runtime_error("Archive modifiée pendant sa vérification");

        const fs::path lookDir = set / "look-resources";
        lrDossierExclusif(lookDir, "Dossier de ressources déjà présent ou impossible à créer",
                          "Protection du dossier de ressources impossible");
        if (v3) {
            const fs::path extDir = set / "external-resources";
            lrDossierExclusif(extDir, "Dossier externe exclusif impossible", "Dossier externe exclusif impossible");
            for (const json& entry : ext.resources) {
                if (cancelled && cancelled()) throw std::runtime_error("Fermeture des ressources interrompue");
                const std::string& bytes = ext.files.at(entry.at("key").get<std::string>());
                const fs::path file = set / entry.at("file").get<std::string>();
                std::string writeError;
                // A failed write, a failed read-back and differing bytes all end in the same
                // message. The file is not read when its write has already failed.
                bool ok = resources::writeExclusive(file, bytes, &writeError);
                try {
                    ok = ok && readVerifiedFile(file, kRecoveryResourceMaxBytes) == bytes;
                } catch (const std::runtime_error&) {
                    ok = false;
                }
                if (!ok) throw std::runtime_error("Contrôle des octets externes copiés en échec");
            }
            lrSynchroniser(extDir);
        }
        json resourcesList = json::array();
        for (const auto& [id, text] : c.dependencies) {
            if (cancelled && cancelled()) throw std::runtime_error("Import interrompu pendant l'archive des ressources");
            const fs::path file = lookDir / lookResourceFileName(id);
            lrEcrire(file, text);
            // The copy is read back from disk, so the digest recorded below describes bytes that
            // were found there.
            if (readVerifiedFile(file, kRecoveryResourceMaxBytes) != text)
                throw std::runtime_error("Contrôle d'une copie de profil en échec");
            // The two flags tell which group names the look: one used by the guard states alone
            // gets before true and incoming false.
            resourcesList.push_back({{"id", id},
                                     {"file", lookResourceFileName(id)},
                                     {"sha256", resources::sha256(text)},
                                     {"before", c.beforeReferences.count(id) > 0},
                                     {"incoming", c.incomingReferences.count(id) > 0}});
        }
        // The folder is synced before the manifest is written, so the manifest does not precede
        // the files it lists.
        lrSynchroniser(lookDir);

        // restoreLookRecovery accepts the v2 format string and no other. "complete" can be a
        // constant because a failure in an earlier step throws before this point.
        json manifest = {{"format", v3 ? "ardelune-look-recovery-v3" : "ardelune-look-recovery-v2"},
                         {"database", db.filename().string()},
                         {"databaseSha256", first.sha256},
                         {"states", c.states},
                         {"beforeReferences", lrTrie(c.beforeReferences)},
                         {"incomingStates", c.incomingStates},
                         {"incomingReferences", lrTrie(c.incomingReferences)},
                         {"resources", resourcesList},
                         {"complete", true}};
        if (v3) {
            manifest["externalResources"] = ext.resources;
            manifest["occurrences"] = ext.occurrences;
            manifest["databaseLogicalSha256"] = logical;
            // Starting from an array makes an empty root list appear as [] and not as null.
            json roots = json::array();
            for (const auto& r : closure->filmSimRoots) roots.push_back(r.string());
            manifest["filmSimRoots"] = roots;
            manifest["sourceOriginalRoot"] = closure->sourceOriginalRoot;
        }
        // Last comparison before the manifest fixes first.sha256 as the digest of the database
        // file.
        if (!(fileIdentity(db) == first)) throw std::runtime_error("Base d'archive modifiée avant fermeture");
        lrEcrire(set / "look-manifeste.json", recoveryManifestText(manifest));
        lrSynchroniser(set);

        // The set is finished on disk before the store changes. A cancellation or failure from
        // here on returns false although the manifest exists, and looks already published stay in
        // the store. Built-in looks are skipped because their text comes from the program.
        for (const auto& [id, text] : c.dependencies) {
            if (isBuiltinLookId(id)) continue;
            if (cancelled && cancelled()) throw std::runtime_error("Import interrompu avant publication");
            looks::ProfilLookDonnees look;
            std::string readError;
            if (!looks::lireJson(text, &look, &readError)) throw std::runtime_error(readError);
            std::string published, storeError;
            if (!store.publier(look, &published, &storeError)) throw std::runtime_error(storeError);
            // The store must give back the same id and be able to load the look again. This
            // failure clears the error text, so a false result can come with an empty message.
            if (published != id || !store.charger(id, nullptr)) {
                if (error) error->clear();
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        setRecoveryError(error, e.what());
        return false;
    }
}

}  // namespace vantorel::lrcat
