#pragma once
// XMP sidecar files as files: their name, their byte layout, the safe
// replacement of a file and the text forms of GPS coordinates and rationals.
// Free of shared state; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "metadata/xmp_data.h"

namespace vantorel::metadata {

// The properties XmpData owns in a sidecar, in the order they are written.
inline constexpr std::array<std::string_view, 8> kManagedXmpPaths = {
    "xmp:Rating", "xmp:Label", "dc:subject", "lr:hierarchicalSubject",
    "dc:title",   "dc:description", "dc:creator", "dc:rights"};

// What a sidecar stores when it holds no property at all (170 bytes).
inline constexpr std::string_view kEmptyXmpDocument =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "      <rdf:Description rdf:about=\"\"/>\n"
    "   </rdf:RDF>\n"
    "</x:xmpmeta>";

// Sidecar files larger than this are refused unread (16 MiB).
inline constexpr std::size_t kMaxSidecarBytes = std::size_t(16) << 20;

// The image path with its extension replaced by ".xmp" (always lower case):
// photo.CR2 and photo.JPG share photo.xmp. Not checked against the disk.
std::string sidecarPathFor(const std::string& imagePath);

// The library metadata of a sidecar, through metadataBackend().
std::optional<XmpData> readSidecar(const std::string& sidecarPath, std::string* error);
// Merges `data` into the sidecar (created when missing), through metadataBackend().
bool writeSidecar(const std::string& sidecarPath, const XmpData& data, std::string* error);

// The packet header (54 bytes), the text and the writable trailer (21 bytes).
std::string wrapXmpPacket(const std::string& xmpText);

// Stores `bytes` at `path` through a new temporary file beside it (a unique
// name ending in ".iiotmp", never following a link), flushed to disk, then
// renamed over `path`, and the folder flushed. The final file is either the
// old one or the complete new one. A replaced file keeps its permission
// bits; a new one gets 0666 less the umask. Failure messages:
// "ecriture du sidecar impossible (path)", "ecriture du sidecar interrompue
// (path)", "remplacement du sidecar impossible (path) : <system text>".
// The first write of a run into a folder first removes the stale
// temporaries there (removeStaleSidecarTemporaries, an hour old).
bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string* error);

// Removes from `folder` the plain files named as writeFileAtomic names its
// temporaries ("<file>.<8 letters or digits>.iiotmp") whose last change is
// at least `ageSeconds` old: what killed writes left. Younger ones may be
// another process's write in progress; links, folders and other names are
// left alone. The number removed. Any thread.
int removeStaleSidecarTemporaries(const std::string& folder, std::int64_t ageSeconds);

// "48,51.396000N": degrees, comma, minutes with 6 decimals, hemisphere letter.
std::string formatXmpGpsCoordinate(double degrees, bool isLatitude);
// Degrees; degrees and decimal minutes; or degrees, minutes and seconds, with
// an optional hemisphere letter giving the sign. Nothing when invalid.
std::optional<double> parseXmpGpsCoordinate(const std::string& text);
// "n" or "n/d" of unsigned decimals, d not 0. Nothing when invalid.
std::optional<double> parseXmpRational(const std::string& text);
// Digits with at most one decimal point and at least one digit.
std::optional<double> parseUnsignedDecimal(const std::string& text);

}  // namespace vantorel::metadata
