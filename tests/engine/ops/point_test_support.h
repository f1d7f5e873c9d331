#pragma once
// Fixtures shared by the tests of the per-pixel operations: small images
// built in code, byte comparison, fixed row pools and a GPU-kind backend
// that records what the operations hand to the residency.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/compute/compute_backend.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/residency.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine::pointtest {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

// An image of the given pixels (R, G, B triples), in rows of `width`.
inline ImageF32 pixels(int width, int height, std::initializer_list<float> samples) {
    ImageF32 img(width, height);
    EXPECT_EQ(samples.size(), img.data.size());
    std::size_t i = 0;
    for (float v : samples)
        if (i < img.data.size()) img.data[i++] = v;
    return img;
}

// A deterministic mix of colours over [lo, hi], with a few greys.
inline ImageF32 noiseImage(int width, int height, float lo, float hi, uint32_t seed = 7) {
    ImageF32 img(width, height);
    uint32_t s = seed;
    for (float& v : img.data) {
        s = s * 1664525u + 1013904223u;
        v = lo + (hi - lo) * static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
    }
    for (std::size_t p = 0; p + 3 <= img.data.size(); p += 3 * 17) img.data[p + 1] = img.data[p + 2] = img.data[p];
    return img;
}

// Samples that a neutral operation must keep bit for bit.
inline ImageF32 awkwardImage() {
    return pixels(3, 2, {0.0f, -0.0f, 1.0f, 1.5f, -0.25f, 0.3f, kNaN, kInf, -kInf, 0.2f, 0.7f, 0.9f, 1e-30f, 4.0f,
                         0.5f, 0.85f, 0.86f, -3.0f});
}

inline bool sameBytes(const ImageF32& a, const ImageF32& b) {
    return a.width == b.width && a.height == b.height && a.data.size() == b.data.size() &&
           std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(float)) == 0;
}

inline bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// Runs op on a copy of img with one participant and with four, and checks
// that both give the same bytes; returns the result.
inline ImageF32 runOneAndFour(const ImageF32& img, const std::function<void(ImageF32&)>& op) {
    ImageF32 one = img, four = img;
    {
        RowPool pool(0);
        ScopedRowPool scope(pool);
        op(one);
    }
    {
        RowPool pool(3);
        ScopedRowPool scope(pool);
        op(four);
    }
    EXPECT_TRUE(sameBytes(one, four)) << "the parallel run differs from the one-worker run";
    return four;
}

// A GPU-kind backend: the stages named in `accept` are taken (and not
// computed); every call is recorded with its parameters.
class RecordingGpu final : public compute::Backend {
public:
    struct Handle : compute::ResidentImage {};
    std::set<std::string> accept;
    std::vector<std::string> calls;
    bool toneShoulders = true;
    bool toneV7 = true;
    std::optional<compute::ExposureStageParams> exposure;
    std::optional<compute::ToneStageParams> tone;
    std::optional<compute::CurvesStageParams> curves;
    std::optional<compute::HslMixStageParams> hsl;
    std::optional<compute::BwMixStageParams> bw;
    std::optional<compute::SatVibStageParams> satVib;
    std::optional<compute::SigmoidStageParams> sigmoid;
    std::optional<compute::EpauleStageParams> epaule;
    std::optional<compute::DetailStageParams> detail;
    std::optional<compute::PresenceStageParams> presence;

    int kind() const override { return 1; }
    std::string name() const override { return "recording"; }
    void gaussianBlur(const float*, float*, int, int, float) override {}
    void luminanceDenoise(const float*, float*, int, int, float) override {}
    void rgbToLuminance(const float*, float*, int, int) override {}
    bool detailStage(float*, int, int, const compute::DetailStageParams& p) override {
        detail = p;
        return take("detail-direct");
    }
    bool presenceStage(float*, int, int, const compute::PresenceStageParams& p) override {
        presence = p;
        return take("presence-direct");
    }
    compute::ResidentImage* beginResident(float*, int, int) override { return new Handle; }
    void endResident(compute::ResidentImage* image) override { delete image; }
    bool flushResident(compute::ResidentImage*) override {
        calls.push_back("flush");
        return true;
    }
    bool detailStage(compute::ResidentImage*, const compute::DetailStageParams& p) override {
        detail = p;
        return take("detail");
    }
    bool presenceStage(compute::ResidentImage*, const compute::PresenceStageParams& p) override {
        presence = p;
        return take("presence");
    }
    bool hslMixStage(compute::ResidentImage*, const compute::HslMixStageParams& p) override {
        hsl = p;
        return take("hsl");
    }
    bool satVibStage(compute::ResidentImage*, const compute::SatVibStageParams& p) override {
        satVib = p;
        return take("satvib");
    }
    bool bwMixStage(compute::ResidentImage*, const compute::BwMixStageParams& p) override {
        bw = p;
        return take("bw");
    }
    bool exposureStage(compute::ResidentImage*, const compute::ExposureStageParams& p) override {
        exposure = p;
        return take("exposure");
    }
    bool toneStage(compute::ResidentImage*, const compute::ToneStageParams& p) override {
        tone = p;
        return take("tone");
    }
    bool supportsToneShoulders() const override { return toneShoulders; }
    bool supportsToneV7() const override { return toneV7; }
    bool sigmoidStage(compute::ResidentImage*, const compute::SigmoidStageParams& p) override {
        sigmoid = p;
        return take("sigmoid");
    }
    bool epauleStage(compute::ResidentImage*, const compute::EpauleStageParams& p) override {
        epaule = p;
        return take("epaule");
    }
    bool curvesStage(compute::ResidentImage*, const compute::CurvesStageParams& p) override {
        curves = p;
        return take("curves");
    }
    bool toDisplayStage(compute::ResidentImage*, const compute::DisplayStageParams&) override {
        return take("display");
    }
    double lastGpuMs() const override { return 0.0; }

private:
    bool take(const char* what) {
        calls.push_back(what);
        return accept.count(what) != 0;
    }
};

// Installs a RecordingGpu for the test and lets any image qualify for offload.
class GpuFixture : public testing::Test {
protected:
    void SetUp() override {
        setComputeEnabled(true);
        setComputeBackend(&gpu);
        setComputeMinCost(12);
    }
    void TearDown() override {
        setComputeBackend(nullptr);
        setComputeMinCost(5e7);
    }
    RecordingGpu gpu;
};

}  // namespace vantorel::engine::pointtest
