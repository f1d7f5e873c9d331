/*
 * Pixels are computed from their coordinates, so no picture has to be stored or loaded. Both
 * builders return a whole encoded file as a byte string, which seedImages passes to seed under the
 * file name of each case. The Qt builder encodes in memory, while the libtiff one writes a scratch
 * file, reads it back and deletes it.
 */
#pragma once
// Small rendered pictures made in code as seeds for the image and ICC
// targets: JPEG and PNG through Qt's writers (each colour space embedded as
// its ICC profile), TIFF through libtiff.

#include <QBuffer>
#include <QColorSpace>
#include <QImage>

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace arl_fuzz {

inline std::string imageSeedQt(QImage::Format format, const QColorSpace& space, const char* kind, int quality = 80) {
    QImage image(24, 16, format);
    // Red peaks at 23 * 10 = 230 and green at 15 * 15 = 225, both within QColor's range; x * y can
    // reach 345, which the mask wraps to 89.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, QColor(x * 10, y * 15, (x * y) & 0xFF));
    // A default-constructed QColorSpace is invalid, so those pictures get no colour space here.
    if (space.isValid()) image.setColorSpace(space);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, kind, quality);
    return bytes.toStdString();
}

inline std::string imageSeedTiff(int bits, int samples, uint16_t photometric, uint16_t compression) {
    const std::filesystem::path path = scratchDir() / "seed.tif";
    TIFF* t = TIFFOpen(path.string().c_str(), "w");
    if (t == nullptr) return {};
    const int w = 12, h = 8;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // Eight rows at four per strip make two strips, so readers must follow more than one strip
    // offset.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
    // This orientation asks for a quarter turn: the stored 12 x 8 picture displays as 8 x 12.
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
    if (bits == 32) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    std::vector<uint8_t> row(size_t(w) * samples * (bits / 8));
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 13 + y * 29);
        // Floats replace the byte pattern, giving every row the same ramp: 36 samples from 0 to 35
        // / 40 = 0.875.
        if (bits == 32)
            for (size_t i = 0; i < row.size() / 4; ++i) reinterpret_cast<float*>(row.data())[i] = float(i) / 40.0f;
        TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    // Closing writes out the pending strip and the directory, so it must come before the file is
    // read.
    TIFFClose(t);
    std::string bytes = readFile(path);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return bytes;
}

inline void seedImages() {
    seed("srgb.jpg", imageSeedQt(QImage::Format_RGB32, QColorSpace(QColorSpace::SRgb), "JPEG"));
    seed("p3.jpg", imageSeedQt(QImage::Format_RGB32, QColorSpace(QColorSpace::DisplayP3), "JPEG"));
    seed("grey.jpg", imageSeedQt(QImage::Format_Grayscale8, QColorSpace(), "JPEG", 95));
    seed("prophoto.png", imageSeedQt(QImage::Format_RGB32, QColorSpace(QColorSpace::ProPhotoRgb), "PNG"));
    seed("adobe16.png", imageSeedQt(QImage::Format_RGBX64, QColorSpace(QColorSpace::AdobeRgb), "PNG"));
    seed("grey16.png", imageSeedQt(QImage::Format_Grayscale16, QColorSpace(), "PNG"));
    seed("plain.bmp", imageSeedQt(QImage::Format_RGB32, QColorSpace(), "BMP"));
    seed("plain.ppm", imageSeedQt(QImage::Format_RGB32, QColorSpace(), "PPM"));
    seed("rgb8.tif", imageSeedTiff(8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE));
    seed("rgb16lzw.tif", imageSeedTiff(16, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW));
    seed("float.tif", imageSeedTiff(32, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE));
    seed("cmyk.tif", imageSeedTiff(8, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_ADOBE_DEFLATE));
    seed("grey.tif", imageSeedTiff(8, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS));
}

}  // namespace arl_fuzz
