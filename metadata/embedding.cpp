/*
 * Carries metadata from an original image into an exported one by way of an XMP tree. An
 * original's packet, EXIF and IPTC are read from its file, or a small EXIF set is built from a
 * summary, and treeFromOriginal merges them into one tree. That tree is then written into the
 * bytes of an encoded image, or into a TIFF block of its own, with EXIF derived from it by
 * exifFromTree in both cases. Functions that take lockExiv2 may call others that take it too, so
 * the lock must be re-entrant within a thread.
 */
#include "metadata/embedding.h"

#include <exiv2/basicio.hpp>
#include <exiv2/bmpimage.hpp>
#include <exiv2/convert.hpp>
#include <exiv2/error.hpp>
#include <exiv2/gifimage.hpp>
#include <exiv2/image.hpp>
#include <exiv2/jp2image.hpp>
#include <exiv2/jpgimage.hpp>
#include <exiv2/pngimage.hpp>
#include <exiv2/properties.hpp>
#include <exiv2/psdimage.hpp>
#include <exiv2/tiffimage.hpp>
#include <exiv2/types.hpp>
#include <exiv2/value.hpp>
#include <exiv2/webpimage.hpp>

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "metadata/original_image.h"
#include "metadata/sidecar.h"

namespace vantorel::metadata {

namespace {

// EXIF tags libexiv2 does not map into XMP, with their exifEX property.
struct ExifExMapping {
    const char* exifKey;
    // The bare name: the prefix is put before it at run time, from the namespace URI.
    const char* property;
};
// Used in both directions: treeFromOriginal copies these texts from EXIF to XMP, exifFromTree
// copies them back. A pair added here takes part in both.
constexpr std::array<ExifExMapping, 5> kExifExMappings = {{
    {"Exif.Photo.LensModel", "LensModel"},
    {"Exif.Photo.LensMake", "LensMake"},
    {"Exif.Photo.BodySerialNumber", "BodySerialNumber"},
    {"Exif.Photo.LensSerialNumber", "LensSerialNumber"},
    {"Exif.Photo.CameraOwnerName", "CameraOwnerName"},
}};
// Namespaces are kept as URIs and turned into a prefix through libexiv2 at the time of use, so the
// keys built from them follow the registered prefix.
constexpr std::string_view kEmbedExifExUri = "http://cipa.jp/exif/1.0/";
constexpr std::string_view kEmbedPhotoshopUri = "http://ns.adobe.com/photoshop/1.0/";
constexpr std::string_view kEmbedIptcCoreUri = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";

// Namespaces of a gain-map container: an export writes its own or none.
constexpr std::array<std::string_view, 3> kGainMapNamespaces = {
    "http://ns.adobe.com/hdr-gain-map/1.0/",
    "http://ns.google.com/photos/1.0/container/",
    "http://ns.google.com/photos/1.0/container/item/",
};

// Image structure and colour-space properties of an original, never copied.
constexpr std::array<std::string_view, 15> kTiffNeverCopied = {
    "ImageWidth",  "ImageLength",        "BitsPerSample",  "Compression",           "PhotometricInterpretation",
    "SamplesPerPixel", "PlanarConfiguration", "YCbCrSubSampling", "YCbCrPositioning", "TransferFunction",
    "WhitePoint",  "PrimaryChromaticities", "YCbCrCoefficients", "ReferenceBlackWhite", "NativeDigest"};
// NativeDigest stands in this list and in the one above because removal works one prefix at a
// time.
constexpr std::array<std::string_view, 6> kExifNeverCopied = {
    "ColorSpace", "ComponentsConfiguration", "CompressedBitsPerPixel", "PixelXDimension", "PixelYDimension",
    "NativeDigest"};

// An empty result means that no prefix is to be had. The exifEX steps and embedRemoveProperties
// take that as a reason to do nothing.
std::string embedPrefixOfUri(std::string_view uri) {
    try {
        return Exiv2::XmpProperties::prefix(std::string(uri));
    } catch (const Exiv2::AnyError&) {
        return {};
    }
}

// libexiv2 throws for a prefix it does not know. The empty string given instead matches none of
// the URIs embedRemoveNamespaces is asked to remove, so such a property stays.
std::string embedUriOfPrefix(const std::string& prefix) {
    try {
        return Exiv2::XmpProperties::ns(prefix);
    } catch (const Exiv2::AnyError&) {
        return {};
    }
}

// "Xmp.dc.title" of "Xmp.dc.title[1]" or "Xmp.exif.Flash/exif:Fired".
std::string embedTopLevelKey(const std::string& key) {
    // The search starts at 5, past "Xmp." and the first letter of the prefix. In "Xmp.dc.title[1]"
    // it finds the bracket at 12 and keeps the 12 characters before it.
    const std::size_t cut = key.find_first_of("[/", 5);
    return cut == std::string::npos ? key : key.substr(0, cut);
}

// Tells whether a property holds no text at all. Value kinds not tested here count as filled, so
// they are kept.
bool isEmptyXmpValue(const Exiv2::Xmpdatum& d) {
    const Exiv2::Value& v = d.value();
    if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&v)) {
        // One language with a text is enough to keep the property, whatever the others hold.
        for (const auto& [lang, text] : alt->value_)
            if (!text.empty()) return false;
        return true;
    }
    if (dynamic_cast<const Exiv2::XmpArrayValue*>(&v) != nullptr) {
        // A list without items skips the loop and counts as empty, as does one whose items are all
        // empty texts.
        for (long i = 0; i < v.count(); ++i)
            if (!v.toString(i).empty()) return false;
        return true;
    }
    // libexiv2 stands a structure or a nested array for itself with a text value that is empty.
    // Without the two type tests such a parent entry would be dropped while its parts stayed
    // behind.
    if (const auto* text = dynamic_cast<const Exiv2::XmpTextValue*>(&v))
        return text->xmpStruct() == Exiv2::XmpValue::xsNone && text->xmpArrayType() == Exiv2::XmpValue::xaNone &&
               text->value_.empty();
    return false;
}

