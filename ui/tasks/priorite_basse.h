#pragma once
// A pool thread's priority lowered for a scope: work that yields to the
// requests the interface waits for (a preload behind the visible thumbnails).

namespace vantorel::taches {

// Lowers the calling thread's priority for the guard's life, then gives back
// the one it had (the normal priority for an inherited one). Made and
// destroyed on the same thread.
class PrioriteBasse {
public:
    PrioriteBasse();
    ~PrioriteBasse();
    PrioriteBasse(const PrioriteBasse&) = delete;
    PrioriteBasse& operator=(const PrioriteBasse&) = delete;

private:
    int avant_;
};

}  // namespace vantorel::taches
