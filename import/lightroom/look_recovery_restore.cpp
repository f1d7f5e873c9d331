// The in-place restore of a version 2 recovery set.
#include <atomic>
#include <cerrno>
#include <utility>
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

std::atomic<uint64_t> gCompteurRestaurationV2{0};

[[noreturn]] void rlEchec(const char* message) { throw std::runtime_error(message); }

// Must give the same sorted array as the one written into the manifest, since the two are compared
// as JSON.
json rlTrie(const std::set<std::string>& ids) { return json(std::vector<std::string>(ids.begin(), ids.end())); }

// What the snapshot's develop states give: their manifest entries, their
// references and the outside references kept as they stand.
struct RlEtatsSnapshot {
    // Starts as an array so that a snapshot without states equals the manifest's []; a null value
    // would not.
    json entries = json::array();
    std::set<std::string> references;
    std::vector<std::string> outside;
};

// Applies the version 2 rules, with no closure and outside references listed, exactly as the set
// was gathered. The connection closes on return.
RlEtatsSnapshot rlLireEtats(const fs::path& clonePath) {
    std::string openError;
    std::unique_ptr<Catalog> lecteur = Catalog::openReadOnly(clonePath.string(), &openError);
    if (!lecteur) throw std::runtime_error(openError);
    std::string statesError;
    const auto states = lecteur->developStatesForImport(&statesError);
    if (!statesError.empty()) throw std::runtime_error(statesError);
    RlEtatsSnapshot r;
    r.references = collectStateReferences(states, &r.entries, false, &r.outside);
    return r;
}

}  // namespace