// Adds the properties of `from` whose top-level key `into` lacks.
void addAbsentProperties(Exiv2::XmpData& into, const Exiv2::XmpData& from) {
    // Collected once, before anything is added. If it grew during the second loop, the first part
    // of a structure would shut out the rest: "Xmp.exif.Flash" would block
    // "Xmp.exif.Flash/exif:Fired". A property already in `into` keeps its own parts and gains none
    // from `from`.
    std::set<std::string> present;
    for (const Exiv2::Xmpdatum& d : into) present.insert(embedTopLevelKey(d.key()));
    for (const Exiv2::Xmpdatum& d : from)
        if (!present.count(embedTopLevelKey(d.key()))) into.add(d);
}

void embedRemoveProperties(Exiv2::XmpData& meta, const std::string& prefix, const std::string_view* names, std::size_t n) {
    // Without a prefix the keys would come out as "Xmp..City", which name no property.
    if (prefix.empty()) return;
    for (std::size_t i = 0; i < n; ++i) removeXmpProperty(meta, "Xmp." + prefix + "." + std::string(names[i]));
}

void embedRemoveNamespaces(Exiv2::XmpData& meta, const std::set<std::string>& uris) {
    // Remembers the verdict for each prefix, so that libexiv2 is asked for its URI once and not
    // for each property.
    std::map<std::string, bool> byPrefix;
    for (auto it = meta.begin(); it != meta.end();) {
        const std::string group = it->groupName();
        auto known = byPrefix.find(group);
        if (known == byPrefix.end()) known = byPrefix.emplace(group, uris.count(embedUriOfPrefix(group)) > 0).first;
        if (known->second)
            it = meta.erase(it);
        else
            ++it;
    }
}

// Empty texts and lists say nothing (a camera's blank artist, an editor's
// blank rights): they are dropped before a value from elsewhere may count.
void removeEmptyProperties(Exiv2::XmpData& meta) {
    // Just top-level entries are judged. An empty item or field inside a list or structure stays,
    // since it belongs to a larger value.
    for (auto it = meta.begin(); it != meta.end();)
        it = it->key() == embedTopLevelKey(it->key()) && isEmptyXmpValue(*it) ? meta.erase(it) : std::next(it);
}

