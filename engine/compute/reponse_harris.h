#pragma once
// Harris corner responses from a plane's gradients: the sums of ix², iy² and
// ix·iy over the 5 × 5 window (rows then columns, element by element, indexes
// clamped to the plane), then sxx·syy − sxy² − k·(sxx + syy)². The eight-lane
// form runs eight columns in the lanes, each with the plain loop's operations
// in its order, so the bits are the same at every vector level. Any thread.

namespace vantorel::engine {

// resp[y·w + x] for the rows [y0, y1) of a w × h plane.
void reponsesHarris5(const float* ix, const float* iy, int w, int h, float k, int y0, int y1, float* resp);

}  // namespace vantorel::engine
