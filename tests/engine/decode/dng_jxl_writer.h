/*
 * Builds a complete DNG in memory by cutting a synthetic picture into tiles, coding each one
 * separately with libjxl and handing the results to the TIFF builder. ecrireDngJxl drives the
 * sequence: ifdImage evaluates the sample function tile by tile, calls coderJxl for each, then
 * applies the caller's tag changes, and ajouterTagsCamera adds the camera description last. The
 * DngJxl value is only read, so one description can be written repeatedly. A codec failure is not
 * reported separately: it shows up as an empty tile in the file.
 */
#pragma once
// DNG files whose linear image is stored as JPEG XL tiles, made in code for
// the reader's tests and the fuzz seeds: any size, tiling, byte order,
// coding mode and samples, with extra or removed tags.

#include <jxl/encode.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tests/engine/decode/dng_writer.h"
#include "tests/engine/decode/tiff_builder.h"

namespace vantorel::testdngjxl {

using testtiff::Builder;
using testtiff::Ifd;
using testtiff::Tag;

enum class CodageJxl { SansPerte, XybP3, XybPq };

// One JPEG XL codestream of w x h RGB 16-bit samples; empty when libjxl fails.
inline std::vector<uint8_t> coderJxl(int w, int h, const std::vector<uint16_t>& rgb, CodageJxl mode) {
    // The deleter frees the encoder on the early returns too.
    std::unique_ptr<JxlEncoder, void (*)(JxlEncoder*)> enc(JxlEncoderCreate(nullptr), &JxlEncoderDestroy);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(w);
    info.ysize = uint32_t(h);
    info.bits_per_sample = 16;
    info.exponent_bits_per_sample = 0;
    info.num_color_channels = 3;
    // Lossless coding needs the original profile kept; with JXL_FALSE libjxl converts to XYB,
    // which the two lossy modes want.
    info.uses_original_profile = mode == CodageJxl::SansPerte ? JXL_TRUE : JXL_FALSE;
    if (JxlEncoderSetBasicInfo(enc.get(), &info) != JXL_ENC_SUCCESS) return {};
    JxlColorEncoding ce;
    JxlColorEncodingSetToSRGB(&ce, JXL_FALSE);
    if (mode != CodageJxl::SansPerte) ce.primaries = JXL_PRIMARIES_P3;
    if (mode == CodageJxl::XybPq) ce.transfer_function = JXL_TRANSFER_FUNCTION_PQ;
    if (JxlEncoderSetColorEncoding(enc.get(), &ce) != JXL_ENC_SUCCESS) return {};
    JxlEncoderFrameSettings* fsg = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    JxlEncoderFrameSettingsSetOption(fsg, JXL_ENC_FRAME_SETTING_EFFORT, 1);
    if (mode == CodageJxl::SansPerte) JxlEncoderSetFrameLossless(fsg, JXL_TRUE);
    else JxlEncoderSetFrameDistance(fsg, 0.1f);
    // Alignment 0 means rows without padding, so the buffer is exactly w * h * 3 samples of two
    // bytes each.
    const JxlPixelFormat pf{3, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(fsg, &pf, rgb.data(), rgb.size() * 2) != JXL_ENC_SUCCESS) return {};
    // Without closing the input, the encoder would keep waiting for frames and the loop below
    // would not reach JXL_ENC_SUCCESS.
    JxlEncoderCloseInput(enc.get());
    std::vector<uint8_t> out(65536);
    uint8_t* next = out.data();
    size_t avail = out.size();
    for (;;) {
        const JxlEncoderStatus s = JxlEncoderProcessOutput(enc.get(), &next, &avail);
        if (s == JXL_ENC_SUCCESS) break;
        if (s != JXL_ENC_NEED_MORE_OUTPUT) return {};
        // The offset is taken before resize, which may move the buffer and leave next dangling.
        // With a full first buffer, used is 65536, the size becomes 131072 and avail 65536.
        const size_t used = size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        avail = out.size() - used;
    }
    out.resize(size_t(next - out.data()));
    return out;
}

// A JPEG XL DNG: width x height, tw x th tiles, samples from `sample`.
struct DngJxl {
    bool be = false;
    int width = 40, height = 24, tw = 16, th = 16;
    CodageJxl mode = CodageJxl::SansPerte;
    std::function<uint16_t(int, int, int)> sample = [](int x, int y, int c) {
        return uint16_t((x * 1601 + y * 977 + c * 20011) % 65536);
    };
    std::vector<Tag> extra;           // added or replacing tags of the image IFD
    std::vector<uint16_t> without;    // tags removed from the image IFD
    int jxlWidthOverride = 0;         // codes every tile this wide
};

inline Ifd ifdImage(const Builder& b, const DngJxl& d) {
    Ifd ifd;
    ifd.tags = {b.longs(254, {0}), b.longs(256, {uint32_t(d.width)}), b.longs(257, {uint32_t(d.height)}),
                b.shorts(258, {16, 16, 16}), b.shorts(259, {52546}), b.shorts(262, {34892}),
                b.shorts(277, {3}), b.shorts(284, {1}), b.longs(322, {uint32_t(d.tw)}),
                b.longs(323, {uint32_t(d.th)})};
    // Rounded up so partial tiles count: 40 x 24 with 16 x 16 tiles gives 3 columns and 2 rows.
    const int cols = (d.width + d.tw - 1) / d.tw, rows = (d.height + d.th - 1) / d.th;
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < cols; ++tx) {
            // Edge tiles are coded at their cropped size: the third column of a 40-wide image is 8
            // wide. An override changes only the codestream, while tag 322 still announces tw.
            const int w = d.jxlWidthOverride ? d.jxlWidthOverride : std::min(d.tw, d.width - tx * d.tw);
            const int h = std::min(d.th, d.height - ty * d.th);
            std::vector<uint16_t> px(size_t(w) * h * 3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) px[(size_t(y) * w + x) * 3 + c] = d.sample(tx * d.tw + x, ty * d.th + y, c);
            // Tiles are stored row by row, left to right, the order in which TIFF numbers them.
            ifd.tiles.push_back(coderJxl(w, h, px, d.mode));
        }
    // Additions come before removals, so a tag listed in both extra and without ends up absent.
    for (const Tag& t : d.extra) Builder::replace(ifd, t);
    for (uint16_t t : d.without)
        ifd.tags.erase(std::remove_if(ifd.tags.begin(), ifd.tags.end(), [&](const Tag& x) { return x.tag == t; }),
                       ifd.tags.end());
    return ifd;
}

inline void ajouterTagsCamera(const Builder& b, Ifd& ifd) {
    std::vector<double> m(testdng::kXyzVersSrgb.begin(), testdng::kXyzVersSrgb.end());
    for (const Tag& t : {b.ascii(271, "Ardelune"), b.ascii(272, "Banc"), b.ascii(50708, "Ardelune Banc"),
                         Builder::bytes(50706, {1, 7, 0, 0}, 1), Builder::bytes(50707, {1, 7, 0, 0}, 1),
                         b.srationals(50721, m), b.shorts(50778, {21}),
                         b.rationals(50728, {1, 2, 1, 1, 4, 5}), b.shorts(274, {1})})
        Builder::replace(ifd, t);
}

inline std::vector<uint8_t> ecrireDngJxl(const DngJxl& d) {
    Builder b(d.be);
    Ifd ifd = ifdImage(b, d);
    ajouterTagsCamera(b, ifd);
    return b.write({ifd});
}

}  // namespace vantorel::testdngjxl
