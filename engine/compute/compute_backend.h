#pragma once
// Compute backends: the interface through which the engine hands work to a
// GPU, the process-wide choice of backend and the offload rule.

#include <memory>
#include <string>

#include "engine/compute/stage_params.h"

namespace vantorel::compute {

// A backend's handle on one resident RGB float buffer (see beginResident).
class ResidentImage {
public:
    virtual ~ResidentImage() = default;
};

// Implementations are safe for concurrent calls from any number of threads.
// The direct operations work on caller memory and finish before returning;
// the resident ones queue work against a handle from beginResident. A stage
// operation that returns false has done nothing: the caller runs its CPU code.
class Backend {
public:
    virtual ~Backend() = default;

    virtual int kind() const = 0;  // 0 CPU, 1 GPU (OpenCL)
    virtual std::string name() const = 0;

    // Planes are width * height floats, row-major; rgb buffers are
    // interleaved as in ImageF32.
    virtual void gaussianBlur(const float* src, float* dst, int width, int height, float sigma) = 0;
    virtual void luminanceDenoise(const float* src, float* dst, int width, int height,
                                  float strength) = 0;
    virtual void rgbToLuminance(const float* rgb, float* luma, int width, int height) = 0;
    virtual bool detailStage(float* rgb, int width, int height, const DetailStageParams& p) = 0;
    virtual bool presenceStage(float* rgb, int width, int height, const PresenceStageParams& p) = 0;

    // Binds one buffer of width x height RGB pixels; null when refused.
    virtual ResidentImage* beginResident(float* rgb, int width, int height) = 0;
    // Completes the queued work (the buffer then holds it) and frees the handle.
    virtual void endResident(ResidentImage* image) = 0;
    // Waits until the work queued so far is in the buffer.
    virtual bool flushResident(ResidentImage* image) = 0;
    virtual bool detailStage(ResidentImage* image, const DetailStageParams& p) = 0;
    virtual bool presenceStage(ResidentImage* image, const PresenceStageParams& p) = 0;
    virtual bool hslMixStage(ResidentImage* image, const HslMixStageParams& p) = 0;
    virtual bool satVibStage(ResidentImage* image, const SatVibStageParams& p) = 0;
    virtual bool bwMixStage(ResidentImage* image, const BwMixStageParams& p) = 0;
    virtual bool exposureStage(ResidentImage* image, const ExposureStageParams& p) = 0;
    virtual bool toneStage(ResidentImage* image, const ToneStageParams& p) = 0;
    // Whether toneStage runs the shoulders of render versions 5 and 6, and
    // the version 7 model; the CPU code keeps them otherwise.
    virtual bool supportsToneShoulders() const = 0;
    virtual bool supportsToneV7() const = 0;
    virtual bool sigmoidStage(ResidentImage* image, const SigmoidStageParams& p) = 0;
    virtual bool epauleStage(ResidentImage* image, const EpauleStageParams& p) = 0;
    virtual bool curvesStage(ResidentImage* image, const CurvesStageParams& p) = 0;
    virtual bool toDisplayStage(ResidentImage* image, const DisplayStageParams& p) = 0;
    // GPU milliseconds of the last completed command buffer (0 on the CPU).
    virtual double lastGpuMs() const = 0;
};

// A new CPU backend; never fails.
std::unique_ptr<Backend> makeCpuBackend();
// A new OpenCL backend on the first GPU or accelerator device (any device,
// CPU included, when allowCpuDevice), or null when none exists or its set-up
// (kernel build included) fails. Without allowCpuDevice no platform is opened
// unless the system has a GPU or accelerator node.
std::unique_ptr<Backend> makeOpenClBackend(bool allowCpuDevice = false);
// The OpenCL backend on a GPU or accelerator, else the CPU backend.
std::unique_ptr<Backend> makeBestBackend();
// Whether a complete OpenCL backend can be built on a GPU or accelerator
// (built and dropped at once).
bool openClAvailable();
// Whether devRoot (normally "/dev") holds a node through which a GPU or
// accelerator driver can run kernels. Without one no OpenCL platform is
// opened for the default choice: an ICD's CPU device (PoCL, with LLVM)
// would be loaded only to be turned down.
bool gpuDeviceNodePresent(const std::string& devRoot);

}  // namespace vantorel::compute

namespace vantorel::engine {

// Installs a backend that computeBackend() returns from then on (not owned;
// null restores the default). Any thread.
void setComputeBackend(compute::Backend* backend);
// The installed backend, else the process-wide default (makeBestBackend on
// first call, kept until exit). Never null. Any thread.
compute::Backend* computeBackend();

// The user's GPU switch ("rendu/gpu", applied at start-up). computeEnabled()
// is true when the switch is on and ARL_GPU is not exactly "0".
void setComputeEnabled(bool enabled);
bool computeEnabled();
// Work below this many units (width * height * cost) stays on the CPU
// (default 5e7).
void setComputeMinCost(double cost);
// Whether an operation of costPerPixel units per pixel should use the GPU:
// false for a non-positive factor, when disabled or vetoed, else
// width * height * costPerPixel >= the minimum cost. Any thread.
bool computeShouldOffload(int width, int height, int costPerPixel);

}  // namespace vantorel::engine
