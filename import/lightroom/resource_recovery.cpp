// The restore of a version 3 recovery set into a new ".ar-recovery" set with
// its resource binding.
#include <atomic>
#include <cerrno>
#include <stdexcept>

#include <sys/stat.h>

#include "catalog/resources/resource_files.h"
#include "import/lightroom/look_recovery.h"
#include "import/lightroom/recovery_files.h"

namespace vantorel::lrcat {

namespace fs = std::filesystem;
using json = nlohmann::json;
namespace looks = engine::looks;

namespace {

// Shared by all restores of the process and atomic, so that restores on several threads can draw
// from it; PrivateWorkFolder receives it along with the name prefix.
std::atomic<uint64_t> gCompteurRestitution{0};

[[noreturn]] void rrEchec(const char* message) { throw std::runtime_error(message); }

// A std::set iterates in byte order without duplicates, so {"b", "a"} becomes ["a", "b"]. JSON
// arrays compare in order, so the manifest must list its references in this same order to match.
json rrTrie(const std::set<std::string>& ids) { return json(std::vector<std::string>(ids.begin(), ids.end())); }

struct RrFin {};  // ends the restore with no message of its own

// Turns the error text into an exception, so that a failed write leaves the restore by the same
// path as a failed check.
void rrEcrire(const fs::path& path, const std::string& bytes) {
    std::string error;
    if (!resources::writeExclusive(path, bytes, &error)) throw std::runtime_error(error);
}

void rrSync(const fs::path& folder) {
    std::string error;
    if (!syncFolder(folder, &error)) throw std::runtime_error(error);
}

}  // namespace

// Works in three stages: check the archive through a private clone, check again that nothing
// moved, then write the new set with COMPLETE last. Returns the opened catalogue, or null on
// failure. Nothing here removes the destination once it is created, so after a late failure
// another attempt at the same path is refused.
std::unique_ptr<Catalog> restoreResourceRecovery(const std::string& source, const std::string& destination,
                                                 std::string* error, const std::function<void()>& beforeWriting) {
    try {
        const fs::path src(source);
        // A bare file name has an empty parent path, and the set is then the current folder.
        const fs::path set = src.parent_path().empty() ? fs::path(".") : src.parent_path();
        // Made absolute so that dest.parent_path() can be synced at the end. A trailing slash
        // leaves no file name and hence no extension, so "x.ar-recovery/" is refused just below.
        const fs::path dest = fs::absolute(fs::path(destination)).lexically_normal();
        if (dest.extension() != ".ar-recovery") rrEchec("La destination neuve doit être un ensemble .ar-recovery");
        struct ::stat ds {};
        // lstat does not follow links, so a dangling symbolic link counts as an existing
        // destination. ENOENT is the one result that lets the restore go on; a permission error,
        // for example, stops it.
        if (::lstat(dest.c_str(), &ds) == 0 || errno != ENOENT)
            rrEchec("Destination de restauration préexistante ou inaccessible");

        const fs::path manifestPath = set / "look-manifeste.json";
        // These exact bytes are kept: the file is compared with them twice later, and their hash
        // goes into the binding.
        const std::string manifestBytes = readVerifiedFile(manifestPath, kRecoveryManifestMaxBytes);
        const json m = parseRecoveryJson(manifestBytes);
        // at() throws when a member is absent, and the handler at the end turns that into an
        // ordinary failure. The archive must also still bear the file name recorded in the
        // manifest.
        if (m.at("format") != "ardelune-look-recovery-v3" || m.at("complete") != true ||
            m.at("database") != src.filename().string())
            rrEchec("Format de récupération externe invalide");
        checkNoCompanionFiles(source);
        // The reference identity of the source; later checks compare with this value and never
        // refresh it.
        const FileIdentity first = fileIdentity(src);
        if (m.at("databaseSha256") != first.sha256) rrEchec("Empreinte du snapshot autonome différente");

        PrivateWorkFolder work("ardelune-resource-restore-", gCompteurRestitution,
                               "Dossier privé de restitution impossible", "Protection privée de restitution impossible");
        const fs::path clonePath = work.path() / "snapshot.vtcat";
        const auto [sourceAgain, cloneId] =
            copyWithIdentities(src, clonePath, "Clone privé exclusif de restitution impossible",
                               "Snapshot source modifié pendant la copie privée");
        checkNoCompanionFiles(source);
        checkNoCompanionFiles(clonePath);
        // The source must keep its whole identity, while the clone is a different file and is held
        // to the same content hash only.
        if (!(sourceAgain == first) || cloneId.sha256 != first.sha256)
            rrEchec("Snapshot source modifié pendant la copie privée");

        std::string catError;
        std::unique_ptr<Catalog> clone = Catalog::openReadOnly(clonePath.string(), &catError);
        if (!clone) {
            if (error) *error = catError;
            return nullptr;
        }
        // A failed integrity check gives an empty digest, so the next line refuses it together
        // with a digest that could not be computed.
        const std::string logical = clone->checkIntegrity() ? clone->logicalDataDigest(&catError) : std::string();
        if (logical.empty() || m.at("databaseLogicalSha256") != logical) rrEchec("Tables ou blobs de l'archive incohérents");
        // Cleared because the digest call was given the same string. Below, a non-empty text is
        // what marks a failed read; an empty list of states is valid.
        catError.clear();
        const auto states = clone->developStatesForImport(&catError);
        if (!catError.empty()) {
            if (error) *error = catError;
            return nullptr;
        }
        json entries = json::array();
        // One pass gives both the ids the states refer to and the entries that must equal the
        // manifest's "states".
        const std::set<std::string> cloneRefs = collectStateReferences(states, &entries, true);
        if (m.at("states") != entries || m.at("beforeReferences") != rrTrie(cloneRefs))
            rrEchec("États du snapshot différents de la fermeture");

        std::set<std::string> incomingUnion;
        std::set<int64_t> ids;
        // Incoming states are not in the clone, so each is checked against itself: scope, a
        // non-negative id not seen before, the hash of its text as stored, and the references
        // found again by parsing that text. value() with a null default makes a missing member a
        // mismatch.
        for (const json& s : m.at("incomingStates")) {
            const int64_t id = s.at("id").get<int64_t>();
            const std::string text = s.at("json").get<std::string>();
            std::set<std::string> own;
            collectLookReferences(parseRecoveryJson(text), own, "", true);
            if (s.value("scope", json()) != "incoming" || id < 0 || !ids.insert(id).second ||
                s.value("paramsSha256", json()) != looks::sha256LookBytes(text) ||
                s.value("references", json()) != rrTrie(own))
                rrEchec("État entrant de fermeture incohérent");
            incomingUnion.insert(own.begin(), own.end());
        }
        if (m.at("incomingReferences") != rrTrie(incomingUnion)) rrEchec("Union entrante Look incohérente");
        std::set<std::string> all = cloneRefs;
        all.insert(incomingUnion.begin(), incomingUnion.end());

        std::map<std::string, std::string> lookBytes;
        for (const json& e : m.at("resources")) {
            const std::string id = e.at("id").get<std::string>();
            const std::string file = e.at("file").get<std::string>();
            // The file name must be the one derived from the id, so the manifest cannot choose
            // which file is read. An id listed twice is refused too.
            if ((!isBuiltinLookId(id) && !looks::ProfilLookStore::estId(id)) || file != lookResourceFileName(id) ||
                lookBytes.count(id))
                rrEchec("Ressource Look restaurée invalide");
            std::string bytes = resources::readRelative(set, fs::path("look-resources") / file, kRecoveryResourceMaxBytes).bytes;
            looks::ProfilLookDonnees look;
            // The tests run in this order and stop at the first failure: the hash of the bytes,
            // then parsing, then identity. A built-in look must equal the program's own JSON byte
            // for byte; another look must yield its id again when recomputed from its content.
            const bool ok = e.value("sha256", json()) == resources::sha256(bytes) && looks::lireJson(bytes, &look, nullptr) &&
                            (isBuiltinLookId(id) ? bytes == builtinLookJson(id)
                                                 : looks::ProfilLookStore::identifiant(look) == id);
            if (!ok) rrEchec("Identité Look d'archive différente");
            if (e.value("before", json()) != json(cloneRefs.count(id) > 0) ||
                e.value("incoming", json()) != json(incomingUnion.count(id) > 0))
                rrEchec("Indicateurs Look contradictoires");
            lookBytes.emplace(id, std::move(bytes));
        }
        std::set<std::string> keptIds;
        for (const auto& [id, b] : lookBytes) keptIds.insert(id);
        // Equality works both ways: a referenced look missing from the archive is refused, and so
        // is an archived look that nothing refers to.
        if (keptIds != all) rrEchec("Union Look de fermeture inexacte");

        ExternalClosure closure;
        validateExternalClosure(m, states, set, &closure);

        // Called before the second round of checks, so that a change made to the archive while it
        // runs is still caught. An empty function is allowed.
        if (beforeWriting) beforeWriting();
        if (readVerifiedFile(manifestPath, kRecoveryManifestMaxBytes) != manifestBytes || !(fileIdentity(src) == first) ||
            !(fileIdentity(clonePath) == cloneId))
            rrEchec("Archive remplacée avant restitution");
        checkNoCompanionFiles(source);
        checkNoCompanionFiles(clonePath);
        // The writes below use the bytes held in memory; this confirms that the files on disk
        // still agree with them.
        for (const json& e : closure.resources) {
            if (resources::readRelative(set, e.at("file").get<std::string>(), kRecoveryResourceMaxBytes).bytes !=
                closure.files.at(e.at("key").get<std::string>()))
                rrEchec("Ressource externe remplacée avant restitution");
        }
        for (const auto& [id, bytes] : lookBytes) {
            if (resources::readRelative(set, fs::path("look-resources") / lookResourceFileName(id),
                                        kRecoveryResourceMaxBytes)
                    .bytes != bytes)
                rrEchec("Look remplacé avant restitution");
        }

        // mkdir fails if the path has appeared since the lstat above. chmod follows because the
        // umask can remove bits from the mode: with umask 0277, 0700 would become 0500.
        if (::mkdir(dest.c_str(), 0700) != 0 || ::chmod(dest.c_str(), 0700) != 0)
            rrEchec("Création exclusive de l'ensemble restauré impossible");
        // Taken right after creation, then compared before the writes that follow, so that they
        // stop if another folder takes this path.
        DirectoryIdentity destId;
        if (!directoryIdentity(dest, &destId)) rrEchec("Identité du dossier restauré non confirmée");
        for (const char* sub : {"look-resources", "external-resources"}) {
            const fs::path p = dest / sub;
            if (!sameDirectory(dest, destId) || ::mkdir(p.c_str(), 0700) != 0 || ::chmod(p.c_str(), 0700) != 0)
                rrEchec("Création exclusive du magasin restauré impossible");
        }
        for (const auto& [id, bytes] : lookBytes) {
            // Ends with a null result and an empty error text, so a caller must test the pointer
            // and not the message.
            if (!sameDirectory(dest, destId)) throw RrFin{};
            rrEcrire(dest / "look-resources" / lookResourceFileName(id), bytes);
        }
        for (const json& e : closure.resources) {
            if (!sameDirectory(dest, destId)) throw RrFin{};
            rrEcrire(dest / e.at("file").get<std::string>(), closure.files.at(e.at("key").get<std::string>()));
        }
        rrSync(dest / "look-resources");
        rrSync(dest / "external-resources");

        checkNoCompanionFiles(source);
        checkNoCompanionFiles(clonePath);
        if (!sameDirectory(dest, destId) || !(fileIdentity(src) == first) || !(fileIdentity(clonePath) == cloneId) ||
            readVerifiedFile(manifestPath, kRecoveryManifestMaxBytes) != manifestBytes)
            rrEchec("Archive modifiée avant copie de la connexion validée");
        const fs::path newCatalog = dest / "catalogue.vtcat";
        std::string copyError;
        // Copied through the connection that was validated, not from the source file, so the new
        // catalogue holds the content checked above.
        if (!clone->copyValidatedSnapshotToNewFile(newCatalog.string(), &copyError)) {
            if (error) *error = copyError;
            return nullptr;
        }
        checkNoCompanionFiles(newCatalog);
        if (!(fileIdentity(clonePath) == cloneId) || !sameDirectory(dest, destId))
            rrEchec("Snapshot ou destination modifié pendant restitution");
        // Hashed before the catalogue is opened for import below, so the recorded value describes
        // the file as first written.
        const FileIdentity newId = fileIdentity(newCatalog);
        clone.reset();

        const json binding = {{"archiveDatabaseSha256", first.sha256},
                              {"archiveManifestSha256", resources::sha256(manifestBytes)},
                              {"archiveProof", m},
                              {"complete", true},
                              {"databaseLogicalSha256", logical},
                              {"externalResources", closure.resources},
                              {"format", "ardelune-resource-context-v1"},
                              {"initialCatalogueSha256", newId.sha256},
                              {"occurrences", closure.occurrences},
                              {"sourceOriginalRoot", m.value("sourceOriginalRoot", std::string())}};
        // Serialised once: the same bytes are written here and hashed into COMPLETE, which ties
        // the marker to this binding.
        const std::string bindingBytes = recoveryManifestText(binding);
        rrEcrire(dest / "ressources-liaison.json", bindingBytes);
        rrSync(dest);
        const json complete = {{"format", "ardelune-resource-context-complete-v1"},
                               {"initialCatalogueSha256", newId.sha256},
                               {"manifestSha256", resources::sha256(bindingBytes)}};
        if (!sameDirectory(dest, destId)) throw RrFin{};
        // Written after the looks, resources, catalogue and binding have been written and their
        // folders synced, so its presence tells that the earlier steps were finished. The strict
        // handler throws on invalid UTF-8.
        rrEcrire(dest / "COMPLETE", complete.dump(-1, ' ', false, json::error_handler_t::strict));
        rrSync(dest);
        // The new folder is itself an entry of its parent, which therefore needs its own sync.
        rrSync(dest.parent_path());

        std::string openError;
        auto restored = Catalog::openExistingForImport(newCatalog.string(), true, &openError, false);
        // The set is already complete on disk here, so a failure to open it returns null but
        // leaves a finished set behind.
        if (!restored && error) *error = openError;
        return restored;
    } catch (const RrFin&) {
        if (error) error->clear();
        return nullptr;
    } catch (const std::exception& e) {
        setRecoveryError(error, e.what());
        return nullptr;
    }
}

}  // namespace vantorel::lrcat
