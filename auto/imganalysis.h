#pragma once
// Model-free measures of a picture: a 64-bit difference hash for near
// duplicates, the Hamming distance between two hashes, sharpness as the
// variance of a Laplacian filter (whole picture, a region, centre-weighted)
// and a focus heat map to lay over a displayed picture. Free, stateless
// functions owning only their working buffers: any thread, several at once.
//
// Every measure first reduces its input to 8-bit grey samples,
// (77·R + 150·G + 29·B) >> 8 of the 8-bit red, green and blue (alpha
// ignored), through grayResized.

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace vantorel::imganalysis {

// The difference hash: the picture reduced to 9 × 8 grey samples; bit
// 8·y + x is set when sample (x, y) is strictly brighter than its right
// neighbour (row 0 fills bits 0 to 7). 0 for a null picture.
unsigned long long dHash(const QImage& image);

// The number of differing bits, 0 to 64.
int hammingDistance(unsigned long long a, unsigned long long b);

// The population variance of the Laplacian over the interior of the picture
// scaled to a long side of 256 pixels (also enlarged), at least 3 × 3. 0 for
// a null or empty picture.
double laplacianVariance(const QImage& image);

// The Laplacian variance of a region given in coordinates normalised to the
// picture (0 to 1 across its width and height), clipped to the picture and
// measured at its own size, at most 1024 pixels on its long side, less the
// variance 5/3 that 8-bit rounding alone gives, never below 0. −1 when the
// clipped region is under 8 pixels wide or high, or the picture is null.
double laplacianVarianceRegion(const QImage& image, const QRectF& region);

// The Laplacian variance weighted by a Gaussian centred on the picture
// (standard deviations a quarter of the width and of the height), measured
// at a long side of at most 512 pixels (never enlarged), less 5/3, never
// below 0. −1 for a null picture or one under 3 pixels wide or high.
double laplacianVarianceCentrePonderee(const QImage& image);

// A premultiplied ARGB overlay of the picture's size: Sobel gradient
// magnitude relative to its maximum, raised to 0.6; below 0.12 transparent,
// above it from a faint dark violet through red to orange at 200/255
// opacity. Works at the size it is given: pass a display-sized picture.
// Null for a null picture or one under 3 × 3 pixels.
QImage focusHeatmap(const QImage& image);

// Internal to the measures: the picture scaled to exactly w × h (smooth,
// aspect ratio ignored) as w·h grey bytes, row after row. All zero for a null
// picture; empty when w or h is not positive.
std::vector<std::uint8_t> grayResized(const QImage& image, int w, int h);

}  // namespace vantorel::imganalysis
