// GPU profiling on the OpenCL backend (PoCL's CPU device in CI). The
// switch is read once per process: ctest runs these tests a second time with
// ARL_TIMING_GPU=1, and each test checks the side of the switch it runs on.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compute/compute_backend.h"
#include "engine/compute/gpu_profile.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/residency.h"
#include "engine/ops/detail/detail.h"

namespace vantorel::engine {
namespace {

// Built on the first call and shared by the tests through a borrowed pointer; the static keeps
// ownership until the process exits. A null result is kept too, so without a platform each fixture
// test skips.
compute::Backend* profilTestBackend() {
    static const std::unique_ptr<compute::Backend> backend = compute::makeOpenClBackend(true);
    return backend.get();
}

std::vector<std::string> profilLignes(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Searching backwards from position 0 can match at the start of the line alone, so this is a
    // prefix test. Other output on stderr is dropped, and the order of the kept lines is
    // preserved.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[ARL_TIMING_GPU]", 0) == 0) lines.push_back(line);
    return lines;
}

// Installs the shared backend for one test and removes it afterwards, because the backend and the
// minimum cost are global settings that later tests would otherwise inherit.
class OpenClProfile : public testing::Test {
protected:
    void SetUp() override {
        // The first call may build the backend, which logs a line when profiling is on. It happens
        // here, before a test body starts capturing stderr, so that line does not upset the line
        // counts. A skip leaves SetUp at once, and TearDown still runs.
        if (profilTestBackend() == nullptr) GTEST_SKIP() << "no OpenCL platform";
        setComputeBackend(profilTestBackend());
        setComputeMinCost(0);
        // The returned copy is dropped; the call is made to empty the log, so records left by an
        // earlier test are not counted in this one.
        compute::profilGpuReleve(true);
    }
    void TearDown() override {
        setComputeBackend(nullptr);
        setComputeMinCost(5e7);
    }
};

// Exposure and curves, a refused stage (its wait ends the batch), then the
// sigmoid in a second batch.
void profilDeuxLots(ImageF32& img) {
    // The curve stages receive a bare pointer to this table. Declared before the residency, it is
    // destroyed after it and stays valid for queued work.
    const std::vector<float> master(4096, 0.25f);
    ComputeResidency r(img.data.data(), img.width, img.height);
    // A failed ASSERT in a helper returns from the helper alone. The calling test goes on and then
    // fails on its log or line counts as well.
    ASSERT_TRUE(r.active());
    ASSERT_TRUE(r.exposureStage({2.0f, true}));
    compute::CurvesStageParams curves;
    curves.lutSize = 4096;
    curves.master = master.data();
    ASSERT_TRUE(r.curvesStage(curves));
    compute::CurvesStageParams redOnly;
    redOnly.lutSize = 4096;
    redOnly.red = master.data();
    ASSERT_FALSE(r.curvesStage(redOnly));
    // Accepted after the refusal, so one refused stage does not end the residency. No explicit
    // wait follows: the caller reads the log right after this function returns, so the second
    // batch must be complete once r is destroyed.
    ASSERT_TRUE(r.sigmoidStage({1.5f, 1.0f, 0.18f}));
}

TEST_F(OpenClProfile, EveryKernelOfABatchIsTimedAndLogged) {
    ImageF32 img(65, 3);
    testing::internal::CaptureStderr();
    profilDeuxLots(img);
    const std::vector<std::string> lines = profilLignes(testing::internal::GetCapturedStderr());
    // Checked before the switch is looked at: the backend reports a total GPU time whether or not
    // kernels are profiled.
    EXPECT_GT(profilTestBackend()->lastGpuMs(), 0.0);
    const std::vector<compute::ProfilGpuEnregistrement> log = compute::profilGpuReleve(true);
    if (!compute::profilGpuActif()) {
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(lines.empty());
        return;
    }
    EXPECT_TRUE(compute::profilGpuReleve(false).empty()) << "cleared with the copy";

    // Batch one: two kernels and the two totals; batch two: one kernel.
    struct Attendu {
        const char* etage;
        const char* noyau;  // null: any kernel name
        // Offset from the first record's sequence number, 0 or 1.
        int lot;
    };
    const Attendu attendus[] = {{"exposition", nullptr, 0},    {"courbes", nullptr, 0},
                                {"", "cb_gpu_total", 0},       {"", "cb_attente_hote", 0},
                                {"courbe_rendu", nullptr, 1},  {"", "cb_gpu_total", 1},
                                {"", "cb_attente_hote", 1}};
    // The size must be settled first, because the loop below indexes the expected table by log
    // position.
    ASSERT_EQ(log.size(), std::size(attendus));
    // Batch numbers are compared relative to this one, since earlier work in the same process may
    // have advanced the counter. Records 0 to 3 must carry it and records 4 to 6 the next number.
    const uint64_t first = log[0].sequence;
    double kernelMs = 0.0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        const compute::ProfilGpuEnregistrement& e = log[i];
        EXPECT_EQ(e.etage, attendus[i].etage);
        if (attendus[i].noyau != nullptr) EXPECT_EQ(e.noyau, attendus[i].noyau);
        else EXPECT_FALSE(e.noyau.empty());
        EXPECT_EQ(e.sequence, first + static_cast<uint64_t>(attendus[i].lot));
        EXPECT_EQ(e.rayon, 0);
        EXPECT_EQ(e.largeur, 65u);
        EXPECT_EQ(e.hauteur, 3u);
        EXPECT_GE(e.ms, 0.0);
        if (i < 2) kernelMs = std::max(kernelMs, e.ms);
    }
    // Record 2 is the GPU total of the first batch. It is compared with the longer of its two
    // kernels, not with their sum.
    EXPECT_GE(log[2].ms, kernelMs) << "the batch spans its kernels";

