#pragma once
// Records of the catalogue's stacks, virtual copies and snapshots, and of the
// facts kept beside a photo's row: camera defaults, positions, perceptual
// hashes and content fingerprints. Plain copyable values for any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vantorel {

// One master photo as the duplicate finder reads it.
struct PhashEntry {
    std::int64_t id = -1;
    std::uint64_t phash = 0;  // 64-bit perceptual hash, stored as its signed bit pattern
    std::string path;         // resolved, absolute
    std::string captured_at;  // empty when unknown
    float aperture = 0;       // f-number
    float shutter = 0;        // seconds
    float iso = 0;
};

// One master photo as the relinking tools read it.
struct EmpreinteContenuEntree {
    std::int64_t id = -1;
    std::string file_path;    // resolved, absolute
    std::string file_name;
    std::string ext;          // lower case, without the dot
    std::int64_t file_size = 0;
    std::string unique_hash;  // quick content fingerprint ("q1:..."), empty when unknown
};

namespace catalog_records {

// (photo id, text): a new absolute path for relinking, or a content fingerprint.
using PhotoText = std::pair<std::int64_t, std::string>;

// One row of `snapshots`: a named copy of a photo's develop settings.
struct SnapshotRecord {
    std::int64_t id = 0;
    std::string name;
    std::string paramsJson;  // develop text, payloads rehydrated
    std::string createdAt;   // UTC "AAAA-MM-JJTHH:MM:SS"
};

// One row of `camera_defaults`: develop settings applied to photos of a body,
// optionally narrowed to a lens and an ISO range.
struct CameraDefault {
    std::int64_t id = -1;
    std::string camera_model;
    std::string lens;           // empty: any lens
    float iso_min = 0;          // 0: no lower bound
    float iso_max = 0;          // 0: no upper bound
    std::string params_json = "{}";  // develop text, stored and read unchanged
    std::int64_t groups_mask = 0;    // setting groups (bits 0..11) the default carries
};

// GPS position of a photo, in degrees (WGS 84) and metres.
struct PhotoPosition {
    double lat = 0;
    double lon = 0;
    std::optional<double> altitude;
    std::string source;  // who wrote it (import, GPX, map)
};

}  // namespace catalog_records

}  // namespace vantorel
