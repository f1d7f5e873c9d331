// The OpenCL backend: the kernel library built at creation, the direct
// operations on private buffers, and residency over the caller's own
// page-aligned memory with one in-order queue per image.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/compute/compute_internal.h"
#include "engine/compute/engine_options.h"
#include "engine/compute/gpu_profile.h"
#include "engine/compute/opencl_params.h"

#if ARL_HAVE_OPENCL
// Must come before cl.h: it selects the OpenCL 1.2 interface, the level the program is also built
// for in create.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#endif

namespace vantorel::compute {

// Packs the tone parameters for the toneBasic kernel. The shoulder and v7 bits count only along
// with modelV4: V4 with shoulderV5 and modelV7 gives 3 | 8 = 11, while without modelV4 the flags
// stay 0 whatever else is set.
TonalKP toneBlock(const ToneStageParams& p, uint32_t w, uint32_t h) {
    TonalKP k;
    k.w = w;
    k.h = h;
    if (p.modelV4 && p.shoulderV5)
        k.flags = 3;
    else
        k.flags = p.modelV4 ? 1 : 0;
    if (p.modelV4 && p.shoulderV6) k.flags |= 4;
    if (p.modelV4 && p.modelV7) k.flags |= 8;
    k.contrast = p.contrast;
    k.highlights = p.highlights;
    k.shadows = p.shadows;
    k.blackPoint = p.blackPoint;
    k.whitePoint = p.whitePoint;
    k.shadowSplit = p.shadowSplit;
    k.highlightSplit = p.highlightSplit;
    k.shoulderKnee = p.shoulderKnee;
    k.shoulderMax = p.shoulderMax;
    k.v7GenouOmbres = p.v7GenouOmbres;
    k.v7GenouHautes = p.v7GenouHautes;
    k.v7CHautes = p.v7CHautes;
    k.v7COmbres = p.v7COmbres;
    k.v7Pivot = p.v7Pivot;
    k.v7Cw = p.v7Cw;
    k.v7Cb = p.v7Cb;
    k.v7InvHaut = p.v7InvHaut;
    k.v7InvBas = p.v7InvBas;
    k.v7PartLineaire = p.v7PartLineaire;
    return k;
}

namespace {

// A whole decimal integer in [lo, hi], else fallback.
int oclIntSetting(const char* text, int lo, int hi, int fallback) {
    // Null and empty text both mean "not set". A number with anything after it, such as "8x", is
    // refused whole rather than read as 8, and a value too long for a long is clamped by strtol to
    // its extreme, which the range test then turns into the fallback.
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return fallback;
    return static_cast<int>(v);
}

}  // namespace

OclHorizontalPass oclHorizontalPassFrom(const char* passeH, const char* segments, const char* transpose) {
    OclHorizontalPass pass;
    // Transposition is the default: just the exact text "0" selects the direct row pass, so "00"
    // or "no" still transposes.
    pass.byTransposition = passeH == nullptr || std::strcmp(passeH, "0") != 0;
    // 0 stands for "choose by width" in oclSegmentCount, so an out-of-range request such as 65
    // ends as the automatic choice, not as 64.
    pass.segments = oclIntSetting(segments, 1, 64, 0);
    pass.transpose = oclIntSetting(transpose, 0, 3, 2);
    return pass;
}

// A forced count wins whatever the width. Otherwise one segment per whole 1024 pixels, with a
// ceiling of 4: 1000 gives 1, 3000 gives 2, 4095 gives 3 and 6000 gives 4.
int oclSegmentCount(const OclHorizontalPass& pass, int width) {
    if (pass.segments >= 1 && pass.segments <= 64) return pass.segments;
    if (width < 1024) return 1;
    if (width < 4096) return width / 1024;
    return 4;
}

#if ARL_HAVE_OPENCL

namespace {

// Index into both kOclKernelNames and kernels_. A new kernel goes before kOclKernelCount, with its
// name at the same position in the table below, or create would bind the wrong function to the
// identifier.
enum OclKernel {
    kOclGaussH,
    kOclGaussV,
    kOclBoxH,
    kOclBoxV,
    kOclCoring,
    kOclRgb2Lum,
    kOclDecompose,
    kOclRecompose,
    kOclBoxHSlide,
    kOclBoxVSlide,
    kOclBoxVSlideSeg,
    kOclBoxVBlend,
    kOclBoxVCoring,
    kOclBoxVSharpen,
    kOclPresenceApply,
    kOclHslMix,
    kOclSatVib,
    kOclBwMix,
    kOclToneExposure,
    kOclToneBasic,
    kOclToneSigmoid,
    kOclToneEpaule,
    kOclToneCurves,
    kOclToneDisplay,
    kOclTransposePlane,
    kOclTransposePlaneV,
    kOclTransposePlane64,
    kOclKernelCount
};

// These must match the function names in the program source: clCreateKernel looks them up by text,
// and one name that is not found makes create return null.
const char* const kOclKernelNames[kOclKernelCount] = {
    "gaussH",       "gaussV",       "boxH",         "boxV",           "coring",          "rgb2lum",
    "decompose",    "recompose",    "boxHSlide",    "boxVSlide",      "boxVSlideSeg",    "boxVBlend",
    "boxVCoring",   "boxVSharpen",  "presenceApply", "hslMix",        "satVib",          "bwMix",
    "toneExposure", "toneBasic",    "toneSigmoid",  "toneEpaule",     "toneCurves",      "toneDisplay",
    "transposePlane", "transposePlaneV", "transposePlane64"};

// Limits the device memory held for scratch. A set is lent to one resident image or one direct
// call at a time, so a third user at the same moment gets none and its request is refused.
constexpr int kOclMaxScratch = 2;
constexpr std::size_t kOclPoint = 16;  // 16 x 16 work-groups of the per-pixel kernels
constexpr std::size_t kOclLine = 64;   // work-group of the one-thread-per-line kernels

// OpenCL 1.2 requires the global size to be a multiple of the work-group size: 1000 items in
// groups of 16 become 1008. The true width and height travel separately in the parameter block.
std::size_t oclRoundUp(std::size_t n, std::size_t m) { return (n + m - 1) / m * m; }

// Both stay null when nothing usable was found; create tests the device alone.
struct OclDevicePick {
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
};

// The first GPU or accelerator over all platforms; any device (CPU included)
// when allowed.
OclDevicePick oclPickDevice(bool allowCpuDevice) {
    // The first call asks for the count alone, the second fills the array. A system without any
    // OpenCL platform ends here with an empty pick.
    cl_uint count = 0;
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0) return {};
    std::vector<cl_platform_id> platforms(count);
    if (clGetPlatformIDs(count, platforms.data(), nullptr) != CL_SUCCESS) return {};
    const cl_device_type wanted[] = {CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_ACCELERATOR, CL_DEVICE_TYPE_ALL};
    // Types outside, platforms inside: a GPU on the second platform is preferred to a processor
    // device on the first, because the wider type is tried after the first one has failed
    // everywhere.
    for (cl_device_type type : wanted) {
        if (type == CL_DEVICE_TYPE_ALL && !allowCpuDevice) break;
        for (cl_platform_id pf : platforms) {
            cl_uint n = 0;
            // A platform without a device of this type reports an error, not a count of 0; either
            // way the search moves on to the next platform.
            if (clGetDeviceIDs(pf, type, 0, nullptr, &n) != CL_SUCCESS || n == 0) continue;
            std::vector<cl_device_id> devices(n);
            if (clGetDeviceIDs(pf, type, n, devices.data(), nullptr) != CL_SUCCESS) continue;
            for (cl_device_id d : devices) {
                // Starts false, so a device whose query fails is passed over like one that reports
                // itself unavailable.
                cl_bool available = CL_FALSE;
                clGetDeviceInfo(d, CL_DEVICE_AVAILABLE, sizeof available, &available, nullptr);
                if (available) return {pf, d};
            }
        }
    }
    return {};
}

std::string oclDeviceName(cl_device_id d) {
    std::size_t size = 0;
    if (clGetDeviceInfo(d, CL_DEVICE_NAME, 0, nullptr, &size) != CL_SUCCESS || size == 0) return "?";
    // The reported size includes the terminating zero, which would otherwise stay inside the
    // string and cut the name short once it is used as C text; the loop below strips it.
    std::string s(size, '\0');
    clGetDeviceInfo(d, CL_DEVICE_NAME, size, s.data(), nullptr);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Seven device buffers reused across images: rgb (12 bytes a pixel) and the
// planes A to F (4 bytes a pixel each). Grown, never shrunk.
struct OclScratch {
    std::size_t capacity = 0;  // pixels
    cl_mem rgb = nullptr;
    cl_mem plane[6] = {};

    // Can be called on a partly built set, since null handles are skipped, and leaves it ready for
    // another ensure.
    void release() {
        for (cl_mem* m : {&rgb, &plane[0], &plane[1], &plane[2], &plane[3], &plane[4], &plane[5]}) {
            if (*m) clReleaseMemObject(*m);
            *m = nullptr;
        }
        capacity = 0;
    }
    // Growing frees the old buffers before asking for the new ones, so the two sizes are not held
    // together by this set and earlier contents are lost. On failure the set is empty with
    // capacity 0, and a later call starts again from nothing.
    bool ensure(cl_context ctx, std::size_t pixels) {
        if (pixels <= capacity) return true;
        release();
        cl_int err = CL_SUCCESS;
        rgb = clCreateBuffer(ctx, CL_MEM_READ_WRITE, pixels * 12, nullptr, &err);
        for (cl_mem& m : plane)
            if (err == CL_SUCCESS) m = clCreateBuffer(ctx, CL_MEM_READ_WRITE, pixels * 4, nullptr, &err);
        // One refused plane discards the whole set: capacity speaks for the seven buffers
        // together, so a partial set must not survive.
        if (err != CL_SUCCESS) {
            release();
            return false;
        }
        capacity = pixels;
        return true;
    }
};

// Pending work of one resident image or of one direct call: an in-order
// queue, the current stage label, one entry per kernel or copy queued since
// the last completion and their profile.
struct OclBatch {
    // The event is owned by the entry until completeBatch has read its status and released it.
    // stage and kernel are bare pointers, so the labels must outlive the batch; string literals
    // do.
    struct Entry {
        const char* stage;
        const char* kernel;
        int radius;
        cl_event event;
    };
    cl_command_queue queue = nullptr;
    const char* label = "";
    uint32_t width = 0, height = 0;
    // Sticky: once set, launch and enqueueCopy queue nothing more, and completeBatch does not
    // reset it.
    bool failed = false;
    std::vector<Entry> entries;
    OclLotProfil profil;
};

class OclResident final : public ResidentImage {
public:
    OclBatch batch;
    cl_mem buffer = nullptr;  // over the caller's memory
    float* host = nullptr;
    std::size_t bytes = 0;    // buffer length
    // Shows who may touch the pixels. flushResident sets it by mapping the buffer, toDevice clears
    // it by unmapping; kernels are queued just while it is null.
    void* mapping = nullptr;  // non-null while the host owns the memory
    // Borrowed from the backend for the whole life of the image and handed back by endResident.
    OclScratch* scratch = nullptr;
};

// Work flows from a stage method to an encode function, which queues kernels through launch on the
// batch's own queue, and completeBatch then waits and collects errors. The kernels, context and
// scratch sets are shared between images; queues and batches are not. Stages that return false
// leave the work to the caller, whereas the three operations without a result run it on cpu_
// themselves.
class OpenClBackend final : public Backend {
public:
    static std::unique_ptr<Backend> create(bool allowCpuDevice);
    ~OpenClBackend() override;

    int kind() const override { return 1; }
    std::string name() const override { return "OpenCL (" + deviceName_ + ")"; }

    void gaussianBlur(const float* src, float* dst, int width, int height, float sigma) override;
    void luminanceDenoise(const float* src, float* dst, int width, int height, float strength) override;
    void rgbToLuminance(const float* rgb, float* luma, int width, int height) override;
    bool detailStage(float* rgb, int width, int height, const DetailStageParams& p) override;
    bool presenceStage(float* rgb, int width, int height, const PresenceStageParams& p) override;

    ResidentImage* beginResident(float* rgb, int width, int height) override;
    void endResident(ResidentImage* image) override;
    bool flushResident(ResidentImage* image) override;
    bool detailStage(ResidentImage* image, const DetailStageParams& p) override;
    bool presenceStage(ResidentImage* image, const PresenceStageParams& p) override;
    bool hslMixStage(ResidentImage* image, const HslMixStageParams& p) override;
    bool satVibStage(ResidentImage* image, const SatVibStageParams& p) override;
    bool bwMixStage(ResidentImage* image, const BwMixStageParams& p) override;
    bool exposureStage(ResidentImage* image, const ExposureStageParams& p) override;
    bool toneStage(ResidentImage* image, const ToneStageParams& p) override;
    bool supportsToneShoulders() const override { return true; }
    bool supportsToneV7() const override { return true; }
    bool sigmoidStage(ResidentImage* image, const SigmoidStageParams& p) override;
    bool epauleStage(ResidentImage* image, const EpauleStageParams& p) override;
    bool curvesStage(ResidentImage* image, const CurvesStageParams& p) override;
    bool toDisplayStage(ResidentImage* image, const DisplayStageParams& p) override;
    double lastGpuMs() const override { return lastGpuMs_.load(std::memory_order_relaxed); }

    // A bench: after a warm-up of two, reps rounds of round(batch, scratch)
    // in one batch labelled label, on a scratch set for width x height with
    // in copied to plane A first and plane B read back into out (both may be
    // null). False when any step failed; the log then holds the measured round.
    template <class Round>
    bool bench(const char* label, int width, int height, const float* in, float* out, int reps, Round&& round);
    bool benchTransposition(int width, int height, int reps, BancTransposition mode, int radius);
    bool benchPassH(const float* in, float* out, int width, int height, int radius, int segments, int reps);
    bool benchPassV(const float* in, float* out, int width, int height, int radius, int segments, int reps);

    void setHorizontalPass(const OclHorizontalPass& pass) {
        pass_ = pass;
        // Variant 1 needs work-groups of 1024 items. Where the device refuses them the request
        // turns into variant 2, so enqueueTranspose can use pass_ without testing again.
        // group1024_ must already be known when this runs.
        if (pass_.transpose == 1 && !group1024_) pass_.transpose = 2;
    }

private:
    OpenClBackend() : cpu_(0) {}

    // --- enqueue sites: every kernel and copy goes through one of these ---
    // Binds args in order and queues kernel id over the given geometry;
    // `name` labels the entry (the kernel's own name when null).
    template <class... Args>
    bool launch(OclBatch& b, OclKernel id, const char* name, int radius, cl_uint dims, const std::size_t* global,
                const std::size_t* local, const Args&... args);
    // Per-pixel kernel over a w x h grid in 16 x 16 groups.
    template <class... Args>
    bool enqueuePixels(OclBatch& b, OclKernel id, uint32_t w, uint32_t h, const Args&... args);
    // One thread per line (row or column), n lines, groups of 64; with
    // segments > 1 a second axis of that many segments.
    template <class... Args>
    bool enqueueLines(OclBatch& b, OclKernel id, const char* name, int radius, uint32_t n, uint32_t segments,
                      const Args&... args);
    // in (w x h) transposed into out (h x w) by the pass's variant.
    bool enqueueTranspose(OclBatch& b, cl_mem in, cl_mem out, uint32_t w, uint32_t h, const char* name = "transpose");
    // bytes of src copied into dst.
    bool enqueueCopy(OclBatch& b, cl_mem src, cl_mem dst, std::size_t bytes);

    // --- stage encodings ---
    // Horizontal box pass of plane P into Q (uses E and F).
    bool encodeHorizontal(OclBatch& b, OclScratch& s, cl_mem P, cl_mem Q, uint32_t w, uint32_t h, int r);
    // The same by transposition with that many segments down the
    // transposed plane (1 or less: one thread per line).
    bool encodeTransposed(OclBatch& b, OclScratch& s, cl_mem P, cl_mem Q, uint32_t w, uint32_t h, int r,
                          int segments);
    bool encodeDetail(OclBatch& b, OclScratch& s, cl_mem image, uint32_t w, uint32_t h, const DetailStageParams& p);
    bool encodePresence(OclBatch& b, OclScratch& s, cl_mem image, uint32_t w, uint32_t h,
                        const PresenceStageParams& p);

    // Waits for the batch, marks it failed on an error of any entry, notes
    // the batch time (and under profiling its lines) and forgets the entries.
    void completeBatch(OclBatch& b);
    // Hands the resident memory to the device (host writes included).
    bool toDevice(OclResident* r);
    // A stage left to the CPU: the queued work must be in memory first.
    bool declined(ResidentImage* image) {
        flushResident(image);
        return false;
    }
    // The resident form of a stage: encode(batch, resident) queues it.
    template <class Encode>
    bool resident(ResidentImage* image, const char* label, Encode&& encode);
    // The direct detail and presence operations on a private copy.
    template <class Encode>
    bool direct(float* rgb, int width, int height, const char* label, Encode&& encode);
    cl_command_queue newQueue();

    OclScratch* takeScratch();
    void giveScratch(OclScratch* s);

    // Runs gaussianBlur, luminanceDenoise and rgbToLuminance when the device fails, and the first
    // two also when their strength asks for no filtering.
    CpuBackend cpu_;
    std::string deviceName_;
    cl_device_id device_ = nullptr;
    cl_context context_ = nullptr;
    cl_program program_ = nullptr;
    cl_kernel kernels_[kOclKernelCount] = {};
    bool group1024_ = false;  // transposePlaneV runs 32 x 32 groups
    OclHorizontalPass pass_;
    // Kernel objects hold their arguments: one set-and-queue at a time.
    std::mutex kernelMutex_;
    std::mutex scratchMutex_;
    // Owns the sets, while freeScratch_ lists those not lent out. Holding them by pointer keeps a
    // lent set at its address when the vector grows.
    std::vector<std::unique_ptr<OclScratch>> scratchSets_;
    std::vector<OclScratch*> freeScratch_;
    // Atomic because batches can complete on several threads; it keeps the time of whichever
    // stored last.
    std::atomic<double> lastGpuMs_{0.0};
};

OclHorizontalPass oclEnvironmentPass() {
    const engine::EngineOptions& o = engine::engineOptions();
    // Taken by reference on purpose: the returned pointer aims into the options object itself,
    // where a copied string would be gone on return. An unset option gives null, which
    // oclHorizontalPassFrom reads as its default.
    const auto texte = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
    return oclHorizontalPassFrom(texte(o.gpuHorizontalPass), texte(o.gpuSegments), texte(o.gpuTranspose));
}

// Any failure returns null, and the half-built object is then destroyed: its destructor skips the
// handles that were never made, so the early returns need no cleanup of their own.
std::unique_ptr<Backend> OpenClBackend::create(bool allowCpuDevice) {
    const OclDevicePick pick = oclPickDevice(allowCpuDevice);
    if (pick.device == nullptr) return nullptr;
    // Plain new because the constructor is private, which make_unique cannot reach.
    std::unique_ptr<OpenClBackend> b(new OpenClBackend());
    b->device_ = pick.device;
    b->deviceName_ = oclDeviceName(pick.device);
    cl_int err = CL_SUCCESS;
    const cl_context_properties props[] = {CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(pick.platform),
                                           0};
    b->context_ = clCreateContext(props, 1, &pick.device, nullptr, nullptr, &err);
    if (err != CL_SUCCESS || b->context_ == nullptr) return nullptr;
    const char* source = openClKernelSource();
    b->program_ = clCreateProgramWithSource(b->context_, 1, &source, nullptr, &err);
    if (err != CL_SUCCESS) return nullptr;
    // Exact division and square root where the device offers them; never
    // the fast-math or mad options.
    std::string options = "-cl-std=CL1.2";
    // Stays 0 if the query fails, and the option is added solely when the device reports the
    // capability: asking for it elsewhere would make the build fail.
    cl_device_fp_config fp = 0;
    if (clGetDeviceInfo(pick.device, CL_DEVICE_SINGLE_FP_CONFIG, sizeof fp, &fp, nullptr) == CL_SUCCESS &&
        (fp & CL_FP_CORRECTLY_ROUNDED_DIVIDE_SQRT) != 0)
        options += " -cl-fp32-correctly-rounded-divide-sqrt";
    if (clBuildProgram(b->program_, 1, &pick.device, options.c_str(), nullptr, nullptr) != CL_SUCCESS) return nullptr;
    // A single kernel that cannot be created refuses the whole backend, so later code can index
    // kernels_ without null tests.
    for (int k = 0; k < kOclKernelCount; ++k) {
        b->kernels_[k] = clCreateKernel(b->program_, kOclKernelNames[k], &err);
        if (err != CL_SUCCESS) return nullptr;
    }
    // Every kernel must take its work-group: 64 for the line kernels, 16 x 16
    // for the pixels, 32 x 8 for the tiles.
    for (int k = 0; k < kOclKernelCount; ++k) {
        // These kernels run in groups of 64 along one line. The others must accept 256 items,
        // which serves both 16 x 16 and 32 x 8; boxVSlide with a limit of 128 passes, gaussH with
        // the same limit does not.
        const bool line = k == kOclBoxHSlide || k == kOclBoxVSlide || k == kOclBoxVSlideSeg || k == kOclBoxVBlend ||
                          k == kOclBoxVCoring || k == kOclBoxVSharpen;
        std::size_t most = 0;
        if (clGetKernelWorkGroupInfo(b->kernels_[k], pick.device, CL_KERNEL_WORK_GROUP_SIZE, sizeof most, &most,
                                     nullptr) != CL_SUCCESS ||
            most < (line ? kOclLine : kOclPoint * kOclPoint))
            return nullptr;
        // The limit belongs to the kernel on this device, so it is known just after the build;
        // 1024 items are the 32 x 32 groups of transposition variant 1.
        if (k == kOclTransposePlaneV) b->group1024_ = most >= 1024;
    }
    // After the loop above, because setHorizontalPass consults group1024_: run earlier, it would
    // turn variant 1 into variant 2 on every device.
    b->setHorizontalPass(oclEnvironmentPass());
    oclAnnoncerProfil(pick.device, b->name());
    return b;
}

OpenClBackend::~OpenClBackend() {
    // Explicit, since dropping the unique_ptr alone would not free the device buffers. Buffers,
    // kernels and program go before the context they were created in.
    for (auto& s : scratchSets_) s->release();
    for (cl_kernel k : kernels_)
        if (k) clReleaseKernel(k);
    if (program_) clReleaseProgram(program_);
    if (context_) clReleaseContext(context_);
}

// The caller owns the queue. Null means the device refused it; the direct operations then mark the
// batch failed and the stage paths return failure.
cl_command_queue OpenClBackend::newQueue() {
    cl_int err = CL_SUCCESS;
    cl_command_queue q = clCreateCommandQueue(context_, device_, oclProprietesFile(device_), &err);
    return err == CL_SUCCESS ? q : nullptr;
}

// Prefers the set returned last, whose buffers are still allocated, and creates another just when
// none is free. Returns null instead of waiting when the limit is reached, so a caller cannot
// block on an image that stays resident for long.
OclScratch* OpenClBackend::takeScratch() {
    std::lock_guard<std::mutex> lock(scratchMutex_);
    if (!freeScratch_.empty()) {
        OclScratch* s = freeScratch_.back();
        freeScratch_.pop_back();
        return s;
    }
    if (static_cast<int>(scratchSets_.size()) >= kOclMaxScratch) return nullptr;
    scratchSets_.push_back(std::make_unique<OclScratch>());
    return scratchSets_.back().get();
}

void OpenClBackend::giveScratch(OclScratch* s) {
    // Null is accepted. The set keeps its buffers for the next user, so its queued work must be
    // finished first: direct, bench and endResident complete their batch before they come here.
    if (s == nullptr) return;
    std::lock_guard<std::mutex> lock(scratchMutex_);
    freeScratch_.push_back(s);
}

// The arguments go to the kernel in the order written, with their C++ size: a buffer is passed as
// its cl_mem handle and a parameter block by value, so block layouts must agree with those in the
// kernel source. Because a failed batch returns at once, a caller may chain launches and test the
// batch at the end.
template <class... Args>
bool OpenClBackend::launch(OclBatch& b, OclKernel id, const char* name, int radius, cl_uint dims,
                           const std::size_t* global, const std::size_t* local, const Args&... args) {
    if (b.failed) return false;
    cl_kernel k = kernels_[id];
    cl_int err = CL_SUCCESS;
    cl_event ev = nullptr;
    {
        // Held across both the arguments and the enqueue: the kernel object is shared, and another
        // thread setting its own arguments in between would change this command. Once queued, the
        // command has captured its values.
        std::lock_guard<std::mutex> lock(kernelMutex_);
        // The fold below gives each argument the next index and skips the rest after the first
        // error, whose code is kept.
        cl_uint index = 0;
        ((err = err == CL_SUCCESS ? clSetKernelArg(k, index++, sizeof(Args), &args) : err), ...);
        if (err == CL_SUCCESS) {
            b.profil.avantCommande();
            err = clEnqueueNDRangeKernel(b.queue, k, dims, nullptr, global, local, 0, nullptr, &ev);
        }
    }
    if (name == nullptr) name = kOclKernelNames[id];
    // The event is recorded even if a later step fails, so that completeBatch releases it. A
    // refused enqueue leaves it null and adds no entry.
    if (ev != nullptr) {
        b.entries.push_back({b.label, name, radius, ev});
        b.profil.dimensions(b.width, b.height);
        b.profil.commandeEnfilee(b.queue, ev, b.label, name, radius);
    }
    // One refused command fails the batch as a whole, since later commands would read planes that
    // were never written.
    if (err != CL_SUCCESS) b.failed = true;
    return !b.failed;
}

// A 1000 x 700 image runs as 1008 x 704 work-items, that is 63 x 44 groups.
template <class... Args>
bool OpenClBackend::enqueuePixels(OclBatch& b, OclKernel id, uint32_t w, uint32_t h, const Args&... args) {
    const std::size_t global[2] = {oclRoundUp(w, kOclPoint), oclRoundUp(h, kOclPoint)};
    const std::size_t local[2] = {kOclPoint, kOclPoint};
    return launch(b, id, nullptr, 0, 2, global, local, args...);
}

// n counts lines, not pixels: rows for boxHSlide, columns for the boxV kernels. With n = 1000 and
// 4 segments the range is 1024 x 4 in groups of 64 x 1; with one segment the second axis is
// dropped and the kernel sees a one-dimensional range.
template <class... Args>
bool OpenClBackend::enqueueLines(OclBatch& b, OclKernel id, const char* name, int radius, uint32_t n,
                                 uint32_t segments, const Args&... args) {
    const std::size_t global[2] = {oclRoundUp(n, kOclLine), std::max<std::size_t>(segments, 1)};
    const std::size_t local[2] = {kOclLine, 1};
    return launch(b, id, name, radius, segments > 1 ? 2 : 1, global, local, args...);
}

bool OpenClBackend::enqueueTranspose(OclBatch& b, cl_mem in, cl_mem out, uint32_t w, uint32_t h, const char* name) {
    KP kp;
    kp.w = w;
    kp.h = h;
    // Tiles of 32 x 32 pixels, partial ones at the right and bottom edges included: 100 x 50 gives
    // 4 x 2 tiles.
    const std::size_t tx = (w + 31) / 32, ty = (h + 31) / 32;
    switch (pass_.transpose) {
        case 0: {
            // One group of 256 items per 32 x 32 tile: the 100 x 50 plane runs as 128 x 16 items.
            const std::size_t global[2] = {tx * 32, ty * 8}, local[2] = {32, 8};
            return launch(b, kOclTransposePlane, name, 0, 2, global, local, in, out, kp);
        }
        case 1: {
            // Here a group has 1024 items for the 1024 pixels of its tile, which setHorizontalPass
            // lets through only where the device accepts that size.
            const std::size_t global[2] = {tx * 32, ty * 32}, local[2] = {32, 32};
            return launch(b, kOclTransposePlaneV, name, 0, 2, global, local, in, out, kp);
        }
        case 3: {
            // The same 32 x 8 groups, one for each 64 x 64 tile: 100 x 50 needs 2 x 1 of them, so
            // 64 x 8 items.
            const std::size_t global[2] = {(w + 63) / 64 * 32, (h + 63) / 64 * 8}, local[2] = {32, 8};
            return launch(b, kOclTransposePlane64, name, 0, 2, global, local, in, out, kp);
        }
        default: {
            kp.radius = 1;  // group grid read with its axes swapped
            // The group counts are exchanged to match the flag set above: for 100 x 50 the range
            // is 64 x 32, the vertical tile count coming first.
            const std::size_t global[2] = {ty * 32, tx * 8}, local[2] = {32, 8};
            return launch(b, kOclTransposePlaneV, name, 1, 2, global, local, in, out, kp);
        }
    }
}

// Same contract as launch, without the kernel lock because no kernel arguments are involved. The
// buffers must not be the same one, which is why the encoders compare image with s.rgb before
// calling it.
bool OpenClBackend::enqueueCopy(OclBatch& b, cl_mem src, cl_mem dst, std::size_t bytes) {
    if (b.failed) return false;
    cl_event ev = nullptr;
    b.profil.avantCommande();
    const cl_int err = clEnqueueCopyBuffer(b.queue, src, dst, 0, 0, bytes, 0, nullptr, &ev);
    if (ev != nullptr) {
        b.entries.push_back({b.label, "blit_retour", 0, ev});
        b.profil.dimensions(b.width, b.height);
        b.profil.commandeEnfilee(b.queue, ev, b.label, "blit_retour", 0);
    }
    if (err != CL_SUCCESS) b.failed = true;
    return !b.failed;
}

// Works on a batch without a queue or without entries, so error paths can call it unconditionally.
// Afterwards the batch can take new commands, unless it has failed.
void OpenClBackend::completeBatch(OclBatch& b) {
    b.profil.debutAttente();
    if (b.queue != nullptr && clFinish(b.queue) != CL_SUCCESS) b.failed = true;
    // clFinish reports whether the wait succeeded, not whether the commands did: a command that
    // broke off has a negative status on its own event, so each one is read before its release.
    for (const OclBatch::Entry& e : b.entries) {
        cl_int status = CL_COMPLETE;
        if (clGetEventInfo(e.event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof status, &status, nullptr) !=
                CL_SUCCESS ||
            status < 0)
            b.failed = true;
        clReleaseEvent(e.event);
    }
    b.entries.clear();
    const double ms = b.profil.finAttente();
    // A negative time means there is no measurement, and the previous value stays.
    if (ms >= 0.0) lastGpuMs_.store(ms, std::memory_order_relaxed);
}

// ---- Direct operations ----

void OpenClBackend::gaussianBlur(const float* src, float* dst, int width, int height, float sigma) {
    if (width < 1 || height < 1) return;
    // Written as a negation so that NaN lands here with zero and negative values; infinity is
    // caught by the second test.
    if (!(sigma > 0.0f) || !std::isfinite(sigma)) {
        cpu_.gaussianBlur(src, dst, width, height, sigma);  // a copy
        return;
    }
    const std::vector<float> wt = gaussianWeights(sigma);
    const std::size_t bytes = static_cast<std::size_t>(width) * height * sizeof(float);
    OclBatch b;
    b.queue = newQueue();
    b.label = "gaussien";
    b.width = static_cast<uint32_t>(width);
    b.height = static_cast<uint32_t>(height);
    b.failed = b.queue == nullptr;
    cl_int err = CL_SUCCESS;
    cl_mem in = nullptr, tmp = nullptr, out = nullptr, weights = nullptr;
    // Each allocation runs only if the one before succeeded. After a failure the remaining handles
    // stay null and the release loop at the end skips them.
    if (!b.failed) {
        in = clCreateBuffer(context_, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, const_cast<float*>(src), &err);
        if (err == CL_SUCCESS) tmp = clCreateBuffer(context_, CL_MEM_READ_WRITE, bytes, nullptr, &err);
        if (err == CL_SUCCESS) out = clCreateBuffer(context_, CL_MEM_WRITE_ONLY, bytes, nullptr, &err);
        if (err == CL_SUCCESS)
            weights = clCreateBuffer(context_, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, wt.size() * sizeof(float),
                                     const_cast<float*>(wt.data()), &err);
        b.failed = err != CL_SUCCESS;
    }
    KP kp;
    kp.w = static_cast<uint32_t>(width);
    kp.h = static_cast<uint32_t>(height);
    // The table holds radius + 1 weights: seven of them mean a radius of 6.
    kp.radius = static_cast<int32_t>(wt.size()) - 1;
    // Needs no test first: on a failed batch both calls return before touching the null buffers.
    // The queue runs in order, so the vertical pass finds tmp complete.
    enqueuePixels(b, kOclGaussH, kp.w, kp.h, in, tmp, kp, weights);
    enqueuePixels(b, kOclGaussV, kp.w, kp.h, tmp, out, kp, weights);
    completeBatch(b);
    // A blocking read: dst is complete before the buffers and the queue are released.
    if (!b.failed && clEnqueueReadBuffer(b.queue, out, CL_TRUE, 0, bytes, dst, 0, nullptr, nullptr) != CL_SUCCESS)
        b.failed = true;
    for (cl_mem m : {in, tmp, out, weights})
        if (m) clReleaseMemObject(m);
    if (b.queue) clReleaseCommandQueue(b.queue);
    // The processor starts again from src, so whatever a failed read left in dst is overwritten.
    if (b.failed) cpu_.gaussianBlur(src, dst, width, height, sigma);
}

void OpenClBackend::luminanceDenoise(const float* src, float* dst, int width, int height, float strength) {
    if (width < 1 || height < 1) return;
    // Strengths above 1 count as 1, so the threshold below spans 0.02 (excluded) to 0.08.
    const float s = strength > 0.0f ? std::min(strength, 1.0f) : 0.0f;  // NaN counts as 0
    if (s == 0.0f) {
        cpu_.luminanceDenoise(src, dst, width, height, s);  // a copy
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * height * sizeof(float);
    OclBatch b;
    b.queue = newQueue();
    b.label = "debruitage";
    b.width = static_cast<uint32_t>(width);
    b.height = static_cast<uint32_t>(height);
    b.failed = b.queue == nullptr;
    cl_int err = CL_SUCCESS;
    cl_mem in = nullptr, tmp = nullptr, blur = nullptr;
    if (!b.failed) {
        in = clCreateBuffer(context_, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes, const_cast<float*>(src), &err);
        if (err == CL_SUCCESS) tmp = clCreateBuffer(context_, CL_MEM_READ_WRITE, bytes, nullptr, &err);
        if (err == CL_SUCCESS) blur = clCreateBuffer(context_, CL_MEM_READ_WRITE, bytes, nullptr, &err);
        b.failed = err != CL_SUCCESS;
    }
    KP kp;
    kp.w = static_cast<uint32_t>(width);
    kp.h = static_cast<uint32_t>(height);
    kp.radius = denoiseRadius(width, height);
    // At s = 0.5 t is 0.05; the kernel receives its square, 0.0025.
    const float t = s * 0.06f + 0.02f;
    kp.s = s;
    kp.t2 = t * t;
    enqueuePixels(b, kOclBoxH, kp.w, kp.h, in, tmp, kp);
    enqueuePixels(b, kOclBoxV, kp.w, kp.h, tmp, blur, kp);
    // tmp serves twice: boxV has finished reading the half-blurred plane when coring overwrites it
    // with the result, a reuse that rests on the in-order queue. The unblurred input must still be
    // intact here, since coring takes it beside the blur.
    enqueuePixels(b, kOclCoring, kp.w, kp.h, in, blur, tmp, kp);
    completeBatch(b);
    if (!b.failed && clEnqueueReadBuffer(b.queue, tmp, CL_TRUE, 0, bytes, dst, 0, nullptr, nullptr) != CL_SUCCESS)
        b.failed = true;
    for (cl_mem m : {in, tmp, blur})
        if (m) clReleaseMemObject(m);
    if (b.queue) clReleaseCommandQueue(b.queue);
    if (b.failed) cpu_.luminanceDenoise(src, dst, width, height, strength);
}

// Three floats a pixel go in and one comes out. Device trouble at any step sends the whole picture
// to cpu_, so the caller gets a result without learning which side computed it.
void OpenClBackend::rgbToLuminance(const float* rgb, float* luma, int width, int height) {
    if (width < 1 || height < 1) return;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    OclBatch b;
    b.queue = newQueue();
    b.label = "luminance";
    b.width = static_cast<uint32_t>(width);
    b.height = static_cast<uint32_t>(height);
    b.failed = b.queue == nullptr;
    cl_int err = CL_SUCCESS;
    cl_mem in = nullptr, out = nullptr;
    if (!b.failed) {
        in = clCreateBuffer(context_, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, 3 * n * sizeof(float),
                            const_cast<float*>(rgb), &err);
        if (err == CL_SUCCESS) out = clCreateBuffer(context_, CL_MEM_WRITE_ONLY, n * sizeof(float), nullptr, &err);
        b.failed = err != CL_SUCCESS;
    }
    KP kp;
    kp.w = static_cast<uint32_t>(width);
    kp.h = static_cast<uint32_t>(height);
    enqueuePixels(b, kOclRgb2Lum, kp.w, kp.h, in, out, kp);
    completeBatch(b);
    if (!b.failed &&
        clEnqueueReadBuffer(b.queue, out, CL_TRUE, 0, n * sizeof(float), luma, 0, nullptr, nullptr) != CL_SUCCESS)
        b.failed = true;
    for (cl_mem m : {in, out})
        if (m) clReleaseMemObject(m);
    if (b.queue) clReleaseCommandQueue(b.queue);
    if (b.failed) cpu_.rgbToLuminance(rgb, luma, width, height);
}

// ---- Neighbourhood encodings ----

bool OpenClBackend::encodeHorizontal(OclBatch& b, OclScratch& s, cl_mem P, cl_mem Q, uint32_t w, uint32_t h,
                                     int r) {
    KP kp;
    kp.radius = r;
    // The direct form slides along the rows, one work-item for each of the h rows, and uses
    // neither E nor F.
    if (!pass_.byTransposition) {
        kp.w = w;
        kp.h = h;
        return enqueueLines(b, kOclBoxHSlide, "boxHSlide", r, h, 1, P, Q, kp);
    }
    // Segments divide the length of a line, and after transposition a line is one of our rows,
    // hence the choice by w rather than by h.
    return encodeTransposed(b, s, P, Q, w, h, r, oclSegmentCount(pass_, static_cast<int>(w)));
}

// Turns rows into columns, runs the vertical kernel, and turns the result back: P to E, E to F, F
// to Q. Q may be E itself, as the encoders below use it, because E has been fully read by the time
// the last step writes it. P must be neither E nor F, and Q must not be F. A 6000 x 4000 plane
// becomes 4000 wide and 6000 high, with 4000 lines to slide.
bool OpenClBackend::encodeTransposed(OclBatch& b, OclScratch& s, cl_mem P, cl_mem Q, uint32_t w, uint32_t h, int r,
                                     int segments) {
    cl_mem E = s.plane[4], F = s.plane[5];
    KP kp;
    kp.radius = r;
    // The transposed plane is h wide and w high: its columns are our rows.
    kp.w = h;
    kp.h = w;
    // Never 0 in the block, even when the caller passes 0 for a single run per line.
    kp.seg = static_cast<uint32_t>(std::max(segments, 1));
    if (!enqueueTranspose(b, P, E, w, h)) return false;
    const bool slid = segments <= 1
                          ? enqueueLines(b, kOclBoxVSlide, "boxVSlideT", r, h, 1, E, F, kp)
                          : enqueueLines(b, kOclBoxVSlideSeg, "boxVSlideT", r, h, static_cast<uint32_t>(segments), E,
                                         F, kp);
    // The dimensions are exchanged because F is h wide and w high; this call restores w x h.
    return slid && enqueueTranspose(b, F, Q, h, w);
}

// The picture is split into four planes, filtered there and put together again. Plane A takes the
// luminance filters and B, C and D the chroma one, with E and F as working room. Sharpening comes
// after the luminance denoising and therefore starts from the denoised A; the order of the blocks
// is part of the result.
bool OpenClBackend::encodeDetail(OclBatch& b, OclScratch& s, cl_mem image, uint32_t w, uint32_t h,
                                 const DetailStageParams& p) {
    // A NaN or infinite strength switches off its own filter and leaves the other two alone.
    const float chromaStrength = std::isfinite(p.chromaStrength) ? p.chromaStrength : 0.0f;
    const float lumaStrength = std::isfinite(p.lumaStrength) ? p.lumaStrength : 0.0f;
    const float sharpenAmount = std::isfinite(p.sharpenAmount) ? p.sharpenAmount : 0.0f;
    const bool chroma = chromaStrength > 0.0f && p.chromaRadius > 0;
    const bool luma = lumaStrength > 0.0f && p.lumaRadius >= 1;
    const bool sharpen = sharpenAmount != 0.0f && p.sharpenRadius >= 1;
    cl_mem A = s.plane[0], B = s.plane[1], C = s.plane[2], D = s.plane[3], E = s.plane[4];
    KP kp;
    kp.w = w;
    kp.h = h;
    // From here ok carries the outcome: after a refused command the remaining calls are skipped by
    // short-circuit.
    bool ok = enqueuePixels(b, kOclDecompose, w, h, image, A, B, C, D, kp);
    if (chroma) {
        kp.radius = p.chromaRadius;
        kp.s = chromaStrength;
        // For each plane the horizontal pass leaves its half-blurred form in E, then one kernel
        // does the vertical pass and the blend, updating the plane in place. E is reused by the
        // next plane, which again relies on in-order execution.
        for (cl_mem c : {B, C, D})
            ok = ok && encodeHorizontal(b, s, c, E, w, h, kp.radius) &&
                 enqueueLines(b, kOclBoxVBlend, nullptr, kp.radius, w, 1, E, c, kp);
    }
    if (luma) {
        // kp is shared by the blocks, so each one sets the fields it depends on; launch copies the
        // block when it binds the arguments, and changing it afterwards does not disturb commands
        // already queued.
        kp.radius = p.lumaRadius;
        kp.s = lumaStrength;
        kp.t2 = p.lumaT2;
        ok = ok && encodeHorizontal(b, s, A, E, w, h, kp.radius) &&
             enqueueLines(b, kOclBoxVCoring, nullptr, kp.radius, w, 1, E, A, kp);
    }
    if (sharpen) {
        kp.radius = p.sharpenRadius;
        kp.s = sharpenAmount;
        kp.t2 = p.sharpenT2;
        ok = ok && encodeHorizontal(b, s, A, E, w, h, kp.radius) &&
             enqueueLines(b, kOclBoxVSharpen, nullptr, kp.radius, w, 1, E, A, kp);
    }
    kp.radius = 0;
    ok = ok && enqueuePixels(b, kOclRecompose, w, h, A, B, C, D, s.rgb, kp);
    // The result is built in s.rgb and reaches a resident image through this last copy, so a
    // failure earlier on leaves the image as it was. The direct form passes s.rgb as the image and
    // needs no copy.
    if (ok && image != s.rgb) ok = enqueueCopy(b, s.rgb, image, static_cast<std::size_t>(w) * h * 12);
    return ok;
}

// Blurs the luminance twice over at up to two radii, then lets a single kernel combine A, the
// blurs and the image. Expects at least one of the two gains to be active, which its callers check
// beforehand.
bool OpenClBackend::encodePresence(OclBatch& b, OclScratch& s, cl_mem image, uint32_t w, uint32_t h,
                                   const PresenceStageParams& p) {
    const float textureGain = std::isfinite(p.textureGain) ? p.textureGain : 0.0f;
    const float clarityGain = std::isfinite(p.clarityGain) ? p.clarityGain : 0.0f;
    const bool texture = textureGain != 0.0f && p.textureRadius >= 1;
    const bool clarity = clarityGain != 0.0f && p.clarityRadius >= 1;
    cl_mem A = s.plane[0], B = s.plane[1], C = s.plane[2], D = s.plane[3], E = s.plane[4];
    KP kp;
    kp.w = w;
    kp.h = h;
    bool ok = enqueuePixels(b, kOclRgb2Lum, w, h, image, A, kp);
    // Box blur of the box blur of A into out.
    auto blur2 = [&](cl_mem out, int r) {
        // A copy of the block, so that the radius set here does not leak into the final kernel's
        // kp. The path is A to E to D, then D to E to out: D carries the once-blurred plane
        // because A must survive for the other radius and for presenceApply.
        KP v = kp;
        v.radius = r;
        return encodeHorizontal(b, s, A, E, w, h, r) && enqueueLines(b, kOclBoxVSlide, nullptr, r, w, 1, E, D, v) &&
               encodeHorizontal(b, s, D, E, w, h, r) && enqueueLines(b, kOclBoxVSlide, nullptr, r, w, 1, E, out, v);
    };
    if (texture) ok = ok && blur2(B, p.textureRadius);
    if (clarity) ok = ok && blur2(C, p.clarityRadius);
    // The plane of an inactive half is not written in this call and holds leftovers; it is passed
    // along with a gain of 0.
    kp.s = texture ? textureGain : 0.0f;
    kp.g2 = clarity ? clarityGain : 0.0f;
    ok = ok && enqueuePixels(b, kOclPresenceApply, w, h, A, B, C, image, s.rgb, kp);
    if (ok && image != s.rgb) ok = enqueueCopy(b, s.rgb, image, static_cast<std::size_t>(w) * h * 12);
    return ok;
}

// Uploads, encodes, waits and reads back. The caller's pixels are written by the final read alone,
// so a false return from any earlier step leaves them ready for the processor's version.
template <class Encode>
bool OpenClBackend::direct(float* rgb, int width, int height, const char* label, Encode&& encode) {
    if (rgb == nullptr || width < 1 || height < 1) return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    OclScratch* s = takeScratch();
    if (s == nullptr) return false;
    bool ok = s->ensure(context_, pixels);
    OclBatch b;
    b.label = label;
    b.width = static_cast<uint32_t>(width);
    b.height = static_cast<uint32_t>(height);
    if (ok) b.queue = newQueue();
    // A blocking write, so rgb is no longer needed by the device when encoding starts; the read
    // that follows the wait overwrites it with the result.
    ok = ok && b.queue != nullptr &&
         clEnqueueWriteBuffer(b.queue, s->rgb, CL_TRUE, 0, pixels * 12, rgb, 0, nullptr, nullptr) == CL_SUCCESS;
    ok = ok && encode(b, *s, s->rgb);
    // Runs even after a failure: the events must be released, and the scratch set must be idle
    // before giveScratch offers it to another thread.
    completeBatch(b);
    ok = ok && !b.failed &&
         clEnqueueReadBuffer(b.queue, s->rgb, CL_TRUE, 0, pixels * 12, rgb, 0, nullptr, nullptr) == CL_SUCCESS;
    if (b.queue) clReleaseCommandQueue(b.queue);
    giveScratch(s);
    return ok;
}

bool OpenClBackend::detailStage(float* rgb, int width, int height, const DetailStageParams& p) {
    // The same conditions as in encodeDetail. Without a filter to run, the planes would be split
    // and rejoined for nothing, so the call returns false before any upload.
    const bool active = (std::isfinite(p.chromaStrength) && p.chromaStrength > 0.0f && p.chromaRadius > 0) ||
                        (std::isfinite(p.lumaStrength) && p.lumaStrength > 0.0f && p.lumaRadius >= 1) ||
                        (std::isfinite(p.sharpenAmount) && p.sharpenAmount != 0.0f && p.sharpenRadius >= 1);
    if (!active) return false;
    return direct(rgb, width, height, "detail_unitaire", [&](OclBatch& b, OclScratch& s, cl_mem image) {
        return encodeDetail(b, s, image, b.width, b.height, p);
    });
}

bool OpenClBackend::presenceStage(float* rgb, int width, int height, const PresenceStageParams& p) {
    // At least one half must have a finite non-zero gain, negative ones included, and a radius of
    // 1 or more.
    const bool active = (std::isfinite(p.textureGain) && p.textureGain != 0.0f && p.textureRadius >= 1) ||
                        (std::isfinite(p.clarityGain) && p.clarityGain != 0.0f && p.clarityRadius >= 1);
    if (!active) return false;
    return direct(rgb, width, height, "texture_clarte_unitaire", [&](OclBatch& b, OclScratch& s, cl_mem image) {
        return encodePresence(b, s, image, b.width, b.height, p);
    });
}

// ---- Residency ----

ResidentImage* OpenClBackend::beginResident(float* rgb, int width, int height) {
    if (rgb == nullptr || width < 1 || height < 1) return nullptr;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // The buffer is laid over the caller's memory, so a block that does not start on a page is
    // refused; the caller can still use the direct operations.
    if (page == 0 || reinterpret_cast<std::uintptr_t>(rgb) % page != 0) return nullptr;
    const std::size_t samples = 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Taken before anything else is created, so that a refusal costs nothing. Its buffers are not
    // allocated yet: the detail and presence stages do that when first needed.
    OclScratch* scratch = takeScratch();
    if (scratch == nullptr) return nullptr;
    auto r = std::make_unique<OclResident>();
    r->scratch = scratch;
    r->host = rgb;
    // Exactly the pixels: a device that copies the buffer must not touch
    // memory past them.
    r->bytes = samples * sizeof(float);
    r->batch.width = static_cast<uint32_t>(width);
    r->batch.height = static_cast<uint32_t>(height);
    r->batch.queue = newQueue();
    // A missing queue is given an error code of its own so that the one cleanup block below
    // handles it as well.
    cl_int err = r->batch.queue != nullptr ? CL_SUCCESS : CL_OUT_OF_RESOURCES;
    if (err == CL_SUCCESS)
        r->buffer = clCreateBuffer(context_, CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, r->bytes, rgb, &err);
    // Mapped at once: the image starts in the host's hands, and the caller may go on writing
    // pixels until the first stage takes them over.
    if (err == CL_SUCCESS)
        r->mapping = clEnqueueMapBuffer(r->batch.queue, r->buffer, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0, r->bytes,
                                        0, nullptr, nullptr, &err);
    // Residency promises that results appear in the caller's own array after a flush. A mapping at
    // another address would break that, so it is treated as a failure.
    if (err == CL_SUCCESS && r->mapping != rgb) err = CL_INVALID_VALUE;  // not over the image's own memory
    if (err != CL_SUCCESS) {
        if (r->mapping) {
            // The unmap must have run before the buffer goes, hence the wait; the scratch set then
            // returns to the pool.
            clEnqueueUnmapMemObject(r->batch.queue, r->buffer, r->mapping, 0, nullptr, nullptr);
            clFinish(r->batch.queue);
        }
        if (r->buffer) clReleaseMemObject(r->buffer);
        if (r->batch.queue) clReleaseCommandQueue(r->batch.queue);
        giveScratch(scratch);
        return nullptr;
    }
    // Ownership passes to the caller, who gives it back through endResident.
    return r.release();
}

// Does nothing when the device already has the memory, so consecutive stages run without going
// back to the host. The unmap is queued, not awaited: kernels queued after it on the same in-order
// queue see what the host wrote.
bool OpenClBackend::toDevice(OclResident* r) {
    if (r->mapping == nullptr) return true;
    if (clEnqueueUnmapMemObject(r->batch.queue, r->buffer, r->mapping, 0, nullptr, nullptr) != CL_SUCCESS) {
        r->batch.failed = true;
        return false;
    }
    r->mapping = nullptr;
    return true;
}

bool OpenClBackend::flushResident(ResidentImage* image) {
    auto* r = static_cast<OclResident*>(image);
    if (r == nullptr) return false;
    // Already in host hands: no kernel can be pending, since stages unmap first. The answer still
    // reports an earlier failure.
    if (r->mapping != nullptr) return !r->batch.failed;
    cl_int err = CL_SUCCESS;
    r->batch.profil.debutAttente();  // the blocking map is the wait
    // Blocking on an in-order queue, so it returns after the kernels queued before it. The host
    // may not read the pixels until this has succeeded.
    void* p = clEnqueueMapBuffer(r->batch.queue, r->buffer, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0, r->bytes, 0,
                                 nullptr, nullptr, &err);
    completeBatch(r->batch);
    if (err != CL_SUCCESS || p == nullptr) {
        r->batch.failed = true;
        return false;
    }
    // Recorded even when one of the kernels failed: the memory does belong to the host now, and
    // endResident must unmap it.
    r->mapping = p;
    return !r->batch.failed;
}

void OpenClBackend::endResident(ResidentImage* image) {
    auto* r = static_cast<OclResident*>(image);
    if (r == nullptr) return;
    // Brings the last results into the caller's memory, so no separate flush is needed before
    // ending. Its result is dropped, as this method has none to return.
    flushResident(r);
    if (r->mapping != nullptr) clEnqueueUnmapMemObject(r->batch.queue, r->buffer, r->mapping, 0, nullptr, nullptr);
    // Waits for the unmap as well; the buffer, the queue and the scratch set can then be let go
    // without work pending on them.
    completeBatch(r->batch);
    clReleaseMemObject(r->buffer);
    clReleaseCommandQueue(r->batch.queue);
    giveScratch(r->scratch);
    delete r;
}

// Shared frame of the resident stages: take the memory over, queue the kernels and return without
// waiting. True therefore means queued; an execution error shows at the next flushResident. False
// means the caller must run the stage itself, and earlier results have been brought back to memory
// where that was possible.
template <class Encode>
bool OpenClBackend::resident(ResidentImage* image, const char* label, Encode&& encode) {
    auto* r = static_cast<OclResident*>(image);
    // An image that failed once stays with the processor, because its later stages depend on
    // pixels the device may not have produced.
    if (r == nullptr || r->batch.failed) return declined(image);
    r->batch.label = label;
    if (!toDevice(r) || !encode(r->batch, *r)) {
        // Nothing of this stage reached the image: the CPU runs it on the
        // completed earlier work, and the image refuses later stages.
        r->batch.failed = true;
        flushResident(image);
        return false;
    }
    return true;
}

bool OpenClBackend::detailStage(ResidentImage* image, const DetailStageParams& p) {
    const bool active = (std::isfinite(p.chromaStrength) && p.chromaStrength > 0.0f && p.chromaRadius > 0) ||
                        (std::isfinite(p.lumaStrength) && p.lumaStrength > 0.0f && p.lumaRadius >= 1) ||
                        (std::isfinite(p.sharpenAmount) && p.sharpenAmount != 0.0f && p.sharpenRadius >= 1);
    // Returns false like a failure does, but without marking the batch, so later stages can still
    // run on the device.
    if (!active) return declined(image);
    auto* r = static_cast<OclResident*>(image);
    // Allocates at the first neighbourhood stage, since the per-pixel stages do not use the
    // planes. Being refused memory here declines this stage alone: the batch is not marked failed,
    // and a later tone stage can still be queued.
    if (r != nullptr && !r->scratch->ensure(context_, static_cast<std::size_t>(r->batch.width) * r->batch.height))
        return declined(image);
    return resident(image, "detail", [&](OclBatch& b, OclResident& res) {
        return encodeDetail(b, *res.scratch, res.buffer, b.width, b.height, p);
    });
}

bool OpenClBackend::presenceStage(ResidentImage* image, const PresenceStageParams& p) {
    const bool active = (std::isfinite(p.textureGain) && p.textureGain != 0.0f && p.textureRadius >= 1) ||
                        (std::isfinite(p.clarityGain) && p.clarityGain != 0.0f && p.clarityRadius >= 1);
    if (!active) return declined(image);
    auto* r = static_cast<OclResident*>(image);
    // Once the planes fit this image the call returns immediately, because the size of a resident
    // image does not change.
    if (r != nullptr && !r->scratch->ensure(context_, static_cast<std::size_t>(r->batch.width) * r->batch.height))
        return declined(image);
    return resident(image, "texture_clarte", [&](OclBatch& b, OclResident& res) {
        return encodePresence(b, *res.scratch, res.buffer, b.width, b.height, p);
    });
}

bool OpenClBackend::hslMixStage(ResidentImage* image, const HslMixStageParams& p) {
    return resident(image, "hslMix", [&](OclBatch& b, OclResident& res) {
        MixKP kp;
        kp.w = b.width;
        kp.h = b.height;
        // Left neutral: this stage changes saturation through the eight sat entries, not through
        // the global gain.
        kp.satGain = 1.0f;
        std::copy(p.hue, p.hue + 8, kp.hue);
        std::copy(p.sat, p.sat + 8, kp.sat);
        std::copy(p.lum, p.lum + 8, kp.lum);
        // The same buffer is source and destination, so the kernel works in place and no scratch
        // plane is involved.
        return enqueuePixels(b, kOclHslMix, b.width, b.height, res.buffer, res.buffer, kp);
    });
}

// The global saturation and vibrance step; it shares its parameter block type with the two mixers
// but fills in just these two values.
bool OpenClBackend::satVibStage(ResidentImage* image, const SatVibStageParams& p) {
    return resident(image, "satVib", [&](OclBatch& b, OclResident& res) {
        MixKP kp;
        kp.w = b.width;
        kp.h = b.height;
        kp.vib = p.vib;
        kp.satGain = p.satGain;
        return enqueuePixels(b, kOclSatVib, b.width, b.height, res.buffer, res.buffer, kp);
    });
}

bool OpenClBackend::bwMixStage(ResidentImage* image, const BwMixStageParams& p) {
    return resident(image, "bwMix", [&](OclBatch& b, OclResident& res) {
        MixKP kp;
        kp.w = b.width;
        kp.h = b.height;
        kp.flat = p.flat ? 1u : 0u;
        kp.satGain = 1.0f;
        // Eight adjustments, copied into the block by value, so p need not outlive the call.
        std::copy(p.adj, p.adj + 8, kp.adj);
        return enqueuePixels(b, kOclBwMix, b.width, b.height, res.buffer, res.buffer, kp);
    });
}

bool OpenClBackend::exposureStage(ResidentImage* image, const ExposureStageParams& p) {
    return resident(image, "exposition", [&](OclBatch& b, OclResident& res) {
        TonalKP kp;
        kp.w = b.width;
        kp.h = b.height;
        kp.gain = p.gain;
        // Bit 1 tells the kernel which of its two exposure forms to use.
        kp.flags = p.pureGain ? 1u : 0u;
        return enqueuePixels(b, kOclToneExposure, b.width, b.height, res.buffer, kp);
    });
}

bool OpenClBackend::toneStage(ResidentImage* image, const ToneStageParams& p) {
    return resident(image, "tons", [&](OclBatch& b, OclResident& res) {
        const TonalKP kp = toneBlock(p, b.width, b.height);
        // toneBlock is built from the batch's dimensions, so the block always matches the resident
        // buffer.
        return enqueuePixels(b, kOclToneBasic, b.width, b.height, res.buffer, kp);
    });
}

bool OpenClBackend::sigmoidStage(ResidentImage* image, const SigmoidStageParams& p) {
    return resident(image, "courbe_rendu", [&](OclBatch& b, OclResident& res) {
        TonalKP kp;
        kp.w = b.width;
        kp.h = b.height;
        kp.contrast = p.contrast;
        kp.expo = p.expo;
        kp.midGrey = p.midGrey;
        return enqueuePixels(b, kOclToneSigmoid, b.width, b.height, res.buffer, kp);
    });
}

bool OpenClBackend::epauleStage(ResidentImage* image, const EpauleStageParams& p) {
    // Refuses zero, negative and NaN ranges before anything is queued, so the image stays usable
    // for later stages.
    if (!(p.plage > 0.0f)) return declined(image);
    return resident(image, "epaule_affichage", [&](OclBatch& b, OclResident& res) {
        TonalKP kp;
        kp.w = b.width;
        kp.h = b.height;
        // The kernels share one block type: for this one the midGrey field carries the knee.
        kp.midGrey = p.knee;
        kp.plage = p.plage;
        return enqueuePixels(b, kOclToneEpaule, b.width, b.height, res.buffer, kp);
    });
}

bool OpenClBackend::curvesStage(ResidentImage* image, const CurvesStageParams& p) {
    const int size = p.lutSize;
    // Bounds the table between one interval and 2^20 entries; five tables of that size already
    // take 20 MB.
    if (size < 2 || size > (1 << 20)) return declined(image);
    const bool anyChannel = p.red != nullptr || p.green != nullptr || p.blue != nullptr;
    const bool channels = p.red != nullptr && p.green != nullptr && p.blue != nullptr;
    // Channel tables apply together: some without the others would be lost.
    if (anyChannel && !channels) return declined(image);
    if (p.parametric == nullptr && p.master == nullptr && !channels) return declined(image);
    const std::size_t sz = static_cast<std::size_t>(size);
    // One buffer with five slots in fixed order: parametric, master, red, green, blue. With 1024
    // entries, red starts at 2048 and the whole is 5120 floats. An absent table leaves its slot at
    // zero and its bit in flags clear.
    std::vector<float> packed(5 * sz, 0.0f);
    const float* const tables[5] = {p.parametric, p.master, p.red, p.green, p.blue};
    for (std::size_t k = 0; k < 5; ++k)
        if (tables[k] != nullptr) std::memcpy(packed.data() + k * sz, tables[k], sz * sizeof(float));
    return resident(image, "courbes", [&](OclBatch& b, OclResident& res) {
        cl_int err = CL_SUCCESS;
        // COPY_HOST_PTR copies the tables during this call, so packed can go out of scope while
        // the kernel is still waiting in the queue.
        cl_mem luts = clCreateBuffer(context_, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, packed.size() * sizeof(float),
                                     packed.data(), &err);
        // Returning false makes resident mark the image as failed, unlike the argument checks
        // above, which merely decline.
        if (err != CL_SUCCESS) return false;
        TonalKP kp;
        kp.w = b.width;
        kp.h = b.height;
        kp.lutSize = static_cast<uint32_t>(size);
        // Parametric with the three channels but no master gives 1 | 4 = 5.
        kp.flags = (p.parametric ? 1u : 0u) | (p.master ? 2u : 0u) | (channels ? 4u : 0u);
        const bool queued = enqueuePixels(b, kOclToneCurves, b.width, b.height, res.buffer, luts, kp);
        clReleaseMemObject(luts);  // freed once the queued kernel is done with it
        return queued;
    });
}

bool OpenClBackend::toDisplayStage(ResidentImage* image, const DisplayStageParams& p) {
    // One table for the three channels, with the same size limits as the curves.
    if (p.lut == nullptr || p.lutSize < 2 || p.lutSize > (1 << 20)) return declined(image);
    return resident(image, "vers_affichage", [&](OclBatch& b, OclResident& res) {
        cl_int err = CL_SUCCESS;
        cl_mem lut = clCreateBuffer(context_, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                                    static_cast<std::size_t>(p.lutSize) * sizeof(float), const_cast<float*>(p.lut),
                                    &err);
        if (err != CL_SUCCESS) return false;
        TonalKP kp;
        kp.w = b.width;
        kp.h = b.height;
        kp.lutSize = static_cast<uint32_t>(p.lutSize);
        const bool queued = enqueuePixels(b, kOclToneDisplay, b.width, b.height, res.buffer, lut, kp);
        // Drops this reference right after queuing; OpenCL keeps the object until the command that
        // uses it has finished.
        clReleaseMemObject(lut);
        return queued;
    });
}

// ---- Benches of the box-pass building blocks ----

template <class Round>
bool OpenClBackend::bench(const char* label, int width, int height, const float* in, float* out, int reps,
                          Round&& round) {
    // Checked before a scratch set is taken, so a refusal needs no cleanup.
    if (width < 1 || height < 1) return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    OclScratch* s = takeScratch();
    if (s == nullptr) return false;
    bool ok = s->ensure(context_, pixels);
    OclBatch b;
    b.label = label;
    b.width = static_cast<uint32_t>(width);
    b.height = static_cast<uint32_t>(height);
    if (ok) b.queue = newQueue();
    ok = ok && b.queue != nullptr;
    if (ok && in != nullptr)
        ok = clEnqueueWriteBuffer(b.queue, s->plane[0], CL_TRUE, 0, pixels * sizeof(float), in, 0, nullptr,
                                  nullptr) == CL_SUCCESS;
    // Two unmeasured rounds, so that first-use costs such as touching new buffers fall outside the
    // figures.
    for (int i = 0; ok && i < 2; ++i) ok = round(b, *s);
    // The warm-up must be complete before the log is emptied on the next lines, or its records
    // would be counted with the measured ones.
    completeBatch(b);
    ok = ok && !b.failed;
    profilGpuReleve(true);
    for (int i = 0; ok && i < reps; ++i) ok = round(b, *s);
    completeBatch(b);
    ok = ok && !b.failed;
    // Plane B is read back, so a round whose output matters has to end there.
    if (ok && out != nullptr)
        ok = clEnqueueReadBuffer(b.queue, s->plane[1], CL_TRUE, 0, pixels * sizeof(float), out, 0, nullptr,
                                 nullptr) == CL_SUCCESS;
    if (b.queue) clReleaseCommandQueue(b.queue);
    giveScratch(s);
    return ok;
}

bool OpenClBackend::benchTransposition(int width, int height, int reps, BancTransposition mode, int radius) {
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    return bench("banc_transposition", width, height, nullptr, nullptr, reps, [&](OclBatch& b, OclScratch& s) {
        cl_mem A = s.plane[0], E = s.plane[4], F = s.plane[5];
        // Return leg alone: the dimensions are exchanged, since F is taken as a transposed plane.
        // The labels given here are those bancTranspositionGpu searches the log for.
        if (mode == BancTransposition::Retour) return enqueueTranspose(b, F, E, h, w, "T_retour");
        if (!enqueueTranspose(b, A, E, w, h, "T_aller")) return false;
        if (mode == BancTransposition::Aller) return true;
        // The complete mode puts the one-segment box pass between the two transpositions, as
        // encodeTransposed does for narrow images.
        if (mode == BancTransposition::PasseComplete) {
            KP kp;
            kp.w = h;
            kp.h = w;
            kp.radius = radius;
            if (!enqueueLines(b, kOclBoxVSlide, "boxVSlideT", radius, h, 1, E, F, kp)) return false;
        }
        return enqueueTranspose(b, F, E, h, w, "T_retour");
    });
}

// Calls encodeTransposed directly, so neither byTransposition nor the automatic segment count has
// a say; the transposition variant in pass_ still applies. At least one round is run.
bool OpenClBackend::benchPassH(const float* in, float* out, int width, int height, int radius, int segments,
                               int reps) {
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    return bench("banc_passe_h", width, height, in, out, std::max(reps, 1), [&](OclBatch& b, OclScratch& s) {
        return encodeTransposed(b, s, s.plane[0], s.plane[1], w, h, radius, segments);
    });
}

bool OpenClBackend::benchPassV(const float* in, float* out, int width, int height, int radius, int segments,
                               int reps) {
    KP kp;
    kp.w = static_cast<uint32_t>(width);
    kp.h = static_cast<uint32_t>(height);
    kp.radius = radius;
    kp.seg = static_cast<uint32_t>(std::max(segments, 1));
    return bench("banc_passe_v", width, height, in, out, std::max(reps, 1), [&](OclBatch& b, OclScratch& s) {
        // The untransposed vertical pass from A to B, one work-item per column. Its label differs
        // from the one used inside the horizontal pass, which keeps the two apart in the log.
        return kp.seg > 1 ? enqueueLines(b, kOclBoxVSlideSeg, "boxVSlideDroit", radius, kp.w, kp.seg, s.plane[0],
                                         s.plane[1], kp)
                          : enqueueLines(b, kOclBoxVSlide, "boxVSlideDroit", radius, kp.w, 1, s.plane[0], s.plane[1],
                                         kp);
    });
}

}  // namespace

std::unique_ptr<Backend> makeOpenClBackend(bool allowCpuDevice) {
    // A cheap test ahead of platform discovery and the program build. It is skipped when processor
    // devices are allowed, because those need no device node.
    if (!allowCpuDevice && !gpuDeviceNodePresent("/dev")) return nullptr;
    // Exceptions, a failed allocation for instance, become null like the other reasons for having
    // no backend.
    try {
        return OpenClBackend::create(allowCpuDevice);
    } catch (...) {
        return nullptr;
    }
}

// Null and backends of another kind give false and change nothing. The new setting applies to
// stages encoded afterwards.
bool oclSetHorizontalPass(Backend* backend, const OclHorizontalPass& pass) {
    auto* ocl = dynamic_cast<OpenClBackend*>(backend);
    if (ocl == nullptr) return false;
    ocl->setHorizontalPass(pass);
    return true;
}


namespace {

// The milliseconds of the log's measured records of kernel label noyau.
std::vector<double> oclBancTemps(const std::vector<ProfilGpuEnregistrement>& log, const char* noyau) {
    std::vector<double> ms;
    for (const ProfilGpuEnregistrement& e : log)
        if (e.ms >= 0.0 && !e.etage.empty() && e.noyau == noyau) ms.push_back(e.ms);
    return ms;
}

OpenClBackend* oclBancBackend() {
    // Built at the first call and kept until the program ends, so repeated benches do not pay for
    // the kernel build again. A failed creation is remembered too: later calls get null without a
    // new attempt.
    static const std::unique_ptr<Backend> b = OpenClBackend::create(true);
    return static_cast<OpenClBackend*>(b.get());
}

}  // namespace

BancTranspositionResultat bancTranspositionGpu(int width, int height, int repetitions, BancTransposition mode,
                                               int radius) {
    BancTranspositionResultat r;
    // The figures come from the profile log, so without profiling there would be nothing to return
    // and the bench is not started.
    if (!profilGpuActif()) return r;
    // A backend of its own for each call, where the two benches below share one.
    const std::unique_ptr<Backend> owned = OpenClBackend::create(true);
    auto* b = static_cast<OpenClBackend*>(owned.get());
    if (b == nullptr) return r;
    // Empties the log of earlier work; bench does it again after its warm-up.
    profilGpuReleve(true);
    const bool ran = b->benchTransposition(width, height, repetitions, mode, radius);
    const std::vector<ProfilGpuEnregistrement> log = profilGpuReleve(true);
    if (!ran) return r;
    r.aller = oclBancTemps(log, "T_aller");
    r.retour = oclBancTemps(log, "T_retour");
    r.passesV = oclBancTemps(log, "boxVSlideT");
    // One non-empty list is enough, since the mode decides which steps run.
    r.ok = !r.aller.empty() || !r.retour.empty() || !r.passesV.empty();
    return r;
}

BancPasseHResultat bancPasseHGpu(const float* in, float* out, int width, int height, int radius, int segments,
                                 int repetitions) {
    BancPasseHResultat r;
    if (!profilGpuActif()) return r;
    OpenClBackend* b = oclBancBackend();
    if (b == nullptr) return r;
    profilGpuReleve(true);
    const bool ran = b->benchPassH(in, out, width, height, radius, segments, repetitions);
    const std::vector<ProfilGpuEnregistrement> log = profilGpuReleve(true);
    if (!ran) return r;
    // Both directions carry the same default label here, so ten rounds give up to twenty
    // transposition times against ten box passes.
    r.transpositions = oclBancTemps(log, "transpose");
    r.passesV = oclBancTemps(log, "boxVSlideT");
    r.ok = !r.transpositions.empty() || !r.passesV.empty();
    return r;
}

BancPasseVResultat bancPasseVGpu(const float* in, float* out, int width, int height, int radius, int repetitions,
                                 int segments) {
    BancPasseVResultat r;
    if (!profilGpuActif()) return r;
    OpenClBackend* b = oclBancBackend();
    if (b == nullptr) return r;
    profilGpuReleve(true);
    // The order of the last two arguments is exchanged: this function takes repetitions before
    // segments, the method the other way round.
    const bool ran = b->benchPassV(in, out, width, height, radius, segments, repetitions);
    const std::vector<ProfilGpuEnregistrement> log = profilGpuReleve(true);
    if (!ran) return r;
    r.passesV = oclBancTemps(log, "boxVSlideDroit");
    r.ok = !r.passesV.empty();
    return r;
}

#else

// Built without OpenCL, the same functions exist and report that nothing is available, so callers
// need no conditional code.
std::unique_ptr<Backend> makeOpenClBackend(bool) { return nullptr; }

bool oclSetHorizontalPass(Backend*, const OclHorizontalPass&) { return false; }

BancTranspositionResultat bancTranspositionGpu(int, int, int, BancTransposition, int) { return {}; }
BancPasseHResultat bancPasseHGpu(const float*, float*, int, int, int, int, int) { return {}; }
BancPasseVResultat bancPasseVGpu(const float*, float*, int, int, int, int, int) { return {}; }

#endif

// Creates a complete backend, program build included, and destroys it again: a costly question,
// better asked once and remembered than repeated.
bool openClAvailable() { return makeOpenClBackend(false) != nullptr; }

}  // namespace vantorel::compute
