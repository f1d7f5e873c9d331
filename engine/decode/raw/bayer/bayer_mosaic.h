#pragma once
// The program's own road from a Bayer RAW file to the engine's input image:
// LibRaw only reads and unpacks the sensor data; black and white levels,
// white-balance gains, lateral chromatic aberration, Menon demosaicing,
// highlight reconstruction, the camera matrix, orientation and 16-bit
// quantisation are done here. Any thread; both functions run on the row
// pool. Failures give an empty result and a French message in *error when
// error is not null; exceptions (allocation) reach the caller once every
// participant has finished.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/compute/image_rgb.h"
#include "engine/model/image_buffer.h"

namespace vantorel {

// The file's sensor samples read in place, normalised row by row as a
// mosaic's data would hold them (BayerPreparation::inPlace).
struct BayerSamplesInPlace;

struct BayerMosaic {
    int32_t width = 0;         // visible sensor size, not oriented
    int32_t height = 0;
    // width x height, row-major: 0 black, 1 white level, clamped; on
    // page-aligned blocks that a later decode of the same size reuses.
    // Empty when inPlace is set.
    std::vector<float, engine::PageAlignedAllocator<float>> data;
    std::shared_ptr<const BayerSamplesInPlace> inPlace;  // holds the samples read
    uint32_t cfa[2][2] = {};   // colour of sites (0,0), (0,1), (1,0), (1,1): 0 red, 1 green, 2 blue
    float wb[3] = {1, 1, 1};   // white-balance multipliers R, G, B, the smallest being 1
    float camToRgb[3][3] = {}; // camera RGB to linear sRGB, rows R, G, B
    int32_t flip = 0;          // LibRaw's orientation code: 4 transpose, 2 flip rows, 1 flip columns
};

struct BayerRenderOptions {
    bool highlightRecovery = true;
    bool lateralCa = false;
    bool symmetricClassifier = false;  // the RAW decoder passes false
    // Called once the demosaic has read the mosaic's samples for the last
    // time: a caller that owns them may free them then, and the steps after
    // take their pages back. Empty: nothing is called.
    std::function<void()> apresDematricage;
};

// White-balance gains from LibRaw's camera and daylight multipliers (R, G,
// B, second G): the camera's when its red, green and blue are finite and
// above 0 (missing multipliers are 0), else the daylight ones; green is the
// second entry (1 when not above 0), averaged with the fourth when that is
// above 0 and differs; all divided by the smallest. False, gains untouched,
// when the smallest is not above 0 or a gain is not finite, or when neither
// the camera's nor known daylight multipliers are there (LibRaw leaves
// unknown daylight ones all equal). Any thread.
bool gainsBalanceBayer(const float camera[4], const float jour[4], float gains[3]);

// Storage the render will need, faulted in by the row pool's other
// participants while LibRaw unpacks the file on one of them. The mosaic's
// own block always is.
struct BayerPreparation {
    // Uncompressed 16-bit little-endian DNG data read straight from the file
    // by the row pool, instead of LibRaw's unpack on one thread: the same
    // values. False makes LibRaw unpack every file.
    bool directRead = true;
    // With a direct read, the mosaic keeps the file's samples instead of a
    // normalised copy: the render normalises them as it loads its tiles
    // (the same values), and no full-size mosaic is written.
    bool inPlace = false;
    bool planes = false;  // the demosaic's three planes, left in the block cache
    // Sized (zeros) for renderBayerMosaic's output when its size is known:
    // hand it to renderBayerMosaic. Left empty otherwise.
    std::vector<uint16_t>* output = nullptr;
    // Asked now and then while LibRaw reads the file; true stops the unpack
    // (the mosaic is then declined). Null: never stopped.
    const std::function<bool()>* annulation = nullptr;
};

// The normalised mosaic of a Bayer file. Declines ("voie bayer indisponible
// : ...") what this road cannot render faithfully, so that LibRaw's road
// renders it; refuses truncated files exactly as LibRaw's road does.
std::optional<BayerMosaic> unpackBayerMosaic(const std::string& path, std::string* error,
                                             const BayerPreparation& preparation = {});

// Receives a render's rows one by one instead of a whole image.
class BayerRowSink {
public:
    virtual ~BayerRowSink() = default;
    // Once, before any row, with the oriented size; false stops the render
    // (it then fails with no message of its own).
    virtual bool begin(int width, int height) = 0;
    // Where row y is to be written (width x 3 samples), or null for a
    // buffer of the render's own, valid until row() returns.
    virtual uint16_t* rowStorage(int) { return nullptr; }
    // Row y written: width pixels of R, G, B 16-bit samples. Called on the
    // row pool's participants, each row once, in no particular order.
    virtual void row(int y, const uint16_t* samples) = 0;
    // Whether the sink takes fresh memory for the rows it receives: the
    // render then turns its rows out in bands, top down in the planes, and
    // hands the planes' pages of the rows done back to the system after each
    // band, so that the sink's first touches get those pages rather than
    // fresh ones. Not for a transposed picture (each band reads every row).
    virtual bool memoireFraiche() const { return false; }
    // After a begin() that accepted, when the render fails or is stopped
    // (an exception on its way to the caller) before its last row: what was
    // received is not the picture. Called once, on the render's thread.
    virtual void abandon() {}
};

// True when unpackBayerMosaic reads the file's sensor data straight rather
// than through LibRaw's unpack (see BayerPreparation::directRead). Any
// thread; for tests and benchmarks.
bool bayerDirectReadApplies(const std::string& path);

// A small display picture of the mosaic for the first moments of an
// opening, without demosaic or highlight reconstruction: each f x f group of
// 2 x 2 site blocks becomes one pixel (f the largest whole factor leaving
// the long side at least `cote` pixels and the short one at least 1, at
// least 1 itself), its red, green and blue
// the means of their sites, white-balanced and clipped at 1, through the
// camera matrix to linear sRGB clipped to [0, 1], then the sRGB curve to 8
// bits, upright. Null when the mosaic holds no whole 2 x 2 block.
ImageRgb apercuBinneBayer(const BayerMosaic& mosaic, int cote);

// A small linear picture of the mosaic, the road LibRaw's half-size decode
// takes but with f x f groups of 2 x 2 site blocks to a pixel (f the largest
// whole factor leaving the long side at least `cote` pixels and the short
// one at least 1, at least 1 itself): each site white-balanced and clipped
// at 1, its group's red, green and blue the means of their sites, through
// the camera matrix to linear sRGB clipped to [0, 1], 16 bits, upright.
// Empty when the mosaic holds no whole 2 x 2 block. Runs on the row pool.
ImageBuffer maitreBinneBayer(const BayerMosaic& mosaic, int cote);

// Gains, optional lateral correction, Menon demosaic, optional highlight
// reconstruction, output matrix and orientation: a 16-bit linear image in
// the given primaries. The caller holds a decode budget reservation. `output` becomes
// the image's pixels when it holds exactly their count (its values are
// overwritten); otherwise fresh storage is taken.
std::optional<ImageBuffer> renderBayerMosaic(const BayerMosaic& mosaic, const BayerRenderOptions& options,
                                             DecodeOptions::Primaries primaries, std::string* error,
                                             std::vector<uint16_t> output = {});

// The same render handed to `sink` row by row: the same samples, no
// full-size 16-bit image. False on the same failures (and when begin()
// refuses).
bool renderBayerMosaicRows(const BayerMosaic& mosaic, const BayerRenderOptions& options,
                           DecodeOptions::Primaries primaries, std::string* error, BayerRowSink& sink);

}  // namespace vantorel
