// Recovery-set resources: Hald colour-table PNGs and grey depth-map PNGs
// (the first byte chooses the decoder, the rest is the file).

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <string>

#include "catalog/resources/resource_files.h"
#include "fuzz_support.h"

namespace {

std::string resourcesFuzzPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A Hald image of level n has sides of n³ pixels: level 2 gives 8 x 8 = 64 pixels, a cube of 4
// entries a side. The colours are a plain pattern, not an identity table; only the dimensions
// follow the Hald rule.
std::string resourcesFuzzHald(int level, bool grey) {
    const int side = level * level * level;
    QImage image(side, side, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixelColor(x, y, QColor(x * 255 / side, y * 255 / side, (x ^ y) & 0xFF));
    return resourcesFuzzPng(image);
}

// The size is not square and the grey varies along both axes, so swapped rows and columns would
// show in the picture.
std::string resourcesFuzzDepth(bool seize) {
    QImage image(20, 14, seize ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, QColor::fromRgbF(x / 20.0f, x / 20.0f, y / 14.0f));
    return resourcesFuzzPng(image);
}

}  // namespace

// The leading byte of each seed is the decoder choice: 0 for Hald, 1 for depth. It is not part of
// the PNG.
ARL_FUZZ_SEEDS({
    arl_fuzz::seed("hald2", std::string(1, '\0') + resourcesFuzzHald(2, false));
    arl_fuzz::seed("hald3grey", std::string(1, '\0') + resourcesFuzzHald(3, true));
    arl_fuzz::seed("depth8", std::string(1, '\1') + resourcesFuzzDepth(false));
    arl_fuzz::seed("depth16", std::string(1, '\1') + resourcesFuzzDepth(true));
    const std::string hostile =
        arl_fuzz::readFile(std::string(ARL_TESTDATA_DIR) + "/hostile/res_hald_png_longjmp_leak.png");
    arl_fuzz::seed("hostile_hald", std::string(1, '\0') + hostile);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no choice byte, and size - 1 would wrap to a huge length.
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    vantorel::resources::PngInfo info;
    // Inspection runs on the bytes whichever decoder follows. Results are dropped: a refusal is a
    // normal outcome here.
    vantorel::resources::inspectPng(bytes, &info, &error);
    // Only the low bit counts, so half of the byte values lead to each decoder.
    if (data[0] & 1)
        vantorel::resources::decodeDepth(bytes, &error);
    else
        vantorel::resources::decodeHald(bytes, &error);
    return 0;
}
