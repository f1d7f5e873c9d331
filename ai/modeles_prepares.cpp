/*
 * Holds one process-wide atomic flag, true at start, read and set by two functions.
 */
#include "ai/modeles_prepares.h"

#include <atomic>

namespace vantorel::ai {

namespace {

std::atomic<bool> gPrepares{true};

}  // namespace

bool modelesPrepares() { return gPrepares.load(); }

void marquerModelesPrepares(bool prepares) { gPrepares.store(prepares); }

}  // namespace vantorel::ai
