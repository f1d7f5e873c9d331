#pragma once
// Which photo of the catalogue is which photo of a Lightroom cloud library:
// proven by file name and EXIF capture date, or by the original's SHA-256
// and that date; every doubtful case is refused with its reason, never
// guessed. Only the originals whose capture date is also a cloud photo's
// are read in full: the digest only decides among photos of one date. One
// thread at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "import/lightroom/cloud_library.h"

namespace vantorel::lrcat {

struct CloudMatch {
    const CloudPhoto* photo = nullptr;  // the proven cloud photo; null when none
    std::string identity;  // "filename-exif-date", "sha256-exif-date" or empty
    std::string labelSuffix;  // appended to the entry's label for a digest match
    std::string error;  // why no photo is matched; empty when one is, or none is a candidate
    bool ambiguous = false;
};

class CloudIdentifier {
public:
    using Progress = std::function<void(int done, int total, const std::string& label)>;

    // Files the cloud photos under their keys; cloud must outlive this object.
    explicit CloudIdentifier(const std::vector<CloudPhoto>& cloud);

    // Counts the keys of the master photos of catalogue and fingerprints
    // their originals, reporting once per photo. False when cancel said so
    // (nothing else is then to be trusted).
    bool readCatalogue(const std::vector<PhotoRecord>& catalogue, const Progress& progress,
                       const std::function<bool()>& cancel);

    // The identity of one master photo read by readCatalogue.
    CloudMatch identify(const PhotoRecord& master) const;

    // The original's fingerprint with digest; null when it was not read in
    // full (missing, or no cloud photo of its date).
    const FileFingerprint* fingerprint(std::int64_t photoId) const;
    const std::vector<std::string>& missingOriginals() const { return missing_; }
    std::int64_t bytesHashed() const { return bytesHashed_; }

private:
    std::map<std::string, std::vector<const CloudPhoto*>> byName_;
    std::map<std::string, std::vector<const CloudPhoto*>> byDigest_;
    std::map<std::string, int> catalogueNames_;
    std::map<std::string, int> catalogueDigests_;
    std::map<std::string, bool> cloudDates_;  // normalised capture dates of the cloud photos
    std::map<std::int64_t, FileFingerprint> fingerprints_;
    std::vector<std::string> missing_;
    std::int64_t bytesHashed_ = 0;
};

}  // namespace vantorel::lrcat
