// The platform metadata backend, over libexiv2: XMP sidecars are parsed and
// serialised as bytes with its XMP parser (never through its image-level
// sidecar writer, which converts between EXIF and XMP and alters values),
// images are read with its image factory.

#include <exiv2/basicio.hpp>
#include <exiv2/error.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/image.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "metadata/exiv2_xmp.h"
#include "metadata/metadata_backend.h"
#include "metadata/original_image.h"
#include "metadata/sidecar.h"

namespace vantorel::metadata::detail {

namespace {

// Returns false so that the bool methods can end with `return backendFail(...)`; the methods
// returning an optional or a list ignore the result and return their own empty value. A null
// `error` drops the message.
bool backendFail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Follows symbolic links and accepts a file of whatever kind. A stat that fails for another reason
// than absence, such as a directory that may not be searched, also counts as absent.
bool pathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A link to a regular file passes, while a directory, a FIFO or a device does not. stat only looks
// at the entry, so a FIFO cannot block here.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Writers of one sidecar path in this process take turns, so that a GPS
// write and a metadata write of the same file do not undo each other.
std::mutex& writerTurn(const std::string& path) {
    // The hash of the path text picks one of 64 mutexes, so the table never grows. Two different
    // paths may share one and then merely wait for each other. For the same reason a thread must
    // not hold two turns at once: the second path could fall on the mutex it already holds, and
    // locking a std::mutex twice is undefined.
    static std::array<std::mutex, 64> turns;
    return turns[std::hash<std::string>{}(path) % turns.size()];
}

// Reads a sidecar file as a document (see loadSidecarMetadata).
struct LoadedSidecar {
    // Can be null, so each caller tests it before touching the document.
    std::unique_ptr<SidecarMetadata> doc;
    // The readers and stripGps refuse a file for which this stays false; writeSidecar and writeGps
    // do not look at it and rely on replaceable() instead.
    bool heldXmp = false;
};

// From bytes read before the document scope was taken (see
// readSidecarFileBytes): the file is never read under libexiv2's lock.
LoadedSidecar loadSidecar(const SidecarFileBytes& file) {
    // No namespace list is passed here. This is the loading used by the writers, which serialise
    // the document back, and by the sidecar inventory; readSidecar and readGps go through
    // loadSidecarFor with a list.
    LoadedSidecar out;
    out.doc = sidecarFromFileBytes(file, nullptr, &out.heldXmp);
    return out;
}

// The namespaces of the owned properties, and of the GPS properties.
const std::vector<std::string_view>& libraryNamespaces() {
    // The positions in kXmpNamespaces matter: writeSidecar pairs entry 0 with the dc prefix and
    // entry 2 with lr, so reordering that table breaks this list and those calls together.
    static const std::vector<std::string_view> ns = {kXmpNamespaces[0].uri, kXmpNamespaces[1].uri, kXmpNamespaces[2].uri};
    return ns;
}
const std::vector<std::string_view>& gpsNamespaces() {
    // readGps asks only for exif: properties, hence the single entry.
    static const std::vector<std::string_view> ns = {kXmpNamespaces[3].uri};
    return ns;
}

LoadedSidecar loadSidecarFor(const SidecarFileBytes& file, const std::vector<std::string_view>& namespaces) {
    LoadedSidecar out;
    out.doc = sidecarFromFileBytes(file, &namespaces, &out.heldXmp);
    return out;
}

// Opens an image through a plain file (never a URL) and reads its metadata
// (original_image.h). Null on failure, with `stage` telling which step failed.
enum class ImageStage { Opened, NotOpened, NoMetadata };

// The stage starts at the pessimistic value and is raised only once a step is known to have
// succeeded, so each early return leaves it consistent. On success the caller owns the returned
// image.
std::unique_ptr<OriginalImage> openOriginalOf(const std::string& path, ImageStage* stage) {
    *stage = ImageStage::NotOpened;
    // Tested before libexiv2 sees the path, so that opening can neither wait on a FIFO nor take
    // the text for anything but a file.
    if (!isRegularFile(path)) return nullptr;
    auto original = openOriginalImage(path);
    if (!original) {
        // Told apart only for the message: a file libexiv2 knows as an image.
        *stage = ImageStage::NoMetadata;
        // getType may throw as well as return none; both mean that the file was not recognised,
        // and the exception must not leave this function.
        try {
            auto lock = lockExiv2();
            if (Exiv2::ImageFactory::getType(path) == Exiv2::ImageType::none) *stage = ImageStage::NotOpened;
        } catch (const Exiv2::AnyError&) {
            *stage = ImageStage::NotOpened;
        }
        return nullptr;
    }
    *stage = ImageStage::Opened;
    return original;
}

// The pointer refers to an entry inside `exif`: it is valid only while that container lives and is
// not modified. Null when the key is absent.
const Exiv2::Exifdatum* exifEntry(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? nullptr : &*it;
}

std::string exifText(const Exiv2::ExifData& exif, const char* key) {
    const Exiv2::Exifdatum* d = exifEntry(exif, key);
    if (d == nullptr) return {};
    try {
        // An absent tag and a value that libexiv2 fails to convert both give an empty text, so one
        // bad tag does not spoil the rest of readExif.
        return cfValueToString(&d->value());
    } catch (const Exiv2::AnyError&) {
        return {};
    }
}

// A number, or the first item of several; 0 for anything else.
float exifNumber(const Exiv2::ExifData& exif, const char* key) {
    const Exiv2::Exifdatum* d = exifEntry(exif, key);
    // An entry can exist without a component; reading item 0 of it would go past the end of the
    // value.
    if (d == nullptr || d->count() == 0) return 0;
    try {
        const Exiv2::Value& v = d->value();
        // Only numeric types are converted. A number stored as text falls into the default case
        // and gives 0.
        switch (v.typeId()) {
            case Exiv2::unsignedRational: case Exiv2::signedRational: {
                const Exiv2::Rational r = v.toRational(0);
                // A zero denominator gives 0 instead of an infinity or a NaN. Otherwise the
                // division is done in double before narrowing: 28/10 gives 2.8.
                return r.second == 0 ? 0.0f : float(double(r.first) / double(r.second));
            }
            case Exiv2::unsignedShort: case Exiv2::unsignedLong: case Exiv2::signedShort: case Exiv2::signedLong:
            case Exiv2::unsignedLongLong: case Exiv2::signedLongLong: case Exiv2::unsignedByte:
                return float(v.toLong(0));
            case Exiv2::tiffFloat: case Exiv2::tiffDouble:
                return v.toFloat(0);
            default:
                return 0;
        }
    } catch (const Exiv2::AnyError&) {
        return 0;
    }
}

// Holds no data of its own, so one instance serves all callers. The three writers follow the same
// order: take the path's turn, read the bytes, open the document scope, load, edit and serialise,
// close the scope, then replace the file. The turn spans the whole sequence; the scope covers only
// the work on the document.
class ImageIOMetadataBackend final : public MetadataBackend {
public:
    BackendKind kind() const override { return BackendKind::ImageIO; }
    // The result decides in chooseBackend whether this backend is used at all: without the
    // registered namespaces the fallback answers instead.
    bool available() const override { return registerXmpNamespaces(); }

