// The duplicate search's reading of a photo and the picture measures: any
// bytes as a JPEG-named file and as a RAW-named file (its embedded preview)
// through the search's bounded, reduced read, then the hash, the
// sharpness measures and the heat map of what came out; and the same bytes
// as raw pixels of odd sizes and formats, measured directly.

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "auto/duplicate_finder.h"
#include "auto/imganalysis.h"
#include "fuzz_support.h"
#include "image_seeds.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seedImages();
    arl_fuzz::seedTestdata("jpeg", {".jpg"}, 1200 * 1024);
    arl_fuzz::seedTestdata("raw", {".crw", ".kdc", ".dng"}, 200 * 1024);
})

namespace {

void dhashMesurer(const QImage& image) {
    using namespace vantorel::imganalysis;
    (void)dHash(image);
    (void)laplacianVariance(image);
    (void)laplacianVarianceRegion(image, QRectF(0.1, 0.2, 0.7, 0.6));
    (void)laplacianVarianceCentrePonderee(image);
    (void)focusHeatmap(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* nom : {"input.jpg", "input.crw"}) {
        const std::filesystem::path path = arl_fuzz::scratchDir() / nom;
        if (!arl_fuzz::writeFile(path, data, size)) return 0;
        dhashMesurer(vantorel::imageAEmpreinter(path.string()));
    }
    // Raw pixels: width and height from the first bytes (1 to 64), a format
    // among those Qt's scaling and conversion take.
    if (size < 3) return 0;
    static const QImage::Format kFormats[] = {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                              QImage::Format_Grayscale8, QImage::Format_RGB888,
                                              QImage::Format_Grayscale16, QImage::Format_RGBA64};
    const int w = 1 + data[0] % 64, h = 1 + data[1] % 64;
    QImage pixels(w, h, kFormats[data[2] % (sizeof kFormats / sizeof kFormats[0])]);
    if (pixels.isNull()) return 0;
    const size_t octets = std::min<size_t>(size - 3, size_t(pixels.sizeInBytes()));
    std::memcpy(pixels.bits(), data + 3, octets);
    dhashMesurer(pixels);
    return 0;
}
