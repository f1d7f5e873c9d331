#include "engine/compute/compute_backend.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/compute/compute_internal.h"
#include "engine/compute/engine_options.h"

namespace vantorel::compute {

std::unique_ptr<Backend> makeCpuBackend() { return std::make_unique<CpuBackend>(); }

std::unique_ptr<Backend> makeBestBackend() {
    if (auto gpu = makeOpenClBackend(false)) return gpu;
    return makeCpuBackend();
}

}  // namespace vantorel::compute

namespace vantorel::engine {

namespace {

std::atomic<compute::Backend*> gBackendOverride{nullptr};
std::atomic<bool> gComputeSwitch{true};
std::atomic<double> gComputeMinCost{5e7};

bool computeEnvVeto() { return engineOptions().gpuVeto; }

compute::Backend* defaultComputeBackend() {
    static const std::unique_ptr<compute::Backend> backend = compute::makeBestBackend();
    return backend.get();
}

}  // namespace

void setComputeBackend(compute::Backend* backend) { gBackendOverride.store(backend, std::memory_order_release); }

compute::Backend* computeBackend() {
    if (compute::Backend* b = gBackendOverride.load(std::memory_order_acquire)) return b;
    return defaultComputeBackend();
}

void setComputeEnabled(bool enabled) { gComputeSwitch.store(enabled, std::memory_order_release); }

bool computeEnabled() { return gComputeSwitch.load(std::memory_order_acquire) && !computeEnvVeto(); }

void setComputeMinCost(double cost) { gComputeMinCost.store(cost, std::memory_order_release); }

bool computeShouldOffload(int width, int height, int costPerPixel) {
    if (width <= 0 || height <= 0 || costPerPixel <= 0) return false;
    if (!gComputeSwitch.load(std::memory_order_acquire)) return false;
    if (computeEnvVeto()) return false;
    const double units = static_cast<double>(static_cast<uint32_t>(width)) *
                         static_cast<double>(static_cast<uint32_t>(height)) *
                         static_cast<double>(static_cast<uint32_t>(costPerPixel));
    return units >= gComputeMinCost.load(std::memory_order_acquire);
}

}  // namespace vantorel::engine
