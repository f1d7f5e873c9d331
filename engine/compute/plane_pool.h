#pragma once
// Working planes of the neighbourhood operations, borrowed from a
// process-wide pool so that repeated renders of one size reuse memory that
// is already mapped: on a fresh mapping every page must first be faulted in
// and cleared, which costs more than the passes themselves on large images.
// Internal to the engine's operations.

#include <cstddef>
#include <vector>

#include "engine/compute/image_f32.h"

namespace vantorel::engine::ops {

// A plane's storage: page-aligned blocks, the large ones shared with the
// images through the cache of freed blocks (block_cache.h).
using PlanF32 = std::vector<float, PageAlignedAllocator<float>>;

// A plane of n floats whose values are unspecified (every user writes each
// value before reading it); its storage returns to the pool on destruction.
// The pool keeps at most 256 MiB of idle small planes, dropping the oldest
// first; large ones go back to the cache of freed blocks, where an image of
// the next render may take them. Any thread.
class PlanEmprunte {
public:
    explicit PlanEmprunte(std::size_t n);
    ~PlanEmprunte();
    PlanEmprunte(const PlanEmprunte&) = delete;
    PlanEmprunte& operator=(const PlanEmprunte&) = delete;

    PlanF32& operator*() { return plane_; }
    PlanF32* operator->() { return &plane_; }
    float* data() { return plane_.data(); }
    float& operator[](std::size_t i) { return plane_[i]; }

private:
    PlanF32 plane_;
};

}  // namespace vantorel::engine::ops
