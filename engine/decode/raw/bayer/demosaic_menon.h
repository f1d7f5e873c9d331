#pragma once
// Directional-filtering demosaic of a float Bayer mosaic (Menon, Andriani
// and Calvagno, 2007, with its refining step): green estimated along rows
// and columns, the direction chosen a posteriori from colour-difference
// gradients, red and blue interpolated on colour differences. Any linear
// scale; nothing is clamped. Any thread; runs on the row pool.

#include <cstdint>
#include <vector>

namespace vantorel::engine::demosaic {

// Colours of row 0 then row 1 of the 2 x 2 block. The red site sits at
// (row, column) parity RGGB (0, 0), BGGR (1, 1), GRBG (0, 1), GBRG (1, 0);
// blue at the opposite corner.
enum BayerPattern : int32_t { RGGB = 0, BGGR = 1, GRBG = 2, GBRG = 3 };

struct MenonOptions {
    bool refiningStep = true;
    bool symmetricClassifier = false;  // symmetric direction kernels instead of the published ones
    int32_t tileSize = 256;            // odd values raised by 1; <= 0: the whole image in one piece
    int32_t threads = 0;               // most row-pool participants; <= 0: all
};

// Intermediate planes of the whole-image form, one value per pixel.
struct MenonTrace {
    std::vector<float> greenH, greenV;        // directional green estimates
    std::vector<float> diffH, diffV;          // colour differences (0 at green sites)
    std::vector<float> gradientH, gradientV;  // colour-difference gradients
    std::vector<float> classifierH, classifierV;
    std::vector<uint8_t> horizontal;          // 1 where the horizontal estimate was chosen
};

// cfa[row][column]: 0 red, 1 green, 2 blue. False (out untouched) for a null
// pointer, an entry above 2, counts other than 1/2/1 or greens off a diagonal.
bool bayerPatternFromCfa(const uint32_t cfa[2][2], BayerPattern* out);

// Results: 0 done, 1 width or height below 2 (outputs untouched), 2 a
// missing mosaic or output plane. A pattern outside 1 to 3 counts as RGGB.
// Tiles carry an 8-pixel apron, so a tiled result may differ slightly from
// the whole-image one within a few pixels of tile seams.
int demosaicMenon2007Planar(const float* mosaic, int width, int height, BayerPattern pattern,
                            const MenonOptions& options, float* red, float* green, float* blue);

// The same with an interleaved R, G, B output of width x height triples.
int demosaicMenon2007(const float* mosaic, int width, int height, BayerPattern pattern,
                      const MenonOptions& options, float* rgb);

// Always one piece on the calling thread (tileSize and threads ignored);
// fills `trace` when it is not null.
int demosaicMenon2007Whole(const float* mosaic, int width, int height, BayerPattern pattern,
                           const MenonOptions& options, float* rgb, MenonTrace* trace);

namespace detail {
// demosaicMenon2007Planar of the mosaic multiplied by gains[row & 1][column & 1],
// each product formed while a tile is loaded, so that no scaled copy of the
// whole mosaic is needed.
int demosaicMenon2007PlanarGains(const float* mosaic, int width, int height, BayerPattern pattern,
                                 const MenonOptions& options, const float gains[2][2], float* red, float* green,
                                 float* blue);

// Mosaic rows made on demand instead of read from a whole mosaic in memory.
class MenonSource {
public:
    virtual ~MenonSource() = default;
    // Samples of row y, columns x0 to x0 + w - 1 (gains included), to dst.
    // Called on the row pool's participants, several at once.
    virtual void ligne(int y, int x0, int w, float* dst) const = 0;
};

// demosaicMenon2007Planar of the mosaic `source` makes, tile by tile.
int demosaicMenon2007PlanarSource(const MenonSource& source, int width, int height, BayerPattern pattern,
                                  const MenonOptions& options, float* red, float* green, float* blue);
}  // namespace detail

}  // namespace vantorel::engine::demosaic
