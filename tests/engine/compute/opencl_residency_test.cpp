// The residency rules of the render on the real OpenCL backend (PoCL's CPU
// device in CI); skipped without an OpenCL platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <latch>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/compute/compute_backend.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/residency.h"
#include "engine/render/pipeline.h"
#include "tests/engine/support/stage_runs.h"
#include "engine/render/stages.h"

namespace vantorel::engine {
namespace {

// Built on the first call and kept for the rest of the process, so the tests share one backend.
// The result is null when none could be made, which the fixture checks before any test
// dereferences it.
compute::Backend* residenceOclBackend() {
    static const std::unique_ptr<compute::Backend> backend = compute::makeOpenClBackend(true);
    return backend.get();
}

// Forwards everything to the OpenCL backend and writes down, in order, the
// stages it accepted and the waits: a flush with accepted work pending, the
// only kind that blocks.
class AttentesEnregistrees final : public compute::Backend {
public:
    // Keeps a reference without taking ownership: the wrapped backend must outlive this object.
    explicit AttentesEnregistrees(compute::Backend& inner) : inner_(inner) {}
    // Grows across renders until a test clears it; an expected sequence therefore has to start
    // from an empty journal.
    std::vector<std::string> journal;

    int kind() const override { return inner_.kind(); }
    std::string name() const override { return inner_.name(); }
    // The overloads that take plain host pointers are forwarded unrecorded, so work done through
    // them never shows up in the journal.
    void gaussianBlur(const float* s, float* d, int w, int h, float sigma) override {
        inner_.gaussianBlur(s, d, w, h, sigma);
    }
    void luminanceDenoise(const float* s, float* d, int w, int h, float k) override {
        inner_.luminanceDenoise(s, d, w, h, k);
    }
    void rgbToLuminance(const float* rgb, float* l, int w, int h) override { inner_.rgbToLuminance(rgb, l, w, h); }
    bool detailStage(float* rgb, int w, int h, const compute::DetailStageParams& p) override {
        return inner_.detailStage(rgb, w, h, p);
    }
    bool presenceStage(float* rgb, int w, int h, const compute::PresenceStageParams& p) override {
        return inner_.presenceStage(rgb, w, h, p);
    }
    // A new residency has nothing queued yet; a flag left over from an earlier one would turn its
    // first flush into a false wait.
    compute::ResidentImage* beginResident(float* rgb, int w, int h) override {
        pending_ = false;
        return inner_.beginResident(rgb, w, h);
    }
    void endResident(compute::ResidentImage* image) override { inner_.endResident(image); }
    // Clearing the flag makes a second flush in a row silent: an accepted detail stage followed by
    // two flushes gives "detail", "attente" and nothing more.
    bool flushResident(compute::ResidentImage* image) override {
        if (pending_) journal.push_back("attente");
        pending_ = false;
        return inner_.flushResident(image);
    }
    // The inner call is an argument of note(), so it has already run when the entry is written,
    // and its answer goes back to the caller unchanged. The other resident stages follow the same
    // pattern.
    bool detailStage(compute::ResidentImage* i, const compute::DetailStageParams& p) override {
        return note("detail", inner_.detailStage(i, p));
    }
    bool presenceStage(compute::ResidentImage* i, const compute::PresenceStageParams& p) override {
        return note("presence", inner_.presenceStage(i, p));
    }
    bool hslMixStage(compute::ResidentImage* i, const compute::HslMixStageParams& p) override {
        return note("hsl", inner_.hslMixStage(i, p));
    }
    bool satVibStage(compute::ResidentImage* i, const compute::SatVibStageParams& p) override {
        return note("satvib", inner_.satVibStage(i, p));
    }
    bool bwMixStage(compute::ResidentImage* i, const compute::BwMixStageParams& p) override {
        return note("nb", inner_.bwMixStage(i, p));
    }
    bool exposureStage(compute::ResidentImage* i, const compute::ExposureStageParams& p) override {
        return note("exposition", inner_.exposureStage(i, p));
    }
    bool toneStage(compute::ResidentImage* i, const compute::ToneStageParams& p) override {
        return note("tons", inner_.toneStage(i, p));
    }
    // Capability answers come from the wrapped backend, so a caller that asks gets the same answer
    // as without the recorder.
    bool supportsToneShoulders() const override { return inner_.supportsToneShoulders(); }
    bool supportsToneV7() const override { return inner_.supportsToneV7(); }
    bool sigmoidStage(compute::ResidentImage* i, const compute::SigmoidStageParams& p) override {
        return note("sigmoide", inner_.sigmoidStage(i, p));
    }
    bool epauleStage(compute::ResidentImage* i, const compute::EpauleStageParams& p) override {
        return note("epaule", inner_.epauleStage(i, p));
    }
    bool curvesStage(compute::ResidentImage* i, const compute::CurvesStageParams& p) override {
        return note("courbes", inner_.curvesStage(i, p));
    }
    bool toDisplayStage(compute::ResidentImage* i, const compute::DisplayStageParams& p) override {
        return note("affichage", inner_.toDisplayStage(i, p));
    }
    double lastGpuMs() const override { return inner_.lastGpuMs(); }

private:
    // A refused stage was completed by the backend itself before it answered.
    bool note(const char* stage, bool accepted) {
        // A refusal leaves nothing pending, so a flush right after it logs no wait: accepted
        // "hsl", refused tone stage, flush gives only "hsl".
        if (accepted) {
            journal.push_back(stage);
            pending_ = true;
        } else {
            pending_ = false;
        }
        return accepted;
    }
    compute::Backend& inner_;
    // True from an accepted stage until the next flush, refusal or new residency.
    bool pending_ = false;
};

class OpenClResidency : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once and the test body does not run; TearDown still
        // does.
        if (residenceOclBackend() == nullptr) GTEST_SKIP() << "no OpenCL platform";
        setComputeEnabled(true);
    }
    void TearDown() override {
        // Backend and minimum cost are settings that outlast a test. Putting them back here keeps
        // one test's zero cost or recording backend from reaching the next, whatever order they
        // run in.
        setComputeBackend(nullptr);
        setComputeMinCost(5e7);
    }
};

