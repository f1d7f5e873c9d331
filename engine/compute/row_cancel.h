#pragma once
// Polling the calling thread's ScopedRowCancel token (row_pool.h) from a
// serial loop that runs outside parallelForRows (a file decoder's rows).

namespace vantorel::engine {

// True when the calling thread's ScopedRowCancel token is raised (never on
// a thread without one, nor inside a parallelForRows body on a worker).
// The loop then throws RowsCancelled, as parallelForRows would. Any thread.
bool rowCancelRaised();

}  // namespace vantorel::engine