    std::optional<XmpData> readSidecar(const std::string& path, std::string* error) const override {
        // Checked first only to give a missing file its own message, distinct from that of an
        // unreadable packet.
        if (!pathExists(path)) {
            backendFail(error, "lecture du sidecar XMP impossible (" + path + ") : fichier introuvable");
            return std::nullopt;
        }
        const SidecarFileBytes file = readSidecarFileBytes(path);
        Exiv2DocumentScope scope;
        const LoadedSidecar loaded = loadSidecarFor(file, libraryNamespaces());
        if (!loaded.doc || !loaded.heldXmp) {
            backendFail(error, "lecture du sidecar XMP impossible (" + path + ") : paquet XMP illisible");
            return std::nullopt;
        }
        const Exiv2::XmpData& meta = loaded.doc->xmp;
        XmpData data;
        // A missing or unusable rating becomes -1, which writeSidecar in turn leaves out of the
        // file.
        data.rating = parseRating(readXmpText(meta, "xmp:Rating"));
        data.label = readXmpText(meta, "xmp:Label");
        data.keywords = readXmpList(meta, "dc:subject");
        data.hierarchicalKeywords = readXmpList(meta, "lr:hierarchicalSubject");
        data.title = readXmpText(meta, "dc:title");
        data.description = readXmpText(meta, "dc:description");
        const auto creators = readXmpList(meta, "dc:creator");
        // XMP allows several creators but XmpData carries one text, so the first is taken.
        if (!creators.empty()) data.creator = creators.front();
        data.rights = readXmpText(meta, "dc:rights");
        return data;
    }