// The indexes rely on the order of kXmpNamespaces: entry 4 must be the namespace of the TIFF names
// and entry 3 that of the EXIF names. If that table is reordered, these names are removed under
// the wrong prefix and the real ones stay.
void removeNeverCopied(Exiv2::XmpData& meta) {
    embedRemoveProperties(meta, embedPrefixOfUri(kXmpNamespaces[4].uri), kTiffNeverCopied.data(), kTiffNeverCopied.size());
    embedRemoveProperties(meta, embedPrefixOfUri(kXmpNamespaces[3].uri), kExifNeverCopied.data(), kExifNeverCopied.size());
    embedRemoveNamespaces(meta, {std::string(kGainMapNamespaces[0]), std::string(kGainMapNamespaces[1]),
                            std::string(kGainMapNamespaces[2])});
}

// EXIF of an original that may feed its tree: the thumbnail (IFD1), the
// interoperability directory and the embedded profile stay out.
Exiv2::ExifData exifToCopy(const Exiv2::ExifData& exif) {
    Exiv2::ExifData out;
    for (const Exiv2::Exifdatum& d : exif) {
        const std::string group = d.groupName();
        // The first two are whole groups of tags; the profile is a single tag in the main image
        // group and so needs its full key.
        if (group == "Thumbnail" || group == "Iop" || d.key() == "Exif.Image.InterColorProfile") continue;
        out.add(d);
    }
    return out;
}

// Gives an empty string for a missing tag and for one filled with blanks or zero bytes, as the
// padding at the end is cut. Callers can thus test both cases with empty().
std::string exifTextOf(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) return {};
    std::string s = stdStringFromCF(&it->value());
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// "YYYY:MM:DD HH:MM:SS" (and an optional "+HH:MM" offset) as an XMP date.
std::string xmpDateFromExif(const std::string& date, const std::string& offset) {
    if (date.size() < 19 || date[4] != ':' || date[7] != ':' || date[10] != ' ') return {};
    // The positions of the digits in the 19 characters. A date left blank, with spaces between its
    // colons, fails here and gives no XMP date.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u})
        if (date[i] < '0' || date[i] > '9') return {};
    // "2024:05:01 10:20:30" with "+02:00" becomes "2024-05-01T10:20:30+02:00". An offset of
    // another shape is left off and the date is still given.
    std::string out = date.substr(0, 19);
    out[4] = '-', out[7] = '-', out[10] = 'T';
    if (offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && offset[3] == ':') out += offset;
    return out;
}

// Local time and offset of an XMP date "YYYY-MM-DDThh:mm[:ss[.f]][Z|±hh:mm]".
struct LocalDate {
    std::string exif;    // "YYYY:MM:DD hh:mm:ss"
    std::string offset;  // "±hh:mm", empty without a zone
};

