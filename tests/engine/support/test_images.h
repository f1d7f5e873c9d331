#pragma once
// Test pictures built in code, shared by the engine tests: a flat colour, a
// grey card, a smooth ramp, and a 16-bit source of one colour.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/compute/image_f32.h"
#include "engine/model/image_buffer.h"

namespace vantorel::engine::testimg {

// Every pixel (r, g, b).
inline ImageF32 uni(int w, int h, float r, float g, float b) {
    ImageF32 img(w, h);
    for (std::size_t i = 0; i + 2 < img.data.size(); i += 3) {
        img.data[i] = r;
        img.data[i + 1] = g;
        img.data[i + 2] = b;
    }
    return img;
}

// Every sample v.
inline ImageF32 gris(int w, int h, float v) {
    ImageF32 img(w, h);
    std::fill(img.data.begin(), img.data.end(), v);
    return img;
}

// 0.01 x + 0.003 y + 0.1 c: smooth, and different in every pixel and channel.
inline ImageF32 rampe(int w, int h) {
    ImageF32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) img.row(y)[3 * x + c] = 0.01f * float(x) + 0.003f * float(y) + 0.1f * c;
    return img;
}

// A 16-bit source whose every pixel is (r, g, b).
inline ImageBuffer uni16(int w, int h, uint16_t r, uint16_t g, uint16_t b,
                         ImageBuffer::ColorState etat = ImageBuffer::LinearSRGB) {
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.colorState = etat;
    src.pixels.resize(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < src.pixels.size(); i += 3) {
        src.pixels[i] = r;
        src.pixels[i + 1] = g;
        src.pixels[i + 2] = b;
    }
    return src;
}

}  // namespace vantorel::engine::testimg
