#include "ai/modeles_prepares.h"

#include <atomic>

namespace vantorel::ai {

namespace {

std::atomic<bool> gPrepares{true};

}  // namespace

bool modelesPrepares() { return gPrepares.load(std::memory_order_acquire); }

void poserModelesPreparesPourTest(bool prepares) { gPrepares.store(prepares, std::memory_order_release); }

}  // namespace vantorel::ai
