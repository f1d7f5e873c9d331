/*
 * Binds a pixel block to a GPU backend for the lifetime of an object and sends render stages to
 * it. The constructor either acquires a handle and becomes the thread's current residency, or
 * leaves the handle null, which turns the other methods into no-ops or false. Stage methods all
 * pass through forward, whose result tells the caller whether its CPU code must run.
 */
#include "engine/compute/residency.h"

#include "engine/compute/gpu_profile.h"

namespace vantorel::engine {

namespace {

// Head of a per-thread stack linked through previous_; inactive residencies are never pushed on
// it.
thread_local ComputeResidency* tlsCurrentResidency = nullptr;

}  // namespace

ComputeResidency::ComputeResidency(float* pixels, int width, int height) {
    if (width < 1 || height < 1 || !computeShouldOffload(width, height, 12)) return;
    compute::Backend* backend = computeBackend();
    if (backend == nullptr || backend->kind() != 1) return;
    compute::ResidentImage* handle = nullptr;
    try {
        handle = backend->beginResident(pixels, width, height);
    } catch (...) {
        // A backend that throws is treated as one that declines, so the caller falls back to its
        // CPU code.
        handle = nullptr;
    }
    if (handle == nullptr) return;
    backend_ = backend;
    handle_ = handle;
    // Kept for comparison in holds; this class neither reads nor frees the pixels through it.
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    previous_ = tlsCurrentResidency;
    tlsCurrentResidency = this;
}

ComputeResidency::~ComputeResidency() {
    if (handle_ == nullptr) return;
    // Popping restores the enclosing residency, hence the reverse order of destruction: were an
    // outer one destroyed first, the inner one would put a dangling pointer back here.
    tlsCurrentResidency = previous_;
    try {
        backend_->endResident(handle_);
    } catch (...) {
        // A GPU failure while completing leaves the image as far as it got.
    }
}

bool ComputeResidency::holds(const float* pixels, int width, int height) const {
    // Compares the address, not the contents: a copy of the image, or one whose buffer was
    // reallocated, does not match. The handle test keeps an inactive residency from matching a
    // null pointer with size 0 x 0.
    return handle_ != nullptr && pixels == pixels_ && width == width_ && height == height_;
}

bool ComputeResidency::holds(const ImageF32& image) const {
    return holds(image.data.data(), image.width, image.height);
}

void ComputeResidency::flush() {
    if (handle_ != nullptr) backend_->flushResident(handle_);
}

template <class Params>
bool ComputeResidency::forward(bool (compute::Backend::*op)(compute::ResidentImage*, const Params&),
                               const Params& p, const char* label) {
    // Nothing was ever queued without a handle, so no flush is needed before the CPU code.
    if (handle_ == nullptr) return false;
    const compute::EtiquetteGpu etiquette(label);
    if ((backend_->*op)(handle_, p)) return true;
    backend_->flushResident(handle_);  // earlier queued work must land before the CPU code
    return false;
}

bool ComputeResidency::detailStage(const compute::DetailStageParams& p) {
    return forward<compute::DetailStageParams>(&compute::Backend::detailStage, p, "detail");
}
bool ComputeResidency::presenceStage(const compute::PresenceStageParams& p) {
    return forward<compute::PresenceStageParams>(&compute::Backend::presenceStage, p, "texture_clarte");
}
bool ComputeResidency::hslMixStage(const compute::HslMixStageParams& p) {
    return forward(&compute::Backend::hslMixStage, p, "hslMix");
}
bool ComputeResidency::satVibStage(const compute::SatVibStageParams& p) {
    return forward(&compute::Backend::satVibStage, p, "satVib");
}
bool ComputeResidency::bwMixStage(const compute::BwMixStageParams& p) {
    return forward(&compute::Backend::bwMixStage, p, "bwMix");
}
bool ComputeResidency::exposureStage(const compute::ExposureStageParams& p) {
    return forward(&compute::Backend::exposureStage, p, "exposition");
}
bool ComputeResidency::toneStage(const compute::ToneStageParams& p) {
    return forward(&compute::Backend::toneStage, p, "tons");
}
bool ComputeResidency::sigmoidStage(const compute::SigmoidStageParams& p) {
    return forward(&compute::Backend::sigmoidStage, p, "courbe_rendu");
}
bool ComputeResidency::epauleStage(const compute::EpauleStageParams& p) {
    return forward(&compute::Backend::epauleStage, p, "epaule_affichage");
}
bool ComputeResidency::curvesStage(const compute::CurvesStageParams& p) {
    return forward(&compute::Backend::curvesStage, p, "courbes");
}
bool ComputeResidency::toDisplayStage(const compute::DisplayStageParams& p) {
    return forward(&compute::Backend::toDisplayStage, p, "vers_affichage");
}

ComputeResidency* currentResidency() { return tlsCurrentResidency; }

bool residenceTient(const ImageF32& image) {
    // Sees the innermost residency alone: an image held by an enclosing one gives false.
    const ComputeResidency* r = tlsCurrentResidency;
    return r != nullptr && r->holds(image);
}

}  // namespace vantorel::engine
