#pragma once
// Working planes of the neighbourhood operations, borrowed from a
// process-wide pool so that repeated renders of one size reuse memory that
// is already mapped: on a fresh mapping every page must first be faulted in
// and cleared, which costs more than the passes themselves on large images.
// Internal to the engine's operations.

#include <cstddef>
#include <vector>

namespace vantorel::engine::ops {

// A plane of n floats whose values are unspecified (every user writes each
// value before reading it); its storage returns to the pool on destruction.
// The pool keeps at most 1 GiB of idle planes, dropping the oldest first.
// Any thread.
class PlanEmprunte {
public:
    explicit PlanEmprunte(std::size_t n);
    ~PlanEmprunte();
    PlanEmprunte(const PlanEmprunte&) = delete;
    PlanEmprunte& operator=(const PlanEmprunte&) = delete;

    std::vector<float>& operator*() { return plane_; }
    std::vector<float>* operator->() { return &plane_; }
    float* data() { return plane_.data(); }
    float& operator[](std::size_t i) { return plane_[i]; }

private:
    std::vector<float> plane_;
};

}  // namespace vantorel::engine::ops
