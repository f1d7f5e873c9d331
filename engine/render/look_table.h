#pragma once
// Applying a look's hue/saturation/value table: per pixel inside the base
// renderings, or over a whole image.

#include <cstddef>
#include <memory>

#include "engine/compute/image_f32.h"
#include "engine/render/look_context.h"

namespace vantorel::engine::looks {

// What rappelTableLook receives: the look data and its intensity (1 = full).
struct ContexteTableLook {
    const ProfilLookDonnees* look = nullptr;
    float intensite = 0;
};

// Per-pixel look callback of the base renderings: applies the look's table
// to one linear ProPhoto triple in place. context points to a
// ContexteTableLook; reads shared data only, any number of threads at once.
void rappelTableLook(const void* context, float* rgb);

// Applies the look's table to a linear Rec. 2020 image at an intensity
// (<= 0 or an invalid table: no change), through linear ProPhoto. Pixels with
// a non-finite channel are untouched.
void appliquerTable(ImageF32& image, const ProfilLookDonnees& look, double intensity);

// appliquerTable prepared once for a picture, one row at a time: the same
// bits as the whole pass. Needs a valid table and an intensity > 0; the
// look data must outlive it. Rows may run on any threads at once.
class LignesTableLook {
public:
    LignesTableLook(const ProfilLookDonnees& look, double intensity);
    ~LignesTableLook();
    LignesTableLook(const LignesTableLook&) = delete;
    LignesTableLook& operator=(const LignesTableLook&) = delete;

    void ligne(float* px, std::size_t w) const;
    // The same, for the camera tone's row hook: donnees is the object.
    static void suite(const void* donnees, float* px, std::size_t w);

private:
    struct Prete;
    std::unique_ptr<const Prete> prete_;
    float intensite_;
};

}  // namespace vantorel::engine::looks
