#pragma once
// The local database of a Lightroom cloud library ("Managed Catalog.mcat",
// which Lightroom may be writing at the same moment), read only through a
// private copy: the catalogue, its "-wal" and "-shm" when both are there and
// the XMP files of its "settings" folder are copied (a file-system clone
// where it can, else an exclusive byte copy) into a folder of mode 0700
// under $TMPDIR, each proven equal to the source by its digest, the source
// fingerprinted again after the copy. The copy goes with the reader. Any
// thread, one caller at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::lrcat {

// One file's state: lstat's numbers and, when asked, its SHA-256.
struct FileFingerprint {
    std::int64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::string sha256;  // lower-case hex; empty when taken without digest

    bool operator==(const FileFingerprint& other) const = default;
};

// Throws std::runtime_error "Fichier absent ou non régulier" (a link is not
// followed) or, with a digest, "Fichier modifié pendant la lecture de son
// empreinte" when the file could not be read whole or its status moved.
FileFingerprint fileFingerprint(const std::string& path, bool withDigest);

struct CloudPhoto {
    std::string id;          // the asset's fullDocId
    std::string versionIds;  // its edit versions with the same XMP, joined by ","
    std::string fileName;
    std::string captureDate;
    std::string xmpDigest;   // 64 lower-case hex digits
    std::string sha256;      // Lightroom's digest of the original; may be empty
    std::string xmp;
    std::string error;       // why the asset cannot be used; empty when it can
    bool captureDateFromExif = false;
    std::int32_t userOrientation = 0;  // EXIF 1..8, 0 when absent
};

struct CloudAlbum {
    std::string id;
    std::string name;
    std::vector<std::string> activeAssetIds;
    std::vector<std::string> memberAssetIds;  // sorted, once each
    std::vector<std::string> missingAssetIds;
    std::vector<std::string> conflictedAssetIds;
};

class LightroomCloud {
public:
    using Progress = std::function<void(int done, int total, const std::string& label)>;
    using Cancel = std::function<bool()>;

    // The verified private copy of the library whose catalogue is
    // catalogPath, or null with *error (translated French). afterCopy runs
    // once between the copy and the final check of the source.
    static std::unique_ptr<LightroomCloud> openCopy(const std::string& catalogPath, std::string* error,
                                                    const std::function<void()>& afterCopy = {},
                                                    const Progress& progress = {}, const Cancel& cancel = {});

    // The image assets in document order; an asset that cannot be used is
    // still listed, with its error. Empty with *error when the read fails.
    std::vector<CloudPhoto> readPhotos(std::string* error, const Progress& progress = {},
                                       const Cancel& cancel = {}) const;
    // The collection albums with their members sorted by state.
    std::vector<CloudAlbum> readAlbums(std::string* error) const;

    ~LightroomCloud();
    LightroomCloud(const LightroomCloud&) = delete;
    LightroomCloud& operator=(const LightroomCloud&) = delete;

    std::string copyFolder;

private:
    LightroomCloud() = default;
};

}  // namespace vantorel::lrcat