// Example: "2024-05-01T10:20:30.5+02:00" gives "2024:05:01 10:20:30" and "+02:00". The clock time
// is not shifted and the fraction is dropped. A date without a time, or with text after the zone,
// gives nothing.
std::optional<LocalDate> localDateOf(const std::string& xmp) {
    // Checks the length itself, so it may be asked about positions past the end.
    auto digits = [&xmp](std::size_t at, std::size_t n) {
        if (at + n > xmp.size()) return false;
        for (std::size_t i = at; i < at + n; ++i)
            if (xmp[i] < '0' || xmp[i] > '9') return false;
        return true;
    };
    // The length test has to come before the direct look at positions 4 to 13. Sixteen characters
    // are just "YYYY-MM-DDThh:mm", the shortest form accepted.
    if (!digits(0, 4) || xmp.size() < 16 || xmp[4] != '-' || !digits(5, 2) || xmp[7] != '-' || !digits(8, 2) ||
        xmp[10] != 'T' || !digits(11, 2) || xmp[13] != ':' || !digits(14, 2))
        return std::nullopt;
    LocalDate d;
    // The first position after the minutes. From here on `i` moves over each optional part that is
    // present.
    std::size_t i = 16;
    std::string seconds = "00";
    if (i < xmp.size() && xmp[i] == ':') {
        if (!digits(i + 1, 2)) return std::nullopt;
        seconds = xmp.substr(i + 1, 2);
        i += 3;
        if (i < xmp.size() && xmp[i] == '.') {
            ++i;
            while (i < xmp.size() && xmp[i] >= '0' && xmp[i] <= '9') ++i;
        }
    }
    // What is left must be a complete zone up to the last character, otherwise the whole date is
    // refused.
    if (i < xmp.size()) {
        if (xmp[i] == 'Z' && i + 1 == xmp.size()) {
            d.offset = "+00:00";
        } else if ((xmp[i] == '+' || xmp[i] == '-') && i + 6 == xmp.size() && digits(i + 1, 2) && xmp[i + 3] == ':' &&
                   digits(i + 4, 2)) {
            d.offset = xmp.substr(i);
        } else {
            return std::nullopt;
        }
    }
    // The five characters from 11 are "hh:mm" with their colon; the seconds are "00" when the date
    // gave none.
    d.exif = xmp.substr(0, 4) + ":" + xmp.substr(5, 2) + ":" + xmp.substr(8, 2) + " " + xmp.substr(11, 5) + ":" + seconds;
    return d;
}

// EXIF data can hold several entries with one key, and the index operator reaches just the first.
// Erasing them all beforehand leaves a single entry with the new value.
void embedSetExifText(Exiv2::ExifData& exif, const char* key, const std::string& value) {
    const Exiv2::ExifKey k(key);
    for (auto it = exif.findKey(k); it != exif.end(); it = exif.findKey(k)) exif.erase(it);
    exif[key] = value;
}

void embedEraseExif(Exiv2::ExifData& exif, const char* key) {
    // The search starts afresh after each removal, because erasing invalidates the iterator.
    const Exiv2::ExifKey k(key);
    for (auto it = exif.findKey(k); it != exif.end(); it = exif.findKey(k)) exif.erase(it);
}

// The EXIF a tree gives: libexiv2's mapping, the exifEX texts it does not
// map, and the dates as their local time (libexiv2 turns a date with a zone
// into UTC) with their offset.
Exiv2::ExifData exifFromTree(const Exiv2::XmpData& tree) {
    // libexiv2's mapping runs first, so that the texts and dates set below replace what it
    // produced.
    Exiv2::ExifData exif;
    Exiv2::copyXmpToExif(tree, exif);
    const std::string exifEx = embedPrefixOfUri(kEmbedExifExUri);
    if (!exifEx.empty())
        for (const ExifExMapping& m : kExifExMappings) {
            // Structures and lists are passed over: the EXIF tags take a plain text.
            const auto it = tree.findKey(Exiv2::XmpKey("Xmp." + exifEx + "." + m.property));
            if (it != tree.end() && it->value().typeId() == Exiv2::xmpText) embedSetExifText(exif, m.exifKey, it->toString());
        }
    struct DateMapping {
        const char* date;
        const char* offset;
        std::array<std::string_view, 2> sources;  // paths, first found wins
    };
    // The EXIF property is asked first and the more general one stands in when it is missing or
    // empty. Each date has an offset tag of its own, so two dates in different zones can stand
    // side by side.
    static constexpr std::array<DateMapping, 3> kDates = {{
        {"Exif.Photo.DateTimeOriginal", "Exif.Photo.OffsetTimeOriginal", {"exif:DateTimeOriginal", "photoshop:DateCreated"}},
        {"Exif.Photo.DateTimeDigitized", "Exif.Photo.OffsetTimeDigitized", {"exif:DateTimeDigitized", "xmp:CreateDate"}},
        {"Exif.Image.DateTime", "Exif.Photo.OffsetTime", {"tiff:DateTime", "xmp:ModifyDate"}},
    }};
    const std::string photoshop = embedPrefixOfUri(kEmbedPhotoshopUri);
    for (const DateMapping& m : kDates) {
        for (std::string_view path : m.sources) {
            std::string text;
            // The prefix and its colon are the 10 characters cut off here; the remainder is the
            // property name.
            if (path.substr(0, 10) == "photoshop:") {
                const auto it = tree.findKey(Exiv2::XmpKey("Xmp." + photoshop + "." + std::string(path.substr(10))));
                if (it != tree.end()) text = stdStringFromCF(&it->value());
            } else {
                text = readXmpText(tree, path);
            }
            if (text.empty()) continue;
            // A text that is found but cannot be read as a date still ends the search: the next
            // source is not tried, and the mapping's result stays. For "2024-05-01T23:30:00+02:00"
            // the tags become 23:30:00 and "+02:00", not 21:30:00.
            if (const auto local = localDateOf(text)) {
                embedSetExifText(exif, m.date, local->exif);
                // A date without a zone must also clear the offset, or one left by the mapping
                // would be read as belonging to the new time.
                if (!local->offset.empty())
                    embedSetExifText(exif, m.offset, local->offset);
                else
                    embedEraseExif(exif, m.offset);
            }
            break;
        }
    }
    return exif;
}