    bool writeSidecar(const std::string& path, const XmpData& data, std::string* error) const override {
        // Taken before the file is read and held until it has been replaced. If it covered only
        // the write, two writers could start from the same bytes and the later one would erase the
        // other's change.
        std::lock_guard turn(writerTurn(path));
        // Declared outside the block so that the text outlives the document scope, and the disk
        // write happens after that scope has ended.
        std::optional<std::string> text;
        {
            const SidecarFileBytes file = readSidecarFileBytes(path);
            Exiv2DocumentScope scope;
            const LoadedSidecar loaded = loadSidecar(file);
            // Unlike readSidecar, no test for existence comes first; the document itself says
            // through replaceable() whether the file may be overwritten.
            if (!loaded.doc || !loaded.doc->replaceable())
                return backendFail(error, "ecriture du sidecar XMP impossible (" + path + ") : paquet XMP illisible");
            SidecarMetadata& doc = *loaded.doc;
            Exiv2::XmpData& meta = doc.xmp;
            // The whole of the owned properties, but only the default
            // language of the language alternatives: other editors' titles
            // in other languages stay.
            for (std::string_view p : kManagedXmpPaths) {
                if (p == "dc:title" || p == "dc:description" || p == "dc:rights")
                    removeXmpLangAltDefault(meta, p);
                else
                    removeXmpProperty(meta, xmpKeyFor(p));
            }
            // The old rating was removed above, so a value outside 0..5, such as -1 for none,
            // leaves the sidecar without a rating.
            if (data.rating >= 0 && data.rating <= 5) setXmpText(meta, "xmp:Rating", std::to_string(data.rating));
            setXmpText(meta, "xmp:Label", data.label);
            setXmpArray(meta, kXmpNamespaces[0].uri, "dc", "subject", "dc:subject", data.keywords, false);
            setXmpArray(meta, kXmpNamespaces[2].uri, "lr", "hierarchicalSubject", "lr:hierarchicalSubject",
                        data.hierarchicalKeywords, false);
            setXmpLangAlt(meta, "dc:title", data.title);
            setXmpLangAlt(meta, "dc:description", data.description);
            std::vector<std::string> creators;
            if (!data.creator.empty()) creators.push_back(data.creator);
            // dc:creator is an ordered array in XMP, whereas dc:subject is unordered, hence the
            // different last argument. An empty creator passes an empty list.
            setXmpArray(meta, kXmpNamespaces[0].uri, "dc", "creator", "dc:creator", creators, true);
            setXmpLangAlt(meta, "dc:rights", data.rights);
            text = serialiseSidecarMetadata(doc, path, error);
        }
        // When serialisation fails the write is skipped and the file on disk stays as it was.
        return text && writeFileAtomic(path, wrapXmpPacket(*text), error);
    }

    std::optional<geo::GpsCoord> readGps(const std::string& path, std::string* error) const override {
        // Returns nothing and leaves `error` untouched: a photo without a sidecar simply has no
        // position. Only an unreadable packet, below, reports a message, so the caller can tell
        // the two apart.
        if (!pathExists(path)) return std::nullopt;
        const SidecarFileBytes file = readSidecarFileBytes(path);
        Exiv2DocumentScope scope;
        const LoadedSidecar loaded = loadSidecarFor(file, gpsNamespaces());
        if (!loaded.doc || !loaded.heldXmp) {
            backendFail(error, "lecture GPS impossible (" + path + ") : paquet XMP illisible");
            return std::nullopt;
        }
        const Exiv2::XmpData& meta = loaded.doc->xmp;
        const std::string latText = readXmpText(meta, "exif:GPSLatitude");
        const std::string lonText = readXmpText(meta, "exif:GPSLongitude");
        // One coordinate alone is no position. As for a missing file, this is not reported as an
        // error.
        if (latText.empty() || lonText.empty()) return std::nullopt;
        const auto lat = parseXmpGpsCoordinate(latText);
        const auto lon = parseXmpGpsCoordinate(lonText);
        if (!lat || !lon) return std::nullopt;
        geo::GpsCoord position;
        position.latitude = *lat;
        position.longitude = *lon;
        const std::string altText = readXmpText(meta, "exif:GPSAltitude");
        // The altitude is optional: when it is missing or unreadable the position is still
        // returned without it.
        if (const auto alt = altText.empty() ? std::nullopt : parseXmpRational(altText))
            position.altitude = readXmpText(meta, "exif:GPSAltitudeRef") == "1" ? -*alt : *alt;
        return position;
    }

