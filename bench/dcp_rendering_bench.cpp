// DCP profiles and base renderings on 6000 x 4000 images, the parse of the
// largest real profile and a cached acquire. The argument of the image
// benches is the participant count of the row pool (caller + workers); pin
// the process (taskset -c 0,1) to match it to cores.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/base_rendering.h"
#include "engine/ops/camera/dcp_profile.h"
#include "engine/color/output_primaries.h"

namespace banc_dcp_rendering {

namespace {

using namespace vantorel::engine;
using namespace vantorel::engine::ops;

// Times in-place operations on one 24-megapixel image, plus two profile benches that touch no
// pixels. The image benches prepare their profile or settings first, then pass a lambda to a
// shared runner that installs a row pool, restores the source pixels before each pass and times
// the lambda alone. The source image and the parsed profile are built on first use and shared
// read-only, so a bench that needs a variation works on its own copy.
constexpr int kW = 6000;
constexpr int kH = 4000;
// Two 90x30 hue/saturation maps, a 90x30x30 look table, forward matrices; 1.1 MB.
const std::string kDcpBenchProfil = "/usr/share/rawtherapee/dcpprofiles/Canon EOS 6D Mark II.dcp";

const ImageF32& dcpBenchImage() {
    static const ImageF32 img = arl_bench::photoLikeImage(kW, kH, {});
    return img;
}

const dcp::DcpProfile& dcpBenchProfil() {
    // A failed load throws out of the initialiser, which leaves the static unset; a later call
    // would try the load again.
    static const dcp::DcpProfile p = [] {
        dcp::DcpProfile r;
        std::string err;
        if (!dcp::load(kDcpBenchProfil, &r, &err)) throw std::runtime_error(err);
        return r;
    }();
    return p;
}

CameraProfile dcpBenchCamera() {
    CameraProfile c;
    c.dcp = kDcpBenchProfil;
    // The nine coefficients come from the Rec. 2020 to sRGB matrix, so the result doesn't depend
    // on any real camera's calibration.
    for (int i = 0; i < 9; ++i) c.camToSrgb[std::size_t(i)] = kMatRec2020ToSrgb[std::size_t(i)];
    c.wbMul = {2.1, 1.0, 1.4};
    return c;
}

template <class Op>
void dcpBenchRun(benchmark::State& state, const Op& op) {
    // The calling thread takes part in the work, hence the minus one: an argument of 1 gives 0
    // workers, 2 gives 1.
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    // Declared after the pool so that it's destroyed first, while the pool it refers to still
    // exists.
    ScopedRowPool scope(pool);
    ImageF32 img = dcpBenchImage();
    for (auto _ : state) {
        state.PauseTiming();
        // The operation overwrites its input, so without this copy each pass would process the
        // previous pass's output. It reuses the buffer allocated above and stays outside the
        // timing.
        std::copy(dcpBenchImage().data.begin(), dcpBenchImage().data.end(), img.data.begin());
        state.ResumeTiming();
        op(img);
        benchmark::ClobberMemory();
    }
    arl_bench::setMegapixelRate(state, kW, kH);
}

void BM_CameraProfileMapsAndLook(benchmark::State& state) {
    const dcp::DcpProfile& p = dcpBenchProfil();
    const CameraProfile c = dcpBenchCamera();
    dcpBenchRun(state, [&](ImageF32& im) { applyCameraProfileDcp(im, c, p, true); });
}
void BM_CameraProfileMatricesOnly(benchmark::State& state) {
    dcp::DcpProfile p = dcpBenchProfil();
    // Empties all three tables in the local copy; the shared profile keeps its own for the other
    // benches.
    p.hueSatMap1 = p.hueSatMap2 = p.lookTable = {};
    const CameraProfile c = dcpBenchCamera();
    dcpBenchRun(state, [&](ImageF32& im) { applyCameraProfileDcp(im, c, p, true); });
}
void BM_RenduBaseStandard(benchmark::State& state) {
    dcpBenchRun(state, [](ImageF32& im) { applyRenduBase(im, nullptr, nullptr); });
}
void BM_RenduBaseDaVinci(benchmark::State& state) {
    dcpBenchRun(state, [](ImageF32& im) { applyRenduBase(im, CourbeRenduDaVinci, nullptr, nullptr); });
}
void BM_RenduAdobeStandardLook(benchmark::State& state) {
    // Derived once before the loop, so only its application to the pixels is timed.
    const ReglagesRenduAdobe r = reglagesRenduAdobe(dcpBenchCamera(), dcpBenchProfil());
    dcpBenchRun(state, [&](ImageF32& im) { applyRenduAdobeStandard(im, r); });
}
void BM_BaseCurve(benchmark::State& state) {
    dcpBenchRun(state, [](ImageF32& im) { applyBaseCurve(im); });
}

void BM_ParseLargestProfile(benchmark::State& state) {
    std::ifstream f(kDcpBenchProfil, std::ios::binary);
    // The whole file is in memory before timing starts, which keeps disk reads out of the parse
    // figure.
    const std::vector<uint8_t> octets((std::istreambuf_iterator<char>(f)), {});
    for (auto _ : state) {
        dcp::DcpProfile p;
        benchmark::DoNotOptimize(dcp::parse(octets.data(), octets.size(), &p, nullptr));
    }
}
void BM_AcquireCached(benchmark::State& state) {
    // This first call takes the cost of loading, leaving repeat lookups to the loop.
    dcp::acquire(kDcpBenchProfil);
    for (auto _ : state) benchmark::DoNotOptimize(dcp::acquire(kDcpBenchProfil));
}

}  // namespace

// Wall-clock time is used because the main thread's CPU time would leave out the rows done by
// workers.
BENCHMARK(BM_CameraProfileMapsAndLook)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraProfileMatricesOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenduBaseStandard)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenduBaseDaVinci)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenduAdobeStandardLook)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaseCurve)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseLargestProfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AcquireCached)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

}  // namespace banc_dcp_rendering
