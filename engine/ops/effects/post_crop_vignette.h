#pragma once
// Post-crop vignette: darkens or lightens the borders of the finished frame,
// on display-range values.

#include <memory>

#include "engine/compute/image_f32.h"
#include "engine/model/look_groups.h"

namespace vantorel::engine::ops {

// In place. amount -100..100 (negative darkens, positive lightens towards
// white; 0 or not finite: nothing happens, bit for bit); midpoint and feather
// 0..100 place and widen the transition from the centre (0) to the corners
// (100); roundness -100 (rectangular) .. 100 (circle of the mean half-size),
// 0 following the frame; highlightContrast 0..100 spares bright pixels from
// darkening. Values are clamped; touched samples end in [0, 1]. Any thread.
void applyPostCropVignette(ImageF32& image, const PostCropVignette& v);

// applyPostCropVignette's work on one row of a width x height image,
// prepared once: ligne(row y) gives that row the bits the whole pass gives
// it; neutre() when the pass leaves every image as it is. Any thread.
class VignetteEnLignes {
public:
    VignetteEnLignes(const PostCropVignette& v, int width, int height);
    ~VignetteEnLignes();
    VignetteEnLignes(const VignetteEnLignes&) = delete;
    VignetteEnLignes& operator=(const VignetteEnLignes&) = delete;

    bool neutre() const { return prepare_ == nullptr; }
    void ligne(float* row, int y, int width) const;

    struct Prepare;

private:
    std::unique_ptr<const Prepare> prepare_;
};

}  // namespace vantorel::engine::ops