    bool writeGps(const std::string& path, const geo::GpsCoord& position, std::string* error) const override {
        const std::string unreadable = "ecriture GPS impossible (" + path + ") : paquet XMP illisible";
        // The finiteness tests are needed besides the ranges because a comparison with NaN is
        // false and would let it through. All this happens before the turn is taken, so a refused
        // position touches no file.
        if (!std::isfinite(position.latitude) || !std::isfinite(position.longitude) ||
            std::fabs(position.latitude) > 90 || std::fabs(position.longitude) > 180 ||
            (position.altitude && !std::isfinite(*position.altitude)))
            return backendFail(error, "ecriture GPS impossible (" + path + ") : position invalide");
        std::lock_guard turn(writerTurn(path));
        std::optional<std::string> text;
        {
            const SidecarFileBytes file = readSidecarFileBytes(path);
            Exiv2DocumentScope scope;
            const LoadedSidecar loaded = loadSidecar(file);
            if (!loaded.doc || !loaded.doc->replaceable()) return backendFail(error, unreadable);
            SidecarMetadata& doc = *loaded.doc;
            Exiv2::XmpData& meta = doc.xmp;
            // Everything is removed before the new values are set; otherwise a position without
            // altitude would keep the altitude of the previous one.
            removeGpsTags(meta);
            setXmpText(meta, "exif:GPSLatitude", formatXmpGpsCoordinate(position.latitude, true));
            setXmpText(meta, "exif:GPSLongitude", formatXmpGpsCoordinate(position.longitude, false));
            setXmpText(meta, "exif:GPSMapDatum", "WGS-84");
            if (position.altitude) {
                // The number carries only the magnitude, rounded to the millimetre, and the
                // reference carries the sign. -12.5 m becomes "12500/1000" with reference "1",
                // which readGps turns back into -12.5.
                const long long millimetres = std::llround(std::fabs(*position.altitude) * 1000);
                setXmpText(meta, "exif:GPSAltitude", std::to_string(millimetres) + "/1000");
                setXmpText(meta, "exif:GPSAltitudeRef", *position.altitude < 0 ? "1" : "0");
            }
            text = serialiseSidecarMetadata(doc, path, error);
        }
        return text && writeFileAtomic(path, wrapXmpPacket(*text), error);
    }

    bool stripGps(const std::string& path, std::string* error) const override {
        // Here a missing file is a failure, unlike in readGps.
        if (!pathExists(path)) return backendFail(error, "sidecar introuvable : " + path);
        std::lock_guard turn(writerTurn(path));
        std::optional<std::string> text;
        {
            const SidecarFileBytes file = readSidecarFileBytes(path);
            Exiv2DocumentScope scope;
            const LoadedSidecar loaded = loadSidecar(file);
            // heldXmp is demanded in addition to what writeGps asks: there must be a packet to
            // remove something from.
            if (!loaded.doc || !loaded.heldXmp || !loaded.doc->replaceable())
                return backendFail(error, "suppression GPS impossible (" + path + ") : paquet XMP illisible");
            SidecarMetadata& doc = *loaded.doc;
            removeGpsTags(doc.xmp);
            text = serialiseSidecarMetadata(doc, path, error);
        }
        return text && writeFileAtomic(path, wrapXmpPacket(*text), error);
    }

