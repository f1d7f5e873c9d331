// AVIF files given to the image plug-in: the header test, the size from the
// header and a full decode.

#include <avif/avif.h>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <cstdint>
#include <functional>

#include "fuzz_support.h"
#include "plugins/avif/avif_bridge_handler.h"

namespace {

// An AVIF file made by libavif's encoder: `frames` pictures (a sequence when
// more than one), after `adjust` has set the colour description.
std::string avifFuzzEncode(int w, int h, int depth, avifPixelFormat yuv, bool alpha,
                           const std::function<void(avifImage*)>& adjust = {}, int frames = 1) {
    avifImage* image = avifImageCreate(uint32_t(w), uint32_t(h), uint32_t(depth), yuv);
    if (adjust) adjust(image);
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
        bool ok = true;
        for (int f = 0; f < frames && ok; ++f)
            ok = avifEncoderAddImage(encoder, image, 1, frames == 1 ? AVIF_ADD_IMAGE_FLAG_SINGLE
                                                                    : AVIF_ADD_IMAGE_FLAG_NONE) == AVIF_RESULT_OK;
        if (ok && avifEncoderFinish(encoder, &data) == AVIF_RESULT_OK)
            out.assign(reinterpret_cast<const char*>(data.data), data.size);
        avifRWDataFree(&data);
        avifEncoderDestroy(encoder);
    }
    avifRGBImageFreePixels(&rgb);
    avifImageDestroy(image);
    return out;
}

// The colour description the reader turns into a colour space.
std::function<void(avifImage*)> avifFuzzCicp(avifColorPrimaries primaries, avifTransferCharacteristics transfer) {
    return [primaries, transfer](avifImage* image) {
        image->colorPrimaries = primaries;
        image->transferCharacteristics = transfer;
    };
}

std::function<void(avifImage*)> avifFuzzIcc(const QByteArray& icc) {
    return [icc](avifImage* image) {
        avifImageSetProfileICC(image, reinterpret_cast<const uint8_t*>(icc.constData()), std::size_t(icc.size()));
    };
}

}  // namespace

// Every road of the reader past libavif's parser: each colour description it
// names (an ICC profile good or bad, sRGB, linear and Display P3 by CICP,
// none), alpha, depths of 8, 10 and 12 bits, every chroma layout and a
// sequence of two pictures.
ARL_FUZZ_SEEDS({
    arl_fuzz::seed("rgb444", avifFuzzEncode(8, 6, 8, AVIF_PIXEL_FORMAT_YUV444, false));
    arl_fuzz::seed("alpha420", avifFuzzEncode(9, 5, 8, AVIF_PIXEL_FORMAT_YUV420, true));
    arl_fuzz::seed("ten422", avifFuzzEncode(6, 6, 10, AVIF_PIXEL_FORMAT_YUV422, false));
    arl_fuzz::seed("twelve400", avifFuzzEncode(7, 3, 12, AVIF_PIXEL_FORMAT_YUV400, false));
    arl_fuzz::seed("cicp_srgb", avifFuzzEncode(8, 8, 8, AVIF_PIXEL_FORMAT_YUV420, false,
                                               avifFuzzCicp(AVIF_COLOR_PRIMARIES_BT709, AVIF_TRANSFER_CHARACTERISTICS_SRGB)));
    arl_fuzz::seed("cicp_linear", avifFuzzEncode(8, 8, 10, AVIF_PIXEL_FORMAT_YUV444, true,
                                                 avifFuzzCicp(AVIF_COLOR_PRIMARIES_BT709,
                                                              AVIF_TRANSFER_CHARACTERISTICS_LINEAR)));
    arl_fuzz::seed("cicp_p3", avifFuzzEncode(8, 8, 8, AVIF_PIXEL_FORMAT_YUV444, false,
                                             avifFuzzCicp(AVIF_COLOR_PRIMARIES_SMPTE432,
                                                          AVIF_TRANSFER_CHARACTERISTICS_SRGB)));
    arl_fuzz::seed("cicp_bt2020_pq", avifFuzzEncode(8, 8, 10, AVIF_PIXEL_FORMAT_YUV420, false,
                                                    avifFuzzCicp(AVIF_COLOR_PRIMARIES_BT2020,
                                                                 AVIF_TRANSFER_CHARACTERISTICS_SMPTE2084)));
    arl_fuzz::seed("icc_srgb", avifFuzzEncode(8, 8, 8, AVIF_PIXEL_FORMAT_YUV444, true,
                                              avifFuzzIcc(QColorSpace(QColorSpace::SRgb).iccProfile())));
    arl_fuzz::seed("icc_bad", avifFuzzEncode(8, 8, 8, AVIF_PIXEL_FORMAT_YUV420, false,
                                             avifFuzzIcc(QByteArray(132, 'x'))));
    arl_fuzz::seed("sequence", avifFuzzEncode(8, 8, 8, AVIF_PIXEL_FORMAT_YUV420, false, {}, 2));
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