// The same seed gives the same pixels on each run with a given standard library; values lie
// between 0 and 1.
ImageF32 residenceImage(int w, int h, unsigned seed) {
    ImageF32 img(w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (float& v : img.data) v = dist(rng);
    return img;
}

// At the default minimum cost: 2000 x 2084 x 12 reaches it, one row less
// (2000 x 2083, and 1999 x 2084) does not.
TEST_F(OpenClResidency, OpensExactlyFromTheOffloadThreshold) {
    setComputeBackend(residenceOclBackend());
    struct Case {
        int w, h;
        bool active;
    };
    // Against a minimum of 5e7: 2000 x 2084 x 12 = 50,016,000 reaches it, while 2000 x 2083 x 12 =
    // 49,992,000 and 1999 x 2084 x 12 = 49,990,992 fall just short.
    const Case cases[] = {{2000, 2084, true}, {2000, 2083, false}, {1999, 2084, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ImageF32 img(c.w, c.h);
        // Ends with each iteration, before the image it points into, so no case starts with the
        // previous residency still open.
        ComputeResidency r(img.data.data(), img.width, img.height);
        EXPECT_EQ(r.active(), c.active);
        // An inactive residency must not present itself as the current one either.
        EXPECT_EQ(currentResidency() == &r, c.active);
    }
}

// Version 1 with a master curve: the display encoding and the curves queue
// on the device without a wait; a calibration value adds exactly one wait,
// after the curves were queued and before its CPU code, and the result is
// the CPU's.
TEST_F(OpenClResidency, ACalibrationValueAddsExactlyOneWaitBeforeItsStage) {
    AttentesEnregistrees gpu(*residenceOclBackend());
    // With no minimum, the small image qualifies: 67 x 13 x 12 is only 10,452.
    setComputeMinCost(0);
    struct Case {
        const char* what;
        double redHue;
        std::vector<std::string> journal;
    };
    // The whole journal is compared, so an extra, missing or reordered entry fails. The end of a
    // residency goes through endResident, which is not recorded; that is why the first case
    // expects no wait at all.
    const Case cases[] = {
        {"no calibration", 0.0, {"affichage", "courbes"}},
        {"red hue", 12.0, {"affichage", "courbes", "attente"}},
    };
    const ImageF32 source = residenceImage(67, 13, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams p;
        // Bends the middle of the range (128 goes to 150), so the curves stage has real work to
        // do.
        p.master = {{0, 10}, {128, 150}, {255, 240}};
        p.redHue = c.redHue;
        // The stages write into the image they are given, so each side needs its own copy of the
        // source.
        ImageF32 cpu = source, onGpu = source;
        std::string err;
        // The CPU reference is rendered with no backend; this has to be repeated per case because
        // the previous one left the recorder installed.
        setComputeBackend(nullptr);
        ASSERT_TRUE(testrun::etagesSeuls(cpu, p, 0, nullptr, PrimairesSortie::Srgb, kNombreEtages, nullptr, &err))
            << err;
        setComputeBackend(&gpu);
        gpu.journal.clear();
        ASSERT_TRUE(testrun::etagesSeuls(onGpu, p, 0, nullptr, PrimairesSortie::Srgb, kNombreEtages, nullptr, &err))
            << err;
        EXPECT_EQ(gpu.journal, c.journal);
        ASSERT_EQ(onGpu.data.size(), cpu.data.size());
        // Compared within a tolerance, as device and CPU arithmetic need not round alike. The size
        // check above keeps the indexing in range.
        for (std::size_t i = 0; i < cpu.data.size(); ++i)
            ASSERT_NEAR(onGpu.data[i], cpu.data[i], 1e-4f) << "sample " << i;
    }
}

// Three renders at once on three threads: two residencies, the third runs on
// the CPU; each image gets its stage once.
TEST_F(OpenClResidency, AThirdConcurrentResidencyStaysInactive) {
    setComputeBackend(residenceOclBackend());
    setComputeMinCost(0);
    std::vector<ImageF32> images;
    // Different seeds make the three images distinct, so a result written to the wrong image would
    // show.
    for (unsigned k = 0; k < 3; ++k) images.push_back(residenceImage(64, 16, 20 + k));
    // Copied before the threads start, since they change the images in place.
    const std::vector<ImageF32> before = images;
    // A plain array gives each thread its own element to write; the packed bits of a
    // std::vector<bool> would be a data race.
    bool active[3] = {};
    std::latch allOpen(3), allAsked(3);
    std::vector<std::thread> threads;
    for (int k = 0; k < 3; ++k) {
        threads.emplace_back([&, k] {
            ImageF32& img = images[std::size_t(k)];
            {
                ComputeResidency r(img.data.data(), img.width, img.height);
                // Nobody works until all three residencies are constructed. Otherwise a quick
                // thread could close its own early and free a place for the third.
                allOpen.arrive_and_wait();
                active[k] = r.active();
                // A false answer means the stage was not taken, and the thread doubles the pixels
                // itself, so each image is multiplied by 2 exactly once on either path.
                if (!r.exposureStage({2.0f, true}))
                    for (float& v : img.data) v *= 2.0f;
                allAsked.arrive_and_wait();  // no residency ends before all three were open
            }
        });
    }
    // Each residency closes in the inner block before its thread ends, so after the joins the
    // images hold their final pixels.
    for (std::thread& t : threads) t.join();
    // Which thread goes without is up to scheduling; only the number is fixed.
    EXPECT_EQ(std::count(std::begin(active), std::end(active), true), 2);
    // Exact equality is fair here: doubling these floats only changes the exponent and rounds
    // nothing.
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < before[k].data.size(); ++i)
            ASSERT_EQ(images[k].data[i], before[k].data[i] * 2.0f) << "image " << k << " sample " << i;
}

}  // namespace
}  // namespace vantorel::engine
