#pragma once
// Records of published galleries, their photos and log, and of the proof
// numbers and client comments of galleries. Reachable under Catalog's scope
// (Catalog::PublishedSetRecord...). Dates are UTC "AAAA-MM-JJTHH:MM:SS"
// written by the catalogue; texts are UTF-8.

#include <cstdint>
#include <string>

namespace vantorel::catalog_records {

// One row of `published_sets`: a gallery published from this catalogue.
struct PublishedSetRecord {
    std::int64_t id = -1;
    std::string name;
    std::string type = "galerie";
    std::string profileId;               // connection profile used to publish
    std::string remotePath;
    std::string publicUrl;
    std::int64_t sourceCollectionId = -1;  // -1: none (stored as NULL)
    std::string options = "{}";          // gallery options JSON, not interpreted here
    std::string createdAt;
    std::string updatedAt;
};

// One photo published in a set.
struct PublishedPhotoRecord {
    std::int64_t photoId = -1;
    std::string remoteName;
    std::string fingerprint;  // the publisher's text telling whether the photo changed since
    std::string publishedAt;
};

struct PublishedLogEntry {
    std::int64_t id = 0;
    std::string at;
    std::string summary;
};

// The stable number a photo carries in one gallery (at least 1).
struct GalleryProofNumberRecord {
    std::int64_t photoId = -1;
    std::int32_t proofNumber = 0;
    std::string assignedAt;
};

// A client's comment on a photo of a gallery; (slug, photo, sentAt) is the key.
struct GalleryCommentRecord {
    std::string gallerySlug;
    std::int64_t photoId = -1;
    std::string sentAt;  // the client's sending time, as the client gave it
    std::string listName;
    std::string clientName;
    std::int32_t proofNumber = 0;
    std::string comment;
    std::string importedAt;
};

}  // namespace vantorel::catalog_records
