#pragma once
// Binding of a catalogue restored from a recovery set (".ar-recovery") to the
// frozen resources of that set: colour tables, depth maps and look files,
// served only after their digests and file identities are checked.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalog/resources/resource_files.h"
#include "engine/model/clut3d.h"
#include "engine/model/depth_map.h"

namespace vantorel::resources {

// The nearest of path and its parents whose extension is ".ar-recovery";
// empty when there is none. Purely lexical.
std::filesystem::path findRecoverySet(const std::filesystem::path& path);

// Created only by openForCatalog and shared as std::shared_ptr<const>. The
// public data (root .. owners) is fixed at opening and read without locking;
// change tracking and caches are guarded by an internal mutex, so every
// member may be called from any thread.
class CatalogResources {
public:
    struct Entry {
        std::string type;    // "clut" or "depth"
        std::string sha256;  // of the PNG file
        std::string file;    // "external-resources/<type>-<sha256>.png"
        uint64_t bytes = 0;  // size of the file, at most 2 MiB
    };
    struct Owner {
        int64_t photoId = -1;
        std::string sha256;  // of the photo's original file
    };
    // At most one of the two is set for one entry key.
    struct Cached {
        std::shared_ptr<const engine::Clut3D> clut;
        std::shared_ptr<const engine::ops::CarteFlou> depth;
    };
    // One handing out of a depth map.
    struct DepthSeal {
        std::weak_ptr<const engine::ops::CarteFlou> map;
        int64_t photoId = -1;
        std::string original;          // absolute, lexically normal
        std::string originalSha256;
        std::string originalIdentity;  // stableIdentity at sealing
        uint64_t generation = 0;       // generation at which the lookup started
    };

    // Null with error left empty when *catalogPath lies in no recovery set;
    // null with error set when the set is refused; otherwise the binding, and
    // *catalogPath becomes the canonical path of the set's "catalogue.vtcat".
    static std::shared_ptr<const CatalogResources> openForCatalog(std::string* catalogPath,
                                                                  std::string* error);

    CatalogResources(const CatalogResources&) = delete;
    CatalogResources& operator=(const CatalogResources&) = delete;

    // Re-examines every observed file (one lstat each) and returns the change
    // counter, which grows by one per changed path and never shrinks.
    uint64_t generation() const;
    // Records the identity of a file just read from path; a different identity
    // from the one recorded before counts as a change.
    void observe(const std::filesystem::path& path, const StableFile& file) const;

    // Binding file and marker unchanged since opening.
    bool validateMetadata(std::string* error) const;
    // validateMetadata, then every resource file and every proven look file.
    bool validateAllContents(std::string* error) const;
    // Resource files, the two resource folders, binding file, marker, then
    // every observed path. Duplicates are kept.
    std::vector<std::string> watchedFiles() const;

    // The verified bytes of an entry's file, read again at each call. Throws
    // std::runtime_error (untranslated French text) on refusal.
    std::string checkedBytes(const Entry& entry) const;
    // Keeps a decoded resource; only the two most recently retained stay.
    void retain(const std::string& entryKey, Cached cached) const;

    // Lookups. A value is the text a photo's develop settings hold at the
    // resource's pointer. None throws.
    std::shared_ptr<const engine::Clut3D> clut(const std::string& value, std::string* error) const;
    std::shared_ptr<const engine::ops::CarteFlou> depth(const std::string& value,
                                                        const std::string& expectedFingerprint,
                                                        int64_t photoId, const std::string& original,
                                                        std::string* error) const;
    bool sealDepth(const std::string& value, int64_t photoId, const std::string& original,
                   const StableFile& originalFile,
                   const std::shared_ptr<const engine::ops::CarteFlou>& map,
                   uint64_t startGeneration, std::string* error) const;
    std::shared_ptr<const engine::ops::CarteFlou> findIssuedDepth(
        const std::string& value, const std::string& fingerprint, int64_t photoId,
        const std::string& original, uint64_t generation,
        const std::shared_ptr<const engine::ops::CarteFlou>& expectedMap) const;
    std::shared_ptr<const engine::ops::CarteFlou> cachedDepth(const std::string& value,
                                                              const std::string& fingerprint,
                                                              int64_t photoId,
                                                              const std::string& original) const;
    bool ownsDepth(const std::string& value, int64_t photoId, const std::string& original,
                   const std::shared_ptr<const engine::ops::CarteFlou>& map,
                   uint64_t generation) const;
    bool protectsDepth(const std::string& value, int64_t photoId) const;
    std::string committedOwnerSha256(const std::string& value, int64_t photoId) const;
    std::string committedSha256(const std::string& kind, const std::string& value) const;
    std::string resourcePath(const std::string& kind, const std::string& value) const;
    bool ownsClut(const std::string& value,
                  const std::shared_ptr<const engine::Clut3D>& table) const;
    // Absolute or empty paths unchanged; a safe relative path below
    // sourceOriginalRoot; anything else the empty string.
    std::string resolveOriginal(const std::string& path) const;
    bool observeLook(const std::string& id, std::string* error) const;
    bool containsCommittedLook(const std::string& id) const;

    // Fixed at opening; byte-ordered maps.
    std::string root;                // canonical path of the set folder
    std::string manifestSha256;      // of "ressources-liaison.json" as read at opening
    std::string completeSha256;      // of "COMPLETE" as read at opening
    std::string sourceOriginalRoot;  // empty, or absolute and lexically normal
    std::map<std::string, std::string> lookProofs;   // look id -> sha256
    std::map<std::string, Entry> entries;            // "type:sha256" -> entry
    std::map<std::string, std::string> resolutions;  // "kind:value" -> entry key
    std::map<std::string, std::vector<Owner>> owners;  // depth value -> owners, file order

private:
    CatalogResources() = default;

    const Entry* resolve(const std::string& kind, const std::string& value) const;
    void invalidateLocked() const;

    mutable uint64_t generationCounter_ = 0;
    mutable std::map<std::string, std::string> observedIdentities_;
    mutable std::map<std::string, std::vector<std::weak_ptr<const engine::Clut3D>>> issuedCluts_;
    mutable std::map<std::string, std::vector<DepthSeal>> depthSeals_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Cached> decoded_;
    mutable std::vector<std::string> recentKeys_;  // most recent first, at most 2
};

}  // namespace vantorel::resources
