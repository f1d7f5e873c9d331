// Lookups of a recovery set's frozen resources: colour tables, depth maps
// sealed to their owning photo, look files and original paths.

#include <stdexcept>

#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/catalog_resources_internal.h"

namespace vantorel::resources {

namespace fs = std::filesystem;

// Resolves in two steps, from "kind:value" to an entry key and from there to the entry. The
// pointer leads into a map fixed at opening, so it stays valid as long as this object. Null means
// the set does not know the value.
const CatalogResources::Entry* CatalogResources::resolve(const std::string& kind,
                                                         const std::string& value) const {
    const auto key = resolutions.find(kind + ":" + value);
    if (key == resolutions.end()) return nullptr;
    const auto entry = entries.find(key->second);
    return entry == entries.end() ? nullptr : &entry->second;
}

std::shared_ptr<const engine::Clut3D> CatalogResources::clut(const std::string& value,
                                                             std::string* error) const {
    try {
        const Entry* entry = resolve("clut", value);
        if (!entry) throw std::runtime_error("CLUT absente de la fermeture restaurée");
        const std::string key = entry->type + ":" + entry->sha256;
        // The file is read and checked even when the table is cached, so the cache saves only the
        // decoding. This call locks mutex_ through observe and therefore has to precede the lock
        // below; a changed identity empties the cache before it is searched.
        const std::string bytes = checkedBytes(*entry);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto cached = decoded_.find(key);
            if (cached != decoded_.end() && cached->second.clut) return cached->second.clut;
        }
        // Decoding runs without the lock, so two threads may decode the same table. The later
        // retain replaces the cached one, but both stay in issuedCluts_ and ownsClut accepts
        // either.
        std::shared_ptr<const engine::Clut3D> table = decodeHald(bytes, error);
        if (!table) return nullptr;
        retain(key, Cached{table, nullptr});
        return table;
    } catch (const std::exception& ex) {
        if (error) *error = diagnostic(ex.what());
        return nullptr;
    }
}

std::shared_ptr<const engine::ops::CarteFlou> CatalogResources::depth(const std::string& value,
                                                                      const std::string& expectedFingerprint,
                                                                      int64_t photoId,
                                                                      const std::string& original,
                                                                      std::string* error) const {
    try {
        // The counter is taken before anything is read. If an observed file changes while the
        // lookup runs, sealDepth sees a different counter and refuses the map.
        const uint64_t g0 = generation();
        const Entry* entry = resolve("depth", value);
        if (!entry) throw std::runtime_error("Carte absente de la fermeture restaurée");
        const std::string ownerSha = committedOwnerSha256(value, photoId);
        const fs::path originalPath(original);
        // The owner digest is empty when the photo is no owner of this value or when its proofs
        // contradict each other; both end the lookup.
        if (ownerSha.empty() || !originalPath.has_root_directory()) throw std::runtime_error(kProvenanceUnproven);

        // The normal form is the key under which observe records the photo. sealDepth and
        // findIssuedDepth look for exactly this text.
        const fs::path normal = originalPath.lexically_normal();
        const StableFile f = fingerprint(normal);
        observe(normal, f);
        if (f.sha256 != ownerSha) throw std::runtime_error(kProvenanceUnproven);

        const std::string bytes = checkedBytes(*entry);
        // An empty expected fingerprint skips this comparison; the digest check in checkedBytes
        // has already been made.
        if (!expectedFingerprint.empty() && fnv64(bytes) != expectedFingerprint)
            throw std::runtime_error("Empreinte de carte restaurée différente");

        const std::string key = entry->type + ":" + entry->sha256;
        std::shared_ptr<const engine::ops::CarteFlou> map;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto cached = decoded_.find(key);
            if (cached != decoded_.end()) map = cached->second.depth;
        }
        if (!map) {
            map = decodeDepth(bytes, error);
            if (!map) return nullptr;
            retain(key, Cached{nullptr, map});
        }
        // A map from the cache is sealed as well, because the seal belongs to the photo and not to
        // the decoded map. Without a seal, findIssuedDepth would not find it for this photo.
        if (!sealDepth(value, photoId, normal.string(), f, map, g0, error)) return nullptr;
        return map;
    } catch (const std::exception& ex) {
        if (error) *error = diagnostic(ex.what());
        return nullptr;
    }
}

