#pragma once
// The text watermark of galleries and exports: a line of white text with a
// black shadow, sized from the image and placed at one of nine anchors.

#include <QImage>
#include <QString>

namespace vantorel::gallery {

// How drawTextWatermark lays out its text. The initial values size the text
// from the image height, 12 points at least, with no margin and no clamping.
struct TextWatermark {
    QString text;                // nothing is drawn when empty
    int opacity = 127;           // 0..255, clamped when drawing
    // 0 top left, 1 top centre, 2 top right, 3 middle left, 4 centre, 5 middle
    // right, 6 bottom left, 7 bottom centre, 8 bottom right; other values top left.
    int anchor = 8;
    bool sizeFromWidth = false;  // point size from widthRatio x width, else height / heightDivisor
    int heightDivisor = 45;      // below 1 counts as 1
    double widthRatio = 0;
    int minPointSize = 12;
    int marginDivisor = 1;       // margin = point size / divisor; below 1 counts as 1
    int minMargin = 0;           // pixels
    bool clampInside = false;    // keep the baseline point inside the image

    bool operator==(const TextWatermark&) const = default;
};

// The point size and the margin in pixels that drawTextWatermark uses on an
// image of that size; the point size is at least 1.
int pointSizeOf(const TextWatermark& watermark, int width, int height);
int marginOf(const TextWatermark& watermark, int pointSize);

// Draws the watermark on the image in the application's default font family,
// bold: first the text in black at half the opacity one pixel right and down,
// then in white at the opacity. Nothing happens for an empty text or a null
// image; a palette image is painted through a 32-bit copy and converted
// back. Any thread (the painter belongs to the call).
void drawTextWatermark(QImage& image, const TextWatermark& watermark);

}  // namespace vantorel::gallery
