#pragma once
// 8-bit RGB rows encoded as a JPEG in memory, for test fixtures.

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vantorel::testjpeg {

inline std::vector<uint8_t> jpegMemoire(int w, int h, const std::vector<uint8_t>& rgb, int qualite = 95) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* sortie = nullptr;
    unsigned long taille = 0;
    jpeg_mem_dest(&c, &sortie, &taille);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, qualite, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < h; ++y) {
        JSAMPROW r = const_cast<unsigned char*>(rgb.data() + std::size_t(y) * w * 3);
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(sortie, sortie + taille);
    std::free(sortie);
    return out;
}

}  // namespace vantorel::testjpeg
