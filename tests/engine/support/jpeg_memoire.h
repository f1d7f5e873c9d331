#pragma once
// 8-bit rows encoded as a JPEG in memory, for test fixtures.

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vantorel::testjpeg {

struct OptionsJpeg {
    int qualite = 95;
    bool gris = false;            // one channel per pixel in place of three
    bool sansSousEchantillonnage = false;  // 4:4:4: flat 8 × 8 blocks decode to their own values
};

// `octets`: w × h pixels of three channels (one when grey), rows top down.
inline std::vector<uint8_t> jpegMemoire(int w, int h, const std::vector<uint8_t>& octets, OptionsJpeg o = {}) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* sortie = nullptr;
    unsigned long taille = 0;
    jpeg_mem_dest(&c, &sortie, &taille);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = o.gris ? 1 : 3;
    c.in_color_space = o.gris ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, o.qualite, TRUE);
    if (o.sansSousEchantillonnage)
        for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
        JSAMPROW r = const_cast<unsigned char*>(octets.data() + std::size_t(y) * w * c.input_components);
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(sortie, sortie + taille);
    std::free(sortie);
    return out;
}

}  // namespace vantorel::testjpeg
