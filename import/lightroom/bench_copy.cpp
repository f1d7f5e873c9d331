/*
 * Clones a catalogue and its WAL/SHM companions into a temporary capture, opens the clone
 * read-only and builds from it a new bench folder with a JSON manifest. The source's identities
 * are recorded first, then compared again after cloning, before the folder is made and once the
 * copy is written. A source with a binding, a session or external references, or a call with
 * options, goes through a recovery snapshot and its restoration; otherwise a single database
 * backup is enough. Helpers fail by throwing, and the entry points turn that into false with a
 * message. Continuing a bench copy reruns the creation on the earlier copy's catalogue.
 */
#include "import/lightroom/bench_copy.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>

#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/resource_files.h"
#include "import/lightroom/look_recovery.h"
#include "import/lightroom/recovery_files.h"

namespace vantorel::lrcat {

namespace fs = std::filesystem;
using json = nlohmann::json;
namespace looks = engine::looks;

namespace {

std::atomic<uint64_t> gCompteurCaptureBanc{0};

constexpr const char* kBcSourceModifiee = "Catalogue source modifié pendant la copie de banc";

// Caught at the end of createExperimentalBenchCopy, which puts the message in *error. Inside
// unchanged() the exception only becomes false, so its message is lost there.
[[noreturn]] void bcEchec(const char* message) { throw std::runtime_error(message); }

// Ends the copy with the callee's message, already in *error.
struct BcFin {};

// True only when lstat says ENOENT. A dangling link, or a path that cannot be examined, counts as
// present, so the callers refuse when in doubt.
bool bcAbsent(const std::string& path) {
    struct ::stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// A rollback journal can hold pages SQLite still needs to undo an unfinished transaction, so the
// database file alone would not be a consistent copy.
void bcJournal(const std::string& source) {
    if (!bcAbsent(source + "-journal")) bcEchec("Journal de rollback source présent ou inaccessible, copie refusée");
}

// Decides whether a develop state needs the portable route. An empty string is the one value that
// counts as no reference: {"filmSim":{"clut":0}} gives true, as does any non-empty path.
bool bcUtiliseExterne(const json& doc) {
    static const std::pair<const char*, const char*> pointeurs[] = {
        {"filmSim", "clut"}, {"flouObjectif", "carte"}, {"lumiereProfondeur", "carte"}, {"atmosphere", "carte"}};
    if (!doc.is_object()) return false;
    for (const auto& [g, m] : pointeurs) {
        const auto it = doc.find(g);
        if (it == doc.end() || !it->is_object() || !it->contains(m)) continue;
        const json& v = it->at(m);
        if (!v.is_string() || !v.get<std::string>().empty()) return true;
    }
    return false;
}

// Searches every depth for a look held in a store. {"a":[{"profilLook":{"id":"look-sha256:ab"}}]}
// goes object, array, object and gives true; an id with another prefix does not match, but its
// object is still searched.
bool bcLookDuMagasin(const json& v) {
    if (v.is_array()) {
        for (const json& e : v)
            if (bcLookDuMagasin(e)) return true;
    } else if (v.is_object()) {
        for (const auto& [k, m] : v.items()) {
            if (k == "profilLook" && m.is_object() && m.contains("id") && m.at("id").is_string() &&
                m.at("id").get<std::string>().rfind("look-sha256:", 0) == 0)
                return true;
            if (bcLookDuMagasin(m)) return true;
        }
    }
    return false;
}

// mkdir fails on anything already at the path, which keeps the folder exclusive. The umask can
// remove bits from mkdir's mode, so chmod sets 0700 exactly.
void bcDossierPrive(const fs::path& p, const char* message) {
    if (::mkdir(p.c_str(), 0700) != 0 || ::chmod(p.c_str(), 0700) != 0) bcEchec(message);
}

// A catalogue without a binding ends the copy here, unlike the source, which may have none. BcFin
// carries no text because *error is filled before the throw.
std::string bcEmpreinteLiaison(const fs::path& catalogue, std::string* error) {
    std::string chemin = catalogue.string(), m;
    const auto r = resources::CatalogResources::openForCatalog(&chemin, &m);
    if (!r) {
        if (error) *error = m;
        throw BcFin{};
    }
    return r->manifestSha256;
}

}  // namespace

bool createExperimentalBenchCopy(const std::string& sourcePath, const std::string& benchFolder,
                                 looks::ContexteBancRgb* out, std::string* error,
                                 const ExperimentalBenchCopyOptions* options) {
    if (error) error->clear();
    try {
        std::string bindingPath = sourcePath, bindingError;
        const auto sourceBinding = resources::CatalogResources::openForCatalog(&bindingPath, &bindingError);
        // A null binding with no message means the source simply has none, and the copy goes on;
        // only a message stops it.
        if (!bindingError.empty()) bcEchec(bindingError.c_str());

        // Links are resolved first because the journal, WAL and SHM names are made by adding a
        // suffix to this path and must sit beside the real file.
        const std::string source = fs::canonical(sourcePath).string();
        bcJournal(source);
        const FileIdentity sourceId = fileIdentity(source);
        const fs::path benchAsked = fs::absolute(benchFolder).lexically_normal();
        if (!bcAbsent(benchAsked.string())) bcEchec("Le dossier de banc doit être neuf et exclusif");

        // An empty value records that the companion was absent at the start, and unchanged() then
        // requires it to stay absent.
        std::map<std::string, std::optional<FileIdentity>> companions;
        for (const char* suffix : {"-wal", "-shm"}) {
            const std::string p = source + suffix;
            struct ::stat st {};
            if (::lstat(p.c_str(), &st) == 0) companions[suffix] = fileIdentity(p);
            else if (errno == ENOENT) companions[suffix] = std::nullopt;
            else bcEchec("Contrôle WAL/SHM impossible");
        }
        // Compares the source and its companions with the identities taken at the start. The
        // journal is looked for before and after, so one that appears during the comparison is
        // noticed too.
        const auto unchanged = [&] {
            try {
                bcJournal(source);
                if (!(fileIdentity(source) == sourceId)) return false;
                for (const auto& [suffix, id] : companions) {
                    const std::string p = source + suffix;
                    if (id ? !(fileIdentity(p) == *id) : !bcAbsent(p)) return false;
                }
                bcJournal(source);
                return true;
            } catch (const std::runtime_error&) {
                return false;
            }
        };

        // The capture is removed when the copy ends, whatever its outcome.
        PrivateWorkFolder capture("ardelune-bench-capture-", gCompteurCaptureBanc,
                                  "Dossier privé de restitution impossible", "Protection du banc impossible");
        const fs::path clone = capture.path() / "source.vtcat";
        bcJournal(source);
        // The copies' digests are those of the bytes they wrote.
        constexpr const char* kCloneBanc = "Clone exclusif du catalogue de banc impossible";
        // Ties the clone to the identity recorded earlier: a source rewritten between that reading
        // and this copy gives another digest and is refused.
        if (copyWithIdentities(source, clone, kCloneBanc, kCloneBanc).second.sha256 != sourceId.sha256)
            bcEchec(kCloneBanc);
        for (const auto& [suffix, id] : companions) {  // "-shm" before "-wal"
            if (!id) continue;
            constexpr const char* kCloneCompagnon = "Clone exclusif WAL/SHM impossible";
            // SQLite looks for companions by the database's own name, hence source.vtcat-wal
            // beside source.vtcat. Without the WAL, commits not yet moved into the main file would
            // be missing from the clone.
            const fs::path c = clone.string() + suffix;
            if (copyWithIdentities(source + suffix, c, kCloneCompagnon, kCloneCompagnon).second.sha256 != id->sha256)
                bcEchec(kCloneCompagnon);
        }
        // Runs before the checks below, so a change to the source made during the callback is
        // still detected.
        if (options && options->afterClone) options->afterClone();
        // Called separately from unchanged() so that a journal is reported with its own message
        // instead of the general one.
        bcJournal(source);
        if (!unchanged()) bcEchec(kBcSourceModifiee);

        std::string openError;
        std::unique_ptr<Catalog> copy = Catalog::openReadOnlyCopyForRecovery(clone.string(), source, &openError);
        if (!copy) {
            if (error) *error = openError;
            return false;
        }
        const auto states = copy->developStatesForImport(&openError);
        if (!openError.empty()) {
            if (error) *error = openError;
            return false;
        }
        bool external = false;
        // Stops parsing at the first state with an external reference; states that cannot hold
        // references are not parsed at all.
        for (const auto& s : states)
            external = external || (!cannotHoldReferences(s.params) && bcUtiliseExterne(parseRecoveryJson(s.params)));

        bool portable = false;
        if (options) {
            // When the caller names an expected binding, the source must have one with the same
            // root and the same manifest digest. With no expectation, nothing is compared.
            if (const auto& expected = options->closure.resources) {
                if (!sourceBinding || sourceBinding->root != expected->root ||
                    sourceBinding->manifestSha256 != expected->manifestSha256)
                    bcEchec("Contexte de ressources restaurées obligatoire");
            }
            // Passing options is enough to make the copy portable, even with all their fields left
            // at their defaults.
            portable = true;
        } else {
            portable = sourceBinding || copy->isSessionMode() || external;
        }
        ResourceClosureOptions closure = options ? options->closure : ResourceClosureOptions{};
        // Up to here this field held the caller's expected binding; from now on it holds the
        // resources of the opened clone, which the recovery calls below use.
        closure.resources = copy->catalogResources();
        closure.sourceOriginalRoot = copy->isSessionMode() ? copy->sessionRootPath()
                                     : sourceBinding      ? sourceBinding->sourceOriginalRoot
                                                          : std::string();
        fs::path storeRoot;
        // The binding's store wins over the caller's, which wins over the default. storeChosen
        // stays false only in the last case.
        const bool storeChosen = sourceBinding || (options && !options->lookStoreRoot.empty());
        if (sourceBinding) storeRoot = fs::path(sourceBinding->root) / "look-resources";
        else if (options && !options->lookStoreRoot.empty()) storeRoot = options->lookStoreRoot;
        else storeRoot = looks::ProfilLookStore::racineParDefaut();
        const looks::ProfilLookStore lookStore(storeRoot);

        if (portable) {
            // With only the default store to draw on, one state naming a look-sha256 id refuses
            // the copy.
            if (!storeChosen) {
                for (const auto& s : states)
                    if (!cannotHoldReferences(s.params) && bcLookDuMagasin(parseRecoveryJson(s.params)))
                        bcEchec("Magasin Look immuable absent ou inaccessible");
            }
            // Validation and the source check come before the bench folder is created, so a
            // refusal up to here leaves nothing at benchFolder.
            if (!validateLookRecovery(states, {}, lookStore, error, {}, nullptr, &closure)) return false;
        }
        if (!unchanged()) bcEchec(kBcSourceModifiee);

        // Settles exclusivity: mkdir fails if the name was taken since the first check. A later
        // failure leaves the folder in place, and a new attempt under that name is then refused.
        if (::mkdir(benchAsked.c_str(), 0700) != 0 || ::chmod(benchAsked.c_str(), 0700) != 0)
            bcEchec("Le dossier de banc doit être neuf et exclusif");
        const fs::path bench = fs::canonical(benchAsked);

        json retained;
        std::vector<Catalog::DevelopState> incomingStates;
        std::map<std::string, looks::ProfilLookDonnees> incomingLooks;
        if (options && !options->archivePath.empty()) {
            const fs::path archive = fs::canonical(options->archivePath);
            const fs::path manifestPath = archive.parent_path() / "look-manifeste.json";
            const std::string manifestBytes = readVerifiedFile(manifestPath, kRecoveryManifestMaxBytes);
            const fs::path retainedSet = bench / "retained.ar-recovery";
            auto restored = restoreResourceRecovery(archive.string(), retainedSet.string(), error);
            if (!restored) return false;
            // The manifest is read before and after the restoration. Identical bytes tie the
            // states and references parsed below to the archive that was just restored.
            if (readVerifiedFile(manifestPath, kRecoveryManifestMaxBytes) != manifestBytes)
                bcEchec("Archive remplacée avant restitution");
            const json m = parseRecoveryJson(manifestBytes);
            for (const json& s : m.at("incomingStates")) {
                Catalog::DevelopState st;
                st.kind = "incoming";
                st.rowId = s.at("id").get<int64_t>();
                st.params = s.at("json").get<std::string>();
                incomingStates.push_back(std::move(st));
            }
            const looks::ProfilLookStore retainedStore(retainedSet / "look-resources");
            for (const json& id : m.at("incomingReferences")) {
                const std::string lookId = id.get<std::string>();
                // Built-in looks are not loaded from the retained store; any other id missing
                // there fails the copy.
                if (isBuiltinLookId(lookId)) continue;
                std::string storeError;
                const auto look = retainedStore.charger(lookId, &storeError);
                if (!look) {
                    if (error) *error = storeError;
                    return false;
                }
                incomingLooks.emplace(lookId, *look);
            }
            const fs::path retainedCatalog = retainedSet / "catalogue.vtcat";
            // The restored set is released before its catalogue is checked for companions and
            // hashed, since an open database may keep such files beside it.
            restored.reset();
            checkNoCompanionFiles(retainedCatalog);
            retained = {{"retainedEnsemble", "retained.ar-recovery"},
                        {"retainedContextSha256", bcEmpreinteLiaison(retainedCatalog, error)},
                        {"retainedDatabaseSha256", fileIdentity(retainedCatalog).sha256},
                        {"retainedArchiveManifestSha256", resources::sha256(manifestBytes)}};
        }

        fs::path benchCatalog;
        std::string contextSha;
        if (portable) {
            // The clone is backed up to archive-current/snapshot.vtcat, completed there with its
            // looks and those carried forward, then restored into ensemble.ar-recovery, whose
            // catalogue becomes the bench catalogue.
            const fs::path current = bench / "archive-current";
            bcDossierPrive(current, "Dossier externe exclusif impossible");
            const fs::path snapshot = current / "snapshot.vtcat";
            if (!copy->backupTo(snapshot.string(), error)) return false;
            const looks::ProfilLookStore publication(bench / "publication-look");
            if (!completeLookRecovery(snapshot.string(), states, incomingLooks, publication, {}, error, incomingStates,
                                      &lookStore, &closure))
                return false;
            auto restored = restoreResourceRecovery(snapshot.string(), (bench / "ensemble.ar-recovery").string(), error);
            if (!restored) return false;
            restored.reset();
            benchCatalog = bench / "ensemble.ar-recovery" / "catalogue.vtcat";
            contextSha = bcEmpreinteLiaison(benchCatalog, error);
        } else {
            benchCatalog = bench / "copie.vtcat";
            if (!copy->backupTo(benchCatalog.string(), error)) return false;
        }
        copy.reset();
        // Last comparison, after all the data is written: the source digest put in the manifest
        // still describes the source at this point.
        if (!unchanged()) bcEchec(kBcSourceModifiee);

        const FileIdentity copyId = fileIdentity(benchCatalog);
        json manifest = {{"format", portable ? "ardelune-rgb-bench-copy-v2" : "ardelune-rgb-bench-copy-v1"},
                         {"source", source},
                         {"sourceSha256", sourceId.sha256},
                         {"sourceDevice", static_cast<uint64_t>(sourceId.device)},
                         {"sourceInode", sourceId.inode},
                         {"copyDevice", static_cast<uint64_t>(copyId.device)},
                         {"copyInode", copyId.inode},
                         {"initialCopySha256", copyId.sha256}};
        if (portable) {
            manifest["catalogue"] = "ensemble.ar-recovery/catalogue.vtcat";
            manifest["magasin"] = "ensemble.ar-recovery/look-resources";
            manifest["resourceContextSha256"] = contextSha;
            // Without a carried archive, retained is a null JSON value and this loop adds nothing.
            for (const auto& [k, v] : retained.items()) manifest[k] = v;
        }
        // Written after everything it describes, so a bench folder without this manifest is an
        // unfinished copy.
        if (!resources::writeExclusive(bench / "copie-manifeste.json", recoveryManifestText(manifest), error)) return false;
        if (!syncFolder(bench, error)) return false;
        // The context is built from the folder alone and verified before it reaches the caller;
        // *out stays untouched on failure.
        const looks::ContexteBancRgb context(bench);
        if (!context.verifier(error)) return false;
        if (out) *out = context;
        return true;
    } catch (const BcFin&) {
        return false;
    } catch (const std::exception& e) {
        setRecoveryError(error, e.what());
        return false;
    }
}

bool continueExperimentalBenchCopy(const looks::ContexteBancRgb& source, const std::string& benchFolder,
                                   const std::string& archivePath, looks::ContexteBancRgb* out, std::string* error) {
    try {
        if (!source.verifier(error)) return false;
        if (!source.portable()) {
            // A plain copy has no recovery set to carry forward.
            setRecoveryError(error, "Copie de banc simple sans ensemble de récupération à poursuivre");
            return false;
        }
        const fs::path archive = fs::canonical(archivePath);
        // Both paths are canonical, so a link cannot hide an archive that lies elsewhere. From
        // /b/one, /b/one/archive-current/snapshot.vtcat gives archive-current/snapshot.vtcat and
        // passes; /b/two/x.vtcat gives ../two/x.vtcat and is refused.
        const fs::path relative = archive.lexically_relative(fs::canonical(source.dossier()));
        bool inside = !relative.empty() && relative.is_relative();
        for (const auto& part : relative) inside = inside && part != "..";
        if (!inside) {
            setRecoveryError(error, "Archive remplacée avant restitution");
            return false;
        }
        ExperimentalBenchCopyOptions options;
        options.archivePath = archive.string();
        return createExperimentalBenchCopy(source.catalogue().string(), benchFolder, out, error, &options);
    } catch (const std::exception& e) {
        setRecoveryError(error, e.what());
        return false;
    }
}

}  // namespace vantorel::lrcat