// stat follows symbolic links, so a link to a regular file passes. Folders, pipes and devices do
// not.
bool embedIsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Tenths, as cameras label f-numbers and focal lengths.
Exiv2::URational embedTenthsOf(double v) {
    // Written as a negation so that NaN is caught along with zero and negatives; the result is
    // then 0/1.
    if (!(v > 0) || !std::isfinite(v)) return {0, 1};
    // 2.8 gives 28/10. The cap is applied before the cast, because converting a double beyond the
    // 32-bit range is undefined.
    return {static_cast<uint32_t>(std::min(std::round(v * 10.0), 4294967295.0)), 10};
}

// 1/n below one second, tenths of a second above.
Exiv2::URational embedExposureOf(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return {0, 1};
    // 0.004 s gives 1/250, while 2.5 s goes on to the tenths and gives 25/10.
    if (seconds < 1) return {1, static_cast<uint32_t>(std::min(std::round(1.0 / seconds), 4294967295.0))};
    return embedTenthsOf(seconds);
}

}  // namespace

std::shared_ptr<const OriginalMetadata> readOriginalMetadata(const std::string& path, std::string* error) {
    auto unreadable = [error]() -> std::shared_ptr<const OriginalMetadata> {
        if (error) *error = "original illisible";
        return nullptr;
    };
    // A zero byte inside the path would end it early in the C call, and another file than the one
    // named would be tested.
    if (path.empty() || path.find('\0') != std::string::npos || !embedIsRegularFile(path)) return unreadable();
    auto out = std::make_shared<OriginalMetadata>();
    const auto original = openOriginalImage(path);
    if (!original) return unreadable();
    try {
        const Exiv2::Image& image = *original->image;
        // When the packet was hidden from libexiv2, the image object knows nothing of it, so the
        // packet and its notice come from the opened original.
        if (original->xmpHidden) {
            out->xmpPacket = original->xmpPacket;
            out->xmpNotice = original->xmpNotice;
        } else {
            // The packet as stored is preferred. It is encoded from the parsed properties only
            // when the image has properties but no packet.
            out->xmpPacket = image.xmpPacket();
            if (out->xmpPacket.empty() && !image.xmpData().empty())
                Exiv2::XmpParser::encode(out->xmpPacket, image.xmpData(), Exiv2::XmpParser::useCompactFormat);
        }
        out->exif = image.exifData();
        out->iptc = image.iptcData();
    } catch (const Exiv2::AnyError&) {
        return unreadable();
    } catch (const std::exception&) {
        return unreadable();
    }
    return out;
}

