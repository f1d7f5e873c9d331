#pragma once
// Metadata written into exported files, over libexiv2: the embedding job and
// its backend interface, an original's metadata read once, the editable tree
// composed from it, and the rewrite of a written image's metadata in memory
// (pixels, JFIF and ICC profile kept as the writer made them).
//
// Threads: an OriginalMetadata is a plain value, independent of libexiv2's
// namespace registry, so one thread may read it and another compose from it.
// A MetadataTree holds libexiv2's document scope (exiv2_xmp.h) for its whole
// life: while one is alive on a thread, that thread must not wait for another
// thread that calls libexiv2.

#include <exiv2/exif.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/exiv2_xmp.h"
#include "metadata/metadata_backend.h"
#include "metadata/xmp_data.h"

namespace vantorel::metadata {

// One embedding job: what to write into the file at `targetPath`. Texts are
// UTF-8; an empty text is absent.
struct EmbedRequest {
    std::string originalPath;       // the photo's original file
    std::string targetPath;         // the written file to complete
    bool stripGps = false;          // leave out every position and place name
    std::string title;              // dc:title and IPTC object name
    std::string description;        // dc:description and IPTC caption
    std::string rights;             // dc:rights and IPTC copyright notice
    std::string creator;            // dc:creator and IPTC by-line
    // The catalogue's keywords, added to the original's: leaf names
    // (dc:subject, and IPTC keywords in a JPEG) and '|'-separated paths
    // (lr:hierarchicalSubject).
    std::vector<std::string> keywords;
    std::vector<std::string> hierarchicalKeywords;
    int width = 0;                  // pixel size of the written image; <= 0 unknown
    int height = 0;
    int resolutionPpp = 0;          // pixels per inch; <= 0 writes none
    std::string digitalSourceType;  // IPTC digital source type; empty for none
    bool noMetadata = false;        // copy nothing from the original or the catalogue
    bool sRgb = true;               // the export's colour space is sRGB (EXIF ColorSpace 1, else 65535)
    std::string format;             // MIME type of the written file (dc:format); empty drops the original's
};

// A way of embedding metadata into written files. Implementations keep no
// state: any thread may call them, on different files.
class EmbedBackend {
public:
    virtual ~EmbedBackend() = default;
    virtual BackendKind kind() const = 0;
    virtual bool available() const = 0;
    virtual bool ready() const = 0;
    // Completes demande.targetPath; false with the French message in `erreur`.
    // What was left out of a completed file (the original's XMP set aside)
    // goes into `avis` as a French notice, else it is left empty.
    virtual bool embed(const EmbedRequest& demande, std::string* erreur, std::string* avis) const = 0;
};

// An original file's metadata as read from it.
struct OriginalMetadata {
    std::string xmpPacket;  // the file's XMP packet; empty when it has none or it was set aside
    std::string xmpNotice;  // why the file's packet was set aside (original_image.h); empty when it was not
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
};

// Reads the metadata of the image file at `path` (any format libexiv2 reads,
// CR3 included). Null when the file is not a regular file libexiv2 can open
// as an image, with "original illisible" in `error`.
std::shared_ptr<const OriginalMetadata> readOriginalMetadata(const std::string& path, std::string* error);
// The capture data of an EXIF summary as an original's metadata (for RAW
// files libexiv2 does not read): make, model, lens, ISO, f-number, exposure
// time, focal length and the capture time ("YYYY-MM-DDTHH:MM:SS" or longer).
// F-numbers and focal lengths are kept to a tenth, exposures as 1/n below
// one second and to a tenth above.
std::shared_ptr<const OriginalMetadata> originalMetadataFromSummary(const ExifInfo& summary);

// An editable XMP tree with libexiv2's document scope held (see above).
class MetadataTree {
public:
    MetadataTree() = default;
    MetadataTree(const MetadataTree&) = delete;
    MetadataTree& operator=(const MetadataTree&) = delete;

private:
    Exiv2DocumentScope scope_;  // first: outlives `xmp`

public:
    Exiv2::XmpData xmp;
};

// The tree an original presents: its XMP, with its EXIF and IPTC mapped into
// XMP where the XMP has no such property, less what an export never copies:
// the image structure (sizes, samples, compression, strips, orientation is
// set anew), the colour-space tags (the export's profile says its colour
// space), the thumbnail and interoperability data, any gain-map container
// description, and empty texts and lists. A packet libexiv2 cannot parse is left out (the
// EXIF and IPTC still count).
std::unique_ptr<MetadataTree> treeFromOriginal(const OriginalMetadata& original);

// Removes every GPS tag (removeGpsTags) and every place name: photoshop:City,
// State and Country, Iptc4xmpCore:Location and CountryCode,
// Iptc4xmpExt:LocationCreated and LocationShown.
void removeLocationTags(Exiv2::XmpData& meta);

// True when the tree has a property at the path (any kind of value).
bool hasXmpProperty(const Exiv2::XmpData& meta, std::string_view path);

// The tree as a complete XMP packet (with its xpacket wrapper, compact form);
// nothing on failure with libexiv2's reason in `error`.
std::optional<std::string> serialiseXmpPacket(const Exiv2::XmpData& meta, std::string* error);
// Parses a complete packet into `meta` (inside the caller's tree scope);
// false when it does not parse.
bool parseXmpPacket(const std::string& packet, Exiv2::XmpData& meta);

// How a written image takes new metadata.
enum class ImageRewrite {
    Done,          // `bytes` hold the rewritten file
    Unreadable,    // libexiv2 cannot read the file as the image its type says
    UnknownType,   // no image type libexiv2 knows
    NotWritable,   // a type whose metadata libexiv2 cannot write
    Failed,        // the rewrite failed; `reason` says why
};

// The libexiv2 image type of the bytes (Exiv2::ImageType), 0 when none.
int imageTypeOf(std::string_view bytes);
bool isJpegType(int type);
// The MIME type of a libexiv2 image type a file is written as ("image/jpeg",
// "image/tiff", "image/png", "image/webp", "image/vnd.adobe.photoshop"...);
// empty for a type with no single one (none, BMFF, RAW containers).
std::string mimeTypeOf(int type);

// Rewrites the image file held in `bytes`: its XMP becomes its own merged
// with the tree (the tree's top-level properties replace the file's), and
// its EXIF takes what the tree's exif:, exifEX: and tiff: properties give
// (dates written as their local time with their offset); everything else,
// pixels first, stays. `bytes` change only on Done.
ImageRewrite rewriteImageMetadata(std::string& bytes, const Exiv2::XmpData& tree, std::string* reason);

// What rewriteImageMetadata gives a TIFF that has no metadata of its own,
// for a TIFF written in one pass: a little-endian classic TIFF without an
// image, whose first directory holds the tree's EXIF image tags and its XMP
// packet (tag 700) and points at its EXIF and GPS directories. Offsets count
// from the block's first byte: it is written at the start of the file it
// belongs to. False with libexiv2's reason.
bool tiffMetadataBlock(const Exiv2::XmpData& tree, std::string& block, std::string* reason);

}  // namespace vantorel::metadata
