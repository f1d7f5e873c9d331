#pragma once
// Camera RAW files through LibRaw: recognition (extension, then LibRaw's own
// identification), decoding into
// the engine's input image, the embedded JPEG preview and capture metadata.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/compute/image_rgb.h"
#include "engine/model/image_buffer.h"

namespace vantorel {

class BayerRowSink;

// Capture metadata of a RAW file, as LibRaw reads it without unpacking.
struct RawMetadata {
    std::string make;
    std::string model;
    std::string lens;
    float iso = 0;
    float aperture = 0;     // f-number
    float shutter = 0;      // seconds
    float focalLength = 0;  // millimetres
    std::string captureTime;  // "%Y-%m-%dT%H:%M:%S", local time; empty when unknown
    // The picture's size, not oriented: the visible sensor size, with
    // non-square pixels stretched as the decode stretches them (the width
    // times pixelAspect when it is above 1, the height divided by it when
    // below, rounded to the nearest).
    int32_t width = 0;
    int32_t height = 0;
    int32_t orientation = 1;  // EXIF code: 3, 6 or 8 from LibRaw's flip, else 1
    double pixelAspect = 1;   // LibRaw's pixel_aspect: a sensor site's width over its height
    // The camera white balance is not in the file (LibRaw's camera
    // multipliers start with -1): LibRaw's decode then balances the picture
    // from its content, which the program's own Bayer road does not do.
    bool cameraWbMissing = false;
};

// Static functions; any thread, several at once. Every call opens and frees
// its own LibRaw object; the only shared state is the decode budget
// (engine/decode/decode_budget.h): a full-resolution decode reserves its
// estimated peak before its demosaic and waits while that would pass the
// budget (half-size decodes never reserve). Failures give an empty result
// and a French message in *error when error is not null.
class RawDecoder {
public:
    // True for a camera RAW: at once for one of the 14 usual RAW
    // extensions, never for the suffix of a rendered picture (jpg, jpeg,
    // png, tif, tiff, heic, heif, webp, avif), otherwise when
    // identifiesAsRaw says so. That answer is kept per path, size and
    // modification time, so asking again costs one stat.
    static bool isRawFile(const std::string& path);
    // The fast first guess alone: the text after the last "." (lower-cased)
    // is one of the 14 RAW extensions; nothing is read from the file.
    static bool hasRawExtension(const std::string& path);
    // LibRaw's identification of the file's header: a regular file (opened
    // without blocking) that names a camera and holds sensor data, not a
    // JPEG or PNG. Reads what identification reads, never the sensor data.
    static bool identifiesAsRaw(const std::string& path);

    // A linear 16-bit RGB image in display orientation: LinearRec2020 when
    // options.primaries is Rec2020, else LinearSRGB. A full-size Menon decode
    // takes the program's own Bayer road (under a budget reservation); whatever
    // that road declines goes through LibRaw's AHD (quality 3) instead.
    static std::optional<ImageBuffer> decode(const std::string& path,
                                             const DecodeOptions& options,
                                             std::string* error);
    // The same, stopped when `annulation` (empty: never) answers true; it is
    // asked before the work starts, while it waits for the decode budget
    // and at each step LibRaw reports. A
    // stopped decode is empty with "decodage annule".
    static std::optional<ImageBuffer> decode(const std::string& path,
                                             const DecodeOptions& options,
                                             std::string* error,
                                             const std::function<bool()>& annulation);

    // decode() with the rows of the own Bayer road handed to `sink` in place
    // of its 16-bit image: true when they were, every row once (the sink then
    // holds the picture, in the colour state of options.primaries); false
    // otherwise, with decode()'s result in *image: LibRaw's road, or empty on
    // a failure or a cancellation, with its message. A sink that began and
    // whose render then failed gets abandon() before LibRaw's road runs.
    // The decode budget is asked for a float base's peak beside the planes.
    static bool decodeRows(const std::string& path, const DecodeOptions& options, BayerRowSink& sink,
                           std::optional<ImageBuffer>* image, std::string* error,
                           const std::function<bool()>& annulation);

    // The display picture of decode()'s image (8-bit sRGB: the bytes of
    // engine::linearSrgbToDisplay8 on that image) for a full-size Menon
    // decode to sRGB that the own Bayer road takes, made row by row as the
    // road renders them, without the 16-bit image. Empty, with no message,
    // otherwise: decode() and the display conversion then.
    static std::optional<ImageRgb> decodeDisplay8(const std::string& path, const DecodeOptions& options);

    // A quick display picture of a Bayer RAW, at least `cote` pixels on its
    // long side where the sensor allows, upright: 2 x 2 site blocks binned
    // through white balance and the camera matrix (apercuBinneBayer), for a
    // photo's first moments on screen before its render. Empty when the
    // program's own Bayer road declines the file or cannot read it.
    static std::optional<ImageRgb> quickDisplay(const std::string& path, int cote);

    // The bytes of the embedded JPEG preview.
    static std::optional<std::vector<uint8_t>> extractEmbeddedJpeg(const std::string& path,
                                                                   std::string* error);
    // The same, with *orientation (when given) set to the RAW's EXIF
    // orientation as readMetadata gives it, from the same opening of the file.
    static std::optional<std::vector<uint8_t>> extractEmbeddedJpeg(const std::string& path,
                                                                   std::string* error,
                                                                   int* orientation);

    static std::optional<RawMetadata> readMetadata(const std::string& path,
                                                   std::string* error);
};

}  // namespace vantorel
