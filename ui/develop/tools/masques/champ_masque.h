#pragma once
// The weights of a local mask as the develop view tints them over the photo:
// a W x H plane laid over the mask frame, pixel (x, y) at u = (x + 0.5) / W,
// v = (y + 0.5) / H. Shapes and components are computed here; depth masks,
// edge and feather go through the engine. No Qt; any thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/model/local_mask.h"

namespace vantorel::champ {

using LocalMask = engine::LocalMask;

// Image samples for the image-dependent shapes: W x H pixels 0xRRGGBB
// (bytes / 255 give the values in [0, 1]) and whether each pixel lies on the
// displayed picture (an empty `dedans` means all do). Pixels off the
// picture weigh 0.
struct Echantillons {
    std::vector<std::uint32_t> px;
    std::vector<std::uint8_t> dedans;
};

// Samples of a picture of iw x ih 32-bit RGB pixels (`pas` pixels a row)
// read, nearest pixel, at each field pixel's place on it. versRendu maps a
// mask-frame point to normalised picture coordinates (false: no place); it
// is called exactly at grid nodes 8 pixels apart, from the row pool's
// threads too, and interpolated linearly between them (the mapping is
// smooth: the error stays far below a pixel).
// Field pixels off the picture are marked outside. `e` is refilled (its
// buffers reused); left empty for an empty picture or size.
void echantillonner(const std::uint32_t* pixels, int iw, int ih, int pas, int w, int h,
                    const std::function<bool(double u, double v, double* x, double* y)>& versRendu, Echantillons& e);

// The mask reads image samples (luminance or colour shape or component, or
// a luminance range).
bool besoinEchantillons(const LocalMask& m);

// Weights of one shape (the mask's own values or a component's) into c
// (W x H, written in full). Luminance and colour without samples give 0.
void poidsForme(const LocalMask::Component& forme, int w, int h, const Echantillons* e, float* c);

// The mask's own shape as a component (its type and shape values).
LocalMask::Component formePropre(const LocalMask& m);

// The field's weights before opacity: components or own shape, luminance
// range, inversion, off-picture zeros, then the engine's edge and feather.
// False when the engine's refinement fails.
bool poidsChamp(const LocalMask& m, int w, int h, const Echantillons* e, std::vector<float>& poids);

// The premultiplied pixel of the tint (74, 122, 143) at alpha `al`.
inline constexpr std::uint32_t pixelTeinte(std::uint32_t al) {
    return (al << 24) | ((74u * al / 255u) << 16) | ((122u * al / 255u) << 8) | (143u * al / 255u);
}

// Premultiplied ARGB pixels of the tint (74, 122, 143) with alpha
// round(clamp(w) * opacity * 80), opacity clamped to [0, 100] percent.
void teinter(const std::vector<float>& poids, double opacite, std::uint32_t* pixels, int w, int h, int pas);

// A 64-bit fold of the values that shape the field (hash-combine over the
// doubles' bit patterns), starting from kGraine.
inline constexpr std::uint64_t kGraine = 1469598103934665603ull;
inline std::uint64_t plier(std::uint64_t h, double v) {
    std::uint64_t b;
    static_assert(sizeof b == sizeof v);
    __builtin_memcpy(&b, &v, sizeof b);
    return h ^ (b + 11400714819323198485ull + (h << 6) + (h >> 2));
}
// Hash of a raster's stored contents (size, bytes, patches, edge).
std::uint64_t empreinteRaster(const engine::ops::RasterMaskData& r);
// The field key of mask m selected at index `selection`, without the display
// revision; rasters are folded by their contents.
std::uint64_t empreinteMasque(const LocalMask& m, int selection);

}  // namespace vantorel::champ