bool CatalogResources::sealDepth(const std::string& value, int64_t photoId, const std::string& original,
                                 const StableFile& originalFile,
                                 const std::shared_ptr<const engine::ops::CarteFlou>& map,
                                 uint64_t startGeneration, std::string* error) const {
    // generation() examines the observed files and locks mutex_ itself, so it must run before the
    // lock is taken below.
    if (!map || originalFile.sha256 != committedOwnerSha256(value, photoId) ||
        generation() != startGeneration) {
        if (error) *error = diagnostic(kProvenanceUnproven);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const auto observed = observedIdentities_.find(original);
    // The counter is compared again under the lock, since another thread may have observed a
    // change after the check above. The photo must also still have the identity it had when it was
    // read.
    if (generationCounter_ != startGeneration || observed == observedIdentities_.end() ||
        observed->second != originalFile.identity) {
        if (error) *error = diagnostic("Ressource restaurée modifiée, nouvelle préparation requise");
        return false;
    }
    auto& seals = depthSeals_[value];
    // Seals hold their map weakly, so those of released maps are dropped here, before the list
    // grows.
    std::erase_if(seals, [](const DepthSeal& s) { return s.map.expired(); });
    // A repeated lookup that hands out the same map for the same photo state reuses its seal
    // instead of adding a duplicate.
    for (const DepthSeal& s : seals) {
        if (s.map.lock() == map && s.photoId == photoId && s.original == original &&
            s.originalSha256 == originalFile.sha256 && s.originalIdentity == originalFile.identity &&
            s.generation == startGeneration)
            return true;
    }
    seals.push_back(DepthSeal{map, photoId, original, originalFile.sha256, originalFile.identity, startGeneration});
    return true;
}

// Searches the seals without touching the disk, so the caller should pass a counter just obtained
// from generation(). A seal made at 3 is gone once a change raises the counter to 4: a request
// with 3 fails the comparison, and one with 4 finds no old seal.
std::shared_ptr<const engine::ops::CarteFlou> CatalogResources::findIssuedDepth(
    const std::string& value, const std::string& fingerprint, int64_t photoId, const std::string& original,
    uint64_t generation, const std::shared_ptr<const engine::ops::CarteFlou>& expectedMap) const {
    const fs::path originalPath(original);
    if (!originalPath.has_root_directory()) return nullptr;
    const std::string normal = originalPath.lexically_normal().string();
    // This reads only data fixed at opening and needs no lock.
    const std::string ownerSha = committedOwnerSha256(value, photoId);
    if (ownerSha.empty()) return nullptr;

    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generationCounter_) return nullptr;
    const auto seals = depthSeals_.find(value);
    const auto observed = observedIdentities_.find(normal);
    if (seals == depthSeals_.end() || observed == observedIdentities_.end()) return nullptr;
    for (const DepthSeal& s : seals->second) {
        if (s.photoId != photoId || s.original != normal || s.originalSha256 != ownerSha ||
            s.originalIdentity != observed->second || s.generation != generation)
            continue;
        // The shared pointer is taken once and kept, so the map cannot be released between the
        // comparisons and the return.
        std::shared_ptr<const engine::ops::CarteFlou> map = s.map.lock();
        if (!map) continue;
        // A null expectedMap and an empty fingerprint each match whatever map the seal holds.
        if ((!expectedMap || expectedMap == map) && (fingerprint.empty() || fingerprint == map->empreinte))
            return map;
    }
    return nullptr;
}

std::shared_ptr<const engine::ops::CarteFlou> CatalogResources::cachedDepth(const std::string& value,
                                                                            const std::string& fingerprint,
                                                                            int64_t photoId,
                                                                            const std::string& original) const {
    // generation() is evaluated before the call, so its lock is released by the time
    // findIssuedDepth takes its own. Null means that the map has to be obtained through depth().
    return findIssuedDepth(value, fingerprint, photoId, original, generation(), nullptr);
}