// Stands in for readOriginalMetadata when just a summary is at hand. There is no packet, so
// treeFromOriginal builds its tree from these EXIF tags. The result is never null; if libexiv2
// throws, the tags set until then are kept.
std::shared_ptr<const OriginalMetadata> originalMetadataFromSummary(const ExifInfo& summary) {
    auto out = std::make_shared<OriginalMetadata>();
    auto lock = lockExiv2();
    try {
        Exiv2::ExifData& exif = out->exif;
        if (!summary.make.empty()) exif["Exif.Image.Make"] = summary.make;
        if (!summary.model.empty()) exif["Exif.Image.Model"] = summary.model;
        if (!summary.lens.empty()) exif["Exif.Photo.LensModel"] = summary.lens;
        // The value goes in as 16 bits, so an ISO of 100000 is stored as 65535. Values below 1,
        // and NaN, set no tag.
        if (summary.iso >= 1)
            exif["Exif.Photo.ISOSpeedRatings"] = static_cast<uint16_t>(std::min(65535.0f, std::round(summary.iso)));
        if (summary.fNumber > 0) exif["Exif.Photo.FNumber"] = embedTenthsOf(summary.fNumber);
        if (summary.exposureTime > 0) exif["Exif.Photo.ExposureTime"] = embedExposureOf(summary.exposureTime);
        if (summary.focalLength > 0) exif["Exif.Photo.FocalLength"] = embedTenthsOf(summary.focalLength);
        const std::string& d = summary.dateTimeOriginal;
        // Turns "2024-05-01T10:20:30" into "2024:05:01 10:20:30". Anything after the seconds, a
        // zone included, is cut off.
        if (d.size() >= 19 && d[4] == '-' && d[7] == '-' && d[10] == 'T') {
            std::string date = d.substr(0, 19);
            date[4] = ':', date[7] = ':', date[10] = ' ';
            exif["Exif.Photo.DateTimeOriginal"] = date;
        }
    } catch (const Exiv2::AnyError&) {
    }
    return out;
}

// The order of merging sets the precedence: XMP first, then EXIF, then IPTC, each adding only
// properties still absent. An unreadable packet counts as none. An exception ends the merging but
// keeps what was gathered, so a tree is returned in any case.
std::unique_ptr<MetadataTree> treeFromOriginal(const OriginalMetadata& original) {
    auto tree = std::make_unique<MetadataTree>();
    if (!original.xmpPacket.empty())
        if (auto doc = parseSidecarBytes(original.xmpPacket); doc && doc->heldXmp()) tree->xmp = std::move(doc->xmp);
    // Must come before the merging, or a blank property in the packet would keep out a real value
    // from EXIF or IPTC.
    removeEmptyProperties(tree->xmp);
    try {
        const Exiv2::ExifData exif = exifToCopy(original.exif);
        Exiv2::XmpData fromExif;
        Exiv2::copyExifToXmp(exif, fromExif);
        const std::string exifEx = embedPrefixOfUri(kEmbedExifExUri);
        if (!exifEx.empty())
            for (const ExifExMapping& m : kExifExMappings)
                if (const std::string text = exifTextOf(exif, m.exifKey); !text.empty())
                    fromExif["Xmp." + exifEx + "." + m.property] = text;
        // The capture date under the name readers ask for, with its offset.
        const std::string captured = xmpDateFromExif(exifTextOf(exif, "Exif.Photo.DateTimeOriginal"),
                                                     exifTextOf(exif, "Exif.Photo.OffsetTimeOriginal"));
        // Set after the general mapping so that it replaces the date found there, and before the
        // merge so that a date in the original's own packet still wins.
        if (!captured.empty()) setXmpText(fromExif, "exif:DateTimeOriginal", captured);
        removeEmptyProperties(fromExif);
        addAbsentProperties(tree->xmp, fromExif);
        Exiv2::XmpData fromIptc;
        Exiv2::copyIptcToXmp(original.iptc, fromIptc);
        removeEmptyProperties(fromIptc);
        addAbsentProperties(tree->xmp, fromIptc);
    } catch (const Exiv2::AnyError&) {
    } catch (const std::exception&) {
    }
    // Done last, so that it covers what came from all three sources.
    removeNeverCopied(tree->xmp);
    return tree;
}

