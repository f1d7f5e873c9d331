// AVIF files given to the image plug-in: the header test, the size from the
// header and a full decode.

#include <avif/avif.h>

#include <QBuffer>
#include <QImage>

#include <cstdint>

#include "fuzz_support.h"
#include "plugins/avif/avif_bridge_handler.h"

namespace {

std::string avifFuzzEncode(int w, int h, int depth, avifPixelFormat yuv, bool alpha) {
    avifImage* image = avifImageCreate(uint32_t(w), uint32_t(h), uint32_t(depth), yuv);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.ignoreAlpha = alpha ? AVIF_FALSE : AVIF_TRUE;
    avifRGBImageAllocatePixels(&rgb);
    for (uint32_t i = 0; i < rgb.rowBytes * rgb.height; ++i) rgb.pixels[i] = uint8_t(i * 7);
    std::string out;
    if (avifImageRGBToYUV(image, &rgb) == AVIF_RESULT_OK) {
        avifEncoder* encoder = avifEncoderCreate();
        encoder->speed = 10;
        avifRWData data = AVIF_DATA_EMPTY;
        if (avifEncoderWrite(encoder, image, &data) == AVIF_RESULT_OK)
            out.assign(reinterpret_cast<const char*>(data.data), data.size);
        avifRWDataFree(&data);
        avifEncoderDestroy(encoder);
    }
    avifRGBImageFreePixels(&rgb);
    avifImageDestroy(image);
    return out;
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("rgb444", avifFuzzEncode(8, 6, 8, AVIF_PIXEL_FORMAT_YUV444, false));
    arl_fuzz::seed("alpha420", avifFuzzEncode(9, 5, 8, AVIF_PIXEL_FORMAT_YUV420, true));
    arl_fuzz::seed("ten422", avifFuzzEncode(6, 6, 10, AVIF_PIXEL_FORMAT_YUV422, false));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vantorel::avifbridge::AvifBridgeHandler;
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    AvifBridgeHandler::canRead(&buffer);
    AvifBridgeHandler handler;
    handler.setDevice(&buffer);
    handler.canRead();
    const QSize declared = handler.option(QImageIOHandler::Size).toSize();
    // Pictures of more than 16 million pixels are left to the size test.
    if (qint64(declared.width()) * declared.height() > (16 << 20)) return 0;
    QImage image;
    handler.read(&image);
    return 0;
}
