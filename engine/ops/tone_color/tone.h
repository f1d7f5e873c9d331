#pragma once
// The tone stage: contrast, highlights, shadows, whites and blacks on
// display-range values, in the model of each render version.

#include <cstddef>
#include <memory>

#include "engine/compute/image_f32.h"

namespace vantorel::engine::ops {

// Slider values on their stored scale (nominally -100..100; clamped, and an
// infinite or NaN value counts as 0) and the model flags that the render
// version selects: modelV4 = v > 3, shoulderV5 = v > 4, shoulderV6 = v > 5,
// modelV7 = (v == 7). The shoulders and the version-7 model count only with
// modelV4.
struct ToneSettings {
    double contrast = 0;
    double highlights = 0;
    double shadows = 0;
    double whites = 0;
    double blacks = 0;
    bool modelV4 = false;
    bool shoulderV5 = false;
    bool shoulderV6 = false;
    bool modelV7 = false;
};

// The measured knees and pivot of an image (version-7 model); the defaults
// are the values used without a usable measurement.
struct ToneV7Genoux {
    float genouOmbres = 0.35f;  // shadow knee
    float genouHautes = 0.35f;  // highlight knee
    float pivot = 0.25f;
};

// Applies the stage in place. All five sliders 0: the image is untouched (bit
// for bit); otherwise every sample ends in [0, 1]. The version-7 model
// measures the knees of the image as it enters (after completing pending GPU
// work on it). Offloaded to the calling thread's residency when it holds the
// image and the backend supports the model. Any thread.
void applyTone(ImageF32& image, const ToneSettings& settings);
// The same stage with the version-7 knees given from outside instead of
// measured on this image, so that the tiles of a picture share the knees of
// the whole. Any thread.
void applyTone(ImageF32& image, const ToneSettings& settings, const ToneV7Genoux& imposedKnees);

// The stage prepared once for a pass of the caller's own that takes each row
// through it (on the CPU, whatever the thread's residency). The version-7
// model measures its knees on the whole picture first: it is not pointwise,
// and appliquer leaves the samples alone; use applyTone.
class ToneEnLignes {
public:
    explicit ToneEnLignes(const ToneSettings& settings);
    ~ToneEnLignes();
    ToneEnLignes(const ToneEnLignes&) = delete;
    ToneEnLignes& operator=(const ToneEnLignes&) = delete;

    // All five sliders 0: appliquer changes nothing.
    bool neutre() const;
    // False under the version-7 model.
    bool ponctuel() const;
    // applyTone's operations on n interleaved samples (a multiple of 3), with
    // the same bits. Any thread.
    void appliquer(float* p, std::size_t n) const;

    struct Modele;

private:
    std::unique_ptr<Modele> modele_;
};

// The per-value curves of the models; h, s, w and b are normalised sliders
// in [-1, 1]. Pure; any thread.

// Version 4: a driving value above 0.75 compressed (h < 0) or pushed (h >= 0).
float toneHighlightCurveV4(float value, float h);
// Version 4: a driving value below 0.25 lifted (s > 0) or pushed down.
float toneShadowCurveV4(float value, float s);
// Version 5: the gain of the highlight shoulder above luma 0.5 (1 = none).
float toneHighlightShoulderGainV5(float luma, float h);
// Version 6: the offset of the shadow shoulder below luma 0.5 (0 = none).
float toneShadowShoulderDeltaV6(float luma, float s);

// Version 7: the knees and pivot of an image, from a histogram of the luma of
// at most about 2^20 samples. Defaults for an empty or inconsistent image or
// when no finite luma was sampled. Reads only; calling thread.
ToneV7Genoux toneV7Genoux(const ImageF32& image);
// Version 7: luma above the knee and below 1, moved by the cubic of h.
float toneHighlightCurveV7(float luma, float h, float knee);
// Version 7: luma between 0 and the knee, moved by the cubic of s.
float toneShadowCurveV7(float luma, float s, float knee);
// Version 7: the white and black points of one value around the pivot.
float tonePointsV7(float value, float w, float b, float pivot);

}  // namespace vantorel::engine::ops
