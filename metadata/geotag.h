#pragma once
// GPX geotagging: a track recorded by a separate device is parsed into
// time-sorted points; each photo's capture time, shifted by a clock offset,
// is placed on the track (interpolated between the two surrounding points,
// or the end point within a tolerance outside it); positions go into the
// photo's XMP sidecar and the catalogue's position table. Also the moves of
// positions between sidecars and the catalogue.
//
// Free functions without state: any thread. A track is read-only once
// parsed and may be shared between threads. Every `error` may be null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/photo_record.h"
#include "metadata/xmp_data.h"

namespace vantorel {
class Catalog;
}

namespace vantorel::geo {

// One timed point of a track.
struct GpxPoint {
    double lat = 0;            // decimal degrees, as written, -90..90
    double lon = 0;            // decimal degrees, as written, -180..180
    double ele = 0;            // metres; 0 when absent
    bool hasEle = false;       // the point had a readable, finite elevation
    std::int64_t time = 0;     // seconds since 1970-01-01 00:00 UTC
    std::string timeText;      // the point's time text as read (trimmed), UTF-8
};

// Points of a document left out of its track, by reason.
struct GpxRefus {
    int sansPosition = 0;  // latitude or longitude missing, not a number or not finite
    int horsLimites = 0;   // latitude beyond ±90° or longitude beyond ±180°
    int sansTemps = 0;     // time missing or unreadable
    int total() const { return sansPosition + horsLimites + sansTemps; }
};

struct GpxTrack {
    std::vector<GpxPoint> points;  // by time; equal times keep their file order
    GpxRefus refus;                // the points left out, never interpolated
};

// A placed capture time.
struct TrackMatch {
    GpsCoord position;
    std::int64_t time = 0;  // the shifted capture time that was placed
};

struct GeotagEntry {
    enum Status : int {
        Tagged = 0,         // placed; sidecar written when asked; stored when a catalogue was given
        NoMatch = 1,        // the track does not reach the capture time
        NoCaptureTime = 2,  // the photo has no capture time text
        WriteFailed = 3,    // placed, but the sidecar write failed; nothing stored
    };
    std::int64_t photoId = -1;
    std::string path;         // the photo's file path
    std::string sidecarPath;  // metadata::sidecarPathFor(path)
    int status = NoCaptureTime;
    std::optional<GpsCoord> position;  // set when placed
    std::string error;                 // the sidecar writer's message for WriteFailed
};

struct GeotagReport {
    int tagged = 0;
    int unmatched = 0;      // outside the track beyond the tolerance, unreadable time, or empty track
    int withoutTime = 0;
    int writeFailures = 0;
    std::vector<GeotagEntry> entries;  // one per photo, in input order
};

// Largest track parseGpx builds; a document with more points is refused.
inline constexpr std::size_t kMaxGpxPoints = std::size_t(1) << 22;
// Largest file parseGpxFile reads (64 MiB, some 700,000 points: more than a
// month of a point a minute); the parse holds it whole with its points.
inline constexpr std::int64_t kMaxGpxFileBytes = std::int64_t(64) << 20;

// "YYYY-MM-DD" then " ", "T" or "t", then "hh:mm:ss" (fixed positions,
// month 1-12, day 1-31 whatever the month, hour 0-23, minute 0-59, second
// 0-60), an optional fraction (ignored), then the end (UTC), "Z"/"z", or
// "+hh", "+hhmm", "+hh:mm" (or "-"; hours 0-23, minutes 0-59). Spaces and tabs around are ignored.
// Nothing for any other text.
std::optional<std::int64_t> iso8601ToEpoch(std::string_view text);

// The points (trkpt, rtept, wpt, in any namespace) of a GPX document given as
// the file's bytes (its encoding declaration and byte-order mark are
// honoured). A point needs a finite latitude within ±90°, a finite
// longitude within ±180° and a readable time; others are left out and counted
// by reason in `refus`. Nothing, with "GPX illisible : <reason>", for a
// document that is not well-formed XML or holds more than kMaxGpxPoints
// points. A well-formed document without usable points gives an empty track.
std::optional<GpxTrack> parseGpx(std::string_view bytes, std::string* error);
// The same from a regular file, its path's bytes taken as they are; "GPX
// introuvable ou illisible : <path>" when it cannot be opened or read (or is
// not a regular file: a FIFO or a device is refused without waiting on it),
// "GPX trop volumineux : <path>" beyond kMaxGpxFileBytes. Reads the whole file:
// call it off the interface thread.
std::optional<GpxTrack> parseGpxFile(const std::string& path, std::string* error);

// The position of a capture time (plus offsetSeconds) on the track:
// interpolated between the surrounding points (the altitude only when both
// have one), the end point when at most toleranceSeconds outside the track,
// nothing beyond it, for an empty track or an unreadable capture time.
std::optional<TrackMatch> correlate(const GpxTrack& track, const std::string& captureTimeText, int offsetSeconds,
                                    int toleranceSeconds);

// Places every photo (see GeotagReport). With writeSidecars, a placed
// position is written into the photo's sidecar first; with a catalogue (kept
// alive by the caller for the call), it is then stored with
// Catalog::setPhotoPosition (source "gpx") for photos with an id of 0 or more.
GeotagReport applyTrackToPhotos(const std::vector<PhotoRecord>& photos, const GpxTrack& track, int offsetSeconds,
                                int toleranceSeconds, bool writeSidecars, Catalog* catalogue);

// The XMP GPS texts of metadata::formatXmpGpsCoordinate / parseXmpGpsCoordinate.
std::string toXmpGpsCoordinate(double degrees, bool isLatitude);
std::optional<double> parseXmpGpsCoordinate(const std::string& text);

// The position an XMP document carries in exif:GPSLatitude, GPSLongitude,
// GPSAltitude and GPSAltitudeRef (attributes or element texts, the last
// occurrence winning; "1" as the reference puts the altitude below sea
// level). Nothing when the document is not well-formed, or the latitude or
// longitude is missing, unreadable or not finite.
std::optional<GpsCoord> parseGpsFromXmpText(std::string_view xmpBytes);

// Whether the metadata backend in use works.
bool gpsSupportAvailable();
// Through the metadata backend, on the sidecar's own path (sidecarPathFor).
std::optional<GpsCoord> readGpsFromSidecar(const std::string& sidecarPath, std::string* error);
bool writeGpsToSidecar(const std::string& sidecarPath, const GpsCoord& position, std::string* error);
bool stripGps(const std::string& sidecarPath, std::string* error);

}  // namespace vantorel::geo
