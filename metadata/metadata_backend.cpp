#include "metadata/metadata_backend.h"

#include <string_view>

namespace vantorel::metadata {

namespace {

constexpr const char* kNoBackendMessage =
    "aucune dorsale de metadonnees dans ce binaire : lecture et ecriture des metadonnees indisponibles";

// Stands in whenever no working backend exists: every request fails with one message.
class NoBackend final : public MetadataBackend {
public:
    // The same kind as the platform backend, so only available() tells the two apart.
    BackendKind kind() const override { return BackendKind::ImageIO; }
    bool available() const override { return false; }
    std::optional<XmpData> readSidecar(const std::string&, std::string* error) const override {
        fail(error);
        return std::nullopt;
    }
    bool writeSidecar(const std::string&, const XmpData&, std::string* error) const override { return fail(error); }
    std::optional<geo::GpsCoord> readGps(const std::string&, std::string* error) const override {
        fail(error);
        return std::nullopt;
    }
    bool writeGps(const std::string&, const geo::GpsCoord&, std::string* error) const override { return fail(error); }
    bool stripGps(const std::string&, std::string* error) const override { return fail(error); }
    std::optional<ExifInfo> readExif(const std::string&, std::string* error) const override {
        fail(error);
        return std::nullopt;
    }
    PropertyList listProperties(const std::string&, std::string* error) const override {
        fail(error);
        return {};
    }

private:
    // Returns false for the bool methods to pass on; the others call it for the message only.
    static bool fail(std::string* error) {
        if (error) *error = kNoBackendMessage;
        return false;
    }
};

NoBackend& noBackendInstance() {
    static NoBackend instance;
    return instance;
}

}  // namespace

MetadataBackend* detail::chooseBackend(MetadataBackend* platform) {
    if (platform != nullptr && platform->available()) return platform;
    return &noBackendInstance();
}

MetadataBackend* metadataBackend() { return detail::chooseBackend(detail::imageIOBackend()); }

// Bypasses the fallback: the platform backend is returned even when unavailable, and another kind
// gives null.
MetadataBackend* metadataBackendFor(BackendKind kind) {
    return kind == BackendKind::ImageIO ? detail::imageIOBackend() : nullptr;
}

const char* backendName(BackendKind kind) { return kind == BackendKind::ImageIO ? "ImageIO" : "?"; }

// An empty result means either that the property is absent or that the listing failed; `error` is
// what separates them.
std::string lireDigitalSourceType(const std::string& path, std::string* error) {
    return detail::digitalSourceTypeIn(metadataBackend()->listProperties(path, error));
}

std::string detail::digitalSourceTypeIn(const PropertyList& list) {
    static constexpr std::string_view kSuffix = ".DigitalSourceType";
    for (const auto& [key, value] : list) {
        // The suffix has 18 characters, so the size test keeps the unsigned subtraction from
        // wrapping. The namespace prefix in between is left open, and the first match in list
        // order wins.
        if (key.size() >= 19 && key.compare(0, 4, "Xmp.") == 0 &&
            key.compare(key.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
            return value;
    }
    return {};
}

}  // namespace vantorel::metadata

namespace vantorel {

bool MetadataReader::available() { return metadata::metadataBackend()->available(); }

// Without a working backend this returns nothing and `error` receives the fallback's message.
std::optional<metadata::ExifInfo> MetadataReader::read(const std::string& imagePath, std::string* error) {
    return metadata::metadataBackend()->readExif(imagePath, error);
}

}  // namespace vantorel