// Checks the manifest and resources, then a private copy of the archive, then publishes the looks,
// and restores from the copy at the very end. A failure before that last call leaves the catalogue
// unchanged, but looks published by then remain in the store.
bool restoreLookRecovery(Catalog& catalog, const std::string& path, const looks::ProfilLookStore& store,
                         std::string* error, const std::function<void()>& beforePublication) {
    try {
        const fs::path db(path);
        const fs::path set = db.parent_path().empty() ? fs::path(".") : db.parent_path();
        const fs::path manifestPath = set / "look-manifeste.json";

        // The identity that proves the digest is also the one every later
        // check compares with: the archive may not change from here on. It
        // is taken while the manifest is read; the manifest's failures come first.
        std::string manifestBytes;
        json m;
        FileIdentity first;
        lrCoteACote(
            [&] {
                // The raw bytes are kept because the manifest is read again twice below and must
                // be identical byte for byte.
                manifestBytes = readVerifiedFile(manifestPath, kRecoveryManifestMaxBytes);
                m = parseRecoveryJson(manifestBytes);
            },
            [&] { first = fileIdentity(db); });
        // A missing member makes at() throw, and "complete" must be the boolean true, not 1. The
        // recorded file name has to match as well, so an archive renamed after its completion is
        // refused.
        if (m.at("format") != "ardelune-look-recovery-v2" || m.at("complete") != true ||
            m.at("database") != db.filename().string() || m.at("databaseSha256") != first.sha256)
            rlEchec("Archive ou manifeste de récupération incohérent");

        std::set<std::string> resourceIds;
        std::map<std::string, looks::ProfilLookDonnees> kept;
        for (const json& e : m.at("resources")) {
            const std::string id = e.at("id").get<std::string>();
            const std::string file = e.at("file").get<std::string>();
            // The file name must be the one derived from the id, and this is settled before it is
            // joined to a path. A second entry for the same id is refused.
            if ((!isBuiltinLookId(id) && !looks::ProfilLookStore::estId(id)) || file != lookResourceFileName(id) ||
                !resourceIds.insert(id).second)
                rlEchec("Référence de ressource d'archive invalide");
            const std::string bytes = readVerifiedFile(set / "look-resources" / file, kRecoveryResourceMaxBytes);
            if (e.at("sha256") != resources::sha256(bytes)) rlEchec("Empreinte d'une ressource d'archive différente");
            looks::ProfilLookDonnees look;
            std::string readError;
            if (!looks::lireJson(bytes, &look, &readError)) throw std::runtime_error(readError);
            if (isBuiltinLookId(id)) {
                // States name a built-in look by id alone and it is not published to the store. If
                // the program's text now differs from the archived one, the restored photos would
                // use another look, so the restore stops.
                if (bytes != builtinLookJson(id)) rlEchec("Profil livré différent de l'archive, restauration refusée");
            } else {
                // The id is recomputed from the parsed look; a matching sha256 only shows that the
                // file agrees with the manifest.
                if (looks::ProfilLookStore::identifiant(look) != id)
                    rlEchec("Identité d'une ressource d'archive différente");
                kept.emplace(id, std::move(look));
            }
        }

        checkNoCompanionFiles(path);
        // The private copy goes with the restore, whatever its outcome.
        PrivateWorkFolder work("ardelune-restore-snapshot-", gCompteurRestaurationV2,
                               "Création du snapshot privé de restauration impossible",
                               "Protection du snapshot privé de restauration impossible");
        const fs::path clonePath = work.path() / "snapshot.vtcat";
        const auto [archiveAgain, cloneId] =
            copyWithIdentities(db, clonePath, "Clone exclusif du snapshot de restauration impossible",
                               "Archive modifiée pendant la constitution du snapshot");
        checkNoCompanionFiles(path);
        checkNoCompanionFiles(clonePath);
        // The archive must still have its first identity. The clone is another file, so only its
        // digest is compared with the archive's; its own identity is kept for the checks that
        // follow.
        if (!(archiveAgain == first) || cloneId.sha256 != first.sha256 || m.at("databaseSha256") != cloneId.sha256)
            rlEchec("Archive modifiée pendant la constitution du snapshot");

        std::string openError;
        std::unique_ptr<Catalog> clone = Catalog::openReadOnly(clonePath.string(), &openError);
        if (!clone) throw std::runtime_error(openError);
        // The states are read on a connection of their own while this one
        // checks the integrity; a failed check is reported first.
        RlEtatsSnapshot etats;
        // The first side uses the connection opened above and the second writes only etats. The
        // schema version must equal that of the open catalogue, so a set from another schema is
        // not restored.
        lrCoteACote(
            [&] {
                if (!clone->checkIntegrity() || clone->schemaVersion() != catalog.schemaVersion())
                    rlEchec("Intégrité ou schéma du snapshot de restauration invalide");
            },
            [&] { etats = rlLireEtats(clonePath); });
        const std::set<std::string>& cloneRefs = etats.references;
        std::vector<std::string>& outside = etats.outside;  // references to outside files come back as they stand
        // The entries must match in order as well as in content, since JSON arrays compare element
        // by element.
        if (m.at("states") != etats.entries || m.at("beforeReferences") != rlTrie(cloneRefs))
            rlEchec("Fermeture des états restaurables différente du manifeste");

        std::set<std::string> incomingUnion;
        std::set<int64_t> incomingIds;
        for (const json& s : m.at("incomingStates")) {
            // is_object comes first because value() throws on anything else. An absent scope
            // yields null, which differs from "incoming", and the integer test keeps get from
            // truncating a number such as 1.5.
            if (!s.is_object() || s.value("scope", json()) != "incoming" || !s.contains("id") ||
                !s.at("id").is_number_integer() || s.at("id").get<int64_t>() < 0 || !s.contains("json") ||
                !s.at("json").is_string())
                rlEchec("État entrant d'archive invalide");
            if (!incomingIds.insert(s.at("id").get<int64_t>()).second) rlEchec("État entrant d'archive dupliqué");
            const std::string text = s.at("json").get<std::string>();
            std::set<std::string> own;
            // The references are walked again from the archived text, so the manifest's own list
            // is checked and not relied upon.
            collectLookReferences(parseRecoveryJson(text), own, "", false, &outside);
            if (s.value("paramsSha256", json()) != looks::sha256LookBytes(text) ||
                s.value("references", json()) != rlTrie(own))
                rlEchec("Références d'état entrant incohérentes");
            incomingUnion.insert(own.begin(), own.end());
        }
        if (m.at("incomingReferences") != rlTrie(incomingUnion)) rlEchec("Fermeture entrante différente du manifeste");
        std::set<std::string> all = cloneRefs;
        all.insert(incomingUnion.begin(), incomingUnion.end());
        // Equality works both ways: with states naming A and B, a resource list of A alone fails,
        // and so does A, B and C.
        if (resourceIds != all) rlEchec("Union des ressources de récupération incohérente");
        // A second pass over the resources, because the two reference sets are known only now. An
        // absent flag reads as null and is refused, even where false would be right.
        for (const json& e : m.at("resources")) {
            const std::string id = e.at("id").get<std::string>();
            if (e.value("before", json()) != json(cloneRefs.count(id) > 0) ||
                e.value("incoming", json()) != json(incomingUnion.count(id) > 0))
                rlEchec("Indicateurs de ressource de récupération incohérents");
        }

        // A look already in the store must load, and one that is absent will be published below.
        // Checking them all first means an unreadable store file is found before anything is
        // published. The 12 characters cut off are the "look-sha256:" prefix.
        for (const auto& [id, look] : kept) {
            const fs::path file = store.racine() / (id.substr(12) + ".json");
            struct ::stat st {};
            if (::lstat(file.c_str(), &st) != 0) {
                if (errno != ENOENT) rlEchec("Contrôle du magasin de restauration impossible");
                continue;
            }
            std::string storeError;
            if (!store.charger(id, &storeError)) throw std::runtime_error(storeError);
        }

        if (beforePublication) beforePublication();
        // Identities are taken after the callback, so a change made while it ran is noticed before
        // the store is touched.
        const auto avantPublication = fileIdentities(db, clonePath);
        if (readVerifiedFile(manifestPath, kRecoveryManifestMaxBytes) != manifestBytes || !(avantPublication.first == first) ||
            !(avantPublication.second == cloneId))
            rlEchec("Archive modifiée avant publication des ressources");
        checkNoCompanionFiles(path);
        checkNoCompanionFiles(clonePath);

        for (const auto& [id, look] : kept) {
            std::string published, storeError;
            if (!store.publier(look, &published, &storeError)) throw std::runtime_error(storeError);
            // The store must return the id the states refer to. This path returns false with an
            // emptied error text, and earlier looks of the loop stay published.
            if (published != id) {
                if (error) error->clear();
                return false;
            }
        }

        // The same checks are repeated because publishing took time; they are the last ones before
        // the catalogue itself changes.
        const auto avantRestauration = fileIdentities(db, clonePath);
        if (readVerifiedFile(manifestPath, kRecoveryManifestMaxBytes) != manifestBytes || !(avantRestauration.first == first))
            rlEchec("Archive modifiée pendant la préparation de restauration");
        checkNoCompanionFiles(path);
        checkNoCompanionFiles(clonePath);
        if (!(avantRestauration.second == cloneId)) rlEchec("Snapshot privé modifié avant restauration");

        std::string restoreError;
        // The source is the private clone, whose content was checked above, and not the archive
        // file. On success error is left untouched.
        const bool ok = catalog.restoreFromSnapshot(*clone, &restoreError);
        if (!ok && error) *error = restoreError;
        return ok;
    } catch (const std::exception& e) {
        setRecoveryError(error, e.what());
        return false;
    }
}

}  // namespace vantorel::lrcat
