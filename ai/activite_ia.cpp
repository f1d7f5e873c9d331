/*
 * One relaxed atomic carries the time of the last stamp between threads without a lock, and no
 * other data is published through it.
 */
#include "ai/activite_ia.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vantorel::ai {

namespace {

// Steady-clock nanoseconds of the last activity; 0: none yet.
std::atomic<int64_t> gDerniereActivite{0};

int64_t maintenant() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void signalerActiviteIA() {
    const int64_t t = maintenant();
    // A reading of 0 or less is stored as 1, because 0 is reserved for "never stamped".
    gDerniereActivite.store(t > 0 ? t : 1, std::memory_order_relaxed);
}

double secondesDepuisActiviteIA() {
    const int64_t t = gDerniereActivite.load(std::memory_order_relaxed);
    if (t == 0) return -1.0;
    return static_cast<double>(maintenant() - t) / 1e9;
}

}  // namespace vantorel::ai
