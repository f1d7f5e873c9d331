#pragma once
// Internal to the compute folder and its tests.

#include <functional>
#include <vector>

#include "engine/compute/compute_backend.h"

namespace vantorel::compute {

// The normalised weights w[0..r] of the Gaussian blur of sigma > 0, with
// r = max(1, ceil(3 sigma)).
std::vector<float> gaussianWeights(float sigma);
// The box radius of the luminance denoise of a width x height plane.
int denoiseRadius(int width, int height);

// The CPU backend, on the row pool; threads: its most participants (<= 0:
// all of them).
class CpuBackend final : public Backend {
public:
    explicit CpuBackend(int threads = 0);

    int kind() const override { return 0; }
    std::string name() const override;
    void gaussianBlur(const float* src, float* dst, int width, int height, float sigma) override;
    void luminanceDenoise(const float* src, float* dst, int width, int height, float strength) override;
    void rgbToLuminance(const float* rgb, float* luma, int width, int height) override;
    bool detailStage(float* rgb, int width, int height, const DetailStageParams& p) override;
    bool presenceStage(float* rgb, int width, int height, const PresenceStageParams& p) override;

    ResidentImage* beginResident(float*, int, int) override { return nullptr; }
    void endResident(ResidentImage*) override {}
    bool flushResident(ResidentImage*) override { return true; }
    bool detailStage(ResidentImage*, const DetailStageParams&) override { return false; }
    bool presenceStage(ResidentImage*, const PresenceStageParams&) override { return false; }
    bool hslMixStage(ResidentImage*, const HslMixStageParams&) override { return false; }
    bool satVibStage(ResidentImage*, const SatVibStageParams&) override { return false; }
    bool bwMixStage(ResidentImage*, const BwMixStageParams&) override { return false; }
    bool exposureStage(ResidentImage*, const ExposureStageParams&) override { return false; }
    bool toneStage(ResidentImage*, const ToneStageParams&) override { return false; }
    bool supportsToneShoulders() const override { return false; }
    bool supportsToneV7() const override { return false; }
    bool sigmoidStage(ResidentImage*, const SigmoidStageParams&) override { return false; }
    bool epauleStage(ResidentImage*, const EpauleStageParams&) override { return false; }
    bool curvesStage(ResidentImage*, const CurvesStageParams&) override { return false; }
    bool toDisplayStage(ResidentImage*, const DisplayStageParams&) override { return false; }
    double lastGpuMs() const override { return 0.0; }

private:
    int threads_;
};

}  // namespace vantorel::compute
