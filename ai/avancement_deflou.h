#pragma once
// The deblur's tile counters: how many tiles of the running deblur are done
// and how many it plans; 0 of 0 while none runs. Any thread.

#include <atomic>

namespace vantorel::ai {

// Reads the two counters (either pointer may be null).
void avancementDeflou(int* faites, int* total);

// The counters the tiled run updates.
std::atomic<int>& tuilesDeflouFaites();
std::atomic<int>& tuilesDeflouTotal();

}  // namespace vantorel::ai