// Removes the coordinates and also the places given in words: city, state, country, location and
// the structures of the third list. Index 5 again depends on the order of kXmpNamespaces.
void removeLocationTags(Exiv2::XmpData& meta) {
    auto lock = lockExiv2();
    removeGpsTags(meta);
    static constexpr std::array<std::string_view, 3> kPhotoshop = {"City", "State", "Country"};
    static constexpr std::array<std::string_view, 2> kCore = {"Location", "CountryCode"};
    static constexpr std::array<std::string_view, 2> kExt = {"LocationCreated", "LocationShown"};
    embedRemoveProperties(meta, embedPrefixOfUri(kEmbedPhotoshopUri), kPhotoshop.data(), kPhotoshop.size());
    embedRemoveProperties(meta, embedPrefixOfUri(kEmbedIptcCoreUri), kCore.data(), kCore.size());
    embedRemoveProperties(meta, embedPrefixOfUri(kXmpNamespaces[5].uri), kExt.data(), kExt.size());
}

// Compares top-level keys, so a property counts as present even if the tree holds it just as
// parts, such as list items or structure fields.
bool hasXmpProperty(const Exiv2::XmpData& meta, std::string_view path) {
    const std::string key = xmpKeyFor(path);
    if (key.empty()) return false;
    auto lock = lockExiv2();
    for (const Exiv2::Xmpdatum& d : meta)
        if (embedTopLevelKey(d.key()) == key) return true;
    return false;
}

std::optional<std::string> serialiseXmpPacket(const Exiv2::XmpData& meta, std::string* error) {
    auto text = serialiseXmpText(meta);
    if (!text) {
        if (error) *error = "serialisation du paquet XMP impossible";
        return std::nullopt;
    }
    return wrapXmpPacket(*text);
}

// On failure `meta` is left as it was; on success its former content is replaced, not merged.
bool parseXmpPacket(const std::string& packet, Exiv2::XmpData& meta) {
    auto doc = parseSidecarBytes(packet);
    if (!doc || doc->source != SidecarSource::Parsed) return false;
    meta = std::move(doc->xmp);
    return true;
}

// Judges by the content of the bytes. Empty input and an error in libexiv2 both give the type
// none.
int imageTypeOf(std::string_view bytes) {
    if (bytes.empty()) return Exiv2::ImageType::none;
    auto lock = lockExiv2();
    try {
        return Exiv2::ImageFactory::getType(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                            static_cast<long>(bytes.size()));
    } catch (const Exiv2::AnyError&) {
        return Exiv2::ImageType::none;
    }
}

bool isJpegType(int type) { return type == Exiv2::ImageType::jpeg; }

// An empty string means a type without a name here, so callers must be ready for it.
std::string mimeTypeOf(int type) {
    switch (type) {
        case Exiv2::ImageType::jpeg: return "image/jpeg";
        case Exiv2::ImageType::tiff: return "image/tiff";
        case Exiv2::ImageType::png: return "image/png";
        case Exiv2::ImageType::webp: return "image/webp";
        case Exiv2::ImageType::psd: return "image/vnd.adobe.photoshop";
        case Exiv2::ImageType::jp2: return "image/jp2";
        case Exiv2::ImageType::gif: return "image/gif";
        case Exiv2::ImageType::bmp: return "image/bmp";
        default: return {};
    }
}

