// The OpenCL backend: point kernels built at creation from the source below,
// residency over the caller's own memory, one in-order queue per image.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/compute/compute_internal.h"
#include "engine/compute/gpu_profile.h"

#if ARL_HAVE_OPENCL
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#endif

namespace vantorel::compute {

#if ARL_HAVE_OPENCL

namespace {

// Built without fast-math options; contraction off so that a * b + c rounds
// twice, as the CPU code does.
const char* const kOclKernelSource = R"CLC(
#pragma OPENCL FP_CONTRACT OFF

__kernel void rgb_to_luminance(__global const float* rgb, __global float* luma, uint n) {
    uint i = get_global_id(0);
    if (i >= n) return;
    float r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    luma[i] = 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

__kernel void exposure_pure(__global float* p, uint n, float gain) {
    uint i = get_global_id(0);
    if (i >= n) return;
    p[i] = p[i] * gain;
}

__kernel void exposure_shoulder(__global float* p, uint n, float gain) {
    uint i = get_global_id(0);
    if (i >= n) return;
    float v = p[i] * gain;
    if (v > 0.85f) v = 0.85f + 0.25f * (1.0f - exp(-4.0f * (v - 0.85f)));
    p[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

__kernel void epaule(__global float* p, uint n, float knee, float plage) {
    uint i = get_global_id(0);
    if (i >= n) return;
    float x = p[i];
    if (x > knee) x = knee + plage * (1.0f - exp((x - knee) / -plage));
    p[i] = x;
}

// Linear interpolation in a table over [0, 1]; NaN passes through.
float lut_sample(__global const float* table, int size, float v) {
    float top = (float)(size - 1);
    float c = isnan(v) ? 0.0f : (v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v));  // a valid index for NaN too
    float h = c * top;
    int j = min((int)h, size - 2);
    float f = h - (float)j;
    float r = table[j] * (1.0f - f) + table[j + 1] * f;
    return isnan(v) ? v : r;
}

// tables: parametric, master, red, green, blue, size floats each; mask bit
// k set when table k applies (the three channel tables go together).
__kernel void lut_tables(__global float* p, uint n, __global const float* tables, int size, int mask) {
    uint i = get_global_id(0);
    if (i >= n) return;
    float v = p[i];
    if (mask & 1) v = lut_sample(tables, size, v);
    if (mask & 2) v = lut_sample(tables + size, size, v);
    if (mask & 4) v = lut_sample(tables + (2 + i % 3) * size, size, v);
    p[i] = v;
}

__kernel void sigmoid(__global float* p, uint n, float c, float e, float pivot) {
    uint i = get_global_id(0);
    if (i >= n) return;
    float x = p[i];
    float lg = log2((x < 1e-6f ? 1e-6f : x) / pivot);  // NaN stays NaN
    float y = pow(1.0f / (1.0f + exp(-c * lg)), e);
    p[i] = y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
}
)CLC";

constexpr std::size_t kOclGroup = 64;
constexpr int kOclMaxResident = 2;

struct OclDevicePick {
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
};

// The first GPU or accelerator over all platforms; any device (CPU included)
// when allowed.
OclDevicePick oclPickDevice(bool allowCpuDevice) {
    cl_uint count = 0;
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0) return {};
    std::vector<cl_platform_id> platforms(count);
    if (clGetPlatformIDs(count, platforms.data(), nullptr) != CL_SUCCESS) return {};
    const cl_device_type wanted[] = {CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_ACCELERATOR, CL_DEVICE_TYPE_ALL};
    for (cl_device_type type : wanted) {
        if (type == CL_DEVICE_TYPE_ALL && !allowCpuDevice) break;
        for (cl_platform_id pf : platforms) {
            cl_uint n = 0;
            if (clGetDeviceIDs(pf, type, 0, nullptr, &n) != CL_SUCCESS || n == 0) continue;
            std::vector<cl_device_id> devices(n);
            if (clGetDeviceIDs(pf, type, n, devices.data(), nullptr) != CL_SUCCESS) continue;
            for (cl_device_id d : devices) {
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
    std::string s(size, '\0');
    clGetDeviceInfo(d, CL_DEVICE_NAME, size, s.data(), nullptr);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

std::size_t oclGlobal(std::size_t n) { return (n + kOclGroup - 1) / kOclGroup * kOclGroup; }

class OclResident;

class OpenClBackend final : public Backend {
public:
    static std::unique_ptr<Backend> create(bool allowCpuDevice);
    ~OpenClBackend() override;

    int kind() const override { return 1; }
    std::string name() const override { return "OpenCL (" + deviceName_ + ")"; }

    // Blurs and the neighbourhood stages run on the CPU for now.
    void gaussianBlur(const float* src, float* dst, int width, int height, float sigma) override {
        cpu_.gaussianBlur(src, dst, width, height, sigma);
    }
    void luminanceDenoise(const float* src, float* dst, int width, int height, float strength) override {
        cpu_.luminanceDenoise(src, dst, width, height, strength);
    }
    void rgbToLuminance(const float* rgb, float* luma, int width, int height) override;
    bool detailStage(float*, int, int, const DetailStageParams&) override { return false; }
    bool presenceStage(float*, int, int, const PresenceStageParams&) override { return false; }

    ResidentImage* beginResident(float* rgb, int width, int height) override;
    void endResident(ResidentImage* image) override;
    bool flushResident(ResidentImage* image) override;
    bool detailStage(ResidentImage* image, const DetailStageParams&) override { return declined(image); }
    bool presenceStage(ResidentImage* image, const PresenceStageParams&) override { return declined(image); }
    bool hslMixStage(ResidentImage* image, const HslMixStageParams&) override { return declined(image); }
    bool satVibStage(ResidentImage* image, const SatVibStageParams&) override { return declined(image); }
    bool bwMixStage(ResidentImage* image, const BwMixStageParams&) override { return declined(image); }
    bool exposureStage(ResidentImage* image, const ExposureStageParams& p) override;
    bool toneStage(ResidentImage* image, const ToneStageParams&) override { return declined(image); }
    bool supportsToneShoulders() const override { return false; }
    bool supportsToneV7() const override { return false; }
    bool sigmoidStage(ResidentImage* image, const SigmoidStageParams& p) override;
    bool epauleStage(ResidentImage* image, const EpauleStageParams& p) override;
    bool curvesStage(ResidentImage* image, const CurvesStageParams& p) override;
    bool toDisplayStage(ResidentImage* image, const DisplayStageParams& p) override;
    double lastGpuMs() const override { return lastGpuMs_.load(std::memory_order_relaxed); }

private:
    OpenClBackend() : cpu_(0) {}
    // A stage left to the CPU: the queued work must be in memory first.
    bool declined(ResidentImage* image) {
        flushResident(image);
        return false;
    }
    // Queues kernel k over n samples of the image; args after (buffer, n).
    template <class... Args>
    bool enqueuePoint(ResidentImage* image, cl_kernel k, const Args&... args);
    // Times of the batch just completed (lastGpuMs, profile).
    void noteBatch(OclLotProfil& lot);
    // Queues the table kernel with tables[k] (size floats, null: not applied).
    bool enqueueTables(ResidentImage* image, const float* const tables[5], int size);

    CpuBackend cpu_;
    std::string deviceName_;
    cl_device_id device_ = nullptr;
    cl_context context_ = nullptr;
    cl_program program_ = nullptr;
    cl_kernel kLuma_ = nullptr, kExpoPure_ = nullptr, kExpoShoulder_ = nullptr, kEpaule_ = nullptr,
              kSigmoid_ = nullptr, kLut_ = nullptr;
    // Kernel objects hold their arguments: one set of calls at a time.
    std::mutex kernelMutex_;
    std::atomic<int> resident_{0};
    std::atomic<double> lastGpuMs_{0.0};
};

// One bound image: its buffer over the caller's memory and its own in-order
// queue. The buffer is mapped whenever the host owns the memory (at binding
// and after a flush) and unmapped while kernels are queued on it.
class OclResident final : public ResidentImage {
public:
    cl_command_queue queue = nullptr;
    cl_mem buffer = nullptr;
    float* host = nullptr;
    std::size_t samples = 0;
    void* mapping = nullptr;  // non-null while the host owns the memory
    bool failed = false;
    std::unique_ptr<OclLotProfil> profil;  // the kernels queued since the last flush
};

std::unique_ptr<Backend> OpenClBackend::create(bool allowCpuDevice) {
    const OclDevicePick pick = oclPickDevice(allowCpuDevice);
    if (pick.device == nullptr) return nullptr;
    std::unique_ptr<OpenClBackend> b(new OpenClBackend());
    b->device_ = pick.device;
    b->deviceName_ = oclDeviceName(pick.device);
    cl_int err = CL_SUCCESS;
    const cl_context_properties props[] = {CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(pick.platform),
                                           0};
    b->context_ = clCreateContext(props, 1, &pick.device, nullptr, nullptr, &err);
    if (err != CL_SUCCESS || b->context_ == nullptr) return nullptr;
    b->program_ = clCreateProgramWithSource(b->context_, 1, const_cast<const char**>(&kOclKernelSource), nullptr, &err);
    if (err != CL_SUCCESS) return nullptr;
    if (clBuildProgram(b->program_, 1, &pick.device, "-cl-std=CL1.2", nullptr, nullptr) != CL_SUCCESS) return nullptr;
    struct KernelSlot {
        cl_kernel* slot;
        const char* name;
    };
    const KernelSlot kernelSlots[] = {{&b->kLuma_, "rgb_to_luminance"},
                                {&b->kExpoPure_, "exposure_pure"},
                                {&b->kExpoShoulder_, "exposure_shoulder"},
                                {&b->kEpaule_, "epaule"},
                                {&b->kSigmoid_, "sigmoid"},
                                      {&b->kLut_, "lut_tables"}};
    for (const KernelSlot& entry : kernelSlots) {
        *entry.slot = clCreateKernel(b->program_, entry.name, &err);
        if (err != CL_SUCCESS) return nullptr;
    }
    oclAnnoncerProfil(pick.device, b->name());
    return b;
}

OpenClBackend::~OpenClBackend() {
    for (cl_kernel k : {kLuma_, kExpoPure_, kExpoShoulder_, kEpaule_, kSigmoid_, kLut_})
        if (k) clReleaseKernel(k);
    if (program_) clReleaseProgram(program_);
    if (context_) clReleaseContext(context_);
}

void OpenClBackend::noteBatch(OclLotProfil& lot) {
    const double ms = lot.finAttente();
    if (ms >= 0.0) lastGpuMs_.store(ms, std::memory_order_relaxed);
}

void OpenClBackend::rgbToLuminance(const float* rgb, float* luma, int width, int height) {
    if (width < 1 || height < 1) return;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bool done = false;
    cl_int err = CL_SUCCESS;
    cl_command_queue q = clCreateCommandQueue(context_, device_, oclProprietesFile(device_), &err);
    cl_mem in = nullptr, out = nullptr;
    OclLotProfil lot(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    const EtiquetteGpu etiquette("luminance");
    if (err == CL_SUCCESS && n <= 0xffffffffu) {
        in = clCreateBuffer(context_, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, 3 * n * sizeof(float),
                            const_cast<float*>(rgb), &err);
        if (err == CL_SUCCESS) out = clCreateBuffer(context_, CL_MEM_WRITE_ONLY, n * sizeof(float), nullptr, &err);
        if (err == CL_SUCCESS) {
            const cl_uint count = static_cast<cl_uint>(n);
            const std::size_t global = oclGlobal(n), local = kOclGroup;
            {
                std::lock_guard<std::mutex> lock(kernelMutex_);
                clSetKernelArg(kLuma_, 0, sizeof in, &in);
                clSetKernelArg(kLuma_, 1, sizeof out, &out);
                clSetKernelArg(kLuma_, 2, sizeof count, &count);
                err = clEnqueueNDRangeKernel(q, kLuma_, 1, nullptr, &global, &local, 0, nullptr, lot.evenement());
            }
            if (err == CL_SUCCESS) {
                lot.noyauEnfile(q, kLuma_);
                lot.debutAttente();
                err = clEnqueueReadBuffer(q, out, CL_TRUE, 0, n * sizeof(float), luma, 0, nullptr, nullptr);
            }
            if (err == CL_SUCCESS) noteBatch(lot);
            done = err == CL_SUCCESS;
        }
    }
    if (in) clReleaseMemObject(in);
    if (out) clReleaseMemObject(out);
    if (q) clReleaseCommandQueue(q);
    if (!done) cpu_.rgbToLuminance(rgb, luma, width, height);
}

ResidentImage* OpenClBackend::beginResident(float* rgb, int width, int height) {
    if (rgb == nullptr || width < 1 || height < 1) return nullptr;
    const std::size_t samples = 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (samples > 0xffffffffu) return nullptr;
    if (resident_.fetch_add(1, std::memory_order_acq_rel) >= kOclMaxResident) {
        resident_.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    auto r = std::make_unique<OclResident>();
    cl_int err = CL_SUCCESS;
    r->queue = clCreateCommandQueue(context_, device_, oclProprietesFile(device_), &err);
    r->profil = std::make_unique<OclLotProfil>(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (err == CL_SUCCESS)
        r->buffer = clCreateBuffer(context_, CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, samples * sizeof(float), rgb, &err);
    r->host = rgb;
    r->samples = samples;
    if (err == CL_SUCCESS)
        r->mapping = clEnqueueMapBuffer(r->queue, r->buffer, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0,
                                        samples * sizeof(float), 0, nullptr, nullptr, &err);
    if (err == CL_SUCCESS && r->mapping != rgb) err = CL_INVALID_VALUE;  // not over the image's own memory
    if (err != CL_SUCCESS) {
        if (r->mapping) {
            clEnqueueUnmapMemObject(r->queue, r->buffer, r->mapping, 0, nullptr, nullptr);
            clFinish(r->queue);
        }
        if (r->buffer) clReleaseMemObject(r->buffer);
        if (r->queue) clReleaseCommandQueue(r->queue);
        resident_.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    return r.release();
}

bool OpenClBackend::flushResident(ResidentImage* image) {
    auto* r = static_cast<OclResident*>(image);
    if (r == nullptr) return false;
    if (r->mapping != nullptr) return !r->failed;
    cl_int err = CL_SUCCESS;
    r->profil->debutAttente();
    void* p = clEnqueueMapBuffer(r->queue, r->buffer, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0,
                                 r->samples * sizeof(float), 0, nullptr, nullptr, &err);
    if (err != CL_SUCCESS || p == nullptr) {
        r->failed = true;
        clFinish(r->queue);
        return false;
    }
    r->mapping = p;
    noteBatch(*r->profil);
    return !r->failed;
}

void OpenClBackend::endResident(ResidentImage* image) {
    auto* r = static_cast<OclResident*>(image);
    if (r == nullptr) return;
    flushResident(r);
    if (r->mapping != nullptr) clEnqueueUnmapMemObject(r->queue, r->buffer, r->mapping, 0, nullptr, nullptr);
    r->profil->debutAttente();
    clFinish(r->queue);
    noteBatch(*r->profil);
    r->profil.reset();
    clReleaseMemObject(r->buffer);
    clReleaseCommandQueue(r->queue);
    delete r;
    resident_.fetch_sub(1, std::memory_order_acq_rel);
}

template <class... Args>
bool OpenClBackend::enqueuePoint(ResidentImage* image, cl_kernel k, const Args&... args) {
    auto* r = static_cast<OclResident*>(image);
    if (r == nullptr || r->failed) return declined(image);
    if (r->mapping != nullptr) {
        // Hands the memory, with the host's writes since the flush, to the device.
        if (clEnqueueUnmapMemObject(r->queue, r->buffer, r->mapping, 0, nullptr, nullptr) != CL_SUCCESS) {
            r->failed = true;
            return false;
        }
        r->mapping = nullptr;
    }
    const cl_uint n = static_cast<cl_uint>(r->samples);
    const std::size_t global = oclGlobal(r->samples), local = kOclGroup;
    cl_int err = CL_SUCCESS;
    {
        std::lock_guard<std::mutex> lock(kernelMutex_);
        cl_uint index = 0;
        err |= clSetKernelArg(k, index++, sizeof r->buffer, &r->buffer);
        err |= clSetKernelArg(k, index++, sizeof n, &n);
        ((err |= clSetKernelArg(k, index++, sizeof(Args), &args)), ...);
        if (err == CL_SUCCESS)
            err = clEnqueueNDRangeKernel(r->queue, k, 1, nullptr, &global, &local, 0, nullptr, r->profil->evenement());
    }
    if (err == CL_SUCCESS) r->profil->noyauEnfile(r->queue, k);
    if (err != CL_SUCCESS) {
        // Nothing of this stage ran: the CPU does it on the completed image.
        flushResident(image);
        return false;
    }
    return true;
}

bool OpenClBackend::exposureStage(ResidentImage* image, const ExposureStageParams& p) {
    return enqueuePoint(image, p.pureGain ? kExpoPure_ : kExpoShoulder_, p.gain);
}

bool OpenClBackend::sigmoidStage(ResidentImage* image, const SigmoidStageParams& p) {
    return enqueuePoint(image, kSigmoid_, p.contrast, p.expo, p.midGrey);
}

bool OpenClBackend::epauleStage(ResidentImage* image, const EpauleStageParams& p) {
    if (!(p.plage > 0.0f)) return declined(image);
    return enqueuePoint(image, kEpaule_, p.knee, p.plage);
}

bool OpenClBackend::enqueueTables(ResidentImage* image, const float* const tables[5], int size) {
    if (size < 2 || size > (1 << 20)) return declined(image);
    const bool channels = tables[2] != nullptr || tables[3] != nullptr || tables[4] != nullptr;
    // The channel tables apply together or not at all.
    if (channels && (tables[2] == nullptr || tables[3] == nullptr || tables[4] == nullptr)) return declined(image);
    cl_int mask = (tables[0] ? 1 : 0) | (tables[1] ? 2 : 0) | (channels ? 4 : 0);
    if (mask == 0) return declined(image);
    const std::size_t sz = static_cast<std::size_t>(size);
    std::vector<float> packed(5 * sz, 0.0f);
    for (int k = 0; k < 5; ++k)
        if (tables[k] != nullptr) std::memcpy(packed.data() + k * sz, tables[k], sz * sizeof(float));
    cl_int err = CL_SUCCESS;
    cl_mem buf = clCreateBuffer(context_, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, packed.size() * sizeof(float),
                                packed.data(), &err);
    if (err != CL_SUCCESS) return declined(image);
    const cl_int lutSize = size;
    const bool queued = enqueuePoint(image, kLut_, buf, lutSize, mask);
    clReleaseMemObject(buf);  // freed once the queued kernel is done with it
    return queued;
}

bool OpenClBackend::curvesStage(ResidentImage* image, const CurvesStageParams& p) {
    const float* const tables[5] = {p.parametric, p.master, p.red, p.green, p.blue};
    return enqueueTables(image, tables, p.lutSize);
}

bool OpenClBackend::toDisplayStage(ResidentImage* image, const DisplayStageParams& p) {
    if (p.lut == nullptr) return declined(image);
    const float* const tables[5] = {nullptr, p.lut, nullptr, nullptr, nullptr};
    return enqueueTables(image, tables, p.lutSize);
}

}  // namespace

std::unique_ptr<Backend> makeOpenClBackend(bool allowCpuDevice) {
    try {
        return OpenClBackend::create(allowCpuDevice);
    } catch (...) {
        return nullptr;
    }
}

#else

std::unique_ptr<Backend> makeOpenClBackend(bool) { return nullptr; }

#endif

bool openClAvailable() { return makeOpenClBackend(false) != nullptr; }

}  // namespace vantorel::compute
