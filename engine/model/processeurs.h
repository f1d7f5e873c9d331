#pragma once
// How many processors work may be spread over: the affinity mask (taskset,
// containers), not the machine's count.

namespace vantorel::engine {

// Processors the calling thread may run on, at least 1; the machine's thread
// count where the mask cannot be read.
int processeursDisponibles();

// Those of the process's main thread, read once at the first call: the same
// answer whichever thread asks first (a worker started on one core still
// sizes the process's pools from the whole mask).
int processeursDuProcessus();

}  // namespace vantorel::engine
