#pragma once
// The metadata backend: reads and writes XMP sidecars (library metadata and
// GPS), reads EXIF summaries and lists the metadata properties of a file.
// Callers never name an implementation; they go through metadataBackend(),
// the sidecar functions of sidecar.h or MetadataReader.
//
// Every path is a UTF-8 file path; every `error` may be null and receives a
// French message on failure (a successful call leaves it as it was). No
// operation throws for bad files or bad input. Backends hold no state: any
// thread may call any operation at any time.

#include <optional>
#include <string>

#include "metadata/xmp_data.h"

namespace vantorel::metadata {

enum class BackendKind : int { ImageIO = 0 };

class MetadataBackend {
public:
    virtual ~MetadataBackend() = default;
    virtual BackendKind kind() const = 0;
    // True when the backend can work.
    virtual bool available() const = 0;
    // Sidecar operations take the sidecar's own path (sidecarPathFor).
    virtual std::optional<XmpData> readSidecar(const std::string& sidecarPath, std::string* error) const = 0;
    virtual bool writeSidecar(const std::string& sidecarPath, const XmpData& data, std::string* error) const = 0;
    // No position (and `error` untouched) when the sidecar is missing or holds
    // no usable latitude and longitude.
    virtual std::optional<geo::GpsCoord> readGps(const std::string& sidecarPath, std::string* error) const = 0;
    virtual bool writeGps(const std::string& sidecarPath, const geo::GpsCoord& position,
                          std::string* error) const = 0;
    virtual bool stripGps(const std::string& sidecarPath, std::string* error) const = 0;
    virtual std::optional<ExifInfo> readExif(const std::string& imagePath, std::string* error) const = 0;
    // Every property of an image or a sidecar (".xmp", any case), sorted by key.
    virtual PropertyList listProperties(const std::string& path, std::string* error) const = 0;
};

// The backend in use: the platform backend when it is available, otherwise
// the empty backend. Never null; chosen again on every call.
MetadataBackend* metadataBackend();
// The platform backend for ImageIO, null for any other value.
MetadataBackend* metadataBackendFor(BackendKind kind);
// "ImageIO" for ImageIO, "?" for any other value.
const char* backendName(BackendKind kind);

// The declared digital source type of an image or sidecar: the value of the
// first listed key "Xmp.<prefix>.DigitalSourceType"; empty when there is none
// or the listing failed (its message then stays in `error`).
std::string lireDigitalSourceType(const std::string& path, std::string* error);

namespace detail {
// The process-wide platform backend (over libexiv2 on this system).
MetadataBackend* imageIOBackend();
// The choice metadataBackend() makes for a given platform backend: it when
// not null and available, otherwise the empty backend.
MetadataBackend* chooseBackend(MetadataBackend* platform);
// The value lireDigitalSourceType takes from a sorted listing: the first key
// of at least 19 characters starting "Xmp." and ending ".DigitalSourceType".
std::string digitalSourceTypeIn(const PropertyList& list);
}  // namespace detail

}  // namespace vantorel::metadata

namespace vantorel {

// EXIF summaries for the import and external editing.
class MetadataReader {
public:
    static bool available();
    static std::optional<metadata::ExifInfo> read(const std::string& imagePath, std::string* error);
};

}  // namespace vantorel
