#pragma once
// Short-lived std::thread workers for the operations that bring their own
// threads (the Bayer road's demosaic, highlight reconstruction and lateral
// aberration correction). Internal to the engine.

#include <functional>

namespace vantorel::engine::ops::detail {

// Processors of the process's affinity mask, at least 1.
int processeursDisponibles();

// `requested` when above 0, else processeursDisponibles().
int nombreTravailleurs(int requested);

// Runs body(w) for w in [0, n): w = 0 on the calling thread, the others on
// new threads. Every started thread is joined before this returns; the first
// exception (from a body or from starting a thread) is then rethrown.
void executerTravailleurs(int n, const std::function<void(int)>& body);

// Splits [0, count) into min(count, workers) contiguous ranges
// [count * i / n, count * (i + 1) / n) and runs body(first, last) for each
// through executerTravailleurs.
void executerPlages(int count, int workers, const std::function<void(int, int)>& body);

}  // namespace vantorel::engine::ops::detail
