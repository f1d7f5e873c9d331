#pragma once
// The records through which the program exchanges image metadata with the
// file system: the library metadata of a sidecar, a GPS position and the EXIF
// summary of an image file. Plain values; any thread.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::metadata {

// Library metadata carried by an XMP sidecar. A rating outside 0..5 means
// "no rating" and is never written; empty texts and lists are absent.
struct XmpData {
    int rating = -1;                                // xmp:Rating, 0..5, -1 for none
    std::string label;                              // xmp:Label, a colour word
    std::vector<std::string> keywords;              // dc:subject
    std::vector<std::string> hierarchicalKeywords;  // lr:hierarchicalSubject, one path each
    std::string title;                              // dc:title, default language
    std::string description;                        // dc:description, default language
    std::string creator;                            // the single item of dc:creator
    std::string rights;                             // dc:rights, default language
};

// EXIF summary of one image file. Absent texts are empty, absent numbers 0,
// an absent or out-of-range orientation 1.
struct ExifInfo {
    std::string make;
    std::string model;
    std::string lens;
    float iso = 0;
    float fNumber = 0;
    float exposureTime = 0;       // seconds
    float focalLength = 0;        // millimetres
    std::string dateTimeOriginal; // "2024-05-06T12:34:56" when the camera wrote 19 characters or more
    int width = 0;
    int height = 0;
    int orientation = 1;          // EXIF orientation 1..8
};

// (key, value) pairs of a metadata listing, sorted by key.
using PropertyList = std::vector<std::pair<std::string, std::string>>;

}  // namespace vantorel::metadata

namespace vantorel::geo {

// A position as a sidecar stores it.
struct GpsCoord {
    double latitude = 0;              // decimal degrees, north positive
    double longitude = 0;             // decimal degrees, east positive
    std::optional<double> altitude;   // metres, negative below sea level; absent when unknown
};

}  // namespace vantorel::geo
