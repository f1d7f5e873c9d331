#pragma once
// Row work that follows a whole-image pass: the pass hands each row to it as
// soon as the row holds its final values, while the row is still in cache,
// instead of a later pass reading the whole image again.

#include <cstddef>
#include <functional>

namespace vantorel::engine {

// The work on the w pixels of image row y (3 w floats), in place. Called
// once per row, possibly on several threads at once for different rows.
using SuiteLignes = std::function<void(float* ligne, int y, std::size_t w)>;

struct ImageF32;

// The suite on every row of the image, rows in parallel on the row pool
// (for a pass that leaves the image as it is). Any thread.
void suivreLignes(ImageF32& image, const SuiteLignes& suite);

}  // namespace vantorel::engine
