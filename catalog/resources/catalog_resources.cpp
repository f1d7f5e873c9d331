// Opening a recovery set, change tracking, verified reads and the cache of
// decoded resources. The lookups live in catalog_resources_lookups.cpp.

#include "catalog/resources/catalog_resources.h"

#include <set>
#include <stdexcept>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "catalog/resources/catalog_resources_internal.h"
#include "engine/model/json_bounds.h"

namespace vantorel::resources {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kBindSetIrregular = "Ensemble restauré absent ou irrégulier";
constexpr const char* kBindIncoherent = "Contexte restauré incomplet ou incohérent";
constexpr const char* kBindBadTable = "Table de ressources restaurées invalide";

// Maps the place of a value in the develop settings to the kind of resource it names. The three
// depth pointers share one kind, so the same value under two of them must lead to the same entry.
// Null means an unknown pointer, which makes openForCatalog refuse the set.
const char* bindKindOfPointer(const std::string& pointer) {
    if (pointer == "/filmSim/clut") return "clut";
    if (pointer == "/flouObjectif/carte" || pointer == "/atmosphere/carte" ||
        pointer == "/lumiereProfondeur/carte")
        return "depth";
    return nullptr;
}

[[noreturn]] void bindRefuse(const char* message) { throw std::runtime_error(message); }

}  // namespace

// The loop ends on an empty parent for a relative path, or on a parent equal to the path itself at
// the root directory. For "/a/x.ar-recovery/catalogue.vtcat" the second round returns
// "/a/x.ar-recovery".
fs::path findRecoverySet(const fs::path& path) {
    fs::path at = path;
    for (;;) {
        if (at.extension() == kRecoverySetExtension) return at;
        const fs::path parent = at.parent_path();
        if (parent.empty() || parent == at) return {};
        at = parent;
    }
}

