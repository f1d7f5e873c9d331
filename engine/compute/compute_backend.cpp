/*
 * Picks the process's compute backend and decides which work is big enough to leave the CPU. An
 * installed override wins over a default that is built on first use, trying OpenCL and falling
 * back to the CPU. The override, the switch and the cost floor are separate atomics, so a change
 * reaches the calls that load them afterwards. computeShouldOffload tests sizes and settings
 * without building a backend.
 */
#include "engine/compute/compute_backend.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/compute/compute_internal.h"
#include "engine/compute/engine_options.h"

namespace vantorel::compute {

std::unique_ptr<Backend> makeCpuBackend() { return std::make_unique<CpuBackend>(); }

bool gpuDeviceNodePresent(const std::string& devRoot) {
    namespace fs = std::filesystem;
    // A missing or unreadable folder sets ec, which skips the loop and gives false instead of an
    // exception.
    const auto holds = [&](const fs::path& folder, std::string_view prefix) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().starts_with(prefix)) return true;
        return false;
    };
    const fs::path dev(devRoot);
    std::error_code ec;
    // Render nodes (Mesa, Intel, AMD), NVIDIA's nodes, AMD's compute node,
    // the kernel's accelerator class and WSL's GPU bridge. A display-only
    // card node (simpledrm, virtio) runs no kernels.
    return holds(dev / "dri", "renderD") || holds(dev, "nvidia") || fs::exists(dev / "kfd", ec) ||
           holds(dev / "accel", "accel") || fs::exists(dev / "dxg", ec);
}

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
    // Threads that arrive during the first set-up wait for it, then share its result.
    static const std::unique_ptr<compute::Backend> backend = compute::makeBestBackend();
    return backend.get();
}

}  // namespace

// Pairs with the acquire load in computeBackend(), so a thread that sees the pointer also sees the
// object behind it as built.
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
    // Multiplied in double because int would overflow. At the default floor, 4000 x 3000 at cost 4
    // is 4.8e7 and stays on the CPU; cost 5 makes 6e7 and is offloaded.
    const double units = static_cast<double>(static_cast<uint32_t>(width)) *
                         static_cast<double>(static_cast<uint32_t>(height)) *
                         static_cast<double>(static_cast<uint32_t>(costPerPixel));
    return units >= gComputeMinCost.load(std::memory_order_acquire);
}

}  // namespace vantorel::engine
