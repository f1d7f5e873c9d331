#pragma once
// XMP and EXIF helpers over libexiv2, shared by the metadata backend and the
// export pipeline. XMP property paths are "prefix:name" with the prefixes of
// kXmpNamespaces (libexiv2 spells some of them differently; paths are mapped
// through the namespace URI), or any prefix libexiv2 knows.
//
// libexiv2 keeps its XMP namespace registry in process globals that parsing a
// document changes: it registers the document's namespaces under the
// document's prefixes, and re-points a prefix it knows when the document
// binds that prefix to another namespace (so that every property written
// later under that prefix lands in the other namespace). Hence:
// - every call into libexiv2 runs under lockExiv2(); each helper takes that
//   lock itself (it is recursive);
// - one document is handled at a time, from its parse to its serialisation,
//   inside one Exiv2DocumentScope, which leaves only libexiv2's built-in
//   namespaces registered when it starts and when it ends (nothing else in
//   the program registers namespaces);
// - documents that would re-point a known prefix are refused (see
//   parseSidecarBytes);
// - neither is held around a call to the metadata backend, which opens its
//   own scope (and whose writers take their turn first).

#include <exiv2/image.hpp>
#include <exiv2/value.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/xmp_data.h"

namespace vantorel::metadata {

struct XmpNamespace {
    std::string_view prefix;
    std::string_view uri;
};

// The namespaces this program names, in registration order.
inline constexpr std::array<XmpNamespace, 6> kXmpNamespaces = {{
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"lr", "http://ns.adobe.com/lightroom/1.0/"},
    {"exif", "http://ns.adobe.com/exif/1.0/"},
    {"tiff", "http://ns.adobe.com/tiff/1.0/"},
    {"Iptc4xmpExt", "http://iptc.org/std/Iptc4xmpExt/2008-02-29/"},
}};

// The process-wide lock around libexiv2 (recursive: helpers take it too).
std::unique_lock<std::recursive_mutex> lockExiv2();

// Removes every namespace that documents registered with libexiv2.
void forgetDocumentNamespaces();

// Holds lockExiv2() for the handling of one document, with the namespace
// registry emptied of document namespaces at its start and at its end.
class Exiv2DocumentScope {
public:
    Exiv2DocumentScope();
    ~Exiv2DocumentScope();
    Exiv2DocumentScope(const Exiv2DocumentScope&) = delete;
    Exiv2DocumentScope& operator=(const Exiv2DocumentScope&) = delete;

private:
    std::unique_lock<std::recursive_mutex> lock_;
};

// Starts libexiv2 once per process (XMP toolkit with a namespace lock, HEIF
// and other ISO media files, logging muted) and checks that it knows the six
// namespaces. False when that failed; the backend is then unavailable.
bool registerXmpNamespaces();

// Where a loaded sidecar document came from.
enum class SidecarSource {
    Missing,   // no file: an empty document
    Empty,     // an empty file: an empty document
    Parsed,    // the parser read the file
    ReadOnly,  // readable (perhaps as an empty document) but not to be replaced:
               // the parser refused a file that holds "<x:xmpmeta" or "<rdf:RDF",
               // or libexiv2 would alter some of its values when writing them back
};

// A sidecar document: its properties, where they came from and the namespace
// URIs the file declared without a final "/" or "#", written back as read.
struct SidecarMetadata {
    Exiv2::XmpData xmp;
    SidecarSource source = SidecarSource::Missing;
    std::vector<std::string> bareNamespaces;

    bool heldXmp() const { return source == SidecarSource::Parsed || source == SidecarSource::ReadOnly; }
    bool replaceable() const { return source != SidecarSource::ReadOnly; }
};

// The sidecar file at the path as a document, or null for an existing file
// that is not XMP by the reading rule (unreadable, over 16 MiB, beyond the
// bounds of xmp_bounds.h, refused by the parser without an XMP marker). A
// missing file gives an empty document. A file the parser refuses, or that
// binds a prefix libexiv2 knows to another namespace, but holds
// "<x:xmpmeta" or "<rdf:RDF" is an empty ReadOnly document. *heldXmp tells
// whether the file held XMP. To be called inside an Exiv2DocumentScope kept
// until the document is serialised or dropped.
std::unique_ptr<SidecarMetadata> loadSidecarMetadata(const std::string& sidecarPath, bool* heldXmp);
// The same from the bytes of a file that exists (empty bytes: an empty file).
std::unique_ptr<SidecarMetadata> parseSidecarBytes(const std::string& bytes);