    std::optional<ExifInfo> readExif(const std::string& path, std::string* error) const override {
        // stat takes a C string, so a path with an embedded NUL would be cut there and name
        // another file.
        if (path.empty() || path.find('\0') != std::string::npos) {
            backendFail(error, "lecture EXIF impossible : chemin invalide");
            return std::nullopt;
        }
        ImageStage stage = ImageStage::NotOpened;
        // Owns the image that `exif` refers to below, so it has to live until the end of the
        // method; `info` receives copies.
        const auto original = openOriginalOf(path, &stage);
        if (!original) {
            backendFail(error, stage == ImageStage::NotOpened ? "lecture EXIF impossible : fichier illisible"
                                                              : "lecture EXIF impossible : aucune propriete");
            return std::nullopt;
        }
        const Exiv2::Image* image = original->image.get();
        const Exiv2::ExifData& exif = image->exifData();
        ExifInfo info;
        info.make = exifText(exif, "Exif.Image.Make");
        info.model = exifText(exif, "Exif.Image.Model");
        info.lens = exifText(exif, "Exif.Photo.LensModel");
        info.iso = exifNumber(exif, "Exif.Photo.ISOSpeedRatings");
        info.fNumber = exifNumber(exif, "Exif.Photo.FNumber");
        info.exposureTime = exifNumber(exif, "Exif.Photo.ExposureTime");
        info.focalLength = exifNumber(exif, "Exif.Photo.FocalLength");
        info.dateTimeOriginal = exifText(exif, "Exif.Photo.DateTimeOriginal");
        std::string& date = info.dateTimeOriginal;
        // EXIF writes "2024:05:01 12:30:00"; characters 4, 7 and 10 are changed to give
        // "2024-05-01T12:30:00". Nineteen characters is the length of that form; a shorter text is
        // left as read, and a separator that is already different is kept.
        if (date.size() >= 19) {
            if (date[4] == ':') date[4] = '-';
            if (date[7] == ':') date[7] = '-';
            if (date[10] == ' ') date[10] = 'T';
        }
        info.width = image->pixelWidth();
        info.height = image->pixelHeight();
        const Exiv2::Exifdatum* orientation = exifEntry(exif, "Exif.Image.Orientation");
        long o = 0;
        if (orientation != nullptr && orientation->count() > 0) {
            try {
                // If the conversion throws, `o` keeps its 0 and the line below turns it into the
                // default.
                o = orientation->toLong(0);
            } catch (const Exiv2::AnyError&) {
            }
        }
        // EXIF defines orientations 1 to 8, 1 being upright. A missing, empty or out-of-range
        // value is given as 1.
        info.orientation = o >= 1 && o <= 8 ? int(o) : 1;
        return info;
    }

    PropertyList listProperties(const std::string& path, std::string* error) const override {
        PropertyList list;
        std::string extension = std::filesystem::path(path).extension().string();
        // Makes "IMG.XMP" count as a sidecar too. The cast matters because tolower is undefined
        // for a negative char, which a UTF-8 byte can be.
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".xmp") {
            const SidecarFileBytes file = readSidecarFileBytes(path);
            Exiv2DocumentScope scope;
            const LoadedSidecar loaded = loadSidecar(file);
            if (!loaded.doc || !loaded.heldXmp) {
                backendFail(error, "inventaire des metadonnees impossible (" + path + ") : paquet XMP illisible");
                return {};
            }
            appendXmpTags(loaded.doc->xmp, std::string(), list);
        } else {
            ImageStage stage = ImageStage::NotOpened;
            const auto original = openOriginalOf(path, &stage);
            if (!original) {
                backendFail(error, "inventaire des metadonnees impossible (" + path + ") : fichier illisible");
                return {};
            }
            appendPropertyDictionary(*original->image, "Exif", list);
            // When the XMP is marked hidden, it is taken from the raw packet and parsed here under
            // a document scope, not from xmpData(). A packet that cannot be parsed adds nothing,
            // and the image's other properties are still listed.
            if (!original->xmpHidden) {
                appendXmpTags(original->image->xmpData(), std::string(), list);
            } else if (!original->xmpPacket.empty()) {
                Exiv2DocumentScope scope;
                if (const auto doc = parseSidecarBytes(original->xmpPacket); doc && doc->heldXmp())
                    appendXmpTags(doc->xmp, std::string(), list);
            }
        }
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return e.first == "Xmp.iio.hasXMP"; }),
                   list.end());
        // Stable, so entries with the same key keep the order in which they were appended.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return list;
    }

private:
    // An optional sign and decimal digits, kept only within 0..5.
    static int parseRating(const std::string& text) {
        std::size_t i = 0;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // Covers an empty text and a lone sign; past this point text[0] exists.
        if (i == text.size()) return -1;
        long long value = 0;
        for (std::size_t j = i; j < text.size(); ++j) {
            if (text[j] < '0' || text[j] > '9') return -1;
            // Accumulation stops once the value reaches 1000, so a long run of digits cannot
            // overflow, yet the loop goes on checking that the rest are digits. "99999999" stops
            // at 9999 and is rejected below.
            if (value < 1000) value = value * 10 + (text[j] - '0');
        }
        if (text[0] == '-') value = -value;
        // "+3" gives 3 and "-0" gives 0, while "-1" and "7" give -1, the value for no rating.
        // "4.5" was already refused at its point.
        return value >= 0 && value <= 5 ? int(value) : -1;
    }
};

}  // namespace

// Never null, but possibly unavailable, which chooseBackend checks. The static instance is not the
// caller's to delete.
MetadataBackend* imageIOBackend() {
    static ImageIOMetadataBackend instance;
    return &instance;
}

}  // namespace vantorel::metadata::detail