// Each refusal inside the try is thrown and becomes a null result with a text in error. A plain
// null return without error is kept for paths outside a recovery set, so callers can tell an
// ordinary catalogue from a refused one.
std::shared_ptr<const CatalogResources> CatalogResources::openForCatalog(std::string* catalogPath,
                                                                         std::string* error) {
    if (error) error->clear();
    if (!catalogPath) return nullptr;
    try {
        std::error_code ec;
        const fs::path given = fs::absolute(fs::path(*catalogPath), ec);
        if (ec) {
            // A path that cannot be resolved is an error only if its text lies in a recovery set;
            // otherwise it counts as an ordinary catalogue.
            if (findRecoverySet(fs::path(*catalogPath).lexically_normal()).empty()) return nullptr;
            bindRefuse(kBindSetIrregular);
        }
        const fs::path p = given.lexically_normal();
        const fs::path c = fs::weakly_canonical(p, ec);
        if (ec) {
            if (findRecoverySet(p).empty()) return nullptr;
            bindRefuse(kBindSetIrregular);
        }
        // The resolved path is searched first. A link that bears the extension but leads to a
        // folder without it is found only in the lexical path, and is then resolved too, so that s
        // can be compared with c below.
        fs::path s = findRecoverySet(c);
        if (s.empty()) {
            const fs::path lexical = findRecoverySet(p);
            if (!lexical.empty()) {
                s = fs::weakly_canonical(lexical, ec);
                if (ec) bindRefuse(kBindSetIrregular);
            }
        }
        if (s.empty()) return nullptr;

        struct ::stat st {};
        // weakly_canonical accepts paths that do not exist, so the presence of the folder is
        // checked here. lstat does not follow a link, so s itself has to be a directory.
        if (::lstat(s.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) bindRefuse(kBindSetIrregular);
        if (c != s && c != s / kSetCatalogue) bindRefuse("Nom de catalogue restauré non reconnu");

        const StableFile b = readRelative(s, kSetBinding, kBindingMaxBytes);
        const StableFile k = readRelative(s, kSetComplete, kCompleteMaxBytes);
        const json marker = json::parse(k.bytes);
        const json binding = json::parse(b.bytes);
        if (!engine::jsonProfondeurAuPlus(marker) || !engine::jsonProfondeurAuPlus(binding))
            bindRefuse("Contexte restauré trop imbriqué");

        // The marker holds the digest of the binding file, so a binding changed without its marker
        // is refused. A missing member makes at() throw, which ends in the same catch.
        if (binding.at("format") != "ardelune-resource-context-v1" ||
            marker.at("format") != "ardelune-resource-context-complete-v1" ||
            marker.at("manifestSha256") != b.sha256 || binding.at("complete") != true)
            bindRefuse(kBindIncoherent);

        // The constructor is private and out of reach for std::make_shared. The object is filled
        // through this non-const pointer and becomes const for callers on return.
        std::shared_ptr<CatalogResources> r(new CatalogResources());
        r->root = fs::canonical(s).string();
        if (binding.contains("sourceOriginalRoot"))
            r->sourceOriginalRoot = binding.at("sourceOriginalRoot").get<std::string>();
        if (!r->sourceOriginalRoot.empty()) {
            const fs::path original(r->sourceOriginalRoot);
            // The texts are compared, not the paths: path equality works by component and would
            // accept a doubled separator. "/photos/../x" is refused because its normal form is
            // "/x".
            if (!original.has_root_directory() ||
                original.native() != original.lexically_normal().native())
                bindRefuse(kProvenanceUnproven);
        }
        r->manifestSha256 = b.sha256;
        r->completeSha256 = k.sha256;
        const fs::path root(r->root);
        r->observe(root / kSetBinding, b);
        r->observe(root / kSetComplete, k);

        for (const json& e : binding.at("externalResources").get_ref<const json::array_t&>()) {
            Entry entry;
            entry.type = e.at("type").get<std::string>();
            entry.sha256 = e.at("sha256").get<std::string>();
            entry.file = e.at("file").get<std::string>();
            // A floating value is range-checked before it becomes an integer.
            const json& bytes = e.at("bytes");
            if (bytes.is_number_float() && !engine::jsonEntierDans(bytes, 0, int64_t(kResourceMaxBytes)))
                bindRefuse(kBindBadTable);
            // A negative integer wraps to a huge unsigned value, -1 to 2^64 - 1, and is then
            // refused by the size limit below.
            entry.bytes = bytes.get<uint64_t>();
            const std::string key = e.at("key").get<std::string>();
            // Key and file name must both follow from type and digest, so the binding cannot pair
            // a digest with a freely chosen file. A second entry with the same key is refused as
            // well.
            if ((entry.type != "clut" && entry.type != "depth") || entry.sha256.size() != 64 ||
                key != entry.type + ":" + entry.sha256 || !isSafeRelativePath(entry.file) ||
                entry.file != "external-resources/" + entry.type + "-" + entry.sha256 + ".png" ||
                entry.bytes > kResourceMaxBytes || r->entries.count(key) != 0)
                bindRefuse(kBindBadTable);
            r->entries.emplace(key, std::move(entry));
        }

        std::set<std::string> referenced;
        for (const json& o : binding.at("occurrences").get_ref<const json::array_t&>()) {
            const std::string key = o.at("key").get<std::string>();
            const std::string value = o.at("value").get<std::string>();
            const std::string pointer = o.at("pointer").get<std::string>();
            const auto found = r->entries.find(key);
            if (found == r->entries.end()) bindRefuse("Occurrence restaurée sans contenu");
            const char* kind = bindKindOfPointer(pointer);
            if (!kind) bindRefuse("Pointeur restauré inconnu");
            if (found->second.type != kind) bindRefuse("Type de contenu restauré différent");
            // emplace leaves an existing resolution in place. The same kind and value may occur
            // again, but only with the same entry key; otherwise one value would stand for two
            // contents.
            const auto [at, inserted] = r->resolutions.emplace(std::string(kind) + ":" + value, key);
            if (!inserted && at->second != key) bindRefuse("Résolutions restaurées contradictoires");
            referenced.insert(key);
            // Depth maps are tied to photos, so each occurrence also adds an owner under its
            // value. committedOwnerSha256 and protectsDepth search these lists later.
            if (found->second.type == "depth") {
                const json& owner = o.at("owner");
                Owner w;
                const json& photoId = owner.at("photoId");
                if (photoId.is_number_float() && !engine::jsonEntierDans(photoId, INT64_MIN, INT64_MAX))
                    bindRefuse(kBindIncoherent);
                w.photoId = photoId.get<int64_t>();
                w.sha256 = owner.at("sha256").get<std::string>();
                r->owners[value].push_back(std::move(w));
            }
        }
        // Each referenced key was found in entries above, so equal counts mean that no entry is
        // left without an occurrence.
        if (referenced.size() != r->entries.size()) bindRefuse("Contenu restauré sans occurrence");

        for (const json& proof : binding.at("archiveProof").at("resources").get_ref<const json::array_t&>()) {
            const std::string id = proof.at("id").get<std::string>();
            r->lookProofs[id] = proof.at("sha256").get<std::string>();
            // Full digest ids have 76 characters, 12 of prefix and 64 of digest. Their files are
            // read now, so a missing one refuses the set and generation() watches them from the
            // start. Digests are compared later, in validateAllContents and observeLook.
            if (id.rfind(kLookIdPrefix, 0) == 0 && id.size() == kLookIdLength) {
                const fs::path file = lookFileOfDigestId(root, id);
                r->observe(file, readStable(file, kResourceMaxBytes));
            }
        }

        requireNoLinks(root, kSetCatalogue);
        *catalogPath = (root / kSetCatalogue).string();
        return r;
    } catch (const std::exception& ex) {
        // JSON and filesystem errors arrive here too, as they derive from std::exception. The
        // caller's path is still unchanged, since it is assigned just before the successful
        // return.
        if (error) *error = diagnostic(ex.what());
        return nullptr;
    }
}

// The caller must hold mutex_, which is not recursive, so this method must not lock it. Clearing
// issuedCluts_ and depthSeals_ makes ownsClut and ownsDepth deny resources handed out before the
// change.
void CatalogResources::invalidateLocked() const {
    ++generationCounter_;
    decoded_.clear();
    recentKeys_.clear();
    issuedCluts_.clear();
    depthSeals_.clear();
}

void CatalogResources::observe(const fs::path& path, const StableFile& file) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first identity recorded for a path is no change and leaves the counter alone. That lets
    // depth() observe a photo for the first time without spoiling its own lookup.
    const auto [at, inserted] = observedIdentities_.emplace(path.string(), file.identity);
    if (inserted || at->second == file.identity) return;
    at->second = file.identity;
    invalidateLocked();
}

