#pragma once
// Byte raster masks (painted or AI-made) and their "ARRM" text form. The
// sampler that reads them at image positions is engine/ops/masks/raster_mask_sample.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/tampon_partage.h"

namespace vantorel::engine::ops {

using engine::OctetsPartages;

// Normalised image coordinates; valid when finite and 0 <= x0 < x1 <= 1,
// 0 <= y0 < y1 <= 1.
struct RasterRect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    bool operator==(const RasterRect&) const = default;
};

// A finer detail patch over part of the image. Valid when rect is valid,
// width and height are 1..1024 and weights holds width * height bytes.
struct RasterRustine {
    RasterRect rect;
    int32_t width = 0;
    int32_t height = 0;
    OctetsPartages weights;

    bool operator==(const RasterRustine&) const = default;
};

struct RasterMaskData {
    int32_t width = 0;
    int32_t height = 0;
    OctetsPartages weights;              // width * height, rows from the top, 0..255
    std::vector<RasterRustine> rustines; // at most 4; a fifth drops the oldest
    double bord = 0;                     // edge softening -100..100, > 0 softens

    // Caches derived from the members above by rasterMaskPreparerBord; never stored.
    double bordPrepare = 0;                       // bord the caches were built for
    OctetsPartages weightsFlous;                // softened main plane
    std::vector<OctetsPartages> rustinesFloues;  // softened plane per rustine
    double rayonAdoucissement = 0;                // radius used for the main plane

    // Equal when the stored members are equal: the caches are derived from
    // them, so a mask read from text equals the one that was written.
    bool operator==(const RasterMaskData& o) const {
        return width == o.width && height == o.height && weights == o.weights &&
               rustines == o.rustines && bord == o.bord;
    }
};

bool rasterRectValide(const RasterRect& r);
bool rasterRustineValide(const RasterRustine& r);

// Rustines that count: the first four a mask holds.
inline constexpr int kRasterMaxRustines = 4;

// A grid of w x h bytes held exactly in `bytes` bytes, both sides at least 1.
inline bool rasterGrilleValide(int32_t w, int32_t h, size_t bytes) {
    return w > 0 && h > 0 && bytes == size_t(w) * size_t(h);
}

// Empty: width or height below 1, or no weights (a default mask is empty).
bool rasterMaskVide(const RasterMaskData& m);

// Appends a valid rustine, dropping the oldest while four are already held,
// and discards the softened caches. False, nothing changed, for a null mask
// or an invalid rustine.
bool rasterMaskAjouterRustine(RasterMaskData* mask, RasterRustine rustine);

// Number of valid rustines among the first four.
int rasterMaskRustinesRendues(const RasterMaskData& mask);

// The softened caches exist and match the current bord (finite, 0 < bord,
// at least -100), the main grid's size and the rustine count and sizes.
// Bytes rewritten in a grid of unchanged size are not noticed.
bool rasterMaskFlouPret(const RasterMaskData& mask);

// Appends value as an unsigned LEB128 varint.
void ajouterVarint(std::vector<uint8_t>& out, uint64_t value);

// Base64 of "ARRM", version 1, varint sides, delta run-length weights and a
// 32-bit FNV-1a of the raw weights. Empty unless width > 0, height > 0 and
// weights.size() == width * height. Rustines and bord are not part of it.
std::string encodeRasterMask(const RasterMaskData& mask);

// Resets *out (rustines, bord and caches included), then decodes; on success
// sets width, height and weights only. False on any malformed, oversize
// (sides above largestSide when largestSide >= 1, or above 65536) or
// corrupted text, and for grids above 2^29 weights (the memory bound: a few
// bytes of runs can declare gigabytes). Nothing is allocated for the grid
// before its runs are known to cover it exactly. Any thread.
bool decodeRasterMask(const std::string& text, RasterMaskData* out, int largestSide);

// width x height as the text's header declares them, read without decoding
// the runs (a few bytes of Base64); 0 when the header is malformed or its
// sides are out of the format's range. Any thread.
uint64_t rasterMaskDeclaredBytes(const std::string& text);

// Rebuilds the softened caches: for a finite bord above 0 (above 100 acts as
// 100), the main plane blurred with sigma bord / 100 x 0.02 x its longer side
// (three box passes per direction, deterministic), and each valid rustine of
// the first four with the same fraction of the image at its own scale; then
// bordPrepare = bord. Otherwise the caches stay empty. Null does nothing.
void rasterMaskPreparerBord(RasterMaskData* mask);

}  // namespace vantorel::engine::ops