// Until the final assign, `bytes` is only read, so every result but Done leaves the caller's image
// as it was. `reason` is filled for Failed alone; the other results speak for themselves.
ImageRewrite rewriteImageMetadata(std::string& bytes, const Exiv2::XmpData& tree, std::string* reason) {
    auto lock = lockExiv2();
    const int type = imageTypeOf(bytes);
    if (type == Exiv2::ImageType::none) return ImageRewrite::UnknownType;
    Exiv2::Image::AutoPtr image;
    try {
        // The image object reads from the memory of `bytes` without a copy of its own, so `bytes`
        // must not change while the object is still at work.
        image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                          static_cast<long>(bytes.size()));
        if (image.get() == nullptr) return ImageRewrite::Unreadable;
        image->readMetadata();
    } catch (const Exiv2::AnyError&) {
        return ImageRewrite::Unreadable;
    } catch (const std::exception&) {
        return ImageRewrite::Unreadable;
    }
    // Both kinds must be writable. A format that takes just one is refused as a whole, not written
    // in part.
    if (image->checkMode(Exiv2::mdXmp) != Exiv2::amReadWrite || image->checkMode(Exiv2::mdExif) != Exiv2::amReadWrite)
        return ImageRewrite::NotWritable;
    try {
        Exiv2::XmpData& xmp = image->xmpData();
        // A property of the tree replaces the image's property of that name with all its parts;
        // otherwise old list items could mix with new ones. Properties the tree does not name stay
        // in the image.
        std::set<std::string> replaced;
        for (const Exiv2::Xmpdatum& d : tree) replaced.insert(embedTopLevelKey(d.key()));
        for (auto it = xmp.begin(); it != xmp.end();)
            it = replaced.count(embedTopLevelKey(it->key())) ? xmp.erase(it) : std::next(it);
        for (const Exiv2::Xmpdatum& d : tree) xmp.add(d);

        const Exiv2::ExifData fromTree = exifFromTree(tree);
        Exiv2::ExifData& exif = image->exifData();
        // Erasing is finished before adding starts. In a single loop, a second entry with the same
        // key would erase the first one just added.
        for (const Exiv2::Exifdatum& d : fromTree) embedEraseExif(exif, d.key().c_str());
        for (const Exiv2::Exifdatum& d : fromTree) exif.add(d);
        // Makes libexiv2 serialise the merged properties instead of writing back the packet read
        // with the image.
        image->writeXmpFromPacket(false);
        image->writeMetadata();

        // The new file copied once from the memory it was written to, into
        // the room `bytes` already holds when it fits (no fresh, cleared
        // buffer). assign() copes with a source inside `bytes`.
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memoire");
        const std::size_t taille = static_cast<std::size_t>(io.size());
        // The mapping is valid only until munmap, so the copy into `bytes` has to be made before
        // it.
        const Exiv2::byte* nouveau = taille > 0 ? io.mmap(false) : nullptr;
        if (taille > 0 && nouveau == nullptr) {
            io.close();
            throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
        }
        bytes.assign(reinterpret_cast<const char*>(nouveau), taille);
        io.munmap();
        io.close();
        image.reset();  // it may still point into `bytes`
    } catch (const Exiv2::AnyError& e) {
        if (reason) *reason = e.what();
        return ImageRewrite::Failed;
    } catch (const std::exception& e) {
        if (reason) *reason = e.what();
        return ImageRewrite::Failed;
    }
    return ImageRewrite::Done;
}

// Builds a small TIFF that holds just metadata, for a caller that places it itself. `block` is
// assigned only once the encoding has succeeded, so a failure leaves its old content.
bool tiffMetadataBlock(const Exiv2::XmpData& tree, std::string& block, std::string* reason) {
    auto lock = lockExiv2();
    try {
        Exiv2::ExifData exif = exifFromTree(tree);
        // The packet serialised from the tree, as a rewrite does it.
        Exiv2::XmpData xmp = tree;
        // Set on a copy because `tree` is const. Without it libexiv2 could write a packet kept
        // with the data instead of the current properties.
        xmp.usePacket(false);
        const Exiv2::IptcData iptc;
        Exiv2::MemIo io;
        // With no source bytes to update, the encoder makes a new structure, here in little-endian
        // order. The empty IPTC set adds nothing.
        Exiv2::TiffParser::encode(io, nullptr, 0, Exiv2::littleEndian, exif, iptc, xmp);
        if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memoire");
        const std::size_t taille = static_cast<std::size_t>(io.size());
        const Exiv2::byte* octets = taille > 0 ? io.mmap(false) : nullptr;
        // An empty result is an error here: there would be no block to hand over.
        if (octets == nullptr) {
            io.close();
            throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
        }
        block.assign(reinterpret_cast<const char*>(octets), taille);
        io.munmap();
        io.close();
    } catch (const Exiv2::AnyError& e) {
        if (reason) *reason = e.what();
        return false;
    } catch (const std::exception& e) {
        if (reason) *reason = e.what();
        return false;
    }
    return true;
}

}  // namespace vantorel::metadata
