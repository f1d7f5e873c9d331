#pragma once
// A working image held resident on the compute backend while the middle
// render stages queue their GPU forms on it.

#include "engine/compute/compute_backend.h"
#include "engine/compute/image_f32.h"

namespace vantorel::engine {

// Built on the thread that runs the stages, destroyed there in reverse order
// of construction. Active only when computeShouldOffload(width, height, 12)
// holds, the backend is a GPU one (kind 1) and it accepts the pixels; an
// inactive residency does nothing and every stage method returns false.
// Never throws.
class ComputeResidency {
public:
    ComputeResidency(float* pixels, int width, int height);
    ~ComputeResidency();  // completes the queued work, then releases the handle
    ComputeResidency(const ComputeResidency&) = delete;
    ComputeResidency& operator=(const ComputeResidency&) = delete;

    bool active() const { return handle_ != nullptr; }
    // Active and bound to exactly this pixel block and size.
    bool holds(const float* pixels, int width, int height) const;
    bool holds(const ImageF32& image) const;

    // Waits until the work queued so far is in the image memory.
    void flush();

    // True: queued on the GPU, the caller skips its CPU code. False: the
    // caller runs its CPU code (work queued earlier is then complete).
    bool detailStage(const compute::DetailStageParams& p);
    bool presenceStage(const compute::PresenceStageParams& p);
    bool hslMixStage(const compute::HslMixStageParams& p);
    bool satVibStage(const compute::SatVibStageParams& p);
    bool bwMixStage(const compute::BwMixStageParams& p);
    bool exposureStage(const compute::ExposureStageParams& p);
    bool toneStage(const compute::ToneStageParams& p);
    bool sigmoidStage(const compute::SigmoidStageParams& p);
    bool epauleStage(const compute::EpauleStageParams& p);
    bool curvesStage(const compute::CurvesStageParams& p);
    bool toDisplayStage(const compute::DisplayStageParams& p);

private:
    template <class Params>
    // label: the stage's name in the GPU profile.
    bool forward(bool (compute::Backend::*op)(compute::ResidentImage*, const Params&), const Params& p,
                 const char* label);

    compute::Backend* backend_ = nullptr;
    compute::ResidentImage* handle_ = nullptr;
    float* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    ComputeResidency* previous_ = nullptr;
};

// The calling thread's innermost active residency, or null.
ComputeResidency* currentResidency();
// Whether that residency mirrors the image (its pixels may then be on the GPU).
bool residenceTient(const ImageF32& image);

}  // namespace vantorel::engine