bool CatalogResources::ownsDepth(const std::string& value, int64_t photoId, const std::string& original,
                                 const std::shared_ptr<const engine::ops::CarteFlou>& map,
                                 uint64_t generation) const {
    // The parameter hides the method of the same name, hence this->. Calling the method refreshes
    // the counter, so a file changed since the map was handed out makes the answer false.
    if (!map || generation != this->generation()) return false;
    return findIssuedDepth(value, std::string(), photoId, original, generation, map) != nullptr;
}

// Only the photo id counts here. A photo listed with two different digests is still protected,
// although committedOwnerSha256 gives an empty text for it and depth() refuses.
bool CatalogResources::protectsDepth(const std::string& value, int64_t photoId) const {
    const auto list = owners.find(value);
    if (list == owners.end()) return false;
    for (const Owner& o : list->second)
        if (o.photoId == photoId) return true;
    return false;
}

std::string CatalogResources::committedOwnerSha256(const std::string& value, int64_t photoId) const {
    const auto list = owners.find(value);
    if (list == owners.end()) return {};
    const std::string* found = nullptr;
    for (const Owner& o : list->second) {
        if (o.photoId != photoId) continue;
        // The same photo may be listed several times for one value, as when two settings use the
        // same map. Equal digests give that digest; a differing one makes the result empty.
        if (!found) found = &o.sha256;
        else if (*found != o.sha256) return {};  // contradicting proofs
    }
    return found ? *found : std::string();
}

std::string CatalogResources::committedSha256(const std::string& kind, const std::string& value) const {
    const Entry* entry = resolve(kind, value);
    return entry ? entry->sha256 : std::string();
}

// Only builds the path; the file is neither opened nor checked, which is the work of checkedBytes.
std::string CatalogResources::resourcePath(const std::string& kind, const std::string& value) const {
    const Entry* entry = resolve(kind, value);
    return entry ? (fs::path(root) / entry->file).string() : std::string();
}

bool CatalogResources::ownsClut(const std::string& value, const std::shared_ptr<const engine::Clut3D>& table) const {
    if (!table) return false;
    const Entry* entry = resolve("clut", value);
    if (!entry) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto issued = issuedCluts_.find(entry->type + ":" + entry->sha256);
    if (issued == issuedCluts_.end()) return false;
    // Tables are compared by address, so an equal table decoded elsewhere is not recognised. An
    // expired reference locks to null and cannot match, as table is not null here.
    for (const auto& weak : issued->second)
        if (weak.lock() == table) return true;
    return false;
}

std::string CatalogResources::resolveOriginal(const std::string& path) const {
    const fs::path p(path);
    if (path.empty() || p.has_root_directory()) return path;
    // With the root "/photos", "2020/a.jpg" gives "/photos/2020/a.jpg". Without a recorded root no
    // relative path can be resolved.
    if (sourceOriginalRoot.empty() || !isSafeRelativePath(p)) return {};
    return (fs::path(sourceOriginalRoot) / p).string();
}

bool CatalogResources::observeLook(const std::string& id, std::string* error) const {
    const std::size_t prefix = std::char_traits<char>::length(kLookIdPrefix);
    // Ids of another form carry no digest to compare, so they succeed without reading a file.
    if (id.size() < prefix || id.rfind(kLookIdPrefix, 0) != 0 || id.size() != kLookIdLength) return true;
    try {
        const fs::path file = lookFileOfDigestId(fs::path(root), id);
        const StableFile f = readStable(file, kResourceMaxBytes);
        observe(file, f);
        // The digest comes from the id itself, the 64 characters after the 12 of the prefix, so a
        // look that is not listed in lookProofs can be checked too.
        if (f.sha256 != id.substr(prefix)) throw std::runtime_error(kLookIdentityDiffers);
        return true;
    } catch (const std::exception& ex) {
        if (error) *error = diagnostic(ex.what());
        return false;
    }
}

// Tells only whether the binding lists the look; its file is not examined.
bool CatalogResources::containsCommittedLook(const std::string& id) const { return lookProofs.count(id) != 0; }

}  // namespace vantorel::resources
