#pragma once
// A tiled run's progress: tiles done and tiles planned in one 64-bit word, so
// a reader on another thread never pairs one run's count with another's plan.

#include <atomic>
#include <cstdint>

namespace vantorel::ai {

class CompteurTuiles {
public:
    // A new run: `total` planned, none done.
    void planifier(int total) {
        mot_.store(uint64_t(uint32_t(total < 0 ? 0 : total)) << 32, std::memory_order_release);
    }
    void tuileFaite() { mot_.fetch_add(1, std::memory_order_acq_rel); }
    // No run: 0 of 0.
    void effacer() { mot_.store(0, std::memory_order_release); }
    // Either pointer may be null.
    void lire(int* faites, int* total) const {
        const uint64_t v = mot_.load(std::memory_order_acquire);
        if (faites != nullptr) *faites = int(uint32_t(v));
        if (total != nullptr) *total = int(uint32_t(v >> 32));
    }

private:
    std::atomic<uint64_t> mot_{0};
};

}  // namespace vantorel::ai
