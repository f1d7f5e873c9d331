#pragma once
// The 8-bit box blur shared by the floating glass and the glass backdrop.

class QImage;

namespace vantorel::detail {

// In place on a 32-bit image (ARGB32, premultiplied or not, or RGB32, whose
// alpha byte stays 255): `passes` times a horizontal then a vertical box of
// 2 x rayon + 1 samples on each of the four 8-bit channels, indices outside a
// line clamped to its first and last pixel, output = sum / (2 x rayon + 1)
// truncated. Radii above 2^22 count as 2^22. Any thread, one image each.
void flouBoite8(QImage& image, int rayon, int passes);

} // namespace vantorel::detail
