#pragma once
// Small uncompressed DNG files written with libtiff, for decoder tests and
// benchmarks: a CFA mosaic (or a three-channel linear image) whose samples,
// levels, colour matrix and white balance the caller chooses, with an
// optional default crop and an embedded JPEG preview (a second IFD).

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::testdng {

// XYZ (D65) to linear sRGB: as ColorMatrix1 it makes the camera's native
// RGB linear sRGB, so LibRaw's camera-to-sRGB matrix is the identity.
inline const std::vector<float> kXyzVersSrgb = {3.2404542f, -1.5371385f, -0.4985314f,
                                                -0.9692660f, 1.8760108f, 0.0415560f,
                                                0.0556434f, -0.2040259f, 1.0572252f};
// XYZ (D65) to linear Rec.2020: a camera whose native RGB is Rec.2020.
inline const std::vector<float> kXyzVersRec2020 = {1.7166512f, -0.3556708f, -0.2533663f,
                                                   -0.6666844f, 1.6164812f, 0.0157685f,
                                                   0.0176399f, -0.0427706f, 0.9421031f};

struct Dng {
    int width = 64;
    int height = 40;
    int rowsWritten = -1;                 // fewer rows than height: a truncated file
    int bits = 16;                        // 16, or 12 packed most significant bit first
    uint8_t cfa[4] = {0, 1, 1, 2};        // RGGB, row-major 2 x 2
    bool linearRaw = false;               // three samples per pixel, no mosaic
    uint32_t white = 16383;
    std::vector<float> black = {512};     // BlackLevel, blackRows x blackCols values
    uint16_t blackRows = 1;
    uint16_t blackCols = 1;
    std::optional<std::vector<float>> asShotNeutral = std::vector<float>{0.5f, 1.0f, 0.8f};
    std::vector<float> colorMatrix = kXyzVersSrgb;
    int orientation = 1;
    std::optional<double> baselineExposure;
    std::string make = "Ardelune";
    std::string model = "Banc";
    // DefaultCropOrigin (x, y) and DefaultCropSize (w, h), in pixels.
    std::optional<std::array<float, 4>> defaultCrop;
    // JPEG bytes of a preview of previewWidth x previewHeight written as IFD1.
    std::vector<uint8_t> previewJpeg;
    int previewWidth = 0;
    int previewHeight = 0;
    // Sample at (x, y) (channel c for linear raw); the default is mid-grey.
    std::function<uint16_t(int x, int y, int c)> sample;
};

// The CFA colour (0 red, 1 green, 2 blue) of site (x, y).
inline int couleurSite(const Dng& d, int x, int y) { return d.cfa[(y & 1) * 2 + (x & 1)]; }

inline bool write(const std::string& path, const Dng& d) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) return false;
    const int canaux = d.linearRaw ? 3 : 1;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, d.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, d.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, d.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, canaux);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, d.linearRaw ? 34892 : 32803);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, d.height);
    TIFFSetField(t, TIFFTAG_ORIENTATION, d.orientation);
    if (!d.linearRaw) {
        const uint16_t dim[2] = {2, 2};
        TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dim);
        TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, d.cfa);
    }
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_MAKE, d.make.c_str());
    TIFFSetField(t, TIFFTAG_MODEL, d.model.c_str());
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, (d.make + " " + d.model).c_str());
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, d.colorMatrix.data());
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    if (d.asShotNeutral) TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, d.asShotNeutral->data());
    if (d.blackRows != 1 || d.blackCols != 1) {
        const uint16_t dim[2] = {d.blackRows, d.blackCols};
        TIFFSetField(t, TIFFTAG_BLACKLEVELREPEATDIM, dim);
    }
    TIFFSetField(t, TIFFTAG_BLACKLEVEL, static_cast<uint32_t>(d.black.size()), d.black.data());
    const uint32_t white[3] = {d.white, d.white, d.white};
    TIFFSetField(t, TIFFTAG_WHITELEVEL, canaux, white);
    if (d.baselineExposure) TIFFSetField(t, TIFFTAG_BASELINEEXPOSURE, *d.baselineExposure);
    if (d.defaultCrop) {
        const float origine[2] = {(*d.defaultCrop)[0], (*d.defaultCrop)[1]};
        const float taille[2] = {(*d.defaultCrop)[2], (*d.defaultCrop)[3]};
        TIFFSetField(t, TIFFTAG_DEFAULTCROPORIGIN, origine);
        TIFFSetField(t, TIFFTAG_DEFAULTCROPSIZE, taille);
    }

    std::vector<uint16_t> row(size_t(d.width) * canaux);
    std::vector<uint8_t> packed((row.size() * 12 + 7) / 8);
    const int rows = d.rowsWritten >= 0 ? d.rowsWritten : d.height;
    bool ok = true;
    for (int y = 0; y < rows && ok; ++y) {
        for (int x = 0; x < d.width; ++x)
            for (int c = 0; c < canaux; ++c)
                row[size_t(x) * canaux + c] = d.sample ? d.sample(x, y, c) : uint16_t(4000);
        if (d.bits == 12) {
            std::fill(packed.begin(), packed.end(), 0);
            for (size_t i = 0; i < row.size(); ++i) {
                const size_t bit = i * 12;
                const unsigned v = row[i] & 0xFFF;
                for (int b = 0; b < 12; ++b)
                    if (v & (0x800u >> b)) packed[(bit + b) / 8] |= uint8_t(0x80u >> ((bit + b) % 8));
            }
            ok = TIFFWriteScanline(t, packed.data(), uint32_t(y), 0) == 1;
        } else {
            ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) == 1;
        }
    }
    if (ok && !d.previewJpeg.empty()) {
        ok = TIFFWriteDirectory(t) == 1;
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, d.previewWidth);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, d.previewHeight);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, d.previewHeight);
        ok = ok && TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(d.previewJpeg.data()),
                                     tmsize_t(d.previewJpeg.size())) == tmsize_t(d.previewJpeg.size());
    }
    TIFFClose(t);
    return ok;
}

}  // namespace vantorel::testdng