// A sidecar file's bytes, read by the rule of loadSidecarMetadata without
// libexiv2 or its lock: read first, then parsed inside the document scope,
// so that no thread waits on the file of another.
struct SidecarFileBytes {
    enum class State { Missing, Unreadable, Read };
    State state = State::Missing;
    std::string bytes;
};
SidecarFileBytes readSidecarFileBytes(const std::string& sidecarPath);
// loadSidecarMetadata (null `namespaces`) or loadSidecarProperties over bytes
// already read.
std::unique_ptr<SidecarMetadata> sidecarFromFileBytes(const SidecarFileBytes& file,
                                                      const std::vector<std::string_view>* namespaces, bool* heldXmp);

// For readers of a few namespaces (each given by its URI): the top-level
// properties of those namespaces only, parsed from the document reduced to
// them (xmp_reduce.h), which costs a fraction of the whole; the whole
// document when the reduction does not apply. A document whose other
// properties the parser would refuse is read for these rather than taken as
// empty. Never to be written back (source Parsed, but partial).
std::unique_ptr<SidecarMetadata> loadSidecarProperties(const std::string& sidecarPath,
                                                       const std::vector<std::string_view>& namespaces, bool* heldXmp);
std::unique_ptr<SidecarMetadata> parseSidecarPropertiesIn(const std::string& bytes,
                                                          const std::vector<std::string_view>& namespaces);

// The serialised document (the empty XMP document when it has no property),
// without the packet wrapper; nothing on failure, with
// "serialisation du paquet XMP impossible (path)".
std::optional<std::string> serialiseSidecarMetadata(const SidecarMetadata& meta, const std::string& sidecarPath,
                                                    std::string* error);
// The serialised properties of any tree (compact form, no packet wrapper),
// under the same checks; nothing on failure. The empty document for an
// empty tree.
std::optional<std::string> serialiseXmpText(const Exiv2::XmpData& xmp);
// Serialises, wraps with wrapXmpPacket and stores with writeFileAtomic.
bool writeSidecarMetadata(const SidecarMetadata& meta, const std::string& sidecarPath, std::string* error);

// The libexiv2 key of a path ("dc:title" gives "Xmp.dc.title"); empty for a
// path without a known prefix.
std::string xmpKeyFor(std::string_view path);

// The text at a path: a simple value, or the default-language item of a
// language alternative (its only or first item when none is marked
// x-default); empty when absent or not text.
std::string readXmpText(const Exiv2::XmpData& meta, std::string_view path);
// The items of an array (or the text of a simple value), empty texts dropped,
// in order.
std::vector<std::string> readXmpList(const Exiv2::XmpData& meta, std::string_view path);

// A value's text cut at its first zero byte; empty for null.
std::string stdStringFromCF(const Exiv2::Value* value);
// A value as one line of a listing: text as is; a number "%lld" when integral
// below 1e15, else "%.10g"; bytes "<n octets>"; arrays their items joined by
// ", "; structures "<complexe>". (libexiv2 has no booleans: XMP writes them
// as the texts "True" and "False".)
std::string cfValueToString(const Exiv2::Value* value);

// Removes the property at the key and everything below it.
void removeXmpProperty(Exiv2::XmpData& meta, const std::string& key);
// An empty value changes nothing and succeeds; otherwise replaces the
// property at the path with a simple text.
bool setXmpText(Exiv2::XmpData& meta, std::string_view path, const std::string& value);
// An empty list changes nothing and succeeds; otherwise replaces the property
// with an ordered (seq) or unordered (bag) array of texts. `namespaceUri`,
// `prefix` and `name` must name the path's property.
bool setXmpArray(Exiv2::XmpData& meta, std::string_view namespaceUri, std::string_view prefix,
                 std::string_view name, std::string_view path, const std::vector<std::string>& items, bool ordered);
// An empty value changes nothing and succeeds; otherwise sets the x-default
// item of the language alternative at the path, keeping the other languages.
bool setXmpLangAlt(Exiv2::XmpData& meta, std::string_view path, const std::string& value);
// Removes the x-default item of the language alternative at the path (the
// whole property when nothing else is left, or when it is not a language
// alternative).
void removeXmpLangAltDefault(Exiv2::XmpData& meta, std::string_view path);
// Removes every top-level property of the exif or exifEX namespace whose name
// begins with "GPS".
void removeGpsTags(Exiv2::XmpData& meta);

// Appends one entry per top-level property: "Xmp.<prefix>.<name>" (or
// `prefix` + "." + name when `prefix` is not empty); arrays give one entry
// per item.
void appendXmpTags(const Exiv2::XmpData& meta, const std::string& prefix, PropertyList& list);
// Appends the image's EXIF entries of IFD0, the Exif IFD and the GPS IFD as
// "<prefix>.TIFF.<tag>", "<prefix>.Exif.<tag>", "<prefix>.GPS.<tag>"
// (libexiv2's groups Image, Photo and GPSInfo) and "<prefix>.PixelWidth",
// "<prefix>.PixelHeight", "<prefix>.Orientation".
void appendPropertyDictionary(const Exiv2::Image& image, const std::string& prefix, PropertyList& list);

}  // namespace vantorel::metadata