    const std::regex kernel(R"(\[ARL_TIMING_GPU\] #\d+ (\S+) +\S+ +r=0 +\d+\.\d{3} ms \(65x3\))");
    const std::regex summary(
        R"(\[ARL_TIMING_GPU\] #\d+ command_buffer : (\d) noyaux, somme \d+\.\d ms, GPU \d+\.\d ms, attente hote \d+\.\d ms \(65x3\))");
    // Seven records make five lines: each of the three kernels has its own, while the two totals
    // of a batch share one summary line.
    ASSERT_EQ(lines.size(), 5u);
    std::smatch m;
    // A null stage marks a summary line, whose kernel count is then taken from the table below: 2
    // for the first batch, 1 for the second.
    const char* const lineStages[] = {"exposition", "courbes", nullptr, "courbe_rendu", nullptr};
    const char* const lineCounts[] = {nullptr, nullptr, "2", nullptr, "1"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        if (lineStages[i] != nullptr) {
            ASSERT_TRUE(std::regex_match(lines[i], m, kernel));
            EXPECT_EQ(m[1].str(), lineStages[i]);
        } else {
            // regex_match must consume the whole line, so any text added after the image size
            // fails the test.
            ASSERT_TRUE(std::regex_match(lines[i], m, summary)) << "no fallback suffix on a profiling device";
            EXPECT_EQ(m[1].str(), lineCounts[i]);
        }
    }
}

TEST_F(OpenClProfile, ABackendNamesItsMeasuringModeWhenProfiling) {
    testing::internal::CaptureStderr();
    // A second backend is built on purpose: the shared one already exists by the time the capture
    // starts, so it would print nothing here.
    const std::unique_ptr<compute::Backend> b = compute::makeOpenClBackend(true);
    const std::vector<std::string> lines = profilLignes(testing::internal::GetCapturedStderr());
    ASSERT_NE(b, nullptr);
    if (!compute::profilGpuActif()) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[ARL_TIMING_GPU] actif sur " + b->name() +
                            " : timestamps GPU aux frontieres d'encodeur, un encodeur par noyau dans le MEME "
                            "command buffer");
}