uint64_t CatalogResources::generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [path, identity] : observedIdentities_) {
        struct ::stat st {};
        // A file that vanished or is no longer regular gets the identity "absent", so its loss
        // counts once and its return counts again. With the counter at 4, two replaced files give
        // 6, and a further call without changes still gives 6.
        std::string now = "absent";
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) now = stableIdentity(st);
        if (now != identity) {
            identity = std::move(now);
            invalidateLocked();
        }
    }
    return generationCounter_;
}

std::string CatalogResources::checkedBytes(const Entry& entry) const {
    const fs::path root(this->root);
    StableFile f = readRelative(root, entry.file, kResourceMaxBytes);
    // The identity is recorded before the digest is compared, so an altered file invalidates the
    // caches even though this call throws.
    observe(root / entry.file, f);
    if (f.sha256 != entry.sha256 || f.bytes.size() != entry.bytes)
        throw std::runtime_error("Ressource restaurée absente ou altérée");
    // A member of a local object is not moved implicitly; without std::move the bytes would be
    // copied.
    return std::move(f.bytes);
}

void CatalogResources::retain(const std::string& entryKey, Cached cached) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cached.clut) {
        // These weak references outlive the two-place cache, so ownsClut still knows a table that
        // was evicted but is in use elsewhere. This must come before cached is moved from below.
        auto& issued = issuedCluts_[entryKey];
        std::erase_if(issued, [](const std::weak_ptr<const engine::Clut3D>& w) { return w.expired(); });
        issued.emplace_back(cached.clut);
    }
    decoded_[entryKey] = std::move(cached);
    // Removing the key first keeps it in the list once. After retaining A, B and C the list is C,
    // B and the decoded A is dropped; callers holding A keep it alive.
    std::erase(recentKeys_, entryKey);
    recentKeys_.insert(recentKeys_.begin(), entryKey);
    while (recentKeys_.size() > 2) {
        decoded_.erase(recentKeys_.back());
        recentKeys_.pop_back();
    }
}

bool CatalogResources::validateMetadata(std::string* error) const {
    try {
        const fs::path root(this->root);
        const StableFile b = readStable(root / kSetBinding, kBindingMaxBytes);
        observe(root / kSetBinding, b);
        const StableFile k = readStable(root / kSetComplete, kCompleteMaxBytes);
        observe(root / kSetComplete, k);
        const json marker = json::parse(k.bytes);
        if (!engine::jsonProfondeurAuPlus(marker)) throw std::runtime_error("Contexte restauré trop imbriqué");
        // The digests are compared with those kept from opening, not only with each other, so a
        // binding and marker replaced together as a matching pair are refused too.
        if (b.sha256 != manifestSha256 || k.sha256 != completeSha256 ||
            marker.at("manifestSha256") != manifestSha256)
            throw std::runtime_error("Contexte restauré absent ou altéré");
        return true;
    } catch (const std::exception& ex) {
        if (error) *error = diagnostic(ex.what());
        return false;
    }
}

bool CatalogResources::validateAllContents(std::string* error) const {
    if (!validateMetadata(error)) return false;
    try {
        // The bytes are discarded; the call matters for the exception it throws when a file's size
        // or digest differs.
        for (const auto& [key, entry] : entries) checkedBytes(entry);
        const fs::path root(this->root);
        for (const auto& [id, digest] : lookProofs) {
            fs::path file;
            if (id.rfind(kLookIdPrefix, 0) == 0) file = lookFileOfDigestId(root, id);
            else if (id == "ardelune") file = root / kLookFolder / "builtin-ardelune.json";
            else if (id == "ardelune-rgb") file = root / kLookFolder / "builtin-ardelune-rgb.json";
            else throw std::runtime_error(kLookIdentityDiffers);  // no file can prove it
            const StableFile f = readStable(file, kResourceMaxBytes);
            observe(file, f);
            if (f.sha256 != digest) throw std::runtime_error(kLookIdentityDiffers);
        }
        return true;
    } catch (const std::exception& ex) {
        if (error) *error = diagnostic(ex.what());
        return false;
    }
}

std::vector<std::string> CatalogResources::watchedFiles() const {
    const fs::path root(this->root);
    std::vector<std::string> out;
    for (const auto& [key, entry] : entries) out.push_back((root / entry.file).string());
    out.push_back((root / "external-resources").string());
    out.push_back((root / kLookFolder).string());
    out.push_back((root / kSetBinding).string());
    out.push_back((root / kSetComplete).string());
    // Only the observed paths change after opening, so the lock is taken just for them.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [path, identity] : observedIdentities_) out.push_back(path);
    return out;
}

}  // namespace vantorel::resources
