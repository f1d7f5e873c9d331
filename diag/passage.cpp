#include "diag/passage.h"

#include <atomic>
#include <chrono>

namespace vantorel::diag {

namespace {

std::atomic<const char*> gTextePassage{nullptr};
std::atomic<std::int64_t> gInstantPassage{0};
std::atomic<bool> gArmee{false};

static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

std::chrono::steady_clock::time_point origineMonotone() {
    static const std::chrono::steady_clock::time_point origine = std::chrono::steady_clock::now();
    return origine;
}

}  // namespace

std::int64_t maintenantMs() {
    const auto origine = origineMonotone();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origine).count();
}

void noterPassage(const char* texte) {
    if (!gArmee.load(std::memory_order_acquire)) return;
    // The time first, so that a reader never pairs a new text with an old time
    // by more than the gap between the two stores.
    gInstantPassage.store(maintenantMs(), std::memory_order_relaxed);
    gTextePassage.store(texte, std::memory_order_release);
}

bool sentinelleArmee() { return gArmee.load(std::memory_order_acquire); }

void armerSentinelle(bool armee) { gArmee.store(armee, std::memory_order_release); }

const char* dernierPassage() {
    const char* t = gTextePassage.load(std::memory_order_acquire);
    return t ? t : "(aucun)";
}

std::int64_t instantDernierPassageMs() { return gInstantPassage.load(std::memory_order_relaxed); }

}  // namespace vantorel::diag