// The box-pass benches on an awkward plane: their filtered planes are the
// CPU's, and each list holds one time per queued kernel of its label.
TEST_F(OpenClProfile, BoxPassBenchesFilterLikeTheCpuAndListTheirKernels) {
    // Width and height are odd and different, so a swapped axis or a size assumed to be a multiple
    // of a block changes the result.
    const int w = 37, h = 23, r = 3;
    std::vector<float> in(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (float& v : in) v = u(rng);
    std::vector<float> cpuH, cpuV;
    // Both references start from the same input. The vertical one is not applied to the horizontal
    // result, and the GPU benches are compared separately in the same way.
    ops::boxBlurH(in, cpuH, w, h, r);
    ops::boxBlurV(in, cpuV, w, h, r);
    const auto expectNear = [](const std::vector<float>& gpu, const std::vector<float>& cpu) {
        ASSERT_EQ(gpu.size(), cpu.size());
        for (std::size_t i = 0; i < gpu.size(); ++i) ASSERT_NEAR(gpu[i], cpu[i], 1e-4f) << "sample " << i;
    };

    if (!compute::profilGpuActif()) {
        // The input lies between 0 and 1, so no box average can be -1 and a sample still holding
        // it was not written.
        std::vector<float> out(in.size(), -1.0f);
        EXPECT_FALSE(compute::bancPasseHGpu(in.data(), out.data(), w, h, r, 1, 1).ok);
        EXPECT_FALSE(compute::bancPasseVGpu(in.data(), out.data(), w, h, r, 1, 1).ok);
        EXPECT_FALSE(compute::bancTranspositionGpu(w, h, 1, compute::BancTransposition::Aller, r).ok);
        EXPECT_EQ(out[0], -1.0f) << "nothing written without profiling";
        return;
    }
    for (int segments : {1, 4}) {
        SCOPED_TRACE(segments);
        std::vector<float> out(in.size(), -1.0f);
        // No repetition asked still measures one.
        const compute::BancPasseHResultat hr = compute::bancPasseHGpu(in.data(), out.data(), w, h, r, segments, 0);
        ASSERT_TRUE(hr.ok);
        // One repetition of the horizontal bench yields two transposition times and one
        // vertical-pass time.
        EXPECT_EQ(hr.transpositions.size(), 2u);
        EXPECT_EQ(hr.passesV.size(), 1u);
        expectNear(out, cpuH);
        // The last two arguments are swapped compared with the horizontal bench: here the
        // repetitions, 2, come before the segments. Swapping them by mistake compiles, as both are
        // int.
        const compute::BancPasseVResultat vr = compute::bancPasseVGpu(in.data(), out.data(), w, h, r, 2, segments);
        ASSERT_TRUE(vr.ok);
        EXPECT_EQ(vr.passesV.size(), 2u);
        expectNear(out, cpuV);
    }
    EXPECT_TRUE(compute::profilGpuReleve(false).empty()) << "the benches leave the log empty";

    struct Cas {
        compute::BancTransposition mode;
        int repetitions;
        // Expected lengths of the three time lists. Two full passes, for instance, give two times
        // in each.
        std::size_t aller, retour, passesV;
    };
    using M = compute::BancTransposition;
    // The last row differs from the horizontal bench, which still measures once when asked for 0
    // repetitions: here 0 is refused, ok is false and the lists stay empty.
    const Cas cas[] = {{M::Aller, 3, 3, 0, 0},
                       {M::Retour, 3, 0, 3, 0},
                       {M::AllerRetour, 2, 2, 2, 0},
                       {M::PasseComplete, 2, 2, 2, 2},
                       {M::PasseComplete, 0, 0, 0, 0}};
    for (const Cas& c : cas) {
        // Packs both values into one number for the failure trace; the last digit is the
        // repetition count, which is below 10 in this table.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.repetitions);
        const compute::BancTranspositionResultat t = compute::bancTranspositionGpu(w, h, c.repetitions, c.mode, r);
        EXPECT_EQ(t.ok, c.repetitions > 0);
        EXPECT_EQ(t.aller.size(), c.aller);
        EXPECT_EQ(t.retour.size(), c.retour);
        EXPECT_EQ(t.passesV.size(), c.passesV);
        for (const std::vector<double>* list : {&t.aller, &t.retour, &t.passesV})
            for (double ms : *list) EXPECT_TRUE(std::isfinite(ms) && ms >= 0.0);
    }
}

}  // namespace
}  // namespace vantorel::engine
