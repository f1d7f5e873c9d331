#pragma once
// Film grain: a deterministic hashed value-noise pattern added to the
// display-range image, faded out towards black and white.

#include <cstdint>
#include <memory>

#include "engine/compute/image_f32.h"
#include "engine/model/look_groups.h"

namespace vantorel::engine::ops {

// The grain weight of a pixel's luma at tonal 0..1 (0 at black and white,
// 1 in the mid-tones), one value at a time and eight at once (luma, poids:
// eight floats): both give the same bits.
float grainPoids(float luma, float tonal);
void grainPoidsVoies(const float* luma, float tonal, float* poids);

// The seed the render gives grain at render versions below 4:
// height XOR (width * 0x9E3779B1), 32-bit wrapping.
std::uint32_t grainSeedAbsolute(int width, int height);
// The fixed seed from render version 4 on ("ARA1"), with the relative mode.
inline constexpr std::uint32_t kGrainSeedRelative = 0x41524131u;

// In place. amount 0..100 (0, negative or NaN: nothing happens, bit for bit);
// size 0..100 (cells of 1 to 4 pixels or long-edge units), frequency 0..100
// (base layer only .. fine layer only), tonal 0..100 (concentrates the grain
// in the mid-tones), chroma 0..100 (colour grain). The pattern depends only
// on the settings, the pixel position and `seed`. `relative` lays it out in
// units of 1/3000 of the long edge, so a preview and a full-size render show
// it at the same place; otherwise in pixels. Pixels of luma <= 0 or >= 1 are
// untouched; changed samples end in [0, 1]. Any thread.
void applyGrain(ImageF32& image, const Grain& grain, std::uint32_t seed, bool relative);
// True when applyGrain leaves every image as it is with these settings.
bool grainNeutre(const Grain& grain);

// applyGrain's work on one row of a width x height image, prepared once:
// ligne(row y) gives that row the bits applyGrain gives it. Any thread.
class GrainEnLignes {
public:
    GrainEnLignes(const Grain& grain, std::uint32_t seed, bool relative, int width, int height);
    ~GrainEnLignes();
    GrainEnLignes(const GrainEnLignes&) = delete;
    GrainEnLignes& operator=(const GrainEnLignes&) = delete;

    void ligne(float* row, int y, int width) const;

    struct Prepare;

private:
    std::unique_ptr<const Prepare> prepare_;
    bool relative_;
};

}  // namespace vantorel::engine::ops
