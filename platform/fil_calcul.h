#pragma once
// Worker threads that compute in the background while the interface thread
// waits for their result.

namespace vantorel::reglages {

// Marks the calling thread as a background computation: on Linux it moves to
// SCHED_BATCH, which keeps its share of the processors but does not preempt
// the running thread when it wakes, so handing it work returns at once even
// when every processor is busy. Elsewhere, and if the system refuses, nothing
// changes. Call it from the worker thread itself.
void marquerFilDeCalcul();

}  // namespace vantorel::reglages
